/*
 * Paints the two route panel pictures straight onto the caller's painter and keeps no state
 * between calls. Each function first fills its area with the button colour, which covers the
 * previous picture, and then draws on top. The arrow takes the palette's text colour, while the
 * bar takes its colour from the program's object colour table.
 */
#include "userdata/ui/RoutePanelPaint.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include "core/StartupState.h"

namespace {

// An object colour (numbers 1..7) from its Windows value, red in the low byte.
QColor ObjectColour(int number)
{
    // Numbers count from 1 and the table from 0; a number outside 1..7 takes the nearest end
    // instead of reading past the table.
    const uint32_t v = ObjectColourTable[std::clamp(number, 1, 7) - 1];
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

constexpr int kRed = 1;
constexpr int kGreen = 3;

}  // namespace

void PaintCrs(QPainter& painter, double courseDeviationDeg, const QPalette& palette)
{
    // Vertices in polar form around the centre: tip, right shoulder, right tail, left tail, left shoulder.
    struct Polar {
        double r;
        double angle;
    };
    static constexpr std::array<Polar, 5> kArrow{{{20.0, -1.5708},
                                                  {13.0, -0.98279},
                                                  {20.6155, 1.19029},
                                                  {20.6155, 1.95130},
                                                  {13.0, -2.15880}}};
    constexpr int kCentre = kSteeringPictureSize / 2;
    painter.fillRect(QRect(0, 0, kSteeringPictureSize, kSteeringPictureSize), palette.color(QPalette::Button));
    // A deviation that is not finite draws the arrow pointing straight up.
    const double turn = std::isfinite(courseDeviationDeg) ? courseDeviationDeg * 3.14159265358979323846 / 180.0 : 0.0;
    QPolygon arrow;
    for (const Polar& v : kArrow) {
        // Screen y grows downwards, so angle -90 degrees is up and adding a positive turn rotates
        // clockwise.
        arrow << QPoint(kCentre + static_cast<int>(v.r * std::cos(v.angle + turn)),
                        kCentre + static_cast<int>(v.r * std::sin(v.angle + turn)));
    }
    const QColor text = palette.color(QPalette::WindowText);
    painter.save();
    painter.setPen(text);
    painter.setBrush(text);
    painter.drawPolygon(arrow);
    painter.restore();
}

void paintXTE(QPainter& painter, QSize size, double crossTrackErrorNm, int32_t laneHundredthsNm,
              const QPalette& palette)
{
    painter.fillRect(QRect(QPoint(0, 0), size), palette.color(QPalette::Button));
    const int h = size.width() / 2;
    double w = h;
    if (laneHundredthsNm != 0) {
        // For a box 200 wide, h is 100; 0.05 Nm off in a lane of 10 hundredths gives 50, a bar
        // from x 50 to 100. With -0.05 Nm it runs from 100 to 150.
        w = h * crossTrackErrorNm * 100.0 / laneHundredthsNm;
        if (!std::isfinite(w)) w = 0.0;
        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined.
        w = std::clamp(std::trunc(w), -static_cast<double>(h), static_cast<double>(h));
    }
    const int bar = static_cast<int>(w);
    const int left = std::min(h, h - bar);
    const int right = std::max(h, h - bar);
    if (right > left) {
        painter.fillRect(QRect(left, 0, right - left, size.height()),
                         ObjectColour(crossTrackErrorNm > 0.0 ? kRed : kGreen));
    }
}
