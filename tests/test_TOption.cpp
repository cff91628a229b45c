// The options dialog on a real database: working copies that only Apply stores, the rounding and
// limit rules, stored values the lists do not offer, the line styles written at once, and a
// screenshot of every page.

#include "LineStyles.h"
#include "Options.h"
#include "ShowHelp.h"
#include "TOption.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Looks a child up by object name and type together. If either does not match, the result is null
// and the failure names the control that was asked for.
template <typename Control> Control *control(const QWidget &parent, const char *name) {
  auto *found = parent.findChild<Control *>(QString::fromLatin1(name));
  if (!found)
    ADD_FAILURE() << "no control " << name;
  return found;
}

class OptionDialogTest : public ::testing::Test {
protected:
  OptionDialogTest() { m_dialog.SetDataBase(&db()); }
  // The options are globals shared by the whole test program, so what one test loads or applies
  // would reach the next. The number format is updated last, once Opt is back at its defaults.
  void TearDown() override {
    Opt = TOpt();
    ZRV2Opt = ZRV2ReadOpt = TZRV2Opt();
    UpdateNumberFormat();
  }

  TCounterDB &db() { return m_temp.db(); }

  // Stores options as if an earlier run had saved them.
  void storeOptions(const std::function<void()> &change) {
    // Loading first makes the stored state the base of the comparison, so what `change` alters is
    // the difference handed to SaveChangedOptions. The globals keep the new values afterwards.
    LoadOptions(db());
    const TOpt loaded = Opt;
    const TZRV2Opt loadedReading = ZRV2Opt;
    change();
    SaveChangedOptions(db(), loaded, Opt, loadedReading, ZRV2Opt);
  }

  // What the database holds now (the globals are loaded from it).
  void reload() { LoadOptions(db()); }

  // The leading :: is needed: inside the class this member hides the free function of the same
  // name.
  template <typename Control> Control *control(const char *name) { return ::control<Control>(m_dialog, name); }
  QPushButton *apply() { return control<QPushButton>("btApply"); }

  // Opens the dialog as the main window does and hands it to `steps` while it is shown.
  void execute(const std::function<void()> &steps) {
    // The answer is set up before Execute, which does not return while the dialog is open. An
    // ASSERT that fails inside `steps` leaves just that lambda, so the Close button is still
    // clicked and the test cannot hang there.
    test::answerNextModal([&](QWidget *) {
      steps();
      control<QPushButton>("btClose")->click();
    });
    m_dialog.Execute();
  }

  // Reads the database instead of the dialog's list, so a test sees what was really written.
  std::optional<TLineStyle> style(int64_t fid, int16_t ftype) { return LoadLineStyle(db(), fid, ftype); }

  // The database comes before the dialog that holds a pointer to it, and so is destroyed after it.
  test::TempDatabase m_temp;
  TOption m_dialog;
};

TEST_F(OptionDialogTest, OnlyApplyStoresTheWorkingCopyAndCloseDropsIt) {
  // Days are left out, so that ticking the box later is a real change.
  storeOptions([] { ZRV2Opt.Reads = rkCurrent | rkHours; });
  execute([&] {
    EXPECT_FALSE(control<QCheckBox>("cbReadDays")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("cbReadCurrent")->isChecked());
    // The current values are part of every choice here: the box is ticked and cannot be cleared.
    EXPECT_FALSE(control<QCheckBox>("cbReadCurrent")->isEnabled());
    EXPECT_FALSE(apply()->isEnabled());
    control<QCheckBox>("cbReadDays")->click();
    EXPECT_TRUE(apply()->isEnabled());
  });
  // Checked twice: first the global, which a dropped working copy must not have touched, then the
  // value read back from the database.
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent | rkHours);
  reload();
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent | rkHours);

  // Reopened: the box shows what is stored, and nothing changed leaves Apply off.
  execute([&] {
    EXPECT_FALSE(control<QCheckBox>("cbReadDays")->isChecked());
    EXPECT_FALSE(apply()->isEnabled());
    // Days on and hours off, so the stored set has to gain one flag and lose another in the same
    // Apply.
    control<QCheckBox>("cbReadDays")->click();
    control<QCheckBox>("cbReadHours")->click();
    apply()->click();
    EXPECT_FALSE(apply()->isEnabled());
    // Apply stores without closing the dialog, and the reading options in use take the new value
    // at once, without a reload.
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(ZRV2ReadOpt.Reads, rkCurrent | rkDays);
  });
  reload();
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent | rkDays);
  execute([&] { EXPECT_FALSE(apply()->isEnabled()); });
}

