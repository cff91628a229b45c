// The parameter list and its in-place editor on a real database: which rows a meter shows, what
// each accepted edit writes, Escape, Up/Down, a click that changes nothing, refused texts, a
// database that refuses the statement, the fixed lists, the modem list and the width list.

#include "CounterRows.h"
#include "Enumerations.h"
#include "ModemRows.h"
#include "Options.h"
#include "TMeterTreeModel.h"
#include "TOptionEditor.h"
#include "TOptionList.h"
#include "TParameterListModel.h"
#include "TestSupport.h"
#include "WidgetSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OptionEditorTest : public ::testing::Test {
protected:
  // The list is given a size and shown because the tests click into its cells and open editors
  // there, and both need a visible viewport with rows laid out.
  void SetUp() override {
    LoadOptions(db());
    m_list.SetDataBase(&db());
    m_list.resize(320, 400);
    m_list.show();
  }
  // The reading options are globals, so they go back to their defaults before the next test.
  void TearDown() override { ZRV2Opt = ZRV2ReadOpt = TZRV2Opt(); }

  TCounterDB &db() { return m_temp.db(); }
  TParameterListModel &rows() { return *m_list.Parameters(); }

  // A heat calculator on the given line, shown in the list.
  void showMeter(int16_t lineType, int64_t lineId = 0) {
    // Every call inserts a new meter, so the rounds of a loop do not see each other's edits. The
    // line is set by a statement of its own and the record is read afterwards. The model gets a
    // pointer to m_meter, which is why tests can look there for the result of an edit.
    const int64_t id = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("0"), 0);
    db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET LINETYPE=%1, LINEID=%2 WHERE ID=%3;").arg(lineType).arg(lineId).arg(id));
    LoadCounterRow(db(), id, m_meter);
    rows().SetRecord(&m_meter);
  }

  std::vector<int> kinds() {
    std::vector<int> k;
    for (const TOptionRow &row : rows().Rows())
      k.push_back(row.kind);
    return k;
  }

  // Rows are looked up by kind because their positions depend on the line kind. Column 1 holds the
  // value and column 0 the label. An index taken before the rows are built again should not be
  // reused; call this again instead.
  QModelIndex valueOf(int kind) {
    for (size_t i = 0; i < rows().Rows().size(); ++i)
      if (rows().Rows()[i].kind == kind)
        return rows().index(int(i), 1);
    ADD_FAILURE() << "no row of kind " << kind;
    return {};
  }

  // Opens the editor from code, without a click. The result is null if the cell did not open one.
  QWidget *openEditor(int kind) {
    const QModelIndex index = valueOf(kind);
    m_list.setCurrentIndex(index);
    m_list.edit(index);
    return m_list.indexWidget(index);
  }

  // Accepts with Enter and waits until the editor has delivered its text.
  void accept(QWidget *editor, const QModelIndex &index) {
    // Enter is handled through the event loop, so the text has not yet been written when keyClick
    // returns. The editor's disappearance is the sign that it has been delivered; the events run
    // after that let any work queued by the closing finish.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return m_list.indexWidget(index) == nullptr; }));
    QCoreApplication::processEvents();
  }

  // Clicks the value of a row, then the row's label, as an operator who changes nothing does.
  void clickValueAndAway(int kind) {
    // Uses real clicks, so the view's own rules decide when an editor opens and closes. Leaving by
    // the label makes the editor give up its text just as Enter would, which is the moment when an
    // unchanged value could be written by mistake.
    const QModelIndex value = valueOf(kind);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.visualRect(value).center());
    ASSERT_TRUE(test::waitUntil([&] { return m_list.indexWidget(value) != nullptr; }));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.visualRect(value.siblingAtColumn(0)).center());
    ASSERT_TRUE(test::waitUntil([&] { return m_list.indexWidget(value) == nullptr; }));
    QCoreApplication::processEvents();
  }

  QString column(const char *name) {
    // Asks the database and not the record, so an edit that reached only memory is noticed. The
    // text is copied out before the query is stopped. It comes back trimmed, so a blank column
    // equals an empty one.
    TIBSQL *q = db().SelectIBQuery(
        QStringLiteral("SELECT %1 FROM COUNTER WHERE ID=%2;").arg(QLatin1String(name)).arg(m_meter.ID));
    const QString value = q->Field(0).AsTrimString();
    db().StopQuery();
    return value;
  }

  test::TempDatabase m_temp;
  // Collects what is logged during a test: the refused edits are looked up here, and an unchanged
  // number of lines shows that nothing was refused.
  test::LogCapture m_log;
  TOptionList m_list;
  TCounterData m_meter;
};

