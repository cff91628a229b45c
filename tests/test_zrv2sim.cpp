// zrv2sim run as a program and driven over a real pseudo-terminal and a loopback socket, the way
// the reader's lines will talk to it. Answers are checked with the frame class and the reader's
// field rules, so a record that would land in the wrong field fails here.

#include "SimProcess.h"
#include "TMBus.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <bit>
#include <functional>
#include <memory>

namespace {

// Upper bound only: readUntil returns as soon as its predicate is satisfied, so a generous value
// costs time only when a test is failing.
constexpr int AnswerWaitMs = 3000;
// Only for checking that nothing comes: the simulator answers within a few milliseconds.
constexpr int SilenceMs = 300;
// The expected archive stamps follow from this moment: the newest daily record is 10 March 00:00
// and the newest hourly one is 12:00. Changing it means changing those tables too.
const char *const Start = "2024-03-10T12:30:00";

// fromHex skips characters that are not hex digits, so "10 40 05 45 16" and "1040054516" give the
// same five bytes.
QByteArray hex(const char *text) {
  return QByteArray::fromHex(text);
}

using Sim = test::SimProcess;

// The peer's end: a pseudo-terminal slave opened raw without parity (pseudo-terminals here refuse
// even parity and the modem-control lines), or a TCP connection.
class Peer {
public:
  // A failed open still returns a Peer, holding -1, so a test asks isOpen() and never has to check
  // for a null pointer.
  static std::unique_ptr<Peer> pty(const QString &path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (fd >= 0 && ::tcgetattr(fd, &tio) == 0) {
      ::cfmakeraw(&tio);
      // CLOCAL makes the terminal ignore modem-control lines, and CREAD enables its receiver.
      tio.c_cflag |= CLOCAL | CREAD;
      ::tcsetattr(fd, TCSANOW, &tio);
    }
    return std::unique_ptr<Peer>(new Peer(fd));
  }
  static std::unique_ptr<Peer> tcp(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    // On failure the socket is closed here, because the Peer returned then holds -1 and its
    // destructor will not close anything.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return std::unique_ptr<Peer>(new Peer(-1));
    }
    return std::unique_ptr<Peer>(new Peer(fd));
  }
  ~Peer() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  bool isOpen() const { return m_fd >= 0; }

  // A short write counts as a failure. The ASSERT leaves only this function, so the calling test
  // carries on and usually fails at its next read.
  void send(const QByteArray &bytes) {
    ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  }

  // Reads until `done` accepts what came or the time runs out; returns what came.
  QByteArray readUntil(const std::function<bool(const QByteArray &)> &done, int timeoutMs = AnswerWaitMs) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // The predicate is asked before the first poll, with an empty array. One that accepts an empty
    // array returns at once without reading, which is why the callers waiting for an answer reject
    // it.
    while (!done(got)) {
      // Recomputed on each pass, so the timeout covers the whole answer and not each piece of it.
      const int left = timeoutMs - int(timer.elapsed());
      pollfd p{m_fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0)
        break;
      char buffer[512];
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      // End of file or a read error ends the wait early, and the bytes received so far are still
      // returned.
      if (n <= 0)
        break;
      got.append(buffer, n);
    }
    return got;
  }
  QByteArray readText(const char *ending) {
    return readUntil([ending](const QByteArray &b) { return b.endsWith(ending); });
  }
  // The predicate never accepts, so this listens for the full time unless the line closes first.
  // It serves both to prove silence and to let a pause go by.
  QByteArray readAll(int ms) {
    return readUntil([](const QByteArray &) { return false; }, ms);
  }

  // One complete M-Bus frame (E5 or a long frame), parsed.
  std::unique_ptr<TMBus> readFrame() {
    auto mbus = std::make_unique<TMBus>(0);
    // A positive result from Parse keeps the reading going, while zero or a negative one stops it.
    // A damaged frame therefore ends the wait at once instead of using up the timeout.
    const auto parse = [&mbus](const QByteArray &b) {
      return !b.isEmpty() &&
             mbus->Parse({reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size())}, int32_t(b.size())) <= 0;
    };
    const QByteArray got = readUntil(parse);
    // The first test rejects silence and a frame that never completed; the second accepts only a
    // result of 0, so a malformed frame also yields null.
    if (!parse(got) ||
        mbus->Parse({reinterpret_cast<const uint8_t *>(got.constData()), size_t(got.size())}, int32_t(got.size())) != 0)
      return nullptr;
    return mbus;
  }
  // Null stands for no answer as well as for a malformed one, so callers must assert on the result
  // before using it.
  std::unique_ptr<TMBus> exchange(const char *requestHex) {
    send(hex(requestHex));
    return readFrame();
  }

