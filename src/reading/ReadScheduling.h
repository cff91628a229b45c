#pragma once
// Which reads may run at the same time: never two over one line, so meters that share a serial
// port, a modem's port or a TCP endpoint wait for each other.

#include "TCounterData.h"

#include <QString>
#include <vector>

// What a read occupies: the serial port, the modem's serial port, or the TCP host and port.
// Meters with equal keys must not be read at the same time.
QString LineKey(const TCounterData &meter, const QString &modemPort);

// The reads to start now, in order: the first ones not yet started whose line is free (no read
// running on it, none picked before them in this round), as long as fewer than `jobs` run.
// `started[i]` and `finished[i]` tell the state of read i; `lines[i]` is its LineKey.
std::vector<size_t> ReadsToStart(const std::vector<QString> &lines, const std::vector<bool> &started,
                                 const std::vector<bool> &finished, int jobs);
