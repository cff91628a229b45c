/*
 * Runs the main window: a tree of places and meters, tabbed pages beside it, a log below and a
 * docked read queue. FormCreate builds the controls, starts the log, opens or creates the database
 * and then restores the last session. Records live in m_tree; open pages take them again after
 * each load, and send their own changes back through meterChanged. FDataBase is null while no
 * database is open; requireDataBase turns that into an exception, and guarded writes exceptions to
 * the log. Pages use the database, so they are closed before it is reset, and a running read is
 * stopped first or blocks the switch.
 */
#include "TZRV2Reader.h"

#include "ChangeNotifier.h"
#include "CounterRows.h"
#include "DatabaseCreation.h"
#include "DatabaseError.h"
#include "DatabaseSettings.h"
#include "DisplayLocale.h"
#include "ExceptionMessage.h"
#include "InterruptWatcher.h"
#include "LanguageText.h"
#include "LogPanel.h"
#include "MeterTreePanel.h"
#include "ModemRows.h"
#include "Options.h"
#include "PlaceReportPreview.h"
#include "PlainText.h"
#include "QtTranslation.h"
#include "ReadQueue.h"
#include "ReadingState.h"
#include "ReportError.h"
#include "SchemaVersion.h"
#include "ShowHelp.h"
#include "TAbstructCounterForm.h"
#include "TCounterEdit.h"
#include "TInterbaseDB.h"
#include "TLanguageMenu.h"
#include "TLogDisplay.h"
#include "TLogThread.h"
#include "TLogView.h"
#include "TMeterTreeModel.h"
#include "TMeterTreeView.h"
#include "TNoDataBasePanel.h"
#include "TOption.h"
#include "TOptionList.h"
#include "TParameterListModel.h"
#include "TPlacePage.h"
#include "TReadQueuePanel.h"
#include "TReportPreview.h"
#include "TReports.h"
#include "TZRV2KWorkerForm.h"
#include "TcModem.h"
#include "TcReader.h"
#include "ToProgramme.h"
#include "WindowSettings.h"
#include "WindowStatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <stdexcept>

// Set during FormCreate, after the controls exist, and cleared as the destructor begins; code that
// runs outside that span finds null here.
TZRV2Reader *ZRV2Reader = nullptr;

namespace {

// How long the window waits at exit for a running read to stop between two requests.
constexpr int ReadStopWaitMs = 15000;

const char *const TreeWidthKey = "MainWindow/TreeWidth";
// The page area gives way to the tree down to this width; what does not fit is cut or scrolled.
constexpr int PagesMinimumWidth = 240;
// Fits a 1000 x 600 screen with the window's frame, its title bar and a panel.
constexpr QSize SmallestWindow(960, 480);
// On first start a very long name is cut rather than crowding the pages; the operator can widen it.
constexpr int MaxDefaultTreeWidth = 450;

// A server path cannot be looked up on the local disk, so only local paths get the "not found"
// text, in which arg fills both places marked %1. The second text takes path and message in one
// arg call, so a percent sign with a digit inside the path is not mistaken for a marker.
QString openFailureText(const DatabaseSettings &settings, const QString &message) {
  if (!IsServerPath(settings.path) && !QFileInfo::exists(settings.path))
    return Lang("hmDataBaseMissing", "База данных %1 не найдена. Создайте её командой "
                                     "\"zrv2cli --database %1 init\" или укажите существующую: "
                                     "zrv2reader --database ПУТЬ.")
        .arg(settings.path);
  return Lang("hmDataBaseFailed", "Не удалось открыть базу данных %1: %2. Проверьте путь (--database), права "
                                  "на файл и учётную запись (ZRV2_DB_USER, ZRV2_DB_PASSWORD).")
      .arg(settings.path, message);
}

} // namespace

// Runs the action and turns whatever it throws into an error line in the log. Qt does not support
// exceptions that leave a slot, so handlers that work with the database wrap their body in this.
// The action ends at the throw, and the steps it has already taken stay done.
template <typename Action> void TZRV2Reader::guarded(Action action) {
  try {
    action();
  } catch (...) {
    AppException(std::current_exception());
  }
}

// FReports is built from m_tree, and members are built in the order of their declaration, so
// m_tree has to stay declared before FReports in the class.
TZRV2Reader::TZRV2Reader(const QString &databasePath, QWidget *parent)
    : QMainWindow(parent), m_tree(new TMeterTreeModel(this)), FReports(std::make_unique<TReports>(m_tree)),
      m_actions(this) {
  FormCreate(databasePath);
}

void TZRV2Reader::FormCreate(const QString &databasePath) {
  setWindowTitle(QStringLiteral("bel"));
  setMinimumSize(SmallestWindow);
  createControls();

  // The log comes first, so that everything start-up has to say reaches the operator.
  auto *display = new TLogDisplay(logMem());
  LogThread = TLogThread::Create(display, display);
  // The display is deleted once the thread has finished and can hand it no more lines.
  connect(LogThread, &QThread::finished, display, &QObject::deleteLater);

  ZRV2Reader = this;
  // A session logout or a service stop closes the program as closing its window does: the running
  // read stops, what it stored stays, and the program ends normally.
  connect(new InterruptWatcher(this), &InterruptWatcher::interrupted, this, [] { QApplication::closeAllWindows(); });
  // The handler keeps a pointer to this window, which is why the destructor puts an empty one in
  // its place.
  LanguageManager().SetSelectLanguageHandler([this] { SelectLanguage(); });
  ApplyLanguage();

  const QString path = DatabaseSettingsFor(databasePath).path;
  // Only the default database is offered: a path the operator named that does not exist is a mistake.
  if (databasePath.isEmpty() && !QFileInfo::exists(path) && askToCreateDataBase(path))
    createDataBase(path);
  else
    openDataBase(path);
  // Without a database no language was loaded from its options: the menu still offers them all.
  if (!FDataBase)
    LanguageManager().FillMenu(pmLanguage, Opt.Lang);
  showDataBaseState();
  // Both restore steps need the loaded tree: without a stored width this one measures the names in
  // it, and restoreSession focuses its nodes to open the pages.
  restoreTreeWidth();
  restoreSession();
}

