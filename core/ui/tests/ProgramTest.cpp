// The chart program as a real process: single instance, first start in an empty folder, exit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string id = std::to_string(::getpid());
        folder = fs::temp_directory_path() / ("marivo-program-" + id);
        fs::remove_all(folder);
        fs::create_directories(folder / "lock");
        env = {"QT_QPA_PLATFORM=offscreen",
               "MARIVO_LOCK_DIR=" + (folder / "lock").string(),
               "MARIVO_SHLINK_NAME=/marivo-prog-shlink-" + id,
               "MARIVO_NAVPUB_NAME=/marivo-prog-navpub-" + id,
               "MARIVO_PLCLINK_NAME=/marivo-prog-plclink-" + id,
               "HOME=" + folder.string()};
    }
    void TearDown() override
    {
        for (pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(folder);
        // The programs' shared segments outlive them by design; these names were the test's own.
        const std::string id = std::to_string(::getpid());
        for (const char* kind : {"shlink", "navpub", "plclink"})
            ::shm_unlink(("/marivo-prog-" + std::string(kind) + "-" + id).c_str());
    }

    pid_t Start(std::vector<std::string> args = {})
    {
        const std::string program = std::string(MARIVO_RUN_DIR) + "/marv3_oskavel";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        if (rc == 0) started.push_back(pid);
        return pid;
    }

    // Waits for the process to end; returns its exit status or -1 on time-out.
    int WaitExit(pid_t pid, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(started, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    // The first housekeeping tick has run once the folders exist and the main tick is on.
    bool WaitStarted()
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            if (fs::is_directory(folder / "Info")) {
                std::this_thread::sleep_for(500ms);
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::vector<uint8_t> Image() const
    {
        std::ifstream in(folder / "dta.res", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder;
    std::vector<std::string> env;
    std::vector<pid_t> started;
};

}  // namespace

TEST_F(ProgramFolder, FirstStartThenExitWritesTheImageAndTheNextStartKeepsIt)
{
    const pid_t first = Start({"/nosplash"});
    ASSERT_TRUE(WaitStarted());
    ::kill(first, SIGTERM);
    ASSERT_EQ(WaitExit(first, 10s), 0);
    const std::vector<uint8_t> image = Image();
    ASSERT_EQ(image.size(), 18586u);

    const pid_t second = Start({"/NOSPLASH"});
    std::this_thread::sleep_for(300ms);
    fs::remove(folder / "Info");  // so the wait sees this run's first tick
    ASSERT_TRUE(WaitStarted());
    ::kill(second, SIGTERM);
    ASSERT_EQ(WaitExit(second, 10s), 0);
    // The load sets the data tab's source and scope to 1; every other byte comes back as saved.
    std::vector<uint8_t> expected = image;
    expected[18370] = 1;  // DataSource
    expected[18374] = 1;  // DataScope
    EXPECT_EQ(Image(), expected);
}

TEST_F(ProgramFolder, SecondInstanceLeavesAtOnce)
{
    const pid_t first = Start({"/NOSPLASH"});
    ASSERT_TRUE(WaitStarted());
    const pid_t second = Start();
    EXPECT_EQ(WaitExit(second, 3s), 0);
    EXPECT_EQ(WaitExit(first, 0ms), -1) << "the first instance keeps running";
    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 10s), 0);
}
