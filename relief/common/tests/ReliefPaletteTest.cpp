// The colour schemes, the palette table and the colour ramps of both programs.
#include "relief/common/ReliefPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::vector<std::array<double, 3>> Points(size_t n, double value = 0.5)
{
    return std::vector<std::array<double, 3>>(n, {value, value, value});
}

TEST(ColourSchemes, NeedAllTheirPointsWithinRange)
{
    // One point short of the 112 needed, the closest count that must fail.
    EXPECT_FALSE(ColourSchemesFromPoints(Points(111)));
    EXPECT_FALSE(ColourSchemesFromPoints(Points(0)));
    // Eight points more than needed, to show that a longer file is accepted.
    auto points = Points(120);
    points[20] = {0.1, 0.2, 0.3};
    const auto table = ColourSchemesFromPoints(points);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[2][6], (TReliefColour{0.1, 0.2, 0.3}));  // point 7 x 2 + 6
    // Only the green value is out of range, so a check of the first component alone would miss it.
    points[5] = {0.1, 1.5, 0.3};
    EXPECT_FALSE(ColourSchemesFromPoints(points));
    points[5] = {0.1, std::nan(""), 0.3};
    EXPECT_FALSE(ColourSchemesFromPoints(points));
}

TEST(ColourSchemes, TheShippedFileHoldsSixteenUsableSchemes)
{
    std::ifstream in(std::string(MARIVO_SOURCE_DIR) + "/data/Colors3D.vtk");
    ASSERT_TRUE(in);
    std::string line;
    // Five reads leave the fifth line in the variable, and the stream stands at the first
    // coordinate.
    for (int i = 0; i < 5; ++i) std::getline(in, line);
    ASSERT_EQ(line, "POINTS 112 float");
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> p{};
    while (in >> p[0] >> p[1] >> p[2]) points.push_back(p);
    // Reading stopped at the first text that is no number, so a damaged file arrives here with too
    // few points and gives no table.
    const auto table = ColourSchemesFromPoints(points);
    ASSERT_TRUE(table);
    for (const auto& scheme : *table) {
        // Colours 2 and 6 go into the ramps without a test for being used, unlike 3 to 5, so the
        // shipped schemes must really set them.
        EXPECT_TRUE(scheme[2].Used());
        EXPECT_TRUE(scheme[6].Used());
        EXPECT_FALSE(scheme[2] == scheme[6]) << "shallow and deep water must differ";
    }
}

TEST(Palette, GroupsAndIndicesStayInsideTheTable)
{
    EXPECT_EQ(PaletteGroupOf(0), 0);
    EXPECT_EQ(PaletteGroupOf(7), 1);
    EXPECT_EQ(PaletteGroupOf(8), 2);
    EXPECT_EQ(PaletteGroupOf(15), 3);
    EXPECT_EQ(PaletteGroupOf(1000), 3);
    EXPECT_EQ(PaletteGroupOf(-1), 0);
    EXPECT_EQ(PaletteColour(0, kPaletteBackground), (TReliefColour{0.804, 0.882, 0.941}));
    EXPECT_EQ(PaletteColour(2, 0), (TReliefColour{0.745, 0.392, 0}));
    // Both values are out of range and end at the last group and the last colour.
    EXPECT_EQ(PaletteColour(9, 99), PaletteColour(3, 25));
}

TEST(ColourRamp, GeneratorAndViewerPlaceTheSchemeColoursByDepth)
{
    std::array<TReliefColour, kSchemeColours> s{};
    // The added 0.05 keeps colour 0 from being all zero, and the different reds make a mixed-up
    // index show.
    for (int k = 0; k < kSchemeColours; ++k) s[static_cast<size_t>(k)] = {0.1 * k + 0.05, 0, 0};
    s[4] = {};  // an unused colour is left out
    const auto gen = GeneratorColourStops(s, -2, -50);
    const std::vector<TColourStop> expected{{9998, s[2]}, {-2, s[2]},   {-14, s[3]},
                                            {-38, s[5]},  {-50, s[6]}, {-10050, s[6]}};
    // Exact comparison works because the depths come out as whole numbers: the step is -12, and
    // the stop at -26 is missing with colour 4.
    EXPECT_EQ(gen, expected);

    const auto view = ViewerColourStops(s, -2, -50);
    ASSERT_GE(view.size(), 7u);
    EXPECT_EQ(view[0], (TColourStop{10000, s[0]}));
    EXPECT_EQ(view[1], (TColourStop{0, s[0]}));
    EXPECT_EQ(view[2], (TColourStop{-0.01, s[1]}));
    // Index 5 follows the five fixed stops, as a depthFrom of -2 adds nothing above the surface.
    EXPECT_EQ(view[5], (TColourStop{-2, s[2]}));
    // A limit above the surface puts its stop second and moves the one at 0 to third place.
    const auto above = ViewerColourStops(s, 3, -50);
    EXPECT_EQ(above[1], (TColourStop{3, s[0]}));
}

}  // namespace
