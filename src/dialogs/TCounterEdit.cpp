/*
 * Edits places and meters held in the database, with two trees kept in step by the focus. Moving
 * the focus among the places stores the place's ID and reloads the meter list; moving it among the
 * meters stores the meter's ID. The editing actions work on these IDs, where 0 means nothing,
 * write to the database, set the flag that Execute returns and then reload from the database. A
 * rename takes another path: the delegate hands the text to the dialog, which updates the model
 * without a reload.
 */
#include "TCounterEdit.h"

#include "CounterRows.h"
#include "Enumerations.h"
#include "HierarchyEdits.h"
#include "LanguageText.h"
#include "MeterNodeDelegate.h"
#include "Pictures.h"
#include "PlainText.h"
#include "ShowHelp.h"
#include "TMeterTreeModel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSplitter>
#include <QStringBuilder>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace {

// Odd rows of the meter list.
const QColor OddRowColor(218, 239, 249);
constexpr int DefaultWidth = 720;
constexpr int DefaultHeight = 480;
constexpr int MinimumWidth = 520;
constexpr int MinimumHeight = 320;

// Draws as every meter tree does and hands a finished name edit to the dialog, which decides
// whether and how it is stored.
class NameEditDelegate : public MeterNodeDelegate {
public:
  using Commit = std::function<void(const QModelIndex &, const QString &)>;
  NameEditDelegate(QObject *parent, TextOf textOf, Commit commit)
      : MeterNodeDelegate(parent, textOf), m_commit(std::move(commit)) {}

  // The model argument is left alone: the callback leads to renameNode, which changes the tree
  // only after RenameCounter has returned true.
  void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
      m_commit(index, line->text());
  }

private:
  Commit m_commit;
};

// A view focuses its first row when it gets the keyboard focus without a current row since its
// last load; here nothing focused must stay so (it means "no place" and "no meter").
void keepNothingFocused(QTreeView *view) {
  view->setCurrentIndex(QModelIndex());
}

// An invalid index gives 0, the ID that the dialog reads as nothing focused.
int64_t idOf(const QModelIndex &index) {
  return index.isValid() ? index.data(TMeterTreeModel::IdRole).toLongLong() : 0;
}

} // namespace

TCounterEdit::TCounterEdit(TCounterDB &DataBase, QWidget *parent) : QDialog(parent), FDataBase(DataBase) {
  setObjectName(QStringLiteral("TCounterEdit"));
  setWindowTitle(Lang("ceCaption", "Редактирование иерархии приборов"));
  // The type box is connected only after its first entry has been chosen, so that choice does not
  // reach ctNamesChange and the name is set here.
  NewCounterName = Lang("ncZRV2KHeater", "ЗРВ-2К");
  // A place left unnamed (Escape in its name editor) keeps this name rather than none.
  FNewPlaceName = Lang("ncNewName", "Новое место");
  // Controls come before connections, because connectControls needs the selection models that the
  // views get in createTree. The load comes last, so that its focus changes reach the slots.
  createControls();
  connectControls();
  load();
}

void TCounterEdit::createControls() {
  // Both models are made before the panels, since createTree hands them to the views and to the
  // rename callbacks.
  FPlaces = new TMeterTreeModel(this);
  FMeters = new TMeterTreeModel(this);
  LeftPanel = createLeftPanel();
  RightPanel = createRightPanel();
  Button2 = new QPushButton(Lang("btClose", "Закрыть"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setAutoDefault(false); // Enter finishes a name edit, it does not close the dialog

  auto *panels = new QSplitter(Qt::Horizontal, this);
  // Otherwise the splitter's handle could be dragged until one tree is hidden.
  panels->setChildrenCollapsible(false);
  panels->addWidget(LeftPanel);
  panels->addWidget(RightPanel);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panels, 1);
  layout->addLayout(buttons);
  setMinimumSize(MinimumWidth, MinimumHeight);
  resize(DefaultWidth, DefaultHeight);
}

QWidget *TCounterEdit::createLeftPanel() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("LeftPanel"));
  auto *tools = new QToolBar(panel);
  const QStyle *look = style();
  AddCounter = tools->addAction(look->standardIcon(QStyle::SP_FileDialogNewFolder), QString());
  AddCounter->setObjectName(QStringLiteral("AddCounter"));
  AddCounter->setToolTip(Lang("htAddPlace", "Добавить место установки прибора"));
  AddRootCounter = tools->addAction(look->standardIcon(QStyle::SP_DirHomeIcon), QString());
  AddRootCounter->setObjectName(QStringLiteral("AddRootCounter"));
  AddRootCounter->setToolTip(Lang("htAddRootCounter", "Добавить место установки прибора на корневой уровень"));
  DelCounter = tools->addAction(look->standardIcon(QStyle::SP_TrashIcon), QString());
  DelCounter->setObjectName(QStringLiteral("DelCounter"));
  DelCounter->setToolTip(Lang("htDelCounter", "Удалить место установки прибора, со всеми вложениями"));
  directTree = createTree("directTree", FPlaces, false);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(directTree, 1);
  return panel;
}

