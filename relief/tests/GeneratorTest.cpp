// The relief generator over a seabed of known shape, under Xvfb, and the generator program's
// requests, ends and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkSmartPointer.h>

#include "relief/M3DGen/ReliefGenerator.h"
#include "relief/common/ReliefPicture.h"
#include "relief/tests/ReliefTestSupport.h"

using namespace relief_test;

namespace {

// Width and height of the test area. The samples, the area record and the expected depths must all
// use the same pair, or the comparisons mean nothing.
constexpr int kW = 100000, kH = 80000;

vtkSmartPointer<vtkPolyData> ReadWithVtk(const fs::path& path)
{
    // The reader dies at the end of this function; the returned smart pointer holds its own
    // reference, which keeps the data alive.
    vtkNew<vtkPolyDataReader> reader;
    reader->SetFileName(path.c_str());
    reader->Update();
    return reader->GetOutput();
}

// Linear interpolation of the colour stops in red, green, blue, as VTK's colour function does.
TReliefColour RampColour(const std::vector<TColourStop>& stops, double depth)
{
    // Works on a sorted copy, so the stops may come in either depth order; there must be at least
    // one. Depths beyond the ends take the end colour.
    std::vector<TColourStop> s = stops;
    std::sort(s.begin(), s.end(), [](const TColourStop& a, const TColourStop& b) { return a.depth < b.depth; });
    if (depth <= s.front().depth) return s.front().colour;
    for (size_t i = 1; i < s.size(); ++i)
        if (depth <= s[i].depth) {
            // The earlier tests ensure that depth is above the previous stop, so the divisor is
            // positive even when two stops share a depth. Between stops at -50 and -2, depth -26
            // gives t = 24 / 48 = 0.5.
            const double t = (depth - s[i - 1].depth) / (s[i].depth - s[i - 1].depth);
            const auto& a = s[i - 1].colour;
            const auto& b = s[i].colour;
            return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
        }
    return s.back().colour;
}

TColourSchemeTable ShippedSchemes()
{
    std::ifstream in(fs::path(MARIVO_RUN_DIR) / "Colors3D.vtk");
    std::string line;
    // The first five lines are the header; after them the numbers are read in threes until
    // something that is no number, or the end, stops the loop.
    for (int i = 0; i < 5; ++i) std::getline(in, line);
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> p{};
    while (in >> p[0] >> p[1] >> p[2]) points.push_back(p);
    return *ColourSchemesFromPoints(points);
}

// Sets up a display, an empty work folder, a link and a generator in this process for each test,
// so no files or status bits carry over from one test to the next.
class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_XVFB(xvfb);
        ASSERT_TRUE(link.link);
        // The generator works in the temporary folder but gets the program's run directory as
        // well, where the shipped colour table lies.
        generator = std::make_unique<ReliefGenerator>(*link.link, folder.Path(), MARIVO_RUN_DIR);
        ASSERT_TRUE(generator->LoadColorTable());
    }
    // Puts a record on the link and makes the generator read it at once, for tests that call the
    // build steps directly instead of raising a request. A failed assertion here leaves just this
    // helper, not the calling test.
    void Send(const TShared3DRecord& r)
    {
        link.Put(r);
        ASSERT_EQ(generator->ReadParameters(96), 0);
    }
    XvfbDisplay xvfb;
    WorkFolder folder;
    TestLink link;
    // Declared last so that it is destroyed first, while the display, the folder and the link it
    // was built with still exist.
    std::unique_ptr<ReliefGenerator> generator;
};

