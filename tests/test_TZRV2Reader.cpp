// The main window on real database files: start-up, the tree and its pages, the read and stop
// requests, adding meters, languages, help, the event log display, and a screenshot to look at.

#include "CounterRows.h"
#include "DatabaseFileGuard.h"
#include "DatabaseSettings.h"
#include "HierarchyEdits.h"
#include "MeterNodeDelegate.h"
#include "ModemRows.h"
#include "Options.h"
#include "ReadQueue.h"
#include "ReadQueueModel.h"
#include "ReadingState.h"
#include "SimProcess.h"
#include "StoredMeter.h"
#include "TAbstructCounterForm.h"
#include "TCounterEdit.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TLogView.h"
#include "TMeterTreeModel.h"
#include "TMeterTreeView.h"
#include "TModemListModel.h"
#include "TOptionList.h"
#include "TParameterListModel.h"
#include "TPlacePage.h"
#include "TReadQueuePanel.h"
#include "TReportPreview.h"
#include "TZRV2KWorkerForm.h"
#include "TZRV2Reader.h"
#include "TcModem.h"
#include "TcReader.h"
#include "TestSupport.h"
#include "UrlCatcher.h"
#include "WidgetSupport.h"
#include "WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// Points XDG_CONFIG_HOME at a folder while it lives, so that the windows (and the programs the
// tests start) keep their layout there and never in the user's home.
class ConfigHome {
public:
  explicit ConfigHome(const QString &folder)
      : m_had(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), m_saved(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
  }
  ~ConfigHome() {
    if (m_had)
      qputenv("XDG_CONFIG_HOME", m_saved);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }

private:
  bool m_had;
  QByteArray m_saved;
};

// Builds a hierarchy in a fresh database and starts the window on it.
class MainWindowTest : public ::testing::Test {
protected:
  TCounterDB &db() { return m_temp.db(); }

  int64_t place(const QString &name, int64_t parent = 0) { return InsertPlace(db(), name, parent); }

  int64_t meter(const QString &name, int64_t parent, int address, const QString &number,
                int16_t type = ctHeatCalculator) {
    const int64_t id = InsertNewCounter(db(), type, number, parent);
    db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET NAME='%1', ADDRESS=%2 WHERE ID=%3;").arg(name).arg(address).arg(id));
    return id;
  }

  TZRV2Reader &start() {
    m_window = std::make_unique<TZRV2Reader>(m_temp.settings().path);
    return *m_window;
  }

  void focus(int64_t id) { FocusNodeByID(*m_window->mainTree()->selectionModel(), id); }

  QAction *action(const char *name) { return m_window->findChild<QAction *>(QString::fromLatin1(name)); }

  // Every line shown so far, without time stamps, once all lines queued until now are shown.
  QStringList shownLog() {
    static int markers = 0;
    const QString marker = QStringLiteral("-- end of test lines %1").arg(++markers);
    LogAdd(marker);
    EXPECT_TRUE(test::waitUntil([&] {
      const QStringList entries = m_window->logMem()->Entries();
      return !entries.isEmpty() && entries.last().endsWith(marker);
    }));
    QStringList lines;
    for (const QString &entry : m_window->logMem()->Entries())
      if (!entry.contains(QLatin1String("-- end of test lines")))
        lines << entry.mid(entry.indexOf(QLatin1String("]  ")) + 3);
    return lines;
  }

  // Empties the display once everything queued so far is shown.
  void clearLog() {
    shownLog();
    m_window->ClearLog();
  }

  QString column(int64_t id, const char *name) {
    TIBSQL *q = db().SelectIBQuery(
        QStringLiteral("SELECT %1 FROM COUNTER WHERE ID=%2;").arg(QLatin1String(name)).arg(id));
    const QString value = q->Eof() ? QString() : q->Field(0).AsTrimString();
    db().StopQuery();
    return value;
  }

  int rows(const char *table, int64_t id) {
    TIBSQL *q = db().SelectIBQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID=%2;").arg(QLatin1String(table)).arg(id));
    const int count = q->Field(0).AsInteger();
    db().StopQuery();
    return count;
  }

  // Connections to the test's database other than the test's own.
  int otherAttachments() {
    TIBSQL *q = db().SelectIBQuery(
        QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION "
                       "AND MON$SYSTEM_FLAG=0;"));
    const int count = q->Field(0).AsInteger();
    db().StopQuery();
    return count;
  }

  // A heat calculator at address 3 whose row points at a simulated meter (serial number 12345678)
  // on loopback, read for its current values only.
  int64_t simulatedMeter(const QString &name, const QString &number, const test::SimProcess &sim) {
    const int64_t id = meter(name, 0, 3, number);
    db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
                           .arg(sim.tcpPort())
                           .arg(id));
    db().UpdateIBQuery(QStringLiteral("UPDATE ZRV2INFO SET READS=%1;").arg(rkCurrent));
    return id;
  }

  // Reads the focused meter through the window's Read action; true when the read ended in time.
  bool readFocused(TAbstructCounterForm &page) {
    bool finished = false;
    const QMetaObject::Connection done = QObject::connect(&page, &TAbstructCounterForm::readFinished,
                                                          [&] { finished = true; });
    action("ReadCounter")->trigger();
    const bool ended = test::waitUntil([&] { return finished; }, 20000);
    QObject::disconnect(done);
    return ended;
  }

  // The value beside "Заводской номер:" in the statement the page's report button opens.
  QString statementNumber(TZRV2KWorkerForm &page) {
    page.findChild<QPushButton *>(QStringLiteral("StartReport"))->click();
    const QList<TReportPreview *> previews = m_window->findChildren<TReportPreview *>();
    if (previews.isEmpty()) {
      ADD_FAILURE() << "no statement opened";
      return {};
    }
    const std::unique_ptr<TReportPreview> preview(previews.last());
    for (const PreparedReport::Page &sheet : preview->Report().pages)
      for (const PreparedReport::Band &band : sheet.bands)
        for (qsizetype i = 0; i + 1 < band.items.size(); ++i)
          if (band.items[i].text == QStringLiteral("Заводской номер:"))
            return band.items[i + 1].text;
    ADD_FAILURE() << "the statement has no serial number field";
    return {};
  }

  // Shown at the given size, laid out.
  TZRV2Reader &startShown(int width, int height) {
    TZRV2Reader &window = start();
    window.resize(width, height);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return window;
  }

  // The width of the tree beside the pages; -1 (and a failure) without the splitter between them.
  int treeWidth() {
    auto *splitter = m_window->findChild<QSplitter *>(QStringLiteral("treeSplitter"));
    EXPECT_NE(splitter, nullptr) << "no splitter treeSplitter";
    return splitter ? splitter->sizes().value(0) : -1;
  }

  test::TempDatabase m_temp;
  ConfigHome m_configHome{QDir(m_temp.folder()).filePath(QStringLiteral("config"))};
  std::unique_ptr<TZRV2Reader> m_window;
};

TEST_F(MainWindowTest, AnOldDatabaseIsUpgradedBeforeTheTreeIsLoaded) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  meter(QStringLiteral("Узел 1"), boilerHouse, 3, QStringLiteral("12345"));
  // Version 009 has no COUNTER.ETYPE, which the tree's query reads.
  db().UpdateIBQuery(QStringLiteral("ALTER TABLE COUNTER DROP ETYPE;"));
  db().UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '009';"));

  TZRV2Reader &window = start();

  const QStringList log = shownLog();
  const QStringList expected = {
      QStringLiteral("Модификация базы данных до версии 002"), QStringLiteral("Дополнение таблиц..."),
      QStringLiteral("Модификация базы данных до версии 002 завершена"), QStringLiteral("Язык интерфейса Русский")};
  EXPECT_EQ(log, expected);
  const QModelIndex top = window.Tree()->index(0, 0);
  EXPECT_EQ(top.data().toString(), QStringLiteral("Котельная"));
  EXPECT_EQ(window.Tree()->index(0, 0, top).data().toString(), QStringLiteral("Узел 1 [3: 12345]"));
}

// A newer program's database stays closed: the log names both versions, the tree stays empty
// and the actions that would write to it are off.
TEST_F(MainWindowTest, ADatabaseOfANewerSchemaIsNotOpened) {
  place(QStringLiteral("Котельная"));
  db().UpdateIBQuery(QStringLiteral("UPDATE INFO SET VER = '003';"));

  TZRV2Reader &window = start();

  EXPECT_EQ(window.DataBase(), nullptr);
  EXPECT_EQ(window.Tree()->rowCount(), 0);
  const QStringList log = shownLog();
  ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("версии 003")) && log[0].contains(QStringLiteral("до 002")))
      << log[0].toStdString();
  for (const char *name : {"EditCounter", "AddCounter", "ReadCounter", "StartOptions"})
    EXPECT_FALSE(action(name)->isEnabled()) << name;
  TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT VER FROM INFO;"));
  EXPECT_EQ(q->Field(0).AsTrimString(), QStringLiteral("003"));
  db().StopQuery();
}

TEST_F(MainWindowTest, WithoutItsDatabaseTheWindowOpensEmptyAndSaysWhyAndHow) {
  const QString missing = QDir(m_temp.folder()).filePath(QStringLiteral("absent/PLINT.HDB"));
  m_window = std::make_unique<TZRV2Reader>(missing);
  TZRV2Reader &window = *m_window;

  EXPECT_EQ(window.DataBase(), nullptr);
  EXPECT_EQ(window.Tree()->rowCount(), 0);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Чтение теплосчётчиков — база данных не открыта"));
  EXPECT_EQ(action("ReadCounter")->toolTip(), QStringLiteral("Получить данные по текущему прибору"));
  QStringList log = shownLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(missing) && log[0].contains(QLatin1String("zrv2cli --database"))) << log[0].toStdString();

  // The meter actions wait for a database; the page area offers one.
  for (const char *name : {"EditCounter", "AddCounter", "ReadCounter", "StopRead", "ToolButton14", "StartOptions"})
    EXPECT_FALSE(action(name)->isEnabled()) << name;
  EXPECT_FALSE(window.pcInfo()->isVisibleTo(&window));
  auto *create = window.findChild<QPushButton *>(QStringLiteral("CreateDataBase"));
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->isVisibleTo(&window));

  // Create makes a working database where the operator chooses, and the window starts on it.
  const QString chosen = QDir(m_temp.folder()).filePath(QStringLiteral("site.hdb"));
  test::answerNextModal([&](QWidget *box) {
    auto *dialog = qobject_cast<QFileDialog *>(box);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(chosen);
    static_cast<QDialog *>(dialog)->accept();
  });
  create->click();
  ASSERT_NE(window.DataBase(), nullptr) << shownLog().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(window.DataBaseName(), chosen);
  for (const char *name : {"EditCounter", "AddCounter", "ReadCounter", "StopRead", "ToolButton14", "StartOptions"})
    EXPECT_TRUE(action(name)->isEnabled()) << name;
  EXPECT_TRUE(window.pcInfo()->isVisibleTo(&window));
  EXPECT_FALSE(create->isVisibleTo(&window));
  window.AddCounter();
  EXPECT_EQ(window.Tree()->rowCount(), 1);
}