// Takes things down in the order of their use: reads stop, pages go, the parameter list lets go of
// the database, and then the database closes. After a normal close closeEvent has already stopped
// the reads, and the second call returns at once when no page is reading.
TZRV2Reader::~TZRV2Reader() {
  ZRV2Reader = nullptr;
  LanguageManager().SetSelectLanguageHandler({});
  stopReadsBeforeExit();
  // The pages go before the database they use; the tree need not follow them any more.
  m_pcInfo->blockSignals(true);
  // The search covers the whole window, so it also finds closed pages that have no tab and were
  // waiting for their read to stop. A page that stopReadsBeforeExit has parted from the window is
  // not found and stays alive.
  for (TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    delete page;
  qDeleteAll(findChildren<TPlacePage *>());
  optionTree()->SetDataBase(nullptr);
  FDataBase.reset();
  // The log thread may be waiting for this thread to show a line: asking it to stop is all we may do.
  if (LogThread) {
    LogThread->RequestStop();
    LogThread = nullptr;
  }
}

// The order follows from use: createToolBar makes pmLanguage, which createMenuBar puts into a
// menu; the tree's side and the pages have to exist before the splitter takes them; the log panel
// has to exist before FormCreate hands its view to the log thread.
void TZRV2Reader::createControls() {
  createToolBar();
  m_treeSide = new MeterTreePanel(m_tree, this);
  connect(mainTree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) { mainTreeChange(current); });
  connect(mainTree(), &TMeterTreeView::openRequested, this, [this] { guarded([this] { OpenPage(); }); });
  connect(optionTree()->Parameters(), &QAbstractItemModel::dataChanged, this, &TZRV2Reader::parametersChanged);
  QWidget *pages = createPages();

  m_treeSplitter = new QSplitter(Qt::Horizontal, this);
  m_treeSplitter->setObjectName(QStringLiteral("treeSplitter"));
  m_treeSplitter->addWidget(m_treeSide);
  m_treeSplitter->addWidget(pages);
  // Only the pages follow the window's width; the tree keeps the width it was given.
  m_treeSplitter->setStretchFactor(1, 1);
  m_treeSplitter->setChildrenCollapsible(false);
  // Only a drag is the operator's choice; a page that squeezes the tree in a small window is none.
  connect(m_treeSplitter, &QSplitter::splitterMoved, this,
          [this] { m_chosenTreeWidth = m_treeSplitter->sizes().value(0); });

  m_logSplitter = new QSplitter(Qt::Vertical, this);
  m_logSplitter->setObjectName(QStringLiteral("logSplitter"));
  m_logSplitter->addWidget(m_treeSplitter);
  m_log = new LogPanel(m_actions, this);
  m_logSplitter->addWidget(m_log);
  m_logSplitter->setStretchFactor(0, 1);
  m_logSplitter->setChildrenCollapsible(false);
  // Starting heights only. The upper part alone has a stretch factor, so a taller window gives its
  // extra height to the tree and the pages while the log keeps its own.
  m_logSplitter->setSizes({500, LogPanel::MinimumHeight});
  setCentralWidget(m_logSplitter);
  m_status = new WindowStatusBar(statusBar());
  createReadQueue();
  createMenuBar();
  connectActions();
  // The modem manager writes the rows only: the records in the tree follow.
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::modemsChanged, this, &TZRV2Reader::forgetDeletedModems);
}

// Pairs each action with a method that takes and returns nothing, so a new command needs one more
// line in this table. Quit is connected apart because close belongs to QWidget and returns a bool,
// which does not fit the table's pointer type.
void TZRV2Reader::connectActions() {
  const std::pair<QAction *, void (TZRV2Reader::*)()> commands[] = {
      {m_actions.EditCounter, &TZRV2Reader::EditCounter},
      {m_actions.AddCounter, &TZRV2Reader::AddCounter},
      {m_actions.ReloadTree, &TZRV2Reader::reloadTreeKeepingFocus},
      {m_actions.OpenPage, &TZRV2Reader::OpenPage},
      {m_actions.ReadCounter, &TZRV2Reader::ReadCounter},
      {m_actions.ReadAll, &TZRV2Reader::ReadAll},
      {m_actions.StopRead, &TZRV2Reader::StopRead},
      {m_actions.WriteCollector, &TZRV2Reader::WriteCollectorInfo},
      {m_actions.Modems, &TZRV2Reader::ModemList},
      {m_actions.StartOptions, &TZRV2Reader::StartOptions},
      {m_actions.LanguageButton, &TZRV2Reader::LanguageButtonClick},
      {m_actions.StartHelp, &TZRV2Reader::ShowHelp},
      {m_actions.AboutProgramm, &TZRV2Reader::AboutProgramm},
      {m_actions.CloseTab, &TZRV2Reader::CloseTab},
      {m_actions.NextPage, &TZRV2Reader::showNextPage},
      {m_actions.PreviousPage, &TZRV2Reader::showPreviousPage},
      {m_actions.ClearLog, &TZRV2Reader::ClearLog},
      {m_actions.SaveLog, &TZRV2Reader::SaveLog},
      {m_actions.OpenDataBase, &TZRV2Reader::OpenDataBase},
      {m_actions.CreateDataBase, &TZRV2Reader::CreateDataBase},
  };
  for (const auto &[action, command] : commands)
    connect(action, &QAction::triggered, this, command);
  connect(m_actions.Quit, &QAction::triggered, this, &QWidget::close);
}

void TZRV2Reader::createReadQueue() {
  // The panel gets two functions instead of pointers, because the database and the pages change
  // while the panel lives. The first gives the database open at the moment, or null. The second
  // finds the job of a heat calculator whose page is in a tab, and gives null when there is none,
  // so a job is found only as long as its tab is open.
  m_readQueue = new TReadQueuePanel([this] { return FDataBase.get(); },
                                    [this](int64_t meterId) -> THeatCalculatorRead * {
                                      for (int i = 0; i < m_pcInfo->count(); ++i)
                                        if (auto *page = qobject_cast<TZRV2KWorkerForm *>(m_pcInfo->widget(i));
                                            page && page->MeterID() == meterId)
                                          return &page->Job();
                                      return nullptr;
                                    },
                                    this);
  connect(m_readQueue, &TReadQueuePanel::meterChanged, this, &TZRV2Reader::showStoredMeter);
  connect(&m_readQueue->Queue(), &ReadQueue::entryChanged, this, &TZRV2Reader::showReadOutcome);
  auto *dock = new QDockWidget(this);
  dock->setObjectName(QStringLiteral("readQueueDock"));
  dock->setWidget(m_readQueue);
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  // Shown when a queue starts; the operator may close it.
  dock->hide();
}

