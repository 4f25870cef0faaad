// Databases: the list, opening, levels, cell information, coverage and the persisted index.
#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"

#include "DemoDatabase.h"
#include "DiskErrorFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks chart databases from the list of folders to the objects in their cells, mostly on a set
// of five synthetic demo cells. CoverageLevels asks which cells cover a point, looks up each
// returned key and gives back the sorted levels. Many tests use it as proof that a database still
// works after reopening, index damage or unreadable entries. The DemoDatabaseTest cases share the
// fixture's opened database and its folders, while the others build a folder of their own and open
// that.
std::vector<int32_t> CoverageLevels(GeoDatabase& db, const GeoPoint& p)
{
    auto query = db.NewCoverageQuery();
    GeoCover cover;
    // A point is asked for as a rectangle of no width and no height.
    const GeoRect point{p.x, p.y, p.x, p.y};
    GeoCover__asn_GeoRect(&cover, &point);
    // ASSERT returns without a value, so a helper that returns a vector has to use EXPECT.
    EXPECT_EQ(query->Run(cover, 1000000000, 0), S_OK);
    std::vector<int32_t> levels;
    CellKey key;
    while (query->NextCell(&key) == S_OK) {
        std::vector<int32_t> info;
        EXPECT_EQ(db.GetCellInfo(key, &info), S_OK);
        // The size is checked before indexing, so a failed lookup adds no level instead of reading
        // past the end.
        if (info.size() == kCellInfoWords)
            levels.push_back(info[kCellInfoLevel]);
    }
    // Sorting frees the comparison from the order of the query's answers. Duplicates stay in, so a
    // level reported twice fails the test.
    std::sort(levels.begin(), levels.end());
    return levels;
}

