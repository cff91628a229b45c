/*
 * Reduces each meter's connection to a text key and uses equal keys to keep reads apart.
 * ReadsToStart keeps no state between calls: it rebuilds the set of busy lines from the flags it
 * is given.
 */
#include "ReadScheduling.h"

#include "Enumerations.h"
#include "TNet.h"

#include <set>

QString LineKey(const TCounterData &meter, const QString &modemPort) {
  switch (meter.LineType) {
  case ltModem: return QStringLiteral("serial:") + SerialDevicePath(modemPort);
  case ltTCPIP:
    return QStringLiteral("tcp:") + meter.TCPIP.text().trimmed().toLower() + QLatin1Char(':') +
           QString::number(meter.TCPIPPort);
  default: return QStringLiteral("serial:") + SerialDevicePath(meter.comport.text());
  }
}

std::vector<size_t> ReadsToStart(const std::vector<QString> &lines, const std::vector<bool> &started,
                                 const std::vector<bool> &finished, int jobs) {
  std::set<QString> busy;
  int running = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (started[i] && !finished[i]) {
      busy.insert(lines[i]);
      ++running;
    }
  std::vector<size_t> picked;
  // insert() also reserves the line for this round: lines A, A, B with two jobs and nothing
  // started give reads 0 and 2.
  for (size_t i = 0; i < lines.size() && running < jobs; ++i)
    if (!started[i] && busy.insert(lines[i]).second) {
      picked.push_back(i);
      ++running;
    }
  return picked;
}
