// The links to the outside programs, bound at start-up, and the local copy of the shared record.
#pragma once

#include <memory>
#include <sys/types.h>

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
// Fetches the whole shared record into the local copy (no-op without the link).
void GetShared3DRecord();
