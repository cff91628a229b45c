/*
 * Shows a centred message with two buttons and passes their clicks on as signals, doing no
 * database work itself. The constructor lays out widgets that have no text yet and ends with
 * SetLang, which fills them and can be called again after a change of language.
 */
#include "TNoDataBasePanel.h"

#include "LanguageText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNoDataBasePanel::TNoDataBasePanel(QWidget *parent)
    : QWidget(parent), m_text(new QLabel(this)), m_open(new QPushButton(this)), m_create(new QPushButton(this)) {
  setObjectName(QStringLiteral("noDataBase"));
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setWordWrap(true);
  m_open->setObjectName(QStringLiteral("OpenDataBase"));
  m_create->setObjectName(QStringLiteral("CreateDataBase"));
  connect(m_open, &QPushButton::clicked, this, &TNoDataBasePanel::openRequested);
  connect(m_create, &QPushButton::clicked, this, &TNoDataBasePanel::createRequested);

  // Equal stretches on both sides keep the buttons centred at any width; the outer layout does the
  // same for the height.
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_open);
  buttons->addWidget(m_create);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(m_text);
  layout->addLayout(buttons);
  layout->addStretch();
  SetLang();
}

void TNoDataBasePanel::SetLang() {
  m_text->setText(Lang("hmNoDataBaseOpen", "База данных не открыта. Откройте существующую или создайте новую."));
  m_open->setText(Lang("hmOpenDataBase", "Открыть базу данных..."));
  m_create->setText(Lang("hmCreateDataBase", "Создать базу данных..."));
}