QWidget *TCounterEdit::createRightPanel() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("RightPanel"));
  auto *tools = new QToolBar(panel);
  const QString addText = Lang("htAddRealCounter", "Добавить прибор");
  AddRealCounter = tools->addAction(PictureIcon(QStringLiteral("add_meter")), addText);
  AddRealCounter->setObjectName(QStringLiteral("AddRealCounter"));
  AddRealCounter->setToolTip(addText);
  const QString delText = Lang("htDelRealCounter", "Удалить прибор");
  DelRealCounter = tools->addAction(style()->standardIcon(QStyle::SP_TrashIcon), delText);
  DelRealCounter->setObjectName(QStringLiteral("DelRealCounter"));
  DelRealCounter->setToolTip(delText);
  LoadNumber = new QAction(Lang("ncLoadNumber", "Запомнить"), this);
  LoadNumber->setObjectName(QStringLiteral("LoadNumber"));
  SaveNumber = new QAction(Lang("ncSaveNumber", "Вставить"), this);
  SaveNumber->setObjectName(QStringLiteral("SaveNumber"));
  // Disabled until LoadNumberClick has remembered a meter, so that SaveNumberClick cannot be
  // triggered while FLoadNumber is 0.
  SaveNumber->setEnabled(false);
  schetMenu = new QMenu(panel);
  // The add and delete actions are the tool bar's own, so enabling or disabling one shows in both
  // places.
  schetMenu->addActions({AddRealCounter, DelRealCounter, LoadNumber, SaveNumber});

  schetTree = createTree("schetTree", FMeters, true);
  // With this policy the view only emits customContextMenuRequested; connectControls answers it by
  // opening schetMenu.
  schetTree->setContextMenuPolicy(Qt::CustomContextMenu);
  schetTree->setRootIsDecorated(false);
  schetTree->setAlternatingRowColors(true);
  QPalette colours = schetTree->palette();
  colours.setColor(QPalette::AlternateBase, OddRowColor);
  schetTree->setPalette(colours);

  ctNames = new QComboBox(panel);
  ctNames->setObjectName(QStringLiteral("ctNames"));
  ctNames->setEditable(true);
  // A typed text is a name and does not become an entry, so the list keeps its two items, whose
  // index AddRealCounterClick turns into the meter type.
  ctNames->setInsertPolicy(QComboBox::NoInsert);
  ctNames->addItems({Lang("ncZRV2KHeater", "ЗРВ-2К"), Lang("ncNewCalcRName", "VA-4")});
  ctNames->setCurrentIndex(0);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(schetTree, 1);
  layout->addWidget(ctNames);
  return panel;
}

QTreeView *TCounterEdit::createTree(const char *name, TMeterTreeModel *tree, bool deviceList) {
  auto *view = new QTreeView(this);
  view->setObjectName(QLatin1String(name));
  view->setHeaderHidden(true);
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  view->setExpandsOnDoubleClick(false);
  // The view is the delegate's parent because setItemDelegate takes no ownership. The callback
  // captures the tree it belongs to, so one renameNode serves both views.
  view->setItemDelegate(new NameEditDelegate(
      view, deviceList ? &CounterListText : nullptr,
      [this, tree](const QModelIndex &index, const QString &text) { renameNode(*tree, index, text); }));
  QPalette colours = view->palette();
  colours.setColor(QPalette::Base, MeterNodeDelegate::BackgroundColor());
  view->setPalette(colours);
  tree->SetNamesEditable(true);
  // The view creates a new selection model here. connectControls connects to that one, so setting
  // a model again later would cut the focus slots off.
  view->setModel(tree);
  // Every load shows the whole hierarchy.
  connect(tree, &QAbstractItemModel::modelReset, view, &QTreeView::expandAll);
  return view;
}

