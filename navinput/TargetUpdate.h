// The behaviour of the target table: incoming reports find or make their slot, AIS vessels are
// looked up in and stored to the vessel file, targets age, and slots record trail points.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/ScreenPoint.h"
#include "navinput/TargetTable.h"
#include "platform/isam/ctree.h"

// UpdateTargetTable results; the port layer raises TargetUpdateFlag on 2 and 3.
inline constexpr int kTargetNothing = 0;
inline constexpr int kTargetUpdated = 2;
inline constexpr int kTargetLostReport = 3;

// The vessel file: data file 10 with its keys.
inline constexpr int kAisInfoDataFile = 10;
inline constexpr int kAisInfoNameKey = 11;      // first 12 characters of the name, upper case
inline constexpr int kAisInfoMmsiKey = 12;      // unique
inline constexpr int kAisInfoImoKey = 13;
inline constexpr int kAisInfoCallSignKey = 14;  // upper case

// Takes the report in the incoming-target block of NavRecord (and, for AIS kinds, AisDecodeBuffer)
// from `port` (0..12) as a target of `kind`: 0 radar, 2 sonar, 4 AIS position, 5 AIS static data.
int UpdateTargetTable(int port, int kind);

// The target's range and bearing from the own ship, both where they are now.
void MeasureFromOwnShip(TTargetRecord& slot);

// The slots that reports updated (result kTargetUpdated) since the last call, each once, in the
// order of their first update; the list starts empty again.
std::vector<int> TakeUpdatedTargetSlots();

// The slot of the AIS vessel with this MMSI (in use, or freed and still holding its data), -1 none.
int FindAisTargetSlot(uint32_t mmsi);

// The vessel file's definition: file "aisinfo" in `folder`, exclusive or (for a shared replay
// folder) shared.
IsamFileSetDef AisInfoFileDef(const std::filesystem::path& folder, bool shared);

// The vessel file's record of an MMSI, when the file is open and holds one.
std::optional<TAisInfoRecord> ReadAisInfoRecord(uint32_t mmsi);

// Once a second: every target slot in use gets one second older; radar and sonar targets are lost
// after 60 s and expire after 90 s, AIS targets after 120/180 s, or 420/600 s when they lie still;
// simulated targets move on and are freed after two days.
struct TargetAgeingOptions {
    bool agesFrozen = false;     // a replay is paused or idle: no target grows older
    bool keepLostRadar = false;  // lost radar and sonar targets stay, shown as lost, instead of expiring
};
struct TargetAgeingResult {
    bool showSelectedTarget = false;  // a lost radar target was kept and made the selected target
    bool hideTargetDialog = false;    // the selected target expired
    bool repaintTrails = false;       // a target expired while AIS trails are shown
};
// writeLostLine(slot) runs for an expiring target inside a watch zone, before its slot is freed.
TargetAgeingResult AgeTargets(const TargetAgeingOptions& options, const std::function<void(int)>& writeLostLine);

// The trail point of a target just updated: at most one per `1 + trailExtraMinutes` minutes of the
// hour (`minute` is the local minute), taken at the slot's Pos and ScreenPos (the caller sets
// ScreenPos first).
struct TrailPointResult {
    bool recorded = false;
    bool hasLeg = false;  // the new leg runs from the slot's ScreenPos to legEnd
    ScreenPoint legEnd;
};
TrailPointResult RecordTargetTrailPoint(int slot, int minute, int trailExtraMinutes, uint32_t now);