private:
  explicit Peer(int fd) : m_fd(fd) {}
  int m_fd;
};

// Short frames are start 10, control, address, checksum and stop 16. The checksum is the low byte
// of control plus address: 40 + 05 = 45, and for the request below 5B + 05 = 60.
const char *const LinkReset = "1040054516";
const char *const Request = "105b056016";
// REQ_UD2 with FCB set, and without FCV (no frame count at all).
const char *const RequestCounted = "107b058016";
const char *const RequestUncounted = "104b055016";
// Long frames: the length 04 counts control 53, address 05, CI 50 and one data byte. The checksum
// sums those four: 53 + 05 + 50 + 10 = B8. The next two differ only in the data byte, and so in
// the checksum.
const char *const ResetCurrent = "6804046853055010b816";
const char *const ResetDaily = "6804046853055013bb16";
const char *const ResetHourly = "6804046853055014bc16";

// Address 5 has to match the address byte in the request constants above, and the number is
// checked against the telegram header.
QStringList deviceArgs(const char *device, const QStringList &more) {
  return QStringList{QLatin1String(device),      QStringLiteral("--address"), QStringLiteral("5"),
                     QStringLiteral("--number"), QStringLiteral("12345678"),  QStringLiteral("--start"),
                     QLatin1String(Start)} +
         more;
}
QStringList meterArgs(const QStringList &more) {
  return deviceArgs("meter", more);
}
QStringList modemArgs(const QStringList &more) {
  return deviceArgs("modem", more);
}

struct Telegram {
  TDataVariable data;
  QDateTime stamp; // of the type F date record; invalid when it carries 0
};

std::unique_ptr<Telegram> decode(const TMBus &frame) {
  auto telegram = std::make_unique<Telegram>();
  frame.DataVariableParse(&telegram->data);
  for (int i = 0; i < telegram->data.nrecords; ++i) {
    const TDataRecord &rec = telegram->data.rec[i];
    // The type F value packs the minute in bits 0-5, hour in 8-12, day in 16-20, month in 24-27,
    // and the year split between 21-23 (low) and 28-31 (high). 0x330A0C1E gives minute 30, hour
    // 12, day 10, month 3 and year 0 | 3 << 3 = 24, so 2024-03-10 12:30.
    if (rec.drh.vib.vif == 0x6D) {
      const auto value = uint32_t(TMBus::DataIntDecode(rec.data, 4));
      if (value != 0)
        telegram->stamp = QDateTime(
            QDate(2000 + int((value >> 21 & 7) | (value >> 28) << 3), int(value >> 24 & 15), int(value >> 16 & 31)),
            QTime(int(value >> 8 & 31), int(value & 63)), Qt::UTC);
    }
  }
  return telegram;
}

// The reader's channel number of a record, from its DIF/DIFE chain as the decoder stores it
// (dife[0] is the DIF, then every DIFE but the last), by the reader's table.
int readerChannel(const TDataInformationBlock &dib) {
  // The count leaves out the last DIFE but includes the DIF. A record with no DIFE has 0 here and
  // is channel 1, and one with a single DIFE has 1 and is channel 2.
  const int k = dib.ndife;
  // Entries beyond the count are read as 0, so stale array contents cannot influence the choice.
  const uint8_t first = k > 1 ? dib.dife[1] : 0, second = k > 2 ? dib.dife[2] : 0, third = k > 3 ? dib.dife[3] : 0;
  if (k == 0)
    return 1;
  if (k == 1)
    return 2;
  // With two or more DIFEs the values decide as well: a first DIFE of 0x80 means channel 3 and
  // 0xC0 means channel 4. Anything else has no channel.
  if (k == 2)
    return first == 0x80 ? 3 : first == 0xC0 ? 4 : 0;
  if (k == 3) {
    if (second == 0x80)
      return first == 0x80 ? 5 : first == 0xC0 ? 6 : 0;
    return first == 0x80 ? 7 : first == 0xC0 ? 8 : 0;
  }
  if (k == 4) {
    // The order of these tests matters. The last one checks only the first two DIFEs, so 80 80 80
    // must be taken as 9 here before it could fall through to 13; 80 80 C0 does reach 13.
    if (first == 0x80 && second == 0x80 && third == 0x80)
      return 9;
    if (first != 0x80 && second == 0x80)
      return 10;
    if (first == 0x80 && second == 0xC0 && third == 0x80)
      return 11;
    if (first != 0x80 && second == 0xC0)
      return 12;
    if (first == 0x80 && second == 0x80)
      return 13;
  }
  // Zero means no channel. The name lookup in readerField starts at 1 or higher, so it turns this
  // into an empty field name.
  return 0;
}

