/*
 * Starts the simulator and waits up to ten seconds for its first line; without output the address
 * stays empty.
 */
#include "SimProcess.h"

#include "TestSupport.h"

namespace test {

SimProcess::SimProcess(const QStringList &args) {
  m_process.start(programPath(QStringLiteral("zrv2sim")), args);
  if (m_process.waitForReadyRead(10000))
    m_address = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() {
  m_process.kill();
  m_process.waitForFinished();
}

} // namespace test
