/*
 * Gives the shared navigation state its storage, starting at zero.
 */
#include "navinput/NavExternals.h"

uint8_t TargetsEnabled = 0;
std::time_t NowSeconds = 0;
double TideDepthOffset = 0.0;
uint8_t AlarmActive = 0;
uint8_t FullRedrawFlag = 0;

