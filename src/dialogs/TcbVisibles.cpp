#include "TcbVisibles.h"

#include "ColumnModel.h"
#include "LanguageText.h"
#include "ShowHelp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Gap between a caption and the next box's indicator.
constexpr int CaptionGap = 4;

// Most titles are wider than a box: shorten the caption visibly and give the full title as the
// tip, instead of letting the next box cut it off.
void setFittingCaption(QCheckBox *box, const QString &title) {
  const QStyle *style = box->style();
  const int textWidth = TcbVisibles::BoxWidth - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) - CaptionGap;
  const QString caption = box->fontMetrics().elidedText(title, Qt::ElideRight, textWidth);
  box->setText(caption);
  if (caption != title)
    box->setToolTip(title);
}

} // namespace

TcbVisibles::TcbVisibles(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TcbVisibles"));
  setWindowTitle(Lang("cbCaption", "Видимость колонок"));
  setModal(true);
  createControls();
  connectControls();
}

void TcbVisibles::createControls() {
  BoxArea = new QWidget(this);
  BoxArea->setObjectName(QStringLiteral("BoxArea"));
  btClose = new QPushButton(Lang("btClose", "Закрыть"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btClose->setDefault(true);

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(9, 0, 9, 9);
  buttons->addStretch();
  buttons->addWidget(btClose);
  // No margin around the boxes: their positions are the dialog's own.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BoxArea);
  layout->addStretch();
  layout->addLayout(buttons);
}

void TcbVisibles::connectControls() {
  connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
  new QShortcut(QKeySequence(Qt::Key_F1), this, &ShowHelp);
}

void TcbVisibles::Load(TFieldInfoCollection &fields) {
  qDeleteAll(Boxes);
  Boxes.assign(size_t(fields.Count()), nullptr);
  Ffields = &fields;
  for (int i = 0; i < fields.Count(); ++i) {
    const TFieldInfo &item = fields[i];
    if (!HasGridColumn(item, FTType))
      continue;
    // The item's own unit code decides between volume and mass names; no unit is shown.
    auto *box = new QCheckBox(BoxArea);
    setFittingCaption(box, ColumnTitle(item.FRazr, item.FName, FTType, true, 0, item.fType));
    box->setObjectName(QStringLiteral("cb%1").arg(i));
    box->setGeometry((i % BoxesPerRow) * BoxWidth, (i / BoxesPerRow) * BoxHeight + BoxesTop, BoxWidth, BoxHeight);
    box->setChecked(item.FVisible == 1);
    connect(box, &QCheckBox::clicked, this, [this, i](bool checked) { handleBoxClicked(i, checked); });
    Boxes[size_t(i)] = box;
  }
  const int rows = (fields.Count() + BoxesPerRow - 1) / BoxesPerRow;
  BoxArea->setFixedHeight(rows * BoxHeight + BoxesTop);
  setFixedWidth(DialogWidth);
  resize(DialogWidth, (fields.Count() / BoxesPerRow) * HeightPerRow + HeightBesideRows);
}

void TcbVisibles::Execute(TFieldInfoCollection &fields) {
  Load(fields);
  exec();
}

void TcbVisibles::handleBoxClicked(int index, bool checked) {
  (*Ffields)[index].FVisible = checked ? 1 : 0;
}
