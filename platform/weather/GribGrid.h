// A forecast field's grid: where each point lies, as ecCodes gives it, and how the points join into
// cells in the grid's own index space; and one forecast time's values on such a grid.
//
// A plain grid (regular or rotated latitude/longitude, Gaussian, Lambert conformal, polar
// stereographic, Mercator, ...) is rows of one length; its cells are the squares of its index
// space. A reduced grid (reduced Gaussian or latitude/longitude) has rows of their own lengths,
// joined row to row. A value at a position is bilinear in the cell that holds it, from the four
// points at its corners; the grid's own projection is never needed, only its points' positions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Four grid points and their bilinear weights (which sum to 1) at a position.
struct TGribCorners {
    int64_t index[4] = {};
    double weight[4] = {};
};

class TGribGeometry {
public:
    // What the reader fills: ecCodes' name of the grid type, the points in the order of the data
    // (degrees), and the rows: the first point of each row and, last, the number of points.
    std::string type;
    std::vector<float> lat, lon;
    std::vector<int64_t> rowStart;
    // Which way a row runs along the grid's own axes (for winds given along them): 1 along x,
    // -1 against x, 2 along y, -2 against y.
    int rowAxis = 1;

    // Checks the rows against the points, brings the longitudes to -180..180 and finds what
    // follows (plain or reduced, rows that close round the earth, the spacing); false when the
    // points and rows do not make a grid.
    bool Finish();

    int64_t Count() const { return static_cast<int64_t>(lat.size()); }
    int32_t Rows() const { return static_cast<int32_t>(rowStart.size()) - 1; }
    int64_t RowLength(int32_t row) const { return rowStart[row + 1] - rowStart[row]; }
    int32_t RowOf(int64_t index) const;
    bool Plain() const { return plain_; }
    // Each row runs round the earth: its last point joins its first.
    bool ClosedRows() const { return closed_; }
    // About the distance between neighbouring points, degrees of arc.
    double Spacing() const { return spacing_; }

    // The four points around a position and their weights. False outside the grid.
    bool Locate(double latDeg, double lonDeg, TGribCorners* out) const;
    // Every cell once, its corners in order round it: four on a plain grid, three between the
    // rows of a reduced one.
    void ForEachCell(const std::function<void(const int64_t* corners, int count)>& visit) const;
    // The point lies on the grid's outer edge: its first or last row, or an end of an open row.
    bool OnEdge(int64_t index) const;
    // The direction of the grid's x axis at a point: radians counter-clockwise from east.
    double XAxisAngle(int64_t index) const;

private:
    struct TVec {
        double x, y, z;
    };
    TVec Unit(int64_t index) const;
    int64_t Next(int32_t row, int64_t column, int step) const;  // -1 past the end of an open row
    int64_t NearestInRow(int32_t row, const TVec& p, int64_t guess) const;
    int64_t Nearest(const TVec& p) const;
    bool LocateBetweenRows(int32_t row, int64_t column, const TVec& p, double latDeg, double lonDeg,
                           TGribCorners* out) const;
    void BuildTree() const;
    void BuildTree(int32_t lo, int32_t hi) const;
    void Search(int32_t lo, int32_t hi, const float* q, int32_t* best, float* bestDistance) const;
    void BuildTriangles() const;

    bool plain_ = false, closed_ = false;
    double spacing_ = 0;
    // A k-d tree over the points' unit vectors, made at the first Locate.
    struct TNode {
        float at[3];
        int32_t index;
    };
    mutable std::once_flag treeOnce_;
    mutable std::vector<TNode> tree_;
    mutable std::vector<uint8_t> axis_;
    // A reduced grid's cells, three points each, made at the first ForEachCell.
    mutable std::once_flag trianglesOnce_;
    mutable std::vector<int32_t> triangles_;
};

// One forecast time's values on a grid, in the grid's point order; NaN where the file has none.
struct TGribGrid {
    std::shared_ptr<const TGribGeometry> geometry;
    std::vector<float> values;
    double At(int64_t index) const { return values[static_cast<size_t>(index)]; }
    // Bilinear at a position from the four points around it; next to points without a value,
    // from those with one when they are the nearer half. NaN outside the grid or in a hole.
    double ValueAt(double lat, double lon) const;
    // The same for a direction in degrees (0..360).
    double DirectionAt(double lat, double lon) const;
};
