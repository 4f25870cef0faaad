// The writers behind the chart clicks on a real store: what the object files hold after drawing,
// deleting, inserting, moving, cutting, renumbering, copying and marking, and that a write failing
// part way leaves every point where it was.
#include "userdata/tests/UserDbTestSupport.h"

#include <sqlite3.h>

#include "chart/ChartMouseModes.h"
#include "core/ProgramClock.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"

using namespace userdb_test;

namespace {

// Runs one editing writer at a time against a freshly opened folder 1 and reads the result back
// through the record, point and note readers. A test either draws with Draw, which goes through
// AddObjectPoint, or plants an object with Stored and, for a route edit, fills WaypointTable by
// hand. The writers take much of their input from globals such as RouteId, LineId, WaypointCount
// and PickedObjectRecord, so these must be set before the call. A point's longitude serves as its
// identity: point i is planted at LonOf(i), so after a renumbering the longitudes still tell which
// point went where.
constexpr uint32_t kNow = 1800000000;

// 60 N 10 E plus i thousandths of a degree of longitude.
GeoPoint At(int i) { return {deg2nrm(10.0 + i * 0.001), deg2nrm(60.0)}; }
// Record units are whole numbers, so tests compare stored longitudes exactly instead of within a
// tolerance.
int32_t LonOf(int i) { return MapToRecordUnits(At(i).x); }
// The screen x grows by 10 per step so that a table entry can be matched to its click: Place(3)
// lies at {130, 200}.
TChartPlace Place(int i) { return {At(i), {100 + 10 * i, 200}}; }

std::vector<uint16_t> Sequences(int32_t id)
{
    std::vector<uint16_t> s;
    for (const auto& p : PointsOf(id)) s.push_back(p.Sequence);
    return s;
}
std::vector<int32_t> Longitudes(int32_t id)
{
    std::vector<int32_t> s;
    for (const auto& p : PointsOf(id)) s.push_back(p.Lon);
    return s;
}
// Contiguous(3) is {1, 2, 3} and Contiguous(0) is empty, which is what the old track holds after a
// cut at its first point.
std::vector<uint16_t> Contiguous(int n)
{
    std::vector<uint16_t> s;
    for (int i = 1; i <= n; ++i) s.push_back(static_cast<uint16_t>(i));
    return s;
}

// Fixture with an open store and known globals. The globals outlive a test, so whatever a test may
// leave behind has to be reset in SetUp.
class Editing : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        // The sharing choice has to be in place before the store is opened; a derived fixture sets
        // `shared` before calling this SetUp.
        ShareData[0] = shared;
        ASSERT_TRUE(OpenUserDatabase(1));
        ClearWaypointTable();
        RouteId = LineId = 0;
        RouteMode = LineMode = 0;
        DrawPointCount = 0;
        KeyboardInUse = 0;
        // Hooks set by an earlier test may capture that test's local counters by reference; left
        // in place, they would write to variables that are gone.
        EditingHooks = {};
        NowSeconds = kNow;
        // The four route defaults below differ from one another, so a value landing in the wrong
        // word of a point is noticed.
        SetupImage.Params.LineColour = ocGreen;
        SetupImage.Params.LineShape = lsLine;
        SetupImage.Params.RouteTurn = 20;
        SetupImage.Params.RouteIndex = 10;
        SetupImage.Params.RouteSpeed = 100;
        SetupImage.Params.SafetyDepth = 7;
    }

    // Draws a route or line of `n` points as the chart clicks do.
    int32_t Draw(int type, int n)
    {
        // A search pattern is given as its base type plus kSearchPatternType. Only the base type
        // decides whether the route or the line globals are in use: otLine + kSearchPatternType
        // draws with LineMode and returns LineId.
        const int base = type > kSearchPatternType ? type - kSearchPatternType : type;
        if (base == otRoute) RouteMode = kRouteModeDrawing;
        else LineMode = 2;
        for (int i = 1; i <= n; ++i) {
            // The count includes the point about to be added, so it is 1 on the first click and n
            // on the last.
            DrawPointCount = i;
            EXPECT_TRUE(AddObjectPoint(type, Place(i), kNow));
        }
        // The id is the one AddObjectPoint left in the global. Draw doesn't clear it, so a test
        // that draws a second object sets it to 0 first.
        return base == otRoute ? RouteId : LineId;
    }
    // A stored object with points 1..n (or the given sequences) at At(sequence).
    void Stored(uint16_t type, int32_t id, const std::vector<uint16_t>& sequences)
    {
        // The id doubles as the anchor's longitude, which keeps two planted objects of one type
        // off the same position key. The anchor therefore says nothing about where the points lie.
        TObjectIdRecord r = MakeObject(type, id, 1, id, ocRed);
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        // Sequence and place go together, so {1, 2, 4} leaves a gap in the numbers and the same
        // gap in the longitudes.
        for (uint16_t s : sequences) AddPoint(id, s, MapToRecordUnits(At(0).y), LonOf(s));
    }

    uint8_t shared = 0;
};

