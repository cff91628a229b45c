#pragma once
// A pseudo-terminal whose slave side plays the device's serial port. The peer may close the slave
// and open it again at any time; while nobody holds it open the master reports a hang-up, and we
// wait for the next opener instead of giving up.

#include "Endpoint.h"

class PtyEndpoint : public Endpoint {
public:
  PtyEndpoint();
  ~PtyEndpoint() override;
  PtyEndpoint(const PtyEndpoint &) = delete;
  PtyEndpoint &operator=(const PtyEndpoint &) = delete;

  QString address() const override { return m_slavePath; }
  QByteArray read(SimClock::time_point deadline) override;
  void write(QByteArrayView bytes) override;

private:
  void makeSlaveRaw() const;
  bool peerPresent() const;

  int m_master = -1;
  QString m_slavePath;
  bool m_peerPresent = false;
};
