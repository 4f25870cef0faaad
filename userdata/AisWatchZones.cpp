/*
 * Reports AIS targets that enter or leave the watch zones stored among the line objects. Each call
 * of CheckAisWatchZones walks those objects, loads one zone's points at a time into the shared
 * WatchZonePoints and tests the target table against them, so the points have to be read before
 * the test. A target remembers up to two zones it is in; that memory turns repeated checks into
 * single enter and leave events.
 */
#include "userdata/AisWatchZones.h"

#include <algorithm>

#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "navinput/TargetTable.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectStore.h"
#include "userdata/UserDatabase.h"

std::array<ScreenPoint, kWatchZoneMaxPoints> WatchZonePoints;
// Valid entries in WatchZonePoints for the zone last read; the rest of the array may hold an
// earlier zone's points.
int32_t WatchZonePointCount = 0;
std::function<void(int slot, int event, const TObjectIdRecord& zone)> WatchZoneLogWriter;

namespace {

// The smallest number with nine digits; 99999999 and below are passed over, and so is a target
// without an MMSI, which gives 0.
constexpr uint32_t kFullMmsi = 100000000;
constexpr int16_t kAllZones = 9999;

// The zone's points in key order, at most its point count and 50, never past its own records.
int ReadZonePoints(const TObjectIdRecord& zone)
{
    IsamLibrary& isam = CtreeStd();
    const int wanted = std::min<int>(zone.PointCount, kWatchZoneMaxPoints);
    int n = 0;
    auto key = ObjectSequenceKey(zone.Id, 0);
    TObjectPointBytes bytes{};
    if (wanted == 0 || isam.TransformKey(kPointKey, key.data(), key.size()) != kIsamOk) return 0;
    for (int rc = isam.GetGreaterOrEqual(kPointKey, key.data(), key.size(), bytes.data(), bytes.size());
         rc == kIsamOk && n < wanted; rc = isam.GetNext(kPointKey, bytes.data(), bytes.size())) {
        const TObjectPointRecord p = DecodeObjectPointRecord(bytes);
        // The points are sorted by object, so another Id ends this zone.
        if (p.ObjectId != zone.Id) break;
        const GeoPoint m = RecordToMapPoint(p.Lat, p.Lon);
        WatchZonePoints[static_cast<size_t>(n++)] = {m.x, m.y};
    }
    return n;
}

bool InsideZone(const GeoPoint& p, int count)
{
    if (count < 3) return false;
    // Closed: the ray also crosses the edge from the last point back to the first.
    std::array<ScreenPoint, kWatchZoneMaxPoints + 1> ring;
    std::copy_n(WatchZonePoints.begin(), count, ring.begin());
    ring[static_cast<size_t>(count)] = WatchZonePoints[0];
    // An odd number of crossings means inside. Four corners make a ring of five points.
    return PointInPolygon(count + 1, ring.data(), p.x, p.y) % 2 == 1;
}

uint32_t MmsiOf(const TTargetRecord& t)
{
    return t.AisDynamic.Mmsi != 0 ? t.AisDynamic.Mmsi : t.AisStatic.Mmsi;
}

}  // namespace

void WriteWatchZoneEntry(int slot, int event, const TObjectIdRecord& zone)
{
    ObjectRecordBuffer = zone;
    if (WatchZoneLogWriter) WatchZoneLogWriter(slot, event, zone);
}

void CheckAisWatchZones()
{
    IsamLibrary& isam = CtreeStd();
    const int16_t range = SetupImage.Params.AisRange;
    auto key = ObjectTypeIdKey(otLine, 0);
    TObjectIdBytes bytes{};
    if (isam.TransformKey(kIdTypeKey, key.data(), key.size()) != kIsamOk) return;
    for (int rc = isam.GetGreaterOrEqual(kIdTypeKey, key.data(), key.size(), bytes.data(), bytes.size()); rc == kIsamOk;
         rc = isam.GetNext(kIdTypeKey, bytes.data(), bytes.size())) {
        const TObjectIdRecord zone = DecodeObjectIdRecord(bytes);
        if (zone.Type != otLine) break;
        if (zone.Colour != ocWatchZone) continue;
        if (range < kAllZones) {
            const GeoPoint anchor = RecordToMapPoint(zone.Lat, zone.Lon);
            double distance = 0.0;
            InvPosComputation(&anchor, &OwnShipPos, &distance, nullptr, 0);
            // A zone out of range is skipped as a whole, so targets noted in it keep that note and
            // no leave event is written.
            if (range < distance) continue;
        }
        WatchZonePointCount = ReadZonePoints(zone);
        for (int slot = 0; slot < kTargetSlotCount; ++slot) {
            TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
            if (t.TargetId == -1 || MmsiOf(t) < kFullMmsi) continue;
            if (InsideZone(t.Pos, WatchZonePointCount)) {
                // The second test prevents a repeat: with zones 5 and 8 noted, leaving 5 frees
                // WatchZone1, and without the test the next pass would enter 8 again. A third zone
                // at the same time finds no free place and is not reported.
                if (t.WatchZone1 == 0 && t.WatchZone2 != zone.Id) {
                    WriteWatchZoneEntry(slot, kWatchZoneEnter, zone);
                    t.WatchZone1 = zone.Id;
                } else if (t.WatchZone1 != 0 && t.WatchZone1 != zone.Id && t.WatchZone2 == 0) {
                    WriteWatchZoneEntry(slot, kWatchZoneEnter, zone);
                    t.WatchZone2 = zone.Id;
                }
            } else {
                if (t.WatchZone1 == zone.Id) {
                    WriteWatchZoneEntry(slot, kWatchZoneLeave, zone);
                    t.WatchZone1 = 0;
                }
                if (t.WatchZone2 == zone.Id) {
                    WriteWatchZoneEntry(slot, kWatchZoneLeave, zone);
                    t.WatchZone2 = 0;
                }
            }
        }
    }
}