// The same store opened shared, so that the test can reach its point file beside the program.
class SharedEditing : public Editing {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which copies it to ShareData and opens the store.
        shared = 1;
        Editing::SetUp();
    }
    // Every further insert into the point file fails from the `limit`th stored point on.
    void FailPointAddsFrom(int limit)
    {
        sqlite3* db = nullptr;
        const std::string path = (UserFilePaths[ufPoint].string() + ".db");
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The trigger becomes part of the database file, so it also stops inserts made through the
        // program's own connection. It counts before the insert: with limit 12 and 10 points
        // stored, the counts 10 and 11 pass and the count 12 aborts, so two more points fit. ABORT
        // undoes just the failing statement; clearing away the points added before it is left to
        // the writer under test.
        const std::string sql = "CREATE TRIGGER full_disk BEFORE INSERT ON records WHEN (SELECT count(*) FROM records) >= " +
                                std::to_string(limit) + " BEGIN SELECT RAISE(ABORT, 'full'); END";
        // A non-fatal check, so that the connection is closed even when the trigger could not be
        // made.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};

}  // namespace

TEST_F(Editing, DrawingARouteStoresEachClickAndKeepsTheTableInStep)
{
    // Another route already anchored where the new one starts: the new one steps aside.
    TObjectIdRecord other = MakeObject(otRoute, 50, MapToRecordUnits(At(1).y), LonOf(1), ocBlue);
    ASSERT_EQ(AddObjectRecord(other), kIsamOk);

    const int32_t id = Draw(otRoute, 3);
    ASSERT_EQ(id, 1);
    const auto record = ReadObjectRecord(otRoute, id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Colour, ocBlue);
    // Only the object's anchor steps aside by one unit to get a free position key. The points keep
    // the clicked places, as the longitudes below show.
    EXPECT_EQ(record->Lon, LonOf(1) + 1);
    EXPECT_EQ(record->Time, kNow);

    const auto points = PointsOf(id);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(Sequences(id), Contiguous(3));
    EXPECT_EQ(Longitudes(id), (std::vector<int32_t>{LonOf(1), LonOf(2), LonOf(3)}));
    // The route's defaults ride on its first point only.
    EXPECT_EQ(points[0].Words[pwDepth], 20);
    // In a route's first point the words take the setup's values whatever their names suggest:
    // RouteTurn 20 is in pwDepth, RouteIndex 10 in pwDefaultLane, RouteSpeed 100 in pwDefaultSpeed
    // and SafetyDepth 7 in pwCourse.
    EXPECT_EQ(points[0].Words[pwDefaultLane], 10);
    EXPECT_EQ(points[0].Words[pwDefaultSpeed], 100);
    EXPECT_EQ(points[0].Words[pwCourse], 7);
    EXPECT_EQ(points[2].Words, (std::array<uint16_t, 9>{}));

    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(WaypointTable[2].Pos, At(3));
    EXPECT_EQ(WaypointTable[2].Screen, (ScreenPoint{130, 200}));
}

