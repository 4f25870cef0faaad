// The chart program's scale ladder: the scale of each zoom level, the eight chart-level buttons
// with the zoom level each stands for, the scale label, the buttons the chart coverage enables,
// and the choices the zoom actions, the automatic chart choice and the radar-following scale
// make. Decisions only; the main window applies them to the view and its controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Scale denominators of the zoom levels 0..17.
inline constexpr int kZoomLevelCount = 18;
inline constexpr int32_t ChartScaleTable[kZoomLevelCount] = {1500,   3000,   5000,    7500,    10000,   15000,
                                                             22000,  30000,  50000,   75000,   100000,  150000,
                                                             300000, 500000, 1000000, 3000000, 20000000, 100000000};
inline constexpr int kMaxZoomLevel = kZoomLevelCount - 1;
// The whole world, centred on the equator.
inline constexpr int kWorldZoomLevel = 17;

// The chart-level buttons in the order the coverage numbers its levels: 0 Global (Wbtn), 1 World
// (Abtn), 2 Overview (Bbtn), 3 Crossing (Cbtn), 4 Coastal (Dbtn), 5 Approach (Ebtn), 6 Harbour
// (Fbtn), 7 Plan (Gbtn); the zoom level each button stands for.
inline constexpr int kChartLevelCount = 8;
inline constexpr int32_t kChartLevelZoom[kChartLevelCount] = {16, 15, 14, 12, 10, 7, 4, 1};

// The scale of a zoom level; levels outside 0..17 take the nearest end.
int32_t ZoomLevelScale(int zoomLevel);

// The scale label as the scale control writes it for a nominal scale: "1:%d" below 1:1 000 000,
// "1:1M", "1:3M", "1:20M" and "1:100 M" for those ladder scales, and "1:%d" for any other scale
// (a radar-following 1:1 200 000 reads as it is, not as the world scale).
std::string ScaleLabelText(int32_t nominalScale);
// The label after a zoom step: "1:1 M", "1:3 M", "1:20 M", "1:100 M" for those scales, else "1:%d".
std::string ZoomStepLabelText(int32_t scale);

// The chart-level button (coverage level 0..7) that a shown scale pushes down: the first of Plan
// (≤ 5000), Harbour (≤ 15000), Approach (≤ 50000), Coastal (≤ 150000), Crossing (≤ 500000),
// Overview (≤ 1500000), World (≤ 5000000) whose test holds and whose button is enabled (bit n of
// `enabledButtons` = button n), else Global, enabled or not.
int LevelButtonOfScale(int32_t shownScale, uint8_t enabledButtons);
// The chart is shown larger than the nominal scale of the level it is drawn from.
bool IsOverZoom(int32_t shownScale, int chartLevelZoom);

// What the chart coverage at a point makes of the level buttons.
struct TCoverageButtons {
    uint8_t enabled = 0;                   // bit n: button of coverage level n
    std::optional<int32_t> coverageLevel;  // zoom level of the list's last row; none for an empty list
    int32_t last = 0;                      // the last listed level, 0 for an empty list
};
// `levels` as the chart engine lists them (ascending coverage levels). The coverage level is the
// zoom level of the button in row n - 1 of the level table (n = the list's length), not of the
// listed value. Values outside 0..7 enable nothing.
TCoverageButtons CoverageButtonsOf(const std::vector<int32_t>& levels);

// The ladder index a zoom step aims at from the scale shown now: one step in, the largest index up
// to 15 whose scale is below it (0 when none); one step out, the smallest index whose scale is
// above it, at most 16.
int ZoomInIndex(int32_t shownScale);
int ZoomOutIndex(int32_t shownScale);

// The zoom level the automatic chart choice switches to for the covered level c (0..7) at the
// current zoom level: only to a finer level, and only when the display is at least that coarse.
// None when nothing changes.
std::optional<int> AutoChartZoomLevel(int32_t coveredLevel, int zoomLevel);

// The mini chart's zoom level when its anti-grounding button goes down: one coarser than the main
// chart from zoom level 6 on, at most 8.
int MiniAutoZoomLevel(int zoomLevel);

// The radar-following scale: the view shows twice the radar range over its height. `viewHeightNm`
// is the view's height in nautical miles at `chartScale`; a range of 0 or less counts as 1 NM.
// None when the height is not a usable distance (0, negative or not finite).
struct TRadarScale {
    int32_t scale = 0;  // given to the view as it is
    int zoomLevel = 0;  // the first level whose scale is at least that, at most 16
};
std::optional<TRadarScale> RadarFollowingScale(int32_t chartScale, float radarRange, double viewHeightNm);
