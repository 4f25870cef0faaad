// A writer killed in the middle: for the tests that show what a kill at any moment leaves behind.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace killtest {

// Forks a child that runs `setUp` (false ends it) and then `work` without end; once the set-up is
// done, the child is killed after `delay`. False when the child did not start or its set-up failed.
inline bool RunAndKill(const std::function<bool()>& setUp, const std::function<void()>& work,
                       std::chrono::milliseconds delay)
{
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ready[0]);
        if (!setUp()) _exit(1);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        for (;;) work();
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (started) std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return started;
}

}  // namespace killtest