// Checks what tells the variants apart in the store: a polygon is a line whose points carry
// kAreaMark, and a search pattern is a plain route or line record named "S.A.R.".
TEST_F(Editing, LinesAreasAndSearchPatternsCarryTheirMarks)
{
    struct Case {
        int type;
        uint8_t shape;
        uint16_t areaWord;
        const char* name;
    } const cases[] = {
        {otLine, lsLine, 0, ""},
        {otLine, lsPolygon, kAreaMark, ""},
        {otLine + kSearchPatternType, lsLine, 0, "S.A.R."},
        {otRoute + kSearchPatternType, lsLine, 0, "S.A.R."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.shape);
        // With the ids at 0 the next drawing begins a new object instead of continuing the one
        // from the previous case.
        RouteId = LineId = 0;
        RouteMode = LineMode = 0;
        SetupImage.Params.LineShape = c.shape;
        const int base = c.type > kSearchPatternType ? c.type - kSearchPatternType : c.type;
        const int32_t id = Draw(c.type, 2);
        // The record is looked up under the base type, since the kSearchPatternType offset is not
        // stored in it.
        const auto record = ReadObjectRecord(static_cast<uint16_t>(base), id);
        ASSERT_TRUE(record);
        EXPECT_EQ(ObjectName(*record), c.name);
        EXPECT_EQ(record->Colour, base == otLine ? ocGreen : ocBlue);
        // Routes are left out because their first point uses this same word for the default speed.
        if (base != otLine) continue;
        for (const auto& p : PointsOf(id)) EXPECT_EQ(p.Words[pwDefaultSpeed], c.areaWord);
    }
}

TEST_F(Editing, ANewObjectOpensTheQueryDialogOnlyWithAKeyboard)
{
    int opened = 0, hidden = 0;
    EditingHooks.openQueryOnPicked = [&] { ++opened; };
    EditingHooks.hideQuery = [&] { ++hidden; };
    // KeyboardInUse is still 0 from SetUp, so this drawing must not open the dialog, yet its
    // second point already counts as one hide.
    Draw(otLine, 2);
    EXPECT_EQ(opened, 0);
    LineId = 0;
    KeyboardInUse = 1;
    const int32_t id = Draw(otLine, 3);
    EXPECT_EQ(opened, 1);
    // The new object has to be the picked one, as the openQueryOnPicked hook is given no id.
    EXPECT_EQ(PickedObjectRecord.Id, id);
    // Two points give one later point and three give two, hence 3 in total.
    EXPECT_EQ(hidden, 3);  // every later point of both drawings
}

