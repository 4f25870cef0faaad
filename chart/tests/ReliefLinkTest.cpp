// The chart program's side of the relief link: the depth-sample file, the state in the shared
// record, the picture step and the samples the demo charts give.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/ChartExtent.h"
#include "chart/DepthSamples.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "chart/ReliefExport.h"
#include "chart/ReliefLink.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "relief/link/StatusBits.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty list. The newline at the end of the last point adds
// no extra entry, so the size is the five header lines plus the points.
std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// x, y and z are what the file receives, with z negative below the water. sx and sy are window
// pixels and serve only to pick the grid cell.
TMap3DPoint Sample(int32_t x, int32_t y, double z, int32_t sx, int32_t sy) { return {x, y, z, sx, sy}; }

// The process id in the folder name keeps test programs running at the same time apart. Tests
// within one process share the name, so TearDown has to remove the folder before the next one
// counts its files.
class ClipFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("marivo-clip-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ClipFile, EmptyExportHoldsTheHeaderWithCountZero)
{
    EXPECT_EQ(WriteClipFile(dir / "Clip3D.vtk", {}, {}, {}), 0);
    const auto lines = Lines(dir / "Clip3D.vtk");
    const std::vector<std::string> expected{"# vtk DataFile Version 2.0", "Marivo Output", "ASCII", "DATASET POLYDATA",
                                            "POINTS          0 double"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no temporary file left";
}

TEST_F(ClipFile, UserSoundingsKeepChartSamplesOutOfTheirCells)
{
    // A source writes its own lines to the open Clip3DFile and must raise Clip3DPointCount once
    // for each, because that counter feeds both the header and the return value. Cells are 10
    // pixels wide and high: 55 / 10 = 5 and 37 / 10 = 3.
    const TClipSources sources{
        [](const GeoRect&) {
            std::fputs("5 6 -3.5\n", Clip3DFile);
            ++Clip3DPointCount;
            MarkExportGridCell(55, 37);  // cell (5, 3) and its neighbours
        },
        {}};
    const std::list<TMap3DPoint> chart{
        Sample(1, 2, -10.25, 52, 33),    // same cell as the sounding: left out
        Sample(3, 4, -7.0, 75, 37),      // two cells away: written
        Sample(7, 8, 0.0, 1700, 2000),   // beyond the grid: clamped into the last cell, written
        Sample(9, 10, -1.0, 1705, 1999), // the same clamped cell, still free: written
        Sample(11, 12, -2.0, -50, -50),  // left of the window: first cell
    };
    // One line from the source and four of the five chart samples. Only marked cells block a
    // sample; chart samples do not block each other, so the two that are clamped into the last
    // cell both stay.
    EXPECT_EQ(WriteClipFile(dir / "Clip3D.vtk", chart, {}, sources), 5);
    const auto lines = Lines(dir / "Clip3D.vtk");
    const std::vector<std::string> expected{"# vtk DataFile Version 2.0", "Marivo Output", "ASCII", "DATASET POLYDATA",
                                            "POINTS          5 double", "5 6 -3.5",  "3 4 -7.0",
                                            "7 8 0.0",                  "9 10 -1.0", "11 12 -2.0"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ClipFile, AMillionPointsKeepTheHeaderWholeUnderAnyLocale)
{
    // A locale with a decimal comma, when the machine has one: the numbers must not follow it.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Only this sample has its depth formatted by the writer. The source below prints its depth as
    // fixed text, which no locale can change.
    const std::list<TMap3DPoint> chart{Sample(1, 2, -7.25, 500, 500)};
    const TClipSources million{[&](const GeoRect&) {
                                   for (int k = 0; k < 999999; ++k) {
                                       std::fprintf(Clip3DFile, "%d %d -2.5\n", k, k);
                                       ++Clip3DPointCount;
                                   }
                               },
                               {}};
    // 999999 points from the source and one chart sample give the first count with seven digits.
    // The count is filled into the header after the points are written, so its field must have
    // been wide enough from the start.
    EXPECT_EQ(WriteClipFile(dir / "Clip3D.vtk", chart, {}, million), 1000000);
    // The locale belongs to the whole process, so it is put back before the first ASSERT that
    // could leave the test early.
    std::setlocale(LC_NUMERIC, "C");
    const auto lines = Lines(dir / "Clip3D.vtk");
    ASSERT_EQ(lines.size(), 1000005u);
    EXPECT_EQ(lines[4], "POINTS    1000000 double") << "a six-place field would have run into the first point";
    EXPECT_EQ(lines[5], "0 0 -2.5");
    // 7.25 is exact in binary, so rounding to one decimal is a tie and goes to the even digit:
    // -7.2, not -7.3.
    EXPECT_EQ(lines.back(), "1 2 -7.2");
}

// After a slash the depth is read from the name and the value is ignored: "/3" with 99 gives 3.0.
// After an @ the value counts in tenths and is multiplied by the factor: 100 / 10 * 3.2808 =
// 32.808. Zero, negative, NaN or unreadable depths, other names and a null name give no depth.
TEST(UserSoundings, DepthFromTheSymbolsNameOrValue)
{
    struct Case {
        const char* name;
        uint16_t value;
        float factor;
        std::optional<double> depth;
    };
    const Case cases[] = {
        {"/12.5", 0, 1.0f, 12.5}, {"/3", 99, 1.0f, 3.0},   {"@", 125, 1.0f, 12.5}, {"@x", 100, 3.2808f, 32.808},
        {"@", 0, 1.0f, {}},       {"/abc", 0, 1.0f, {}},   {"/-4", 0, 1.0f, {}},   {"wreck", 50, 1.0f, {}},
        {"", 5, 1.0f, {}},        {"/0", 0, 1.0f, {}},     {"/nan", 0, 1.0f, {}},
    };
    for (const Case& c : cases) {
        const auto d = UserSoundingDepth(c.name, c.value, c.factor);
        ASSERT_EQ(d.has_value(), c.depth.has_value()) << c.name;
        if (d) EXPECT_NEAR(*d, *c.depth, 1e-4) << c.name;
    }
    EXPECT_FALSE(UserSoundingDepth(nullptr, 1, 1.0f));
}

// Depths come out negative below the water. A known depth is negated, 4.2 to -4.2. Without one, a
// foul area takes the last argument, 20 to -20.0, and a rock awash or a contour of 0 takes -0.5.
// No value means that the object gives no sample. The positive 10.0 of a sounding is only a
// placeholder, since soundings bring depths in their geometry.
TEST(DepthObjects, EachClassGivesItsDepth)
{
    const TDepthObjectCodes c;
    struct Case {
        const char* what;
        int32_t cls;
        TDepthAttributes a;
        std::optional<double> depth;
    };
    const Case cases[] = {
        {"obstruction with depth", 86, {4.2, {}, {}, {}}, -4.2},
        {"foul area", 86, {{}, {}, {}, int16_t{6}}, -20.0},
        {"other obstruction", 86, {{}, {}, {}, int16_t{1}}, {}},
        {"rock with depth", 153, {1.8, {}, int16_t{5}, {}}, -1.8},
        {"rock awash", 153, {{}, {}, int16_t{5}, {}}, -0.5},
        {"rock always under", 153, {{}, {}, int16_t{3}, {}}, {}},
        {"wreck", 159, {3.4, {}, {}, {}}, -3.4},
        {"wreck without depth", 159, {{}, {}, int16_t{2}, {}}, {}},
        {"contour", 43, {{}, 10.0, {}, {}}, -10.0},
        {"drying line", 43, {{}, 0.0, {}, {}}, -0.5},
        {"contour without value", 43, {}, {}},
        {"coastline", 30, {}, 0.0},
        {"sounding", 129, {}, 10.0},
    };
    for (const Case& k : cases) EXPECT_EQ(DepthOfObject(k.cls, k.a, c, 20.0f), k.depth) << k.what;
}

TEST(DepthObjects, GeometryArraysAreReadWithinTheirLength)
{
    // A point.
    const std::vector<int32_t> point{0, 1, 0, 0, 0, 0, 111, 222};
    ASSERT_EQ(GeometryPoints(point).size(), 1u);
    EXPECT_EQ(GeometryPoints(point)[0].point, (GeoPoint{111, 222}));
    // Two lines; the first with a trailing block of 2 x 22 bytes (11 words).
    std::vector<int32_t> lines{0, 2, 2};
    // Each line has nine leading words, a point count, the x and y pairs, a block count and the
    // block. Here the first count is word 12, its points are words 13 to 16, and the block is
    // words 18 to 28. The second line therefore starts at word 29 with its count at 38. The block
    // is filled with -1 so that a wrong skip would land on a bad count.
    lines.insert(lines.end(), 9, 0);
    lines.insert(lines.end(), {2, 10, 11, 12, 13, 2});
    lines.insert(lines.end(), 11, -1);
    lines.insert(lines.end(), 9, 0);
    lines.insert(lines.end(), {1, 20, 21, 0});
    const auto v = GeometryPoints(lines);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].point, (GeoPoint{20, 21}));
    // Soundings: depth as a double over two words.
    std::vector<int32_t> soundings(11, 0);
    soundings[1] = 6;
    // Word 10 holds the number of soundings. Each one takes four words from word 11 on: x, y, then
    // the low and the high half of the depth.
    soundings[10] = 2;
    for (double d : {3.25, 17.5}) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        soundings.insert(soundings.end(), {5, 6, static_cast<int32_t>(bits & 0xffffffff), static_cast<int32_t>(bits >> 32)});
    }
    const auto s = GeometryPoints(soundings);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].depth, 17.5);
    EXPECT_TRUE(s[1].sounding);

    // Damaged arrays: counts beyond the end, negative counts, a bad first word.
    auto longCount = soundings;
    longCount[10] = 1000000;
    // A sounding count that is too large is cut down to the records present. A bad point count in
    // a line, as below, makes the whole result empty instead.
    EXPECT_EQ(GeometryPoints(longCount).size(), 2u);
    auto badLines = lines;
    badLines[12] = 2000000000;
    EXPECT_TRUE(GeometryPoints(badLines).empty());
    badLines[12] = -3;
    EXPECT_TRUE(GeometryPoints(badLines).empty());
    auto cut = lines;
    // Sixteen words end inside the first line's points: words 13 and 14 are a whole pair, while
    // word 15 has lost its partner. Reading must stop there and not go past the end.
    cut.resize(16);
    EXPECT_LE(GeometryPoints(cut).size(), 2u);
    EXPECT_TRUE(GeometryPoints(std::vector<int32_t>{1, 1, 0, 0, 0, 0, 5, 5}).empty());
    EXPECT_TRUE(GeometryPoints(std::vector<int32_t>{0, 1, 0}).empty());
    EXPECT_TRUE(GeometryPoints({}).empty());
}