// A file that an engine of another lock table has open is not opened beside it: the log says
// why and what to do, and the window stays without a database.
TEST_F(MainWindowTest, ADatabaseHeldByAnotherLockTableIsRefusedWithTheReason) {
  QTemporaryDir otherLocks;
  const DatabaseFileGuard foreign(m_temp.settings().path, otherLocks.path());
  TZRV2Reader &window = start();

  EXPECT_EQ(window.DataBase(), nullptr);
  const QStringList log = shownLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(m_temp.settings().path) && log[0].contains(QLatin1String("FIREBIRD_LOCK")) &&
              log[0].contains(QLatin1String("--database host:")))
      << log[0].toStdString();
  EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("CreateDataBase"))->isVisibleTo(&window));
}

// A missing default database is offered for creation where it would live; Cancel leaves the
// window without one and makes nothing.
TEST_F(MainWindowTest, AMissingDefaultDatabaseIsOfferedAndCancelLeavesTheWindowWithout) {
  const QString defaultPath = DatabaseSettingsFor().path;
  if (QFileInfo::exists(defaultPath))
    GTEST_SKIP() << "a default database exists at " << defaultPath.toStdString();
  QString question;
  test::answerNextMessageBox(QMessageBox::Cancel, &question);
  m_window = std::make_unique<TZRV2Reader>();

  EXPECT_TRUE(question.contains(defaultPath)) << question.toStdString();
  EXPECT_EQ(m_window->DataBase(), nullptr);
  EXPECT_EQ(m_window->DataBaseName(), defaultPath);
  EXPECT_FALSE(QFileInfo::exists(defaultPath));
  EXPECT_FALSE(action("ReadCounter")->isEnabled());
}

TEST_F(MainWindowTest, SelectingANodeShowsItsNameButtonsAndParameters) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t heat = meter(QStringLiteral("Узел 1"), boilerHouse, 3, QStringLiteral("12345"));
  const int64_t collector = meter(QStringLiteral("Накопитель"), boilerHouse, 1, QStringLiteral("0"), ctCollector);
  TZRV2Reader &window = start();

  struct Case {
    int64_t id;
    QString label;
    bool buttons;
    size_t rows;
  } cases[] = {
      {heat, QStringLiteral("[ЗРВ-2К]   Узел 1"), true,
       13}, // line kind, COM port, number, both addresses, six settings, answer wait, echo
      {collector, QStringLiteral("[VA-4]   Накопитель"), true, 1}, // its COM port only
      // Read on a place reads its heat calculators; Stop stops that queue.
      {boilerHouse, QString(), true, 0},
  };
  for (const Case &c : cases) {
    focus(c.id);
    EXPECT_EQ(window.counterName()->text(), c.label);
    EXPECT_EQ(action("ReadCounter")->isEnabled(), c.buttons);
    EXPECT_EQ(action("StopRead")->isEnabled(), c.buttons);
    EXPECT_EQ(window.optionTree()->Parameters()->Rows().size(), c.rows) << c.label.toStdString();
  }
}

// The operator drags the edge between the tree and the pages; the next start, at another window
// size, shows the tree at that width, even after a page in a small window squeezed it.
TEST_F(MainWindowTest, TheTreeKeepsTheWidthTheOperatorGaveItAcrossRestarts) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), place(QStringLiteral("Котельная")), 3, QStringLiteral("12345"));
  startShown(1200, 700);
  auto *splitter = m_window->findChild<QSplitter *>(QStringLiteral("treeSplitter"));
  ASSERT_NE(splitter, nullptr);
  QSplitterHandle *handle = splitter->handle(1);
  const int before = treeWidth();
  const QPoint grip(handle->width() / 2, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(120, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip); // the handle has moved with the mouse
  const int dragged = treeWidth();
  ASSERT_EQ(dragged, before + 120);
  m_window->close();
  m_window.reset();

  startShown(1400, 850);
  EXPECT_EQ(treeWidth(), dragged);
  // Only the pages grow with the window.
  m_window->resize(1600, 900);
  ASSERT_TRUE(test::waitUntil([&] { return m_window->width() == 1600; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(treeWidth(), dragged);

  // In the smallest window neither a page's chart, nor four pages, nor another language take the
  // tree's width: what the pages would like is cut or scrolled instead.
  m_window->resize(m_window->minimumSize());
  QCoreApplication::processEvents();
  const int small = treeWidth();
  ASSERT_GE(small, 300);
  focus(heat);
  ASSERT_NE(m_window->OpenCounterTab(), nullptr);
  m_window->ActivePage()->findChild<QRadioButton *>(QStringLiteral("rbChart"))->click();
  std::vector<int64_t> boilers;
  for (int i = 0; i < 3; ++i)
    boilers.push_back(
        meter(QStringLiteral("Котел %1 (2 группа, обратный трубопровод)").arg(i), 0, 5 + i, QString::number(900 + i)));
  action("ReloadTree")->trigger();
  for (int64_t boiler : boilers) {
    focus(boiler);
    ASSERT_NE(m_window->OpenCounterTab(), nullptr);
  }
  for (QAction *item : m_window->findChild<QMenu *>(QStringLiteral("pmLanguage"))->actions())
    if (item->text() == QStringLiteral("English"))
      item->trigger();
  ASSERT_EQ(Opt.Lang, QStringLiteral("English"));
  QCoreApplication::processEvents();
  EXPECT_EQ(m_window->pcInfo()->count(), 4);
  EXPECT_EQ(treeWidth(), small);
  m_window->close();
  m_window.reset();
  startShown(1400, 850);
  EXPECT_EQ(treeWidth(), dragged);
}

// Without a width of the operator's the tree shows its names whole, and the pages keep the rest.
TEST_F(MainWindowTest, OnFirstStartTheTreeIsWideEnoughForItsNames) {
  const int64_t town = place(QStringLiteral("Город"));
  const int64_t boilerHouse = place(QStringLiteral("Котельная №1 ул. Ленина, 15"), town);
  meter(QStringLiteral("Ввод 1 отопление и ГВС"), boilerHouse, 12, QStringLiteral("12345678"));
  TZRV2Reader &window = startShown(1200, 700);
  const QAbstractItemView &tree = *window.mainTree();
  EXPECT_GE(tree.viewport()->width(), tree.sizeHintForColumn(0));
  EXPECT_GT(window.pcInfo()->parentWidget()->width(), treeWidth());
}

// All thirteen rows of a heat calculator on a serial line show without scrolling, even in the smallest window.
// At the smallest size the list gives way to the tree and scrolls; in a large window it shows all.
TEST_F(MainWindowTest, EveryRowOfASerialMeterIsReachedInTheParameterList) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), place(QStringLiteral("Котельная")), 3, QStringLiteral("12345"));
  constexpr int FewestRowsShown = 3;
  for (const auto &[size, scrolls] : {std::pair{QSize(1000, 600), true}, std::pair{QSize(1600, 1000), false}}) {
    QFile::remove(WindowSettingsPath());
    TZRV2Reader &window = startShown(size.width(), size.height());
    focus(heat);
    TOptionList &list = *window.optionTree();
    ASSERT_EQ(list.model()->rowCount(), 13);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.verticalScrollBar()->maximum() > 0, scrolls) << size.height();
    if (scrolls) {
      EXPECT_GE(list.rowAt(list.viewport()->height() - 1), FewestRowsShown) << "rows shown at " << size.height();
    }
    const QModelIndex last = list.model()->index(12, 1);
    list.scrollTo(last);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(last))) << size.height();
    window.close();
    m_window.reset();
  }
}

// The rows of `view` that are whole inside its viewport, whatever they hold.
int wholeRowsShown(const QTreeView &view) {
  int rows = 0;
  for (QModelIndex row = view.model()->index(0, 0); row.isValid(); row = view.indexBelow(row))
    if (view.viewport()->rect().contains(view.visualRect(row)))
      ++rows;
  return rows;
}

int wholeRowsShown(const QTableView &view) {
  int rows = 0;
  for (int row = 0; row < view.model()->rowCount(); ++row)
    if (view.rowViewportPosition(row) >= 0 &&
        view.rowViewportPosition(row) + view.rowHeight(row) <= view.viewport()->height())
      ++rows;
  return rows;
}

