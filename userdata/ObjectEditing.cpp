/*
 * Creates, changes and splits chart objects in an indexed record store, and keeps the route held
 * in WaypointTable in step with it. An object is one id record plus, for routes, lines and tracks,
 * point records keyed by object id and sequence; notes hang on the same pair and have to follow
 * when points are renumbered. The store works on a current record: a lookup by key selects it, and
 * the following rewrite or delete acts on it. Renumbering runs inside a TStoreAction that rolls
 * back unless committed; notes and table are changed only after that commit.
 */
#include "userdata/ObjectEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "chart/ChartMouseModes.h"
#include "core/ProgramClock.h"
#include "core/SetupImage.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

// Each callback is tested before it is called in the functions below, so one left unset just means
// that no query opens or hides.
TEditingHooks EditingHooks;

namespace {

// Sequences are 16 bits wide in the key and in the record. Bounds are checked against this before
// a cast, since 65536 would wrap to 0 and name a different point.
constexpr uint16_t kLastSequence = 0xFFFF;

// Converts the key in place into the form the index compares, so a key goes through here once,
// before its lookup.
template <size_t N>
bool Transform(int key, std::array<uint8_t, N>& value)
{
    return CtreeStd().TransformKey(key, value.data(), value.size()) == kIsamOk;
}

int32_t RecordUnits(int32_t mapUnits) { return MapToRecordUnits(mapUnits); }

// Makes point (id, sequence) the current record of the point file.
int ReadPoint(int32_t id, uint16_t sequence, TObjectPointRecord* out)
{
    auto key = ObjectSequenceKey(id, sequence);
    TObjectPointBytes bytes{};
    if (!Transform(kPointKey, key)) return kIsamBadParameter;
    const int rc = CtreeStd().GetEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size());
    // A null out is for callers that only want the record made current before a rewrite or delete.
    if (rc == kIsamOk && out) *out = DecodeObjectPointRecord(bytes);
    return rc;
}

// Adds without looking for a stored point first, so the caller must pick a sequence that is free;
// StorePoint is the variant that checks.
int AddPoint(const TObjectPointRecord& p)
{
    const TObjectPointBytes bytes = EncodeObjectPointRecord(p);
    return CtreeStd().AddRecord(kPointDataFile, bytes.data(), bytes.size());
}

// Rewrites point (id, from) as `p` (which may carry a new sequence).
int RewritePoint(int32_t id, uint16_t from, const TObjectPointRecord& p)
{
    // RewriteRecord takes no key and replaces the current record, so the point has to be found
    // under its old sequence first, even when p carries a new one.
    if (int rc = ReadPoint(id, from, nullptr); rc != kIsamOk) return rc;
    const TObjectPointBytes bytes = EncodeObjectPointRecord(p);
    return CtreeStd().RewriteRecord(kPointDataFile, bytes.data(), bytes.size());
}

// Stores a point as WritePointRecord does (rewrite when stored, else add), with the library's result.
int StorePoint(const TObjectPointRecord& p)
{
    if (ReadPoint(p.ObjectId, p.Sequence, nullptr) == kIsamOk) {
        const TObjectPointBytes bytes = EncodeObjectPointRecord(p);
        return CtreeStd().RewriteRecord(kPointDataFile, bytes.data(), bytes.size());
    }
    return AddPoint(p);
}

std::optional<TObjectIdRecord> ReadById(int32_t id)
{
    auto key = ObjectIdKey(id);
    TObjectIdBytes bytes{};
    if (!Transform(kIdKey, key) ||
        CtreeStd().GetEqual(kIdKey, key.data(), key.size(), bytes.data(), bytes.size()) != kIsamOk)
        return std::nullopt;
    return DecodeObjectIdRecord(bytes);
}

// Gives the notes of the listed points new sequences, in the order listed; one transaction.
void MoveNotes(int32_t id, const std::vector<std::pair<uint16_t, int32_t>>& moves)
{
    if (moves.empty()) return;
    TStoreAction notes;
    // The order of the list matters, because a note must move into a place that is already free.
    // Deleting point 3 of 5 gives (3,-1), (4,3), (5,4): the first note goes, then each later one
    // takes the place just vacated.
    for (const auto& [from, to] : moves) {
        // A point without a note is normal and does not stop the others.
        const int rc = MovePointInfo(id, from, to);
        if (rc != kIsamOk && rc != kIsamNoRecord) return;  // rolled back: the notes stay as they were
    }
    notes.Commit();
}

