// Store operations: ids, points in key order, the own track recorded and closed, the current-track
// ring and target trails saved as tracks, and deleting an object with everything that belongs to it.
#include "userdata/tests/UserDbTestSupport.h"

#include "navinput/TargetTable.h"
#include "userdata/WaypointTable.h"

using namespace userdb_test;

namespace {

// Fixture that gives each test an open database. The tests work through shared globals: the ring
// and its parameters in SetupImage, PointRecordBuffer for point writes, and the recording state.
class Store : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
    }
};

// Fills ring entry i with a position a little east of 10 E, 60 N per index.
void FillRingEntry(int i)
{
    // Longitude, speed and time all carry the index, so a stored point shows which entry it came
    // from. Neighbouring entries lie 0.001 degree, or 600 record units, apart. Latitude is not 0,
    // which lets the tests recognise an emptied entry.
    TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[i];
    p.Longitude = 10.0 + i * 0.001;
    p.Latitude = 60.0;
    p.Position = {deg2nrm(p.Longitude), deg2nrm(p.Latitude)};
    p.Sog10 = static_cast<uint16_t>(i);
    p.Cog10 = 1800;
    p.Depth10 = 123;
    p.WaterTemp100 = -150;
    p.Time = 5000 + static_cast<uint32_t>(i);
}

// Expected longitude of ring entry i in record units, for example about 6004200 for entry 7. It
// uses the same expression as FillRingEntry, so both start from the same floating-point value
// before the cut to an integer.
int32_t Lon600k(int i) { return static_cast<int32_t>((10.0 + i * 0.001) * 600000.0); }

}  // namespace

TEST_F(Store, NewIdsStartAtTheirRangeAndSkipEveryIdInUse)
{
    // Asking for an id does not reserve it; an id is taken once something is stored under it. An
    // unknown range gives 0.
    EXPECT_EQ(NewObjectId(irRoute), 1);
    EXPECT_EQ(NewObjectId(irOwnTrack), 1001);
    EXPECT_EQ(NewObjectId(irLine), 10001);
    EXPECT_EQ(NewObjectId(irTargetTrack), 9001);
    EXPECT_EQ(NewObjectId(irSymbol), 20001);
    EXPECT_EQ(NewObjectId(7), 0);

    // Ids 1..3 taken by objects of any type; id 4 carried only by points left without their object.
    for (int32_t id = 1; id <= 3; ++id) {
        // Ids are shared by all types, so two symbols block route ids 1 and 3 just as the route
        // blocks 2. Id 4 must be skipped too, or a new route would inherit the points left there,
        // which makes 5 the next free one.
        TObjectIdRecord r = MakeObject(static_cast<uint16_t>(id == 2 ? otRoute : otSymbol), id, id, id);
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    }
    AddPoint(4, 1, 0, 0);
    EXPECT_EQ(NewObjectId(irRoute), 5);

    const int32_t imported = NewObjectId(irImported);
    // The exact id is not fixed for imported objects, so the test checks the range of 100 values.
    EXPECT_GE(imported, 100001);
    EXPECT_LE(imported, 100100);
}

TEST_F(Store, TheTemporaryRoutesIdIsNeverStored)
{
    TObjectIdRecord temporary = MakeObject(otRoute, kTemporaryRouteId, 5, 5);
    EXPECT_NE(AddObjectRecord(temporary), kIsamOk);
    PointRecordBuffer = TObjectPointRecord{};
    PointRecordBuffer.ObjectId = kTemporaryRouteId;
    // WritePointRecord tells three outcomes apart: 0 for a point rewritten, 1 for one added, and 2
    // here for a point that was not stored.
    EXPECT_EQ(WritePointRecord(), 2);
    EXPECT_TRUE(PointsOf(kTemporaryRouteId).empty());
}

