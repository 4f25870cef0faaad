// Delaunay triangulation of the depth samples' plan positions by a radial sweep: points are added
// in order of their distance from a seed circle's centre, each joined to the hull edges it sees, and
// the new edges are flipped until every triangle's circumcircle is empty. O(n log n) for a million
// samples, where VTK's incremental triangulation slows down to minutes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TTriangulation {
    // Three point indices per triangle, counter-clockwise seen from above (x east, y north).
    std::vector<int32_t> triangles;
    // Per triangle corner k: the corner of the neighbour triangle across the edge from corner k to
    // the next corner of its triangle, -1 on the hull.
    std::vector<int32_t> halfedges;
    // Points that share their place with an earlier one (in the sweep) and are left out.
    int32_t duplicates = 0;
};

// xy holds x0, y0, x1, y1, ... Points with a coordinate that is not finite are left out. Fewer
// than three points, or points all on one line, give no triangles.
TTriangulation TriangulatePlan(std::span<const double> xy);
