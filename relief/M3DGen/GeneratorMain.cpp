/*
 * Runs the relief generator as a process: it opens the link, takes the instance lock, checks the
 * display and then works in one of two ways. A resident generator serves link requests until its
 * starter is gone or the handler returns false; otherwise one surface is built, and a picture
 * rendered if that succeeded. The return value tells how it ended: 7 for a lock not acquired, 8
 * for no display or color table, 9 for a link or record that cannot be used.
 */
#include <chrono>
#include <cstdio>
#include <thread>

#include <X11/Xlib.h>
#include <vtkObject.h>

#include "platform/links/ShLink.h"
#include "platform/os/SingleInstance.h"
#include "relief/M3DGen/ReliefGenerator.h"
#include "relief/common/ReliefPicture.h"
#include "relief/common/ReliefProgram.h"

namespace {

// Opens the display named by DISPLAY, as VTK would by default, and closes it again at once.
bool DisplayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

int GeneratorMain()
{
    const StarterWatch starter;
    std::unique_ptr<ShLink> shlink = ShLink::Open();
    if (!shlink) {
        std::fprintf(stderr, "M3DGen: the link to the chart program cannot be opened\n");
        return 9;
    }
    // The key is made from the link's name, so the link has to be open first. The cleanup of
    // temporary files waits until the lock is held.
    SingleInstanceLock instance(ReliefInstanceKey("__m3dgen_instance_mutex", shlink->Name()));
    if (!instance.Acquired()) return 7;
    std::error_code ec;
    // What a generator or chart program killed while it wrote left behind.
    RemoveLeftTemporaryFiles(std::filesystem::current_path(ec));
    // VTK aborts the process when it cannot reach a display; say why and end instead.
    if (!DisplayReachable()) {
        std::fprintf(stderr, "M3DGen: no X display to render the relief picture on (DISPLAY is '%s')\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 8;
    }
    vtkObject::GlobalWarningDisplayOff();
    ReliefLink link(*shlink);
    // The inner block destroys the generator before sbGeneratorEnded is set.
    int code = 0;
    {
        ReliefGenerator generator(link, std::filesystem::current_path(ec), ReliefProgramFolder());
        if (!generator.IsRecordValid()) {
            code = 9;
        } else if (!generator.LoadColorTable()) {
            return 8;
        } else {
            generator.ReadParameters(96);
            if (link.Record.GeneratorResident != 0) {
                generator.PrepareRenderer();
                using namespace std::chrono;
                auto next = steady_clock::now();
                while (!starter.StarterGone() && generator.HandleLinkRequests()) {
                    next += milliseconds(200);
                    const auto now = steady_clock::now();
                    // A pass of 50 ms sleeps the remaining 150; one of 350 ms goes on at once and
                    // moves the schedule to now, so missed turns are not made up in a burst.
                    if (next < now) next = now;
                    std::this_thread::sleep_until(next);
                }
            } else {
                generator.BuildSurface();
                // Only a surface built from samples is announced.
                if (generator.RunResult() >= rrSurface) {
                    link.SetStatB(sbSurfaceReady);
                    generator.RenderPicture();
                }
            }
        }
    }
    link.SetStatB(sbGeneratorEnded);
    return code;
}