TEST(ChartLevelOf, IntendedUsageBoundsTheLevelTheScaleGives)
{
    struct Case {
        int32_t intu, cscl, level;
    };
    // Each usage from 1 to 6 limits the level. For usage 3 the limits are 3 and 4: a scale of
    // 173000 gives 3, 172999 gives 4, and 1000000 is held at 3. A scale of 0 with usage 6 still
    // gives 7.
    const Case cases[] = {
        {1, 20000000, 0}, {1, 7750000, 0}, {1, 3000000, 1}, {1, 100000, 1},  // overview never finer than 1
        {2, 1000000, 2},  {2, 548000, 2},  {2, 350000, 3},  {2, 90000, 3},   //
        {3, 180000, 3},   {3, 173000, 3},  {3, 172999, 4},  {3, 1000000, 3}, //
        {4, 22000, 5},    {4, 500, 5},     {5, 8000, 6},    {6, 3000, 7},    {6, 0, 7},
        {0, 60000, 4},    {9, 3000, 7},  // unknown usage: by the scale alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartLevelOf(c.intu, c.cscl), c.level) << "INTU " << c.intu << " CSCL " << c.cscl;
    EXPECT_EQ(NominalScaleOfLevel(0), 20000000);
    EXPECT_EQ(NominalScaleOfLevel(7), 3000);
    // Levels run from 0 to 7; on either side of that range the scale is 0.
    EXPECT_EQ(NominalScaleOfLevel(8), 0);
    EXPECT_EQ(NominalScaleOfLevel(-1), 0);
}

TEST(GeoDatabaseList, NamesSubfoldersAndChoosesTheCurrentOne)
{
    TempFolder temp;
    // Created out of order and with one hidden folder. The list must sort them and leave out the
    // hidden one: Alpha 0, Demo 1, Zeta 2.
    for (const char* name : {"Zeta", "Demo", "Alpha", ".hidden"})
        std::filesystem::create_directories(temp.Path() / name);
    std::ofstream(temp.Path() / "not-a-folder.000") << "x";
    struct Case {
        std::string configured;
        int32_t index;
    };
    // A configured name that exists wins. An empty or unknown one falls back to Demo, at index 1.
    for (const Case& c : {Case{"Zeta", 2}, Case{"", 1}, Case{"Missing", 1}}) {
        GeoDatabaseList list({temp.Path(), c.configured});
        ASSERT_EQ(list.Count(), 3);
        int32_t index = -1;
        EXPECT_EQ(list.GetCurrentIndex(&index), S_OK);
        EXPECT_EQ(index, c.index) << c.configured;
    }
    GeoDatabaseList list({temp.Path(), ""});
    std::string name = "unchanged";
    EXPECT_EQ(list.GetName(0, &name), S_OK);
    EXPECT_EQ(name, "Alpha");
    // An index outside the list must leave the caller's string as it was.
    EXPECT_EQ(list.GetName(3, &name), E_INVALIDARG);
    EXPECT_EQ(list.GetName(-1, &name), E_INVALIDARG);
    EXPECT_EQ(name, "Alpha");

    // With neither a configured name nor Demo, the first folder becomes the current one.
    std::filesystem::remove_all(temp.Path() / "Demo");
    GeoDatabaseList noDemo({temp.Path(), ""});
    int32_t index = -1;
    EXPECT_EQ(noDemo.GetCurrentIndex(&index), S_OK);
    EXPECT_EQ(index, 0);
    // A charts folder that does not exist gives an empty list, which has no current index.
    GeoDatabaseList none({temp.Path() / "nothing-here", ""});
    EXPECT_EQ(none.GetCurrentIndex(&index), E_FAIL);
}

TEST(GeoDatabaseOpen, RefusesNamesOutsideTheChartsFolderAndEmptyFolders)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "Charts" / "Empty");
    const EngineFolders folders{temp.Path() / "Charts", ""};
    std::shared_ptr<GeoDatabase> db;
    // This path leads back to an existing folder, so it is the form of the name that is refused,
    // not a missing folder.
    EXPECT_EQ(GeoDatabase::Open(folders, "../Charts", &db), E_INVALIDARG);
    EXPECT_EQ(GeoDatabase::Open(folders, "a/b", &db), E_INVALIDARG);
    EXPECT_EQ(GeoDatabase::Open(folders, "Missing", &db), E_INVALIDARG);
    // The folder exists but holds no cell, which is a failure of opening and not a wrong argument.
    EXPECT_EQ(GeoDatabase::Open(folders, "Empty", &db), E_FAIL);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(GeoDatabase::Open(folders, "Empty", nullptr), E_POINTER);
}

TEST_F(DemoDatabaseTest, CellInformationCarriesTheLevelTwiceInAnArrayOfEight)
{
    int32_t cells = 0;
    EXPECT_EQ(database->GetInfoValue(&cells), S_OK);
    EXPECT_EQ(cells, 5);
    // Usage, scale and level for each cell. Here the level is one above the usage, for example
    // usage 2 at 350000 gives level 3.
    const std::map<std::string, std::array<int32_t, 3>> expected = {
        {"ZZ2DEMO1", {2, 350000, 3}}, {"ZZ3DEMO1", {3, 90000, 4}}, {"ZZ4DEMO1", {4, 22000, 5}},
        {"ZZ5DEMO1", {5, 8000, 6}},   {"ZZ6DEMO1", {6, 3000, 7}}};
    const auto summaries = database->Cells();
    ASSERT_EQ(summaries.size(), 5u);
    for (uint32_t i = 0; i < summaries.size(); ++i) {
        SCOPED_TRACE(summaries[i].name);
        std::vector<int32_t> info;
        // A key joins the cell's position in the list with its name.
        ASSERT_EQ(database->GetCellInfo(MakeCellKey(i, summaries[i].name), &info), S_OK);
        ASSERT_EQ(info.size(), 8u);
        const auto& e = expected.at(summaries[i].name);
        EXPECT_EQ(info[kCellInfoIntu], e[0]);
        EXPECT_EQ(info[kCellInfoScale], e[1]);
        EXPECT_EQ(info[kCellInfoLevel], e[2]);
        EXPECT_EQ(info[kCellInfoLevelAgain], e[2]);
        // Only ZZ5DEMO1 comes with an update file, so only its update number is above 0.
        EXPECT_EQ(info[kCellInfoUpdate], summaries[i].name == "ZZ5DEMO1" ? 1 : 0);
        EXPECT_EQ(summaries[i].comment, "SYNTHETIC DEMO - NOT FOR NAVIGATION");
        EXPECT_FALSE(summaries[i].updatesIncomplete);
    }
    std::vector<int32_t> info;
    // Position and name must both fit. Here position 0 exists but holds another cell; in the next
    // line the name exists but position 77 is beyond the five cells.
    EXPECT_EQ(database->GetCellInfo(MakeCellKey(0, "ZZ9DEMO9"), &info), E_INVALIDARG);
    EXPECT_EQ(database->GetCellInfo(MakeCellKey(77, "ZZ2DEMO1"), &info), E_INVALIDARG);
}

