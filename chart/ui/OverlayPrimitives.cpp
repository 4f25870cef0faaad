// The small drawing functions every overlay painter uses, and the view and colour helpers.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "chart/RedrawState.h"
#include "chart/ui/OverlayPainters.h"
#include "chart/ui/OverlaySupport.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Unit1.h"
#include "platform/os/TextCodec.h"

TOverlayHooks OverlayHooks;

bool GeoToChart(const TForm1* form, GeoPoint point, ScreenPoint* screen)
{
    if (form == nullptr || MainMapView == nullptr) return false;
    return MainMapView->GeoToScreen(form->ChartRect, point, screen) == 1;
}

std::optional<ScreenPoint> GeoToChart(const TForm1* form, GeoPoint point)
{
    ScreenPoint s;
    if (!GeoToChart(form, point, &s)) return std::nullopt;
    return s;
}

double CurrentPixelsPerNm(const TForm1* form)
{
    // The value of the last render, when there was one; measured here otherwise.
    return PixelsPerNm > 0 ? PixelsPerNm : ChartPixelsPerNm(form);
}

double ChartPixelsPerNm(const TForm1* form)
{
    if (form == nullptr || MainMapView == nullptr) return 0.0;
    const int32_t w = form->ChartRect.right - form->ChartRect.left;
    const int32_t h = form->ChartRect.bottom - form->ChartRect.top;
    GeoPoint centre, north;
    if (MainMapView->ScreenToGeo(form->ChartRect, {w >> 1, h >> 1}, &centre) != 1) return 0.0;
    DirPosComputation(&centre, &north, 0.0, 1.0, 0);
    ScreenPoint a, b;
    if (!GeoToChart(form, centre, &a) || !GeoToChart(form, north, &b)) return 0.0;
    return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
}

double OverlayPixelsPerNm = 0.0;

uint32_t RefOf(const QColor& c) { return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16; }

QColor ColourOf(uint32_t c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF)); }

uint32_t ObjectColour(int number)
{
    return number >= 1 && number <= 7 ? ObjectColourTable[number - 1] : 0;
}

QColor WindowTextColour() { return QApplication::palette().color(QPalette::WindowText); }
QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }
QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }

QPen OverlayPen(const QColor& colour, int width, Qt::PenStyle style)
{
    QPen pen(colour, std::max(width, 1), style, Qt::SquareCap, Qt::MiterJoin);
    if (width <= 1) pen.setWidth(0);  // a cosmetic one-pixel line, as thin as the chart's own
    return pen;
}

// --- fonts and texts --------------------------------------------------------------------------

