// Program state that the navigation input reads and writes but that other parts of the program
// own: the main tick's and the housekeeping tick's values and the alarm state.
#pragma once

#include <cstdint>
#include <ctime>

extern uint8_t TargetsEnabled;   // the first own position has been processed
extern std::time_t NowSeconds;   // time() of the current housekeeping tick
extern double TideDepthOffset;   // metres: tide height the depths are reduced by
extern uint8_t AlarmActive;      // some alarm is raised
extern uint8_t FullRedrawFlag;   // the ticks redraw the chart fully

