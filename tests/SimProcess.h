#pragma once
// zrv2sim as a child process; the first line it prints says where to reach it (a pseudo-terminal
// path, or "tcp 127.0.0.1:PORT").

#include <QProcess>
#include <QString>
#include <QStringList>

namespace test {

class SimProcess {
public:
  explicit SimProcess(const QStringList &args);
  ~SimProcess();
  SimProcess(const SimProcess &) = delete;
  SimProcess &operator=(const SimProcess &) = delete;

  QString address() const { return m_address; }
  quint16 tcpPort() const { return quint16(m_address.section(QLatin1Char(':'), 1).toUInt()); }

private:
  QProcess m_process;
  QString m_address;
};

} // namespace test
