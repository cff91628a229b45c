#pragma once
// How an operation of a line or a reader ended, and how a reader's run ended. The values are the
// integer codes these layers have always reported, so a number in a trace reads as it did.

#include <cstdint>

enum class TLinkStatus : int32_t {
  Answered = 1, // the device answered (where an answer that carries nothing counts apart: Ok)
  Ok = 0,
  Failed = -1,   // the line or the exchange failed, or no answer came
  TimedOut = -2, // the modem did not answer in time, or refused a set-up command
  Refused = -3,  // a run only: the device answered, but refused an exchange or left it unfinished
};
