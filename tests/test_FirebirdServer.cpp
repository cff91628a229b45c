// zrv2cli against a database on a Firebird server on loopback: created, given a hierarchy, two of
// its branches read by two processes at once, shown and reported; a wrong login is refused with the
// hint that names the login variables, and no password is ever printed; a connection lost while
// rows are fetched raises its error.

#include "DatabaseCreation.h"
#include "DatabaseError.h"
#include "FirebirdServer.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

class FirebirdServerTest : public ::testing::Test {
protected:
  // One server for the program's tests (CTest runs each test in a process of its own).
  static void SetUpTestSuite() {
    const QString program = test::FirebirdServer::fetchProgram(s_skipReason);
    if (program.isEmpty())
      return;
    s_server = std::make_unique<test::FirebirdServer>();
    s_server->start(program, s_startError);
  }
  static void TearDownTestSuite() { s_server.reset(); }

  void SetUp() override {
    if (!s_skipReason.isEmpty())
      GTEST_SKIP() << s_skipReason.toStdString();
    ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
  }

  // zrv2cli with the login in its environment, never on its command line.
  static void start(QProcess &process, const QStringList &args, const QString &user, const QString &password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZRV2_DB_USER"), user);
    environment.insert(QStringLiteral("ZRV2_DB_PASSWORD"), password);
    process.setProcessEnvironment(environment);
    process.start(test::programPath(QStringLiteral("zrv2cli")), args);
  }
  static test::ProgramRun finish(QProcess &process) {
    EXPECT_TRUE(process.waitForFinished(120000));
    const test::ProgramRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                               QString::fromUtf8(process.readAllStandardError())};
    EXPECT_FALSE(run.out.contains(s_server->password()) || run.err.contains(s_server->password()))
        << "the password was printed:\n"
        << run.out.toStdString() << run.err.toStdString();
    return run;
  }
  static test::ProgramRun cliAs(const QString &user, const QString &password, const QStringList &args) {
    QProcess process;
    start(process, args, user, password);
    return finish(process);
  }
  static test::ProgramRun cli(const QStringList &args) {
    return cliAs(test::FirebirdServer::user(), s_server->password(), args);
  }

  static inline std::unique_ptr<test::FirebirdServer> s_server;
  static inline QString s_skipReason;
  static inline QString s_startError;
};

TEST_F(FirebirdServerTest, TwoBranchesReadAtOnceLandInTheServersDatabase) {
  const QString database = s_server->databasePath(QStringLiteral("READS.HDB"));
  const QStringList base = {QStringLiteral("--database"), database};
  const test::ProgramRun init = cli(base + QStringList{"init"});
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
  const auto newId = [&](const QStringList &args) {
    const test::ProgramRun added = cli(base + args);
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    return added.out.trimmed();
  };

  // Names in Cyrillic travel the wire in the database's character set.
  struct Branch {
    QString place, meter, address, number;
  };
  const Branch branches[] = {{"Север", "Котёл 1", "5", "11111111"}, {"Юг", "Котёл 2", "7", "22222222"}};
  std::vector<std::unique_ptr<test::SimProcess>> sims;
  QStringList places, meters;
  QString tree;
  for (const Branch &branch : branches) {
    sims.push_back(std::make_unique<test::SimProcess>(QStringList{"meter", "--tcp", "0", "--address", branch.address,
                                                                  "--number", branch.number, "--days", "3", "--hours",
                                                                  "2", "--start", "2026-03-10T12:00"}));
    places << newId({"place", "add", branch.place});
    meters << newId({"meter", "add", "--parent", places.last(), "--name", branch.meter});
    const test::ProgramRun set = cli(base + QStringList{"meter", "set", meters.last(), "line=tcp", "ip=127.0.0.1",
                                                        "tcpport=" + QString::number(sims.back()->tcpPort()),
                                                        "address=" + branch.address, "number=" + branch.number});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    tree += QStringLiteral("%1 place %2\n  %3 heat %4 [%5: %6]\n")
                .arg(places.last(), branch.place, meters.last(), branch.meter, branch.address, branch.number);
  }
  EXPECT_EQ(cli(base + QStringList{"tree"}).out, tree);

  // The two branches at once, as two machines sharing the server's meters read them.
  QProcess reads[2];
  for (int k = 0; k < 2; ++k)
    start(reads[k], base + QStringList{"read", "--place", places[k]}, test::FirebirdServer::user(),
          s_server->password());
  for (int k = 0; k < 2; ++k) {
    const test::ProgramRun read = finish(reads[k]);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, QStringLiteral("meter %1 \"%2\": 1 current, 3 daily, 2 hourly records stored; ok\n")
                            .arg(meters[k], branches[k].meter));
  }

  // Every row reached the server's file, each under its own meter.
  {
    TInterbaseDB db({database, test::FirebirdServer::user(), s_server->password()});
    const std::pair<const char *, int> tables[] = {{"ZRV2REALDATA", 1}, {"ZRV2DAYSDATA", 3}, {"ZRV2HOURSDATA", 2}};
    for (const auto &[table, perMeter] : tables) {
      std::map<QString, int> rowsOfMeter;
      for (const QString &row : test::readingRows(db, QLatin1String(table)))
        ++rowsOfMeter[row.section(QLatin1Char('|'), 0, 0)];
      EXPECT_EQ(rowsOfMeter, (std::map<QString, int>{{"11111111", perMeter}, {"22222222", perMeter}})) << table;
    }
  }

  // show gives the stored days; the report's daily consumption is their differences.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(branches[k].number.toStdString());
    const test::ProgramRun shown = cli(base + QStringList{"show", meters[k], "--table", "daily", "--format", "json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QJsonObject table = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    QStringList days;
    QList<double> e1;
    for (const QJsonValue &row : table.value("rows").toArray()) {
      ASSERT_TRUE(row.toObject().contains("E1")) << shown.out.toStdString();
      days << row.toObject().value("DT").toString();
      e1 << row.toObject().value("E1").toDouble();
    }
    ASSERT_EQ(days, (QStringList{"2026-03-08T00:00:00", "2026-03-09T00:00:00", "2026-03-10T00:00:00"}));

    const test::ProgramRun report = cli(
        base + QStringList{"report", meters[k], "--from", "2026-03-08", "--to", "2026-03-10", "--datasets"});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const QStringList lines = report.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("NUMBER\t" + branches[k].number)) << report.out.toStdString();
    EXPECT_TRUE(lines.contains("NAME\t" + branches[k].place + ", " + branches[k].meter)) << report.out.toStdString();
    const qsizetype rowHeader = lines.indexOf(QRegularExpression(QStringLiteral("DT\tONLYDT\tE1\t.*")));
    ASSERT_GE(rowHeader, 0) << report.out.toStdString();
    const QStringList rows = lines.mid(rowHeader + 1);
    ASSERT_EQ(rows.size(), 2) << report.out.toStdString();
    for (qsizetype day = 0; day < rows.size(); ++day)
      EXPECT_NEAR(rows[day].section(QLatin1Char('\t'), 2, 2).toDouble(), e1[day + 1] - e1[day], 0.01)
          << rows[day].toStdString();
  }
}