// Saturates instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
uint16_t WordOf(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// Sequences of the points of `id` that the route in memory holds point for point.
void ShiftTableSequences(int32_t id, int32_t above, int delta, int skipSlot)
{
    for (int32_t i = 0; i < WaypointCount && i < kWaypointTableSize; ++i) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        // Compares stored numbers, not slots, so it works for a table in either direction.
        // skipSlot leaves out a slot just inserted, whose number the caller sets itself; -1 leaves
        // out none.
        if (i != skipSlot && w.ObjectId == id && w.PointSequence > above)
            w.PointSequence = static_cast<int16_t>(w.PointSequence + delta);
    }
}

bool EditingRoute() { return LineMode != 3; }

}  // namespace

std::vector<TObjectPointRecord> ReadObjectPoints(int32_t id)
{
    // The walk starts at sequence 0 and follows the key, so the result ascends by sequence and
    // keeps gaps in the numbering. It moves the current record of the point file, so a later
    // rewrite or delete needs its own lookup.
    std::vector<TObjectPointRecord> points;
    IsamLibrary& isam = CtreeStd();
    auto key = ObjectSequenceKey(id, 0);
    TObjectPointBytes bytes{};
    if (!Transform(kPointKey, key)) return points;
    for (int rc = isam.GetGreaterOrEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size()); rc == kIsamOk;
         rc = isam.GetNext(kPointKey, bytes.data(), bytes.size())) {
        const TObjectPointRecord p = DecodeObjectPointRecord(bytes);
        // The index runs on into the next object's points, so the id marks the end.
        if (p.ObjectId != id) break;
        points.push_back(p);
    }
    return points;
}

// The index is a zero-based place in key order, not a sequence: with points numbered 1, 2 and 5,
// index 2 gives point 5.
std::optional<TObjectPointRecord> ObjectPointAt(int32_t id, int32_t index)
{
    if (index < 0) return std::nullopt;
    const std::vector<TObjectPointRecord> points = ReadObjectPoints(id);
    if (static_cast<size_t>(index) >= points.size()) return std::nullopt;
    return points[static_cast<size_t>(index)];
}

// Stores the point numbered DrawPointCount, which the caller must have set beforehand. Count 1
// creates the object record first and puts its id in RouteId or LineId; later calls append to the
// object named there, so that id must stay unchanged while drawing goes on.
bool AddObjectPoint(int type, const TChartPlace& at, uint32_t now)
{
    // A search pattern arrives as kSearchPatternType plus the plain type; it is stored as that
    // plain route or line and differs only in its name.
    const bool pattern = type > kSearchPatternType;
    const int s = pattern ? type - kSearchPatternType : type;
    if (s != otRoute && s != otLine) return false;
    if (DrawPointCount < 1 || DrawPointCount > kLastSequence) return false;
    if (s == otRoute && DrawPointCount > kMaxRoutePoints) return false;
    const auto& params = SetupImage.Params;

    if (DrawPointCount == 1) {
        const int32_t id = NewObjectId(s == otRoute ? irRoute : irLine);
        if (id == 0) return false;
        TObjectIdRecord record;
        record.Type = static_cast<uint16_t>(s);
        record.Id = id;
        record.Lat = RecordUnits(at.geo.y);
        record.Lon = RecordUnits(at.geo.x);
        record.Time = now;
        // A colour outside the tool's six would store a broken (colourless) object.
        const bool lineColourValid = params.LineColour >= ocRed && params.LineColour <= ocBlack;
        record.Colour = s == otRoute || !lineColourValid ? uint16_t{ocBlue} : uint16_t{params.LineColour};
        if (pattern) SetObjectName(record, "S.A.R.");
        if (AddObjectRecord(record) != kIsamOk) return false;
        (s == otRoute ? RouteId : LineId) = id;
        if (KeyboardInUse && RouteId != kTemporaryRouteId) {
            PickedObjectRecord = record;
            if (EditingHooks.openQueryOnPicked) EditingHooks.openQueryOnPicked();
        }
    } else if (EditingHooks.hideQuery) {
        EditingHooks.hideQuery();
    }

    const int32_t id = s == otRoute ? RouteId : LineId;
    if (id == 0 || id == kTemporaryRouteId) return false;
    TObjectPointRecord p;
    p.ObjectId = id;
    p.Sequence = static_cast<uint16_t>(DrawPointCount);
    p.Lat = RecordUnits(at.geo.y);
    p.Lon = RecordUnits(at.geo.x);
    p.Time = now;
    // Point 1 takes the check bits of slot 0, and so on; points beyond the table keep the word's
    // default. A polygon is recognisable by the area mark on its points.
    if (LineMode == 2 && s == otLine) {
        const int32_t slot = DrawPointCount - 1;
        if (slot < kWaypointTableSize) p.Words[pwDepth2] = WaypointTable[static_cast<size_t>(slot)].CheckBits;
        p.Words[pwDefaultSpeed] = params.LineShape == lsPolygon ? kAreaMark : 0;
    }
    // The settings for the whole route travel in its first point only.
    if (s == otRoute && DrawPointCount == 1) {
        p.Words[pwDepth] = WordOf(params.RouteTurn);
        p.Words[pwDefaultLane] = WordOf(params.RouteIndex);
        p.Words[pwDefaultSpeed] = WordOf(params.RouteSpeed);
        p.Words[pwCourse] = static_cast<uint16_t>(params.SafetyDepth);
    }
    PointRecordBuffer = p;
    // StorePoint rather than AddPoint, so that a sequence already stored is replaced instead of
    // being added a second time.
    if (StorePoint(p) != kIsamOk) return false;

    // The table follows only once the store has taken the point. Slots count from 0 and sequences
    // from 1, so point 3 lands in slot 2.
    if (s == otRoute) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(DrawPointCount - 1)];
        w.Pos = at.geo;
        w.Screen = at.screen;
        w.ObjectId = id;
        w.PointSequence = static_cast<int16_t>(DrawPointCount);
        WaypointCount = DrawPointCount;
    }
    return true;
}

