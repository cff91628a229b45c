// The hierarchy editor on a real database: where added places and meters go, the level limit,
// deletes with their confirmations and the busy-meter refusal, moving, renaming, the type box and
// what Execute returns.

#include "CounterRows.h"
#include "HierarchyEdits.h"
#include "Options.h"
#include "ShowHelp.h"
#include "StoredMeter.h"
#include "TCounterEdit.h"
#include "TMeterTreeModel.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts on its own database.
// That is why the tests can compare row counts with fixed numbers.
class TCounterEditTest : public ::testing::Test {
protected:
  TCounterDB &db() { return m_temp.db(); }

  // Looks the control up by type and Qt object name, so renaming a widget or action in the dialog
  // means changing the string here too. A miss is recorded as a failure with the name and gives
  // null.
  template <typename T> T *control(TCounterEdit &dialog, const char *name) {
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
      ADD_FAILURE() << "no control " << name;
    return found;
  }
  // Runs the action's handler before returning. A handler that opens a message box therefore
  // blocks here, and whatever answers the box has to be set up before this call.
  void trigger(TCounterEdit &dialog, const char *action) { control<QAction>(dialog, action)->trigger(); }
  QTreeView *places(TCounterEdit &dialog) { return control<QTreeView>(dialog, "directTree"); }
  QTreeView *meters(TCounterEdit &dialog) { return control<QTreeView>(dialog, "schetTree"); }
  // Works on the tree's selection model by database ID. The meter list follows the focused place,
  // so a test focuses the place first and then a meter in it.
  void focus(QTreeView *tree, int64_t id) { FocusNodeByID(*tree->selectionModel(), id); }

  // Reads from the database, not from the dialog's models, so an expectation on the result shows
  // that the change was stored. A missing ID records a failure and returns the default data.
  TCounterData row(int64_t id) {
    TCounterData data;
    EXPECT_TRUE(LoadCounterRow(db(), id, data)) << "no row " << id;
    return data;
  }
  // Places and meters are both rows of COUNTER, so this counts the two together: two places and
  // one meter give 3.
  int64_t rowCount() {
    TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT COUNT(*) AS N FROM COUNTER;"));
    const int64_t n = q->FieldByName(QStringLiteral("N")).AsInt64();
    db().StopQuery();
    return n;
  }
  // Stands for the row just added as long as IDs grow with each insertion; call it before anything
  // else is added.
  int64_t newestId() {
    TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT MAX(ID) AS N FROM COUNTER;"));
    const int64_t n = q->FieldByName(QStringLiteral("N")).AsInt64();
    db().StopQuery();
    return n;
  }
  // Answers the next question as Enter would, with its default button, and tells which that was.
  static void answerNextQuestionByDefault(QString *text, QMessageBox::StandardButton *byDefault) {
    // Without a parent, the timer has to free itself, which it does once it has found a box. Both
    // pointers are written later, from the box's own event loop, so the caller's variables must
    // still exist then.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, byDefault] {
      // Until the question opens, the active modal widget is null or the editor itself. The cast
      // fails for both, and the next tick looks again.
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        poll->stop();
        poll->deleteLater();
        *text = box->text();
        *byDefault = box->standardButton(box->defaultButton());
        // The key goes to the box and not to a button, so QDialog presses whichever button is the
        // default. This is what makes the test notice a changed default.
        QTest::keyClick(box, Qt::Key_Return);
      }
    });
    poll->start(5);
  }
  // The texts of the meter list, top to bottom.
  QStringList meterTexts(TCounterEdit &dialog) {
    // The entries are the IDs written as text, not the names, so meters that share a name can
    // still be told apart.
    QStringList texts;
    QAbstractItemModel *model = meters(dialog)->model();
    for (int r = 0; r < model->rowCount(); ++r)
      texts << model->index(r, 0).data(TMeterTreeModel::IdRole).toString();
    return texts;
  }
  // Runs Execute; `during` acts in the shown dialog, then the close button is pressed.
  bool execute(TCounterEdit &dialog, int64_t &selected, int64_t meter, std::function<void()> during = {}) {
    // Queued before Execute blocks, the lambda runs from the dialog's own event loop. Capturing by
    // reference holds because Execute returns only after the dialog is closed, while these locals
    // still exist.
    QTimer::singleShot(0, &dialog, [&] {
      if (during)
        during();
      // Closes the dialog and so ends Execute; without this click the test would wait forever.
      control<QPushButton>(dialog, "Button2")->click();
    });
    // selected works both ways: it carries the place to open with and comes back as the ID of what
    // was focused at the end.
    return dialog.Execute(selected, meter);
  }

  // Dialogs are locals of the test bodies, so they are destroyed before this database is.
  test::TempDatabase m_temp;
};

