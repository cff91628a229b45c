#include "TZRV2Reader.h"

#include "CounterRows.h"
#include "DatabaseCreation.h"
#include "DatabaseError.h"
#include "DatabaseSettings.h"
#include "ExceptionMessage.h"
#include "InterruptWatcher.h"
#include "LanguageText.h"
#include "ModemRows.h"
#include "Options.h"
#include "QtTranslation.h"
#include "DisplayLocale.h"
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
#include "TNoDataBasePanel.h"
#include "TMeterTreeModel.h"
#include "TMeterTreeView.h"
#include "TOptionList.h"
#include "TPlacePage.h"
#include "TParameterListModel.h"
#include "ReadQueue.h"
#include "TReadQueuePanel.h"
#include "TReportPreview.h"
#include "TReports.h"
#include "TOption.h"
#include "TZRV2KWorkerForm.h"
#include "TcModem.h"
#include "TcReader.h"
#include "ToProgramme.h"
#include "Pictures.h"
#include "PlaceReportPreview.h"
#include "PlainText.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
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

TZRV2Reader *ZRV2Reader = nullptr;

namespace {

// How long the window waits at exit for a running read to stop between two requests.
constexpr int ReadStopWaitMs = 15000;

const char *const TreeWidthKey = "MainWindow/TreeWidth";
constexpr int MinTreeWidth = 185;
// The page area gives way to the tree down to this width; what does not fit is cut or scrolled.
constexpr int PagesMinimumWidth = 240;
constexpr int LogPanelMinHeight = 100;
constexpr int MostParameterRows = 13;
// Until the operator drags the parameter list, it gives way to this many tree rows and scrolls,
// keeping a few rows of its own.
constexpr int TreeRowsKept = 12;
constexpr int FewestParameterRows = 2;
// Fits a 1000 x 600 screen with the window's frame, its title bar and a panel.
constexpr QSize SmallestWindow(960, 480);
// On first start a very long name is cut rather than crowding the pages; the operator can widen it.
constexpr int MaxDefaultTreeWidth = 450;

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

QWidget *panel(QWidget *parent, const char *name) {
  auto *widget = new QWidget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

} // namespace

template <typename Action> void TZRV2Reader::guarded(Action action) {
  try {
    action();
  } catch (...) {
    AppException(std::current_exception());
  }
}

TZRV2Reader::TZRV2Reader(const QString &databasePath, QWidget *parent)
    : QMainWindow(parent), m_tree(new TMeterTreeModel(this)), FReports(std::make_unique<TReports>(m_tree)) {
  FormCreate(databasePath);
}

void TZRV2Reader::FormCreate(const QString &databasePath) {
  setWindowTitle(QStringLiteral("bel"));
  setMinimumSize(SmallestWindow);
  createControls();

  // The log comes first, so that everything start-up has to say reaches the operator.
  auto *display = new TLogDisplay(m_logMem);
  LogThread = TLogThread::Create(display, display);
  connect(LogThread, &QThread::finished, display, &QObject::deleteLater);

  ZRV2Reader = this;
  // A session logout or a service stop closes the program as closing its window does: the running
  // read stops, what it stored stays, and the program ends normally.
  connect(new InterruptWatcher(this), &InterruptWatcher::interrupted, this, [] { QApplication::closeAllWindows(); });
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
  restoreTreeWidth();
  restoreSession();
}

TZRV2Reader::~TZRV2Reader() {
  ZRV2Reader = nullptr;
  LanguageManager().SetSelectLanguageHandler({});
  stopReadsBeforeExit();
  // The pages go before the database they use; the tree need not follow them any more.
  m_pcInfo->blockSignals(true);
  for (TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    delete page;
  qDeleteAll(findChildren<TPlacePage *>());
  m_optionTree->SetDataBase(nullptr);
  FDataBase.reset();
  // The log thread may be waiting for this thread to show a line: asking it to stop is all we may do.
  if (LogThread) {
    LogThread->RequestStop();
    LogThread = nullptr;
  }
}

void TZRV2Reader::createControls() {
  createToolBar();
  QWidget *left = createLeftPanel();
  QWidget *pages = createPages();

  m_treeSplitter = new QSplitter(Qt::Horizontal, this);
  m_treeSplitter->setObjectName(QStringLiteral("treeSplitter"));
  m_treeSplitter->addWidget(left);
  m_treeSplitter->addWidget(pages);
  // Only the pages follow the window's width; the tree keeps the width it was given.
  m_treeSplitter->setStretchFactor(1, 1);
  m_treeSplitter->setChildrenCollapsible(false);
  // Only a drag is the operator's choice; a page that squeezes the tree in a small window is none.
  connect(m_treeSplitter, &QSplitter::splitterMoved, this, [this] { m_chosenTreeWidth = m_treeSplitter->sizes().value(0); });

  m_logSplitter = new QSplitter(Qt::Vertical, this);
  m_logSplitter->setObjectName(QStringLiteral("logSplitter"));
  m_logSplitter->addWidget(m_treeSplitter);
  m_logSplitter->addWidget(createLogPanel());
  m_logSplitter->setStretchFactor(0, 1);
  m_logSplitter->setChildrenCollapsible(false);
  m_logSplitter->setSizes({500, LogPanelMinHeight});
  setCentralWidget(m_logSplitter);
  createStatusBar();
  createReadQueue();
  createMenuBar();
}

void TZRV2Reader::createReadQueue() {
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
  addAction("ReadAll", QStringLiteral("read"), &TZRV2Reader::ReadAll);
}

QWidget *TZRV2Reader::createLeftPanel() {
  auto *left = panel(this, "treePanel");
  m_treeFilter = new QLineEdit(left);
  m_treeFilter->setObjectName(QStringLiteral("treeFilter"));
  m_treeFilter->setClearButtonEnabled(true);
  m_mainTree = new TMeterTreeView(left);
  m_mainTree->SetTree(m_tree);
  connect(m_treeFilter, &QLineEdit::textChanged, m_mainTree, &TMeterTreeView::SetFilter);
  connect(m_mainTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) { mainTreeChange(current); });
  connect(m_mainTree, &TMeterTreeView::openRequested, this, [this] { guarded([this] { OpenPage(); }); });

  QWidget *paramOPT = panel(left, "paramOPT");
  m_counterName = new QLabel(paramOPT);
  m_counterName->setObjectName(QStringLiteral("counterName"));
  m_counterName->setTextFormat(Qt::PlainText);  // a name is shown as typed
  QFont bold = m_counterName->font();
  bold.setBold(true);
  m_counterName->setFont(bold);
  QPalette labelColours = m_counterName->palette();
  labelColours.setColor(QPalette::WindowText, TMeterTreeView::DeviceColor());
  m_counterName->setPalette(labelColours);
  m_counterName->setContentsMargins(4, 4, 4, 4);
  m_optionTree = new TOptionList(paramOPT);
  connect(m_optionTree->Parameters(), &QAbstractItemModel::dataChanged, this, &TZRV2Reader::parametersChanged);
  auto *paramLayout = new QVBoxLayout(paramOPT);
  paramLayout->setContentsMargins(0, 0, 0, 0);
  paramLayout->setSpacing(0);
  paramLayout->addWidget(m_counterName);
  paramLayout->addWidget(m_optionTree, 1);

  m_leftSplitter = new QSplitter(Qt::Vertical, left);
  m_leftSplitter->setObjectName(QStringLiteral("Panel1"));
  m_leftSplitter->addWidget(m_mainTree);
  m_leftSplitter->addWidget(paramOPT);
  // The parameter list folds away when the operator drags it down; the tree never does.
  m_leftSplitter->setCollapsible(0, false);
  m_leftSplitter->setStretchFactor(0, 1);
  connect(m_leftSplitter, &QSplitter::splitterMoved, this, [this] { m_parametersPlaced = true; });
  m_leftSplitter->installEventFilter(this);
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(2);
  leftLayout->addWidget(m_treeFilter);
  leftLayout->addWidget(m_leftSplitter, 1);
  left->setMinimumWidth(MinTreeWidth);
  return left;
}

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
  QAction *close = addAction("CloseTab", QString(), &TZRV2Reader::CloseTab);
  close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
  addAction("NextPage", QString(), &TZRV2Reader::showNextPage)
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
  addAction("PreviousPage", QString(), &TZRV2Reader::showPreviousPage)
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
  m_pcInfo->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pcInfo->tabBar(), &QWidget::customContextMenuRequested, this, &TZRV2Reader::handleTabContextMenu);
  QWidget *Panel3 = panel(this, "Panel3");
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

