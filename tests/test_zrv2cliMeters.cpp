// zrv2cli tree, place, meter and modem run as a program on a real database file: what they
// print, what they write, and that a refused value writes nothing.

#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "ModemRows.h"
#include "StoredMeter.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using CliRun = test::ProgramRun;

// Runs zrv2cli as a separate process against a temporary database file and checks three things:
// exit status, printed text, and the rows left behind. The commands of one test share their state
// through that file, and IDs printed by an add command are fed to later commands as arguments.
// After a command has ended, the tests load rows over their own database connection, so a value
// counts as written only once another connection can see it. Refusals are usually checked in two
// steps: first the status and message, then a row or listing that must not have changed.
class zrv2cliMeters : public ::testing::Test {
protected:
  // The --database option goes in front of the command words, so a test passes just the command,
  // and all runs of one test work on the same file.
  CliRun run(const QStringList &args) {
    return test::runProgram(QStringLiteral("zrv2cli"),
                            QStringList{QStringLiteral("--database"), m_temp.settings().path} + args);
  }

  // Runs a command that prints a new ID alone.
  QString newId(const QStringList &args) {
    // The checks here are EXPECT because gtest's ASSERT macros need a function returning void.
    // After a failure the helper still returns whatever text was printed, so later errors in the
    // same test may simply follow from this one.
    const CliRun r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    const QString id = r.out.trimmed();
    bool number = false;
    // The conversion is made for its flag, not its value. Empty output or a second printed line
    // makes it fail, which is what proves that the ID stands alone.
    id.toLongLong(&number);
    EXPECT_TRUE(number) << r.out.toStdString();
    return id;
  }

  // Each case is refused with exit status 2 and a message, prints nothing on stdout.
  void expectRefused(const QStringList &args, const char *says) {
    const CliRun r = run(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    // The message is matched as a part of stderr, so a case may give just the words that tell its
    // refusal from others. The arguments are added to the failure text because many cases fail on
    // this same line.
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(says))) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }

  // Loads the row over the test's own connection, past zrv2cli's output, so a wrong write cannot
  // hide behind an equally wrong display. If loading fails, the check reports it and the caller
  // goes on with the data as it then is.
  TCounterData meter(const QString &id) {
    TCounterData data;
    EXPECT_TRUE(LoadCounterRow(m_temp.db(), id.toLongLong(), data));
    return data;
  }

  // gtest builds a new fixture object for each test, so each test starts with a database of its
  // own and sees no rows from the others.
  test::TempDatabase m_temp;
};