// The tabs and the panel for a missing database share one layout; showDataBaseState shows one of
// them and hides the other.
QWidget *TZRV2Reader::createPages() {
  m_pcInfo = new QTabWidget(this);
  m_pcInfo->setObjectName(QStringLiteral("pcInfo"));
  m_pcInfo->setDocumentMode(true);
  m_pcInfo->setTabsClosable(true);
  m_pcInfo->setMovable(true);
  // Many or long captions are cut and scrolled rather than widening the page area into the tree.
  m_pcInfo->setElideMode(Qt::ElideRight);
  m_pcInfo->setUsesScrollButtons(true);
  connect(m_pcInfo, &QTabWidget::currentChanged, this, [this] { pcInfoChange(); });
  connect(m_pcInfo, &QTabWidget::tabCloseRequested, this, &TZRV2Reader::closeTab);
  m_pcInfo->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pcInfo->tabBar(), &QWidget::customContextMenuRequested, this, &TZRV2Reader::handleTabContextMenu);
  auto *Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto *tabLayout = new QVBoxLayout(Panel3);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->addWidget(m_pcInfo);
  m_noDataBase = new TNoDataBasePanel(Panel3);
  connect(m_noDataBase, &TNoDataBasePanel::openRequested, this, &TZRV2Reader::OpenDataBase);
  connect(m_noDataBase, &TNoDataBasePanel::createRequested, this, &TZRV2Reader::CreateDataBase);
  tabLayout->addWidget(m_noDataBase);
  // An explicit minimum: what a page would like (its legend, its tab bar) never takes the tree's width.
  Panel3->setMinimumSize(PagesMinimumWidth, 1);
  return Panel3;
}

// The tab under the mouse is made current before the menu opens, because CloseTab closes the
// current tab and not the one clicked. A click beside the tabs gives -1 and opens no menu.
void TZRV2Reader::handleTabContextMenu(const QPoint &at) {
  const int index = m_pcInfo->tabBar()->tabAt(at);
  if (index < 0)
    return;
  m_pcInfo->setCurrentIndex(index);
  QMenu menu;
  menu.addAction(m_actions.CloseTab);
  menu.exec(m_pcInfo->tabBar()->mapToGlobal(at));
}

// The remainder leads from the last page to the first: with 3 pages, index 2 gives (2 + 1) % 3 =
// 0. The test of the count keeps the remainder from dividing by zero.
void TZRV2Reader::showNextPage() {
  if (m_pcInfo->count() > 0)
    m_pcInfo->setCurrentIndex((m_pcInfo->currentIndex() + 1) % m_pcInfo->count());
}

// Adding the count before taking one away keeps the value from going negative: with 3 pages, index
// 0 gives (0 + 3 - 1) % 3 = 2, while -1 % 3 is -1 in C++ and names no page.
void TZRV2Reader::showPreviousPage() {
  if (m_pcInfo->count() > 0)
    m_pcInfo->setCurrentIndex((m_pcInfo->currentIndex() + m_pcInfo->count() - 1) % m_pcInfo->count());
}

void TZRV2Reader::createMenuBar() {
  QMenu *file = menuBar()->addMenu(QString());
  file->addAction(m_actions.OpenDataBase);
  m_recentMenu = file->addMenu(QString());
  connect(m_recentMenu, &QMenu::aboutToShow, this, &TZRV2Reader::fillRecentMenu);
  file->addAction(m_actions.CreateDataBase);
  file->addSeparator();
  file->addAction(m_actions.Quit);
  QMenu *meters = menuBar()->addMenu(QString());
  // nullptr: a separator
  for (QAction *action :
       {m_actions.EditCounter, m_actions.AddCounter, m_actions.ReloadTree, static_cast<QAction *>(nullptr),
        m_actions.OpenPage, m_actions.ReadCounter, m_actions.ReadAll, m_actions.StopRead, m_actions.WriteCollector,
        static_cast<QAction *>(nullptr), m_actions.NextPage, m_actions.PreviousPage, m_actions.CloseTab})
    if (action)
      meters->addAction(action);
    else
      meters->addSeparator();
  QMenu *service = menuBar()->addMenu(QString());
  service->addAction(m_actions.Modems);
  service->addAction(m_actions.StartOptions);
  service->addMenu(pmLanguage);
  QMenu *help = menuBar()->addMenu(QString());
  help->addAction(m_actions.StartHelp);
  help->addAction(m_actions.AboutProgramm);
  // The menus were made with empty titles. ApplyLanguage sets each title from this table, at the
  // start and after every change of language, so a menu left out of it would stay without a name.
  m_menus = {{file, "mmFile", "&Файл"},
             {m_recentMenu, "mmRecentDataBases", "Последние базы данных"},
             {meters, "mmMeters", "&Приборы"},
             {service, "mmService", "&Сервис"},
             {pmLanguage, "htLan", "Установить язык интерфейса"},
             {help, "mmHelp", "Спр&авка"}};
}

// Filled again at each opening, so it shows the databases remembered since the last one. The
// lambda copies the path because it runs long after the loop has ended; the text uses the system's
// separators, while the switch gets the path as it was stored.
void TZRV2Reader::fillRecentMenu() {
  m_recentMenu->clear();
  for (const QString &path : RecentDataBases())
    connect(m_recentMenu->addAction(QDir::toNativeSeparators(path)), &QAction::triggered, this,
            [this, path] { switchDataBase(path); });
  m_recentMenu->setEnabled(true);
}

// The tool bar makes a button when an action is added to it, so widgetForAction has to follow the
// matching addAction. On the language and help buttons a click runs the default action, and the
// arrow beside it opens the menu.
void TZRV2Reader::createToolBar() {
  QToolBar *ToolBar2 = addToolBar(QString());
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setMovable(false);
  ToolBar2->setFloatable(false);
  ToolBar2->setIconSize(QSize(24, 24));
  ToolBar2->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar2->addAction(m_actions.EditCounter);
  ToolBar2->addAction(m_actions.AddCounter);
  ToolBar2->addAction(m_actions.ReadCounter);
  ToolBar2->widgetForAction(m_actions.ReadCounter)->setObjectName(QStringLiteral("ToolButton9"));
  ToolBar2->addAction(m_actions.OpenPage);
  ToolBar2->addSeparator();
  ToolBar2->addAction(m_actions.StopRead);
  ToolBar2->widgetForAction(m_actions.StopRead)->setObjectName(QStringLiteral("ToolButton10"));
  ToolBar2->addAction(m_actions.WriteCollector);
  ToolBar2->addSeparator();
  ToolBar2->addAction(m_actions.Modems);
  ToolBar2->addAction(m_actions.StartOptions);

  pmLanguage = new TLanguageMenu(this);
  m_languageButton = new QToolButton(ToolBar2);
  m_languageButton->setObjectName(QStringLiteral("ToolButton1"));
  m_languageButton->setDefaultAction(m_actions.LanguageButton);
  m_languageButton->setMenu(pmLanguage);
  m_languageButton->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar2->addWidget(m_languageButton);
  ToolBar2->addSeparator();

  auto *helpMenu = new QMenu(this);
  helpMenu->addAction(m_actions.AboutProgramm);
  m_helpButton = new QToolButton(ToolBar2);
  m_helpButton->setObjectName(QStringLiteral("StartHelpButton"));
  m_helpButton->setDefaultAction(m_actions.StartHelp);
  m_helpButton->setMenu(helpMenu);
  m_helpButton->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar2->addWidget(m_helpButton);
}