TEST_F(Editing, DeletingAPointRenumbersTheRestAndTheirNotesFollow)
{
    // Forward: waypoint n is stored point n. Reversed: waypoint n is stored point count - n + 1.
    struct Case {
        uint8_t direction;
        int32_t waypoint;
        uint16_t storedDeleted;
    } const cases[] = {{1, 1, 1}, {1, 4, 4}, {0, 1, 4}, {0, 3, 2}};
    // For a reversed route of four, waypoint 1 is stored point 4 - 1 + 1 = 4 and waypoint 3 is
    // stored point 2. The cases cover both ends and a point in the middle.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction) << " waypoint " << c.waypoint);
        // Clears what the previous case left; in the first case there is nothing to delete.
        DeleteObject(otRoute, 7);
        Stored(otRoute, 7, Contiguous(4));
        for (uint16_t s = 1; s <= 4; ++s) ASSERT_TRUE(AddNote(7, s, "note " + std::to_string(s)));
        ClearWaypointTable();
        for (int i = 0; i < 4; ++i) {
            // Fills the table in sailing order while PointSequence keeps the stored number, so a
            // reversed table runs 4, 3, 2, 1.
            const int s = c.direction ? i + 1 : 4 - i;
            WaypointTable[i].Pos = At(s);
            WaypointTable[i].ObjectId = 7;
            WaypointTable[i].PointSequence = static_cast<int16_t>(s);
        }
        WaypointCount = 4;
        RouteId = 7;
        RouteMode = kRouteModeEditing;
        RouteDirection = c.direction;

        ASSERT_TRUE(DeleteObjectPoint(c.waypoint, false, {}));

        EXPECT_EQ(Sequences(7), Contiguous(3));
        std::vector<int32_t> expected;
        for (int s = 1; s <= 4; ++s)
            if (s != c.storedDeleted) expected.push_back(LonOf(s));
        EXPECT_EQ(Longitudes(7), expected);
        for (uint16_t s = 1; s <= 3; ++s) {
            // Maps a new number back to the old one. With stored point 2 deleted, new 1 was 1, new
            // 2 was 3 and new 3 was 4.
            const int original = s < c.storedDeleted ? s : s + 1;
            EXPECT_EQ(ReadObjectNote(7, s), "note " + std::to_string(original)) << s;
        }
        // The last note has moved down to 3; one left under 4 would attach itself to the next
        // point added there.
        EXPECT_FALSE(HasObjectNote(7, 4));
        // The table lost the waypoint and still matches the store point for point.
        ASSERT_EQ(WaypointCount, 3);
        for (int i = 0; i < 3; ++i) {
            const int16_t s = WaypointTable[i].PointSequence;
            ASSERT_TRUE(s >= 1 && s <= 3);
            // Uses the same expression as At, so the doubles match exactly if the table entry was
            // shifted without being recalculated.
            EXPECT_EQ(WaypointTable[i].Pos.x, deg2nrm(10.0 + (s < c.storedDeleted ? s : s + 1) * 0.001));
        }
    }
}

TEST_F(Editing, AnEditOfAPointThatIsNotStoredChangesNothing)
{
    Stored(otLine, 10001, {1, 2, 3});
    LineId = 10001;
    LineMode = 3;
    // One past the last point, then one before the first. The object to edit comes from LineId,
    // while StoreMovedPoint below is given its id.
    EXPECT_FALSE(DeleteObjectPoint(4, false, {}));
    EXPECT_FALSE(DeleteObjectPoint(0, false, {}));
    EXPECT_FALSE(StoreMovedPoint(10001, 9, At(50), std::nullopt));
    EXPECT_EQ(Longitudes(10001), (std::vector<int32_t>{LonOf(1), LonOf(2), LonOf(3)}));

    // A valid move on the same line succeeds, which shows that the refusals came from the point
    // numbers and not from the setup.
    ASSERT_TRUE(StoreMovedPoint(10001, 2, At(50), std::nullopt));
    EXPECT_EQ(Longitudes(10001), (std::vector<int32_t>{LonOf(1), LonOf(50), LonOf(3)}));
}

TEST_F(Editing, InsertingIntoALongLineKeepsEveryPointAndNote)
{
    // Past a thousand points: every later point moves up, none is lost or doubled.
    Stored(otLine, 10001, Contiguous(1200));
    ASSERT_TRUE(AddNote(10001, 1100, "far"));
    ASSERT_TRUE(AddNote(10001, 3, "near"));
    LineId = 10001;
    LineMode = 3;

    // With true the call inserts after the given point instead of deleting it. The new point
    // becomes number 1051, and old points 1051 to 1200 become 1052 to 1201.
    ASSERT_TRUE(DeleteObjectPoint(1050, true, {At(5000), {}}));
    const auto points = PointsOf(10001);
    EXPECT_EQ(Sequences(10001), Contiguous(1201));
    // The vector counts from 0, so index 1050 is point 1051.
    EXPECT_EQ(points[1050].Lon, LonOf(5000));
    EXPECT_EQ(points[1049].Lon, LonOf(1050));
    EXPECT_EQ(points[1051].Lon, LonOf(1051));
    EXPECT_EQ(points[1200].Lon, LonOf(1200));
    EXPECT_EQ(ReadObjectNote(10001, 1101), "far");
    EXPECT_EQ(ReadObjectNote(10001, 3), "near");
    EXPECT_FALSE(HasObjectNote(10001, 1100));
}