int32_t EditedObjectId() { return LineMode == 3 ? LineId : RouteId; }

// Moves the note of one point to another sequence, or deletes it when newSequence is -1. The
// result is the library's own code, which lets MoveNotes tell a missing note from a real failure.
int MovePointInfo(int32_t id, int32_t sequence, int32_t newSequence)
{
    IsamLibrary& isam = CtreeStd();
    if (sequence < 0 || sequence > kLastSequence || newSequence < -1 || newSequence > kLastSequence)
        return kIsamBadParameter;
    auto key = ObjectSequenceKey(id, static_cast<uint16_t>(sequence));
    uint8_t fixed[kObjectInfoFixedSize];
    if (!Transform(kInfoKey, key)) return kIsamBadParameter;
    // Reads just the fixed part, which is enough to make the note current; the length query, full
    // read, rewrite and delete below all act on that record.
    if (int rc = isam.GetEqual(kInfoKey, key.data(), key.size(), fixed, sizeof fixed); rc != kIsamOk) return rc;
    if (newSequence == -1) return isam.DeleteVRecord(kInfoDataFile);
    const long length = isam.GetVLength(kInfoDataFile);
    // A record shorter than its fixed part cannot be decoded; the library's error is passed on, or
    // a read error if it reports none.
    if (length < static_cast<long>(kObjectInfoFixedSize)) return isam.LastError() ? isam.LastError() : kIsamReadError;
    std::vector<uint8_t> bytes(std::min<size_t>(static_cast<size_t>(length), kObjectInfoFixedSize + kObjectInfoTextLimit));
    if (int rc = isam.ReadVData(kInfoDataFile, bytes.data(), bytes.size()); rc != kIsamOk) return rc;
    TObjectInfoRecord note = DecodeObjectInfoRecord(bytes);
    note.Sequence = static_cast<uint16_t>(newSequence);
    const std::vector<uint8_t> out = EncodeObjectInfoRecord(note);
    return isam.RewriteVRecord(kInfoDataFile, out.data(), out.size());
}

// Turns the 1-based place n in the table into a stored sequence, preferring the number kept in the
// slot and computing one only when the slot has none for the current route.
int32_t StoredSequenceOfWaypoint(int32_t n)
{
    // A waypoint loaded from the store knows its point's number, also where the numbers have a gap.
    if (n >= 1 && n <= std::min(WaypointCount, kWaypointTableSize)) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(n - 1)];
        if (w.ObjectId == RouteId && w.PointSequence > 0) return w.PointSequence;
    }
    // With RouteDirection 0 the table runs against the stored order: of 5 waypoints, the second is
    // stored point 4. Otherwise both counts agree.
    return RouteDirection == 0 ? WaypointCount - n + 1 : n;
}

