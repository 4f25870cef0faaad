// The overlay painters over the demo chart in the main window's bitmaps: the drawing primitives, a
// target placed where the chart puts its position at any orientation, route legs, the current
// track and the trails, the grid across 180°, and pictures of each painter by day and by night
// against reviewed references. A picture that differs is written with its difference next to the
// test's output; MARIVO_UPDATE_REFERENCES=1 writes new references instead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QPalette>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/ChartExtent.h"
#include "chart/ClickState.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/RedrawState.h"
#include "chart/Registry.h"
#include "chart/StaticOverlay.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/AlarmState.h"
#include "core/MainTick.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ToolPalettes.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/UiTestSupport.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/os/MessageBox.h"
#include "userdata/TrackRecorder.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace {

namespace fs = std::filesystem;

// References live in the source tree and are meant to be kept with it, while pictures of a failing
// run go to the build tree. Only a run that updates the references writes into the source tree.
const fs::path kReferences = fs::path(MARIVO_SOURCE_DIR) / "chart/ui/tests/reference";
const fs::path kOutput = fs::path(MARIVO_BINARY_DIR) / "test-output/overlays";

// Both sizes are even, so half of them is a whole number: the origin of the chart's painter falls
// on pixel (240, 180), and the rectangle from -240 to 240 spans the picture exactly. An odd size
// would lose half a pixel in the integer divisions of SetScene.
constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr double kPi = 3.14159265358979323846;

// Longitude comes first, latitude second. The result holds them as x and y in the map's normalised
// units, which nrm2deg turns back into degrees.
GeoPoint Geo(double lon, double lat) { return {deg2nrm(lon), deg2nrm(lat)}; }

// A Windows colour value as the picture's pixel value.
QRgb Rgb(uint32_t ref) { return qRgb(static_cast<int>(ref & 0xFF), static_cast<int>(ref >> 8 & 0xFF), static_cast<int>(ref >> 16 & 0xFF)); }

