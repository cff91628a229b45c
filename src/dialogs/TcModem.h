#pragma once
// The modem manager: the list of modems that modem lines dial through, the port, speed and
// dialling of the selected one (each change written at once), and a terminal to its modem: the
// command sets that set a GSM modem up to answer calls by itself or read its setting, and typed
// commands, with the modem's replies in the reply window.

#include "TModemTalk.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class TCounterDB;
class TModemListModel;

class TcModem : public QDialog {
  Q_OBJECT
public:
  explicit TcModem(QWidget *parent = nullptr);

  void SetDataBase(TCounterDB *db) { FDataBase = db; }
  // Fills the list from the database and selects the first modem.
  void Load();
  // Load, then shows the dialog modally until it is closed.
  void Execute();

private:
  void createControls();
  QWidget *createListPanel();
  QWidget *createSettingsPanel();
  QWidget *createTerminalPanel();
  void connectControls();
  void applyLanguage();

  // The focused modem's row, or -1.
  int focusedRow() const;
  void showModem(int row);
  void handleModemFocused();
  void handlePortEdited(const QString &text);
  void handleBaudChosen(int index);
  void handlePulseClicked(bool checked);
  void AddModemClick();
  void DelModemClick();
  void appendToMemo(const QString &text);
  void showLine(const QString &line);
  void showReceived(const QString &text);
  void showFailure(const QString &message);

  TCounterDB *FDataBase = nullptr;
  TModemListModel *m_modems;
  TModemTalk m_talk;

  QToolBar *ToolBar1;
  QAction *AddModem;
  QAction *DelModem;
  QListView *mTree;
  QLabel *lbName;
  QComboBox *cbName;
  QLabel *lbBaud;
  QComboBox *cbBaud;
  QCheckBox *pulse;
  QCheckBox *speaker;
  QLabel *lbAnswerAfter;
  QLineEdit *answer;
  QLabel *lbBell;
  QPushButton *Button3;
  QPushButton *Button4;
  QPushButton *Button5;
  QPlainTextEdit *Memo1;
  QLineEdit *ATCOM;
  QPushButton *Button1;
  QPushButton *Button2;
};
