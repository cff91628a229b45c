// zrv2cli run as a program: exit codes, one-line failures, init and options on a real file.

#include "CounterRows.h"
#include "QStringPrinting.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using CliRun = test::ProgramRun;

CliRun zrv2cli(const QStringList &args) {
  return test::runProgram(QStringLiteral("zrv2cli"), args);
}

QJsonObject jsonOf(const CliRun &run) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  return document.object();
}

QString readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(zrv2cli, InitThenOptionsThenChangeThem) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("new.hdb"));
  const QStringList base = {QStringLiteral("--database"), db};

  CliRun init = zrv2cli(base + QStringList{QStringLiteral("init")});
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();

  CliRun again = zrv2cli(base + QStringList{QStringLiteral("init")});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_TRUE(again.err.contains(QLatin1String("already exists"))) << again.err.toStdString();
  EXPECT_TRUE(again.err.startsWith(QStringLiteral("zrv2cli: cannot create the database ") + db))
      << again.err.toStdString();
  EXPECT_TRUE(again.err.contains(QLatin1String("remove it or choose another path")));
  EXPECT_EQ(again.err.count(QLatin1Char('\n')), 1);

  CliRun shown = zrv2cli(base + QStringList{QStringLiteral("options")});
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  EXPECT_TRUE(shown.out.contains(QLatin1String("day-limit   = 1000")));

  CliRun changed = zrv2cli(base + QStringList{QStringLiteral("options"), QStringLiteral("reads=daily+hourly"),
                                              QStringLiteral("rounding=0"), QStringLiteral("baud-rate=19200"),
                                              QStringLiteral("time-unit=days"), QStringLiteral("dtr=on"),
                                              QStringLiteral("rts=Handshake"), QStringLiteral("port=/dev/ttyUSB10")});
  ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
  CliRun reread = zrv2cli(base + QStringList{QStringLiteral("options")});
  for (const char *line : {"reads       = daily+hourly", "rounding    = 0", "baud-rate   = 19200", "time-unit   = days",
                           "dtr         = enable", "rts         = handshake", "port        = ttyUSB10"})
    EXPECT_TRUE(reread.out.contains(QLatin1String(line))) << line << "\n" << reread.out.toStdString();
}

// A database a newer program made is refused by every command before anything is written to it,
// naming its version and the newest this program knows.
TEST(zrv2cli, ADatabaseOfANewerSchemaIsRefusedAndLeftAsItWas) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  db.UpdateIBQuery(QStringLiteral("DROP TABLE SUBSCRIBER;"));
  db.UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '003';"));
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  for (const QStringList &args :
       {QStringList{"place", "add", "Котельная"}, QStringList{"options", "rounding=1"}, QStringList{"tree"}}) {
    const CliRun run = zrv2cli(base + args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("version 003")) && run.err.contains(QLatin1String("up to 002")))
        << run.err.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
  }
  const auto count = [&](const QString &sql) {
    TIBSQL *q = db.SelectIBQuery(sql);
    const int n = q->Field(0).AsInteger();
    db.StopQuery();
    return n;
  };
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COUNTER;")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SUBSCRIBER';")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT FTRUNC FROM OPT;")), 2);
}

TEST(zrv2cli, ColorsListAndChangeTheChartLineStyles) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path, QStringLiteral("colors")};
  const CliRun set = zrv2cli(base + QStringList{"set", "16", "0", "--color", "#123456", "--width", "5"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  const CliRun computed = zrv2cli(base + QStringList{"set", "2", "1", "--width", "1"});
  ASSERT_EQ(computed.exitCode, 0) << computed.err.toStdString();

  const CliRun table = zrv2cli(base);
  ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
  EXPECT_TRUE(table.out.contains(QStringLiteral("             16 0 #123456 5 V1 supply c1\n")))
      << table.out.toStdString();
  EXPECT_TRUE(table.out.contains(QStringLiteral("              2 1 #99266A 1 dE1\n"))) << table.out.toStdString();

  const CliRun json = zrv2cli(base + QStringList{"--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
  ASSERT_FALSE(rows.isEmpty());
  const auto v1 = std::find_if(rows.begin(), rows.end(), [](const QJsonValue &row) {
    return row[QStringLiteral("fid")].toInteger() == 16 && row[QStringLiteral("ftype")].toInt() == 0;
  });
  ASSERT_NE(v1, rows.end());
  EXPECT_EQ((*v1)[QStringLiteral("color")].toString(), QStringLiteral("#123456"));
  EXPECT_EQ((*v1)[QStringLiteral("width")].toInt(), 5);
  EXPECT_EQ((*v1)[QStringLiteral("parameter")].toString(), QStringLiteral("V1 supply c1"));

  // Refused without writing: a width the lists do not have, a colour that is no #RRGGBB, a line
  // without a row, nothing to change.
  for (const QStringList &args :
       {QStringList{"set", "16", "0", "--width", "6"}, QStringList{"set", "16", "0", "--color", "blue"},
        QStringList{"set", "16", "0", "--width", "2", "--color", "#12345"},
        QStringList{"set", "3", "0", "--width", "2"}, QStringList{"set", "16", "2", "--width", "2"},
        QStringList{"set", "16", "0"}}) {
    const CliRun refused = zrv2cli(base + args);
    EXPECT_EQ(refused.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
  }
  EXPECT_TRUE(zrv2cli(base).out.contains(QStringLiteral("             16 0 #123456 5 V1 supply c1\n")));
}

// Ctrl-C while the new file is being built: the program says so and leaves nothing that would
// open as a half-made database, so the next init starts afresh.
TEST(zrv2cli, InterruptedInitLeavesNothingBehind) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("new.hdb"));
  QProcess init;
  init.start(test::programPath(QStringLiteral("zrv2cli")), {QStringLiteral("--database"), db, QStringLiteral("init")});
  ASSERT_TRUE(init.waitForStarted());
  QDir folder(dir.path());
  for (int poll = 0; poll < 3000 && folder.entryList(QDir::Files).isEmpty(); ++poll)
    QThread::msleep(5);
  ASSERT_FALSE(folder.entryList(QDir::Files).isEmpty()) << "the database file was never started";
  ::kill(pid_t(init.processId()), SIGINT);
  ASSERT_TRUE(init.waitForFinished(60000));
  const QString err = QString::fromLocal8Bit(init.readAllStandardError());
  EXPECT_NE(init.exitCode(), 0);
  EXPECT_TRUE(err.contains(QLatin1String("interrupted"))) << err.toStdString();
  EXPECT_EQ(folder.entryList(QDir::Files), QStringList());

  const CliRun again = zrv2cli({QStringLiteral("--database"), db, QStringLiteral("init")});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  const CliRun place = zrv2cli(
      {QStringLiteral("--database"), db, QStringLiteral("place"), QStringLiteral("add"), QStringLiteral("Home")});
  EXPECT_EQ(place.exitCode, 0) << place.err.toStdString();
}

TEST(zrv2cli, FailuresSayWhatFailedAndHowToFixIt) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.hdb"));
  const struct {
    QStringList args;
    int exitCode;
    const char *says;
  } cases[] = {
      {{QStringLiteral("--database"), missing, QStringLiteral("options")}, 2, "init"},
      {{QStringLiteral("frobnicate")}, 2, "unknown command"},
      {{QStringLiteral("--nope")}, 2, "unknown option"},
      {{}, 2, "usage"},
  };
  for (const auto &c : cases) {
    const CliRun run = zrv2cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
  }
}

// Without --database a missing default database is named where it was looked for, with the init
// that makes it there.
TEST(zrv2cli, AMissingDefaultDatabaseIsNamedWithTheInitThatMakesIt) {
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("zrv2cli"));
  ASSERT_TRUE(QFile::copy(test::programPath(QStringLiteral("zrv2cli")), program));
  QProcess run;
  // A copy without its data beside it runs as an installed one: the default is in the data folder.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
  run.setProcessEnvironment(environment);
  run.start(program, {QStringLiteral("options")});
  ASSERT_TRUE(run.waitForFinished(60000));
  const QString err = QString::fromUtf8(run.readAllStandardError());
  EXPECT_EQ(run.exitCode(), 2);
  // The copy has no language files beside it, so it speaks Russian whatever ZRV2_LANGUAGE says.
  EXPECT_TRUE(err.contains(QStringLiteral("база данных по умолчанию %1 не найдена")
                               .arg(dir.filePath(QStringLiteral("data/zrv2/PLINT.HDB")))) &&
              err.contains(QLatin1String("\"zrv2cli init\"")))
      << err.toStdString();
}

