#include "navinput/TargetUpdate.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/AisDecode.h"
#include "navinput/ByteOrder.h"
#include "core/ProgramClock.h"
#include "navinput/NavInputHooks.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetGeometry.h"

NavInputHooks TheNavInputHooks;

namespace {

constexpr float kMinRadarDistance = 0.1f;  // nautical miles
constexpr int32_t kLostAge = 61;           // a lost report makes the target lost at the next ageing
constexpr uint8_t kEpfdFromVesselFile = 99;
constexpr int32_t kFirstNineDigitMmsi = 100000000;

// StorePending: bit 0 the vessel is still to be stored; the class B parts already stored.
constexpr uint8_t kStorePending = 0x01;
constexpr uint8_t kStoredPartA = 0x02;
constexpr uint8_t kStoredPartB = 0x04;

bool IsAisKind(int kind) { return kind == tkAis || kind == tkAisStatic; }

// The slots updated since the main tick last took them: one input pass may carry reports of many
// targets, and each of them gets its trail point.
std::vector<int> UpdatedSlots;
std::bitset<kTargetSlotCount> UpdatedSlotMarks;

void NoteUpdatedSlot(int slot) {
    if (slot < 0 || slot >= kTargetSlotCount || UpdatedSlotMarks.test(static_cast<size_t>(slot))) {
        return;
    }
    UpdatedSlotMarks.set(static_cast<size_t>(slot));
    UpdatedSlots.push_back(slot);
}

// The kind a slot holds for reports of `kind`: a radar number never names a sonar or simulated
// target, and an MMSI never names a radar target.
int SlotKindFor(int kind) { return kind == tkAisStatic ? tkAis : kind; }

// No name: kind 4, "0", or a one- or two-character name beginning with '9' (radars fill the field
// with such placeholders).
bool IsPlaceholderName(const char* name) {
    const size_t length = strnlen(name, kNavTargetNameSize - 1);
    return (length == 1 && name[0] == '0') || ((length == 1 || length == 2) && name[0] == '9');
}

template <size_t N>
void CopyText(char (&dst)[N], const char* src, size_t srcSize) {
    const size_t length = std::min(strnlen(src, srcSize), N - 1);
    std::memcpy(dst, src, length);
    std::memset(dst + length, 0, N - length);
}

std::array<uint8_t, 4> MmsiKey(uint32_t mmsi) {
    std::array<uint8_t, 4> key{};
    byteorder::Put(std::span<uint8_t>(key), 0, mmsi);
    CtreeStd().TransformKey(kAisInfoMmsiKey, key.data(), key.size());
    return key;
}

// Reads the vessel's record, which becomes the file's current record.
bool ReadVessel(uint32_t mmsi, std::array<uint8_t, kAisInfoRecordSize>& bytes) {
    auto key = MmsiKey(mmsi);
    return CtreeStd().GetEqual(kAisInfoMmsiKey, key.data(), key.size(), bytes.data(), bytes.size()) == kIsamOk;
}

// Stores what the slot now knows of the vessel: its merged static data, not just the message just
// decoded, so a class B part never wipes what the other part or an earlier voyage report gave.
void StoreVessel(const TTargetRecord& slot, uint32_t mmsi) {
    std::array<uint8_t, kAisInfoRecordSize> bytes{};
    const bool found = ReadVessel(mmsi, bytes);
    TAisInfoRecord record;
    record.Static = slot.AisStatic;
    record.Static.Mmsi = mmsi;
    record.Static.Epfd = kEpfdFromVesselFile;
    record.Static.TimeRecorded = static_cast<uint32_t>(NowSeconds);
    record.LastNavStatus = slot.AisDynamic.NavStatus;
    record.StoredImoLow = static_cast<uint16_t>(slot.AisStatic.Imo & 0xFFFF);
    const auto out = EncodeAisInfoRecord(record);
    if (found) {
        CtreeStd().RewriteRecord(kAisInfoDataFile, out.data(), out.size());
    } else {
        CtreeStd().AddRecord(kAisInfoDataFile, out.data(), out.size());
    }
}

void CreateSlot(TTargetRecord& slot, int32_t number, int kind) {
    slot.TargetId = number;
    slot.Kind = static_cast<TTargetKind>(kind);
    NavRecord.TargetName[kNavTargetNameSize - 1] = '\0';
    if (kind == tkAis || IsPlaceholderName(NavRecord.TargetName)) {
        slot.Name[0] = '\0';
    } else {
        CopyText(slot.Name, NavRecord.TargetName, kNavTargetNameSize);
    }
    slot.TrailCount = 0;
    slot.Colour = 3;
    slot.TrackMode = 1;
    slot.Cpa = 0.0f;
    slot.Tcpa = 0.0f;
    slot.WatchZone1 = 0;
    slot.WatchZone2 = 0;
    slot.AisDynamic = TAisDynamic{};
    slot.AisStatic = TAisStatic{};
    slot.StorePending = 0;
    if (number >= kFirstNineDigitMmsi) {
        slot.StorePending = kStorePending;
        if (auto record = ReadAisInfoRecord(static_cast<uint32_t>(number))) {
            slot.AisStatic = record->Static;
            CopyText(slot.Name, record->Static.Name, sizeof record->Static.Name);
            // The position update that follows copies these: a known vessel starts with its stored
            // status, and no rate of turn or time stamp until its next report.
            AisDecodeBuffer.Dynamic.NavStatus = record->LastNavStatus;
            AisDecodeBuffer.Dynamic.Rot = -128;
            AisDecodeBuffer.Dynamic.TimeStamp = 0;
        }
    }
}

void NotifyIfSelected(int slot) {
    if (slot == SelectedTarget && TheNavInputHooks.selectedTargetChanged) {
        TheNavInputHooks.selectedTargetChanged();
    }
}

int UpdateAisPosition(int index) {
    TTargetRecord& slot = TargetTable[index];
    slot.AisDynamic = AisDecodeBuffer.Dynamic;
    slot.AisDynamic.Mmsi = static_cast<uint32_t>(slot.TargetId);  // the buffer may hold another vessel's
    slot.Pos = {slot.AisDynamic.MapLon, slot.AisDynamic.MapLat};
    slot.ReportedPos = slot.Pos;
    if (TheNavInputHooks.geoToScreen) {
        if (auto screen = TheNavInputHooks.geoToScreen(slot.Pos)) {
            slot.ScreenPos = *screen;
        }
    }
    // Without a course the target is not dead-reckoned: an unknown course would send it north.
    const bool moving = slot.AisDynamic.Sog < kAisSogNotAvailable && slot.AisDynamic.Cog < kAisCogNotAvailable;
    slot.Speed = moving ? slot.AisDynamic.Sog * 0.1f : 0.0f;
    slot.Course = slot.AisDynamic.Cog < kAisCogNotAvailable ? slot.AisDynamic.Cog * 0.1f : 0.0f;
    slot.Status = tsTracked;
    MeasureFromOwnShip(slot);
    NotifyIfSelected(index);
    return kTargetUpdated;
}

int UpdateAisStatic(int index, uint32_t mmsi) {
    TTargetRecord& slot = TargetTable[index];
    const TAisStatic& decoded = AisDecodeBuffer.Static;
    uint8_t part = 0;
    if (decoded.Imo == 1) {  // class B part A
        part = kStoredPartA;
        std::memcpy(slot.AisStatic.Name, decoded.Name, sizeof decoded.Name);
        CopyText(slot.Name, decoded.Name, sizeof decoded.Name);
    } else if (decoded.Imo == 2) {  // class B part B
        part = kStoredPartB;
        std::memcpy(slot.AisStatic.CallSign, decoded.CallSign, sizeof decoded.CallSign);
        std::memcpy(slot.AisStatic.Destination, decoded.Destination, sizeof decoded.Destination);
        slot.AisStatic.ShipType = decoded.ShipType;
        slot.AisStatic.ToBow = decoded.ToBow;
        slot.AisStatic.ToStern = decoded.ToStern;
        slot.AisStatic.ToPort = decoded.ToPort;
        slot.AisStatic.ToStarboard = decoded.ToStarboard;
        slot.AisStatic.Draught = decoded.Draught;
    } else {
        slot.AisStatic = decoded;
        CopyText(slot.Name, decoded.Name, sizeof decoded.Name);
    }
    slot.AisStatic.Mmsi = mmsi;

    // Stored once per slot: after a voyage report, or once per class B part.
    if (slot.StorePending != 0 && (part == 0 || (slot.StorePending & part) == 0)) {
        if (!ReplaySlave) {
            StoreVessel(slot, mmsi);
        }
        slot.StorePending = part == 0 ? 0 : static_cast<uint8_t>(slot.StorePending | part);
        if ((slot.StorePending & (kStoredPartA | kStoredPartB)) == (kStoredPartA | kStoredPartB)) {
            slot.StorePending = 0;
        }
    }
    NotifyIfSelected(index);
    return kTargetNothing;
}

float AddHeading(float value) {
    value += OwnHeading;
    return value > 360.0f ? value - 360.0f : value;
}

int UpdateRadar(int index) {
    TTargetRecord& slot = TargetTable[index];
    float bearing = NavRecord.TargetBearing;
    float course = NavRecord.TargetCourse;
    if (NavRecord.TargetBearingRef == 'R') {
        bearing = AddHeading(bearing);
    }
    if (NavRecord.TargetCourseRef == 'R') {
        course = AddHeading(course);
    }
    const float distance = NavRecord.TargetDistance;
    if (distance > 0.0f) {
        DirPosComputation_f(&RadarAntennaPos, &slot.Pos, static_cast<float>(deg2rad(bearing)), distance, 0);
    } else {
        slot.Pos = RadarAntennaPos;
    }
    slot.ReportedPos = slot.Pos;
    slot.Range = distance;
    slot.Bearing = bearing;
    slot.Speed = NavRecord.TargetSpeed;
    slot.Course = course;
    slot.Cpa = NavRecord.TargetCpa;
    slot.Tcpa = NavRecord.TargetTcpa;
    slot.Status = static_cast<TTargetStatus>(NavRecord.TargetStatus);
    return kTargetUpdated;
}

// Matching: an AIS vessel finds its slot by MMSI, even a freed one that nobody took since (a
// position report takes it back, trail included); every target by number within its kind.
bool SlotMatches(const TTargetRecord& slot, int kind, int32_t number) {
    if (IsAisKind(kind) && slot.Kind == tkAis && slot.AisDynamic.Mmsi == static_cast<uint32_t>(number)) {
        return slot.TargetId == number || (slot.TargetId == -1 && kind == tkAis);
    }
    return slot.TargetId == number && slot.Kind == SlotKindFor(kind);
}

// The slots by kind and number (the MMSI for AIS vessels), so that no report searches the table.
// Open addressing with linear probing; at most two keys per slot keep it below half full.
class SlotIndex {
public:
    int Find(uint64_t key) const {
        for (size_t i = Home(key);; i = (i + 1) & kMask) {
            if (entries_[i].slot < 0) {
                return -1;
            }
            if (entries_[i].key == key) {
                return entries_[i].slot;
            }
        }
    }
    void Put(uint64_t key, int slot) {
        size_t i = Home(key);
        for (; entries_[i].slot >= 0; i = (i + 1) & kMask) {
            if (entries_[i].key == key) {
                entries_[i].slot = slot;
                return;
            }
        }
        entries_[i] = {key, slot};
        ++size_;
    }
    // Removes the key, moving later entries of its probe run back so none is cut off.
    void Erase(uint64_t key) {
        size_t i = Home(key);
        for (; entries_[i].slot >= 0 && entries_[i].key != key; i = (i + 1) & kMask) {
        }
        if (entries_[i].slot < 0) {
            return;
        }
        --size_;
        for (size_t j = (i + 1) & kMask;; j = (j + 1) & kMask) {
            if (entries_[j].slot < 0) {
                break;
            }
            const size_t home = Home(entries_[j].key);
            // Entry j may fill the hole at i when its home does not lie cyclically in (i, j].
            if (((j - home) & kMask) >= ((j - i) & kMask)) {
                entries_[i] = entries_[j];
                i = j;
            }
        }
        entries_[i] = Entry{};
    }
    void Clear() {
        entries_.fill(Entry{});
        size_ = 0;
    }
    size_t Size() const { return size_; }
    static constexpr size_t kLimit = 6 * kTargetSlotCount;  // far below the capacity

private:
    static constexpr int kBits = 14;
    static constexpr size_t kMask = (size_t{1} << kBits) - 1;
    struct Entry {
        uint64_t key = 0;
        int32_t slot = -1;  // -1: empty
    };
    static size_t Home(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)); }
    std::array<Entry, size_t{1} << kBits> entries_{};
    size_t size_ = 0;
};