TEST_F(OptionEditorTest, EachAcceptedEditWritesItsColumnAtOnce) {
  // What is typed and what is stored can differ: a port loses its "/dev/", parity becomes its
  // number (prEven is 2) and a speed the number of its enum value. The two ports with a common
  // beginning make sure that the whole name is kept.
  struct Case {
    int16_t line;
    int kind;
    QString typed; // typed into the field, or the item chosen in a list
    const char *column;
    QString stored;
  } cases[] = {
      {ltRS232, orNumber, QStringLiteral("123456789012"), "NUMBER", QStringLiteral("123456789012")},
      {ltRS232, orAddress, QStringLiteral("17"), "ADDRESS", QStringLiteral("17")},
      {ltRS232, orCOMPort, QStringLiteral("/dev/ttyUSB7"), "COMPORT", QStringLiteral("ttyUSB7")},
      {ltRS232, orCOMPort, QStringLiteral("/dev/ttyUSB10"), "COMPORT", QStringLiteral("ttyUSB10")},
      {ltRS232, orParity, SerialSettingLabel(TSerialSetting::Parity, prEven), "PARITY", QStringLiteral("2")},
      {ltRS232, orBoudRate, QStringLiteral("9600"), "BOUDRATE", QString::number(br9600)},
      {ltRS232, orDTR, SerialSettingLabel(TSerialSetting::DTR, dtrEnable), "DTR", QStringLiteral("1")},
      {ltModem, orPhone, QStringLiteral("84951234567"), "PHONE", QStringLiteral("84951234567")},
      {ltTCPIP, orTCPIP, QStringLiteral("10.0.0.5"), "IP4ADRES", QStringLiteral("10.0.0.5")},
      {ltTCPIP, orTCPIPPort, QStringLiteral("502"), "IP4PORT", QStringLiteral("502")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.column);
    showMeter(c.line);
    QWidget *editor = openEditor(c.kind);
    ASSERT_NE(editor, nullptr);
    // The kind of row decides which editor opens: a text field is cleared and typed into, a list
    // is given a choice.
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
      edit->clear();
      QTest::keyClicks(edit, c.typed);
    } else {
      auto *list = qobject_cast<QComboBox *>(editor);
      ASSERT_NE(list, nullptr);
      // A port that is not plugged in is missing from the list, so its name is entered as free
      // text. The same path would do nothing useful for a list that takes choices only, which is
      // why the item is looked for first.
      const int item = list->findText(c.typed);
      if (item >= 0)
        list->setCurrentIndex(item);
      else
        list->setEditText(c.typed);
    }
    accept(editor, valueOf(c.kind));
    EXPECT_EQ(column(c.column), c.stored);
    // Shown as it was typed, so the port has its "/dev/" again although the column holds the bare
    // name.
    EXPECT_EQ(valueOf(c.kind).data().toString(), c.typed);
  }
}

