#pragma once
// Announces what changed for everyone who shows it: the window and the dialogs that change options,
// the meter tree or the interface language emit, and the open pages follow without the window
// having to know them.

#include <QObject>

class ChangeNotifier : public QObject {
  Q_OBJECT
public:
  // The one notifier of the run.
  static ChangeNotifier &Instance();

signals:
  // The options dialog closed: units and line styles may differ.
  void optionsChanged();
  // The meter tree was loaded again from the database: names, lines and parents may differ.
  void metersChanged();
  // The interface texts were set again in the language now chosen.
  void languageChanged();
  // The modem manager closed: modems may be renamed or gone.
  void modemsChanged();
};