TEST_F(Editing, InsertingIntoAnEditedRouteOpensItsWaypoint)
{
    Stored(otRoute, 3, Contiguous(3));
    for (int i = 0; i < 3; ++i) {
        WaypointTable[i].Pos = At(i + 1);
        // Speeds 50, 51 and 52 show which neighbour the new waypoint copies: 50 is the one before
        // it, 51 the one after.
        WaypointTable[i].Speed = static_cast<uint16_t>(50 + i);
        WaypointTable[i].ObjectId = 3;
        WaypointTable[i].PointSequence = static_cast<int16_t>(i + 1);
    }
    WaypointCount = 3;
    RouteId = 3;
    RouteMode = kRouteModeEditing;
    RouteDirection = 1;

    ASSERT_TRUE(DeleteObjectPoint(1, true, {At(9), {}}));
    EXPECT_EQ(Longitudes(3), (std::vector<int32_t>{LonOf(1), LonOf(9), LonOf(2), LonOf(3)}));
    ASSERT_EQ(WaypointCount, 4);
    EXPECT_EQ(WaypointTable[1].Pos, At(9));
    EXPECT_EQ(WaypointTable[1].Speed, 50);  // from the waypoint before it
    EXPECT_EQ(WaypointTable[2].Pos, At(2));
    EXPECT_EQ(WaypointTable[3].PointSequence, 4);
}

TEST_F(Editing, CuttingATrackMovesTheRestToANewTrack)
{
    // The cut point stays in the old track too, unless the cut is at its first point.
    struct Case {
        int32_t pickedIndex;  // the hit point in key order
        size_t kept, moved;
    } const cases[] = {{0, 0, 6}, {1, 2, 5}, {2, 3, 4}, {5, 6, 1}};
    // For index 2 the old track keeps points 1 to 3 and the new one gets 3 to 6, so 3 + 4 is one
    // more than the six stored. At index 0 all six move and no point is doubled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickedIndex);
        DeleteObject(otTrack, 1001);
        // The new track's id is chosen by SplitObject, so a range of ids is cleared to remove the
        // parts cut off in earlier cases.
        for (int32_t id = 1002; id < 1010; ++id) DeleteObject(otTrack, id);
        Stored(otTrack, 1001, Contiguous(6));
        // SplitObject takes its object from PickedObjectRecord and the place of the cut from
        // QueryWaypointIndex, which counts from 0: index 2 is stored point 3.
        PickedObjectRecord = *ReadObjectRecord(otTrack, 1001);
        QueryWaypointIndex = c.pickedIndex;

        const int32_t part = SplitObject(kNow);
        ASSERT_NE(part, 0);
        EXPECT_EQ(Sequences(1001), Contiguous(static_cast<int>(c.kept)));
        EXPECT_EQ(Sequences(part), Contiguous(static_cast<int>(c.moved)));
        EXPECT_EQ(PointsOf(part).front().Lon, LonOf(c.pickedIndex + 1));
        EXPECT_EQ(PointsOf(part).back().Lon, LonOf(6));
        if (c.kept > 0) EXPECT_EQ(PointsOf(1001).back().Lon, LonOf(c.pickedIndex + 1)) << "both parts meet at the cut";
        const auto old = ReadObjectRecord(otTrack, 1001);
        const auto added = ReadObjectRecord(otTrack, part);
        ASSERT_TRUE(old && added);
        // The old record ends at the cut even in the first case, where it stays in the store
        // without points.
        EXPECT_EQ(old->Lon2, LonOf(c.pickedIndex + 1));
        EXPECT_EQ(added->Lon, LonOf(c.pickedIndex + 1));
        EXPECT_EQ(added->Colour, ocRed);
    }
}

TEST_F(SharedEditing, ACutThatCannotStoreTheNewTrackLeavesTheOldOneWhole)
{
    Stored(otTrack, 1001, Contiguous(10));
    PickedObjectRecord = *ReadObjectRecord(otTrack, 1001);
    QueryWaypointIndex = 4;
    FailPointAddsFrom(12);  // two of the six moved points fit, the third fails

    EXPECT_EQ(SplitObject(kNow), 0);
    EXPECT_EQ(Sequences(1001), Contiguous(10));
    // The new track's object record has to disappear along with the two points that did fit;
    // otherwise an empty or half track would remain in the list.
    const auto objects = AllObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].Id, 1001);
    EXPECT_TRUE(PointsOf(1002).empty());
}

