// The generator's contour lines against VTK's contour filter on the same surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <vtkCellArray.h>
#include <vtkContourFilter.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include "relief/M3DGen/ContourLines.h"

namespace {

// A grid of nx × ny points, each square cut into two triangles, depths from f.
template <typename F>
vtkSmartPointer<vtkPolyData> GridSurface(int nx, int ny, F f)
{
    auto surface = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    // Float coordinates in the tens of thousands are only good to a few millimetres, too coarse
    // for ends compared to a micrometre.
    points->SetDataTypeToDouble();
    vtkNew<vtkFloatArray> depth;
    depth->SetName("Depth");
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // f is called once for each point, row by row, so a random f uses its numbers in a
            // fixed order.
            const double d = f(i, j);
            points->InsertNextPoint(i * 1000.0, j * 800.0, d * 7.5);
            // Contours follow this scalar and not the height of the point, which is the depth
            // times 7.5.
            depth->InsertNextValue(static_cast<float>(d));
        }
    vtkNew<vtkCellArray> triangles;
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            // a and b lie on row j, c and d on the next. With nx = 40, the square at i = 0, j = 1
            // has a = 40, b = 41, c = 80, d = 81. Both triangles share the diagonal from a to d.
            const vtkIdType a = j * nx + i, b = a + 1, c = a + nx, d = c + 1;
            const vtkIdType t1[3] = {a, b, d}, t2[3] = {a, d, c};
            triangles->InsertNextCell(3, t1);
            triangles->InsertNextCell(3, t2);
        }
    surface->SetPoints(points);
    surface->SetPolys(triangles);
    surface->GetPointData()->SetScalars(depth);
    return surface;
}

using Segment = std::pair<std::array<long long, 4>, float>;  // ends rounded to a micrometre, level

// The non-empty segments of a contour result, each with its ends in a fixed order.
std::multiset<Segment> Segments(vtkPolyData* lines)
{
    // A multiset also compares how often a segment occurs, so one drawn twice does not pass for
    // one drawn once.
    std::multiset<Segment> out;
    vtkDataArray* levels = lines->GetPointData()->GetScalars();
    vtkCellArray* cells = lines->GetLines();
    cells->InitTraversal();
    vtkIdType n = 0;
    const vtkIdType* ids = nullptr;
    while (cells->GetNextCell(n, ids)) {
        EXPECT_EQ(n, 2);
        std::array<std::array<long long, 2>, 2> ends;
        for (int k = 0; k < 2; ++k) {
            double p[3];
            lines->GetPoint(ids[k], p);
            // Whole numbers make the ends comparable for equality despite small floating-point
            // differences between the two methods.
            ends[k] = {std::llround(p[0] * 1e6), std::llround(p[1] * 1e6)};
        }
        // A level that only touches the corner of a triangle can give a segment without length,
        // which draws nothing and is left out on both sides.
        if (ends[0] == ends[1]) continue;
        // The two methods may run a segment in opposite directions, so its ends are sorted.
        std::sort(ends.begin(), ends.end());
        // Both ends lie on the same level, so the first one's scalar serves for the segment.
        out.insert({{ends[0][0], ends[0][1], ends[1][0], ends[1][1]}, static_cast<float>(levels->GetTuple1(ids[0]))});
    }
    return out;
}

vtkSmartPointer<vtkPolyData> VtkContours(vtkPolyData* surface, const std::vector<double>& levels)
{
    vtkNew<vtkContourFilter> filter;
    filter->SetInputData(surface);
    filter->ComputeNormalsOff();
    filter->ComputeGradientsOff();
    // The scalars must stay on, because Segments reads the level of each line from them.
    filter->ComputeScalarsOn();
    filter->SetNumberOfContours(static_cast<int>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i) filter->SetValue(static_cast<int>(i), levels[i]);
    filter->Update();
    // The returned smart pointer takes its own reference, which keeps the output alive after the
    // filter is gone.
    return filter->GetOutput();
}

