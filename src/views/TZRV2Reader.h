#pragma once
// The main window: the meter tree with the focused meter's line parameters on the left, one page
// per opened meter on the right, the event log at the bottom and a clock in the status bar. It
// owns the one database connection and hands it to every page.

#include "MainWindowActions.h"
#include "TCounterData.h"

#include <QMainWindow>
#include <QSet>
#include <exception>
#include <memory>

class LogPanel;
class MeterTreePanel;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class TAbstructCounterForm;
class TCounterDB;
class TLanguageMenu;
class TLogView;
class TMeterTreeModel;
class TMeterTreeView;
class TNoDataBasePanel;
class TOption;
class TOptionList;
class TPlacePage;
class TReadQueuePanel;
class TReports;
class WindowStatusBar;
struct THeatReportRequest;

class TZRV2Reader : public QMainWindow {
  Q_OBJECT
public:
  // Starts the event log and opens the database at `databasePath` (empty: the default database,
  // which the operator is offered to create when it does not exist). When no database is open the
  // window still opens, the log says why, the page area offers Open and Create, and the meter
  // actions are disabled.
  explicit TZRV2Reader(const QString &databasePath = {}, QWidget *parent = nullptr);
  ~TZRV2Reader() override;

  // The open database, or nullptr when it could not be opened.
  TCounterDB *DataBase() const { return FDataBase.get(); }
  const QString &DataBaseName() const { return FDataBaseName; }

  // An exception nobody handled on the main thread: one event log line, no dialog.
  void AppException(const std::exception_ptr &error);
  // The record of the focused tree node, or nullptr.
  PCounterData GetCurCounterData() const;
  // Closes the active page and opens the focused meter's page again.
  void ReloadActive();
  // Loads the chosen language (Opt.Lang), rebuilds the language menu and sets the texts again.
  void SelectLanguage();
  void ApplyLanguage();
  void ShowHelp();

  // The actions of the tool bars and menus.
  void EditCounter();
  void AddCounter();
  // On a meter: reads it, or queues it while another is read; on a place: queues its heat calculators.
  void ReadCounter();
  // Queues every heat calculator of the tree.
  void ReadAll();
  // Stops the queue when meters wait in it (the meter being read finishes), else the focused meter's read.
  void StopRead();
  void CloseTab();
  // The write run of the active collector page (reading depth, erase).
  void WriteCollectorInfo();
  void StartOptions();
  void ModemList();
  void LanguageButtonClick();
  void AboutProgramm();
  void ClearLog();
  void SaveLog();
  // Without a database: open an existing file, or create one where the operator chooses.
  void OpenDataBase();
  void CreateDataBase();

  // Opens the focused meter's page, or activates it when it is open; nullptr for a place or
  // without focus.
  TAbstructCounterForm *OpenCounterTab();
  // The focused node's page: a meter's, or a place's with its heat calculators.
  void OpenPage();
  TPlacePage *OpenPlacePage(int64_t placeId);
  TAbstructCounterForm *ActivePage() const;