bool TZRV2Reader::eventFilter(QObject *watched, QEvent *event) {
  // Before the splitter shares out its new height, which only the tree's part follows.
  if (watched == m_leftSplitter && event->type() == QEvent::Resize && !m_parametersPlaced)
    fitParameterList(static_cast<QResizeEvent *>(event)->size().height());
  return QMainWindow::eventFilter(watched, event);
}

void TZRV2Reader::fitParameterList(int height) {
  const int rowHeight = m_mainTree->sizeHintForRow(0) > 0 ? m_mainTree->sizeHintForRow(0) : m_mainTree->fontMetrics().height();
  const int tree = TreeRowsKept * rowHeight + 2 * m_mainTree->frameWidth();
  const int label = m_counterName->sizeHint().height();
  // All rows of the meter with the most (a heat calculator on a serial line) when there is room.
  const int parameters = std::clamp(height - m_leftSplitter->handleWidth() - tree,
                                    label + m_optionTree->HeightForRows(FewestParameterRows),
                                    label + m_optionTree->HeightForRows(MostParameterRows));
  m_leftSplitter->setSizes({std::max(height - parameters, 1), parameters});
}

void TZRV2Reader::handleTabContextMenu(const QPoint &at) {
  const int index = m_pcInfo->tabBar()->tabAt(at);
  if (index < 0)
    return;
  m_pcInfo->setCurrentIndex(index);
  QMenu menu;
  menu.addAction(findChild<QAction *>(QStringLiteral("CloseTab")));
  menu.exec(m_pcInfo->tabBar()->mapToGlobal(at));
}

