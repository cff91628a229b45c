#include "TTCPIPNet.h"

#include "TLogThread.h"

#include <QTcpSocket>

TTCPIPNet::TTCPIPNet() = default;

TTCPIPNet::~TTCPIPNet() {
  if (FClientSocket)
    FClientSocket->abort();
}

void TTCPIPNet::Disconnect() {
  if (FClientSocket)
    FClientSocket->abort();
  FClientSocket.reset();
}

int TTCPIPNet::Connect() {
  if (!FCData)
    return -1;
  FClientSocket = std::make_unique<QTcpSocket>();
  const QString address = FCData->TCPIP.text().trimmed();
  FClientSocket->connectToHost(address, FCData->TCPIPPort);
  if (!FClientSocket->waitForConnected(ConnectTimeoutMs)) {
    LogAdd(QStringLiteral("TCP connection to %1:%2 failed: %3")
               .arg(address)
               .arg(FCData->TCPIPPort)
               .arg(FClientSocket->errorString()));
    FClientSocket->abort();
    return -1;
  }
  FInBuf.Clear();
  return 0;
}

int TTCPIPNet::ReadData(std::span<uint8_t> buffer) {
  if (!FClientSocket || FClientSocket->state() != QAbstractSocket::ConnectedState)
    return 0;
  if (FClientSocket->bytesAvailable() == 0 && !FClientSocket->waitForReadyRead(ReadWaitMs))
    return 0;
  char piece[256];
  const qint64 got = FClientSocket->read(piece, sizeof piece);
  if (got <= 0)
    return 0;
  const int dropped = FInBuf.Append({reinterpret_cast<const uint8_t *>(piece), size_t(got)});
  if (dropped > 0)
    TraceText(QStringLiteral("receive buffer full: %1 bytes dropped").arg(dropped));
  const int count = FInBuf.CopyTo(buffer);
  TraceBytes(buffer.first(size_t(qMin(count, int(buffer.size())))), QString(), 1);
  return count;
}

int TTCPIPNet::WriteData(std::span<const uint8_t> buffer, int count) {
  count = qBound(0, count, int(buffer.size()));
  if (!FClientSocket || FClientSocket->state() != QAbstractSocket::ConnectedState)
    return -1;
  // What is still unread belongs to an earlier answer.
  FClientSocket->readAll();
  const qint64 written = FClientSocket->write(reinterpret_cast<const char *>(buffer.data()), count);
  FClientSocket->waitForBytesWritten(StreamTimeoutMs);
  FInBuf.Clear();
  TraceBytes(buffer.first(size_t(count)), QString(), 2);
  return int(written);
}