TEST_F(DemoDatabaseTest, CoverageAtAPointListsEveryCoveringLevelOnceInOrder)
{
    const DemoLandmarks p = DemoPlaces();
    struct Case {
        const char* what;
        LonLat where;
        std::vector<int32_t> levels;
    };
    // The demo cells lie inside one another, so moving away from the centre drops the finest
    // levels first. Level 0 is found everywhere, even in the open ocean where none of the five
    // cells reaches.
    const Case cases[] = {
        {"centre", p.centre, {0, 3, 4, 5, 6, 7}},
        {"deep water in the harbour cell", p.deepWater, {0, 3, 4, 5, 6}},
        {"approach cell only", {kDemoCentreLon + 0.07, kDemoCentreLat - 0.03}, {0, 3, 4, 5}},
        {"general cell only", {kDemoCentreLon - 0.7, kDemoCentreLat + 0.3}, {0, 3}},
        {"open ocean", {-30.0, 40.0}, {0}},
        {"across 180", {179.999, -10.0}, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoverageLevels(*database, MapPoint(c.where)), c.levels) << c.what;
}

TEST_F(DemoDatabaseTest, ReopeningReadsNoCellUntilAFileChanges)
{
    std::shared_ptr<GeoDatabase> again;
    ASSERT_EQ(GeoDatabase::Open(folders, "Demo", &again), S_OK);
    // No cell was parsed, so the list and the coverage come from the index saved by the fixture's
    // earlier opening. The count after the query shows that coverage needs no cell either.
    EXPECT_EQ(again->Library().ParseCount(), 0);
    EXPECT_EQ(CoverageLevels(*again, MapPoint(DemoPlaces().centre)), (std::vector<int32_t>{0, 3, 4, 5, 6, 7}));
    EXPECT_EQ(again->Library().ParseCount(), 0);

    // A changed update file makes its cell read again, and only that one.
    const auto update = folders.chartsFolder / "Demo" / "ZZ5DEMO1.001";
    // Only the time changes, not the content, so a newer time alone must be enough to have the
    // cell read again. Five seconds also show on file systems that store times coarsely.
    std::filesystem::last_write_time(update, std::filesystem::last_write_time(update) + std::chrono::seconds(5));
    ASSERT_EQ(GeoDatabase::Open(folders, "Demo", &again), S_OK);
    EXPECT_EQ(again->Library().ParseCount(), 1);
}

TEST_F(DemoDatabaseTest, ADamagedIndexFileIsRebuilt)
{
    const auto index = CellLibrary::IndexFileOf(folders.chartsFolder / "Demo");
    ASSERT_TRUE(std::filesystem::exists(index));
    std::string bytes;
    {
        std::ifstream in(index, std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // Three kinds of damage: the first half alone, sixteen bytes with nothing after them, and a
    // full-length file with four bytes overwritten from offset 20. The length 16 is passed because
    // the literal contains zero bytes; without it the string would end after nine.
    for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), std::string("MVCOVIX1\x03\0\0\0\xff\xff\xff\x7f", 16),
                                       std::string(bytes).replace(20, 4, "\xff\xff\xff\xff")}) {
        // The temporary stream closes at the end of this statement, so the damaged bytes are on
        // file before the database is opened.
        std::ofstream(index, std::ios::binary | std::ios::trunc) << damaged;
        std::shared_ptr<GeoDatabase> again;
        ASSERT_EQ(GeoDatabase::Open(folders, "Demo", &again), S_OK);
        // Damage to the index must cost no cell: opening succeeds and all five are listed.
        EXPECT_EQ(again->Cells().size(), 5u);
        EXPECT_EQ(CoverageLevels(*again, MapPoint(DemoPlaces().centre)), (std::vector<int32_t>{0, 3, 4, 5, 6, 7}));
    }
}

