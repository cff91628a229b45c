#pragma once
// The simulator's one loop: wait for bytes or the device's next deadline, hand over what came.
// One thread does everything, so a device never sees two events at once.

#include "Endpoint.h"
#include "SimDevice.h"

[[noreturn]] void runSimulator(Endpoint &endpoint, SimDevice &device);