SlotIndex SlotOf;

uint64_t SlotKey(int kind, int32_t number) {
    return uint64_t{static_cast<uint32_t>(SlotKindFor(kind))} << 32 | static_cast<uint32_t>(number);
}

// The keys under which a slot is found: its number within its kind, and for a freed AIS slot the
// MMSI it still holds (its vessel takes it back).
int KeysOf(const TTargetRecord& slot, uint64_t (&keys)[2]) {
    int n = 0;
    if (slot.TargetId != -1) {
        keys[n++] = SlotKey(slot.Kind, slot.TargetId);
    } else if (slot.Kind == tkAis && slot.AisDynamic.Mmsi != 0) {
        keys[n++] = SlotKey(tkAis, static_cast<int32_t>(slot.AisDynamic.Mmsi));
    }
    return n;
}

bool SlotHasKey(const TTargetRecord& slot, uint64_t key) {
    uint64_t keys[2];
    const int n = KeysOf(slot, keys);
    for (int k = 0; k < n; ++k) {
        if (keys[k] == key) {
            return true;
        }
    }
    return false;
}

// From the table as it is; the first slot in order wins a key, as a search of the table would.
void ReindexSlots() {
    SlotOf.Clear();
    for (int index = 0; index < kTargetSlotCount; ++index) {
        uint64_t keys[2];
        const int n = KeysOf(TargetTable[index], keys);
        for (int k = 0; k < n; ++k) {
            if (SlotOf.Find(keys[k]) < 0) {
                SlotOf.Put(keys[k], index);
            }
        }
    }
}

