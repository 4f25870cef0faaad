/*
 * Storage for the chart mouse's shared mode state; EditPointIndex starts at -1 rather than zero
 * because its points count from 1.
 */
#include "chart/ChartMouseModes.h"

int32_t ObjectEditAction = 0;
int32_t LineMode = 0;
int32_t SelectObjectKind = 0;
uint8_t TrackCutMode = 0;
uint8_t ObjectToolActive = 0;
uint8_t SymbolPlaceMode = 0;
uint8_t SymbolEditMode = 0;
uint8_t SymbolEditPicked = 0;
int32_t EditSymbolId = 0;
uint8_t DataAreaSelectMode = 0;
TDataArea DataArea;
GeoRect DataAreaExtent;
int32_t EditPointIndex = -1;
uint8_t KeyboardInUse = 0;
