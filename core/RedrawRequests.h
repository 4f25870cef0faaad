// Requests other code raises for the ticks' chart work; the tick that consumes one clears it or
// counts it down.
#pragma once

#include <cstdint>

extern uint8_t FullRedrawFlag;     // the next redraw rebuilds the whole chart
extern int32_t RedrawRequest;      // main ticks until the overlays are rebuilt and the chart repainted; 0 none
extern int32_t PaintDeferCount;    // while above 0 the chart paint waits (for the auto-centre)
extern uint8_t RecentrePending;    // the next housekeeping tick centres on the own ship once
extern uint8_t PresentationDirty;  // a safety value changed; applied with the settings countdown
