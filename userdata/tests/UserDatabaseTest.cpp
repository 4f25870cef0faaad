#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/StartupState.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "platform/isam/ctree.h"
#include "platform/os/MessageBox.h"
#include "userdata/UserDatabase.h"

namespace fs = std::filesystem;

namespace {

class VesselFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReplayFolder = fs::temp_directory_path() / ("marivo-userdb-" + std::to_string(::getpid()));
        fs::remove_all(ReplayFolder);
        fs::create_directories(ReplayFolder);
    }
    void TearDown() override
    {
        CloseUserDatabase();
        fs::remove_all(ReplayFolder);
    }
};

}  // namespace

TEST_F(VesselFileFolder, CreatedOnFirstStartAndKeptAcrossStarts)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(OpenAisVesselFile());
    TAisInfoRecord record{};
    record.Static.Mmsi = 257000001;
    const auto bytes = EncodeAisInfoRecord(record);
    ASSERT_EQ(CtreeStd().AddRecord(kAisInfoDataFile, bytes.data(), bytes.size()), kIsamOk);
    CloseUserDatabase();

    ASSERT_TRUE(OpenAisVesselFile());
    const auto found = ReadAisInfoRecord(257000001);
    ASSERT_TRUE(found);
    const uint32_t mmsi = found->Static.Mmsi;  // a packed field: copied before it is compared
    EXPECT_EQ(mmsi, 257000001u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VesselFileFolder, DamagedFileIsAFatalMessageAndStaysUntouched)
{
    const fs::path store = IsamStorePath(ReplayFolder / "aisinfo");
    { std::ofstream(store) << "not a database"; }
    MessageBoxRecorder boxes;
    EXPECT_FALSE(OpenAisVesselFile());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "ais5 ReOpen");
    EXPECT_EQ(fs::file_size(store), 14u);
}
