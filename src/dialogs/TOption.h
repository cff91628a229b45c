#pragma once
// The options dialog: display units and rounding, what a read fetches and how far back, the port
// defaults of new meters, and the chart line styles. Unit, reading and port options are edited in
// working copies whose changes "Применить" stores (the dialog stays open and shows what is stored
// now, another program's changes included) and "Закрыть" drops; line colours and widths are
// written at once. One instance serves the whole run; every Execute reloads.

#include "Enumerations.h"
#include "Options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class TCounterDB;
class TLineStyleModel;

class TOption : public QDialog {
  Q_OBJECT
public:
  // The pages in the order of the page tree.
  enum Page { UnitsPage, ReadingPage, PortPage, ColorsPage, PageCount };

  // Also gives the unit labels the texts of the language in use.
  explicit TOption(QWidget *parent = nullptr);

  TCounterDB *DataBase() const { return FDataBase; }
  void SetDataBase(TCounterDB *db) { FDataBase = db; }

  // Fills the dialog from the stored options and line styles, "Применить" off. Database errors
  // pass to the caller.
  void Load();
  // Load, then shows the dialog modally until "Закрыть".
  void Execute();
  // Shows every text in the language in use; what the dialog holds is filled again by Load.
  void SetLang();

private:
  void createControls();
  QWidget *createUnitsPage();
  QWidget *createReadingPage();
  QGroupBox *createReadControlGroup();
  QWidget *createPortPage();
  QWidget *createColorsPage();
  void connectControls();
  void loadPortLists();
  void fitColorList();
  // A port list named `name` with its label; a choice's text sets the working copy's `kind`.
  QComboBox *addPortList(QFormLayout *form, const char *name, const char *key, const char *text, TSerialSetting kind);

  void changed();
  void handlePageChanged();
  void handleTimeChanged(const QString &text);
  void handleRoundingChanged(int position);
  void handleReadsClicked();
  void handleCOMPortChanged(const QString &port);
  void handlePortListChanged(TSerialSetting kind, const QString &label);
  void handleLimitEdited(QLineEdit *edit, int32_t &limit);
  void handleAfterReadEdited(const QString &command);
  void handleClockToleranceChanged(int minutes);
  void handleColorClicked(const QModelIndex &index);
  void handleColorDoubleClicked(const QModelIndex &index);
  void Apply();

  TCounterDB *FDataBase = nullptr;
  TOpt Fopt;
  TZRV2Opt FZRV2opt;
  // The options as Load found them: Apply stores only what the operator changed since.
  TOpt m_loadedOpt;
  TZRV2Opt m_loadedZRV2opt;
  bool m_loading = false; // controls being filled: no change of the operator's

  QTreeWidget *pageTree;
  QStackedWidget *pages;
  QComboBox *cbTime;
  QSpinBox *UpDown1;
  QCheckBox *cbReadCurrent;
  QCheckBox *cbReadDays;
  QCheckBox *cbReadHours;
  QLineEdit *daylimit;
  QLineEdit *hourlimit;
  QLabel *limitError; // why typed limit text was not taken
  QLineEdit *afterRead;
  QSpinBox *clockTolerance;
  QComboBox *cbCOMPort;
  QComboBox *cbParity;
  QComboBox *cbDataBits;
  QComboBox *cbStopBits;
  QComboBox *cbBoudRate;
  QComboBox *cbDTR;
  QComboBox *cbRTS;
  QTreeView *colorTree;
  TLineStyleModel *m_lineStyles;
  QPushButton *btApply;
  QPushButton *btClose;
};