TEST_F(GeneratorTest, BowlSeabedGivesItsSurfaceContoursAndPicture)
{
    const auto samples = BowlSamples(kW, kH, 41, 33);
    WriteClip(folder / "Clip3D.vtk", samples);
    Send(AreaRecord(kW, kH, 200, 160));
    ASSERT_TRUE(generator->RunFull());
    EXPECT_EQ(generator->RunResult(), rrPicture);
    EXPECT_EQ(link.shlink->_tGetStatC(), 0u) << "every file flag dropped again";

    // Surface: every sample is a surface point at its depth, z scaled by area width x 5 / range.
    const double scale = kW * 0.075 / 48.0;
    EXPECT_NEAR(generator->VerticalScale(), scale, 1e-9);
    const auto surface = ReadWithVtk(folder / "Current3D.vtk");
    ASSERT_EQ(surface->GetNumberOfPoints(), static_cast<vtkIdType>(samples.size()));
    // A triangulated area has nearly two triangles for each point when few points lie on its
    // border, so more polygons than points shows that the surface is filled.
    EXPECT_GT(surface->GetNumberOfPolys(), static_cast<vtkIdType>(samples.size()));
    ASSERT_TRUE(surface->GetPointData()->GetNormals());
    vtkDataArray* depth = surface->GetPointData()->GetScalars();
    ASSERT_TRUE(depth);
    // Keyed by whole coordinates, so that a tiny rounding difference in the written file does not
    // make the lookup miss.
    std::map<std::pair<long, long>, double> expected;
    for (const Sample& s : samples) expected[{std::lround(s.x), std::lround(s.y)}] = s.z;
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
        double p[3];
        surface->GetPoint(i, p);
        const auto it = expected.find({std::lround(p[0]), std::lround(p[1])});
        ASSERT_NE(it, expected.end()) << "a surface point that is no sample";
        EXPECT_NEAR(depth->GetTuple1(i), it->second, 1e-4);
        // The tolerance is scaled with z, so it stays a thousandth of a depth unit, about 0.16 in
        // drawn height.
        EXPECT_NEAR(p[2], it->second * scale, 1e-3 * scale);
    }
    // Reversed order: the first sample is the last point.
    double last[3];
    surface->GetPoint(surface->GetNumberOfPoints() - 1, last);
    EXPECT_EQ(last[0], samples.front().x);
    EXPECT_EQ(last[1], samples.front().y);

    // Contours: levels every 5 m below the shallowest sample (-2 m), each line where the bowl has
    // that depth; read back with VTK and, independently, from the file's bytes.
    const std::vector<double> levels{-2, -7, -12, -17, -22, -27, -32, -37, -42, -47};
    EXPECT_EQ(generator->Levels(), levels);
    const LegacyPolyData parsed = ReadLegacyPolyData(folder / "Contours3D.vtk");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_FALSE(parsed.points.empty());
    // The single array carries each contour point's level, unscaled, while the height of the point
    // is that level times the vertical scale.
    ASSERT_EQ(parsed.pointArrays.size(), 1u);
    const std::vector<double>& values = parsed.pointArrays.begin()->second;
    ASSERT_EQ(values.size(), parsed.points.size());
    ASSERT_FALSE(parsed.cells.at("LINES").empty());
    std::set<double> seen;
    for (size_t i = 0; i < values.size(); ++i) {
        const double level = values[i];
        ASSERT_TRUE(std::find(levels.begin(), levels.end(), level) != levels.end()) << level;
        seen.insert(level);
        const auto& p = parsed.points[i];
        // Contours are interpolated between samples and the bowl is curved, so the true depth
        // under a contour point may differ a little from its level.
        EXPECT_NEAR(BowlDepth(p[0], p[1], kW, kH), level, 0.6) << "at " << p[0] << " " << p[1];
        EXPECT_NEAR(p[2], level * scale, 0.6 * scale);
    }
    // The loop above shows that no foreign level occurs; this shows that shallow, middle and deep
    // levels are really drawn.
    for (double level : {-7.0, -27.0, -47.0}) EXPECT_TRUE(seen.count(level)) << level;
    const auto contours = ReadWithVtk(folder / "Contours3D.vtk");
    EXPECT_EQ(contours->GetNumberOfPoints(), static_cast<vtkIdType>(parsed.points.size()));
    EXPECT_EQ(contours->GetNumberOfLines(), static_cast<vtkIdType>(parsed.cells.at("LINES").size()));
    double range[2];
    contours->GetPointData()->GetScalars()->GetRange(range);
    // Depths are negative, so the lowest value of the range is the deepest contour.
    EXPECT_EQ(range[0], -47);

    // Picture: the asked size; away from the contour lines each pixel has the colour of its depth.
    const auto picture = ReadReliefPicture(folder / kReliefPictureFile);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 200);
    EXPECT_EQ(picture->height, 160);
    const auto stops = GeneratorColourStops(ShippedSchemes()[1], -2, -50);
    int checked = 0;
    // Every tenth pixel both ways gives 20 * 16 = 320 candidates, and the count at the end makes
    // sure that enough of them were compared.
    for (int y = 5; y < 160; y += 10)
        for (int x = 5; x < 200; x += 10) {
            // Converts the pixel's centre to area coordinates. Picture rows run down and area y
            // runs up, so row 5 becomes (154 + 0.5) * 500 = 77250 while column 5 becomes 5.5 * 500
            // = 2750.
            const double ax = (x + 0.5) * kW / 200, ay = (160 - 1 - y + 0.5) * kH / 160;
            const double d = BowlDepth(ax, ay, kW, kH);
            // Levels lie at -2 - 5k, so the remainder is the signed distance to the nearest one.
            // Depth -11.5 gives 0.5 and is skipped, because the drawn line may cover the pixel;
            // depth -9.5 gives 2.5 and is checked.
            if (std::fabs(std::remainder(d + 2, 5.0)) < 1.0) continue;  // near a contour line
            const TReliefColour want = RampColour(stops, d);
            uint8_t got[3];
            picture->Pixel(x, y, got);
            // Stops hold colours from 0 to 1 and the picture holds bytes, hence the factor 255.
            // The margin leaves room for depths interpolated between samples.
            EXPECT_NEAR(got[0], want.r * 255, 14) << x << "," << y << " depth " << d;
            EXPECT_NEAR(got[1], want.g * 255, 14) << x << "," << y << " depth " << d;
            EXPECT_NEAR(got[2], want.b * 255, 14) << x << "," << y << " depth " << d;
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

// Scattered soundings, some given twice (a place both in a chart and in a survey): every place
// appears once, the triangles cover the area between the samples
// without gaps or overlaps, the surface between them stays within 0.25 m of the seabed, and it faces up.
TEST_F(GeneratorTest, ScatteredSoundingsGiveASurfaceThatFollowsTheSeabedBetweenThem)
{
    // A fixed seed repeats the same soundings on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> ux(0, kW), uy(0, kH);
    std::vector<Sample> samples;
    std::set<std::pair<long, long>> places;
    while (samples.size() < 4000) {
        const double x = ux(random), y = uy(random);
        // A place is taken just once, so the set's size is the number of different places. Depths
        // are rounded to tenths, as in -12.34 to -12.3, which adds up to 0.05 to the error allowed
        // further down.
        if (places.insert({std::lround(x), std::lround(y)}).second) samples.push_back({x, y, std::round(BowlDepth(x, y, kW, kH) * 10) / 10});
    }
    // Repeats 50 earlier samples exactly, depth included. The file then holds 4050 samples, but
    // the surface must have 4000 points.
    for (size_t i = 0; i < 50; ++i) samples.push_back(samples[i * 7]);
    WriteClip(folder / "Clip3D.vtk", samples);
    Send(AreaRecord(kW, kH, 64, 48));
    ASSERT_TRUE(generator->RunFull());
    const auto surface = ReadWithVtk(folder / "Current3D.vtk");
    ASSERT_EQ(surface->GetNumberOfPoints(), static_cast<vtkIdType>(places.size()));
    vtkDataArray* depth = surface->GetPointData()->GetScalars();
    vtkDataArray* normals = surface->GetPointData()->GetNormals();
    ASSERT_TRUE(depth && normals);
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
        double n[3];
        normals->GetTuple(i, n);
        // Unit length is checked first, because the limit on the upward part below means an angle,
        // within 60 degrees of straight up, just for a unit normal.
        ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-4) << i;
        ASSERT_GT(n[2], 0.5) << "point " << i << " faces down or sideways on a gentle slope";
    }

    // Holds plan positions with the unscaled depth from the scalars, so interpolated values
    // compare directly with the seabed's depth and the vertical scale plays no part.
    struct Triangle {
        double x[3], y[3], d[3];
    };
    std::vector<Triangle> triangles;
    vtkCellArray* polys = surface->GetPolys();
    vtkNew<vtkIdList> ids;
    for (polys->InitTraversal(); polys->GetNextCell(ids);) {
        ASSERT_EQ(ids->GetNumberOfIds(), 3);
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            double p[3];
            surface->GetPoint(ids->GetId(k), p);
            t.x[k] = p[0];
            t.y[k] = p[1];
            t.d[k] = depth->GetTuple1(ids->GetId(k));
        }
        triangles.push_back(t);
    }
    // Probes on a grid away from the area's edge, where the samples' hull surely reaches.
    int probes = 0;
    // The odd offsets keep probes off the samples, which have whole coordinates; on a shared
    // corner several triangles would count as covering. The grid has 36 * 36 = 1296 probes.
    for (double py = 0.05 * kH + 17.31; py < 0.95 * kH; py += kH / 40.0)
        for (double px = 0.05 * kW + 23.77; px < 0.95 * kW; px += kW / 40.0) {
            int covering = 0;
            double interpolated = 0;
            for (const Triangle& t : triangles) {
                // Computes the probe's barycentric weights a, b and c, which add up to 1. A
                // negative weight means the probe is outside. Dividing by the signed determinant
                // makes this hold for either winding of the corners.
                const double det = (t.y[1] - t.y[2]) * (t.x[0] - t.x[2]) + (t.x[2] - t.x[1]) * (t.y[0] - t.y[2]);
                const double a = ((t.y[1] - t.y[2]) * (px - t.x[2]) + (t.x[2] - t.x[1]) * (py - t.y[2])) / det;
                const double b = ((t.y[2] - t.y[0]) * (px - t.x[2]) + (t.x[0] - t.x[2]) * (py - t.y[2])) / det;
                const double c = 1 - a - b;
                if (a < 0 || b < 0 || c < 0) continue;
                ++covering;
                interpolated = a * t.d[0] + b * t.d[1] + c * t.d[2];
            }
            // Zero would be a gap in the surface and two an overlap.
            ASSERT_EQ(covering, 1) << "at " << px << " " << py;
            EXPECT_NEAR(interpolated, BowlDepth(px, py, kW, kH), 0.25) << "at " << px << " " << py;
            ++probes;
        }
    EXPECT_GT(probes, 1000);
}

