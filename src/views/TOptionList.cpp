/*
 * Shows the line settings as a table whose rows come from a model and whose values are edited by a
 * delegate. SetDataBase gives both the same database: the model for its rows, the editor for a
 * callback that lists the modems. A chosen modem comes back from the editor through the handler
 * set in the constructor.
 */
#include "TOptionList.h"

#include "TOptionEditor.h"
#include "TParameterListModel.h"

#include <QHeaderView>

namespace {
constexpr int ParameterColumnWidth = 145;
constexpr int ValueColumnWidth = 145;
} // namespace

void TOptionList::SetDataBase(TCounterDB *db) {
  m_parameters->SetDataBase(db);
  // The callback keeps the pointer, so another database or nullptr has to be set here before this
  // one is destroyed.
  m_editor->SetModemSource(db ? TOptionEditor::ModemSource([db] { return FillModemList(*db); })
                              : TOptionEditor::ModemSource());
}

TOptionList::TOptionList(QWidget *parent)
    : QTableView(parent), m_parameters(new TParameterListModel(this)), m_editor(new TOptionEditor(this)) {
  setObjectName(QStringLiteral("optionTree"));
  setModel(m_parameters);
  setItemDelegate(m_editor);
  m_editor->SetLineIDHandler([this](int64_t modemId) {
    // The list stays open while the operator chooses; a choice that could not be stored ends it,
    // so that the row keeps showing the stored modem.
    if (!m_parameters->SetLineID(modemId))
      if (QWidget *open = indexWidget(currentIndex()))
        closeEditor(open, QAbstractItemDelegate::NoHint);
  });
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click in the value column opens its editor at once.
  setEditTriggers(CurrentChanged | SelectedClicked | EditKeyPressed | DoubleClicked);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
    if (index.column() == 1)
      edit(index);
  });
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  horizontalHeader()->resizeSection(0, ParameterColumnWidth);
  // The value column takes all the width the first column leaves, so ValueColumnWidth counts only
  // in ColumnsWidth.
  horizontalHeader()->setStretchLastSection(true);
}

int TOptionList::ColumnsWidth() const {
  return ParameterColumnWidth + ValueColumnWidth + 2 * frameWidth();
}

int TOptionList::HeightForRows(int rows) const {
  // With titles 25 pixels high, rows of 24 and a frame of 1, five rows need 25 + 120 + 2 = 147
  // pixels.
  return horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}
