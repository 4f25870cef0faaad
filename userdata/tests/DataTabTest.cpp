// The object list's pick, the Data tab's control states and the Files panel's list of imported files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "chart/ChartMouseModes.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "userdata/DataTab.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/RouteStateReset.h"

namespace fs = std::filesystem;

namespace {

// Checks three things the user meets when moving data around. Picks go through SelectListedObject,
// which takes ListObjectType and the global route state as input and leaves its requests in the
// same globals, so the fixture resets them around each test. ComputeDataControls is checked as a
// plain function from an input struct to a state struct. The list of imported files is written and
// read back in a temporary program folder, including entries and links that lead elsewhere.
class ObjectListPick : public ::testing::Test {
protected:
    void SetUp() override { userdb_test::ResetRouteState(); }
    void TearDown() override
    {
        userdb_test::ResetRouteState();
        // A pending deletion or redraw is global too; left set, it would change what the next pick
        // does or is seen to do.
        ObjectEditAction = 0;
        RedrawRequest = 0;
    }
};

}  // namespace

TEST_F(ObjectListPick, ARouteIsLoadedAndStartedAsStoredOrReversed)
{
    const TObjectListLine harbour{"Harbour  (12.3) id:10007", 10007, "Harbour"};
    ListObjectType = 102;
    ObjectListLines = {harbour};
    // The pointer leads into ObjectListLines, which the pick itself empties, so the id and name
    // must be taken from the line before the list is cleared.
    SelectListedObject(&ObjectListLines[0], true);
    EXPECT_EQ(RouteId, 10007);
    EXPECT_EQ(RouteName, "Harbour");
    EXPECT_EQ(RouteDirection, 1);
    EXPECT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(RouteLoadRequest, 1);
    EXPECT_EQ(ObjectEditAction, 0);
    EXPECT_EQ(ListObjectType, 0);
    EXPECT_TRUE(ObjectListLines.empty());
    EXPECT_EQ(RedrawRequest, 1);

    // The first pick set ListObjectType back to 0, so the kind has to be given again before a
    // second pick means a route.
    ListObjectType = 102;
    const TObjectListLine unnamed{"\xE5 id:42  (0.0)", 42, "id:42"};
    SelectListedObject(&unnamed, false);
    EXPECT_EQ(RouteId, 42);
    // The name is the line's third field, not its display text; a reversed start adds "(<--)" to
    // it and gives direction 0.
    EXPECT_EQ(RouteName, "id:42(<--)");
    EXPECT_EQ(RouteDirection, 0);
}

TEST_F(ObjectListPick, ARoutePickedWhileDeletingIsLeftForItsStartToDelete)
{
    const TObjectListLine harbour{"Harbour  (12.3) id:10007", 10007, "Harbour"};
    ListObjectType = 102;
    // Action 2 is a deletion in progress. The pick then still requests the start, but no load, and
    // must leave the action standing for that start to act on.
    ObjectEditAction = 2;
    SelectListedObject(&harbour, true);
    EXPECT_EQ(RouteId, 10007);
    EXPECT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(RouteLoadRequest, 0) << "nothing to read for a deletion";
    EXPECT_EQ(ObjectEditAction, 2) << "the start asks to delete it";
    EXPECT_EQ(ObjectToolActive, 0);

    // Nothing picked: the deletion ends with the list.
    ListObjectType = 102;
    SelectListedObject(nullptr, true);
    EXPECT_EQ(ObjectEditAction, 0);
}

TEST_F(ObjectListPick, ARouteInMemoryMakesThePickAnAppendedRoute)
{
    // A non-zero waypoint count is what makes a route in memory; the picked name then goes to
    // AppendedRouteName and the current name stays.
    WaypointCount = 3;
    RouteName = "Old";
    ListObjectType = 102;
    const TObjectListLine line{"Harbour  (1.0) id:5", 5, "Harbour"};
    SelectListedObject(&line, true);
    EXPECT_EQ(RouteAppendMode, 1);
    EXPECT_EQ(AppendedRouteName, "Harbour");
    EXPECT_EQ(RouteName, "Old");
}

