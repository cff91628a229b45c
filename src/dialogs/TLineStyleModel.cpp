/*
 * Feeds a table view with chart line styles held in memory and writes a colour or width change to
 * the database as it is made. Load has to run before any change, since it sets the database
 * pointer both setters use. Both setters write to the database first and touch the row in memory
 * afterwards, so a write that throws leaves the view on the old value. Width cells carry a
 * zero-based index, while the text shown is one higher.
 */
#include "TLineStyleModel.h"

#include "LanguageText.h"
#include "TOptionEditor.h"
#include "TOptionRow.h"

#include <QScopeGuard>

TLineStyleModel::TLineStyleModel(QObject *parent) : QAbstractTableModel(parent) {}

void TLineStyleModel::Load(TCounterDB &db) {
  beginResetModel();
  m_db = &db;
  m_styles.clear();
  // Ends the reset even when the load throws; the rows were cleared before, so the view is then
  // left empty rather than with old styles.
  const auto end = qScopeGuard([this] { endResetModel(); });
  m_styles = LoadLineStyles(db);
}

void TLineStyleModel::SetColor(int row, const QColor &color) {
  // Red goes in the lowest byte: RGB (255, 128, 0) gives 0x0080FF, or 33023, which ColorOf turns
  // back into the same colour.
  const int64_t stored = (int64_t(color.blue()) << 16) | (color.green() << 8) | color.red();
  TLineStyle &style = m_styles[size_t(row)];
  SetLineColor(*m_db, style.FID, style.FTYPE, stored);
  style.COLOR = stored;
  emit dataChanged(index(row, ColorColumn), index(row, ColorColumn));
}

QColor TLineStyleModel::ColorOf(const TLineStyle &style) {
  const auto bgr = uint32_t(style.COLOR);
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

int TLineStyleModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_styles.size());
}

int TLineStyleModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLineStyleModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const TLineStyle &style = m_styles[size_t(index.row())];
  switch (index.column()) {
  case ParameterColumn: return role == Qt::DisplayRole ? QVariant(LineStyleParameter(style)) : QVariant();
  case ColorColumn: return role == Qt::BackgroundRole ? QVariant(ColorOf(style)) : QVariant();
  case WidthColumn:
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return QString::number(style.WIDTH + 1);
    if (role == TOptionEditor::KindRole)
      return int(orLineColor);
    if (role == TOptionEditor::WidthRole)
      return int(style.WIDTH);
    return {};
  default: return {};
  }
}

QVariant TLineStyleModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
  case ParameterColumn: return Lang("hcOptionParam", "Параметр");
  case ColorColumn: return Lang("hcOptionColor", "Цвет линии");
  case WidthColumn: return Lang("hcOptionWidth", "Толщина линии");
  default: return {};
  }
}

Qt::ItemFlags TLineStyleModel::flags(const QModelIndex &index) const {
  const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  return index.column() == WidthColumn ? flags | Qt::ItemIsEditable : flags;
}

bool TLineStyleModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // The default edit role is refused: the value has to be a width index, not the number shown in
  // the cell.
  if (!index.isValid() || index.column() != WidthColumn || role != TOptionEditor::WidthRole)
    return false;
  TLineStyle &style = m_styles[size_t(index.row())];
  const int width = value.toInt();
  SetLineWidth(*m_db, style.FID, style.FTYPE, width);
  style.WIDTH = int16_t(width);
  emit dataChanged(index, index);
  return true;
}
