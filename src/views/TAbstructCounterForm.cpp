#include "TAbstructCounterForm.h"

#include "MeterArchive.h"
#include "Pictures.h"
#include "ReadingState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TAbstructCounterForm::TAbstructCounterForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : QWidget(parent), FData(meter), FDataBase(db), read(new QLabel(this)), m_title(new QLabel(this)),
      m_header(new QVBoxLayout), m_top(new QHBoxLayout), m_page(new QVBoxLayout(this)) {
  read->setObjectName(QStringLiteral("read"));
  read->setFixedSize(StatusPictureWidth, StatusPictureHeight);
  ShowStatusPicture(QStringLiteral("OFF"));
  m_title->setObjectName(QStringLiteral("title"));
  QFont bold = m_title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  m_title->setFont(bold);
  m_title->setWordWrap(true);
  m_header->setContentsMargins(0, 4, 0, 0);
  m_header->addWidget(m_title);
  m_top->addWidget(read, 0, Qt::AlignTop);
  m_top->addSpacing(8);
  m_top->addLayout(m_header, 1);
  m_page->addLayout(m_top);
  m_page->addStretch(1);
}

void TAbstructCounterForm::SetData(const TCounterData &meter) {
  if (!IsReading())
    CopyCounterData(FData, meter);
}

void TAbstructCounterForm::DelData(const QDate &delDate) { ::DelData(FDataBase, FData.ID, delDate); }

void TAbstructCounterForm::ShowStatusPicture(const QString &name) {
  read->setPixmap(StatusPicture(name));
  m_pictureName = name;
}

void TAbstructCounterForm::SetTitle(const QString &title) { m_title->setText(title); }

void TAbstructCounterForm::AddToHeader(QWidget *widget) { m_header->addWidget(widget); }

void TAbstructCounterForm::AddBesideHeader(QWidget *widget) { m_top->addWidget(widget, 0, Qt::AlignTop); }

void TAbstructCounterForm::SetBody(QWidget *widget) {
  // The body takes the place of the stretch that keeps a page without one at the top.
  delete m_page->takeAt(m_page->count() - 1);
  m_page->addWidget(widget, 1);
}
