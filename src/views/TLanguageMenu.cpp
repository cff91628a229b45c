#include "TLanguageMenu.h"

TLanguageMenu::TLanguageMenu(QWidget *parent) : QMenu(parent) {
  setObjectName(QStringLiteral("pmLanguage"));
}

void TLanguageMenu::Clear() {
  // The menu is rebuilt from inside the click of one of its items, so the items go later.
  for (QAction *item : actions()) {
    removeAction(item);
    item->deleteLater();
  }
}

void TLanguageMenu::AddItem(const QString &caption, bool checked) {
  QAction *item = addAction(caption);
  item->setCheckable(true);
  item->setChecked(checked);
  connect(item, &QAction::triggered, this, [item] { LanguageManager().ItemOnClick(item->text()); });
}