TEST_F(DemoDatabaseTest, ObjectsAreFoundAgainByTheirIdsAfterAnUpdate)
{
    const DemoLandmarks p = DemoPlaces();
    auto query = database->NewQuery();
    GeoCover cover;
    const GeoRect r = AroundPoint(p.updateWreck, 30);
    GeoCover__asn_GeoRect(&cover, &r);
    ASSERT_EQ(query->Run(cover, 10000, 10000, -1), S_OK);
    ASSERT_EQ(query->Fetch(), S_OK);
    ChartObject object, wreck;
    // The area may hold other objects, so both class and name are compared. If none fits, wreck
    // stays invalid and the assertion after the loop stops the test.
    while (query->Next(&object) == S_OK)
        if (object.ClassAcronym() == "WRECKS" && object.AttributeText(116) == std::optional<std::string>("Demo New Wreck"))
            wreck = object;
    ASSERT_TRUE(wreck.IsValid());
    // The id carries the name of its cell, which leads GetObject back to the right file.
    EXPECT_EQ(CellStemOf(wreck.Id()), "ZZ5DEMO1");
    ChartObject found;
    ASSERT_EQ(database->GetObject(wreck.Id(), &found), S_OK);
    EXPECT_EQ(found.Id(), wreck.Id());
    EXPECT_EQ(found.AttributeDouble(179), 2.5);  // VALSOU
    // An id must survive being written as text and read back unchanged.
    const std::optional<Guid> parsed = GuidFromText(GuidToText(wreck.Id()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, wreck.Id());
    // The cell in this id exists, but no object in it matches. The lookup must also clear found,
    // which still holds the wreck from the successful call above.
    EXPECT_EQ(database->GetObject(MakeObjectId(540, 123456, 1, "ZZ5DEMO1"), &found), E_INVALIDARG);
    EXPECT_FALSE(found.IsValid());
}

TEST(GeoDatabaseOpen, AcceptsTheExchangeSetLayoutAndListsBrokenCells)
{
    TempFolder temp;
    const auto root = temp.Path() / "Charts" / "Exchange" / "ENC_ROOT";
    std::string error;
    ASSERT_TRUE(WriteDemoCells(root / "tmp", &error)) << error;
    std::filesystem::create_directories(root / "ZZ5DEMO1" / "1" / "0");
    // Only ZZ5DEMO1 and its update are moved into the nested folders. The other four cells go with
    // tmp, which leaves one readable cell beside the broken one.
    std::filesystem::rename(root / "tmp" / "ZZ5DEMO1.000", root / "ZZ5DEMO1" / "1" / "0" / "ZZ5DEMO1.000");
    std::filesystem::rename(root / "tmp" / "ZZ5DEMO1.001", root / "ZZ5DEMO1" / "1" / "0" / "ZZ5DEMO1.001");
    std::filesystem::remove_all(root / "tmp");
    std::ofstream(root / "BROKEN01.000", std::ios::binary) << std::string(300, '\x01');
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Exchange", &db), S_OK);
    const auto cells = db->Cells();
    ASSERT_EQ(cells.size(), 1u);
    // The broken cell is named among those that cannot be read, with the reader's reason.
    ASSERT_EQ(db->Library().SkippedEntries().size(), 1u);
    EXPECT_EQ(db->Library().SkippedEntries()[0].path.filename(), "BROKEN01.000");
    EXPECT_FALSE(db->Library().SkippedEntries()[0].reason.empty());
    EXPECT_EQ(cells[0].name, "ZZ5DEMO1");
    EXPECT_EQ(cells[0].update, 1);
    EXPECT_EQ(cells[0].updateFiles, 1);
    // Of the demo cells only the one with level 6 is left at the centre, beside level 0.
    EXPECT_EQ(CoverageLevels(*db, MapPoint(DemoPlaces().centre)), (std::vector<int32_t>{0, 6}));
}

}  // namespace

