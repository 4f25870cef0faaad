// The main window's timers run their ticks through one guard: a fault in a tick stops that tick, is
// told, and the program goes on with its next ticks, so the settings and the track are still saved
// when the user ends it.
#include "core/ui/Unit1.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "core/StartupState.h"
#include "platform/os/MessageBox.h"

namespace {

std::string FaultText(const std::exception_ptr& fault)
{
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}

}  // namespace

void TForm1::RunTimerTick(const std::function<void()>& tick)
{
    // Before the first housekeeping tick has run, only the start-up can be running.
    const bool startUp = StartupPending && !ChartReady;
    std::exception_ptr fault;
    try {
        tick();
    } catch (...) {
        fault = std::current_exception();
    }
    if (!fault) return;
    if (startUp) {
        // The program's entry shows it; a half-made start leaves nothing to go on with.
        StartFailure = fault;
        QCoreApplication::exit(0);
        return;
    }
    const std::string text = "Marivo V3 met an error and goes on:\n\n" + FaultText(fault);
    // Also where there is no desktop to show the box on.
    std::fprintf(stderr, "marivo: %s\n", text.c_str());
    std::fflush(stderr);
    // A fault that comes again in every tick is told once, not in a box a tick.
    if (tickFaultShown_) return;
    tickFaultShown_ = true;
    // Shown once this tick has returned: a timer does not fire again while its own tick runs, and
    // the ticks are to go on while the box waits for the user.
    QTimer::singleShot(0, this, [this, text] {
        ShowMessageBox(text, "Marivo V3", MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
        tickFaultShown_ = false;
    });
}
