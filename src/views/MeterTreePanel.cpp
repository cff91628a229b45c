#include "MeterTreePanel.h"

#include "LanguageText.h"
#include "TCounterData.h"
#include "TMeterTreeModel.h"
#include "TMeterTreeView.h"
#include "TOptionList.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int MostParameterRows = 13;
// Until the operator drags the parameter list, it gives way to this many tree rows and scrolls,
// keeping a few rows of its own.
constexpr int TreeRowsKept = 12;
constexpr int FewestParameterRows = 2;

} // namespace

MeterTreePanel::MeterTreePanel(TMeterTreeModel *tree, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("treePanel"));
  m_filter = new QLineEdit(this);
  m_filter->setObjectName(QStringLiteral("treeFilter"));
  m_filter->setClearButtonEnabled(true);
  m_tree = new TMeterTreeView(this);
  m_tree->SetTree(tree);
  connect(m_filter, &QLineEdit::textChanged, m_tree, &TMeterTreeView::SetFilter);

  auto *paramOPT = new QWidget(this);
  paramOPT->setObjectName(QStringLiteral("paramOPT"));
  m_meterName = new QLabel(paramOPT);
  m_meterName->setObjectName(QStringLiteral("counterName"));
  m_meterName->setTextFormat(Qt::PlainText); // a name is shown as typed
  QFont bold = m_meterName->font();
  bold.setBold(true);
  m_meterName->setFont(bold);
  QPalette labelColours = m_meterName->palette();
  labelColours.setColor(QPalette::WindowText, TMeterTreeView::DeviceColor());
  m_meterName->setPalette(labelColours);
  m_meterName->setContentsMargins(4, 4, 4, 4);
  m_parameters = new TOptionList(paramOPT);
  auto *paramLayout = new QVBoxLayout(paramOPT);
  paramLayout->setContentsMargins(0, 0, 0, 0);
  paramLayout->setSpacing(0);
  paramLayout->addWidget(m_meterName);
  paramLayout->addWidget(m_parameters, 1);

  m_splitter = new QSplitter(Qt::Vertical, this);
  m_splitter->setObjectName(QStringLiteral("Panel1"));
  m_splitter->addWidget(m_tree);
  m_splitter->addWidget(paramOPT);
  // The parameter list folds away when the operator drags it down; the tree never does.
  m_splitter->setCollapsible(0, false);
  m_splitter->setStretchFactor(0, 1);
  connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_parametersPlaced = true; });
  m_splitter->installEventFilter(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_filter);
  layout->addWidget(m_splitter, 1);
  setMinimumWidth(MinimumWidth);
}

void MeterTreePanel::ShowMeterName(const TCounterData &meter) {
  m_meterName->clear();
  if (meter.ctype == ctCollector)
    m_meterName->setText(QStringLiteral("[VA-4]   ") + meter.name);
  else if (meter.ctype == ctHeatCalculator)
    m_meterName->setText(QLatin1Char('[') + Lang("ncZRV2KHeater", "ЗРВ-2К") + QStringLiteral("]   ") + meter.name);
}

void MeterTreePanel::SetLang() {
  m_filter->setPlaceholderText(Lang("mfTreeFilter", "Найти по имени или номеру"));
}

bool MeterTreePanel::eventFilter(QObject *watched, QEvent *event) {
  // Before the splitter shares out its new height, which only the tree's part follows.
  if (watched == m_splitter && event->type() == QEvent::Resize && !m_parametersPlaced)
    fitParameterList(static_cast<QResizeEvent *>(event)->size().height());
  return QWidget::eventFilter(watched, event);
}

void MeterTreePanel::fitParameterList(int height) {
  const int rowHeight = m_tree->sizeHintForRow(0) > 0 ? m_tree->sizeHintForRow(0) : m_tree->fontMetrics().height();
  const int tree = TreeRowsKept * rowHeight + 2 * m_tree->frameWidth();
  const int label = m_meterName->sizeHint().height();
  // All rows of the meter with the most (a heat calculator on a serial line) when there is room.
  const int parameters = std::clamp(height - m_splitter->handleWidth() - tree,
                                    label + m_parameters->HeightForRows(FewestParameterRows),
                                    label + m_parameters->HeightForRows(MostParameterRows));
  m_splitter->setSizes({std::max(height - parameters, 1), parameters});
}