namespace {

// The demo cells, each in a folder of its own, beside entries that cannot be read.
std::filesystem::path DatabaseWithUnreadableEntries(const TempFolder& temp)
{
    const auto folder = temp.Path() / "Charts" / "Injured";
    std::string error;
    EXPECT_TRUE(WriteDemoCells(temp.Path() / "cells", &error)) << error;
    // The names are collected first because the loop below moves the files out of the folder being
    // listed.
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(temp.Path() / "cells"))
        files.push_back(e.path());
    for (const auto& file : files) {
        // ZZ5DEMO1.000 and ZZ5DEMO1.001 have the same stem, so a cell and its update end up in one
        // folder.
        const auto cell = folder / file.stem();
        std::filesystem::create_directories(cell);
        std::filesystem::rename(file, cell / file.filename());
        // Entries that cannot be read between the cells, whatever order the folder lists them in.
        if (file.extension() == ".000") {
            std::filesystem::create_directories(folder / ("disk-error-" + file.stem().string()) / "ENC_ROOT");
            std::filesystem::create_directories(folder / ("forbidden-" + file.stem().string()));
        }
    }
    // The link points to a file that does not exist, so it is listed like a cell but cannot be
    // opened.
    std::filesystem::create_symlink("nowhere.000", folder / "ZZ2DEMO1" / "GONE0001.000");
    return folder;
}

TEST(GeoDatabaseOpen, EntriesThatCannotBeReadArePassedOverAndNamed)
{
    TempFolder temp;
    const auto folder = DatabaseWithUnreadableEntries(temp);
    // Has to exist before Open, so that the scan meets the read errors expected of the disk-error
    // folders.
    const FailingDiskReads failing;
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Injured", &db), S_OK);
    std::vector<std::string> names;
    for (const CellSummary& c : db->Cells())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ZZ2DEMO1", "ZZ3DEMO1", "ZZ4DEMO1", "ZZ5DEMO1", "ZZ6DEMO1"}));
    std::map<std::string, std::string> skipped;
    for (const CellScanProblem& p : db->Library().SkippedEntries())
        skipped[p.path.lexically_relative(folder).string()] = p.reason;
    // Five disk-error folders and one dangling link. The forbidden folders still have their
    // permissions here and are merely empty, so they are not named.
    EXPECT_EQ(skipped.size(), 6u);
    // A missing entry reads as an empty reason through operator[] and fails the comparison for
    // that cell.
    for (const char* cell : {"ZZ2DEMO1", "ZZ3DEMO1", "ZZ4DEMO1", "ZZ5DEMO1", "ZZ6DEMO1"})
        EXPECT_EQ(skipped[std::string("disk-error-") + cell], std::strerror(EIO)) << cell;
    EXPECT_EQ(skipped["ZZ2DEMO1/GONE0001.000"], std::strerror(ENOENT));
    EXPECT_EQ(CoverageLevels(*db, MapPoint(DemoPlaces().centre)), (std::vector<int32_t>{0, 3, 4, 5, 6, 7}));
}

