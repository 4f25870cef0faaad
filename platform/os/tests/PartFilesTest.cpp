#include "platform/os/PartFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>

#include "platform/os/tests/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// What a killed save leaves is cleared from its folder; what else lies there stays, also names
// that come close to a part's.
TEST(PartFiles, TheClearingTakesTheLeftPartsAndNothingElse)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path left = CreatePartFile(folder / "230101120000.jpg");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.parent_path(), folder.Path());
    WriteBytes(left, "half a picture");
    WriteBytes(folder / ".route.txt-Ab12Cd.part", "half a report");
    const std::set<std::string> kept = {
        "230101120000.jpg", "notes.part", "route.txt.part", ".hidden.part", ".route.txt-Ab12C.part",
        ".route.txt-Ab12Cde.part", ".route.txt-Ab_2Cd.part", "route.txt-Ab12Cd.part", ".-Ab12Cd.part",
        ".route.txt-Ab12Cd.part.txt", ".route.txt-Ab12Cd.PART",
    };
    for (const std::string& name : kept) WriteBytes(folder / name, "the user's");
    fs::create_directory(folder / ".charts-Ab12Cd.part");
    std::set<std::string> expected = kept;
    expected.insert(".charts-Ab12Cd.part");

    RemoveLeftParts(folder.Path());
    EXPECT_EQ(Names(folder.Path()), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadBytes(folder / name), "the user's") << name;
}

// Parts of one target never meet, a target's long name still gets one, and the part has the
// permissions of any new file, which the target takes over.
TEST(PartFiles, EachSaveGetsItsOwnPartWithTheUsualPermissions)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    struct Umask {
        mode_t kept = ::umask(022);
        ~Umask() { ::umask(kept); }
    } usual;
    const fs::path target = folder / "route.txt";
    const fs::path first = CreatePartFile(target), second = CreatePartFile(target);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_FALSE(CreatePartFile(folder / std::string(255, 'n')).empty());

    WriteBytes(first, "new text");
    WriteBytes(target, "old text");
    EXPECT_TRUE(PlacePartFile(first, target, true));
    EXPECT_EQ(ReadBytes(target), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    EXPECT_FALSE(PlacePartFile(second, target, false)) << "a part not written whole";
    EXPECT_EQ(ReadBytes(target), "new text");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

}  // namespace
