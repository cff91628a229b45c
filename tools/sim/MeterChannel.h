#pragma once
// The data records the simulated heat calculator can send, one per field of the reader's record,
// named after the field catalogue's columns (E1, V1, T1, TRUN, TQMAX1, ...).

#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <span>

enum class MeterQuantity {
  Energy,
  Volume,
  Power,
  Flow,
  FlowTemperature,
  ReturnTemperature,
  OutdoorTemperature,
  ErrorFlags,
  OnTime,
  OperatingTime,
  Duration
};

struct MeterChannel {
  const char *name;
  MeterQuantity quantity;
  // The reader's channel number: one more than the EN 13757-3 device unit of the record.
  int channel;
  uint8_t coding; // DIF data-field coding: 2 = 16-bit, 4 = 32-bit integer, 5 = 32-bit real
  uint8_t vif;    // ignored for energies, whose VIF follows the meter's energy unit
  uint8_t vife;   // the code that follows an extension VIF (0xFD here); 0 for none
  // How much of the quantity this channel carries: per mille of the main circuit for energies,
  // volumes, powers and flows, the error bits raised in the weekly fault hour, 1 when an
  // operating time stands still in that hour (0 when it runs on), seconds a day for durations.
  int share;
};

std::span<const MeterChannel> meterChannels();
const MeterChannel *findMeterChannel(QStringView name);
QStringList defaultMeterChannelNames();