TEST_F(OptionEditorTest, ChangingTheLineKindBuildsTheRowsAgain) {
  showMeter(ltRS232);
  EXPECT_EQ(kinds(), (std::vector<int>{orLineType, orCOMPort, orNumber, orAddress, orParity, orDataBits, orStopBits,
                                       orBoudRate, orDTR, orRTS, orSecondary, orAnswerTimeout, orEcho}));
  auto *list = qobject_cast<QComboBox *>(openEditor(orLineType));
  ASSERT_NE(list, nullptr);
  // Changing the index selects the item; the Enter in accept() then closes the editor and stores
  // it.
  list->setCurrentIndex(list->findText(LineTypeLabel(ltTCPIP)));
  accept(list, valueOf(orLineType));

  // The rows are built again after the editor has gone, so the test waits for the new count: 13
  // rows for a serial line become 8 for TCP/IP.
  EXPECT_TRUE(test::waitUntil([&] { return kinds().size() == 8; }));
  EXPECT_EQ(kinds(), (std::vector<int>{orLineType, orTCPIP, orTCPIPPort, orNumber, orAddress, orSecondary,
                                       orAnswerTimeout, orEcho}));
  EXPECT_EQ(column("LINETYPE"), QStringLiteral("3"));
  // The view's model must agree with the parameter rows, or the view would go on showing rows that
  // no longer exist.
  EXPECT_EQ(m_list.model()->rowCount(), 8);
}

TEST_F(OptionEditorTest, EscapeLeavesValueAndDatabaseAlone) {
  showMeter(ltRS232);
  auto *edit = qobject_cast<QLineEdit *>(openEditor(orAddress));
  ASSERT_NE(edit, nullptr);
  // Typed but not accepted. A new meter has address 1, and that has to remain both in the cell and
  // in the column.
  QTest::keyClicks(edit, QStringLiteral("99"));
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::processEvents();

  EXPECT_EQ(m_list.indexWidget(valueOf(orAddress)), nullptr);
  EXPECT_EQ(valueOf(orAddress).data().toString(), QStringLiteral("1"));
  EXPECT_EQ(column("ADDRESS"), QStringLiteral("1"));
}