TEST_F(TCounterEditTest, AddsPlacesAndMetersUnderTheFocusedPlaceOrAtTheTop) {
  TCounterEdit dialog(db());
  trigger(dialog, "AddRealCounter"); // nothing focused
  const int64_t loose = newestId();
  EXPECT_EQ(row(loose).node, 0);
  EXPECT_EQ(row(loose).ctype, ctHeatCalculator);
  trigger(dialog, "AddCounter");
  const int64_t top = newestId();
  EXPECT_EQ(row(top).node, 0);
  EXPECT_EQ(row(top).ctype, ctPlace);
  trigger(dialog, "AddCounter"); // the new place is focused
  const int64_t below = newestId();
  EXPECT_EQ(row(below).node, top);
  trigger(dialog, "AddRealCounter");
  EXPECT_EQ(row(newestId()).node, below);
  // The place added under the first one is still focused here, yet the new row must get node 0:
  // this action ignores the focus when it picks the parent.
  trigger(dialog, "AddRootCounter");
  EXPECT_EQ(row(newestId()).node, 0);

  // Opened with no place, the editor lists the meters without one.
  TCounterEdit again(db());
  int64_t selected = 0;
  QStringList listed;
  EXPECT_FALSE(execute(again, selected, 0, [&] { listed = meterTexts(again); }));
  // The other meter was added under a place, so it must not show up in this list.
  EXPECT_EQ(listed, QStringList{QString::number(loose)});
}

TEST_F(TCounterEditTest, NoPlaceIsAddedBelowTheFifthLevel) {
  std::vector<int64_t> levels;
  // Builds a single chain, each place inside the one before it; the first gets parent 0, the top.
  for (int level = 1; level <= MaxPlaceLevel; ++level)
    levels.push_back(InsertPlace(db(), QStringLiteral("level %1").arg(level), levels.empty() ? 0 : levels.back()));
  TCounterEdit dialog(db());
  focus(places(dialog), levels.back());
  const int64_t before = rowCount();
  trigger(dialog, "AddCounter");
  trigger(dialog, "AddRootCounter");
  EXPECT_EQ(rowCount(), before);
  // Index 3 is the fourth level, so a place added under it lands on the fifth, the deepest one
  // allowed. This shows that the limit itself can still be reached.
  focus(places(dialog), levels[3]);
  trigger(dialog, "AddCounter");
  EXPECT_EQ(rowCount(), before + 1);
  EXPECT_EQ(PlaceLevel(db(), newestId()), MaxPlaceLevel);
}

