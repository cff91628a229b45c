// What F1 opens: the compiled help file first, else the manual in the interface language, beside
// the program or in the installed documentation folder.

#include "ShowHelp.h"
#include "TLanguageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An installed layout: <prefix>/bin for the program, <prefix>/share/doc/zrv2/manual for the manual.
class HelpLayout : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(QDir(m_prefix.path()).mkpath(QStringLiteral("bin"))); }
  QString bin() const { return m_prefix.filePath(QStringLiteral("bin")); }
  QString place(const QString &relative) {
    const QString path = m_prefix.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return QDir::cleanPath(path);
  }

private:
  QTemporaryDir m_prefix;
};

TEST_F(HelpLayout, InstalledManualInTheRequestedLanguage) {
  const QString ru = place(QStringLiteral("share/doc/zrv2/manual/ru/index.html"));
  const QString en = place(QStringLiteral("share/doc/zrv2/manual/en/index.html"));
  EXPECT_EQ(HelpFilePath(bin(), QStringLiteral("ru")), ru);
  EXPECT_EQ(HelpFilePath(bin(), QStringLiteral("en")), en);
}

TEST_F(HelpLayout, ManualBesideTheProgramComesBeforeTheInstalledOne) {
  place(QStringLiteral("share/doc/zrv2/manual/en/index.html"));
  const QString beside = place(QStringLiteral("bin/manual/en/index.html"));
  EXPECT_EQ(HelpFilePath(bin(), QStringLiteral("en")), beside);
}

TEST_F(HelpLayout, CompiledHelpFileComesFirst) {
  place(QStringLiteral("bin/manual/ru/index.html"));
  place(QStringLiteral("share/doc/zrv2/manual/ru/index.html"));
  const QString compiled = place(QStringLiteral("bin/MeterHelp.chm"));
  EXPECT_EQ(HelpFilePath(bin(), QStringLiteral("ru")), compiled);
}

TEST(ShowHelp, TheInterfaceLanguageChoosesTheManual) {
  TLanguageManager &languages = LanguageManager();
  EXPECT_EQ(ManualLanguage(), QStringLiteral("ru")); // the built-in language
  EXPECT_TRUE(HelpFilePath().endsWith(QStringLiteral("/manual/ru/index.html")));
  ASSERT_TRUE(languages.SetLang(nullptr, nullptr, QStringLiteral("English")));
  EXPECT_EQ(ManualLanguage(), QStringLiteral("en"));
  EXPECT_TRUE(HelpFilePath().endsWith(QStringLiteral("/manual/en/index.html")));
  EXPECT_TRUE(QFile::exists(HelpFilePath())); // copied beside the program by the build
  ASSERT_TRUE(languages.SetLang(nullptr, nullptr, QStringLiteral("Русский")));
  EXPECT_EQ(ManualLanguage(), QStringLiteral("ru"));
}

} // namespace
