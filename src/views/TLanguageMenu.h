#pragma once
// The language menu (pmLanguage) as the language manager fills it; choosing an item runs the
// manager's ItemOnClick.

#include "TLanguageManager.h"

#include <QMenu>

class TLanguageMenu : public QMenu, public LanguageMenu {
  Q_OBJECT
public:
  explicit TLanguageMenu(QWidget *parent = nullptr);
  void Clear() override;
  void AddItem(const QString &caption, bool checked) override;
};