TEST_F(GeneratorTest, ShadedPictureIsDrawnFromAboveOverTheBackground)
{
    WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 21, 17));
    TShared3DRecord r = AreaRecord(kW, kH, 120, 96);
    r.PictureKind = 1;
    // An interval of 0 turns contours off, and then no contour file is written at all. That
    // differs from a flat seabed with an interval set, where an empty file is written.
    r.ContourInterval = 0;
    Send(r);
    ASSERT_TRUE(generator->RunFull());
    EXPECT_FALSE(fs::exists(folder / "Contours3D.vtk")) << "no contours asked for";
    const auto picture = ReadReliefPicture(folder / kReliefPictureFile);
    ASSERT_TRUE(picture);
    uint8_t centre[3], corner[3];
    // The middle of the 120 by 96 picture against a pixel near its top left corner. Their channel
    // differences are summed, so a change in hue counts as well as one in brightness.
    picture->Pixel(60, 48, centre);
    picture->Pixel(3, 3, corner);
    const int diff = std::abs(centre[0] - corner[0]) + std::abs(centre[1] - corner[1]) + std::abs(centre[2] - corner[2]);
    EXPECT_GT(diff, 40) << "the deep middle and the shallow corner look alike";
}

TEST_F(GeneratorTest, FlatSeabedAndAnAreaWithoutSamples)
{
    // All samples at one depth: a finite flat surface, no contour levels, a picture.
    std::vector<Sample> flat;
    // Steps of 25000 and 20000 make the 5 by 5 grid reach all four edges of the area.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) flat.push_back({i * 25000.0, j * 20000.0, -7.0});
    WriteClip(folder / "Clip3D.vtk", flat);
    Send(AreaRecord(kW, kH, 64, 48));
    ASSERT_TRUE(generator->RunFull());
    // The depth range is 0 here, and the usual scale divides by the range, so this case needs its
    // own finite value.
    EXPECT_TRUE(std::isfinite(generator->VerticalScale()));
    EXPECT_TRUE(generator->Levels().empty());
    const LegacyPolyData contours = ReadLegacyPolyData(folder / "Contours3D.vtk");
    EXPECT_TRUE(contours.points.empty()) << "an empty contour file replaces an earlier area's";

    // No samples at all: nothing is built and the run fails.
    WriteClip(folder / "Clip3D.vtk", {});
    // The picture of the flat run is removed first, so that its absence below shows that the
    // failed run wrote none.
    fs::remove(folder / kReliefPictureFile);
    EXPECT_FALSE(generator->RunFull());
    EXPECT_EQ(generator->RunState(), rsFailed);
    EXPECT_EQ(generator->RunResult(), rrNothing);
    EXPECT_FALSE(fs::exists(folder / kReliefPictureFile));
}

