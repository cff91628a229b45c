#pragma once
// Work whose failure is reported rather than thrown on, as everything that runs from the event
// loop at the end of a read.

#include "ExceptionMessage.h"
#include "TLogThread.h"

#include <optional>
#include <utility>

// Runs `work`; an exception it raises becomes a line of the event log, and its message is
// returned. Nothing when the work ran through.
template <class Work> std::optional<QString> LoggedFailure(Work &&work) {
  try {
    std::forward<Work>(work)();
  } catch (const std::exception &error) {
    const QString message = ExceptionMessage(error);
    LogAdd(message);
    return message;
  }
  return std::nullopt;
}
