#pragma once
// A pseudo-terminal whose master side the test holds: the program under test opens the slave
// path as its serial port, and the test plays the device on the master side.

#include <QByteArray>
#include <QString>

namespace test {

class PseudoTerminal {
public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal &) = delete;
  PseudoTerminal &operator=(const PseudoTerminal &) = delete;

  const QString &slavePath() const { return m_slavePath; }
  void write(const QByteArray &bytes);
  // Writes what the terminal takes within `waitMs`; returns how many bytes that was (never blocks
  // longer, so a peer that floods the line can be stopped).
  qsizetype writeSome(const QByteArray &bytes, int waitMs);
  // Everything that arrives until `quietMs` pass without a byte (or `totalMs` in all).
  QByteArray read(int quietMs = 100, int totalMs = 2000);

private:
  int m_master = -1;
  int m_slaveKeeper = -1; // keeps the slave side alive between openings by the program
  QString m_slavePath;
};

} // namespace test
