/*
 * Walks a list of meters through their reads, one at a time, driven by the signals of the job in
 * hand. Add appends entries and StartNext picks the first waiting one; startRead asks the starter
 * for a job, connects to it and starts it. When the job reports its end, handleReadFinished
 * records the result and posts the next StartNext to the event loop. The handlers know their entry
 * by row number, which holds because the list only grows while the queue is busy.
 */
#include "ReadQueue.h"

#include "ExceptionMessage.h"
#include "THeatCalculatorRead.h"
#include "TLanguageManager.h"
#include "TMeterTreeModel.h"

#include <algorithm>

ReadQueue::ReadQueue(Starter starter, QObject *parent) : QObject(parent), m_starter(std::move(starter)) {}

void ReadQueue::Add(const std::vector<TCounterData> &meters) {
  if (!IsBusy())
    m_entries.clear();
  for (const TCounterData &meter : meters) {
    // Only a waiting or running entry blocks the meter; one already done, failed or stopped in
    // this list can be queued again.
    const bool queued = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto &entry) {
      return entry->Meter.ID == meter.ID && (entry->Status == Waiting || entry->Status == Reading);
    });
    if (queued)
      continue;
    auto entry = std::make_unique<Entry>();
    entry->Meter = meter;
    if (!HasLine(meter)) {
      entry->Status = Skipped;
      entry->Reason = LanguageManager().Get(QStringLiteral("rqNoLine"), QStringLiteral("у прибора нет линии"));
    }
    m_entries.push_back(std::move(entry));
  }
  emit listChanged();
  StartNext();
}

void ReadQueue::Stop() {
  const QString reason = LanguageManager().Get(QStringLiteral("rqStopped"), QStringLiteral("очередь остановлена"));
  for (size_t row = 0; row < m_entries.size(); ++row)
    if (m_entries[row]->Status == Waiting) {
      m_entries[row]->Status = Stopped;
      m_entries[row]->Reason = reason;
      emit entryChanged(int(row));
    }
  // With a read still running, finished() is left to the end of that read.
  if (readingRow() < 0)
    emit finished();
}

void ReadQueue::StartNext() {
  // ReadingActive covers reads outside this queue. The entry then stays Waiting until StartNext is
  // called again.
  if (readingRow() >= 0 || ReadingActive)
    return;
  const auto next = std::find_if(m_entries.begin(), m_entries.end(),
                                 [](const auto &e) { return e->Status == Waiting; });
  if (next == m_entries.end())
    return;
  startRead(int(next - m_entries.begin()));
}

void ReadQueue::startRead(int row) {
  // The reference survives a growing list because the vector holds pointers to the entries, not
  // the entries themselves.
  Entry &entry = *m_entries[size_t(row)];
  THeatCalculatorRead *job = nullptr;
  try {
    job = m_starter(entry.Meter);
    if (job) {
      connect(job, &THeatCalculatorRead::recordStored, this, [this, row] { handleRecordStored(row); });
      connect(job, &THeatCalculatorRead::readFinished, this,
              [this, row](bool failed) { handleReadFinished(row, failed); });
      m_job = job;
      // Set before ReadData, so that a signal sent from inside that call already finds the row as
      // the one being read.
      entry.Status = Reading;
      emit entryChanged(row);
      if (job->ReadData())
        return;
      // Another reader took the line of the program first: the meter waits for it.
      entry.Status = Waiting;
    } else {
      entry.Status = Failed;
      entry.Reason = LanguageManager().Get(QStringLiteral("rqCannotRead"), QStringLiteral("прибор нельзя прочитать"));
    }
  } catch (const std::exception &error) {
    entry.Status = Failed;
    entry.Reason = ExceptionMessage(error);
  }
  // The job belongs to its maker and may be used again; without this its later reads would change
  // this row.
  if (job)
    disconnect(job, nullptr, this, nullptr);
  m_job = nullptr;
  emit entryChanged(row);
  // Only a failure moves on at once. A meter put back to Waiting would be picked again straight
  // away while the line is still taken, and the calls would recurse without end.
  if (entry.Status == Failed)
    StartNext();
}

void ReadQueue::handleRecordStored(int row) {
  ++m_entries[size_t(row)]->Stored;
  emit entryChanged(row);
}

void ReadQueue::handleReadFinished(int row, bool failed) {
  Entry &entry = *m_entries[size_t(row)];
  entry.Status = failed ? Failed : Done;
  // Copied now, since the job is let go just below; m_job is a QPointer and is null if the job has
  // already been destroyed.
  if (failed && m_job)
    entry.Reason = m_job->FailureReason();
  if (m_job)
    disconnect(m_job, nullptr, this, nullptr);
  m_job = nullptr;
  emit entryChanged(row);
  // The reader frees itself after this signal: the next read starts from the event loop.
  QMetaObject::invokeMethod(
      this,
      [this] {
        StartNext();
        // Checked after StartNext, which may have gone through several meters that failed to start
        // and left none waiting.
        if (!IsBusy())
          emit finished();
      },
      Qt::QueuedConnection);
}

int ReadQueue::readingRow() const {
  const auto reading = std::find_if(m_entries.begin(), m_entries.end(),
                                    [](const auto &e) { return e->Status == Reading; });
  return reading == m_entries.end() ? -1 : int(reading - m_entries.begin());
}

// Stored sums the rows of every entry, whatever its state: one done with 10 and one failed after 3
// give Stored 13, Done 1, Failed 1. Stopped entries count as Skipped.
ReadQueue::Totals ReadQueue::Count() const {
  Totals totals;
  for (const auto &entry : m_entries) {
    totals.Stored += entry->Stored;
    switch (entry->Status) {
    case Waiting:
    case Reading: ++totals.Pending; break;
    case Done: ++totals.Done; break;
    case Failed: ++totals.Failed; break;
    case Skipped:
    case Stopped: ++totals.Skipped; break;
    }
  }
  return totals;
}

bool ReadQueue::IsBusy() const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [](const auto &e) { return e->Status == Waiting || e->Status == Reading; });
}

std::vector<TCounterData> HeatCalculatorsBelow(const TMeterTreeModel &tree, const QModelIndex &node) {
  std::vector<TCounterData> meters;
  for (const QModelIndex &index : tree.NodesInTreeOrder()) {
    bool below = !node.isValid();
    // Climbs from the entry itself towards the root, so a meter given as the node finds itself; an
    // invalid node makes `below` true before the first step.
    for (QModelIndex up = index; !below && up.isValid(); up = up.parent())
      below = up == node;
    const PCounterData d = tree.Record(index);
    if (below && d && d->ctype == ctHeatCalculator)
      meters.push_back(*d);
  }
  return meters;
}
