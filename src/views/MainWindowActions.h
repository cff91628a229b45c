#pragma once
// The main window's actions, one member each: the tool bar, the menus and the log panel place
// them, the window connects them to its commands, and their texts follow the language here. The
// object names stay as the session settings and the tests know them.

#include <QList>

class QAction;
class QWidget;

struct MainWindowActions {
  // Makes every action a child of `window`; those with a shortcut of the whole window are added to it.
  explicit MainWindowActions(QWidget *window);

  // Sets each action's text and tooltip in the language in use.
  void SetLang() const;
  // The commands that need an open database.
  QList<QAction *> DataBaseCommands() const;

  QAction *EditCounter;
  QAction *AddCounter;
  QAction *ReloadTree;
  QAction *OpenPage;
  QAction *ReadCounter;
  QAction *ReadAll;
  QAction *StopRead;
  // Only a collector's page has a write run.
  QAction *WriteCollector;
  QAction *Modems;
  QAction *StartOptions;
  QAction *LanguageButton;
  QAction *StartHelp;
  QAction *AboutProgramm;
  QAction *CloseTab;
  QAction *NextPage;
  QAction *PreviousPage;
  QAction *ClearLog;
  QAction *SaveLog;
  QAction *ErrorsOnly;
  QAction *OpenDataBase;
  QAction *CreateDataBase;
  QAction *Quit;
};