TEST_F(GeneratorTest, DamagedSampleFilesGiveNoSurfaceAndNoCrash)
{
    // The parameters are valid and sent once, so each failure below comes from the sample file
    // alone.
    Send(AreaRecord(kW, kH, 64, 48));
    const std::string head = "# vtk DataFile Version 2.0\nMarivo Output\nASCII\nDATASET POLYDATA\n";
    const std::string files[] = {
        head + "POINTS     99999999999 double\n1 2 3\n",
        head + "POINTS 1000 double\n1 2 3\n4 5 6\n",
        head + "POINTS -5 double\n",
        head + "POINTS 3 int\n1 2 3\n4 5 6\n7 8 9\n",
        "garbage\n\n\n\n\n\n",
        "",
        head + "POINTS 3 double\n1 2 nan\nx y z\n\0\0\0",
    };
    for (const std::string& content : files) {
        // The temporary stream is closed at the end of this statement, so the whole content is on
        // disk before the generator opens the file.
        std::ofstream(folder / "Clip3D.vtk", std::ios::binary | std::ios::trunc) << content;
        generator->RunFull();
        // Whether the run reports success is not checked, just that fewer than three samples are
        // kept, too few for a triangle. The message leaves out the common header and shows the
        // part that differs.
        EXPECT_LT(generator->SampleCount(), 3) << content.substr(head.size() < content.size() ? head.size() : 0, 30);
    }
}

