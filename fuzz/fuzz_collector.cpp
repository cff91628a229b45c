// The collector's side of the dump exchange, from arbitrary bytes, through the collector reader's
// own run (on this thread, with the collector's line replaced by one that serves the input).
//
// Input: byte 0 holds the number of pauses (bits 0-2) and whether the operator stops the read at
// the first pause (bit 7); then one 32-bit little-endian offset into the stream per pause, where
// the collector falls silent once (the read that reaches it ends there); then the stream the
// collector sends: the answer to the dump command, the dump's blocks, the closing answer.

#include "FuzzCheck.h"
#include "TVadiRerori.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace {

class CollectorStream : public TNet {
public:
  CollectorStream(std::span<const uint8_t> stream, std::vector<size_t> pauses, std::function<void()> paused)
      : m_stream(stream), m_pauses(std::move(pauses)), m_paused(std::move(paused)) {
    std::sort(m_pauses.begin(), m_pauses.end());
  }

  TLinkStatus Connect() override { return TLinkStatus::Ok; }
  int WriteData(std::span<const uint8_t>, int count) override { return count; }
  int ReadSimple(std::span<uint8_t> buffer, int count) override {
    size_t end = std::min({m_position + size_t(std::max(count, 0)), m_position + buffer.size(), m_stream.size()});
    const auto pause = std::lower_bound(m_pauses.begin(), m_pauses.end(), m_position);
    if (pause != m_pauses.end() && (*pause < end || *pause == m_position)) {
      end = *pause;
      m_pauses.erase(pause);
      m_paused();
    }
    const size_t n = end - m_position;
    std::memcpy(buffer.data(), m_stream.data() + m_position, n);
    if (count == TVadiRerori::BlockSize)
      m_blocks.insert(m_blocks.end(), m_stream.begin() + m_position, m_stream.begin() + end);
    m_position = end;
    return int(n);
  }

  // Everything served to block reads, in order.
  const std::vector<uint8_t> &Blocks() const { return m_blocks; }

private:
  std::span<const uint8_t> m_stream;
  std::vector<size_t> m_pauses;
  std::function<void()> m_paused;
  size_t m_position = 0;
  std::vector<uint8_t> m_blocks;
};

class CollectorRun : public TVadiRerori {
public:
  explicit CollectorRun(std::unique_ptr<TNet> line) { FMBusNet = std::move(line); }
  void RunHere() { run(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size == 0)
    return 0;
  const size_t pauseCount = bytes[0] & 7;
  const bool stopAtPause = bytes[0] & 0x80;
  const size_t header = 1 + 4 * pauseCount;
  if (size < header)
    return 0;
  std::vector<size_t> pauses;
  for (size_t k = 0; k < pauseCount; ++k) {
    const uint8_t *offset = bytes + 1 + 4 * k;
    pauses.push_back(size_t(offset[0]) | size_t(offset[1]) << 8 | size_t(offset[2]) << 16 | size_t(offset[3]) << 24);
  }

  CollectorRun *reader = nullptr;
  auto line = std::make_unique<CollectorStream>(std::span<const uint8_t>(bytes + header, size - header),
                                                std::move(pauses), [&reader, stopAtPause] {
                                                  if (stopAtPause)
                                                    reader->SetStopLoop(true);
                                                });
  const CollectorStream &stream = *line;
  CollectorRun run(std::move(line));
  reader = &run;
  TCounterData collector;
  collector.name = QStringLiteral("VA-4");
  run.SetCDataCopy(collector);
  int handedOver = 0;
  QByteArray dump;
  run.SetAddDataCallBack([&](const QByteArray &newData, TDumpEnd) {
    ++handedOver;
    dump = newData;
  });
  run.RunHere();

  FuzzCheck(handedOver <= 1, "a read hands its dump over once");
  const std::vector<uint8_t> &blocks = stream.Blocks();
  FuzzCheck(size_t(dump.size()) <= blocks.size() &&
                std::equal(dump.begin(), dump.end(), blocks.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; }),
            "the dump handed over is what the collector sent in its blocks");
  return 0;
}
