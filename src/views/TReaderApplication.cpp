/*
 * Wraps event delivery in a catch-all and returns false after an exception.
 */
#include "TReaderApplication.h"

#include "ExceptionMessage.h"
#include "TLogThread.h"
#include "TZRV2Reader.h"

TReaderApplication::TReaderApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TReaderApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // While ZRV2Reader is null, the message goes straight to the log.
    if (ZRV2Reader)
      ZRV2Reader->AppException(std::current_exception());
    else
      LogAdd(ExceptionMessage(std::current_exception()));
  }
  return false;
}