TEST_F(SharedEditing, ACopyThatCannotBeStoredLeavesNothing)
{
    for (int i = 0; i < 4; ++i) WaypointTable[i].Pos = At(i);
    WaypointCount = 4;
    // The failure comes at the third of four points, after the copy has already stored two.
    FailPointAddsFrom(2);
    EXPECT_EQ(CopyRouteFromTable(kNow), 0);
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_TRUE(PointsOf(1).empty());
}

TEST_F(Editing, ACopyOfTheRouteInMemoryIsANewRoute)
{
    for (int i = 0; i < 4; ++i) WaypointTable[i].Pos = At(i);
    WaypointCount = 4;
    const int32_t id = CopyRouteFromTable(kNow);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(Longitudes(id), (std::vector<int32_t>{LonOf(0), LonOf(1), LonOf(2), LonOf(3)}));
    EXPECT_EQ(ReadObjectRecord(otRoute, id)->Lon, LonOf(0));
    EXPECT_EQ(CopyRouteFromTable(kNow), 2);  // a second copy steps aside
    EXPECT_EQ(ReadObjectRecord(otRoute, 2)->Lon, LonOf(0) + 1);
}

TEST_F(Editing, RenumberingClosesGapsAndNamesTheFirstRepairedPoint)
{
    Stored(otRoute, 4, {1, 2, 4, 5});
    ASSERT_TRUE(AddNote(4, 5, "last"));
    // The result is the number given to the first point that had to change: 4 became 3. A result
    // of 0 means nothing was renumbered.
    EXPECT_EQ(RenumberObjectPoints(4), 3);
    EXPECT_EQ(Sequences(4), Contiguous(4));
    EXPECT_EQ(Longitudes(4), (std::vector<int32_t>{LonOf(1), LonOf(2), LonOf(4), LonOf(5)}));
    EXPECT_EQ(ReadObjectNote(4, 4), "last");
    EXPECT_EQ(RenumberObjectPoints(4), 0);

    Stored(otRoute, 5, {2, 3});  // no point 1: left alone
    EXPECT_EQ(RenumberObjectPoints(5), 0);
    EXPECT_EQ(Sequences(5), (std::vector<uint16_t>{2, 3}));
}

TEST_F(Editing, FinishingADrawingOfOnePointLeavesNoObject)
{
    struct Case {
        int type;
        int points;
        bool kept;
    } const cases[] = {{otRoute, 1, false}, {otRoute, 2, true}, {otLine, 1, false}, {otLine, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 10 + c.points);
        // Only the ids need clearing here, since Draw sets the mode that belongs to the type.
        RouteId = LineId = 0;
        const int32_t id = Draw(c.type, c.points);
        if (c.type == otRoute) FinishStoredRoute(id, c.points);
        else FinishStoredLine(id, c.points, false, ocGreen);
        EXPECT_EQ(ReadObjectRecord(static_cast<uint16_t>(c.type), id).has_value(), c.kept);
        EXPECT_EQ(PointsOf(id).size(), c.kept ? size_t(c.points) : 0u);
    }
}

// The third argument of FinishStoredLine tells an edit from a new drawing. Both lines get the same
// call, so the stored colour alone makes the difference.
TEST_F(Editing, AFinishedLineEditTakesTheLineColourUnlessItIsAWatchZone)
{
    Stored(otLine, 10001, {1, 2});
    Stored(otLine, 10002, {1, 2});
    auto zone = *ReadObjectRecord(otLine, 10002);
    zone.Colour = ocWatchZone;
    ASSERT_EQ(RewriteObjectRecord(zone), kIsamOk);
    FinishStoredLine(10001, 2, true, ocMagenta);
    FinishStoredLine(10002, 2, true, ocMagenta);
    EXPECT_EQ(ReadObjectRecord(otLine, 10001)->Colour, ocMagenta);
    EXPECT_EQ(ReadObjectRecord(otLine, 10002)->Colour, ocWatchZone);
}

