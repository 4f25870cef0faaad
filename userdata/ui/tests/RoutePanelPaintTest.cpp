#include "userdata/ui/RoutePanelPaint.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "core/StartupState.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "route-panel-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const QColor kFace(200, 200, 200);
const QColor kText(10, 20, 30);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0);

QPalette PanelPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Button, kFace);
    palette.setColor(QPalette::WindowText, kText);
    return palette;
}

QImage Steering(double deviation)
{
    App();
    QImage image(kSteeringPictureSize, kSteeringPictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintCrs(painter, deviation, PanelPalette());
    return image;
}

// The arrow points up along the course to steer and turns clockwise with the ship's deviation.
TEST(SteeringPicture, ArrowTurnsWithTheCourseDeviation)
{
    const struct {
        double deviation;
        QPoint nearTip;     // inside the arrow near its tip
        QPoint beyondTail;  // just past its flat tail
    } cases[] = {{0.0, {22, 5}, {22, 43}}, {90.0, {39, 22}, {1, 22}}, {-90.0, {5, 22}, {43, 22}},
                 {180.0, {22, 39}, {22, 1}}};
    for (const auto& c : cases) {
        const QImage image = Steering(c.deviation);
        EXPECT_EQ(QColor(image.pixel(c.nearTip)), kText) << c.deviation;
        EXPECT_EQ(QColor(image.pixel(c.beyondTail)), kFace) << c.deviation;
        EXPECT_EQ(QColor(image.pixel(22, 22)), kText) << c.deviation;
        EXPECT_EQ(QColor(image.pixel(0, 0)), kFace) << c.deviation;
        EXPECT_EQ(QColor(image.pixel(44, 44)), kFace) << c.deviation;
    }
}

TEST(SteeringPicture, UnknownDeviationDrawsTheArrowUp)
{
    EXPECT_EQ(Steering(std::nan("")), Steering(0.0));
}

// Where the bar starts and ends in a 100 x 8 box, and its colour.
TEST(CrossTrackBar, GrowsFromTheMiddleByTheShareOfTheLane)
{
    App();
    ObjectColourTable[0] = 0x0000FF;  // red, red in the low byte
    ObjectColourTable[2] = 0x00C000;  // green
    const struct {
        double xte;
        int lane;
        int left, right;  // the filled columns [left, right)
        QColor colour;
    } cases[] = {
        {0.1, 20, 25, 50, kRed},      // to port: a quarter box to the left
        {-0.1, 20, 50, 75, kGreen},   // to starboard: to the right
        {0.5, 20, 0, 50, kRed},       // beyond the lane: the full half
        {-9.0, 20, 50, 100, kGreen},  // far beyond: still the half box
        {0.3, 0, 0, 50, kRed},        // no lane: half the box
        {0.0, 0, 0, 50, kGreen},
        {0.0, 20, 50, 50, kGreen},    // on the leg: no bar
        {1e300, 1, 0, 50, kRed},
    };
    for (const auto& c : cases) {
        QImage image(100, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintXTE(painter, image.size(), c.xte, c.lane, PanelPalette());
        }
        for (int x = 0; x < 100; ++x) {
            const QColor expected = (x >= c.left && x < c.right) ? c.colour : kFace;
            ASSERT_EQ(QColor(image.pixel(x, 0)), expected) << c.xte << " lane " << c.lane << " x " << x;
            ASSERT_EQ(QColor(image.pixel(x, 7)), expected) << c.xte << " lane " << c.lane << " x " << x;
        }
    }
}

}  // namespace
