#include "TAbstructCounterForm.h"

#include "Pictures.h"
#include "ReadingState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TAbstructCounterForm::TAbstructCounterForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : QWidget(parent), FData(meter), FDataBase(db), read(new QLabel(this)), m_title(new QLabel(this)),
      m_header(new QVBoxLayout) {
  read->setObjectName(QStringLiteral("read"));
  read->setFixedSize(StatusPictureWidth, StatusPictureHeight);
  ShowStatusPicture(QStringLiteral("OFF"));
  m_title->setObjectName(QStringLiteral("title"));
  QFont bold = m_title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  m_title->setFont(bold);
  m_header->setContentsMargins(0, 4, 0, 0);
  m_header->addWidget(m_title);
  auto *top = new QHBoxLayout;
  top->addWidget(read, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addLayout(m_header, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addStretch(1);
}

void TAbstructCounterForm::SetData(const TCounterData &meter) {
  if (!IsReading())
    CopyCounterData(FData, meter);
}

void TAbstructCounterForm::ShowStatusPicture(const QString &name) {
  read->setPixmap(StatusPicture(name));
  m_pictureName = name;
}

void TAbstructCounterForm::SetTitle(const QString &title) { m_title->setText(title); }

void TAbstructCounterForm::AddToHeader(QWidget *widget) { m_header->addWidget(widget); }