// Each failure ends with FDataBase null and a line in the log, so callers go on to
// showDataBaseState to see how it went. The name is set before the attempt: after a failure the
// file dialogs start from the path that was tried. Callers have to close an open database first,
// since its pages hold references to it.
void TZRV2Reader::openDataBase(const QString &path) {
  const DatabaseSettings settings = DatabaseSettingsFor(path);
  FDataBaseName = settings.path;
  try {
    FDataBase = std::make_unique<TInterbaseDB>(settings);
  } catch (const DatabaseError &error) {
    LogAdd(openFailureText(settings, error.message()));
    return;
  }
  // A database whose schema this program cannot take stays closed, so that nothing writes to it.
  try {
    CheckDataBaseVersion(*FDataBase);
  } catch (const DatabaseError &error) {
    FDataBase.reset();
    LogAdd(error.message());
    return;
  }
  // Reached only when the database has opened and its schema was accepted, so a path that failed
  // does not enter the list of recent ones.
  RememberDataBase(FDataBaseName);
  // The database is open by now: an exception in one of these steps is logged, skips the steps
  // after it and leaves the database open. LoadOptions has to precede SelectLanguage, which takes
  // the language from Opt.Lang.
  guarded([this] {
    optionTree()->SetDataBase(FDataBase.get());
    reloadTree(0);
    LoadOptions(*FDataBase);
    SelectLanguage();
    // Made once the language is in place: it also gives the unit labels their texts.
    options();
  });
}

// A failed creation still sets FDataBaseName, so that the next dialog starts from the name just
// tried. After a successful one openDataBase takes over, with its own handling of errors.
void TZRV2Reader::createDataBase(const QString &path) {
  try {
    CreateDatabase(DatabaseSettingsFor(path));
  } catch (const DatabaseError &error) {
    FDataBaseName = path;
    LogAdd(Lang("hmDataBaseCreateFailed", "Не удалось создать базу данных: %1").arg(error.message()));
    return;
  }
  LogAdd(Lang("hmDataBaseCreated", "Создана база данных %1").arg(path));
  openDataBase(path);
}

bool TZRV2Reader::askToCreateDataBase(const QString &path) {
  return AskPlain(this, QMessageBox::Question, windowTitle(),
                  Lang("hmAskCreateDataBase", "База данных %1 не найдена. Создать её здесь?").arg(path),
                  QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes) == QMessageBox::Yes;
}

// Brings the commands, the page area and the title in line with FDataBase. It has to follow
// whatever opens or closes a database, as nothing else switches between the tabs and the panel.
void TZRV2Reader::showDataBaseState() {
  const bool open = FDataBase != nullptr;
  for (QAction *command : m_actions.DataBaseCommands())
    command->setEnabled(open);
  m_pcInfo->setVisible(open);
  m_noDataBase->setVisible(!open);
  updateWindowTitle();
}

void TZRV2Reader::OpenDataBase() {
  const QString name = QFileDialog::getOpenFileName(this, Lang("hmOpenDataBase", "Открыть базу данных..."),
                                                    QFileInfo(FDataBaseName).absolutePath(),
                                                    QStringLiteral("*.hdb (*.hdb *.HDB);;*.* (*)"));
  if (!name.isEmpty())
    switchDataBase(name);
}

void TZRV2Reader::CreateDataBase() {
  const QString name = QFileDialog::getSaveFileName(this, Lang("hmCreateDataBase", "Создать базу данных..."),
                                                    FDataBaseName, QStringLiteral("*.hdb (*.hdb *.HDB);;*.* (*)"));
  // The order of the two tests matters: a cancelled dialog returns before closeDataBase is asked,
  // so the open database and its pages stay. A refusal by closeDataBase ends the command as well.
  if (name.isEmpty() || !closeDataBase())
    return;
  createDataBase(name);
  showDataBaseState();
}

// The old database is closed before the new one is tried. When the new one does not open, the
// window is left without a database and shows the panel for that state.
void TZRV2Reader::switchDataBase(const QString &path) {
  if (!closeDataBase())
    return;
  openDataBase(path);
  showDataBaseState();
}

// Returns false and changes nothing while a page is reading, and that includes a closed page whose
// read is still stopping. Otherwise the pages go first, then the parameter list and the tree let
// go of their data, and the database is closed last.
bool TZRV2Reader::closeDataBase() {
  // The pages use the open database to the end; a read must not lose it under its feet.
  const auto pages = findChildren<TAbstructCounterForm *>();
  if (std::any_of(pages.begin(), pages.end(), [](TAbstructCounterForm *page) { return page->IsReading(); })) {
    LogAdd(Lang("hmStopReadsFirst", "Идёт чтение прибора; остановите его, чтобы открыть другую базу данных."));
    return false;
  }
  for (TAbstructCounterForm *page : pages)
    closePage(page);
  qDeleteAll(findChildren<TPlacePage *>());
  optionTree()->SetDataBase(nullptr);
  m_tree->Clear();
  FDataBase.reset();
  return true;
}

// Throws instead of returning null, so callers use the reference without a test. Call it inside
// guarded, which puts the text of the exception into the log.
TCounterDB &TZRV2Reader::requireDataBase() {
  if (!FDataBase)
    throw std::runtime_error(Lang("hmNoDataBase", "База данных не открыта, действие не выполнено; причина и "
                                                  "способ исправления указаны в начале журнала.")
                                 .toStdString());
  return *FDataBase;
}

void TZRV2Reader::AppException(const std::exception_ptr &error) {
  LogAdd(ExceptionMessage(error), LogKind::Error);
}

TMeterTreeView *TZRV2Reader::mainTree() const {
  return m_treeSide->Tree();
}
TOptionList *TZRV2Reader::optionTree() const {
  return m_treeSide->Parameters();
}
QLabel *TZRV2Reader::counterName() const {
  return m_treeSide->MeterName();
}
TLogView *TZRV2Reader::logMem() const {
  return m_log->View();
}

PCounterData TZRV2Reader::GetCurCounterData() const {
  return m_tree->Record(mainTree()->currentIndex());
}

// The fingerprint is taken before the load: if another program changes the hierarchy between the
// two, the older fingerprint no longer matches and the next activation loads again, where the
// reverse order would miss the change. A focusId of 0 asks for no focus.
void TZRV2Reader::reloadTree(int64_t focusId) {
  m_treeFingerprint = HierarchyFingerprint(requireDataBase());
  m_tree->LoadCounterTree(requireDataBase(), TMeterTreeModel::lmAll);
  m_tree->SortByName();
  if (focusId != 0)
    FocusNodeByID(*mainTree()->selectionModel(), focusId);
  // A load frees every record, and the parameter list must not keep showing one.
  mainTreeChange(mainTree()->currentIndex());
  // Sent after the tree is complete, because each open page answers in showAsInTree by looking up
  // its record there.
  emit ChangeNotifier::Instance().metersChanged();
}