// The nodes are added in an order that differs from the expected one: b comes before A, and the
// collector before the last heat meter. A listing in order of insertion would therefore fail.
TEST_F(zrv2cliMeters, TreeShowsPlacesAndMetersSortedByNameAtEveryLevel) {
  const QString b = newId({"place", "add", "b"});
  const QString upperA = newId({"place", "add", "A"});
  const QString lowerA = newId({"place", "add", "a", "--parent", upperA});
  const QString named = newId({"meter", "add", "--parent", lowerA, "--name", "Zähler"});
  // Added without --parent, so it lands at the top level, which the JSON below reports as parent
  // 0. Without --name it gets the default name.
  const QString collector = newId({"meter", "add", "--type", "collector"});
  const QString plain = newId({"meter", "add", "--parent", lowerA});

  const CliRun tree = run({"tree"});
  ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
  // The whole output is compared, so an extra or missing line fails too. Each level indents by two
  // spaces, and the brackets hold the address and then the number: [1: 0] is address 1, number 0,
  // as the JSON fields below confirm.
  EXPECT_EQ(tree.out, upperA + " place A\n" + "  " + lowerA + " place a\n" + "    " + named + " heat Zähler [1: 0]\n" +
                          "    " + plain + " heat ЗРВ-2К [1: 0]\n" + b + " place b\n" + collector +
                          " collector ЗРВ-2К [1: 0]\n");

  // A new collector gets 115200 baud, a heat calculator the saved speed; both the saved port.
  EXPECT_EQ(meter(collector).boudrate, br115200);
  EXPECT_EQ(meter(plain).boudrate, br9600);
  EXPECT_EQ(meter(plain).comport.text(), QStringLiteral("ttyUSB0"));

  // The same nodes in the same order for other programs, each with its parent.
  const CliRun json = run({"tree", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonArray nodes = QJsonDocument::fromJson(json.out.toUtf8()).array();
  // This has to be an ASSERT: the loop below indexes expected[] by node, and a seventh node would
  // read past its six entries.
  ASSERT_EQ(nodes.size(), 6) << json.out.toStdString();
  // Fields apart, not the node text: a place has no number or address (null).
  const struct {
    QString id, parent;
    const char *kind, *name;
    // An empty {} in the table is a JSON null. The number is expected as the text "0" and the
    // address as the numeral 1, and QJsonValue comparison tells the two types apart.
    QJsonValue number, address;
  } expected[] = {
      {upperA, "0", "place", "A", {}, {}},
      {lowerA, upperA, "place", "a", {}, {}},
      {named, lowerA, "heat", "Zähler", "0", 1},
      {plain, lowerA, "heat", "ЗРВ-2К", "0", 1},
      {b, "0", "place", "b", {}, {}},
      {collector, "0", "collector", "ЗРВ-2К", "0", 1},
  };
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    const QJsonObject node = nodes[i].toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // full list also catches a field that was added or left out.
    EXPECT_EQ(node.keys(), (QStringList{"address", "id", "kind", "name", "number", "parent"})) << i;
    EXPECT_EQ(node["id"].toInteger(), expected[i].id.toLongLong()) << i;
    EXPECT_EQ(node["parent"].toInteger(), expected[i].parent.toLongLong()) << i;
    EXPECT_EQ(node["kind"].toString(), QLatin1String(expected[i].kind)) << i;
    EXPECT_EQ(node["name"].toString(), QString::fromUtf8(expected[i].name)) << i;
    EXPECT_EQ(node["number"], expected[i].number) << i;
    EXPECT_EQ(node["address"], expected[i].address) << i;
  }
  expectRefused({"tree", "--format", "csv"}, "--format takes table or json");

  // The parent given here exists but is a meter; the next two cases give an ID without a row and a
  // text that is no ID. Each has a message of its own.
  expectRefused({"place", "add", "x", "--parent", named}, "is a meter, not a place");
  expectRefused({"meter", "add", "--parent", "999"}, "--parent 999 names no row");
  expectRefused({"meter", "add", "--parent", "two"}, "--parent takes the ID of a place");
  expectRefused({"meter", "add", "--type", "pump"}, "--type takes heat or collector");
  expectRefused({"place", "add"}, "a place needs a name");
  // The tree must equal the one printed before the refusals, which shows that none of the refused
  // adds left a row.
  EXPECT_EQ(run({"tree"}).out, tree.out);
}

TEST_F(zrv2cliMeters, MeterSetWritesEveryKeyAndShowReadsItBack) {
  const QString id = newId({"meter", "add"});
  const QString modem = newId({"modem", "add", "--name", "GSM 'Север'"});
  // The number, address, port and speed differ from what a new meter has (0, 1, ttyUSB0, 9600), so
  // a key that was silently skipped would show. The quotes in the modem's name and the signs in
  // the phone number must come through unchanged.
  const CliRun set = run({"meter", "set", id, "number=12345678", "address=250", "line=tcp", "port=/dev/ttyUSB1",
                          "parity=even", "databits=7", "stopbits=2", "baud=19200", "dtr=on", "rts=handshake",
                          "phone=+7 (495) 000", "modem=" + modem, "ip=127.0.0.1", "tcpport=5025"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();

  const TCounterData m = meter(id);
  EXPECT_EQ(m.number.text(), QStringLiteral("12345678"));
  EXPECT_EQ(m.address, 250);
  EXPECT_EQ(m.LineType, ltTCPIP);
  // The /dev/ prefix given on the command line is dropped before storing.
  EXPECT_EQ(m.comport.text(), QStringLiteral("ttyUSB1"));
  EXPECT_EQ(m.parity, prEven);
  EXPECT_EQ(m.databits, dbSeven);
  EXPECT_EQ(m.stopbits, sbTwoStopBits);
  EXPECT_EQ(m.boudrate, br19200);
  EXPECT_EQ(m.dtr, dtrEnable);
  EXPECT_EQ(m.rts, rtsHandshake);
  EXPECT_EQ(m.phone.text(), QStringLiteral("+7 (495) 000"));
  EXPECT_EQ(m.LineID, modem.toLongLong());
  EXPECT_EQ(m.TCPIP.text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(m.TCPIPPort, 5025);

  const CliRun show = run({"meter", "show", id});
  ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
  // Since both outputs are equal, the line checks below, made on show, hold for the output of set
  // as well.
  EXPECT_EQ(show.out, set.out) << "meter set prints the meter as stored";
  // Pads the key to 11 columns: "kind" gets seven spaces, while "subscriber" with its 10 letters
  // gets one. The return type is spelled out so that a finished QString is returned, even where +
  // yields a string builder that refers to temporaries.
  const auto line = [](const char *key, const QString &value) -> QString {
    return QString::fromLatin1(key).leftJustified(11) + value;
  };
  // The newline added in the check makes the value end its line, so a longer value starting with
  // the same text does not pass. What was set as dtr=on is shown as "enable".
  for (const QString &expected : {line("kind", "heat"), line("line", "tcp"), line("modem", modem % " (GSM 'Север')"),
                                  line("parity", "even"), line("dtr", "enable"), line("rts", "handshake"),
                                  line("tcpport", "5025"), line("lastread", "never"), line("subscriber", "")})
    EXPECT_TRUE(show.out.contains(expected + '\n')) << expected.toStdString() << "\n" << show.out.toStdString();

  // For other programs: the same keys, numbers as numbers, a time never set as null.
  const CliRun json = run({"meter", "show", id, "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonObject fields = QJsonDocument::fromJson(json.out.toUtf8()).object();
  EXPECT_EQ(fields["id"].toInteger(), id.toLongLong());
  EXPECT_EQ(fields["number"].toString(), QStringLiteral("12345678"));
  // Comparing with a QJsonValue also checks the type: the text "250" would not equal the number
  // 250.
  EXPECT_EQ(fields["address"], QJsonValue(250));
  EXPECT_EQ(fields["line"].toString(), QStringLiteral("tcp"));
  EXPECT_EQ(fields["modem"].toInteger(), modem.toLongLong());
  EXPECT_EQ(fields["modemname"].toString(), QStringLiteral("GSM 'Север'"));
  EXPECT_EQ(fields["databits"], QJsonValue(7));
  EXPECT_EQ(fields["stopbits"], QJsonValue(2));
  EXPECT_EQ(fields["baud"], QJsonValue(19200));
  EXPECT_EQ(fields["tcpport"], QJsonValue(5025));
  // A missing key yields an undefined value, for which isNull() is false, so this also proves that
  // the key is present.
  EXPECT_TRUE(fields["lastread"].isNull());
  EXPECT_TRUE(fields["subscriber"].isString());

  // The statement's subscriber texts are kept beside the meter.
  const CliRun subscriber = run({"meter", "set", id, "subscriber=ООО \"Тепло's\"", "subaddress=ул. Садовая, 5",
                                 "contract=№ 17/2026", "flowmax=120 Гкал", "channel2=ГВС"});
  ASSERT_EQ(subscriber.exitCode, 0) << subscriber.err.toStdString();
  for (const QString &expected :
       {line("subscriber", "ООО \"Тепло's\""), line("subaddress", "ул. Садовая, 5"), line("contract", "№ 17/2026"),
        line("flowmin", ""), line("flowmax", "120 Гкал"), line("channel2", "ГВС")})
    EXPECT_TRUE(subscriber.out.contains(expected + '\n')) << expected.toStdString() << "\n"
                                                          << subscriber.out.toStdString();
  // Setting one subscriber text alone must leave the others as they were; the subscriber name from
  // the previous command is read back to show it.
  ASSERT_EQ(run({"meter", "set", id, "flowmin=5"}).exitCode, 0);
  EXPECT_TRUE(run({"meter", "show", id}).out.contains(line("subscriber", "ООО \"Тепло's\"") + '\n'));

  // The line also takes the labels the parameter list shows.
  ASSERT_EQ(run({"meter", "set", id, "line=Modem", "modem=none"}).exitCode, 0);
  EXPECT_EQ(meter(id).LineType, ltModem);
  EXPECT_EQ(meter(id).LineID, 0);

  // The archive bytes and the interval are told in words.
  EXPECT_TRUE(show.out.contains(line("rdlist", "0x000000 (no configuration read yet: the statement shows no T5)\n")))
      << show.out.toStdString();
  EXPECT_TRUE(show.out.contains(line("interval", "0 (kept with the meter; reads do not use it)\n")));
  // The value is written straight to the row, as no meter is read in this test. Its bytes are told
  // from the lowest up: 0x031207 gives DSAR 0x07, TSAR 0x12 and SSAR 0x03. The arg() call puts it
  // into the SQL in decimal, as 201223.
  m_temp.db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET RDLIST=%1 WHERE ID=%2;").arg(0x031207).arg(id));
  EXPECT_TRUE(run({"meter", "show", id})
                  .out.contains(line("rdlist", "0x031207 (archive bytes of the last configuration read: DSAR 0x07, "
                                               "TSAR 0x12, SSAR 0x03; T5 present)\n")));
}

// The answer wait and the echo mode are kept with the meter, shown by meter show in both forms,
// and given back to the defaults by an empty (or 0) time-out and echo=auto.
TEST_F(zrv2cliMeters, MeterSetKeepsTheAnswerWaitAndTheEchoMode) {
  const QString id = newId({"meter", "add"});
  const auto line = [](const char *key, const QString &value) -> QString {
    return QString::fromLatin1(key).leftJustified(11) + value + '\n';
  };
  // Runs meter show anew on each call, so each check sees what is stored at that moment and not an
  // earlier answer.
  const auto json = [&] {
    return QJsonDocument::fromJson(run({"meter", "show", id, "--format", "json"}).out.toUtf8()).object();
  };

  const CliRun fresh = run({"meter", "show", id});
  // An unset wait is shown in the table with the usual value in brackets, but is null in JSON, so
  // a program can tell it from a wait that was set.
  EXPECT_TRUE(fresh.out.contains(line("timeout", "usual (5000)"))) << fresh.out.toStdString();
  EXPECT_TRUE(fresh.out.contains(line("echo", "auto")));
  EXPECT_TRUE(json()["timeout"].isNull());

  // The echo mode is accepted in capitals and is shown and stored as lower-case "on" in the checks
  // below.
  const CliRun set = run({"meter", "set", id, "timeout=20000", "echo=ON"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_TRUE(set.out.contains(line("timeout", "20000"))) << set.out.toStdString();
  EXPECT_TRUE(set.out.contains(line("echo", "on")));
  EXPECT_EQ(json()["timeout"], QJsonValue(20000));
  EXPECT_EQ(json()["echo"], QJsonValue("on"));
  // 100 is the lowest wait accepted, and the loop below uses the highest, 60000. The values just
  // outside, 99 and 60001, are among the refused cases of the next test.
  ASSERT_EQ(run({"meter", "set", id, "echo=off", "timeout=100"}).exitCode, 0);
  EXPECT_EQ(json()["timeout"], QJsonValue(100));
  EXPECT_EQ(json()["echo"], QJsonValue("off"));

  for (const char *usual : {"timeout=", "timeout=0"}) {
    // Both settings are first moved off their defaults; otherwise the clearing that follows would
    // pass without doing anything.
    ASSERT_EQ(run({"meter", "set", id, "timeout=60000", "echo=on"}).exitCode, 0);
    ASSERT_EQ(run({"meter", "set", id, usual, "echo=auto"}).exitCode, 0) << usual;
    EXPECT_TRUE(json()["timeout"].isNull()) << usual;
    EXPECT_EQ(json()["echo"], QJsonValue("auto"));
  }

  const CliRun help = run({"meter", "set", "--help"});
  EXPECT_TRUE(help.out.contains(QLatin1String("timeout"))) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains(QLatin1String("from 100 to 60000")));
  EXPECT_TRUE(help.out.contains(QLatin1String("off (drop nothing)")));
}

TEST_F(zrv2cliMeters, MeterSetRefusesBadValuesAndWritesNothing) {
  const QString id = newId({"meter", "add"});
  // The dtr and rts refusals below depend on the stored port and name it in their messages, so the
  // port is set before the cases run.
  ASSERT_EQ(run({"meter", "set", id, "port=ttyS0"}).exitCode, 0);
  const QString place = newId({"place", "add", "Котельная"});
  // Several values sit just past a limit: 256 for a byte, 65536 for a TCP port, 11 digits for a
  // number of at most 10. The port name is measured without /dev/, so ttyUSB0123456789 counts 16
  // characters against 12. The host name is well formed but has 20 characters where 15 fit. The
  // address followed by NAME='x' must be refused as a whole, not cut down to 1.
  const struct {
    const char *arg;
    const char *says;
  } cases[] = {
      {"address=256", "address takes a whole number from 0 to 255, not \"256\""},
      {"address=1, NAME='x'", "address takes a whole number from 0 to 255"},
      {"tcpport=65536", "tcpport takes a whole number from 0 to 65535"},
      {"parity=sometimes", "parity takes none, odd, even, mark or space"},
      {"baud=custom", "baud takes a standard speed"},
      {"line=radio", "line takes serial, modem or tcp"},
      {"number=12ab", "number takes a serial number of 1 to 10 digits"},
      {"number=12345678901", "number takes a serial number of 1 to 10 digits"},
      {"port=/dev/ttyUSB0123456789", "port takes at most 12 characters, not \"ttyUSB0123456789\"; give the name as"},
      {"modem=99", "modem takes the ID of a modem"},
      {"ip=999.1.1.1", "ip takes an IPv4 address such as 192.168.0.10 or a host name, not \"999.1.1.1\""},
      {"ip=10.0.0", "ip takes an IPv4 address"},
      {"ip=http://meter", "ip takes an IPv4 address"},
      {"ip=meter-17.example.org", "ip takes at most 15 characters"},
      {"dtr=handshake",
       "dtr handshake cannot be applied to port ttyS0: its serial port has no such mode; take off or on"},
      {"rts=toggle", "rts toggle cannot be applied to port ttyS0"},
      {"colour=red", "unknown key \"colour\""},
      {"subphone=555555555555555555555555555555555555555555555555555", "subphone takes at most 50 characters, not 51"},
      {"timeout=99", "timeout takes milliseconds from 100 to 60000 (empty or 0: the usual wait), not \"99\""},
      {"timeout=60001", "timeout takes milliseconds from 100 to 60000"},
      {"timeout=5s", "timeout takes milliseconds from 100 to 60000"},
      {"timeout=-1", "timeout takes milliseconds from 100 to 60000"},
      {"echo=yes", "echo takes auto, on or off, not \"yes\""},
  };
  // A good phone=555 stands before the bad value in each case. A command that wrote its keys one
  // by one would store the phone before reaching the error, and the check after the loop would
  // find it.
  for (const auto &c : cases)
    expectRefused({"meter", "set", id, "phone=555", QString::fromUtf8(c.arg)}, c.says);
  expectRefused({"meter", "set", id, "phone=555", "address"}, "is not KEY=VALUE");
  EXPECT_TRUE(meter(id).phone.isEmpty()) << "a refused value writes none of the others";
  // 1 is the address a new meter starts with, so neither the numeric cases nor the one with SQL
  // text after the 1 changed it.
  EXPECT_EQ(meter(id).address, 1);

  expectRefused({"meter", "set", "999", "address=1"}, "there is no meter with ID 999");
  expectRefused({"meter", "show", "999"}, "there is no meter with ID 999");
  expectRefused({"meter", "set", place, "address=1"}, "is a place, not a meter");
  expectRefused({"meter", "set", id}, "at least one KEY=VALUE");
}

TEST_F(zrv2cliMeters, PlacesAndMetersAreRenamedMovedAndDeletedOnlyWithYes) {
  const QString site = newId({"place", "add", "site"});
  const QString sub = newId({"place", "add", "sub", "--parent", site});
  // This meter is created through the test's own connection because it needs a stored daily
  // record, which lets the deletion below count data rows as well as tree nodes.
  test::StoredMeter stored(m_temp.db(), sub.toLongLong());
  stored.store(tblDays, test::stamp(2026, 3, 1), {{"E1", 1.0}});
  const QString id = QString::number(stored.meter.ID);

  EXPECT_EQ(run({"meter", "rename", id, "Котёл 'A'"}).out, "renamed\n");
  EXPECT_EQ(meter(id).name, QStringLiteral("Котёл 'A'"));
  // Giving a meter the name it already has is answered differently from a real rename.
  EXPECT_TRUE(run({"meter", "rename", id, "Котёл 'A'"}).out.startsWith("unchanged"));
  EXPECT_EQ(run({"place", "rename", sub, "north"}).out, "renamed\n");
  expectRefused({"place", "rename", id, "x"}, "is a meter, not a place");

  ASSERT_EQ(run({"meter", "move", id, "--place", site}).exitCode, 0);
  EXPECT_EQ(meter(id).node, site.toLongLong());
  expectRefused({"meter", "move", id, "--place", "999"}, "--place 999 names no row");
  // --parent, as meter add names the same thing, moves it too.
  ASSERT_EQ(run({"meter", "move", id, "--parent", "0"}).exitCode, 0);
  EXPECT_EQ(meter(id).node, 0);
  expectRefused({"meter", "move", id, "--parent", "999"}, "--parent 999 names no row");
  // Puts the meter back under sub, so that deleting site has to reach it through two levels of
  // places.
  ASSERT_EQ(run({"meter", "move", id, "--place", sub}).exitCode, 0);

  // Without --yes the branch is listed with its stored records and stays.
  const CliRun dry = run({"place", "delete", site});
  EXPECT_EQ(dry.exitCode, 2);
  EXPECT_EQ(dry.out, "heat " + id + " Котёл 'A'\nplace " + sub + " north\nplace " + site + " site\n");
  // The expected count is computed from the database and not written as a fixed number, so the
  // message is held to the rows actually stored for this meter.
  const int64_t records = CountStoredRecords(m_temp.db(), {stored.meter.ID});
  EXPECT_GE(records, 2); // the daily row and its columns
  EXPECT_TRUE(dry.err.contains(QStringLiteral("nothing was deleted; this would delete 2 place(s), 1 meter(s) and %1 "
                                              "stored row(s); add --yes")
                                   .arg(records)))
      << dry.err.toStdString();
  EXPECT_EQ(meter(id).ID, stored.meter.ID);
  const CliRun dryMeter = run({"meter", "delete", id});
  EXPECT_EQ(dryMeter.exitCode, 2);
  EXPECT_EQ(meter(id).ID, stored.meter.ID);

  // This meter lies outside the branch and must be the one node left after the branch is deleted,
  // which shows that the deletion does not spread to its neighbours.
  const QString other = newId({"meter", "add"});
  ASSERT_EQ(run({"place", "delete", site, "--yes"}).exitCode, 0);
  EXPECT_EQ(run({"tree"}).out, other + " heat ЗРВ-2К [1: 0]\n");
  ASSERT_EQ(run({"meter", "delete", other, "--yes"}).exitCode, 0);
  EXPECT_EQ(run({"tree"}).out, "");
}

TEST_F(zrv2cliMeters, NoPlaceGoesBelowTheFifthLevel) {
  QString parent;
  // Each pass places the new node below the one from the pass before; the first has no parent yet
  // and goes to the top level. After five passes, parent is the place on level 5.
  for (int level = 1; level <= 5; ++level)
    parent = newId(parent.isEmpty() ? QStringList{"place", "add", "p"}
                                    : QStringList{"place", "add", "p", "--parent", parent});
  expectRefused({"place", "add", "deeper", "--parent", parent}, "is on level 5, the deepest");
  // The limit applies to places: a meter may still hang below a place on the deepest level.
  newId({"meter", "add", "--parent", parent});
}

TEST_F(zrv2cliMeters, ModemsAreAddedChangedAndListed) {
  // Added without options to show the defaults, which the list below spells out: ttyUSB0, 9600
  // baud, pulse 0 and a default name.
  const QString first = newId({"modem", "add"});
  const QString second = newId(
      {"modem", "add", "--name", "GSM 2", "--port", "/dev/ttyS1", "--baud", "115200", "--pulse", "1"});
  CliRun list = run({"modem", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  EXPECT_EQ(list.out, first + "  port=ttyUSB0  baud=9600  pulse=0  name=Modem mc35i\n" + second +
                          "  port=ttyS1  baud=115200  pulse=1  name=GSM 2\n");

  // Pulse is switched to 1 here, which the refused commands below rely on: each that names this
  // modem tries to set it back to 0 or to a bad value.
  const CliRun set = run({"modem", "set", first, "baud=57600", "pulse=1", "port=ttyACM0", "name=O'Neil"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_EQ(set.out, first + "  port=ttyACM0  baud=57600  pulse=1  name=O'Neil\n");

  // The valid pulse=0 comes before the bad value, so a partial write would show as pulse being off
  // at the end of the test.
  expectRefused({"modem", "set", first, "pulse=0", "baud=custom"}, "baud takes a standard speed");
  expectRefused({"modem", "set", first, "pulse=0", "port=ttyUSB0123456789"}, "port takes a serial port name");
  expectRefused({"modem", "set", first, "pulse=yes"}, "pulse takes 1 (pulse dialling) or 0");
  expectRefused({"modem", "set", first, "speed=9600"}, "unknown key \"speed\"");
  expectRefused({"modem", "set", "99", "pulse=0"}, "there is no modem with ID \"99\"");
  expectRefused({"modem", "add", "--pulse", "2"}, "pulse takes 1 (pulse dialling) or 0");
  expectRefused({"modem", "add", "--speed", "9600"}, "unknown option --speed");
  expectRefused({"modem", "add", "speed"}, "modem add does not take \"speed\"");

  const std::vector<TModemRow> modems = LoadModems(m_temp.db());
  // Checked with ASSERT because the next line reads the first element. Two modems were added, so a
  // third would come from one of the refused adds.
  ASSERT_EQ(modems.size(), 2u) << "a refused modem add inserts nothing";
  EXPECT_TRUE(modems[0].config.pulse) << "a refused modem set writes nothing";
}

TEST_F(zrv2cliMeters, ModemDeleteShowsItsMetersAndDeletesOnlyWithYes) {
  const QString modem = newId({"modem", "add", "--name", "GSM 1"});
  // This local name hides the fixture's meter() method, which is why the row is loaded through
  // this->meter below.
  const QString meter = newId({"meter", "add", "--name", "Котельная"});
  ASSERT_EQ(run({"meter", "set", meter, "line=modem", "modem=" + modem}).exitCode, 0);

  // Without --yes the command still exits with 2, but it prints the modem and the meters that use
  // it, so the checks are written out here instead of using expectRefused.
  const CliRun asked = run({"modem", "delete", modem});
  EXPECT_EQ(asked.exitCode, 2);
  EXPECT_TRUE(asked.out.startsWith(modem + "  port=")) << asked.out.toStdString();
  EXPECT_TRUE(asked.out.contains("used by meter " + meter + "  Котельная\n")) << asked.out.toStdString();
  EXPECT_TRUE(asked.err.contains("nothing was deleted; add --yes")) << asked.err.toStdString();
  EXPECT_EQ(LoadModems(m_temp.db()).size(), 1u);
  EXPECT_EQ(this->meter(meter).LineID, modem.toLongLong());

  const CliRun deleted = run({"modem", "delete", modem, "--yes"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
  // Deleting the modem does not delete its meter. The meter is named in the output, and its LineID
  // falls back to 0, the same value that modem=none stores.
  EXPECT_EQ(deleted.out, "meter " + meter + " (Котельная) now has no modem\n");
  EXPECT_TRUE(LoadModems(m_temp.db()).empty());
  EXPECT_EQ(this->meter(meter).LineID, 0);

  // The ID is well formed but its row is gone by now, so a repeated deletion is refused, not
  // reported as done.
  expectRefused({"modem", "delete", modem, "--yes"}, "there is no modem with ID");
  expectRefused({"modem", "delete", "--yes"}, "modem delete takes a modem ID");
}

} // namespace