// The smallest screen, with and without the room a title bar and a panel take: the status bar
// stays inside the window and the tree and the open page's grid show at least twelve rows each.
TEST_F(MainWindowTest, TheSmallestScreenShowsTheStatusBarAndTwelveRowsOfTreeAndGrid) {
  test::StoredMeter stored(db(), place(QStringLiteral("Котельная")));
  for (int n = 0; n < 20; ++n)
    stored.store(tblCurrent, QDateTime(QDate::currentDate().addDays(-n - 1), QTime(12, 0), Qt::UTC),
                 {{"E1", 10.0 * n}});
  for (int n = 0; n < 20; ++n)
    meter(QStringLiteral("Узел %1").arg(n), place(QStringLiteral("Место %1").arg(n)), 1, QString::number(n));
  for (const QSize size : {QSize(1000, 600), QSize(1000, 540)}) {
    QFile::remove(WindowSettingsPath()); // the first start at this size
    TZRV2Reader &window = startShown(size.width(), size.height());
    window.mainTree()->expandAll();
    focus(stored.meter.ID);
    TAbstructCounterForm *page = window.OpenCounterTab();
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    auto *grid = page->findChild<QTableView *>(QStringLiteral("cTree"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(window.size(), size);
    EXPECT_TRUE(window.statusBar()->isVisible());
    EXPECT_LE(window.statusBar()->geometry().bottom(), window.height() - 1) << size.height();
    EXPECT_GE(wholeRowsShown(*window.mainTree()), 12) << size.height();
    EXPECT_GE(wholeRowsShown(*grid), 12) << size.height();
    window.close();
    m_window.reset();
  }
}

TEST_F(MainWindowTest, AMeterHasOnePageAndTheTreeFollowsTheActivePage) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t first = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  const int64_t collector = meter(QStringLiteral("Накопитель"), boilerHouse, 1, QStringLiteral("0"), ctCollector);
  TZRV2Reader &window = start();
  QTabWidget *tabs = window.pcInfo();

  focus(boilerHouse);
  EXPECT_EQ(window.OpenCounterTab(), nullptr);
  EXPECT_EQ(tabs->count(), 0);

  focus(first);
  // A double click on the meter's row opens its page.
  emit window.mainTree()->doubleClicked(window.mainTree()->currentIndex());
  ASSERT_EQ(tabs->count(), 1);
  auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(tabs->widget(0));
  ASSERT_NE(heatPage, nullptr);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Узел 1"));
  EXPECT_EQ(heatPage->StatusPictureName(), QStringLiteral("OFF"));

  focus(collector);
  EXPECT_NE(qobject_cast<TcReader *>(window.OpenCounterTab()), nullptr);
  focus(first);
  EXPECT_EQ(window.OpenCounterTab(), heatPage);
  EXPECT_EQ(tabs->count(), 2);

  tabs->setCurrentIndex(1);
  EXPECT_EQ(window.GetCurCounterData()->ID, collector);
  tabs->setCurrentIndex(0);
  EXPECT_EQ(window.GetCurCounterData()->ID, first);

  // The pages keep their meter while the tree is loaded again (a meter is added).
  action("AddCounter")->trigger();
  window.CloseTab();
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(window.GetCurCounterData()->ID, collector);
  EXPECT_EQ(qobject_cast<TAbstructCounterForm *>(tabs->currentWidget())->MeterID(), collector);
}

TEST_F(MainWindowTest, ReadAndStopAskForAMeterAndOtherwiseWorkOnItsPage) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t heat = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  // Nothing listens on this port: the read fails quickly and says so.
  db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=1 WHERE ID=%1;").arg(heat));
  TZRV2Reader &window = start();
  clearLog();

  action("ReadCounter")->trigger();
  action("StopRead")->trigger();
  EXPECT_EQ(shownLog(), QStringList(2, QStringLiteral("Выберите прибор, пожалуйста.")));
  EXPECT_EQ(window.pcInfo()->count(), 0);

  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  page->Job().SetTimeScale(0.01);
  clearLog();
  action("ReadCounter")->trigger();
  EXPECT_TRUE(ReadingActive);
  EXPECT_NE(page->StatusPictureName(), QStringLiteral("OFF"));
  action("StopRead")->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return !page->IsReading(); }));
  EXPECT_FALSE(ReadingActive);
  EXPECT_EQ(window.pcInfo()->count(), 1);
  const QStringList log = shownLog();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log[0], QStringLiteral("Старт чтения прибора \"Узел 1\";"));
}

// Stop with another meter focused stops nothing and names the meter being read.
TEST_F(MainWindowTest, StopWithAnotherMeterFocusedNamesTheMeterBeingRead) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "1", "--number", "1", "--days", "400", "--baud", "2400"});
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("1"));
  const int64_t other = meter(QStringLiteral("Узел 2"), 0, 2, QStringLiteral("2"));
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
                         .arg(sim.tcpPort())
                         .arg(heat));
  TZRV2Reader &window = start();
  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  page->ReadData();
  ASSERT_TRUE(page->IsReading());
  focus(other);
  action("StopRead")->trigger();
  // The read goes on logging, so the line is looked for rather than expected last.
  const QString says = QStringLiteral("Читается другой прибор: \"Узел 1\"; выберите его, чтобы остановить чтение.");
  EXPECT_TRUE(test::waitUntil([&] {
    const QStringList entries = m_window->logMem()->Entries();
    return std::any_of(entries.begin(), entries.end(), [&](const QString &entry) { return entry.endsWith(says); });
  }));
  EXPECT_TRUE(page->IsReading());
  focus(heat);
  action("StopRead")->trigger();
  EXPECT_TRUE(test::waitUntil([&] { return !page->IsReading(); }, 20000));
  EXPECT_FALSE(ReadingActive);
}

TEST_F(MainWindowTest, TheReportButtonOpensThePreviewOfTheStatement) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("1"));
  TZRV2Reader &window = start();
  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  clearLog();
  page->findChild<QPushButton *>(QStringLiteral("StartReport"))->click();
  const QList<TReportPreview *> previews = window.findChildren<TReportPreview *>();
  ASSERT_EQ(previews.size(), 1);
  EXPECT_TRUE(previews[0]->isVisible());
  EXPECT_TRUE(previews[0]->isWindow());
  EXPECT_EQ(previews[0]->windowTitle(),
            QStringLiteral("Отчетная ведомость за потребленное тепло по прибору Узел 1 контур 1"));
  // Without stored days: the statement's header and empty table on one page.
  EXPECT_EQ(previews[0]->Report().pages.size(), 1);
  EXPECT_TRUE(shownLog().isEmpty());

  // The page's second request opens a second preview from the same report module; a request
  // without a period opens nothing and the log says what to set.
  page->findChild<QPushButton *>(QStringLiteral("StartReport"))->click();
  EXPECT_EQ(window.findChildren<TReportPreview *>().size(), 2);
  emit page->reportRequested({page->data(), false, QStringLiteral("-"), QStringLiteral("-"), {}, {}});
  EXPECT_EQ(window.findChildren<TReportPreview *>().size(), 2);
  EXPECT_EQ(shownLog(), QStringList(QStringLiteral("Установите период накопленных данных")));
}

TEST_F(MainWindowTest, ClosingAPageDuringItsReadStopsTheReadAndThenFreesThePage) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "1", "--number", "1", "--days", "400", "--baud", "2400"});
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("1"));
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
                         .arg(sim.tcpPort())
                         .arg(heat));
  TZRV2Reader &window = start();
  focus(heat);
  QPointer<TZRV2KWorkerForm> page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_TRUE(page);
  bool stored = false;
  QObject::connect(&page->Job(), &THeatCalculatorRead::recordStored, [&] { stored = true; });
  page->ReadData();
  ASSERT_TRUE(test::waitUntil([&] { return stored; }, 20000));
  ASSERT_TRUE(page->IsReading());
  window.CloseTab();
  EXPECT_EQ(window.pcInfo()->count(), 0);
  EXPECT_TRUE(test::waitUntil([&] { return page.isNull(); }, 20000));
  EXPECT_FALSE(ReadingActive);
  EXPECT_GT(rows("ZRV2REALDATA", heat), 0); // what the read stored stays
}

TEST_F(MainWindowTest, ACollectorReadThatAddsMetersReloadsTheTreeKeepingTheFocus) {
  ZRV2ReadOpt.Reads = rkDays;
  test::SimProcess sim({"collector", "--pty", "--meters", "2", "--days", "2", "--hours", "0"});
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("1"));
  const int64_t collector = meter(QStringLiteral("Накопитель"), 0, 1, QStringLiteral("0"), ctCollector);
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COMPORT='%1' WHERE ID=%2;").arg(sim.address()).arg(collector));
  TZRV2Reader &window = start();
  focus(heat);
  window.OpenCounterTab();
  // The write run belongs to a collector's page.
  EXPECT_FALSE(action("WriteCollector")->isEnabled());
  focus(collector);
  auto *page = qobject_cast<TcReader *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(action("WriteCollector")->isEnabled());
  page->Job().SetTimeScale(0.05);
  bool finished = false;
  QObject::connect(page, &TAbstructCounterForm::readFinished, [&] { finished = true; });
  action("ReadCounter")->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return finished; }, 30000));
  EXPECT_EQ(window.GetCurCounterData()->ID, collector);
  int heatCalculators = 0;
  for (const QModelIndex &index : window.Tree()->match(window.Tree()->index(0, 0), Qt::DisplayRole, QStringLiteral("*"),
                                                       -1, Qt::MatchWildcard | Qt::MatchRecursive))
    heatCalculators += window.Tree()->Record(index)->ctype == ctHeatCalculator;
  EXPECT_EQ(heatCalculators, 3);
  ZRV2ReadOpt = TZRV2Opt();
}

// Another program changed the hierarchy: F5 reloads the tree keeping the focus, and so does
// coming back to the window; coming back without a change leaves the tree as it is.
TEST_F(MainWindowTest, TheTreeReloadsOnF5AndWhenTheWindowIsActivatedAfterAChange) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t unit = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  TZRV2Reader &window = start();
  focus(unit);
  const auto activate = [&window] {
    QEvent activation(QEvent::ActivationChange);
    QApplication::setActiveWindow(&window);
    QApplication::sendEvent(&window, &activation);
  };

  place(QStringLiteral("Склад"));
  EXPECT_EQ(window.Tree()->rowCount(), 1);
  action("ReloadTree")->trigger();
  EXPECT_EQ(window.Tree()->rowCount(), 2);
  EXPECT_EQ(action("ReloadTree")->shortcut(), QKeySequence(Qt::Key_F5));
  ASSERT_NE(window.GetCurCounterData(), nullptr);
  EXPECT_EQ(window.GetCurCounterData()->ID, unit);

  const PCounterData before = window.GetCurCounterData();
  activate();
  EXPECT_EQ(window.GetCurCounterData(), before) << "no change: the records stay";
  place(QStringLiteral("Котельная 2"));
  activate();
  ASSERT_TRUE(window.isActiveWindow()) << "the platform did not activate the window";
  EXPECT_EQ(window.Tree()->rowCount(), 3);
  EXPECT_EQ(window.GetCurCounterData()->ID, unit);
}

TEST_F(MainWindowTest, AddCounterPutsTheNewMeterIntoTheFocusedMetersPlace) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t hall = place(QStringLiteral("Корпус 2"), boilerHouse);
  const int64_t existing = meter(QStringLiteral("Узел 1"), hall, 1, QStringLiteral("1"));
  TZRV2Reader &window = start();

  focus(existing);
  action("AddCounter")->trigger();

  EXPECT_EQ(window.GetCurCounterData()->ID, hall);
  const QModelIndex hallNode = window.Tree()->FindNodeByID(hall);
  ASSERT_EQ(window.Tree()->rowCount(hallNode), 2);
  // Sorted by name: the new "ЗРВ-2К" comes before "Узел 1".
  const PCounterData added = window.Tree()->Record(window.Tree()->index(0, 0, hallNode));
  EXPECT_EQ(added->name, QStringLiteral("ЗРВ-2К"));
  EXPECT_EQ(column(added->ID, "NODE"), QString::number(hall));
  EXPECT_EQ(column(added->ID, "NUMBER"), QStringLiteral("0"));
  EXPECT_EQ(column(added->ID, "TYPE"), QStringLiteral("5"));

  // Without focus the meter goes to the top level.
  window.mainTree()->selectionModel()->clear();
  action("AddCounter")->trigger();
  EXPECT_EQ(window.Tree()->rowCount(), 2);
  EXPECT_EQ(window.GetCurCounterData(), nullptr);
}