// Gives an open page the record the tree now holds. A meter that is gone from the tree yields no
// record, and its page stays as it was. SetData goes before SetCWLang, because a heat calculator's
// title is built from the record and would otherwise show the old name.
void TZRV2Reader::showAsInTree(TAbstructCounterForm *page) {
  const PCounterData d = m_tree->Record(m_tree->FindNodeByID(page->MeterID()));
  if (!d)
    return;
  m_pcInfo->setTabText(m_pcInfo->indexOf(page), MnemonicFree(d->name.trimmed()));
  page->SetData(*d);
  page->SetCWLang(); // sets the title again with the texts
}

// The queued call carries the ID and not the record, because a load of the tree may replace the
// records before the call runs. With m_tree as its context the call is dropped if the model is
// destroyed first.
void TZRV2Reader::parametersChanged() {
  // The list reports a value before the record takes it: the tree shows the record once the edit is done.
  if (const PCounterData d = optionTree()->Parameters()->Record())
    QMetaObject::invokeMethod(
        m_tree, [tree = m_tree, id = d->ID] { tree->RecordChanged(id); }, Qt::QueuedConnection);
}

// Fills the parameter list again only when the changed meter is the focused one. The validity test
// is needed: a meter missing from the tree gives an invalid index, which would equal the current
// index when nothing is focused.
void TZRV2Reader::showStoredMeter(const TCounterData &meter) {
  const QModelIndex node = m_tree->UpdateRecord(meter);
  if (node.isValid() && node == mainTree()->currentIndex())
    mainTreeChange(node);
}

// A place gives its own ID and a meter the ID of the place it belongs to, taken from node; 0 means
// that nothing is focused.
int64_t TZRV2Reader::focusedPlaceId() const {
  const PCounterData d = GetCurCounterData();
  if (!d)
    return 0;
  return d->ctype == ctPlace ? d->ID : d->node;
}

// Clears the parameter list before it looks up the new record, so that an empty node leaves no old
// record in it. It is also called without a change of focus, after a load or a change of modems,
// to attach the list to the record as it is now.
void TZRV2Reader::mainTreeChange(const QModelIndex &current) {
  TParameterListModel *parameters = optionTree()->Parameters();
  parameters->SetRecord(nullptr);
  const PCounterData d = m_tree->Record(current);
  if (!d)
    return;
  m_treeSide->ShowMeterName(*d);
  // Read on a place queues its heat calculators; Stop on a place stops that queue.
  m_actions.ReadCounter->setEnabled(true);
  m_actions.StopRead->setEnabled(true);
  guarded([parameters, d] { parameters->SetRecord(d); });
}

TAbstructCounterForm *TZRV2Reader::ActivePage() const {
  return qobject_cast<TAbstructCounterForm *>(m_pcInfo->currentWidget());
}

// Returns the page of the focused meter and builds it when there is none yet; gives null without a
// focus, on a place and for a type that has no page. A meter has one tab at most: the loop brings
// an existing one to the front, and callers such as StopRead count on getting that same page.
TAbstructCounterForm *TZRV2Reader::OpenCounterTab() {
  const PCounterData d = GetCurCounterData();
  if (!d || d->ctype == ctPlace)
    return nullptr;
  for (int i = 0; i < m_pcInfo->count(); ++i) {
    auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i));
    if (page && page->MeterID() == d->ID) {
      m_pcInfo->setCurrentIndex(i);
      return page;
    }
  }
  TCounterDB &db = requireDataBase();
  TAbstructCounterForm *page = nullptr;
  if (d->ctype == ctHeatCalculator) {
    auto *heatPage = new TZRV2KWorkerForm(*d, db, m_pcInfo);
    connect(heatPage, &TZRV2KWorkerForm::reportRequested, this, &TZRV2Reader::showReport);
    page = heatPage;
  } else if (d->ctype == ctCollector) {
    auto *collectorPage = new TcReader(*d, db, m_pcInfo);
    connect(collectorPage, &TcReader::meterTreeChanged, this, &TZRV2Reader::reloadTreeKeepingFocus);
    page = collectorPage;
  } else
    return nullptr;
  connect(page, &TAbstructCounterForm::meterChanged, this, &TZRV2Reader::showStoredMeter);
  // Its tab is the window's: the caption follows a rename here, the page's record in the page.
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::metersChanged, page, [this, page] { showAsInTree(page); });
  // A read that was not the queue's (a collector's) frees the program's reader for the queue.
  connect(page, &TAbstructCounterForm::readFinished, &m_readQueue->Queue(), &ReadQueue::StartNext,
          Qt::QueuedConnection);
  // Making the tab current runs pcInfoChange, which focuses the page's meter in the tree.
  m_pcInfo->setCurrentIndex(m_pcInfo->addTab(page, MnemonicFree(d->name.trimmed())));
  // Loaded only after every connection is made, so that no signal the page sends while building is
  // lost.
  page->FirstBuildTree();
  return page;
}

void TZRV2Reader::OpenPage() {
  const PCounterData d = GetCurCounterData();
  if (d && d->ctype == ctPlace)
    OpenPlacePage(d->ID);
  else
    OpenCounterTab();
}

// Places follow the rule of one tab each, too. The place is looked up by ID and not by focus, so
// the caller need not move the focus first, and a place missing from the tree gives null.
TPlacePage *TZRV2Reader::OpenPlacePage(int64_t placeId) {
  for (int i = 0; i < m_pcInfo->count(); ++i)
    if (auto *page = qobject_cast<TPlacePage *>(m_pcInfo->widget(i)); page && page->PlaceID() == placeId) {
      m_pcInfo->setCurrentIndex(i);
      return page;
    }
  const PCounterData place = m_tree->Record(m_tree->FindNodeByID(placeId));
  if (!place)
    return nullptr;
  auto *page = new TPlacePage(placeId, requireDataBase(), *m_tree, m_pcInfo);
  // The focus moves first because OpenCounterTab opens whatever node is focused and takes no ID.
  connect(page, &TPlacePage::meterOpenRequested, this, [this](int64_t meterId) {
    FocusNodeByID(*mainTree()->selectionModel(), meterId);
    guarded([this] { OpenCounterTab(); });
  });
  connect(page, &TPlacePage::reportRequested, this, [this](int64_t id, const QDate &from, const QDate &to) {
    guarded([&] { ShowPlaceReport(this, requireDataBase(), *m_tree, id, from, to); });
  });
  m_pcInfo->setCurrentIndex(m_pcInfo->addTab(page, MnemonicFree(place->name.trimmed())));
  return page;
}

