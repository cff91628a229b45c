// The modem manager on real widgets over a real database: settings written as they change,
// adding and deleting modems, and a command set sent to the simulated modem.

#include "CounterRows.h"
#include "ModemRows.h"
#include "Options.h"
#include "ShowHelp.h"
#include "SimProcess.h"
#include "TcModem.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the modem manager dialog through its named child widgets and checks the outcome in the
// database, in the reply window or in the simulated modem's log. Tests insert rows with
// addModem(), then call open() to hand the database to the dialog and load it. After that they act
// on controls as a user would, and stored() reads the rows back, so a setting counts as saved only
// once it is in the database. The global ZRV2Opt is shared with the dialog's add action, so it is
// set before each test and reset after it.
class TcModemTest : public ::testing::Test {
protected:
  void SetUp() override {
    ZRV2Opt.BoudRate = br57600;
    ZRV2Opt.COMPort = QStringLiteral("ttyS3");
  }
  // Back to defaults, because ZRV2Opt is global and would carry this port and speed into later
  // tests.
  void TearDown() override { ZRV2Opt = TZRV2Opt(); }

  TCounterDB &db() { return m_temp.db(); }

  // Writes straight to the database, past the dialog, so a modem added after open() needs another
  // open() before the list is used.
  int64_t addModem(const QString &name, const QString &port, TBaudRate baud) {
    const int64_t id = InsertModem(db(), name);
    SetModemPort(db(), id, port);
    SetModemBaudRate(db(), id, baud);
    return id;
  }

  void open() {
    m_dialog.SetDataBase(&db());
    m_dialog.Load();
  }

  template <typename T> T *control(const char *name) {
    T *found = m_dialog.findChild<T *>(QLatin1String(name));
    // ADD_FAILURE records the failure but does not return, so a wrong name still yields null and
    // callers dereference the result directly.
    if (!found)
      ADD_FAILURE() << "no control " << name;
    return found;
  }

  QListView *list() { return control<QListView>("mTree"); }
  void focus(int row) { list()->setCurrentIndex(list()->model()->index(row, 0)); }
  // Loads the rows anew on each call, so it sees what was written and not what the dialog holds.
  // An unknown id fails the test and gives a default row.
  TModemRow stored(int64_t id) {
    for (const TModemRow &row : LoadModems(db()))
      if (row.ID == id)
        return row;
    ADD_FAILURE() << "no modem " << id;
    return {};
  }

  // Answers the next confirmation box with `button`, keeping its text.
  void answerConfirmation(QMessageBox::StandardButton button) {
    // Must be called before the action that opens the box: trigger() does not return until the box
    // is closed.
    test::answerNextModal([this, button](QWidget *widget) {
      auto *box = qobject_cast<QMessageBox *>(widget);
      ASSERT_TRUE(box);
      // Title and text are joined with a bar so that one comparison covers both.
      m_confirmation = box->windowTitle() + QLatin1Char('|') + box->text();
      box->button(button)->click();
    });
  }

  // Declared before the dialog, which keeps a pointer to this database: members are destroyed in
  // reverse order, so the dialog goes first.
  test::TempDatabase m_temp;
  TcModem m_dialog;
  QString m_confirmation;
};

TEST_F(TcModemTest, TheFocusedModemIsShownAndEverySettingIsWrittenAtOnce) {
  addModem(QStringLiteral("GSM 1"), QStringLiteral("ttyUSB0"), br9600);
  const int64_t second = addModem(QStringLiteral("GSM 2"), QStringLiteral("ttyACM1"), br19200);
  // Only the second modem has the flag, so the check box has to change when the focus moves.
  SetModemPulse(db(), second, true);
  open();
  auto *port = control<QComboBox>("cbName");
  auto *baud = control<QComboBox>("cbBaud");
  auto *pulse = control<QCheckBox>("pulse");
  ASSERT_EQ(list()->model()->rowCount(), 2);
  EXPECT_EQ(list()->currentIndex().row(), 0);
  EXPECT_EQ(port->currentText(), QStringLiteral("ttyUSB0"));
  EXPECT_EQ(baud->currentText(), QStringLiteral("9600"));
  EXPECT_FALSE(pulse->isChecked());
  EXPECT_EQ(baud->count(), 15);
  EXPECT_EQ(baud->itemText(0), QStringLiteral("110"));

  focus(1);
  EXPECT_EQ(port->currentText(), QStringLiteral("ttyACM1"));
  EXPECT_EQ(baud->currentText(), QStringLiteral("19200"));
  EXPECT_TRUE(pulse->isChecked());
  // Filling the controls for the newly focused row changes them just as a user would, and that
  // must not be taken for an edit.
  EXPECT_EQ(stored(second).config.comport.text(), QStringLiteral("ttyACM1")) << "showing a modem writes nothing";

  // No Enter and no loss of focus follows: the text change alone has to store the port.
  port->setEditText(QStringLiteral("ttyUSB7"));
  EXPECT_EQ(stored(second).config.comport.text(), QStringLiteral("ttyUSB7"));
  baud->setCurrentIndex(baud->findText(QStringLiteral("115200")));
  EXPECT_EQ(stored(second).config.boudrate, br115200);
  pulse->click();
  EXPECT_FALSE(stored(second).config.pulse);
  // The apostrophe would end a quoted SQL literal early if the name were pasted into the statement
  // unescaped.
  list()->model()->setData(list()->currentIndex(), QStringLiteral("O'Neil"));
  EXPECT_EQ(stored(second).config.name, QStringLiteral("O'Neil"));

  // The first modem's row was never touched.
  focus(0);
  EXPECT_EQ(port->currentText(), QStringLiteral("ttyUSB0"));
  EXPECT_EQ(baud->currentText(), QStringLiteral("9600"));
}

