#include "core/Shutdown.h"

#include "chart/RadarManager2.h"
#include "core/Links.h"
#include "core/StartupState.h"
#include "navinput/ComOutThread.h"
#include "navinput/ComPorts.h"
#include "platform/os/Process.h"
#include "userdata/UserDatabase.h"

namespace {
bool linksShutDown = false;
}

void ShutDownLinks()
{
    if (linksShutDown) return;
    linksShutDown = true;
    // The radar receiver is a link to the outside as well: it stops with the others.
    StopRadarOverlay();
    CloseComPorts();
    StopComOutThread();
    CloseUserDatabase();
    if (ReliefLinkEnabled) {
        // Generator first, then the viewer. A program that has already ended is left alone; one
        // that keeps running is ended through its own pid only.
        EndProcess(GeneratorProcess, kReliefGraceMs);
        GeneratorProcess = -1;
        EndProcess(ViewerProcess, kReliefGraceMs);
        ViewerProcess = -1;
        ReliefLinkEnabled = 0;
    }
}

void RearmShutDownLinks() { linksShutDown = false; }
