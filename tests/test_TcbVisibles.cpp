// The column visibility dialog on real widgets: where the boxes sit and how high the dialog is,
// the current values' missing TRUN2 box, captions, and flags changed by clicks alone.

#include "ColumnModel.h"
#include "ShowHelp.h"
#include "TcbVisibles.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A list of stored fields by catalogue index, all visible, with volume unit codes.
TFieldInfoCollection fieldsOf(const std::vector<int> &indexes) {
  // Each number in indexes is a position in FieldCatalogue and has to lie inside it, since nothing
  // here checks the range. The order and length of indexes decide the list's own positions, which
  // the box names follow.
  TFieldInfoCollection list;
  for (int k : indexes) {
    TFieldInfo &item = list.Add();
    item.fType = FieldCatalogue[size_t(k)].mask;
    item.FName = QString::fromLatin1(FieldCatalogue[size_t(k)].column.data());
    // Counted from one by catalogue index, not by place in the list: index 36 gets 37 even when it
    // is the sixth field added.
    item.FNum = uint8_t(k + 1);
    item.FRazr = 20;
  }
  return list;
}

// A count of 3 gives 0, 1, 2; zero gives an empty list.
std::vector<int> firstFields(int count) {
  std::vector<int> indexes;
  for (int k = 0; k < count; ++k)
    indexes.push_back(k);
  return indexes;
}

// The number in a box's name is the field's position in the loaded list. The result is null where
// the dialog made no box, which the current values test relies on.
QCheckBox *box(const TcbVisibles &dialog, int index) {
  return dialog.findChild<QCheckBox *>(QStringLiteral("cb%1").arg(index));
}

// The column's full title: the caption, or the tip where the caption had to be shortened.
QString titleOf(const TcbVisibles &dialog, int index) {
  QCheckBox *b = box(dialog, index);
  if (!b) {
    // ADD_FAILURE lets the test run on, so an empty title is returned rather than reading through
    // a null box.
    ADD_FAILURE() << "no box " << index;
    return {};
  }
  return b->toolTip().isEmpty() ? b->text() : b->toolTip();
}

QPoint placeOf(const TcbVisibles &dialog, int index) {
  QCheckBox *b = box(dialog, index);
  if (!b) {
    ADD_FAILURE() << "no box " << index;
    return {};
  }
  // Mapped to the dialog's own coordinates, so the result holds even if the box sits inside
  // another container.
  return b->mapTo(&dialog, QPoint(0, 0));
}

TEST(TcbVisibles, TenBoxesMakeARowAndTheHeightFollowsTheColumnCount) {
  struct Case {
    int columns;
    int height;
    QPoint lastBox;
  };
  // The expected places follow x = 70 * (index % 10) and y = 5 + 20 * (index / 10): with 23
  // columns the last index is 22, giving 140 and 45. The heights step at whole tens of columns, so
  // 10 and 11 share 100 although 11 already needs a second row.
  for (const Case &c :
       {Case{10, 100, {630, 5}}, Case{11, 100, {0, 25}}, Case{20, 130, {630, 25}}, Case{23, 130, {140, 45}}}) {
    TFieldInfoCollection list = fieldsOf(firstFields(c.columns));
    TcbVisibles dialog;
    // Set before Load, because the table type decides which boxes are made.
    dialog.FTType = tblDays;
    dialog.Load(list);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(700, c.height)) << c.columns;
    EXPECT_EQ(dialog.minimumWidth(), 700);
    EXPECT_EQ(dialog.maximumWidth(), 700);
    EXPECT_EQ(placeOf(dialog, 0), QPoint(0, 5)) << c.columns;
    EXPECT_EQ(placeOf(dialog, c.columns - 1), c.lastBox) << c.columns;
    EXPECT_EQ(box(dialog, c.columns - 1)->size(), QSize(70, 20));
    // The button stays inside the dialog below the last row.
    const QRect close = dialog.findChild<QPushButton *>(QStringLiteral("btClose"))->geometry();
    // Twenty is the height of a box, so this is the lower edge of the last row.
    EXPECT_GE(close.top(), c.lastBox.y() + 20) << c.columns;
    EXPECT_LE(close.bottom(), dialog.height()) << c.columns;
  }
}