// The relief link with a real shared segment, and a child process standing in for a relief
// program whose locks the chart program must respect while it lives.
class ChartReliefLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id gives this run a shared segment of its own, away from a running chart
        // program. The name has to be in the environment before ShLink::Open is called.
        name = "/marivo-chart-relief-" + std::to_string(::getpid());
        ::setenv("MARIVO_SHLINK_NAME", name.c_str(), 1);
        TheShLink = ShLink::Open();
        ASSERT_TRUE(TheShLink);
        ReliefLinkEnabled = 1;
        ChartReady = 1;
        dir = fs::temp_directory_path() / ("marivo-chart-relief-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ProgramFolder = dir;
        ChartGeoRect = {1000000, 2000000, 1400000, 2300000};
        AreaCosFactor = 0.5f;
        state.viewWidth = 800;
        state.viewHeight = 600;
        state.show3DDown = true;
        state.ownShipKnown = true;
        state.ownShip = {1100000, 2050000};
        state.vectorEnd = {1120000, 2060000};
        state.daylightIndex = 3;
        SetupImage.Params.ReliefDepthFrom = 10;
        SetupImage.Params.ReliefDepthTo = 0;
        SetupImage.Params.ReliefExaggeration = 5;
        SetupImage.Params.ReliefPalette = 2;
        SetupImage.Params.ContourColour = 5;
        SetupImage.Params.ContourInterval = 5;
        SetupImage.Params.ReliefContours = 1;
        SetupImage.Params.ReliefShading = 1;
        SetupImage.Params.ReliefDataIndex = 0;
    }
    void TearDown() override
    {
        // These process ids are globals and outlive the test, so each child is killed, reaped and
        // its id set back to -1. The test for a positive id matters: kill with 0 reaches the whole
        // process group, and with -1 every process it may signal.
        for (pid_t* p : {&GeneratorProcess, &ViewerProcess})
            if (*p > 0) {
                ::kill(*p, SIGKILL);
                ::waitpid(*p, nullptr, 0);
                *p = -1;
            }
        TheShLink.reset();
        ShLink::Unlink();
        fs::remove_all(dir);
    }
    // The child does nothing until a signal ends it. It leaves through _exit so that it never runs
    // the exit handlers or flushes the buffers copied from the test program. Storing the id in
    // GeneratorProcess or ViewerProcess leaves the cleanup to TearDown.
    static pid_t Sleeper()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        return pid;
    }
    // Takes a fresh copy out of the segment on each call, so a record fetched earlier does not
    // change with later sends.
    TShared3DRecord Shared()
    {
        Shared3DRecordBytes bytes{};
        TheShLink->_tGetRec(bytes.data(), 124);
        TShared3DRecord r;
        DecodeShared3DRecord(bytes, r);
        return r;
    }
    std::string name;
    fs::path dir;
    TReliefViewState state;
};

