#pragma once
// Blocking-with-deadline helpers over non-blocking file descriptors, shared by the endpoints.

#include "SimDevice.h"

#include <QByteArrayView>

namespace fdio {

// poll() on one descriptor until the deadline (time_point::max() waits for ever); the returned
// events, 0 on time-out.
short waitFor(int fd, short events, SimClock::time_point deadline);

// Writes every byte, waiting while the peer's buffer is full; gives up (false) when the peer
// went away or has not taken a byte for a second, so a stuck peer cannot stall the device.
bool writeAll(int fd, QByteArrayView bytes);

void setNonBlocking(int fd);

} // namespace fdio
