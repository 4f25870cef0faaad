/*
 * Runs the program's start, InitStartUp, and checks what it leaves behind: folders on disk, global
 * settings and tables, shared memory links and message boxes. Two table-driven tests first cover
 * the pure helpers for the command line and the viewer's place on a second monitor. The other
 * tests use a fixture that moves into an empty folder and sets link names of its own through the
 * environment, which has to happen before InitStartUp is called. Results land in globals that
 * outlive a test, so the fixture drops the link objects afterwards and sets ReliefLinkEnabled
 * again beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/ClickState.h"
#include "core/Links.h"
#include "core/Startup.h"
#include "core/StartupState.h"
#include "navinput/NavRecord.h"
#include "navinput/TargetTable.h"
#include "platform/os/MessageBox.h"

namespace fs = std::filesystem;

TEST(StartupCommandLine, NoSplashInAnyCaseAndPosition)
{
    struct Case {
        std::vector<std::string> args;
        bool noSplash;
    };
    // The switch counts wherever it stands inside an argument, as in abc/nosplashxyz, but it needs
    // its slash and its full spelling.
    const Case cases[] = {
        {{}, false},
        {{"/NOSPLASH"}, true},
        {{"/nosplash"}, true},
        {{"-x", "/NoSplash", "y"}, true},
        {{"abc/nosplashxyz"}, true},
        {{"/NOSPLAS"}, false},
        {{"NOSPLASH"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasNoSplashSwitch(c.args), c.noSplash) << ::testing::PrintToString(c.args);
}

TEST(StartupViewerRect, SecondMonitorCases)
{
    // W and H are the size of the primary screen; the second monitor is whatever part of the
    // virtual screen lies beyond it. The expected size is that part less 7 pixels: on the right,
    // 2200 - 1280 = 920 gives a width of 913. Where the other dimension can't be taken over from
    // the screen, it follows from the ratio 1.336, cut to a whole number: 913 / 1.336 gives 683,
    // and 769 * 1.336 gives 1027. To the left or above, the origin also moves in by one pixel, so
    // -1280 becomes -1279.
    struct Case {
        const char* where;
        ScreenRect virtualScreen;
        int W, H;
        ScreenRect expected;
    };
    const Case cases[] = {
        // The worked example: 1280 x 1024 primary, a second monitor to the left at -1280..0.
        {"left, equal widths", {-1280, 0, 2560, 1024}, 1280, 1024, {-1279, 0, 1273, 1017}},
        {"left, narrower virtual", {-1280, 0, 2000, 1024}, 1280, 1024, {-1279, 0, 1273, static_cast<int>(1273 / 1.336)}},
        {"above, tall virtual", {0, -1024, 1280, 2048}, 1280, 1024, {1, -1023, 1273, 1017}},
        {"above, short virtual", {0, -768, 1280, 1500}, 1280, 1024, {1, -767, static_cast<int>(761 * 1.336), 761}},
        {"right", {0, 0, 2560, 1024}, 1280, 1024, {1280, 0, 1273, 1017}},
        {"right, narrow second", {0, 0, 2200, 1024}, 1280, 1024, {1280, 0, 913, static_cast<int>(913 / 1.336)}},
        {"below", {0, 0, 1280, 2048}, 1280, 1024, {0, 1024, 1273, 1017}},
        {"below, short second", {0, 0, 1280, 1800}, 1280, 1024, {0, 1024, static_cast<int>(769 * 1.336), 769}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerRectOnSecondMonitor(c.virtualScreen, c.W, c.H), c.expected) << c.where;
}

namespace {

// Each test starts the program in an empty folder of its own.
class StartupFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("marivo-start-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Kept because the working directory belongs to the whole process. InitStartUp makes its
        // default folders below the current directory, so the move has to come before it.
        previous = fs::current_path();
        fs::current_path(folder);
        // Shared memory names are visible to the whole system, so the process id keeps two test
        // runs from meeting in the same segment.
        shlinkName = "/marivo-test-shlink-" + std::to_string(::getpid());
        ::setenv("MARIVO_SHLINK_NAME", shlinkName.c_str(), 1);
        ::setenv("MARIVO_NAVPUB_NAME", ("/marivo-test-navpub-" + std::to_string(::getpid())).c_str(), 1);
        ::setenv("MARIVO_PLCLINK_NAME", ("/marivo-test-plclink-" + std::to_string(::getpid())).c_str(), 1);
        ReliefLinkEnabled = 1;  // as the program starts; a test before may have found the link missing
    }
    void TearDown() override
    {
        // Leaves the folder before deleting it, so that the process isn't left in a directory that
        // no longer exists.
        fs::current_path(previous);
        fs::remove_all(folder);
        // The link objects are globals. Each is dropped before its name is unlinked, so the next
        // test doesn't inherit an object from this one.
        TheShLink.reset();
        ShLink::Unlink();
        TheNavPub.reset();
        NavPub::Unlink();
        ThePlcLink.reset();
        PlcLink::Unlink();
    }
    // The plain case of one 1280 x 1024 monitor; a test that needs a second one changes the copy
    // it gets.
    StartupEnvironment OneScreen() const
    {
        StartupEnvironment env;
        env.screenWidth = 1280;
        env.screenHeight = 1024;
        env.monitorCount = 1;
        env.virtualScreen = {0, 0, 1280, 1024};
        return env;
    }
    fs::path folder, previous;
    std::string shlinkName;
};

}  // namespace

TEST_F(StartupFolder, WithoutStartupIniCreatesTheDefaultFolders)
{
    MessageBoxRecorder boxes;
    InitStartUp(OneScreen());
    for (const char* name : {"Data", "Data_A", "Data_B", "Data_C", "Data_D", "Data_E", "Data_F", "Replay", "Log",
                             "Screens", "Temp", "Info"})
        EXPECT_TRUE(fs::is_directory(folder / name)) << name;
    EXPECT_EQ(DataCFolder, folder / "Data_C");
    EXPECT_EQ(ShareReplay, 0);
    EXPECT_EQ(ScreenWidth, 1280);
    EXPECT_EQ(TwoMonitors, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartupFolder, StartupIniNamesFoldersAndSharing)
{
    // The letter gives the index, so ShareDataB=1 sets ShareData[1], while ShareData[0], which has
    // no key here, stays 0.
    std::ofstream(folder / "Startup.ini") << "[paths]\r\nlog=" << (folder / "MyLog").string()
                                          << "\r\nDataB=" << (folder / "B").string()
                                          << "\r\n[Control]\r\nShareDataB=1\r\nShareReplay=1\r\nReplaySlave=0\r\n";
    InitStartUp(OneScreen());
    EXPECT_EQ(LogFolder, folder / "MyLog");
    EXPECT_TRUE(fs::is_directory(folder / "MyLog"));
    EXPECT_TRUE(fs::is_directory(folder / "B"));
    EXPECT_EQ(ShareData[1], 1);
    EXPECT_EQ(ShareData[0], 0);
    EXPECT_EQ(ShareReplay, 1);
    EXPECT_EQ(ReplaySlave, 0);
}

TEST_F(StartupFolder, ReliefLinkSharesTheRecordBeforeTheGeneratorStarts)
{
    StartupEnvironment env = OneScreen();
    env.monitorCount = 2;
    env.virtualScreen = {-1280, 0, 2560, 1024};
    InitStartUp(env);
    ASSERT_EQ(ReliefLinkEnabled, 1);
    ASSERT_TRUE(TheShLink);

    TShared3DRecord shared;
    // The record is fetched from the link as bytes and then decoded, so the checks see what was
    // really put into the link and not this process's own variables.
    Shared3DRecordBytes bytes{};
    TheShLink->_tGetRec(bytes.data(), static_cast<int>(bytes.size()));
    DecodeShared3DRecord(bytes, shared);
    EXPECT_EQ(shared.PictureWidth, 800);
    EXPECT_EQ(shared.AreaHeight, 600000);
    EXPECT_EQ(shared.OwnShipX, -1);
    EXPECT_EQ(shared.VectorEndY, -1);
    EXPECT_EQ(shared.GeneratorResident, 1);
    // The same sums as in the viewer cases: -1280 + 1 for the left edge and 1024 - 7 for the
    // height.
    EXPECT_EQ(shared.ViewerLeft, -1279);
    EXPECT_EQ(shared.ViewerHeight, 1017);
    EXPECT_EQ(TwoMonitors, 1);
}

TEST_F(StartupFolder, MissingReliefLinkShowsOneBoxAndRunsOn)
{
    ::setenv("MARIVO_SHLINK_NAME", "bad/name/for/test", 1);
    // The name set above has slashes in its middle, which shm_open refuses on Linux, so the link
    // can't be set up under it.
    MessageBoxRecorder boxes;
    InitStartUp(OneScreen());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "SHLINK.DLL missing");
    EXPECT_EQ(boxes.boxes[0].caption, "No 2D/3D");
    EXPECT_EQ(ReliefLinkEnabled, 0);
    EXPECT_FALSE(TheShLink);
    // A missing link doesn't cut the start short: the folders, the tile size and the colour table
    // are still set.
    EXPECT_TRUE(fs::is_directory(folder / "Data"));
    EXPECT_EQ(DepthTileSize, 128000);
    EXPECT_EQ(ObjectColourTable[6], 0x00B0FFu);  // orange, red in the low byte
}

TEST_F(StartupFolder, ADamagedReliefLinkLeftByAKilledRunIsMadeAnew)
{
    // What a run killed while it set the link up leaves: a segment of ours that is not a link.
    const int fd = ::shm_open(shlinkName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes the open fail if the name is already taken, so the junk is the segment's whole
    // content.
    ASSERT_GE(fd, 0);
    // The text has 10 characters and the rest of the array is zero; all 16 bytes are written.
    const char junk[16] = "not a link";
    ASSERT_EQ(::write(fd, junk, sizeof junk), static_cast<ssize_t>(sizeof junk));
    ::close(fd);
    MessageBoxRecorder boxes;
    InitStartUp(OneScreen());
    // The text after << is evaluated only when the check fails, and then there is at least one
    // box, so the index is valid.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(ReliefLinkEnabled, 1);
    ASSERT_TRUE(TheShLink);
    // The damaged segment was replaced under its own name, without moving to a fresh one.
    EXPECT_EQ(TheShLink->Name(), shlinkName);
}

TEST_F(StartupFolder, LinkNamesAnotherProcessHoldsUnderItsLockAreLeftToItAndTheFreshNamesTold)
{
    const std::string navpubName = NavPub::RequestedName();
    // A process that holds both names as ours and keeps them locked, as nothing of ours ever does
    // past its set-up.
    int ready[2], release[2];
    // The child reports over the first pipe that it holds the locks. The second carries no data:
    // closing its write end tells the child to go.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        char held = 1;
        // The descriptors stay open on purpose, since a flock lock lasts only as long as its open
        // file does. They close when the child exits.
        for (const std::string& name : {shlinkName, navpubName}) {
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) held = 0;
        }
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        char ignored;
        // The read returns 0 once no write end is left open, which is why the child closed its own
        // copy of release[1] above. If the test process dies, the child ends as well.
        while (::read(release[0], &ignored, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char held = 0;
    // Waits until both locks are held; without this InitStartUp could get to the names first.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);

    MessageBoxRecorder boxes;
    ::testing::internal::CaptureStderr();
    InitStartUp(OneScreen());
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(ReliefLinkEnabled, 1);
    ASSERT_TRUE(TheShLink);
    // rfind with position 0 tests for a prefix: the fresh name is the requested one followed by a
    // dash and more.
    EXPECT_EQ(TheShLink->Name().rfind(shlinkName + "-", 0), 0u) << TheShLink->Name();
    EXPECT_EQ(NavPublishBound, 1);
    ASSERT_TRUE(TheNavPub);
    EXPECT_EQ(TheNavPub->Name().rfind(navpubName + "-", 0), 0u) << TheNavPub->Name();
    EXPECT_NE(told.find("marivo: " + shlinkName + " is held by another process; the relief link goes on under " +
                        TheShLink->Name() + "\n"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("marivo: " + navpubName +
                        " is held by another process; the navigation record goes on under " + TheNavPub->Name() + "\n"),
              std::string::npos)
        << told;

    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(squatter, &status, 0);
    // Collects the child and confirms that it left through its normal end, not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StartupFolder, PlaceNameLinkIsOffWithoutItsProgram)
{
    // The fixture's folder is empty, so there is no place name program to find, although a name
    // for its link is set.
    InitStartUp(OneScreen());
    EXPECT_EQ(PlaceNameLinkEnabled, 0);
    EXPECT_FALSE(ThePlcLink);
}

TEST_F(StartupFolder, GlobalTablesTakeTheirStartValues)
{
    // The globals are made dirty first, so that the checks can't pass on values that were there
    // anyway.
    NavRecord.Cog = 12.0f;
    NavRecord.WindSpeed = 3.0f;
    KeptBearingLines[1].Origin = {5, 6};
    TargetTable[7].TargetId = 3;
    TargetTable[2000].TargetId = 44;
    InitStartUp(OneScreen());
    EXPECT_EQ(NavRecord.Cog, 0.0f);
    // Wind speed starts at -1 and not at 0 like the course, so a reset that merely cleared the
    // record would fail here.
    EXPECT_EQ(NavRecord.WindSpeed, -1.0f);
    EXPECT_EQ(KeptBearingLines[1].Origin.y, 0);
    EXPECT_EQ(TargetTable[7].TargetId, -1);
    EXPECT_EQ(TargetTable[2000].TargetId, 44);  // the own ship's slot is left as built
}
