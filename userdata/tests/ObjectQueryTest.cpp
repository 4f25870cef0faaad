// What the query window says about each kind of object and about a current-track point, how its
// edits reach the store, and which file a note may open.
#include "userdata/ObjectQuery.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "chart/OverlayGeometry.h"
#include "core/NavHelpers.h"
#include "core/SafetyChecks.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

namespace {

// Fixture for the query tests. DescribeObject, QueryCaption and the save function read global
// state (hit index, point number, depth factor, route mode, waypoint table), so SetUp resets the
// globals that tests here change and opens a database before each test.
class Query : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        // The expected captions show local time, so the zone is pinned to UTC. tzset makes the C
        // library take up the new TZ value; without both, "22:13" would depend on the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(OpenUserDatabase(1));
        SetupImage.Params.DepthFactor = 1.0f;
        QueryWaypointIndex = 0;
        QueryPointNumber = 0;
        RouteAppendMode = 0;
        WaypointCount = 0;
        AnchorGuardId = 0;
    }

    // Takes the record by value and returns it after the add, because AddObjectRecord may change
    // it (it can move the longitude by a unit). The caller then holds the record as stored. It
    // uses EXPECT since ASSERT cannot be used in a function that returns a value.
    TObjectIdRecord Store(TObjectIdRecord r)
    {
        EXPECT_EQ(AddObjectRecord(r), kIsamOk);
        return r;
    }
};

// 2023-11-14 22:13:20 UTC.
constexpr uint32_t kTime = 1700000000;

// Gives the point nm nautical miles from a start along a bearing. DirPosComputation wants the
// bearing in radians and writes its result through the second pointer.
GeoPoint Towards(GeoPoint from, double bearingDeg, double nm)
{
    GeoPoint to;
    DirPosComputation(&from, &to, deg2rad(bearingDeg), nm, 0);
    return to;
}

TObjectIdRecord TwoPositions(uint16_t type, int32_t id, double bearingDeg, double nm)
{
    const GeoPoint a{deg2nrm(10.0), deg2nrm(59.0)};
    const GeoPoint b = Towards(a, bearingDeg, nm);
    TObjectIdRecord r = MakeObject(type, id, MapToRecordUnits(a.y), MapToRecordUnits(a.x));
    r.Lat2 = MapToRecordUnits(b.y);
    r.Lon2 = MapToRecordUnits(b.x);
    r.Time = kTime;
    return r;
}

}  // namespace

TEST_F(Query, EachKindOfObjectIsDescribed)
{
    // Record units are 1/600000 degree, or 1/10000 minute: 35705000 is 59 degrees (35400000) plus
    // 305000, which is 30.5 minutes, and 6452500 is 10 degrees 45.25 minutes.
    TObjectIdRecord line = MakeObject(otLine, 10001, 35705000, 6452500, 1, "Fairway");
    // A line's Value is its length in tenths of a nautical mile, so 123 is shown as 12.3 Nm.
    line.Value = 123;
    line.PointCount = 7;
    TObjectIdRecord sounding = MakeObject(otSymbol, 20001, 35705000, 6452500);
    sounding.Value = 250;  // second position equal to the anchor: 0.01 m
    TObjectIdRecord symbol = sounding;
    // One unit of difference between the two latitudes is enough to change the depth scale: 250
    // now means 25.0 m instead of 2.5 m. That gives 25.0 * 3.2808 = 82.0 feet and 25.0 * 0.5468 =
    // 13.7 fathoms.
    symbol.Lat2 = symbol.Lat + 1;  // else 0.1 m
    struct Case {
        const char* what;
        TObjectIdRecord object;
        float depthFactor;
        std::string text;
    } cases[] = {
        {"zone of 1 Nm", TwoPositions(otZone, 10002, 45.0, 1.0), 1.0f,
         " Rad.: 1.00 Nm (1.85 km.)\r\n Area: 3.14 Nm (10.78 km.)"},
        {"field 1 Nm east", TwoPositions(otField, 10003, 90.0, 1.0), 1.0f,
         " W-E: 1.00 Nm (1.85 km.)\r\n N-S:  0.00 Nm (0.00 km.)\r\n Area: 0.00 Nm (0.00 km.)\r\n"},
        {"line", line, 1.0f, " Length: 12.3 Nm.  7 points\r\n\r\n"},
        {"sounding in metres", sounding, 1.0f, " 59\xB0 30.500' N   10\xB0 45.250' E Depth: 2.5 mtr.\r\n"},
        {"symbol depth in feet", symbol, 3.2808f, " 59\xB0 30.500' N   10\xB0 45.250' E Depth: 82.0 feet.\r\n"},
        {"symbol depth in fathoms", symbol, 0.5468f, " 59\xB0 30.500' N   10\xB0 45.250' E Depth: 13.7 fath.\r\n"},
    };
    for (const Case& c : cases) {
        // The factor selects both the conversion and the unit's name in the text, so it has to be
        // in place before the object is described.
        SetupImage.Params.DepthFactor = c.depthFactor;
        EXPECT_EQ(DescribeObject(c.object).text, c.text) << c.what;
    }
    // The radius also comes back as a number. It is measured between two positions that were
    // rounded to record units, so it is compared with a tolerance.
    EXPECT_NEAR(DescribeObject(TwoPositions(otZone, 10002, 45.0, 1.0)).zoneSizeNm, 1.0f, 1e-4);
}

