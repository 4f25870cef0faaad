/*
 * Starts the pointer point at -10000 on both axes, outside the paint box.
 */
#include "chart/ClickState.h"

std::array<TBearingLine, kKeptBearingLineCount> KeptBearingLines;
ScreenPoint CursorScreenPoint{-10000, -10000};
