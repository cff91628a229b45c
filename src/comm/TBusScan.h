#pragma once
// A scan of an M-Bus line: each primary address of a range gets a link reset (SND_NKE); an address
// that acknowledges it gets a REQ_UD2, and the data header of its answer says which meter it is.
// An address that stays silent is passed over once the line's answer time has passed: 330 bit
// times at its speed plus 50 ms (EN 13757-2), plus what the link itself may add. Bytes that make
// no frame are answers that collided: two meters share the address.
// The secondary search (EN 13757-3 wildcard search) selects at address 253 by identification
// numbers with their trailing digits left open, from the first digit on; where the selected
// meters' answers collide it fixes one more digit, so it finds every meter whatever its primary
// address.

#include "TAbstructCounter.h"

#include <QString>
#include <functional>

struct TBusMeter {
  uint8_t address = 0;  // the primary address its answer came from
  QString secondary;    // for a secondary search: the full secondary address it answered to
  QString number;       // identification number, 8 digits
  QString manufacturer; // three letters
  QString medium;
  uint8_t mediumCode = 0;
  uint8_t version = 0;
  int records = 0; // data records of its answer, all its telegrams joined
};

class TBusScan : public TAbstructCounter {
  Q_OBJECT
public:
  using TAbstructCounter::TAbstructCounter;

  void SetRange(int from, int to) {
    m_from = from;
    m_to = to;
  }
  // Searches by secondary address instead of trying each primary address of the range.
  void SetSecondarySearch(bool secondary) { m_secondary = secondary; }
  // Both run on the main thread while the scan waits.
  void SetOnAddress(std::function<void(int address)> handler) { m_onAddress = std::move(handler); }
  void SetOnMeterFound(std::function<void(const TBusMeter &meter)> handler) { m_onFound = std::move(handler); }
  void SetOnCollision(std::function<void(int address)> handler) { m_onCollision = std::move(handler); }

  // How long a silent address is waited for on `line`.
  static int SilenceWaitMs(const TCounterData &line);

protected:
  void Execute() override;

private:
  enum class Reply { None, Answer, Collision };
  Reply acknowledges(uint8_t address);
  Reply identify(uint8_t address);
  void reportCollision(int address);
  // Tries each next digit after `known`, descending where the answers collide.
  void searchSecondary(const QString &known);

  int m_from = 0;
  int m_to = 250;
  bool m_secondary = false;
  std::function<void(int)> m_onAddress;
  std::function<void(const TBusMeter &)> m_onFound;
  std::function<void(int)> m_onCollision;
};
