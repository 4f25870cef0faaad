// The main tick's automatic sounding marks: each time the ship has run the distance chosen in the
// symbol dialog, the depth is stored as a sounding mark where the echo sounder measured it.
#include "core/AutoSoundings.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/ui/Unit1.h"
#include "navinput/NavRecord.h"

void TForm1::StoreAutoSoundingMark()
{
    Trace("StoreAutoSoundingMark");
    if (!AutoSoundingDue(AutoSoundingTenths, OwnShipPos, NavRecord.Depth, NavRecord.DepthValid)) return;
    // The sounding symbol ('t') makes the event mark a depth mark at the sounder.
    uint8_t& kind = SetupImage.Params.SymbolKind;
    const uint8_t kept = kind;
    kind = 't';
    EventMarkExecute(this);
    kind = kept;
}