void TZRV2Reader::showReport(const THeatReportRequest &request) {
  guarded([&] {
    // Without its template the statement would be an empty preview that explains nothing.
    if (!QFileInfo::exists(TReports::TemplatePath()))
      throw ReportError(Lang("cwReportNoTemplate", "Нет шаблона отчета: ") + TReports::TemplatePath());
    QString title;
    // An empty result opens no preview. A report that was made is moved into its preview window,
    // which show opens without blocking, so this method returns while the preview stays open.
    std::optional<PreparedReport> report = FReports->PrepareHeatReport(request.Meter, requireDataBase(), request.Period,
                                                                       request.Scheme1, request.Scheme2, request.From,
                                                                       request.To, QString(), title);
    if (report)
      (new TReportPreview(std::move(*report), this))->show();
  });
}

// The tree follows the tabs here: the current page's meter gets the focus. A place's page is not a
// TAbstructCounterForm, so ActivePage gives null, the focus stays where it was, and the
// collector's command is disabled.
void TZRV2Reader::pcInfoChange() {
  m_actions.WriteCollector->setEnabled(qobject_cast<TcReader *>(ActivePage()) != nullptr);
  if (TAbstructCounterForm *page = ActivePage())
    FocusNodeByID(*mainTree()->selectionModel(), page->MeterID());
}

// A place's page has no read to wait for and is deleted at once; the tab widget drops the tab of a
// deleted page by itself. Without tabs the index is -1, widget gives null, both casts give null
// and closePage returns.
void TZRV2Reader::closeTab(int index) {
  if (auto *place = qobject_cast<TPlacePage *>(m_pcInfo->widget(index)))
    delete place;
  else
    closePage(qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(index)));
}

// Null is accepted, so callers may pass the result of a cast. The tab goes in either case; the
// page itself is deleted now when it is idle, or after readFinished when it is still reading.
// Until then it remains a child of the window, where closeDataBase, busyMeterIds and
// stopReadsBeforeExit still find it.
void TZRV2Reader::closePage(TAbstructCounterForm *page) {
  if (!page)
    return;
  m_pcInfo->removeTab(m_pcInfo->indexOf(page));
  // A closed page that still reads follows nothing any more, as it has no tab.
  ChangeNotifier::Instance().disconnect(page);
  if (!page->IsReading()) {
    delete page;
    return;
  }
  // The reader still holds the page's record: the page goes once the read has stopped.
  page->hide();
  // deleteLater and not delete, because readFinished is emitted from a method of the page itself,
  // which has to return before the object goes. The connection precedes StopBeforeClose, in case
  // the read ends during that call.
  connect(page, &TAbstructCounterForm::readFinished, page, &QObject::deleteLater);
  page->StopBeforeClose();
}

// Asks each reading page to stop and waits in a local event loop, so that the readers can go on
// working until their stop. The wait ends with the last read or after ReadStopWaitMs, that is 15
// seconds. It runs from closeEvent and again from the destructor.
void TZRV2Reader::stopReadsBeforeExit() {
  // No queued meter may start while the reads stop.
  m_readQueue->Queue().Stop();
  QList<TAbstructCounterForm *> reading;
  for (TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    if (page->IsReading())
      reading << page;
  // Without a reading page no signal would end the loop, and the exit would wait for the timer.
  if (reading.isEmpty())
    return;
  QEventLoop loop;
  for (TAbstructCounterForm *page : reading) {
    // Each end of a read checks all pages: with two of them reading, the signal of the first finds
    // the second still busy and the loop goes on.
    connect(page, &TAbstructCounterForm::readFinished, &loop, [&loop, this] {
      const auto pages = findChildren<TAbstructCounterForm *>();
      if (std::none_of(pages.begin(), pages.end(), [](TAbstructCounterForm *p) { return p->IsReading(); }))
        loop.quit();
    });
    page->StopBeforeClose();
  }
  QTimer::singleShot(ReadStopWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  // A reader that did not stop in time keeps its page: it must never reach freed memory.
  for (TAbstructCounterForm *page : reading)
    if (page->IsReading())
      page->setParent(nullptr);
}

// The reads stop first, then the session is saved while the pages still exist, as each heat
// calculator's page is asked for its view. A tree width is written only after a drag of the
// splitter; otherwise the stored one stays as it is.
void TZRV2Reader::closeEvent(QCloseEvent *event) {
  stopReadsBeforeExit();
  if (m_chosenTreeWidth > 0)
    saveTreeWidth();
  saveSession();
  event->accept();
}

// The tabs are written from left to right, so opening them again in that order restores their
// places. Only pages of meters are kept, and heat calculators add their view; a place's page is
// left out, and when it is the current one activePage becomes 0.
void TZRV2Reader::saveSession() const {
  WindowSession session;
  session.geometry = saveGeometry();
  for (const QSplitter *splitter : {m_treeSide->Splitter(), m_logSplitter})
    session.splitters.append({splitter->objectName(), splitter->saveState()});
  session.dataBase = FDataBaseName;
  for (int i = 0; i < m_pcInfo->count(); ++i)
    if (auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i))) {
      session.pages.append(page->MeterID());
      if (auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(page))
        session.views.insert(page->MeterID(), heatPage->View());
    }
  session.activePage = ActivePage() ? ActivePage()->MeterID() : 0;
  const PCounterData selected = GetCurCounterData();
  session.selected = selected ? selected->ID : 0;
  SaveWindowSession(session);
}

void TZRV2Reader::restoreSession() {
  // The operator's own measure of "not read for too long", in days.
  m_tree->SetOverdueDays(
      QSettings(WindowSettingsPath(), QSettings::IniFormat).value(QStringLiteral("Tree/OverdueDays"), 2).toInt());
  const WindowSession session = LoadWindowSession();
  if (!session.geometry.isEmpty())
    restoreGeometry(session.geometry);
  // A state goes only to the splitter with the same object name. The chain of tests calls
  // restoreState just for that one, and SetParametersPlaced only when the tree side's own splitter
  // has accepted its state.
  for (const auto &[name, state] : session.splitters)
    for (QSplitter *splitter : {m_treeSide->Splitter(), m_logSplitter})
      if (splitter->objectName() == name && splitter->restoreState(state) && splitter == m_treeSide->Splitter())
        m_treeSide->SetParametersPlaced();
  // Pages belong to the database they were opened on; meters deleted since are left out.
  if (!FDataBase || session.dataBase != FDataBaseName)
    return;
  guarded([&] {
    // Opens each page the way the operator does, by focusing its node and calling OpenCounterTab.
    // The cast gives null for a collector's page, which has no view to restore.
    for (int64_t id : session.pages)
      if (m_tree->FindNodeByID(id).isValid()) {
        FocusNodeByID(*mainTree()->selectionModel(), id);
        auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(OpenCounterTab());
        if (heatPage && session.views.contains(id))
          heatPage->SetView(session.views.value(id));
      }
    // Opening pages and changing tabs both move the focus, so the active tab is chosen after all
    // pages are open, and the selected node is focused last of all.
    for (int i = 0; i < m_pcInfo->count(); ++i)
      if (auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i));
          page && page->MeterID() == session.activePage)
        m_pcInfo->setCurrentIndex(i);
    if (session.selected != 0)
      FocusNodeByID(*mainTree()->selectionModel(), session.selected);
  });
}