TEST(zrv2cli, HelpAndVersionAnswerOnStdoutWithExitZero) {
  const struct {
    QStringList args;
    const char *says;
  } cases[] = {
      {{QStringLiteral("--help")}, "usage: zrv2cli [--database PATH] [--quiet|--verbose] COMMAND"},
      {{QStringLiteral("-h")}, "usage: zrv2cli [--database PATH] [--quiet|--verbose] COMMAND"},
      {{QStringLiteral("help")}, "usage: zrv2cli [--database PATH] [--quiet|--verbose] COMMAND"},
      {{QStringLiteral("help"), QStringLiteral("show")}, "usage: zrv2cli [--database PATH] show ID [--table"},
      {{QStringLiteral("show"), QStringLiteral("--help")}, "usage: zrv2cli [--database PATH] show ID [--table"},
      {{QStringLiteral("read"), QStringLiteral("--all"), QStringLiteral("-h")},
       "usage: zrv2cli [--database PATH] read ID | --all"},
  };
  for (const auto &c : cases) {
    const CliRun run = zrv2cli(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.out.startsWith(QLatin1String(c.says))) << run.out.toStdString();
    EXPECT_EQ(run.err, QString()) << run.err.toStdString();
  }
  // A command's help is its own lines, not the whole overview.
  EXPECT_FALSE(
      zrv2cli({QStringLiteral("show"), QStringLiteral("--help")}).out.contains(QLatin1String("collector-setup")));

  const CliRun unknown = zrv2cli({QStringLiteral("help"), QStringLiteral("frobnicate")});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.contains(QLatin1String("unknown command frobnicate"))) << unknown.err.toStdString();

  for (const QString &program : {QStringLiteral("zrv2cli"), QStringLiteral("zrv2sim"), QStringLiteral("zrv2reader")}) {
    const CliRun version = test::runProgram(program, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << program.toStdString();
    EXPECT_EQ(version.out, program + QStringLiteral(" " ZRV2_VERSION "\n"));
  }
}

// Qt's complaints about its surroundings (here a missing runtime folder while a statement is
// painted) are not the operator's business: stderr carries only the work's own lines.
TEST(zrv2cli, QtStartUpChatterStaysOffStderr) {
  test::TempDatabase temp;
  const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  const CliRun run = zrv2cli({QStringLiteral("--database"), temp.settings().path, QStringLiteral("report"),
                              QString::number(id), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
                              QStringLiteral("--to"), QStringLiteral("2026-01-31"), QStringLiteral("--out"),
                              temp.folder() + QStringLiteral("/s.pdf"), QStringLiteral("--force")});
  if (!runtimeDir.isNull())
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, QString()) << run.err.toStdString();
}

// The language the options name is the one of the log lines and of a failed read's reason;
// ZRV2_LANGUAGE, when a script sets it, wins over it.
TEST(zrv2cli, TheChosenLanguageSpeaksInTheLogAndTheSummaries) {
  const QByteArray testLanguage = qgetenv("ZRV2_LANGUAGE");
  qunsetenv("ZRV2_LANGUAGE");
  const auto restoreLanguage = qScopeGuard([&] { qputenv("ZRV2_LANGUAGE", testLanguage); });
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  quint16 closedPort = 0;
  {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    closedPort = server.serverPort();
  }
  ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=tcp", "ip=127.0.0.1",
                                       "tcpport=" + QString::number(closedPort)})
                .exitCode,
            0);
  const CliRun russian = zrv2cli(base + QStringList{"read", QString::number(id)});
  EXPECT_EQ(russian.exitCode, 1);
  const QString refusedRu = QStringLiteral("Адрес 127.0.0.1 отклонил соединение на порт %1").arg(closedPort);
  EXPECT_TRUE(russian.err.contains(refusedRu)) << russian.err.toStdString();
  EXPECT_TRUE(russian.out.contains(QStringLiteral("чтение не удалось: ") + refusedRu)) << russian.out.toStdString();

  const CliRun chosen = zrv2cli(base + QStringList{"options", "language=English"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
  EXPECT_TRUE(chosen.out.contains(QStringLiteral("language    = English")));
  const CliRun english = zrv2cli(base + QStringList{"read", QString::number(id)});
  const QString refusedEn = QStringLiteral("127.0.0.1 refused the connection on port %1").arg(closedPort);
  EXPECT_TRUE(english.err.contains(refusedEn)) << english.err.toStdString();
  EXPECT_FALSE(english.err.contains(QStringLiteral("Адрес"))) << english.err.toStdString();
  // Loading the language is no event of the command's log.
  EXPECT_FALSE(english.err.contains(QStringLiteral("Interface language"))) << english.err.toStdString();
  EXPECT_TRUE(english.out.contains(QStringLiteral("the read failed: ") + refusedEn)) << english.out.toStdString();

  qputenv("ZRV2_LANGUAGE", QStringLiteral("Русский").toUtf8());
  const CliRun forced = zrv2cli(base + QStringList{"read", QString::number(id)});
  EXPECT_TRUE(forced.err.contains(refusedRu)) << forced.err.toStdString();
  qputenv("ZRV2_LANGUAGE", "Klingon");
  const CliRun unknown = zrv2cli(base + QStringList{"read", QString::number(id)});
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("ZRV2_LANGUAGE"))) << unknown.err.toStdString();
  EXPECT_TRUE(unknown.err.contains(refusedEn)) << unknown.err.toStdString();
}

