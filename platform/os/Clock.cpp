/*
 * Reads and sets time straight through the system's clocks, and keeps one process-wide pointer
 * through which callers reach whichever clock is installed.
 */
#include "platform/os/Clock.h"

#include <chrono>
#include <time.h>

std::time_t Clock::Now() const { return std::time(nullptr); }

int64_t Clock::MonotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::tm Clock::LocalTimeOf(std::time_t t) const
{
    std::tm result{};
    localtime_r(&t, &result);
    return result;
}

bool Clock::SetSystemTime(std::time_t t)
{
    timespec current{};
    // The fraction is read first because clock_settime replaces seconds and nanoseconds together;
    // a failed read falls back to zero.
    if (clock_gettime(CLOCK_REALTIME, &current) != 0) current.tv_nsec = 0;
    const timespec target{t, current.tv_nsec};
    return clock_settime(CLOCK_REALTIME, &target) == 0;
}

namespace {
Clock realClock;
Clock* currentClock = &realClock;
}  // namespace

Clock& CurrentClock() { return *currentClock; }
void SetClock(Clock* clock) { currentClock = clock ? clock : &realClock; }