TEST(GeoDatabaseOpen, FoldersTheUserMayNotReadAreNamed)
{
    // The superuser reads every folder: the scan runs under an ordinary user id.
    TempFolder temp;
    const auto folder = DatabaseWithUnreadableEntries(temp);
    std::vector<std::filesystem::path> forbidden;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("forbidden-", 0) == 0)
            forbidden.push_back(e.path());
    // Done before the fork, while this process still owns the folders.
    for (const auto& f : forbidden)
        std::filesystem::permissions(f, std::filesystem::perms::none);
    const FailingDiskReads failing;
    // Giving up the superuser's id cannot be undone, so it happens in a child. The child reports
    // by exit code alone: 3 if the id could not be changed, 4 if opening failed or cells are
    // missing, 5 if not every forbidden folder was named.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: once setuid has given up the superuser's id, the groups could no
        // longer be changed. Under an ordinary user nothing needs to change.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::shared_ptr<GeoDatabase> db;
        if (GeoDatabase::Open({temp.Path() / "Charts", ""}, "Injured", &db) != S_OK || db->Cells().size() != 5)
            ::_exit(4);
        int forbidden = 0;
        // Each match adds 1. Both the folder's name and the reason for refused access must fit,
        // and all five folders must be counted.
        for (const CellScanProblem& p : db->Library().SkippedEntries())
            forbidden += p.path.filename().string().rfind("forbidden-", 0) == 0 && p.reason == std::strerror(EACCES);
        ::_exit(forbidden == 5 ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The raw status is printed, with the exit code in its high byte: exit code 4 shows as 1024.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Without their permissions restored, the folders could not be listed when the temporary
    // folder is cleaned up.
    for (const auto& f : forbidden)
        std::filesystem::permissions(f, std::filesystem::perms::owner_all);
}

TEST(GeoDatabaseOpen, ACellThatCannotBeReadIsTriedOnce)
{
    TempFolder temp;
    const auto folder = temp.Path() / "Charts" / "Bad";
    std::string error;
    ASSERT_TRUE(WriteDemoCells(folder, &error)) << error;
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Bad", &db), S_OK);
    // The indexed cell is damaged behind the index's back (same size, same time), after the
    // parsed cells were let go.
    const auto cell = folder / "ZZ2DEMO1.000";
    const auto size = std::filesystem::file_size(cell);
    const auto time = std::filesystem::last_write_time(cell);
    std::ofstream(cell, std::ios::binary | std::ios::trunc) << std::string(size, '\x01');
    // With the old size and time back in place, the index still takes the file for the one it
    // knows.
    std::filesystem::last_write_time(cell, time);
    // Drops the cells held in memory, so that the next Get has to go to the damaged file.
    db->Library().Forget();
    const int32_t before = db->Library().ParseCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(db->Library().Get(0), nullptr);  // ZZ2DEMO1 sorts first
    // Three requests may cost at most one parse, so the failure has to be remembered.
    EXPECT_LE(db->Library().ParseCount() - before, 1);
    ASSERT_EQ(db->Library().SkippedEntries().size(), 1u) << "named once";
    EXPECT_EQ(db->Library().SkippedEntries()[0].path, cell);
}

