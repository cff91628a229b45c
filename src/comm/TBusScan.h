#pragma once
// A scan of an M-Bus line: each primary address of a range gets a link reset (SND_NKE); an address
// that acknowledges it gets a REQ_UD2, and the data header of its answer says which meter it is.
// An address that stays silent is passed over after the reader's receive time-out.

#include "TAbstructCounter.h"

#include <QString>
#include <functional>

struct TBusMeter {
  uint8_t address = 0;
  QString number;        // identification number, 8 digits
  QString manufacturer;  // three letters
  QString medium;
  uint8_t mediumCode = 0;
  uint8_t version = 0;
};

class TBusScan : public TAbstructCounter {
  Q_OBJECT
public:
  using TAbstructCounter::TAbstructCounter;

  void SetRange(int from, int to) { m_from = from; m_to = to; }
  // Both run on the main thread while the scan waits.
  void SetOnAddress(std::function<void(int address)> handler) { m_onAddress = std::move(handler); }
  void SetOnMeterFound(std::function<void(const TBusMeter &meter)> handler) { m_onFound = std::move(handler); }

protected:
  void Execute() override;

private:
  bool acknowledges(uint8_t address);
  void identify(uint8_t address);

  int m_from = 0;
  int m_to = 250;
  std::function<void(int)> m_onAddress;
  std::function<void(const TBusMeter &)> m_onFound;
};