TEST(TcbVisibles, CurrentValuesHaveNoTrun2BoxAndTheOthersKeepTheirPlaces) {
  // DT, E1, TRUN, TRUN1, TRUN2, TSUM1, ... : TRUN2 at index 4.
  TFieldInfoCollection list = fieldsOf({0, 1, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42});
  TcbVisibles current;
  current.Load(list);
  // Index 4 leaves a gap instead of closing up: field 5 stays at 5 * 70 = 350 and field 11 opens
  // the second column of the next row. Twelve fields therefore give eleven boxes.
  EXPECT_EQ(box(current, 4), nullptr);
  EXPECT_EQ(placeOf(current, 3), QPoint(210, 5));
  EXPECT_EQ(placeOf(current, 5), QPoint(350, 5));
  EXPECT_EQ(placeOf(current, 11), QPoint(70, 25));
  EXPECT_EQ(current.findChildren<QCheckBox *>().size(), 11);

  // The same list in a dialog for days shows that the table type, not the field itself, removes
  // the box.
  TcbVisibles days;
  days.FTType = tblDays;
  days.Load(list);
  ASSERT_NE(box(days, 4), nullptr);
  EXPECT_EQ(titleOf(days, 4), QStringLiteral("H2 Вр.к2"));
}

TEST(TcbVisibles, CaptionsNameVolumesAndMassesByTheirOwnUnitWithoutTheUnitAndFitTheirBox) {
  // DT, V1, V2, E1, TSUM1 (the longest title).
  TFieldInfoCollection list = fieldsOf({0, 4, 5, 1, 36});
  // These are positions in the list, not catalogue indexes. V1 keeps code 20, so one dialog must
  // name a volume and a mass side by side.
  list[2].FRazr = 28; // V2 counts mass
  list[3].FRazr = 0;  // energy
  TcbVisibles dialog;
  dialog.FTType = tblDays;
  dialog.Load(list);
  EXPECT_EQ(titleOf(dialog, 0), QStringLiteral("ДАТА"));
  EXPECT_EQ(titleOf(dialog, 1), QStringLiteral("V1 под.к1"));
  EXPECT_EQ(titleOf(dialog, 2), QStringLiteral("M2 обр.к1"));
  EXPECT_EQ(titleOf(dialog, 3), QStringLiteral("E1"));
  EXPECT_EQ(titleOf(dialog, 4), QStringLiteral("H4 Вр.неиспр.к1"));
  // A caption wider than its box would run under the next box.
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_LE(box(dialog, i)->sizeHint().width(), TcbVisibles::BoxWidth) << titleOf(dialog, i).toStdString();
}

TEST(TcbVisibles, EachClickSetsItsFlagAtOnceAndClosingAloneChangesNothing) {
  TFieldInfoCollection list = fieldsOf(firstFields(12));
  // One field starts hidden, so both directions of a click are covered.
  list[7].FVisible = 0;
  TcbVisibles dialog;
  dialog.FTType = tblDays;
  EXPECT_TRUE(dialog.isModal());

  std::vector<int> seen;
  // Set up before Execute, as the clicks have to happen while the dialog is open. The cast below
  // relies on the next modal widget being this dialog.
  test::answerNextModal([&](QWidget *shown) {
    auto *open = static_cast<TcbVisibles *>(shown);
    EXPECT_FALSE(box(*open, 7)->isChecked());
    box(*open, 2)->click();
    // Read inside the callback: a flag written only on closing would still hold its old value
    // here. Field 2 goes 1, 0, 1 and field 7 goes 0, 1, which leaves every flag at 1 afterwards.
    seen.push_back(list[2].FVisible);
    box(*open, 7)->click();
    seen.push_back(list[7].FVisible);
    box(*open, 2)->click();
    seen.push_back(list[2].FVisible);
    open->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
  });
  dialog.Execute(list);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1}));
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_EQ(list[i].FVisible, 1) << i;

  // The same dialog object runs again with one flag changed outside it, so boxes left over from
  // the first run must not be written back.
  list[5].FVisible = 0;
  test::answerNextModal([](QWidget *shown) { shown->findChild<QPushButton *>(QStringLiteral("btClose"))->click(); });
  dialog.Execute(list);
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_EQ(list[i].FVisible, i == 5 ? 0 : 1) << i;
}

TEST(TcbVisibles, F1OpensTheHelpFile) {
  UrlCatcher catcher;
  // File links go to the catcher instead of the desktop's viewer.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  TFieldInfoCollection list = fieldsOf(firstFields(3));
  TcbVisibles dialog;
  dialog.Load(list);
  dialog.show();
  dialog.activateWindow();
  // The window system activates a window in its own time, so the key waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // Sent to a check box, not to the dialog, so help has to work while a child has the key.
  QTest::keyClick(box(dialog, 1), Qt::Key_F1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), HelpFilePath());
}

} // namespace