TEST_F(TCounterEditTest, DeletingABranchAsksFirstAndRefusesWhileAMeterInItIsBusy) {
  const int64_t site = InsertPlace(db(), QStringLiteral("site"), 0);
  const int64_t sub = InsertPlace(db(), QStringLiteral("sub"), site);
  test::StoredMeter stored(db(), sub);
  stored.store(tblDays, test::stamp(2026, 3, 1), {{"E1", 1.0}});
  const int64_t meter = stored.meter.ID;
  TCounterEdit dialog(db());
  dialog.SetBusyMeters({meter});

  QString said;
  // Queued ahead of the trigger, which does not return until the box is answered.
  test::answerNextMessageBox(QMessageBox::Ok, &said);
  trigger(dialog, "DelCounter"); // nothing focused
  EXPECT_EQ(said, QStringLiteral("Ничего не выбрано"));

  // The busy meter hangs under sub, not directly under site, so the refusal shows that the whole
  // branch is searched. The message must name both the chosen place and the meter that holds it
  // back.
  focus(places(dialog), site);
  test::answerNextMessageBox(QMessageBox::Ok, &said);
  trigger(dialog, "DelCounter");
  EXPECT_TRUE(said.contains(QStringLiteral("\"site\"")) && said.contains(QStringLiteral("\"ЗРВ-2К\"")))
      << said.toStdString();
  // Still site, sub and the meter.
  EXPECT_EQ(rowCount(), 3);
  focus(places(dialog), sub);
  focus(meters(dialog), meter);
  test::answerNextMessageBox(QMessageBox::Ok, &said);
  trigger(dialog, "DelRealCounter");
  EXPECT_TRUE(said.contains(QStringLiteral("открыт на вкладке"))) << said.toStdString();
  EXPECT_EQ(rowCount(), 3);

  dialog.SetBusyMeters({});
  focus(places(dialog), site);
  QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
  answerNextQuestionByDefault(&said, &byDefault);
  trigger(dialog, "DelCounter");
  EXPECT_EQ(byDefault, QMessageBox::No);
  // The counts leave out the chosen place: site contains one place, sub, and sub contains one
  // meter. The number of stored rows is read from the database, which still holds them because
  // Enter chose No.
  EXPECT_EQ(said, QStringLiteral("Удалить место \"site\"? Вместе с ним будут удалены вложенные места: 1, приборы: 1, "
                                 "сохранённые строки: %1.")
                      .arg(CountStoredRecords(db(), {meter})));
  EXPECT_GT(CountStoredRecords(db(), {meter}), 0);
  EXPECT_EQ(rowCount(), 3);
  test::answerNextMessageBox(QMessageBox::Yes);
  trigger(dialog, "DelCounter");
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(CountStoredRecords(db(), {meter}), 0);
  // Both lists must empty in the open dialog, without it being built again.
  EXPECT_EQ(places(dialog)->model()->rowCount(), 0);
  EXPECT_EQ(meters(dialog)->model()->rowCount(), 0);
}

// The question says what goes with the meter, and Enter alone keeps it.
TEST_F(TCounterEditTest, DeletingAMeterAsksFirstNamingItsStoredRows) {
  // Both meters have no place, so the editor lists them with nothing focused, and the one that
  // stays proves that only the chosen meter goes.
  const int64_t kept = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("1"), 0);
  test::StoredMeter stored(db(), 0);
  stored.store(tblDays, test::stamp(2026, 3, 1), {{"E1", 1.0}});
  stored.store(tblDays, test::stamp(2026, 3, 2), {{"E1", 2.0}});
  const int64_t gone = stored.meter.ID;
  const int64_t storedRows = CountStoredRecords(db(), {gone});
  // With no stored rows, the number in the question would prove nothing.
  ASSERT_GT(storedRows, 0);
  TCounterEdit dialog(db());
  focus(meters(dialog), gone);
  QString said;
  QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
  answerNextQuestionByDefault(&said, &byDefault);
  trigger(dialog, "DelRealCounter");
  EXPECT_EQ(byDefault, QMessageBox::No);
  EXPECT_EQ(said, QStringLiteral("Удалить прибор \"%1\"? Вместе с ним будут удалены сохранённые строки: %2.")
                      .arg(stored.meter.name)
                      .arg(storedRows));
  EXPECT_EQ(rowCount(), 2);
  test::answerNextMessageBox(QMessageBox::Yes);
  // No new focus call: after the refusal the same meter must still be the current one.
  trigger(dialog, "DelRealCounter");
  EXPECT_EQ(meterTexts(dialog), QStringList{QString::number(kept)});
}

TEST_F(TCounterEditTest, ExecuteReturnsTheFocusedMeterOrPlaceAndWhetherAnythingChanged) {
  const int64_t a = InsertPlace(db(), QStringLiteral("a"), 0);
  const int64_t b = InsertPlace(db(), QStringLiteral("b"), 0);
  const int64_t inA = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("1"), a);
  const int64_t inB = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("2"), b);
  // One run of the editor: what it is opened with, what is done while it is open, and the ID and
  // change flag expected back.
  struct Case {
    int64_t place, meter;
    std::function<void(TCounterEdit &)> during;
    int64_t returned;
    bool changed;
  };
  // A focused meter wins over its place, so a with inA returns inA. Moving to b drops the meter
  // focus, and b comes back. The last case adds a row, which takes the next ID, inB + 1; another
  // adding case placed before it would use that ID up.
  const Case cases[] = {
      {a, inA, {}, inA, false},
      {a, 0, {}, a, false},
      {0, 0, {}, 0, false},
      {a, inA, [&](TCounterEdit &d) { focus(places(d), b); }, b, false},
      {a, 0, [&](TCounterEdit &d) { focus(places(d), b), focus(meters(d), inB); }, inB, false},
      {a, inA, [&](TCounterEdit &d) { trigger(d, "AddRealCounter"); }, inB + 1, true},
  };
  for (const Case &c : cases) {
    TCounterEdit dialog(db());
    // A copy, because Execute overwrites it with the result.
    int64_t selected = c.place;
    const bool changed = execute(dialog, selected, c.meter, [&] {
      // The panel of the given meter comes first.
      EXPECT_EQ(dialog.focusWidget(), c.meter != 0 ? meters(dialog) : places(dialog));
      if (c.during)
        c.during(dialog);
    });
    EXPECT_EQ(changed, c.changed) << "place " << c.place << " meter " << c.meter;
    EXPECT_EQ(selected, c.returned) << "place " << c.place << " meter " << c.meter;
  }
}