void TZRV2Reader::showNextPage() {
  if (m_pcInfo->count() > 0)
    m_pcInfo->setCurrentIndex((m_pcInfo->currentIndex() + 1) % m_pcInfo->count());
}

void TZRV2Reader::showPreviousPage() {
  if (m_pcInfo->count() > 0)
    m_pcInfo->setCurrentIndex((m_pcInfo->currentIndex() + m_pcInfo->count() - 1) % m_pcInfo->count());
}

QWidget *TZRV2Reader::createLogPanel() {
  QWidget *Panel2 = panel(this, "Panel2");
  auto *logBar = new QToolBar(Panel2);
  logBar->setOrientation(Qt::Vertical);
  logBar->setIconSize(QSize(20, 20));
  logBar->addAction(addAction("ClearLog", QStringLiteral("clear_log"), &TZRV2Reader::ClearLog));
  logBar->addAction(addAction("SaveLog", QStringLiteral("save_log"), &TZRV2Reader::SaveLog));
  m_logMem = new TLogView(Panel2);
  auto *errorsOnly = new QAction(PictureIcon(QStringLiteral("errors_only")), QString(), this);
  errorsOnly->setObjectName(QStringLiteral("ErrorsOnly"));
  errorsOnly->setCheckable(true);
  connect(errorsOnly, &QAction::toggled, m_logMem, &TLogView::SetErrorsOnly);
  logBar->addAction(errorsOnly);
  m_logMem->setObjectName(QStringLiteral("logMem"));
  QPalette logColours = m_logMem->palette();
  logColours.setColor(QPalette::Base, TMeterTreeView::BackgroundColor());
  m_logMem->setPalette(logColours);
  auto *logLayout = new QHBoxLayout(Panel2);
  logLayout->setContentsMargins(0, 0, 0, 0);
  logLayout->setSpacing(0);
  logLayout->addWidget(logBar);
  logLayout->addWidget(m_logMem, 1);
  Panel2->setMinimumHeight(LogPanelMinHeight);
  Panel2->setMaximumHeight(400);
  return Panel2;
}

void TZRV2Reader::createStatusBar() {
  QStatusBar *stBar = statusBar();
  stBar->setObjectName(QStringLiteral("stBar"));
  // The first panel tells why the last read failed; it takes the room a long reason needs.
  m_readOutcome = new QLabel(stBar);
  m_readOutcome->setObjectName(QStringLiteral("readOutcome"));
  m_readOutcome->setTextFormat(Qt::PlainText);
  m_readOutcome->setMinimumWidth(200);
  QPalette failure = m_readOutcome->palette();
  failure.setColor(QPalette::WindowText, QColor(200, 0, 0));
  m_readOutcome->setPalette(failure);
  stBar->addWidget(m_readOutcome, 1);
  const int widths[] = {150, 50};
  for (int width : widths) {
    auto *label = new QLabel(stBar);
    label->setFixedWidth(width);
    stBar->addWidget(label);
    if (width == 150) {
      label->setAlignment(Qt::AlignCenter);
      label->setObjectName(QStringLiteral("clock"));
      m_clockPanel = label;
    }
  }
  Timer = new QTimer(this);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, [this] { m_clockPanel->setText(TimeStampText()); });
  Timer->start();
  m_clockPanel->setText(TimeStampText());
}

