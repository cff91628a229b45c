/*
 * Tests how the language manager lists `.lng` files, loads one of them and answers key lookups.
 * Most tests write small language files into a temporary folder, build a manager on it, call
 * SetLang to load a table and then compare Get with the expected text or the caller's default.
 * SetLang also refills a menu and sets the global Opt.Lang, so the fixture puts the global options
 * back after each test. The last two tests run on the shipped English file and check it against
 * the keys found in the program's sources.
 */
#include "Options.h"
#include "TLanguageManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A failed ASSERT here leaves only this helper, and the calling test runs on. The file is flushed
// and closed when `file` goes out of scope, so a manager built afterwards reads the complete
// bytes.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray encode(QStringConverter::Encoding encoding, const QString &text, bool bom) {
  QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  return encoder(text);
}

// Stands in for the real menu and marks a checked item with a leading "*", so one string
// comparison covers both caption and check state.
class RecordingMenu : public LanguageMenu {
public:
  void Clear() override { items.clear(); }
  void AddItem(const QString &caption, bool checked) override { items << (checked ? "*" + caption : caption); }
  QStringList items;
};

class LanguageTest : public ::testing::Test {
protected:
  // SetLang and ItemOnClick write to the global Opt, and LoadOptions fills it from a database.
  // Without this reset the language chosen in one test would carry over into the next.
  void TearDown() override {
    Opt = TOpt();
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
    UpdateNumberFormat();
  }
  QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
  QTemporaryDir dir;
};

TEST_F(LanguageTest, ReadsEveryEncoding) {
  const QString text = QStringLiteral("language=Тест\r\nhmRead=Читать\r\n");
  writeFile(path("a_utf8bom.lng"), encode(QStringConverter::Utf8, text, true));
  writeFile(path("b_utf16le.lng"), encode(QStringConverter::Utf16LE, text, true));
  writeFile(path("c_utf16be.lng"), encode(QStringConverter::Utf16BE, text, true));
  // No byte-order mark here, so the encoding has to be told from the bytes alone, as with the
  // Windows-1251 file below.
  writeFile(path("d_utf8.lng"), text.toUtf8());
  // Windows-1251 without a byte-order mark: "Тест" and "Читать".
  writeFile(path("e_cp1251.lng"), QByteArray("language=\xD2\xE5\xF1\xF2\r\nhmRead=\xD7\xE8\xF2\xE0\xF2\xFC\r\n"));

  TLanguageManager manager(dir.path());
  ASSERT_EQ(manager.FileList().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(manager.FileList()[i], QStringLiteral("Тест")) << i;
    RecordingMenu menu;
    // Two files of one name: every such item is checked and the last one found is in use.
    EXPECT_TRUE(manager.SetLang(nullptr, &menu, QStringLiteral("Тест")));
    EXPECT_EQ(menu.items.count(QStringLiteral("*Тест")), 5);
    EXPECT_EQ(manager.Get(QStringLiteral("hmRead"), QStringLiteral("x")), QStringLiteral("Читать"));
  }
}

// Choosing a language stores the language alone: an option another program changed since this
// one loaded its options stays.
TEST_F(LanguageTest, ChoosingALanguageStoresOnlyTheLanguage) {
  writeFile(path("en.lng"), "language=English\n");
  test::TempDatabase temp;
  LoadOptions(temp.db());
  // Changes the stored row behind the copy already loaded into Opt. If SetLang wrote the whole of
  // Opt back, this 0 would be replaced by the older value.
  temp.db().UpdateIBQuery(QStringLiteral("UPDATE OPT SET FTRUNC = 0;"));
  TLanguageManager manager(dir.path());
  ASSERT_TRUE(manager.SetLang(&temp.db(), nullptr, QStringLiteral("English")));
  // SetLang has already set Opt.Lang in memory, so only a fresh load shows what reached the
  // database.
  LoadOptions(temp.db());
  EXPECT_EQ(Opt.Lang, QStringLiteral("English"));
  EXPECT_EQ(Opt.fTruncall, 0);
}