// Pixels whose colour differs by more than `channel` in any channel; anti-aliased text may move by a
// pixel between machines, so a few of them are allowed.
double DifferingShare(const QImage& a, const QImage& b, QImage* difference, int channel = 40)
{
    *difference = QImage(a.size(), QImage::Format_RGB32);
    // The ground is white, so the saved difference picture shows the differing places alone, in
    // red.
    difference->fill(Qt::white);
    size_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The loops run over the size of the first picture and read the second at the same
            // places, so the two must have equal sizes. ExpectMatchesReference compares the sizes
            // before it calls here.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The limit is exclusive and holds for each channel by itself: a red value of 100
            // against 140 still matches, 100 against 141 counts as different. A pixel counts once,
            // however many of its channels are off.
            if (std::abs(qRed(p) - qRed(q)) > channel || std::abs(qGreen(p) - qGreen(q)) > channel ||
                std::abs(qBlue(p) - qBlue(q)) > channel) {
                ++differing;
                difference->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    // The result is a fraction from 0 to 1, not a percentage; the cast comes before the division,
    // which would otherwise be done in integers and give 0 for nearly every picture.
    return static_cast<double>(differing) / (a.width() * a.height());
}

// Compares a picture with the stored reference of that name, or stores it as the new reference.
// The failed assertion and the early returns leave only this function, so a caller looping over
// day and night still reaches the second picture.
void ExpectMatchesReference(const QImage& picture, const std::string& name)
{
    SCOPED_TRACE(name);
    const fs::path reference = kReferences / (name + ".png");
    // Only the presence of the variable is looked at, so setting it to 0 or to nothing also writes
    // references. In this mode nothing is compared, and the new pictures must be looked at by a
    // person before they are kept.
    if (std::getenv("MARIVO_UPDATE_REFERENCES") != nullptr) {
        fs::create_directories(kReferences);
        ASSERT_TRUE(picture.save(QString::fromStdString(reference.string())));
        return;
    }
    // The folder is made first because QImage::save does not create missing folders and would only
    // return false.
    fs::create_directories(kOutput);
    const QImage expected(QString::fromStdString(reference.string()));
    const std::string actualPath = (kOutput / (name + ".png")).string();
    // A PNG may be loaded in a different pixel format from the one painted in. Both sides are
    // brought to RGB32, so that the comparison sees colours only.
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
    // A reference that is missing or cannot be read gives a null image. A reference of another
    // size takes the same way out, since the pixel loops need equal sizes; the run's own picture
    // is saved so that it can be inspected.
    if (expected.isNull() || expected.size() != actual.size()) {
        actual.save(QString::fromStdString(actualPath));
        ADD_FAILURE() << "no reference picture " << reference << "; this run's picture is " << actualPath;
        return;
    }
    QImage difference;
    const double share = DifferingShare(actual, expected.convertToFormat(QImage::Format_RGB32), &difference);
    // For a picture of 480 x 360 = 172800 pixels the limit is 691.2, so 691 differing pixels pass
    // and 692 fail. That leaves room for moved text edges, but a small symbol that vanishes
    // altogether can stay below it too.
    if (share > 0.004) {
        actual.save(QString::fromStdString(actualPath));
        difference.save(QString::fromStdString((kOutput / (name + "-difference.png")).string()));
        ADD_FAILURE() << share * 100 << "% of the pixels differ; see " << actualPath;
    }
}

// Counts exact matches of a colour, ignoring the alpha byte, so blended edge pixels are not
// counted. The area must lie inside the image; left out, it means the whole image.
int Count(const QImage& image, QRgb colour, QRect area = {})
{
    // A default QRect is null. Its bottom and right are the last row and column inside it, which
    // is why the loops below run with <= rather than <.
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The main window with the demo chart's engine, its bitmaps of 480 x 360 pixels and the settings of a
// fresh installation.
class Overlays : public ::testing::Test {
protected:
    // Much of the state set here is global and outlives a test, so it is put back by hand before
    // each one: target slots, waypoints, track ring, bearing lines, dirty rectangle. A test that
    // changes another global must restore it itself, or the reset belongs here.
    void SetUp() override
    {
        TestApplication();
        // The face and size are fixed because the reference pictures contain text; with the
        // desktop's own font they would differ from machine to machine.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        ScreenWidth = 1280;
        ScreenHeight = 1024;
        SetSetupDefaults();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        // The map globals are raw pointers owned by this fixture and deleted in TearDown. The
        // manager must be initialised before the view, whose Init takes it.
        TheMapManager = new MapManager;
        ASSERT_EQ(TheMapManager->Init(1), 1);
        MainMapView = new MapView;
        ASSERT_EQ(MainMapView->Init(0, TheMapManager), 1);
        ChartReady = 1;
        TargetsEnabled = 0;
        ResetTargetSlots();
        ClearWaypointTable();
        for (auto& p : SetupImage.CurrentTrackRing) p = TCurrentTrackPoint{};
        SetupImage.Params.CurrentTrackNext = 0;
        KeptBearingLines = {};
        // Cursor and last depth label are put far off the picture. The label matters because
        // labels are thinned by their distance from the last one: a point left from the test
        // before could suppress the first label of this one.
        CursorScreenPoint = {-10000, -10000};
        OverlayDirtyValid = 0;
        OverlayDirtyRect = {};
        LastDepthLabelPoint = {-1000, -1000};
        TrackRecorder = {};
        ResetNavRecord();
        // The scene comes last, since it needs the form, the initialised view and the fresh
        // settings. It leaves a north-up day chart at 1:8000, which tests may replace by calling
        // SetScene again.
        SetScene(false, 0.0f, 8000);
    }
    void TearDown() override
    {
        // Boxes are recorded instead of shown, so a painter that reports an error fails here with
        // the box's text rather than waiting for someone to close it.
        EXPECT_TRUE(boxes.boxes.empty()) << "a box came up while painting: " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        // The chart is marked as not ready before its objects go. The view is then deleted ahead
        // of the manager it was initialised with, the reverse of the order in SetUp.
        ChartReady = 0;
        delete MainMapView;
        MainMapView = nullptr;
        delete TheMapManager;
        TheMapManager = nullptr;
        form.reset();
        PixelsPerNm = 0;
    }

    // Day (palette 0) or night (palette 4) colours, the chart turned by `rotation` degrees, drawn at
    // 1:scale around the demo chart's centre.
    void SetScene(bool night, float rotation, int32_t scale)
    {
        const int palette = night ? 4 : 0;
        // The scene has three separate colour sources: the table for overlay objects, the
        // application's palette for system colours, and the chart view's own palette below. All
        // three must change together, or a night picture would mix in day colours.
        SetObjectColourTable(palette);
        const TSystemColours sys = *SystemColoursOf(palette, false);
        QPalette p = QApplication::palette();
        auto colour = [&](TSysColour c) { return QColor(sys[c] & 0xFF, sys[c] >> 8 & 0xFF, sys[c] >> 16 & 0xFF); };
        p.setColor(QPalette::WindowText, colour(scWindowText));
        p.setColor(QPalette::Base, colour(scWindow));
        p.setColor(QPalette::Button, colour(scBtnFace));
        // This palette belongs to the whole application and stays after the test. SetUp's call of
        // SetScene puts the day colours back for the next one, and the grid test reads its line
        // colour from here.
        QApplication::setPalette(p);
        TColourTable table{};
        ASSERT_EQ(MainMapView->GetStandardPalette(night ? 4 : 0, &table), 1);
        MainMapView->ApplyPalette(table);

        const LonLat c = DemoPlaces().centre;
        centre = Geo(c.lon, c.lat);
        MainMapView->SetCenter(&centre);
        MainMapView->SetScale(scale);
        // The rotation is held twice, in the view's transform, which places map points, and in the
        // form, which is what the painters are given. If only one were set, symbols and vectors
        // would be turned against the chart.
        MainMapView->DeviceTransform->SetRotation(rotation);
        form->ChartRotation = rotation;
        form->DispMode->setCurrentIndex(rotation == 0 ? 0 : 1);
        form->ZoomLevel = 4;
        form->ChartRect = {0, 0, kWidth, kHeight};
        form->ChartCentrePoint = ViewCentre(form->ChartRect);
        // A new bitmap is made for each scene, so no pixel of the scene before shows through where
        // the chart draws nothing.
        form->ChartBitmap = QImage(kWidth, kHeight, QImage::Format_RGB32);
        {
            QPainter chart(&form->ChartBitmap);
            // The view draws with the origin at the centre and y pointing up. The painter is
            // therefore moved to (240, 180) and mirrored vertically; this must match the centred
            // rectangle handed to Draw.
            chart.translate(kWidth / 2, kHeight / 2);
            chart.scale(1, -1);
            MainMapView->Draw(chart, {-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2});
        }
        MainMapView->ScreenRectToGeoRect({-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2}, &ChartGeoRect);
        // Measured only after centre, scale and rotation are set, as it depends on them. Off
        // divides by this value, so places worked out before a change of scene no longer lie at
        // the intended pixel distances.
        PixelsPerNm = MeasurePixelsPerNm(*MainMapView, form->ChartRect);
        // The three bitmaps are layers: the chart alone, the chart with the static overlay, and
        // what the screen shows. Each starts as its own copy of the chart, so painting on one
        // leaves the others as they are.
        form->OverlayBitmap = form->ChartBitmap.copy();
        form->ScreenBitmap = form->ChartBitmap.copy();
    }
    // Gives the pixel at which the chart shows a point under the current scene, which makes it the
    // yardstick for the painters. The result may lie outside the picture; the conversion itself is
    // still expected to succeed.
    ScreenPoint Screen(GeoPoint p) const
    {
        ScreenPoint s;
        EXPECT_EQ(MainMapView->GeoToScreen(form->ChartRect, p, &s), 1);
        return s;
    }
    // A map point at a bearing and a distance in pixels of the chart from its centre.
    GeoPoint Off(double bearingDeg, double pixels) const
    {
        // The bearing is turned into radians and the pixels into nautical miles: with 200 pixels
        // to the mile, 50 pixels are 0.25 miles. The bearing is one on the map, so on a chart
        // turned by 30 degrees the point appears turned as well.
        GeoPoint p;
        DirPosComputation(&centre, &p, bearingDeg * kPi / 180.0, pixels / PixelsPerNm, 0);
        return p;
    }
    QImage Blank(QRgb colour = qRgb(255, 255, 255)) const
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Puts ship, antenna and radar on the chart's centre with the given motion and enables the
    // targets. The screen position is taken from the current scene, so this must follow SetScene,
    // and a test wanting another OwnShipScreen must set it afterwards.
    void OwnShip(double cog, double sog, double heading)
    {
        OwnShipPos = centre;
        AntennaPoint = centre;
        RadarAntennaPos = centre;
        OwnShipScreen = Screen(centre);
        NavRecord.Cog = static_cast<float>(cog);
        NavRecord.Sog = static_cast<float>(sog);
        NavRecord.Heading = static_cast<float>(heading);
        NavRecord.HeadingValid = 20;
        TargetsEnabled = 1;
    }
    // Target `slot`: a tracked radar target or an AIS target at `p`.
    TTargetRecord& Target(int slot, GeoPoint p, TTargetKind kind, float course, float speed)
    {
        // The returned reference points into the global table, and the slot is wiped first. Names,
        // trails or a special status must therefore be set after this call, and the call repeated
        // after a new scene, because ScreenPos is worked out here once.
        TTargetRecord& t = TargetTable[static_cast<size_t>(slot)];
        t = TTargetRecord{};
        t.TargetId = 100 + slot;
        t.Kind = kind;
        t.Status = tsTracked;
        t.Pos = p;
        t.ScreenPos = Screen(p);
        t.Course = course;
        t.Speed = speed;
        t.Colour = 2;
        t.TrackMode = 2;
        t.Range = 3.0f;
        // In AIS messages a heading of 511 and a rate of turn of -128 mean that the value is not
        // available. A zero here would instead say heading north and not turning.
        t.AisDynamic.Heading = 511;
        t.AisDynamic.Rot = -128;
        return t;
    }

    // Declared before the form, so it is built first and destroyed last; boxes that come up while
    // the form is built are recorded as well.
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
    GeoPoint centre;
};

// --- primitives -----------------------------------------------------------------------------------

TEST_F(Overlays, ALineBetweenEqualPointsDrawsNothing)
{
    QImage image = Blank();
    {
        QPainter p(&image);
        PaintLine(form.get(), p, 0x0000FF, 50, 50, 50, 50, 3);
        // From x = 10 to x = 30 with both ends included makes 21 pixels. The count over the whole
        // picture also proves that the first call, with equal ends, left nothing elsewhere. The
        // colour 0x0000FF is red, as the low byte holds red.
        PaintLine(form.get(), p, 0x0000FF, 10, 10, 30, 10, 1);
    }
    EXPECT_EQ(Count(image, qRgb(255, 0, 0), QRect(40, 40, 20, 20)), 0);
    EXPECT_EQ(Count(image, qRgb(255, 0, 0)), 21) << "the other line is drawn end to end";
}

// On a turned chart a rectangle with an end off the chart keeps its sides: each side runs where the
// map puts its corners, as far as it is on the chart.
TEST_F(Overlays, ARectangleOnATurnedChartKeepsItsSidesWhenAnEndIsOffTheChart)
{
    SetScene(false, 30.0f, 8000);
    // From the centre of a 480 x 360 picture to its corner it is 300 pixels, so a point 700 pixels
    // away is off the chart whatever the rotation, while the one 60 pixels away is on it.
    const GeoPoint p1 = Off(330, 60), p2 = Off(120, 700);
    const QRgb colour = ColourOf(ObjectColour(2)).rgb();
    QImage image = Blank();
    {
        QPainter p(&image);
        PaintObjectSegment(form.get(), p, p1, 2, 7, p2);
    }
    // The rectangle's sides follow the map's axes, so the other two corners combine the x of one
    // end with the y of the other. Each is projected by itself, which gives slanting sides on a
    // turned chart; the first corner is repeated to close the ring.
    const ScreenPoint corners[] = {Screen(p1), Screen({p2.x, p1.y}), Screen(p2), Screen({p1.x, p2.y}), Screen(p1)};
    ASSERT_TRUE(Screen(p2).x > kWidth || Screen(p2).y > kHeight) << "one end lies off the chart";
    int visible = 0, drawn = 0;
    for (int side = 0; side < 4; ++side) {
        const ScreenPoint a = corners[side], b = corners[side + 1];
        for (int step = 0; step <= 400; ++step) {
            const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * step / 400.0));
            const int y = static_cast<int>(std::lround(a.y + (b.y - a.y) * step / 400.0));
            // Sample points within 3 pixels of the border are left out, which also keeps the 3 x 3
            // window below inside the image. That window allows for a pixel of rounding between
            // this straight interpolation and the drawn line.
            if (x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3) continue;
            ++visible;
            if (Count(image, colour, QRect(x - 1, y - 1, 3, 3)) > 0) ++drawn;
        }
    }
    ASSERT_GT(visible, 200);
    EXPECT_GE(drawn, visible * 97 / 100) << drawn << " of " << visible << " points of the sides drawn";
    // The hatching fills every part of the rectangle on the chart: each 8 x 8 block inside it holds
    // a line of the pattern.
    QPolygonF area;
    for (const ScreenPoint& c : corners) area << QPointF(c.x, c.y);
    int blocks = 0, empty = 0;
    for (int y = 0; y + 8 <= kHeight; y += 8) {
        for (int x = 0; x + 8 <= kWidth; x += 8) {
            // The block counts only if a square 2 pixels larger on each side has its corners
            // inside the area. Blocks cut by a side are thus left out, and the colour found in a
            // counted block comes from the hatching and not from the outline.
            const bool inside = area.containsPoint(QPointF(x - 2, y - 2), Qt::OddEvenFill) &&
                                area.containsPoint(QPointF(x + 10, y - 2), Qt::OddEvenFill) &&
                                area.containsPoint(QPointF(x - 2, y + 10), Qt::OddEvenFill) &&
                                area.containsPoint(QPointF(x + 10, y + 10), Qt::OddEvenFill);
            if (!inside) continue;
            ++blocks;
            if (Count(image, colour, QRect(x, y, 8, 8)) == 0) ++empty;
        }
    }
    ASSERT_GT(blocks, 100);
    EXPECT_EQ(empty, 0) << "of " << blocks << " blocks inside the rectangle";
}