void TZRV2Reader::createMenuBar() {
  const auto action = [this](const char *name) { return findChild<QAction *>(QString::fromLatin1(name)); };
  QMenu *file = menuBar()->addMenu(QString());
  file->addAction(addAction("OpenDataBaseAction", QString(), &TZRV2Reader::OpenDataBase));
  m_recentMenu = file->addMenu(QString());
  connect(m_recentMenu, &QMenu::aboutToShow, this, &TZRV2Reader::fillRecentMenu);
  file->addAction(addAction("CreateDataBaseAction", QString(), &TZRV2Reader::CreateDataBase));
  file->addSeparator();
  auto *quit = new QAction(this);
  quit->setObjectName(QStringLiteral("Quit"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);
  file->addAction(quit);
  QMenu *meters = menuBar()->addMenu(QString());
  for (const char *name : {"EditCounter", "AddCounter", "ReloadTree", "", "OpenPage", "ReadCounter", "ReadAll", "StopRead", "WriteCollector", "",
                           "NextPage", "PreviousPage", "CloseTab"})
    if (*name)
      meters->addAction(action(name));
    else
      meters->addSeparator();
  QMenu *service = menuBar()->addMenu(QString());
  service->addAction(action("ToolButton14"));
  service->addAction(action("StartOptions"));
  service->addMenu(pmLanguage);
  QMenu *help = menuBar()->addMenu(QString());
  help->addAction(action("StartHelp"));
  help->addAction(action("AboutProgramm"));
  m_menus = {{file, "mmFile", "&Файл"},
             {m_recentMenu, "mmRecentDataBases", "Последние базы данных"},
             {meters, "mmMeters", "&Приборы"},
             {service, "mmService", "&Сервис"},
             {pmLanguage, "htLan", "Установить язык интерфейса"},
             {help, "mmHelp", "Спр&авка"}};
}

void TZRV2Reader::fillRecentMenu() {
  m_recentMenu->clear();
  for (const QString &path : RecentDataBases())
    connect(m_recentMenu->addAction(QDir::toNativeSeparators(path)), &QAction::triggered, this,
            [this, path] { switchDataBase(path); });
  m_recentMenu->setEnabled(true);
}

QAction *TZRV2Reader::addAction(const char *name, const QString &icon, void (TZRV2Reader::*handler)()) {
  auto *action = new QAction(icon.isEmpty() ? QIcon() : PictureIcon(icon), QString(), this);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, handler);
  QWidget::addAction(action);
  return action;
}

void TZRV2Reader::createToolBar() {
  QToolBar *ToolBar2 = addToolBar(QString());
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setMovable(false);
  ToolBar2->setFloatable(false);
  ToolBar2->setIconSize(QSize(24, 24));
  ToolBar2->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar2->addAction(addAction("EditCounter", QStringLiteral("edit_tree"), &TZRV2Reader::EditCounter));
  ToolBar2->addAction(addAction("AddCounter", QStringLiteral("add_meter"), &TZRV2Reader::AddCounter));
  QAction *read = addAction("ReadCounter", QStringLiteral("read"), &TZRV2Reader::ReadCounter);
  ToolBar2->addAction(read);
  ToolBar2->widgetForAction(read)->setObjectName(QStringLiteral("ToolButton9"));
  ToolBar2->addAction(addAction("OpenPage", QString(), &TZRV2Reader::OpenPage));
  ToolBar2->addSeparator();
  QAction *stop = addAction("StopRead", QStringLiteral("stop"), &TZRV2Reader::StopRead);
  ToolBar2->addAction(stop);
  ToolBar2->widgetForAction(stop)->setObjectName(QStringLiteral("ToolButton10"));
  // Only a collector's page has a write run.
  WriteCollector = addAction("WriteCollector", QStringLiteral("collector"), &TZRV2Reader::WriteCollectorInfo);
  WriteCollector->setEnabled(false);
  ToolBar2->addAction(WriteCollector);
  ToolBar2->addSeparator();
  ToolBar2->addAction(addAction("ToolButton14", QStringLiteral("modem"), &TZRV2Reader::ModemList));
  ToolBar2->addAction(addAction("StartOptions", QStringLiteral("options"), &TZRV2Reader::StartOptions));

  pmLanguage = new TLanguageMenu(this);
  m_languageButton = new QToolButton(ToolBar2);
  m_languageButton->setObjectName(QStringLiteral("ToolButton1"));
  m_languageButton->setDefaultAction(addAction("LanguageButton", QStringLiteral("language"), &TZRV2Reader::LanguageButtonClick));
  m_languageButton->setMenu(pmLanguage);
  m_languageButton->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar2->addWidget(m_languageButton);
  ToolBar2->addSeparator();

  QAction *reload = addAction("ReloadTree", QStringLiteral("edit_tree"), &TZRV2Reader::reloadTreeKeepingFocus);
  reload->setShortcut(QKeySequence(Qt::Key_F5));
  QAction *help = addAction("StartHelp", QStringLiteral("help"), &TZRV2Reader::ShowHelp);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  auto *helpMenu = new QMenu(this);
  QAction *about = helpMenu->addAction(QString());
  about->setObjectName(QStringLiteral("AboutProgramm"));
  connect(about, &QAction::triggered, this, &TZRV2Reader::AboutProgramm);
  m_helpButton = new QToolButton(ToolBar2);
  m_helpButton->setObjectName(QStringLiteral("StartHelpButton"));
  m_helpButton->setDefaultAction(help);
  m_helpButton->setMenu(helpMenu);
  m_helpButton->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar2->addWidget(m_helpButton);
}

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
  RememberDataBase(FDataBaseName);
  guarded([this] {
    m_optionTree->SetDataBase(FDataBase.get());
    reloadTree(0);
    LoadOptions(*FDataBase);
    SelectLanguage();
    // Made once the language is in place: it also gives the unit labels their texts.
    options();
  });
}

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

