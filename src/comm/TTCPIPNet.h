#pragma once
// A meter reached over TCP: the M-Bus bytes travel unchanged over the connection. The socket is
// created and used in the reader's thread with blocking waits.

#include "ReceiveBuffer.h"
#include "TNet.h"

#include <QAbstractSocket>
#include <memory>

class QTcpSocket;

class TTCPIPNet : public TNet {
public:
  static constexpr int ReadWaitMs = 1500; // one poll waits this long for data
  static constexpr int StreamTimeoutMs = 60000;
  static constexpr int ConnectTimeoutMs = 10000;

  TTCPIPNet();
  ~TTCPIPNet() override;

  TLinkStatus Connect() override;
  int ReadData(std::span<uint8_t> buffer) override;
  bool WaitForBytes(QDeadlineTimer deadline) override;
  int WriteData(std::span<const uint8_t> buffer, int count) override;
  int RCount() const override { return FInBuf.Count(); }
  bool PeerClosed() const override;
  void Disconnect() override;

private:
  std::unique_ptr<QTcpSocket> FClientSocket;
  ReceiveBuffer FInBuf;
  bool m_connected = false; // Connect succeeded and Disconnect has not been called since
};

// The line that says why a connection could not be made and what to check: a time-out, a refused
// port, an unknown host name, or a network that cannot reach the address.
QString TcpConnectFailureText(QAbstractSocket::SocketError error, const QString &address, quint16 port,
                              const QString &detail);
