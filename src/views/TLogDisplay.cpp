/*
 * Passes log entries on to the event log view for as long as that view exists.
 */
#include "TLogDisplay.h"

TLogDisplay::TLogDisplay(TLogView *view) : m_view(view) {}

void TLogDisplay::ShowEntry(const QString &entry) {
  ShowEntryOfKind(entry, LogKind::Info);
}

void TLogDisplay::ShowEntryOfKind(const QString &entry, LogKind kind) {
  if (m_view)
    m_view->AddEntry(entry, kind);
}