// The field of the reader's record that a data record fills; empty for none.
QString readerField(const TDataRecord &rec) {
  const uint8_t vif = rec.drh.vib.vif;
  const int n = readerChannel(rec.drh.dib);
  // `first` is the channel that the first name belongs to. A channel below it or past the end of
  // the list gives an empty string, not an out-of-range access.
  const auto pick = [n](QStringList names, int first = 1) {
    return n >= first && n - first < names.size() ? names[n - first] : QString();
  };
  const QStringList e = {QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")};
  // The unit does not affect the field: watt-hour codes, joule codes and the extension code 0xFB
  // all lead to E1 to E3 by channel alone.
  if ((vif >= 0x05 && vif <= 0x07) || (vif >= 0x0D && vif <= 0x0F) || vif == 0xFB)
    return pick(e);
  // SUBV2 takes the third channel, so the later names are shifted: V3 is channel 4 and V5 is
  // channel 6.
  if ((vif >= 0x13 && vif <= 0x16) || (vif >= 0x1B && vif <= 0x1E))
    return pick(QStringLiteral("V1,V2,SUBV2,V3,V4,V5").split(QLatin1Char(',')));
  if (vif == 0x2E)
    return pick(QStringLiteral("P1,P2,P3").split(QLatin1Char(',')));
  if (vif == 0x3E || vif == 0x56)
    return pick(QStringLiteral("Q1,Q2,Q3,Q4,Q5").split(QLatin1Char(',')));
  // Here the DIF decides and the channel is ignored: 0x02, a 16-bit integer, means T1, and any
  // other DIF means T3. The next code separates T2 from T4 in the same way.
  if (vif == 0x59)
    return rec.drh.dib.dif == 0x02 ? QStringLiteral("T1") : QStringLiteral("T3");
  if (vif == 0x5D)
    return rec.drh.dib.dif == 0x02 ? QStringLiteral("T2") : QStringLiteral("T4");
  if (vif == 0x65)
    return QStringLiteral("T5");
  if (vif == 0xFD)
    return pick(QStringLiteral("ERROR1,ERROR2,ERROR3").split(QLatin1Char(',')));
  if (vif == 0x20)
    return QStringLiteral("TON");
  if (vif == 0x24)
    return pick(QStringLiteral("TRUN,TRUN1,TRUN2").split(QLatin1Char(',')));
  // These names start at channel 2, so channel 2 is TSUM1 and channel 13 is T34MIN. A record of
  // this code on channel 1 fills no field.
  if (vif == 0x74)
    return pick(QStringLiteral("TSUM1,TSUM2,TQMAX1,TQMAX2,TQMAX3,TQMAX4,TQMIN1,TQMIN2,TQMIN3,TQMIN4,T12MIN,T34MIN")
                    .split(QLatin1Char(',')),
                2);
  if (vif == 0x6D)
    return QStringLiteral("DT");
  return {};
}

// Returns the first record that fills the field. A missing field is a non-fatal failure, so the
// test goes on with 0 and is still reported as failed.
double recordValue(const Telegram &t, const char *field) {
  for (int i = 0; i < t.data.nrecords; ++i)
    if (readerField(t.data.rec[i]) == QLatin1String(field))
      return TMBus::DataRecordValue(t.data.rec[i]).toDouble();
  ADD_FAILURE() << "no " << field;
  return 0;
}

// A log that cannot be opened reads as an empty list, which then fails the comparison. Skipping
// empty parts removes the piece after the final newline.
QStringList logLines(const QString &path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(zrv2sim, EveryChannelFillsItsOwnFieldOfTheReader) {
  // The whole catalogue does not fit one telegram, so two meters share it.
  const QStringList groups[] = {
      QStringLiteral("E1,E2,E3,V1,V2,SUBV2,V3,V4,V5,P1,P2,P3,Q1,Q2,Q3,Q4,Q5,T1,T2,T3,T4,T5").split(QLatin1Char(',')),
      QStringLiteral("ERROR1,ERROR2,ERROR3,TON,TRUN,TRUN1,TRUN2,TSUM1,TSUM2,TQMAX1,TQMAX2,TQMAX3,TQMAX4,TQMIN1,"
                     "TQMIN2,TQMIN3,TQMIN4,T12MIN,T34MIN")
          .split(QLatin1Char(',')),
  };
  // Port 0 is passed on the command line and the port to connect to is taken from the running
  // simulator, so the test does not depend on a fixed port being free.
  for (const QStringList &channels : groups) {
    Sim sim(meterArgs(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--channels"), channels.join(QLatin1Char(','))}));
    auto peer = Peer::tcp(sim.tcpPort());
    ASSERT_TRUE(peer->isOpen()) << sim.address().toStdString();
    const auto frame = peer->exchange(Request);
    ASSERT_TRUE(frame);
    // 0x08 is the control field of a data response, and CI 0x72 announces variable-length data
    // with the long header that the identification number is read from.
    EXPECT_EQ(frame->Frame().CF, 0x08);
    EXPECT_EQ(frame->Frame().AF, 5);
    EXPECT_EQ(frame->Frame().CIF, 0x72);
    const auto t = decode(*frame);
    EXPECT_EQ(TMBus::DataBcdDecode(t->data.header.id_bcd, 4), 12345678);
    EXPECT_EQ(t->stamp, QDateTime(QDate(2024, 3, 10), QTime(12, 30), Qt::UTC));
    QStringList fields;
    for (int i = 0; i < t->data.nrecords; ++i)
      fields << readerField(t->data.rec[i]);
    // This compares order and count as well as names. A record without a field appears as an empty
    // string, and a misplaced one under another field's name.
    EXPECT_EQ(fields, QStringList{QStringLiteral("DT")} + channels);
  }
}

TEST(zrv2sim, EnergyUnitChoosesTheMediumByteAndTheEnergyCode) {
  const struct {
    const char *unit;
    uint8_t medium;
    uint8_t vif;
    int nvife;
  } cases[] = {
      {"gj", 0x04, 0x0E, 0},
      {"gcal", 0x05, 0xFB, 1}, // 0xFB 0x08: the extension table's tenth-unit energy
      {"mwh", 0x0C, 0x06, 0},
  };
  for (const auto &c : cases) {
    Sim sim(meterArgs({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--energy"), QLatin1String(c.unit),
                       QStringLiteral("--channels"), QStringLiteral("E1,E2")}));
    auto peer = Peer::tcp(sim.tcpPort());
    const auto frame = peer->exchange(Request);
    ASSERT_TRUE(frame) << c.unit;
    // The header holds four identification bytes, two for the manufacturer and one for the
    // version, so the medium is at index 7.
    EXPECT_EQ(frame->Frame().UD[7], c.medium) << c.unit;
    const auto t = decode(*frame);
    // The date record comes first, followed by E1 and E2, so the loop below starts at 1.
    ASSERT_EQ(t->data.nrecords, 3) << c.unit;
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(t->data.rec[i].drh.vib.vif, c.vif) << c.unit;
      EXPECT_EQ(t->data.rec[i].drh.vib.nvife, c.nvife) << c.unit;
    }
    // The strict comparison shows that both channels are found under their own names and do not
    // carry the same value.
    EXPECT_GT(recordValue(*t, "E1"), recordValue(*t, "E2")) << c.unit;
  }
}

TEST(zrv2sim, AnswersOnlyItsAddressWhateverTheLineCarriesAndLogsTheWireSequence) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("requests.log"));
  Sim sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--log"), log}));
  auto peer = Peer::pty(sim.address());
  ASSERT_TRUE(peer->isOpen()) << sim.address().toStdString();

  // A link reset for address 6 must stay unanswered, so the first answer is the data frame.
  peer->send(hex("10 40 06 46 16"));
  auto frame = peer->exchange(Request);
  ASSERT_TRUE(frame);
  // An answer to address 6 would be the single character E5 and would be read first, so it would
  // show up here as mfSingle.
  EXPECT_EQ(frame->Frame().typef, mfLong);

  // A leading 0x00 and a frame in two pieces still make one link reset.
  peer->send(hex("00 10 40"));
  peer->send(hex("05 45 16"));
  frame = peer->readFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Frame().typef, mfSingle);

  // Broadcast with reply (0xFE) is answered with the meter's own address; 0xFF never is.
  peer->send(hex("10 40 FF 3F 16"));
  frame = peer->exchange("10 5B FE 59 16");
  ASSERT_TRUE(frame);
  // The request's checksum wraps: 5B + FE = 159, of which the low byte 59 is sent.
  EXPECT_EQ(frame->Frame().AF, 5);

  // Frames that got no answer are logged too. The frame sent in two pieces is one entry, without
  // its leading 00.
  EXPECT_EQ(logLines(log), (QStringList{QStringLiteral("10 40 06 46 16"), QStringLiteral("10 5B 05 60 16"),
                                        QStringLiteral("10 40 05 45 16"), QStringLiteral("10 40 FF 3F 16"),
                                        QStringLiteral("10 5B FE 59 16")}));
}