// Damaged copies of a cell, cut short or with bytes changed: each one either opens with a coverage
// to draw or is named, on stderr and among the entries that cannot be read, with the reader's
// reason. None is left out without a word.
TEST(GeoDatabaseOpen, EveryDamagedCellIsDrawnOrNamed)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteDemoCells(temp.Path() / "demo", &error)) << error;
    std::string bytes;
    {
        std::ifstream in(temp.Path() / "demo" / "ZZ5DEMO1.000", std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    // Ensures that even the shortest copy, a twenty-first of the file, keeps at least 476 bytes.
    ASSERT_GT(bytes.size(), 10000u);
    const auto folder = temp.Path() / "Charts" / "Damaged";
    std::filesystem::create_directories(folder);
    // The start value must not be zero, because xorshift would then return zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ULL;  // xorshift: the same copies on every run
    // The state carries on from copy to copy, so changing the number of draws for one copy changes
    // the damage in all later ones.
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) {
        std::string copy = bytes;
        if (k < 20) {
            // Runs from 1/21 of the bytes for k = 0 to 20/21 for k = 19, so none of these copies
            // is whole.
            copy.resize(bytes.size() * static_cast<size_t>(k + 1) / 21);  // cut short
        } else {
            // Two changes for k = 20, rising to 21 for k = 39. The value XORed in lies between 1
            // and 255, never 0, so each step really alters the byte it hits.
            for (int j = 0; j < k - 18; ++j)
                copy[next() % copy.size()] ^= static_cast<char>(1 + next() % 255);  // bytes changed
        }
        char name[16];
        // Gives eight characters such as ZZ5DM007, the length of a cell name, which fits the
        // buffer with its closing zero.
        std::snprintf(name, sizeof name, "ZZ5DM%03d", k);
        names.push_back(name);
        std::ofstream(folder / (std::string(name) + ".000"), std::ios::binary) << copy;
    }
    ::testing::internal::CaptureStderr();
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Damaged", &db), S_OK);
    // Collected right after Open, so the text holds what the scan wrote about the cells it
    // refused.
    const std::string told = ::testing::internal::GetCapturedStderr();
    std::map<std::string, std::string> skipped;
    for (const CellScanProblem& p : db->Library().SkippedEntries())
        skipped[p.path.stem().string()] = p.reason;
    std::set<std::string> drawn;
    for (const CellEntry& e : db->Library().Entries()) {
        EXPECT_FALSE(e.coverage.empty()) << e.path << " is listed with nothing to draw";
        drawn.insert(e.path.stem().string());
    }
    size_t refused = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Both counts are 0 or 1, so being unequal means that the name is in exactly one of the
        // two.
        EXPECT_NE(drawn.count(name), skipped.count(name)) << "drawn or named, one of the two";
        // Leaving here keeps operator[] below from adding empty entries for cells that opened.
        if (!skipped.count(name))
            continue;
        ++refused;
        EXPECT_FALSE(skipped[name].empty());
        EXPECT_EQ(skipped[name].find('\n'), std::string::npos) << "one line";
        // The line on stderr must give the full path and the same reason as the list of skipped
        // entries.
        const std::string line = "Chart cell " + (folder / (name + ".000")).string() + " cannot be read: " + skipped[name] + "\n";
        EXPECT_NE(told.find(line), std::string::npos) << told;
    }
    // The 20 shortened copies must all be refused. Those with changed bytes may go either way, so
    // 20 is only the lower limit.
    EXPECT_GE(refused, 20u) << "every cut copy is refused";
}

}  // namespace

namespace {

TEST(GeoDatabaseOpen, AGapInTheUpdatesMarksTheCellIncomplete)
{
    TempFolder temp;
    const auto folder = temp.Path() / "Charts" / "Gap";
    std::string error;
    ASSERT_TRUE(WriteDemoCells(folder, &error)) << error;
    // Update 1 is now missing while a file numbered 2 is present.
    std::filesystem::rename(folder / "ZZ5DEMO1.001", folder / "ZZ5DEMO1.002");
    std::shared_ptr<GeoDatabase> db;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Gap", &db), S_OK);
    for (const CellSummary& c : db->Cells()) {
        // The mark belongs to one cell; the other four must stay complete.
        EXPECT_EQ(c.updatesIncomplete, c.name == "ZZ5DEMO1") << c.name;
        if (c.name == "ZZ5DEMO1") {
            // Without update 1 the later file is not applied, so the cell stays at update 0. The
            // file is still counted, which shows that it was found.
            EXPECT_EQ(c.update, 0);
            EXPECT_EQ(c.updateFiles, 1);
        }
    }
}

}  // namespace
