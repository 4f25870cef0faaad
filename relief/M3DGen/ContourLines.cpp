/*
 * Copies the point depths into a flat array, then walks the triangles and, for the levels crossing
 * each one, has ContourBuilder add a segment to the output. Segment picks the two crossed edges of
 * a triangle, and EdgePoint turns each into a point number, making the point on first use and
 * finding it again through a hash map afterwards. The output arrays are attached to the result
 * before any early return, so an empty result still has its points, lines and named scalars.
 */
#include "relief/M3DGen/ContourLines.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace {

// Where a contour point lies: on an edge between two surface points, or on one surface point when
// its depth is the level. Keyed with the level, so that the triangles on both sides of an edge
// share the point.
struct PlaceKey {
    // The edge is stored smaller number first, so it gives one key whichever way a triangle runs
    // along it.
    vtkIdType a, b;  // b == -1: on point a
    size_t level;
    bool operator==(const PlaceKey&) const = default;
};

// Takes in all three fields that equality compares. The -1 in b wraps to a large unsigned value,
// which is well defined.
struct PlaceHash {
    size_t operator()(const PlaceKey& k) const
    {
        uint64_t h = static_cast<uint64_t>(k.a) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<uint64_t>(k.b) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.level) + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// Owns only the map of places; the coordinates, depths and output arrays are borrowed and must
// outlive it.
class ContourBuilder {
public:
    ContourBuilder(const double* xyz, const std::vector<double>& depth, vtkPoints* points, vtkCellArray* lines,
                   vtkFloatArray* values)
        : xyz_(xyz), depth_(depth), points_(points), lines_(lines), values_(values)
    {
    }

    // The segment of one triangle at one level; the triangle has corners on both sides of it.
    void Segment(const vtkIdType (&corner)[3], double level, size_t levelIndex)
    {
        vtkIdType ends[2];
        int found = 0;
        for (int e = 0; e < 3 && found < 2; ++e) {
            const vtkIdType p = corner[e], q = corner[(e + 1) % 3];
            // A corner exactly at the level counts as above, so a triangle with corners on both
            // sides has exactly two crossed edges.
            if ((depth_[static_cast<size_t>(p)] >= level) != (depth_[static_cast<size_t>(q)] >= level))
                ends[found++] = EdgePoint(p, q, level, levelIndex);
        }
        // Both ends are the same point when one corner is at the level and the other two are below
        // it; the contour only touches the triangle there, and no line is added.
        if (found == 2 && ends[0] != ends[1]) lines_->InsertNextCell(2, ends);
    }

private:
    // Expects one end below the level and the other at or above it, so high - low is never zero.
    vtkIdType EdgePoint(vtkIdType p, vtkIdType q, double level, size_t levelIndex)
    {
        // From the lower value towards the higher, as VTK interpolates: both triangles of an edge get
        // the same point, bit for bit.
        const double dp = depth_[static_cast<size_t>(p)], dq = depth_[static_cast<size_t>(q)];
        const vtkIdType from = dq > dp ? p : q, to = dq > dp ? q : p;
        const double low = depth_[static_cast<size_t>(from)], high = depth_[static_cast<size_t>(to)];
        const bool onPoint = high == level;
        // With the point's own number and -1 as key, all edges that meet in a point at the level
        // share one output point.
        const PlaceKey key{onPoint ? to : std::min(p, q), onPoint ? -1 : std::max(p, q), levelIndex};
        const auto [it, added] = places_.try_emplace(key, 0);
        if (!added) return it->second;
        const double* a = xyz_ + 3 * from;
        const double* b = xyz_ + 3 * to;
        double x[3];
        if (onPoint) {
            std::copy(b, b + 3, x);
        } else {
            // Depths 2 and 6 with level 3 give t = 0.25, a quarter of the way from the lower end.
            const double t = (level - low) / (high - low);
            for (int k = 0; k < 3; ++k) x[k] = a[k] + t * (b[k] - a[k]);
        }
        it->second = points_->InsertNextPoint(x);
        // One value per inserted point keeps the scalars in step with the point numbers.
        values_->InsertNextValue(static_cast<float>(level));
        return it->second;
    }

    const double* xyz_;
    const std::vector<double>& depth_;
    vtkPoints* points_;
    vtkCellArray* lines_;
    vtkFloatArray* values_;
    std::unordered_map<PlaceKey, vtkIdType, PlaceHash> places_;
};

}  // namespace

vtkSmartPointer<vtkPolyData> ContourLines(vtkPolyData* surface, const std::vector<double>& levels)
{
    auto out = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    vtkNew<vtkCellArray> lines;
    vtkNew<vtkFloatArray> values;
    vtkDataArray* scalars = surface ? surface->GetPointData()->GetScalars() : nullptr;
    values->SetName(scalars && scalars->GetName() ? scalars->GetName() : "Depth");
    out->SetPoints(points);
    out->SetLines(lines);
    out->GetPointData()->SetScalars(values);
    const vtkIdType n = surface ? surface->GetNumberOfPoints() : 0;
    // With fewer scalars than points, the depth loop below would read past their end.
    if (n == 0 || !scalars || scalars->GetNumberOfTuples() < n || !surface->GetPolys() || levels.empty()) return out;

    std::vector<double> depth(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) depth[static_cast<size_t>(i)] = scalars->GetTuple1(i);
    std::vector<double> copied;
    // Points straight into the surface's array when it holds doubles, otherwise into copied, which
    // therefore has to live as long as the builder.
    const double* xyz = nullptr;
    if (auto* doubles = vtkDoubleArray::SafeDownCast(surface->GetPoints()->GetData());
        doubles && doubles->GetNumberOfComponents() == 3) {
        xyz = doubles->GetPointer(0);
    } else {
        copied.resize(3 * static_cast<size_t>(n));
        for (vtkIdType i = 0; i < n; ++i) surface->GetPoint(i, &copied[3 * static_cast<size_t>(i)]);
        xyz = copied.data();
    }
    std::vector<double> sorted(levels);
    std::sort(sorted.begin(), sorted.end());
    // The index of a level is part of the point key, so a level given twice would draw its
    // segments twice.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    ContourBuilder builder(xyz, depth, points, lines, values);
    const auto cells = vtk::TakeSmartPointer(surface->GetPolys()->NewIterator());
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
        vtkIdType count = 0;
        const vtkIdType* ids = nullptr;
        cells->GetCurrentCell(count, ids);
        if (count != 3) continue;
        const vtkIdType corner[3] = {ids[0], ids[1], ids[2]};
        if (std::any_of(corner, corner + 3, [n](vtkIdType c) { return c < 0 || c >= n; })) continue;
        // Levels above low and up to high are taken: depths 1, 2 and 4 with levels 1, 2 and 3 give
        // segments at 2 and 3. An edge lying wholly at a level is thus drawn from a triangle below
        // it, not again from one above.
        double low = depth[static_cast<size_t>(corner[0])], high = low;
        for (int k = 1; k < 3; ++k) {
            low = std::min(low, depth[static_cast<size_t>(corner[k])]);
            high = std::max(high, depth[static_cast<size_t>(corner[k])]);
        }
        // A level is crossed when some corner lies at or above it and some below.
        for (auto at = std::upper_bound(sorted.begin(), sorted.end(), low); at != sorted.end() && *at <= high; ++at)
            builder.Segment(corner, *at, static_cast<size_t>(at - sorted.begin()));
    }
    return out;
}
