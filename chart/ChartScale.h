// The scale a chart view shows for a step of the scale ladder. 1:500 000 and 1:50 000 are shown as
// 1:600 000 and 1:60 000 magnified by 1/0.8333, so their charts keep the detail of those scales
// at the size the ladder promises.
#pragma once

#include <cstdint>

class MapView;

inline constexpr double kShownMagnification = 0.8333;

struct TShownScale {
    int32_t scale = 0;          // denominator given to the view
    double magnification = 1.0; // on both axes
};
TShownScale ShownScaleOf(int32_t ladderScale);

// Gives the view the scale and magnification of a ladder scale and records the magnification in
// `chartMagnification`. The magnification is settled before the scale and always to what the new
// scale needs, so arriving at 1:500 000 or 1:50 000 from another magnified scale keeps the
// magnification instead of dropping it and showing 1:60 000 labelled 1:50 000. Returns 0 when the
// view refuses the magnification, -1 when it refuses the scale, 1 otherwise.
int ApplyViewScale(MapView& view, int32_t ladderScale, double* chartMagnification);
