#pragma once
// The meter's answer to REQ_UD2: an RSP_UD long frame (C 0x08, CI 0x72) with the 12-byte data
// header, the date record (type F) and one data record per configured channel.
//
// The energy unit travels in two places: the energy VIF of every energy record, and the medium
// byte of the header, which the reader passes on as the meter's energy type (4 -> GJ, 5 -> Gcal;
// any other value leaves the type unknown).

#include "MeterConfig.h"
#include "MeterReadings.h"

#include <QByteArray>
#include <optional>
#include <vector>

class MeterTelegram {
public:
  // Throws std::invalid_argument when the channels do not fit one long frame.
  explicit MeterTelegram(const MeterConfig &config);

  // Without a time stamp (an archive that holds nothing) the date record carries 0 and no
  // values follow.
  QByteArray answer(const std::optional<QDateTime> &stamp, uint8_t accessNumber) const;
  // The same reading in `count` telegrams: the channels shared out in order, the date record in
  // the first, each but the last closed by DIF 0x1F; every telegram has the data header.
  std::vector<QByteArray> answers(const std::optional<QDateTime> &stamp, uint8_t accessNumber, int count) const;

  // The first 8 bytes of the data header (ID, manufacturer, version, medium): what a selection
  // by secondary address is compared with.
  QByteArray identity() const { return header(0).first(8); }

  static uint8_t mediumByte(EnergyUnit unit);

private:
  QByteArray userData(const std::optional<QDateTime> &stamp, uint8_t accessNumber) const;
  QByteArray header(uint8_t accessNumber) const;
  QByteArray dateRecord(const std::optional<QDateTime> &stamp) const;
  QByteArray frameOf(const QByteArray &ud) const;
  void appendRecord(QByteArray &ud, const MeterChannel &channel, const QDateTime &stamp) const;

  MeterConfig m_config;
  MeterReadings m_readings;
};
