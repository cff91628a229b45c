// The replay line over a dump stored in a real database: answers to the reader's requests, the
// archive markers, frames that carry a data byte equal to the stop byte, and a full replay run
// of the heat calculator reader.

#include "Options.h"
#include "TDataBaseNet.h"
#include "TLogThread.h"
#include "TZrv2K.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int64_t CollectorId = 7;
constexpr int64_t DumpId = 3;

// EN 13757-3 type F date.
uint32_t typeF(const QDateTime &t) {
  const uint32_t year = uint32_t(t.date().year() - 2000);
  return uint32_t(t.time().minute()) | uint32_t(t.time().hour()) << 8 | uint32_t(t.date().day()) << 16 |
         (year & 7) << 21 | uint32_t(t.date().month()) << 24 | (year >> 3) << 28;
}

void appendLE(QByteArray &out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k)
    out.append(char(value >> (8 * k)));
}

// An RSP_UD frame of a meter (BCD serial number) with its date record; `access` goes into the
// data header.
QByteArray meterFrame(const QDateTime &stamp, uint8_t access, bool hourly = false, uint32_t number = 0x12345678) {
  QByteArray ud;
  appendLE(ud, number, 4);
  appendLE(ud, 0x6A56, 2);
  ud.append(char(1)).append(char(4)).append(char(access)).append(char(0));
  appendLE(ud, 0, 2);
  ud.append(char(0x04)).append(char(0x6D));
  appendLE(ud, typeF(stamp), 4);
  TMBus frame(mfLong);
  frame.SetFlag(0x08, mfgC);
  frame.SetFlag(1, mfgA);
  frame.SetFlag(mciVariableData, mfgCI);
  frame.SetAnyBytes({reinterpret_cast<const uint8_t *>(ud.constData()), size_t(ud.size())}, uint8_t(ud.size()));
  uint8_t packed[300];
  QByteArray bytes(reinterpret_cast<const char *>(packed), frame.FramePack(packed, int32_t(sizeof packed)));
  if (hourly)
    bytes[0] = char(0x69);
  return bytes;
}

QDateTime at(int day, int hour = 0) {
  return QDateTime(QDate(2026, 5, day), QTime(hour, 0), Qt::UTC);
}

void storeDump(TCounterDB &db, const QByteArray &dump, int64_t bid = DumpId) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO BIGDATA (CID, TYPE, BID, ALLINFO) VALUES (7, 2, %1, 'dump');").arg(bid));
  QByteArray bytes = dump;
  QBuffer blob(&bytes);
  blob.open(QIODevice::ReadOnly);
  db.UpdateIBQueryParam(
      QStringLiteral("UPDATE BIGDATA SET BIGDATA.BDATA = :PARAM WHERE BIGDATA.CID=7 AND BIGDATA.BID=%1;").arg(bid),
      blob);
}

struct Answer {
  QByteArray bytes;
  int polls = 0;
};

// Polls as the reader's simple mode does: each poll hands in what the previous one returned,
// until the bytes form a whole frame or nothing comes.
Answer answer(TDataBaseNet &line) {
  Answer result;
  uint8_t buffer[601];
  int count = 0;
  while (result.polls < 20) {
    count = line.ReadDataN(buffer, count);
    ++result.polls;
    TMBus parser(mfLong);
    if (count <= 0 || parser.Parse({buffer, size_t(count)}, count) == 0)
      break;
  }
  result.bytes = QByteArray(reinterpret_cast<const char *>(buffer), qMax(count, 0));
  return result;
}

class DataBaseNetTest : public ::testing::Test {
protected:
  void load(const QByteArray &dump, int64_t start = 0) {
    storeDump(database.db(), dump);
    line.SetDataBase(&database.db());
    line.SetCID(CollectorId);
    line.SetBID(DumpId);
    line.SetPos(start);
    line.LoadDump();
    ASSERT_EQ(int(line.Connect()), 0);
  }
  static void reset(uint8_t subcode, TDataBaseNet &to) {
    // Any address and checksum: only the kind of request counts.
    const uint8_t request[] = {0x68, 0x04, 0x04, 0x68, 0x53, 0xFD, 0x50, subcode, 0x00, 0x16};
    to.WriteData(request, int(sizeof request));
    EXPECT_EQ(answer(to).bytes, QByteArray(1, char(0xE5)));
  }
  static Answer request(TDataBaseNet &to) {
    const uint8_t reqUd2[] = {0x10, 0x5B, 0x01, 0x5C, 0x16};
    to.WriteData(reqUd2, int(sizeof reqUd2));
    return answer(to);
  }
  void reset(uint8_t subcode) { reset(subcode, line); }
  Answer request() { return request(line); }