TEST(zrv2cli, RefusesUnknownOptionsAndBadValuesWithoutSaving) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path, QStringLiteral("options")};
  const struct {
    const char *arg;
    const char *says;
  } cases[] = {
      {"colour=red", "unknown option \"colour\""},
      {"rounding=3", "takes 0, 1 or 2"},
      {"day-limit=many", "takes a whole number"},
      {"port=ttyUSB0123456789", "at most 12"},
      {"parity=sometimes", "none, odd"},
      {"dtr=handshake", "a serial port here has no DTR handshake"}, // the same words as meter set
      {"dtr=sometimes", "off or on"},
      {"rts=toggle", "a serial port here has no RTS toggle"},
      {"language=Klingon", "language files (English"},
  };
  for (const auto &c : cases) {
    const CliRun run = zrv2cli(base + QStringList{QStringLiteral("hour-limit=5"), QLatin1String(c.arg)});
    EXPECT_EQ(run.exitCode, 2) << c.arg;
    EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
  }
  EXPECT_TRUE(zrv2cli(base).out.contains(QLatin1String("hour-limit  = 2400")));
}

// A meter that falls silent mid-archive: the read fails with exit 1, and the next read of the
// healthy meter fetches the older records the first one missed.
TEST(zrv2cli, AReadCutMidArchiveFailsAndTheNextOneCatchesUp) {
  test::TempDatabase temp;
  const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const auto readFrom = [&](const QStringList &simOptions) {
    test::SimProcess sim(QStringList{"meter", "--pty", "--address", "5", "--number", "12345678", "--days", "5",
                                     "--hours", "2", "--start", "2026-03-10T12:00"} +
                         simOptions);
    const CliRun set = zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=serial",
                                                  "port=" + sim.address(), "parity=none", "address=5"});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    return zrv2cli(base + QStringList{"read", QString::number(id)});
  };
  // Link reset, reset, current, reset and three daily records; then the line goes dead.
  const CliRun cut = readFrom({"--drop-after", "7"});
  EXPECT_EQ(cut.exitCode, 1) << cut.err.toStdString();
  EXPECT_TRUE(cut.out.contains(QStringLiteral("1 current, 3 daily, 0 hourly records stored; the read failed: "
                                              "The meter stopped answering; the archive was not read to its end.")))
      << cut.out.toStdString();
  // The new simulator's clock starts at the same minute: its current record is stored already.
  const CliRun healthy = readFrom({});
  EXPECT_EQ(healthy.exitCode, 0) << healthy.err.toStdString();
  EXPECT_TRUE(healthy.out.contains(QLatin1String("0 current, 2 daily, 2 hourly records stored; ok")))
      << healthy.out.toStdString();
}

// With only current values wanted, a meter that takes the link reset and then falls silent does
// not give an "ok": the read fails with exit 1 and names why.
TEST(zrv2cli, ASilentCurrentReadFailsWithItsReason) {
  test::TempDatabase temp;
  const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  ASSERT_EQ(zrv2cli(base + QStringList{"options", "reads=current"}).exitCode, 0);
  // Link reset and reset answered; the request for the current values is not.
  test::SimProcess sim(QStringList{"meter", "--pty", "--address", "5", "--number", "12345678", "--drop-after", "2"});
  ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=serial", "port=" + sim.address(),
                                       "parity=none", "address=5"})
                .exitCode,
            0);
  const CliRun read = zrv2cli(base + QStringList{"read", QString::number(id)});
  EXPECT_EQ(read.exitCode, 1) << read.err.toStdString();
  EXPECT_TRUE(read.out.contains(QStringLiteral("0 current, 0 daily, 0 hourly records stored; the read failed: "
                                               "The meter did not answer the request for current values.")))
      << read.out.toStdString();
}

// Meters on distinct lines are read at once, and a line carries one read at a time (the
// simulator serves one connection at a time, so a second read over it would starve and fail).
// `--place` keeps to its branch; the rows and the summaries' order are those of reading one
// meter after another.
TEST(zrv2cli, ParallelReadsKeepOneReadPerLineAndStoreWhatSequentialReadsStore) {
  const QStringList simArgs = {"meter",  "--tcp", "0",       "--address", "5",       "--number",        "12345678",
                               "--days", "3",     "--hours", "2",         "--start", "2026-03-10T12:00"};
  test::SimProcess shared(simArgs);
  test::SimProcess alone(simArgs);
  const auto readBranch = [&](const QString &jobs) {
    std::vector<int64_t> meters;
    test::TempDatabase temp;
    const QStringList base = {QStringLiteral("--database"), temp.settings().path};
    const int64_t place = InsertPlace(temp.db(), QStringLiteral("Котельная"), 0);
    const int64_t outside = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
    for (quint16 port : {shared.tcpPort(), shared.tcpPort(), alone.tcpPort()}) {
      meters.push_back(InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), place));
      const CliRun set = zrv2cli(base + QStringList{"meter", "set", QString::number(meters.back()), "line=tcp",
                                                    "ip=127.0.0.1", "tcpport=" + QString::number(port), "address=5"});
      EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    }
    const CliRun read = zrv2cli(base + QStringList{"read", "--place", QString::number(place), "--jobs", jobs});
    EXPECT_EQ(read.exitCode, 0) << read.out.toStdString() << read.err.toStdString();
    EXPECT_FALSE(read.out.contains(QStringLiteral("meter %1 ").arg(outside)));
    QStringList rows;
    for (const char *table : {"ZRV2REALDATA", "ZRV2DAYSDATA", "ZRV2HOURSDATA"})
      rows << test::readingRows(temp.db(), QLatin1String(table));
    rows.sort();
    return std::pair{read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), rows};
  };
  const auto [sequential, sequentialRows] = readBranch(QStringLiteral("1"));
  const auto [parallel, parallelRows] = readBranch(QStringLiteral("3"));
  EXPECT_EQ(parallel, sequential);
  EXPECT_EQ(parallelRows, sequentialRows);
  EXPECT_EQ(sequentialRows.size(), 3 * (1 + 3 + 2));
  ASSERT_EQ(sequential.size(), 3);
  for (const QString &line : sequential)
    EXPECT_TRUE(line.endsWith(QLatin1String("; ok"))) << line.toStdString();
}

