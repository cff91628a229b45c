#pragma once
// A meter on loopback TCP played by the test's own event loop: E5 to every reset, and the same
// answer to every request for data (nothing at all when the answer is empty). The event loop must
// run while a reader talks to it.

#include "TMBus.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace test {

// An RSP_UD of meter 12345678 at address 5 holding these data records.
inline QByteArray MeterAnswer(const QByteArray &records) {
  const QByteArray ud = QByteArray::fromHex("78563412"
                                            "2D2C"
                                            "01"
                                            "04"
                                            "00"
                                            "00"
                                            "0000") +
                        records;
  TMBus frame(mfLong);
  frame.SetFlag(0x08, mfgC);
  frame.SetFlag(5, mfgA);
  frame.SetFlag(mciVariableData, mfgCI);
  frame.SetAnyBytes({reinterpret_cast<const uint8_t *>(ud.constData()), size_t(ud.size())}, uint8_t(ud.size()));
  uint8_t packed[300];
  return QByteArray(reinterpret_cast<const char *>(packed), frame.FramePack(packed, int32_t(sizeof packed)));
}

class AnsweringMeter : public QObject {
public:
  explicit AnsweringMeter(QByteArray dataAnswer) : m_answer(std::move(dataAnswer)) {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      QTcpSocket *socket = m_server.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
    });
  }
  quint16 port() const { return m_server.serverPort(); }

private:
  void answer(QTcpSocket &socket) {
    m_pending += socket.readAll();
    for (;;) {
      qsizetype length = 0;
      if (m_pending.startsWith(char(0x10)) && m_pending.size() >= 5)
        length = 5;
      else if (m_pending.startsWith(char(0x68)) && m_pending.size() >= 2 &&
               m_pending.size() >= uint8_t(m_pending[1]) + 6)
        length = uint8_t(m_pending[1]) + 6;
      else if (!m_pending.isEmpty() && !m_pending.startsWith(char(0x10)) && !m_pending.startsWith(char(0x68)))
        length = 1; // noise before a frame
      if (length == 0)
        return;
      const bool requestForData = length == 5 && (uint8_t(m_pending[1]) & 0xCF) == 0x4B;
      m_pending.remove(0, length);
      socket.write(requestForData ? m_answer : QByteArray(1, char(0xE5)));
    }
  }

  QTcpServer m_server;
  QByteArray m_pending;
  const QByteArray m_answer;
};

} // namespace test