// A heat calculator a dump brought in has no line; neither it nor a serial number longer than the
// record holds may change because the operator clicked a value and went on.
TEST_F(OptionEditorTest, AClickThatChangesNothingWritesNothing) {
  showMeter(0);
  // Written past the record on purpose, so the meter is read and shown again below. The number has
  // 12 digits, more than the record keeps; writing it back from the record would cut it short.
  db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET COMPORT='', NUMBER='123456789012' WHERE ID=%1;").arg(m_meter.ID));
  LoadCounterRow(db(), m_meter.ID, m_meter);
  rows().SetRecord(&m_meter);
  EXPECT_EQ(valueOf(orLineType).data().toString(), QString()) << "no line kind is shown as none";
  const struct {
    int kind;
    const char *column;
    QString stored;
  } cases[] = {
      {orLineType, "LINETYPE", QStringLiteral("0")},
      {orCOMPort, "COMPORT", QString()},
      {orNumber, "NUMBER", QStringLiteral("123456789012")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    // Taken before the click, so the test compares with what the operator saw, whatever the row
    // shows for an empty or missing value.
    const QString shown = valueOf(c.kind).data().toString();
    clickValueAndAway(c.kind);
    EXPECT_EQ(column(c.column), c.stored);
    EXPECT_EQ(valueOf(c.kind).data().toString(), shown);
  }
  EXPECT_EQ(m_meter.LineType, 0);
  // An empty log rules out the other way to leave the column alone: an attempt to write that was
  // refused.
  EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(QLatin1Char('\n')).toStdString();

  // A choice is still the operator's: the line-less meter becomes a serial one.
  auto *line = qobject_cast<QComboBox *>(openEditor(orLineType));
  ASSERT_NE(line, nullptr);
  // No entry is selected for a meter without a line. If the first one were, closing the list would
  // store it as though it had been chosen.
  EXPECT_EQ(line->currentIndex(), -1);
  line->setCurrentIndex(line->findText(LineTypeLabel(ltRS232)));
  accept(line, valueOf(orLineType));
  EXPECT_EQ(column("LINETYPE"), QString::number(ltRS232));
}

// A statement the database refuses (here a trigger) is logged with the meter and the field, and
// the editor closes on the stored value, the record unchanged.
TEST_F(OptionEditorTest, ADatabaseErrorClosesTheEditorOnTheStoredValue) {
  // Gives the modem list a real entry to choose, so that the last case has a statement for the
  // database to refuse.
  InsertModem(db(), QStringLiteral("GSM"));
  struct Case {
    int16_t line;
    int kind;
    QString typed;
    const char *column;
  } cases[] = {
      {ltRS232, orAddress, QStringLiteral("17"), "ADDRESS"},
      {ltRS232, orParity, SerialSettingLabel(TSerialSetting::Parity, prEven), "PARITY"},
      {ltRS232, orLineType, LineTypeLabel(ltTCPIP), "LINETYPE"},
      {ltModem, orLineID, QStringLiteral("GSM"), "LINEID"},
  };
  // The exception's text is what the log must contain later. The trigger is created inactive,
  // since each round first needs an update of its own to succeed.
  db().UpdateIBQuery(QStringLiteral("CREATE EXCEPTION COUNTER_LOCKED 'COUNTER is locked'"));
  db().UpdateIBQuery(QStringLiteral("CREATE TRIGGER COUNTER_LOCKED_UPDATE FOR COUNTER INACTIVE BEFORE UPDATE AS "
                                    "BEGIN EXCEPTION COUNTER_LOCKED; END"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.column);
    // showMeter updates the new meter's line, so the trigger has to be off while it runs and is
    // turned on right after it. From then on the next update of COUNTER, the one from the editor,
    // fails.
    db().UpdateIBQuery(QStringLiteral("ALTER TRIGGER COUNTER_LOCKED_UPDATE INACTIVE"));
    showMeter(c.line);
    db().UpdateIBQuery(QStringLiteral("ALTER TRIGGER COUNTER_LOCKED_UPDATE ACTIVE"));
    // A copy of the record, because the model works on m_meter itself and a failed edit could
    // leave the new value there.
    const TCounterData before = m_meter;
    const QString stored = column(c.column);
    const QString shown = valueOf(c.kind).data().toString();
    QWidget *editor = openEditor(c.kind);
    ASSERT_NE(editor, nullptr);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
      edit->clear();
      QTest::keyClicks(edit, c.typed);
      QTest::keyClick(edit, Qt::Key_Return);
    } else {
      auto *list = qobject_cast<QComboBox *>(editor);
      ASSERT_NE(list, nullptr);
      // Chosen in the open list: stored at once, the modem's before the list closes.
      list->showPopup();
      ASSERT_TRUE(test::waitUntil([&] { return list->view()->isVisible(); }));
      // The choice is made in the open list's own view and confirmed with Enter, as an operator
      // would do it. This takes another path than setting the index of a closed list.
      list->view()->setCurrentIndex(list->model()->index(list->findText(c.typed), 0));
      QTest::keyClick(list->view(), Qt::Key_Return);
    }
    // The editor has to close although its statement failed; left open, it would go on showing a
    // value that is not stored.
    EXPECT_TRUE(test::waitUntil([&] { return m_list.indexWidget(valueOf(c.kind)) == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(column(c.column), stored);
    EXPECT_EQ(valueOf(c.kind).data().toString(), shown);
    // All four fields are compared in each round, so a failed edit may not disturb a field that
    // belongs to another case either.
    EXPECT_EQ(m_meter.address, before.address);
    EXPECT_EQ(m_meter.parity, before.parity);
    EXPECT_EQ(m_meter.LineType, before.LineType);
    EXPECT_EQ(m_meter.LineID, before.LineID);
    ASSERT_FALSE(m_log.lines().isEmpty());
    const QString logged = m_log.lines().last();
    // The line begins with the meter's text, a comma, the row's label and a colon; the database's
    // own message follows somewhere after that.
    EXPECT_TRUE(logged.startsWith(CounterNodeText(m_meter) + QStringLiteral(", ") + OptionRowLabel(c.kind) +
                                  QStringLiteral(": ")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("COUNTER is locked"))) << logged.toStdString();
  }
}

TEST_F(OptionEditorTest, UpAndDownAcceptAndMoveToTheNeighbouringRow) {
  showMeter(ltRS232);
  // Taken before the edit, as the starting point for the move: from the address in row 3 to the
  // parity in row 4.
  const QModelIndex address = valueOf(orAddress);
  auto *edit = qobject_cast<QLineEdit *>(openEditor(orAddress));
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("5"));
  QTest::keyClick(edit, Qt::Key_Down);
  QCoreApplication::processEvents();

  // The arrow key does two things and both are checked: the 5 is stored, as with Enter, and the
  // next row becomes the current one.
  EXPECT_EQ(column("ADDRESS"), QStringLiteral("5"));
  EXPECT_EQ(m_list.currentIndex().row(), address.row() + 1);
}

TEST_F(OptionEditorTest, TextsThatDoNotFitTheMeterAreRefusedAndLogged) {
  // Most of these lie just past a limit: "ttyUSB0123456" is 13 characters even without "/dev/",
  // where 12 fit, the number has 21 digits against 20, and the last part of the address is 256.
  // The expected reason shows that the right check refused the text.
  struct Case {
    int16_t line;
    int kind;
    QString typed;
    const char *column;
    QString reason;
  } cases[] = {
      {ltRS232, orAddress, QStringLiteral("abc"), "ADDRESS", QStringLiteral("не является целым десятичным числом")},
      {ltRS232, orAddress, QStringLiteral("300"), "ADDRESS", QStringLiteral("вне диапазона 0–255")},
      {ltTCPIP, orTCPIPPort, QStringLiteral("70000"), "IP4PORT", QStringLiteral("вне диапазона 0–65535")},
      {ltTCPIP, orTCPIP, QStringLiteral("10.0.0.256"), "IP4ADRES", QStringLiteral("не является адресом IPv4")},
      {ltRS232, orCOMPort, QStringLiteral("/dev/ttyUSB0123456"), "COMPORT", QStringLiteral("длиннее 12 символов")},
      {ltRS232, orNumber, QStringLiteral("123456789012345678901"), "NUMBER", QStringLiteral("длиннее 20 символов")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    showMeter(c.line);
    const QString before = column(c.column);
    const QString shownBefore = valueOf(c.kind).data().toString();
    QWidget *editor = openEditor(c.kind);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
      edit->clear();
      QTest::keyClicks(edit, c.typed);
    } else {
      auto *list = qobject_cast<QComboBox *>(editor);
      ASSERT_NE(list, nullptr);
      list->setEditText(c.typed);
    }
    // A refused text closes the editor as an accepted one does, so the same wait serves here.
    accept(editor, valueOf(c.kind));
    EXPECT_EQ(column(c.column), before);
    EXPECT_EQ(valueOf(c.kind).data().toString(), shownBefore); // the stored value again
    ASSERT_FALSE(m_log.lines().isEmpty());
    // The last line is the one for this round, as the log goes on growing through all the cases.
    EXPECT_TRUE(m_log.lines().last().contains(c.reason)) << m_log.lines().last().toStdString();
  }
}

TEST_F(OptionEditorTest, TheModemListWritesEachChoiceBeforeItCloses) {
  // The names are out of alphabetical order on purpose of no sort: the list below is expected in
  // the order in which the modems were added, after the entry for none.
  const int64_t first = InsertModem(db(), QStringLiteral("Первый"));
  const int64_t second = InsertModem(db(), QStringLiteral("Второй"));
  // A modem that no longer exists: the row shows "none", and opening the list must not store that.
  showMeter(ltModem, 99);
  auto *list = qobject_cast<QComboBox *>(openEditor(orLineID));
  ASSERT_NE(list, nullptr);
  // Opening the list selects "none" because modem 99 is not in it, and that selection must not be
  // taken for a choice.
  EXPECT_EQ(column("LINEID"), QStringLiteral("99"));
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Отсутствует"));

  // Here a change of the index is written at once, with no Enter and no closing. The record
  // follows the column, and going back to the first entry stores 0, the number for no modem.
  list->setCurrentIndex(2);
  EXPECT_EQ(column("LINEID"), QString::number(second));
  EXPECT_EQ(m_meter.LineID, second);
  list->setCurrentIndex(1);
  EXPECT_EQ(column("LINEID"), QString::number(first));
  list->setCurrentIndex(0);
  EXPECT_EQ(column("LINEID"), QStringLiteral("0"));
  EXPECT_NE(m_list.indexWidget(valueOf(orLineID)), nullptr); // the list is still open

  // Closing the list after the last choice must not write anything different from what is already
  // stored.
  accept(list, valueOf(orLineID));
  EXPECT_EQ(column("LINEID"), QStringLiteral("0"));
  EXPECT_EQ(valueOf(orLineID).data().toString(), QStringLiteral("Отсутствует"));
}

// Every list but the port's holds all the values its setting can take: it takes no typed text,
// shows the stored value by its name, and a choice from its open list is written at once.
TEST_F(OptionEditorTest, TheFixedListsOfferTheirChoicesOnly) {
  // The expected entries in their order. DTR and RTS are listed with two choices each, off and on,
  // and the modem list has just its entry for none, since this test adds no modem.
  struct Case {
    int16_t line;
    int kind;
    QStringList choices;
  } cases[] = {
      {ltRS232, orLineType, {LineTypeLabel(ltRS232), LineTypeLabel(ltModem), LineTypeLabel(ltTCPIP)}},
      {ltRS232, orParity, OptionRowChoices(orParity)},
      {ltRS232, orDataBits, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}},
      {ltRS232, orStopBits, OptionRowChoices(orStopBits)},
      {ltRS232, orBoudRate, OptionRowChoices(orBoudRate)},
      {ltRS232,
       orDTR,
       {SerialSettingLabel(TSerialSetting::DTR, dtrDisable), SerialSettingLabel(TSerialSetting::DTR, dtrEnable)}},
      {ltRS232,
       orRTS,
       {SerialSettingLabel(TSerialSetting::RTS, rtsDisable), SerialSettingLabel(TSerialSetting::RTS, rtsEnable)}},
      {ltModem, orLineID, {QStringLiteral("Отсутствует")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.kind));
    showMeter(c.line);
    const QString shown = valueOf(c.kind).data().toString();
    auto *list = qobject_cast<QComboBox *>(openEditor(c.kind));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
      items << list->itemText(i);
    EXPECT_EQ(items, c.choices);
    // The list opens on the stored value, under the same name the row showed before.
    EXPECT_EQ(list->currentText(), shown);
    // Leaves the list without a choice before the next meter replaces the rows.
    QTest::keyClick(list, Qt::Key_Escape);
  }
  showMeter(ltRS232);
  auto *port = qobject_cast<QComboBox *>(openEditor(orCOMPort));
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->isEditable()); // a port not plugged in now can still be named
  QTest::keyClick(port, Qt::Key_Escape);

  // The operator picks TCP/IP from the open list: written and the rows built again without Enter.
  auto *line = qobject_cast<QComboBox *>(openEditor(orLineType));
  ASSERT_NE(line, nullptr);
  line->showPopup();
  ASSERT_TRUE(test::waitUntil([&] { return line->view()->isVisible(); }));
  // Entry 2 is TCP/IP, after the serial line and the modem.
  line->view()->setCurrentIndex(line->model()->index(2, 0));
  QTest::keyClick(line->view(), Qt::Key_Return);
  // Checked without waiting, since the value is stored while the key press is handled; the new
  // rows come later and are waited for.
  EXPECT_EQ(column("LINETYPE"), QString::number(ltTCPIP));
  EXPECT_TRUE(test::waitUntil([&] { return kinds().size() == 8; }));
  EXPECT_EQ(valueOf(orLineType).data().toString(), LineTypeLabel(ltTCPIP));
}