// The modem manager opens on the window's database; a modem deleted there is no meter's any more,
// in the tree's records and in the parameter list.
TEST_F(MainWindowTest, TheModemListOpensOnTheDatabaseAndAMeterForgetsADeletedModem) {
  const int64_t modem = InsertModem(db(), QStringLiteral("GSM 1"));
  const int64_t onModem = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("1"));
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=2, LINEID=%1 WHERE ID=%2;").arg(modem).arg(onModem));
  TZRV2Reader &window = start();
  focus(onModem);
  const auto parameterValues = [&window] {
    QStringList values;
    const QAbstractItemModel *parameters = window.optionTree()->Parameters();
    for (int row = 0; row < parameters->rowCount(); ++row)
      values << parameters->index(row, 1).data().toString();
    return values;
  };
  ASSERT_TRUE(parameterValues().contains(QStringLiteral("GSM 1")));

  int listed = -1;
  test::answerNextModal([&](QWidget *box) {
    auto *dialog = qobject_cast<TcModem *>(box);
    ASSERT_TRUE(dialog);
    listed = dialog->findChild<QListView *>(QStringLiteral("mTree"))->model()->rowCount();
    DeleteModem(db(), modem); // as the dialog's delete does; its own test covers the button
    dialog->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
  });
  action("ToolButton14")->trigger();
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(window.GetCurCounterData()->LineID, 0);
  EXPECT_TRUE(parameterValues().contains(QStringLiteral("Отсутствует"))) << parameterValues().join(' ').toStdString();
}

TEST_F(MainWindowTest, TheHierarchyEditorStartsAtTheFocusedMeterSparesOpenPagesAndItsChangesReloadTheTree) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t open = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  const int64_t other = meter(QStringLiteral("Узел 2"), boilerHouse, 2, QStringLiteral("2"));
  TZRV2Reader &window = start();
  focus(open);
  ASSERT_NE(window.OpenCounterTab(), nullptr);

  QString refusal;
  int64_t focusedInEditor = 0;
  test::answerNextModal([&](QWidget *modal) {
    auto *editor = qobject_cast<TCounterEdit *>(modal);
    ASSERT_NE(editor, nullptr);
    auto *meters = editor->findChild<QTreeView *>(QStringLiteral("schetTree"));
    focusedInEditor = meters->currentIndex().data(TMeterTreeModel::IdRole).toLongLong();
    auto *remove = editor->findChild<QAction *>(QStringLiteral("DelRealCounter"));
    test::answerNextMessageBox(QMessageBox::Ok, &refusal);
    remove->trigger();
    FocusNodeByID(*meters->selectionModel(), other);
    test::answerNextMessageBox(QMessageBox::Yes);
    remove->trigger();
    editor->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
  });
  action("EditCounter")->trigger();

  EXPECT_EQ(focusedInEditor, open);
  EXPECT_TRUE(refusal.contains(QStringLiteral("\"Узел 1\""))) << refusal.toStdString();
  EXPECT_TRUE(window.Tree()->FindNodeByID(open).isValid());
  EXPECT_FALSE(window.Tree()->FindNodeByID(other).isValid());
  ASSERT_NE(window.GetCurCounterData(), nullptr);
  EXPECT_EQ(window.GetCurCounterData()->ID, boilerHouse);
}

TEST_F(MainWindowTest, ChoosingALanguageChangesTheWindowTextsAndIsRemembered) {
  TZRV2Reader &window = start();
  auto *menu = window.findChild<QMenu *>(QStringLiteral("pmLanguage"));
  QAction *english = nullptr;
  for (QAction *item : menu->actions()) {
    EXPECT_EQ(item->isChecked(), item->text() == QStringLiteral("Русский"));
    if (item->text() == QStringLiteral("English"))
      english = item;
  }
  ASSERT_NE(english, nullptr);

  // The title names the program and the open database in every language.
  const QString database = QDir::toNativeSeparators(window.DataBaseName());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Чтение теплосчётчиков — ") + database);
  english->trigger();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Heat meter reader — ") + database);
  EXPECT_EQ(action("ReadCounter")->toolTip(), QStringLiteral("Read the selected meter"));
  EXPECT_EQ(window.optionTree()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
  TIBSQL *q = db().SelectIBQuery(QStringLiteral("SELECT LANG FROM OPT;"));
  EXPECT_EQ(q->Field(0).AsTrimString(), QStringLiteral("English"));
  db().StopQuery();
  for (QAction *item : menu->actions())
    EXPECT_EQ(item->isChecked(), item->text() == QStringLiteral("English"));

  // The language button goes back to Russian: the hints return to their defaults.
  window.findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
  EXPECT_EQ(action("ReadCounter")->toolTip(), QStringLiteral("Получить данные по текущему прибору"));
  EXPECT_EQ(Opt.Lang, QStringLiteral("Русский"));
}

// What is already open follows a change of language there and back: the parameter list's header,
// the open page's column titles and the options dialog that was made once, with its colour list.
TEST_F(MainWindowTest, ALanguageChangeRenewsEverythingOpen) {
  test::StoredMeter meter(db());
  meter.setUnit("TRUN", 36);
  meter.store(tblDays, QDateTime::currentDateTime().addDays(-1), {{"TRUN", 7200}});
  TZRV2Reader &window = start();
  focus(meter.meter.ID);
  TAbstructCounterForm *page = window.OpenCounterTab();
  ASSERT_NE(page, nullptr);
  page->findChild<QTabBar *>(QStringLiteral("tsDataChange"))->setCurrentIndex(1);
  QAbstractItemModel *grid = page->findChild<QTableView *>(QStringLiteral("cTree"))->model();
  auto *menu = window.findChild<QMenu *>(QStringLiteral("pmLanguage"));
  const auto choose = [menu](const QString &language) {
    for (QAction *item : menu->actions())
      if (item->text() == language)
        item->trigger();
  };
  // What the options dialog shows: its title, its first page's name, and the colour list's
  // header and pressure line.
  const auto optionTexts = [this] {
    QStringList texts;
    test::answerNextModal([&texts](QWidget *dialog) {
      texts << dialog->windowTitle();
      texts << dialog->findChild<QTreeWidget *>(QStringLiteral("pageTree"))->topLevelItem(0)->text(0);
      const QAbstractItemModel *colours = dialog->findChild<QTreeView *>(QStringLiteral("colorTree"))->model();
      texts << colours->headerData(0, Qt::Horizontal).toString();
      for (int row = 0; row < colours->rowCount(); ++row)
        if (colours->index(row, 0).data().toString().startsWith(QLatin1String("p1")))
          texts << colours->index(row, 0).data().toString();
      dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
    });
    action("StartOptions")->trigger();
    return texts;
  };
  const struct {
    const char *language, *parameter, *column;
    QStringList options;
  } cases[] = {
      {"English",
       "Parameter",
       "H total time, Hour",
       {"Options", "Units of measurement", "Parameter", "p1 supply press."}},
      {"Русский", "Параметр", "H Вр.общ., Час", {"Настройки ", "Единицы измерения", "Параметр", "p1 давл.под."}},
      {"English",
       "Parameter",
       "H total time, Hour",
       {"Options", "Units of measurement", "Parameter", "p1 supply press."}},
  };
  for (const auto &c : cases) {
    choose(QString::fromUtf8(c.language));
    EXPECT_EQ(window.optionTree()->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(c.parameter))
        << c.language;
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8(c.column)) << c.language;
    EXPECT_EQ(optionTexts(), c.options) << c.language;
  }
  EXPECT_EQ(window.findChildren<QDialog *>(QStringLiteral("TOption")).size(), 1);
  choose(QStringLiteral("Русский"));
}