// The processes of the running process `pid`, as the kernel lists them.
std::vector<pid_t> childrenOf(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  std::vector<pid_t> children;
  if (file.open(QIODevice::ReadOnly))
    for (const QByteArray &child : file.readAll().split(' '))
      if (!child.trimmed().isEmpty())
        children.push_back(pid_t(child.trimmed().toInt()));
  return children;
}

// A parallel read killed with -9 takes its reads with it: each child ends within a bounded time
// (here its read would wait on silent meters far longer), instead of reading on unwatched.
TEST(zrv2cli, ParallelReadsEndWhenTheirParentIsKilled) {
  const QStringList silent = {"meter", "--tcp", "0", "--address", "5", "--number", "12345678", "--silent"};
  test::SimProcess first(silent), second(silent);
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  for (quint16 port : {first.tcpPort(), second.tcpPort()}) {
    const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
    ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=tcp", "ip=127.0.0.1",
                                         "tcpport=" + QString::number(port), "address=5"})
                  .exitCode,
              0);
  }
  QProcess parent;
  parent.start(test::programPath(QStringLiteral("zrv2cli")), base + QStringList{"read", "--all", "--jobs", "2"});
  // Each child's first log line, passed on by the parent, says its read has begun.
  QByteArray log;
  parent.setReadChannel(QProcess::StandardError);
  while (log.count('\n') < 2 && parent.waitForReadyRead(20000))
    log += parent.readAllStandardError();
  const std::vector<pid_t> children = childrenOf(parent.processId());
  ASSERT_EQ(children.size(), 2u) << log.toStdString();
  std::vector<pollfd> ends;
  // A child that outlives the test goes with it (through its pidfd, so never another process).
  const auto closeEnds = qScopeGuard([&] {
    for (const pollfd &end : ends) {
      ::syscall(SYS_pidfd_send_signal, end.fd, SIGKILL, nullptr, 0);
      ::close(end.fd);
    }
  });
  for (pid_t child : children) {
    const int fd = int(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(fd, 0) << child;
    ends.push_back(pollfd{fd, POLLIN, 0});
  }

  QElapsedTimer elapsed;
  elapsed.start();
  ::kill(pid_t(parent.processId()), SIGKILL);
  ASSERT_TRUE(parent.waitForFinished(10000));
  // Each pidfd becomes readable when its process ends.
  for (pollfd &end : ends) {
    const int left = std::max<qint64>(0, 10000 - elapsed.elapsed());
    EXPECT_EQ(::poll(&end, 1, left), 1) << "a child still runs after " << elapsed.elapsed() << " ms";
  }
}

TEST(zrv2cli, DecodeShowsEveryFrameOfAFileWithItsValues) {
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("trace.hex"));
  QFile file(trace);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A 48-bit energy on its own line, then a 12-digit BCD energy with a text record and an
  // acknowledgement back to back.
  file.write("68 17 17 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 06 06 00 10 A5 D4 E8 00 CD 16\n"
             "68 1C 1C 68 08 01 72 78 56 34 12 24 40 01 07 55 00 00 00 0E 06 12 90 78 56 34 F2 0D 13 02 41 "
             "42 9F 16 E5\n");
  file.close();
  const CliRun run = zrv2cli({QStringLiteral("decode"), QStringLiteral("--brief"), trace});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const char *line :
       {"-- frame 1 at byte 0\n", "Value = 1000000000000\n", "-- frame 2 at byte 29\n", "Value = -23456789012\n",
        "Value = (no number)\n", "-- frame 3 at byte 63\n", "Frame   = single character\n"})
    EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << run.out.toStdString();

  // A stop byte other than 16 leaves the frame incomplete: it is not decoded, and nothing after it.
  const CliRun cut = zrv2cli({QStringLiteral("decode"), QStringLiteral("10 5B 05 60 16 10 5B 05 60 17 E5")});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(cut.out.contains(QLatin1String("-- frame 2 at byte 5\nParse   = -2 (wrong length or stop byte)\n")))
      << cut.out.toStdString();
  EXPECT_FALSE(cut.out.contains(QLatin1String("frame 3"))) << cut.out.toStdString();
}