// Turns the n-th point in key order into its stored number, and 0 for n below 1, so that an insert
// after 0 lands before the first point.
int32_t StoredSequenceOfPoint(int32_t id, int32_t n)
{
    if (n < 1) return 0;
    const std::vector<TObjectPointRecord> points = ReadObjectPoints(id);
    const auto count = static_cast<int32_t>(points.size());
    if (n <= count) return points[static_cast<size_t>(n - 1)].Sequence;
    // Past the end the count goes on from the last number: with points 1, 2 and 5, n = 4 gives 6.
    return (points.empty() ? 0 : points.back().Sequence) + n - count;
}

// Deletes point n, or inserts a point after it, for the object being edited. A temporary route
// changes in the table only; for others the store is changed and committed first, then the notes,
// and the table last if the route is in editing mode.
bool DeleteObjectPoint(int32_t n, bool insert, const TChartPlace& at)
{
    const int32_t id = EditedObjectId();
    const bool route = EditingRoute();
    const bool routeEdited = route && RouteMode == kRouteModeEditing;
    // Zero passes here because an insert may go before the first point; the deletion below refuses
    // it.
    if (id == 0 || n < 0 || n > kLastSequence) return false;

    if (id == kTemporaryRouteId) {
        // A route received from outside is never stored: only the table changes.
        if (!routeEdited) return false;
        if (insert) {
            // Slot n lies directly after waypoint n, which sits in slot n - 1 and hands its speed,
            // lane and screen place to the new one.
            if (n < 1 || n > WaypointCount || !InsertWaypointSlot(n)) return false;
            TWaypoint& w = WaypointTable[static_cast<size_t>(n)];
            const TWaypoint& before = WaypointTable[static_cast<size_t>(n - 1)];
            w.Screen = before.Screen;
            w.Speed = before.Speed;
            w.Lane = before.Lane;
            w.Pos = at.geo;
        } else if (n < 1 || !RemoveWaypointSlot(n - 1)) {
            return false;
        }
        ComputeRouteLegs();
        return true;
    }

    // The points are copied out first, because the loops below change keys and walking the index
    // meanwhile would meet moved records.
    const std::vector<TObjectPointRecord> points = ReadObjectPoints(id);
    if (!insert) {
        if (n < 1) return false;
        // What n counts depends on the mode: table slots while a route is edited, places from the
        // end for a reversed route, the sequence itself for a forward one, and key order for a
        // line.
        const int32_t stored = routeEdited                    ? StoredSequenceOfWaypoint(n)
                               : route && RouteDirection == 0 ? WaypointCount - n + 1
                               : route                        ? n
                                                              : StoredSequenceOfPoint(id, n);
        if (stored < 1 || stored > kLastSequence) return false;
        const auto sequence = static_cast<uint16_t>(stored);
        if (ReadPoint(id, sequence, nullptr) != kIsamOk) return false;

        std::vector<std::pair<uint16_t, int32_t>> noteMoves{{sequence, -1}};
        {
            // The block ends this action before MoveNotes starts its own, so notes move only after
            // the points are committed.
            TStoreAction work;
            // Looked up again because DeleteRecord removes whichever record is current.
            if (ReadPoint(id, sequence, nullptr) != kIsamOk || CtreeStd().DeleteRecord(kPointDataFile) != kIsamOk)
                return false;
            // Ascending order keeps each target free: after deleting 3 from 1 to 5, point 4
            // becomes 3, then 5 becomes 4. Gaps are kept: deleting 2 from 1, 2, 5, 6 leaves 1, 4,
            // 5.
            for (const TObjectPointRecord& p : points) {
                if (p.Sequence <= sequence) continue;
                TObjectPointRecord moved = p;
                moved.Sequence = static_cast<uint16_t>(p.Sequence - 1);
                if (RewritePoint(id, p.Sequence, moved) != kIsamOk) return false;
                noteMoves.emplace_back(p.Sequence, p.Sequence - 1);
            }
            if (!work.Commit()) return false;
        }
        MoveNotes(id, noteMoves);

        if (routeEdited && n <= WaypointCount) {
            RemoveWaypointSlot(n - 1);
            ShiftTableSequences(id, sequence, -1, -1);
            ComputeRouteLegs();
        }
        return true;
    }

    // Insert after stored point n: later points move up, from the last one down, so no key meets
    // another; the new point goes in last.
    if (!points.empty() && points.back().Sequence == kLastSequence) return false;
    int32_t slot = -1;
    if (routeEdited) {
        if (WaypointCount >= kMaxRoutePoints || n > WaypointCount) return false;
        // In a reversed table the new point must come before stored point n. With 5 waypoints and
        // n = 2, stored point 2 sits in slot 3; inserting at slot 3 pushes it to 4 and puts the
        // new point between stored points 3 and 2. Forward, slot 2 follows point 2 in slot 1.
        slot = RouteDirection == 0 ? WaypointCount - n : n;
        if (slot < 0 || slot > WaypointCount) return false;
    }
    // The hit test counts points in key order, which differ from their numbers across a gap.
    const int32_t after = StoredSequenceOfPoint(id, n);
    if (after >= kLastSequence) return false;
    std::vector<std::pair<uint16_t, int32_t>> noteMoves;
    {
        TStoreAction work;
        // For an insert after 2 in 1 to 4, point 4 becomes 5 and 3 becomes 4, which frees 3 for
        // the new point. The notes are listed in the same descending order for the same reason.
        for (auto p = points.rbegin(); p != points.rend(); ++p) {
            if (p->Sequence <= after) break;
            TObjectPointRecord moved = *p;
            moved.Sequence = static_cast<uint16_t>(p->Sequence + 1);
            if (RewritePoint(id, p->Sequence, moved) != kIsamOk) return false;
            noteMoves.emplace_back(p->Sequence, p->Sequence + 1);
        }
        TObjectPointRecord added;
        added.ObjectId = id;
        added.Sequence = static_cast<uint16_t>(after + 1);
        added.Lat = RecordUnits(at.geo.y);
        added.Lon = RecordUnits(at.geo.x);
        added.Time = static_cast<uint32_t>(NowSeconds);
        if (AddPoint(added) != kIsamOk || !work.Commit()) return false;
        PointRecordBuffer = added;
    }
    MoveNotes(id, noteMoves);

    if (routeEdited && InsertWaypointSlot(slot)) {
        // The new slot is skipped because it receives its number, after + 1, further down.
        ShiftTableSequences(id, after, +1, slot);
        TWaypoint& w = WaypointTable[static_cast<size_t>(slot)];
        // Slot 0 has no predecessor to inherit from.
        if (slot > 0) {
            const TWaypoint& before = WaypointTable[static_cast<size_t>(slot - 1)];
            w.Screen = before.Screen;
            w.Speed = before.Speed;
            w.Lane = before.Lane;
        }
        w.Pos = at.geo;
        w.ObjectId = id;
        w.PointSequence = static_cast<int16_t>(after + 1);
        w.Direction = RouteDirection;
        ComputeRouteLegs();
    }
    return true;
}

