// The values each setting's control can show: the up-downs, track bars, spin edits and lists of the
// main window and the setup dialogs are built with these ranges, and the load holds every stored
// value inside them (ClampSetupParams), so what a control shows and what the program computes with
// cannot part. A list's range is its item indices.
#pragma once

#include <cstdint>

#include "core/SetupDefaults.h"

struct TSettingRange {
    int32_t Min;
    int32_t Max;
    constexpr bool Holds(int64_t value) const { return value >= Min && value <= Max; }
    constexpr int32_t Count() const { return Max - Min + 1; }
};

namespace SettingRange {

// The last index of a value list.
template <typename List>
constexpr TSettingRange IndicesOf(const List& list)
{
    return {0, static_cast<int32_t>(list.size()) - 1};
}
// The up-down positions 1..n of a value list.
template <typename List>
constexpr TSettingRange PositionsOf(const List& list)
{
    return {1, static_cast<int32_t>(list.size())};
}

// Setup page.
inline constexpr TSettingRange MonitorSize{10, 50};          // udMonitor, inches
inline constexpr TSettingRange DeccaCorrection{-9999, 9999};  // csRedCorr, csGreenCorr, csPurpleCorr, 0.01 lane

// Chart page.
inline constexpr TSettingRange ChartResolution{1, 12};  // udResolution
inline constexpr TSettingRange ShallowContourIndex = PositionsOf(kShallowContourOfPosition);
inline constexpr TSettingRange SafetyDepth{0, 30};  // udSafety, metres
inline constexpr TSettingRange DeepContourIndex = PositionsOf(kDeepContourOfPosition);
inline constexpr TSettingRange LookAheadTime{1, 30};    // udFwd, minutes
inline constexpr TSettingRange LookAheadSector{5, 45};  // udSector, degrees
inline constexpr TSettingRange DepthUnit = IndicesOf(kDepthFactorOfItem);  // cmbDepthUnit

// Boat page.
inline constexpr TSettingRange BoatOffset{0, 10};          // tbBoatOff
inline constexpr TSettingRange BoatSensitivity{0, 10};     // tbBoatSens
inline constexpr TSettingRange VectorLength{0, 60};        // udBoatVector, minutes or nautical miles
inline constexpr TSettingRange TrackDeviation{0, 100};     // udBoatConv, 0.01 NM
inline constexpr TSettingRange MagneticVariation{-500, 500};  // udBoatMag, 0.1 degree, west positive
inline constexpr TSettingRange WheelOver{-1, 100};         // udWpRadius, 0.01 NM; -1 none
inline constexpr TSettingRange WaypointLane{0, 100};       // udWpLane, 0.01 NM

// 2D/3D page.
inline constexpr TSettingRange ReliefDataIndex{0, 2};  // cmb3Ddata: chart, sound, both
inline constexpr TSettingRange ReliefPalette{0, 3};    // cmb3DPal
inline constexpr TSettingRange ReliefFromIndex{0, kReliefToUnlimited - 1};  // ud3DFrom, 10 m steps
inline constexpr TSettingRange ReliefToIndex{0, kReliefToUnlimited};        // ud3DTo, the top without limit
inline constexpr TSettingRange ContourColour{0, 5};    // cmb3DCont
inline constexpr TSettingRange ContourIntervalIndex = PositionsOf(kContourIntervalOfPosition);
inline constexpr TSettingRange TideCorrection{-100, 100};   // ud3DTide, 0.1 m
inline constexpr TSettingRange ReliefExaggeration{1, 20};   // ud3DDepth

// Log page, side panel.
inline constexpr TSettingRange LogInterval = IndicesOf(kLogIntervalSecondsOfIndex);  // cbLogInterval
inline constexpr TSettingRange MiniChartSpeed{0, 6};  // udMiniSpeed

// Target page.
inline constexpr TSettingRange AisRangeIndex = IndicesOf(kAisRangeOfIndex);   // cmbAisRange
inline constexpr TSettingRange AisTrackIndex = IndicesOf(kAisTrailOfIndex);   // cmbAisTrack
inline constexpr TSettingRange CpaDistance{0, 20};                              // udCpaDist, 0.1 NM
inline constexpr TSettingRange CpaTimeIndex = IndicesOf(kCpaTimeOfIndex);     // cmbCpaTime

// Own ship and sensors dialog, metres.
inline constexpr TSettingRange ShipLength{5, 500};
inline constexpr TSettingRange ShipBeam{2, 200};
inline constexpr TSettingRange ShipDraught{1, 20};
inline constexpr TSettingRange ShipHeight{1, 100};
inline constexpr TSettingRange FromBow{1, 500};        // conning, GPS, transducer, radar antenna
inline constexpr TSettingRange FromStarboard{0, 200};  // GPS and radar antenna
inline constexpr TSettingRange ConningHeight{1, 100};
inline constexpr TSettingRange TransducerDepth{0, 20};
inline constexpr TSettingRange Mmsi{0, 999999999};  // nine digits

// Ports dialog and target dialog.
inline constexpr TSettingRange TcpPort{0, 65535};  // 0: no port
inline constexpr TSettingRange PersonsOnBoard{0, 9999};

}  // namespace SettingRange
