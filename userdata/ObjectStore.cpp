/*
 * Creates, reads, changes and deletes the user's objects in three ISAM data files (objects, points
 * and notes) that are linked only by the object id, and fills them from the live recording, the
 * current-track ring and target trails. A new object takes an id from NewObjectId, its record goes
 * through AddObjectRecord, and each point is put in PointRecordBuffer and stored by
 * WritePointRecord. Rewrites and deletes act on the current record, so a successful read must come
 * just before them. Recording runs as start, points, stop around RecordingTrackId; the ring and
 * trail savers clear their source in memory only after the commit.
 */
#include "userdata/ObjectStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "chart/ChartMouseModes.h"
#include "core/RedrawRequests.h"
#include "core/SetupImage.h"
#include "navinput/ByteOrder.h"
#include "navinput/TargetTable.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectEditing.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

TObjectIdRecord ObjectRecordBuffer;
TObjectPointRecord PointRecordBuffer;
TObjectInfoRecord InfoRecordBuffer;
TObjectIdRecord PickedObjectRecord;

// 0 means that nothing is being recorded; RecordTrackPoint then drops its fix.
int32_t RecordingTrackId = 0;
int32_t RecordedPointCount = 0;
// The number the next recorded point gets, starting at 0. It stops at 65535, while
// RecordedPointCount goes on counting.
int32_t RecordingSequence = 0;
uint8_t TrackSegmentBreak = 0;