  test::TempDatabase database;
  TDataBaseNet line;
  // The first daily frame carries the data byte 0x16 in its header.
  const QByteArray day1 = meterFrame(at(10), 0x16);
  const QByteArray day2 = meterFrame(at(9), 0x17);
  const QByteArray hour1 = meterFrame(at(10, 11), 0x18, true);
};

TEST_F(DataBaseNetTest, PlaysTheArchivesBackFrameByFrame) {
  load(day1 + day2 + hour1);
  ASSERT_EQ(line.GetSize(), day1.size() + day2.size() + hour1.size());
  EXPECT_FALSE(line.NeedsPacing());

  for (uint8_t address : {0x00, 0x05, 0xFE}) {
    const uint8_t linkReset[] = {0x10, 0x40, address, uint8_t(0x40 + address), 0x16};
    line.WriteData(linkReset, int(sizeof linkReset));
    EXPECT_EQ(answer(line).bytes, QByteArray(1, char(0xE5))) << int(address);
  }

  // Current values are the first daily frame, which stays for the daily archive.
  reset(0x10);
  const Answer current = request();
  EXPECT_EQ(current.bytes, day1);
  EXPECT_EQ(current.polls, 1) << "a data byte 0x16 inside the frame does not cut it";
  EXPECT_EQ(line.GetPos(), 0);

  reset(0x13);
  EXPECT_EQ(request().bytes, day1);
  EXPECT_EQ(request().bytes, day2);
  EXPECT_TRUE(request().bytes.isEmpty()) << "the hourly marker ends the daily archive";
  EXPECT_EQ(line.GetPos(), day1.size() + day2.size());

  reset(0x14);
  QByteArray handedOut = hour1;
  handedOut[0] = char(0x68);
  EXPECT_EQ(request().bytes, handedOut);
  EXPECT_TRUE(request().bytes.isEmpty());
  EXPECT_EQ(line.GetPos(), line.GetSize());
}

TEST_F(DataBaseNetTest, AnHourlyArchiveEndsAtTheNextMetersDailyFrame) {
  const QByteArray nextMeter = meterFrame(at(10), 0x20);
  load(day1 + hour1 + nextMeter);
  reset(0x14);
  line.SetPos(day1.size());
  line.OutOldPos();
  EXPECT_EQ(request().bytes.mid(1), hour1.mid(1));
  EXPECT_TRUE(request().bytes.isEmpty());
  EXPECT_EQ(line.GetPos(), day1.size() + hour1.size());
  EXPECT_EQ(line.NextFrameStart(0), day1.size());
  EXPECT_EQ(line.NextFrameStart(day1.size() + hour1.size()), line.GetSize());
}

TEST_F(DataBaseNetTest, DamagedStretchesAreSteppedOverAndNamedByOffset) {
  const QByteArray day3 = meterFrame(at(8), 0x19);
  QByteArray badChecksum = day2;
  badChecksum[badChecksum.size() - 2] = char(~badChecksum[badChecksum.size() - 2]);
  QByteArray badLength = day2;
  badLength[1] = char(badLength[1] + 1);
  const struct {
    const char *name;
    QByteArray dump;
    QList<QByteArray> daily;
    int64_t badOffset;
  } cases[] = {
      {"a checksum flipped", day1 + badChecksum + day3 + hour1, {day1, day3}, day1.size()},
      {"a length byte damaged", day1 + badLength + day3 + hour1, {day1, day3}, day1.size()},
      {"noise between frames", day1 + QByteArray("h", 4) + day3 + hour1, {day1, day3}, day1.size()},
      {"a damaged first frame", badChecksum + day1 + hour1, {day1}, 0},
      {"the last frame cut short", day1 + day3.left(20), {day1}, day1.size()},
  };
  int64_t bid = DumpId;
  for (const auto &c : cases) {
    storeDump(database.db(), c.dump, ++bid);
    TDataBaseNet replay;
    replay.SetDataBase(&database.db());
    replay.SetCID(CollectorId);
    replay.SetBID(bid);
    replay.LoadDump();
    replay.Connect();
    test::LogCapture log;
    reset(0x10, replay);
    EXPECT_EQ(request(replay).bytes, c.daily.first()) << c.name;
    reset(0x13, replay);
    QList<QByteArray> daily;
    for (QByteArray frame = request(replay).bytes; !frame.isEmpty() && daily.size() < 5; frame = request(replay).bytes)
      daily << frame;
    EXPECT_EQ(daily, c.daily) << c.name;
    EXPECT_EQ(replay.SkippedFrames(), 1) << c.name << ": counted once, though current values looked first";
    LogThread->WaitUntilShown();
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("Пропущен повреждённый кадр дампа, смещение %1").arg(c.badOffset)})
        << c.name;
  }
}