// Samples written in other spellings than the chart program's, or as floats, are taken as VTK's
// reader takes them.
TEST_F(GeneratorTest, SampleFilesAreReadAsVtksReaderReadsThem)
{
    Send(AreaRecord(kW, kH, 64, 48));
    const std::string head = "# vtk DataFile Version 2.0\r\nMarivo Output\r\nASCII\r\nDATASET POLYDATA\r\n";
    // Bounds are lowest and highest x, then y, then depth, compared exactly. The float case
    // expects -0.1f widened to double, which is not the double -0.1. In the last case the unread
    // value stays 0, so the highest depth is 0 and not -1.
    struct Case {
        const char* what;
        std::string content;
        long samples;
        std::array<double, 6> bounds;
    } cases[] = {
        {"the chart's own lines", head + "POINTS 4 double\n0 0 -1.5\n100 0 -2.0\n0 100 -3.2\n100 100 -4.1\n", 4,
         {0, 100, 0, 100, -4.1, -1.5}},
        {"exponents, points without fractions, one line", head + "POINTS 4 double\r\n0 0 -1.5 1E2 0. -2 0 1e+2 -3.25\t100 100 -4.\r\n",
         4, {0, 100, 0, 100, -4, -1.5}},
        {"floats", head + "POINTS 3 float\n0 0 -0.1\n100 0 -2\n0 100 -3\n", 3, {0, 100, 0, 100, -3, static_cast<double>(-0.1f)}},
        // The reader stops at the word and leaves that value 0.
        {"a sample that is no number", head + "POINTS 4 double\n+0 0 -1\n100 0 -2\n0 100 -3\n100 100 nan\n", 4,
         {0, 100, 0, 100, -3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder / "Clip3D.vtk", std::ios::binary | std::ios::trunc) << c.content;
        // Builds the surface alone; the sample count and bounds are set by that step, so no
        // picture is needed.
        generator->BuildSurface();
        EXPECT_EQ(generator->SampleCount(), c.samples);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(generator->SampleBounds()[i], c.bounds[i]) << i;
    }
}

TEST_F(GeneratorTest, SamplesAndColoursThatLieAboutTheirCountsAreRefusedBeforeTheyAreRead)
{
    // Good samples followed by a section that announces a hundred million polygons.
    Send(AreaRecord(kW, kH, 64, 48));
    // The samples are good and would build by themselves, so the refusal can be due to nothing but
    // the section appended next.
    WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 11, 9));
    std::ofstream(folder / "Clip3D.vtk", std::ios::app) << "POLYGONS 100000000 100000000\n3 0 1 2\n";
    // The lambda returns 0 just when the file was refused, with no samples kept and no result.
    EXPECT_EQ(WithinMemory([&] {
                  generator->RunFull();
                  return generator->SampleCount() == 0 && generator->RunResult() == rrNothing ? 0 : 1;
              }),
              0);

    // The colour table beside the samples, with a lying count of its own.
    std::ifstream shipped(fs::path(MARIVO_RUN_DIR) / "Colors3D.vtk", std::ios::binary);
    std::ofstream(folder / "Colors3D.vtk", std::ios::binary)
        << shipped.rdbuf() << "\nPOINT_DATA 112\nLOOKUP_TABLE t 100000000\n1 1 1 1\n";
    // The fixture's generator loaded its colours before this copy existed, so a new one is made
    // that meets the damaged table in the work folder.
    ReliefGenerator lied(*link.link, folder.Path(), MARIVO_RUN_DIR);
    EXPECT_EQ(WithinMemory([&] { return lied.LoadColorTable() ? 1 : 0; }), 0);
}

