#include "platform/os/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <fcntl.h>
#include <pthread.h>
#include <set>
#include <sys/prctl.h>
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
        return StartProgram(ExecutableFolder() / std::string(programName), args, environment);
    } catch (...) {
        return -1;
    }
}

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>* environment)
{
    try {
        if (!program.is_absolute() || !program.has_filename()) return -1;
        const std::string path = program.string();
        if (::access(path.c_str(), X_OK) != 0) return -1;

        // Everything the child needs is made before the fork: between fork and exec it may only
        // make system calls.
        std::vector<std::string> argvStrings;
        argvStrings.emplace_back(program.filename().string());
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argvStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (environment) {
            for (const auto& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
            envp.push_back(nullptr);
        }
        char* const* childEnv = environment ? envp.data() : environ;
        const pid_t parent = ::getpid();

        // The child reports a failed exec through this pipe; a successful one closes it.
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return -1;
        // No handler of ours may run in the child before exec: every signal waits until then.
        sigset_t all, kept;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &kept);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            // Ends with us. A starter that ended before this line is seen by the pid check.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            // A session of its own: detached from our terminal and our process group. Signals we
            // may ignore (SIGPIPE under a GUI) back to their defaults, the signal mask cleared.
            ::setsid();
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
                ::sigaction(sig, &byDefault, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(path.c_str(), argv.data(), childEnv);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
        ::close(report[1]);
        if (pid < 0) {
            ::close(report[0]);
            return -1;
        }
        int error = 0;
        ssize_t got = 0;
        do {
            got = ::read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        ::close(report[0]);
        if (got > 0) {  // it never ran the program, and has ended
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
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
