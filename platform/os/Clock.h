// The program's clock, behind a seam so tests can drive time.
#pragma once

#include <cstdint>
#include <ctime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::time_t Now() const;         // wall-clock seconds (UTC epoch)
    virtual int64_t MonotonicMs() const;     // for durations; never goes back
    virtual std::tm LocalTimeOf(std::time_t t) const;
};

// The clock in use; the real one unless a test installed another (nullptr restores the real one).
Clock& CurrentClock();
void SetClock(Clock* clock);

// A clock tests set by hand.
class FakeClock : public Clock {
public:
    std::time_t now = 0;
    int64_t monotonicMs = 0;
    std::time_t Now() const override { return now; }
    int64_t MonotonicMs() const override { return monotonicMs; }
    void Advance(int seconds) { now += seconds; monotonicMs += int64_t{seconds} * 1000; }
};