QFont ChartTextFont(int chartFontSize)
{
    // The same face on every machine, so that pictures of the chart do not change with the desktop.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(chartFontSize < 4 ? chartFontSize + 5 : chartFontSize + 3);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void PaintLine(TForm1*, QPainter& canvas, uint32_t colour, int x1, int y1, int x2, int y2, int width)
{
    if (x1 == x2 && y1 == y2) return;
    canvas.setPen(OverlayPen(ColourOf(colour), width));
    canvas.drawLine(x2, y2, x1, y1);
}

int PaintTextBox(TForm1*, QPainter& canvas, int x, std::string_view text, uint32_t fill, int y)
{
    const QString t = QString::fromStdString(Cp1252ToUtf8(text));
    const QFontMetrics metrics(canvas.font());
    const int w = metrics.horizontalAdvance(t), h = metrics.height();
    canvas.setPen(OverlayPen(WindowTextColour(), 1));
    canvas.setBrush(ColourOf(fill));
    canvas.drawRoundedRect(QRect(x, y, w + 3, h - 1), 3, 2);
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(ChartTextFont(SetupImage.Params.ChartResolution));
    // Black text, unless the box is dark (the night palettes fill it near black): then the
    // palette's text colour, so that the label stays readable.
    canvas.setPen(ColourOf(fill).lightness() < 96 ? WindowTextColour() : QColor(Qt::black));
    canvas.drawText(QRect(x + 2, y, w + 40, h + 20), Qt::AlignLeft | Qt::AlignTop, t);
    return w;
}

void PaintSymbolCell(TForm1* form, QPainter& canvas, int symbol, int colour, int x, int y)
{
    if (form == nullptr || symbol < 0 || colour < 1) return;
    const QImage& strip = form->SymbolsBitmap;
    constexpr int kPitch = 17, kCell = 16;
    const int left = symbol * kPitch, top = colour * kPitch;
    if (left + kCell > strip.width() || top + kCell > strip.height()) return;
    // The mask cell (black shape on white) picks the pixels that take the colour cell; the others
    // keep what lies under them.
    QImage cell(kCell, kCell, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    for (int v = 0; v < kCell; ++v)
        for (int u = 0; u < kCell; ++u)
            if (qGray(strip.pixel(left + u, v)) < 128) cell.setPixel(u, v, strip.pixel(left + u, top + v) | 0xFF000000u);
    canvas.drawImage(x - 8, y - 8, cell);
}

void PaintDepthLabel(TForm1*, QPainter& canvas, float depthMetres, int x, int y)
{
    const double v = static_cast<double>(depthMetres) * SetupImage.Params.DepthFactor;
    canvas.drawRect(x - 2, y - 2, 3, 3);
    if (std::abs(x - LastDepthLabelPoint.x) <= 50 && std::abs(y - LastDepthLabelPoint.y) <= 50) return;
    LastDepthLabelPoint = {x, y};
    const std::string text = DepthLabelText(v);
    if (text.empty()) return;
    const QPen pen = canvas.pen();
    canvas.setPen(Qt::black);
    canvas.drawText(QRect(x + 2, y + 1, 200, 60), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    canvas.setPen(pen);
}

void PaintObjectSegment(TForm1* form, QPainter& canvas, GeoPoint p1, int colour, int style, GeoPoint p2)
{
    ScreenPoint s1, s2;
    if (!GeoToChart(form, p1, &s1) || !GeoToChart(form, p2, &s2) || s1 == s2) return;
    const QColor c = ColourOf(ObjectColour(colour));
    canvas.setPen(OverlayPen(c, 1));
    canvas.setBrush(QBrush(c, style == 9 ? Qt::DiagCrossPattern : Qt::BDiagPattern));
    if (style == 6 || style == 9) {
        const auto r = static_cast<int>(std::hypot(static_cast<double>(s2.x - s1.x), static_cast<double>(s2.y - s1.y)));
        canvas.drawEllipse(QPoint(s1.x, s1.y), r, r);
    } else if (style == 7) {
        const int w = form->ChartRect.right - form->ChartRect.left, h = form->ChartRect.bottom - form->ChartRect.top;
        const bool beyond = (s1.x < 0 && s2.x < 0) || (s1.y < 0 && s2.y < 0) || (s1.x > w && s2.x > w) || (s1.y > h && s2.y > h);
        if (!beyond) {
            auto clamp = [w, h](ScreenPoint& s) {
                s.x = std::max(std::min(s.x, w), -1);
                s.y = std::max(std::min(s.y, h), -1);
            };
            clamp(s1);
            clamp(s2);
            if (form->DispMode != nullptr && form->DispMode->currentIndex() != 0) {
                // A turned chart: the corners come from the map. The polygon is the preview's own;
                // the edited line's points stay as they are.
                ScreenPoint c2, c4;
                GeoToChart(form, {p2.x, p1.y}, &c2);
                GeoToChart(form, {p1.x, p2.y}, &c4);
                const QPoint corners[5] = {Qp(s1), Qp(c2), Qp(s2), Qp(c4), Qp(s1)};
                canvas.drawPolygon(corners, 5);
            } else {
                canvas.drawRect(QRect(QPoint(std::min(s1.x, s2.x), std::min(s1.y, s2.y)),
                                      QPoint(std::max(s1.x, s2.x) - 1, std::max(s1.y, s2.y) - 1)));
            }
        }
    }
    canvas.drawRect(s2.x - 2, s2.y - 2, 3, 3);
    canvas.setBrush(Qt::NoBrush);
}