TEST(zrv2sim, ArchivesComeNewestFirstThenTheFirstRecordAgain) {
  Sim sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--hours"),
                     QStringLiteral("2")}));
  auto peer = Peer::pty(sim.address());
  const auto at = [](int day, int hour) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::UTC); };
  const struct {
    const char *reset;
    // One more request than there are archive records, so the last stamp repeats the first: three
    // days take four requests and two hours take three.
    QList<QDateTime> stamps;
  } tables[] = {
      {ResetCurrent, {QDateTime(QDate(2024, 3, 10), QTime(12, 30), Qt::UTC)}},
      {ResetDaily, {at(10, 0), at(9, 0), at(8, 0), at(10, 0)}},
      {ResetHourly, {at(10, 12), at(10, 11), at(10, 12)}},
  };
  // The same simulator serves all three tables, so each reset must also move the reading position
  // to the newest record of its own table.
  for (const auto &table : tables) {
    const auto ack = peer->exchange(table.reset);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->Frame().typef, mfSingle);
    // Larger than the counters are expected to get, so the first record of each table passes the
    // comparison.
    double laterEnergy = 1e18, laterVolume = 1e18;
    for (qsizetype k = 0; k < table.stamps.size(); ++k) {
      // Alternating the frame count bit makes each request new; with the same bit the simulator
      // would repeat its record. Each table starts with the bit set, which works because the reset
      // has cleared the remembered count.
      const auto frame = peer->exchange(k % 2 ? Request : RequestCounted);
      ASSERT_TRUE(frame);
      const auto t = decode(*frame);
      EXPECT_EQ(t->stamp, table.stamps[k]) << table.reset << " record " << k;
      // The k > 0 condition keeps the current table in the comparison, since its only record is
      // also its last.
      if (k + 1 == table.stamps.size() && k > 0)
        break; // the repeat is newer than the record before it
      // Counters only grow with time, so going back in an archive they must not.
      EXPECT_LE(recordValue(*t, "E1"), laterEnergy);
      EXPECT_LE(recordValue(*t, "V1"), laterVolume);
      laterEnergy = recordValue(*t, "E1");
      laterVolume = recordValue(*t, "V1");
    }
  }
}

