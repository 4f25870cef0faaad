// What a click on the chart means at the moment: the mode flags the object tool bars, the track
// and symbol dialogs and the Data tab set and the chart mouse acts on. The main tick reads them to
// choose the chart pointer and the hint. All zero (no mode) at start.
#pragma once

#include <cstdint>

#include "platform/geodesy/cmgbase.h"

// 0 none; 1 delete a track; 2 delete a route; 3 delete a line, area, circle or rectangle; 5 delete a symbol.
extern int32_t ObjectEditAction;
extern int32_t LineMode;           // 0 none; 2 drawing a new line or area; 3 editing a line
extern int32_t SelectObjectKind;   // 0 none; 1 a click selects a track; 2 a route; 3 a line or symbol
extern uint8_t TrackCutMode;       // a track is to be cut at the next click
extern uint8_t ObjectToolActive;   // a route, line or symbol tool-bar operation is in progress
extern uint8_t SymbolPlaceMode;    // a click places a symbol
extern uint8_t SymbolEditMode;     // a click picks a symbol to edit, or moves the picked one
extern uint8_t SymbolEditPicked;   // in symbol edit mode: a symbol has been picked and follows the next click
extern int32_t EditSymbolId;       // the symbol (or shape) picked to be moved; 0 none
extern uint8_t DataAreaSelectMode; // two clicks define the data rectangle
// The data rectangle those two clicks gave: in 1/10000 minute for the objects, in map units for the
// depth soundings (the backup's "Limited area").
struct TDataArea {
    int32_t North = 0, South = 0, East = 0, West = 0;
};
extern TDataArea DataArea;
extern GeoRect DataAreaExtent;
extern int32_t EditPointIndex;     // 1-based route or line point being moved; -1 none
// A keyboard is at hand (the screen keyboard setting, or a key pressed in the chart window): the
// object and mark writers then ask for a name.
extern uint8_t KeyboardInUse;