// A trail of thousands of points repeats many of them on screen; the polyline leaves out repeats
// that add no pixel, and must draw exactly the pixels of its legs drawn one by one.
TEST_F(Overlays, APolylineWithRepeatedPointsDrawsThePixelsOfItsLegs)
{
    struct Case {
        const char* what;
        std::vector<QPoint> points;
    } const cases[] = {
        {"repeat after a shallow leg", {{10, 10}, {30, 14}, {30, 14}, {30, 14}, {50, 12}}},
        {"repeat after a steep leg", {{10, 10}, {14, 40}, {14, 40}, {20, 60}}},
        {"repeat first", {{100, 100}, {100, 100}, {120, 130}}},
        {"only repeats", {{200, 50}, {200, 50}, {200, 50}}},
        {"repeat on the picture's edge", {{0, 100}, {0, kHeight - 1}, {0, kHeight - 1}, {40, kHeight - 1}, {40, kHeight - 1}}},
        {"repeat beyond the picture", {{-30, 20}, {-30, 20}, {10, 25}}},
    };
    // Width 1 has no thickness to hide a lost end pixel, and the wider ones show whether a repeat
    // changes the caps or the direction in which a leg is thickened. The reference drawing keeps
    // the legs of no length that the repeats produce.
    for (const Case& c : cases)
        for (const int width : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width));
            QImage polyline = Blank(), legs = Blank();
            {
                QPainter p(&polyline);
                DrawWidePolyline(p, Qt::red, width, c.points.data(), static_cast<int>(c.points.size()));
            }
            {
                QPainter p(&legs);
                std::vector<QLine> lines;
                for (size_t i = 1; i < c.points.size(); ++i) lines.emplace_back(c.points[i - 1], c.points[i]);
                DrawWideLines(p, Qt::red, width, lines.data(), static_cast<int>(lines.size()));
            }
            // This holds for the case of repeats alone too: a leg of no length still marks its
            // point here, unlike PaintLine with equal ends.
            EXPECT_GT(Count(polyline, qRgb(255, 0, 0)), 0);
            EXPECT_EQ(polyline, legs);
        }
}

// A wide line is its one-pixel strokes side by side across the minor axis, wherever it lies:
// inside the picture, touching its edges or running out of it.
TEST_F(Overlays, AWideLineIsItsOnePixelStrokesSideBySide)
{
    // The list holds shallow and steep lines in both directions, exact diagonals, a leg of one
    // pixel, and lines on or across the borders. Direction matters because rounding along a line
    // may fall differently when its ends are swapped.
    const QLine lines[] = {
        {10, 10, 200, 40},  {200, 40, 10, 10},  {30, 20, 45, 230}, {45, 230, 30, 20}, {50, 50, 150, 150},
        {150, 50, 50, 150}, {60, 60, 61, 60},   {0, 5, 80, 5},     {3, 0, 3, 70},     {kWidth - 2, 10, kWidth - 40, 90},
        {-20, 30, 60, 50},  {70, kHeight + 15, 90, kHeight - 30},
    };
    for (const QLine& line : lines)
        for (const int width : {2, 3, 4, 5}) {
            SCOPED_TRACE(QStringLiteral("(%1,%2)-(%3,%4) width %5").arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2()).arg(width).toStdString());
            QImage wide = Blank(), strokes = Blank();
            {
                QPainter p(&wide);
                DrawWideLines(p, Qt::red, width, &line, 1);
            }
            {
                QPainter p(&strokes);
                // A line as wide as it is high counts as shallow, so the strokes of a diagonal are
                // shifted vertically, not sideways.
                const bool shallow = std::abs(line.dx()) >= std::abs(line.dy());
                // The division drops the fraction towards zero, so even widths put their extra
                // stroke on the positive side: width 2 gives offsets 0 and 1, width 3 gives -1 to
                // 1, width 4 gives -1 to 2.
                const int first = -(width - 1) / 2;
                for (int k = first; k < first + width; ++k) {
                    const QLine stroke = shallow ? line.translated(0, k) : line.translated(k, 0);
                    DrawWideLines(p, Qt::red, 1, &stroke, 1);
                }
            }
            EXPECT_GT(Count(wide, qRgb(255, 0, 0)), 0);
            EXPECT_EQ(wide, strokes);
        }
}

