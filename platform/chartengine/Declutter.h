// Leaving out what would cover something more important: the chart's point symbols, then the
// soundings deeper than the safety depth, then the texts are placed most important first, and one
// that would cover a place already taken is left out, as chart displays do. Dangers, buoys,
// beacons, lights and soundings at or above the safety depth are always kept.
#pragma once

#include "platform/chartengine/DisplayList.h"

// Symbols and texts that stand at the same point (a buoy, its topmark, its light, their texts)
// belong together and never push each other out.
void DeclutterDisplayList(DisplayList& list);
