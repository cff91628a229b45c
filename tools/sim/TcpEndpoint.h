#pragma once
// A TCP port on the loopback interface only, serving one client at a time: after a client
// disconnects the next one is accepted.

#include "Endpoint.h"

#include <cstdint>

class TcpEndpoint : public Endpoint {
public:
  // Port 0 lets the system pick a free port; address() names the one in use.
  explicit TcpEndpoint(uint16_t port);
  ~TcpEndpoint() override;
  TcpEndpoint(const TcpEndpoint &) = delete;
  TcpEndpoint &operator=(const TcpEndpoint &) = delete;

  QString address() const override;
  QByteArray read(SimClock::time_point deadline) override;
  void write(QByteArrayView bytes) override;
  void closePeer() override { dropClient(); }

private:
  void acceptClient();
  void dropClient();

  int m_listener = -1;
  int m_client = -1;
  uint16_t m_port = 0;
};