TEST_F(Query, TrackPointIsReadFromTheStoreWithItsDepthScale)
{
    TObjectIdRecord track = Store(MakeObject(otTrack, 1001, 35705000, 6452500, 3));
    // Set on the local copy after the add, so the count in the text comes from the record handed
    // to DescribeObject, while the points themselves are read from the store.
    track.PointCount = 2;
    // Course 123.4, speed 6.5, 12.34 degrees; depth words 350 and 350 (0.1 m), then 350 and 0 (0.01 m).
    AddPoint(1001, 1, 35705000, 6452500, {65, 1234, 1234, 350, 350});
    // The temperature word is 0 here, and the expected text for this point has no temperature
    // line. Its depth of 350 with a second word of 0 reads as 3.50 m, against 35.0 m for the point
    // before.
    AddPoint(1001, 2, 35715000, 6452500, {65, 1234, 0, 350, 0});
    struct Case {
        int32_t hitIndex;  // as the walker leaves it: 0-based
        std::string text;
    } cases[] = {
        {0, " Length: 0.0 Nm.  2 points\r\n\r\n Point: 1  Time: 01/01-00:00\r\n 59\xB0 30.500' N   10\xB0 45.250' E\r\n"
            " Course: 123.4 \xB0\r\n Speed:  6.5 kts.\r\n Depth:   35.0 mtr.\r\n Temp:    12.3 \xB0 "},
        {1, " Length: 0.0 Nm.  2 points\r\n\r\n Point: 2  Time: 01/01-00:00\r\n 59\xB0 31.500' N   10\xB0 45.250' E\r\n"
            " Course: 123.4 \xB0\r\n Speed:  6.5 kts.\r\n Depth:   3.5 mtr.\r\n"},
        {5, " Length: 0.0 Nm.  2 points\r\n\r\n Point: 6"},
    };
    for (const Case& c : cases) {
        // Has to be set again for each case, since describing a track changes it. Index 5 asks for
        // point 6, which is not stored, so the text ends after the point number.
        QueryWaypointIndex = c.hitIndex;
        EXPECT_EQ(DescribeObject(track).text, c.text) << c.hitIndex;
        // The call leaves the index 1-based, matching the stored point's sequence: a hit index of
        // 0 becomes 1. This happens even when no such point exists.
        EXPECT_EQ(QueryWaypointIndex, c.hitIndex + 1);
    }
}