TEST_F(TcModemTest, AnAddedModemTakesTheSavedPortOptionsAndOpensItsNameForEditing) {
  open();
  m_dialog.show();
  control<QAction>("AddModem")->trigger();
  const std::vector<TModemRow> modems = LoadModems(db());
  ASSERT_EQ(modems.size(), 1u);
  EXPECT_EQ(modems[0].config.name, QStringLiteral("Модем mc35i"));
  EXPECT_EQ(modems[0].config.boudrate, br57600);
  EXPECT_EQ(modems[0].config.comport.text(), QStringLiteral("ttyS3"));
  EXPECT_EQ(list()->currentIndex().row(), 0);
  EXPECT_EQ(control<QComboBox>("cbName")->currentText(), QStringLiteral("ttyS3"));
  EXPECT_EQ(control<QComboBox>("cbBaud")->currentText(), QStringLiteral("57600"));
  // While a name is being edited, the view holds the editor as a QLineEdit among its descendants;
  // otherwise there is none to find.
  auto *nameEditor = list()->findChild<QLineEdit *>();
  ASSERT_TRUE(nameEditor) << "the name is not open for editing";
  EXPECT_EQ(nameEditor->text(), QStringLiteral("Модем mc35i"));
}

TEST_F(TcModemTest, F1OpensTheHelpFile) {
  UrlCatcher catcher;
  // Sends file URLs to the catcher's "open" slot instead of the desktop, so no viewer is started.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  open();
  m_dialog.show();
  m_dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
  QTest::keyClick(control<QLineEdit>("ATCOM"), Qt::Key_F1);
  // Unregistered before the assertions, which may leave the test early, and before the local
  // catcher is destroyed.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), HelpFilePath());
}

