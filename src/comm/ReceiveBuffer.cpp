/*
 * Fills a fixed array from the front under the lock; Clear resets only the count, so the next
 * Append overwrites the old bytes.
 */
#include "ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

int ReceiveBuffer::Append(std::span<const uint8_t> bytes) {
  QMutexLocker locker(&m_lock);
  const int room = Capacity - m_count;
  const int taken = std::min(room, int(bytes.size()));
  if (taken > 0)
    std::memcpy(m_bytes + m_count, bytes.data(), size_t(taken));
  m_count += taken;
  return int(bytes.size()) - taken;
}

int ReceiveBuffer::CopyTo(std::span<uint8_t> target) const {
  QMutexLocker locker(&m_lock);
  const int copied = std::min(m_count, int(target.size()));
  if (copied > 0)
    std::memcpy(target.data(), m_bytes, size_t(copied));
  // The held count, not the copied one: 10 bytes held and room for 4 returns 10.
  return m_count;
}

void ReceiveBuffer::Clear() {
  QMutexLocker locker(&m_lock);
  m_count = 0;
}

int ReceiveBuffer::Count() const {
  QMutexLocker locker(&m_lock);
  return m_count;
}
