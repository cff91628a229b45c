#pragma once
// The simulator's end of a line: a byte stream to one peer at a time.

#include "SimDevice.h"

#include <QByteArray>
#include <QString>
#include <functional>

class Endpoint {
public:
  virtual ~Endpoint() = default;
  // What a peer needs to reach us; printed as the first line on stdout.
  virtual QString address() const = 0;
  // Waits until bytes arrive or the deadline passes; empty on time-out.
  virtual QByteArray read(SimClock::time_point deadline) = 0;
  // Without a peer the bytes are dropped, as on a line nobody listens to.
  virtual void write(QByteArrayView bytes) = 0;
  // Ends the connection with the present peer, as a converter that drops its link does; lines
  // without connections stay as they are.
  virtual void closePeer() {}

  void setPeerChangedHandler(std::function<void()> handler) { m_peerChanged = std::move(handler); }

protected:
  void peerChanged() {
    if (m_peerChanged)
      m_peerChanged();
  }

private:
  std::function<void()> m_peerChanged;
};