namespace {

// The query dialog opens on PickedObjectRecord for the user to name it.
void AskObjectName()
{
    if (EditingHooks.openQueryOnPicked) EditingHooks.openQueryOnPicked();
}

template <size_t N>
bool Transform(int key, std::array<uint8_t, N>& value)
{
    // The library rewrites the key bytes in place into the form the index uses, so a key is
    // transformed once, before its lookup, and built afresh for the next one.
    return CtreeStd().TransformKey(key, value.data(), value.size()) == kIsamOk;
}

// The object id of a point or info record (offset 2 in both).
int32_t IdOf(const std::vector<uint8_t>& fixed)
{
    return byteorder::Get<int32_t>(std::span<const uint8_t>(fixed), 2);
}

// Whether any record of the data file behind `key` (object id, sequence) carries the id.
bool AnyRecordOf(int key, int32_t id)
{
    // Sequence 0 is the lowest key an id can have, so the first record at or after it tells the
    // answer. With records for ids 4 and 7 only, a search for 5 lands on 7 and returns false.
    auto value = ObjectSequenceKey(id, 0);
    if (!Transform(key, value)) return false;
    std::vector<uint8_t> fixed(key == kPointKey ? kObjectPointRecordSize : kObjectInfoFixedSize);
    if (CtreeStd().GetGreaterOrEqual(key, value.data(), value.size(), fixed.data(), fixed.size()) != kIsamOk) return false;
    return IdOf(fixed) == id;
}

// The object's own key is tried first; the point and note files are searched only when it is free.
bool IdTaken(int32_t id)
{
    auto value = ObjectIdKey(id);
    if (Transform(kIdKey, value) && CtreeStd().KeyExists(kIdKey, value.data(), value.size()) != 0) return true;
    // Points or notes without their object (left by a failed save of an older program) must not
    // become the points of a new object.
    return AnyRecordOf(kPointKey, id) || AnyRecordOf(kInfoKey, id);
}

struct TRange {
    int32_t first;
    bool random;
};

// Gives only where the search for a free id begins, not where it ends: a range that is full runs
// on into the numbers of the next one. False for an unknown range.
bool RangeOf(int range, TRange* out)
{
    switch (range) {
    case irOwnTrack: *out = {1001, false}; return true;
    case irRoute: *out = {1, false}; return true;
    case irLine: *out = {10001, false}; return true;
    case irTargetTrack: *out = {9001, false}; return true;
    case irSymbol: *out = {20001, false}; return true;
    case irImported: *out = {100001, true}; return true;
    default: return false;
    }
}

std::minstd_rand& Random()
{
    static std::minstd_rand random(std::random_device{}());
    return random;
}

// Deletes every record of `dataFile` found from (id, 0) on `key` while the id is `id`.
void DeleteRecordsOf(int key, int dataFile, int32_t id, bool variable)
{
    IsamLibrary& isam = CtreeStd();
    auto value = ObjectSequenceKey(id, 0);
    if (!Transform(key, value)) return;
    // For notes the fixed part is enough, since only the id is looked at.
    std::vector<uint8_t> fixed(variable ? kObjectInfoFixedSize : kObjectPointRecordSize);
    int rc = isam.GetGreaterOrEqual(key, value.data(), value.size(), fixed.data(), fixed.size());
    while (rc == kIsamOk) {
        if (IdOf(fixed) != id) break;
        // A failed delete is kept in CtreeLastError but does not end the loop, which goes on to
        // the next key. A later delete overwrites the value, so it tells of the last one only.
        CtreeLastError = static_cast<int16_t>(variable ? isam.DeleteVRecord(dataFile) : isam.DeleteRecord(dataFile));
        rc = isam.GetNext(key, fixed.data(), fixed.size());
    }
}

void EmptyCurrentTrackRing()
{
    for (TCurrentTrackPoint& p : SetupImage.CurrentTrackRing) {
        // A latitude of 0 marks a slot as empty, which SaveCurrentTrack relies on to skip it; the
        // other fields keep their old values.
        p.Latitude = 0.0;
        p.Position.y = 0;
    }
    SetupImage.Params.CurrentTrackNext = 0;
}

int32_t Degrees600k(double degrees)
{
    // Record units are 1/600000 degree, a ten-thousandth of a minute: 52.5 degrees becomes
    // 31500000. Fractions are cut toward zero.
    const double v = std::trunc(degrees * 600000.0);
    // NaN is the one value unequal to itself. It must be turned away here, since neither the clamp
    // nor the conversion to an integer can deal with it.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

int16_t OdometerValue() { return SaturateI16(SetupImage.Params.CurrentTrackDistance); }

}  // namespace

// Tries numbers upward from the start of the range; 0 means no id was found, and callers must
// check for it. The id is not reserved: until something is stored under it, a further call can
// return the same one.
int32_t NewObjectId(int range)
{
    TRange r;
    if (!RangeOf(range, &r)) return 0;
    // One below the start, because the loop adds one before each try. The 64-bit type lets the
    // count pass INT32_MAX and be noticed instead of overflowing.
    int64_t candidate = int64_t{r.first} - 1;
    for (;;) {
        candidate += 1;
        // An imported object advances by 1 to 100 at each try, so its first candidate lies between
        // 100001 and 100100.
        if (r.random) candidate += std::uniform_int_distribution<int>(0, 99)(Random());
        if (candidate > INT32_MAX) return 0;
        if (candidate == kTemporaryRouteId) continue;
        if (!IdTaken(static_cast<int32_t>(candidate))) return static_cast<int32_t>(candidate);
    }
}

// Stores PointRecordBuffer, which the caller must have filled completely. Returns 2 for the
// temporary route, which is never stored, 0 when an existing point was found and rewritten, and 1
// when an add was tried. The 1 does not tell whether that add succeeded; SaveTargetTrack asks
// LastError for it.
uint8_t WritePointRecord()
{
    if (PointRecordBuffer.ObjectId == kTemporaryRouteId) return 2;
    IsamLibrary& isam = CtreeStd();
    const TObjectPointBytes bytes = EncodeObjectPointRecord(PointRecordBuffer);
    // Most points are new: the add itself tells of a stored one (duplicate key), which is then
    // read, to become the current record, and rewritten.
    if (isam.AddRecord(kPointDataFile, bytes.data(), bytes.size()) != kIsamDuplicateKey) return 1;
    auto key = ObjectSequenceKey(PointRecordBuffer.ObjectId, PointRecordBuffer.Sequence);
    TObjectPointBytes scratch{};
    if (Transform(kPointKey, key) &&
        isam.GetEqual(kPointKey, key.data(), key.size(), scratch.data(), scratch.size()) == kIsamOk) {
        isam.RewriteRecord(kPointDataFile, bytes.data(), bytes.size());
        return 0;
    }
    // Deleted meanwhile by another program sharing the file: added after all.
    isam.AddRecord(kPointDataFile, bytes.data(), bytes.size());
    return 1;
}

// The attempts are retries after the first add, so 0 still means one try. The record is changed in
// place: after a retry the caller's copy has the longitude that was stored. Errors other than a
// duplicate key end the loop at once.
int AddObjectRecord(TObjectIdRecord& record, int attempts)
{
    if (record.Id == kTemporaryRouteId) return kIsamBadParameter;
    int rc = kIsamDuplicateKey;
    for (int i = 0; i <= attempts && rc == kIsamDuplicateKey; ++i) {
        if (i > 0) {
            // Another object of the type holds the anchor: one unit of longitude aside. An id
            // taken meanwhile is no reason to move.
            auto id = ObjectIdKey(record.Id);
            if (Transform(kIdKey, id) && CtreeStd().KeyExists(kIdKey, id.data(), id.size()) != 0) break;
            // At the largest longitude another step would overflow, so the duplicate-key result is
            // returned instead.
            if (record.Lon == INT32_MAX) break;
            record.Lon += 1;
        }
        const TObjectIdBytes bytes = EncodeObjectIdRecord(record);
        rc = CtreeStd().AddRecord(kIdDataFile, bytes.data(), bytes.size());
    }
    return rc;
}

// A successful read also makes the record current, which RewriteObjectRecord and DeleteObject
// depend on. Nothing is returned when the key is not found.
std::optional<TObjectIdRecord> ReadObjectRecord(uint16_t type, int32_t id)
{
    auto key = ObjectTypeIdKey(type, id);
    TObjectIdBytes bytes{};
    if (!Transform(kIdTypeKey, key) ||
        CtreeStd().GetEqual(kIdTypeKey, key.data(), key.size(), bytes.data(), bytes.size()) != kIsamOk)
        return std::nullopt;
    return DecodeObjectIdRecord(bytes);
}

// Carries no key of its own to the library: the current record of the object file is replaced.
// Call it right after ReadObjectRecord for the same object, with no other read of that file
// between.
int RewriteObjectRecord(const TObjectIdRecord& record)
{
    const TObjectIdBytes bytes = EncodeObjectIdRecord(record);
    return CtreeStd().RewriteRecord(kIdDataFile, bytes.data(), bytes.size());
}

void DeleteObject(uint16_t type, int32_t id)
{
    TStoreAction action;
    // The delete hits the current record, so type and id are compared once more with what was
    // read.
    if (const auto found = ReadObjectRecord(type, id); found && found->Type == type && found->Id == id)
        CtreeLastError = static_cast<int16_t>(CtreeStd().DeleteRecord(kIdDataFile));
    // Points and notes are keyed by id without a type, so they go even when no object of the given
    // type was found.
    DeleteRecordsOf(kPointKey, kPointDataFile, id, false);
    DeleteRecordsOf(kInfoKey, kInfoDataFile, id, true);
    action.Commit();
}

// Nothing means there is no note; an empty string means the record exists but is too short or its
// text could not be read. Callers can thus tell a missing note from an unreadable one.
std::optional<std::string> ReadObjectNote(int32_t id, uint16_t sequence)
{
    IsamLibrary& isam = CtreeStd();
    auto key = ObjectSequenceKey(id, sequence);
    uint8_t fixed[kObjectInfoFixedSize];
    if (!Transform(kInfoKey, key) || isam.GetEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed) != kIsamOk)
        return std::nullopt;
    const long length = isam.GetVLength(kInfoDataFile);
    if (length < static_cast<long>(kObjectInfoFixedSize)) return std::string();
    // The stored length is limited before the buffer is made, so an overlong record is read only
    // up to the text limit.
    std::vector<uint8_t> bytes(std::min<size_t>(static_cast<size_t>(length), kObjectInfoFixedSize + kObjectInfoTextLimit));
    if (isam.ReadVData(kInfoDataFile, bytes.data(), bytes.size()) != kIsamOk) return std::string();
    return DecodeObjectInfoRecord(bytes).Text;
}

