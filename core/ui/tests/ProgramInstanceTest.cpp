// A second start of the chart program while its lock is held, by a running copy or by any other
// process: it leaves at once, without a window, with one line on stderr naming the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ui/tests/ProgramProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Everything a process wrote to the read end until it closed its end.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

TEST(ProgramInstance, ASecondStartNamesTheLockItFoundHeldOnOneLine)
{
    ProgramProcess program{"instance"};
    const std::string lock = (program.Folder() / "lock" / "Marivo_V3.lock").string();
    struct Case {
        const char* what;
        std::function<pid_t()> hold;  // the process holding the lock
    };
    const Case cases[] = {
        {"a running copy",
         [&] {
             const pid_t first = program.Start({"/NOSPLASH"});
             EXPECT_TRUE(program.WaitStarted());
             return first;
         }},
        {"a squatter",
         [&] {
             int ready[2];
             EXPECT_EQ(::pipe(ready), 0);
             const pid_t squatter = ::fork();
             if (squatter == 0) {
                 const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
                 const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
                 if (::write(ready[1], &held, 1) != 1) ::_exit(1);
                 ::pause();
                 ::_exit(0);
             }
             char held = 0;
             EXPECT_EQ(::read(ready[0], &held, 1), 1);
             EXPECT_EQ(held, 1);
             ::close(ready[0]);
             ::close(ready[1]);
             return squatter;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t holder = c.hold();
        ASSERT_GT(holder, 0);
        int errors[2];
        ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
        const pid_t second = program.Start({"/NOSPLASH"}, errors[1]);
        ::close(errors[1]);
        EXPECT_EQ(program.WaitExit(second, 5s), 0);
        const std::string told = ReadAll(errors[0]);
        ::close(errors[0]);
        EXPECT_EQ(told, "marivo: Marivo V3 is running already (it holds " + lock + "); this copy ends.\n");
        ::kill(holder, SIGTERM);
        int status = 0;
        if (program.WaitExit(holder, 10s) < 0) ::waitpid(holder, &status, 0);
    }
}
