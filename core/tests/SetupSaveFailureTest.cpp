// A save of the settings that fails: the old file stays, the user is told once for each cause, and
// the next save tries again. Tests run as root, so the failures come from what stands in the way
// (a folder where a file must go, a file size limit standing in for a full device) rather than from
// permissions.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/Links.h"
#include "core/SaveSetup.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SaveFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("marivo-savefail-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProgramFolder = folder;
        SetupImage = TSetupImage{};
        ChartReady = 1;
        ReliefLinkEnabled = 0;
        TheSaveSetupHooks = {};
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Image() const { return folder / "dta.res"; }
    fs::path Temp() const { return folder / "dta.res.tmp"; }

    fs::path folder;
    MessageBoxRecorder boxes;
};

// A limit on the size of the files this process writes, below the image's: the new file cannot be
// written whole, as on a full disk. The save writes only a file of its own making, so the limit
// stands in for the device.
void LimitFileSize(bool on)
{
    static bool limited = false;
    static rlimit kept{};
    if (on == limited) return;
    limited = on;
    if (on) {
        ::getrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, SIG_IGN);  // the write says it, the process goes on
        const rlimit small{1024, kept.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    } else {
        ::setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, SIG_DFL);
    }
}

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

struct Obstacle {
    const char* what;
    bool oldFile;                                  // a previous image is there to keep
    std::function<void(const fs::path&)> block;    // puts the obstacle into the folder (again)
    std::function<void(const fs::path&)> clear;    // takes it away again
    std::string reason;                            // what the box must say of the cause
};

const Obstacle kObstacles[] = {
    // What a read-only folder does: the new file cannot be made.
    {"the new file cannot be made", true,
     [](const fs::path& f) { fs::create_directory(f / "dta.res.tmp"); },
     [](const fs::path& f) { fs::remove(f / "dta.res.tmp"); }, Reason(EISDIR)},
    {"a folder stands where the image goes", false,
     [](const fs::path& f) {
         fs::remove(f / "dta.res");  // the image a good save left
         fs::create_directory(f / "dta.res");
     },
     [](const fs::path& f) { fs::remove(f / "dta.res"); }, "is not a file"},
    {"the file cannot be written whole", true, [](const fs::path&) { LimitFileSize(true); },
     [](const fs::path&) { LimitFileSize(false); }, Reason(EFBIG)},
};

}  // namespace

TEST_F(SaveFailure, KeepsTheOldFileTellsOnceAndTriesAgain)
{
    for (const Obstacle& o : kObstacles) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        boxes.boxes.clear();
        const std::vector<uint8_t> old(kSetupImageSize, 0x5A);
        if (o.oldFile) WriteFile(Image(), old);
        o.block(folder);
        SetupImage.Params.ShipLength = 33;

        EXPECT_FALSE(SaveSetup(false)) << o.what;
        if (o.oldFile) {
            EXPECT_EQ(ReadFile(Image()), old) << o.what;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << o.what;
        const std::string& text = boxes.boxes[0].text;
        EXPECT_NE(text.find(Image().string()), std::string::npos) << o.what << ": " << text;
        EXPECT_NE(text.find(o.reason), std::string::npos) << o.what << ": " << text;
        EXPECT_EQ(boxes.boxes[0].style & MB_ICONMASK, MB_ICONWARNING) << o.what;

        // The hourly save meets the same cause: no second box.
        o.block(folder);
        EXPECT_FALSE(SaveSetup(false)) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 1u) << o.what;

        // Once the way is clear the next save writes the whole image, without a word.
        o.clear(folder);
        EXPECT_TRUE(SaveSetup(false)) << o.what;
        const std::vector<uint8_t> saved = ReadFile(Image());
        ASSERT_EQ(saved.size(), kSetupImageSize) << o.what;
        EXPECT_EQ(saved[18190], 33) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 1u) << o.what;
        EXPECT_FALSE(fs::exists(Temp())) << o.what;

        // The same cause after a good save is news again.
        o.block(folder);
        EXPECT_FALSE(SaveSetup(false)) << o.what;
        EXPECT_EQ(boxes.boxes.size(), 2u) << o.what;
        o.clear(folder);
        EXPECT_TRUE(SaveSetup(false)) << o.what;
    }
}

TEST_F(SaveFailure, EachNewCauseIsToldOnce)
{
    const std::vector<uint8_t> old(kSetupImageSize, 0x5A);
    WriteFile(Image(), old);
    fs::create_directory(Temp());
    EXPECT_FALSE(SaveSetup(false));
    fs::remove(Temp());
    LimitFileSize(true);
    EXPECT_FALSE(SaveSetup(false));
    EXPECT_FALSE(SaveSetup(false));
    LimitFileSize(false);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(boxes.boxes[1].text.find(Reason(EFBIG)), std::string::npos);
    EXPECT_EQ(ReadFile(Image()), old);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Temp()))) << "nothing half-written is left behind";
}

TEST_F(SaveFailure, ColoursAreRestoredEvenWhenTheSaveFails)
{
    fs::create_directory(Image());
    int restored = 0;
    TheSaveSetupHooks.restoreColours = [&] { ++restored; };
    EXPECT_FALSE(SaveSetup(true));
    EXPECT_EQ(restored, 1);
}
