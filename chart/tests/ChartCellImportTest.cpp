// Adding cells and updates from a folder to the chart database: what checks out is copied, a file
// with the wrong name or edition or out of sequence is refused before anything is copied, and a
// copy cut short leaves nothing behind.
#include "chart/ChartCellImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "chart/tests/TestCells.h"
#include "platform/chartengine/CellFiles.h"
#include "platform/chartengine/tests/TempFolder.h"
#include "platform/chartengine/tools/S57CellWriter.h"

namespace {

// A base cell carries a landmark besides its coverage.
CellContent Cell(const std::string& name, int edition, int update, double lon = 5.0)
{
    CellContent c = TestCell(name, edition, update, lon);
    // An update, numbered above 0, keeps just what TestCell gives it. With the default lon of 5.0
    // a base cell's landmark lies at 5.05 east, 60.05 north.
    if (update == 0) c.features.push_back({"LNDMRK", FeatureKind::Point, {{{lon + 0.05, 60.05}}}, {}, {{"CATLMK", "17"}}});
    return c;
}

// Each test starts from a database folder holding AA5TEST1 at edition 1 with update 1, and an
// empty source folder. The one update that may follow is therefore edition 1, update 2.
class ChartCellImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(charts / "Test");
        std::filesystem::create_directories(source);
        Write(charts / "Test" / "AA5TEST1.000", Cell("AA5TEST1", 1, 0));
        Write(charts / "Test" / "AA5TEST1.001", Cell("AA5TEST1", 1, 1));
    }
    // The writer names the data set after the file: a file that says it is another cell is
    // written under that cell's name and then renamed.
    void Write(const std::filesystem::path& file, const CellContent& description)
    {
        // The stem comes from the description and the extension from the target: AA5TEST1.002
        // described as CC5TEST1 is written as scratch/CC5TEST1.002 and then renamed.
        const std::filesystem::path own = temp.Path() / "scratch" / (description.name + file.extension().string());
        std::filesystem::create_directories(own.parent_path());
        std::string error;
        // A failure here leaves Write but not the calling test body, which goes on without the
        // file.
        ASSERT_TRUE(WriteS57Cell(own, description, &error)) << error;
        // The rename replaces a file already there, which the older-edition case relies on to turn
        // the database's cell into edition 2.
        std::filesystem::rename(own, file);
    }
    std::shared_ptr<GeoDatabase> Open()
    {
        std::shared_ptr<GeoDatabase> db;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; callers
        // check the pointer where they need a clear stop.
        EXPECT_EQ(GeoDatabase::Open({charts, "Test"}, "Test", &db), S_OK);
        return db;
    }
    // The result points into the caller's vector, so that vector must stay alive and unchanged
    // while the pointer is used.
    const CellSummary* Find(const std::vector<CellSummary>& cells, const std::string& name)
    {
        for (const CellSummary& c : cells)
            if (c.name == name) return &c;
        return nullptr;
    }
    // Must stay declared before the two paths, whose initialisers call temp.Path().
    TempFolder temp;
    std::filesystem::path charts = temp.Path() / "Charts";
    std::filesystem::path source = temp.Path() / "cd";
};

TEST_F(ChartCellImportTest, ANewCellWithItsUpdateAndTheNextUpdateOfAnotherAreAdded)
{
    Write(source / "BB5TEST1.000", Cell("BB5TEST1", 3, 0, 6.0));
    Write(source / "BB5TEST1.001", Cell("BB5TEST1", 3, 1));
    Write(source / "AA5TEST1.001", Cell("AA5TEST1", 1, 1));  // already applied
    Write(source / "AA5TEST1.002", Cell("AA5TEST1", 1, 2));
    auto db = Open();
    ASSERT_NE(db, nullptr);
    const auto plan = PlanCellImport(db->Cells(), db->Folder(), source);
    // The update already applied still gets its own entry in the plan, so four files give four
    // entries but three copies.
    ASSERT_EQ(plan.size(), 4u);
    const TCellImportResult result = CarryOutCellImport(plan);
    EXPECT_EQ(result.copied, 3);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(Listing(charts / "Test"),
              (std::set<std::string>{".coverage-index", "AA5TEST1.000", "AA5TEST1.001", "AA5TEST1.002", "BB5TEST1.000",
                                     "BB5TEST1.001"}));
    // The copies were made behind the open database, so it is rescanned before its cells are read
    // again.
    ASSERT_EQ(db->Rescan(), S_OK);
    const auto cells = db->Cells();
    const CellSummary* added = Find(cells, "BB5TEST1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->edition, 3);
    EXPECT_EQ(added->update, 1);
    const CellSummary* updated = Find(cells, "AA5TEST1");
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->update, 2);
    // Updates 1 and 2 now follow each other without a gap.
    EXPECT_FALSE(updated->updatesIncomplete);
}