// A read with --trace keeps every frame, acknowledgements included, one stamped line each; decode
// turns the trace back into the very values the database stored.
TEST(zrv2cli, AReadsTraceDecodesBackToWhatShowPrints) {
  test::TempDatabase temp;
  const int64_t id = InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0);
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const QString trace = temp.folder() + QStringLiteral("/read.trace");
  {
    test::SimProcess sim({"meter", "--tcp", "0", "--address", "5", "--number", "12345678", "--days", "3", "--hours",
                          "2", "--start", "2026-03-10T12:00"});
    ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=tcp", "ip=127.0.0.1",
                                         "tcpport=" + QString::number(sim.tcpPort()), "address=5"})
                  .exitCode,
              0);
    const CliRun read = zrv2cli(base + QStringList{"read", QString::number(id), "--trace", trace});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
  }
  const QString text = readAll(trace);
  for (const char *frame : {"> 10 40 05 45 16\n", "< E5\n", "> 68 04 04 68 53 05 50 13 BB 16\n", "> 10 5B 05 60 16\n",
                            "< 68 66 66 68 08 05 72 78 56 34 12"})
    EXPECT_TRUE(text.contains(QLatin1String(frame))) << frame << "\n" << text.toStdString();
  const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
  for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();

  const CliRun shown = zrv2cli(base + QStringList{"show", QString::number(id), "--table", "daily", "--format", "json"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  const QJsonObject table = jsonOf(shown);

  const CliRun decoded = zrv2cli({"decode", "--format", "json", trace});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
  std::map<QString, QJsonObject> dailyReadings;
  for (const QJsonValue &entry :
       jsonOf(decoded).value("inputs").toArray().first().toObject().value("frames").toArray()) {
    const QJsonObject reading = entry.toObject().value("reading").toObject();
    if (reading.value("table") == QLatin1String("daily"))
      dailyReadings[reading.value("time").toString()] = reading.value("values").toObject();
  }
  const QJsonArray rows = table.value("rows").toArray();
  ASSERT_EQ(rows.size(), 3);
  for (const QJsonValue &row : rows) {
    const QJsonObject cells = row.toObject();
    const QString time = cells.value("DT").toString();
    ASSERT_TRUE(dailyReadings.count(time)) << time.toStdString();
    for (const char *name : {"E1", "E2", "P1", "Q1", "T1", "T4"}) {
      const double decodedValue = dailyReadings[time].value(name).toObject().value("value").toDouble();
      EXPECT_NEAR(cells.value(QLatin1String(name)).toDouble(), decodedValue, 0.005)
          << name << " " << time.toStdString();
    }
  }

  // The text form says the same in lines: the reading of each answer under its records.
  const CliRun plain = zrv2cli({"decode", trace});
  EXPECT_TRUE(plain.out.contains(QLatin1String("    reading: daily 2026-03-10T00:00:00 E1=")))
      << plain.out.toStdString();
  EXPECT_TRUE(plain.out.contains(QLatin1String("> 10 5B 05 60 16  (short frame, C = 0x5B REQ_UD2, A = 5)")));
}

// With --jobs the reads append to one trace at once. Every line names its meter, and decode gives
// each meter's answers the table of that meter's own last reset however the lines mix (here the
// other meter's hourly reset lands amid the first meter's daily answers); each meter's decoded
// archive times are those show prints.
TEST(zrv2cli, AParallelReadsTraceNamesTheMeterOfEveryLine) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  test::SimProcess first({"meter", "--tcp", "0", "--address", "5", "--number", "11111111", "--days", "3", "--hours",
                          "2", "--start", "2026-03-10T12:00"});
  test::SimProcess second({"meter", "--tcp", "0", "--address", "5", "--number", "22222222", "--days", "2", "--hours",
                           "4", "--start", "2026-03-10T12:00"});
  std::vector<int64_t> meters;
  for (quint16 port : {first.tcpPort(), second.tcpPort()}) {
    meters.push_back(InsertNewCounter(temp.db(), ctHeatCalculator, QStringLiteral("0"), 0));
    ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", QString::number(meters.back()), "line=tcp", "ip=127.0.0.1",
                                         "tcpport=" + QString::number(port), "address=5"})
                  .exitCode,
              0);
  }
  const QString trace = temp.folder() + QStringLiteral("/read.trace");
  const CliRun read = zrv2cli(base + QStringList{"read", "--all", "--jobs", "2", "--trace", trace});
  ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();

  const QRegularExpression tagged(QStringLiteral("^\\S+ meter (\\d+) "));
  std::map<int64_t, QStringList> linesOf;
  for (const QString &line : readAll(trace).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = tagged.match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    linesOf[match.captured(1).toLongLong()] << line;
  }
  ASSERT_EQ(linesOf.size(), 2u);
  // The second meter's whole read, hourly reset last, cut in just after the first meter's daily reset.
  const QStringList &a = linesOf[meters[0]];
  const qsizetype dailyReset = std::find_if(a.begin(), a.end(),
                                            [](const QString &line) {
                                              return line.endsWith(QLatin1String("> 68 04 04 68 53 05 50 13 BB 16"));
                                            }) -
                               a.begin();
  ASSERT_LT(dailyReset, a.size());
  const QByteArray dealt =
      (a.first(dailyReset + 1) + linesOf[meters[1]] + a.mid(dailyReset + 1)).join(QLatin1Char('\n')).toUtf8();
  const QString mixed = temp.folder() + QStringLiteral("/mixed.trace");
  QFile file(mixed);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(dealt);
  file.close();

  const CliRun decoded = zrv2cli({"decode", "--format", "json", mixed});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
  std::map<std::pair<int64_t, QString>, std::set<QString>> decodedTimes;
  for (const QJsonValue &entry :
       jsonOf(decoded).value("inputs").toArray().first().toObject().value("frames").toArray()) {
    const QJsonObject reading = entry.toObject().value("reading").toObject();
    if (!reading.isEmpty())
      decodedTimes[{entry.toObject().value("meter").toInteger(), reading.value("table").toString()}].insert(
          reading.value("time").toString());
  }
  for (int64_t meter : meters)
    for (const char *table : {"daily", "hourly"}) {
      const CliRun shown = zrv2cli(base +
                                   QStringList{"show", QString::number(meter), "--table", table, "--format", "json"});
      std::set<QString> stored;
      for (const QJsonValue &row : jsonOf(shown).value("rows").toArray())
        stored.insert(row.toObject().value("DT").toString());
      EXPECT_FALSE(stored.empty());
      EXPECT_EQ((decodedTimes[{meter, QString::fromLatin1(table)}]), stored) << "meter " << meter << " " << table;
    }
}

// An answer that never comes is a line of its own; probe writes its trace as read does.
TEST(zrv2cli, AProbesTraceNamesTheAnswerThatNeverCame) {
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("probe.trace"));
  test::SimProcess sim(
      {"meter", "--pty", "--address", "7", "--number", "1", "--days", "2", "--hours", "1", "--drop-after", "4"});
  const CliRun probe = zrv2cli(
      {"probe", "--serial", sim.address(), "--parity", "none", "--address", "7", "--trace", trace});
  EXPECT_EQ(probe.exitCode, 1) << probe.err.toStdString();
  const QString text = readAll(trace);
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("< 68 .* 16\n.*< E5\n.*> 10 7B 07 82 16\n\\S+ < \\(no answer after \\d+ ms\\)\n"),
      QRegularExpression::DotMatchesEverythingOption)))
      << text.toStdString();
  const CliRun decoded = zrv2cli({"decode", trace});
  EXPECT_TRUE(decoded.out.contains(QRegularExpression(QStringLiteral(" < \\(no answer after \\d+ ms\\)\n"))))
      << decoded.out.toStdString();
}