TEST(ClipHeader, CountsUpToTheFileSizeAndTheLimitAreAccepted)
{
    WorkFolder folder;
    const fs::path path = folder / "Clip3D.vtk";
    struct Case {
        std::string countField;
        long points;
        std::optional<long> expected;
    };
    // An announced count of zero is valid and returns 0, which callers can tell from the empty
    // value of a refused header. Three rows of 9 bytes after a header of under 100 bytes cannot
    // hold 1000 points, so that count is refused.
    const Case cases[] = {
        {"     0", 0, 0},
        {"     3", 3, 3},
        {"   1000000", 1000000, 1000000},  // a million points: the wider field
        {"  1000", 3, std::nullopt},       // more points announced than the file can hold
        {"99999999999", 3, std::nullopt},
        {"    -1", 0, std::nullopt},
        {"abc", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "# vtk DataFile Version 2.0\r\nMarivo Output\r\nASCII\r\nDATASET POLYDATA\r\nPOINTS " << c.countField
            << " double\r\n";
        for (long i = 0; i < c.points; ++i) out << "1 2 -3.5\n";
        // Closed before the check, because the count is judged against the file's size and
        // buffered rows would not yet be part of it.
        out.close();
        EXPECT_EQ(CheckClipHeader(path), c.expected) << c.countField;
    }
}

// Adds a small bowl and a pending area record, so that a test need only set status bits and call
// HandleLinkRequests to get a full run.
class GeneratorRequests : public GeneratorTest {
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        // A skip in the base SetUp returns from that function alone; without this test the lines
        // below would go on with an incomplete fixture.
        if (IsSkipped()) return;
        WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 11, 9));
        // The record is just put on the link, not read as Send does, so the generator has to fetch
        // it while serving the request.
        link.Put(AreaRecord(kW, kH, 40, 30));
    }
    uint32_t A() { return link.shlink->_tGetStatA(); }
    uint32_t B() { return link.shlink->_tGetStatB(); }
};

TEST_F(GeneratorRequests, ARegenerateTakesThePendingSettingsAndRedrawWithIt)
{
    // One run answers the regenerate, parameter and redraw bits together, so the result bits
    // report a surface and a picture but no separate redraw.
    link.shlink->_tPutStatA(saRegenerate | saParameters | saRedraw | saMarkers);
    link.shlink->_tPutStatB(sbCursorPicked);
    EXPECT_TRUE(generator->HandleLinkRequests());
    EXPECT_EQ(A(), static_cast<uint32_t>(saMarkers)) << "the viewer's request is not the generator's to take";
    // The new results are added to the word; the cursor bit that was already there must survive.
    EXPECT_EQ(B(), static_cast<uint32_t>(sbCursorPicked | sbSurfaceReady | sbPictureReady));
    EXPECT_EQ(generator->RunState(), rsDone);
}

TEST_F(GeneratorRequests, QuitComesFirstAndAChartWriteHoldsTheRequests)
{
    link.shlink->_tPutStatA(saRegenerate | saQuitGenerator);
    // False tells the caller to stop serving. The quit bit is consumed, but the regenerate stays
    // pending and nothing is built.
    EXPECT_FALSE(generator->HandleLinkRequests());
    EXPECT_EQ(A(), static_cast<uint32_t>(saRegenerate));
    EXPECT_FALSE(fs::exists(folder / "Current3D.vtk"));

    // While the samples are being written, the call returns true without taking any request. Once
    // the flag drops, the same pending bit is served with no need to raise it again.
    link.shlink->_tPutStatC(scClipWriting);
    EXPECT_TRUE(generator->HandleLinkRequests());
    EXPECT_EQ(A(), static_cast<uint32_t>(saRegenerate)) << "still pending while the file is written";
    link.shlink->_tPutStatC(0);
    EXPECT_TRUE(generator->HandleLinkRequests());
    EXPECT_EQ(A(), 0u);
    EXPECT_TRUE(fs::exists(folder / "Current3D.vtk"));
}

