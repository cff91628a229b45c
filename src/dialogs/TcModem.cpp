/*
 * Builds the modem dialog and keeps four places in step: the selected list row, the controls
 * beside it, the database and the terminal object m_talk. Selecting a row fills the controls and
 * hands its settings to m_talk. An edit of port, speed or pulse dialling goes the other way, first
 * to the database, then into the list's row, then to m_talk. Replies and failures come back as
 * signals of m_talk and end in Memo1. SetDataBase has to be called before Load or Execute, because
 * FDataBase is dereferenced without a check.
 */
#include "TcModem.h"

#include "ChangeNotifier.h"
#include "Enumerations.h"
#include "LanguageText.h"
#include "ModemRows.h"
#include "ShowHelp.h"
#include "TLogThread.h"
#include "TModemListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStringBuilder>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int ListWidth = 200;
constexpr int AnswerWidth = 40;
constexpr int MemoMinimumHeight = 160;

} // namespace

// The widget pointers have no value until createControls has run, so it must come before
// connectControls and applyLanguage, which both dereference them.
TcModem::TcModem(QWidget *parent) : QDialog(parent), m_modems(new TModemListModel(this)) {
  setObjectName(QStringLiteral("TcModem"));
  setModal(true);
  createControls();
  connectControls();
  applyLanguage();
}

void TcModem::createControls() {
  auto *right = new QVBoxLayout;
  // Both panels must be built before the loop below, which uses Button1 and Button3 to Button5
  // from the terminal panel.
  right->addWidget(createSettingsPanel());
  right->addWidget(createTerminalPanel(), 1);
  Button2 = new QPushButton(this);
  Button2->setObjectName(QStringLiteral("Button2"));
  // Enter in the command field sends the command; it neither sends a command set nor closes.
  for (QPushButton *button : {Button3, Button4, Button5, Button1, Button2})
    button->setAutoDefault(false);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(Button2);
  right->addLayout(bottom);

  auto *layout = new QHBoxLayout(this);
  layout->addWidget(createListPanel());
  layout->addLayout(right, 1);
}

QWidget *TcModem::createListPanel() {
  auto *panel = new QWidget(this);
  ToolBar1 = new QToolBar(panel);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // Plain signs instead of pictures: they read the same in every theme.
  AddModem = ToolBar1->addAction(QStringLiteral("+"));
  AddModem->setObjectName(QStringLiteral("AddModem"));
  DelModem = ToolBar1->addAction(QStringLiteral("−"));
  DelModem->setObjectName(QStringLiteral("DelModem"));
  mTree = new QListView(panel);
  mTree->setObjectName(QStringLiteral("mTree"));
  // setModel also gives the view its selection model, which connectControls asks for; setting the
  // model later would leave that connection on the wrong object.
  mTree->setModel(m_modems);
  // A name is edited in the list itself and goes to m_modems through the view's delegate; no
  // handler of this dialog takes part.
  mTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ToolBar1);
  layout->addWidget(mTree, 1);
  panel->setFixedWidth(ListWidth);
  return panel;
}

