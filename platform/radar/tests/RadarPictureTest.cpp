// The sweep picture: spokes written into the grid and drawn onto a chart picture at the pixels
// their range and bearing give for a heading, a chart rotation and a scale, in the chosen palette,
// through the clutter thresholds and the calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/radar/Cat240.h"
#include "platform/radar/RadarPicture.h"
#include "platform/radar/SyntheticSweep.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Feeds a whole synthetic turn through the reader into the picture; returns the turns completed.
int FeedTurn(TRadarPicture& picture, const TSyntheticSweep& sweep, uint32_t& index, int turns = 1)
{
    TCat240Reader reader;
    int completed = 0;
    for (int t = 0; t < turns; ++t)
        for (int i = 0; i < sweep.spokes; ++i)
            reader.Read(sweep.Spoke(i, index++), [&](const TCat240Spoke& s) { completed += picture.AddSpoke(s) ? 1 : 0; });
    return completed;
}

struct Canvas {
    int w = 400, h = 300;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(w) * h, 0xFFFFFFFF);
    TRadarDC Dc() { return {pixels.data(), w, h, w, w / 2, h / 2}; }
    // The first echo pixel within `radius` pixels of (x, y), white when there is none.
    uint32_t EchoAt(double x, double y, int radius = 2) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
                if (px >= 0 && py >= 0 && px < w && py < h && pixels[static_cast<size_t>(py) * w + px] != 0xFFFFFFFF)
                    return pixels[static_cast<size_t>(py) * w + px];
            }
        return 0xFFFFFFFF;
    }
    bool EchoNear(double x, double y, int radius = 2) const { return EchoAt(x, y, radius) != 0xFFFFFFFF; }
    int EchoCount() const
    {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0xFFFFFFFF;
        return n;
    }
};

// The screen pixel (y down) of a point `metres` from the antenna at `screenBearing`.
std::pair<double, double> ScreenOf(const Canvas& c, const TRadarPlacement& pl, double metres, double screenBearing)
{
    const double a = screenBearing * kPi / 180.0;
    return {c.w / 2 + pl.antennaX + metres * pl.pixelsPerMetre * std::sin(a),
            c.h / 2 - pl.antennaY - metres * pl.pixelsPerMetre * std::cos(a)};
}

}  // namespace

TEST(RadarPicture, EchoSectorLandsWhereHeadingAndChartRotationPutIt)
{
    // A sector of echoes 20..40 degrees off the bow at 2000 m of a 4000 m radar.
    TSyntheticSweep sweep;
    sweep.spokes = 1024;
    sweep.cells = 400;
    sweep.rangeMetres = 4000;
    sweep.ringMetres = 2000;
    sweep.ringWidthMetres = 40;
    sweep.sectorFrom = 20;
    sweep.sectorTo = 40;
    struct Case {
        double heading, rotation, antennaX, antennaY;
    };
    const Case cases[] = {{0, 0, 0, 0}, {90, 0, 30, -20}, {45, 45, -10, 10}, {300, 120, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " rotation " << c.rotation);
        TRadarPicture picture;
        uint32_t index = 0;
        FeedTurn(picture, sweep, index);
        Canvas canvas;
        TRadarPlacement pl{c.antennaX, c.antennaY, 0.05, c.heading - c.rotation, 4000, 1};
        picture.Draw(canvas.Dc(), pl, kRadarGreen);
        const double inside = c.heading + 30 - c.rotation, outside = c.heading + 210 - c.rotation;
        const auto [x, y] = ScreenOf(canvas, pl, 2000, inside);
        EXPECT_TRUE(canvas.EchoNear(x, y)) << x << "," << y;
        EXPECT_EQ(canvas.EchoAt(x, y) & 0xFFFF00FFu, 0xFF000000u) << "green only";
        const auto [ox, oy] = ScreenOf(canvas, pl, 2000, outside);
        EXPECT_FALSE(canvas.EchoNear(ox, oy, 4));
        const auto [nx, ny] = ScreenOf(canvas, pl, 1000, inside);
        EXPECT_FALSE(canvas.EchoNear(nx, ny, 4)) << "nothing nearer than the ring";
        // The sector is 20 degrees wide at 100 pixels: about 35 pixels long, 2 wide.
        EXPECT_GT(canvas.EchoCount(), 40);
        EXPECT_LT(canvas.EchoCount(), 200);
    }
}

TEST(RadarPicture, RangeLimitPaletteAndUntouchedBackground)
{
    TSyntheticSweep sweep;
    sweep.spokes = 512;
    sweep.cells = 256;
    sweep.rangeMetres = 3000;
    sweep.ringMetres = 2500;
    TRadarPicture picture;
    uint32_t index = 0;
    FeedTurn(picture, sweep, index);
    Canvas limited;
    picture.Draw(limited.Dc(), {0, 0, 0.05, 0, 2000, 1}, kRadarGreen);
    EXPECT_EQ(limited.EchoCount(), 0) << "the ring lies beyond the display range";
    Canvas red;
    picture.Draw(red.Dc(), {0, 0, 0.05, 0, 3000, 1}, kRadarRed);
    const uint32_t echo = red.EchoAt(red.w / 2, red.h / 2 - 125);
    EXPECT_EQ(echo & 0xFF00FFFFu, 0xFF000000u) << std::hex << echo;
    EXPECT_GT(echo & 0x00FF0000u, 0u);
    // The range trim stretches the ring: +5 per cent puts it 131 pixels out.
    Canvas trimmed;
    picture.Draw(trimmed.Dc(), {0, 0, 0.05, 0, 3000, 1.05}, kRadarGreen);
    EXPECT_TRUE(trimmed.EchoNear(trimmed.w / 2, trimmed.h / 2 - 131.25, 1));
    EXPECT_FALSE(trimmed.EchoNear(trimmed.w / 2, trimmed.h / 2 - 125, 1));
}

