#include "platform/os/Clock.h"

#include <chrono>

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

namespace {
Clock realClock;
Clock* currentClock = &realClock;
}  // namespace

Clock& CurrentClock() { return *currentClock; }
void SetClock(Clock* clock) { currentClock = clock ? clock : &realClock; }
