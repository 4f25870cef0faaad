// Which handler runs for which sentence type. A type without a handler yet is recognised and
// ignored: its sentence is framed and checked, and nothing else happens.
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"

const TNmeaHandlerEntry NmeaHandlerTable[] = {
    {nstGGA, HandleGGA},
    {nstGLL, HandleGLL},
    {nstVTG, HandleVTG},
    {nstRMC, HandleRMC},
    {nstTTM, nullptr},
    {nstHDT, nullptr},
    {nstDPT, nullptr},
    {nstVBW, nullptr},
    {nstDBT, nullptr},
    {nstMTW, nullptr},
    {nstRSD, nullptr},
    {nstOSD, nullptr},
    {nstVHW, nullptr},
    {nstZDA, HandleZDA},
    {nstMWV, nullptr},
    {nstVWR, nullptr},
    {nstWPL, nullptr},
    {nstRTE, nullptr},
    {nstTGT, nullptr},
    {nstALR, nullptr},
    {nstABK, nullptr},
    {nstVDM, nullptr},
    {nstVDO, nullptr},
    {nstDTM, nullptr},
    {nstBRG, nullptr},
    {nstDirectionFinder, nullptr},
    {nstDeviceL, nullptr},
    {nstDeviceO, nullptr},
    {nstSonar, nullptr},
    {nstDeviceT, nullptr},
};

const size_t NmeaHandlerTableSize = sizeof(NmeaHandlerTable) / sizeof(NmeaHandlerTable[0]);