void TZRV2Reader::showDataBaseState() {
  const bool open = FDataBase != nullptr;
  for (const char *name : {"EditCounter", "AddCounter", "OpenPage", "ReadCounter", "StopRead", "ToolButton14", "StartOptions"})
    findChild<QAction *>(QString::fromLatin1(name))->setEnabled(open);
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
  if (name.isEmpty() || !closeDataBase())
    return;
  createDataBase(name);
  showDataBaseState();
}

void TZRV2Reader::switchDataBase(const QString &path) {
  if (!closeDataBase())
    return;
  openDataBase(path);
  showDataBaseState();
}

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
  m_optionTree->SetDataBase(nullptr);
  m_tree->Clear();
  FDataBase.reset();
  return true;
}

TCounterDB &TZRV2Reader::requireDataBase() {
  if (!FDataBase)
    throw std::runtime_error(Lang("hmNoDataBase", "База данных не открыта, действие не выполнено; причина и "
                                                  "способ исправления указаны в начале журнала.")
                                 .toStdString());
  return *FDataBase;
}

void TZRV2Reader::AppException(const std::exception_ptr &error) { LogAdd(ExceptionMessage(error), LogKind::Error); }

PCounterData TZRV2Reader::GetCurCounterData() const { return m_tree->Record(m_mainTree->currentIndex()); }

void TZRV2Reader::reloadTree(int64_t focusId) {
  m_treeFingerprint = HierarchyFingerprint(requireDataBase());
  m_tree->LoadCounterTree(requireDataBase(), TMeterTreeModel::lmAll);
  m_tree->SortByName();
  if (focusId != 0)
    FocusNodeByID(*m_mainTree->selectionModel(), focusId);
  // A load frees every record, and the parameter list must not keep showing one.
  mainTreeChange(m_mainTree->currentIndex());
  for (int i = 0; i < m_pcInfo->count(); ++i)
    if (auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i)))
      showAsInTree(page);
    else if (auto *place = qobject_cast<TPlacePage *>(m_pcInfo->widget(i)))
      place->Reload();
}

void TZRV2Reader::showAsInTree(TAbstructCounterForm *page) {
  const PCounterData d = m_tree->Record(m_tree->FindNodeByID(page->MeterID()));
  if (!d)
    return;
  m_pcInfo->setTabText(m_pcInfo->indexOf(page), MnemonicFree(d->name.trimmed()));
  page->SetData(*d);
  page->SetCWLang();   // sets the title again with the texts
}

void TZRV2Reader::parametersChanged() {
  // The list reports a value before the record takes it: the tree shows the record once the edit is done.
  if (const PCounterData d = m_optionTree->Parameters()->Record())
    QMetaObject::invokeMethod(m_tree, [tree = m_tree, id = d->ID] { tree->RecordChanged(id); }, Qt::QueuedConnection);
}

void TZRV2Reader::showStoredMeter(const TCounterData &meter) {
  const QModelIndex node = m_tree->UpdateRecord(meter);
  if (node.isValid() && node == m_mainTree->currentIndex())
    mainTreeChange(node);
}

int64_t TZRV2Reader::focusedPlaceId() const {
  const PCounterData d = GetCurCounterData();
  if (!d)
    return 0;
  return d->ctype == ctPlace ? d->ID : d->node;
}

void TZRV2Reader::mainTreeChange(const QModelIndex &current) {
  TParameterListModel *parameters = m_optionTree->Parameters();
  parameters->SetRecord(nullptr);
  const PCounterData d = m_tree->Record(current);
  if (!d)
    return;
  m_counterName->clear();
  if (d->ctype == ctCollector)
    m_counterName->setText(QStringLiteral("[VA-4]   ") + d->name);
  else if (d->ctype == ctHeatCalculator)
    m_counterName->setText(QLatin1Char('[') + Lang("ncZRV2KHeater", "ЗРВ-2К") + QStringLiteral("]   ") + d->name);
  // Read on a place queues its heat calculators; Stop on a place stops that queue.
  findChild<QAction *>(QStringLiteral("ReadCounter"))->setEnabled(true);
  findChild<QAction *>(QStringLiteral("StopRead"))->setEnabled(true);
  guarded([parameters, d] { parameters->SetRecord(d); });
}