TEST_F(Query, RouteShowsTheWaypointHitAndItsLeg)
{
    TObjectIdRecord route = MakeObject(otRoute, 3, 35705000, 6452500, 2, "Home");
    route.PointCount = 2;
    route.Time = kTime;
    WaypointTable[0].Pos = RecordToMapPoint(35705000, 6452500);
    // 4.25 is exact in binary and lies halfway between two one-decimal values; the expected text
    // has it as 4.2, not 4.3.
    WaypointTable[0].LegDistance = 4.25f;
    WaypointTable[0].LegCourse = 45.5f;
    // Direction 0 on the waypoint hit is what puts "(retour)" in the caption below.
    WaypointTable[0].Direction = 0;
    WaypointTable[1].Pos = RecordToMapPoint(35715000, 6462500);
    WaypointCount = 2;
    QueryWaypointIndex = 0;
    // The expected text is made from the table's own position converted back to record units, so
    // any rounding on the way to map units and back appears in both strings.
    const std::string position = FormatLatLon(MapToRecordUnits(WaypointTable[0].Pos.y), false) +
                                 FormatLatLon(MapToRecordUnits(WaypointTable[0].Pos.x), true);
    EXPECT_EQ(DescribeObject(route).text, " Length: 0.0 Nm.  2 points\r\n\r\n Point: 1\r\n " + position +
                                              "\r\n\r\n Course: 045.5 \xB0  (045.5 \xB0)\r\n Dist.: 4.2 Nm.\r\n");
    OwnPositionInserted = 1;
    // With the own position inserted as an extra first entry, the numbering drops by one and entry
    // 0 is shown as point 0. The 30 is the length of the " Length: ..." line with its two line
    // ends. Unlike a track, a route leaves the hit index as it was, so these calls can be
    // repeated.
    EXPECT_EQ(DescribeObject(route).text.find(" Point: 0\r\n"), 30u);
    OwnPositionInserted = 0;
    EXPECT_EQ(QueryCaption(route), "ROUTE (retour)  (id: 3)  14 / 11 - 2023  22:13");
    // Append mode takes precedence over the direction in the caption, and the length then comes
    // from RouteLength instead of the record.
    RouteAppendMode = 1;
    RouteLength = 8.5f;
    EXPECT_EQ(QueryCaption(route), "ROUTE (extended)  (id: 3)  14 / 11 - 2023  22:13");
    // rfind with position 0 tests for a prefix. In append mode the text starts without the leading
    // space that the ordinary length line has.
    EXPECT_EQ(DescribeObject(route).text.rfind("Length: 8.5 Nm.  2 points\r\n\r\n Point: 1", 0), 0u);
    // A hit index the table does not hold describes no waypoint.
    RouteAppendMode = 0;
    // Without a valid waypoint there is no direction to read either, so the caption loses its
    // "(retour)" as well.
    QueryWaypointIndex = 700;
    EXPECT_EQ(DescribeObject(route).text, " Length: 0.0 Nm.  2 points\r\n\r\n");
    EXPECT_EQ(QueryCaption(route), "ROUTE  (id: 3)  14 / 11 - 2023  22:13");
}

TEST_F(Query, CurrentTrackPointIsDescribedFromTheRing)
{
    // Ring indexes count from 0 and the text counts from 1, so entry 4 is shown as point 5. The 17
    // passed below is the number of points to show, not something read from the ring.
    TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[4];
    e.Position = RecordToMapPoint(35705000, 6452500);
    const std::string position = FormatLatLon(MapToRecordUnits(e.Position.y), false) + "  " +
                                 FormatLatLon(MapToRecordUnits(e.Position.x), true);
    e.Cog10 = 2705;
    e.Sog10 = 73;
    // A depth of 0 leaves out the depth line, while the negative temperature is still shown: -150
    // hundredths gives -1.5.
    e.Depth10 = 0;
    e.WaterTemp100 = -150;
    e.Time = kTime;
    // The distance is kept in tenths of a nautical mile, so 123 is shown as 12.3 Nm.
    SetupImage.Params.CurrentTrackDistance = 123.0f;
    EXPECT_EQ(DescribeTrackPoint(4, 17), " Length: 12.3 Nm.  17 points\r\n\r\n Point: 5        Time: 22:13\r\n" +
                                         position + "\r\n Course: 270.5 \xB0\r\n"
                                         " Speed:  7.3 kts.\r\n Temp:    -1.5 \xB0 ");
    // The indexes just outside both ends of the ring give an empty text.
    EXPECT_EQ(DescribeTrackPoint(-1, 0), "");
    EXPECT_EQ(DescribeTrackPoint(kCurrentTrackRingSize, 0), "");
}

