/*
 * Sets TZ for the process once, keeping a value already present, even an empty one.
 */
#include "LocalTimeZone.h"

#include <QtGlobal>
#include <ctime>

void ReadLocalTimeZoneOnce() {
  if (qEnvironmentVariableIsSet("TZ"))
    return;
  qputenv("TZ", ":/etc/localtime");
  tzset();
}
