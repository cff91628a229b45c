#pragma once
// The line options of the commands that talk to a device without a database (probe, scan):
// --tcp HOST:PORT, --serial DEVICE, --modem DEVICE, --baud B, --parity none|odd|even.

#include "Options.h"
#include "TCounterData.h"

#include <QString>
#include <optional>

// Sets the line defaults of an M-Bus line (8E1 at 9600 baud) in `meter` and `modem`.
void SetMBusLineDefaults(TCounterData &meter, TModemConfig &modem);

// Applies `option` with its `value` to `meter` (and `modem`). Nothing when `option` is no line
// option; else an empty text, or what is wrong with the value.
std::optional<QString> ApplyLineOption(const QString &option, const QString &value, TCounterData &meter,
                                       TModemConfig &modem);
