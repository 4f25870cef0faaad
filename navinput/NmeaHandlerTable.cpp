// Which handler runs for which sentence type. A type without a handler yet is recognised and
// ignored: its sentence is framed and checked, and nothing else happens.
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/SentenceHandlers.h"

const TNmeaHandlerEntry NmeaHandlerTable[] = {
    {nstGGA, HandleGGA},
    {nstGLL, HandleGLL},
    {nstVTG, HandleVTG},
    {nstRMC, HandleRMC},
    {nstTTM, HandleTTM},
    {nstHDT, HandleHDT},
    {nstDPT, HandleDPT},
    {nstVBW, HandleVBW},
    {nstDBT, HandleDBT},
    {nstMTW, HandleMTW},
    {nstRSD, HandleRSD},
    {nstOSD, HandleOSD},
    {nstVHW, HandleVHW},
    {nstZDA, HandleZDA},
    {nstMWV, HandleMWV},
    {nstVWR, HandleVWR},
    {nstWPL, HandleWPL},
    {nstRTE, HandleRTE},
    {nstTGT, HandleTGT},
    {nstALR, HandleALR},
    {nstABK, HandleABK},
    {nstVDM, HandleVDM},
    {nstVDO, HandleVDO},
    {nstDTM, HandleDTM},
    {nstBRG, HandleBRG},
    {nstDirectionFinder, HandleDirectionFinder},
    {nstDeviceL, HandleDeviceL},
    {nstDeviceO, HandleDeviceO},
    {nstSonar, HandleSonar},
    {nstDeviceT, HandleDeviceT},
};

const size_t NmeaHandlerTableSize = sizeof(NmeaHandlerTable) / sizeof(NmeaHandlerTable[0]);
