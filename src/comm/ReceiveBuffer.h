#pragma once
// The receive buffer of a line: the bytes of the answer to the last request, guarded by one lock,
// because they arrive on one side and are polled on the other. It never grows past its capacity:
// bytes beyond it are dropped (and the caller traces that).

#include <QMutex>
#include <cstdint>
#include <span>

class ReceiveBuffer {
public:
  static constexpr int Capacity = 604;

  // Appends what fits; returns the number of bytes dropped.
  int Append(std::span<const uint8_t> bytes);
  // Copies the held bytes (as many as `target` takes) and returns how many bytes are held.
  int CopyTo(std::span<uint8_t> target) const;
  void Clear();
  int Count() const;

private:
  mutable QMutex m_lock;
  uint8_t m_bytes[Capacity] = {};
  int m_count = 0;
};
