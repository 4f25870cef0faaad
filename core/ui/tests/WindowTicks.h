// The main window's two ticks driven by hand on a fake clock, with COM1 a pseudo-terminal that the
// test writes the instruments' sentences into.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <sys/ioctl.h>

#include <cstdlib>
#include <ctime>

#include <functional>
#include <string>

#include "core/ui/Unit1.h"
#include "core/ui/tests/EventLoopWait.h"
#include "navinput/ComPorts.h"
#include "platform/os/Clock.h"
#include "platform/os/testing/PseudoTerminal.h"

struct WindowTicks {
    std::function<TForm1*()> window;  // the fixture's window, made after this helper
    FakeClock& clock;
    const PseudoTerminal& pty;

    // The clock stands at `now` (UTC, the local time of the tests) and only the test moves it; the
    // window's own timers are stopped.
    void Start(std::time_t now) const
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        clock.now = now;
        clock.monotonicMs = 1000;
        SetClock(&clock);
        window()->Timer1->stop();
        window()->Timer2->stop();
    }
    void Tick(int n = 1) const
    {
        for (int i = 0; i < n; ++i) window()->Timer1Timer();
    }
    // One second: the housekeeping tick, then ten main ticks.
    void Second(int n = 1) const
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1);
            window()->Timer2Timer();
            Tick(10);
        }
    }
    // Bytes COM1 holds that the program has not read yet.
    static int Waiting()
    {
        int n = 0;
        ::ioctl(PortHandle[0].Handle(), FIONREAD, &n);
        return n;
    }
    // Sends from the far end and waits until COM1 holds it.
    void Receive(const std::string& text) const
    {
        const int before = Waiting();
        pty.Send(text);
        ASSERT_TRUE(WaitUntil([&] { return Waiting() >= before + static_cast<int>(text.size()); }));
    }
};
