/*
 * Holds what a command needs around its work: database settings, a database opened on first
 * demand, and the console that log lines, progress and failures share. The constructor only
 * settles the path and makes sure a log thread exists; database() then opens, checks the version,
 * loads the options and applies their language, in that order. Later calls return the same
 * connection.
 */
#include "CliContext.h"

#include "ConsoleLogSink.h"
#include "DatabaseError.h"
#include "EnvironmentLanguage.h"
#include "Options.h"
#include "SchemaVersion.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QFileInfo>
#include <QStringBuilder>
#include <cstdio>

namespace {

// Picks the advice by what is wrong: a missing default file, a missing file the user named, or a
// file or server that would not open. Only the last case quotes the database's own message, with
// the login hint where it fits.
QString openFailureHint(const DatabaseSettings &settings, bool isDefault, const QString &message) {
  if (isDefault && !QFileInfo::exists(settings.path))
    return LanguageManager()
        .Get(QStringLiteral("clDbDefaultMissing"),
             QStringLiteral("база данных по умолчанию %1 не найдена; создайте её там командой \"zrv2cli init\" "
                            "или укажите существующую через --database"))
        .arg(settings.path);
  // A server path such as host:/path is not looked up here, because QFileInfo sees only local
  // files and would report it missing.
  if (!IsServerPath(settings.path) && !QFileInfo::exists(settings.path))
    return LanguageManager()
        .Get(QStringLiteral("clDbMissing"),
             QStringLiteral("база данных %1 не найдена; создайте её командой \"zrv2cli --database %1 init\" "
                            "или укажите существующую через --database"))
        .arg(settings.path);
  return WithLoginHint(
      LanguageManager()
          .Get(QStringLiteral("clDbCannotOpen"), QStringLiteral("не удалось открыть базу данных %1: %2"))
          .arg(settings.path, message),
      message);
}
} // namespace

// Looks for the English phrases in the database's message, not in the failure text, which may be
// in another language. Without a match the failure comes back unchanged.
QString WithLoginHint(const QString &failure, const QString &databaseMessage) {
  if (!databaseMessage.contains(QLatin1String("password"), Qt::CaseInsensitive) &&
      !databaseMessage.contains(QLatin1String("user name"), Qt::CaseInsensitive))
    return failure;
  return failure % QLatin1Char(' ') %
         LanguageManager().Get(QStringLiteral("clDbLoginHint"),
                               QStringLiteral("(задайте ZRV2_DB_USER и ZRV2_DB_PASSWORD)"));
}

CliContext::CliContext(const QString &databasePath)
    : m_settings(DatabaseSettingsFor(databasePath)), m_isDefaultDatabase(databasePath.isEmpty()) {
  // LogThread is global, so a second context reuses the one that exists. It keeps working with
  // console(), a static object that outlives any context.
  if (!LogThread)
    LogThread = TLogThread::Create(&console());
}

CliContext::~CliContext() {
  // The database is closed before the wait, so that lines logged during closing are waited for
  // too.
  m_db.reset();
  if (LogThread)
    LogThread->WaitUntilShown();
}

TInterbaseDB &CliContext::database() {
  if (!m_db) {
    std::unique_ptr<TInterbaseDB> opened;
    try {
      opened = std::make_unique<TInterbaseDB>(m_settings);
    } catch (const DatabaseError &error) {
      // Only a failure to open is reworded; an error from the version check below passes through
      // as it is.
      throw DatabaseError(openFailureHint(m_settings, m_isDefaultDatabase, error.message()));
    }
    // Kept only once its schema is known to be ours: a refused database is never written to.
    CheckDataBaseVersion(*opened);
    m_db = std::move(opened);
    // The log lines and dates follow the language the options name, as in the windows.
    LoadOptions(*m_db);
    // Must follow LoadOptions, which fills in Opt.Lang. A language chosen through ZRV2_LANGUAGE
    // stays in force.
    UseStoredLanguage(Opt.Lang);
  }
  return *m_db;
}

ConsoleLogSink &CliContext::console() {
  static ConsoleLogSink sink;
  return sink;
}

void CliContext::fail(const QString &text) {
  // Pending log lines are shown and the status line is cleared first, so the failure comes after
  // the events that led to it and does not run into the progress text.
  if (LogThread)
    LogThread->WaitUntilShown();
  console().SetStatus(QString());
  std::fprintf(stderr, "zrv2cli: %s\n", text.toLocal8Bit().constData());
}

QString FailedReadText(const QString &reason) {
  const QString failed = LanguageManager().Get(QStringLiteral("clFailedRead"), QStringLiteral("чтение не удалось"));
  return reason.isEmpty() ? failed : failed + QStringLiteral(": ") + reason;
}
