// Powering the computer off (the exit dialog's Shut down). One function, so tests put a fake in.
#pragma once

#include <functional>

using PowerOffFunction = std::function<bool()>;

// Asks the system to power off now. Returns whether the request was accepted.
bool PowerOffComputer();

// Replaces the power-off (an empty function restores the real one); returns the previous one.
PowerOffFunction SetPowerOffFunction(PowerOffFunction function);
