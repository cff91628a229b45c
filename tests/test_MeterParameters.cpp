// The parameter rows of a meter and what an accepted value writes, on a real database file;
// modem rows as the modem manager changes them.

#include "CounterRows.h"
#include "MeterExchange.h"
#include "ModemRows.h"
#include "Options.h"
#include "TMeterParameters.h"
#include "TestSupport.h"

#include <QStringBuilder>
#include <gtest/gtest.h>

namespace {

// Keeps the order of the rows, so a comparison checks both which rows appear and where.
std::vector<int> kindsOf(const std::vector<TOptionRow> &rows) {
  std::vector<int> kinds;
  for (const TOptionRow &row : rows)
    kinds.push_back(row.kind);
  return kinds;
}

// Each test has a database of its own, but the options are globals that outlive it, so they are
// loaded from that database first and reset at the end. New modems take their port settings from
// these globals.
class MeterParametersTest : public ::testing::Test {
protected:
  void SetUp() override { LoadOptions(db()); }
  void TearDown() override { ZRV2Opt = ZRV2ReadOpt = TZRV2Opt(); }

  TCounterDB &db() { return m_temp.db(); }

  // A heat calculator as the main window adds it, loaded as the tree loads it.
  TCounterData newMeter() {
    // The record is read back from the inserted row, so it starts out equal to what the database
    // holds. Each call adds another meter.
    TCounterData meter;
    LoadCounterRow(db(), InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("0"), 0), meter);
    return meter;
  }

  // Reads the database directly, so a test can tell what was written from what the record in
  // memory holds. The name goes into the SQL as it stands and must be a column of COUNTER; the
  // value is taken before StopQuery ends the query.
  QString column(int64_t id, const char *name) {
    TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT ") % QLatin1String(name) %
                                   QStringLiteral(" FROM COUNTER WHERE ID=") % QString::number(id) % QLatin1Char(';'));
    const QString value = q->Field(0).AsString();
    db().StopQuery();
    return value;
  }

  // The query must give its number in the first column of its first row.
  int count(const QString &sql) {
    TIBSQL *q = db().SelectIBQuery(sql);
    const int n = q->Field(0).AsInteger();
    db().StopQuery();
    return n;
  }

  // A row's index depends on the line kind, so tests look rows up by kind instead of fixing an
  // index. A missing kind fails the test and returns the number of rows, which is not a valid
  // index.
  size_t rowOf(const TMeterParameters &parameters, int kind) {
    const auto &rows = parameters.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].kind == kind)
        return i;
    ADD_FAILURE() << "no row of kind " << kind;
    return rows.size();
  }

  test::TempDatabase m_temp;
};

TEST_F(MeterParametersTest, RowsFollowNodeKindAndLineKind) {
  // The line settings depend on both kinds: a heat calculator shows parity, data bits, stop bits
  // and speed only on a serial line, a collector shows just where its line is, and a place shows
  // nothing. The order matters too, as the lists are compared element by element.
  const struct {
    uint8_t ctype;
    int16_t line;
    std::vector<int> kinds;
  } cases[] = {
      {ctHeatCalculator,
       ltRS232,
       {orLineType, orCOMPort, orNumber, orAddress, orParity, orDataBits, orStopBits, orBoudRate, orDTR, orRTS,
        orSecondary, orAnswerTimeout, orEcho}},
      {ctHeatCalculator,
       ltModem,
       {orLineType, orLineID, orPhone, orNumber, orAddress, orSecondary, orAnswerTimeout, orEcho}},
      {ctHeatCalculator,
       ltTCPIP,
       {orLineType, orTCPIP, orTCPIPPort, orNumber, orAddress, orSecondary, orAnswerTimeout, orEcho}},
      // A read takes an unknown line kind as the serial line, so the rows show that line.
      {ctHeatCalculator,
       0,
       {orLineType, orCOMPort, orNumber, orAddress, orParity, orDataBits, orStopBits, orBoudRate, orDTR, orRTS,
        orSecondary, orAnswerTimeout, orEcho}},
      {ctCollector, ltRS232, {orCOMPort}},
      {ctCollector, ltTCPIP, {orTCPIP, orTCPIPPort}},
      {ctPlace, ltRS232, {}},
  };
  for (const auto &c : cases) {
    TCounterData d;
    d.ctype = c.ctype;
    d.LineType = c.line;
    EXPECT_EQ(kindsOf(CounterOptionRows(db(), d)), c.kinds) << int(c.ctype) << "/" << c.line;
  }
}