// A stored value the list does not offer is shown by its name, and leaving the list without a
// choice keeps it: nothing is written, not even a default.
TEST_F(OptionEditorTest, AStoredValueTheListDoesNotOfferStaysUntilAChoiceIsMade) {
  showMeter(ltRS232);
  // Stored by a statement because the list does not offer this value. The record is then read
  // again, or the row would still show the old one.
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET DTR=%1 WHERE ID=%2;").arg(int(dtrHandshake)).arg(m_meter.ID));
  LoadCounterRow(db(), m_meter.ID, m_meter);
  rows().SetRecord(&m_meter);
  const QString handshake = SerialSettingLabel(TSerialSetting::DTR, dtrHandshake);
  ASSERT_EQ(valueOf(orDTR).data().toString(), handshake);

  auto *list = qobject_cast<QComboBox *>(openEditor(orDTR));
  ASSERT_NE(list, nullptr);
  // Index -1 with the name as placeholder lets the operator see the stored value without having it
  // among the choices.
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(list->placeholderText(), handshake);
  // Counted before Enter, so that the comparison below also shows that no write was tried and
  // refused.
  const int logged = int(m_log.lines().size());
  accept(list, valueOf(orDTR));
  EXPECT_EQ(column("DTR"), QString::number(dtrHandshake));
  EXPECT_EQ(m_meter.dtr, dtrHandshake);
  EXPECT_EQ(valueOf(orDTR).data().toString(), handshake);
  EXPECT_EQ(m_log.lines().size(), logged);

  // The first list went away with its editor, so a new one is opened for the real choice. Entry 1
  // is dtrEnable.
  list = qobject_cast<QComboBox *>(openEditor(orDTR));
  ASSERT_NE(list, nullptr);
  list->setCurrentIndex(1);
  accept(list, valueOf(orDTR));
  EXPECT_EQ(column("DTR"), QString::number(dtrEnable));
}

