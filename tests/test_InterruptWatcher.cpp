// Ctrl-C and SIGTERM belong to the program while a watcher lives: the embedded engine, which asks
// before it shuts itself down on such a signal, is told no, and the program's attachment stays.

#include "CounterRows.h"
#include "InterruptWatcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <ibase.h>

namespace {

int places(TCounterDB &db) {
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT COUNT(*) FROM COUNTER;"));
  const int count = q->Field(0).AsInteger();
  db.StopQuery();
  return count;
}

TEST(InterruptWatcher, TheEngineKeepsItsAttachmentsWhenASignalAsksItToShutDown) {
  test::TempDatabase database;
  InsertPlace(database.db(), QStringLiteral("Котельная"), 0);
  InterruptWatcher watcher;
  // What the engine's own handler does on SIGINT or SIGTERM, run here where its answer is seen.
  EXPECT_NE(fb_shutdown(0, fb_shutrsn_signal), 0);
  InsertPlace(database.db(), QStringLiteral("Школа"), 0);
  EXPECT_EQ(places(database.db()), 2);
}

} // namespace
