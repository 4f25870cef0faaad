/*
 * Starts a small helper program that lies beside the test executable and checks how it is
 * launched, watched and ended. The helper's first argument selects what it does, and several of
 * the tests read a file it writes to learn what it saw or whether it finished. EndProcess doubles
 * as the wait for the helper, so those files are read after it has returned.
 */
#include "platform/os/Process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TempFolder.h"

namespace {

constexpr const char* kHelper = "marivo_os_test_helper";

// Polls every 10 ms until the file has content. Existence alone is not enough, since a file can be
// seen after its creation but before anything is written to it.
bool WaitForFile(const std::filesystem::path& file, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ProcessTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(ProcessTest, ExecutableFolderHoldsThisTestProgram)
{
    EXPECT_TRUE(ExecutableFolder().is_absolute());
    EXPECT_TRUE(std::filesystem::exists(ExecutableFolder() / kHelper));
}

TEST_F(ProcessTest, StartsTheProgramBesideWithArgumentsInItsOwnSession)
{
    const auto out = folder / "describe.txt";
    // The last two arguments would be split, expanded or cut at the semicolon by a shell; they
    // have to arrive unchanged.
    const pid_t pid = StartProgramBeside(kHelper, {"describe", out.string(), "two words", "$HOME;x"});
    ASSERT_GT(pid, 0);
    // The grace of 5 s is far longer than the helper needs, so this call simply waits for its end.
    EXPECT_EQ(EndProcess(pid, 5000), ProcessEnd::EndedByItself);
    EXPECT_EQ(ReadBytes(out), std::string("arg:") + kHelper + "\narg:describe\narg:" + out.string() +
                                  "\narg:two words\narg:$HOME;x\nsession-leader:1\n");
}

TEST_F(ProcessTest, AGivenEnvironmentReplacesOurs)
{
    const auto out = folder / "env.txt";
    ::setenv("MARIVO_PROCESS_TEST_OURS", "inherited", 1);
    const std::vector<std::string> environment = {"MARIVO_PROCESS_TEST_GIVEN=/marivo-shlink-0-1f2e"};
    const pid_t pid = StartProgramBeside(kHelper, {"env", out.string(), "MARIVO_PROCESS_TEST_GIVEN",
                                                   "MARIVO_PROCESS_TEST_OURS"}, &environment);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(EndProcess(pid, 5000), ProcessEnd::EndedByItself);
    // The given list is the whole environment, not an addition: the variable set above is unset in
    // the helper.
    EXPECT_EQ(ReadBytes(out), "MARIVO_PROCESS_TEST_GIVEN=/marivo-shlink-0-1f2e\nMARIVO_PROCESS_TEST_OURS unset\n");

    const pid_t inheriting = StartProgramBeside(kHelper, {"env", out.string(), "MARIVO_PROCESS_TEST_OURS"});
    ASSERT_GT(inheriting, 0);
    EXPECT_EQ(EndProcess(inheriting, 5000), ProcessEnd::EndedByItself);
    EXPECT_EQ(ReadBytes(out), "MARIVO_PROCESS_TEST_OURS=inherited\n");
    ::unsetenv("MARIVO_PROCESS_TEST_OURS");
}

TEST_F(ProcessTest, MissingOrUnsafeProgramNamesGiveMinusOne)
{
    EXPECT_EQ(StartProgramBeside("no_such_program_here"), -1);
    EXPECT_EQ(StartProgramBeside(""), -1);
    // A name with a slash is refused even if a program exists at that path.
    EXPECT_EQ(StartProgramBeside("/bin/true"), -1);
    EXPECT_EQ(StartProgramBeside("../os/marivo_os_test_helper"), -1);
    EXPECT_EQ(StartProgramBeside(".."), -1);
}

TEST_F(ProcessTest, RunningStateAndReaping)
{
    const pid_t pid = StartProgramBeside(kHelper, {"sleep", "200"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessIsRunning(pid));
    bool ended = false;
    // Up to 500 rounds of 10 ms, about 5 s, for a helper that sleeps 200 ms.
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !ProcessIsRunning(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(ProcessIsRunning(pid));  // reaped: stays ended
    EXPECT_FALSE(ProcessIsRunning(0));
    EXPECT_FALSE(ProcessIsRunning(-1));
}

TEST_F(ProcessTest, AProcessThatEndsWithinTheGraceIsNeverSignalled)
{
    const auto done = folder / "done";
    const pid_t pid = StartProgramBeside(kHelper, {"sleep", "150", done.string()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(EndProcess(pid, 3000), ProcessEnd::EndedByItself);
    EXPECT_EQ(ReadBytes(done), "done");  // it finished its work: no signal cut it short
}

TEST_F(ProcessTest, AnAlreadyReapedProcessIsLeftAlone)
{
    const pid_t pid = StartProgramBeside(kHelper, {"exit", "0"});
    ASSERT_GT(pid, 0);
    while (ProcessIsRunning(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    // The loop above has already reaped the process, so there is no child left to wait for.
    // Returning within 1 s shows that the grace of 2 s was not sat out.
    EXPECT_EQ(EndProcess(pid, 2000), ProcessEnd::NotRunning);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(EndProcess(0), ProcessEnd::NotRunning);
    EXPECT_EQ(EndProcess(-5), ProcessEnd::NotRunning);
    EXPECT_EQ(EndProcess(::getpid()), ProcessEnd::NotRunning);  // not a child: never signalled
}

TEST_F(ProcessTest, AProcessThatOutstaysTheGraceIsTerminated)
{
    const pid_t pid = StartProgramBeside(kHelper, {"sleep", "60000"});
    ASSERT_GT(pid, 0);
    // A grace of 50 ms against a sleep of 60 s, so the process has to be ended by a signal.
    EXPECT_EQ(EndProcess(pid, 50), ProcessEnd::Terminated);
    EXPECT_FALSE(ProcessIsRunning(pid));
}

TEST_F(ProcessTest, AProcessThatIgnoresTerminationIsKilled)
{
    const auto ready = folder / "ready";
    const pid_t pid = StartProgramBeside(kHelper, {"ignore-term", ready.string()});
    ASSERT_GT(pid, 0);
    // Without this wait the signal could arrive before the helper has begun to ignore it, and the
    // result would be Terminated instead of Killed.
    ASSERT_TRUE(WaitForFile(ready));
    EXPECT_EQ(EndProcess(pid, 0), ProcessEnd::Killed);
    EXPECT_FALSE(ProcessIsRunning(pid));
}

// The chart program killed with no chance to end its helpers: they end with it all the same.
TEST_F(ProcessTest, AStartedProgramEndsWithItsStarter)
{
    // The orphan is handed to this process, so it sees it end (and reaps it).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Carries the helper's process id from the forked starter back to this process, which did not
    // start the helper itself.
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        const pid_t helper = StartProgramBeside(kHelper, {"sleep", "60000"});
        // _exit leaves the forked copy at once, without running the test program's own exit work a
        // second time.
        if (::write(pids[1], &helper, sizeof helper) != static_cast<ssize_t>(sizeof helper)) ::_exit(1);
        // The starter idles here so that it is SIGKILL that ends it, leaving it no chance to clean
        // up.
        for (;;) ::pause();
    }
    ::close(pids[1]);
    pid_t helper = -1;
    // This process closes its own write end first; otherwise the read would wait forever if the
    // starter ended without writing.
    ASSERT_EQ(::read(pids[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ::close(pids[0]);
    ASSERT_GT(helper, 0);
    ::kill(starter, SIGKILL);
    ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);

    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; waited += 10) {
        // The helper can be waited for only once it has passed to this process. Until then waitpid
        // gives -1, which the loop treats as not ended yet.
        ended = ::waitpid(helper, nullptr, WNOHANG) == helper;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A helper that survived is killed and reaped here, so a failing test does not leave it
    // sleeping for the rest of its 60 s.
    if (!ended) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the helper runs on without its starter";
}

}  // namespace
