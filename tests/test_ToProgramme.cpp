// The About box: its texts, the system information program it starts and the manual page it opens.

#include "TestSupport.h"
#include "ToProgramme.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Labels are tried first, then buttons; the name must belong to one of the two.
QString textOf(const ToProgramme &box, const char *name) {
  if (auto *label = box.findChild<QLabel *>(QString::fromLatin1(name)))
    return label->text();
  return box.findChild<QPushButton *>(QString::fromLatin1(name))->text();
}

TEST(ToProgramme, ShowsTitleVersionNoticeAndButtons) {
  ToProgramme box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
  EXPECT_EQ(textOf(box, "Label1"), QStringLiteral("\"Считыватель ЗРВ-2К\". v.1.0.0.13"));
  // Only its presence is checked, so the notice can be reworded freely.
  EXPECT_FALSE(textOf(box, "Label2").isEmpty());
  EXPECT_EQ(textOf(box, "OK"), QStringLiteral("ОК"));
  EXPECT_EQ(textOf(box, "System"), QStringLiteral("О системе"));
  EXPECT_EQ(textOf(box, "Support"), QStringLiteral("Поддержка"));
}

// PATH holds only a folder of ours for the lifetime of the object.
class OwnPath {
public:
  // Members are built before this body runs, so the old PATH is already saved and the folder
  // exists when PATH is replaced.
  OwnPath() : m_saved(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit()); }
  // The body runs before the members are destroyed, so PATH is restored before the folder is
  // deleted.
  ~OwnPath() { qputenv("PATH", m_saved); }
  QString folder() const { return m_dir.path(); }

private:
  QTemporaryDir m_dir;
  QByteArray m_saved;
};

TEST(ToProgramme, SystemStartsTheFirstInformationProgramFoundAndCloses) {
  OwnPath path;
  const QString marker = path.folder() + QStringLiteral("/started");
  // The second candidate only: the search goes down the list.
  QFile program(path.folder() + QLatin1Char('/') + ToProgramme::SystemInformationCandidates().at(1));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  // The script writes its argument count to the marker. The shell is named by its full path, as
  // PATH no longer leads to it.
  program.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
  // Closed before the start: the text must be on disk, and Linux refuses to execute a file still
  // open for writing.
  program.close();
  program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

  ToProgramme box;
  box.show();
  box.findChild<QPushButton *>(QStringLiteral("System"))->click();

  EXPECT_EQ(box.result(), QDialog::Accepted);
  // The program runs as a process of its own, so its result is polled. The shell creates the
  // marker before echo fills it, hence the check on size as well.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }));
  QFile started(marker);
  ASSERT_TRUE(started.open(QIODevice::ReadOnly));
  EXPECT_EQ(started.readAll().trimmed(), QByteArray("0")); // started without arguments
}

TEST(ToProgramme, WithoutAnInformationProgramTheLogNamesWhatToInstall) {
  // The folder stays empty here, so no candidate can be found.
  OwnPath path;
  test::LogCapture log;
  ToProgramme box;
  box.findChild<QPushButton *>(QStringLiteral("System"))->click();
  // Fatal on a mismatch, because the next line reads the first entry.
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].contains(ToProgramme::SystemInformationCandidates().join(QStringLiteral(", "))));
}

TEST(ToProgramme, SupportOpensTheManualsContactSectionAndCloses) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  ToProgramme box;
  box.show();
  box.findChild<QPushButton *>(QStringLiteral("Support"))->click();
  // Removed before the first ASSERT, which would leave the test at once and destroy the catcher
  // while Qt still pointed to it.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].fragment(), QStringLiteral("contact"));
  // The page copied beside the program, in the interface language, holds the anchor.
  QFile page(catcher.urls[0].toLocalFile());
  EXPECT_TRUE(page.fileName().endsWith(QStringLiteral("/manual/ru/index.html"))) << page.fileName().toStdString();
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // The id must equal the fragment checked above, or the browser would open the page at its top.
  EXPECT_TRUE(page.readAll().contains("id=\"contact\""));
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
}

} // namespace