// Positions are counted from the area's south-west corner, and only x is multiplied by
// AreaCosFactor: the width is (1400000 - 1000000) * 0.5 = 200000, the height 2300000 - 2000000 =
// 300000, and the ship's x (1100000 - 1000000) * 0.5 = 50000. Depths and the contour interval are
// sent in hundredths, with depths negative: 10 becomes -1000 and 5 becomes 500.
TEST_F(ChartReliefLink, StateGoesIntoTheRecordInTheRelievesUnits)
{
    ASSERT_TRUE(SendStateTo3D(state, true));
    const TShared3DRecord r = Shared();
    EXPECT_EQ(r.ChartMark, 1);
    EXPECT_EQ(r.PictureWidth, 800);
    EXPECT_EQ(r.AreaWidth, 200000);
    EXPECT_EQ(r.AreaHeight, 300000);
    EXPECT_EQ(r.OwnShipX, 50000);
    EXPECT_EQ(r.OwnShipY, 50000);
    EXPECT_EQ(r.VectorEndX, 60000);
    EXPECT_EQ(r.VectorEndY, 60000);
    EXPECT_EQ(r.DepthFrom, -1000);
    EXPECT_EQ(r.DepthTo, 0);
    EXPECT_EQ(r.VerticalScale, 750);
    EXPECT_EQ(r.ColourScheme, 2 + 4 * 2);
    EXPECT_EQ(r.ContourColour, 3) << "brown";
    EXPECT_EQ(r.ContourInterval, 500);
    EXPECT_EQ(r.PictureKind, 1);
    EXPECT_EQ(r.ViewerFlags, 0xc0);
    EXPECT_EQ(TheShLink->_tGetStatC(), 0u);

    SetupImage.Params.ContourColour = 1;
    SetupImage.Params.ReliefContours = 0;
    state.show3DDown = false;
    state.show2DDown = true;
    state.autoDown = true;
    ASSERT_TRUE(SendStateTo3D(state, false));
    const TShared3DRecord s = Shared();
    EXPECT_EQ(s.ContourColour, 16) << "grey";
    // The interval setting is still 5; switching the contours off is what sends 0.
    EXPECT_EQ(s.ContourInterval, 0);
    EXPECT_EQ(s.OwnShipX, -1) << "no markers while the 3D button is up";
    EXPECT_EQ(s.VectorEndY, -1);
    EXPECT_EQ(s.ViewerFlags, 0x1c0);
    SetupImage.Params.ContourColour = 9;  // not a choice: the field stays as it was
    ASSERT_TRUE(SendStateTo3D(state, false));
    EXPECT_EQ(Shared().ContourColour, 16);
}