TEST_F(GeneratorRequests, SettingsAreServedByWhatTheyChange)
{
    // Builds a first surface to compare against; the result bits are then cleared so that each
    // case sees just its own.
    link.shlink->_tPutStatA(saRegenerate);
    generator->HandleLinkRequests();
    link.shlink->_tPutStatB(0);
    const auto surfaceTime = fs::last_write_time(folder / "Current3D.vtk");

    struct Case {
        const char* what;
        void (*change)(TShared3DRecord&);
        uint32_t resultBits;
        bool newSurface;
    };
    // Colours and contour interval leave the surface file alone and renew contours and picture.
    // The exaggeration changes the heights, so the surface has to be written again.
    const Case cases[] = {
        {"colours only", [](TShared3DRecord& r) { r.ColourScheme = 9; }, sbContoursReady | sbPictureReady, false},
        {"contour interval", [](TShared3DRecord& r) { r.ContourInterval = 1000; }, sbContoursReady | sbPictureReady, false},
        {"exaggeration", [](TShared3DRecord& r) { r.VerticalScale = 1500; }, sbSurfaceReady | sbPictureReady, true},
    };
    // One record is changed step by step, so later cases keep the earlier settings and each
    // differs from the one before in a single field.
    TShared3DRecord r = AreaRecord(kW, kH, 40, 30);
    for (const Case& c : cases) {
        std::this_thread::sleep_for(20ms);
        // Puts the file's time back to the first build's, so a rewrite by an earlier case is not
        // mistaken for one by this case. The pause before it gives a rewrite a clearly different
        // time.
        fs::last_write_time(folder / "Current3D.vtk", surfaceTime);
        c.change(r);
        link.Put(r);
        link.shlink->_tPutStatA(saParameters | saRedraw);
        EXPECT_TRUE(generator->HandleLinkRequests());
        EXPECT_EQ(B(), c.resultBits) << c.what;
        EXPECT_EQ(A(), 0u) << c.what;
        EXPECT_EQ(fs::last_write_time(folder / "Current3D.vtk") != surfaceTime, c.newSurface) << c.what;
        link.shlink->_tPutStatB(0);
    }
    // The levels are -2, -12, -22, -32 and -42; -52 would be below the seabed.
    EXPECT_EQ(generator->Levels().size(), 5u) << "10 m interval from -2 m over a 48 m range";
}

TEST_F(GeneratorRequests, AFailedRunIsResetAndARedrawRebuildsFromTheSurface)
{
    WriteClip(folder / "Clip3D.vtk", {});
    // The request is taken and the call still returns true: a failed run does not end the
    // generator. The failed state is cleared, so later requests are served.
    link.shlink->_tPutStatA(saRegenerate);
    EXPECT_TRUE(generator->HandleLinkRequests());
    EXPECT_EQ(generator->RunState(), rsIdle) << "the failed run was reset and nothing newer was asked for";
    EXPECT_EQ(generator->RunResult(), rrNothing);
    EXPECT_EQ(B(), 0u) << "no result without samples";

    WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 11, 9));
    // Just a redraw is asked for, but the failed run left no surface, so the generator has to
    // start from the samples. It still answers with the redraw bit and not with the surface bit.
    link.shlink->_tPutStatA(saRedraw);
    EXPECT_TRUE(generator->HandleLinkRequests());
    EXPECT_EQ(generator->RunState(), rsDone);
    EXPECT_EQ(B(), static_cast<uint32_t>(sbRedrawDone | sbPictureReady));
    EXPECT_TRUE(fs::exists(folder / "Current3D.vtk"));
}

// For tests that start the real generator program as a separate process. The test sees it through
// its exit code, its error output, the link's status words and its files.
class GeneratorProgram : public ::testing::Test {
protected:
    XvfbDisplay xvfb;
    WorkFolder folder;
    TestLink link;
};

TEST_F(GeneratorProgram, EndsWithItsCodes)
{
    REQUIRE_XVFB(xvfb);
    // No relief area sent yet: code 9, and the end is reported.
    {
        // Each block holds one program run, so its Program object is gone before the next block
        // starts another on the same link.
        Program gen("M3DGen", folder.Path());
        EXPECT_EQ(gen.Wait(20s), 9);
        EXPECT_EQ(link.shlink->_tGetStatB(), static_cast<uint32_t>(sbGeneratorEnded));
    }
    // Without a display: a message and code 8 instead of VTK's abort.
    {
        // An area is sent first, so that the missing display is the one thing that can stop this
        // run.
        link.Put(AreaRecord(kW, kH, 40, 30));
        Program gen("M3DGen", folder.Path(), {"DISPLAY"});
        EXPECT_EQ(gen.Wait(20s), 8);
        EXPECT_NE(gen.Stderr().find("display"), std::string::npos) << gen.Stderr();
    }
    // One-shot: builds, announces the surface only when there was one, and ends.
    link.shlink->_tPutStatB(0);
    TShared3DRecord r = AreaRecord(kW, kH, 40, 30);
    // Zero makes the program do its work once and end by itself, without any request on the link.
    r.GeneratorResident = 0;
    link.Put(r);
    {
        WriteClip(folder / "Clip3D.vtk", {});
        Program gen("M3DGen", folder.Path());
        // A run without samples still ends with code 0, so the missing surface bit is the sign
        // that nothing was built.
        EXPECT_EQ(gen.Wait(20s), 0);
        EXPECT_EQ(link.shlink->_tGetStatB(), static_cast<uint32_t>(sbGeneratorEnded));
    }
    {
        link.shlink->_tPutStatB(0);
        WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 11, 9));
        Program gen("M3DGen", folder.Path());
        EXPECT_EQ(gen.Wait(20s), 0);
        // The picture file is written here as well, but a one-shot run raises just the surface and
        // end bits, so a caller must not wait for the picture bit.
        EXPECT_EQ(link.shlink->_tGetStatB(), static_cast<uint32_t>(sbSurfaceReady | sbGeneratorEnded));
        EXPECT_TRUE(fs::exists(folder / kReliefPictureFile));
    }
}

