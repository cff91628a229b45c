/*
 * Stores each entry twice, in the session and in the bounded TLogEntries list, and shows that list
 * through a filter proxy. Row numbers from TLogEntries are source rows, so they must be mapped
 * through m_shown before the view can select or scroll to them.
 */
#include "TLogView.h"

#include "TLogEntries.h"

#include <QSortFilterProxyModel>

TLogView::TLogView(QWidget *parent)
    : QListView(parent), m_entries(new TLogEntries(ShownEntries, this)), m_shown(new QSortFilterProxyModel(this)) {
  m_shown->setSourceModel(m_entries);
  m_shown->setFilterRole(TLogEntries::KindRole);
  setModel(m_shown);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setUniformItemSizes(true); // keeps long logs fast
  setAlternatingRowColors(false);
}

void TLogView::AddEntry(const QString &entry, LogKind kind) {
  m_session.Append(entry);
  const int row = m_entries->Add(entry, kind);
  const QModelIndex index = m_shown->mapFromSource(m_entries->index(row));
  // An entry the filter hides has no proxy index, so selection and scroll position stay as they
  // are.
  if (!index.isValid())
    return;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

QStringList TLogView::Entries() const {
  return m_entries->Texts();
}

void TLogView::SetErrorsOnly(bool errorsOnly) {
  m_errorsOnly = errorsOnly;
  // The anchors make the pattern match the whole kind number; an empty pattern accepts every row.
  m_shown->setFilterRegularExpression(errorsOnly ? QStringLiteral("^%1$").arg(int(LogKind::Error)) : QString());
  if (m_shown->rowCount() > 0)
    scrollTo(m_shown->index(m_shown->rowCount() - 1, 0));
}

void TLogView::ClearLog() {
  m_entries->Clear();
  m_session.Clear();
}