TEST_F(Store, AWrittenPointIsAddedOnceAndThenRewritten)
{
    AddPoint(9, 1, 100, 200);
    EXPECT_EQ(CtreeStd().LastError(), kIsamOk);
    // AddPoint leaves its point in PointRecordBuffer, so changing one field and writing again
    // addresses the same object and sequence, and the stored point is rewritten.
    PointRecordBuffer.Lat = 111;
    EXPECT_EQ(WritePointRecord(), 0);
    // Only the sequence changes, which makes it a new key. The latitude of 111 stays in the buffer
    // and is stored with point 2 as well.
    PointRecordBuffer.Sequence = 2;
    EXPECT_EQ(WritePointRecord(), 1);
    const auto points = PointsOf(9);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Lat, 111);

    // Within one action too: the rewrite of a stored point spoils neither the action nor the adds
    // around it.
    {
        // Mixes adds and a rewrite before the commit. The buffer keeps its values between writes:
        // point 3 gets 111, point 1 is rewritten with 222, and point 4 then also gets 222.
        TStoreAction action;
        PointRecordBuffer.Sequence = 3;
        EXPECT_EQ(WritePointRecord(), 1);
        PointRecordBuffer.Sequence = 1;
        PointRecordBuffer.Lat = 222;
        EXPECT_EQ(WritePointRecord(), 0);
        EXPECT_EQ(CtreeStd().LastError(), kIsamOk);
        PointRecordBuffer.Sequence = 4;
        EXPECT_EQ(WritePointRecord(), 1);
        EXPECT_TRUE(action.Commit());
    }
    std::vector<std::pair<uint16_t, int32_t>> stored;
    for (const TObjectPointRecord& p : PointsOf(9)) stored.push_back({p.Sequence, p.Lat});
    EXPECT_EQ(stored, (std::vector<std::pair<uint16_t, int32_t>>{{1, 222}, {2, 111}, {3, 111}, {4, 222}}));
}

TEST_F(Store, PointsPastSequence32767FollowInKeyOrder)
{
    // Read as signed 16-bit numbers, sequences from 32768 up would be negative and sort before 0.
    // They are added out of order so that the result shows the key order, not the order of adding.
    const uint16_t sequences[] = {65535, 0, 32768, 1, 32767, 40000};
    for (uint16_t s : sequences) AddPoint(77, s, s, 0);
    // Objects 76 and 78 put keys directly before and after those of 77, so a read that runs past
    // its object would show up in the list.
    AddPoint(76, 65535, 0, 0);
    AddPoint(78, 0, 0, 0);
    std::vector<uint16_t> order;
    for (const TObjectPointRecord& p : PointsOf(77)) order.push_back(p.Sequence);
    EXPECT_EQ(order, (std::vector<uint16_t>{0, 1, 32767, 32768, 40000, 65535}));
}

TEST_F(Store, TwoObjectsOfATypeAtOneAnchorStepAsideByOneUnitOfLongitude)
{
    TObjectIdRecord first = MakeObject(otRoute, 1, 3600000, 600000);
    TObjectIdRecord second = MakeObject(otRoute, 2, 3600000, 600000);
    TObjectIdRecord line = MakeObject(otLine, 10001, 3600000, 600000);
    ASSERT_EQ(AddObjectRecord(first), kIsamOk);
    ASSERT_EQ(AddObjectRecord(second), kIsamOk);
    ASSERT_EQ(AddObjectRecord(line), kIsamOk);
    // The add changes the caller's record, so the caller knows the anchor that was stored: 600000
    // is taken by the first route and the second gets 600001.
    EXPECT_EQ(second.Lon, 600001);
    EXPECT_EQ(line.Lon, 600000) << "another type may share the anchor";
    EXPECT_EQ(ReadObjectRecord(otRoute, 2)->Lon, 600001);

    // A symbol may not use the id of a route either. Only a clash of anchors is solved by moving;
    // a clash of ids is reported to the caller.
    TObjectIdRecord sameId = MakeObject(otSymbol, 2, 1, 1);
    EXPECT_EQ(AddObjectRecord(sameId), kIsamDuplicateKey) << "an id taken is not stepped around";
}

