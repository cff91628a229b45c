/*
 * Sets up databases, log capture and language for the tests, and runs child programs whose exit
 * code and output come back as one value. Log entries travel through the global log thread to a
 * locked sink, so LogCapture waits for that thread before it reads them. Capture and language are
 * tied to object lifetime: constructors switch the shared state, destructors switch it back.
 */
#include "TestSupport.h"

#include "DatabaseCreation.h"
#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace test {

TempDatabase::TempDatabase() {
  m_settings = DatabaseSettingsFor(QDir(m_dir.path()).filePath(QStringLiteral("PLINT.HDB")));
  CreateDatabase(m_settings, sourceDir() + QStringLiteral("/resources/create_database.sql"));
}

TInterbaseDB &TempDatabase::db() {
  // The connection is declared after the folder, so it is destroyed first, before the folder with
  // the database file is removed.
  if (!m_db)
    m_db = std::make_unique<TInterbaseDB>(m_settings);
  return *m_db;
}

void CollectingSink::ShowEntry(const QString &entry) {
  QMutexLocker locker(&m_lock);
  m_entries << entry;
}

QStringList CollectingSink::entries() const {
  // The list is copied while the lock is held, so the log thread can go on appending to the
  // original.
  QMutexLocker locker(&m_lock);
  return m_entries;
}

LogCapture::LogCapture() {
  LogThread = TLogThread::Create(&m_sink);
}

InLanguage::InLanguage(const QString &name) {
  EXPECT_TRUE(LanguageManager().UseLanguage(name)) << name.toStdString();
}

InLanguage::~InLanguage() {
  LanguageManager().UseLanguage(QStringLiteral("Русский"));
}

LogCapture::~LogCapture() {
  TLogThread *thread = LogThread;
  // The global is cleared first, so code that looks there no longer finds a thread about to end.
  // Pending entries are then shown, and the thread must have finished before it is deleted and
  // before m_sink, which it writes to, goes away.
  LogThread = nullptr;
  thread->WaitUntilShown();
  thread->RequestStop();
  thread->wait();
  delete thread;
}

QStringList LogCapture::lines() const {
  LogThread->WaitUntilShown();
  QStringList texts;
  // Cuts up to and including the bracket and two blanks: in "[12:00]  Text" the match is at 6, so
  // the text starts at 9.
  for (const QString &entry : m_sink.entries())
    texts << entry.mid(entry.indexOf(QLatin1String("]  ")) + 3);
  return texts;
}

ProgramRun runProgram(const QString &name, const QStringList &args, int timeoutMs) {
  QProcess process;
  // No terminal and no pipe: a program that would read a piped input sees none.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(programPath(name), args);
  process.waitForFinished(timeoutMs);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

ProgramRun runCli(const QString &databasePath, const QStringList &args, const QString &language,
                  const QString &locale) {
  QProcess process;
  // Starts from this process's environment, so variables set in main() still reach the child; only
  // the two below are replaced.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), locale);
  environment.insert(QStringLiteral("ZRV2_LANGUAGE"), language);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(programPath(QStringLiteral("zrv2cli")), QStringList{QStringLiteral("--database"), databasePath} + args);
  process.waitForFinished(60000);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// Every reading row of the table, named by its meter's serial number instead of its key.
void storeLine(TCounterDB &db, const TCounterData &meter) {
  // Values bind to the question marks by position, the ID last, so both lists must change
  // together.
  db.UpdatePrepared(QStringLiteral("UPDATE COUNTER SET ADDRESS=?, LINETYPE=?, COMPORT=?, PARITY=?, DATABITS=?, "
                                   "BOUDRATE=?, IP4ADRES=?, IP4PORT=? WHERE ID=?;"),
                    {int(meter.address), int(meter.LineType), meter.comport.text(), int(meter.parity),
                     int(meter.databits), int(meter.boudrate), meter.TCPIP.text(), int(meter.TCPIPPort),
                     qlonglong(meter.ID)});
}

QStringList readingRows(TCounterDB &db, const QString &table) {
  QStringList rows;
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT c.NUMBER, t.* FROM ") + table +
                               QStringLiteral(" t JOIN COUNTER c ON c.ID = t.CID ORDER BY c.NUMBER, t.DT"));
  // CID and NPP are left out of the rows, so that readings can be compared without these keys.
  const int skip = q->FieldIndex(QStringLiteral("CID"));
  const int npp = q->FieldIndex(QStringLiteral("NPP"));
  for (; !q->Eof(); q->Next()) {
    QStringList values;
    for (int k = 0; k < q->FieldCount(); ++k)
      if (k != skip && k != npp)
        values << q->Field(k).AsString();
    rows << values.join(QLatin1Char('|'));
  }
  db.StopQuery();
  return rows;
}

QString sourceDir() {
  return QStringLiteral(ZRV2_SOURCE_DIR);
}
QString mbusFramesDir() {
  return sourceDir() + QStringLiteral("/tests/data/mbus-frames");
}
QString programPath(const QString &name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace test
