#include "chart/ClickState.h"

std::array<TBearingLine, kKeptBearingLineCount> KeptBearingLines;