void TCounterEdit::connectControls() {
  // The slots drop the signal's arguments and read the view's current index instead, which lets
  // reloadPlaces call directTreeChange directly.
  connect(directTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TCounterEdit::directTreeChange);
  connect(schetTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TCounterEdit::schetTreeChange);
  connect(AddCounter, &QAction::triggered, this, &TCounterEdit::AddCounterClick);
  connect(AddRootCounter, &QAction::triggered, this, &TCounterEdit::AddRootCounterClick);
  connect(DelCounter, &QAction::triggered, this, &TCounterEdit::DelCounterClick);
  connect(AddRealCounter, &QAction::triggered, this, &TCounterEdit::AddRealCounterClick);
  connect(DelRealCounter, &QAction::triggered, this, &TCounterEdit::DelRealCounterClick);
  connect(LoadNumber, &QAction::triggered, this, &TCounterEdit::LoadNumberClick);
  connect(SaveNumber, &QAction::triggered, this, &TCounterEdit::SaveNumberClick);
  // An item view gives the position in its viewport's coordinates, so it is mapped from the
  // viewport and not from the view.
  connect(schetTree, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { schetMenu->popup(schetTree->viewport()->mapToGlobal(at)); });
  connect(ctNames, &QComboBox::currentTextChanged, this, &TCounterEdit::ctNamesChange);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  new QShortcut(QKeySequence(Qt::Key_F1), this, &ShowHelp);
}

void TCounterEdit::load() {
  FRootAdd = false;
  reloadPlaces(0);
  // Each call puts the second widget right after the first, so the pairs are set in the order of
  // the chain. Execute sets another chain when it focuses a meter.
  setTabOrder(directTree, schetTree);
  setTabOrder(schetTree, ctNames);
  setTabOrder(ctNames, Button2);
}

bool TCounterEdit::Execute(int64_t &SeceltedID, int64_t counterSelect) {
  // Cleared for each run, so that changes of an earlier run are not reported again.
  FRetValue = false;
  // Must come before the meter is focused: it loads the meter list in which `counterSelect` is
  // then looked up.
  reloadPlaces(SeceltedID);
  if (counterSelect != 0) {
    FocusNodeByID(*schetTree->selectionModel(), counterSelect);
    setTabOrder(schetTree, ctNames);
    setTabOrder(ctNames, Button2);
    setTabOrder(Button2, directTree);
    schetTree->setFocus();
  } else {
    directTree->setFocus();
  }
  // The result is ignored: however the dialog is closed, its changes are already written.
  exec();
  // With place 5 and meter 12 focused this gives 12; with place 5 alone, 5; with neither, 0.
  SeceltedID = FCountFocused != 0 ? FCountFocused : FNameFocused;
  return FRetValue;
}

// Loads the places and focuses one; the meters follow the focus (those without a place when no
// place is focused).
void TCounterEdit::reloadPlaces(int64_t focusId) {
  FPlaces->LoadCounterTree(FDataBase, TMeterTreeModel::lmPlaces);
  FPlaces->SortByName();
  keepNothingFocused(directTree);
  // When this moves the focus, currentChanged runs directTreeChange, which loads the meters of the
  // new place.
  FocusNodeByID(*directTree->selectionModel(), focusId);
  // A load clears the focus without a change signal, so the meters are loaded here when none
  // was focused.
  if (!directTree->currentIndex().isValid())
    directTreeChange();
}

void TCounterEdit::reloadDevices() {
  // The place is passed through the left view's selection model and not as FNameFocused, so the
  // current index there must be settled before this runs.
  FMeters->LoadCounterTree(FDataBase, TMeterTreeModel::lmDevicesUnderFocus, directTree->selectionModel());
  FMeters->SortByName();
  keepNothingFocused(schetTree);
  // The new list starts with no meter focused. Keeping the old ID would let later actions work on
  // a meter that is no longer focused.
  FCountFocused = 0;
}