TEST_F(TCounterEditTest, RememberedMeterMovesToTheFocusedPlaceAndStaysRemembered) {
  const int64_t a = InsertPlace(db(), QStringLiteral("a"), 0);
  const int64_t b = InsertPlace(db(), QStringLiteral("b"), 0);
  const int64_t c = InsertPlace(db(), QStringLiteral("c"), a);
  const int64_t meter = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("1"), a);
  TCounterEdit dialog(db());
  QAction *paste = control<QAction>(dialog, "SaveNumber");
  EXPECT_FALSE(paste->isEnabled());
  focus(places(dialog), a);
  focus(meters(dialog), meter);
  trigger(dialog, "LoadNumber");
  EXPECT_TRUE(paste->isEnabled());
  focus(places(dialog), b);
  trigger(dialog, "SaveNumber");
  EXPECT_EQ(row(meter).node, b);
  EXPECT_EQ(meterTexts(dialog), QStringList{QString::number(meter)});
  // Moves the meter a second time without LoadNumber, which works only if the first move did not
  // clear what was remembered.
  focus(places(dialog), c);
  trigger(dialog, "SaveNumber");
  EXPECT_EQ(row(meter).node, c);

  // A deleted meter is forgotten.
  focus(meters(dialog), meter);
  test::answerNextMessageBox(QMessageBox::Yes);
  trigger(dialog, "DelRealCounter");
  EXPECT_FALSE(paste->isEnabled());
}

TEST_F(TCounterEditTest, NamesAreEditedInPlaceAndOnlyANewNameCounts) {
  const int64_t place = InsertPlace(db(), QStringLiteral("b"), 0);
  // Gives the sort something to do: b comes before c, but once renamed to d it must come after.
  InsertPlace(db(), QStringLiteral("c"), 0);
  TCounterEdit dialog(db());
  int64_t selected = place;
  const auto rename = [&](const QString &name) {
    QTreeView *tree = places(dialog);
    tree->edit(tree->currentIndex());
    // While an item is being edited, Qt returns its open editor from indexWidget; null means that
    // editing did not start.
    auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
  };
  // Confirming the same name must not count as a change, although the editor was opened and Enter
  // pressed.
  EXPECT_FALSE(execute(dialog, selected, 0, [&] { rename(QStringLiteral("b")); }));
  EXPECT_TRUE(execute(dialog, selected, 0, [&] { rename(QStringLiteral("d")); }));
  EXPECT_EQ(row(place).name, QStringLiteral("d"));
  // Sorted again after the edit: c, d.
  EXPECT_EQ(places(dialog)->model()->index(1, 0).data(TMeterTreeModel::IdRole).toLongLong(), place);
}

TEST_F(TCounterEditTest, TypeBoxNamesAndTypesNewMeters) {
  // A stale value in the global, so that the next check can only pass if building the dialog sets
  // it again.
  NewCounterName = QStringLiteral("left over");
  TCounterEdit dialog(db());
  EXPECT_EQ(NewCounterName, QStringLiteral("ЗРВ-2К"));
  // Only the heat calculator is expected to take its rate from this option; the collector below
  // must get br115200 regardless.
  ZRV2Opt.BoudRate = br9600;
  auto *types = control<QComboBox>(dialog, "ctNames");
  types->setCurrentIndex(1);
  EXPECT_EQ(NewCounterName, QStringLiteral("VA-4"));
  trigger(dialog, "AddRealCounter");
  const TCounterData collector = row(newestId());
  EXPECT_EQ(collector.ctype, ctCollector);
  EXPECT_EQ(collector.boudrate, br115200);
  EXPECT_EQ(collector.name, QStringLiteral("VA-4"));
  types->setCurrentIndex(0);
  // Typing changes the text but not the chosen index, so the next meter is still a heat calculator
  // under a free name.
  types->setEditText(QStringLiteral("Котел"));
  trigger(dialog, "AddRealCounter");
  const TCounterData heat = row(newestId());
  EXPECT_EQ(heat.ctype, ctHeatCalculator);
  EXPECT_EQ(heat.boudrate, br9600);
  EXPECT_EQ(heat.name, QStringLiteral("Котел"));
  EXPECT_EQ(NewCounterName, QStringLiteral("Котел")); // outlives the dialog
}

