// Range and bearing from the own ship to its targets, as BearingDistance gives them (rhumb-line
// distance on the WGS84 ellipsoid in nautical miles, mid-latitude bearing in degrees), for a busy
// AIS feed: the own ship's frame is set up once per own position, and a target within two degrees
// of latitude then costs a few multiplications, two square roots and one arc tangent. Farther
// targets, and those near the poles, take BearingDistance itself.
#pragma once

#include "platform/geodesy/cmgbase.h"

struct TRangeBearing {
    double distance = 0.0;  // nautical miles
    double bearing = 0.0;   // degrees, above 0 up to 360; 0 for the own position itself
};

// Within 1e-5 nautical miles and 1e-9 degrees of BearingDistance.
TRangeBearing TargetRangeBearing(GeoPoint own, GeoPoint target);

// Whether the target lies farther than `rangeNm` from the own ship, decided as BearingDistance's
// distance decides it; a target within range has its range and bearing half computed for
// TargetRangeBearing.
bool TargetBeyondRange(GeoPoint own, GeoPoint target, double rangeNm);