// Without a database the language menu still offers every language, and the page that offers a
// database speaks the one chosen.
TEST_F(MainWindowTest, WithoutADatabaseTheLanguageMenuWorksOnTheNoDatabasePage) {
  Opt.Lang = QStringLiteral("Русский");
  LanguageManager().UseLanguage(Opt.Lang);
  m_window = std::make_unique<TZRV2Reader>(QDir(m_temp.folder()).filePath(QStringLiteral("absent/PLINT.HDB")));
  auto *menu = m_window->findChild<QMenu *>(QStringLiteral("pmLanguage"));
  QStringList languages;
  for (QAction *item : menu->actions())
    languages << item->text();
  EXPECT_TRUE(languages.contains(QStringLiteral("English")) && languages.contains(QStringLiteral("Русский")))
      << languages.join(QLatin1Char(',')).toStdString();
  auto *create = m_window->findChild<QPushButton *>(QStringLiteral("CreateDataBase"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->text(), QStringLiteral("Создать базу данных..."));
  for (QAction *item : menu->actions())
    if (item->text() == QStringLiteral("English"))
      item->trigger();
  EXPECT_EQ(create->text(), QStringLiteral("Create database..."));
  EXPECT_EQ(m_window->findChild<QPushButton *>(QStringLiteral("OpenDataBase"))->text(),
            QStringLiteral("Open database..."));
  EXPECT_EQ(Opt.Lang, QStringLiteral("English"));
  LanguageManager().UseLanguage(QStringLiteral("Русский"));
  Opt.Lang = QStringLiteral("Русский");
}

// Qt's own texts (the file and print dialogs, the buttons of every question) follow the
// interface language: Russian from the start, English after choosing it, Russian again.
TEST_F(MainWindowTest, QtsOwnDialogsSpeakTheInterfaceLanguage) {
  TZRV2Reader &window = start();
  const auto cancelText = [] {
    return QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
  };
  EXPECT_EQ(cancelText(), QStringLiteral("Отмена")) << "Qt's Russian catalogue missing: scripts/setup installs it";
  Opt.Lang = QStringLiteral("English");
  window.SelectLanguage();
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
  window.findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
  EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
}

// Every button of the window's tool bars says what it does, in Russian and in English.
TEST_F(MainWindowTest, EveryToolBarButtonShowsATooltipInEachLanguage) {
  TZRV2Reader &window = startShown(1200, 700);
  const auto tooltips = [&] {
    QStringList texts;
    for (const QToolBar *bar : window.findChildren<QToolBar *>())
      for (const QToolButton *button : bar->findChildren<QToolButton *>())
        if (button->isVisible())
          texts << button->toolTip();
    return texts;
  };
  const QStringList russian = tooltips();
  ASSERT_GE(russian.size(), 11); // nine in the main tool bar, two beside the log
  EXPECT_FALSE(russian.contains(QString())) << russian.join(QLatin1Char('|')).toStdString();

  Opt.Lang = QStringLiteral("English");
  window.SelectLanguage();
  const QStringList english = tooltips();
  ASSERT_EQ(english.size(), russian.size());
  for (int i = 0; i < english.size(); ++i) {
    EXPECT_FALSE(english[i].isEmpty());
    EXPECT_NE(english[i], russian[i]) << "not translated: " << russian[i].toStdString();
  }
  Opt.Lang = QStringLiteral("Русский");
  window.SelectLanguage();
}

TEST_F(MainWindowTest, AppliedOptionsRetitleTheOpenHeatPagesAtOnce) {
  test::StoredMeter meter(db());
  meter.setUnit("TRUN", 36);
  meter.store(tblDays, QDateTime::currentDateTime().addDays(-1), {{"TRUN", 7200}});
  TZRV2Reader &window = start();
  focus(meter.meter.ID);
  TAbstructCounterForm *page = window.OpenCounterTab();
  ASSERT_NE(page, nullptr);
  page->findChild<QTabBar *>(QStringLiteral("tsDataChange"))->setCurrentIndex(1);
  QAbstractItemModel *grid = page->findChild<QTableView *>(QStringLiteral("cTree"))->model();
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("H Вр.общ., Час"));

  test::answerNextModal([](QWidget *dialog) {
    dialog->findChild<QComboBox *>(QStringLiteral("cbTime"))->setCurrentIndex(ttDay);
    dialog->findChild<QPushButton *>(QStringLiteral("btApply"))->click();
    dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
  });
  action("StartOptions")->trigger();
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("H Вр.общ., День"));
  EXPECT_EQ(Opt.TType, ttDay);

  // The dialog is the same one each time, and closing without Apply changes nothing.
  test::answerNextModal([](QWidget *dialog) {
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("cbTime"))->currentIndex(), int(ttDay));
    dialog->findChild<QComboBox *>(QStringLiteral("cbTime"))->setCurrentIndex(ttHour);
    dialog->findChild<QPushButton *>(QStringLiteral("btClose"))->click();
  });
  action("StartOptions")->trigger();
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("H Вр.общ., День"));
  EXPECT_EQ(window.findChildren<QDialog *>(QStringLiteral("TOption")).size(), 1);
  Opt.TType = ttHour;
}

TEST_F(MainWindowTest, F1AnywhereInTheWindowOpensTheHelpFile) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  TZRV2Reader &window = start();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.mainTree()->setFocus();

  QTest::keyClick(window.mainTree(), Qt::Key_F1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual/ru/index.html")));
}

TEST_F(MainWindowTest, TheLogIsSavedUnderTheNameChosenWithTheLogExtension) {
  start();
  clearLog();
  LogAdd(QStringLiteral("первая"));
  LogAdd(QStringLiteral("вторая"));
  const QStringList shown = shownLog();
  const QString chosen = QDir(m_temp.folder()).filePath(QStringLiteral("session.txt"));

  test::answerNextModal([&](QWidget *box) {
    auto *dialog = qobject_cast<QFileDialog *>(box);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(chosen);
    static_cast<QDialog *>(dialog)->accept();
  });
  m_window->SaveLog();

  QFile saved(QDir(m_temp.folder()).filePath(QStringLiteral("session.log")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(saved.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), shown.size() + 1); // and the marker line of shownLog
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("]  первая"))) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(QFile::exists(chosen));

  // A cancelled dialog writes nothing; clearing empties the display.
  saved.close();
  QFile::remove(saved.fileName());
  test::answerNextModal([](QWidget *box) { qobject_cast<QDialog *>(box)->reject(); });
  m_window->SaveLog();
  EXPECT_FALSE(QFile::exists(saved.fileName()));
  m_window->ClearLog();
  EXPECT_TRUE(m_window->logMem()->Entries().isEmpty());
}

// A session logout or a service stop: the read in progress stops between two requests, the
// window closes, and the database stays attached with every stored row.
TEST_F(MainWindowTest, SIGTERMStopsTheRunningReadAndClosesTheWindowKeepingWhatWasStored) {
  test::SimProcess sim(
      {"meter", "--tcp", "0", "--address", "1", "--number", "12345678", "--days", "60", "--hours", "1440"});
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("12345678"));
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=%1 WHERE ID=%2;")
                         .arg(sim.tcpPort())
                         .arg(heat));
  TZRV2Reader &window = start();
  window.show();
  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  int daily = 0;
  QObject::connect(&page->Job(), &THeatCalculatorRead::recordStored, page,
                   [&](uint16_t table) { daily += table == tblDays; });
  clearLog();
  window.ReadCounter();
  ASSERT_TRUE(test::waitUntil([&] { return daily >= 2; }, 20000)) << shownLog().join(QLatin1Char('\n')).toStdString();

  ::kill(::getpid(), SIGTERM);
  ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }, 5000));
  EXPECT_FALSE(page->IsReading());
  EXPECT_FALSE(ReadingActive);
  EXPECT_TRUE(shownLog().contains(QStringLiteral("Чтение остановлено принудительно.")));
  EXPECT_EQ(rows("ZRV2REALDATA", heat), 1);
  EXPECT_GE(rows("ZRV2DAYSDATA", heat), daily);
  EXPECT_LT(rows("ZRV2DAYSDATA", heat), 60);
  EXPECT_EQ(rows("ZRV2HOURSDATA", heat), 0);
}

// The real program ends with status 0 on either signal and leaves its database to open again.
TEST_F(MainWindowTest, TheProgramEndsNormallyOnSIGTERMAndSIGINT) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("12345678"));
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QProcess program;
    program.start(test::programPath(QStringLiteral("zrv2reader")),
                  {QStringLiteral("--database"), m_temp.settings().path});
    ASSERT_TRUE(program.waitForStarted());
    // Attached: start-up is past the point where the engine takes the signals over.
    ASSERT_TRUE(test::waitUntil([&] { return otherAttachments() > 0; }, 20000));
    ::kill(pid_t(program.processId()), signal);
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
      program.kill();
      program.waitForFinished();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  }
  TInterbaseDB reopened(m_temp.settings());
  TIBSQL *q = reopened.SelectIBQuery(QStringLiteral("SELECT NAME FROM COUNTER WHERE ID=%1;").arg(heat));
  EXPECT_EQ(q->Field(0).AsTrimString(), QStringLiteral("Узел 1"));
  reopened.StopQuery();
}

// What a label, message box or tooltip shows of `text`: Qt renders it as markup when the format
// says so or, for AutoText, when the text looks like markup.
QString shownText(const QString &text, Qt::TextFormat format) {
  if (format != Qt::RichText && !(format == Qt::AutoText && Qt::mightBeRichText(text)))
    return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

// What a tab shows of its caption: "&x" underlines x and drops the '&', "&&" shows one '&'.
QString shownCaption(const QString &caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
      ++i;
    shown += caption[i];
  }
  return shown;
}

const QString MarkupPlace = QStringLiteral("Дом <b>2</b> & сад");
const QString MarkupMeter = QStringLiteral("Котёл&Сеть <i>x</i> [*]");
const QString MarkupNumber = QStringLiteral("7&<u>1</u>");

// Every place a stored name, number or log line reaches shows it character for character.
TEST_F(MainWindowTest, NamesNumbersAndLogLinesAreShownAsTyped) {
  const int64_t home = place(MarkupPlace);
  const int64_t heat = meter(MarkupMeter, home, 1, MarkupNumber);
  InsertModem(db(), MarkupMeter);
  TZRV2Reader &window = startShown(1200, 720);
  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  page->findChild<QPushButton *>(QStringLiteral("StartReport"))->click();
  const QList<TReportPreview *> previews = window.findChildren<TReportPreview *>();
  ASSERT_EQ(previews.size(), 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(previews[0]));
  const QString logLine = QStringLiteral("Прибор \"") + MarkupMeter + QStringLiteral("\" & <b>журнал</b>");
  LogAdd(logLine);
  const QStringList log = shownLog();
  TModemListModel modems;
  modems.Load(db());
  auto *pageTitle = page->findChild<QLabel *>(QStringLiteral("title"));
  ASSERT_NE(pageTitle, nullptr);
  const QModelIndex placeNode = window.Tree()->FindNodeByID(home);
  const QString meterText = MarkupMeter + QStringLiteral(" [1: ") + MarkupNumber + QStringLiteral("]");

  const struct {
    const char *where;
    QString shown, expected;
  } places[] = {
      {"tab caption", shownCaption(window.pcInfo()->tabText(0)), MarkupMeter},
      {"page title", shownText(pageTitle->text(), pageTitle->textFormat()), QStringLiteral("[ЗРВ-2К]   ") + meterText},
      {"name above the parameters", shownText(window.counterName()->text(), window.counterName()->textFormat()),
       QStringLiteral("[ЗРВ-2К]   ") + MarkupMeter},
      {"tree place", placeNode.data().toString(), MarkupPlace},
      {"tree meter", window.Tree()->index(0, 0, placeNode).data().toString(), meterText},
      {"statement preview title", previews[0]->windowHandle()->title(),
       QStringLiteral("Отчетная ведомость за потребленное тепло по прибору ") + MarkupPlace + QStringLiteral(", ") +
           MarkupMeter + QStringLiteral(" контур 1")},
      {"event log", log.value(log.size() - 1), logLine},
      {"modem list tooltip", shownText(modems.index(0).data(Qt::ToolTipRole).toString(), Qt::AutoText), MarkupMeter},
  };
  for (const auto &place : places)
    EXPECT_EQ(place.shown, place.expected) << place.where;
}