TEST_F(MeterParametersTest, RowsShowTheRecordsValues) {
  TCounterData d = newMeter();
  d.number = QStringLiteral("12345678");
  d.address = 7;
  d.parity = prEven;
  d.boudrate = br115200;
  d.rts = rtsToggle;
  d.comport = QStringLiteral("ttyS1");
  d.secondary = QStringLiteral("12345678-ZRV");
  std::vector<TOptionRow> rows = CounterOptionRows(db(), d);
  // Expected texts in row order. Data bits, stop bits and DTR were not set above, so 8, 1 and the
  // off state come from the new meter. The empty text is an answer time-out that was never stored,
  // and the last one is the echo setting at its default.
  const QStringList serial = {"RS232",     "ttyS1",  "12345678",     "7", "Четный",    "8", "1", "115200",
                              "Выключена", "Toggle", "12345678-ZRV", "",  "определять"};
  ASSERT_EQ(rows.size(), size_t(serial.size()));
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].value, serial[qsizetype(i)]) << i;

  // No line kind stored (a meter a dump brought in): none shown, the serial rows to give it one.
  d.LineType = 0;
  rows = CounterOptionRows(db(), d);
  EXPECT_EQ(rows[0].value, QString());
  EXPECT_EQ(rows[1].value, QStringLiteral("ttyS1"));

  d.LineType = ltModem;
  // A modem number without a modem row shows the same text as no modem at all, not the bare
  // number.
  d.LineID = 42; // no such modem
  d.phone = QStringLiteral("+7 495 1234567");
  rows = CounterOptionRows(db(), d);
  EXPECT_EQ(rows[0].value, QStringLiteral("Модем"));
  EXPECT_EQ(rows[1].value, QStringLiteral("Отсутствует"));
  EXPECT_EQ(rows[2].value, QStringLiteral("+7 495 1234567"));

  d.LineType = ltTCPIP;
  d.TCPIP = QStringLiteral("10.0.0.2");
  // The largest port number: read as a signed 16-bit value it would show as -1.
  d.TCPIPPort = 65535;
  rows = CounterOptionRows(db(), d);
  EXPECT_EQ(rows[0].value, QStringLiteral("IP Адрес"));
  EXPECT_EQ(rows[2].value, QStringLiteral("65535"));
}

TEST_F(MeterParametersTest, DropDownListsOfferWhatTheLineCanUse) {
  const QStringList speeds = OptionRowChoices(orBoudRate);
  EXPECT_EQ(speeds.size(), 15);
  EXPECT_EQ(speeds.first(), QStringLiteral("110"));
  // The list holds only speeds that can be named by a number.
  EXPECT_FALSE(speeds.contains(QStringLiteral("Custom")));
  // Handshake is not offered for DTR, although it can be typed; a serial port refuses it then,
  // which a later test checks.
  EXPECT_EQ(OptionRowChoices(orDTR), (QStringList{"Выключена", "Включена"}));
  EXPECT_EQ(OptionRowChoices(orLineType), (QStringList{"RS232", "Модем", "IP Адрес"}));
  EXPECT_EQ(OptionRowLabel(orLineID), QStringLiteral("Устройство"));
  EXPECT_EQ(OptionRowEditor(orAddress), TOptionEditorKind::EditField);
  EXPECT_EQ(OptionRowEditor(orLineID), TOptionEditorKind::DropDown);
  EXPECT_EQ(OptionRowEditor(orSecondary), TOptionEditorKind::EditField);
  EXPECT_EQ(OptionRowEditor(orAnswerTimeout), TOptionEditorKind::EditField);
  EXPECT_EQ(OptionRowEditor(orEcho), TOptionEditorKind::DropDown);
  EXPECT_EQ(OptionRowChoices(orEcho), (QStringList{"определять", "всегда отбрасывать", "не отбрасывать"}));
  // A kind without an editor must answer None and not fall back to an edit field.
  EXPECT_EQ(OptionRowEditor(19), TOptionEditorKind::None);
}

