// The scheduled reading's systemd units: every line is a comment, a section or a known key, and
// the keys that make the schedule work are there.

#include "TestSupport.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Section → key → values of a unit file; a malformed or unknown line fails the test.
using Unit = QMap<QString, QMultiMap<QString, QString>>;

Unit parseUnit(const QString &name) {
  static const QMap<QString, QSet<QString>> known = {
      {QStringLiteral("Unit"), {QStringLiteral("Description"), QStringLiteral("OnFailure")}},
      {QStringLiteral("Service"), {QStringLiteral("Type"), QStringLiteral("ExecStart")}},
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
      section = line.mid(1, line.size() - 2);
      EXPECT_TRUE(known.contains(section)) << name.toStdString() << ": " << line.toStdString();
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = line.left(equals);
    EXPECT_TRUE(equals > 0 && known.value(section).contains(key)) << name.toStdString() << ": " << line.toStdString();
    unit[section].insert(key, line.mid(equals + 1));
  }
  return unit;
}

TEST(SystemdUnits, ReadingServiceRunsOnceOverEveryMeter) {
  const Unit service = parseUnit(QStringLiteral("zrv2-read.service"));
  EXPECT_EQ(service[QStringLiteral("Service")].values(QStringLiteral("Type")), QStringList{QStringLiteral("oneshot")});
  EXPECT_EQ(service[QStringLiteral("Service")].values(QStringLiteral("ExecStart")),
            QStringList{QStringLiteral("zrv2cli read --all")});
  EXPECT_FALSE(service[QStringLiteral("Unit")].value(QStringLiteral("Description")).isEmpty());
}

TEST(SystemdUnits, TimerStartsTheReadingEveryMorningAndCatchesUp) {
  const Unit timer = parseUnit(QStringLiteral("zrv2-read.timer"));
  EXPECT_EQ(timer[QStringLiteral("Timer")].value(QStringLiteral("OnCalendar")), QStringLiteral("*-*-* 06:00"));
  EXPECT_EQ(timer[QStringLiteral("Timer")].value(QStringLiteral("Persistent")), QStringLiteral("true"));
  EXPECT_EQ(timer[QStringLiteral("Install")].value(QStringLiteral("WantedBy")), QStringLiteral("timers.target"));
}

TEST(SystemdUnits, FailureServiceIsAOneShotTemplate) {
  const Unit failed = parseUnit(QStringLiteral("zrv2-read-failed@.service"));
  EXPECT_EQ(failed[QStringLiteral("Service")].value(QStringLiteral("Type")), QStringLiteral("oneshot"));
  EXPECT_TRUE(failed[QStringLiteral("Service")].value(QStringLiteral("ExecStart")).contains(QStringLiteral("%i")));
}

} // namespace
