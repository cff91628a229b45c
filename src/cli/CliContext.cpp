#include "CliContext.h"

#include "CliLanguage.h"
#include "ConsoleLogSink.h"
#include "DatabaseError.h"
#include "Options.h"
#include "SchemaVersion.h"
#include "TInterbaseDB.h"
#include "TLogThread.h"

#include <QFileInfo>
#include <cstdio>

namespace {

QString openFailureHint(const DatabaseSettings &settings, bool isDefault, const QString &message) {
  if (isDefault && !QFileInfo::exists(settings.path))
    return QStringLiteral("the default database %1 does not exist; create it there with \"zrv2cli init\" "
                          "or name an existing one with --database")
        .arg(settings.path);
  if (!IsServerPath(settings.path) && !QFileInfo::exists(settings.path))
    return QStringLiteral("the database %1 does not exist; create it with \"zrv2cli --database %1 init\" "
                          "or name an existing one with --database")
        .arg(settings.path);
  if (message.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
      message.contains(QLatin1String("user name"), Qt::CaseInsensitive))
    return QStringLiteral("cannot open the database %1: %2 (set ZRV2_DB_USER and ZRV2_DB_PASSWORD)")
        .arg(settings.path, message);
  return QStringLiteral("cannot open the database %1: %2").arg(settings.path, message);
}
} // namespace

CliContext::CliContext(const QString &databasePath)
    : m_settings(DatabaseSettingsFor(databasePath)), m_isDefaultDatabase(databasePath.isEmpty()) {
  if (!LogThread)
    LogThread = TLogThread::Create(&console());
}

CliContext::~CliContext() {
  m_db.reset();
  if (LogThread)
    LogThread->WaitUntilShown();
}

TInterbaseDB &CliContext::database() {
  if (!m_db) {
    try {
      m_db = std::make_unique<TInterbaseDB>(m_settings);
    } catch (const DatabaseError &error) {
      throw DatabaseError(openFailureHint(m_settings, m_isDefaultDatabase, error.message()));
    }
    CheckDataBaseVersion(*m_db);
    // The log lines and dates follow the language the options name, as in the windows.
    LoadOptions(*m_db);
    UseStoredLanguage(Opt.Lang);
  }
  return *m_db;
}

ConsoleLogSink &CliContext::console() {
  static ConsoleLogSink sink;
  return sink;
}

void CliContext::fail(const QString &text) {
  if (LogThread)
    LogThread->WaitUntilShown();
  console().SetStatus(QString());
  std::fprintf(stderr, "zrv2cli: %s\n", text.toLocal8Bit().constData());
}

QString FailedReadText(const QString &reason) {
  const QString failed = QStringLiteral("the read failed");
  return reason.isEmpty() ? failed : failed + QStringLiteral(": ") + reason;
}