TEST_F(ChartReliefLink, ARunningViewersLockSkipsTheUpdateAndADeadOnesIsCleared)
{
    TShared3DRecord before;
    // An easily recognised width: while it still reads 7, nothing has been written over the
    // record.
    before.AreaWidth = 7;
    const auto bytes = EncodeShared3DRecord(before);
    TheShLink->_tPutRec(bytes.data(), 124);
    ViewerProcess = Sleeper();
    TheShLink->_tPutStatC(scSceneLock | scSurfaceReading | (9u << 16));
    EXPECT_FALSE(SendStateTo3D(state, true));
    EXPECT_EQ(Shared().AreaWidth, 7);
    // A refused send must leave the status word exactly as found, including the 9 in its upper
    // half.
    EXPECT_EQ(TheShLink->_tGetStatC(), scSceneLock | scSurfaceReading | (9u << 16));

    ::kill(ViewerProcess, SIGKILL);
    ::waitpid(ViewerProcess, nullptr, 0);
    // The pid is kept as the chart program keeps it; the process behind it is gone.
    TheShLink->OrStatC(scClipReading);  // the generator was never started here: its bits go too
    // The child was reaped after the kill, because a dead child keeps its process id until its
    // parent waits for it and could still pass for a running one.
    EXPECT_TRUE(SendStateTo3D(state, true));
    EXPECT_EQ(Shared().AreaWidth, 200000);
    EXPECT_EQ(TheShLink->_tGetStatC(), 0u);
    // The child is already reaped and the system may hand its id to another process, so TearDown
    // must not signal it.
    ViewerProcess = -1;
}

