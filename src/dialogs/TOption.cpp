/*
 * Builds the options dialog in code and moves values between its controls, a working copy of the
 * options and the database. Load fills the controls from the stored options; the handlers then put
 * each edit in the working copy and enable the apply button, and Apply saves the differences from
 * the loaded copy and loads again. While Load runs, m_loading makes the handlers ignore the
 * signals that filling the controls sets off. Line styles bypass the working copy, as their model
 * writes them at once. SetDataBase has to be called before Load, which dereferences the pointer.
 */
#include "TOption.h"

#include "ChangeNotifier.h"
#include "Enumerations.h"
#include "LanguageText.h"
#include "ShowHelp.h"
#include "TLineStyleModel.h"
#include "TOptionEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

constexpr int MinPageTreeWidth = 150;
constexpr int TreeTextMargin = 12;
constexpr QSize InitialSize(640, 400);
constexpr int MaxRounding = 2;
constexpr int ColorColumnWidth = 90;
constexpr int LimitTextMargin = 12;

// Shows `ordinal` of a serial setting; a stored value the list does not offer (a custom speed,
// DTR handshake) is shown as its label all the same.
void showSetting(QComboBox *list, TSerialSetting kind, int ordinal) {
  // Matching goes by label, not by position, because a list may start at an ordinal other than 0.
  const QString label = SerialSettingLabel(kind, ordinal);
  const int item = list->findText(label, Qt::MatchExactly);
  // An index of -1 leaves nothing chosen, and only then can a list that takes no typing show its
  // placeholder text.
  list->setCurrentIndex(item);
  if (item < 0) {
    if (list->isEditable())
      list->setEditText(label);
    else
      list->setPlaceholderText(label);
  }
}

void fillSetting(QComboBox *list, TSerialSetting kind, int first, int last) {
  list->clear();
  // An earlier showSetting may have left an unlisted value here, which must not show up for the
  // next one.
  list->setPlaceholderText({});
  for (int ordinal = first; ordinal <= last; ++ordinal)
    list->addItem(SerialSettingLabel(kind, ordinal));
}

// A limit's text as a number of records: empty means none; nullopt for anything but a whole
// number from 0.
std::optional<int32_t> limitFromText(const QString &text) {
  // Spaces around the number do not matter: " 12 " gives 12 and a text of spaces alone gives 0.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0;
  bool ok = false;
  const int value = trimmed.toInt(&ok);
  // "-1" fails the sign test; "1.5", "3x" and a number too large for an int fail the conversion.
  // All of them give nullopt, which the caller must tell apart from a valid 0.
  return ok && value >= 0 ? std::optional<int32_t>(value) : std::nullopt;
}

QTreeWidgetItem *pageItem(QTreeWidgetItem *item, TOption::Page page) {
  // The page number travels with the tree item, so the item's place in the tree, child or top
  // level, does not matter when the page is looked up.
  item->setData(0, Qt::UserRole, int(page));
  return item;
}

} // namespace

TOption::TOption(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TOption"));
  setWindowFlag(Qt::Tool);
  setModal(true);
  new QShortcut(QKeySequence(Qt::Key_F1), this, &ShowHelp);
  // The controls have to exist before they are connected, as connectControls uses the pointers set
  // here.
  createControls();
  connectControls();
}

void TOption::SetLang() {
  // Built anew rather than retitled: every label, list and page name then comes from one place.
  const int page = pages->currentIndex();
  // A widget takes no second layout, so the old one has to go before createControls installs its
  // own.
  delete layout();
  // Only child widgets are deleted, and their connections go with them. The F1 shortcut is not a
  // widget, so it survives and is made once, in the constructor.
  qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
  createControls();
  connectControls();
  // The connections are in place by now, so choosing the item also switches the new page stack
  // back to the page that was open.
  for (QTreeWidgetItemIterator item(pageTree); *item; ++item)
    if ((*item)->data(0, Qt::UserRole).toInt() == page)
      pageTree->setCurrentItem(*item);
}