void UnindexSlot(int index) {
    uint64_t keys[2];
    const int n = KeysOf(TargetTable[index], keys);
    for (int k = 0; k < n; ++k) {
        if (SlotOf.Find(keys[k]) == index) {
            SlotOf.Erase(keys[k]);
        }
    }
}

void IndexSlot(int index) {
    if (SlotOf.Size() >= SlotIndex::kLimit) {
        ReindexSlots();
        return;
    }
    uint64_t keys[2];
    const int n = KeysOf(TargetTable[index], keys);
    for (int k = 0; k < n; ++k) {
        SlotOf.Put(keys[k], index);
    }
}

// The slot a report of this kind and number belongs to. The table stays the truth: an entry whose
// slot no longer holds its key (other code freed, cleared or moved slots) has the index rebuilt
// from the table before the answer is given. Slots get their numbers here only (and the ageing
// rebuilds the index every second), so a key without an entry has no slot.
int FindSlot(int kind, int32_t number) {
    const uint64_t key = SlotKey(kind, number);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int index = SlotOf.Find(key);
        if (index < 0) {
            return -1;
        }
        if (SlotHasKey(TargetTable[index], key)) {
            return SlotMatches(TargetTable[index], kind, number) ? index : -1;
        }
        ReindexSlots();
    }
    return -1;
}

