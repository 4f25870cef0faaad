// Cell and update files from outside: their identification, the check of an update against its
// cell, and the copy that leaves either the old file or the whole new one.
#include "platform/chartengine/CellFiles.h"
#include "platform/chartengine/tools/S57CellWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// Builds small synthetic cells and updates in a temporary folder and checks how they are
// identified and copied. Cell describes a cell or update, and Write turns the description into a
// file. The first test then sets what a file says inside against the cell and edition it is
// offered for. The second breaks off a copy and uses Listing and Bytes to compare the target
// folder with its earlier state.
CellContent Cell(const std::string& name, int edition, int update)
{
    CellContent s;
    s.name = name;
    s.edition = edition;
    s.update = update;
    // Each update number starts its own block of ids: 1 for the cell, 1001 for update 1, 2001 for
    // update 2.
    s.firstRecordId = 1 + update * 1000;
    if (update == 0)
        s.features.push_back({"LNDMRK", FeatureKind::Point, {{{5.0, 60.0}}}, {}, {{"CATLMK", "17"}}});
    return s;
}

// A failed ASSERT leaves only this helper; the calling test goes on and is still marked as failed.
void Write(const std::filesystem::path& file, const CellContent& description)
{
    std::string error;
    ASSERT_TRUE(WriteS57Cell(file, description, &error)) << error;
}

// A set makes the comparison independent of the order in which the folder lists its entries.
std::set<std::string> Listing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::string Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CellFiles, AnUpdateMustNameItsCellEditionAndNumber)
{
    TempFolder temp;
    const auto d = temp.Path();
    Write(d / "AA5TEST1.001", Cell("AA5TEST1", 1, 1));
    Write(d / "AA5TEST1.002", Cell("AA5TEST1", 2, 2));  // for the next edition
    Write(d / "ZZ5OTHER.001", Cell("ZZ5OTHER", 1, 1));
    // The file name now fits AA5TEST1, but the content still names ZZ5OTHER.
    std::filesystem::copy_file(d / "ZZ5OTHER.001", d / "AA5TEST1.003");  // renamed to fit
    // The extension says 004, but the content still says update 1.
    std::filesystem::copy_file(d / "AA5TEST1.001", d / "AA5TEST1.004");  // numbered to fit
    std::ofstream(d / "AA5TEST1.005") << "not a chart";

    CellFileIdentity id;
    std::string error;
    ASSERT_TRUE(ReadCellFileIdentity(d / "AA5TEST1.002", &id, &error)) << error;
    EXPECT_EQ(id.name, "AA5TEST1");
    EXPECT_EQ(id.edition, 2);
    EXPECT_EQ(id.update, 2);

    struct Case {
        const char* file;
        const char* cell;
        int32_t edition;
        bool accepted;
    };
    // The name is compared without regard to case, so aa5test1 is accepted. AA5TEST1.002 is
    // refused for edition 1 because it carries edition 2 inside.
    for (const Case& c : {Case{"AA5TEST1.001", "AA5TEST1", 1, true}, Case{"AA5TEST1.001", "aa5test1", 1, true},
                          Case{"AA5TEST1.001", "AA5TEST1", 2, false}, Case{"AA5TEST1.002", "AA5TEST1", 1, false},
                          Case{"AA5TEST1.003", "AA5TEST1", 1, false}, Case{"AA5TEST1.004", "AA5TEST1", 1, false},
                          Case{"AA5TEST1.005", "AA5TEST1", 1, false}, Case{"ZZ5OTHER.001", "AA5TEST1", 1, false},
                          Case{"AA5TEST1.001", "AA5TEST2", 1, false}}) {
        std::string reason;
        EXPECT_EQ(CheckUpdateIdentity(d / c.file, c.cell, c.edition, &reason), c.accepted)
            << c.file << " for " << c.cell << " edition " << c.edition;
        // A reason must be given exactly when the update is refused.
        EXPECT_EQ(reason.empty(), c.accepted) << c.file << ": " << reason;
    }
}

TEST(CellFiles, ACopyStoppedHalfwayLeavesTheOldFileAndNoPart)
{
    TempFolder temp;
    const auto from = temp.Path() / "from.bin";
    const auto to = temp.Path() / "db" / "AA5TEST1.000";
    std::filesystem::create_directories(to.parent_path());
    const std::string big(300000, 'n');
    std::ofstream(from, std::ios::binary) << big;

    struct Case {
        const char* what;
        bool oldThere;
    };
    for (const Case& c : {Case{"no file before", false}, Case{"an old file before", true}}) {
        // Removing a file that is not there is no error, so the first round passes here too.
        std::filesystem::remove(to);
        if (c.oldThere)
            std::ofstream(to, std::ios::binary) << "old cell";
        const auto before = Listing(to.parent_path());
        uint64_t seen = 0;
        std::string error;
        // The callback returns false at the first count of 100000 or more. The copy must therefore
        // report its progress before all 300000 bytes are written.
        EXPECT_FALSE(CopyFileWhole(from, to, &error, [&](uint64_t written) {
            seen = written;
            return written < 100000;  // cut off in the middle of the file
        })) << c.what;
        EXPECT_GT(seen, 0u);
        EXPECT_LT(seen, big.size());
        EXPECT_FALSE(error.empty());
        // Equal listings rule out both a leftover partial file and a lost old one.
        EXPECT_EQ(Listing(to.parent_path()), before) << c.what;
        if (c.oldThere) {
            EXPECT_EQ(Bytes(to), "old cell");
        }
    }
    std::string error;
    ASSERT_TRUE(CopyFileWhole(from, to, &error)) << error;
    EXPECT_EQ(Bytes(to), big);
    EXPECT_EQ(Listing(to.parent_path()), std::set<std::string>{"AA5TEST1.000"});
    // A source that cannot be read, a folder that does not exist.
    EXPECT_FALSE(CopyFileWhole(temp.Path() / "missing", to, &error));
    // A source that cannot be opened must fail before the existing target is touched.
    EXPECT_EQ(Bytes(to), big);
    EXPECT_FALSE(CopyFileWhole(from, temp.Path() / "nowhere" / "X.000", &error));
    EXPECT_NE(TemporaryCopyName(to).extension(), ".000");
    // In the target's own folder the temporary file is on the same file system, where a rename can
    // replace the target in one step.
    EXPECT_EQ(TemporaryCopyName(to).parent_path(), to.parent_path());
}

}  // namespace