// A missing or unreadable value leaves stored false, and a width below the panel's minimum is
// refused too; both lead to the default. In a window 1000 wide, a tree of 300 asks for 700 for the
// pages, and max keeps that second size at 1 or more.
void TZRV2Reader::restoreTreeWidth() {
  const QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  bool stored = false;
  const int width = settings.value(QLatin1String(TreeWidthKey)).toInt(&stored);
  const int tree = stored && width >= MeterTreePanel::MinimumWidth ? width : defaultTreeWidth();
  m_treeSplitter->setSizes({tree, std::max(this->width() - tree, 1)});
}

void TZRV2Reader::saveTreeWidth() const {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.setValue(QLatin1String(TreeWidthKey), m_chosenTreeWidth);
}

// Takes the wider of the names and the parameter columns and holds it between the panel's minimum
// and 450: a need of 600 gives 450. The minimum must not exceed MaxDefaultTreeWidth, as std::clamp
// requires ordered bounds.
int TZRV2Reader::defaultTreeWidth() const {
  return std::clamp(std::max(mainTree()->NamesWidth(), optionTree()->ColumnsWidth()), MeterTreePanel::MinimumWidth,
                    MaxDefaultTreeWidth);
}

void TZRV2Reader::ReloadActive() {
  guarded([this] {
    closePage(ActivePage());
    OpenCounterTab();
  });
}

// The IDs are taken out of the focused record before the dialog opens, and meterId is 0 when a
// place or nothing is focused. The tree is loaded again only when Execute returns true, with the
// focus then on selectedId.
void TZRV2Reader::EditCounter() {
  guarded([this] {
    TCounterDB &db = requireDataBase();
    const PCounterData focused = GetCurCounterData();
    int64_t selectedId = focusedPlaceId();
    const int64_t meterId = focused && focused->ctype != ctPlace ? focused->ID : 0;
    TCounterEdit editor(db, this);
    editor.SetBusyMeters(busyMeterIds());
    if (editor.Execute(selectedId, meterId))
      reloadTree(selectedId);
    mainTree()->setFocus();
  });
}

// A meter counts as busy as long as it has a page, whether or not it is being read; the editor
// gets this set before it opens.
QSet<int64_t> TZRV2Reader::busyMeterIds() const {
  // A closed page whose read is still stopping stays a child until it ends, so it counts too.
  QSet<int64_t> ids;
  for (const TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    ids.insert(page->MeterID());
  return ids;
}

// The new heat calculator goes to the focused place or, with a meter focused, to the place of that
// meter. After the load the focus is on the place and not on the new meter.
void TZRV2Reader::AddCounter() {
  guarded([this] {
    TCounterDB &db = requireDataBase();
    const int64_t placeId = focusedPlaceId();
    InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), placeId);
    reloadTree(placeId);
    mainTree()->setFocus();
  });
}

// A place queues the heat calculators below it, and a single heat calculator goes through the same
// queue, which keeps it behind a read that is already running. Other meters are read directly by
// their page.
void TZRV2Reader::ReadCounter() {
  guarded([this] {
    const PCounterData d = GetCurCounterData();
    if (!d) {
      LogAdd(Lang("hmSelect", "Выберите прибор, пожалуйста."));
      return;
    }
    if (d->ctype == ctPlace) {
      queueMeters(HeatCalculatorsBelow(*m_tree, mainTree()->currentIndex()));
      return;
    }
    LogAdd(Lang("hmStartRead", "Старт чтения прибора \"") + d->name + QStringLiteral("\";"));
    TAbstructCounterForm *page = OpenCounterTab();
    if (!page)
      return;
    // The page may have been open for some time, so it takes the tree's record before the read,
    // and the queue then gets the record from the page.
    page->SetData(*d);
    if (d->ctype == ctHeatCalculator)
      queueMeters({*page->data()});
    else
      page->ReadData();
  });
}

// An invalid index stands for the root of the model, so the search covers the whole tree.
void TZRV2Reader::ReadAll() {
  guarded([this] { queueMeters(HeatCalculatorsBelow(*m_tree, QModelIndex())); });
}

void TZRV2Reader::queueMeters(const std::vector<TCounterData> &meters) {
  if (meters.empty()) {
    LogAdd(Lang("hmNoHeatCalculators", "Здесь нет тепловычислителей для чтения."));
    return;
  }
  ReadQueue &queue = m_readQueue->Queue();
  // One reader at a time: the meters wait for the one being read.
  if (ReadingActive)
    for (const TCounterData &meter : meters)
      LogAdd(Lang("hmQueued", "Прибор \"%1\" поставлен в очередь чтения.").arg(meter.name.trimmed()));
  // A single meter read while nothing else waits needs no panel.
  auto *dock = static_cast<QDockWidget *>(m_readQueue->parentWidget());
  if ((meters.size() > 1 || queue.IsBusy() || ReadingActive) && dock->isHidden()) {
    dock->show();
    // A few rows: the tree and the pages keep most of the height.
    resizeDocks({dock}, {height() / 4}, Qt::Vertical);
  }
  // Throws to the caller's guarded when no database is open, before anything enters the queue.
  requireDataBase();
  queue.Add(meters);
}

// Runs at each change of a queue entry and passes over the states before the end. Done and Failed
// are written to the meter's node in the tree and to the status bar, both found by the meter's ID,
// so the focused node plays no part.
void TZRV2Reader::showReadOutcome(int row) {
  const ReadQueue::Entry &entry = *m_readQueue->Queue().Entries()[size_t(row)];
  if (entry.Status != ReadQueue::Done && entry.Status != ReadQueue::Failed)
    return;
  const bool failed = entry.Status == ReadQueue::Failed;
  m_tree->SetLastReadOutcome(entry.Meter.ID, {true, failed, entry.Reason});
  if (failed)
    m_status->ShowReadFailure(entry.Meter.ID, entry.Meter.name.trimmed(), entry.Reason);
  else
    m_status->ShowReadSuccess(entry.Meter.ID);
}

