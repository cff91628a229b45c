// zrv2cli run as a program: exit codes, one-line failures, init and options on a real file.

#include "CounterRows.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using CliRun = test::ProgramRun;

CliRun zrv2cli(const QStringList &args) { return test::runProgram(QStringLiteral("zrv2cli"), args); }

TEST(zrv2cli, InitThenOptionsThenChangeThem) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("new.hdb"));
  const QStringList base = {QStringLiteral("--database"), db};

  CliRun init = zrv2cli(base + QStringList{QStringLiteral("init")});
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();

  CliRun again = zrv2cli(base + QStringList{QStringLiteral("init")});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_TRUE(again.err.contains(QLatin1String("already exists"))) << again.err.toStdString();
  EXPECT_TRUE(again.err.startsWith(QStringLiteral("zrv2cli: cannot create the database ") + db)) << again.err.toStdString();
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

TEST(zrv2cli, ColorsListAndChangeTheChartLineStyles) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path, QStringLiteral("colors")};
  const CliRun set = zrv2cli(base + QStringList{"set", "16", "0", "--color", "#123456", "--width", "5"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  const CliRun computed = zrv2cli(base + QStringList{"set", "2", "1", "--width", "1"});
  ASSERT_EQ(computed.exitCode, 0) << computed.err.toStdString();

  const CliRun table = zrv2cli(base);
  ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
  EXPECT_TRUE(table.out.contains(QStringLiteral("             16 0 #123456 5 V1 под.к1\n"))) << table.out.toStdString();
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
  EXPECT_EQ((*v1)[QStringLiteral("parameter")].toString(), QStringLiteral("V1 под.к1"));

  // Refused without writing: a width the lists do not have, a colour that is no #RRGGBB, a line
  // without a row, nothing to change.
  for (const QStringList &args : {QStringList{"set", "16", "0", "--width", "6"}, QStringList{"set", "16", "0", "--color", "blue"},
                                  QStringList{"set", "16", "0", "--width", "2", "--color", "#12345"},
                                  QStringList{"set", "3", "0", "--width", "2"}, QStringList{"set", "16", "2", "--width", "2"},
                                  QStringList{"set", "16", "0"}}) {
    const CliRun refused = zrv2cli(base + args);
    EXPECT_EQ(refused.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
  }
  EXPECT_TRUE(zrv2cli(base).out.contains(QStringLiteral("             16 0 #123456 5 V1 под.к1\n")));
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
  const CliRun place = zrv2cli({QStringLiteral("--database"), db, QStringLiteral("place"), QStringLiteral("add"), QStringLiteral("Home")});
  EXPECT_EQ(place.exitCode, 0) << place.err.toStdString();
}

TEST(zrv2cli, FailuresSayWhatFailedAndHowToFixIt) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.hdb"));
  const struct { QStringList args; int exitCode; const char *says; } cases[] = {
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

TEST(zrv2cli, HelpAndVersionAnswerOnStdoutWithExitZero) {
  const struct { QStringList args; const char *says; } cases[] = {
      {{QStringLiteral("--help")}, "usage: zrv2cli [--database PATH] COMMAND"},
      {{QStringLiteral("-h")}, "usage: zrv2cli [--database PATH] COMMAND"},
      {{QStringLiteral("help")}, "usage: zrv2cli [--database PATH] COMMAND"},
      {{QStringLiteral("help"), QStringLiteral("show")}, "usage: zrv2cli [--database PATH] show ID [--table"},
      {{QStringLiteral("show"), QStringLiteral("--help")}, "usage: zrv2cli [--database PATH] show ID [--table"},
      {{QStringLiteral("read"), QStringLiteral("--all"), QStringLiteral("-h")}, "usage: zrv2cli [--database PATH] read ID | --all"},
  };
  for (const auto &c : cases) {
    const CliRun run = zrv2cli(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.out.startsWith(QLatin1String(c.says))) << run.out.toStdString();
    EXPECT_EQ(run.err, QString()) << run.err.toStdString();
  }
  // A command's help is its own lines, not the whole overview.
  EXPECT_FALSE(zrv2cli({QStringLiteral("show"), QStringLiteral("--help")}).out.contains(QLatin1String("collector-setup")));

  const CliRun unknown = zrv2cli({QStringLiteral("help"), QStringLiteral("frobnicate")});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.contains(QLatin1String("unknown command frobnicate"))) << unknown.err.toStdString();

  for (const QString program : {QStringLiteral("zrv2cli"), QStringLiteral("zrv2sim"), QStringLiteral("zrv2reader")}) {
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
  const CliRun run = zrv2cli({QStringLiteral("--database"), temp.settings().path, QStringLiteral("report"), QString::number(id),
                              QStringLiteral("--from"), QStringLiteral("2026-01-01"), QStringLiteral("--to"),
                              QStringLiteral("2026-01-31"), QStringLiteral("--out"), temp.folder() + QStringLiteral("/s.pdf"),
                              QStringLiteral("--force")});
  if (!runtimeDir.isNull())
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, QString()) << run.err.toStdString();
}

TEST(zrv2cli, RefusesUnknownOptionsAndBadValuesWithoutSaving) {
  test::TempDatabase temp;
  const QStringList base = {QStringLiteral("--database"), temp.settings().path, QStringLiteral("options")};
  const struct { const char *arg; const char *says; } cases[] = {
      {"colour=red", "unknown option \"colour\""},
      {"rounding=3", "takes 0, 1 or 2"},
      {"day-limit=many", "takes a whole number"},
      {"port=ttyUSB0123456789", "at most 12"},
      {"parity=sometimes", "none, odd"},
      {"dtr=handshake", "a serial port here has no DTR handshake"},  // the same words as meter set
      {"dtr=sometimes", "off or on"},
      {"rts=toggle", "a serial port here has no RTS toggle"},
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
    test::SimProcess sim(QStringList{"meter", "--pty", "--address", "5", "--number", "12345678", "--days", "5", "--hours",
                                     "2", "--start", "2026-03-10T12:00"} + simOptions);
    const CliRun set = zrv2cli(base + QStringList{"meter", "set", QString::number(id), "line=serial",
                                                  "port=" + sim.address(), "parity=none", "address=5"});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    return zrv2cli(base + QStringList{"read", QString::number(id)});
  };
  // Link reset, reset, current, reset and three daily records; then the line goes dead.
  const CliRun cut = readFrom({"--drop-after", "7"});
  EXPECT_EQ(cut.exitCode, 1) << cut.err.toStdString();
  EXPECT_TRUE(cut.out.contains(QStringLiteral("1 current, 3 daily, 0 hourly records stored; the read failed: "
                                              "Прибор перестал отвечать, архив прочитан не полностью.")))
      << cut.out.toStdString();
  // The new simulator's clock starts at the same minute: its current record is stored already.
  const CliRun healthy = readFrom({});
  EXPECT_EQ(healthy.exitCode, 0) << healthy.err.toStdString();
  EXPECT_TRUE(healthy.out.contains(QLatin1String("0 current, 2 daily, 2 hourly records stored; ok"))) << healthy.out.toStdString();
}

// Meters on distinct lines are read at once, and a line carries one read at a time (the
// simulator serves one connection at a time, so a second read over it would starve and fail).
// `--place` keeps to its branch; the rows and the summaries' order are those of reading one
// meter after another.
TEST(zrv2cli, ParallelReadsKeepOneReadPerLineAndStoreWhatSequentialReadsStore) {
  const QStringList simArgs = {"meter", "--tcp", "0", "--address", "5", "--number", "12345678", "--days", "3",
                               "--hours", "2", "--start", "2026-03-10T12:00"};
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
  for (const char *line : {"-- frame 1 at byte 0\n", "Value = 1000000000000\n", "-- frame 2 at byte 29\n",
                           "Value = -23456789012\n", "Value = (no number)\n", "-- frame 3 at byte 63\n",
                           "Frame   = single character\n"})
    EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << run.out.toStdString();

  // A stop byte other than 16 leaves the frame incomplete: it is not decoded, and nothing after it.
  const CliRun cut = zrv2cli({QStringLiteral("decode"), QStringLiteral("10 5B 05 60 16 10 5B 05 60 17 E5")});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(cut.out.contains(QLatin1String("-- frame 2 at byte 5\nParse   = -2 (wrong length or stop byte)\n")))
      << cut.out.toStdString();
  EXPECT_FALSE(cut.out.contains(QLatin1String("frame 3"))) << cut.out.toStdString();
}

} // namespace