// A master that lost an answer asks again with the same frame count bit and must get the same
// record; a toggled bit, or a request without FCV, gets the next one; a reset forgets the count.
TEST(zrv2sim, AnUnchangedFrameCountBitGetsTheSameAnswerAgain) {
  // The five records are 10 to 6 March, exactly as many as the steps read before the application
  // reset, so the archive does not wrap round in between.
  Sim sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--days"), QStringLiteral("5")}));
  auto peer = Peer::pty(sim.address());
  // The steps form one conversation and cannot be reordered. After the link reset the same Request
  // is sent as before it: without the reset it would repeat day 9, with it day 8 comes. Day 0
  // marks a step answered by a single E5.
  const struct {
    const char *request;
    int day;
    const char *what;
  } steps[] = {
      {ResetDaily, 0, "reset"},
      {RequestCounted, 10, "first"},
      {RequestCounted, 10, "same FCB: the same record"},
      {Request, 9, "toggled"},
      {LinkReset, 0, "link reset"},
      {Request, 8, "after a link reset any FCB is new"},
      {RequestUncounted, 7, "no FCV: a new request"},
      {Request, 6, "a request without FCV leaves no count behind"},
      {ResetDaily, 0, "application reset"},
      {Request, 10, "after an application reset the archive and the count start afresh"},
  };
  QByteArray last;
  for (const auto &step : steps) {
    const auto frame = peer->exchange(step.request);
    ASSERT_TRUE(frame) << step.what;
    if (step.day == 0) {
      EXPECT_EQ(frame->Frame().typef, mfSingle) << step.what;
      continue;
    }
    EXPECT_EQ(decode(*frame)->stamp.date().day(), step.day) << step.what;
    // A deep copy, because the frame is destroyed at the end of this pass and the bytes are
    // compared in the next one.
    const QByteArray userData(reinterpret_cast<const char *>(frame->Frame().UD), frame->Frame().dl);
    // The check is selected by the wording of the step, so rewording that text would silently
    // switch it off.
    if (QByteArray(step.what).startsWith("same FCB")) {
      EXPECT_EQ(userData, last) << "a repeat is the very same answer, access number included";
    }
    last = userData;
  }
}

