// AIS watch zones: targets entering, leaving and staying inside zones, tested in map units wherever
// the chart is, with the zone's own points only.
#include "userdata/tests/UserDbTestSupport.h"

#include "core/OwnShipPosition.h"
#include "navinput/TargetTable.h"
#include "userdata/AisWatchZones.h"

using namespace userdb_test;

namespace {

struct Entry {
    int slot;
    int event;
    int32_t zone;
    std::string name;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Record units: one minute = 10000; zones near 0 N, 0 E.
class WatchZones : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        for (TTargetRecord& t : TargetTable) {
            t = TTargetRecord{};
            t.TargetId = -1;
        }
        SetupImage.Params.AisRange = 9999;
        OwnShipPos = {0, 0};
        WatchZoneLogWriter = [this](int slot, int event, const TObjectIdRecord& zone) {
            log.push_back({slot, event, zone.Id, ObjectName(ObjectRecordBuffer)});
        };
    }
    void TearDown() override
    {
        WatchZoneLogWriter = nullptr;
        WatchZonePoints.fill({});
        WatchZonePointCount = 0;
        UserDbFolder::TearDown();
    }

    // A line object of colour 7 (or `colour`) through the points (lat, lon in minutes).
    void Zone(int32_t id, const std::vector<std::pair<double, double>>& minutes, uint16_t colour = ocWatchZone,
              const char* name = "Zone", int extraCount = 0)
    {
        TObjectIdRecord r = MakeObject(otLine, id, static_cast<int32_t>(minutes[0].first * 10000),
                                       static_cast<int32_t>(minutes[0].second * 10000), colour, name);
        r.PointCount = static_cast<uint16_t>(minutes.size() + static_cast<size_t>(extraCount));
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        uint16_t s = 1;
        for (const auto& [lat, lon] : minutes)
            AddPoint(id, s++, static_cast<int32_t>(lat * 10000), static_cast<int32_t>(lon * 10000));
    }

    void Target(int slot, double latMinutes, double lonMinutes, uint32_t mmsi = 257000000)
    {
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        t.TargetId = static_cast<int32_t>(mmsi);
        t.AisDynamic.Mmsi = mmsi;
        t.Pos = RecordToMapPoint(static_cast<int32_t>(latMinutes * 10000), static_cast<int32_t>(lonMinutes * 10000));
    }

    std::vector<Entry> log;
};

const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

}  // namespace

TEST_F(WatchZones, ATargetEntersStaysAndLeavesAZone)
{
    Zone(10001, kSquare, ocWatchZone, "Fairway");
    Target(3, -5, 5);
    CheckAisWatchZones();
    EXPECT_TRUE(log.empty()) << "outside";

    Target(3, 5, 5);
    CheckAisWatchZones();
    EXPECT_EQ(log, (std::vector<Entry>{{3, kWatchZoneEnter, 10001, "Fairway"}}));
    EXPECT_EQ(TargetTable[3].WatchZone1, 10001);

    Target(3, 6, 6);
    CheckAisWatchZones();
    EXPECT_EQ(log.size(), 1u) << "staying inside is no entry";

    Target(3, 12, 6);
    CheckAisWatchZones();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (Entry{3, kWatchZoneLeave, 10001, "Fairway"}));
    EXPECT_EQ(TargetTable[3].WatchZone1, 0);
}

TEST_F(WatchZones, ATargetHoldsTwoZonesAndAThirdIsNotEntered)
{
    Zone(10001, kSquare);
    Zone(10002, {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}});
    Zone(10003, {{-2, -2}, {-2, 12}, {12, 12}, {12, -2}});
    Target(0, 5, 5);
    CheckAisWatchZones();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(TargetTable[0].WatchZone1, 10001);
    EXPECT_EQ(TargetTable[0].WatchZone2, 10002);
}

TEST_F(WatchZones, AConcaveZoneCountsOddCrossingsAsInside)
{
    // A U open to the north: the ray north from the left arm's inside crosses three edges.
    Zone(10001, {{0, 0}, {0, 30}, {20, 30}, {20, 20}, {5, 20}, {5, 10}, {20, 10}, {20, 0}});
    Target(1, 3, 15);   // in the bottom of the U
    Target(2, 10, 15);  // in the opening: outside
    Target(4, 10, 5);   // in the left arm
    CheckAisWatchZones();
    EXPECT_EQ(TargetTable[1].WatchZone1, 10001);
    EXPECT_EQ(TargetTable[2].WatchZone1, 0);
    EXPECT_EQ(TargetTable[4].WatchZone1, 10001);
}

TEST_F(WatchZones, OnlyTheFirst50PointsOfAZoneCountAndNeverAnotherObjectsPoints)
{
    // 60 points: the first 50 outline a small square, the rest wander far east.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 50; ++i) points.push_back(i < 13 ? std::pair{0.0, i * 10.0 / 13} : i < 25 ? std::pair{(i - 13) * 10.0 / 12, 10.0} : i < 38 ? std::pair{10.0, 10.0 - (i - 25) * 10.0 / 13} : std::pair{10.0 - (i - 38) * 10.0 / 12, 0.0});
    for (int i = 0; i < 10; ++i) points.push_back({5, 100.0 + i});
    Zone(10001, points);
    // A zone claiming more points than it has: the next object's points are not its own.
    Zone(10002, {{20, 0}, {20, 10}, {30, 10}}, ocWatchZone, "Short", 5);
    Zone(10003, {{30, 10}, {30, 0}, {20, 0}, {25, -50}, {20, 0}}, ocBlue);
    Target(0, 5, 5);
    Target(1, 5, 50);   // inside only if the far points counted
    Target(2, 24, 2);   // inside the short zone only if the next object's points were read
    CheckAisWatchZones();
    EXPECT_EQ(TargetTable[0].WatchZone1, 10001);
    EXPECT_EQ(TargetTable[1].WatchZone1, 0);
    EXPECT_EQ(TargetTable[2].WatchZone1, 0);
}

TEST_F(WatchZones, OnlyZonesInRangeAndTargetsWithAFullMmsiAreTested)
{
    Zone(10001, kSquare);                               // anchor 0 N 0 E
    Zone(10002, {{0, 12}, {0, 22}, {10, 22}, {10, 12}});  // anchor 12 Nm east of the own ship
    Zone(10003, kSquare, ocRed);                        // not a watch zone
    Target(0, 5, 5);
    Target(1, 5, 17);
    Target(2, 5, 6, 99999999);  // a radar or simulated target
    SetupImage.Params.AisRange = 10;
    CheckAisWatchZones();
    EXPECT_EQ(TargetTable[0].WatchZone1, 10001);
    EXPECT_EQ(TargetTable[1].WatchZone1, 0);
    EXPECT_EQ(TargetTable[2].WatchZone1, 0);
    EXPECT_EQ(log.size(), 1u);

    SetupImage.Params.AisRange = 9999;
    CheckAisWatchZones();
    EXPECT_EQ(TargetTable[1].WatchZone1, 10002);
}
