#include "platform/os/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kTermWaitMs = 1000;
constexpr int kKillWaitMs = 5000;
constexpr auto kPollStep = std::chrono::milliseconds(10);

// Children we reaped ourselves: their pids may be reused by strangers, so they are never probed.
std::mutex reapedMutex;
std::set<pid_t> reaped;

void NoteReaped(pid_t pid)
{
    std::lock_guard lock(reapedMutex);
    reaped.insert(pid);
}

void NoteStarted(pid_t pid)
{
    std::lock_guard lock(reapedMutex);
    reaped.erase(pid);
}

bool WasReaped(pid_t pid)
{
    std::lock_guard lock(reapedMutex);
    return reaped.count(pid) != 0;
}

enum class ChildState { Running, Ended, NotChild };

ChildState PollChild(pid_t pid)
{
    for (;;) {
        int status = 0;
        const pid_t rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) {
            NoteReaped(pid);
            return ChildState::Ended;
        }
        if (rc == 0) return ChildState::Running;
        if (errno == EINTR) continue;
        return ChildState::NotChild;
    }
}

// Polls until the child ended or the time is up.
bool WaitForEnd(pid_t pid, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (PollChild(pid) != ChildState::Running) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

}  // namespace

std::filesystem::path ExecutableFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

pid_t StartProgramBeside(std::string_view programName, const std::vector<std::string>& args,
                         const std::vector<std::string>* environment)
{
    try {
        if (programName.empty() || programName.find('/') != std::string_view::npos || programName == "." ||
            programName == "..")
            return -1;
        const std::string path = (ExecutableFolder() / std::string(programName)).string();
        if (::access(path.c_str(), X_OK) != 0) return -1;

        std::vector<std::string> argvStrings;
        argvStrings.emplace_back(programName);
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argvStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (environment) {
            for (const auto& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
            envp.push_back(nullptr);
        }

        posix_spawnattr_t attr;
        if (posix_spawnattr_init(&attr) != 0) return -1;
        // A session of its own: detached from our terminal and our process group. Signal mask
        // cleared and signals we may ignore (SIGPIPE under a GUI) back to their defaults.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t pid = -1;
        const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environment ? envp.data() : environ);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) return -1;
        NoteStarted(pid);
        return pid;
    } catch (...) {
        return -1;
    }
}

bool ProcessIsRunning(pid_t pid)
{
    if (pid <= 0) return false;
    switch (PollChild(pid)) {
    case ChildState::Running: return true;
    case ChildState::Ended: return false;
    case ChildState::NotChild: break;
    }
    if (WasReaped(pid)) return false;
    // Not a child of ours: ask whether the pid exists at all.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

ProcessEnd EndProcess(pid_t pid, int graceMs)
{
    if (pid <= 0) return ProcessEnd::NotRunning;
    switch (PollChild(pid)) {
    case ChildState::Ended: return ProcessEnd::EndedByItself;
    case ChildState::NotChild: return ProcessEnd::NotRunning;
    case ChildState::Running: break;
    }
    if (WaitForEnd(pid, graceMs > 0 ? graceMs : 0)) return ProcessEnd::EndedByItself;
    // Still our unreaped child here, so the pid is still its own.
    ::kill(pid, SIGTERM);
    if (WaitForEnd(pid, kTermWaitMs)) return ProcessEnd::Terminated;
    ::kill(pid, SIGKILL);
    if (WaitForEnd(pid, kKillWaitMs)) return ProcessEnd::Killed;
    return ProcessEnd::Unreaped;
}