TEST_F(ObjectListPick, TracksAreHighlightedLinesTakenAndACancelRestoresTheFollowedRoute)
{
    ListObjectType = 101;
    const TObjectListLine track{"t", 1005, "t"};
    SelectListedObject(&track, true);
    EXPECT_TRUE(IsHighlightedTrack(1005));

    ListObjectType = 103;
    const TObjectListLine line{"l", 10009, "l"};
    SelectListedObject(&line, true);
    EXPECT_EQ(LineId, 10009);

    // Sets up a half-made choice: route 99 with a load pending, while 17 was followed before. The
    // cancel must bring back 17 and withdraw the load, or 99 would still be read.
    SavedRouteId = 17;
    RouteId = 99;
    RouteLoadRequest = 1;
    ListObjectType = 102;
    SelectListedObject(nullptr, true);
    EXPECT_EQ(RouteId, 17);
    EXPECT_EQ(RouteMode, kRouteModeFollowing);
    EXPECT_EQ(RouteLoadRequest, 0);
}

// One row of the table: the input and the whole state expected from it. The arrays are indexed by
// the dc constants, with tracks at 1 and depths at 4, and an empty {} means all false.
struct ControlsCase {
    const char* what;
    TDataControlsInput in;
    bool enabled[kDataCopyItemCount];
    bool checked[kDataCopyItemCount];
    bool shownEnabled, allChecked, areaChecked, copyFromVisible, password;
};

TEST(DataTabControls, FollowTheFunctionTheSelectionAndTheButtons)
{
    // Builds an input with only the named checks set. The button and route-in-memory fields keep
    // their defaults, so a case that needs them sets them afterwards.
    auto input = [](int32_t function, std::initializer_list<int> checked, bool all, bool shown, bool area) {
        TDataControlsInput in;
        in.function = function;
        for (int c : checked) in.checked[c] = true;
        in.allChecked = all;
        in.shownChecked = shown;
        in.areaChecked = area;
        return in;
    };
    const ControlsCase cases[] = {
        {"copy in: every kind, whatever the buttons", input(dfCopyIn, {}, false, true, false),
         {true, true, true, true, true}, {}, false, true, false, false, true},
        {"a kind checked disables the depths", input(dfCopyIn, {dcTracks}, true, false, false),
         {true, true, true, true, false}, {false, true, false, false, false}, false, true, false, false, true},
        {"depths checked disable the kinds", input(dfCopyOut, {dcDepths}, true, false, false),
         {false, false, false, false, true}, {false, false, false, false, true}, true, true, false, false, true},
        {"shown objects without buttons down: nothing", input(dfCopyOut, {dcRoutes}, false, true, false),
         {false, false, false, false, false}, {}, true, false, false, true, true},
        {"delete: area checked, no password", input(dfDelete, {}, true, false, false),
         {true, true, true, true, true}, {}, true, true, true, true, false},
    };
    for (const ControlsCase& c : cases) {
        const TDataControlsState s = ComputeDataControls(c.in);
        for (int i = 0; i < kDataCopyItemCount; ++i) {
            EXPECT_EQ(s.itemEnabled[i], c.enabled[i]) << c.what << " item " << i;
            // The state may drop a check it was given: with shown objects and no button down,
            // routes go in checked and come out unchecked, because their item is disabled.
            EXPECT_EQ(s.checked[i], c.checked[i]) << c.what << " item " << i;
        }
        EXPECT_EQ(s.shownEnabled, c.shownEnabled) << c.what;
        // The function can overrule the input: copy in is given shown objects and not all, and
        // still comes back with all checked.
        EXPECT_EQ(s.allChecked, c.allChecked) << c.what;
        // Deleting turns the area on by itself; its row passes false and expects true.
        EXPECT_EQ(s.areaChecked, c.areaChecked) << c.what;
        EXPECT_EQ(s.copyFromVisible, c.copyFromVisible) << c.what;
        EXPECT_EQ(s.passwordEnabled, c.password) << c.what;
    }

    // The same function and shown objects as the fourth row, now with the track button down and a
    // route in memory: just those two sources enable their items.
    TDataControlsInput shown = input(dfCopyOut, {}, false, true, false);
    shown.trackBtnDown = true;
    shown.routeInMemory = true;
    const TDataControlsState s = ComputeDataControls(shown);
    EXPECT_TRUE(s.itemEnabled[dcTracks]);
    EXPECT_TRUE(s.itemEnabled[dcRoutes]);
    EXPECT_FALSE(s.itemEnabled[dcSymbols]);
    EXPECT_FALSE(s.itemEnabled[dcDepths]) << "depths need all or the 2D view";
    // 6 is 2 + 4: two true arguments set two bits, and bit 1 stays clear.
    EXPECT_EQ(DataSelectionFlagsOf(false, true, true), 6u);
    // A password longer than 30 characters is cut, not refused: 40 go in and 30 come out.
    EXPECT_EQ(ArchivePasswordOf(std::string(40, 'p')), std::string(30, 'p'));
}

