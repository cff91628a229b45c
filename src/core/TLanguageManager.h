#pragma once
// Every text the operator sees is fetched here by a key and its Russian default. Translations
// come from "*.lng" files (key=text per line) in the language folder beside the program.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCounterDB;

// The language menu of the main window, as the manager fills it. Captions are menu texts: "&"
// marks an accelerator, "&&" stands for "&".
class LanguageMenu {
public:
  virtual ~LanguageMenu() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const QString &caption, bool checked) = 0;
};

class TLanguageManager {
public:
  // Scans `folder` (the "language" folder in the program's data folder when empty) for language files.
  explicit TLanguageManager(const QString &folder = {});

  // The text of the key in the language in use, else `DefValue`. Safe from any thread.
  QString Get(const QString &Index, const QString &DefValue) const;

  // Rebuilds the menu and loads the language whose display name is `LangName` (saving it in the
  // options). Returns false, keeping the texts as they are, when no file has that name.
  bool SetLang(TCounterDB *dataBase, LanguageMenu *menu, const QString &LangName);
  // Rebuilds the menu only, the item of `checkedName` checked.
  void FillMenu(LanguageMenu *menu, const QString &checkedName) const;
  // Loads that language quietly: no log line, no menu, nothing saved (zrv2cli's start).
  bool UseLanguage(const QString &LangName);

  // A menu item was chosen: stores the language its caption names (accelerator marks dropped,
  // "&&" read as "&") and runs the selection handler that the main window set.
  void ItemOnClick(const QString &caption);
  void SetSelectLanguageHandler(std::function<void()> handler) { m_selectLanguage = std::move(handler); }

  const QString &langPath() const { return m_langPath; }
  const QStringList &FileList() const { return FFileList; }
  const QStringList &PathList() const { return FPathList; }

private:
  using Table = std::shared_ptr<const QStringList>;
  Table table() const;
  void setTable(Table table);
  static Table loadFile(const QString &path);
  static QString lookUp(const QStringList &lines, const QString &key, const QString &fallback);

  QString m_langPath;
  mutable QMutex m_tableLock;
  Table FMainLangFile;
  QStringList FFileList;
  QStringList FPathList;
  std::function<void()> m_selectLanguage;
};

// The program's language manager, created on first use from the program's language folder.
TLanguageManager &LanguageManager();