TEST_F(TcModemTest, TheDeleteConfirmationNamesTheMetersThatLoseTheModem) {
  const int64_t used = addModem(QStringLiteral("GSM 1"), QStringLiteral("ttyUSB0"), br9600);
  const int64_t meter = InsertNewCounter(db(), ctHeatCalculator, QStringLiteral("1"), 0, QStringLiteral("Котельная"));
  // Ties the meter to the modem through LINEID, which is what makes the confirmation list it by
  // name.
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINEID=%1 WHERE ID=%2;").arg(used).arg(meter));
  open();

  answerConfirmation(QMessageBox::Cancel);
  control<QAction>("DelModem")->trigger();
  EXPECT_EQ(m_confirmation, QStringLiteral("Удаление модема|Удалить модем \"GSM 1\"?\n\nМодем выбран у приборов: "
                                           "Котельная. После удаления у них не останется модема."));
  ASSERT_EQ(LoadModems(db()).size(), 1u) << "Cancel deletes nothing";
  // Enter presses the box's default button, so this proves that the default is not the deleting
  // one.
  test::answerNextModal([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
  control<QAction>("DelModem")->trigger();
  ASSERT_EQ(LoadModems(db()).size(), 1u) << "Enter deletes nothing";

  answerConfirmation(QMessageBox::Ok);
  control<QAction>("DelModem")->trigger();
  EXPECT_TRUE(LoadModems(db()).empty());
  EXPECT_EQ(list()->model()->rowCount(), 0);
  TCounterData data;
  ASSERT_TRUE(LoadCounterRow(db(), meter, data));
  // The meter itself survives the deletion; only its link is cleared to 0.
  EXPECT_EQ(data.LineID, 0);
  // The settings keep their last texts.
  EXPECT_EQ(control<QComboBox>("cbName")->currentText(), QStringLiteral("ttyUSB0"));

  // A modem nobody uses is asked about by its name alone; with nothing selected nothing is asked.
  addModem(QStringLiteral("GSM 2"), QStringLiteral("ttyUSB1"), br9600);
  open();
  answerConfirmation(QMessageBox::Cancel);
  control<QAction>("DelModem")->trigger();
  EXPECT_EQ(m_confirmation, QStringLiteral("Удаление модема|Удалить модем \"GSM 2\"?"));
  // An invalid index leaves the list without a current row, though it still holds a modem.
  list()->setCurrentIndex({});
  test::answerNextModal([this](QWidget *widget) {
    auto *box = qobject_cast<QMessageBox *>(widget);
    ASSERT_TRUE(box);
    m_confirmation = box->text();
    box->accept();
  });
  control<QAction>("DelModem")->trigger();
  EXPECT_EQ(m_confirmation, QStringLiteral("Ничего не выбрано"));
  EXPECT_EQ(LoadModems(db()).size(), 1u);
}

// The user set against the simulated modem, through the buttons: rings trimmed, the speed as the
// box shows it, every OK in the reply window. The picture of the dialog is for looking at.
TEST_F(TcModemTest, TheUserSetReachesTheSimulatedModemAndTheRepliesShow) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("modem.log"));
  test::SimProcess sim({QStringLiteral("modem"), QStringLiteral("--pty"), QStringLiteral("--address"),
                        QStringLiteral("5"), QStringLiteral("--number"), QStringLiteral("12345678"),
                        QStringLiteral("--log"), log});
  ASSERT_FALSE(sim.address().isEmpty());
  addModem(QStringLiteral("GSM 1"), sim.address(), br115200);
  addModem(QStringLiteral("GSM 2"), QStringLiteral("ttyUSB1"), br9600);
  open();
  m_dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
  // The spaces must be trimmed: " 3 " has to reach the modem as ATS0=3.
  control<QLineEdit>("answer")->setText(QStringLiteral(" 3 "));
  control<QPushButton>("Button5")->click();
  auto *memo = control<QPlainTextEdit>("Memo1");
  // Replies arrive while the event loop runs, so the test waits for the OK to the last command of
  // the set.
  ASSERT_TRUE(test::waitUntil([&] { return memo->toPlainText().endsWith(QStringLiteral("AT+IPR=115200\nOK\n")); }))
      << memo->toPlainText().toStdString();
  // One OK for each of the ten commands, which are entries 0 to 9 of the log read below.
  EXPECT_EQ(memo->toPlainText().count(QStringLiteral("\nOK\n")), 10);
  EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("..\nAT\nAT\nOK\n..\nATZ\n")))
      << memo->toPlainText().toStdString();

  // Enter in the command field sends the typed command and leaves the dialog open.
  auto *command = control<QLineEdit>("ATCOM");
  QTest::keyClicks(command, QStringLiteral("ATI3"));
  // Enter in a dialog can also press its default button, so the reply and the still visible dialog
  // are both checked.
  QTest::keyClick(command, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return memo->toPlainText().endsWith(QStringLiteral("..\nATI3\nATI3\nOK\n")); }))
      << memo->toPlainText().toStdString();
  EXPECT_TRUE(m_dialog.isVisible());

  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList commands = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // value() gives an empty string past the end, so a short log fails the comparison instead of
  // crashing.
  EXPECT_EQ(commands.value(5), QStringLiteral("ATS0=3"));
  EXPECT_EQ(commands.value(9), QStringLiteral("AT+IPR=115200"));
  // Everything after the ten commands of the set: Enter sent ATI3 once and did not start the set
  // again.
  EXPECT_EQ(commands.mid(10), QStringList{QStringLiteral("ATI3")});

  const QImage picture = m_dialog.grab().toImage();
  ASSERT_TRUE(
      picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../zrv2reader-dialog-modems.png")));
  // The second modem's row is tinted.
  const QRect secondRow = list()->visualRect(list()->model()->index(1, 0));
  // visualRect() is in viewport coordinates, so the point is mapped to the dialog. It lies two
  // pixels in from the top right corner, away from the name's text.
  const QPoint inRow = list()->viewport()->mapTo(&m_dialog, secondRow.topRight() + QPoint(-2, 2));
  // The grabbed image is in device pixels: at a ratio of 2, the point (100, 50) is pixel (200,
  // 100).
  EXPECT_EQ(picture.pixelColor(inRow * picture.devicePixelRatio()), QColor(218, 239, 249));
}

} // namespace