// A reading in three telegrams (DIF 1F in all but the last) decodes from its trace as the reader
// took it: one answer holding every record and channel, the first two telegrams marked as going
// on. A request other than REQ_UD2 between them starts another exchange, so what came before it
// is not joined.
TEST(zrv2cli, ATraceOfAnAnswerInThreeTelegramsDecodesIntoOneAnswer) {
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("probe.trace"));
  {
    test::SimProcess sim(
        {"meter", "--pty", "--address", "5", "--number", "123", "--telegrams", "3", "--days", "0", "--hours", "0"});
    const CliRun probe = zrv2cli({"probe", "--serial", sim.address(), "--parity", "none", "--address", "5", "--reads",
                                  "current", "--trace", trace});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString() << probe.out.toStdString();
  }
  // What decode makes of each answer with a header: whether it goes on, the telegrams it joined,
  // its records and the channels of its reading.
  const auto answers = [](const CliRun &decoded) {
    QStringList shown;
    for (const QJsonValue &item :
         jsonOf(decoded).value("inputs").toArray().first().toObject().value("frames").toArray()) {
      const QJsonObject entry = item.toObject();
      if (!entry.value("frame").toObject().contains("header"))
        continue;
      const QJsonObject joined = entry.value("joined").toObject();
      shown << QStringLiteral("%1 %2 %3 %4")
                   .arg(entry.value("more_follow").toBool() ? "more" : "last")
                   .arg(joined.value("telegrams").toInt())
                   .arg(joined.value("records").toArray().size())
                   .arg(entry.value("reading").toObject().value("values").toObject().size());
    }
    return shown;
  };
  // The date record and 14 channels.
  EXPECT_EQ(answers(zrv2cli({"decode", "--format", "json", trace})),
            QStringList({"more 0 0 0", "more 0 0 0", "last 3 15 14"}));
  const CliRun plain = zrv2cli({"decode", trace});
  EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
  EXPECT_EQ(plain.out.count(QLatin1String("(more records follow: the answer goes on in the next telegram)")), 2)
      << plain.out.toStdString();
  EXPECT_TRUE(plain.out.contains(QLatin1String("answer of 3 telegrams, records: 15\n"))) << plain.out.toStdString();
  EXPECT_TRUE(plain.out.contains(QLatin1String("    15. "))) << plain.out.toStdString();

  // The reader gave the answer up after its first telegram and reset the link.
  QString text = readAll(trace);
  const qsizetype second = text.indexOf(QLatin1String("> 10 5B 05 60 16"));
  ASSERT_GT(second, 0) << text.toStdString();
  text.replace(second, 16, QStringLiteral("> 10 40 05 45 16"));
  const QString cut = dir.filePath(QStringLiteral("cut.trace"));
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
  file.close();
  EXPECT_EQ(answers(zrv2cli({"decode", "--format", "json", cut})),
            QStringList({"more 0 0 0", "more 0 0 0", "last 2 10 10"}));
}

TEST(zrv2cli, AProbeInJsonGivesEveryRecordWithNumbersAndUnits) {
  test::SimProcess sim({"meter", "--pty", "--address", "3", "--number", "4711", "--days", "2", "--hours", "1",
                        "--start", "2026-03-10T12:00"});
  const CliRun probe = zrv2cli(
      {"probe", "--serial", sim.address(), "--parity", "none", "--address", "3", "--format", "json"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
  const QJsonObject json = jsonOf(probe);
  EXPECT_EQ(json.value("current").toInt(), 1);
  EXPECT_EQ(json.value("daily").toInt(), 2);
  EXPECT_EQ(json.value("hourly").toInt(), 1);
  EXPECT_EQ(json.value("failed"), QJsonValue(false));
  const QJsonArray records = json.value("records").toArray();
  ASSERT_EQ(records.size(), 4);
  const QJsonObject daily = records.at(1).toObject();
  EXPECT_EQ(daily.value("table").toString(), QStringLiteral("daily"));
  EXPECT_EQ(daily.value("time").toString(), QStringLiteral("2026-03-10T00:00:00"));
  const QJsonObject t1 = daily.value("values").toObject().value("T1").toObject();
  EXPECT_TRUE(t1.value("value").isDouble());
  EXPECT_EQ(t1.value("unit").toString(), QStringLiteral("C"));
}

// Frame bytes with the length and checksum a meter at address 5 would put around `records`.
QString answerFrame(const QByteArray &records) {
  const QByteArray body = QByteArray::fromHex("080572785634122440010755000000") + records;
  uint8_t sum = 0;
  for (char c : body)
    sum = uint8_t(sum + uint8_t(c));
  const QByteArray frame = QByteArray(1, char(0x68)) + char(body.size()) + char(body.size()) + char(0x68) + body +
                           char(sum) + char(0x16);
  return QString::fromLatin1(frame.toHex(' '));
}

// The JSON of each record hex sent as one answer frame through `decode`, which must succeed.
QList<QJsonObject> decodedAnswers(const QStringList &records) {
  QStringList args{"decode", "--format", "json"};
  for (const QString &record : records)
    args << answerFrame(QByteArray::fromHex(record.toLatin1().replace(' ', "")));
  const CliRun run = zrv2cli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  QList<QJsonObject> frames;
  for (const QJsonValue &input : jsonOf(run).value("inputs").toArray())
    frames << input.toObject().value("frames").toArray().first().toObject();
  return frames;
}

// Where each record belongs (storage number, tariff, subunit from the DIF and its DIFEs), what it
// measures (primary VIFs and the extension tables) and time points as dates, with and without VIFE.
TEST(zrv2cli, DecodeNamesEachRecordsPlaceUnitAndDate) {
  const struct {
    const char *record;
    double storage, tariff, subunit;
    const char *unit;
    QJsonValue value;
  } cases[] = {
      {"04 6D 1E 0C AF 26", 0, 0, 0, "Time Point (time & date)", "2021-06-15T12:30"},
      {"04 ED 3F 1E 0C AF 26", 0, 0, 0, "Time Point (time & date), reserved VIFE 0x3F", "2021-06-15T12:30"},
      {"42 6C AF 26", 1, 0, 0, "Time Point (date)", "2021-06-15"},
      {"C4 12 06 10 27 00 00", 5, 1, 0, "Energy kWh", 10000},
      {"84 C0 21 13 64 00 00 00", 32, 8, 1, "Volume mm3", 100},
      {"02 74 3C 00", 0, 0, 0, "Actuality duration (seconds)", 60},
      {"04 FD 17 01 00 00 00", 0, 0, 0, "Error flags", 1},
      {"04 FB 09 02 00 00 00", 0, 0, 0, "Energy GJ", 2},
      {"04 1B 05 00 00 00", 0, 0, 0, "Mass kg", 5},
  };
  QStringList records;
  for (const auto &c : cases)
    records << QLatin1String(c.record);
  const QList<QJsonObject> frames = decodedAnswers(records);
  ASSERT_EQ(frames.size(), qsizetype(std::size(cases)));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].record);
    const QJsonObject &frame = frames.at(qsizetype(k));
    EXPECT_EQ(frame.value("header").toObject().value("id"), QJsonValue("12345678"));
    const QJsonObject record = frame.value("records").toArray().first().toObject();
    EXPECT_EQ(record.value("storage").toDouble(), cases[k].storage);
    EXPECT_EQ(record.value("tariff").toDouble(), cases[k].tariff);
    EXPECT_EQ(record.value("subunit").toDouble(), cases[k].subunit);
    EXPECT_EQ(record.value("unit").toString(), QLatin1String(cases[k].unit));
    EXPECT_EQ(record.value("value"), cases[k].value);
  }
}

