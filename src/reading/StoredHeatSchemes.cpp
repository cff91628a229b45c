/*
 * Loads the stored configuration through a short-lived THeatCalculatorRead working on a copy,
 * leaving the caller's record untouched.
 */
#include "StoredHeatSchemes.h"

#include "HeatSchemeNames.h"
#include "TCounterData.h"
#include "THeatCalculatorRead.h"

std::pair<QString, QString> StoredHeatSchemes(TCounterDB &db, const TCounterData &meter) {
  TCounterData copy = meter;
  THeatCalculatorRead page(db, &copy);
  page.LoadConfig();
  return HeatSchemeNames(page.Config());
}
