#pragma once
// Reading a place rather than one meter at a time: the heat calculators to read wait in a queue
// and are read one after the other (one reader at a time stays the program's rule). Each keeps its
// state (waiting, reading, records stored, failed with the reason) for whoever shows the queue.
//
// The queue does not make the reads itself: a starter hands it the job that reads a meter (the
// meter's open page, or a job of the panel's own), so that a page that is open shows its read.

#include "TCounterData.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QModelIndex;
class THeatCalculatorRead;
class TMeterTreeModel;

class ReadQueue : public QObject {
  Q_OBJECT
public:
  enum State { Waiting, Reading, Done, Failed, Skipped, Stopped };
  struct Entry {
    TCounterData Meter; // the queue's own copy: the tree may be loaded again meanwhile
    State Status = Waiting;
    int Stored = 0; // rows written by this meter's read
    QString Reason; // why it failed or was left out
  };
  struct Totals {
    int Pending = 0; // waiting or being read
    int Done = 0, Failed = 0, Skipped = 0, Stored = 0;
  };

  // The job that will read `meter` (not started yet); nullptr when it cannot be read. The queue
  // never frees a job: its maker does.
  using Starter = std::function<THeatCalculatorRead *(TCounterData &meter)>;

  explicit ReadQueue(Starter starter, QObject *parent = nullptr);

  // Queues the meters (a meter that waits or is read already is not queued twice; one without a
  // line is listed as skipped) and starts the first when nothing is being read. A queue that had
  // come to its end starts a new list.
  void Add(const std::vector<TCounterData> &meters);
  // No further meter starts: the waiting ones are listed as stopped; the read that runs goes on to
  // its end.
  void Stop();
  // A read that was not the queue's has ended (or the program's reader became free otherwise):
  // the next waiting meter starts.
  void StartNext();

  const std::vector<std::unique_ptr<Entry>> &Entries() const { return m_entries; }
  Totals Count() const;
  // Meters wait or one is being read.
  bool IsBusy() const;

signals:
  // The list was started again or grew.
  void listChanged();
  // The state or count of the entry at `row` changed.
  void entryChanged(int row);
  // Nothing waits and nothing is read any more.
  void finished();

private:
  void startRead(int row);
  void handleRecordStored(int row);
  void handleReadFinished(int row, bool failed);
  int readingRow() const;

  Starter m_starter;
  std::vector<std::unique_ptr<Entry>> m_entries;
  QPointer<THeatCalculatorRead> m_job;
};

// The heat calculators at and below the node, in tree order (a meter: itself; invalid: all).
std::vector<TCounterData> HeatCalculatorsBelow(const TMeterTreeModel &tree, const QModelIndex &node);