// What each record shows beside its raw value: texts sent last character first, binary data and
// error-state BCD as hex, the measure scaled into its unit, every VIFE named, and dates by the
// standard's century rules.
TEST(zrv2cli, DecodeShowsTextsScaledValuesAndEveryVife) {
  const struct {
    const char *record;
    const char *key; // the field beside "value" that must hold expected
    QJsonValue expected;
    const char *unit; // null: not checked
  } cases[] = {
      {"0D 78 04 34 33 32 31", "text", "1234", "Fabrication number"},
      {"0D FD 0E 03 33 2E 31", "text", "1.3", "Firmware version"},
      {"0D 7C 02 57 50 E3 03 02 01", "hex", "01 02 03", "PW"},
      {"3C 13 FF FF FF FF", "hex", "FFFFFFFF", nullptr},
      {"04 14 44 2E 4B 1E", "scaled", 5082435.24, "Volume 10^-2m3"},
      {"02 FC 03 48 52 25 74 22 15", "scaled", 54.10, "%RH, correction factor 10^-2"},
      {"04 83 3B 88 13 00 00", "scaled", 5000.0, "Energy Wh, accumulation of positive values only"},
      {"04 93 BB 20 64 00 00 00", "scaled", 0.1, "Volume mm3, accumulation of positive values only, per second"},
      {"42 6C 65 0C", "date", "2003-12-05", nullptr},
      {"42 6C 05 C5", "date", "1996-05-05", nullptr},
      {"04 6D 10 09 05 C5", "date", "1996-05-05T09:16", nullptr},
      {"42 6C 00 00", "invalid_date", "00 00", nullptr},
  };
  QStringList records;
  for (const auto &c : cases)
    records << QLatin1String(c.record);
  const QList<QJsonObject> frames = decodedAnswers(records);
  ASSERT_EQ(frames.size(), qsizetype(std::size(cases)));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].record);
    const QJsonObject &frame = frames.at(qsizetype(k));
    const QJsonObject record = frame.value("records").toArray().first().toObject();
    const QJsonValue got = record.value(QLatin1String(cases[k].key));
    if (cases[k].expected.isDouble()) {
      EXPECT_NEAR(got.toDouble(), cases[k].expected.toDouble(), 1e-9) << QJsonDocument(record).toJson().toStdString();
    } else {
      EXPECT_EQ(got, cases[k].expected) << QJsonDocument(record).toJson().toStdString();
    }
    if (cases[k].unit) {
      EXPECT_EQ(record.value("unit").toString(), QLatin1String(cases[k].unit));
    }
  }
}

// A frame whose records end early is said to be damaged, with the byte where they break; the
// vendor tail is kept as hex; fixed-structure answers appear in JSON.
TEST(zrv2cli, DecodeNamesDamageVendorDataAndFixedAnswers) {
  const QString damaged = answerFrame(QByteArray::fromHex("0413E803000004"));
  const QString vendor = answerFrame(QByteArray::fromHex("0413E80300000F0102AB"));
  const QString fixed = QStringLiteral("68 13 13 68 08 05 73 78 56 34 12 0A 00 E9 7E 01 00 00 00 35 01 00 00 3C 16");
  const CliRun json = zrv2cli({"decode", "--format", "json", damaged, vendor, fixed});
  EXPECT_EQ(json.exitCode, 1) << json.out.toStdString();
  const QJsonArray inputs = jsonOf(json).value("inputs").toArray();
  ASSERT_EQ(inputs.size(), 3);
  const auto frameOf = [&inputs](int k) {
    return inputs.at(k).toObject().value("frames").toArray().first().toObject();
  };
  EXPECT_EQ(frameOf(0).value("damaged_at").toInt(), 7 + 12 + 6);
  EXPECT_EQ(frameOf(0).value("records").toArray().size(), 1);
  EXPECT_EQ(frameOf(1).value("manufacturer_data").toString(), QStringLiteral("01 02 AB"));
  EXPECT_FALSE(frameOf(1).contains("damaged_at"));
  const QJsonObject counters = frameOf(2).value("fixed").toObject();
  EXPECT_EQ(counters.value("id").toString(), QStringLiteral("12345678"));
  EXPECT_EQ(counters.value("counters").toArray().at(0).toObject().value("value").toInt(), 1);
  EXPECT_EQ(counters.value("counters").toArray().at(1).toObject().value("value").toInt(), 135);

  const CliRun text = zrv2cli({"decode", damaged});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_TRUE(text.out.contains(QStringLiteral("25"))) << text.out.toStdString();
  EXPECT_FALSE(text.out.contains(QStringLiteral("\n1. "))) << text.out.toStdString();
}

// A collector's dump as stored: each heat calculator's daily then hourly frames, decoded per meter.
TEST(zrv2cli, DecodeDumpListsEachMetersArchives) {
  QTemporaryDir dir;
  const QString dump = dir.filePath(QStringLiteral("collector.dump"));
  const CliRun made = test::runProgram(
      QStringLiteral("zrv2sim"),
      {"make-dump", "--meters", "2", "--days", "2", "--hours", "1", "--start", "2026-03-10T12:00", "--out", dump});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const CliRun run = zrv2cli({"decode", "--dump", "--format", "json", dump});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonObject input = jsonOf(run).value("inputs").toArray().first().toObject();
  EXPECT_EQ(input.value("damaged").toArray().size(), 0);
  const QJsonArray meters = input.value("meters").toArray();
  ASSERT_EQ(meters.size(), 2);
  for (int m = 0; m < 2; ++m) {
    const QJsonObject meter = meters.at(m).toObject();
    EXPECT_EQ(meter.value("id").toString(), QStringLiteral("1000000%1").arg(m + 1));
    QStringList archives;
    for (const QJsonValue &frame : meter.value("frames").toArray())
      archives << frame.toObject().value("archive").toString() + QLatin1Char(' ') +
                      frame.toObject().value("reading").toObject().value("time").toString();
    EXPECT_EQ(archives,
              QStringList({"daily 2026-03-10T00:00:00", "daily 2026-03-09T00:00:00", "hourly 2026-03-10T12:00:00"}));
  }
  const CliRun text = zrv2cli({"decode", "--dump", "--brief", dump});
  EXPECT_TRUE(text.out.contains(QLatin1String("-- meter 10000002\ndaily frame at byte "))) << text.out.toStdString();
}

