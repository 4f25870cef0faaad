// The chart program as a real process against a lock it cannot trust, link names someone else
// took first, and a settings file it cannot write at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/ui/tests/ProgramProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ProgramSafety : public ::testing::Test {
protected:
    void SetUp() override { ::chmod((folder / "lock").c_str(), 0700); }
    void TearDown() override
    {
        if (errorOutput >= 0) ::close(errorOutput);
        for (const std::string& name : {shlinkName, navpubName}) {
            ::unlink(("/dev/shm" + name).c_str());
            for (const std::string& fresh : FreshNames(name)) ::shm_unlink(fresh.c_str());
        }
    }

    // Starts the program in the test folder; with captureErrors its stderr comes to errorOutput.
    void Start(bool captureErrors = false)
    {
        int pipeEnds[2] = {-1, -1};
        if (captureErrors) {
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        }
        pid = program.Start({"/NOSPLASH"}, pipeEnds[1]);
        if (captureErrors) {
            ::close(pipeEnds[1]);
            errorOutput = pipeEnds[0];
        }
        ASSERT_GT(pid, 0);
    }

    // Reads the program's stderr until `text` shows or the time is up.
    bool ErrorOutputShows(const std::string& text, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (errorText.find(text) != std::string::npos) return true;
            pollfd p{errorOutput, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(errorOutput, buffer, sizeof buffer);
            if (n <= 0) break;
            errorText.append(buffer, static_cast<size_t>(n));
        }
        return errorText.find(text) != std::string::npos;
    }

    bool WaitStarted() const { return program.WaitStarted(); }
    int WaitExit(std::chrono::seconds limit) { return program.WaitExit(pid, limit); }

    // Segments named "<name>-<suffix>": the fresh names taken in place of `name`.
    static std::vector<std::string> FreshNames(const std::string& name)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name.substr(1) + "-", 0) == 0) names.push_back("/" + file);
        }
        return names;
    }

    ProgramProcess program{"safety"};
    const fs::path& folder = program.Folder();
    const std::string shlinkName = program.LinkName("shlink");
    const std::string navpubName = program.LinkName("navpub");
    pid_t pid = -1;
    int errorOutput = -1;
    std::string errorText;
};

}  // namespace

TEST_F(ProgramSafety, AnUntrustworthyLockRefusesTheStartWithAMessage)
{
    ::chmod((folder / "lock").c_str(), 0777);  // anyone could take or hold the lock
    Start(/*captureErrors=*/true);
    EXPECT_TRUE(ErrorOutputShows("Marivo V3 cannot make sure that no other copy of it is running: other users may "
                                 "write to the lock folder " +
                                     (folder / "lock").string(),
                                 20s))
        << errorText;
    EXPECT_TRUE(ErrorOutputShows("Marivo V3 does not start.", 1s));
    // The box waits for the user; the program never got to its start-up.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(WaitExit(0s), -1) << "the box is up";
    EXPECT_FALSE(fs::exists(folder / "Info"));
    EXPECT_FALSE(fs::exists(folder / "dta.res"));
}

TEST_F(ProgramSafety, LinkNamesTakenBySomeoneElseAreReplacedAndOurNamesGoAtExit)
{
    for (const std::string& name : {shlinkName, navpubName})
        ASSERT_EQ(::symlink("/dev/null", ("/dev/shm" + name).c_str()), 0);
    Start();
    ASSERT_TRUE(WaitStarted());
    // With "SHLINK.DLL missing" the relief link would have no segment at all.
    const std::vector<std::string> shlink = FreshNames(shlinkName), navpub = FreshNames(navpubName);
    ASSERT_EQ(shlink.size(), 1u);
    ASSERT_EQ(navpub.size(), 1u);
    for (const std::string& name : {shlink[0], navpub[0]}) {
        struct stat st {};
        ASSERT_EQ(::stat(("/dev/shm" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    ::kill(pid, SIGTERM);
    ASSERT_EQ(WaitExit(10s), 0);
    EXPECT_TRUE(fs::exists(folder / "dta.res"));
    EXPECT_TRUE(FreshNames(shlinkName).empty()) << "our names are removed at exit";
    EXPECT_TRUE(FreshNames(navpubName).empty());
    EXPECT_TRUE(fs::is_symlink("/dev/shm" + shlinkName)) << "what others hold stays theirs";
}

// A termination signal ends the program also when its settings cannot be saved: nobody may be at
// the screen to answer a box, so the reason goes to the error output.
TEST_F(ProgramSafety, AFailedSaveDoesNotHoldUpTheEndOnATerminationSignal)
{
    Start(true);
    ASSERT_TRUE(WaitStarted());
    // Someone puts a folder where the settings file goes while the program runs.
    fs::remove(folder / "dta.res");
    fs::create_directories(folder / "dta.res" / "mine");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(10s), 0) << "the program did not end";
    EXPECT_TRUE(ErrorOutputShows("The settings and the current track were not saved", 1s)) << errorText;
    EXPECT_TRUE(fs::is_directory(folder / "dta.res" / "mine"));
}

// The terminal or session the program was started from goes away (a hang-up), or the user presses
// Ctrl+C there: the program ends as Exit ends it, with its settings saved and its names removed.
TEST_F(ProgramSafety, AHangUpOrAnInterruptEndsTheProgramAsExitDoes)
{
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        fs::remove_all(folder / "Info");  // made anew by each start's first housekeeping tick
        Start();
        ASSERT_TRUE(WaitStarted());
        fs::remove(folder / "dta.res");
        ::kill(pid, signal);
        ASSERT_EQ(WaitExit(10s), 0);
        EXPECT_TRUE(fs::exists(folder / "dta.res")) << "the settings were saved";
        EXPECT_TRUE(FreshNames(shlinkName).empty());
        EXPECT_TRUE(FreshNames(navpubName).empty());
    }
}