// Radar reports come from one port at a time; a second port is learnt and offered as a second
// source. Returns -1 when the report is to be taken, else the result for the caller.
int CheckRadarSource(int port) {
    switch (ArpaSourceState) {
        case 0:
            ArpaSourcePort1 = port;
            ArpaSourceState = -1;
            return -1;
        case 1:
            if (port == ArpaSourcePort1) {
                return -1;
            }
            if (ArpaSourcePort2 >= 0) {
                return kTargetNothing;
            }
            ArpaSourceState = -1;
            if (port < ArpaSourcePort1) {
                ArpaSourcePort2 = ArpaSourcePort1;
                ArpaSourcePort1 = port;
                ArpaSourceState = -2;
            } else {
                ArpaSourcePort2 = port;
            }
            return kTargetUpdated;
        case 2:
            return port == ArpaSourcePort2 ? -1 : kTargetNothing;
        default:  // a port just learnt: nothing until the main tick has shown its button
            return kTargetNothing;
    }
}

}  // namespace

int UpdateTargetTable(int port, int kind) {
    if (!TargetsEnabled || (kind != tkRadar && kind != tkSonar && !IsAisKind(kind))) {
        return kTargetNothing;
    }
    // A negative number would make its slot look free; MMSI 0 is no station.
    const int32_t number = NavRecord.TargetNumber;
    if (number < 0 || (IsAisKind(kind) && (number == 0 || number == SetupImage.Params.Mmsi))) {
        return kTargetNothing;
    }
    if (kind == tkRadar) {
        if (!(NavRecord.TargetDistance >= kMinRadarDistance)) {
            return kTargetNothing;
        }
        if (const int result = CheckRadarSource(port); result >= 0) {
            return result;
        }
    }

    TargetUpdateIndex = -1;
    int match = FindSlot(kind, number);
    if (match >= 0 && TargetTable[match].TargetId == -1) {
        TargetTable[match].TargetId = number;  // a freed AIS slot taken back
    }

    const char status = NavRecord.TargetStatus;
    if (status == 'L' || status == 'E') {
        if (match < 0) {
            return kTargetNothing;
        }
        TargetTable[match].Age = kLostAge;
        return kTargetLostReport;
    }
    if (kind == tkAisStatic && match < 0) {
        return kTargetNothing;  // static data only for vessels that have a slot
    }
    if (match < 0) {
        for (int index = 0; index < kTargetSlotCount; ++index) {
            if (TargetTable[index].TargetId == -1) {
                match = index;
                break;
            }
        }
        if (match < 0) {
            return kTargetNothing;  // the table is full
        }
        UnindexSlot(match);
        CreateSlot(TargetTable[match], number, kind);
        IndexSlot(match);
    }
    TargetTable[match].Age = 0;
    TargetUpdateIndex = match;

    int result = kTargetNothing;
    switch (kind) {
        case tkAis:
            result = UpdateAisPosition(match);
            break;
        case tkAisStatic:
            result = UpdateAisStatic(match, static_cast<uint32_t>(number));
            break;
        default:
            result = UpdateRadar(match);
            break;
    }
    if (result == kTargetUpdated) {
        NoteUpdatedSlot(match);
    }
    return result;
}

