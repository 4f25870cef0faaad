// Starting and ending the helper programs that ship beside the chart program (the relief
// generator and viewer). Programs are started by absolute path with an argument list, never
// through a shell, and are signalled only by the pid we kept, never by name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// Starts ExecutableFolder()/programName with the arguments (argv[0] is programName) in a session
// of its own, so it is detached from our terminal and its signals; stdio and environment are
// inherited, or the environment is exactly *environment ("NAME=value" entries) when given. The
// program ends with us: the kernel sends it SIGTERM when the thread that started it ends (so start
// helpers from the GUI thread), and one whose starter had already ended never runs.
// programName must be a plain file name. Returns the pid, or -1 when the program is missing, not
// executable or cannot be started. Never throws.
pid_t StartProgramBeside(std::string_view programName, const std::vector<std::string>& args = {},
                         const std::vector<std::string>* environment = nullptr);
// The same for a program given by its absolute path.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args = {},
                   const std::vector<std::string>* environment = nullptr);

// Whether the process still runs. A child of ours that has ended is reaped here.
bool ProcessIsRunning(pid_t pid);

// How EndProcess found or left the process.
enum class ProcessEnd {
    NotRunning,      // pid <= 0, already reaped, or not a child of ours: nothing was done
    EndedByItself,   // ended within the grace time; never signalled
    Terminated,      // ended after SIGTERM
    Killed,          // needed SIGKILL
    Unreaped,        // still there after SIGKILL (stuck in the kernel); left as it is
};

// Ends a child process: waits up to graceMs for it to end by itself, then sends SIGTERM, waits a
// short time, then SIGKILL, and reaps it. Only children of ours are signalled, so a pid that was
// already reaped (and may now belong to someone else) is never touched.
ProcessEnd EndProcess(pid_t pid, int graceMs = 500);
