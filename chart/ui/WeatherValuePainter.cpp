// The weather value beside its point on the chart: the layer's value as text with a small drawing
// (an arrow for wind, waves and current, a bar for temperature, rain and pressure), at the pointer
// while the next chart click sets the point, else at the diagram point under its mark.
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "chart/ClickState.h"
#include "chart/WeatherPoint.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "chart/ui/WeatherDlg.h"
#include "core/NavHelpers.h"
#include "core/ui/Unit1.h"
#include "platform/os/TextCodec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZeroCelsius = 273.1;
constexpr double kNormalPressure = 101300.0;  // Pa, the pressure bar's base line
constexpr double kKnotsPerMs = 1.9439;
constexpr int kMarkSymbol = 29;  // the diagram point's mark in the symbol strip
constexpr int kMarkStrip = 6;

std::string Format(const char* format, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Extend(int left, int top, int right, int bottom) { ExtendDirtyRect(left, top, right, bottom); }

// An arrow through the point along a vector (east and north components) of `pixelsPerUnit` a
// unit, at least 8 pixels; the head at the end the vector points to. Returns the box it covers.
QRect Arrow(QPainter& canvas, ScreenPoint at, double east, double north, double pixelsPerUnit, const QColor& colour,
            float chartRotation)
{
    if (!std::isfinite(east) || !std::isfinite(north)) return {};
    const double length = std::max(8.0, std::min(std::hypot(east, north) * pixelsPerUnit, 2000.0));
    // Screen direction, clockwise from up; the chart turns by its rotation.
    const double a = std::atan2(east, north) - chartRotation * kPi / 180.0;
    const double dx = std::sin(a) * length, dy = -std::cos(a) * length;
    const QPointF tip(at.x + dx, at.y + dy), tail(at.x - dx, at.y - dy);
    canvas.setPen(OverlayPen(colour, 2));
    canvas.drawLine(tail, tip);
    // The head's strokes open a radian each side; a third of the arrow long, so that a long
    // arrow keeps a head of an arrow's size.
    const double head = std::clamp(length / 3.0, 5.0, 12.0);
    QPointF ends[2];
    for (int side = 0; side < 2; ++side) {
        const double back = a + kPi + (side == 0 ? 1.0 : -1.0);
        ends[side] = QPointF(tip.x() + std::sin(back) * head, tip.y() - std::cos(back) * head);
        canvas.drawLine(tip, ends[side]);
    }
    if (length > 10) {
        canvas.setPen(OverlayPen(colour, 1));
        canvas.setBrush(colour);
        canvas.drawEllipse(QPointF(at.x, at.y), 2.0, 2.0);
        canvas.setBrush(Qt::NoBrush);
    }
    double left = std::min(tip.x(), tail.x()), right = std::max(tip.x(), tail.x());
    double top = std::min(tip.y(), tail.y()), bottom = std::max(tip.y(), tail.y());
    for (const QPointF& e : ends) {
        left = std::min(left, e.x());
        right = std::max(right, e.x());
        top = std::min(top, e.y());
        bottom = std::max(bottom, e.y());
    }
    const QRect box(QPoint(static_cast<int>(left) - 3, static_cast<int>(top) - 3),
                    QPoint(static_cast<int>(right) + 3, static_cast<int>(bottom) + 3));
    Extend(box.left(), box.top(), box.right(), box.bottom());
    return box;
}

// A bar `height` pixels up from the point (down when negative), 6 pixels wide.
void Bar(QPainter& canvas, ScreenPoint at, double height, const QColor& fill)
{
    if (!std::isfinite(height)) return;
    const int h = static_cast<int>(std::clamp(height, -2000.0, 2000.0));
    const QRect bar = QRect(QPoint(at.x - 3, at.y - h), QPoint(at.x + 3, at.y)).normalized();
    canvas.setPen(OverlayPen(Qt::black, 1));
    canvas.setBrush(fill);
    canvas.drawRect(bar);
    canvas.setBrush(Qt::NoBrush);
    Extend(bar.left() - 1, bar.top() - 1, bar.right() + 2, bar.bottom() + 2);
}

}  // namespace

