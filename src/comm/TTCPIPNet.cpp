/*
 * Carries a meter's bytes over a TCP socket with blocking waits. Connect makes a new socket,
 * ReadData moves what arrives into FInBuf and copies from there to the caller, and WriteData
 * starts a new exchange by throwing away what an earlier answer left. m_connected records that a
 * connection was made, which lets PeerClosed tell a link the peer ended from one that was never
 * opened or was closed by Disconnect.
 */
#include "TTCPIPNet.h"

#include "TLanguageManager.h"
#include "TLogThread.h"

#include <QTcpSocket>

// Each arg call fills the lowest-numbered marker left in the text, so a translation may move the
// markers but must keep their numbers.
QString TcpConnectFailureText(QAbstractSocket::SocketError error, const QString &address, quint16 port,
                              const QString &detail) {
  const TLanguageManager &language = LanguageManager();
  switch (error) {
  case QAbstractSocket::SocketTimeoutError:
    return language
        .Get(QStringLiteral("ntTcpTimeout"),
             QStringLiteral("Прибор по адресу %1:%2 не ответил на соединение за %3 с: проверьте адрес и порт TCP в "
                            "параметрах прибора, питание прибора и связь с сетью."))
        .arg(address)
        .arg(port)
        .arg(TTCPIPNet::ConnectTimeoutMs / 1000);
  case QAbstractSocket::ConnectionRefusedError:
    return language
        .Get(QStringLiteral("ntTcpRefused"),
             QStringLiteral("Адрес %1 отклонил соединение на порт %2: проверьте порт TCP в параметрах прибора."))
        .arg(address)
        .arg(port);
  case QAbstractSocket::HostNotFoundError:
    return language
        .Get(QStringLiteral("ntTcpHostNotFound"),
             QStringLiteral("Адрес «%1» не найден: проверьте IP адрес в параметрах прибора."))
        .arg(address);
  default:
    // Only this text shows the socket's own error wording, since the other cases already name
    // their cause.
    return language
        .Get(QStringLiteral("ntTcpUnreachable"),
             QStringLiteral("Нет соединения с %1:%2 (%3): проверьте адрес в параметрах прибора и связь с сетью."))
        .arg(address)
        .arg(port)
        .arg(detail);
  }
}

TTCPIPNet::TTCPIPNet() = default;

TTCPIPNet::~TTCPIPNet() {
  if (FClientSocket)
    FClientSocket->abort();
}

void TTCPIPNet::Disconnect() {
  if (FClientSocket)
    FClientSocket->abort();
  // FInBuf is not cleared here, so RCount still counts earlier bytes until the next successful
  // Connect or the next WriteData.
  FClientSocket.reset();
  m_connected = false;
}

bool TTCPIPNet::PeerClosed() const {
  // Unread bytes hold the verdict back: if the peer sends 20 bytes and closes, this stays false
  // until ReadData has taken them from the socket.
  return m_connected && (!FClientSocket || FClientSocket->state() != QAbstractSocket::ConnectedState) &&
         (!FClientSocket || FClientSocket->bytesAvailable() == 0);
}

TLinkStatus TTCPIPNet::Connect() {
  ForgetConnectFailure();
  m_connected = false;
  if (!FCData)
    return TLinkStatus::Failed;
  FClientSocket = std::make_unique<QTcpSocket>();
  // Bounded as the receive buffer is: a peer that never stops sending is held back by the
  // connection itself instead of filling our memory.
  FClientSocket->setReadBufferSize(ReceiveBuffer::Capacity);
  // Spaces around a typed address would otherwise become part of the host name.
  const QString address = FCData->TCPIP.text().trimmed();
  FClientSocket->connectToHost(address, FCData->TCPIPPort);
  if (!FClientSocket->waitForConnected(ConnectTimeoutMs)) {
    ReportConnectFailure(
        TcpConnectFailureText(FClientSocket->error(), address, FCData->TCPIPPort, FClientSocket->errorString()));
    // The socket object stays but is unconnected, so a later ReadData gives 0 and WriteData gives
    // -1.
    FClientSocket->abort();
    return TLinkStatus::Failed;
  }
  FInBuf.Clear();
  m_connected = true;
  return TLinkStatus::Ok;
}

int TTCPIPNet::ReadData(std::span<uint8_t> buffer) {
  if (!FClientSocket)
    return 0;
  // Bytes that came before the peer closed are still the answer's.
  if (FClientSocket->bytesAvailable() == 0 &&
      (FClientSocket->state() != QAbstractSocket::ConnectedState || !FClientSocket->waitForReadyRead(ReadWaitMs)))
    return 0;
  // One call takes at most 256 bytes from the socket: 600 waiting bytes need three calls, of 256,
  // 256 and 88.
  char piece[256];
  const qint64 got = FClientSocket->read(piece, sizeof piece);
  if (got <= 0)
    return 0;
  const int dropped = FInBuf.Append({reinterpret_cast<const uint8_t *>(piece), size_t(got)});
  if (dropped > 0)
    TraceText(QStringLiteral("receive buffer full: %1 bytes dropped").arg(dropped));
  return FInBuf.CopyTo(buffer);
}

bool TTCPIPNet::WaitForBytes(QDeadlineTimer deadline) {
  if (FClientSocket && FClientSocket->bytesAvailable() > 0)
    return true;
  // A connection the peer closed has nothing more to wait for.
  if (PeerClosed())
    return false;
  // Reached without a connection only when none was made or Disconnect ended it; the base class
  // then does the waiting.
  if (!FClientSocket || FClientSocket->state() != QAbstractSocket::ConnectedState)
    return TNet::WaitForBytes(deadline);
  // Qt takes a negative time-out as no limit, so none is passed on.
  return FClientSocket->waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime())));
}

int TTCPIPNet::WriteData(std::span<const uint8_t> buffer, int count) {
  count = qBound(0, count, int(buffer.size()));
  // What was received belongs to an earlier answer, on a connection the peer closed as well.
  FInBuf.Clear();
  if (!FClientSocket || FClientSocket->state() != QAbstractSocket::ConnectedState)
    return -1;
  // What is still unread belongs to an earlier answer.
  FClientSocket->readAll();
  // The result is what the socket accepted for sending, or -1 on an error; it does not show that
  // the peer received the bytes.
  const qint64 written = FClientSocket->write(reinterpret_cast<const char *>(buffer.data()), count);
  FClientSocket->waitForBytesWritten(StreamTimeoutMs);
  FInBuf.Clear();
  return int(written);
}