TEST_F(Editing, EventMarksTurnKeyCodesIntoSymbolsAndNames)
{
    // Key 999 has no symbol of its own in the table below and falls back to this setting, giving
    // code 33.
    SetupImage.Params.SymbolKind = 33;
    struct Case {
        int key, colour;
        uint16_t code, storedColour;
        const char* name;
    } const cases[] = {
        {123, 3, 10, ocRed, "M.O.B."}, {116, 3, 0, ocBlack, "@12.3"}, {81, 3, 0, 3, "@12.3"},
        {120, 2, 1, 2, ""},            {121, 2, 3, 2, ""},            {122, 2, 8, 2, ""},
        {117, 4, 15, 4, ""},           {118, 4, 16, 4, ""},           {999, 5, 33, 5, ""},
        {27, 1, 27, 1, ""},            {400, 1, 0, 1, ""},
    };
    int i = 0;
    // Key 123 forces red and key 116 black whatever colour is passed, while key 81 keeps it. Key
    // 27 is stored as its own code, and 400 ends up as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new place for each mark, because a second one on an occupied spot is refused.
        ASSERT_EQ(AddEventMark({c.key, c.colour, At(++i), 12.34, true}, kNow), kIsamOk);
        const auto objects = AllObjects();
        ASSERT_FALSE(objects.empty());
        const TObjectIdRecord& mark = objects.back();
        EXPECT_EQ(mark.Type, otSymbol);
        // A symbol has no points of its own, so its PointCount field holds the symbol code.
        EXPECT_EQ(mark.PointCount, c.code);
        EXPECT_EQ(mark.Colour, c.storedColour);
        EXPECT_EQ(ObjectName(mark), c.name);
        // 12.34 is kept in tenths, which gives 123; the name "@12.3" shows the same value.
        EXPECT_EQ(mark.Value, 123);
        EXPECT_EQ(mark.Lon, LonOf(i));
    }
    // A second mark on the same spot is not stepped aside.
    EXPECT_EQ(AddEventMark({27, 1, At(1), 0.0, true}, kNow), kIsamDuplicateKey);
}

TEST_F(Editing, ShapesAndSymbolMoves)
{
    const int32_t circle = AddShapeObject(lsCircle, At(1), At(3), ocYellow, kNow);
    const int32_t rect = AddShapeObject(lsRoundRect, At(4), At(6), ocYellow, kNow);
    // A polygon is not a shape of two corners: it is refused with 0, and the ids already given
    // stay 10001 and 10002.
    EXPECT_EQ(AddShapeObject(lsPolygon, At(1), At(2), ocYellow, kNow), 0);
    ASSERT_EQ(circle, 10001);
    ASSERT_EQ(rect, 10002);
    // A circle is stored as otZone and a rounded rectangle as otField, yet both take their ids
    // from one series.
    EXPECT_EQ(ReadObjectRecord(otZone, circle)->Lon2, LonOf(3));
    EXPECT_EQ(ReadObjectRecord(otField, rect)->Lon, LonOf(4));

    ASSERT_EQ(AddEventMark({27, 1, At(8), 0.0, true}, kNow), kIsamOk);
    // 20001 is the id the first symbol received. The move replaces place, colour and symbol code
    // in the same record; an unknown id returns false.
    ASSERT_TRUE(MoveStoredSymbol(20001, At(9), ocGreen, 12, kNow));
    const auto symbol = ReadObjectRecord(otSymbol, 20001);
    EXPECT_EQ(symbol->Lon, LonOf(9));
    EXPECT_EQ(symbol->Colour, ocGreen);
    EXPECT_EQ(symbol->PointCount, 12);
    EXPECT_FALSE(MoveStoredSymbol(20999, At(9), ocGreen, 12, kNow));
}