void TCounterEdit::directTreeChange() {
  FNameFocused = idOf(directTree->currentIndex());
  FCountFocused = 0;
  reloadDevices();
}

void TCounterEdit::schetTreeChange() {
  FCountFocused = idOf(schetTree->currentIndex());
}

void TCounterEdit::AddRootCounterClick() {
  // The flag returns to its former value on every way out of AddCounterClick, its early return
  // included, so the next plain add nests again.
  const QScopedValueRollback<bool> rootAdd(FRootAdd, true);
  AddCounterClick();
}

void TCounterEdit::AddCounterClick() {
  // Both add actions stop below the deepest level, so that places never nest deeper than it.
  if (PlaceLevel(FDataBase, FNameFocused) + 1 > MaxPlaceLevel)
    return;
  // With place 7 focused the new place goes under 7; with FRootAdd set, or nothing focused, the
  // parent is 0, the top level.
  const int64_t parent = FRootAdd ? 0 : FNameFocused;
  const int64_t id = InsertPlace(FDataBase, FNewPlaceName, parent);
  FRetValue = true;
  reloadPlaces(id);
  // reloadPlaces has made the new place current, so its name editor opens at once. The place is
  // already stored under the default name, and typing another one is a rename.
  directTree->edit(directTree->currentIndex());
}

void TCounterEdit::DelCounterClick() {
  if (FNameFocused == 0) {
    showNothing();
    return;
  }
  const std::vector<TBranchRow> rows = BranchRows(FDataBase, FNameFocused);
  if (rows.empty())
    return;
  const QString name = rows.back().name;
  // Tested before the question is asked: one busy meter anywhere in the branch keeps the whole
  // branch.
  if (const TBranchRow *busy = busyRow(rows)) {
    InformPlain(this, windowTitle(),
                Lang("ncBusyBranch", "Место \"%1\" нельзя удалить: прибор \"%2\" открыт на вкладке; закройте вкладку.")
                    .arg(name, busy->name));
    return;
  }
  std::vector<int64_t> ids;
  int places = 0;
  for (const TBranchRow &row : rows) {
    ids.push_back(row.id);
    // For a place with one nested place and three meters, `rows` has 5 entries and `places` ends
    // at 2, so the question names 2 - 1 = 1 nested place and 5 - 2 = 3 meters.
    places += row.type == ctPlace ? 1 : 0;
  }
  // The place itself is the last row and not one of those that go with it.
  const QString question = Lang("ncDelBranchWith", "Удалить место \"%1\"? Вместе с ним будут удалены вложенные места: "
                                                   "%2, приборы: %3, сохранённые строки: %4.")
                               .arg(name)
                               .arg(places - 1)
                               .arg(qsizetype(rows.size()) - places)
                               .arg(CountStoredRecords(FDataBase, ids));
  if (!confirm(Lang("ncDeletingVetka", "Удаление ветки"), question))
    return;
  DeleteBranch(FDataBase, FNameFocused);
  // The rows were read before the deletion and still tell which IDs are gone; one of them may be
  // the remembered meter.
  for (const TBranchRow &row : rows)
    forgetRemembered(row.id);
  FRetValue = true;
  reloadPlaces(0);
  // reloadPlaces fills the meter list as well, so it can be emptied only afterwards. It stays
  // empty until the next reload.
  FMeters->Clear();
}

void TCounterEdit::AddRealCounterClick() {
  // The index, not the text, decides the type: a name typed over the first entry still makes a
  // heat calculator as long as that entry is the current one.
  const int16_t type = ctNames->currentIndex() == 0 ? ctHeatCalculator : ctCollector;
  const int64_t id = InsertNewCounter(FDataBase, type, QStringLiteral("0"), FNameFocused);
  FRetValue = true;
  reloadDevices();
  // The reload has dropped the focus, so the new meter is found by its ID. Focusing it sets
  // FCountFocused through schetTreeChange, and the editor then opens on that row.
  FocusNodeByID(*schetTree->selectionModel(), id);
  schetTree->edit(schetTree->currentIndex());
}