// The noise is drawn from the seed: the same seed damages the same bytes, and a damaged byte
// differs from what the meter meant in one bit.
TEST(zrv2sim, ANoisyLineDamagesTheBytesItsSeedChooses) {
  // Each call starts a new simulator, so the noise sequence begins again from the seed and two
  // runs can be compared byte for byte.
  const auto acknowledgements = [](const char *seed) {
    Sim sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--noise"), QStringLiteral("0.5"),
                       QStringLiteral("--seed"), QLatin1String(seed)}));
    auto peer = Peer::pty(sim.address());
    QByteArray got;
    // Each reset is answered by one byte and is sent only after the previous answer was read or
    // timed out. The 32 bytes therefore match the 32 requests one to one.
    for (int k = 0; k < 32; ++k) {
      peer->send(hex(LinkReset));
      got += peer->readUntil([](const QByteArray &b) { return !b.isEmpty(); });
    }
    return got;
  };
  const QByteArray first = acknowledgements("7");
  ASSERT_EQ(first.size(), 32);
  EXPECT_EQ(acknowledgements("7"), first);
  EXPECT_NE(acknowledgements("8"), first);
  int damaged = 0;
  for (const char byte : first) {
    // XOR with E5 leaves only the changed bits: E4 gives 01, one wrong bit. The cast to uint8_t
    // prevents sign extension, which would add 24 high bits where char is signed.
    const int wrongBits = std::popcount(unsigned(uint8_t(byte) ^ 0xE5));
    EXPECT_LE(wrongBits, 1);
    damaged += wrongBits;
  }
  // Half of 32 would be 16, and the wide limits of 5 to 27 only rule out a line that damages
  // almost nothing or almost everything.
  EXPECT_GT(damaged, 4);
  EXPECT_LT(damaged, 28);
}