TEST(ContourLines, AreTheSegmentsOfVtksContourFilter)
{
    // A fixed seed gives the same rough surface on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.4, 0.4);
    struct Case {
        std::string what;
        vtkSmartPointer<vtkPolyData> surface;
        std::vector<double> levels;
    };
    // The whole-metre and flat surfaces put levels exactly on grid points, edges and entire
    // triangles, where it is a matter of convention which side counts as crossed. The last case
    // has one level below and one above all depths, which run from -5 to -5.9.
    const std::vector<Case> cases = {
        {"a rough bowl", GridSurface(40, 30, [&](int i, int j) { return -50 + 0.05 * ((i - 20) * (i - 20) + (j - 15) * (j - 15)) + noise(random); }),
         {-2, -7, -12, -17, -22, -27, -32, -37, -42, -47}},
        {"whole-metre depths on the levels", GridSurface(25, 25, [](int i, int j) { return -std::floor((i + j) / 3.0); }),
         {-1, -3, -5, -7}},
        {"levels in any order", GridSurface(20, 20, [](int i, int j) { return -10 + std::sin(i / 3.0) * 4 + j * 0.1; }),
         {-8, -12, -10, -6}},
        {"a flat seabed on a level", GridSurface(10, 10, [](int, int) { return -5.0; }), {-5}},
        {"no level crossed", GridSurface(10, 10, [](int i, int) { return -5.0 - i * 0.1; }), {-20, 3}},
    };
    for (const Case& c : cases) {
        const auto ours = ContourLines(c.surface, c.levels);
        const auto theirs = VtkContours(c.surface, c.levels);
        EXPECT_EQ(Segments(ours), Segments(theirs)) << c.what;
        EXPECT_LE(ours->GetNumberOfPoints(), theirs->GetNumberOfPoints()) << c.what << ": points are shared";
        // Needed even when no level is crossed: the scalar array must exist, though empty, and the
        // lines below use it.
        ASSERT_TRUE(ours->GetPointData()->GetScalars()) << c.what;
        EXPECT_STREQ(ours->GetPointData()->GetScalars()->GetName(), "Depth") << c.what;
        for (vtkIdType i = 0; i < ours->GetNumberOfPoints(); ++i) {
            const double level = ours->GetPointData()->GetScalars()->GetTuple1(i);
            // The lines store their level as a float, so the requested level is narrowed the same
            // way before an exact comparison.
            EXPECT_TRUE(std::any_of(c.levels.begin(), c.levels.end(), [&](double l) { return static_cast<float>(l) == level; }))
                << c.what << ": " << level;
        }
    }
    // A level given twice is drawn once.
    const auto bowl = cases[0].surface;
    EXPECT_EQ(Segments(ContourLines(bowl, {-7, -12, -7})), Segments(ContourLines(bowl, {-12, -7})));
}

TEST(ContourLines, ASurfaceWithoutDepthsOrTrianglesGivesNoLines)
{
    auto surface = GridSurface(5, 5, [](int i, int) { return -i * 1.0; });
    auto noDepths = vtkSmartPointer<vtkPolyData>::New();
    // A deep copy, so that taking the depths away leaves the original surface whole for the last
    // check.
    noDepths->DeepCopy(surface);
    noDepths->GetPointData()->SetScalars(nullptr);
    auto noTriangles = vtkSmartPointer<vtkPolyData>::New();
    // Points and depths are shared with the good surface; only the triangles are absent.
    noTriangles->SetPoints(surface->GetPoints());
    noTriangles->GetPointData()->SetScalars(surface->GetPointData()->GetScalars());
    // A null surface is valid input as well. In all three cases the result is an empty object and
    // not null, since the checks use it directly.
    for (vtkPolyData* s : {static_cast<vtkPolyData*>(noDepths), static_cast<vtkPolyData*>(noTriangles), static_cast<vtkPolyData*>(nullptr)}) {
        const auto lines = ContourLines(s, {-1, -2});
        EXPECT_EQ(lines->GetNumberOfPoints(), 0);
        EXPECT_EQ(lines->GetNumberOfLines(), 0);
    }
    // The surface is complete here, so the empty result comes from the empty list of levels alone.
    EXPECT_EQ(ContourLines(surface, {})->GetNumberOfLines(), 0);
}

}  // namespace
