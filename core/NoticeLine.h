// The state of the message line of the main window.
#pragma once

#include <cstdint>

// Hint number last written to the message line; -1 makes the next main tick write it again (a
// language change or an alarm display sets -1).
extern int32_t LastHintNumber;