TEST(zrv2sim, AnEmptyArchiveAnswersWithAZeroDate) {
  Sim sim(meterArgs({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--days"), QStringLiteral("0")}));
  auto peer = Peer::tcp(sim.tcpPort());
  ASSERT_TRUE(peer->exchange(ResetDaily));
  const auto frame = peer->exchange(Request);
  ASSERT_TRUE(frame);
  const auto t = decode(*frame);
  // decode leaves the stamp invalid when the date value is 0, and the single record shows that no
  // measured values come with it.
  EXPECT_FALSE(t->stamp.isValid());
  EXPECT_EQ(t->data.nrecords, 1);
}

TEST(zrv2sim, KeepsAnsweringWhenThePeerComesBack) {
  for (const bool tcp : {false, true}) {
    Sim sim(meterArgs(tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0")}
                          : QStringList{QStringLiteral("--pty")}));
    // The first peer goes out of scope at `continue`, which closes its end. The second one then
    // connects to the same running simulator.
    for (int round = 0; round < 2; ++round) {
      auto peer = tcp ? Peer::tcp(sim.tcpPort()) : Peer::pty(sim.address());
      ASSERT_TRUE(peer->isOpen());
      // Half a frame left behind must not spoil the next peer's first request.
      if (round == 0) {
        // The header announces 10 bytes and only one follows. If this were kept, the next peer's
        // five-byte link reset would be taken as more of this frame and get no answer.
        peer->send(hex("68 0A 0A 68 53"));
        continue;
      }
      const auto ack = peer->exchange(LinkReset);
      ASSERT_TRUE(ack) << (tcp ? "tcp" : "pty");
      EXPECT_EQ(ack->Frame().typef, mfSingle);
    }
  }
}

TEST(zrv2sim, SilentAndCutLinesStopAnswering) {
  const struct {
    const char *option;
    const char *value;
    int answered;
  } cases[] = {
      {"--silent", nullptr, 0},
      {"--drop-after", "2", 2},
  };
  for (const auto &c : cases) {
    QStringList args = {QStringLiteral("--tcp"), QStringLiteral("0"), QLatin1String(c.option)};
    // A null value marks an option that takes no argument.
    if (c.value)
      args << QLatin1String(c.value);
    Sim sim(meterArgs(args));
    auto peer = Peer::tcp(sim.tcpPort());
    for (int k = 0; k < c.answered; ++k)
      ASSERT_TRUE(peer->exchange(LinkReset)) << c.option << " request " << k;
    peer->send(hex(LinkReset));
    // An open line that stays silent and a connection closed by the simulator both give an empty
    // result, so either passes.
    EXPECT_TRUE(peer->readAll(SilenceMs).isEmpty()) << c.option;
  }
}

TEST(zrv2sim, PacesItsAnswersAtTheLineSpeed) {
  Sim sim(meterArgs({QStringLiteral("--pty"), QStringLiteral("--baud"), QStringLiteral("9600")}));
  auto peer = Peer::pty(sim.address());
  QElapsedTimer timer;
  timer.start();
  const auto frame = peer->exchange(Request);
  // Taken before the assertions so that only the exchange itself is measured.
  const qint64 elapsedUs = timer.nsecsElapsed() / 1000;
  ASSERT_TRUE(frame);
  // The request's 5 characters and the answer's, at 11 bits each.
  const qint64 wireUs = (5 + frame->Frame().dl + 9) * 11 * 1000000LL / 9600;
  // The lower limit is what proves the pacing, with 5% allowed for timing tolerance. The upper one
  // leaves a full second for a busy machine.
  EXPECT_GE(elapsedUs, wireUs * 95 / 100);
  EXPECT_LT(elapsedUs, wireUs + 1000000);
}

TEST(zrv2sim, ModemDialsCarriesTheMeterAndHangsUp) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("modem.log"));
  Sim sim(modemArgs({QStringLiteral("--pty"), QStringLiteral("--log"), log}));
  auto peer = Peer::pty(sim.address());
  ASSERT_TRUE(peer->isOpen());

  // Echo, then the answer; the LF after the CR is neither echoed nor answered.
  peer->send("AT\r\n");
  // The first CR is the echo of the command's own, and the second begins the answer "\r\nOK\r\n".
  EXPECT_EQ(peer->readText("OK\r\n"), QByteArray("AT\r\r\nOK\r\n"));
  peer->send("ATS7=30\r\n");
  EXPECT_EQ(peer->readText("OK\r\n"), QByteArray("ATS7=30\r\r\nOK\r\n"));
  peer->send("hello\r\n");
  EXPECT_EQ(peer->readText("ERROR\r\n"), QByteArray("hello\r\r\nERROR\r\n"));
  peer->send("ATDT 5551234\r\n");
  EXPECT_EQ(peer->readText("CONNECT 9600\r\n"), QByteArray("ATDT 5551234\r\r\nCONNECT 9600\r\n"));

  // After CONNECT the same line carries M-Bus frames, so the meter's answer must arrive with no
  // modem text around it.
  auto frame = peer->exchange(Request);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Frame().typef, mfLong);

  // The reader keeps a second of silence before "+++" and expects the OK within the next.
  peer->readAll(1150);
  peer->send("+++");
  // The escape is not echoed, unlike a command. The 1000 ms limit is part of the requirement and
  // replaces the longer default wait.
  EXPECT_EQ(peer->readUntil([](const QByteArray &b) { return b.endsWith("OK\r\n"); }, 1000), QByteArray("\r\nOK\r\n"));
  peer->send("ATH0\r\n");
  EXPECT_EQ(peer->readText("OK\r\n"), QByteArray("ATH0\r\r\nOK\r\n"));
  // Hung up: there is no connection to go back to.
  peer->send("ATO\r\n");
  EXPECT_EQ(peer->readText("NO CARRIER\r\n"), QByteArray("ATO\r\r\nNO CARRIER\r\n"));

  // Commands are logged without their line ending and the frame sent while connected is logged in
  // hex, all in one sequence.
  EXPECT_EQ(logLines(log), (QStringList{QStringLiteral("AT"), QStringLiteral("ATS7=30"), QStringLiteral("hello"),
                                        QStringLiteral("ATDT 5551234"), QStringLiteral("10 5B 05 60 16"),
                                        QStringLiteral("+++"), QStringLiteral("ATH0"), QStringLiteral("ATO")}));
}

