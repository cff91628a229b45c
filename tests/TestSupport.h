#pragma once
// Fixtures shared by the tests: real database files made from the real script in temporary
// folders, a log sink that collects entries, and the paths of the programs and test data.

#include "DatabaseSettings.h"
#include "LogSink.h"
#include "TCounterData.h"
#include "TInterbaseDB.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace test {

// A folder of its own with a database made from resources/create_database.sql.
class TempDatabase {
public:
  TempDatabase();
  const DatabaseSettings &settings() const { return m_settings; }
  QString folder() const { return m_dir.path(); }
  // A connection of the test's own (opened on first use).
  TInterbaseDB &db();

private:
  QTemporaryDir m_dir;
  DatabaseSettings m_settings;
  std::unique_ptr<TInterbaseDB> m_db;
};

// Collects shown entries; callable from any thread.
class CollectingSink : public LogSink {
public:
  void ShowEntry(const QString &entry) override;
  bool CallableFromAnyThread() const override { return true; }
  QStringList entries() const;

private:
  mutable QMutex m_lock;
  QStringList m_entries;
};

// Starts the program's event log with a collecting sink for the lifetime of the object.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  // The texts shown so far, without their time stamps.
  QStringList lines() const;

private:
  CollectingSink m_sink;
};

// Uses the shipped language file of that display name for the lifetime of the object, then no
// translation again (every text its Russian default).
class InLanguage {
public:
  explicit InLanguage(const QString &name);
  ~InLanguage();
};

// A program built beside the tests, run to its end.
struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};
ProgramRun runProgram(const QString &name, const QStringList &args, int timeoutMs = 60000);
// zrv2cli over the database at `databasePath`, speaking `language` (ZRV2_LANGUAGE) in `locale` (LC_ALL).
ProgramRun runCli(const QString &databasePath, const QStringList &args, const QString &language, const QString &locale);

// Writes the meter's address and line (kind, port and its settings, TCP/IP address and port) into
// its COUNTER row, where a read takes them from.
void storeLine(TCounterDB &db, const TCounterData &meter);

// Every reading row of the table, named by its meter's serial number instead of its key.
QStringList readingRows(TCounterDB &db, const QString &table);

QString sourceDir();
QString mbusFramesDir();                  // the M-Bus telegram corpus with its licence
QString programPath(const QString &name); // a program built beside the tests

} // namespace test
