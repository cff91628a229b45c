/*
 * Loads the interface texts from the language files and looks them up by key. The constructor
 * lists the files once; SetLang or UseLanguage then loads the chosen one as a whole table and
 * swaps it in under m_tableLock, while Get reads from whichever table is current. Until a language
 * is loaded the table is empty and Get returns the defaults.
 */
#include "TLanguageManager.h"

#include "Options.h"
#include "ProgramDataDir.h"
#include "TLogThread.h"
#include "TextEncoding.h"

#include <QDir>
#include <QFile>

TLanguageManager::TLanguageManager(const QString &folder) {
  QString base = folder;
  if (base.isEmpty()) {
    base = QDir(ProgramDataDir()).filePath(QStringLiteral("language"));
  }
  m_langPath = QDir::cleanPath(base) + QLatin1Char('/');

  // Sorted by name, so that the menu and the choice between two files of one name do not depend
  // on the file system's listing order.
  const QDir dir(m_langPath);
  const QStringList files = dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System,
                                          QDir::Name);
  for (const QString &file : files) {
    const QString path = dir.filePath(file);
    const Table lines = loadFile(path);
    // Both lists grow together, so one index gives a language's name and its path. A file without
    // a "language" entry is listed under the fallback name.
    FFileList << lookUp(*lines, QStringLiteral("language"), QStringLiteral("Русский"));
    FPathList << path;
  }
  setTable(std::make_shared<const QStringList>());
}

TLanguageManager::Table TLanguageManager::loadFile(const QString &path) {
  QFile file(path);
  // A file that cannot be opened gives an empty table, so each text falls back to its default.
  if (!file.open(QIODevice::ReadOnly))
    return std::make_shared<const QStringList>();
  QString text = DecodeTextFile(file.readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return std::make_shared<const QStringList>(text.split(QLatin1Char('\n')));
}

QString TLanguageManager::lookUp(const QStringList &lines, const QString &key, const QString &fallback) {
  const QString needle = key + QLatin1Char('=');
  for (const QString &line : lines)
    if (line.contains(needle))
      return line.mid(line.indexOf(QLatin1Char('=')) + 1);
  return fallback;
}

TLanguageManager::Table TLanguageManager::table() const {
  // The lock covers only the copying of the pointer. A reader keeps its table alive even if
  // setTable replaces it during the lookup.
  QMutexLocker locker(&m_tableLock);
  return FMainLangFile;
}

void TLanguageManager::setTable(Table table) {
  QMutexLocker locker(&m_tableLock);
  FMainLangFile = std::move(table);
}

QString TLanguageManager::Get(const QString &Index, const QString &DefValue) const {
  const Table lines = table();
  return lookUp(*lines, Index, DefValue);
}

namespace {

// Menu texts mark an accelerator with "&" and write a literal "&" as "&&", so a language name
// travels through the menu escaped.
QString menuCaption(const QString &name) {
  return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Reverses menuCaption: "A&&B" gives "A&B", and a single mark is dropped, so "&File" gives "File".
QString nameOfCaption(const QString &caption) {
  QString name;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&'))
      name += caption[i];
    else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
      name += caption[++i];
  }
  return name;
}

} // namespace

bool TLanguageManager::SetLang(TCounterDB *dataBase, LanguageMenu *menu, const QString &LangName) {
  bool matched = false;
  // The loop does not stop at a match: of two files with one name, the later one stays loaded.
  for (int i = 0; i < FFileList.size(); ++i) {
    if (FFileList[i] != LangName)
      continue;
    matched = true;
    Opt.Lang = FFileList[i];
    if (dataBase)
      SaveLanguage(*dataBase, Opt.Lang);
    setTable(loadFile(FPathList[i]));
    // Logged after the table is swapped, so the line is already in the new language.
    LogAdd(Get(QStringLiteral("lmSelLang"), QStringLiteral("Язык интерфейса")) + QLatin1Char(' ') + Opt.Lang);
  }
  FillMenu(menu, LangName);
  return matched;
}

void TLanguageManager::FillMenu(LanguageMenu *menu, const QString &checkedName) const {
  if (!menu)
    return;
  menu->Clear();
  for (const QString &name : FFileList)
    menu->AddItem(menuCaption(name), name == checkedName);
}

bool TLanguageManager::UseLanguage(const QString &LangName) {
  const qsizetype index = FFileList.indexOf(LangName);
  if (index < 0)
    return false;
  setTable(loadFile(FPathList[index]));
  return true;
}

void TLanguageManager::ItemOnClick(const QString &caption) {
  // Only the option changes here; loading the language is left to the handler.
  Opt.Lang = nameOfCaption(caption);
  if (m_selectLanguage)
    m_selectLanguage();
}

TLanguageManager &LanguageManager() {
  static TLanguageManager manager;
  return manager;
}