void PaintWeatherValue(TForm1* form, QPainter& screen)
{
    // Only while the dialog shows: a closed dialog keeps its layer chosen for the next opening.
    if (form == nullptr || WeatherDlg == nullptr || !WeatherDlg->isVisible()) return;
    const int layer = WeatherDlg->SelectedLayer;
    if (layer < 0 || layer > 5) return;

    ScreenPoint at = CursorScreenPoint;
    if (!form->WeatherPickToggle) {
        if (!GeoToChart(form, WeatherDiagramPoint, &at)) return;
        PaintSymbolCell(form, screen, kMarkSymbol, kMarkStrip, at.x, at.y);
    }

    const TWeatherPointValues& v = WeatherPointValues;
    const float rotation = form->ChartRotation;
    std::string text;
    QRect arrow;  // what an arrow covers
    switch (layer) {
    case 0:
        if (!v.WindValid) {
            text = "?? m/s";
            break;
        }
        text = Format("%.1f m/s", std::hypot(v.WindU, v.WindV));
        arrow = Arrow(screen, at, v.WindU, v.WindV, 2.0, ColourOf(ObjectColour(1)), rotation);
        break;
    case 1:
        if (!v.TemperatureValid) {
            text = "?? \xB0" "C";
            break;
        }
        text = Format("%.1f \xB0" "C", v.Temperature - kZeroCelsius);
        Bar(screen, at, (v.Temperature - kZeroCelsius) * 1.5,
            ColourOf(ObjectColour(v.Temperature < kZeroCelsius ? 2 : 1)));
        break;
    case 2:
        if (!v.PrecipitationValid) {
            text = "?? mm";
            break;
        }
        text = Format("%.2f mm", v.Precipitation);
        Bar(screen, at, v.Precipitation * 3.0, ColourOf(ObjectColour(3)));
        break;
    case 3:
        if (!v.PressureValid) {
            text = "?? hPa";
            break;
        }
        text = Format("%.0f hPa", v.Pressure / 100000.0 * 1000.0);
        Bar(screen, at, (v.Pressure - kNormalPressure) * 0.01, ColourOf(ObjectColour(6)));
        break;
    case 4: {
        if (!v.WaveValid) {
            text = "?? m.";
            break;
        }
        text = Format("%.1f m.", v.WaveHeight);
        // The direction is where the waves come from; the arrow points where they run.
        const double towards = (v.WaveDirection + 180.0) * kPi / 180.0;
        arrow = Arrow(screen, at, std::sin(towards) * v.WaveHeight, std::cos(towards) * v.WaveHeight, 6.0,
                      ColourOf(ObjectColour(2)), rotation);
        break;
    }
    default:
        if (!v.CurrentValid) {
            text = "?? kn.";
            break;
        }
        text = Format("%.2f kn.", std::hypot(v.CurrentU, v.CurrentV) * kKnotsPerMs);
        arrow = Arrow(screen, at, v.CurrentU, v.CurrentV, 50.0, ColourOf(ObjectColour(3)), rotation);
        break;
    }
    // The text goes right of the point; below a mostly level arrow, whose head it would hide.
    int x = at.x + 10, y = at.y - 6;
    if (arrow.width() > arrow.height()) {
        x = at.x - QFontMetrics(screen.font()).horizontalAdvance(QString::fromStdString(Cp1252ToUtf8(text))) / 2 - 4;
        y = arrow.bottom() + 2;
    }
    const int width = PaintTextBox(form, screen, x, text, RefOf(WindowColour()), y);
    Extend(std::min(at.x - 100, x - 4), at.y - 100, std::max(at.x + 100, x + width + 12),
           std::max(at.y + 100, y + LastTextBoxHeight + 4));
}

int WeatherPointerLayer()
{
    if (WeatherDlg == nullptr || !WeatherDlg->isVisible()) return -1;
    const int layer = WeatherDlg->SelectedLayer;
    const TWeatherPointValues& v = WeatherPointValues;
    const bool arrowLayer = layer == 0 || layer == 4 || layer == 5;
    const bool arrowDrawn = (layer == 0 && v.WindValid) || (layer == 4 && v.WaveValid) || (layer == 5 && v.CurrentValid);
    return arrowLayer && !arrowDrawn ? -1 : layer;
}