// Stores a symbol object for a key press or a given symbol code; the key decides the symbol and,
// for some keys, the colour and name. The result is the library's code.
int AddEventMark(const TEventMark& mark, uint32_t now)
{
    const int32_t id = NewObjectId(irSymbol);
    // The caller expects a library code, so a missing id is reported as a bad parameter.
    if (id == 0) return kIsamBadParameter;
    TObjectIdRecord record;
    record.Type = otSymbol;
    record.Id = id;
    // The anchor only: a symbol's depth value reads in tenths of a metre while its second position
    // is not its anchor (hundredths when it is).
    record.Lat = RecordUnits(mark.at.y);
    record.Lon = RecordUnits(mark.at.x);
    record.Time = now;
    int colour = mark.colour;
    char depthName[32];
    std::snprintf(depthName, sizeof depthName, "@%.1f", mark.ownDepthMetres);
    int code = mark.keyCode;
    // Listed key codes are translated; one that is not listed passes through unchanged as the
    // symbol code itself.
    switch (mark.keyCode) {
    case 120: code = 1; break;
    case 121: code = 3; break;
    case 122: code = 8; break;
    case 123:
        code = 10;
        colour = ocRed;
        SetObjectName(record, "M.O.B.");
        break;
    case 116:
        code = 0;
        colour = ocBlack;
        SetObjectName(record, depthName);
        break;
    case 81:
        code = 0;
        SetObjectName(record, depthName);
        break;
    case 117: code = 15; break;
    case 118: code = 16; break;
    case 999: code = SetupImage.Params.SymbolKind; break;
    default: break;
    }
    // Codes outside the symbol strip would draw nothing and could not be picked again.
    if (code < 0 || code >= kSymbolCodeCount) code = 0;
    if (colour < ocRed || colour > ocBlack) colour = ocBlack;
    record.Colour = static_cast<uint16_t>(colour);
    // Depth is kept in tenths of a metre, so 12.5 m is stored as 125; values beyond 16 bits
    // saturate.
    record.Value = SaturateI16(mark.ownDepthMetres * 10.0);
    // For a symbol, PointCount holds the symbol code, as in MoveStoredSymbol.
    record.PointCount = static_cast<uint16_t>(code);
    const TObjectIdBytes bytes = EncodeObjectIdRecord(record);
    const int rc = CtreeStd().AddRecord(kIdDataFile, bytes.data(), bytes.size());
    // The comparison holds when the key code went through as the symbol code: 120 turned into 1
    // and asks nothing, while an unlisted code inside the strip stays equal and may open the
    // query.
    if (rc == kIsamOk && KeyboardInUse && mark.keyCode == code && mark.askName) {
        PickedObjectRecord = record;
        if (EditingHooks.openQueryOnPicked) EditingHooks.openQueryOnPicked();
    }
    return rc;
}