TEST_F(Store, ARecordedTrackHoldsItsPointsAndIsClosedWithItsEndLengthAndCount)
{
    const GeoPoint start{deg2nrm(5.0), deg2nrm(58.0)}, end{deg2nrm(5.1), deg2nrm(58.0)};
    SetupImage.Params.CurrentTrackDistance = 12.7f;
    // Puts one point in the ring, so that the checks below can see that stopping a recording
    // empties it.
    FillRingEntry(0);
    SetupImage.Params.CurrentTrackNext = 1;
    ASSERT_TRUE(StartTrackRecording(start, 1000));
    EXPECT_EQ(RecordingTrackId, 1001);
    EXPECT_EQ(PickedObjectRecord.Id, 1001);
    for (int i = 0; i < 3; ++i)
        RecordTrackPoint({{start.x + i * 1000, start.y}, static_cast<uint32_t>(1001 + i), 7.25, 359.9, -1.5, 3000.0});
    StopTrackRecording(end, 2000);

    EXPECT_EQ(RecordingTrackId, 0);
    EXPECT_EQ(RecordedPointCount, 0);
    EXPECT_EQ(TrackSegmentBreak, 1);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 0);
    EXPECT_EQ(SetupImage.CurrentTrackRing[0].Latitude, 0.0) << "the ring is emptied";
    EXPECT_EQ(SetupImage.Params.CurrentTrackDistance, 0.0f);

    const auto track = ReadObjectRecord(otTrack, 1001);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->PointCount, 3);
    // The length is cut to a whole number, so 12.7 becomes 12. The time is that of the stop, not
    // of the start.
    EXPECT_EQ(track->Value, 12);
    EXPECT_EQ(track->Time, 2000u);
    EXPECT_EQ(track->Colour, 3);
    EXPECT_EQ(track->Lat, MapToRecordUnits(start.y));
    EXPECT_EQ(track->Lon2, MapToRecordUnits(end.x));
    const auto points = PointsOf(1001);
    ASSERT_EQ(points.size(), 3u);
    // Points of a recorded own track are numbered from 0.
    EXPECT_EQ(points[0].Sequence, 0);
    EXPECT_EQ(points[2].Sequence, 2);
    // Speed, course and depth are stored in tenths and temperature in hundredths, the latter
    // signed. 7.25 * 10 = 72.5 is cut to 72, and 3000.0 m becomes 30000. The depth goes into both
    // depth words, which is how the query window recognises tenths of a metre.
    EXPECT_EQ(points[1].Words[pwSpeed], 72);
    EXPECT_EQ(points[1].Words[pwCourse], 3599);
    EXPECT_EQ(static_cast<int16_t>(points[1].Words[pwTemperature]), -150);
    EXPECT_EQ(points[1].Words[pwDepth], 30000);
    EXPECT_EQ(points[1].Words[pwDepth2], 30000);
}

TEST_F(Store, ARecordingStartedWhereAnEarlierTrackBeganIsStillRecorded)
{
    const GeoPoint here{deg2nrm(5.0), deg2nrm(58.0)};
    ASSERT_TRUE(StartTrackRecording(here, 1000));
    StopTrackRecording(here, 1100);
    // This track has the same anchor as the first, which a plain insert would refuse. Because the
    // add moves it aside by one unit, the recording starts and gets the next id.
    ASSERT_TRUE(StartTrackRecording(here, 1200));
    EXPECT_EQ(RecordingTrackId, 1002);
}

TEST_F(Store, ValuesOutsideTheirFieldsSaturateInRecordedPoints)
{
    ASSERT_TRUE(StartTrackRecording({0, deg2nrm(1.0)}, 1));
    // Scaled, these are 90000 for speed, 40000 for temperature and 70000 for depth, all too large
    // for their words. Without limiting, the speed would wrap to 24464. The negative course
    // becomes 0.
    RecordTrackPoint({{0, deg2nrm(1.0)}, 2, 9000.0, -5.0, 400.0, 7000.0});
    const auto points = PointsOf(RecordingTrackId);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Words[pwSpeed], 65535);
    EXPECT_EQ(points[0].Words[pwCourse], 0);
    EXPECT_EQ(static_cast<int16_t>(points[0].Words[pwTemperature]), 32767);
    EXPECT_EQ(points[0].Words[pwDepth], 65535);
}

// One state of the ring before saving. next is the entry to be written next, so in a full ring it
// is also the oldest; anchor is the newest entry, which gives the track its first position.
struct RingCase {
    const char* what;
    int next;
    int filled;  // entries 0..filled-1 hold points
    std::vector<int> order;  // ring entries in the order stored (checked at both ends and the middle)
    int anchor;
    int oldest;
};