// Uses the editor on a plain table without a meter or a database, which shows that it takes all it
// needs for a width list from two roles of the cell: the kind of row and the width.
TEST(OptionEditorWidthList, OffersFiveWidthsWithTheRowsWidthChosen) {
  QStandardItemModel model(1, 2);
  model.setData(model.index(0, 1), int(orLineColor), TOptionEditor::KindRole);
  model.setData(model.index(0, 1), 3, TOptionEditor::WidthRole);
  QTableView view;
  view.setModel(&model);
  auto *editor = new TOptionEditor(&view);
  view.setItemDelegate(editor);
  view.show();

  view.edit(model.index(0, 1));
  auto *list = qobject_cast<QComboBox *>(view.indexWidget(model.index(0, 1)));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isEditable());
  EXPECT_EQ(list->count(), 5);
  // The width role holds the position in the list directly, so a 3 selects entry 3, the fourth of
  // the five.
  EXPECT_EQ(list->currentIndex(), 3);
  list->setCurrentIndex(1);
  // The signal makes the view ask its delegate to put the list's choice into the model, which is
  // what happens when an editor is accepted. The list itself stays open.
  emit editor->commitData(list);
  EXPECT_EQ(model.data(model.index(0, 1), TOptionEditor::WidthRole).toInt(), 1);

  // Wider lines have more ink.
  const auto ink = [](int index) {
    const QImage image = TOptionEditor::LineWidthPicture(index).toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        dark += qAlpha(image.pixel(x, y)) > 128;
    return dark;
  };
  // Compares the thinnest with the widest, which leaves room for neighbouring widths that differ
  // little.
  EXPECT_LT(ink(0), ink(4));
}

} // namespace