// Cuts the picked object at the point QueryWaypointIndex and returns the id of the new part, or 0.
// Cutting 1 to 5 at point 3 stores 3, 4, 5 as points 1 to 3 of the new object, while the old one
// keeps 1, 2, 3.
int32_t SplitObject(uint32_t now)
{
    const int32_t id = PickedObjectRecord.Id;
    const auto object = ReadById(id);
    if (!object) return 0;
    const auto picked = ObjectPointAt(id, QueryWaypointIndex);
    if (!picked) return 0;
    const TObjectPointRecord cut = *picked;
    const uint16_t cutSequence = cut.Sequence;

    const std::vector<TObjectPointRecord> points = ReadObjectPoints(id);
    std::vector<TObjectPointRecord> moving;
    for (const TObjectPointRecord& p : points)
        if (p.Sequence >= cutSequence) moving.push_back(p);
    // The new part is numbered from 1 in 16 bits, so it can hold no more points than that.
    if (moving.size() > kLastSequence) return 0;

    // The new track, its points and the old track's end: stored together or not at all.
    TStoreAction work;
    const int32_t newId = NewObjectId(irOwnTrack);
    if (newId == 0) return 0;
    // The copy carries over type, colour and the other fields; those set below are the ones that
    // differ.
    TObjectIdRecord part = *object;
    part.Id = newId;
    part.Lat = part.Lat2 = cut.Lat;
    part.Lon = part.Lon2 = cut.Lon;
    part.Value = 0;
    part.PointCount = 0;
    part.Time = now;
    if (AddObjectRecord(part) != kIsamOk) return 0;

    bool moved = true;
    for (size_t i = 0; i < moving.size() && moved; ++i) {
        TObjectPointRecord p = moving[i];
        p.ObjectId = newId;
        p.Sequence = static_cast<uint16_t>(i + 1);
        moved = AddPoint(p) == kIsamOk;
    }
    // The cut point stays in the old track as well, so that both parts are drawn whole and meet
    // there; a cut at the first point moves every point, a lone point would draw nothing.
    const bool keepCut = moving.size() < points.size();
    // Starting at 1 spares the cut point itself. Each delete needs its own lookup to make the
    // right record current.
    for (size_t i = keepCut ? 1 : 0; i < moving.size() && moved; ++i)
        moved = ReadPoint(id, moving[i].Sequence, nullptr) == kIsamOk && CtreeStd().DeleteRecord(kPointDataFile) == kIsamOk;
    if (!moved) return 0;  // rolled back: the old track keeps every point, the new one goes

    // The old track now ends where the new one begins.
    if (auto old = ReadById(id)) {
        old->Lat2 = cut.Lat;
        old->Lon2 = cut.Lon;
        old->Value = 0;
        old->PointCount = 0;
        RewriteObjectRecord(*old);
    }
    return work.Commit() ? newId : 0;
}

