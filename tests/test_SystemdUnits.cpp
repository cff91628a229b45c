// The scheduled reading's systemd units: every line is a comment, a section or a known key, the
// keys that make the schedule work are there, and systemd itself finds nothing wrong with them.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Section → key → values of a unit file; a malformed or unknown line fails the test.
using Unit = QMap<QString, QMultiMap<QString, QString>>;

// Failures here are EXPECTs, so parsing runs on past a bad line and the caller still gets what was
// read; an unreadable file gives an empty Unit. Each line is parsed by itself, so a setting has to
// fit on one line.
Unit parseUnit(const QString &name) {
  static const QMap<QString, QSet<QString>> known = {
      {QStringLiteral("Unit"),
       {QStringLiteral("Description"), QStringLiteral("OnFailure"), QStringLiteral("Wants"), QStringLiteral("After")}},
      {QStringLiteral("Service"), {QStringLiteral("Type"), QStringLiteral("ExecStart"), QStringLiteral("Environment")}},
      {QStringLiteral("Timer"), {QStringLiteral("OnCalendar"), QStringLiteral("Persistent")}},
      {QStringLiteral("Install"), {QStringLiteral("WantedBy")}}};
  QFile file(test::sourceDir() + QStringLiteral("/resources/systemd/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  Unit unit;
  QString section;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (const QString &raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // Drops both brackets: "[Timer]" has 7 characters, so mid(1, 5) gives "Timer".
      section = line.mid(1, line.size() - 2);
      EXPECT_TRUE(known.contains(section)) << name.toStdString() << ": " << line.toStdString();
      continue;
    }
    // Only the first '=' splits the line, so "Environment=ZRV2_CHECK_PLACE=x" gives the key
    // Environment and the value "ZRV2_CHECK_PLACE=x". A line without '=' gives -1 and one starting
    // with it gives 0; both fail the check below.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = line.left(equals);
    // value() returns an empty set for an unknown section, so a key before the first header fails
    // as well.
    EXPECT_TRUE(equals > 0 && known.value(section).contains(key)) << name.toStdString() << ": " << line.toStdString();
    // QMultiMap::insert adds and never replaces, so a repeated key keeps each of its values.
    unit[section].insert(key, line.mid(equals + 1));
  }
  return unit;
}

TEST(SystemdUnits, ReadingServiceRunsOnceOverEveryMeter) {
  const Unit service = parseUnit(QStringLiteral("zrv2-read.service"));
  // Comparing the whole values() list also fails on a second Type or ExecStart line. On a const
  // map operator[] returns an empty default for a missing section, so that shows up as a failed
  // comparison.
  EXPECT_EQ(service[QStringLiteral("Service")].values(QStringLiteral("Type")), QStringList{QStringLiteral("oneshot")});
  EXPECT_EQ(service[QStringLiteral("Service")].values(QStringLiteral("ExecStart")),
            QStringList{QStringLiteral("zrv2cli read --all")});
  EXPECT_FALSE(service[QStringLiteral("Unit")].value(QStringLiteral("Description")).isEmpty());
}

TEST(SystemdUnits, TimerStartsTheReadingEveryMorningAndCatchesUp) {
  const Unit timer = parseUnit(QStringLiteral("zrv2-read.timer"));
  // Every day at 06:00. Persistent makes systemd run a start missed while the timer was inactive,
  // and WantedBy is what enabling the timer hooks it to.
  EXPECT_EQ(timer[QStringLiteral("Timer")].value(QStringLiteral("OnCalendar")), QStringLiteral("*-*-* 06:00"));
  EXPECT_EQ(timer[QStringLiteral("Timer")].value(QStringLiteral("Persistent")), QStringLiteral("true"));
  EXPECT_EQ(timer[QStringLiteral("Install")].value(QStringLiteral("WantedBy")), QStringLiteral("timers.target"));
}

TEST(SystemdUnits, FailureServiceIsAOneShotTemplate) {
  const Unit failed = parseUnit(QStringLiteral("zrv2-read-failed@.service"));
  EXPECT_EQ(failed[QStringLiteral("Service")].value(QStringLiteral("Type")), QStringLiteral("oneshot"));
  // %i is the text between '@' and the suffix, here the name of the failed unit; without it the
  // command could not tell which unit it reports.
  EXPECT_TRUE(failed[QStringLiteral("Service")].value(QStringLiteral("ExecStart")).contains(QStringLiteral("%i")));
}

// The morning read asks for the check and the check waits for the read, so that it runs after it
// however the read went; each mails its run's lines when it fails.
TEST(SystemdUnits, TheMonthIsCheckedAfterTheMorningReadAndAFailureOfEitherIsMailed) {
  const Unit read = parseUnit(QStringLiteral("zrv2-read.service"));
  const Unit check = parseUnit(QStringLiteral("zrv2-check.service"));
  EXPECT_EQ(read[QStringLiteral("Unit")].values(QStringLiteral("Wants")),
            QStringList{QStringLiteral("zrv2-check.service")});
  // After only orders the two units, while Wants above is what pulls the check in. Because the
  // read is a oneshot, systemd holds the check back until the read's command has ended.
  EXPECT_EQ(check[QStringLiteral("Unit")].values(QStringLiteral("After")),
            QStringList{QStringLiteral("zrv2-read.service")});
  // %n is the full unit name with its suffix, so a failed check starts
  // zrv2-read-failed@zrv2-check.service.service, whose %i is zrv2-check.service.
  for (const Unit *unit : {&read, &check})
    EXPECT_EQ((*unit)[QStringLiteral("Unit")].values(QStringLiteral("OnFailure")),
              QStringList{QStringLiteral("zrv2-read-failed@%n.service")});
  EXPECT_EQ(check[QStringLiteral("Service")].value(QStringLiteral("Type")), QStringLiteral("oneshot"));
  const QString command = check[QStringLiteral("Service")].value(QStringLiteral("ExecStart"));
  // In a unit file $$ stands for one literal dollar, so the shell and not systemd expands the
  // variable, and the quotes keep a place with spaces as one argument.
  EXPECT_TRUE(command.contains(QStringLiteral("exec zrv2cli check --place \"$$ZRV2_CHECK_PLACE\"")))
      << command.toStdString();
  // Only the variable's name is pinned; its default value is free to change.
  EXPECT_TRUE(check[QStringLiteral("Service")]
                  .value(QStringLiteral("Environment"))
                  .startsWith(QStringLiteral("ZRV2_CHECK_PLACE=")));
  const QString mail = parseUnit(QStringLiteral("zrv2-read-failed@.service"))[QStringLiteral("Service")].value(
      QStringLiteral("ExecStart"));
  // systemd sets this variable for a unit started through OnFailure; it identifies the failed run,
  // so that run's log lines can be picked out.
  EXPECT_TRUE(mail.contains(QStringLiteral("$$MONITOR_INVOCATION_ID"))) << mail.toStdString();
  EXPECT_TRUE(mail.contains(QStringLiteral("| mail -s"))) << mail.toStdString();
}

// systemd-analyze looks for a unit's programs in its own search path, so zrv2cli is named by the
// built program's path in the copies it is given; everything else is verified as shipped.
TEST(SystemdUnits, SystemdVerifiesTheUnits) {
  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyze.isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed";
  QTemporaryDir folder;
  QDir units(folder.filePath(QStringLiteral("units")));
  ASSERT_TRUE(units.mkpath(QStringLiteral(".")));
  const QString source = test::sourceDir() + QStringLiteral("/resources/systemd/");
  // The failure template is verified as the instance the units name.
  const QList<std::pair<QString, QString>> copies = {
      {QStringLiteral("zrv2-read.service"), QStringLiteral("zrv2-read.service")},
      {QStringLiteral("zrv2-check.service"), QStringLiteral("zrv2-check.service")},
      {QStringLiteral("zrv2-read.timer"), QStringLiteral("zrv2-read.timer")},
      {QStringLiteral("zrv2-read-failed@.service"), QStringLiteral("zrv2-read-failed@zrv2-check.service.service")}};
  QStringList arguments{QStringLiteral("--user"), QStringLiteral("verify")};
  for (const auto &[name, copy] : copies) {
    QFile in(source + name);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << name.toStdString();
    // Both files close at the end of each pass, so every copy is fully written before
    // systemd-analyze reads it.
    QFile out(units.filePath(copy));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The leading newline and trailing space limit the match to a line whose command is zrv2cli
    // itself: "ExecStart=zrv2cli read --all" becomes "ExecStart=<built path> read --all". A
    // zrv2cli further inside a command stays as it is.
    out.write(
        QString::fromUtf8(in.readAll())
            .replace(QStringLiteral("\nExecStart=zrv2cli "),
                     QStringLiteral("\nExecStart=") + test::programPath(QStringLiteral("zrv2cli")) + QLatin1Char(' '))
            .toUtf8());
    arguments << units.filePath(copy);
  }
  QDir runtime(folder.filePath(QStringLiteral("runtime")));
  ASSERT_TRUE(runtime.mkpath(QStringLiteral(".")));
  // The user runtime directory is expected to be open to its owner alone. A private one keeps the
  // check independent of the login session running the test.
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess process;
  // Starts from the inherited environment so that only XDG_RUNTIME_DIR differs.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  process.setProcessEnvironment(environment);
  process.start(analyze, arguments);
  // False if the program did not start or ran past 60 seconds; stopping here keeps the exit code
  // below meaningful.
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString said = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
  // A warning can be printed with exit code 0, so silence is required too.
  EXPECT_EQ(said, QString());
}

} // namespace