TEST_F(MeterParametersTest, EachRowWritesItsColumnAndTheRecord) {
  TCounterData d = newMeter();
  // Each case gives the typed text, the column with the text it must hold, and what the record's
  // field holds then. The cases run in order on one record, which matters for the fallbacks:
  // "fast" follows 115200, stored as 13, and gives 7, so an unknown speed neither fails nor leaves
  // the old value. In the same way "radio" follows the modem line, stored as 2, and gives 1.
  const struct {
    int kind;
    const char *text;
    const char *column;
    const char *stored;
    std::function<QString(const TCounterData &)> field;
    const char *inRecord;
  } cases[] = {
      // The whole text is stored; the record keeps what its field holds until the tree is loaded.
      {orNumber, "123456789012", "NUMBER", "123456789012", [](auto &r) { return r.number.text(); }, "1234567890"},
      {orNumber, "1', NAME='x", "NUMBER", "1', NAME='x", [](auto &r) { return r.number.text(); }, "1', NAME='"},
      {orNumber, "12345678901234567890", "NUMBER", "12345678901234567890", [](auto &r) { return r.number.text(); },
       "1234567890"},
      {orAddress, " 255", "ADDRESS", "255", [](auto &r) { return QString::number(r.address); }, "255"},
      // Stored as the address writes itself; an emptied one reads at the primary address again.
      {orSecondary, " 20000001-zrv-01-04", "SECONDARY", "20000001-ZRV-01-04", [](auto &r) { return r.secondary; },
       "20000001-ZRV-01-04"},
      {orSecondary, "", "SECONDARY", "", [](auto &r) { return r.secondary; }, ""},
      {orParity, "Четный", "PARITY", "2", [](auto &r) { return QString::number(r.parity); }, "2"},
      {orDataBits, "9", "DATABITS", "3", [](auto &r) { return QString::number(r.databits); }, "3"},
      {orStopBits, "1.5", "STOPBITS", "1", [](auto &r) { return QString::number(r.stopbits); }, "1"},
      {orBoudRate, "115200", "BOUDRATE", "13", [](auto &r) { return QString::number(r.boudrate); }, "13"},
      {orBoudRate, "fast", "BOUDRATE", "7", [](auto &r) { return QString::number(r.boudrate); }, "7"},
      {orDTR, "Включена", "DTR", "1", [](auto &r) { return QString::number(r.dtr); }, "1"},
      {orRTS, "handshake", "RTS", "2", [](auto &r) { return QString::number(r.rts); }, "2"},
      // A device path is kept by the name the system lists, which the record holds whole.
      {orCOMPort, "/dev/ttyUSB10", "COMPORT", "ttyUSB10", [](auto &r) { return r.comport.text(); }, "ttyUSB10"},
      {orCOMPort, "/dev/pts/12", "COMPORT", "pts/12", [](auto &r) { return r.comport.text(); }, "pts/12"},
      {orLineType, "Модем", "LINETYPE", "2", [](auto &r) { return QString::number(r.LineType); }, "2"},
      {orLineType, "radio", "LINETYPE", "1", [](auto &r) { return QString::number(r.LineType); }, "1"},
      {orPhone, "8 (800) 'x'", "PHONE", "8 (800) 'x'", [](auto &r) { return r.phone.text(); }, "8 (800) 'x'"},
      {orTCPIP, "192.168.100.200", "IP4ADRES", "192.168.100.200", [](auto &r) { return r.TCPIP.text(); },
       "192.168.100.200"},
      {orTCPIP, " meter-7.lan ", "IP4ADRES", "meter-7.lan", [](auto &r) { return r.TCPIP.text(); }, "meter-7.lan"},
      // An address not known yet.
      {orTCPIP, "", "IP4ADRES", "", [](auto &r) { return r.TCPIP.text(); }, ""},
      {orTCPIPPort, "65535", "IP4PORT", "65535", [](auto &r) { return QString::number(r.TCPIPPort); }, "65535"},
  };
  for (const auto &c : cases) {
    // A value that was not accepted would make the checks below compare leftovers of an earlier
    // case, so the test stops here.
    ASSERT_TRUE(StoreParameter(db(), d, c.kind, QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ(column(d.ID, c.column), QString::fromUtf8(c.stored)) << c.text;
    // The record may hold less than the column: of the number 123456789012 the database keeps all
    // 12 digits and the record the first 10.
    EXPECT_EQ(c.field(d), QString::fromUtf8(c.inRecord)) << c.text;
  }
  // One of the numbers contained a quote followed by NAME=. It was stored as plain text, so the
  // name column still has its first value.
  EXPECT_EQ(column(d.ID, "NAME"), QStringLiteral("ЗРВ-2К"));
}

TEST_F(MeterParametersTest, ChangingTheLineKindRebuildsTheRows) {
  TCounterData d = newMeter();
  TMeterParameters parameters(db());
  // The parameters work on this very record, not on a copy, so d shows each accepted value at once
  // and has to stay alive while it is set.
  parameters.SetRecord(&d);
  // RowsRebuilt tells the caller that the list was replaced: indexes taken before it may now point
  // at other rows. The checks below therefore look up each row again.
  ASSERT_EQ(parameters.NewText(rowOf(parameters, orLineType), QStringLiteral("IP Адрес")),
            TMeterParameters::NewTextResult::RowsRebuilt);
  EXPECT_EQ(kindsOf(parameters.Rows()), (std::vector<int>{orLineType, orTCPIP, orTCPIPPort, orNumber, orAddress,
                                                          orSecondary, orAnswerTimeout, orEcho}));
  EXPECT_EQ(column(d.ID, "LINETYPE"), QStringLiteral("3"));

  // A port number changes no other row, so the list stays and only this row and the record take
  // the value.
  EXPECT_EQ(parameters.NewText(rowOf(parameters, orTCPIPPort), QStringLiteral("502")),
            TMeterParameters::NewTextResult::Accepted);
  EXPECT_EQ(parameters.Rows()[rowOf(parameters, orTCPIPPort)].value, QStringLiteral("502"));
  EXPECT_EQ(d.TCPIPPort, 502);

  // Without a record there is nothing to show, and the list becomes empty.
  parameters.SetRecord(nullptr);
  EXPECT_TRUE(parameters.Rows().empty());
}

// The answer time-out and echo rows keep their values in the meter's CPARAM rows: what is typed
// or chosen is what the next read loads, the defaults leave no row, and a time-out outside its
// bounds is refused and logged with nothing written.
TEST_F(MeterParametersTest, TheAnswerTimeoutAndEchoRowsKeepTheMetersExchangeSettings) {
  test::LogCapture log;
  TCounterData d = newMeter();
  TMeterParameters parameters(db());
  parameters.SetRecord(&d);
  // Counts only the two exchange settings of this meter, so other CPARAM rows cannot disturb the
  // result.
  const auto rows = [&] {
    return count(
        QStringLiteral("SELECT COUNT(*) FROM CPARAM WHERE CID = %1 AND PNAME IN ('ANSWERTIMEOUT', 'ECHO')").arg(d.ID));
  };
  using R = TMeterParameters::NewTextResult;
  // Each case starts from the settings the one before left, so the loaded pair also proves that
  // changing one setting keeps the other. 99 and 60001 lie just outside the bounds and leave 15000
  // in place, while 60000 is still accepted. 0 lies below the lower bound but is accepted, because
  // it means the default.
  const struct {
    int kind;
    const char *text;
    R result;
    TMeterExchange loaded;
  } cases[] = {
      {orAnswerTimeout, " 15000", R::Accepted, {15000, TEchoMode::Auto}},
      {orEcho, "всегда отбрасывать", R::Accepted, {15000, TEchoMode::On}},
      {orAnswerTimeout, "99", R::Refused, {15000, TEchoMode::On}},
      {orAnswerTimeout, "60001", R::Refused, {15000, TEchoMode::On}},
      {orAnswerTimeout, "5 s", R::Refused, {15000, TEchoMode::On}},
      {orAnswerTimeout, "60000", R::Accepted, {60000, TEchoMode::On}},
      {orEcho, "не отбрасывать", R::Accepted, {60000, TEchoMode::Off}},
      {orAnswerTimeout, "0", R::Accepted, {0, TEchoMode::Off}},
      {orEcho, "определять", R::Accepted, {0, TEchoMode::Auto}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parameters.NewText(rowOf(parameters, c.kind), QString::fromUtf8(c.text)), c.result) << c.text;
    EXPECT_EQ(LoadMeterExchange(db(), d.ID), c.loaded) << c.text;
  }
  // The last two cases set the time-out to 0 and the echo to automatic. Both are defaults, so both
  // rows must be gone and not merely hold default values.
  EXPECT_EQ(rows(), 0);
  // One message for each refusal by range, 99 and 60001; the text "5 s" is refused earlier, as not
  // being a whole number, and has its own message.
  EXPECT_EQ(log.lines().filter(QStringLiteral("вне диапазона 100–60000")).size(), 2)
      << log.lines().join('\n').toStdString();
  EXPECT_EQ(log.lines().filter(QStringLiteral("не является целым")).size(), 1);

  // Rows built again show what is stored; an empty time-out is the default too.
  ASSERT_EQ(parameters.NewText(rowOf(parameters, orAnswerTimeout), QStringLiteral("2500")), R::Accepted);
  ASSERT_EQ(parameters.NewText(rowOf(parameters, orEcho), QStringLiteral("не отбрасывать")), R::Accepted);
  // A row shows the typed text straight after NewText, so only rows built anew prove that the
  // values come from the database.
  parameters.BuildRows();
  EXPECT_EQ(parameters.Rows()[rowOf(parameters, orAnswerTimeout)].value, QStringLiteral("2500"));
  EXPECT_EQ(parameters.Rows()[rowOf(parameters, orEcho)].value, QStringLiteral("не отбрасывать"));
  // An empty text is accepted here, unlike in the address row, and loads as 0 just as a typed 0
  // does.
  ASSERT_EQ(parameters.NewText(rowOf(parameters, orAnswerTimeout), QString()), R::Accepted);
  EXPECT_EQ(LoadMeterExchange(db(), d.ID).answerTimeoutMs, 0);
}

TEST_F(MeterParametersTest, RefusedAddressesAndPortsAreLoggedAndWriteNothing) {
  test::LogCapture log;
  TCounterData d = newMeter();
  // Only the record is changed, not the LINETYPE column. That is enough for the TCP/IP rows, since
  // they are built from the record.
  d.LineType = ltTCPIP;
  // A known port in both the record and the database, so that the end of the test can see whether
  // a refused text changed either.
  StoreParameter(db(), d, orTCPIPPort, QStringLiteral("502"));
  TMeterParameters parameters(db());
  parameters.SetRecord(&d);
  // Only plain decimal numbers pass, so hexadecimal in either spelling, an empty text and a number
  // followed by more text are refused. 256, -1 and 65536 are numbers but lie one step outside
  // their ranges, and their message names the range instead.
  const struct {
    int kind;
    const char *text;
    const char *logged;
  } cases[] = {
      {orAddress, "abc", "Адрес: \"abc\" не является целым десятичным числом; значение не записано"},
      {orAddress, "1, NAME='x'", "не является целым десятичным числом"},
      {orAddress, "$1F", "не является целым десятичным числом"},
      {orAddress, "", "не является целым десятичным числом"},
      {orAddress, "256", "Адрес: \"256\" вне диапазона 0–255; значение не записано"},
      {orAddress, "-1", "вне диапазона 0–255"},
      {orTCPIPPort, "65536", "TCP/IP порт: \"65536\" вне диапазона 0–65535"},
      {orTCPIPPort, "0x1F6", "не является целым десятичным числом"},
  };
  for (const auto &c : cases) {
    // A refusal does not rebuild the list, so this index is still valid when the row is checked
    // below.
    const size_t row = rowOf(parameters, c.kind);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(parameters.NewText(row, text), TMeterParameters::NewTextResult::Refused) << c.text;
    EXPECT_EQ(parameters.Rows()[row].value, text) << "the row keeps showing what was typed";
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    // The message starts by naming the meter, so that the log tells whose value was refused.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("ЗРВ-2К [1: 0], "))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(QString::fromUtf8(c.logged))) << lines.last().toStdString();
  }
  // The rows now show refused texts, but the record and the database must still hold the values
  // from before the loop.
  EXPECT_EQ(d.address, 1);
  EXPECT_EQ(d.TCPIPPort, 502);
  EXPECT_EQ(column(d.ID, "ADDRESS"), QStringLiteral("1"));
  EXPECT_EQ(column(d.ID, "IP4PORT"), QStringLiteral("502"));
  EXPECT_EQ(column(d.ID, "NAME"), QStringLiteral("ЗРВ-2К"));
}

TEST_F(MeterParametersTest, TextsTheRecordCannotHoldAndModesThePortCannotTakeAreRefused) {
  test::LogCapture log;
  // Two meters are needed because the serial rows and the TCP/IP rows never appear together. Each
  // gets a known port or address first, to show at the end that the refusals left it alone.
  TCounterData serial = newMeter();
  StoreParameter(db(), serial, orCOMPort, QStringLiteral("ttyS0"));
  TCounterData tcp = newMeter();
  StoreParameter(db(), tcp, orLineType, LineTypeLabel(ltTCPIP));
  StoreParameter(db(), tcp, orTCPIP, QStringLiteral("10.0.0.5"));
  const struct {
    TCounterData *meter;
    int kind;
    const char *text;
    const char *logged;
  } cases[] = {
      {&serial, orCOMPort, "/dev/ttyUSB0123456", "COM порт: \"/dev/ttyUSB0123456\" длиннее 12 символов (укажите имя"},
      {&serial, orNumber, "123456789012345678901",
       "ЗРВ-2К [1: 0], Номер: \"123456789012345678901\" длиннее 20 символов; "
       "значение не записано"},
      {&serial, orCOMPort, "/dev/serial/by-id/usb-0403", "длиннее 12 символов"},
      {&serial, orDTR, "Handshake", "Линия DTR: \"Handshake\" нельзя установить на порту ttyS0"},
      {&serial, orRTS, "toggle", "нельзя установить на порту ttyS0"},
      {&tcp, orTCPIP, "999.1.1.1", "не является адресом IPv4"},
      {&tcp, orTCPIP, "10.0.0", "не является адресом IPv4"},
      {&tcp, orTCPIP, "meter 7", "не является адресом IPv4"},
      {&tcp, orTCPIP, "meter-17.example.org", "длиннее 15 символов"},
  };
  for (const auto &c : cases) {
    // The meter changes from case to case, and SetRecord builds the rows that belong to its line.
    TMeterParameters parameters(db());
    parameters.SetRecord(c.meter);
    EXPECT_EQ(parameters.NewText(rowOf(parameters, c.kind), QString::fromUtf8(c.text)),
              TMeterParameters::NewTextResult::Refused)
        << c.text;
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QString::fromUtf8(c.logged))) << lines.last().toStdString();
  }
  EXPECT_EQ(serial.comport.text(), QStringLiteral("ttyS0"));
  EXPECT_EQ(column(serial.ID, "COMPORT"), QStringLiteral("ttyS0"));
  EXPECT_EQ(column(serial.ID, "NUMBER"), QStringLiteral("0"));
  EXPECT_EQ(column(serial.ID, "DTR"), QStringLiteral("0"));
  // Toggle can be shown when a record already holds it, as an earlier test does, but it cannot be
  // set here, so the column keeps 0.
  EXPECT_EQ(column(serial.ID, "RTS"), QStringLiteral("0"));
  EXPECT_EQ(tcp.TCPIP.text(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(column(tcp.ID, "IP4ADRES"), QStringLiteral("10.0.0.5"));
}

TEST_F(MeterParametersTest, ModemListNameAndChoice) {
  // The modem number 0 stands for no modem and has a text of its own.
  EXPECT_EQ(ModemName(db(), 0), QStringLiteral("Отсутствует"));
  // The list starts with the entry for no modem, so it has one item even when the database holds
  // no modems.
  ASSERT_EQ(FillModemList(db()).size(), 1u);

  // The spaces around the name are dropped when it is stored; the quotes in the next name must
  // survive as they are.
  const int64_t first = InsertModem(db(), QStringLiteral("  Модем 1  "));
  const int64_t second = InsertModem(db(), QStringLiteral("GSM 'north'"));
  const std::vector<TModemItem> items = FillModemList(db());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].ID, 0);
  EXPECT_EQ(items[0].name, QStringLiteral("Отсутствует"));
  EXPECT_EQ(items[1].ID, first);
  EXPECT_EQ(items[1].name, QStringLiteral("Модем 1"));
  EXPECT_EQ(items[2].ID, second);
  EXPECT_EQ(ModemName(db(), second), QStringLiteral("GSM 'north'"));

  TCounterData d = newMeter();
  // The row for the modem appears only on a modem line, so the line kind has to be stored before
  // SetRecord builds the rows.
  StoreParameter(db(), d, orLineType, QStringLiteral("Модем"));
  TMeterParameters parameters(db());
  parameters.SetRecord(&d);
  // The choice is passed as a modem number, not as a name, and goes to the record and the database
  // in one step.
  parameters.SetLineID(second);
  EXPECT_EQ(d.LineID, second);
  EXPECT_EQ(column(d.ID, "LINEID"), QString::number(second));
  // Typed text in the modem list only changes what the row shows.
  const size_t row = rowOf(parameters, orLineID);
  EXPECT_EQ(parameters.NewText(row, QStringLiteral("Модем 1")), TMeterParameters::NewTextResult::Accepted);
  EXPECT_EQ(column(d.ID, "LINEID"), QString::number(second));
  // The rebuilt row replaces the typed text with the name of the modem that is really stored. The
  // line kind did not change, so the index found above still fits.
  parameters.BuildRows();
  EXPECT_EQ(parameters.Rows()[row].value, QStringLiteral("GSM 'north'"));
  // Choosing the first entry of the list stores 0 and so takes the modem away from the meter.
  parameters.SetLineID(items[0].ID);
  EXPECT_EQ(column(d.ID, "LINEID"), QStringLiteral("0"));
}

