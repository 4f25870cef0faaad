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
    // Sets the system's wall clock to t (UTC seconds), keeping the fraction of the current second.
    // False when it was not set, e.g. without the privilege to set the clock.
    virtual bool SetSystemTime(std::time_t t);
};

// The clock in use; the real one unless a test installed another (nullptr restores the real one).
Clock& CurrentClock();
void SetClock(Clock* clock);

// A clock tests set by hand.
class FakeClock : public Clock {
public:
    std::time_t now = 0;
    int64_t monotonicMs = 0;
    bool allowSetTime = true;  // false acts like a process without the privilege
    int setTimeCalls = 0;      // successful and refused attempts alike
    std::time_t Now() const override { return now; }
    int64_t MonotonicMs() const override { return monotonicMs; }
    bool SetSystemTime(std::time_t t) override
    {
        ++setTimeCalls;
        if (!allowSetTime) return false;
        now = t;
        return true;
    }
    void Advance(int seconds) { now += seconds; monotonicMs += int64_t{seconds} * 1000; }
};
