#pragma once
// What the event log thread shows its entries through. It lives on the main thread until the log
// thread has ended, so the thread never calls into a display that the window already freed; an
// entry that arrives after the window is gone is dropped.

#include "LogSink.h"
#include "TLogView.h"

#include <QObject>
#include <QPointer>

class TLogDisplay : public QObject, public LogSink {
  Q_OBJECT
public:
  explicit TLogDisplay(TLogView *view);
  void ShowEntry(const QString &entry) override;
  void ShowEntryOfKind(const QString &entry, LogKind kind) override;

private:
  QPointer<TLogView> m_view;
};
