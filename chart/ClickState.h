// State the chart mouse keeps between clicks and shares with the painters.
#pragma once

#include <array>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

// A bearing line kept on the chart. An origin latitude of 0 means the line is not set.
struct TBearingLine {
    GeoPoint Origin;
    GeoPoint End;
    friend bool operator==(const TBearingLine&, const TBearingLine&) = default;
};

inline constexpr int kKeptBearingLineCount = 3;

extern std::array<TBearingLine, kKeptBearingLineCount> KeptBearingLines;  // newest first

// The last pointer point on the chart, in pixels of the paint box.
extern ScreenPoint CursorScreenPoint;
