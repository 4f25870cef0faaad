// Geometry in map units that the queries share: longitude intervals on the circle (a rectangle
// with west > east crosses 180°), point in polygon and rectangle against polygon, and the step
// from a map rectangle to boxes in a cell's local metres.
#pragma once

#include "platform/chartengine/ParsedCell.h"
#include "platform/geodesy/cmgbase.h"

#include <vector>

using MapRing = std::vector<GeoPoint>;

bool LongitudeInRange(int32_t lon, int32_t west, int32_t east);
bool RectsMeet(const GeoRect& a, const GeoRect& b);
// Even-odd rule over all rings; longitudes taken relative to the point, so rings across 180° work.
bool PointInRings(const std::vector<MapRing>& rings, const GeoPoint& point);
bool RectMeetsRings(const std::vector<MapRing>& rings, const GeoRect& rect);
// The boxes (one, or two near 180°) of a cell's local metres that cover a map rectangle.
std::vector<CellBox> LocalBoxes(const ParsedCell& cell, const GeoRect& rect);

// In local metres: does a feature's geometry contain or touch the point within `tolerance` metres?
bool FeatureNear(const ParsedCell& cell, const CellFeature& feature, double x, double y, double tolerance);
// Even-odd over a feature's area rings in local metres.
bool PointInFeatureRings(const ParsedCell& cell, const CellFeature& feature, double x, double y);

// Does a feature meet a polygon (flat x, y list in the cell's metres)? Soundings count only with a
// point inside that is shallower than `shallowerThan`. `distance`: metres from (rx, ry) to the
// nearest of the feature's points that lie in the polygon (0 when the feature's area holds it).
bool FeatureMeetsPolygon(const ParsedCell& cell, const CellFeature& feature, const std::vector<double>& polygon,
                         double rx, double ry, double shallowerThan, double* distance);
// Even-odd test against a flat x, y list.
bool PointInPolygon(const std::vector<double>& polygon, double x, double y);

// Liang-Barsky: narrows [*t0, *t1] to the part of (x, y) + t (dx, dy) inside the box
// [left, right] x [low, high]; false when no part is inside.
bool ClipSegmentToBox(double x, double y, double dx, double dy, double left, double low, double right, double high,
                      double* t0, double* t1);