bool HasObjectNote(int32_t id, uint16_t sequence)
{
    auto key = ObjectSequenceKey(id, sequence);
    // Only the index is asked; the note itself is not read.
    return Transform(kInfoKey, key) && CtreeStd().KeyExists(kInfoKey, key.data(), key.size()) != 0;
}

// --- the own track ----------------------------------------------------------------------------------

bool StartTrackRecording(GeoPoint position, uint32_t now)
{
    const int32_t id = NewObjectId(irOwnTrack);
    TObjectIdRecord record;
    record.Type = otTrack;
    record.Id = id;
    // Both ends start at the same position. StopTrackRecording later moves the second one and
    // fills in the length and point count.
    record.Lat = record.Lat2 = MapToRecordUnits(position.y);
    record.Lon = record.Lon2 = MapToRecordUnits(position.x);
    record.Time = now;
    record.Colour = SetupImage.Params.TrackColour;
    if (id == 0 || AddObjectRecord(record) != kIsamOk) {
        RecordingTrackId = 0;
        return false;
    }
    // Set only after the object is stored, so no point is recorded for a track that does not
    // exist.
    RecordingTrackId = id;
    RecordingSequence = 0;
    RecordedPointCount = 0;
    // Must precede the question for a name, since the dialog opens on this record. It includes any
    // step aside made by AddObjectRecord.
    PickedObjectRecord = record;
    // Started from the keyboard at hand (not by its track key), the new track is named at once.
    if (KeyboardInUse && SetupImage.Params.SymbolKind < 100) AskObjectName();
    return true;
}