TEST_F(Store, TheCurrentTrackRingIsStoredOldestFirst)
{
    const RingCase cases[] = {
        {"wrapped", 7, 500, {7, 8, 499, 0, 6}, 6, 7},
        {"never wrapped", 40, 40, {0, 1, 39}, 39, 0},
    };
    for (const RingCase& c : cases) {
        // Both cases share the ring, so entries from the first must not remain in the second.
        for (auto& p : SetupImage.CurrentTrackRing) p = TCurrentTrackPoint{};
        for (int i = 0; i < c.filled; ++i) FillRingEntry(i);
        SetupImage.Params.CurrentTrackNext = c.next;
        SetupImage.Params.CurrentTrackDistance = 55.9f;
        RecordedPointCount = 17;  // a database recording's count is not the ring's
        // The id is looked up beforehand, as the save does not return it. Since looking it up
        // reserves nothing, the save picks the same one.
        const int32_t id = NewObjectId(irOwnTrack);

        ASSERT_TRUE(SaveCurrentTrack(9000)) << c.what;
        EXPECT_EQ(RecordedPointCount, 17) << c.what;
        const auto track = ReadObjectRecord(otTrack, id);
        ASSERT_TRUE(track) << c.what;
        EXPECT_EQ(track->PointCount, c.filled) << c.what;
        // A saved ring is anchored at its newest point and has the oldest as second position, the
        // reverse of a track recorded point by point.
        EXPECT_EQ(track->Lon, Lon600k(c.anchor)) << c.what;
        EXPECT_EQ(track->Lon2, Lon600k(c.oldest)) << c.what;
        EXPECT_EQ(track->Value, 55) << c.what;
        const auto points = PointsOf(id);
        ASSERT_EQ(points.size(), static_cast<size_t>(c.filled)) << c.what;
        EXPECT_EQ(points.front().Lon, Lon600k(c.order.front())) << c.what;
        EXPECT_EQ(points.front().Sequence, 0) << c.what;
        EXPECT_EQ(points.back().Lon, Lon600k(c.order.back())) << c.what;
        EXPECT_EQ(points.back().Time, 5000u + static_cast<uint32_t>(c.order.back())) << c.what;
        if (c.order.size() == 5) {
            EXPECT_EQ(points[1].Lon, Lon600k(c.order[1])) << c.what;
            // The full ring starts at entry 7, so stored point 492 is entry 7 + 492 = 499 and
            // point 493 continues at entry 0. The last one, 499, is entry 6.
            EXPECT_EQ(points[492].Lon, Lon600k(c.order[2])) << c.what;
            EXPECT_EQ(points[493].Lon, Lon600k(c.order[3])) << c.what;
        }
        EXPECT_EQ(points.back().Words[pwDepth2], 123);
        EXPECT_EQ(static_cast<int16_t>(points.back().Words[pwTemperature]), -150);
        EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 0) << c.what;
        // Entry 3 was filled in both cases, so a latitude of 0 shows that the save cleared it.
        EXPECT_EQ(SetupImage.CurrentTrackRing[3].Latitude, 0.0) << c.what;
        EXPECT_EQ(SetupImage.Params.CurrentTrackDistance, 0.0f) << c.what;
    }
}

TEST_F(Store, AFailedSaveKeepsTheRingAndLeavesNoPoints)
{
    // Only the point file is open: the object cannot be added.
    CloseUserDatabase();
    // With the point file open, points can be written but the object cannot, so the save fails
    // halfway and has to undo what it wrote.
    ASSERT_EQ(CtreeStd().InitISAM(18, 15, 8), kIsamOk);
    ASSERT_EQ(CtreeStd().OpenFileSet(ActiveFileDefinitions[ufPoint]), kIsamOk);
    for (int i = 0; i < 10; ++i) FillRingEntry(i);
    SetupImage.Params.CurrentTrackNext = 10;

    EXPECT_FALSE(SaveCurrentTrack(9000));
    // The ring and its position must survive a failed save, as they still hold the only copy of
    // the track.
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 10);
    EXPECT_EQ(SetupImage.CurrentTrackRing[9].Latitude, 60.0);
    // 1001 is the id a first own track gets; points left there would belong to no object and block
    // the id.
    EXPECT_TRUE(PointsOf(1001).empty());
}

// Fixture with a target in slot 12 that has five trail points, told apart by position, speed,
// course and time. TrailCount is left for each test to set, since it decides whether and how much
// is saved.
class TargetTrail : public Store {
protected:
    void SetUp() override
    {
        Store::SetUp();
        TTargetRecord& t = TargetTable[12];
        // The target table is global, so the slot is reset to drop the name and count set by an
        // earlier test.
        t = TTargetRecord{};
        t.TargetId = 257123456;
        t.Colour = 4;
        for (int k = 0; k < 5; ++k) {
            t.TrailPos[static_cast<size_t>(k)] = {deg2nrm(11.0 + k * 0.01), deg2nrm(59.0)};
            t.TrailSpeed[static_cast<size_t>(k)] = static_cast<int16_t>(100 + k);
            t.TrailCourse[static_cast<size_t>(k)] = static_cast<int16_t>(900 + k);
            t.TrailTime[static_cast<size_t>(k)] = 7000u + static_cast<uint32_t>(k);
        }
    }
};

TEST_F(TargetTrail, OfFourPointsIsNotSaved)
{
    TargetTable[12].TrailCount = 4;
    // A trail needs at least five points. Below that nothing is stored and the trail goes on
    // growing from where it was.
    EXPECT_FALSE(SaveTargetTrack(12, 8000));
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_EQ(TargetTable[12].TrailCount, 4);
}