// Labels and closest-approach rings are laid straight into the screen's picture; they must look
// as the painter lays them, also where they run over the picture's edges.
TEST_F(Overlays, LabelsAndRingsLaidDirectlyLookAsThePainterLaysThem)
{
    struct Case {
        const char* what;
        QPoint at;
    } const cases[] = {
        {"inside", {100, 100}},
        {"over the left and top edges", {-12, -5}},
        {"over the right and bottom edges", {kWidth - 20, kHeight - 6}},
        {"beyond the picture", {kWidth + 30, 40}},
    };
    for (const Case& c : cases)
        for (const uint32_t fill : {0xE0F0FFu, 0x101010u}) {
            SCOPED_TRACE(std::string(c.what) + (fill == 0x101010u ? ", dark box" : ", light box"));
            // A patterned ground, so that blending shows.
            QImage ground = Blank();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) ground.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
            // The copies share their pixels with the ground until a painter writes to one of them;
            // the ground itself stays unpainted for the comparison at the end.
            QImage direct = ground, painted = ground;
            const auto lay = [&](QImage& image, bool clip) {
                QPainter p(&image);
                p.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
                // The clip is the whole picture, so it must not change a single pixel. It serves
                // only to send the drawing along the painter's path instead of the direct one.
                if (clip) p.setClipRect(image.rect());  // the painter's own way
                PaintTextBox(form.get(), p, c.at.x(), "Label 42", fill, c.at.y());
                DrawDottedRing(p, Qt::red, c.at + QPoint(60, 4));
            };
            lay(direct, false);
            lay(painted, true);
            EXPECT_EQ(direct, painted);
            // At 30 pixels past the right border neither the label nor the ring reaches the
            // picture. In the other cases a change is required, so that two untouched pictures
            // cannot pass as equal.
            if (c.at.x() < kWidth) {
                EXPECT_NE(direct, ground);
            }
        }
}

TEST_F(Overlays, DepthLabelsAreThinnedAndSmallDepthsGetOnlyTheMark)
{
    struct Case {
        int x, y;
        float depth;
        bool text;
    } const cases[] = {{100, 100, 12.0f, true}, {130, 120, 12.0f, false}, {160, 100, 12.0f, true}, {300, 200, 0.05f, false}};
    // One picture serves all the cases, and their order matters. The label at (130, 120) is too
    // close to the text at (100, 100). The one at (160, 100) is just as near to that skipped label
    // but 60 pixels from the last text, so a skipped label must not become the new reference
    // point.
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(Qt::blue);
    for (const Case& c : cases) {
        const QImage before = image.copy();
        PaintDepthLabel(form.get(), p, c.depth, c.x, c.y);
        // Text goes right of the mark; the mark itself is always there.
        const QRect textArea(c.x + 3, c.y + 1, 30, 16);
        EXPECT_NE(Count(image, qRgb(0, 0, 255), QRect(c.x - 2, c.y - 2, 4, 4)), 0) << c.x;
        // The text area is compared with its state just before the call instead of being searched
        // for blue, so that ink from an earlier label cannot be taken for this one's text.
        EXPECT_EQ(image.copy(textArea) != before.copy(textArea), c.text) << c.x << "," << c.y;
    }
}