TEST_F(ChartReliefLink, ExportWritesTheFileThenRequestsARelief)
{
    // The picture bit is set beforehand to show that a successful export drops it, while the
    // viewer's bit beside it survives.
    TheShLink->_tPutStatB(sbPictureReady | sbViewerEnded);
    ChartReady = 0;
    EXPECT_FALSE(ExportClip3D(state, ChartGeoRect, nullptr, nullptr));
    ChartReady = 1;
    GeneratorProcess = Sleeper();
    TheShLink->_tPutStatC(scClipReading);
    EXPECT_FALSE(ExportClip3D(state, ChartGeoRect, nullptr, nullptr)) << "the generator is reading the file";
    EXPECT_FALSE(fs::exists(dir / "Clip3D.vtk"));
    // Only the lock goes; the generator child stays alive. A running generator does not block the
    // export unless it also holds its reading bit.
    TheShLink->_tPutStatC(0);

    int calls = 0;
    const TClipSources sources{[&](const GeoRect&) { ++calls; }, [&](const GeoRect&) { ++calls; }};
    // The area spans nearly all longitudes: 2147483647 - (-2147483647) = 4294967294, more than an
    // int32_t can hold.
    ASSERT_TRUE(ExportClip3D(state, {-2147483647, 0, 2147483647, 1073741000}, nullptr, nullptr, sources));
    EXPECT_EQ(calls, 0) << "chart samples only: the user's soundings are not walked";
    EXPECT_TRUE(fs::exists(dir / "Clip3D.vtk"));
    EXPECT_EQ(TheShLink->_tGetStatA(), static_cast<uint32_t>(saRegenerate));
    EXPECT_EQ(TheShLink->_tGetStatB(), static_cast<uint32_t>(sbViewerEnded)) << "an old picture is dropped";
    EXPECT_EQ(TheShLink->_tGetStatC(), 0u);
    EXPECT_GT(AreaCosFactor, 0.0f) << "a south edge at the pole keeps a usable factor";

    // With index 0 neither source was called; with 2 both are called once, which brings the
    // counter to 2.
    SetupImage.Params.ReliefDataIndex = 2;
    ASSERT_TRUE(ExportClip3D(state, ChartGeoRect, nullptr, nullptr, sources));
    EXPECT_EQ(calls, 2);
}

// Zoom level 12 still shows the picture and 13 does not. Each case uses up the ready bit, even
// where nothing is shown, and leaves the generator's bit alone. The file is loaded only for the 2D
// view; a damaged one still asks for a redraw but brings no picture.
TEST_F(ChartReliefLink, PictureStepTakesTheBitAndReadsOnlyAWholePicture)
{
    struct Case {
        const char* what;
        int32_t zoom;
        bool show2D;
        bool goodFile;
        bool shown, redraw, picture;
    };
    const Case cases[] = {
        {"small scale", 13, true, true, false, false, false},
        {"3D only", 12, false, true, true, false, false},
        {"2D", 12, true, true, true, true, true},
        {"2D, damaged file", 4, true, false, true, true, false},
    };
    ReliefExportArea = ChartGeoRect;  // the pictures are of the area shown
    for (const Case& c : cases) {
        // The flag is a global that the step sets, so without this reset a case could pass on the
        // result of the one before.
        ReliefPictureShown = 0;
        const std::vector<uint8_t> rgb(3 * 4 * 3, 90);
        auto bytes = EncodeReliefDib(4, 3, rgb.data());
        // A single missing byte at the end is enough for the file to count as incomplete.
        if (!c.goodFile) bytes.resize(bytes.size() - 1);
        ASSERT_TRUE(WriteFileAtomically(dir / kReliefPictureFile, bytes));
        TheShLink->_tPutStatB(sbPictureReady | sbGeneratorEnded);
        state.zoomLevel = c.zoom;
        state.show2DDown = c.show2D;
        const TReliefPictureStep step = TakeReliefPicture(state);
        EXPECT_EQ(TheShLink->_tGetStatB(), static_cast<uint32_t>(sbGeneratorEnded)) << c.what;
        EXPECT_EQ(ReliefPictureShown != 0, c.shown) << c.what;
        EXPECT_EQ(step.redraw, c.redraw) << c.what;
        EXPECT_EQ(step.picture.has_value(), c.picture) << c.what;
        // The first call cleared the ready bit, so a second one finds nothing to do.
        EXPECT_FALSE(TakeReliefPicture(state).redraw) << "taken once";
    }
}