TEST_F(LanguageTest, MatchingRule) {
  // The order of lines matters: "xmfCaption=A" contains "mfCaption=" and stands before the exact
  // key, so a lookup of mfCaption gives A and not B.
  writeFile(path("en.lng"), "language=English\nxmfCaption=A\nmfCaption=B\nkey=a=b\nnoEquals\nhmTrail=with blank \n");
  TLanguageManager manager(dir.path());
  // The constructor makes the names available, but texts come only with SetLang, so the caller's
  // default is returned here.
  EXPECT_EQ(manager.Get(QStringLiteral("mfCaption"), QStringLiteral("d")), QStringLiteral("d")); // nothing loaded yet
  ASSERT_TRUE(manager.SetLang(nullptr, nullptr, QStringLiteral("English")));
  EXPECT_EQ(Opt.Lang, QStringLiteral("English"));
  const struct {
    const char *key;
    const char *expected;
  } cases[] = {
      {"mfCaption", "A"}, // the first line containing "mfCaption=" anywhere decides
      {"key", "a=b"},     // the text is everything after the line's first "="
      {"hmTrail", "with blank "},
      {"noEquals", "default"},
      {"MFCAPTION", "default"}, // case-sensitive
      {"absent", "default"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(manager.Get(QLatin1String(c.key), QStringLiteral("default")), QString::fromUtf8(c.expected)) << c.key;
}

TEST_F(LanguageTest, UnknownNameKeepsTheLoadedTextsAndChecksNothing) {
  writeFile(path("en.lng"), "language=English\nhmRead=Read\n");
  writeFile(path("plain.lng"), "hmRead=Plain\n");
  TLanguageManager manager(dir.path());
  // plain.lng has no "language=" line and is listed as "Русский".
  EXPECT_EQ(manager.FileList(), (QStringList{QStringLiteral("English"), QStringLiteral("Русский")}));
  manager.SetLang(nullptr, nullptr, QStringLiteral("English"));
  RecordingMenu menu;
  EXPECT_FALSE(manager.SetLang(nullptr, &menu, QStringLiteral("Deutsch")));
  // The menu is refilled even though the name was not found; no item carries the "*" of a checked
  // one.
  EXPECT_EQ(menu.items, (QStringList{QStringLiteral("English"), QStringLiteral("Русский")}));
  EXPECT_EQ(manager.Get(QStringLiteral("hmRead"), QString()), QStringLiteral("Read"));
}

TEST_F(LanguageTest, MissingFolderGivesAnEmptyMenuAndDefaults) {
  TLanguageManager manager(dir.filePath(QStringLiteral("none")));
  RecordingMenu menu;
  // A leftover item shows that the menu is cleared even when there is no language to add.
  menu.items << QStringLiteral("stale");
  EXPECT_FALSE(manager.SetLang(nullptr, &menu, QStringLiteral("Русский")));
  EXPECT_TRUE(menu.items.isEmpty());
  EXPECT_EQ(manager.Get(QStringLiteral("hmRead"), QStringLiteral("Читать")), QStringLiteral("Читать"));
}

TEST_F(LanguageTest, ItemOnClickStripsAcceleratorsAndKeepsAnAmpersandOfTheName) {
  writeFile(path("rd.lng"), "language=R&D\nhmRead=Fetch\n");
  TLanguageManager manager(dir.path());
  int selected = 0;
  manager.SetSelectLanguageHandler([&] { ++selected; });
  // No file here is named English, yet the name is stored: ItemOnClick does not check it against
  // the list. Single ampersands are dropped, so "&Eng&lish" becomes "English".
  manager.ItemOnClick(QStringLiteral("&Eng&lish"));
  EXPECT_EQ(Opt.Lang, QStringLiteral("English"));
  EXPECT_EQ(selected, 1);

  // The menu shows the name as it is, and choosing it loads that language.
  RecordingMenu menu;
  // The empty name matches no language, so the item comes unchecked. Its ampersand is doubled
  // because a single one would mark an accelerator; ItemOnClick turns "R&&D" back into "R&D".
  manager.SetLang(nullptr, &menu, QString());
  ASSERT_EQ(menu.items, QStringList{QStringLiteral("R&&D")});
  manager.ItemOnClick(menu.items[0]);
  EXPECT_EQ(Opt.Lang, QStringLiteral("R&D"));
  EXPECT_TRUE(manager.SetLang(nullptr, nullptr, Opt.Lang));
  EXPECT_EQ(manager.Get(QStringLiteral("hmRead"), QString()), QStringLiteral("Fetch"));
}

// A reader thread looks texts up while the operator switches languages: every answer comes
// from one whole table.
TEST_F(LanguageTest, LookupsDuringALanguageChangeSeeOneWholeTable) {
  QByteArray a = "language=A\n", b = "language=B\n";
  for (int i = 0; i < 200; ++i) {
    a += "k" + QByteArray::number(i) + "=A\n";
    b += "k" + QByteArray::number(i) + "=B\n";
  }
  writeFile(path("a.lng"), a);
  writeFile(path("b.lng"), b);
  TLanguageManager manager(dir.path());
  // A table must be loaded before the reader starts, or its first lookups would get "-" and be
  // counted as failures.
  ASSERT_TRUE(manager.SetLang(nullptr, nullptr, QStringLiteral("A")));
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!stop) {
      // A switch may fall between these two calls, so an A followed by a B is allowed. Both tables
      // hold k0 and k199, so "-" can only mean that a lookup met an empty or partly filled table.
      const QString first = manager.Get(QStringLiteral("k0"), QStringLiteral("-"));
      const QString last = manager.Get(QStringLiteral("k199"), QStringLiteral("-"));
      if (first == QLatin1String("-") || last == QLatin1String("-"))
        ++mixed;
    }
  });
  // A is loaded at the start and i = 0 picks B, so every pass changes the language.
  for (int i = 0; i < 200; ++i)
    manager.SetLang(nullptr, nullptr, i % 2 ? QStringLiteral("A") : QStringLiteral("B"));
  // Must come before join, since the reader loops until it sees the flag.
  stop = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
}