TEST_F(MeterParametersTest, ModemsTakeThePortDefaultsAndEveryChange) {
  // Must be set before InsertModem, which copies the speed and the port into the new row.
  ZRV2Opt.BoudRate = br57600;
  ZRV2Opt.COMPort = QStringLiteral("ttyS3");
  const int64_t id = InsertModem(db(), NewModemName());
  std::vector<TModemRow> modems = LoadModems(db());
  ASSERT_EQ(modems.size(), 1u);
  EXPECT_EQ(modems[0].ID, id);
  EXPECT_EQ(modems[0].config.name, QStringLiteral("Модем mc35i"));
  EXPECT_EQ(modems[0].config.boudrate, br57600);
  EXPECT_EQ(modems[0].config.comport.text(), QStringLiteral("ttyS3"));
  EXPECT_FALSE(modems[0].config.pulse);

  SetModemBaudRate(db(), id, br115200);
  // A name of 13 characters is cut to 12 here, whereas the port row of a meter refuses such a name
  // and writes nothing.
  SetModemPort(db(), id, QStringLiteral("ttyUSB0123456"));
  SetModemPulse(db(), id, true);
  // The apostrophe must reach the database as part of the name and not end the SQL text.
  SetModemName(db(), id, QStringLiteral("O'Neil"));
  // The list is a snapshot taken at loading, so it has to be loaded again to show the changes.
  modems = LoadModems(db());
  EXPECT_EQ(modems[0].config.boudrate, br115200);
  EXPECT_EQ(modems[0].config.comport.text(), QStringLiteral("ttyUSB012345"));
  EXPECT_TRUE(modems[0].config.pulse);
  EXPECT_EQ(modems[0].config.name, QStringLiteral("O'Neil"));
  SetModemPulse(db(), id, false);
  EXPECT_FALSE(LoadModems(db())[0].config.pulse);
}

