/*
 * Feeds bytes to the device before testing its deadline, which is fetched anew because receiving
 * may have moved it.
 */
#include "SimRunner.h"

void runSimulator(Endpoint &endpoint, SimDevice &device) {
  endpoint.setPeerChangedHandler([&device] { device.lineReset(); });
  for (;;) {
    const QByteArray bytes = endpoint.read(device.nextDeadline());
    const SimClock::time_point now = SimClock::now();
    if (!bytes.isEmpty())
      device.receive(bytes, now);
    if (now >= device.nextDeadline())
      device.timeout(now);
  }
}
