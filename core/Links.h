// The links to the outside programs, bound at start-up, and the local copy of the shared record.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/links/NavPub.h"
#include "platform/links/PlcLink.h"
#include "platform/links/ShLink.h"
#include "relief/link/Shared3DRecord.h"

extern std::unique_ptr<ShLink> TheShLink;    // set while ReliefLinkEnabled
extern std::unique_ptr<NavPub> TheNavPub;    // set while NavPublishBound
extern std::unique_ptr<PlcLink> ThePlcLink;  // set while PlaceNameLinkEnabled
extern TShared3DRecord Shared3D;             // the chart program's copy of the shared record

extern pid_t GeneratorProcess;  // M3DGen, -1 when not started
extern pid_t ViewerProcess;     // M3DView, -1 when not started

// Sends the whole local record to the relief programs (no-op without the link).
void PutShared3DRecord();
// Fetches the whole shared record into the local copy (no-op without the link; the copy stays as
// it was when no whole record could be read).
void GetShared3DRecord();

// The environment of a relief program we start: ours, with MARIVO_SHLINK_NAME and
// MARIVO_NAVPUB_NAME set to the names of the segments this run uses. They differ from the
// defaults when someone else held a default name, so the programs are told, not left to guess.
std::vector<std::string> ReliefProgramEnvironment();
// Starts M3DGen or M3DView beside the chart program with that environment; the pid or -1.
pid_t StartReliefProgram(std::string_view programName);
// Closes the links at exit; the names this run created are removed.
void CloseLinks();