TEST(zrv2sim, ModemDialFailures) {
  const struct {
    const char *option;
    // The expected bytes include the echo, except for the dead modem, which does not even echo.
    QByteArray answer;
  } cases[] = {
      {"--busy", "ATD1\r\r\nBUSY\r\n"},
      {"--no-carrier", "ATD1\r\r\nNO CARRIER\r\n"},
      {"--no-dialtone", "ATD1\r\r\nNO DIALTONE\r\n"},
      {"--dead", ""},
      {"--garbage", QByteArray("ATD1\r\r") + QByteArray::fromHex("0a87f37e4cac21c30d0a")},
  };
  for (const auto &c : cases) {
    Sim sim(modemArgs({QStringLiteral("--pty"), QLatin1String(c.option)}));
    auto peer = Peer::pty(sim.address());
    peer->send("ATD1\r\n");
    // A dead modem is given the time the others need many times over.
    const QByteArray got = c.answer.isEmpty()
                               ? peer->readAll(SilenceMs)
                               : peer->readUntil([&c](const QByteArray &b) { return b.size() >= c.answer.size(); });
    // Reading stops once enough bytes have come, so a wrong answer of the same length or longer is
    // caught by this comparison and a shorter one after the timeout.
    EXPECT_EQ(got, c.answer) << c.option;
  }
}

TEST(zrv2sim, RefusesArgumentsItCannotServe) {
  const struct {
    QStringList args;
    // The cases expect 2 for arguments that are wrong in themselves and 1 for a valid channel list
    // whose telegram would be too long.
    int exitCode;
    const char *says;
  } cases[] = {
      {{QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--number"), QStringLiteral("1")},
       2,
       "--address"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--channels"), QStringLiteral("E1,PP1")}), 2,
       "unknown channel PP1"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--energy"), QStringLiteral("kcal")}), 2, "--energy"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--tcp"), QStringLiteral("0")}), 2, "one of"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--busy")}), 2, "modem"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--noise"), QStringLiteral("1.5")}), 2, "--noise takes"},
      {meterArgs({QStringLiteral("--pty"), QStringLiteral("--channels"),
                  QStringLiteral("E1,E2,E3,V1,V2,SUBV2,V3,V4,V5,P1,P2,P3,Q1,Q2,Q3,Q4,Q5,T1,T2,T3,T4,T5,ERROR1,ERROR2,"
                                 "TON,TRUN,TSUM1,TSUM2,TQMAX1,TQMAX2,TQMAX3,TQMAX4,TQMIN1,TQMIN2,TQMIN3,TQMIN4")}),
       1, "one telegram holds 252"},
  };
  for (const auto &c : cases) {
    QProcess process;
    process.start(test::programPath(QStringLiteral("zrv2sim")), c.args);
    // A simulator that accepted the arguments would keep running, so it fails here by timeout.
    ASSERT_TRUE(process.waitForFinished(10000)) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(process.exitCode(), c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(process.readAllStandardError().contains(c.says)) << c.says;
  }
}

} // namespace
