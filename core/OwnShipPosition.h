// The own ship's positions that the main tick derives from every fix, with the sensor positions and
// the place-name mark. All start at zero; a latitude of 0 means "no position yet".
#pragma once

#include <array>
#include <cstdint>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

extern GeoPoint AntennaPoint;        // GPS antenna position of the fix, advanced by the fix latency
extern GeoPoint OwnShipPos;          // conning position: reference of the symbol, vectors, ranges, logs
extern GeoPoint OwnShipPreviousPos;  // the two copies the settings load seeds with the last track point
extern GeoPoint OwnShipPaintedPos;
extern ScreenPoint OwnShipScreen;    // OwnShipPos on the main chart
extern GeoPoint DepthSensorPos;      // echo sounder
extern GeoPoint RadarAntennaPos;     // radar antenna; origin of the ARPA target positions
extern GeoPoint LastSoundingPos;     // OwnShipPos at the last automatic sounding mark

// The mark of the outside place-name program.
struct TPlaceMarkPos {
    GeoPoint Map;
    ScreenPoint Screen;
    friend bool operator==(const TPlaceMarkPos&, const TPlaceMarkPos&) = default;
};
extern TPlaceMarkPos PlaceMarkPos;
extern std::array<int32_t, 2> LastPlaceMark;  // longitude, latitude in 1/10000 minute, as last read