QWidget *TcModem::createSettingsPanel() {
  auto *panel = new QWidget(this);
  lbName = new QLabel(panel);
  cbName = new QComboBox(panel);
  cbName->setObjectName(QStringLiteral("cbName"));
  cbName->setEditable(true); // a port the system does not list can still be typed
  // The ports are read once, while the dialog is built; one plugged in later is missing from the
  // list but can be typed.
  for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
    cbName->addItem(port.portName());
  lbBaud = new QLabel(panel);
  cbBaud = new QComboBox(panel);
  cbBaud->setObjectName(QStringLiteral("cbBaud"));
  // The upper bound is included, so br256000 gets an item too. The rest of the dialog finds a
  // speed by its label, never by its position in this list.
  for (int ordinal = br110; ordinal <= br256000; ++ordinal)
    cbBaud->addItem(SerialSettingLabel(TSerialSetting::BaudRate, ordinal));
  pulse = new QCheckBox(panel);
  pulse->setObjectName(QStringLiteral("pulse"));
  speaker = new QCheckBox(panel);
  speaker->setObjectName(QStringLiteral("speaker"));
  lbAnswerAfter = new QLabel(panel);
  // The ring count and the speaker box belong to no modem row: showModem leaves them alone, and
  // they are read only when Button5 is clicked. They therefore keep their state when another modem
  // is selected.
  answer = new QLineEdit(QStringLiteral("1"), panel);
  answer->setObjectName(QStringLiteral("answer"));
  answer->setFixedWidth(AnswerWidth);
  lbBell = new QLabel(panel);

  // The two labels and the field between them read as one phrase, "answer after [1] ring".
  auto *rings = new QHBoxLayout;
  rings->addWidget(lbAnswerAfter);
  rings->addWidget(answer);
  rings->addWidget(lbBell);
  rings->addStretch();
  auto *layout = new QGridLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbName, 0, 0);
  layout->addWidget(cbName, 0, 1);
  layout->addWidget(lbBaud, 1, 0);
  layout->addWidget(cbBaud, 1, 1);
  layout->addWidget(pulse, 2, 0, 1, 2);
  layout->addWidget(speaker, 3, 0, 1, 2);
  layout->addLayout(rings, 4, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  return panel;
}

QWidget *TcModem::createTerminalPanel() {
  auto *panel = new QWidget(this);
  Button3 = new QPushButton(panel);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button4 = new QPushButton(panel);
  Button4->setObjectName(QStringLiteral("Button4"));
  Button5 = new QPushButton(panel);
  Button5->setObjectName(QStringLiteral("Button5"));
  Memo1 = new QPlainTextEdit(panel);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  // Read-only stops typing by the user; appendToMemo still inserts text from code.
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setMinimumHeight(MemoMinimumHeight);
  ATCOM = new QLineEdit(panel);
  ATCOM->setObjectName(QStringLiteral("ATCOM"));
  Button1 = new QPushButton(panel);
  Button1->setObjectName(QStringLiteral("Button1"));

  auto *command = new QHBoxLayout;
  command->addWidget(ATCOM, 1);
  command->addWidget(Button1);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Button3);
  layout->addWidget(Button4);
  layout->addWidget(Button5);
  layout->addWidget(Memo1, 1);
  layout->addLayout(command);
  return panel;
}