// Pictures of the window and the hierarchy editor over such names, to look at; the page title
// must draw exactly what a plain label with the literal text draws.
TEST_F(MainWindowTest, ScreenshotOfMarkupLikeNames) {
  const int64_t home = place(MarkupPlace);
  const int64_t heat = meter(MarkupMeter, home, 1, MarkupNumber);
  meter(QStringLiteral("Ввод <2>"), home, 2, QStringLiteral("20771"));
  TZRV2Reader &window = startShown(1200, 720);
  focus(heat);
  TAbstructCounterForm *page = window.OpenCounterTab();
  ASSERT_NE(page, nullptr);
  LogAdd(QStringLiteral("Старт чтения прибора \"") + MarkupMeter + QStringLiteral("\";"));
  shownLog();
  const QDir out(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  ASSERT_TRUE(window.grab().save(out.filePath(QStringLiteral("zrv2reader-names-window.png"))));

  auto *title = page->findChild<QLabel *>(QStringLiteral("title"));
  ASSERT_NE(title, nullptr);
  QLabel literal(page); // on the page, so that it has the title's colours and font
  literal.setTextFormat(Qt::PlainText);
  literal.setWordWrap(title->wordWrap());
  literal.setFont(title->font());
  literal.setText(QStringLiteral("[ЗРВ-2К]   ") + MarkupMeter + QStringLiteral(" [1: ") + MarkupNumber +
                  QStringLiteral("]"));
  literal.resize(title->size());
  EXPECT_EQ(title->grab().toImage(), literal.grab().toImage());

  QImage editor;
  test::answerNextModal([&](QWidget *dialog) {
    editor = dialog->grab().toImage();
    dialog->close();
  });
  action("EditCounter")->trigger();
  ASSERT_FALSE(editor.isNull());
  ASSERT_TRUE(editor.save(out.filePath(QStringLiteral("zrv2reader-names-editor.png"))));
}

// A rename elsewhere (the hierarchy editor, zrv2cli) reaches the open page with the next load;
// a parameter edit reaches the tree row at once.
TEST_F(MainWindowTest, TheTreeAndTheOpenPageFollowRenamesAndParameterEdits) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 1, QStringLiteral("100"));
  TZRV2Reader &window = start();
  focus(heat);
  TAbstructCounterForm *page = window.OpenCounterTab();
  ASSERT_NE(page, nullptr);
  auto *pageTitle = page->findChild<QLabel *>(QStringLiteral("title"));
  ASSERT_NE(pageTitle, nullptr);

  ASSERT_TRUE(RenameCounter(db(), heat, MarkupMeter));
  action("ReloadTree")->trigger();
  EXPECT_EQ(shownCaption(window.pcInfo()->tabText(window.pcInfo()->indexOf(page))), MarkupMeter);
  EXPECT_EQ(pageTitle->text(), QStringLiteral("[ЗРВ-2К]   ") + MarkupMeter + QStringLiteral(" [1: 100]"));

  const QModelIndex node = window.Tree()->FindNodeByID(heat);
  QSignalSpy repainted(window.Tree(), &QAbstractItemModel::dataChanged);
  TParameterListModel *parameters = window.optionTree()->Parameters();
  const auto &rows = parameters->Rows();
  const auto address = std::find_if(rows.begin(), rows.end(),
                                    [](const TOptionRow &row) { return row.kind == orAddress; });
  ASSERT_NE(address, rows.end());
  ASSERT_TRUE(parameters->setData(parameters->index(int(address - rows.begin()), 1), QStringLiteral("7")));
  ASSERT_TRUE(test::waitUntil([&] {
    return std::any_of(repainted.begin(), repainted.end(),
                       [&](const QList<QVariant> &signal) { return signal.value(0).toModelIndex() == node; });
  })) << "the tree did not tell its view that the row changed";
  EXPECT_EQ(node.data().toString(), MarkupMeter + QStringLiteral(" [7: 100]"));
}

// After every read the tree's node, the page and the statement name the meter as its row holds
// it, and the next read starts from that row. The second read comes within the meter's minute,
// so its current record is stored already; the third stores it again and so checks its number.
TEST_F(MainWindowTest, AfterEachReadTreePageAndStatementShowTheStoredRow) {
  const struct {
    const char *name, *number;
    int mismatches; // in the first read; the device's number is stored from then on
  } cases[] = {{"Узел 1", "0", 0}, {"Узел 2", "11111111", 1}};
  std::vector<std::unique_ptr<test::SimProcess>> sims;
  std::vector<int64_t> ids;
  for (const auto &c : cases) {
    sims.push_back(std::make_unique<test::SimProcess>(
        QStringList{"meter", "--tcp", "0", "--address", "3", "--number", "12345678"}));
    ids.push_back(simulatedMeter(QString::fromUtf8(c.name), QLatin1String(c.number), *sims.back()));
  }
  TZRV2Reader &window = start();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto &c = cases[k];
    SCOPED_TRACE(c.name);
    focus(ids[k]);
    auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
    ASSERT_NE(page, nullptr);
    page->Job().SetTimeScale(0.05);
    const QString shown = QString::fromUtf8(c.name) + QStringLiteral(" [3: 0012345678]");
    for (int read = 1; read <= 3; ++read) {
      SCOPED_TRACE(read);
      if (read == 3)
        db().UpdateIBQuery(QStringLiteral("DELETE FROM ZRV2REALDATA WHERE CID=%1;").arg(ids[k]));
      clearLog();
      ASSERT_TRUE(readFocused(*page));
      const QStringList log = shownLog();
      EXPECT_EQ(std::count_if(log.begin(), log.end(),
                              [](const QString &line) { return line.contains(QStringLiteral("не совпадает")); }),
                read == 1 ? c.mismatches : 0)
          << log.join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(column(ids[k], "NUMBER"), QStringLiteral("0012345678"));
      EXPECT_EQ(window.Tree()->FindNodeByID(ids[k]).data().toString(), shown);
      EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("[ЗРВ-2К]   ") + shown);
      const QString lastRead = page->findChild<QLabel *>(QStringLiteral("progress"))->text();
      EXPECT_FALSE(lastRead.contains(QStringLiteral("ещё не читался"))) << lastRead.toStdString();
      EXPECT_EQ(statementNumber(*page), QStringLiteral("0012345678"));
    }
  }
}

// Loading the tree again (F5 here; a collector import and the hierarchy editor alike) hands each
// open page its meter's fresh record, so a change stored by another program shows on both.
TEST_F(MainWindowTest, AReloadedTreeHandsTheOpenPagesTheirStoredRows) {
  const int64_t heat = meter(QStringLiteral("Узел 1"), 0, 3, QStringLiteral("0"));
  TZRV2Reader &window = start();
  focus(heat);
  TAbstructCounterForm *page = window.OpenCounterTab();
  ASSERT_NE(page, nullptr);
  db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET NUMBER='0012345678', LASTREAD='2026-03-10 12:00:00' WHERE ID=%1;").arg(heat));
  action("ReloadTree")->trigger();
  EXPECT_EQ(page->data()->number.text(), QStringLiteral("0012345678"));
  EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("title"))->text(),
            QStringLiteral("[ЗРВ-2К]   Узел 1 [3: 0012345678]"));
  EXPECT_FALSE(
      page->findChild<QLabel *>(QStringLiteral("progress"))->text().contains(QStringLiteral("ещё не читался")));
}

// Pictures to look at: the tree and the page header after a read, in Russian and in English.
TEST_F(MainWindowTest, ScreenshotsOfTreeAndPageAfterARead) {
  test::SimProcess sim({"meter", "--tcp", "0", "--address", "3", "--number", "12345678"});
  const int64_t boilerHouse = place(QStringLiteral("Котельная №1"));
  const int64_t heat = simulatedMeter(QStringLiteral("Ввод 1"), QStringLiteral("0"), sim);
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NODE=%1 WHERE ID=%2;").arg(boilerHouse).arg(heat));
  TZRV2Reader &window = startShown(1200, 720);
  focus(heat);
  auto *page = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(page, nullptr);
  page->Job().SetTimeScale(0.05);
  ASSERT_TRUE(readFocused(*page));
  const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  auto *menu = window.findChild<QMenu *>(QStringLiteral("pmLanguage"));
  for (const char *language : {"Русский", "English"}) {
    SCOPED_TRACE(language);
    for (QAction *item : menu->actions())
      if (item->text() == QString::fromUtf8(language))
        item->trigger();
    const QString heater = QString::fromUtf8(language) == QLatin1String("English") ? QStringLiteral("ZRV-2K")
                                                                                   : QStringLiteral("ЗРВ-2К");
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("title"))->text(),
              QLatin1Char('[') + heater + QStringLiteral("]   Ввод 1 [3: 0012345678]"));
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    ASSERT_TRUE(
        shot.save(folder.filePath(QStringLiteral("zrv2reader-after-read-%1.png")
                                      .arg(QString::fromUtf8(language) == QLatin1String("English") ? "en" : "ru"))));
  }
}

// Not a comparison: it proves the window draws and leaves a picture to look at.
TEST_F(MainWindowTest, ScreenshotOfASmallHierarchy) {
  const int64_t town = place(QStringLiteral("Город"));
  const int64_t boilerHouse = place(QStringLiteral("Котельная №1"), town);
  const int64_t school = place(QStringLiteral("Школа №5"), town);
  const int64_t heat = meter(QStringLiteral("Ввод 1"), boilerHouse, 3, QStringLiteral("12345"));
  meter(QStringLiteral("Ввод 2"), boilerHouse, 4, QStringLiteral("12346"));
  meter(QStringLiteral("ИТП"), school, 1, QStringLiteral("20771"));
  meter(QStringLiteral("Накопитель"), town, 1, QStringLiteral("0"), ctCollector);
  TZRV2Reader &window = start();
  window.resize(1200, 720);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  focus(heat);
  window.OpenCounterTab();
  LogAdd(QStringLiteral("Проверка журнала"));
  shownLog();

  const QString file =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zrv2reader-main-window.png"));
  ASSERT_TRUE(window.grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 10000);
}

} // namespace

// The texts of the tree's shown nodes, depth first.
static QStringList shownNodes(const QTreeView &tree, const QModelIndex &parent = {}) {
  QStringList texts;
  for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
    if (tree.isRowHidden(row, parent))
      continue;
    const QModelIndex node = tree.model()->index(row, 0, parent);
    texts << node.data().toString() << shownNodes(tree, node);
  }
  return texts;
}