// The shipped English file names itself and translates every key the program uses.
TEST(ShippedLanguages, EnglishIsFound) {
  TLanguageManager manager(test::sourceDir() + QStringLiteral("/resources/language"));
  EXPECT_TRUE(manager.FileList().contains(QStringLiteral("English")));
  ASSERT_TRUE(manager.SetLang(nullptr, nullptr, QStringLiteral("English")));
  EXPECT_EQ(manager.Get(QStringLiteral("cnv002Stop"), QString()),
            QStringLiteral("Database upgrade to version 002 finished"));
}

// Every language key the program's sources use has its English text: a key is the literal given
// to Lang, text or Get, or a literal followed by its Russian default (the keys of the tables).
TEST(ShippedLanguages, EnglishHasATextForEveryKeyTheSourcesUse) {
  // One to six lower-case letters, then a capital: "hmRead" fits, "default" does not. The
  // parentheses capture the key without its quotes; the groups added around it below do not
  // capture, so captured(1) is the key in both patterns.
  const QString key = QStringLiteral(R"re("([a-z]{1,6}[A-Z][A-Za-z0-9_]*)")re");
  const QRegularExpression asArgument(QStringLiteral(R"re(\b(?:Lang|text|Get)\(\s*(?:QStringLiteral\()?)re") + key);
  // Finds pairs such as "hmRead", "Читать": the second literal must contain a non-ASCII character,
  // which keeps out ordinary pairs of ASCII strings.
  const QRegularExpression withDefault(
      key + QStringLiteral(R"re(\)?\s*,\s*(?:QStringLiteral\(|QLatin1String\()?"[^"\n]*[^\x{0}-\x{7F}])re"));
  TLanguageManager manager(test::sourceDir() + QStringLiteral("/resources/language"));
  ASSERT_TRUE(manager.SetLang(nullptr, nullptr, QStringLiteral("English")));
  QStringList missing;
  int found = 0;
  QDirIterator files(test::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    for (const QRegularExpression *pattern : {&asArgument, &withDefault})
      for (const QRegularExpressionMatch &match : pattern->globalMatch(source)) {
        // Counts matches, not distinct keys: a call like Get("hmRead", "Читать") fits both
        // patterns and adds two.
        ++found;
        const QString where = match.captured(1) + QStringLiteral(" (") + QFileInfo(file).fileName() + QLatin1Char(')');
        // With an empty default, an absent key and a key with an empty text both count as missing.
        // A key is reported once for each file name that uses it.
        if (manager.Get(match.captured(1), QString()).isEmpty() && !missing.contains(where))
          missing << where;
      }
  }
  // Without this lower bound, patterns that match nothing would leave `missing` empty and the test
  // would pass without checking a key.
  EXPECT_GT(found, 200) << "the patterns no longer find the sources' keys";
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

} // namespace