TEST_F(MeterParametersTest, ADeletedModemLeavesNoMeterPointingAtIt) {
  const int64_t deleted = InsertModem(db(), QStringLiteral("GSM 1"));
  const int64_t kept = InsertModem(db(), QStringLiteral("GSM 2"));
  TCounterData onModem = newMeter();
  // This meter keeps its serial line but is given the modem's number below, as if it had used a
  // modem earlier. A deletion that looked only at meters on a modem line would miss it.
  TCounterData switchedToSerial;
  LoadCounterRow(db(), InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("0"), 0, QStringLiteral(" Котельная ")),
                 switchedToSerial);
  TCounterData onOther = newMeter();
  StoreParameter(db(), onModem, orLineType, QStringLiteral("Модем"));
  TMeterParameters parameters(db());
  // One parameters object serves the three meters in turn; SetLineID writes to the record set
  // last. It works for the serial meters too, although they have no modem row.
  for (auto [meter, modem] : {std::pair{&onModem, deleted}, {&switchedToSerial, deleted}, {&onOther, kept}}) {
    parameters.SetRecord(meter);
    parameters.SetLineID(modem);
  }

  // Users are found by the stored modem number, whatever their line kind, so the serial meter is
  // listed as well. The meter on the other modem is not.
  const std::vector<TModemUser> users = MetersUsingModem(db(), deleted);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].ID, onModem.ID);
  EXPECT_EQ(users[1].ID, switchedToSerial.ID);
  // The spaces around the name given at insertion are gone.
  EXPECT_EQ(users[1].name, QStringLiteral("Котельная"));

  DeleteModem(db(), deleted);
  const std::vector<TModemRow> modems = LoadModems(db());
  ASSERT_EQ(modems.size(), 1u);
  EXPECT_EQ(modems[0].ID, kept);
  EXPECT_TRUE(MetersUsingModem(db(), deleted).empty());
  // The reference is set to 0, the value for no modem, so that no meter is left with the number of
  // a deleted row.
  EXPECT_EQ(column(onModem.ID, "LINEID"), QStringLiteral("0"));
  EXPECT_EQ(column(switchedToSerial.ID, "LINEID"), QStringLiteral("0"));
  // Only references to the deleted modem are cleared; a meter on another modem keeps its own.
  EXPECT_EQ(column(onOther.ID, "LINEID"), QString::number(kept));
}

} // namespace