TEST_F(TargetTrail, OfFivePointsIsSavedNumberedFromOneAndRestartsFromItsLastPoint)
{
    TTargetRecord& t = TargetTable[12];
    t.TrailCount = 5;
    ASSERT_TRUE(SaveTargetTrack(12, 8000));
    const auto track = ReadObjectRecord(otTrack, 9001);
    ASSERT_TRUE(track);
    // The target has no name here, so the track is called "ARPA"; further down the target's own
    // name is used.
    EXPECT_EQ(ObjectName(*track), "ARPA");
    EXPECT_EQ(track->Colour, 4);
    EXPECT_EQ(track->PointCount, 5);
    // As with the ring, the anchor is the newest point (11.0 + 4 * 0.01 = 11.04) and the second
    // position is the oldest.
    EXPECT_EQ(track->Lon, MapToRecordUnits(deg2nrm(11.04)));
    EXPECT_EQ(track->Lon2, MapToRecordUnits(deg2nrm(11.0)));
    const auto points = PointsOf(9001);
    ASSERT_EQ(points.size(), 5u);
    // Trail points are numbered from 1, unlike those of the own track, which start at 0. Speed and
    // course are stored as the trail holds them.
    EXPECT_EQ(points[0].Sequence, 1);
    EXPECT_EQ(points[4].Sequence, 5);
    EXPECT_EQ(points[4].Words[pwSpeed], 104);
    EXPECT_EQ(points[4].Words[pwCourse], 904);
    EXPECT_EQ(points[4].Time, 7004u);
    // The last point stays as the first of the new trail, so the next saved track begins where
    // this one ended.
    EXPECT_EQ(t.TrailCount, 1);
    EXPECT_EQ(t.TrailPos[0], (GeoPoint{deg2nrm(11.04), deg2nrm(59.0)}));

    std::snprintf(t.Name, sizeof t.Name, "%s", "NORDLYS");
    t.TrailCount = 5;
    ASSERT_TRUE(SaveTargetTrack(12, 8100));
    EXPECT_EQ(ObjectName(*ReadObjectRecord(otTrack, 9002)), "NORDLYS");
}

TEST_F(TargetTrail, OfAFreeSlotOrAnOutOfRangeSlotIsNotSaved)
{
    TargetTable[12].TrailCount = 5;
    // A TargetId of -1 marks a free slot, which is not saved even though its trail count is high
    // enough.
    TargetTable[12].TargetId = -1;
    EXPECT_FALSE(SaveTargetTrack(12, 8000));
    TargetTable[12].TargetId = 1;
    TargetTable[12].TrailCount = 500;  // beyond the trail: at most the trail is stored
    EXPECT_TRUE(SaveTargetTrack(12, 8000));
    EXPECT_EQ(PointsOf(9001).size(), static_cast<size_t>(kTrailLength));
    EXPECT_FALSE(SaveTargetTrack(-1, 8000));
    EXPECT_FALSE(SaveTargetTrack(kTargetSlotCount, 8000));
}

TEST_F(Store, DeletingAnObjectTakesItsPointsAndNotesAndNothingElse)
{
    // Ids 41 and 43 lie on either side of the one deleted, so a delete that runs past its keys in
    // either direction would be noticed. Each route has a note of its own (point 0) and one on
    // point 2.
    for (int32_t id : {41, 42, 43}) {
        TObjectIdRecord r = MakeObject(otRoute, id, id * 10, 0);
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        for (uint16_t s = 1; s <= 4; ++s) AddPoint(id, s, s, s);
        ASSERT_TRUE(AddNote(id, 0, "route note"));
        ASSERT_TRUE(AddNote(id, 2, "point note"));
    }
    DeleteObject(otRoute, 42);
    EXPECT_FALSE(ReadObjectRecord(otRoute, 42));
    EXPECT_TRUE(PointsOf(42).empty());
    EXPECT_FALSE(ReadObjectNote(42, 0));
    EXPECT_FALSE(ReadObjectNote(42, 2));
    EXPECT_EQ(PointsOf(41).size(), 4u);
    EXPECT_EQ(PointsOf(43).size(), 4u);
    // value_or turns a missing note into an empty text, so the check fails normally instead of
    // reading an empty optional.
    EXPECT_EQ(ReadObjectNote(43, 0).value_or(""), "route note");
    EXPECT_EQ(ReadObjectNote(41, 2).value_or(""), "point note");

    DeleteObject(otSymbol, 41);  // the type must match: the route stays, its points go
    EXPECT_TRUE(ReadObjectRecord(otRoute, 41));
}
