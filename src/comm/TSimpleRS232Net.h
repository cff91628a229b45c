#pragma once
// The data collector's serial line, driven through the system's serial interface directly: fixed
// 115200 8N1 and blocking reads and writes with time-outs.

#include "TNet.h"

class TSimpleRS232Net : public TNet {
public:
  static constexpr int ReadIntervalTimeoutMs = 100; // longest gap between two bytes
  static constexpr int ReadTotalTimeoutMultiplierMs = 10;
  static constexpr int ReadTotalTimeoutConstantMs = 300;
  static constexpr int WriteTotalTimeoutMultiplierMs = 10;
  static constexpr int WriteTotalTimeoutConstantMs = 100;

  ~TSimpleRS232Net() override;

  TLinkStatus Connect() override;
  // Returns when `count` bytes are there, when more than 100 ms pass between two bytes, or after
  // 300 + 10 * count ms in all.
  int ReadSimple(std::span<uint8_t> buffer, int count) override;
  // Gives up after 100 + 10 * count ms.
  int WriteData(std::span<const uint8_t> buffer, int count) override;
  void ClearBuffer() override;

  bool IsOpen() const { return FCOMPort >= 0; }

private:
  void closePort();
  int FCOMPort = -1;
};
