#pragma once
// The hierarchy editor: places on the left (directTree), the meters of the focused place on the
// right (schetTree). Every change is written at once through the core's hierarchy edits; there is
// no cancel. Meters whose page is open in the main window (or whose read runs) are not deleted,
// nor are branches that hold one.

#include <QDialog>
#include <QSet>
#include <cstdint>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeView;
class QWidget;
class TCounterDB;
class TMeterTreeModel;
struct TBranchRow;

class TCounterEdit : public QDialog {
  Q_OBJECT
public:
  // Loads the places; sets the new meter name to "ЗРВ-2К".
  explicit TCounterEdit(TCounterDB &DataBase, QWidget *parent = nullptr);

  // The meters that must stay: those with an open page, the one being read.
  void SetBusyMeters(const QSet<int64_t> &ids) { FBusyMeters = ids; }

  // Focuses the place `SeceltedID` and, when `counterSelect` is not 0, the meter `counterSelect`
  // (the right panel then comes first in the tab order); shows the dialog modally. On return
  // `SeceltedID` is the focused meter's ID, or the focused place's when no meter is focused. True
  // when anything was added, deleted, renamed or moved.
  bool Execute(int64_t &SeceltedID, int64_t counterSelect);

private:
  void createControls();
  QWidget *createLeftPanel();
  QWidget *createRightPanel();
  QTreeView *createTree(const char *name, TMeterTreeModel *tree, bool deviceList);
  void connectControls();
  void load();

  void directTreeChange();
  void schetTreeChange();
  // Adds a place under the focused one (at the top level with FRootAdd or without focus).
  void AddCounterClick();
  void AddRootCounterClick();
  void DelCounterClick();
  void AddRealCounterClick();
  void DelRealCounterClick();
  void LoadNumberClick();
  void SaveNumberClick();
  void forgetRemembered(int64_t deletedId);
  void ctNamesChange(const QString &text);
  void renameNode(TMeterTreeModel &tree, const QModelIndex &index, const QString &name);

  void reloadPlaces(int64_t focusId);
  void reloadDevices();
  void showNothing();
  bool confirm(const QString &caption, const QString &text);
  // The first busy meter among `rows`, or nullptr.
  const TBranchRow *busyRow(const std::vector<TBranchRow> &rows) const;

  TCounterDB &FDataBase;
  bool FRetValue = false;
  int64_t FNameFocused = 0;
  int64_t FCountFocused = 0;
  bool FRootAdd = false;
  int64_t FLoadNumber = 0;
  QSet<int64_t> FBusyMeters;
  QString FNewPlaceName;

  TMeterTreeModel *FPlaces;
  TMeterTreeModel *FMeters;
  QWidget *LeftPanel;
  QWidget *RightPanel;
  QTreeView *directTree;
  QTreeView *schetTree;
  QAction *AddCounter;
  QAction *AddRootCounter;
  QAction *DelCounter;
  QAction *AddRealCounter;
  QAction *DelRealCounter;
  QAction *LoadNumber;
  QAction *SaveNumber;
  QMenu *schetMenu;
  QComboBox *ctNames;
  QPushButton *Button2;
};
