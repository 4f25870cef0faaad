/*
 * Turns scales, zoom levels and chart coverage into the choices the chart window acts on: labels,
 * the pressed level button, the next zoom step and the automatic levels. The functions keep no
 * state and work from their arguments and the constant tables, so they can be called in any order.
 * A larger scale number means a coarser display, and the searches rely on the ladder and the
 * button tests being sorted by it.
 */
#include "chart/ScaleLadder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string OneTo(int32_t scale)
{
    char text[24];
    std::snprintf(text, sizeof text, "1:%d", static_cast<int>(scale));
    return text;
}

// Upper scale limit of each level button's test, in coverage-level order from Plan down.
struct TButtonTest {
    int32_t atMost;
    int button;
};
constexpr TButtonTest kButtonTests[] = {{5000, 7},   {15000, 6},   {50000, 5},   {150000, 4},
                                        {500000, 3}, {1500000, 2}, {5000000, 1}};

}  // namespace

int32_t ZoomLevelScale(int zoomLevel)
{
    return ChartScaleTable[std::clamp(zoomLevel, 0, kMaxZoomLevel)];
}

std::string ScaleLabelText(int32_t nominalScale)
{
    switch (nominalScale) {
    case 1000000: return "1:1M";
    case 3000000: return "1:3M";
    case 20000000: return "1:20M";
    case 100000000: return "1:100 M";
    default: return OneTo(nominalScale);
    }
}

std::string ZoomStepLabelText(int32_t scale)
{
    switch (scale) {
    case 1000000: return "1:1 M";
    case 3000000: return "1:3 M";
    case 20000000: return "1:20 M";
    case 100000000: return "1:100 M";
    default: return OneTo(scale);
    }
}

int LevelButtonOfScale(int32_t shownScale, uint8_t enabledButtons)
{
    // With shown scale 12000 and button 6 disabled, the 5000 test fails, the 15000 test holds but
    // is skipped, and button 5 is returned if enabled.
    for (const TButtonTest& t : kButtonTests) {
        if (shownScale <= t.atMost && ((enabledButtons >> t.button) & 1u) != 0) return t.button;
    }
    return 0;
}

bool IsOverZoom(int32_t shownScale, int chartLevelZoom) { return shownScale < ZoomLevelScale(chartLevelZoom); }

TCoverageButtons CoverageButtonsOf(const std::vector<int32_t>& levels)
{
    TCoverageButtons r;
    for (int32_t level : levels) {
        if (level >= 0 && level < kChartLevelCount) r.enabled |= static_cast<uint8_t>(1u << level);
    }
    if (!levels.empty()) {
        // A list {0, 1, 4} has three entries, so row 2 and zoom level 14 are taken although the
        // last level is 4. Longer lists stop at row 7.
        const std::size_t row = std::min<std::size_t>(levels.size() - 1, kChartLevelCount - 1);
        r.coverageLevel = kChartLevelZoom[row];
        r.last = levels.back();
    }
    return r;
}

int ZoomInIndex(int32_t shownScale)
{
    // From 50000 this finds index 7 (30000). Starting at 15 means a step in from the world scale
    // goes straight to 3000000.
    for (int i = 15; i >= 0; --i) {
        if (ChartScaleTable[i] < shownScale) return i;
    }
    return 0;
}

int ZoomOutIndex(int32_t shownScale)
{
    for (int i = 0; i < 16; ++i) {
        if (ChartScaleTable[i] > shownScale) return i;
    }
    return 16;
}

std::optional<int> AutoChartZoomLevel(int32_t coveredLevel, int zoomLevel)
{
    // Covered level: the zoom level it stands for and how coarse the display must be to go there.
    struct TRule {
        int target;
        int atLeast;
    };
    // Covered level 5 gives zoom level 7 from level 8 upwards, and nothing at level 7, where the
    // display is already that fine.
    static constexpr TRule kRules[kChartLevelCount] = {{16, -1}, {15, 15}, {14, 14}, {12, 12},
                                                       {10, 10}, {7, 8},   {4, 8},   {1, 8}};
    if (coveredLevel < 0 || coveredLevel >= kChartLevelCount) return std::nullopt;
    const TRule& rule = kRules[coveredLevel];
    if (zoomLevel < rule.atLeast) return std::nullopt;
    return rule.target;
}

int MiniAutoZoomLevel(int zoomLevel)
{
    // Level 5 stays 5, 6 becomes 5, 9 becomes 8 and 12 is held at 8.
    const int level = zoomLevel >= 6 ? zoomLevel - 1 : zoomLevel;
    return std::min(level, 8);
}

std::optional<TRadarScale> RadarFollowingScale(int32_t chartScale, float radarRange, double viewHeightNm)
{
    if (!(viewHeightNm > 1e-6) || !std::isfinite(viewHeightNm)) return std::nullopt;
    const double range = radarRange > 0.0f && std::isfinite(radarRange) ? radarRange : 1.0;
    // Kept on the ladder's span, so a tiny view or a huge range cannot overflow the scale.
    const double wanted = std::trunc(2.0 * static_cast<double>(chartScale) * range / viewHeightNm);
    TRadarScale r;
    r.scale = static_cast<int32_t>(std::clamp(wanted, 1.0, static_cast<double>(ChartScaleTable[kMaxZoomLevel])));
    r.zoomLevel = 16;
    for (int i = 0; i < 16; ++i) {
        if (ChartScaleTable[i] >= r.scale) {
            r.zoomLevel = i;
            break;
        }
    }
    return r;
}
