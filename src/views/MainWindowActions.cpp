/*
 * Builds the main window's QAction objects from one table, so that a command's object name, icon,
 * text key, default text and reach are set in a single row. The constructor walks the table and
 * stores each new action through a pointer to member, then adds the shortcuts and states that only
 * some actions have. It leaves the texts empty, so SetLang has to run before the actions are shown
 * and again after each change of language; it walks the same table.
 */
#include "MainWindowActions.h"

#include "LanguageText.h"
#include "Pictures.h"

#include <QAction>
#include <QWidget>

namespace {

struct ActionRow {
  // Says which field of MainWindowActions the row fills, which lets one loop assign them all.
  QAction *MainWindowActions::*member;
  const char *name, *icon, *key, *text;
  // A shortcut that works wherever the focus is in the window; the others live in a menu or panel only.
  bool windowWide;
};

// Every QAction member of the struct needs a row here: the constructor gives the members no other
// value, and an action without a row would be an uninitialized pointer. The order of the rows does
// not matter to either loop.
const ActionRow Rows[] = {
    {&MainWindowActions::EditCounter, "EditCounter", "edit_tree", "htEditCounter", "Редактировать список приборов",
     true},
    {&MainWindowActions::AddCounter, "AddCounter", "add_meter", "htAddCounter", "Добавить прибор", true},
    {&MainWindowActions::ReadCounter, "ReadCounter", "read", "htReadCounter", "Получить данные по текущему прибору",
     true},
    {&MainWindowActions::OpenPage, "OpenPage", "", "htOpenPage", "Открыть", true},
    {&MainWindowActions::StopRead, "StopRead", "stop", "htStopRead", "Остановить чтение прибора", true},
    {&MainWindowActions::WriteCollector, "WriteCollector", "collector", "htWriteCollector",
     "Записать настройки в накопитель", true},
    {&MainWindowActions::Modems, "ToolButton14", "modem", "htModems", "Список модемов", true},
    {&MainWindowActions::StartOptions, "StartOptions", "options", "htStartOptions", "Настройки", true},
    {&MainWindowActions::LanguageButton, "LanguageButton", "language", "htLan", "Установить язык интерфейса", true},
    {&MainWindowActions::ReloadTree, "ReloadTree", "edit_tree", "htReloadTree", "Обновить список приборов (F5)", true},
    {&MainWindowActions::StartHelp, "StartHelp", "help", "htHelp", "Помощь", true},
    {&MainWindowActions::AboutProgramm, "AboutProgramm", "", "htAbout", "О программе", false},
    {&MainWindowActions::CloseTab, "CloseTab", "", "hmCloseTab", "Close", true},
    {&MainWindowActions::NextPage, "NextPage", "", "mmNextPage", "Следующая вкладка", true},
    {&MainWindowActions::PreviousPage, "PreviousPage", "", "mmPreviousPage", "Предыдущая вкладка", true},
    {&MainWindowActions::ClearLog, "ClearLog", "clear_log", "htClearLog", "Очистить лог", true},
    {&MainWindowActions::SaveLog, "SaveLog", "save_log", "htSaveLog", "Сохранить лог о сеансе работы", true},
    {&MainWindowActions::ErrorsOnly, "ErrorsOnly", "errors_only", "htErrorsOnly", "Показывать только ошибки", false},
    {&MainWindowActions::ReadAll, "ReadAll", "read", "htReadAll", "Прочитать все тепловычислители", true},
    {&MainWindowActions::OpenDataBase, "OpenDataBaseAction", "", "hmOpenDataBase", "Открыть базу данных...", true},
    {&MainWindowActions::CreateDataBase, "CreateDataBaseAction", "", "hmCreateDataBase", "Создать базу данных...",
     true},
    {&MainWindowActions::Quit, "Quit", "", "mmQuit", "Выход", false},
};

} // namespace

MainWindowActions::MainWindowActions(QWidget *window) {
  for (const ActionRow &row : Rows) {
    // An icon name whose first character is the terminator gives a null QIcon, so no picture is
    // looked up for it.
    auto *action = new QAction(*row.icon ? PictureIcon(QString::fromLatin1(row.icon)) : QIcon(), QString(), window);
    action->setObjectName(QString::fromLatin1(row.name));
    // Qt activates an action's shortcut only through a widget the action was added to; being a
    // child of the window is not enough.
    if (row.windowWide)
      window->addAction(action);
    this->*row.member = action;
  }
  // Starts disabled, unlike the other actions, until code outside the constructor enables it.
  WriteCollector->setEnabled(false);
  ErrorsOnly->setCheckable(true);
  CloseTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
  NextPage->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
  // Qt reports Tab pressed with Shift as Key_Backtab, so the reverse of Ctrl+Tab is written with
  // that key.
  PreviousPage->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
  ReloadTree->setShortcut(QKeySequence(Qt::Key_F5));
  StartHelp->setShortcut(QKeySequence(Qt::Key_F1));
  StartHelp->setShortcutContext(Qt::WindowShortcut);
  // Quit is not window-wide in the table, so this key works only once the action is placed in a
  // menu or another widget.
  Quit->setShortcut(QKeySequence::Quit);
}

void MainWindowActions::SetLang() const {
  for (const ActionRow &row : Rows) {
    QAction *action = this->*row.member;
    const QString text = Lang(row.key, row.text);
    action->setText(text);
    action->setToolTip(text);
  }
}

// The list holds the same pointers as the members; the window still owns the actions.
QList<QAction *> MainWindowActions::DataBaseCommands() const {
  return {EditCounter, AddCounter, OpenPage, ReadCounter, StopRead, Modems, StartOptions};
}
