// The navigation record, the input flags and the target table as the program starts with them.
// Fixtures that change them put them back in TearDown: the tests of the start state may run after
// them in the same process.
#pragma once

#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/TargetTable.h"

inline void RestoreNavStartState()
{
    NavRecord = TNavRecord{};
    NewPositionFlag = TargetUpdateFlag = DepthTileChangedFlag = PositionAlive = 0;
    for (TTargetRecord& slot : TargetTable) slot = TTargetRecord{};
    SelectedTarget = -1;
    TargetUpdateIndex = -1;
    ArpaSourceState = 0;
    ArpaSourcePort1 = -1;
    ArpaSourcePort2 = -1;
}
