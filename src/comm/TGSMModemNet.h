#pragma once
// A meter behind a telephone or GSM modem on a serial port: the port opens with the modem's
// speed, and AT commands go out through it. Frames then travel as on a direct line.

#include "TRS232Net.h"

class TGSMModemNet : public TRS232Net {
public:
  // Longest command text; the command buffer holds it plus CR LF.
  static constexpr int MaxCommandLength = 99;

  TLinkStatus Connect() override;
  // Sends one command (with CR LF when DA is set) and pauses 50 ms. Always Failed: the answer is
  // read separately.
  TLinkStatus ATCommand(const QString &command, bool DA) override;
};
