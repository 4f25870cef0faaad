// The program's clock as every subsystem reads it. The housekeeping tick sets it once a second.
#pragma once

#include <cstdint>
#include <ctime>

extern std::time_t NowSeconds;   // time() of the current housekeeping tick: the program's clock
// The two-digit year of LocalTime for dates in texts and file names. LocalTime itself keeps the
// full year, so converting it back to a time stays right.
extern int32_t LocalYear2;
