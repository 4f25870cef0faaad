// The relief programs end when the chart program that started them is gone, also when it was
// killed with no chance to end them, and leave no lock that would keep the next chart program's
// generator and viewer from starting. A forked process stands in for the chart program.
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include "platform/os/Process.h"
#include "platform/os/SingleInstance.h"
#include "relief/common/ReliefProgram.h"
#include "relief/tests/ReliefTestSupport.h"

using namespace relief_test;

namespace {

constexpr int kW = 100000, kH = 80000;
constexpr const char* kPrograms[2] = {"M3DGen", "M3DView"};

// Whether a child of ours has ended within the time; it is reaped then.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    return WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, limit);
}

// Kills what still runs at the end of a case that failed.
struct KillAtEnd {
    std::vector<pid_t> pids;
    ~KillAtEnd()
    {
        for (pid_t pid : pids) {
            if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The stand-in chart program: in the folder, it starts the generator and the viewer of the run
// folder, as the chart program does or by a plain fork and exec (no end signal is set then), writes
// their pids to the pipe and waits to be killed.
[[noreturn]] void RunStandIn(const fs::path& folder, bool asTheChartProgram, int pipeOut)
{
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    pid_t started[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const fs::path exe = fs::path(MARIVO_RUN_DIR) / kPrograms[i];
        if (asTheChartProgram) {
            started[i] = StartProgram(exe);
        } else if ((started[i] = ::fork()) == 0) {
            ::execl(exe.c_str(), kPrograms[i], static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    if (::write(pipeOut, started, sizeof started) != static_cast<ssize_t>(sizeof started)) ::_exit(125);
    for (;;) ::pause();
}

TEST(ReliefProgramLifetime, GeneratorAndViewerEndWithAKilledChartProgram)
{
    XvfbDisplay xvfb{1024, 768};
    REQUIRE_XVFB(xvfb);
    WorkFolder folder;
    TestLink link;
    ASSERT_TRUE(link.link);
    // The orphans are handed to this process, so it sees them end (and reaps them).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TShared3DRecord record = AreaRecord(kW, kH, 80, 64);
    GenerateRelief(*link.link, folder.Path(), record);

    struct Case {
        const char* name;
        bool asTheChartProgram;  // else started without an end signal: only their own watch ends them
    } cases[] = {
        {"started as the chart program starts them", true},
        {"started by a plain fork and exec", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.shlink->_tPutStatA(0);
        link.shlink->_tPutStatB(0);
        link.shlink->_tPutStatC(0);
        int pids[2];
        ASSERT_EQ(::pipe(pids), 0);
        const pid_t standIn = ::fork();
        if (standIn == 0) {
            ::close(pids[0]);
            RunStandIn(folder.Path(), c.asTheChartProgram, pids[1]);
        }
        ::close(pids[1]);
        pid_t started[2] = {-1, -1};
        const ssize_t got = ::read(pids[0], started, sizeof started);
        ::close(pids[0]);
        KillAtEnd guard{{standIn, started[0], started[1]}};
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof started));
        ASSERT_GT(started[0], 0);
        ASSERT_GT(started[1], 0);

        // Both serve the link: the viewer shows the relief, the generator answers a request.
        ASSERT_TRUE(WaitFor(
            [&] {
                return (link.shlink->_tGetStatA() & saToggleWindow) == 0 &&
                       ((link.shlink->_tGetStatC() >> 16) & 0xff) >= 11;
            },
            30s));
        link.shlink->OrStatA(saRegenerate);
        ASSERT_TRUE(WaitFor([&] { return (link.shlink->_tGetStatB() & sbPictureReady) != 0; }, 30s));

        ::kill(standIn, SIGKILL);
        ASSERT_EQ(::waitpid(standIn, nullptr, 0), standIn);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(EndsWithin(started[i], 5s)) << kPrograms[i] << " runs on";

        // Nothing is left to keep the next chart program's own generator and viewer out.
        const std::string linkName = link.shlink->Name();
        EXPECT_TRUE(SingleInstanceLock(ReliefInstanceKey("__m3dgen_instance_mutex", linkName)).Acquired());
        EXPECT_TRUE(SingleInstanceLock(ReliefInstanceKey("__m3dview_instance", linkName)).Acquired());
    }
}

}  // namespace
