// Stored objects drawn by the walker onto an image, and the pick from "Select by name/id".
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>

#include "userdata/DataTab.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"
#include "userdata/ui/DbObj.h"
#include "userdata/ui/ObjectCanvasQt.h"

using namespace userdb_test;

namespace {

// Qt keeps references to argc and argv for as long as the application lives, so they are static
// here. The application is built on the first call and never deleted. It has to exist before a
// test constructs a widget such as TDbObj.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "object-drawing-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The map position of the image's top left corner, and the scale shared by ToScreen and AtPixel.
constexpr int32_t kWest = 100000000, kNorth = 700000000, kUnitsPerPixel = 2000;
const QColor kBackground(250, 250, 250);

// Map y grows northwards and screen y downwards, hence the swapped subtraction. Widening to 64
// bits keeps the difference from overflowing for points far from the corner.
bool ToScreen(GeoPoint p, ScreenPoint* s)
{
    *s = {static_cast<int32_t>((int64_t{p.x} - kWest) / kUnitsPerPixel), static_cast<int32_t>((int64_t{kNorth} - p.y) / kUnitsPerPixel)};
    return true;
}

// The inverse of ToScreen, taking x, y but returning latitude first. It aims at the middle of the
// pixel, so a small rounding in record units does not move the point to a neighbour: px 100 gives
// 100201000, and 201000 / 2000 cuts back to 100.
std::pair<int32_t, int32_t> AtPixel(int px, int py)
{
    return {MapToRecordUnits(kNorth - py * kUnitsPerPixel - kUnitsPerPixel / 2),
            MapToRecordUnits(kWest + px * kUnitsPerPixel + kUnitsPerPixel / 2)};
}

class ObjectDrawing : public UserDbFolder {
protected:
    void SetUp() override
    {
        App();
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        // Red is in the low byte: 0x0000FF is red and 0xFF0000 blue. The pixel checks below rely
        // on these values.
        const uint32_t colours[7] = {0x0000FF, 0xFF0000, 0x00C000, 0x00F0FF, 0xFF00FF, 0x000000, 0x00B0FF};
        std::copy(std::begin(colours), std::end(colours), ObjectColourTable);
        SetupImage.Params.ShowLines = 1;
        SetupImage.Params.ShowSymbols = 1;
        SetupImage.Params.ObjectColourMask = 0xFF;
        ObjectTimeWindow = {0, INT32_MAX, INT32_MAX};
        image = QImage(400, 300, QImage::Format_RGB32);
        image.fill(kBackground);
    }

    // Needs at least one pixel, as the first one also gives the record its own position. Points
    // are numbered from 1, and an area differs from a line only by the mark in the last word of
    // each point.
    void StoreLine(int32_t id, std::vector<std::pair<int, int>> pixels, uint16_t colour, bool area, const char* name = "")
    {
        const auto [lat, lon] = AtPixel(pixels[0].first, pixels[0].second);
        TObjectIdRecord r = MakeObject(otLine, id, lat, lon, colour, name);
        r.PointCount = static_cast<uint16_t>(pixels.size());
        // The list shows this value in tenths, as "(0.5)".
        r.Value = 5;
        // A failed ASSERT leaves only this helper, so the points are skipped but the calling test
        // goes on.
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        uint16_t s = 1;
        for (const auto& [x, y] : pixels) {
            const auto [plat, plon] = AtPixel(x, y);
            AddPoint(id, s++, plat, plon, {0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint16_t>(area ? kAreaMark : 0)});
        }
    }

    // The painter is local, so drawing has ended by the time a test reads the image.
    void Walk(int code, const QImage& symbols = QImage())
    {
        QPainter painter(&image);
        TQtObjectCanvas canvas(painter, ToScreen, symbols, 5, 1.0f);
        TObjectWalkView view;
        view.viewRect = {0, 0, image.width(), image.height()};
        view.geoToScreen = ToScreen;
        view.zoomLevel = 16;  // no labels: the pixels are the objects'
        view.canvas = &canvas;
        ForEachObject(code, view);
    }

    QImage image;
};

}  // namespace

TEST_F(ObjectDrawing, AStoredLineComesBackAfterARestartAndIsDrawnAlongItsPoints)
{
    StoreLine(10001, {{20, 50}, {200, 50}, {200, 150}}, ocBlue, false);
    CloseUserDatabase();
    ASSERT_TRUE(OpenUserDatabase(1));
    Walk(103);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(200, 100), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(100, 100), kBackground);
}

