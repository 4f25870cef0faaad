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

// Kept by the parser and its port layer.
extern int32_t PositionSourcePort;  // port of the accepted GPS talker, -1 none
extern float OwnHeading;            // heading of the own-ship geometry: Heading while valid, else Cog
extern uint8_t HdtSeen;             // an HDT was received; OSD and VDO headings are then ignored