// A name of "@" and a number is a depth in the displayed unit, turned into tenths of a metre.
// "@25" in feet is 25 / 3.2808 = 7.62 m, stored as 76; decimals typed are dropped. The result must
// fit 16 signed bits: 3276 gives 32760, but 3277 would give 32770 and yields no value.
TEST(SoundingName, WholeNumberInTheDisplayedUnit)
{
    struct Case {
        const char* name;
        double factor;
        std::optional<int16_t> value;
    } cases[] = {
        {"@25", 1.0, 250},     {"@25.9", 1.0, 250},   {"@25", 3.2808, 76},     {"@0", 1.0, 0},
        {"@3276", 1.0, 32760}, {"@3277", 1.0, std::nullopt}, {"@99999999999", 1.0, std::nullopt},
        {"@", 1.0, std::nullopt}, {"@x5", 1.0, std::nullopt}, {"Buoy", 1.0, std::nullopt},
        {"", 1.0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundingValueOfName(c.name, c.factor), c.value) << c.name;
}

TEST_F(Query, EditsReachTheStore)
{
    const TObjectIdRecord line = Store(MakeObject(otLine, 10001, 100, 100, ocRed, "Old"));
    TObjectEdits rename;
    rename.nameModified = true;
    rename.name = "A name longer than twenty-nine characters";
    // The watch box is shown but not ticked, and the line does not have the watch colour, so the
    // rename leaves the colour alone.
    rename.aisLogShown = true;
    const TSaveResult renamed = SaveObjectEditsToStore(line, rename);
    EXPECT_TRUE(renamed.objectRewritten);
    EXPECT_FALSE(renamed.colourChanged);
    // The stored name is cut to 29 characters, so the text ends in "twenty-nin".
    EXPECT_EQ(ObjectName(*ReadObjectRecord(otLine, 10001)), "A name longer than twenty-nin");

    TObjectEdits watch;
    watch.aisLogShown = true;
    watch.aisLogChecked = true;
    // Ticking the box is stored as a colour: the line takes ocWatchZone, and clearing the box
    // below turns it to ocRed.
    EXPECT_TRUE(SaveObjectEditsToStore(line, watch).colourChanged);
    const TObjectIdRecord watched = *ReadObjectRecord(otLine, 10001);
    EXPECT_EQ(watched.Colour, ocWatchZone);
    watch.aisLogChecked = false;
    EXPECT_TRUE(SaveObjectEditsToStore(watched, watch).colourChanged);
    EXPECT_EQ(ReadObjectRecord(otLine, 10001)->Colour, ocRed);
    // Nothing changed: nothing rewritten.
    EXPECT_FALSE(SaveObjectEditsToStore(*ReadObjectRecord(otLine, 10001), watch).objectRewritten);
}

TEST_F(Query, DepthNameTurnsOnlyASymbolIntoASounding)
{
    TObjectIdRecord symbol = MakeObject(otSymbol, 20001, 100, 100, ocRed);
    symbol.PointCount = 4;  // the symbol index
    Store(symbol);
    TObjectIdRecord route = MakeObject(otRoute, 3, 100, 100, ocBlue);
    // For a route this field is the number of waypoints, while for a symbol it is the symbol
    // index. Clearing it for a route named "@25" would lose the count, which is why the conversion
    // depends on the type.
    route.PointCount = 12;
    Store(route);
    TObjectEdits depth;
    depth.nameModified = true;
    depth.name = "@25";
    SetupImage.Params.DepthFactor = 3.2808f;
    SaveObjectEditsToStore(symbol, depth);
    const TObjectIdRecord s = *ReadObjectRecord(otSymbol, 20001);
    // 25 feet / 3.2808 = 7.62 m, kept as 76 tenths. The sounding also turns black and drops its
    // symbol index, while the typed name stays.
    EXPECT_EQ(s.Value, 76);
    EXPECT_EQ(s.Colour, ocBlack);
    EXPECT_EQ(s.PointCount, 0);
    EXPECT_EQ(ObjectName(s), "@25");

    SaveObjectEditsToStore(route, depth);
    const TObjectIdRecord r = *ReadObjectRecord(otRoute, 3);
    EXPECT_EQ(r.PointCount, 12);
    EXPECT_EQ(r.Colour, ocBlue);
    EXPECT_EQ(ObjectName(r), "@25");
}

TEST_F(Query, NotesAreAddedRewrittenAndDeleted)
{
    const TObjectIdRecord line = Store(MakeObject(otLine, 10001, 100, 100));
    // The steps run in order against one store, and each builds on what the previous one left.
    // Whether a note is added or rewritten must follow from the store, since one step claims to be
    // new when a note exists. An empty text removes the note, or creates none.
    struct Step {
        const char* what;
        std::string note;
        bool isNew;
        std::optional<std::string> stored;
    } steps[] = {
        {"typed and erased before any note existed", "", true, std::nullopt},
        {"first note", "Shallow at low water", true, "Shallow at low water"},
        {"rewritten", "Buoy moved", false, "Buoy moved"},
        {"rewritten though shown as new", "Buoy moved again", true, "Buoy moved again"},
        {"cleared", "", false, std::nullopt},
        {"cut to the limit", std::string(5000, 'x'), true, std::string(kObjectInfoTextLimit, 'x')},
    };
    for (const Step& s : steps) {
        TObjectEdits e;
        e.noteModified = true;
        e.note = s.note;
        e.noteIsNew = s.isNew;
        SaveObjectEditsToStore(line, e);
        EXPECT_EQ(ReadObjectNote(10001, 0), s.stored) << s.what;
    }
}

TEST_F(Query, RouteNoteBelongsToThePointAndADeletedObjectKeepsOnlyItsNote)
{
    const TObjectIdRecord route = Store(MakeObject(otRoute, 3, 100, 100, ocBlue));
    // For a route the note is filed under the point number as well as the id, so it is read back
    // as (3, 4) and nothing appears under (3, 0).
    QueryPointNumber = 4;
    TObjectEdits e;
    e.noteModified = true;
    e.note = "Call the pilot";
    e.noteIsNew = true;
    e.nameModified = true;
    e.name = "Renamed";
    // The object disappears between being queried and being saved. The name change must not bring
    // it back, yet the note typed for it is still stored.
    DeleteObject(otRoute, 3);
    const TSaveResult result = SaveObjectEditsToStore(route, e);
    EXPECT_FALSE(result.objectRewritten);
    EXPECT_TRUE(result.noteChanged);
    EXPECT_FALSE(ReadObjectRecord(otRoute, 3));
    EXPECT_EQ(ReadObjectNote(3, 4), "Call the pilot");
    EXPECT_FALSE(ReadObjectNote(3, 0));
}

TEST_F(Query, AnchorGuardIsWhatTheWatchReads)
{
    InstallAnchorGuard();
    ASSERT_TRUE(TheAnchorGuard);
    EXPECT_FALSE(TheAnchorGuard().on);
    // The globals are set after the guard was installed, so the callback has to read them on each
    // call instead of keeping a copy. An id of 0 means off.
    AnchorGuardId = 10002;
    AnchorGuardRadius = 0.25f;
    AnchorGuardCentre = {5, 6};
    const TAnchorGuard g = TheAnchorGuard();
    EXPECT_TRUE(g.on);
    EXPECT_EQ(g.centre, (GeoPoint{5, 6}));
    EXPECT_FLOAT_EQ(g.radiusNm, 0.25f);
}

// --- the file a note refers to ---------------------------------------------------------------------

TEST_F(Query, NoteOpensOnlyARegularFileOfAListedKindInsideTheDataFolders)
{
    namespace fs = std::filesystem;
    fs::create_directories(program / "Info" / "docs");
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    touch(program / "Info" / "docs" / "buoy.pdf");
    touch(program / "Info" / "chart.JPG");
    // The file name holds this letter in UTF-8, while the note below holds it as the single byte
    // F8, so the name has to be converted before the lookup.
    touch(program / "Info" / "B\u00F8ya fyr.pdf");
    touch(program / "Info" / "run.sh");
    touch(DataAFolder / "harbour.htm");
    touch(root / "outside.txt");
    // A directory with a listed extension, to show that the extension alone does not decide.
    fs::create_directories(program / "Info" / "folder.pdf");
    // The link lies inside the data folder but leads out of it, so the check has to be made on the
    // resolved path.
    fs::create_symlink(root / "outside.txt", program / "Info" / "link.txt");
    const auto folders = InfoFileFolders();
    const std::string infoDocs = (program / "Info" / "docs").string();
    // A reference counts only between angle brackets at the very start of the note. Backslashes
    // work as separators, and a path may be relative or absolute as long as it ends up inside the
    // folders.
    struct Case {
        std::string note;
        std::optional<fs::path> file;
    } cases[] = {
        {"<docs\\buoy.pdf>\r\nSee the buoy list", program / "Info" / "docs" / "buoy.pdf"},
        {"<" + infoDocs + "/buoy.pdf>", program / "Info" / "docs" / "buoy.pdf"},
        {"<chart.JPG>", program / "Info" / "chart.JPG"},
        {"<B\xF8ya fyr.pdf>", program / "Info" / "B\u00F8ya fyr.pdf"},  // a note's text is Windows-1252
        {"<" + (DataAFolder / "harbour.htm").string() + ">", DataAFolder / "harbour.htm"},
        {"<>c:\\docs\\buoy.pdf", std::nullopt},
        {"<x", std::nullopt},
        {"docs\\buoy.pdf", std::nullopt},
        {"<run.sh>", std::nullopt},
        {"<folder.pdf>", std::nullopt},
        {"<missing.pdf>", std::nullopt},
        {"<" + (root / "outside.txt").string() + ">", std::nullopt},
        {"<../../outside.txt>", std::nullopt},
        {"<link.txt>", std::nullopt},
        {"<docs/buoy.pdf; rm -rf ~>", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = InfoFileOfNote(c.note, folders);
        if (c.file) {
            ASSERT_TRUE(found) << c.note;
            // The result is the resolved path, so the expected one is resolved too; otherwise a
            // symbolic link above the test folder would make equal files differ.
            EXPECT_EQ(*found, fs::canonical(*c.file)) << c.note;
        } else {
            EXPECT_FALSE(found) << c.note;
        }
    }
    // The reference goes in front on a line of its own, the place InfoFileOfNote looks for it.
    EXPECT_EQ(NoteWithFile("Old note", "/x/y.pdf"), "</x/y.pdf>\r\nOld note");
}

TEST_F(Query, ScreenKeyboardCommandIsASetting)
{
    EXPECT_EQ(ScreenKeyboardCommand(), (std::vector<std::string>{"onboard"}));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // setting is read. The double space checks that no empty argument results.
    std::ofstream(program / "Startup.ini") << "[Programs]\r\nScreenKeyboard=florence  --use-config x\r\n";
    EXPECT_EQ(ScreenKeyboardCommand(), (std::vector<std::string>{"florence", "--use-config", "x"}));
    // A setting that is present but empty gives no command at all, unlike a missing one, which
    // gives the default.
    std::ofstream(program / "Startup.ini") << "[Programs]\r\nScreenKeyboard=\r\n";
    EXPECT_TRUE(ScreenKeyboardCommand().empty());
}