// Works in two stages. While meters wait, it stops the queue and lets the current read go on; once
// none wait, the next call stops the read of the focused meter itself. So stopping everything
// during a queue takes two calls, the second with the meter being read in focus.
void TZRV2Reader::StopRead() {
  guarded([this] {
    ReadQueue &queue = m_readQueue->Queue();
    const auto &entries = queue.Entries();
    if (std::any_of(entries.begin(), entries.end(), [](const auto &e) { return e->Status == ReadQueue::Waiting; })) {
      queue.Stop();
      LogAdd(Lang("hmQueueStopped", "Очередь чтения остановлена; текущий прибор дочитывается."));
      return;
    }
    const PCounterData d = GetCurCounterData();
    if (!d || d->ctype == ctPlace) {
      LogAdd(Lang("hmSelect", "Выберите прибор, пожалуйста."));
      return;
    }
    // Opens the focused meter's page when it has none. ReadingActive is tested after that, so with
    // no read running the command ends quietly with the page shown.
    TAbstructCounterForm *page = OpenCounterTab();
    if (!page || !ReadingActive)
      return;
    if (page->IsReading()) {
      page->StopRead();
      return;
    }
    // Another meter is being read: the focused one has nothing to stop, the operator learns which.
    for (int i = 0; i < m_pcInfo->count(); ++i)
      if (auto *reading = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i)); reading && reading->IsReading())
        LogAdd(Lang("hmStopOther", "Читается другой прибор: \"%1\"; выберите его, чтобы остановить чтение.")
                   .arg(reading->data()->name));
  });
}

void TZRV2Reader::CloseTab() {
  closeTab(m_pcInfo->currentIndex());
}

void TZRV2Reader::WriteCollectorInfo() {
  if (auto *page = qobject_cast<TcReader *>(ActivePage()))
    guarded([page] { page->WriteInfo(); });
}

// The ID is taken before the load, because the record it comes from does not survive it. A node
// that had no focus passes 0, and no focus is set.
void TZRV2Reader::reloadTreeKeepingFocus() {
  guarded([this] {
    const PCounterData focused = GetCurCounterData();
    reloadTree(focused ? focused->ID : 0);
  });
}

// The dialog is made at the first call and kept, with the window as its owner. ApplyLanguage can
// run before that, which is why it tests FOption.
TOption &TZRV2Reader::options() {
  if (!FOption)
    FOption = new TOption(this);
  return *FOption;
}

// The dialog lives on through a switch of databases, so it is given the one now open each time it
// is shown.
void TZRV2Reader::StartOptions() {
  guarded([this] {
    TOption &dialog = options();
    dialog.SetDataBase(&requireDataBase());
    dialog.Execute();
  });
}

void TZRV2Reader::ModemList() {
  guarded([this] {
    TCounterDB &db = requireDataBase();
    TcModem dialog(this);
    dialog.SetDataBase(&db);
    dialog.Execute();
  });
}

// The modem manager writes the rows only: the records in the tree follow, so that no meter keeps a
// deleted modem, and the parameter list shows the modems' names as they are now.
void TZRV2Reader::forgetDeletedModems() {
  if (!FDataBase)
    return;
  std::set<int64_t> modems;
  for (const TModemRow &modem : LoadModems(*FDataBase))
    modems.insert(modem.ID);
  // Changes only the records in memory. A LineID of 0 means no modem and is passed over: with
  // modems 1 and 3 left, a meter on 2 is set to 0 and a meter on 3 keeps its modem.
  for (const QModelIndex &node : m_tree->NodesInTreeOrder())
    if (const PCounterData d = m_tree->Record(node); d && d->LineID != 0 && !modems.contains(d->LineID))
      d->LineID = 0;
  mainTreeChange(mainTree()->currentIndex());
}

// The button itself always goes back to Russian; a choice from the menu beside it reaches
// SelectLanguage through the handler set in FormCreate.
void TZRV2Reader::LanguageButtonClick() {
  guarded([this] {
    Opt.Lang = QStringLiteral("Русский");
    SelectLanguage();
  });
}

// The texts of the language in Opt.Lang are set first, then the locale and Qt's own translation
// follow it, and ApplyLanguage rewrites the controls last, when all three are in place. The
// database pointer may be null here.
void TZRV2Reader::SelectLanguage() {
  LanguageManager().SetLang(FDataBase.get(), pmLanguage, Opt.Lang);
  ApplyDisplayLocale();
  UseQtTranslation(LanguageLocaleName());
  ApplyLanguage();
}

// FormCreate calls this before a database is open, so it may use only what createControls has
// made; a part made later needs a test for null, as FOption has.
void TZRV2Reader::ApplyLanguage() {
  updateWindowTitle();
  optionTree()->Parameters()->SetLang();
  m_actions.SetLang();
  for (const MenuTitle &title : m_menus)
    title.menu->setTitle(Lang(title.key, title.text));
  m_treeSide->SetLang();
  emit ChangeNotifier::Instance().languageChanged();
  m_noDataBase->SetLang();
  if (FOption)
    FOption->SetLang();
  m_readQueue->SetLang();
  m_readQueue->parentWidget()->setWindowTitle(Lang("rqTitle", "Очередь чтения"));
}

void TZRV2Reader::updateWindowTitle() {
  const QString where = FDataBase ? QDir::toNativeSeparators(FDataBaseName)
                                  : Lang("mfNoDataBase", "база данных не открыта");
  setWindowTitle(WindowTitleText(Lang("mfCaption", "Чтение теплосчётчиков") + QStringLiteral(" — ") + where));
}

// The event comes both when the window gains and when it loses activation; only the gain goes on.
// The fingerprint is compared first, so a hierarchy changed elsewhere is loaded again, while an
// unchanged one costs no load and keeps the records that pages and lists show.
void TZRV2Reader::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !FDataBase)
    return;
  guarded([this] {
    if (HierarchyFingerprint(*FDataBase) != m_treeFingerprint)
      reloadTreeKeepingFocus();
  });
}

// The leading :: in the body picks the free function; without it the method would call itself
// without end.
void TZRV2Reader::ShowHelp() {
  ::ShowHelp();
}

void TZRV2Reader::AboutProgramm() {
  ToProgramme about(this);
  about.exec();
}

void TZRV2Reader::ClearLog() {
  logMem()->ClearLog();
}

// An empty result from the view's SaveLog counts as a failure and is reported in the log itself,
// which stays on the screen; a cancelled dialog does nothing.
void TZRV2Reader::SaveLog() {
  const QString name = QFileDialog::getSaveFileName(this, Lang("htSaveLog", "Сохранить лог о сеансе работы"), QString(),
                                                    QStringLiteral("*.log (*.log);;*.* (*)"));
  if (name.isEmpty())
    return;
  if (logMem()->SaveLog(name).isEmpty())
    LogAdd(Lang("hmSaveLogFailed", "Не удалось записать журнал в файл ") + name);
}