void RecordTrackPoint(const TTrackFix& fix)
{
    if (RecordingTrackId == 0) return;
    PointRecordBuffer = TObjectPointRecord{};
    PointRecordBuffer.ObjectId = RecordingTrackId;
    // Once the number has reached 65535 it stays there, and WritePointRecord meets a duplicate
    // key: each further fix replaces that last point.
    PointRecordBuffer.Sequence = SaturateU16(RecordingSequence);
    if (RecordingSequence < 65535) ++RecordingSequence;
    PointRecordBuffer.Lat = MapToRecordUnits(fix.Position.y);
    PointRecordBuffer.Lon = MapToRecordUnits(fix.Position.x);
    PointRecordBuffer.Time = fix.Time;
    // Speed and course are kept in tenths, so 6.4 knots is stored as 64; values that do not fit
    // are limited, not wrapped.
    PointRecordBuffer.Words[pwSpeed] = SaturateU16(fix.SogKnots * 10.0);
    PointRecordBuffer.Words[pwCourse] = SaturateU16(fix.CogDegrees * 10.0);
    PointRecordBuffer.Words[pwTemperature] = static_cast<uint16_t>(SaturateI16(fix.WaterTempC * 100.0));
    // Both words get the same tenths of a metre, because DescribeObject takes a positive second
    // word as the sign for tenths.
    PointRecordBuffer.Words[pwDepth] = PointRecordBuffer.Words[pwDepth2] = SaturateU16(fix.DepthMetres * 10.0);
    WritePointRecord();
    if (TrackSegmentBreak && RecordedPointCount == 0) RecordingTrackId = 0;
    ++RecordedPointCount;
}

void StopTrackRecording(GeoPoint position, uint32_t now)
{
    // The record is read again rather than kept from the start, so a name given during the
    // recording survives the rewrite.
    if (auto record = ReadObjectRecord(otTrack, RecordingTrackId); record && RecordingTrackId != 0 && record->Id == RecordingTrackId) {
        record->Lat2 = MapToRecordUnits(position.y);
        record->Lon2 = MapToRecordUnits(position.x);
        record->Time = now;
        record->Colour = SetupImage.Params.TrackColour;
        // Has to be taken before the distance is set to zero below. Those resets run even when the
        // record was not found.
        record->Value = OdometerValue();
        record->PointCount = SaturateU16(RecordedPointCount);
        RewriteObjectRecord(*record);
    }
    EmptyCurrentTrackRing();
    TrackSegmentBreak = 1;
    SetupImage.Params.CurrentTrackDistance = 0.0f;
    RecordedPointCount = 0;
    RecordingTrackId = 0;
}