TAbstructCounterForm *TZRV2Reader::ActivePage() const {
  return qobject_cast<TAbstructCounterForm *>(m_pcInfo->currentWidget());
}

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
  }
  else if (d->ctype == ctCollector) {
    auto *collectorPage = new TcReader(*d, db, m_pcInfo);
    connect(collectorPage, &TcReader::meterTreeChanged, this, &TZRV2Reader::reloadTreeKeepingFocus);
    page = collectorPage;
  }
  else
    return nullptr;
  connect(page, &TAbstructCounterForm::meterChanged, this, &TZRV2Reader::showStoredMeter);
  // A read that was not the queue's (a collector's) frees the program's reader for the queue.
  connect(page, &TAbstructCounterForm::readFinished, &m_readQueue->Queue(), &ReadQueue::StartNext, Qt::QueuedConnection);
  m_pcInfo->setCurrentIndex(m_pcInfo->addTab(page, MnemonicFree(d->name.trimmed())));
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
  connect(page, &TPlacePage::meterOpenRequested, this, [this](int64_t meterId) {
    FocusNodeByID(*m_mainTree->selectionModel(), meterId);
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
    std::optional<PreparedReport> report =
        FReports->PrepareHeatReport(request.Meter, requireDataBase(), request.Period, request.Scheme1, request.Scheme2,
                                    request.From, request.To, QString(), title);
    if (report)
      (new TReportPreview(std::move(*report), this))->show();
  });
}

void TZRV2Reader::pcInfoChange() {
  WriteCollector->setEnabled(qobject_cast<TcReader *>(ActivePage()) != nullptr);
  if (TAbstructCounterForm *page = ActivePage())
    FocusNodeByID(*m_mainTree->selectionModel(), page->MeterID());
}

void TZRV2Reader::closeTab(int index) {
  if (auto *place = qobject_cast<TPlacePage *>(m_pcInfo->widget(index)))
    delete place;
  else
    closePage(qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(index)));
}

void TZRV2Reader::closePage(TAbstructCounterForm *page) {
  if (!page)
    return;
  m_pcInfo->removeTab(m_pcInfo->indexOf(page));
  if (!page->IsReading()) {
    delete page;
    return;
  }
  // The reader still holds the page's record: the page goes once the read has stopped.
  page->hide();
  connect(page, &TAbstructCounterForm::readFinished, page, &QObject::deleteLater);
  page->StopBeforeClose();
}

void TZRV2Reader::stopReadsBeforeExit() {
  // No queued meter may start while the reads stop.
  m_readQueue->Queue().Stop();
  QList<TAbstructCounterForm *> reading;
  for (TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    if (page->IsReading())
      reading << page;
  if (reading.isEmpty())
    return;
  QEventLoop loop;
  for (TAbstructCounterForm *page : reading) {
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

void TZRV2Reader::closeEvent(QCloseEvent *event) {
  stopReadsBeforeExit();
  if (m_chosenTreeWidth > 0)
    saveTreeWidth();
  saveSession();
  event->accept();
}

void TZRV2Reader::saveSession() const {
  WindowSession session;
  session.geometry = saveGeometry();
  for (const QSplitter *splitter : {m_leftSplitter, m_logSplitter})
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
  m_tree->SetOverdueDays(QSettings(WindowSettingsPath(), QSettings::IniFormat).value(QStringLiteral("Tree/OverdueDays"), 2).toInt());
  const WindowSession session = LoadWindowSession();
  if (!session.geometry.isEmpty())
    restoreGeometry(session.geometry);
  for (const auto &[name, state] : session.splitters)
    for (QSplitter *splitter : {m_leftSplitter, m_logSplitter})
      if (splitter->objectName() == name && splitter->restoreState(state) && splitter == m_leftSplitter)
        m_parametersPlaced = true;
  // Pages belong to the database they were opened on; meters deleted since are left out.
  if (!FDataBase || session.dataBase != FDataBaseName)
    return;
  guarded([&] {
    for (int64_t id : session.pages)
      if (m_tree->FindNodeByID(id).isValid()) {
        FocusNodeByID(*m_mainTree->selectionModel(), id);
        auto *heatPage = qobject_cast<TZRV2KWorkerForm *>(OpenCounterTab());
        if (heatPage && session.views.contains(id))
          heatPage->SetView(session.views.value(id));
      }
    for (int i = 0; i < m_pcInfo->count(); ++i)
      if (auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i)); page && page->MeterID() == session.activePage)
        m_pcInfo->setCurrentIndex(i);
    if (session.selected != 0)
      FocusNodeByID(*m_mainTree->selectionModel(), session.selected);
  });
}

void TZRV2Reader::restoreTreeWidth() {
  const QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  bool stored = false;
  const int width = settings.value(QLatin1String(TreeWidthKey)).toInt(&stored);
  const int tree = stored && width >= MinTreeWidth ? width : defaultTreeWidth();
  m_treeSplitter->setSizes({tree, std::max(this->width() - tree, 1)});
}

void TZRV2Reader::saveTreeWidth() const {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.setValue(QLatin1String(TreeWidthKey), m_chosenTreeWidth);
}

int TZRV2Reader::defaultTreeWidth() const {
  return std::clamp(std::max(m_mainTree->NamesWidth(), m_optionTree->ColumnsWidth()), MinTreeWidth, MaxDefaultTreeWidth);
}

void TZRV2Reader::ReloadActive() {
  guarded([this] {
    closePage(ActivePage());
    OpenCounterTab();
  });
}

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
    m_mainTree->setFocus();
  });
}

