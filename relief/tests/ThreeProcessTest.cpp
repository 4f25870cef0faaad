// The chart program, the generator it starts and the viewer, together under Xvfb: they meet in
// one shared segment, the generator is told the names of the segments in use, and a relief program
// that is killed leaves the chart program running and none of its status bits behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>

#include "core/ui/tests/ProgramProcess.h"
#include "relief/common/ReliefPicture.h"
#include "relief/tests/ReliefTestSupport.h"

using namespace relief_test;

namespace {

// The pids of the program's children with that command name.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name)
{
    std::vector<pid_t> found;
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; children >> child;) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string command;
        std::getline(comm, command);
        if (command == name) found.push_back(child);
    }
    return found;
}

// The chart program set up as a user runs it with the relief programs: the settings of a finished
// installation (no first-start question holds the one-second tick), on the X server.
void OnTheDisplay(ProgramProcess& chart, const XvfbDisplay& xvfb)
{
    fs::create_directories(chart.Folder() / "data");
    fs::copy_file(fs::path(MARIVO_RUN_DIR) / "data" / "dta.res", chart.Folder() / "data" / "dta.res");
    chart.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n");
    std::erase(chart.environment, std::string("QT_QPA_PLATFORM=offscreen"));
    chart.environment.push_back("QT_QPA_PLATFORM=xcb");
    chart.environment.push_back("DISPLAY=" + xvfb.Name());
}

bool Runs(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Another process's child that was killed: it is gone or a zombie waiting for its parent.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t name = line.rfind(')');  // the state follows the command name and a space
    return name == std::string::npos || name + 2 >= line.size() || line[name + 2] == 'Z' || line[name + 2] == 'X';
}

// A deadline for each step that waits on the programs: each waits only as long as its step takes,
// and a machine busy with other work can take many times longer than an idle one.
constexpr auto kStepLimit = 120s;

TEST(ThreeProcesses, ExchangeStateAndSurviveTheirReliefPrograms)
{
    XvfbDisplay xvfb;
    REQUIRE_XVFB(xvfb);
    if (!fs::exists(fs::path(MARIVO_RUN_DIR) / "marv3_oskavel")) GTEST_SKIP() << "the chart program is not built";
    ProgramProcess chart("relief3");
    OnTheDisplay(chart, xvfb);
    const pid_t program = chart.Start({"/NOSPLASH"});
    ASSERT_GT(program, 0);
    ASSERT_TRUE(chart.WaitStarted(kStepLimit));

    ::setenv("MARIVO_SHLINK_NAME", chart.LinkName("shlink").c_str(), 1);
    auto shlink = ShLink::Open();
    ASSERT_TRUE(shlink);
    const auto record = [&] {
        Shared3DRecordBytes bytes{};
        shlink->_tGetRec(bytes.data(), 124);
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    };
    // The chart program has sent its record, and the generator it started serves the link.
    ASSERT_TRUE(WaitFor([&] { return record().AreaWidth == 800000 && record().GeneratorResident == 1; }, kStepLimit));
    std::vector<pid_t> generators;
    ASSERT_TRUE(WaitFor([&] { return !(generators = ChildrenNamed(program, "M3DGen")).empty(); }, kStepLimit));

    // Samples of the area as an export writes them, and the settings of an export.
    WriteClip(chart.Folder() / "Clip3D.vtk", BowlSamples(800000, 600000, 21, 17));
    TShared3DRecord r = record();
    r.VerticalScale = 750;
    r.ContourInterval = 500;
    const auto bytes = EncodeShared3DRecord(r);
    shlink->_tPutRec(bytes.data(), 124);
    shlink->OrStatA(saRegenerate);
    ASSERT_TRUE(WaitFor([&] { return (shlink->_tGetStatB() & sbSurfaceReady) != 0; }, kStepLimit));
    EXPECT_TRUE(ReadReliefPicture(chart.Folder() / kReliefPictureFile)) << "the picture for the chart";
    EXPECT_TRUE(WaitFor([&] { return (shlink->_tGetStatB() & sbPictureReady) == 0; }, kStepLimit))
        << "the chart program's tick takes the picture announcement";

    // The viewer, started as the 3D button starts it: it loads the relief and publishes its cursor.
    std::vector<char*> envp;
    for (auto& e : chart.environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t viewer = ::fork();
    if (viewer == 0) {
        if (::chdir(chart.Folder().c_str()) != 0) ::_exit(126);
        const std::string exe = std::string(MARIVO_RUN_DIR) + "/M3DView";
        ::execle(exe.c_str(), "M3DView", static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    ASSERT_TRUE(WaitFor([&] { return record().CursorX == 400000 && record().CursorY == 300000; }, kStepLimit));
    EXPECT_TRUE(WaitFor([&] { return (shlink->_tGetStatB() & sbSurfaceReady) == 0; }, kStepLimit)) << "the viewer took it";

    // The viewer dies holding its lock, file flag and stage: the chart program clears them.
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
    shlink->OrStatC(scViewerLock | scSurfaceReading | (7u << 16));
    EXPECT_TRUE(WaitFor([&] { return (shlink->_tGetStatC() & kViewerStatCBits) == 0; }, kStepLimit))
        << std::hex << shlink->_tGetStatC();
    EXPECT_TRUE(Runs(program));

    // The generator dies while it reads the samples and writes the surface.
    ::kill(generators.front(), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return Ended(generators.front()); }, kStepLimit));
    shlink->OrStatC(scClipReading | scSurfaceWriting);
    EXPECT_TRUE(WaitFor([&] { return (shlink->_tGetStatC() & kGeneratorStatCBits) == 0; }, kStepLimit))
        << std::hex << shlink->_tGetStatC();
    EXPECT_TRUE(Runs(program));
    EXPECT_TRUE(ChildrenNamed(program, "M3DGen").empty()) << "the ended generator was reaped";
    shlink.reset();
}

// The environment of a running process: its "NAME=value" entries.
std::vector<std::string> EnvironmentOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(file, entry, '\0');) entries.push_back(entry);
    return entries;
}