// Closes gaps so that the points count up from 1, and returns the first number newly given out.
// Points 1, 2, 5, 7 become 1, 2, 3, 4 and the result is 3. Zero means nothing changed, there is no
// point 1, or the store failed.
int RenumberObjectPoints(int32_t id)
{
    if (ReadPoint(id, 1, nullptr) != kIsamOk) return 0;
    const std::vector<TObjectPointRecord> points = ReadObjectPoints(id);
    int first = 0;
    std::vector<std::pair<uint16_t, int32_t>> noteMoves;
    {
        TStoreAction work;
        // Going upwards moves each point down into a place already vacated or never used; the
        // bound keeps place within 16 bits.
        for (size_t i = 0; i < points.size() && i < kLastSequence; ++i) {
            const auto place = static_cast<uint16_t>(i + 1);
            if (points[i].Sequence == place) continue;
            TObjectPointRecord p = points[i];
            p.Sequence = place;
            if (RewritePoint(id, points[i].Sequence, p) != kIsamOk) return 0;
            noteMoves.emplace_back(points[i].Sequence, place);
            if (first == 0) first = place;
        }
        if (!work.Commit()) return 0;
    }
    MoveNotes(id, noteMoves);
    return first;
}

bool StoreMovedPoint(int32_t id, int32_t sequence, GeoPoint geo, std::optional<uint8_t> flagByte)
{
    if (sequence < 1 || sequence > kLastSequence) return false;
    TObjectPointRecord p;
    // Reads the whole point and makes it current, so the rewrite below keeps its time, sequence
    // and remaining words.
    if (ReadPoint(id, static_cast<uint16_t>(sequence), &p) != kIsamOk) return false;
    p.Lat = RecordUnits(geo.y);
    p.Lon = RecordUnits(geo.x);
    // Only the low byte is replaced: 0x1234 with flag 0x56 becomes 0x1256.
    if (flagByte) p.Words[pwDepth2] = static_cast<uint16_t>((p.Words[pwDepth2] & 0xFF00) | *flagByte);
    const TObjectPointBytes bytes = EncodeObjectPointRecord(p);
    return CtreeStd().RewriteRecord(kPointDataFile, bytes.data(), bytes.size()) == kIsamOk;
}

bool MoveStoredSymbol(int32_t id, GeoPoint geo, uint16_t colour, uint16_t symbolCode, uint32_t now)
{
    auto record = ReadById(id);
    if (!record) return false;
    const int32_t lat = RecordUnits(geo.y), lon = RecordUnits(geo.x);
    if (record->Type == otSymbol) {
        // A second position equal to the anchor moves with it, so that the depth value keeps its unit.
        if (record->Lat2 == record->Lat && record->Lon2 == record->Lon) {
            record->Lat2 = lat;
            record->Lon2 = lon;
        }
        // Set after the comparison above, which needs the old anchor.
        record->Lat = lat;
        record->Lon = lon;
        record->PointCount = symbolCode;
    } else {
        // A circle or rectangle moves as a whole: its second position keeps its offset.
        record->Lat2 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{record->Lat2} + lat - record->Lat, INT32_MIN, INT32_MAX));
        record->Lon2 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{record->Lon2} + lon - record->Lon, INT32_MIN, INT32_MAX));
        // The anchor changes last, because the offset is taken from its old value: with Lat 100
        // and Lat2 160, a move to 300 gives Lat2 360. The sums run in 64 bits and are clamped so
        // they cannot overflow.
        record->Lat = lat;
        record->Lon = lon;
    }
    // An invalid colour leaves the stored one as it is.
    if (colour >= ocRed && colour <= ocBlack) record->Colour = colour;
    record->Time = now;
    return RewriteObjectRecord(*record) == kIsamOk;
}

// A circle or rectangle is a single id record with two positions and has no point records. Returns
// the new id, or 0 for another shape or a failed store.
int32_t AddShapeObject(int shape, GeoPoint first, GeoPoint second, uint16_t colour, uint32_t now)
{
    if (shape != lsCircle && shape != lsRoundRect) return 0;
    const int32_t id = NewObjectId(irLine);
    if (id == 0) return 0;
    TObjectIdRecord record;
    record.Type = static_cast<uint16_t>(shape + 4);
    record.Id = id;
    record.Lat = RecordUnits(first.y);
    record.Lon = RecordUnits(first.x);
    record.Lat2 = RecordUnits(second.y);
    record.Lon2 = RecordUnits(second.x);
    record.Time = now;
    record.Colour = static_cast<uint16_t>(colour >= ocRed && colour <= ocBlack ? colour : uint16_t{ocBlue});
    const TObjectIdBytes bytes = EncodeObjectIdRecord(record);
    return CtreeStd().AddRecord(kIdDataFile, bytes.data(), bytes.size()) == kIsamOk ? id : 0;
}