void MeasureFromOwnShip(TTargetRecord& slot) {
    const TRangeBearing geometry = TargetRangeBearing(OwnShipPos, slot.Pos);
    slot.Range = static_cast<float>(geometry.distance);
    slot.Bearing = static_cast<float>(geometry.bearing);
}

std::vector<int> TakeUpdatedTargetSlots() {
    std::vector<int> slots;
    slots.swap(UpdatedSlots);
    UpdatedSlotMarks.reset();
    return slots;
}

int FindAisTargetSlot(uint32_t mmsi) {
    if (mmsi == 0 || mmsi > static_cast<uint32_t>(INT32_MAX)) {
        return -1;
    }
    return FindSlot(tkAis, static_cast<int32_t>(mmsi));
}

IsamFileSetDef AisInfoFileDef(const std::filesystem::path& folder, bool shared) {
    IsamFileSetDef def;
    def.fileName = folder / "aisinfo";
    def.dataFileNumber = kAisInfoDataFile;
    def.recordLength = static_cast<int>(kAisInfoRecordSize);
    def.dataExtent = 4096;
    def.indexExtent = 4096;
    def.dataMode = shared ? (kIsamModeShared | kIsamModePermanent) : (kIsamModePermanent | kIsamModeWriteThrough);
    def.indexMode = def.dataMode;
    def.indexes = {
        {kAisInfoNameKey, 16, true, {{18, 12, IsamSegmentType::UpperCaseText}}},
        {kAisInfoMmsiKey, 4, false, {{2, 4, IsamSegmentType::SignedInteger}}},
        {kAisInfoImoKey, 8, true, {{6, 4, IsamSegmentType::SignedInteger}}},
        {kAisInfoCallSignKey, 12, true, {{10, 8, IsamSegmentType::UpperCaseText}}},
    };
    return def;
}

std::optional<TAisInfoRecord> ReadAisInfoRecord(uint32_t mmsi) {
    std::array<uint8_t, kAisInfoRecordSize> bytes{};
    if (!ReadVessel(mmsi, bytes)) {
        return std::nullopt;
    }
    return DecodeAisInfoRecord(bytes);
}