TEST_F(DataBaseNetTest, FramesOfArchivesNotReadAreSteppedOver) {
  const QByteArray nextMeter = meterFrame(at(10), 0x20, false, 0x12345679);
  load(day1 + day2 + hour1 + nextMeter);
  // No daily pass: the hourly pass starts behind the meter's daily frames.
  line.SetArchives(false, true);
  reset(0x10);
  EXPECT_EQ(request().bytes, day1);
  reset(0x14);
  EXPECT_EQ(request().bytes.mid(1), hour1.mid(1));
  EXPECT_TRUE(request().bytes.isEmpty());
  EXPECT_EQ(line.GetPos(), day1.size() + day2.size() + hour1.size());

  // No archive at all: the run ends after current values, and the next one starts at the next meter.
  line.SetPos(0);
  line.OutOldPos();
  line.SetArchives(false, false);
  reset(0x10);
  EXPECT_EQ(request().bytes, day1);
  line.OutOldPos();
  line.StepOverSkippedArchives();
  EXPECT_EQ(line.GetPos(), day1.size() + day2.size() + hour1.size());
}

TEST_F(DataBaseNetTest, AMissingDumpAnswersNothing) {
  line.SetDataBase(&database.db());
  line.SetCID(CollectorId);
  line.SetBID(99);
  line.LoadDump();
  EXPECT_EQ(int(line.Connect()), 0);
  EXPECT_EQ(line.GetSize(), 0);
  reset(0x13);
  EXPECT_TRUE(request().bytes.isEmpty());
}

TEST_F(DataBaseNetTest, TheReaderReplaysCurrentDailyAndHourlyRecords) {
  storeDump(database.db(), day1 + day2 + hour1);
  TCounterData meter;
  auto *reader = new TZrv2K(TAbstructCounter::nkDataBase);
  auto *replay = static_cast<TDataBaseNet *>(reader->MBusNet());
  ASSERT_NE(replay, nullptr);
  replay->SetDataBase(&database.db());
  reader->SetSimple();
  reader->SetCData(&meter);
  reader->SetBID(DumpId);
  reader->SetCID(CollectorId);
  EXPECT_EQ(replay->BID(), DumpId);
  EXPECT_EQ(replay->CID(), CollectorId);
  replay->LoadDump();

  std::vector<std::pair<uint16_t, QDateTime>> delivered;
  reader->SetAddDataCallBack([&](TZRV2KRealRec &record, uint64_t, uint16_t table, std::span<const uint8_t, FieldCount>,
                                 uint8_t) { delivered.emplace_back(table, record.DandT); });
  QEventLoop loop;
  int64_t endPosition = -1;
  reader->SetOnTerminate([&](TAbstructCounter *finished) {
    endPosition = static_cast<TDataBaseNet *>(finished->MBusNet())->GetPos();
    loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  reader->ReadAllData();
  loop.exec();
  const std::vector<std::pair<uint16_t, QDateTime>> expected = {
      {tblCurrent, at(10)}, {tblDays, at(10)}, {tblDays, at(9)}, {tblHours, at(10, 11)}};
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(endPosition, day1.size() + day2.size() + hour1.size());
}

} // namespace