// Stores the route in memory as a new ROUTE and makes the table refer to it; returns the id, or 0
// with the table untouched.
int32_t CopyRouteFromTable(uint32_t now)
{
    // The own position put before a received route is where the ship was, no point of the route.
    const int32_t first = OwnPositionInserted != 0 ? 1 : 0;
    const int32_t count = std::min<int32_t>(WaypointCount, kWaypointTableSize);
    if (count - first < 1) return 0;
    TStoreAction work;  // the route with all its points, or nothing
    const int32_t id = NewObjectId(irRoute);
    if (id == 0) return 0;
    TObjectIdRecord record;
    record.Type = otRoute;
    record.Id = id;
    record.Lat = RecordUnits(WaypointTable[static_cast<size_t>(first)].Pos.y);
    record.Lon = RecordUnits(WaypointTable[static_cast<size_t>(first)].Pos.x);
    record.Time = now;
    record.Colour = ocBlue;
    if (AddObjectRecord(record) != kIsamOk) return 0;
    bool stored = true;
    for (int32_t i = first; i < count && stored; ++i) {
        TObjectPointRecord p;
        p.ObjectId = id;
        // Numbering starts at 1 even when slot 0 is left out: with an own position inserted, 4
        // waypoints give points 1 to 3, taken from slots 1 to 3.
        p.Sequence = static_cast<uint16_t>(i - first + 1);
        p.Lat = RecordUnits(WaypointTable[static_cast<size_t>(i)].Pos.y);
        p.Lon = RecordUnits(WaypointTable[static_cast<size_t>(i)].Pos.x);
        p.Time = now;
        stored = AddPoint(p) == kIsamOk;
    }
    if (!stored || !work.Commit()) return 0;
    // The route in memory is the copy from now on, stored in sailing order: a later change reaches
    // the copy's point the user clicked.
    for (int32_t i = first; i < count; ++i) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        w.ObjectId = id;
        w.PointSequence = static_cast<int16_t>(i - first + 1);
        w.Direction = 1;
    }
    // RouteId has to match the ObjectId written into the slots, since StoredSequenceOfWaypoint
    // uses a slot's number only then.
    RouteId = id;
    RouteDirection = 1;
    if (KeyboardInUse) {
        PickedObjectRecord = record;
        if (EditingHooks.openQueryOnPicked) EditingHooks.openQueryOnPicked();
    }
    return id;
}

// True means the route had fewer than two points and its deletion was requested; false covers a
// kept route as well as an id that names no stored one.
bool FinishStoredRoute(int32_t id, int32_t points)
{
    if (id == 0 || id == kTemporaryRouteId) return false;
    if (points < 2) {
        DeleteObject(otRoute, id);
        return true;
    }
    if (auto record = ReadObjectRecord(otRoute, id)) {
        record->Value = 0;
        RewriteObjectRecord(*record);
    }
    return false;
}

bool FinishStoredLine(int32_t id, int32_t points, bool edited, uint16_t colour)
{
    if (id == 0) return false;
    // A newly drawn line is removed when it has a single point; an edited one is kept whatever its
    // count and takes the colour instead.
    if (!edited) {
        if (points == 1) {
            DeleteObject(otLine, id);
            return true;
        }
        return false;
    }
    if (auto record = ReadObjectRecord(otLine, id)) {
        // Colours from ocWatchZone upwards stay as stored, and a new colour outside the tool's
        // range is ignored.
        if (record->Colour < ocWatchZone && colour >= ocRed && colour <= ocBlack) record->Colour = colour;
        record->Value = 0;
        RewriteObjectRecord(*record);
    }
    return false;
}

bool RecolourObject(uint16_t type, int32_t id, uint16_t colour)
{
    auto record = ReadObjectRecord(type, id);
    if (!record || colour < ocRed || colour > ocBlack) return false;
    record->Colour = colour;
    return RewriteObjectRecord(*record) == kIsamOk;
}