TEST_F(GeneratorProgram, ServesRequestsUntilToldToEndAndRunsOnce)
{
    REQUIRE_XVFB(xvfb);
    WriteClip(folder / "Clip3D.vtk", BowlSamples(kW, kH, 11, 9));
    link.Put(AreaRecord(kW, kH, 40, 30));
    Program gen("M3DGen", folder.Path());
    link.shlink->_tPutStatA(saRegenerate);
    // Waits for the picture, the last result of the run, before reading files or status words that
    // the other process might still be changing.
    ASSERT_TRUE(WaitFor([&] { return (link.shlink->_tGetStatB() & sbPictureReady) != 0; }, 20s)) << gen.Stderr();
    EXPECT_TRUE(ReadReliefPicture(folder / kReliefPictureFile));

    // A second generator on the same link ends at once and changes no status word.
    const uint32_t a = link.shlink->_tGetStatA(), b = link.shlink->_tGetStatB(), c = link.shlink->_tGetStatC();
    Program second("M3DGen", folder.Path());
    EXPECT_EQ(second.Wait(5s), 7);
    EXPECT_EQ(link.shlink->_tGetStatA(), a);
    EXPECT_EQ(link.shlink->_tGetStatB(), b);
    EXPECT_EQ(link.shlink->_tGetStatC(), c);

    // Adds the two bits without overwriting others in the word. The generator takes its own and
    // leaves the viewer's.
    link.shlink->OrStatA(saQuitGenerator | saCloseViewer);
    EXPECT_EQ(gen.Wait(5s), 0);
    EXPECT_TRUE(link.shlink->_tGetStatB() & sbGeneratorEnded);
    EXPECT_EQ(link.shlink->_tGetStatA(), static_cast<uint32_t>(saCloseViewer)) << "the viewer's request stays";
}

// A writer killed while it wrote (the generator in its surface, the chart program in its samples)
// leaves its temporary file; the next generator to start removes those whose writer is gone.
TEST_F(GeneratorProgram, AStartingGeneratorRemovesTheTemporaryFilesOfWritersThatAreGone)
{
    REQUIRE_XVFB(xvfb);
    // Gives a process number that was really in use and is now free. The child leaves through
    // _exit, so it runs none of the test program's exit handlers.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    // Until it is waited for, an ended child still holds its process number and could pass for a
    // running writer.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The test's own process stands for a writer that is still at work.
    const std::string dead = std::to_string(gone), living = std::to_string(::getpid());
    struct Left {
        std::string name;
        bool removed;
    };
    // A file is removed just when three things hold: its base name is one the relief programs
    // write, the rest is exactly .tmp and a process number, and that process is gone. The entries
    // that stay each break one of these.
    const Left files[] = {
        {"Current3D.vtk.tmp" + dead, true},
        {"Contours3D.vtk.tmp" + dead, true},
        {"Clip3D.vtk.tmp" + dead, true},
        {std::string(kReliefPictureFile) + ".tmp" + dead, true},
        {"Current3D.vtk.tmp" + living, false},  // its writer still runs
        {"Current3D.vtk", false},
        {"Current3D.vtk.tmp" + dead + "x", false},
        {"Notes.txt.tmp" + dead, false},  // not a file of the relief programs
    };
    for (const Left& f : files) std::ofstream(folder / f.name) << "partly written";

    Program gen("M3DGen", folder.Path());
    // The removal happens at the start, even in a run that ends with code 9 for want of an area.
    EXPECT_EQ(gen.Wait(20s), 9) << gen.Stderr();  // no relief area sent: it ends by itself
    for (const Left& f : files) EXPECT_EQ(fs::exists(folder / f.name), !f.removed) << f.name;
}

}  // namespace