// zrv2cli changes two options while the dialog is open; the dialog's Apply stores a third and
// undoes neither, and then shows what is stored.
TEST_F(OptionDialogTest, ApplyKeepsWhatAnotherProgramStoredMeanwhile) {
  storeOptions([] {
    ZRV2Opt.Reads = rkCurrent | rkDays | rkHours;
    Opt.fTruncall = 2;
    Opt.TType = ttHour;
  });
  execute([&] {
    // The other program writes while the dialog still holds reads of current, days and hours and a
    // rounding of 2. An Apply that wrote its whole working copy would bring those values back.
    const test::ProgramRun cli = test::runProgram(
        QStringLiteral("zrv2cli"), {QStringLiteral("--database"), m_temp.settings().path, QStringLiteral("options"),
                                    QStringLiteral("reads=current"), QStringLiteral("rounding=0")});
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    control<QComboBox>("cbTime")->setCurrentText(TimeUnitLabel(ttDay));
    apply()->click();
    // After Apply the controls show what the other program stored, and that in turn does not count
    // as a change of the operator's.
    EXPECT_FALSE(control<QCheckBox>("cbReadDays")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cbReadHours")->isChecked());
    EXPECT_EQ(control<QSpinBox>("UpDown1")->value(), 0);
    EXPECT_FALSE(apply()->isEnabled());
  });
  reload();
  EXPECT_EQ(ZRV2Opt.Reads, rkCurrent);
  EXPECT_EQ(Opt.fTruncall, 0);
  EXPECT_EQ(Opt.TType, ttDay);
}

TEST_F(OptionDialogTest, RoundingStaysWithinNoughtAndTwoDecimalsAndTheTimeUnitIsStored) {
  struct Case {
    int position;
    int stored;
  };
  // Each round starts from a stored 1, so 5 and -1 are real changes that end at the limits 2 and
  // 0. The third case sets the value already there and must leave it as it is.
  for (const Case c : {Case{5, 2}, Case{-1, 0}, Case{1, 1}}) {
    storeOptions([] { Opt.fTruncall = 1; });
    m_dialog.Load();
    control<QSpinBox>("UpDown1")->setValue(c.position);
    apply()->click();
    reload();
    EXPECT_EQ(Opt.fTruncall, c.stored) << c.position;
  }
  m_dialog.Load();
  auto *time = control<QComboBox>("cbTime");
  // The test has not stored a time unit, so this is the default, the hour. The entry at index 1 is
  // the day.
  EXPECT_EQ(time->currentText(), QStringLiteral("Час"));
  time->setCurrentIndex(1);
  apply()->click();
  reload();
  EXPECT_EQ(Opt.TType, ttDay);
}

TEST_F(OptionDialogTest, LimitsTakeWholeNumbersEmptyIsNoughtAndOtherTextKeepsTheValue) {
  storeOptions([] {
    ZRV2Opt.DayLimit = 1000;
    ZRV2Opt.HourLimit = 2400;
  });
  m_dialog.Load();
  auto *day = control<QLineEdit>("daylimit");
  auto *hour = control<QLineEdit>("hourlimit");
  auto *problem = control<QLabel>("limitError");
  EXPECT_EQ(day->text(), QStringLiteral("1000"));
  EXPECT_EQ(hour->text(), QStringLiteral("2400"));

  // Blanks alone mean no limit was typed and store 0; blanks around a number are dropped, so " 77
  // " stores 77. Neither counts as a mistake.
  day->setText(QStringLiteral("  "));
  hour->setText(QStringLiteral(" 77 "));
  EXPECT_TRUE(problem->text().isEmpty());
  apply()->click();
  reload();
  EXPECT_EQ(ZRV2Opt.DayLimit, 0);
  EXPECT_EQ(ZRV2Opt.HourLimit, 77);

  // Letters, digits followed by a letter, a negative number and one of eleven digits are refused.
  // The message has to quote both the text and the 77 that stays in force.
  for (const char *text : {"abc", "12x", "-5", "99999999999"}) {
    hour->setText(QString::fromLatin1(text));
    EXPECT_TRUE(problem->text().contains(QLatin1String(text))) << text;
    EXPECT_TRUE(problem->text().contains(QLatin1String("77"))) << text;
  }
  // A good day limit next to the refused hour text: Apply stores the 5 and leaves the hours at 77,
  // so one bad field does not hold up the other.
  day->setText(QStringLiteral("5"));
  apply()->click();
  reload();
  EXPECT_EQ(ZRV2Opt.DayLimit, 5);
  EXPECT_EQ(ZRV2Opt.HourLimit, 77);
  hour->setText(QStringLiteral("78"));
  EXPECT_TRUE(problem->text().isEmpty());
}

// The after-read program and the clock tolerance: a new database starts with none and 10
// minutes; what the operator types is stored by Apply alone, and the reads take it at once.
TEST_F(OptionDialogTest, TheAfterReadProgramAndTheClockToleranceAreStoredByApply) {
  m_dialog.Load();
  auto *program = control<QLineEdit>("afterRead");
  auto *tolerance = control<QSpinBox>("clockTolerance");
  EXPECT_EQ(program->text(), QString());
  EXPECT_EQ(tolerance->value(), 10);
  EXPECT_FALSE(apply()->isEnabled());

  // The quotes, the blank in the path and the arguments must come back exactly as typed, so the
  // command is stored as one text.
  const QString command = QStringLiteral("\"/opt/my hooks/after read\" --mail operator");
  QTest::keyClicks(program, command);
  EXPECT_TRUE(apply()->isEnabled());
  tolerance->setValue(25);
  // Loads the globals from the database before Apply is clicked; the old values show that typing
  // alone has stored nothing.
  reload();
  EXPECT_EQ(ZRV2Opt.AfterRead, QString());
  EXPECT_EQ(ZRV2Opt.ClockTolerance, 10);

  apply()->click();
  // Looked at before the reload, to show that Apply itself hands the command to the reading
  // options.
  EXPECT_EQ(ZRV2ReadOpt.AfterRead, command);
  reload();
  EXPECT_EQ(ZRV2Opt.AfterRead, command);
  EXPECT_EQ(ZRV2Opt.ClockTolerance, 25);
  m_dialog.Load();
  EXPECT_EQ(program->text(), command);
  EXPECT_EQ(tolerance->value(), 25);
  EXPECT_FALSE(apply()->isEnabled());
}

TEST_F(OptionDialogTest, StoredPortValuesTheListsDoNotOfferAreShownAndKept) {
  // Three values that can be in the database without being a choice in the dialog: a special
  // speed, a handshake mode and the name of a port that is not there.
  storeOptions([] {
    ZRV2Opt.BoudRate = brCustom;
    ZRV2Opt.DTR = dtrHandshake;
    ZRV2Opt.COMPort = QStringLiteral("ttyNOWHERE9");
  });
  m_dialog.Load();
  auto *speed = control<QComboBox>("cbBoudRate");
  // The stored speed is not added to the list as an item. Nothing is selected, and the placeholder
  // shows the value's name, so the operator sees it but cannot pick it.
  EXPECT_EQ(speed->count(), 15);
  EXPECT_EQ(speed->findText(QStringLiteral("Custom")), -1);
  EXPECT_EQ(speed->currentIndex(), -1);
  EXPECT_EQ(speed->placeholderText(), QStringLiteral("Custom"));
  EXPECT_EQ(control<QComboBox>("cbDTR")->count(), 2);
  EXPECT_EQ(control<QComboBox>("cbDTR")->placeholderText(), QStringLiteral("Handshake"));
  EXPECT_EQ(control<QComboBox>("cbCOMPort")->currentText(), QStringLiteral("ttyNOWHERE9"));

  // Changes another setting to turn Apply on. The speed list still stands at index -1, and storing
  // that index would overwrite brCustom.
  control<QComboBox>("cbParity")->setCurrentIndex(prEven);
  apply()->click();
  reload();
  EXPECT_EQ(ZRV2Opt.parity, prEven);
  EXPECT_EQ(ZRV2Opt.BoudRate, brCustom);
  EXPECT_EQ(ZRV2Opt.DTR, dtrHandshake);

  // A list left with a real choice shows it as an item again.
  speed->setCurrentIndex(speed->findText(QStringLiteral("19200")));
  apply()->click();
  m_dialog.Load();
  EXPECT_EQ(speed->currentText(), QStringLiteral("19200"));
  // The placeholder has to go with the value it named, now that a listed speed is stored.
  EXPECT_TRUE(speed->placeholderText().isEmpty());
}

TEST_F(OptionDialogTest, TheLineListShowsStoredFieldsThenComputedColumnsAndWritesAtOnce) {
  m_dialog.Load();
  auto *list = control<QTreeView>("colorTree");
  QAbstractItemModel *model = list->model();
  ASSERT_GT(model->rowCount(), 2);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Параметр"));
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("E1"));
  EXPECT_EQ(model->index(4, 0).data().toString(), QStringLiteral("V1 под.к1"));
  // The computed columns follow the stored fields, by their type.
  int firstComputed = 0;
  // The row is found by its text, so the test does not depend on how many stored fields come
  // before it. The row count ends the search if the text is missing, and the check below also
  // makes sure that a row follows.
  while (firstComputed < model->rowCount() &&
         model->index(firstComputed, 0).data().toString() != QStringLiteral("E1 + E2"))
    ++firstComputed;
  ASSERT_LT(firstComputed + 1, model->rowCount());
  EXPECT_EQ(model->index(firstComputed + 1, 0).data().toString(), QStringLiteral("dE1"));
  EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("2")); // stored width 1

  // Width "3" from the width list stores 2.
  const QModelIndex width = model->index(4, 2);
  list->setCurrentIndex(width);
  list->edit(width);
  // The open cell editor is a child of the view's viewport, which is where it can be found.
  auto *widths = list->viewport()->findChild<QComboBox *>();
  ASSERT_NE(widths, nullptr);
  EXPECT_EQ(widths->count(), 5);
  widths->setCurrentIndex(widths->findText(QStringLiteral("3")));
  // Setting the index from code does not emit activated(), so the test emits it as a choice by the
  // operator would.
  emit widths->activated(widths->currentIndex());
  // The list counts widths from 1 and the database from 0, hence "3" and 2. Row 4 belongs to the
  // field with the number 16.
  EXPECT_EQ(style(16, lsStoredField)->WIDTH, 2);
  EXPECT_EQ(width.data().toString(), QStringLiteral("3"));

  // A colour chosen for the colour cell is written at once and the selection takes it.
  const QModelIndex color = model->index(4, 1);
  list->setCurrentIndex(color);
  // Set up before the double click, because the colour dialog is opened and closed while that
  // signal is being handled.
  test::answerNextModal([](QWidget *shown) {
    auto *chooser = qobject_cast<QColorDialog *>(shown);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentColor(), QColor(0x33, 0xCC, 0xB2)); // stored 11717683 = 0xB2CC33
    chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
    chooser->accept();
  });
  emit list->doubleClicked(color);
  // Red is the lowest byte of the stored number and blue the highest, so 0x12, 0x34, 0x56 becomes
  // 0x563412.
  EXPECT_EQ(style(16, lsStoredField)->COLOR, 0x563412);
  EXPECT_EQ(color.data(Qt::BackgroundRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
  // The selection is painted over the cell, so it takes the new colour too; otherwise the chosen
  // colour would be hidden while the cell is selected.
  EXPECT_EQ(list->palette().color(QPalette::Highlight), QColor(0x12, 0x34, 0x56));
  // Neither counts as a change of the options.
  EXPECT_FALSE(apply()->isEnabled());
}

TEST_F(OptionDialogTest, F1OpensTheHelpFile) {
  UrlCatcher catcher;
  // Directs file addresses to the catcher, so the test records the request instead of starting a
  // viewer.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  m_dialog.Load();
  m_dialog.show();
  m_dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
  QTest::keyClick(control<QSpinBox>("UpDown1"), Qt::Key_F1);
  // Taken back before the first assertion, which may leave the test: the catcher is a local object
  // and must not stay registered after it is gone.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), HelpFilePath());
}

TEST_F(OptionDialogTest, ScreenshotsOfThePages) {
  m_dialog.Load();
  m_dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
  auto *tree = control<QTreeWidget>("pageTree");
  // Listed in the order of the pages, two top entries and then the two children of the second, so
  // that the index of an item is also the number of its page.
  std::vector<QTreeWidgetItem *> items = {tree->topLevelItem(0), tree->topLevelItem(1), tree->topLevelItem(1)->child(0),
                                          tree->topLevelItem(1)->child(1)};
  const char *names[] = {"units", "reading", "port", "colors"};
  for (int page = 0; page < TOption::PageCount; ++page) {
    EXPECT_TRUE(items[size_t(page)]->parent() == nullptr || items[size_t(page)]->parent()->isExpanded());
    tree->setCurrentItem(items[size_t(page)]);
    EXPECT_EQ(control<QStackedWidget>("pages")->currentIndex(), page);
    // The pictures go into the directory above the one that holds the test program, one file to a
    // page, with the page's name at the end.
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(
                                 QStringLiteral("../zrv2reader-dialog-options-%1.png").arg(QLatin1String(names[page])));
    ASSERT_TRUE(m_dialog.grab().save(file));
  }
}

} // namespace