// With the usual name of the navigation record taken by someone else, the chart program publishes
// under a fresh name, and the generator it starts is told that name, not the taken one.
TEST(ThreeProcesses, TheGeneratorIsToldTheNavigationRecordsNameInUse)
{
    XvfbDisplay xvfb;
    REQUIRE_XVFB(xvfb);
    if (!fs::exists(fs::path(MARIVO_RUN_DIR) / "marv3_oskavel")) GTEST_SKIP() << "the chart program is not built";
    ProgramProcess chart("navname");
    OnTheDisplay(chart, xvfb);
    const std::string taken = chart.LinkName("navpub");
    ASSERT_EQ(::symlink("/dev/null", ("/dev/shm" + taken).c_str()), 0);

    const fs::path told = chart.Folder() / "stderr.txt";
    const int err = ::open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    const pid_t program = chart.Start({"/NOSPLASH"}, err);
    ::close(err);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(chart.WaitStarted());
    const std::string mark = "the navigation record goes on under ";
    std::string used;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::ifstream in(told);
            for (std::string line; std::getline(in, line);)
                if (const auto at = line.find(mark); at != std::string::npos) used = line.substr(at + mark.size());
            return !used.empty();
        },
        10s));
    EXPECT_EQ(used.rfind(taken + "-", 0), 0u) << used;

    std::vector<pid_t> generators;
    ASSERT_TRUE(WaitFor([&] { return !(generators = ChildrenNamed(program, "M3DGen")).empty(); }, 10s));
    std::vector<std::string> names;
    for (const std::string& entry : EnvironmentOf(generators.front()))
        if (entry.rfind("MARIVO_NAVPUB_NAME=", 0) == 0) names.push_back(entry.substr(entry.find('=') + 1));
    EXPECT_EQ(names, std::vector<std::string>{used});
    ::unlink(("/dev/shm" + taken).c_str());
}

}  // namespace