TEST_F(MainWindowTest, TheFilterNarrowsTheTreeByNameOrNumberAndOutlivesAReload) {
  const int64_t north = place(QStringLiteral("Север"));
  const int64_t south = place(QStringLiteral("Юг"));
  meter(QStringLiteral("Котел 1"), north, 1, QStringLiteral("111"));
  meter(QStringLiteral("Насосная"), north, 2, QStringLiteral("222"));
  meter(QStringLiteral("Котел 2"), south, 3, QStringLiteral("333"));
  TZRV2Reader &window = startShown(1200, 700);
  auto *filter = window.findChild<QLineEdit *>(QStringLiteral("treeFilter"));
  ASSERT_NE(filter, nullptr);
  const struct {
    const char *typed;
    QStringList shown;
  } cases[] = {
      {"котел", {"Север", "Котел 1 [1: 111]", "Юг", "Котел 2 [3: 333]"}},
      {"222", {"Север", "Насосная [2: 222]"}},
      {"юг", {"Юг", "Котел 2 [3: 333]"}}, // a matching place shows its whole branch
      {"нет такого", {}},
      {"", {"Север", "Котел 1 [1: 111]", "Насосная [2: 222]", "Юг", "Котел 2 [3: 333]"}},
  };
  for (const auto &c : cases) {
    filter->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(shownNodes(*window.mainTree()), c.shown) << c.typed;
  }
  QTest::keyClicks(filter, QStringLiteral("222")); // typed key by key, as the operator does
  meter(QStringLiteral("Котел 3"), south, 4, QStringLiteral("444"));
  action("ReloadTree")->trigger();
  EXPECT_EQ(shownNodes(*window.mainTree()), (QStringList{"Север", "Насосная [2: 222]"}));
}

TEST_F(MainWindowTest, KeysOpenCloseAndCyclePages) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t first = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  const int64_t second = meter(QStringLiteral("Узел 2"), boilerHouse, 2, QStringLiteral("2"));
  TZRV2Reader &window = startShown(1200, 700);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (int64_t id : {first, second}) {
    focus(id);
    window.mainTree()->setFocus();
    QTest::keyClick(window.mainTree(), Qt::Key_Return);
  }
  ASSERT_EQ(window.pcInfo()->count(), 2);
  EXPECT_EQ(window.ActivePage()->MeterID(), second);
  window.mainTree()->setFocus();
  QTest::keyClick(window.mainTree(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window.ActivePage()->MeterID(), first);
  QTest::keyClick(window.mainTree(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(window.ActivePage()->MeterID(), second);
  QTest::keyClick(window.mainTree(), Qt::Key_W, Qt::ControlModifier);
  ASSERT_EQ(window.pcInfo()->count(), 1);
  EXPECT_EQ(window.ActivePage()->MeterID(), first);
  QTest::keyClick(window.mainTree(), Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(window.pcInfo()->count(), 0);
  // A place opens the page of its meters, which Ctrl+W closes as well.
  focus(boilerHouse);
  QTest::keyClick(window.mainTree(), Qt::Key_Return);
  ASSERT_EQ(window.pcInfo()->count(), 1);
  EXPECT_NE(qobject_cast<TPlacePage *>(window.pcInfo()->currentWidget()), nullptr);
  QTest::keyClick(window.mainTree(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(window.pcInfo()->count(), 0);
}

TEST_F(MainWindowTest, TheWindowComesBackAsItWasLeft) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t first = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  const int64_t second = meter(QStringLiteral("Узел 2"), boilerHouse, 2, QStringLiteral("2"));
  const int64_t third = meter(QStringLiteral("Узел 3"), boilerHouse, 3, QStringLiteral("3"));
  TZRV2Reader &window = startShown(1300, 800);
  for (int64_t id : {second, first, third}) {
    focus(id);
    ASSERT_NE(window.OpenCounterTab(), nullptr);
  }
  window.pcInfo()->setCurrentIndex(1);
  focus(third);
  auto *left = window.findChild<QSplitter *>(QStringLiteral("Panel1"));
  auto *log = window.findChild<QSplitter *>(QStringLiteral("logSplitter"));
  ASSERT_TRUE(left && log);
  left->setSizes({200, 250});
  log->setSizes({480, 220});
  QCoreApplication::processEvents();
  const QList<int> leftSizes = left->sizes(), logSizes = log->sizes();
  const QSize size = window.size();
  window.close();
  m_window.reset();

  TZRV2Reader &again = start();
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.size(), size);
  EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("Panel1"))->sizes(), leftSizes);
  EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("logSplitter"))->sizes(), logSizes);
  std::vector<int64_t> pages;
  for (int i = 0; i < again.pcInfo()->count(); ++i)
    pages.push_back(qobject_cast<TAbstructCounterForm *>(again.pcInfo()->widget(i))->MeterID());
  EXPECT_EQ(pages, (std::vector<int64_t>{second, first, third}));
  EXPECT_EQ(again.ActivePage()->MeterID(), first);
  ASSERT_NE(again.GetCurCounterData(), nullptr);
  EXPECT_EQ(again.GetCurCounterData()->ID, third);
  EXPECT_EQ(RecentDataBases(), QStringList{m_temp.settings().path});

  // A meter deleted meanwhile leaves its page out.
  again.close();
  m_window.reset();
  DeleteCounter(db(), second);
  EXPECT_EQ(start().pcInfo()->count(), 2);
}

// Each heat calculator page comes back with the view it showed: table or charts, table type and
// the filter with its period, over the records stored for it.
TEST_F(MainWindowTest, EachHeatPageComesBackWithTheViewItShowed) {
  const QDate today = QDate::currentDate();
  const auto at = [today](int daysAgo) { return QDateTime(today.addDays(-daysAgo), QTime(12, 0), Qt::UTC); };
  test::StoredMeter daily(db()), hourly(db());
  daily.store(tblDays, at(15), {{"E1", 1}});
  daily.store(tblDays, at(5), {{"E1", 2}});    // after the period the page showed
  hourly.store(tblHours, at(60), {{"E1", 3}}); // before the month a new page shows
  const struct {
    int64_t meter;
    THeatPageView view;
    int rows;
  } pages[] = {
      {daily.meter.ID, {true, tblDays, true, today.addDays(-20), today.addDays(-10)}, 1},
      {hourly.meter.ID, {false, tblHours, false, today.addDays(-3), today}, 1},
  };
  TZRV2Reader &window = startShown(1200, 700);
  for (const auto &page : pages) {
    focus(page.meter);
    auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
    ASSERT_NE(heatPage, nullptr);
    heatPage->SetView(page.view);
    EXPECT_EQ(heatPage->View(), page.view);
  }
  window.close();
  m_window.reset();

  TZRV2Reader &again = start();
  ASSERT_EQ(again.pcInfo()->count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(again.pcInfo()->widget(i));
    ASSERT_NE(heatPage, nullptr);
    const THeatPageView view = heatPage->View();
    EXPECT_EQ(view.Chart, pages[i].view.Chart) << i;
    EXPECT_EQ(view.Table, pages[i].view.Table) << i;
    EXPECT_EQ(view.Period, pages[i].view.Period) << i;
    EXPECT_EQ(view.From, pages[i].view.From) << i;
    EXPECT_EQ(view.To, pages[i].view.To) << i;
    EXPECT_EQ(heatPage->findChild<QTabBar *>(QStringLiteral("tsDataChange"))->currentIndex(), pages[i].view.Table - 1);
    EXPECT_EQ(heatPage->findChild<QRadioButton *>(QStringLiteral("rbChart"))->isChecked(), pages[i].view.Chart);
    EXPECT_EQ(heatPage->findChild<QTableView *>(QStringLiteral("cTree"))->model()->rowCount(), pages[i].rows) << i;
  }
}