  TMeterTreeModel *Tree() const { return m_tree; }
  TMeterTreeView *mainTree() const;
  TOptionList *optionTree() const;
  TLogView *logMem() const;
  QTabWidget *pcInfo() const { return m_pcInfo; }
  QLabel *counterName() const;
  TReadQueuePanel *readQueue() const { return m_readQueue; }

protected:
  void closeEvent(QCloseEvent *event) override;
  // Coming back to the window reloads the tree when another program changed the hierarchy.
  void changeEvent(QEvent *event) override;

private:
  void FormCreate(const QString &databasePath);
  void createControls();
  // The meter pages, or without a database the panel that offers one.
  QWidget *createPages();
  void createToolBar();
  // The menu bar holds every action of the tool bar, and the database commands.
  void createMenuBar();
  void handleTabContextMenu(const QPoint &at);
  // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, round.
  void showNextPage();
  void showPreviousPage();
  void fillRecentMenu();
  // Switches to another database; refused while a read runs, since its page uses the open one.
  void switchDataBase(const QString &path);
  // Closes the pages and the database before another is opened; false (and a log line) while a read runs.
  bool closeDataBase();
  // The window's frame, splitters, pages and selection as the last run left them.
  void restoreSession();
  void saveSession() const;
  // Each action runs its command of the window.
  void connectActions();
  void openDataBase(const QString &path);
  void createDataBase(const QString &path);
  bool askToCreateDataBase(const QString &path);
  // The meter actions work only on an open database; without one the page area offers one.
  void showDataBaseState();
  TCounterDB &requireDataBase();
  // Loads the tree again, sorts it and focuses the node with `focusId` (none when 0).
  void reloadTree(int64_t focusId);
  // A page added meters, or F5: the tree is loaded again with the focused node kept.
  void reloadTreeKeepingFocus();
  // The program's name and the open database (or that none is open), in the interface language.
  void updateWindowTitle();
  // The width the operator drags the tree to is kept across runs; until then it is wide enough for the names.
  void restoreTreeWidth();
  void saveTreeWidth() const;
  int defaultTreeWidth() const;
  int64_t focusedPlaceId() const;
  void mainTreeChange(const QModelIndex &current);
  // A line parameter of the focused meter was edited: its tree row shows the new value.
  void parametersChanged();
  // After a load the page's tab, title and record follow its meter's stored row (a rename); a page
  // that is reading keeps its record.
  void showAsInTree(TAbstructCounterForm *page);
  // A page loaded its meter's stored row again: the tree's node (and, when it is focused, its
  // label and parameters) shows the same.
  void showStoredMeter(const TCounterData &meter);
  void forgetDeletedModems();
  void createReadQueue();
  void queueMeters(const std::vector<TCounterData> &meters);
  // A queued read ended: the tree marks the meter, a failure's reason goes to the status bar.
  void showReadOutcome(int row);
  void pcInfoChange();
  // Prepares the statement the page asks for and opens its preview.
  void showReport(const THeatReportRequest &request);
  void closePage(TAbstructCounterForm *page);
  // The page of a tab, whichever its kind.
  void closeTab(int index);
  void stopReadsBeforeExit();
  // The meters whose page is open (or whose read is still stopping): the hierarchy editor must
  // not delete them.
  QSet<int64_t> busyMeterIds() const;
  // The options dialog of the run, made on first use.
  TOption &options();
  template <typename Action> void guarded(Action action);

  QString FDataBaseName;
  QByteArray m_treeFingerprint; // the hierarchy as the tree last loaded it
  std::unique_ptr<TCounterDB> FDataBase;
  TMeterTreeModel *m_tree;
  // The report module of the run, over the window's meter tree.
  std::unique_ptr<TReports> FReports;
  MainWindowActions m_actions;
  MeterTreePanel *m_treeSide = nullptr;
  QSplitter *m_treeSplitter = nullptr; // between the tree and the pages
  QSplitter *m_logSplitter = nullptr;  // between the tree and pages above and the log
  QMenu *m_recentMenu = nullptr;
  struct MenuTitle {
    QMenu *menu;
    const char *key, *text;
  };
  QList<MenuTitle> m_menus;  // the menu bar's menus with their texts
  int m_chosenTreeWidth = 0; // the tree's width the operator dragged to in this run; 0: none
  LogPanel *m_log = nullptr;
  QTabWidget *m_pcInfo = nullptr;
  TNoDataBasePanel *m_noDataBase = nullptr;
  WindowStatusBar *m_status = nullptr;
  TReadQueuePanel *m_readQueue = nullptr;
  TLanguageMenu *pmLanguage = nullptr;
  QToolButton *m_languageButton = nullptr;
  QToolButton *m_helpButton = nullptr;
  TOption *FOption = nullptr;
};

// The program's main window while it exists; the application's error handler reports through it.
extern TZRV2Reader *ZRV2Reader;
