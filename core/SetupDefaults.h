// The settings of a fresh installation, and the value lists of the controls that derive one field
// from another (the AIS range from its list item, a contour depth from its step, ...).
//
// DesignedSetupImage is the one table of defaults: every field a control of the main window shows
// has the value that control shows as designed; the others have the value their dialog or the load
// names. The shipped data/dta.res is written from it at build time, and a start without any
// settings file uses it too, so both starts agree.
#pragma once

#include <array>
#include <cstdint>

#include "core/SetupImage.h"

// cmbAisRange: item index -> AisRange in nautical miles ("no limit" is 9999).
inline constexpr std::array<int16_t, 8> kAisRangeOfIndex = {5, 10, 15, 20, 30, 40, 50, 9999};

// cmbAisTrack: item index -> trail length in points and extra minutes between points.
struct TAisTrailChoice {
    int16_t Minutes;  // AisTrackMinutes
    int16_t Extra;    // AisTrackExtra
};
inline constexpr std::array<TAisTrailChoice, 13> kAisTrailOfIndex = {{
    {3, 0}, {6, 0}, {12, 0}, {20, 0}, {30, 0}, {45, 0}, {60, 0}, {90, 0}, {120, 0},
    {120, 1}, {120, 2}, {120, 5}, {120, 11},
}};

// cmbCpaTime: item index -> CpaTime in minutes.
inline constexpr std::array<int16_t, 5> kCpaTimeOfIndex = {3, 6, 12, 20, 30};

// cmbDepthUnit: item index -> DepthFactor ("mtr.", "feet", "fath").
inline constexpr std::array<float, 3> kDepthFactorOfItem = {1.0f, 3.2808f, 0.5468f};

// udShallowCont positions 1..10 and udDeepCont positions 1..6 -> contour depth in metres.
inline constexpr std::array<int32_t, 10> kShallowContourOfPosition = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
inline constexpr std::array<int32_t, 6> kDeepContourOfPosition = {10, 20, 30, 40, 50, 100};

// ud3DCont positions 1..8 -> relief contour interval in metres.
inline constexpr std::array<int16_t, 8> kContourIntervalOfPosition = {1, 2, 5, 10, 20, 50, 100, 200};

// ud3DTo's top position: no deep limit (ReliefDepthTo 0).
inline constexpr int16_t kReliefToUnlimited = 101;

// cbLogInterval: item index -> seconds between own-ship log lines.
inline constexpr std::array<int32_t, 7> kLogIntervalSecondsOfIndex = {1200, 3600, 14400, 60, 120, 300, 600};

// The settings image of a fresh installation: an empty current track and the designed settings.
TSetupImage DesignedSetupImage();
