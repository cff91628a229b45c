#include "CollectorSimulator.h"

#include "MBusWire.h"

namespace {
constexpr char Acknowledge = char(mdSingleCharacter);
constexpr char CommandEnd = '\r';
constexpr qsizetype BlockSize = 512;
const QByteArray AnswerOk("vgzok!\n\r");
const QByteArray AnswerError("vgzerr\n\r");
} // namespace

CollectorSimulator::CollectorSimulator(QByteArray memory, Behaviour behaviour, LinePacer &line, RequestLog &log)
    : m_memory(std::move(memory)), m_behaviour(behaviour), m_line(line), m_log(log) {}

void CollectorSimulator::lineReset() {
  m_command.clear();
  m_dumping = false;
}

void CollectorSimulator::receive(QByteArrayView bytes, SimClock::time_point) {
  for (const char byte : bytes) {
    if (m_dumping && byte == Acknowledge && m_command.isEmpty()) {
      m_log.text("E5");
      acknowledged();
      continue;
    }
    if (byte != CommandEnd) {
      m_command.append(byte);
      continue;
    }
    // A command in the middle of a dump abandons it.
    m_dumping = false;
    const QByteArray command = m_command;
    m_command.clear();
    m_log.text(command);
    handleCommand(command);
  }
}

void CollectorSimulator::handleCommand(const QByteArray &command) {
  if (m_behaviour.noAnswer)
    return;
  if (command == "rov+dump") {
    m_line.send(AnswerOk);
    m_dumping = true;
    m_sent = 0;
    sendBlock();
  } else if (command == "rov+fmt") {
    m_memory.clear();
    answer(true);
  } else if (command.startsWith("rov+init=")) {
    bool ok = false;
    const int depth = command.mid(9).toInt(&ok);
    answer(ok && depth > 0);
  } else {
    answer(false);
  }
}

void CollectorSimulator::acknowledged() {
  if (m_lastBlock == BlockSize || m_resumeAfterPause) {
    m_resumeAfterPause = false;
    sendBlock();
    return;
  }
  m_dumping = false;
  answer(!m_behaviour.errorEnd);
}

// A dump that ends on a block boundary is followed by an empty block: the reader sees silence,
// acknowledges it, and then gets the closing answer.
void CollectorSimulator::sendBlock() {
  qsizetype size = BlockSize;
  if (m_behaviour.pauseAt >= m_sent && m_behaviour.pauseAt < m_sent + BlockSize &&
      m_behaviour.pauseAt < m_memory.size()) {
    size = m_behaviour.pauseAt - m_sent;
    m_behaviour.pauseAt = -1;
    m_resumeAfterPause = true;
  }
  // An endless collector goes on with its memory from the start, as if it wrapped round.
  const bool endless = m_behaviour.endless && !m_memory.isEmpty();
  QByteArray block = m_memory.mid(endless ? m_sent % m_memory.size() : m_sent, size);
  while (endless && block.size() < size)
    block += m_memory.left(size - block.size());
  m_sent += block.size();
  m_lastBlock = block.size();
  if (!block.isEmpty())
    m_line.send(block);
}

void CollectorSimulator::answer(bool ok) {
  m_line.send(ok ? AnswerOk : AnswerError);
}