TEST_F(Overlays, ChartTextsUseTheSetFaceAtTheSizeRule)
{
    // The size does not simply grow with the argument: 3 gives 8 points although 4 gives 7, and
    // from there 12 gives 15.
    EXPECT_EQ(ChartTextFont(3).pointSize(), 8);
    EXPECT_EQ(ChartTextFont(4).pointSize(), 7);
    EXPECT_EQ(ChartTextFont(12).pointSize(), 15);
    // QFontInfo tells which font is really used, not which was asked for. A machine without this
    // face fails here plainly, besides failing in the picture comparisons.
    EXPECT_EQ(QFontInfo(ChartTextFont(4)).family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(Overlays, ASymbolCellChangesOnlyThePixelsOfItsMask)
{
    // Symbol 1 of a two-colour strip: its mask is a 6 x 6 square in the middle of the cell.
    QImage strip(3 * 17, 3 * 17, QImage::Format_RGB32);
    // The strip is 3 x 3 cells of 17 pixels. Its top row holds the masks, where black marks the
    // symbol and white the surroundings; the rows below hold the symbol in its colours, on black.
    strip.fill(Qt::white);
    for (int y = 0; y < 3 * 17; ++y)
        for (int x = 17; x < 34; ++x) strip.setPixel(x, y, y < 17 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (int y = 5; y < 11; ++y)
        for (int x = 17 + 5; x < 17 + 11; ++x) {
            strip.setPixel(x, y, qRgb(0, 0, 0));
            strip.setPixel(x, 17 + y, qRgb(255, 0, 0));
            strip.setPixel(x, 34 + y, qRgb(0, 0, 255));
        }
    form->SymbolsBitmap = strip;
    QImage image = Blank(qRgb(10, 200, 10));
    {
        QPainter p(&image);
        // Symbol 1 is the column from x = 17 and colour 2 the row from y = 34, the blue square.
        // Symbol 7 would begin at x = 119 in a strip 51 pixels wide, so it has no cell to draw.
        PaintSymbolCell(form.get(), p, 1, 2, 100, 100);
        PaintSymbolCell(form.get(), p, 7, 1, 200, 100);  // beyond the strip: nothing
    }
    // The mask is 6 x 6 = 36 pixels. More blue, or fewer untouched pixels in the next check, would
    // mean that the black around the symbol was copied onto the chart.
    EXPECT_EQ(Count(image, qRgb(0, 0, 255)), 36);
    EXPECT_EQ(Count(image, qRgb(10, 200, 10)), kWidth * kHeight - 36) << "the rest keeps the chart";
}

// --- target placement -----------------------------------------------------------------------------

TEST_F(Overlays, ATargetLandsOnThePixelItsPositionIsShownAt)
{
    // North up, course up for a ship on 40 degrees, and an odd turn.
    for (const float rotation : {0.0f, 40.0f, 123.0f}) {
        SCOPED_TRACE(rotation);
        // A new scene changes where points fall, so the place and the target are worked out after
        // it.
        SetScene(false, rotation, 8000);
        const GeoPoint where = Off(300, 90);
        // With no speed the target has no vector, whose pixels would pull the average below away
        // from the symbol's centre.
        TTargetRecord& t = Target(5, where, tkRadar, 0, 0);
        const ScreenPoint s = Screen(where);
        ASSERT_EQ(t.ScreenPos, s);
        form->ScreenBitmap = Blank();
        PaintTarget(form.get(), 5);
        // The tracked symbol is a square from (x - 4, y - 4) to (x + 5, y + 5): its red pixels are
        // centred half a pixel right and below the target's pixel.
        double sx = 0, sy = 0;
        int n = 0;
        const QRgb red = Rgb(ObjectColourTable[0]) & 0xFFFFFF;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((form->ScreenBitmap.pixel(x, y) & 0xFFFFFF) == red) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        // Besides showing that a symbol was drawn, this keeps the averages below from dividing by
        // zero.
        ASSERT_GT(n, 20);
        // For a target at x = 200 the square runs from 196 to 205, whose mean is 200.5. The
        // tolerance of 0.6 rejects a symbol shifted by a whole pixel to the right, though one
        // shifted by half a pixel passes.
        EXPECT_NEAR(sx / n, s.x + 0.5, 0.6);
        EXPECT_NEAR(sy / n, s.y + 0.5, 0.6);
        // Its vector ends where the chart shows the point the target reaches.
        for (const double course : {0.0, 75.0, 200.0}) {
            GeoPoint reached;
            DirPosComputation(&where, &reached, course * kPi / 180.0, 0.4, 0);
            const ScreenPoint expected = Screen(reached);
            // The end is computed here on the screen, from course, rotation and pixels per mile;
            // the expected one goes over the map instead. The pixels per mile are carried from the
            // centre's latitude to the target's, and the two ways may differ by one pixel of
            // rounding.
            const ScreenPoint end = VectorEndOnScreen(s, course, 0.4, PixelsPerNmAt(PixelsPerNm, MainMapView->Centre.y, where.y), rotation);
            EXPECT_LE(std::abs(end.x - expected.x), 1) << course;
            EXPECT_LE(std::abs(end.y - expected.y), 1) << course;
        }
    }
}

TEST_F(Overlays, TargetsFarOffTheChartDrawNothing)
{
    TTargetRecord& t = Target(3, centre, tkRadar, 0, 0);
    // The limit of 8000 is itself still drawn. At such a distance no pixel reaches the picture, so
    // the dirty flag is what tells whether the painter did its work.
    for (const auto& [x, drawn] : {std::pair{8000, true}, std::pair{8001, false}}) {
        t.ScreenPos = {x, 100};
        OverlayDirtyValid = 0;
        OverlayDirtyRect = {};
        form->ScreenBitmap = Blank();
        PaintTarget(form.get(), 3);
        EXPECT_EQ(OverlayDirtyValid != 0, drawn) << x;
    }
}

// The radar and weather layers are drawn with the chart's mapping: its origin is the pixel that
// shows the view's centre, for views of odd sizes too.
TEST_F(Overlays, LayersDrawnWithTheChartMappingPutTheCentreWhereTheChartDoes)
{
    for (const auto& [width, height] : {std::pair{480, 360}, std::pair{481, 361}, std::pair{479, 360}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        form->ChartRect = {0, 0, width, height};
        form->RadarBitmap = QImage(width, height, QImage::Format_RGB32);
        // A pen of width 0 is one device pixel wide under any scaling, so the point at the origin
        // must give exactly one black pixel.
        OverlayHooks.drawRadar = [](QPainter& chartMapping) {
            chartMapping.setPen(QPen(Qt::black, 0));
            chartMapping.drawPoint(0, 0);
        };
        PaintRadarLayer(form.get());
        // The hook is global. It is cleared before the first assertion that can leave the test, so
        // later tests do not run it.
        OverlayHooks.drawRadar = nullptr;
        const ScreenPoint expected = Screen(MainMapView->Centre);
        ASSERT_EQ(Count(form->RadarBitmap, qRgb(0, 0, 0)), 1);
        EXPECT_EQ(form->RadarBitmap.pixel(expected.x, expected.y) & 0xFFFFFF, 0u);
        GeoPoint back;
        ASSERT_EQ(MainMapView->ScreenToGeo(form->ChartRect, ViewCentre(form->ChartRect), &back), 1);
        // The way back is checked too: the centre pixel turned into a map point and projected
        // again must give the same pixel, with no drift in the views of odd size.
        EXPECT_EQ(Screen(back), ViewCentre(form->ChartRect));
    }
}

// The re-centring test looks ahead by the margin the boat track bars give for the view's height.
TEST_F(Overlays, TheShipIsNearTheEdgeByTheTrackBarsMargin)
{
    OwnShip(0, 10, 0);
    form->ChartCentrePoint = ViewCentre(form->ChartRect);
    // This replaces the position that OwnShip stored, so it has to come after that call. On a
    // north-up chart with the ship heading north, a larger y is behind the centre.
    OwnShipScreen = {form->ChartCentrePoint.x, form->ChartCentrePoint.y + 50};  // 50 pixels behind the centre
    struct Case {
        int sensitivity, offset;
        int32_t margin;
        bool near;
    } const cases[] = {{10, 5, 72, true}, {5, 5, 36, false}, {0, 5, 1, false}};
    // In this view 360 pixels high, sensitivity 10 gives 72 pixels and 5 gives 36, that is 7.2 for
    // each step, while 0 gives 1 rather than 0. The ship's 50 pixels lie between the first two
    // margins, so only the first case reports it near.
    for (const Case& c : cases) {
        form->tbBoatSens->setValue(c.sensitivity);
        form->tbBoatOff->setValue(c.offset);
        EXPECT_EQ(IsShipNearEdge(form.get(), 0.0f), c.near) << c.sensitivity << " " << c.offset;
        EXPECT_EQ(EdgeMargin, c.margin) << c.sensitivity << " " << c.offset;
    }
}

// The own ship's live track segment runs from the last recorded point; before any point was
// recorded that point is unset (latitude 0) and no segment is drawn towards it.
TEST_F(Overlays, NoLiveTrackSegmentRunsFromAnUnsetTrackPoint)
{
    OwnShip(90, 0.5, 90);
    SetupImage.Params.TrackLine = 1;
    SetupImage.Params.TrackColour = 5;
    for (int i = 0; i < 3; ++i) {
        TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[i];
        e.Position = Off(250, 150 - i * 40);
        e.Latitude = nrm2deg(e.Position.y);
        e.Longitude = nrm2deg(e.Position.x);
    }
    SetupImage.Params.CurrentTrackNext = 3;
    // The static overlay is painted once, with the three recorded points; the passes below start
    // from a copy of it.
    PaintStaticOverlay(form.get());
    // Paints the dynamic overlay on a fresh copy of the static one and counts the track's colour.
    // As the starting picture is the same each time, a difference between two counts comes from
    // the live segment alone.
    auto paint = [&](GeoPoint last) {
        TrackRecorder.LastPoint = last;
        TrackRecorder.LastScreenPoint = Screen(last);
        form->ScreenBitmap = form->OverlayBitmap.copy();
        PaintDynamicOverlay(form.get(), false);
        // The track colour setting counts from 1 and the table from 0, so colour 5 is entry 4.
        return Count(form->ScreenBitmap, Rgb(ObjectColourTable[4]));
    };
    // The count with a segment of no length is the baseline: it takes in the recorded track and
    // whatever else has this colour. A segment of 120 pixels must add more than 60, and an unset
    // point must add nothing at all.
    const int none = paint(OwnShipPos);  // a segment of no length
    EXPECT_GT(paint(Off(0, 120)), none + 60) << "a recorded point gets its segment";
    EXPECT_EQ(paint(GeoPoint{}), none) << "an unset point gets none";
}

// After the chart's paint copied the whole static overlay to the screen, the next dynamic pass has
// nothing to erase; any later pass erases what the pass before it drew, even when the pass after
// the copy ended early.
TEST_F(Overlays, TheDynamicPassErasesItsLastDrawingUnlessTheScreenWasJustCopied)
{
    OwnShip(0, 0, 0);
    PaintStaticOverlay(form.get());
    // Kept to prove at the end that the dynamic passes wrote only to the screen's picture. A pass
    // that drew into the overlay would leave marks that no later erasing could remove.
    const QImage overlay = form->OverlayBitmap;
    const QRect box(OwnShipScreen.x - 20, OwnShipScreen.y - 20, 41, 41);
    auto stain = [&] {
        QPainter p(&form->ScreenBitmap);
        p.fillRect(box, Qt::magenta);
    };
    for (const bool endsEarly : {false, true}) {
        SCOPED_TRACE(endsEarly ? "the pass after the copy ends early" : "the pass after the copy draws");
        form->ScreenBitmap = form->OverlayBitmap.copy();
        PaintDynamicOverlay(form.get(), true);  // the ship's box becomes the box to erase
        form->ScreenBitmap = form->OverlayBitmap.copy();
        MarkScreenBitmapFresh();
        // Turning the chart off makes the pass return early. It must still use up the fresh mark:
        // otherwise the following pass would take the screen for newly copied and leave the old
        // drawing standing.
        if (endsEarly) ChartReady = 0;
        PaintDynamicOverlay(form.get(), true);
        ChartReady = 1;
        // The stain stands in for the old drawing at the ship's last box. Only a pass that
        // restores this box from the overlay removes it, which also shows that the box was
        // remembered across a pass that ended early.
        stain();
        PaintDynamicOverlay(form.get(), false);
        EXPECT_EQ(Count(form->ScreenBitmap, qRgb(255, 0, 255), box), 0) << "the stain under the last box is erased";
    }
    EXPECT_EQ(form->OverlayBitmap, overlay);
}

// --- route legs -----------------------------------------------------------------------------------

class RouteLegs : public Overlays {
protected:
    void SetUp() override
    {
        // The base fixture must be ready first, since Off needs the chart's centre and its pixels
        // per mile.
        Overlays::SetUp();
        WaypointCount = 3;
        // The waypoints lie at bearings 0, 45 and 90 degrees, at 30, 90 and 150 pixels from the
        // centre. Both legs thus have a clear length, and the legs are computed only once these
        // positions are in place.
        for (int i = 0; i < 3; ++i) WaypointTable[static_cast<size_t>(i)].Pos = Off(i * 45.0, 30 + i * 60);
        ComputeRouteLegs();
        SetupImage.Params.WaypointLane = 5;
        SetupImage.Params.WheelOver = 10;
        SetupImage.Params.AlarmXte = 1;
        SetupImage.Params.RouteLegs = 0;
        RouteId = 7;
        RouteMode = kRouteModeFollowing;
    }
    QImage Leg(int leg, bool lanes)
    {
        QImage image = Blank();
        // The screen positions are renewed at each call, which overwrites values set by hand.
        // Tests that choose their own screen points therefore call PaintRouteLeg directly.
        for (int i = 0; i < 3; ++i) WaypointTable[static_cast<size_t>(i)].Screen = Screen(WaypointTable[static_cast<size_t>(i)].Pos);
        QPainter p(&image);
        PaintRouteLeg(form.get(), p, leg, lanes);
        return image;
    }
};

TEST_F(RouteLegs, ALegWithoutAnEndPointDrawsNothingAndChangesNothing)
{
    WaypointTable[0].Screen = {100, 100};
    // A screen position of (0, 0) stands for a waypoint without one, and equal ends give a leg
    // without a direction; neither may draw anything.
    for (const ScreenPoint end : {ScreenPoint{0, 0}, ScreenPoint{100, 100}}) {
        WaypointTable[1].Screen = end;
        // Turn start and dirty flag are cleared in each round, so that a value left by the round
        // before cannot hide a write by the painter.
        WaypointTable[0].TurnStart = {};
        OverlayDirtyValid = 0;
        QImage image = Blank();
        QPainter p(&image);
        PaintRouteLeg(form.get(), p, 0, true);
        p.end();
        EXPECT_EQ(Count(image, qRgb(255, 255, 255)), kWidth * kHeight);
        EXPECT_EQ(OverlayDirtyValid, 0);
        EXPECT_EQ(WaypointTable[0].TurnStart, GeoPoint{});
    }
}

TEST_F(RouteLegs, TheArrowPointsAlongTheLeg)
{
    WaypointTable[0].Screen = {100, 100};
    // The leg runs straight up the screen, from y = 100 to y = 0.
    WaypointTable[1].Screen = {100, 0};
    RouteMode = 0;
    QImage image = Blank();
    QPainter p(&image);
    PaintRouteLeg(form.get(), p, 0, false);
    p.end();
    const QRgb blue = Rgb(ObjectColourTable[1]);
    // The arrow's back corners lie 6 pixels either side of the leg at y = 60. The edge from (106,
    // 60) through (103, 55) leads to a tip at (100, 50), the middle of the leg; an arrow pointing
    // backwards would miss that third pixel.
    EXPECT_EQ(image.pixel(106, 60) & 0xFFFFFF, blue & 0xFFFFFF);
    EXPECT_EQ(image.pixel(94, 60) & 0xFFFFFF, blue & 0xFFFFFF);
    EXPECT_EQ(image.pixel(103, 55) & 0xFFFFFF, blue & 0xFFFFFF);
    EXPECT_EQ(WaypointTable[0].TurnStart, WaypointTable[0].Pos);
}

TEST_F(RouteLegs, LaneLinesNeedTheCrossTrackAlarmAndSetTheMargin)
{
    struct Case {
        bool lanes;
        uint8_t xte;
        int16_t lane;
        int extraLines;  // lane lines besides the leg
        int margin;
    } const cases[] = {{true, 0, 5, 0, 1}, {false, 1, 5, 0, 1}, {true, 1, 0, 0, 20}, {true, 1, 5, 2, -1}};
    // Without a followed route no wheel-over line is drawn, so the pixels beyond the plain leg can
    // only be lane lines.
    RouteMode = 0;
    const QImage plain = Leg(1, false);
    const int legPixels = kWidth * kHeight - Count(plain, qRgb(255, 255, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        SetupImage.Params.AlarmXte = c.xte;
        SetupImage.Params.WaypointLane = c.lane;
        // The dirty rectangle starts anew, or the larger margin of an earlier case would satisfy
        // this one.
        OverlayDirtyValid = 0;
        const QImage image = Leg(1, c.lanes);
        const int pixels = kWidth * kHeight - Count(image, qRgb(255, 255, 255));
        if (c.extraLines == 0) {
            EXPECT_EQ(pixels, legPixels);
        } else {
            // Two lane lines beside the leg make about three times its pixels. Twice is required,
            // which a single lane line would not reach clearly.
            EXPECT_GT(pixels, legPixels * 2);
        }
        const ScreenPoint a = WaypointTable[1].Screen;
        // The lane is in hundredths of a nautical mile: 5 becomes 0.05 miles, turned into pixels
        // with 20 added. A lane of 0 leaves just the 20, which is why the third case has that
        // margin though it draws no lane line.
        const int margin = c.margin >= 0 ? c.margin : static_cast<int>(c.lane * 0.01 * PixelsPerNm) + 20;
        // The rectangle is clamped to the screen.
        EXPECT_LE(OverlayDirtyRect.left, std::max(0, a.x - margin));
        EXPECT_LE(OverlayDirtyRect.top, std::max(0, a.y - margin));
        EXPECT_GE(OverlayDirtyRect.right, a.x + margin);
    }
}

TEST_F(RouteLegs, TheWheelOverLineOnlyAtTheWaypointSteeredToAndNeverBeforeTheFirst)
{
    SetupImage.Params.AlarmXte = 0;
    // The lambda is called on the spot, so that the route mode is off before the leg is painted.
    // The count of pixels that are not white is the plain leg, against which the later ones are
    // held.
    const int plainFirst = kWidth * kHeight - Count([&] {
        RouteMode = 0;
        return Leg(0, false);
    }(), qRgb(255, 255, 255));
    const int plainSecond = kWidth * kHeight - Count(Leg(1, false), qRgb(255, 255, 255));
    RouteMode = kRouteModeFollowing;
    // The first waypoint has no leg arriving at it: steering to it draws no wheel-over line.
    CurrentWaypoint = 0;
    EXPECT_EQ(kWidth * kHeight - Count(Leg(0, false), qRgb(255, 255, 255)), plainFirst);
    // Leg 1 begins at waypoint 1, and the wheel-over line is painted with the leg that leaves the
    // waypoint steered to. Leg 0, which arrives there, must stay as it was.
    CurrentWaypoint = 1;
    EXPECT_GT(kWidth * kHeight - Count(Leg(1, false), qRgb(255, 255, 255)), plainSecond + 5);
    EXPECT_EQ(kWidth * kHeight - Count(Leg(0, false), qRgb(255, 255, 255)), plainFirst) << "only the leg leaving waypoint 1";
    // A negative distance switches the wheel-over line off even at the waypoint steered to.
    SetupImage.Params.WheelOver = -1;
    EXPECT_EQ(kWidth * kHeight - Count(Leg(1, false), qRgb(255, 255, 255)), plainSecond);
}

// --- static overlay -------------------------------------------------------------------------------

TEST_F(Overlays, TheCurrentTrackIsDrawnOldestFirstFromTwoPointsOn)
{
    SetupImage.Params.TrackLine = 1;
    SetupImage.Params.TrackColour = 5;
    // Fills an entry as a recorded one: map position, the same in degrees, and a depth in tenths
    // that differs from entry to entry, so that the order of drawing can be read from the depths.
    auto store = [](int index, GeoPoint p) {
        TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[index];
        e.Position = p;
        e.Latitude = nrm2deg(p.y);
        e.Longitude = nrm2deg(p.x);
        e.Depth10 = static_cast<uint16_t>(100 + index);
    };
    PaintStaticOverlay(form.get());
    const QImage empty = form->OverlayBitmap;
    store(0, Off(90, 50));
    // This is the index of the next entry to be written. Until the ring wraps it is also the
    // number of points recorded.
    SetupImage.Params.CurrentTrackNext = 1;
    PaintStaticOverlay(form.get());
    EXPECT_EQ(RingPointCount, 1);
    EXPECT_EQ(form->OverlayBitmap, empty) << "one point draws no line";
    store(1, Off(90, 80));
    SetupImage.Params.CurrentTrackNext = 2;
    PaintStaticOverlay(form.get());
    EXPECT_EQ(RingPointCount, 2);
    EXPECT_GT(Count(form->OverlayBitmap, Rgb(ObjectColourTable[4])), Count(empty, Rgb(ObjectColourTable[4])) + 5) << "two points draw a segment";
    // A wrapped ring: entries 10..499 and 0..9, drawn from entry 10 on.
    for (int i = 0; i < kCurrentTrackRingSize; ++i) store(i, Off(90, 20 + i * 0.3));
    SetupImage.Params.CurrentTrackNext = 10;
    PaintStaticOverlay(form.get());
    // The count is asserted before the last element is read. Entry 10, the next to be overwritten,
    // is the oldest and comes first; its depth of 100 + 10 tenths appears as 11.0.
    ASSERT_EQ(RingPointCount, 500);
    EXPECT_EQ(RingIndices[0], 10);
    EXPECT_EQ(RingIndices[499], 9);
    EXPECT_FLOAT_EQ(RingDepths[0], 11.0f);
    EXPECT_EQ(RingScreenPoints[0], Screen(SetupImage.CurrentTrackRing[10].Position));
}

TEST_F(Overlays, TrailsShowByTheirWidthAndTheTargetButtons)
{
    form->AisBtn->SetDown(true);
    SetupImage.Params.AisTrackMinutes = 30;
    struct Case {
        uint8_t width;
        uint8_t showAll;
        bool shown;
    } const cases[] = {{2, 0, true}, {1, 0, false}, {1, 1, true}, {0, 1, false}};
    // A trail width of 2 shows the trail whatever the general setting, 1 only when the setting
    // shows all trails, and 0 not even then.
    for (const Case& c : cases) {
        TTargetRecord& t = Target(9, Off(45, 100), tkAis, 90, 5);
        t.TrackMode = c.width;
        t.TrailCount = 3;
        for (int k = 0; k < 3; ++k) t.TrailPos[static_cast<size_t>(k)] = Off(45 + k * 20, 80);
        SetupImage.Params.AisTracks = c.showAll;
        PaintStaticOverlay(form.get());
        EXPECT_EQ(t.TrailAlways != 0, c.shown) << int(c.width) << " " << int(c.showAll);
        EXPECT_EQ(t.TrailFirst, c.shown ? 3 : 0);
        // The screen positions are expected for hidden trails as well, so they are computed before
        // or apart from the decision to show.
        EXPECT_EQ(t.TrailScreen[1], Screen(t.TrailPos[1]));
    }
    form->AisBtn->SetDown(false);
    PaintStaticOverlay(form.get());
    EXPECT_EQ(TargetTable[9].TrailAlways, 0) << "AIS trails need the AIS button";
}

TEST_F(Overlays, AnotherDataFolderThatCannotBeOpenedIsLeftOutWithoutABox)
{
    TempProgramFolder temp;
    // The program's folders are moved to a temporary one, so the databases opened here are not
    // those of the run folder.
    ProgramFolder = temp.Path();
    DataAFolder = temp.Path() / "A";
    DataBFolder = temp.Path() / "B";
    fs::create_directories(DataAFolder);
    fs::create_directories(DataBFolder);
    // Folder B's object file can be neither opened nor set aside: a folder in its place.
    SetUserFilePaths(2);
    fs::create_directories(fs::path(UserFilePaths[ufId].string() + ".db") / "x");
    ASSERT_TRUE(OpenUserDatabase(1));
    form->ckDb[0]->setChecked(true);
    form->ckDbx[1]->setChecked(true);
    // The second pass starts from what the first left behind: it must again find the working
    // folder open and no fatal error set.
    for (int pass = 0; pass < 2; ++pass) {
        PaintStaticOverlay(form.get());
        EXPECT_EQ(FatalError, 0);
        EXPECT_EQ(OpenDataFolder, 1) << "the working folder is open again";
    }
    EXPECT_TRUE(fs::exists(DataBFolder / "id.db.bad")) << "folder B was tried, and its file set aside as the library does";
    // Closed while the temporary folder still exists, since that folder goes when the test ends
    // and the open files lie in it.
    CloseUserDatabase();
    form->ckDbx[1]->setChecked(false);
}

TEST_F(Overlays, TheGridOfAViewAcross180DegreesEnds)
{
    const GeoPoint dateLine = Geo(180.0, -16.0);
    MainMapView->SetCenter(&dateLine);
    MainMapView->SetScale(50000);
    // SetScene worked out this rectangle for the demo chart's centre, so it must be renewed after
    // the view has moved. Across the date line its west is greater than its east, and a plain loop
    // from west to east would not fit such a range.
    MainMapView->ScreenRectToGeoRect({-kWidth / 2, -kHeight / 2, kWidth / 2, kHeight / 2}, &ChartGeoRect);
    ASSERT_GT(ChartGeoRect.west, ChartGeoRect.east) << "the view crosses 180 degrees";
    QImage image = Blank();
    QPainter p(&image);
    PaintLatLonGrid(form.get(), p);
    p.end();
    // Full-height meridians: a column whose pixels are dark from top to bottom.
    int meridians = 0;
    const QRgb text = QApplication::palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
    // A column counts only if its 320 pixels from y = 20 to y = 339 all have the line colour.
    // Labels and parallels cannot fill a whole column, so what is counted is a meridian.
    for (int x = 10; x < kWidth - 10; ++x) meridians += Count(image, text, QRect(x, 20, 1, kHeight - 40)) == kHeight - 40;
    EXPECT_GE(meridians, 1);
}

// --- pictures -------------------------------------------------------------------------------------

struct PictureCase {
    const char* name;
    bool night;
};
// The name becomes the ending of the reference's file name, so each picture test has one reference
// for day and one for night.
const PictureCase kDayNight[] = {{"day", false}, {"night", true}};

TEST_F(Overlays, StaticOverlayPictures)
{
    for (const PictureCase& c : kDayNight) {
        // The scene comes first in each round: it renews the bitmaps and the colours, and the
        // places and targets below are computed from it.
        SetScene(c.night, 0.0f, 8000);
        form->cklChart->SetChecked(11, true);
        SetupImage.Params.TrackLine = 2;
        SetupImage.Params.TrackColour = 5;
        for (int i = 0; i < 12; ++i) {
            TCurrentTrackPoint& e = SetupImage.CurrentTrackRing[i];
            e.Position = Off(200 + i * 8, 170 - i * 12);
            e.Latitude = nrm2deg(e.Position.y);
            // Depths are in tenths and run from 8.0 to 24.5 along the track.
            e.Depth10 = static_cast<uint16_t>(80 + i * 15);
        }
        SetupImage.Params.CurrentTrackNext = 12;
        WaypointCount = 4;
        for (int i = 0; i < 4; ++i) WaypointTable[static_cast<size_t>(i)].Pos = Off(280 + i * 35, 130);
        ComputeRouteLegs();
        RouteId = 7;
        RouteMode = kRouteModeFollowing;
        CurrentWaypoint = 2;
        SetupImage.Params.AlarmXte = 1;
        SetupImage.Params.WaypointLane = 3;
        form->AisBtn->SetDown(true);
        TTargetRecord& t = Target(1, Off(60, 120), tkAis, 200, 8);
        t.TrailCount = 6;
        for (int k = 0; k < 6; ++k) t.TrailPos[static_cast<size_t>(k)] = Off(45 + k * 3, 200 - k * 14);
        KeptBearingLines[0] = {Off(140, 150), Off(175, 40)};
        PaintStaticOverlay(form.get());
        ExpectMatchesReference(form->OverlayBitmap, std::string("static-overlay-") + c.name);
    }
}

TEST_F(Overlays, DynamicOverlayPictures)
{
    for (const PictureCase& c : kDayNight) {
        SetScene(c.night, 0.0f, 8000);
        OwnShip(35, 9, 30);
        SetupImage.Params.VectorLength = 1;
        SetupImage.Params.VectorInMinutes = 0;
        form->AisBtn->SetDown(true);
        form->Arpa1Btn->SetDown(true);
        // Only the first character is set. The rest of the name was zeroed when the slot was
        // wiped, so the name is a terminated string of one letter.
        Target(1, Off(60, 140), tkAis, 250, 8).Name[0] = 'A';
        Target(2, Off(300, 120), tkRadar, 120, 4);
        Target(3, Off(215, 150), tkRadar, 0, 0).Status = tsLost;
        PaintStaticOverlay(form.get());
        // The same order as in use: the static overlay over the chart, then a copy of it to the
        // screen's picture, then the moving objects on that copy.
        form->ScreenBitmap = form->OverlayBitmap.copy();
        PaintDynamicOverlay(form.get(), true);
        ExpectMatchesReference(form->ScreenBitmap, std::string("dynamic-overlay-") + c.name);
    }
}

TEST_F(Overlays, TargetPictures)
{
    for (const PictureCase& c : kDayNight) {
        SetScene(c.night, 0.0f, 8000);
        OwnShip(0, 10, 0);
        SetupImage.Params.VectorLength = 1;
        SetupImage.Params.VectorInMinutes = 0;
        SetupImage.Params.AisNames = 1;
        SetupImage.Params.CpaDistance = 5;
        SetupImage.Params.CpaTime = 6;
        form->ckCpaShow->setChecked(true);
        TTargetRecord& ais = Target(1, Off(20, 120), tkAis, 180, 10);
        std::snprintf(ais.Name, sizeof ais.Name, "NORDLYS");
        ais.AisDynamic.Rot = 20;
        ais.TrailCount = 4;
        // No static overlay is painted in this test, and that is what normally projects the trail
        // and decides whether it shows. Both are therefore set by hand, here and in the two lines
        // that follow.
        for (int k = 0; k < 4; ++k) ais.TrailScreen[static_cast<size_t>(k)] = Screen(Off(20 - k * 2, 135 + k * 15));
        ais.TrailFirst = 0;
        ais.TrailAlways = 1;
        Target(2, Off(280, 150), tkSonar, 90, 3);
        Target(3, Off(120, 130), tkRadar, 300, 6).Status = static_cast<TTargetStatus>('Q');
        form->ScreenBitmap = form->ChartBitmap.copy();
        for (int slot : {1, 2, 3}) PaintTarget(form.get(), slot);
        ExpectMatchesReference(form->ScreenBitmap, std::string("targets-") + c.name);
    }
}

TEST_F(Overlays, GridPictures)
{
    for (const PictureCase& c : kDayNight) {
        SetScene(c.night, 0.0f, 30000);
        form->ZoomLevel = 7;
        QImage image = form->ChartBitmap.copy();
        QPainter p(&image);
        // The grid is painted directly and not through the static overlay, so the painter must be
        // given the chart's text font here.
        p.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
        PaintLatLonGrid(form.get(), p);
        p.end();
        ExpectMatchesReference(image, std::string("grid-") + c.name);
    }
}

TEST_F(Overlays, RouteLegPictures)
{
    for (const PictureCase& c : kDayNight) {
        SetScene(c.night, 30.0f, 8000);
        WaypointCount = 4;
        for (int i = 0; i < 4; ++i) WaypointTable[static_cast<size_t>(i)].Pos = Off(250 + i * 50, 110 + (i % 2) * 30);
        ComputeRouteLegs();
        // PaintRouteLeg works from the stored screen positions. They are filled here, for the
        // turned scene, because no static overlay is painted that would do it.
        for (int i = 0; i < 4; ++i) WaypointTable[static_cast<size_t>(i)].Screen = Screen(WaypointTable[static_cast<size_t>(i)].Pos);
        RouteId = 7;
        RouteMode = kRouteModeFollowing;
        CurrentWaypoint = 2;
        SetupImage.Params.AlarmXte = 1;
        SetupImage.Params.WaypointLane = 4;
        SetupImage.Params.WheelOver = 5;
        SetupImage.Params.RouteLegs = 1;
        QImage image = form->ChartBitmap.copy();
        QPainter p(&image);
        // Only leg 1, which arrives at the current waypoint 2, gets its lane lines.
        for (int i = 0; i < 3; ++i) PaintRouteLeg(form.get(), p, i, i == CurrentWaypoint - 1);
        p.end();
        ExpectMatchesReference(image, std::string("route-legs-turned-") + c.name);
    }
}

}  // namespace
