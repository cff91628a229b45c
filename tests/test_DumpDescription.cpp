// A dump's description is stored as one Russian sentence whatever the language, and the dump list
// shows it in the language in use; texts it did not write stay as they are.

#include "CounterRows.h"
#include "DumpDescription.h"
#include "DumpRows.h"
#include "SqlText.h"
#include "TDumpTreeModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DumpDescription, StoredRussianAndShownInTheLanguageInUse) {
  test::TempDatabase temp;
  const int64_t collector = InsertNewCounter(temp.db(), ctCollector, QStringLiteral("0"), 0,
                                             QStringLiteral("Сборщик 1"));
  const QDateTime when(QDate(2026, 5, 10), QTime(14, 30), Qt::UTC);
  const QString date = DisplayDateTime(when);
  {
    // Stored while English is in use: still the Russian sentence, so that any language reads it.
    const test::InLanguage english(QStringLiteral("English"));
    InsertDump(temp.db(), collector, 1, StoredDumpDescription(QStringLiteral("Сборщик 1"), when, false), "a");
    InsertDump(temp.db(), collector, 2, StoredDumpDescription(QStringLiteral("Сборщик 1"), when, true), "b");
  }
  InsertDump(temp.db(), collector, 3, QStringLiteral("Импорт из старой программы"), "c");

  const struct {
    const char *language;
    QStringList shown; // newest first
  } cases[] = {
      {"Русский",
       {QStringLiteral("Импорт из старой программы"),
        QStringLiteral("Обработка данных прибора Сборщик 1 %1 (неполный)").arg(date),
        QStringLiteral("Обработка данных прибора Сборщик 1 %1").arg(date)}},
      {"English",
       {QStringLiteral("Импорт из старой программы"),
        QStringLiteral("Data of device Сборщик 1 %1 (incomplete)").arg(date),
        QStringLiteral("Data of device Сборщик 1 %1").arg(date)}},
  };
  TDumpTreeModel tree;
  tree.BuildDumpTree(temp.db(), collector);
  for (const auto &c : cases) {
    const test::InLanguage language(QString::fromUtf8(c.language));
    QStringList shown;
    for (int row = 0; row < tree.rowCount(); ++row)
      shown << tree.data(tree.index(row, 0)).toString();
    EXPECT_EQ(shown, c.shown) << c.language;
  }
  EXPECT_EQ(tree.Dumps()[1].text, QStringLiteral("Обработка данных прибора Сборщик 1 %1 (неполный)").arg(date));
}

} // namespace