void TCounterEdit::DelRealCounterClick() {
  const PCounterData meter = FMeters->Record(schetTree->currentIndex());
  if (FCountFocused == 0 || !meter) {
    showNothing();
    return;
  }
  if (FBusyMeters.contains(meter->ID)) {
    InformPlain(
        this, windowTitle(),
        Lang("ncBusyMeter", "Прибор \"%1\" открыт на вкладке; закройте вкладку, чтобы удалить его.").arg(meter->name));
    return;
  }
  const QString question = Lang("ncDelMeterWith",
                                "Удалить прибор \"%1\"? Вместе с ним будут удалены сохранённые строки: %2.")
                               .arg(meter->name)
                               .arg(CountStoredRecords(FDataBase, {meter->ID}));
  if (!confirm(Lang("ncDeletingPribor", "Удаление прибора"), question))
    return;
  DeleteCounter(FDataBase, meter->ID);
  forgetRemembered(meter->ID);
  FRetValue = true;
  // The places have not changed, so only the meter list is reloaded and the left focus stays where
  // it is.
  reloadDevices();
}

void TCounterEdit::LoadNumberClick() {
  if (FCountFocused == 0) {
    showNothing();
    return;
  }
  // Only the ID is kept and nothing is written yet, so the focus can move to the target place
  // before SaveNumberClick.
  FLoadNumber = FCountFocused;
  SaveNumber->setEnabled(true);
}

// The remembered meter stays remembered, so that it can be moved on again.
void TCounterEdit::SaveNumberClick() {
  // A meter is moved only into a focused place; without one the operator gets the message and the
  // database is not touched.
  if (FNameFocused == 0) {
    showNothing();
    return;
  }
  MoveCounter(FDataBase, FLoadNumber, FNameFocused);
  FRetValue = true;
  reloadDevices();
}

// A deleted meter cannot be pasted anywhere.
void TCounterEdit::forgetRemembered(int64_t deletedId) {
  // DelCounterClick calls this for each row of a branch, places included, so most calls may find
  // no match and change nothing.
  if (deletedId != FLoadNumber)
    return;
  // ID and action change together: SaveNumber is enabled only while FLoadNumber holds a meter.
  FLoadNumber = 0;
  SaveNumber->setEnabled(false);
}

// A type box typed empty names new meters after their type, so that none is stored without a name.
void TCounterEdit::ctNamesChange(const QString &text) {
  // Blanks alone count as empty, but a name that is kept is not trimmed: " A1" stays as typed.
  NewCounterName = text.trimmed().isEmpty() ? ctNames->itemText(ctNames->currentIndex()) : text;
}

// Runs when a name editor in either tree commits. The database is written only after the other
// checks have passed, and the tree changes only if that write succeeds. Committing an unchanged
// name therefore leaves FRetValue as it was.
void TCounterEdit::renameNode(TMeterTreeModel &tree, const QModelIndex &index, const QString &name) {
  const PCounterData record = tree.Record(index);
  // An emptied name is no name: the node keeps the one it has.
  if (!record || record->name == name || name.trimmed().isEmpty() || !RenameCounter(FDataBase, record->ID, name))
    return;
  // The name is set before sorting, because sorting may move the row and `index` would then no
  // longer stand for this node.
  tree.SetName(index, name);
  tree.SortByName();
  FRetValue = true;
}

void TCounterEdit::showNothing() {
  InformPlain(this, windowTitle(), Lang("ncNothing", "Ничего не выбрано"));
}

// Escape or closing the box also counts as No, since that is the one button with a rejecting role.
bool TCounterEdit::confirm(const QString &caption, const QString &text) {
  // A deletion cannot be undone: Enter alone must not do it.
  return AskPlain(this, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

// The pointer leads into `rows`, so it may be used only while that vector exists unchanged.
const TBranchRow *TCounterEdit::busyRow(const std::vector<TBranchRow> &rows) const {
  for (const TBranchRow &row : rows)
    if (row.type != ctPlace && FBusyMeters.contains(row.id))
      return &row;
  return nullptr;
}