TEST_F(ObjectDrawing, AnAreaIsHatchedAndAWatchZoneDrawnWideInRed)
{
    StoreLine(10001, {{20, 20}, {120, 20}, {120, 120}, {20, 120}}, ocGreen, true);
    StoreLine(10002, {{200, 150}, {350, 150}}, ocWatchZone, false);
    Walk(103);
    // The 80 x 80 sample stays 10 pixels inside the outline. Of its 6400 pixels, an outline alone
    // would leave none hatched and a solid fill none clear.
    int hatched = 0, clear = 0;
    for (int y = 30; y < 110; ++y)
        for (int x = 30; x < 110; ++x) (image.pixelColor(x, y) == kBackground ? clear : hatched) += 1;
    EXPECT_GT(hatched, 200) << "hatching inside";
    EXPECT_GT(clear, 2000) << "not filled solid";
    for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(image.pixelColor(275, 150 + dy), QColor(255, 0, 0)) << dy;
}

TEST_F(ObjectDrawing, ASymbolLeavesEveryPixelOutsideItsMaskAsItWas)
{
    // A strip of one symbol: a 4-pixel plus in the mask row, its cell in colour 5 all magenta.
    QImage strip(17, 17 * 8, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (int i = 0; i < 16; ++i) {
        strip.setPixelColor(i, 8, Qt::black);
        strip.setPixelColor(8, i, Qt::black);
    }
    // Cells are 17 pixels apart, so colour 5 starts at row 85.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) strip.setPixelColor(x, 5 * 17 + y, QColor(255, 0, 255));
    const auto [lat, lon] = AtPixel(100, 100);
    TObjectIdRecord s = MakeObject(otSymbol, 20001, lat, lon, ocMagenta);
    s.PointCount = 0;  // symbol 0
    ASSERT_EQ(AddObjectRecord(s), kIsamOk);
    Walk(105, strip);
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 0, 255));
    EXPECT_EQ(image.pixelColor(95, 100), QColor(255, 0, 255));
    // With cell pixel (8, 8) on (100, 100), this is cell pixel (3, 3) and the next (12, 5), both
    // off the plus.
    EXPECT_EQ(image.pixelColor(95, 95), kBackground);
    EXPECT_EQ(image.pixelColor(104, 97), kBackground);
}

TEST_F(ObjectDrawing, ThePickFromTheListIsTheObjectOfTheLineWhateverItsText)
{
    // A name that holds "id:" and a "(" would mislead a reading of the id from the shown text.
    StoreLine(10001, {{10, 10}, {20, 10}}, ocRed, false, "Lid:3 (wreck)");
    StoreLine(10002, {{10, 20}, {20, 20}}, ocRed, false, "Cable");
    // Asks the walk to collect lines for the list; it answers by changing the value to 103.
    ListObjectType = otLine;
    Walk(103);
    ASSERT_EQ(ListObjectType, 103);

    TDbObj form;
    form.FillList();
    ASSERT_EQ(form.lbListObj->count(), 2);
    EXPECT_EQ(form.lbListObj->itemText(0), "Cable  (0.5) id:10002");
    form.lbListObj->setCurrentIndex(1);
    form.OKClick(&form);
    EXPECT_EQ(LineId, 10001);
    EXPECT_EQ(ListObjectType, 0);
    EXPECT_EQ(form.lbListObj->count(), 0);
}

TEST_F(ObjectDrawing, RetourPicksTheRouteReversed)
{
    TObjectIdRecord r = MakeObject(otRoute, 4, 100, 100, ocBlue, "Fjord");
    ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    AddPoint(4, 1, 100, 100);
    AddPoint(4, 2, 200, 200);
    ListObjectType = otRoute;
    Walk(102);
    TDbObj form;
    form.FillList();
    // The left arrow key stands for Retour. The pick only leaves a load request, which stays at 1
    // because no main window timer runs here.
    form.lbListObjKeyDown(Qt::Key_Left);
    EXPECT_EQ(RouteId, 4);
    EXPECT_EQ(RouteDirection, 0);
    EXPECT_EQ(RouteName, "Fjord(<--)");
    EXPECT_EQ(RouteLoadRequest, 1);
}