// Three meters on one line: a scan of addresses 0 to 3 (2 stays silent) finds exactly those, with their serial
// numbers; --add puts each into the database once, on the scanned line, and a second scan says they
// are there already.
TEST(zrv2cli, AScanFindsTheMetersOfABusAndAddsThemOnce) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const int64_t place = InsertPlace(temp.db(), QStringLiteral("Bus"), 0);
  test::SimProcess sim({"meter", "--pty", "--bus", "0,1,3", "--number", "20000000", "--days", "1", "--hours", "1"});
  const QStringList line{"--serial", sim.address(), "--parity", "none"};

  const CliRun scan = zrv2cli(
      base + QStringList{"scan"} + line +
      QStringList{"--from", "0", "--to", "3", "--format", "json", "--add", "--parent", QString::number(place)});
  ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  QStringList found;
  qint64 lastId = 0;
  for (const QJsonValue &meter : jsonOf(scan).value("meters").toArray()) {
    const QJsonObject m = meter.toObject();
    lastId = m.value("id").toInteger();
    found << QStringLiteral("%1 %2 %3 %4")
                 .arg(m.value("address").toInt())
                 .arg(m.value("number").toString(), m.value("manufacturer").toString(), m.value("medium").toString());
    EXPECT_EQ(m.value("added"), QJsonValue(true));
  }
  EXPECT_EQ(found, QStringList({"0 20000000 ZRV Heat", "1 20000001 ZRV Heat", "3 20000002 ZRV Heat"}));

  const CliRun again = zrv2cli(base + QStringList{"scan"} + line +
                               QStringList{"--from", "3", "--to", "3", "--add", "--parent", QString::number(place)});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_TRUE(again.out.contains(QLatin1String("number 20000002"))) << again.out.toStdString();
  EXPECT_TRUE(again.out.contains(QStringLiteral("exists already as meter %1").arg(lastId))) << again.out.toStdString();

  const CliRun tree = zrv2cli(base + QStringList{"tree"});
  EXPECT_EQ(tree.out.count(QLatin1String(" heat ")), 3) << tree.out.toStdString();
  // The added meter reads on the scanned line as it is.
  const CliRun shown = zrv2cli(base + QStringList{"meter", "show", QString::number(lastId), "--format", "json"});
  const QJsonObject meter = jsonOf(shown);
  EXPECT_EQ(meter.value("number").toString(), QStringLiteral("20000002"));
  EXPECT_EQ(meter.value("address").toInt(), 3);
  const CliRun read = zrv2cli(base + QStringList{"read", QString::number(lastId)});
  EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
  EXPECT_TRUE(read.out.contains(QLatin1String("1 current, 1 daily, 1 hourly records stored; ok")))
      << read.out.toStdString();
}

} // namespace

namespace {

// English words of zrv2cli's prose that are no command word, option, key or value of it (those
// are written in capitals where they could be mistaken: HEX-OR-FILE).
// The first of them in `text`, or nothing.
QString englishProseIn(const QString &text) {
  static const QRegularExpression prose(QStringLiteral("\\b(usage|unknown|takes|the|not|never|nothing|would|renamed|"
                                                       "unchanged|keys|failed|stored|records|does|is|and|or)\\b"));
  return prose.match(text).captured();
}

bool holdsCyrillic(const QString &text) {
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  return cyrillic.match(text).hasMatch();
}

} // namespace

// zrv2cli's own messages (help, refusals, usage, results) speak one language: Russian holds no
// English prose, English no Cyrillic (the names in this database are Latin). The stored language
// speaks in what is printed after the database is open.
TEST(zrv2cli, ItsOwnMessagesSpeakTheChosenLanguageOnly) {
  const QByteArray testLanguage = qgetenv("ZRV2_LANGUAGE");
  const auto restoreLanguage = qScopeGuard([&] { qputenv("ZRV2_LANGUAGE", testLanguage); });
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path};
  const QString place = zrv2cli(base + QStringList{"place", "add", "North"}).out.trimmed();
  const QString meter = zrv2cli(base + QStringList{"meter", "add", "--name", "Alpha", "--parent", place}).out.trimmed();
  const QString modem = zrv2cli(base + QStringList{"modem", "add", "--name", "Dialer"}).out.trimmed();
  ASSERT_EQ(zrv2cli(base + QStringList{"meter", "set", meter, "modem=" + modem}).exitCode, 0);

  const QList<QStringList> commands = {
      {"--help"},
      {"frobnicate"},
      {"meter", "show", meter},
      {"meter", "frob"},
      {"meter", "set", meter, "parity=sometimes", "dtr=handshake"},
      {"meter", "rename", meter, "Alpha"},
      {"place", "delete", place},
      {"place", "add", "--parent", meter, "South"},
      {"modem", "delete", modem},
      {"modem", "set", modem, "pulse=2"},
      {"options", "rounding=3"},
      {"colors", "set", "16", "0"},
      {"tree", "extra"},
  };
  for (const QString &language : {QStringLiteral("Русский"), QStringLiteral("English")}) {
    qputenv("ZRV2_LANGUAGE", language.toUtf8());
    for (const QStringList &args : commands) {
      const CliRun run = zrv2cli(base + args);
      const QString said = run.out + run.err;
      const std::string where = language.toStdString() + ": " + args.join(' ').toStdString() + "\n" +
                                said.toStdString();
      EXPECT_FALSE(said.trimmed().isEmpty()) << where;
      if (language == QLatin1String("English")) {
        EXPECT_FALSE(holdsCyrillic(said)) << where;
      } else {
        EXPECT_TRUE(holdsCyrillic(said)) << where;
        EXPECT_EQ(englishProseIn(said).toStdString(), "") << where;
      }
    }
  }

  qunsetenv("ZRV2_LANGUAGE");
  ASSERT_EQ(zrv2cli(base + QStringList{"options", "language=English"}).exitCode, 0);
  const CliRun stored = zrv2cli(base + QStringList{"meter", "rename", meter, "Alpha"});
  EXPECT_EQ(stored.out, QStringLiteral("unchanged: the meter has that name already\n"));
  // Refused before the database opens: no language is stored yet that could speak.
  EXPECT_TRUE(holdsCyrillic(zrv2cli(base + QStringList{"meter", "frob"}).err));
}
