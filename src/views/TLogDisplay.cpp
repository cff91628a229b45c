#include "TLogDisplay.h"

TLogDisplay::TLogDisplay(TLogView *view) : m_view(view) {}

void TLogDisplay::ShowEntry(const QString &entry) {
  if (m_view)
    m_view->AddEntry(entry);
}
