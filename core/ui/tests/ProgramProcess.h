// The chart program as a real process for the tests: a run folder of the test's own, a lock folder
// and shared-segment names no other test shares, and the program started there without a shell.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class ProgramProcess {
public:
    // Folder "<temp>/marivo-<tag>-<pid>" with an empty "lock" folder; segment names
    // "/marivo-<tag>-<kind>-<pid>" for kinds "shlink", "navpub" and "plclink".
    explicit ProgramProcess(const std::string& tag) : tag_(tag), id_(std::to_string(::getpid()))
    {
        folder_ = std::filesystem::temp_directory_path() / ("marivo-" + tag_ + "-" + id_);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "lock");
        environment = {"QT_QPA_PLATFORM=offscreen",
                       "MARIVO_LOCK_DIR=" + (folder_ / "lock").string(),
                       "MARIVO_SHLINK_NAME=" + LinkName("shlink"),
                       "MARIVO_NAVPUB_NAME=" + LinkName("navpub"),
                       "MARIVO_PLCLINK_NAME=" + LinkName("plclink"),
                       "HOME=" + folder_.string()};
    }
    ~ProgramProcess()
    {
        for (pid_t pid : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        KillReliefPrograms();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        // A killed program leaves its segments behind; these names were the test's own.
        for (const char* kind : {"shlink", "navpub", "plclink"}) ::shm_unlink(LinkName(kind).c_str());
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::string LinkName(const std::string& kind) const { return "/marivo-" + tag_ + "-" + kind + "-" + id_; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // Starts marv3_oskavel of the run folder in Folder(); with `stderrTo` >= 0 its error output goes
    // there. Returns the pid, -1 when it could not be started.
    pid_t Start(std::vector<std::string> args = {}, int stderrTo = -1)
    {
        const std::string program = std::string(MARIVO_RUN_DIR) + "/marv3_oskavel";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        if (stderrTo >= 0) posix_spawn_file_actions_adddup2(&actions, stderrTo, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        if (rc != 0) return -1;
        running_.push_back(pid);
        return pid;
    }

    // The exit status (128 + signal for a signal), or -1 when the program still runs after `limit`.
    int WaitExit(pid_t pid, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running_, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    // The first housekeeping tick has run once the folders it creates exist.
    bool WaitStarted(std::chrono::seconds limit = std::chrono::seconds(20)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::is_directory(folder_ / "Info")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // For the tests that run the program's windows in this process: Folder() with the run folder's
    // data and a Startup.ini that leaves the clock alone, this process's segment names those of
    // Folder(), and Folder() the current folder (the start-up takes it as the program folder).
    // Returns the folder that was current.
    std::filesystem::path EnterAsTheProgram() const
    {
        LinkRunData();
        Write("Startup.ini", "[Control]\r\nSetClock=0\r\n");
        ::setenv("MARIVO_SHLINK_NAME", LinkName("shlink").c_str(), 1);
        ::setenv("MARIVO_NAVPUB_NAME", LinkName("navpub").c_str(), 1);
        ::setenv("MARIVO_PLCLINK_NAME", LinkName("plclink").c_str(), 1);
        std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        return previous;
    }

    // Sets one variable of the program's environment.
    void SetEnvironment(const std::string& name, const std::string& value)
    {
        std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name + "="); });
        environment.push_back(name + "=" + value);
    }

    // The run folder's data (charts, palettes, pictures, language files, the shipped settings) made
    // visible in Folder(), as an installation has them beside the program.
    void LinkRunData() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(MARIVO_RUN_DIR)) {
            const std::filesystem::path target = folder_ / entry.path().filename();
            if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0) continue;  // the programs
            std::error_code ec;
            if (!std::filesystem::exists(target, ec)) std::filesystem::create_symlink(entry.path(), target, ec);
        }
    }

    std::vector<std::string> environment;  // what the program is started with

private:
    // The relief programs a killed program started run in sessions of their own and would live on,
    // holding the test's output open; they are known by the link name they inherited.
    void KillReliefPrograms() const
    {
        const std::string mark = "MARIVO_SHLINK_NAME=" + LinkName("shlink");
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream file(entry.path() / "environ", std::ios::binary);
            std::string variable;
            while (std::getline(file, variable, '\0')) {
                if (variable == mark) {
                    ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
                    break;
                }
            }
        }
    }

    std::string tag_, id_;
    std::filesystem::path folder_;
    std::vector<pid_t> running_;
};
