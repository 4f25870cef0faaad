/*
 * Defines the own ship's shared position variables, which stay zero until other code sets them.
 */
#include "core/OwnShipPosition.h"

GeoPoint AntennaPoint;
GeoPoint OwnShipPos;
GeoPoint OwnShipPreviousPos;
GeoPoint OwnShipPaintedPos;
ScreenPoint OwnShipScreen;
GeoPoint DepthSensorPos;
GeoPoint RadarAntennaPos;
GeoPoint LastSoundingPos;

TPlaceMarkPos PlaceMarkPos;
std::array<int32_t, 2> LastPlaceMark{};
