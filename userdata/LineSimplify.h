// Turning a recorded track into a route: the track's points are thinned to the few a route needs
// to stay within the user's deviation (a farthest-point split on a plane projection), and the
// result is stored as a new ROUTE object.
#pragma once

#include <cstdint>
#include <vector>

// A point of the plane projection: x = longitude in record units / cos(anchor latitude), y =
// latitude in record units, so that a unit weighs the same both ways.
struct TPlanePoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const TPlanePoint&, const TPlanePoint&) = default;
};

// The points that must stay so that no dropped point lies farther than `tolerance` from the span
// between its kept neighbours, in their order. A kept vertex may be moved sideways (by at least
// the tolerance) when both of its spans then fit; the moved position is returned. A closed line
// (first and last point equal) starts at its lowest and highest points and gets its first output
// point again at the end. Works without recursion, so any number of points is fine. `keptIndices`,
// when given, receives the input index of each output point.
std::vector<TPlanePoint> SimplifyPolyline(const std::vector<TPlanePoint>& points, double tolerance,
                                          std::vector<int>* keptIndices = nullptr);

// 1 / cos of the anchor latitude (record units) in whole degrees, truncated toward zero; latitudes
// beyond 89 degrees count as 89, so the factor stays finite near the poles.
double PlaneLongitudeFactor(int32_t anchorLat);

// Takes the track in PickedObjectRecord, thins it with the deviation setting (0.01 Nm units) and
// stores it as a new ROUTE (colour 2, at most 500 points); RouteId then names it. A track with
// fewer than two points to read, or whose reduction leaves fewer than two, gives no route: false,
// nothing stored and RouteId unchanged.
bool SimplifyObjectToRoute();