void TOption::createControls() {
  setWindowTitle(Lang("opCaption", "Настройки "));
  pageTree = new QTreeWidget(this);
  pageTree->setObjectName(QStringLiteral("pageTree"));
  pageTree->setHeaderHidden(true);
  pageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pageTree->addTopLevelItem(pageItem(new QTreeWidgetItem({Lang("opUnits", "Единицы измерения")}), UnitsPage));
  QTreeWidgetItem *reading = pageItem(new QTreeWidgetItem({Lang("opParametrs", "Параметры ЗРВ-2")}), ReadingPage);
  reading->addChild(pageItem(new QTreeWidgetItem({Lang("opValues", "Значения по умолчанию")}), PortPage));
  reading->addChild(pageItem(new QTreeWidgetItem({Lang("opLineColors", "Цвета линий графиков")}), ColorsPage));
  pageTree->addTopLevelItem(reading);
  pageTree->expandAll();
  // Wide enough for the longest page name in the language in use.
  pageTree->resizeColumnToContents(0);
  // The name column, both frame edges and a margin, but no less than the minimum: a column of 200
  // with a frame of 1 gives 214, while one of 100 would give 114 and is raised to 150.
  pageTree->setFixedWidth(
      std::max(MinPageTreeWidth, pageTree->columnWidth(0) + 2 * pageTree->frameWidth() + TreeTextMargin));

  pages = new QStackedWidget(this);
  pages->setObjectName(QStringLiteral("pages"));
  // The pages have to be added in the order of the Page enum, because handlePageChanged uses the
  // number stored in a tree item as an index into this stack.
  pages->addWidget(createUnitsPage());
  pages->addWidget(createReadingPage());
  pages->addWidget(createPortPage());
  pages->addWidget(createColorsPage());
  // No handler is connected yet, but none is needed: the stack starts on its first page, which is
  // the one this item stands for.
  pageTree->setCurrentItem(pageTree->topLevelItem(0));

  btApply = new QPushButton(Lang("btApply", "Применить"), this);
  btApply->setObjectName(QStringLiteral("btApply"));
  btClose = new QPushButton(Lang("btClose", "Закрыть"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  // Enter presses this button unless another button has the focus, so it does not store anything
  // by accident of the default.
  btClose->setDefault(true);

  auto *sides = new QHBoxLayout;
  sides->addWidget(pageTree);
  sides->addWidget(pages, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btApply);
  buttons->addWidget(btClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(sides, 1);
  layout->addLayout(buttons);
  resize(InitialSize);
}

QWidget *TOption::createUnitsPage() {
  auto *group = new QGroupBox(Lang("opUnits", "Единицы измерения"));
  cbTime = new QComboBox(group);
  cbTime->setObjectName(QStringLiteral("cbTime"));
  UpDown1 = new QSpinBox(group);
  UpDown1->setObjectName(QStringLiteral("UpDown1"));
  // The handler clamps to the same limit before it stores the value.
  UpDown1->setRange(0, MaxRounding);
  auto *rounding = new QHBoxLayout;
  rounding->addWidget(new QLabel(Lang("opRoundTo", "Округлять до"), group));
  rounding->addWidget(UpDown1);
  rounding->addWidget(new QLabel(Lang("opRoundToSigns", "знаков"), group));
  rounding->addStretch();
  auto *form = new QFormLayout(group);
  form->addRow(Lang("opWorkTime", "Время работы"), cbTime);
  form->addRow(rounding);

  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addStretch();
  return page;
}

QWidget *TOption::createReadingPage() {
  auto *reads = new QGroupBox(Lang("opReadData", "Чтение данных"));
  cbReadCurrent = new QCheckBox(Lang("cwTAB1", "Текущие данные"), reads);
  cbReadCurrent->setObjectName(QStringLiteral("cbReadCurrent"));
  // Shows the stored flag only: it cannot be switched here, and handleReadsClicked leaves its bit
  // as it was.
  cbReadCurrent->setEnabled(false);
  cbReadDays = new QCheckBox(Lang("cwTAB2", "Дневные данные"), reads);
  cbReadDays->setObjectName(QStringLiteral("cbReadDays"));
  cbReadHours = new QCheckBox(Lang("cwTAB3", "Почасовые данные"), reads);
  cbReadHours->setObjectName(QStringLiteral("cbReadHours"));
  auto *readsLayout = new QVBoxLayout(reads);
  readsLayout->addWidget(cbReadCurrent);
  readsLayout->addWidget(cbReadDays);
  readsLayout->addWidget(cbReadHours);

  auto *limits = new QGroupBox(Lang("opLimits", "Ограничения"));
  daylimit = new QLineEdit(limits);
  daylimit->setObjectName(QStringLiteral("daylimit"));
  hourlimit = new QLineEdit(limits);
  hourlimit->setObjectName(QStringLiteral("hourlimit"));
  // Room for any count of records a limit may sensibly hold.
  const int limitWidth = daylimit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + LimitTextMargin;
  daylimit->setMinimumWidth(limitWidth);
  hourlimit->setMinimumWidth(limitWidth);
  limitError = new QLabel(limits);
  limitError->setObjectName(QStringLiteral("limitError"));
  limitError->setWordWrap(true);
  limitError->setStyleSheet(QStringLiteral("color: #B00000"));
  auto *limitsLayout = new QGridLayout(limits);
  limitsLayout->addWidget(new QLabel(Lang("opDayLimit", "Суточные данные"), limits), 0, 0);
  limitsLayout->addWidget(daylimit, 0, 1);
  limitsLayout->addWidget(new QLabel(Lang("opRecords", "записей"), limits), 0, 2);
  limitsLayout->addWidget(new QLabel(Lang("opHourLimit", "Почасовые данные"), limits), 1, 0);
  limitsLayout->addWidget(hourlimit, 1, 1);
  limitsLayout->addWidget(new QLabel(Lang("opRecords", "записей"), limits), 1, 2);
  // The message gets a row of its own across the three columns of label, field and unit, so that a
  // long text can wrap.
  limitsLayout->addWidget(limitError, 2, 0, 1, 3);
  // The empty fourth column takes the spare width and keeps the fields next to their labels.
  limitsLayout->setColumnStretch(3, 1);

  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(reads);
  layout->addWidget(limits);
  layout->addWidget(createReadControlGroup());
  layout->addStretch();
  return page;
}

// The operator's month end: a program told of every read, and how far the check lets a clock drift.
QGroupBox *TOption::createReadControlGroup() {
  auto *control = new QGroupBox(Lang("opReadControl", "Контроль чтений"));
  afterRead = new QLineEdit(control);
  afterRead->setObjectName(QStringLiteral("afterRead"));
  // The field stops typing at the length limit, so a longer command never reaches the working
  // copy.
  afterRead->setMaxLength(kAfterReadLength);
  afterRead->setToolTip(Lang("opAfterReadHint",
                             "Программа (и её постоянные аргументы), которую запускают после каждого "
                             "чтения прибора; что было прочитано, она узнаёт из переменных окружения "
                             "ZRV2_... и из JSON на стандартном входе. Пусто: никакой."));
  clockTolerance = new QSpinBox(control);
  clockTolerance->setObjectName(QStringLiteral("clockTolerance"));
  clockTolerance->setRange(0, kMaxClockTolerance);
  auto *controlLayout = new QFormLayout(control);
  controlLayout->addRow(Lang("opAfterRead", "Программа после чтения"), afterRead);
  controlLayout->addRow(Lang("opClockTolerance", "Допуск часов, мин"), clockTolerance);
  return control;
}

QComboBox *TOption::addPortList(QFormLayout *form, const char *name, const char *key, const char *text,
                                TSerialSetting kind) {
  // The parent comes from the form, so the form has to be created on its page before this is
  // called.
  auto *list = new QComboBox(form->parentWidget());
  list->setObjectName(QLatin1String(name));
  form->addRow(Lang(key, text), list);
  // Connected here rather than in connectControls because the handler needs to know which setting
  // the list stands for; the lambda carries it, and one handler serves all these lists.
  connect(list, &QComboBox::currentTextChanged, this,
          [this, kind](const QString &label) { handlePortListChanged(kind, label); });
  return list;
}

QWidget *TOption::createPortPage() {
  auto *page = new QWidget;
  auto *form = new QFormLayout(page);
  cbCOMPort = new QComboBox(page);
  cbCOMPort->setObjectName(QStringLiteral("cbCOMPort"));
  // A port that is not in the list can be typed. The insert policy keeps the typed text from
  // becoming a list item.
  cbCOMPort->setEditable(true);
  cbCOMPort->setInsertPolicy(QComboBox::NoInsert);
  form->addRow(Lang("optCOMPort", "COM порт"), cbCOMPort);
  cbParity = addPortList(form, "cbParity", "optParity", "Четность", TSerialSetting::Parity);
  cbDataBits = addPortList(form, "cbDataBits", "optDataBits", "Биты данных", TSerialSetting::DataBits);
  cbStopBits = addPortList(form, "cbStopBits", "optStopBits", "Стоп биты", TSerialSetting::StopBits);
  cbBoudRate = addPortList(form, "cbBoudRate", "optBoudRate", "Скорость передачи", TSerialSetting::BaudRate);
  cbDTR = addPortList(form, "cbDTR", "optDTR", "Линия DTR", TSerialSetting::DTR);
  cbRTS = addPortList(form, "cbRTS", "optRTS", "Линия RTS", TSerialSetting::RTS);
  return page;
}

QWidget *TOption::createColorsPage() {
  auto *page = new QWidget;
  colorTree = new QTreeView(page);
  colorTree->setObjectName(QStringLiteral("colorTree"));
  // The tree owns the model, so SetLang deletes both together, and the new model has no rows until
  // the next Load.
  m_lineStyles = new TLineStyleModel(colorTree);
  colorTree->setModel(m_lineStyles);
  colorTree->setItemDelegate(new TOptionEditor(colorTree));
  colorTree->setRootIsDecorated(false);
  colorTree->setAllColumnsShowFocus(true);
  // These triggers open an editor in the width column alone, the one the model marks as editable.
  // A double click on a colour cell is handled by handleColorDoubleClicked instead.
  colorTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
  colorTree->header()->resizeSection(TLineStyleModel::ColorColumn, ColorColumnWidth);
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(colorTree);
  return page;
}

// Runs after each createControls, on the new controls. Several of these signals also fire when the
// program sets a value, which is why their handlers check m_loading first.
void TOption::connectControls() {
  connect(pageTree, &QTreeWidget::currentItemChanged, this, &TOption::handlePageChanged);
  connect(cbTime, &QComboBox::currentTextChanged, this, &TOption::handleTimeChanged);
  connect(UpDown1, &QSpinBox::valueChanged, this, &TOption::handleRoundingChanged);
  connect(cbReadDays, &QCheckBox::toggled, this, &TOption::handleReadsClicked);
  connect(cbReadHours, &QCheckBox::toggled, this, &TOption::handleReadsClicked);
  // The handler receives the field and a reference to the working value it stands for, so both
  // limits share one check.
  connect(daylimit, &QLineEdit::textChanged, this, [this] { handleLimitEdited(daylimit, FZRV2opt.DayLimit); });
  connect(hourlimit, &QLineEdit::textChanged, this, [this] { handleLimitEdited(hourlimit, FZRV2opt.HourLimit); });
  // This signal comes from the operator's typing alone, not from setText, so its handler needs no
  // loading check.
  connect(afterRead, &QLineEdit::textEdited, this, &TOption::handleAfterReadEdited);
  connect(clockTolerance, &QSpinBox::valueChanged, this, &TOption::handleClockToleranceChanged);
  connect(cbCOMPort, &QComboBox::currentTextChanged, this, &TOption::handleCOMPortChanged);
  connect(colorTree, &QTreeView::clicked, this, &TOption::handleColorClicked);
  connect(colorTree, &QTreeView::doubleClicked, this, &TOption::handleColorDoubleClicked);
  connect(btApply, &QPushButton::clicked, this, &TOption::Apply);
  // Closing only hides the dialog; unsaved edits stay in the working copy until the next Load
  // overwrites them.
  connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TOption::Load() {
  m_loading = true;
  // Clears the flag on every way out. If a database error left it set, the handlers would ignore
  // all later edits.
  const auto done = qScopeGuard([this] { m_loading = false; });
  LoadOptions(*FDataBase);
  // The loaded copy stays untouched as the baseline for Apply, while the handlers change the
  // working copy.
  Fopt = m_loadedOpt = Opt;
  FZRV2opt = m_loadedZRV2opt = ZRV2Opt;

  cbTime->clear();
  cbTime->addItems({TimeUnitLabel(ttHour), TimeUnitLabel(ttDay)});
  // Index 0 is hours and 1 is days, in the order the items were just added; a unit other than days
  // shows as hours.
  cbTime->setCurrentIndex(Fopt.TType == ttDay ? 1 : 0);
  UpDown1->setValue(Fopt.fTruncall);

  // Reads is a set of bit flags, one for each kind of data, so the boxes are set independently.
  cbReadCurrent->setChecked(FZRV2opt.Reads & rkCurrent);
  cbReadDays->setChecked(FZRV2opt.Reads & rkDays);
  cbReadHours->setChecked(FZRV2opt.Reads & rkHours);
  daylimit->setText(QString::number(FZRV2opt.DayLimit));
  hourlimit->setText(QString::number(FZRV2opt.HourLimit));
  limitError->clear();
  afterRead->setText(FZRV2opt.AfterRead);
  clockTolerance->setValue(FZRV2opt.ClockTolerance);
  loadPortLists();

  m_lineStyles->Load(*FDataBase);
  // The column widths depend on the contents, so this has to follow the loading of the rows.
  fitColorList();
  // Comes last: the controls now match what is stored, so there is nothing to apply.
  btApply->setEnabled(false);
}

void TOption::fitColorList() {
  // Every parameter name and the whole width picture stay readable however small the dialog gets.
  colorTree->resizeColumnToContents(TLineStyleModel::ParameterColumn);
  colorTree->resizeColumnToContents(TLineStyleModel::WidthColumn);
  const QHeaderView *header = colorTree->header();
  // Adds up the columns, the scroll bar and both frame edges. With columns of 180, 90 and 80, a
  // scroll bar of 16 and a frame of 1, the minimum is 368.
  colorTree->setMinimumWidth(header->sectionSize(TLineStyleModel::ParameterColumn) + ColorColumnWidth +
                             header->sectionSize(TLineStyleModel::WidthColumn) +
                             colorTree->verticalScrollBar()->sizeHint().width() + 2 * colorTree->frameWidth());
}

// Refills the lists from the working copy. It relies on Load having set m_loading, since clearing
// and filling a list changes its current text and would otherwise overwrite the very values about
// to be shown.
void TOption::loadPortLists() {
  cbCOMPort->clear();
  cbCOMPort->addItems(SerialPortNames());
  // The stored port may be absent from the machine, which gives -1 and an empty field. The text is
  // therefore set afterwards, so that the stored name shows either way.
  cbCOMPort->setCurrentIndex(cbCOMPort->findText(FZRV2opt.COMPort.text(), Qt::MatchExactly));
  cbCOMPort->setEditText(FZRV2opt.COMPort.text());
  fillSetting(cbParity, TSerialSetting::Parity, prNone, prSpace);
  showSetting(cbParity, TSerialSetting::Parity, FZRV2opt.parity);
  fillSetting(cbDataBits, TSerialSetting::DataBits, dbFive, dbEight);
  showSetting(cbDataBits, TSerialSetting::DataBits, FZRV2opt.DataBits);
  fillSetting(cbStopBits, TSerialSetting::StopBits, sbOneStopBit, sbTwoStopBits);
  showSetting(cbStopBits, TSerialSetting::StopBits, FZRV2opt.StopBits);
  // A custom speed cannot be chosen, only kept.
  fillSetting(cbBoudRate, TSerialSetting::BaudRate, br110, br256000);
  showSetting(cbBoudRate, TSerialSetting::BaudRate, FZRV2opt.BoudRate);
  // The list ends at the plain enabled state; a stored value beyond it is shown by showSetting as
  // placeholder text and stays in the working copy until another is chosen.
  fillSetting(cbDTR, TSerialSetting::DTR, dtrDisable, dtrEnable);
  showSetting(cbDTR, TSerialSetting::DTR, FZRV2opt.DTR);
  fillSetting(cbRTS, TSerialSetting::RTS, rtsDisable, rtsEnable);
  showSetting(cbRTS, TSerialSetting::RTS, FZRV2opt.RTS);
}

void TOption::Execute() {
  Load();
  // Blocks until the dialog is closed. The signal after it is sent even if nothing was applied,
  // because line styles may have been written without Apply.
  exec();
  // Units and line styles may have changed: open pages show them at once.
  emit ChangeNotifier::Instance().optionsChanged();
}

void TOption::changed() {
  btApply->setEnabled(true);
}

void TOption::handlePageChanged() {
  // The tree can be without a current item; the page on show then stays.
  if (QTreeWidgetItem *item = pageTree->currentItem())
    pages->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
}

void TOption::handleTimeChanged(const QString &text) {
  if (m_loading)
    return;
  // The unit is found from its label, so the text must be one that TimeUnitLabel gave when Load
  // filled the list.
  Fopt.TType = TimeUnitFromLabel(text);
  changed();
}

void TOption::handleRoundingChanged(int position) {
  if (m_loading)
    return;
  // The clamp comes before the narrowing, so the stored byte stays within 0 to 2.
  Fopt.fTruncall = uint8_t(qBound(0, position, MaxRounding));
  changed();
}

void TOption::handleReadsClicked() {
  if (m_loading)
    return;
  // Clears the day and hour bits, then sets those whose box is checked. All other bits, the one
  // for current data among them, pass through unchanged.
  FZRV2opt.Reads = uint8_t((FZRV2opt.Reads & ~(rkDays | rkHours)) | (cbReadDays->isChecked() ? rkDays : 0) |
                           (cbReadHours->isChecked() ? rkHours : 0));
  changed();
}

void TOption::handleCOMPortChanged(const QString &port) {
  if (m_loading)
    return;
  // Runs for a choice from the list and for each typed character alike, so the working copy
  // follows the text as it stands.
  FZRV2opt.COMPort = port;
  changed();
}

void TOption::handlePortListChanged(TSerialSetting kind, const QString &label) {
  if (m_loading)
    return;
  // Turns the label back into the ordinal it was made from; the kind tells which field of the
  // working copy receives it.
  const int ordinal = SerialSettingFromLabel(kind, label);
  switch (kind) {
  case TSerialSetting::Parity: FZRV2opt.parity = TParityBits(ordinal); break;
  case TSerialSetting::DataBits: FZRV2opt.DataBits = TDataBits(ordinal); break;
  case TSerialSetting::StopBits: FZRV2opt.StopBits = TStopBits(ordinal); break;
  case TSerialSetting::BaudRate: FZRV2opt.BoudRate = TBaudRate(ordinal); break;
  case TSerialSetting::DTR: FZRV2opt.DTR = TDTRFlowControl(ordinal); break;
  case TSerialSetting::RTS: FZRV2opt.RTS = TRTSFlowControl(ordinal); break;
  }
  changed();
}

void TOption::handleLimitEdited(QLineEdit *edit, int32_t &limit) {
  if (m_loading)
    return;
  // The check runs at every change of the text. Typing "3x" first stores 3, then refuses the whole
  // text and names 3 as the value still in force.
  const std::optional<int32_t> value = limitFromText(edit->text());
  if (!value) {
    limitError->setText(
        Lang("opNotInteger", "«%1» — не целое число записей (0 или больше); действует прежнее значение %2.")
            .arg(edit->text().trimmed())
            .arg(limit));
    return;
  }
  limitError->clear();
  // An empty field arrives here as 0, which stands for no limit.
  limit = *value;
  changed();
}

void TOption::handleAfterReadEdited(const QString &command) {
  // Spaces at the ends are dropped, so a command of spaces alone is stored as empty.
  FZRV2opt.AfterRead = command.trimmed();
  changed();
}

void TOption::handleClockToleranceChanged(int minutes) {
  if (m_loading)
    return;
  FZRV2opt.ClockTolerance = minutes;
  changed();
}

void TOption::handleColorClicked(const QModelIndex &index) {
  if (!index.isValid())
    return;
  // The selection takes the line's colour, so that the chosen row still shows it.
  const QColor color = TLineStyleModel::ColorOf(m_lineStyles->Style(index.row()));
  // A copy of the tree's palette is changed and set back, so the other colours stay as they are.
  QPalette palette = colorTree->palette();
  palette.setColor(QPalette::Highlight, color);
  // Inverts each channel to keep the text apart from the highlight: 0x336699 gives 0xCC9966. The
  // mask drops the inverted alpha byte.
  palette.setColor(QPalette::HighlightedText, QColor(~color.rgb() & 0xFFFFFF));
  colorTree->setPalette(palette);
}

void TOption::handleColorDoubleClicked(const QModelIndex &index) {
  if (!index.isValid() || index.column() != TLineStyleModel::ColorColumn)
    return;
  const QColor color = QColorDialog::getColor(TLineStyleModel::ColorOf(m_lineStyles->Style(index.row())), this,
                                              Lang("opChooseColor", "Цвет линии"));
  // Cancelling the colour dialog returns an invalid colour, and the line keeps its own.
  if (!color.isValid())
    return;
  // Written at once through the model; the apply button is not involved.
  m_lineStyles->SetColor(index.row(), color);
  // The highlight still has the old colour, so it is set again from the changed style.
  handleColorClicked(index);
}

void TOption::Apply() {
  // Passing both the loaded and the edited copies lets the save tell the operator's changes from
  // the rest. If it throws, the reload below is skipped and the edits stay in the dialog.
  SaveChangedOptions(*FDataBase, m_loadedOpt, Fopt, m_loadedZRV2opt, FZRV2opt);
  // What is stored now, another program's changes included, becomes what the program and the
  // dialog work with.
  Load();
}