void TcModem::connectControls() {
  connect(AddModem, &QAction::triggered, this, &TcModem::AddModemClick);
  connect(DelModem, &QAction::triggered, this, &TcModem::DelModemClick);
  connect(mTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TcModem::handleModemFocused);
  // This signal comes for typed text and for a port picked from the list alike, so one handler
  // serves both. It also comes when code sets the text, hence the blockers in showModem.
  connect(cbName, &QComboBox::editTextChanged, this, &TcModem::handlePortEdited);
  connect(cbBaud, &QComboBox::currentIndexChanged, this, &TcModem::handleBaudChosen);
  // clicked is sent for the user's action only, not for setChecked, so showModem can set this box
  // without a signal blocker.
  connect(pulse, &QCheckBox::clicked, this, &TcModem::handlePulseClicked);
  connect(Button3, &QPushButton::clicked, this, [this] { m_talk.SendCommands(TModemTalk::DefaultCommands()); });
  connect(Button4, &QPushButton::clicked, this, [this] { m_talk.SendCommands(TModemTalk::QueryCommands()); });
  // The controls are read at the moment of the click, so the commands carry what the dialog shows
  // then.
  connect(Button5, &QPushButton::clicked, this, [this] {
    m_talk.SendCommands(TModemTalk::UserCommands(speaker->isChecked(), answer->text(), cbBaud->currentText()));
  });
  connect(Button1, &QPushButton::clicked, this, [this] { m_talk.SendCommand(ATCOM->text()); });
  // Enter goes through the button's click, so both ways of sending share one path.
  connect(ATCOM, &QLineEdit::returnPressed, Button1, &QPushButton::click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  connect(&m_talk, &TModemTalk::lineShown, this, &TcModem::showLine);
  connect(&m_talk, &TModemTalk::textReceived, this, &TcModem::showReceived);
  connect(&m_talk, &TModemTalk::failed, this, &TcModem::showFailure);
  new QShortcut(QKeySequence(Qt::Key_F1), this, &ShowHelp);
}

void TcModem::applyLanguage() {
  setWindowTitle(Lang("cmCaption", "Список модемов"));
  AddModem->setToolTip(Lang("cmAddModem", "Добавить модем"));
  DelModem->setToolTip(Lang("cmDelModem", "Удалить модем"));
  lbName->setText(Lang("optCOMPort", "COM порт"));
  lbBaud->setText(Lang("optBoudRate", "Скорость передачи"));
  pulse->setText(Lang("cmPulseNumber", "Импульсный набор"));
  speaker->setText(Lang("cmSpeaker", "Звук спикера вкл/выкл"));
  lbAnswerAfter->setText(Lang("cmAnswerAfter", "Отвечать после"));
  lbBell->setText(Lang("cmBell", "звонка"));
  Button3->setText(Lang("cmSetDefConf", "Задать конфигурацию по умолчанию"));
  Button4->setText(Lang("cmGetConfig", "Получить конфигурацию"));
  Button5->setText(Lang("cmSetUserConf", "Установить конфигурацию пользователя"));
  Button1->setText(Lang("cmSetCommand", "Послать команду"));
  Button2->setText(Lang("btClose", "Закрыть"));
}

void TcModem::Load() {
  m_modems->Load(*FDataBase);
  // Selecting the row triggers handleModemFocused, which fills the controls and gives m_talk its
  // modem; nothing more is needed here. An empty list selects nothing.
  if (m_modems->rowCount() > 0)
    mTree->setCurrentIndex(m_modems->index(0));
}

void TcModem::Execute() {
  Load();
  exec();
  // Sent however the dialog was closed and whether or not anything changed: edits are stored as
  // they are made, so closing by Escape does not undo them.
  emit ChangeNotifier::Instance().modemsChanged();
}

int TcModem::focusedRow() const {
  const QModelIndex current = mTree->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The row must be valid; callers check focusedRow first.
void TcModem::showModem(int row) {
  const TModemConfig &modem = m_modems->Modem(row).config;
  // Without the blockers, filling the boxes would run handlePortEdited and handleBaudChosen, and
  // merely selecting a modem would write to the database.
  const QSignalBlocker portBlocker(cbName), baudBlocker(cbBaud);
  cbName->setEditText(modem.comport.text());
  // A speed without a matching label gives -1 from findText, which leaves the box with no choice.
  cbBaud->setCurrentIndex(cbBaud->findText(SerialSettingLabel(TSerialSetting::BaudRate, modem.boudrate)));
  pulse->setChecked(modem.pulse);
}

// The controls keep their texts when no modem is left; nothing can be opened then.
void TcModem::handleModemFocused() {
  const int row = focusedRow();
  if (row < 0) {
    m_talk.SetModem(std::nullopt);
    return;
  }
  showModem(row);
  m_talk.SetModem(m_modems->Modem(row).config);
}

void TcModem::handlePortEdited(const QString &text) {
  const int row = focusedRow();
  if (row < 0)
    return;
  // A reference, so the new port stays in the list's row and is shown again when the user returns
  // to this modem.
  TModemRow &modem = m_modems->Modem(row);
  // The database comes first: if this call threw, the row and the terminal would both keep the old
  // port.
  SetModemPort(*FDataBase, modem.ID, text);
  modem.config.comport = text;
  m_talk.SetModem(modem.config);
}

void TcModem::handleBaudChosen(int index) {
  const int row = focusedRow();
  // The index is -1 when the box has no choice; there is no label to translate then.
  if (row < 0 || index < 0)
    return;
  TModemRow &modem = m_modems->Modem(row);
  // The label is turned back into the enumeration value, the reverse of how createSettingsPanel
  // filled the box, so the item's index is not taken for the value.
  const auto baudRate = static_cast<TBaudRate>(
      SerialSettingFromLabel(TSerialSetting::BaudRate, cbBaud->itemText(index)));
  SetModemBaudRate(*FDataBase, modem.ID, baudRate);
  modem.config.boudrate = baudRate;
  m_talk.SetModem(modem.config);
}

void TcModem::handlePulseClicked(bool checked) {
  const int row = focusedRow();
  if (row < 0)
    return;
  TModemRow &modem = m_modems->Modem(row);
  SetModemPulse(*FDataBase, modem.ID, checked);
  modem.config.pulse = checked;
  m_talk.SetModem(modem.config);
}

void TcModem::AddModemClick() {
  TModemRow modem;
  modem.config.name = NewModemName();
  // Inserting comes first because the row needs the ID it returns. The database calls of this
  // dialog use modem.ID; config.ID holds the same number as 16 bits.
  modem.ID = InsertModem(*FDataBase, modem.config.name);
  modem.config.ID = static_cast<uint16_t>(modem.ID);
  modem.config.boudrate = ZRV2Opt.BoudRate;
  modem.config.comport = ZRV2Opt.COMPort.text();
  const QModelIndex added = m_modems->Append(modem);
  // Making the row current first brings the new modem into the controls and the terminal; then its
  // name opens for editing in the list.
  mTree->setCurrentIndex(added);
  mTree->edit(added);
}

void TcModem::DelModemClick() {
  const int row = focusedRow();
  if (row < 0) {
    QMessageBox::information(this, windowTitle(), Lang("ncNothing", "Ничего не выбрано"));
    return;
  }
  // A copy, because the question box runs its own event loop and the ID is still needed after it.
  const TModemRow modem = m_modems->Modem(row);
  QString question = Lang("cmRealDelModem", "Удалить модем \"") % modem.config.name % QStringLiteral("\"?");
  QStringList users;
  for (const TModemUser &user : MetersUsingModem(*FDataBase, modem.ID))
    users << user.name;
  // arg works on this sentence alone, so a "%1" within the modem's own name stays as it is.
  if (!users.isEmpty())
    question += QStringLiteral("\n\n") %
                Lang("cmModemUsedBy", "Модем выбран у приборов: %1. После удаления у них не останется модема.")
                    .arg(users.join(QStringLiteral(", ")));
  QMessageBox box(QMessageBox::Question, Lang("cmDeletingModem", "Удаление модема"), question,
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("cmDeletingModem"));
  // Enter keeps the modem: deleting takes it from every meter that dials through it.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setTextFormat(Qt::PlainText); // it names the modem and its meters
  if (box.exec() != QMessageBox::Ok)
    return;
  // Nothing is changed before this point, so any answer but OK leaves both database and list as
  // they were.
  DeleteModem(*FDataBase, modem.ID);
  m_modems->Remove(row);
}

void TcModem::appendToMemo(const QString &text) {
  // The user may have clicked or selected something in the window; inserting there would put the
  // text in the middle or replace the selection. Text is inserted rather than appended as a
  // paragraph because a reply can arrive in pieces.
  Memo1->moveCursor(QTextCursor::End);
  Memo1->insertPlainText(text);
  Memo1->ensureCursorVisible();
}

void TcModem::showLine(const QString &line) {
  // Keeps the message on a line of its own. If the window ends in an unfinished "AT", the line
  // "Error" is added as "\nError\n"; after a finished "OK\n" the last block is empty and "Error\n"
  // is enough.
  const bool lineStarted = !Memo1->document()->lastBlock().text().isEmpty();
  appendToMemo((lineStarted ? QStringLiteral("\n") : QString()) % line % QLatin1Char('\n'));
}

// Line breaks of the modem come as CR LF, an echoed command ends in CR CR LF: the LF breaks the
// line, a CR shows nothing.
void TcModem::showReceived(const QString &text) {
  // "AT\r\r\nOK\r\n" becomes "AT\nOK\n". Each CR is dropped by itself, so a CR LF split between
  // two calls gives the same result.
  appendToMemo(QString(text).remove(QLatin1Char('\r')));
}

// Into the event log like every failure, and beside the replies where the operator looks.
void TcModem::showFailure(const QString &message) {
  LogAdd(message);
  showLine(message);
}