TEST(DemoChartSamples, TheHarbourGivesSoundingsDangersContoursAndCoast)
{
    ProgramFolder = MARIVO_RUN_DIR;
    // Drops any file chosen earlier in this process, so that the registry is looked up beside the
    // demo charts.
    SetRegistryFile({});
    MapManager manager;
    ASSERT_EQ(manager.Init(1), 1);
    MapView view;
    ASSERT_EQ(view.Init(0, &manager), 1);
    const LonLat c = DemoPlaces().centre;
    const GeoPoint centre{deg2nrm(c.lon), deg2nrm(c.lat)};
    view.SetCenter(&centre);
    ASSERT_TRUE(view.SetScale(10000));
    // The window is 1200 by 900 pixels around the centre, but samples count their pixels from its
    // corner, hence the limits 0 to 1200 and 0 to 900 below.
    view.DeviceRect = {-600, -450, 600, 450};
    std::list<TMap3DPoint> metres, feet;
    ASSERT_TRUE(CollectDepthPoints(&manager, &view, 20.0f, 1.0f, metres));
    // The same view is collected again with only the unit factor changed. Both lists must then
    // have the same length and order, which lets the loop compare them pair by pair.
    ASSERT_TRUE(CollectDepthPoints(&manager, &view, 20.0f, 3.2808f, feet));
    ASSERT_GT(metres.size(), 50u);
    ASSERT_EQ(metres.size(), feet.size());
    int coast = 0, drying = 0, awash = 0, deep = 0;
    auto f = feet.begin();
    for (const TMap3DPoint& p : metres) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_GE(p.screenX, 0);
        EXPECT_LE(p.screenX, 1200);
        EXPECT_GE(p.screenY, 0);
        EXPECT_LE(p.screenY, 900);
        // The factor applies to fixed depths too, so an awash rock at -0.5 m has to read about
        // -1.64 in feet. The tolerance grows with the depth because the factor is passed as a
        // float.
        EXPECT_NEAR(f->z, p.z * 3.2808, 1e-5 * (1 + std::fabs(f->z)));
        if (p.z == 0) ++coast;
        if (p.z == -0.5) ++awash;
        if (p.z > 0) ++drying;  // a sounding of -0.8 m dries: +0.8
        if (p.z < -20) ++deep;
        ++f;
    }
    EXPECT_GT(coast, 0) << "coastline vertices";
    EXPECT_GT(awash, 0) << "the drying contour and the rock awash";
    EXPECT_GT(deep, 0) << "soundings of the deep water";
    // 10.0 is what DepthOfObject returns for the sounding class. If it turned up here, the
    // placeholder would have been written instead of the depth stored with the sounding.
    EXPECT_EQ(std::count_if(metres.begin(), metres.end(), [](const TMap3DPoint& p) { return p.z == 10.0; }), 0)
        << "soundings carry their own depths";

    // A missing view, and one that never had Init, a centre or a scale, are both refused with
    // false.
    EXPECT_FALSE(CollectDepthPoints(&manager, nullptr, 20.0f, 1.0f, metres));
    MapView bare;
    EXPECT_FALSE(CollectDepthPoints(&manager, &bare, 20.0f, 1.0f, metres));
}

}  // namespace
