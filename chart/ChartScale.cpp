/*
 * Maps a ladder scale to a view scale and magnification, then applies both; 500000 becomes 600000
 * at 0.8333.
 */
#include "chart/ChartScale.h"

#include "chart/MapView.h"

TShownScale ShownScaleOf(int32_t ladderScale)
{
    if (ladderScale == 500000 || ladderScale == 50000) return {ladderScale / 5 * 6, kShownMagnification};
    return {ladderScale, 1.0};
}

int ApplyViewScale(MapView& view, int32_t ladderScale, double* chartMagnification)
{
    const TShownScale shown = ShownScaleOf(ladderScale);
    int result = 1;
    if (view.Magnification[0] != shown.magnification || view.Magnification[1] != shown.magnification) {
        if (!view.SetMagnification(shown.magnification, shown.magnification)) result = 0;
    }
    if (chartMagnification) *chartMagnification = view.Magnification[0];
    // Tried even after a refused magnification, so -1 takes precedence over 0 when both are
    // refused.
    if (!view.SetScale(shown.scale)) return -1;
    return result;
}