TargetAgeingResult AgeTargets(const TargetAgeingOptions& options, const std::function<void(int)>& writeLostLine) {
    TargetAgeingResult result;
    for (int index = 0; index < kTargetSlotCount; ++index) {
        TTargetRecord& slot = TargetTable[index];
        if (slot.TargetId < 0) {
            continue;
        }
        slot.Age = std::max(slot.Age, 0);
        slot.Age = options.agesFrozen ? 0 : (slot.Age < INT32_MAX ? slot.Age + 1 : slot.Age);
        const int32_t age = slot.Age;

        if (slot.Kind == tkSimulated) {
            // Signed: a clock set back before the start time gives 0, not billions of seconds.
            const int64_t elapsed = static_cast<int64_t>(NowSeconds) - static_cast<int64_t>(slot.StartTime);
            const int64_t seconds = std::max<int64_t>(elapsed, 0);
            DirPosComputation_f(&slot.StartPos, &slot.Pos, static_cast<float>(deg2rad(slot.Course)),
                                static_cast<float>(slot.Speed * static_cast<double>(seconds) / 3600.0), 0);
            if (age > 172800) {
                slot.TargetId = -1;
                continue;
            }
            if (TheNavInputHooks.geoToScreen) {
                if (auto screen = TheNavInputHooks.geoToScreen(slot.Pos)) {
                    slot.ScreenPos = *screen;
                }
            }
            // It has no reports: the dialog and the danger test read where it is now.
            MeasureFromOwnShip(slot);
            NotifyIfSelected(index);
            continue;
        }
        if (slot.Kind <= tkSonar) {
            if (age >= 91) {
                slot.Status = tsExpired;
            } else if (age >= 61) {
                slot.Status = tsLost;
            }
        } else {
            const uint8_t navStatus = slot.AisDynamic.NavStatus;
            const bool still = slot.Speed <= 3.0f && (navStatus == 1 || navStatus == 5 || navStatus == 9 ||
                                                      slot.AisStatic.Epfd == kEpfdFromVesselFile);
            const int32_t lostAt = still ? 421 : 121;
            const int32_t expiredAt = still ? 601 : 181;
            if (age >= expiredAt) {
                slot.Status = tsExpired;
            } else if (age >= lostAt) {
                slot.Status = tsLost;
            }
        }
        if (slot.Status != tsExpired) {
            continue;
        }
        if (options.keepLostRadar && slot.Kind <= tkSonar) {
            slot.Status = tsLost;
            SelectedTarget = index;
            result.showSelectedTarget = true;
            continue;
        }
        if (slot.WatchZone1 != 0) {
            if (writeLostLine) {
                writeLostLine(index);
            }
            slot.WatchZone1 = 0;
        }
        slot.TargetId = -1;
        if (index == SelectedTarget) {
            result.hideTargetDialog = true;
        }
        if (SetupImage.Params.AisTracks && SetupImage.Params.AisRangeIndex != 7) {
            result.repaintTrails = true;
        }
    }
    ReindexSlots();  // what other code changed in the table is found by number from now on
    return result;
}

TrailPointResult RecordTargetTrailPoint(int index, int minute, int trailExtraMinutes, uint32_t now) {
    TrailPointResult result;
    if (index < 0 || index >= kTargetSlotCount) {
        return result;
    }
    TTargetRecord& slot = TargetTable[index];
    const int n = std::clamp<int>(slot.TrailCount, 0, kTrailLength - 1);
    if (!(n < 1 || minute < slot.TrailMinute || slot.TrailMinute + trailExtraMinutes < minute)) {
        return result;
    }
    result.recorded = true;
    slot.TrailMinute = static_cast<int8_t>(minute);
    if (n > 0) {
        result.hasLeg = true;
        result.legEnd = slot.TrailScreen[n - 1];
    }
    auto tenths = [](float value) {
        return static_cast<int16_t>(std::clamp(std::trunc(value * 10.0), -32768.0, 32767.0));
    };
    slot.TrailScreen[n] = slot.ScreenPos;
    slot.TrailPos[n] = slot.Pos;
    slot.TrailCourse[n] = std::isfinite(slot.Course) ? tenths(slot.Course) : 0;
    slot.TrailSpeed[n] = std::isfinite(slot.Speed) ? tenths(slot.Speed) : 0;
    slot.TrailTime[n] = now;
    if (n < kTrailLength - 1) {
        slot.TrailCount = static_cast<int16_t>(n + 1);
        return result;
    }
    // Full: the oldest point goes, the newest stays at index 118.
    auto shift = [](auto& trail) { std::move(trail.begin() + 1, trail.end(), trail.begin()); };
    shift(slot.TrailScreen);
    shift(slot.TrailPos);
    shift(slot.TrailCourse);
    shift(slot.TrailSpeed);
    shift(slot.TrailTime);
    slot.TrailCount = static_cast<int16_t>(n);
    if (slot.TrailFirst > 0) {
        slot.TrailFirst -= 1;
    }
    return result;
}
