#include "MeterTelegram.h"

#include "TMBus.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

constexpr uint8_t DifExtension = 0x80;
constexpr uint8_t DifeDeviceUnit = 0x40;
constexpr uint8_t DifDate = 0x04;
constexpr uint8_t DifMoreRecordsFollow = 0x1F;
constexpr uint8_t VifDateTime = 0x6D;
constexpr uint32_t MonthBits = 0x0F000000;
constexpr uint8_t VifFirstExtension = 0xFB;
constexpr uint8_t CodingInt16 = 0x02;
constexpr uint8_t CodingReal32 = 0x05;
constexpr uint8_t HeaderVersion = 0x01;
// "ZRV" in the EN 13757-3 manufacturer code (three letters, five bits each).
constexpr uint16_t ManufacturerCode = (('Z' - 64) << 10) | (('R' - 64) << 5) | ('V' - 64);

struct EnergyCoding {
  uint8_t vif;
  uint8_t vife;
};

// GJ counts 1 MJ, MWh 1 kWh; Gcal has no VIF of its own, so it is sent with the first extension
// table's tenth-unit energy code (0xFB 0x08) and named by the medium byte.
EnergyCoding energyCoding(EnergyUnit unit) {
  switch (unit) {
  case EnergyUnit::GJ: return {0x0E, 0};
  case EnergyUnit::MWh: return {0x06, 0};
  case EnergyUnit::Gcal: return {VifFirstExtension, 0x08};
  }
  return {};
}

void appendLittleEndian(QByteArray &out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k)
    out.append(char(value >> (8 * k)));
}

uint32_t bcd(uint32_t number) {
  uint32_t out = 0;
  for (int shift = 0; number != 0 && shift < 32; shift += 4, number /= 10)
    out |= (number % 10) << shift;
  return out;
}

// EN 13757-3 type F: minute, hour, day, month and a year split into three low and four high bits.
uint32_t typeF(const QDateTime &stamp) {
  const QDate d = stamp.date();
  const QTime t = stamp.time();
  const uint32_t year = uint32_t(d.year() - 2000);
  return uint32_t(t.minute()) | uint32_t(t.hour()) << 8 | uint32_t(d.day()) << 16 | (year & 7) << 21 |
         uint32_t(d.month()) << 24 | (year >> 3) << 28;
}

} // namespace

MeterTelegram::MeterTelegram(const MeterConfig &config) : m_config(config), m_readings(config.energy) {
  const qsizetype size = userData(config.start, 0).size();
  if (size > TMBus::MaxUserData)
    throw std::invalid_argument("the channels need " + std::to_string(size) +
                                " bytes of user data, one telegram holds " + std::to_string(TMBus::MaxUserData));
}

uint8_t MeterTelegram::mediumByte(EnergyUnit unit) {
  switch (unit) {
  case EnergyUnit::GJ: return 0x04;   // heat
  case EnergyUnit::Gcal: return 0x05; // read as Gcal by the reader
  case EnergyUnit::MWh: return 0x0C;  // heat (inlet): still a heat meter, unit left to the operator
  }
  return 0;
}

QByteArray MeterTelegram::answer(const std::optional<QDateTime> &stamp, uint8_t accessNumber) const {
  return frameOf(userData(stamp, accessNumber));
}

std::vector<QByteArray> MeterTelegram::answers(const std::optional<QDateTime> &stamp, uint8_t accessNumber,
                                               int count) const {
  if (count <= 1 || !stamp)
    return {answer(stamp, accessNumber)};
  std::vector<QByteArray> telegrams;
  const size_t channels = m_config.channels.size();
  for (int part = 0; part < count; ++part) {
    QByteArray ud = header(accessNumber);
    if (part == 0)
      ud += dateRecord(stamp);
    for (size_t k = channels * size_t(part) / size_t(count); k < channels * size_t(part + 1) / size_t(count); ++k)
      appendRecord(ud, m_config.channels[k], *stamp);
    if (part + 1 < count)
      ud.append(char(DifMoreRecordsFollow));
    telegrams.push_back(frameOf(ud));
  }
  return telegrams;
}

QByteArray MeterTelegram::frameOf(const QByteArray &ud) const {
  TMBus frame(mfLong);
  frame.SetFlag(mcRspUd, mfgC);
  frame.SetFlag(m_config.address, mfgA);
  frame.SetFlag(mciVariableData, mfgCI);
  frame.SetAnyBytes({reinterpret_cast<const uint8_t *>(ud.constData()), size_t(ud.size())}, uint8_t(ud.size()));
  uint8_t packed[TMBus::MaxUserData + 9];
  const int32_t length = frame.FramePack(packed, int32_t(sizeof packed));
  return QByteArray(reinterpret_cast<const char *>(packed), length);
}

QByteArray MeterTelegram::header(uint8_t accessNumber) const {
  QByteArray ud;
  appendLittleEndian(ud, bcd(m_config.number), 4);
  appendLittleEndian(ud, ManufacturerCode, 2);
  ud.append(char(HeaderVersion));
  ud.append(char(mediumByte(m_config.energy)));
  ud.append(char(accessNumber));
  ud.append(char(0));           // status: no application error
  appendLittleEndian(ud, 0, 2); // signature: no encryption
  return ud;
}

QByteArray MeterTelegram::dateRecord(const std::optional<QDateTime> &stamp) const {
  QByteArray ud;
  ud.append(char(DifDate));
  ud.append(char(VifDateTime));
  uint32_t date = stamp ? typeF(*stamp) : 0;
  if (stamp && *stamp == m_config.impossibleDateAt)
    date = (date & ~MonthBits) | 13u << 24;
  appendLittleEndian(ud, date, 4);
  return ud;
}

QByteArray MeterTelegram::userData(const std::optional<QDateTime> &stamp, uint8_t accessNumber) const {
  QByteArray ud = header(accessNumber) + dateRecord(stamp);
  if (stamp)
    for (const MeterChannel &channel : m_config.channels)
      appendRecord(ud, channel, *stamp);
  return ud;
}

// The channel travels as the EN 13757-3 device unit (channel - 1), one bit per DIFE, lowest first,
// in bit 6; only as many DIFEs as the highest set bit needs.
void MeterTelegram::appendRecord(QByteArray &ud, const MeterChannel &channel, const QDateTime &stamp) const {
  const auto unit = uint32_t(channel.channel - 1);
  const int difeCount = std::bit_width(unit);
  ud.append(char(channel.coding | (difeCount > 0 ? DifExtension : 0)));
  for (int k = 0; k < difeCount; ++k)
    ud.append(char(((unit >> k) & 1 ? DifeDeviceUnit : 0) | (k + 1 < difeCount ? DifExtension : 0)));

  const EnergyCoding coding = channel.quantity == MeterQuantity::Energy ? energyCoding(m_config.energy)
                                                                        : EnergyCoding{channel.vif, channel.vife};
  ud.append(char(coding.vif));
  if (coding.vife)
    ud.append(char(coding.vife));

  const double value = m_readings.valueAt(channel, stamp);
  if (channel.coding == CodingReal32)
    appendLittleEndian(ud, std::bit_cast<uint32_t>(float(value)), 4);
  else
    appendLittleEndian(ud, uint32_t(int32_t(std::llround(value))), channel.coding == CodingInt16 ? 2 : 4);
}