void StoreRingPoint(int ringIndex, int32_t objectId, uint16_t sequence)
{
    // A slot outside the ring is ignored. Whether the slot is empty is not tested here; that is up
    // to the caller.
    if (ringIndex < 0 || ringIndex >= kCurrentTrackRingSize) return;
    const TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[ringIndex];
    PointRecordBuffer = TObjectPointRecord{};
    PointRecordBuffer.ObjectId = objectId;
    PointRecordBuffer.Sequence = sequence;
    PointRecordBuffer.Lat = Degrees600k(p.Latitude);
    PointRecordBuffer.Lon = Degrees600k(p.Longitude);
    PointRecordBuffer.Time = p.Time;
    // The ring already holds speed, course, temperature and depth in the record's scaled units, so
    // they are copied without a factor.
    PointRecordBuffer.Words[pwSpeed] = p.Sog10;
    PointRecordBuffer.Words[pwCourse] = p.Cog10;
    PointRecordBuffer.Words[pwTemperature] = static_cast<uint16_t>(p.WaterTemp100);
    PointRecordBuffer.Words[pwDepth] = PointRecordBuffer.Words[pwDepth2] = p.Depth10;
    WritePointRecord();
}

bool SaveCurrentTrack(uint32_t now)
{
    TStoreAction action;
    const int32_t id = NewObjectId(irOwnTrack);
    if (id == 0) return false;
    const int32_t next = std::clamp<int32_t>(SetupImage.Params.CurrentTrackNext, 0, kCurrentTrackRingSize - 1);
    // The ring's own count, not RecordedPointCount: a database recording may be counting its points.
    uint16_t written = 0;
    int oldest = -1;
    // Stores the points from oldest to newest. In a full ring with the next slot at 3, the order
    // is slot 3 to the end, then 0 to 2. Before the ring has wrapped, the slots from the next one
    // on are empty and skipped.
    for (int i = next; i < kCurrentTrackRingSize; ++i) {
        if (SetupImage.CurrentTrackRing[i].Latitude == 0.0) continue;
        if (oldest < 0) oldest = i;
        StoreRingPoint(i, id, written++);
    }
    for (int i = 0; i < next; ++i) StoreRingPoint(i, id, written++);
    // Nothing was found behind the next slot, so the ring has not wrapped and its oldest point is
    // in slot 0.
    if (oldest < 0) oldest = 0;
    const TCurrentTrackPoint& newest = SetupImage.CurrentTrackRing[NewestTrackIndex()];
    const TCurrentTrackPoint& first = SetupImage.CurrentTrackRing[oldest];

    TObjectIdRecord record;
    record.Type = otTrack;
    record.Id = id;
    record.PointCount = written;
    // The anchor is the newest point and the second position the oldest, the reverse of a recorded
    // track, whose anchor is its start.
    record.Lat = Degrees600k(newest.Latitude) + (RecordingTrackId != 0 ? 1 : 0);
    record.Lon = Degrees600k(newest.Longitude);
    record.Lat2 = Degrees600k(first.Latitude);
    record.Lon2 = Degrees600k(first.Longitude);
    record.Time = now;
    record.Colour = SetupImage.Params.TrackColour;
    record.Value = OdometerValue();
    if (AddObjectRecord(record) != kIsamOk) {
        // The ring stays for a later attempt; its points go, so that none is left without object.
        DeleteRecordsOf(kPointKey, kPointDataFile, id, false);
        action.Commit();
        return false;
    }
    // The ring is emptied only once the track is on the disk.
    if (!action.Commit()) return false;
    EmptyCurrentTrackRing();
    SetupImage.Params.CurrentTrackDistance = 0.0f;
    RedrawRequest = 1;
    PickedObjectRecord = record;
    if (KeyboardInUse) AskObjectName();
    return true;
}

