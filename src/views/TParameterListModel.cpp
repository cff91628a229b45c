/*
 * Presents the parameters of one record as rows of label and value, held in m_rows as a copy of
 * what TMeterParameters returned. SetDataBase and SetRecord rebuild that copy through reload. An
 * edit arrives in setData, which changes the copy, hands the text to TMeterParameters::NewText and
 * then keeps the text, puts the old one back or schedules a reload.
 */
#include "TParameterListModel.h"

#include "LanguageText.h"
#include "TOptionEditor.h"

TParameterListModel::TParameterListModel(QObject *parent) : QAbstractTableModel(parent) {
  SetLang();
}

void TParameterListModel::SetDataBase(TCounterDB *db) {
  // The new object starts from the database alone; the record set before is not carried over, so
  // SetRecord has to follow.
  m_parameters = db ? std::make_unique<TMeterParameters>(*db) : nullptr;
  reload();
}

void TParameterListModel::SetRecord(PCounterData record) {
  // Without a database the record is not remembered, and Record goes on returning nullptr.
  if (m_parameters)
    m_parameters->SetRecord(record);
  reload();
}

PCounterData TParameterListModel::Record() const {
  return m_parameters ? m_parameters->Record() : nullptr;
}

// Bypasses setData and leaves m_rows as it is; without a database it returns false.
bool TParameterListModel::SetLineID(int64_t modemId) {
  return m_parameters && m_parameters->SetLineID(modemId);
}

void TParameterListModel::SetLang() {
  m_titles[0] = Lang("mfParam", "Параметр");
  m_titles[1] = Lang("mfValue", "Значение");
  emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void TParameterListModel::reload() {
  beginResetModel();
  m_rows = m_parameters ? m_parameters->Rows() : std::vector<TOptionRow>();
  endResetModel();
}

int TParameterListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

int TParameterListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TParameterListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= m_rows.size())
    return {};
  const TOptionRow &row = m_rows[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole: return index.column() == 0 ? OptionRowLabel(row.kind) : row.value;
  case Qt::BackgroundRole: return index.row() % 2 ? QVariant(OddRowColor()) : QVariant();
  case TOptionEditor::KindRole: return int(row.kind);
  case TOptionEditor::WidthRole: return row.width;
  default: return {};
  }
}

bool TParameterListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Only the value column takes edits, and a row number left over from a longer list is refused
  // here.
  if (!m_parameters || role != Qt::EditRole || index.column() != 1 || size_t(index.row()) >= m_rows.size())
    return false;
  const QString text = value.toString();
  QString &shown = m_rows[size_t(index.row())].value;
  // Leaving an editor commits what it shows: unless the operator changed it, that is no choice to
  // store (a serial number the record holds cut would be stored cut).
  if (text == shown)
    return true;
  // The old text is saved before the row changes, because m_rows is the only place in this model
  // that holds it.
  const QString stored = shown;
  shown = text;
  emit dataChanged(index, index);
  const auto result = m_parameters->NewText(size_t(index.row()), text);
  const bool written = result == TMeterParameters::NewTextResult::Accepted ||
                       result == TMeterParameters::NewTextResult::RowsRebuilt;
  // A refused text or a failed statement goes back to the stored value; the log says why.
  if (!written) {
    // The row is looked up again here instead of through the reference taken before NewText ran.
    m_rows[size_t(index.row())].value = stored;
    emit dataChanged(index, index);
  }
  if (result == TMeterParameters::NewTextResult::RowsRebuilt)
    // The editor that delivered the text is still open; the new rows replace the old ones after it closed.
    QMetaObject::invokeMethod(this, &TParameterListModel::reload, Qt::QueuedConnection);
  return written;
}

Qt::ItemFlags TParameterListModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Whether a value can be edited depends on the kind of its row: a kind whose editor is None
  // stays read-only.
  if (index.column() == 1 && OptionRowEditor(data(index, TOptionEditor::KindRole).toInt()) != TOptionEditorKind::None)
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant TParameterListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
    return m_titles[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}
