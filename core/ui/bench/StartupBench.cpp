// Time from the start of the chart program to its first chart on the screen: the program is started
// as a user starts it (no splash) in a run folder of its own, and the first render is seen through the
// place-name link, to which every render hands the chart's extent.
// Target: the first chart within 1.3 s of the start.
// MARIVO_BENCH_RUN_DIR names another run folder (another build's program) to compare with.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/links/PlcLink.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times five starts of the program by hand. One RunFolder prepares the scratch folder and the
// child's environment and serves all five iterations; an iteration makes a fresh link segment,
// spawns the program, polls the segment for an extent and ends the program again. The segment must
// exist before the spawn, and its name reaches the child through the environment. The process id
// in the names keeps benchmarks that run side by side apart.
extern char** environ;

namespace {

std::string RunDir()
{
    const char* other = std::getenv("MARIVO_BENCH_RUN_DIR");
    // A variable that is set but empty counts as not set, so the built-in folder is used then too.
    return other && *other ? other : MARIVO_RUN_DIR;
}

class RunFolder {
public:
    RunFolder()
    {
        folder_ = fs::temp_directory_path() / ("marivo-startbench-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "lock");
        for (const auto& entry : fs::directory_iterator(RunDir())) {
            // Directories also pass the X_OK test, so the regular-file check comes first and keeps
            // data folders among the links.
            if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0) continue;  // the programs
            fs::create_symlink(entry.path(), folder_ / entry.path().filename());
        }
        const std::string id = std::to_string(::getpid());
        plcName_ = "/marivo-startbench-plclink-" + id;
        // This list is the child's whole environment: nothing else of the benchmark's own
        // environment is handed on, apart from DISPLAY below.
        environment_ = {"QT_QPA_PLATFORM=offscreen",
                        "MARIVO_LOCK_DIR=" + (folder_ / "lock").string(),
                        "MARIVO_SHLINK_NAME=/marivo-startbench-shlink-" + id,
                        "MARIVO_NAVPUB_NAME=/marivo-startbench-navpub-" + id,
                        "MARIVO_PLCLINK_NAME=" + plcName_,
                        "HOME=" + folder_.string()};
        if (const char* display = std::getenv("DISPLAY")) environment_.push_back(std::string("DISPLAY=") + display);
        ::setenv("MARIVO_PLCLINK_NAME", plcName_.c_str(), 1);
    }
    ~RunFolder()
    {
        // With an error code the removal does not throw, which a destructor must not do. Links are
        // removed, not the files they point to.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ::shm_unlink(plcName_.c_str());
    }

    pid_t Start() const
    {
        const std::string program = RunDir() + "/marv3_oskavel";
        std::vector<std::string> args = {program, "/NOSPLASH"};
        // These arrays hold bare pointers into args and environment_, so both must stay unchanged
        // until posix_spawn returns; each array ends with a null pointer.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : environment_) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

private:
    fs::path folder_;
    std::string plcName_;
    std::vector<std::string> environment_;
};

// Asks the program to end, polls every 20 ms for up to 10 s, then kills it. Both ways out collect
// the exit status, so no zombie is left and no old copy runs into the next iteration.
void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void BM_StartToFirstChart(benchmark::State& state)
{
    RunFolder run;
    for (auto _ : state) {
        // A fresh place-name segment: its count of chart extents starts at 0.
        PlcLink::Unlink();
        auto placeNames = PlcLink::CreateForTest();
        if (!placeNames) {
            state.SkipWithError("no place-name segment");
            return;
        }
        const auto start = Clock::now();
        const pid_t pid = run.Start();
        if (pid < 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        int32_t n, s, w, e, scale;
        bool drawn = false;
        while (Clock::now() - start < std::chrono::seconds(30)) {
            if (placeNames->GetLimit(n, s, w, e, scale) > 0) {
                drawn = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Taken before Stop, so the time the program needs to shut down is not counted. Polling
        // every 0.5 ms adds little to a time of about a second.
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        Stop(pid);
        if (!drawn) {
            state.SkipWithError("no chart within 30 s");
            return;
        }
        state.SetIterationTime(elapsed.count());
    }
}
BENCHMARK(BM_StartToFirstChart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