TEST_F(ChartCellImportTest, WrongNamesEditionsAndGapsAreRefusedAndNothingIsCopied)
{
    // The file name and the description are kept apart so that a case can make the name on disk
    // disagree with what the cell says of itself.
    struct Case {
        const char* what;
        const char* file;
        CellContent description;
    };
    // AA5TEST1.002 is the name of the next update due, so the first three cases can fail on their
    // content alone. AA5TEST1.003 agrees with its content but skips update 2.
    const Case cases[] = {
        {"an update of another edition", "AA5TEST1.002", Cell("AA5TEST1", 2, 2)},
        {"another cell's update under this cell's name", "AA5TEST1.002", Cell("CC5TEST1", 1, 2)},
        {"an update numbered otherwise than its name", "AA5TEST1.002", Cell("AA5TEST1", 1, 3)},
        {"an update after a missing one", "AA5TEST1.003", Cell("AA5TEST1", 1, 3)},
        {"an update of no cell", "DD5TEST1.001", Cell("DD5TEST1", 1, 1)},
        {"an older edition of a cell", "AA5TEST1.000", Cell("AA5TEST1", 1, 0)},
        {"a base cell named for another", "EE5TEST1.000", Cell("FF5TEST1", 1, 0)},
    };
    // The source folder is emptied for each case, but the chart folder carries over. The
    // older-edition case must therefore come after the AA5TEST1 update cases, which need edition 1
    // with update 1; the last case names other cells and is not affected.
    for (const Case& c : cases) {
        std::filesystem::remove_all(source);
        std::filesystem::create_directories(source);
        CellContent description = c.description;
        if (std::string(c.what) == "an older edition of a cell") {
            // The database's cell becomes edition 2 first.
            Write(charts / "Test" / "AA5TEST1.000", Cell("AA5TEST1", 2, 0));
            // Update 1 belonged to edition 1 and has no place beside the new base cell.
            std::filesystem::remove(charts / "Test" / "AA5TEST1.001");
        }
        Write(source / c.file, description);
        auto db = Open();
        ASSERT_NE(db, nullptr) << c.what;
        // Listed after the database is opened, so anything that opening writes into the folder
        // does not count as a change by the import.
        const auto before = Listing(charts / "Test");
        const auto plan = PlanCellImport(db->Cells(), db->Folder(), source);
        ASSERT_EQ(plan.size(), 1u) << c.what;
        EXPECT_EQ(plan[0].action, TCellImportAction::Refused) << c.what;
        EXPECT_FALSE(plan[0].reason.empty()) << c.what;
        // The refused plan is still carried out, to show that a refusal turns into a reported
        // problem and not a copy.
        const TCellImportResult result = CarryOutCellImport(plan);
        EXPECT_EQ(result.copied, 0) << c.what;
        ASSERT_EQ(result.problems.size(), 1u) << c.what;
        // The problem text has to name the file, so that the user can tell which one was refused.
        EXPECT_NE(result.problems[0].find(c.file), std::string::npos) << result.problems[0];
        EXPECT_EQ(Listing(charts / "Test"), before) << c.what;
    }
}

TEST_F(ChartCellImportTest, ANewEditionReplacesTheCellAndDropsTheOldUpdates)
{
    Write(source / "AA5TEST1.000", Cell("AA5TEST1", 2, 0));
    auto db = Open();
    const auto plan = PlanCellImport(db->Cells(), db->Folder(), source);
    ASSERT_EQ(plan.size(), 1u);
    // A higher edition of a cell already held is planned as a replacement: 2 against the
    // database's 1.
    EXPECT_EQ(plan[0].action, TCellImportAction::Replace);
    EXPECT_EQ(CarryOutCellImport(plan).copied, 1);
    // The old update was made for edition 1, and left in place it would be taken for an update of
    // edition 2.
    EXPECT_FALSE(std::filesystem::exists(charts / "Test" / "AA5TEST1.001"));
    ASSERT_EQ(db->Rescan(), S_OK);
    const std::vector<CellSummary> cells = db->Cells();
    const CellSummary* cell = Find(cells, "AA5TEST1");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->edition, 2);
    // The update number falls back from 1 to 0, since the new edition came without updates.
    EXPECT_EQ(cell->update, 0);
}

TEST_F(ChartCellImportTest, ACopyCutShortLeavesNoHalfFileAndKeepsTheCellsUpdatesOut)
{
    Write(source / "BB5TEST1.000", Cell("BB5TEST1", 1, 0, 6.0));
    Write(source / "BB5TEST1.001", Cell("BB5TEST1", 1, 1));
    auto db = Open();
    const auto before = Listing(charts / "Test");
    const auto plan = PlanCellImport(db->Cells(), db->Folder(), source);
    ASSERT_EQ(plan.size(), 2u);
    // The callback answers false from its first call, which cuts the copying short.
    const TCellImportResult result = CarryOutCellImport(plan, [](uint64_t) { return false; });
    EXPECT_EQ(result.copied, 0);
    EXPECT_EQ(result.problems.size(), 2u);  // the cell, and its update held back
    // Neither a partial base cell nor its update may remain: BB5TEST1.001 without BB5TEST1.000
    // would be an update of no cell.
    EXPECT_EQ(Listing(charts / "Test"), before);
}

}  // namespace