// A place or meter the operator leaves without a name (Escape, or an emptied name) keeps the name
// it was added with, so that no row is stored nameless.
TEST_F(TCounterEditTest, APlaceOrMeterLeftUnnamedKeepsItsDefaultName) {
  const struct {
    const char *action, *tree;
    bool escape; // else the name is emptied and Enter pressed
    const char *name;
  } cases[] = {
      {"AddCounter", "directTree", true, "Новое место"},
      {"AddCounter", "directTree", false, "Новое место"},
      {"AddRealCounter", "schetTree", true, "ЗРВ-2К"},
      {"AddRealCounter", "schetTree", false, "ЗРВ-2К"},
  };
  for (const auto &c : cases) {
    const QString where = QString::fromLatin1(c.action) +
                          (c.escape ? QStringLiteral(", Escape") : QStringLiteral(", emptied"));
    TCounterEdit dialog(db());
    int64_t selected = 0;
    execute(dialog, selected, 0, [&] {
      trigger(dialog, c.action);
      QTreeView *tree = control<QTreeView>(dialog, c.tree);
      // There is no edit() call here: adding a row must itself open the name editor on it.
      auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(tree->currentIndex()));
      // A failed assertion leaves only this lambda. The helper still presses the close button, so
      // Execute returns.
      ASSERT_NE(editor, nullptr) << where.toStdString();
      if (!c.escape)
        editor->setText(QStringLiteral("  "));
      QTest::keyClick(editor, c.escape ? Qt::Key_Escape : Qt::Key_Return);
    });
    EXPECT_EQ(row(newestId()).name, QString::fromUtf8(c.name)) << where.toStdString();
  }
}

TEST_F(TCounterEditTest, AnEmptiedTypeBoxNamesNewMetersAfterTheirType) {
  TCounterEdit dialog(db());
  auto *types = control<QComboBox>(dialog, "ctNames");
  for (int type : {0, 1}) {
    types->setCurrentIndex(type);
    // Choosing an index fills in its text, so the text is emptied after that step. The index
    // stays, and the new meter falls back on that item's name.
    types->setEditText(QString());
    trigger(dialog, "AddRealCounter");
    EXPECT_EQ(row(newestId()).name, types->itemText(type));
  }
}

// Under English the type box names both kinds in English, and a new meter is named after it.
TEST_F(TCounterEditTest, TheTypeBoxSpeaksTheLanguageInUse) {
  // Created before the dialog, so that the box is filled in English, and kept as a named variable
  // so that it lasts for the whole test.
  const test::InLanguage english(QStringLiteral("English"));
  TCounterEdit dialog(db());
  auto *types = control<QComboBox>(dialog, "ctNames");
  EXPECT_EQ(types->itemText(0), QStringLiteral("ZRV-2K"));
  EXPECT_EQ(types->itemText(1), QStringLiteral("VA-4"));
  trigger(dialog, "AddRealCounter");
  EXPECT_EQ(row(newestId()).name, QStringLiteral("ZRV-2K"));
}