QSet<int64_t> TZRV2Reader::busyMeterIds() const {
  // A closed page whose read is still stopping stays a child until it ends, so it counts too.
  QSet<int64_t> ids;
  for (const TAbstructCounterForm *page : findChildren<TAbstructCounterForm *>())
    ids.insert(page->MeterID());
  return ids;
}

void TZRV2Reader::AddCounter() {
  guarded([this] {
    TCounterDB &db = requireDataBase();
    const int64_t placeId = focusedPlaceId();
    InsertNewCounter(db, ctHeatCalculator, QStringLiteral("0"), placeId);
    reloadTree(placeId);
    m_mainTree->setFocus();
  });
}

void TZRV2Reader::ReadCounter() {
  guarded([this] {
    const PCounterData d = GetCurCounterData();
    if (!d) {
      LogAdd(Lang("hmSelect", "Выберите прибор, пожалуйста."));
      return;
    }
    if (d->ctype == ctPlace) {
      queueMeters(HeatCalculatorsBelow(*m_tree, m_mainTree->currentIndex()));
      return;
    }
    LogAdd(Lang("hmStartRead", "Старт чтения прибора \"") + d->name + QStringLiteral("\";"));
    TAbstructCounterForm *page = OpenCounterTab();
    if (!page)
      return;
    page->SetData(*d);
    if (d->ctype == ctHeatCalculator)
      queueMeters({*page->data()});
    else
      page->ReadData();
  });
}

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
  requireDataBase();
  queue.Add(meters);
}

void TZRV2Reader::showReadOutcome(int row) {
  const ReadQueue::Entry &entry = *m_readQueue->Queue().Entries()[size_t(row)];
  if (entry.Status != ReadQueue::Done && entry.Status != ReadQueue::Failed)
    return;
  const bool failed = entry.Status == ReadQueue::Failed;
  m_tree->SetLastReadOutcome(entry.Meter.ID, {true, failed, entry.Reason});
  if (failed) {
    const QString reason = entry.Reason.isEmpty() ? Lang("hmReadFailedNoReason", "причина не известна") : entry.Reason;
    m_readOutcome->setText(Lang("hmReadFailed", "Чтение \"%1\" не удалось: %2").arg(entry.Meter.name.trimmed(), reason));
    m_readOutcome->setToolTip(m_readOutcome->text());
    m_readOutcomeMeter = entry.Meter.ID;
  } else if (m_readOutcomeMeter == entry.Meter.ID) {
    m_readOutcome->clear();
    m_readOutcome->setToolTip(QString());
    m_readOutcomeMeter = 0;
  }
}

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

void TZRV2Reader::CloseTab() { closeTab(m_pcInfo->currentIndex()); }

void TZRV2Reader::WriteCollectorInfo() {
  if (auto *page = qobject_cast<TcReader *>(ActivePage()))
    guarded([page] { page->WriteInfo(); });
}

void TZRV2Reader::reloadTreeKeepingFocus() {
  guarded([this] {
    const PCounterData focused = GetCurCounterData();
    reloadTree(focused ? focused->ID : 0);
  });
}

TOption &TZRV2Reader::options() {
  if (!FOption)
    FOption = new TOption(this);
  return *FOption;
}

void TZRV2Reader::StartOptions() {
  guarded([this] {
    TOption &dialog = options();
    dialog.SetDataBase(&requireDataBase());
    dialog.Execute();
    // Units and line styles may have changed: open heat calculator pages show them at once.
    for (int i = 0; i < m_pcInfo->count(); ++i)
      if (auto *page = qobject_cast<TZRV2KWorkerForm *>(m_pcInfo->widget(i)))
        page->RenameColumns();
  });
}

void TZRV2Reader::ModemList() {
  guarded([this] {
    TCounterDB &db = requireDataBase();
    TcModem dialog(this);
    dialog.SetDataBase(&db);
    dialog.Execute();
    forgetDeletedModems(db);
  });
}

// The modem manager writes the rows only: the records in the tree follow, so that no meter keeps a
// deleted modem, and the parameter list shows the modems' names as they are now.
void TZRV2Reader::forgetDeletedModems(TCounterDB &db) {
  std::set<int64_t> modems;
  for (const TModemRow &modem : LoadModems(db))
    modems.insert(modem.ID);
  for (const QModelIndex &node : m_tree->NodesInTreeOrder())
    if (const PCounterData d = m_tree->Record(node); d && d->LineID != 0 && !modems.contains(d->LineID))
      d->LineID = 0;
  mainTreeChange(m_mainTree->currentIndex());
}

