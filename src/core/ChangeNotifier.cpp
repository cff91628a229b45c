/*
 * Creates the single shared notifier the first time it is requested.
 */
#include "ChangeNotifier.h"

ChangeNotifier &ChangeNotifier::Instance() {
  static ChangeNotifier notifier;
  return notifier;
}
