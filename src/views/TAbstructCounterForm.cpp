/*
 * Lays out the common frame of a meter page: the status picture with title and extra lines beside
 * it, a row of controls that moves with the page's width, and a body below. Derived pages fill the
 * frame through the protected methods. Both the lines and the page's own layout end in a stretch,
 * and the insertions count on it being last.
 */
#include "TAbstructCounterForm.h"

#include "ChangeNotifier.h"
#include "MeterArchive.h"
#include "Pictures.h"
#include "ReadingState.h"
#include "TReadingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr int PageMargin = 4;
constexpr int PictureGap = 8;
constexpr int HeaderSpacing = 2;
} // namespace

// The controls' layout is created on m_controlsRow, so that member must stay declared before
// m_controls: members are initialized in the order of declaration.
TAbstructCounterForm::TAbstructCounterForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : QWidget(parent), FData(meter), FDataBase(db), read(new QLabel(this)), m_title(new QLabel(this)),
      m_lines(new QVBoxLayout), m_controlsRow(new QWidget(this)), m_controls(new QHBoxLayout(m_controlsRow)),
      m_page(new QVBoxLayout(this)) {
  read->setObjectName(QStringLiteral("read"));
  read->setFixedSize(StatusPictureWidth, StatusPictureHeight);
  ShowStatusPicture(QStringLiteral("OFF"));
  m_title->setObjectName(QStringLiteral("title"));
  // The title holds the meter's name, the progress line names and numbers: shown as typed.
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  m_title->setFont(bold);
  m_title->setWordWrap(true);
  m_lines->setSpacing(HeaderSpacing);
  m_lines->addWidget(m_title);
  m_lines->addStretch(1);
  auto *top = new QHBoxLayout;
  top->addWidget(read, 0, Qt::AlignTop);
  top->addSpacing(PictureGap);
  top->addLayout(m_lines, 1);
  m_page->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
  m_page->setSpacing(PageMargin);
  m_page->addLayout(top);
  m_controlsRow->setObjectName(QStringLiteral("controls"));
  m_controls->setContentsMargins(0, 0, 0, 0);
  m_controls->addStretch(1);
  m_page->addWidget(m_controlsRow);
  m_page->addStretch(1);
  // SetCWLang is virtual, so the signal reaches the derived page's override. It is not called
  // here; a page has to set its first texts itself.
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::languageChanged, this, &TAbstructCounterForm::SetCWLang);
}

// Ignored while a read is running, so the reader's record does not change under it; the caller has
// to hand the record over again later.
void TAbstructCounterForm::SetData(const TCounterData &meter) {
  if (IsReading())
    return;
  CopyCounterData(FData, meter);
  ShowMeter();
}

// The leading :: is needed because inside the class this method hides the free function of the
// same name.
void TAbstructCounterForm::DelData(const QDate &delDate) {
  ::DelData(FDataBase, FData.ID, delDate);
}

void TAbstructCounterForm::ShowStatusPicture(const QString &name) {
  read->setPixmap(StatusPicture(name));
  m_pictureName = name;
}

void TAbstructCounterForm::UsePageLook() {
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor::fromRgba(TReadingView::PageColor));
  setPalette(background);
  // A child widget does not paint its palette's window colour unless this is set.
  setAutoFillBackground(true);
  QFont small = font();
  small.setPointSize(PagePointSize);
  setFont(small);
}

QLabel *TAbstructCounterForm::AddProgressLine() {
  auto *progress = new QLabel(this);
  progress->setObjectName(QStringLiteral("progress"));
  progress->setTextFormat(Qt::PlainText);
  progress->setWordWrap(true);
  AddUnderTitle(progress);
  return progress;
}

void TAbstructCounterForm::SetTitle(const QString &title) {
  m_title->setText(title);
}

void TAbstructCounterForm::AddUnderTitle(QWidget *widget) {
  // The index is -1 while the controls are below the picture; new lines then go before the closing
  // stretch, otherwise before the controls, which stay the last visible row.
  const int controls = m_lines->indexOf(m_controlsRow);
  m_lines->insertWidget(controls >= 0 ? controls : m_lines->count() - 1, widget);
}

void TAbstructCounterForm::AddControl(QWidget *widget) {
  m_controls->insertWidget(m_controls->count() - 1, widget, 0, Qt::AlignTop);
  // The new control makes the row wider, so it may no longer fit beside the picture.
  placeControls(width());
}

void TAbstructCounterForm::resizeEvent(QResizeEvent *event) {
  placeControls(event->size().width());
  QWidget::resizeEvent(event);
}

void TAbstructCounterForm::placeControls(int width) {
  // What the margins, picture and gap leave over: a page of 400 with a picture of 60 would leave
  // 400 - 8 - 60 - 8 = 324.
  const int besidePicture = width - 2 * PageMargin - StatusPictureWidth - PictureGap;
  const bool beside = m_controlsRow->sizeHint().width() <= besidePicture;
  // Does nothing when the row is already on the right side, so an ordinary resize does not rebuild
  // the layouts.
  if (beside == (m_lines->indexOf(m_controlsRow) >= 0))
    return;
  if (beside) {
    m_page->removeWidget(m_controlsRow);
    m_lines->insertWidget(m_lines->count() - 1, m_controlsRow);
  } else {
    m_lines->removeWidget(m_controlsRow);
    // Index 1 is just below the header, so the body or the stretch stays last.
    m_page->insertWidget(1, m_controlsRow);
  }
}

// Meant to be called once: it removes the page layout's last item, which after a first call would
// be the earlier body instead of the stretch.
void TAbstructCounterForm::SetBody(QWidget *widget) {
  // The body takes the place of the stretch that keeps a page without one at the top.
  delete m_page->takeAt(m_page->count() - 1);
  m_page->addWidget(widget, 1);
}