void TZRV2Reader::LanguageButtonClick() {
  guarded([this] {
    Opt.Lang = QStringLiteral("Русский");
    SelectLanguage();
  });
}

void TZRV2Reader::SelectLanguage() {
  LanguageManager().SetLang(FDataBase.get(), pmLanguage, Opt.Lang);
  ApplyDisplayLocale();
  UseQtTranslation(LanguageLocaleName());
  ApplyLanguage();
}

void TZRV2Reader::ApplyLanguage() {
  updateWindowTitle();
  m_optionTree->Parameters()->SetLang();
  const struct {
    const char *action, *key, *text;
  } hints[] = {
      {"AboutProgramm", "htAbout", "О программе"},
      {"StartHelp", "htHelp", "Помощь"},
      {"EditCounter", "htEditCounter", "Редактировать список приборов"},
      {"ReadCounter", "htReadCounter", "Получить данные по текущему прибору"},
      {"OpenPage", "htOpenPage", "Открыть"},
      {"StopRead", "htStopRead", "Остановить чтение прибора"},
      {"ReadAll", "htReadAll", "Прочитать все тепловычислители"},
      {"WriteCollector", "htWriteCollector", "Записать настройки в накопитель"},
      {"AddCounter", "htAddCounter", "Добавить прибор"},
      {"StartOptions", "htStartOptions", "Настройки"},
      {"SaveLog", "htSaveLog", "Сохранить лог о сеансе работы"},
      {"ClearLog", "htClearLog", "Очистить лог"},
      {"ErrorsOnly", "htErrorsOnly", "Показывать только ошибки"},
      {"LanguageButton", "htLan", "Установить язык интерфейса"},
      {"ToolButton14", "htModems", "Список модемов"},
      {"CloseTab", "hmCloseTab", "Close"},
      {"ReloadTree", "htReloadTree", "Обновить список приборов (F5)"},
      {"NextPage", "mmNextPage", "Следующая вкладка"},
      {"PreviousPage", "mmPreviousPage", "Предыдущая вкладка"},
      {"OpenDataBaseAction", "hmOpenDataBase", "Открыть базу данных..."},
      {"CreateDataBaseAction", "hmCreateDataBase", "Создать базу данных..."},
      {"Quit", "mmQuit", "Выход"},
  };
  for (const auto &hint : hints) {
    auto *action = findChild<QAction *>(QString::fromLatin1(hint.action));
    const QString text = Lang(hint.key, hint.text);
    action->setText(text);
    action->setToolTip(text);
  }
  for (const MenuTitle &title : m_menus)
    title.menu->setTitle(Lang(title.key, title.text));
  m_treeFilter->setPlaceholderText(Lang("mfTreeFilter", "Найти по имени или номеру"));
  for (int i = 0; m_pcInfo && i < m_pcInfo->count(); ++i)
    if (auto *page = qobject_cast<TAbstructCounterForm *>(m_pcInfo->widget(i)))
      page->SetCWLang();
    else if (auto *place = qobject_cast<TPlacePage *>(m_pcInfo->widget(i)))
      place->SetLang();
  m_noDataBase->SetLang();
  if (FOption)
    FOption->SetLang();
  m_readQueue->SetLang();
  m_readQueue->parentWidget()->setWindowTitle(Lang("rqTitle", "Очередь чтения"));
}

void TZRV2Reader::updateWindowTitle() {
  const QString where = FDataBase ? QDir::toNativeSeparators(FDataBaseName) : Lang("mfNoDataBase", "база данных не открыта");
  setWindowTitle(WindowTitleText(Lang("mfCaption", "Чтение теплосчётчиков") + QStringLiteral(" — ") + where));
}

void TZRV2Reader::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !FDataBase)
    return;
  guarded([this] {
    if (HierarchyFingerprint(*FDataBase) != m_treeFingerprint)
      reloadTreeKeepingFocus();
  });
}

void TZRV2Reader::ShowHelp() { ::ShowHelp(); }

void TZRV2Reader::AboutProgramm() {
  ToProgramme about(this);
  about.exec();
}

void TZRV2Reader::ClearLog() { m_logMem->ClearLog(); }

void TZRV2Reader::SaveLog() {
  const QString name = QFileDialog::getSaveFileName(this, Lang("htSaveLog", "Сохранить лог о сеансе работы"), QString(),
                                                    QStringLiteral("*.log (*.log);;*.* (*)"));
  if (name.isEmpty())
    return;
  if (m_logMem->SaveLog(name).isEmpty())
    LogAdd(Lang("hmSaveLogFailed", "Не удалось записать журнал в файл ") + name);
}
