#include "MeterSimulator.h"

namespace {

// C fields without the frame-count bits (FCB, FCV).
constexpr uint8_t FrameCountBits = mcFrameCountBit | mcFrameCountValid;
constexpr uint8_t CSndNke = mcSndNke & ~FrameCountBits;
constexpr uint8_t CSndUd = mcSndUd & ~FrameCountBits;
constexpr uint8_t CReqUd2 = mcReqUd2 & ~FrameCountBits;

const QByteArray Acknowledge(1, char(mdSingleCharacter));

MeterTable tableOfSubcode(const TLongFrame &frame) {
  switch (frame.dl > 0 ? frame.UD[0] : 0) {
  case arDays: return MeterTable::Daily;
  case arHours: return MeterTable::Hourly;
  default: return MeterTable::Current; // arCurrent, and a reset without subcode
  }
}

} // namespace

MeterSimulator::MeterSimulator(const MeterConfig &config, LinePacer &line, RequestLog &log)
    : m_config(config), m_line(line), m_log(log), m_telegram(config), m_archive(config.days, config.hours),
      m_startedAt(SimClock::now()), m_noise(config.noiseSeed) {}

void MeterSimulator::receive(QByteArrayView bytes, SimClock::time_point arrival) {
  m_framer.append(bytes, arrival);
  handleFrames();
}

void MeterSimulator::timeout(SimClock::time_point now) {
  if (now < m_framer.staleAt())
    return;
  m_framer.dropStale();
  handleFrames();
}

void MeterSimulator::handleFrames() {
  while (const std::optional<RequestFrame> request = m_framer.next())
    handle(*request);
}

// The meter's clock runs from the configured start, in whole minutes as its date record shows.
QDateTime MeterSimulator::clock() const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(SimClock::now() - m_startedAt);
  const QDateTime now = m_config.start.addSecs(elapsed.count());
  return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC);
}

void MeterSimulator::handle(const RequestFrame &request) {
  m_log.frame(request.bytes);
  const TLongFrame &frame = request.frame;
  const uint8_t function = frame.CF & ~FrameCountBits;
  const bool shortFrame = frame.typef == mfShort;
  const bool selection = !shortFrame && function == CSndUd && frame.AF == maSecondary &&
                         frame.CIF == mciSelectSecondary;
  if (selection && !m_config.silent) {
    // A selection that does not match drops the one the meter had.
    m_selected = selectedBy(frame);
    if (!m_selected)
      return;
  }
  // EN 13757-2: 254 reaches every slave and each answers (point-to-point use); 255 reaches every
  // slave and none answers; 253 reaches the slave selected by its secondary address.
  const bool forUs = frame.AF == m_config.address || frame.AF == maBroadcastReply || frame.AF == maBroadcast ||
                     (frame.AF == maSecondary && m_selected);
  if (!forUs || m_config.silent)
    return;
  // A cut line: from here on nothing reaches the meter any more.
  if (m_config.dropAfter >= 0 && m_requests >= m_config.dropAfter)
    return;
  ++m_requests;

  if (selection) {
    // Selected afresh: the exchange that follows starts its frame count anew.
    m_lastFrameCountBit.reset();
    m_followingTelegrams.clear();
    reply(Acknowledge, request);
  } else if (shortFrame && function == CSndNke) {
    m_lastFrameCountBit.reset();
    m_followingTelegrams.clear();
    reply(Acknowledge, request);
  } else if (!shortFrame && function == CSndUd) {
    // An application reset starts the selected table's sequence, and its frame count, afresh.
    m_lastFrameCountBit.reset();
    m_followingTelegrams.clear();
    if (frame.CIF == mciApplicationReset)
      m_archive.select(tableOfSubcode(frame), clock());
    reply(Acknowledge, request);
  } else if (shortFrame && function == CReqUd2) {
    // EN 13757-2: with FCV set, an unchanged FCB says the master lost the answer, which is sent
    // again; a toggled one asks for the next record. Without FCV every request is a new one.
    const bool counted = frame.CF & mcFrameCountValid;
    const bool frameCountBit = frame.CF & mcFrameCountBit;
    if (!counted || m_lastFrameCountBit != frameCountBit)
      m_lastAnswer = nextTelegram();
    m_lastFrameCountBit = counted ? std::optional<bool>(frameCountBit) : std::nullopt;
    replyLong(request);
  }
}

// EN 13757-3: each ID nibble 0xF, a manufacturer 0xFFFF, a version or medium 0xFF matches any.
bool MeterSimulator::selectedBy(const TLongFrame &selection) const {
  if (selection.dl < 8)
    return false;
  const QByteArray own = m_telegram.identity();
  for (int k = 0; k < 4; ++k)
    for (const int shift : {0, 4}) {
      const int wanted = (selection.UD[k] >> shift) & 0xF;
      if (wanted != 0xF && wanted != ((uint8_t(own[k]) >> shift) & 0xF))
        return false;
    }
  const bool anyManufacturer = selection.UD[4] == 0xFF && selection.UD[5] == 0xFF;
  if (!anyManufacturer && (selection.UD[4] != uint8_t(own[4]) || selection.UD[5] != uint8_t(own[5])))
    return false;
  for (const int k : {6, 7})
    if (selection.UD[k] != 0xFF && selection.UD[k] != uint8_t(own[k]))
      return false;
  return true;
}

// The next telegram of a reading that went out in several, else the first of the next reading.
QByteArray MeterSimulator::nextTelegram() {
  ++m_answersStarted;
  if (m_followingTelegrams.empty()) {
    const std::vector<QByteArray> telegrams = m_telegram.answers(m_archive.next(clock()), m_accessNumber++,
                                                                 m_config.telegrams);
    m_followingTelegrams.assign(telegrams.begin(), telegrams.end());
  }
  QByteArray telegram = m_followingTelegrams.front();
  m_followingTelegrams.pop_front();
  return telegram;
}

void MeterSimulator::replyLong(const RequestFrame &request) {
  if (m_config.closeInAnswer > 0 && m_answersStarted == m_config.closeInAnswer) {
    reply(m_lastAnswer.first(m_lastAnswer.size() / 2), request);
    m_line.closePeer();
    return;
  }
  reply(m_lastAnswer, request, std::chrono::milliseconds(m_config.answerSpreadMs),
        std::chrono::milliseconds(m_config.answerDelayMs));
}

void MeterSimulator::reply(const QByteArray &bytes, const RequestFrame &request, SimClock::duration spread,
                           SimClock::duration delay) {
  if (request.frame.AF == maBroadcast)
    return;
  // On a real line the request is not complete before its last character has arrived.
  m_line.send(overNoisyLine(bytes), request.firstByteAt + m_line.wireTime(request.bytes.size()) + delay, spread);
}

QByteArray MeterSimulator::overNoisyLine(QByteArray bytes) {
  if (m_config.noise <= 0)
    return bytes;
  std::bernoulli_distribution damaged(m_config.noise);
  std::uniform_int_distribution<int> bit(0, 7);
  for (char &byte : bytes)
    if (damaged(m_noise))
      byte = char(uint8_t(byte) ^ (1u << bit(m_noise)));
  return bytes;
}