// The editor's trees and questions show a name that looks like markup as it is typed.
TEST_F(TCounterEditTest, NamesAreShownAsTyped) {
  const QString placeName = QStringLiteral("Дом <b>2</b> & сад");
  const QString meterName = QStringLiteral("Котёл&Сеть <i>x</i>");
  const int64_t home = InsertPlace(db(), placeName, 0);
  const int64_t heat = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("1"), home, meterName);
  // Same name as the busy meter but not busy itself, so deleting it gets as far as the question
  // instead of the refusal.
  const int64_t other = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("2"), home, meterName);
  TCounterEdit dialog(db());
  dialog.SetBusyMeters({heat});
  focus(places(dialog), home);
  // What the next message box shows of its text, read as Qt renders it, and then it is cancelled.
  const auto nextBoxShows = [&](const char *action) {
    QString shown;
    test::answerNextModal([&](QWidget *widget) {
      auto *box = qobject_cast<QMessageBox *>(widget);
      ASSERT_NE(box, nullptr);
      shown = box->text();
      // Repeats Qt's own choice: AutoText is drawn as rich text when it looks like markup. An
      // unescaped "<b>2</b>" would then read back as "2" and fail the comparison.
      if (box->textFormat() == Qt::RichText || (box->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
        QTextDocument document;
        document.setHtml(shown);
        shown = document.toPlainText();
      }
      box->reject();
    });
    trigger(dialog, action);
    return shown;
  };
  focus(meters(dialog), heat);
  const QString busyMeter = nextBoxShows("DelRealCounter");
  focus(meters(dialog), other);
  const QString deleteMeter = nextBoxShows("DelRealCounter");
  // home is still the focused place and holds the busy meter, so this gives the refusal for a
  // whole branch.
  const QString busyBranch = nextBoxShows("DelCounter");

  const struct {
    const char *where;
    QString shown, expected;
  } shownAt[] = {
      {"place tree", places(dialog)->model()->index(0, 0).data().toString(), placeName},
      {"busy meter", busyMeter,
       QStringLiteral("Прибор \"") + meterName +
           QStringLiteral("\" открыт на вкладке; закройте вкладку, чтобы удалить его.")},
      {"delete meter", deleteMeter,
       QStringLiteral("Удалить прибор \"") + meterName +
           QStringLiteral("\"? Вместе с ним будут удалены сохранённые строки: 0.")},
      {"busy branch", busyBranch,
       QStringLiteral("Место \"") + placeName + QStringLiteral("\" нельзя удалить: прибор \"") + meterName +
           QStringLiteral("\" открыт на вкладке; закройте вкладку.")},
  };
  for (const auto &place : shownAt)
    EXPECT_EQ(place.shown, place.expected) << place.where;
  // The place and both meters are still there, since each box was cancelled.
  EXPECT_EQ(rowCount(), 3);
}

TEST_F(TCounterEditTest, F1OpensTheHelpFile) {
  UrlCatcher catcher;
  // Sends file links to the catcher, so the test records the link and no outside program is
  // started.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  TCounterEdit dialog(db());
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(meters(dialog), Qt::Key_F1);
  // Unset before the assertions: a failing ASSERT leaves the test at once, and the handler would
  // go on pointing at a destroyed catcher.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), HelpFilePath());
}

// A picture of the editor over a small hierarchy, to look at.
TEST_F(TCounterEditTest, Screenshot) {
  const int64_t site = InsertPlace(db(), QStringLiteral("Котельная №1"), 0);
  InsertPlace(db(), QStringLiteral("Корпус А"), site);
  InsertPlace(db(), QStringLiteral("Склад"), 0);
  for (const char *number : {"10001", "10002", "10003"})
    InsertNewCounter(db(), ctHeatCalculator, QLatin1String(number), site);
  const int64_t collector = InsertNewCounter(db(), ctCollector, QStringLiteral("0"), site, QStringLiteral("VA-4"));
  TCounterEdit dialog(db());
  int64_t selected = site;
  QImage picture;
  execute(dialog, selected, collector, [&] {
    // Waits until the window is on screen, so that the picture is not taken too early.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    picture = dialog.grab().toImage();
  });
  // Also covers the case where the wait inside the lambda failed and nothing was grabbed.
  ASSERT_FALSE(picture.isNull());
  picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../zrv2reader-dialog-hierarchy.png"));
  // The second meter row is painted in the odd-row colour.
  QTreeView *list = meters(dialog);
  const QRect second = list->visualRect(list->model()->index(1, 0));
  // visualRect uses the viewport's coordinates while the picture covers the whole dialog, hence
  // the mapping. Four pixels in from the right edge keeps the point away from the start of the
  // row's text.
  const QPoint at = list->viewport()->mapTo(&dialog, QPoint(list->viewport()->width() - 4, second.center().y()));
  // The picture is in device pixels: at a ratio of 2, the point (100, 50) is pixel (200, 100).
  EXPECT_EQ(picture.pixelColor(at * picture.devicePixelRatio()), QColor(218, 239, 249));
}

} // namespace