class FilesList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("marivo-fileslist-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // Only Temp is made. The data folder need not exist, as entries are converted as paths.
        fs::create_directories(root / "Program" / "Temp");
        ProgramFolder = root / "Program";
        DataFolder = root / "Program" / "Data";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FilesList, EntriesInTheDataFolderAreRelativeAndNeverLeadOutOfIt)
{
    EXPECT_EQ(FilesListEntry(DataFolder / "import" / "a.lst"), "->import/a.lst");
    EXPECT_EQ(FilesListEntry(root / "elsewhere" / "b.zip"), (root / "elsewhere" / "b.zip").string());
    // This path begins with the data folder but climbs out of it, so it must be kept whole and not
    // shortened to a "->" entry.
    EXPECT_EQ(FilesListEntry(DataFolder / ".." / "c.zip"), (DataFolder / ".." / "c.zip").string());

    EXPECT_EQ(ResolveFilesListEntry("->import/a.lst"), DataFolder / "import" / "a.lst");
    EXPECT_EQ(ResolveFilesListEntry("/media/usb/x.zip"), fs::path("/media/usb/x.zip"));
    // Each of these must give no path: climbing out at once, an absolute path after the arrow, one
    // folder down and two up, and two entries that name nothing.
    for (const char* bad : {"->../secret.zip", "->/etc/passwd", "->import/../../x.lst", "->", ""})
        EXPECT_FALSE(ResolveFilesListEntry(bad)) << bad;
}

TEST_F(FilesList, IsKeptOneLineEachWithCrLf)
{
    ASSERT_TRUE(WriteFilesList({"->a.lst", "/x/b.zip"}));
    // Binary mode, so that the CR LF pairs are compared as they stand in the file.
    std::ifstream in(FilesListPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "->a.lst\r\n/x/b.zip\r\n");
    EXPECT_EQ(ReadFilesList(), (std::vector<std::string>{"->a.lst", "/x/b.zip"}));
    ASSERT_TRUE(WriteFilesList({}));
    EXPECT_TRUE(ReadFilesList().empty());
}

struct PlantedLink {
    const char* what;
    const char* name;  // in the program folder
    bool read;         // the list is still read
    bool written;      // and written
};

// A link planted where the list is read or made, or in place of the work folder, is never followed:
// the file it points to is neither read nor changed.
TEST_F(FilesList, IsNeverReadOrWrittenThroughALink)
{
    const PlantedLink cases[] = {
        {"in place of the list", "Temp/paths.txt", false, true},
        {"where the new list is made", "Temp/paths.txt.new", true, true},
        {"in place of the work folder", "Temp", false, false},
    };
    for (const PlantedLink& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path other = root / "other";
        // The previous case may have left a link here. remove_all deletes a link itself and not
        // its target, so Temp starts as a real folder again.
        fs::remove_all(ProgramFolder / "Temp");
        fs::create_directories(ProgramFolder / "Temp");
        fs::create_directories(other);
        // The two lists differ, so a link that was followed shows up as precious.zip in the
        // result.
        std::ofstream(other / "paths.txt", std::ios::binary) << "->precious.zip\r\n";
        std::ofstream(ProgramFolder / "Temp" / "paths.txt", std::ios::binary) << "->mine.zip\r\n";
        const fs::path planted = ProgramFolder / c.name;
        // The name must be free before a link can take it; in the third case this removes the
        // whole work folder with its list.
        fs::remove_all(planted);
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        if (c.name == std::string("Temp")) fs::create_directory_symlink(other, planted);
        else fs::create_symlink(other / "paths.txt", planted);

        EXPECT_EQ(ReadFilesList(), c.read ? std::vector<std::string>{"->mine.zip"} : std::vector<std::string>{});
        // A link in place of the list stops the reading but not the writing: the new list replaces
        // the link and leaves its target alone.
        EXPECT_EQ(WriteFilesList({"->new.zip"}), c.written);
        std::ifstream kept(other / "paths.txt", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "->precious.zip\r\n");
        if (c.written) {
            EXPECT_EQ(ReadFilesList(), std::vector<std::string>{"->new.zip"});
        }
        fs::remove_all(other);
    }
}
