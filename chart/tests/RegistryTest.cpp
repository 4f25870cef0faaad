/*
 * Checks how keys and values are read from an ini file that stands in for a registry, and how a
 * folder named there becomes a path. Each test starts with its own empty folder as ProgramFolder,
 * so a call to Write decides which Registry.ini is found: the one beside the program, or else the
 * one in MARIVO_RUN_DIR. A test can name another file with SetRegistryFile; TearDown passes an
 * empty path so that this choice does not reach the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chart/Registry.h"
#include "core/StartupState.h"

namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("marivo_reg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name holds only the test's name, so a run that ended before TearDown may have
        // left a Registry.ini here that would be found first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ProgramFolder = dir_;
    }
    void TearDown() override
    {
        SetRegistryFile({});
        fs::remove_all(dir_);
    }
    void Write(const std::string& content) { std::ofstream(dir_ / "Registry.ini", std::ios::binary) << content; }
    fs::path dir_;
};

TEST_F(RegistryTest, ValuesOfKeysBesideTheProgram)
{
    Write("[SOFTWARE\\C-Map\\CM93v3\\Enum]\r\nKeyPath=Engine\\Files\r\n");
    EXPECT_EQ(RegistryFile(), dir_ / "Registry.ini");
    EXPECT_EQ(ReadRegistryString("software\\c-map\\cm93v3\\enum", "keypath"), "Engine\\Files");
    EXPECT_EQ(ReadRegistryString(kInstallKey, "Other"), "");
    EXPECT_EQ(ReadRegistryString("SOFTWARE\\Missing", "KeyPath"), "");
    // The backslash becomes a path separator and the relative path is joined to the folder of the
    // ini file. An absolute path stays as it is, and an empty one stays empty.
    EXPECT_EQ(RegistryFolder(ReadRegistryString(kInstallKey, "KeyPath")), dir_ / "Engine/Files");
    EXPECT_EQ(RegistryFolder("/opt/charts"), fs::path("/opt/charts"));
    EXPECT_EQ(RegistryFolder(""), fs::path());
}

TEST_F(RegistryTest, NoFileReadsAsEmpty)
{
    SetRegistryFile(dir_ / "absent.ini");
    EXPECT_EQ(ReadRegistryString(kInstallKey, "KeyPath"), "");
    EXPECT_TRUE(ListRegistrySubkeys(PresentationKey("{X}")).empty());
}

TEST_F(RegistryTest, TheProgramFolderComesFirstThenTheBuiltCharts)
{
    // Nothing beside the program: the file the build wrote beside the demo charts.
    EXPECT_EQ(RegistryFile(), fs::path(MARIVO_RUN_DIR) / "Registry.ini");
    EXPECT_EQ(RegistryFolder("Charts"), fs::path(MARIVO_RUN_DIR) / "Charts");
    // The file appears after a first lookup has already chosen the run folder, so the choice must
    // be made anew on each call.
    Write("[X]\r\nA=1\r\n");
    EXPECT_EQ(RegistryFile(), dir_ / "Registry.ini");
    EXPECT_EQ(RegistryFolder("Charts"), dir_ / "Charts");
}

TEST_F(RegistryTest, SubkeysAreDirectChildrenInFileOrderOnce)
{
    // Names compare without case and the first spelling is kept, so s52\Deeper adds nothing to
    // S52. A child counts even when only a deeper section names it, as with wthr. PresX merely
    // shares the leading text and is no child.
    Write("[Topics\\{T}\\Pres\\S52]\r\nName=S52\r\n"
          "[topics\\{t}\\pres\\C-Map]\r\nName=C-Map\r\n"
          "[Topics\\{T}\\Pres\\s52\\Deeper]\r\nA=1\r\n"
          "[Topics\\{T}\\Pres\\wthr\\Only\\Deep]\r\nA=1\r\n"
          "[Topics\\{T}\\Pres]\r\nA=1\r\n"
          "[Topics\\{T}\\PresX\\Other]\r\nA=1\r\n"
          "[Topics\\{U}\\Pres\\Other]\r\nA=1\r\n");
    EXPECT_EQ(ListRegistrySubkeys("Topics\\{T}\\Pres"), (std::vector<std::string>{"S52", "C-Map", "wthr"}));
}

TEST_F(RegistryTest, TheShippedFileListsThePresentationsWithTheirPalettes)
{
    SetRegistryFile(fs::path(MARIVO_SOURCE_DIR) / "data" / "Registry.ini");
    const std::string key = PresentationKey("{4C0D7C80-BE95-11D2-8D71-008048C219D3}");
    EXPECT_EQ(ListRegistrySubkeys(key), (std::vector<std::string>{"C-Map", "S52", "wthr"}));
    for (const char* name : {"C-Map", "S52"}) {
        const std::string sub = key + "\\" + name;
        EXPECT_EQ(ReadRegistryString(sub, "Name"), name);
        EXPECT_EQ(ReadRegistryString(sub, "Path"), "Palettes");
        EXPECT_TRUE(fs::exists(fs::path(MARIVO_SOURCE_DIR) / "data" / "Palettes" / (std::string(name) + ".pal")));
    }
    EXPECT_EQ(RegistryFolder(ReadRegistryString(kInstallKey, "KeyPath")), fs::path(MARIVO_SOURCE_DIR) / "data" / ".");
}

}  // namespace