TEST_F(FirebirdServerTest, AWrongLoginIsRefusedWithTheHintAndNeverPrinted) {
  const QString database = s_server->databasePath(QStringLiteral("LOGIN.HDB"));
  const test::ProgramRun init = cli({QStringLiteral("--database"), database, QStringLiteral("init")});
  ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();

  const QString wrongPassword = QStringLiteral("wrong%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
  const struct {
    QString user, password;
  } logins[] = {{test::FirebirdServer::user(), wrongPassword}, {QStringLiteral("NOBODY"), s_server->password()}};
  // Opening a database and creating one on the server both name the login variables.
  const QString fresh = s_server->databasePath(QStringLiteral("NEVER.HDB"));
  const struct {
    QStringList args;
    QString failure;
  } commands[] = {{{QStringLiteral("--database"), database, QStringLiteral("tree")},
                   QStringLiteral("zrv2cli: cannot open the database %1: ").arg(database)},
                  {{QStringLiteral("--database"), fresh, QStringLiteral("init")},
                   QStringLiteral("zrv2cli: cannot create the database %1: ").arg(fresh)}};
  for (const auto &login : logins)
    for (const auto &command : commands) {
      SCOPED_TRACE(QString(login.user + QLatin1Char(' ') + command.args.last()).toStdString());
      const test::ProgramRun refused = cliAs(login.user, login.password, command.args);
      EXPECT_EQ(refused.exitCode, 2);
      EXPECT_EQ(refused.out, QString());
      EXPECT_TRUE(refused.err.startsWith(command.failure) &&
                  refused.err.endsWith(QLatin1String(" (set ZRV2_DB_USER and ZRV2_DB_PASSWORD)\n")) &&
                  refused.err.count(QLatin1Char('\n')) == 1)
          << refused.err.toStdString();
      EXPECT_FALSE(refused.err.contains(login.password)) << refused.err.toStdString();
    }
  // The refusals changed nothing: the right login still opens the database.
  const test::ProgramRun tree = cli({QStringLiteral("--database"), database, QStringLiteral("tree")});
  EXPECT_EQ(tree.exitCode, 0) << tree.err.toStdString();
}

// A connection lost while rows are fetched raises its error: the rows that came before it are
// never taken for the whole result. The server is one of the test's own, since it is killed.
TEST_F(FirebirdServerTest, AConnectionLostWhileRowsAreFetchedRaises) {
  QString whyNot, error;
  const QString program = test::FirebirdServer::fetchProgram(whyNot);
  test::FirebirdServer server;
  ASSERT_TRUE(server.start(program, error)) << error.toStdString();
  QTemporaryDir scripts;
  QFile script(scripts.filePath(QStringLiteral("one-table.sql")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly) && script.write("CREATE TABLE T (X INTEGER);\n") > 0);
  script.close();
  const DatabaseSettings settings{server.databasePath(QStringLiteral("LOST.HDB")), test::FirebirdServer::user(),
                                  server.password()};
  CreateDatabase(settings, script.fileName());
  TInterbaseDB db(settings);
  // Far more rows than the client takes over the network at once.
  const QString manyRows = QStringLiteral(
      "SELECT a.RDB$RELATION_ID FROM RDB$RELATIONS a, RDB$RELATIONS b, RDB$RELATIONS c;");
  int all = 0;
  for (SelectCursor q = db.Select(manyRows); !q->Eof(); q->Next())
    ++all;
  ASSERT_GT(all, 100000);

  int fetched = 0;
  try {
    const SelectCursor q = db.Select(manyRows);
    server.kill();
    for (; !q->Eof(); q->Next())
      ++fetched;
    ADD_FAILURE() << fetched << " of " << all << " rows and no error";
  } catch (const DatabaseError &lost) {
    EXPECT_LT(fetched, all);
    EXPECT_TRUE(lost.message().contains(QLatin1String("connection"), Qt::CaseInsensitive))
        << lost.message().toStdString();
  }
  // The abandoned select left no cursor behind: the next statement tells of the lost connection.
  try {
    db.UpdateIBQuery(QStringLiteral("INSERT INTO T VALUES (1);"));
    ADD_FAILURE() << "a statement without a server succeeded";
  } catch (const DatabaseError &next) {
    EXPECT_NE(next.message(), QStringLiteral("Transaction is active"));
  }
}

} // namespace