bool SaveTargetTrack(int targetIndex, uint32_t now)
{
    if (targetIndex < 0 || targetIndex >= kTargetSlotCount) return false;
    TTargetRecord& t = TargetTable[static_cast<size_t>(targetIndex)];
    // Limited to the trail's length so that a wrong count cannot index past the arrays.
    const int count = std::clamp<int>(t.TrailCount, 0, kTrailLength);
    // Free slots and trails of fewer than five points are not saved.
    if (t.TargetId < 0 || count < 5) return false;
    TStoreAction action;
    const int32_t id = NewObjectId(irTargetTrack);
    if (id == 0) return false;

    TObjectIdRecord record;
    record.Type = otTrack;
    record.Id = id;
    record.PointCount = static_cast<uint16_t>(count);
    record.Lat = MapToRecordUnits(t.TrailPos[static_cast<size_t>(count - 1)].y);
    record.Lon = MapToRecordUnits(t.TrailPos[static_cast<size_t>(count - 1)].x);
    record.Lat2 = MapToRecordUnits(t.TrailPos[0].y);
    record.Lon2 = MapToRecordUnits(t.TrailPos[0].x);
    record.Time = now;
    record.Colour = t.Colour;
    // Reads at most the size of the field, so a name that fills it without a terminating zero is
    // handled too. An empty name becomes "ARPA".
    const std::string name(t.Name, strnlen(t.Name, sizeof t.Name));
    SetObjectName(record, name.empty() ? std::string_view("ARPA") : std::string_view(name));
    if (AddObjectRecord(record) != kIsamOk) return false;

    for (int k = 0; k < count; ++k) {
        const auto s = static_cast<size_t>(k);
        PointRecordBuffer = TObjectPointRecord{};
        PointRecordBuffer.ObjectId = id;
        // Target tracks number their points from 1, while own tracks begin at 0, so readers must
        // go by key order and not assume a first number.
        PointRecordBuffer.Sequence = static_cast<uint16_t>(k + 1);
        PointRecordBuffer.Lat = MapToRecordUnits(t.TrailPos[s].y);
        PointRecordBuffer.Lon = MapToRecordUnits(t.TrailPos[s].x);
        PointRecordBuffer.Words[pwSpeed] = static_cast<uint16_t>(t.TrailSpeed[s]);
        PointRecordBuffer.Words[pwCourse] = static_cast<uint16_t>(t.TrailCourse[s]);
        PointRecordBuffer.Time = t.TrailTime[s];
        WritePointRecord();
        if (CtreeStd().LastError() != kIsamOk) {
            // A track without its points is no track: nothing of this save stays.
            DeleteObject(otTrack, id);
            action.Commit();
            return false;
        }
    }
    // The trail restarts only once its track is on the disk (or within the caller's action).
    if (!action.Commit()) return false;
    const auto last = static_cast<size_t>(count - 1);
    // The newest point becomes the first of the next trail, so that consecutive tracks join. With
    // one point left, four more are needed before the trail can be saved again.
    t.TrailPos[0] = t.TrailPos[last];
    t.TrailScreen[0] = t.TrailScreen[last];
    t.TrailCourse[0] = t.TrailCourse[last];
    t.TrailSpeed[0] = t.TrailSpeed[last];
    t.TrailTime[0] = t.TrailTime[last];
    t.TrailCount = 1;
    return true;
}

void SaveAllTargetTracks(uint32_t now)
{
    // The saves below run within this action, so the tracks reach the disk with the commit at the
    // end.
    TStoreAction action;
    for (int slot = 0; slot < kTargetSlotCount; ++slot) {
        if (TargetTable[static_cast<size_t>(slot)].TargetId == -1) continue;
        SaveTargetTrack(slot, now);
        // Comes after the save, which refuses a negative id. The slot is freed whether or not a
        // track was stored, so trails that are too short are dropped.
        TargetTable[static_cast<size_t>(slot)].TargetId = -1;
    }
    action.Commit();
}