// Seventeen meters, four pages open, in both languages at the smallest and a large size: to look
// at. The tree keeps its width and the status bar stays inside the window.
TEST_F(MainWindowTest, ScreenshotsOfFourPagesAtTwoSizesInBothLanguages) {
  std::vector<int64_t> meters;
  for (int p = 0; p < 4; ++p) {
    const int64_t site = place(QStringLiteral("Котельная №%1").arg(p + 1));
    for (int m = 0; m < (p == 0 ? 5 : 4); ++m)
      meters.push_back(meter(QStringLiteral("Котел %1 (2 группа, подача)").arg(meters.size() + 1), site,
                             int(meters.size()) + 1, QString::number(20000 + meters.size())));
  }
  ASSERT_EQ(meters.size(), 17u);
  const QDir out(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  for (const char *language : {"Русский", "English"})
    for (const QSize size : {QSize(1000, 600), QSize(1600, 1000)}) {
      TZRV2Reader &window = startShown(size.width(), size.height());
      for (QAction *item : window.findChild<QMenu *>(QStringLiteral("pmLanguage"))->actions())
        if (item->text() == QString::fromUtf8(language))
          item->trigger();
      for (int i = 0; i < 4; ++i) {
        focus(meters[size_t(i * 4)]);
        ASSERT_NE(window.OpenCounterTab(), nullptr);
      }
      QCoreApplication::processEvents();
      EXPECT_GE(treeWidth(), 300) << size.width();
      EXPECT_LE(window.statusBar()->geometry().bottom(), window.height()) << size.width();
      const QString name = QStringLiteral("zrv2reader-four-pages-%1-%2x%3.png")
                               .arg(QString::fromUtf8(language) == QStringLiteral("English") ? "en" : "ru")
                               .arg(size.width())
                               .arg(size.height());
      ASSERT_TRUE(window.grab().save(out.filePath(name)));
      window.close();
      m_window.reset();
    }
}

namespace {

// The queue's states, for whole-list comparisons.
std::vector<ReadQueue::State> queueStates(TZRV2Reader &window) {
  std::vector<ReadQueue::State> states;
  for (const auto &entry : window.readQueue()->Queue().Entries())
    states.push_back(entry->Status);
  return states;
}

bool queueEnded(TZRV2Reader &window, int ms = 30000) {
  return test::waitUntil([&] { return !window.readQueue()->Queue().IsBusy() && !ReadingActive; }, ms);
}

// The state column of the panel, row by row.
QStringList panelStates(TZRV2Reader &window) {
  QStringList states;
  const ReadQueueModel &model = window.readQueue()->Model();
  for (int row = 0; row < model.rowCount(); ++row)
    states << model.index(row, ReadQueueModel::StateColumn).data().toString();
  return states;
}

void chooseLanguage(TZRV2Reader &window, const char *language) {
  for (QAction *item : window.findChild<QMenu *>(QStringLiteral("pmLanguage"))->actions())
    if (item->text() == QString::fromUtf8(language))
      item->trigger();
}

QString shotName(const char *what, const char *language) {
  return QStringLiteral("/work/shots/marks/%1-%2.png")
      .arg(QLatin1String(what), QString::fromUtf8(language) == QLatin1String("English") ? "en" : "ru");
}

// Whether the node's row shows the dot of the mark in its colour.
bool showsMark(TMeterTreeView &view, const QModelIndex &index, TMeterMark mark) {
  const QImage shot = view.viewport()->grab().toImage();
  const QRect row(view.visualRect(index).topLeft() * view.devicePixelRatio(),
                  view.visualRect(index).size() * view.devicePixelRatio());
  int dots = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      dots += shot.pixelColor(x, y) == MeterNodeDelegate::MarkColor(mark);
  return dots >= 9;
}

} // namespace

TEST_F(MainWindowTest, AFailedReadMarksItsMeterInTheTreeAndPutsItsReasonInTheStatusBar) {
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t heat = meter(QStringLiteral("Узел 1"), boilerHouse, 1, QStringLiteral("1"));
  // Nothing listens on this port: the read fails at once.
  db().UpdateIBQuery(
      QStringLiteral("UPDATE COUNTER SET LINETYPE=3, IP4ADRES='127.0.0.1', IP4PORT=1 WHERE ID=%1;").arg(heat));
  TZRV2Reader &window = startShown(1200, 720);
  window.mainTree()->expandAll();
  const auto mark = [&] {
    return TMeterMark(m_window->Tree()->FindNodeByID(heat).data(TMeterTreeModel::MarkRole).toInt());
  };
  EXPECT_EQ(mark(), TMeterMark::NeverRead);
  focus(heat);
  action("ReadCounter")->trigger();
  ASSERT_TRUE(queueEnded(window));

  auto *outcome = window.findChild<QLabel *>(QStringLiteral("readOutcome"));
  ASSERT_NE(outcome, nullptr);
  const QString reason = window.readQueue()->Queue().Entries().at(0)->Reason;
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(outcome->text(), QStringLiteral("Чтение \"Узел 1\" не удалось: ") + reason);
  EXPECT_EQ(mark(), TMeterMark::ReadFailed);
  EXPECT_TRUE(window.Tree()
                  ->FindNodeByID(heat)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .endsWith(QStringLiteral("Причина: ") + reason));
  QCoreApplication::processEvents();
  EXPECT_TRUE(showsMark(*window.mainTree(), window.Tree()->FindNodeByID(heat), TMeterMark::ReadFailed));
  EXPECT_FALSE(showsMark(*window.mainTree(), window.Tree()->FindNodeByID(heat), TMeterMark::ReadOk));
  // A single meter's read needs no queue panel.
  EXPECT_TRUE(window.findChild<QDockWidget *>(QStringLiteral("readQueueDock"))->isHidden());
  for (const char *language : {"Русский", "English"}) {
    chooseLanguage(window, language);
    ASSERT_TRUE(window.grab().save(shotName("failed-read", language)));
  }
  chooseLanguage(window, "Русский");

  // The outcome is the meter's, kept in the database: the next start shows it as well.
  window.close();
  m_window.reset();
  start();
  EXPECT_EQ(mark(), TMeterMark::ReadFailed);
}

TEST_F(MainWindowTest, ReadOnAPlaceQueuesItsHeatCalculatorsAndThePanelShowsEachStateAndTheTotals) {
  test::SimProcess sim({"meter", "--tcp", "0", "--bus", "1,2", "--number", "22000001"});
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  const int64_t elsewhere = place(QStringLiteral("Склад"));
  std::vector<int64_t> meters;
  for (int address : {1, 2, 3}) {
    meters.push_back(simulatedMeter(QStringLiteral("Узел %1").arg(address), QStringLiteral("0"), sim));
    db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NODE=%1, ADDRESS=%2 WHERE ID=%3;")
                           .arg(boilerHouse)
                           .arg(address)
                           .arg(meters.back()));
  }
  // Not below the place: not read.
  const int64_t other = simulatedMeter(QStringLiteral("Узел 9"), QStringLiteral("0"), sim);
  db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NODE=%1 WHERE ID=%2;").arg(elsewhere).arg(other));
  TZRV2Reader &window = startShown(1200, 720);
  window.readQueue()->SetTimeScale(0.05);
  window.mainTree()->expandAll();
  focus(boilerHouse);
  int mostReading = 0;
  const QMetaObject::Connection watch = QObject::connect(&window.readQueue()->Queue(), &ReadQueue::entryChanged, [&] {
    const auto states = queueStates(window);
    mostReading = std::max(mostReading, int(std::count(states.begin(), states.end(), ReadQueue::Reading)));
  });
  action("ReadCounter")->trigger();
  EXPECT_FALSE(window.findChild<QDockWidget *>(QStringLiteral("readQueueDock"))->isHidden());
  ASSERT_TRUE(queueEnded(window));
  QObject::disconnect(watch);

  EXPECT_EQ(mostReading, 1);
  EXPECT_EQ(queueStates(window), (std::vector<ReadQueue::State>{ReadQueue::Done, ReadQueue::Done, ReadQueue::Failed}));
  EXPECT_EQ(panelStates(window), (QStringList{QStringLiteral("записей: 1"), QStringLiteral("записей: 1"),
                                              QStringLiteral("ошибка: нет ответа от прибора по адресу 3")}));
  EXPECT_EQ(window.readQueue()->TotalsLine().text(),
            QStringLiteral("Приборов: 3, прочитано: 2, ошибок: 1, пропущено: 0, ожидает: 0, записей: 2"));
  EXPECT_EQ(rows("ZRV2REALDATA", meters[0]), 1);
  EXPECT_EQ(rows("ZRV2REALDATA", other), 0);
  const auto mark = [&](int64_t id) {
    return TMeterMark(window.Tree()->FindNodeByID(id).data(TMeterTreeModel::MarkRole).toInt());
  };
  EXPECT_EQ(mark(meters[0]), TMeterMark::ReadOk);
  EXPECT_EQ(mark(meters[2]), TMeterMark::ReadFailed);
  EXPECT_EQ(mark(other), TMeterMark::NeverRead);
  // The tree's node took the number the read stored.
  EXPECT_EQ(window.Tree()->Record(window.Tree()->FindNodeByID(meters[1]))->number.text(), QStringLiteral("0022000002"));
  for (const char *language : {"Русский", "English"}) {
    chooseLanguage(window, language);
    ASSERT_TRUE(window.grab().save(shotName("place-queue", language)));
  }
  chooseLanguage(window, "Русский");
  EXPECT_EQ(panelStates(window).at(0), QStringLiteral("записей: 1"));
}

// A long archive on a slow line keeps the first meter busy while the test acts.
TEST_F(MainWindowTest, ReadDuringAReadQueuesTheMeterAndStopEndsTheQueueAfterTheMeterBeingRead) {
  test::SimProcess sim(
      {"meter", "--tcp", "0", "--bus", "1,2,3", "--number", "22000001", "--days", "400", "--baud", "2400"});
  const int64_t boilerHouse = place(QStringLiteral("Котельная"));
  std::vector<int64_t> meters;
  for (int address : {1, 2, 3}) {
    meters.push_back(simulatedMeter(QStringLiteral("Узел %1").arg(address), QStringLiteral("0"), sim));
    db().UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET NODE=%1, ADDRESS=%2 WHERE ID=%3;")
                           .arg(boilerHouse)
                           .arg(address)
                           .arg(meters.back()));
  }
  db().UpdateIBQuery(QStringLiteral("UPDATE ZRV2INFO SET READS=%1;").arg(rkCurrent | rkDays));
  TZRV2Reader &window = start();
  window.readQueue()->SetTimeScale(0.05);
  focus(meters[0]);
  auto *first = qobject_cast<TZRV2KWorkerForm *>(window.OpenCounterTab());
  ASSERT_NE(first, nullptr);
  first->Job().SetTimeScale(0.05);
  clearLog();
  action("ReadCounter")->trigger();
  ASSERT_TRUE(first->IsReading());

  // Read on another meter during the read: it waits, and is queued once however often it is asked.
  focus(meters[1]);
  action("ReadCounter")->trigger();
  action("ReadCounter")->trigger();
  focus(meters[2]);
  action("ReadCounter")->trigger();
  EXPECT_EQ(queueStates(window),
            (std::vector<ReadQueue::State>{ReadQueue::Reading, ReadQueue::Waiting, ReadQueue::Waiting}));
  EXPECT_TRUE(first->IsReading());
  // The read goes on logging, so the line is looked for rather than expected last.
  const auto logged = [&](const QString &line) {
    const QStringList entries = m_window->logMem()->Entries();
    return std::any_of(entries.begin(), entries.end(), [&](const QString &entry) { return entry.endsWith(line); });
  };
  EXPECT_TRUE(test::waitUntil([&] { return logged(QStringLiteral("Прибор \"Узел 3\" поставлен в очередь чтения.")); }));
  EXPECT_TRUE(logged(QStringLiteral("Прибор \"Узел 2\" поставлен в очередь чтения.")));
  EXPECT_FALSE(logged(QStringLiteral("Идет чтение другого счетчика.")));
  EXPECT_FALSE(window.findChild<QDockWidget *>(QStringLiteral("readQueueDock"))->isHidden());

  // Stop: the meter being read goes on to its end, the waiting ones are not read.
  action("StopRead")->trigger();
  EXPECT_TRUE(first->IsReading());
  EXPECT_EQ(queueStates(window),
            (std::vector<ReadQueue::State>{ReadQueue::Reading, ReadQueue::Stopped, ReadQueue::Stopped}));
  // A second Stop on the meter being read stops it, as before.
  focus(meters[0]);
  action("StopRead")->trigger();
  ASSERT_TRUE(queueEnded(window));
  EXPECT_EQ(queueStates(window)[1], ReadQueue::Stopped);
  EXPECT_EQ(rows("ZRV2REALDATA", meters[1]), 0);

  // After the queue has ended, Read on a meter reads it at once again.
  focus(meters[1]);
  action("ReadCounter")->trigger();
  EXPECT_EQ(queueStates(window), std::vector<ReadQueue::State>{ReadQueue::Reading});
  action("StopRead")->trigger();
  ASSERT_TRUE(queueEnded(window));
}