TEST(RadarPicture, ClutterThresholdsHideWeakEchoesAndSeaOnlyNearTheShip)
{
    // A firm echo (220) shows through the strongest filters the strip can set.
    {
        TSyntheticSweep sweep;
        sweep.spokes = 256;
        sweep.cells = 300;
        sweep.rangeMetres = 600;
        sweep.ringMetres = 150;
        TRadarPicture picture;
        picture.SetClutter({99, 99, 51});
        uint32_t index = 0;
        FeedTurn(picture, sweep, index);
        Canvas canvas;
        picture.Draw(canvas.Dc(), {0, 0, 0.5, 0, 600, 1}, kRadarGreen);
        EXPECT_GT(canvas.EchoCount(), 0);
    }
    struct Case {
        TRadarClutter clutter;
        double ringMetres;
        bool shown;
    };
    const Case cases[] = {
        {{0, 0, 99}, 500, true},    // full gain shows the weak echo
        {{0, 0, 0}, 500, false},    // no gain: the threshold is above it
        {{0, 99, 60}, 500, false},  // strong rain filter at a middling gain
        {{0, 0, 60}, 500, true},    // ... which alone lets the echo through
        {{99, 0, 99}, 500, false},  // strong sea filter near the ship
        {{99, 0, 99}, 2900, true},  // ... but not far out
    };
    for (const Case& c : cases) {
        TSyntheticSweep sweep;
        sweep.spokes = 256;
        sweep.cells = 300;
        sweep.rangeMetres = 6000;
        sweep.ringMetres = c.ringMetres;
        sweep.echo = 80;
        TRadarPicture picture;
        picture.SetClutter(c.clutter);
        uint32_t index = 0;
        FeedTurn(picture, sweep, index);
        Canvas canvas;
        picture.Draw(canvas.Dc(), {0, 0, 0.04, 0, 6000, 1}, kRadarGreen);
        EXPECT_EQ(canvas.EchoCount() > 0, c.shown) << c.clutter.sea << "/" << c.clutter.rain << "/" << c.clutter.gain << " at " << c.ringMetres;
    }
}

TEST(RadarPicture, AzimuthCorrectionWrapsRoundTheTurnAndTurnsAreCounted)
{
    TSyntheticSweep sweep;
    sweep.spokes = 360;
    sweep.cells = 200;
    sweep.rangeMetres = 2000;
    sweep.ringMetres = 1500;
    sweep.sectorFrom = 350;  // across the bow
    sweep.sectorTo = 10;
    TRadarPicture picture;
    TRadarCalibration cal;
    cal.azimuth = 65536 - 65536 / 4;  // -90 degrees: the echoes move to the port beam
    picture.SetCalibration(cal);
    uint32_t index = 0;
    EXPECT_EQ(FeedTurn(picture, sweep, index, 3), 2) << "the first turn only starts the count";
    Canvas canvas;
    TRadarPlacement pl{0, 0, 0.1, 0, 2000, 1};
    picture.Draw(canvas.Dc(), pl, kRadarGreen);
    const auto [x, y] = ScreenOf(canvas, pl, 1500, 270);
    EXPECT_TRUE(canvas.EchoNear(x, y));
    const auto [ax, ay] = ScreenOf(canvas, pl, 1500, 0);
    EXPECT_FALSE(canvas.EchoNear(ax, ay, 4));
}

TEST(RadarPicture, StrobeDelayAndDistanceCorrectionPullEchoesIn)
{
    TSyntheticSweep sweep;
    sweep.spokes = 256;
    sweep.cells = 200;
    sweep.rangeMetres = 2000;  // 10 m a cell
    sweep.ringMetres = 1500;
    TRadarPicture picture;
    picture.SetCalibration({0, 20, 100});  // 200 m of delay and 100 m of correction
    uint32_t index = 0;
    FeedTurn(picture, sweep, index);
    Canvas canvas;
    TRadarPlacement pl{0, 0, 0.1, 0, 2000, 1};
    picture.Draw(canvas.Dc(), pl, kRadarGreen);
    EXPECT_TRUE(canvas.EchoNear(canvas.w / 2, canvas.h / 2 - 120, 1));
    EXPECT_FALSE(canvas.EchoNear(canvas.w / 2, canvas.h / 2 - 150, 2));
}

TEST(RadarPicture, ANewRadarRangeClearsTheOldPicture)
{
    TSyntheticSweep near;
    near.spokes = 128;
    near.cells = 100;
    near.rangeMetres = 1000;
    near.ringMetres = 500;
    TRadarPicture picture;
    uint32_t index = 0;
    FeedTurn(picture, near, index);
    TSyntheticSweep far = near;
    far.rangeMetres = 4000;
    far.ringMetres = 3000;
    TCat240Reader reader;
    reader.Read(far.Spoke(0, index++), [&](const TCat240Spoke& s) { picture.AddSpoke(s); });
    EXPECT_NEAR(picture.RangeMetres(), 4000, 0.01);
    Canvas canvas;
    picture.Draw(canvas.Dc(), {0, 0, 0.04, 0, 4000, 1}, kRadarGreen);
    // The old ring (20 px out at the old range's scale, all round) is gone; the new spoke is there.
    EXPECT_FALSE(canvas.EchoNear(canvas.w / 2, canvas.h / 2 + 20, 4));
    EXPECT_FALSE(canvas.EchoNear(canvas.w / 2 + 20, canvas.h / 2, 4));
    EXPECT_TRUE(canvas.EchoNear(canvas.w / 2, canvas.h / 2 - 120, 2));
}
