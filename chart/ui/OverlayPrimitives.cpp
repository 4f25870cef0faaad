// The small drawing functions every overlay painter uses, and the view and colour helpers.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QVarLengthArray>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    GeoPoint centre, north;
    if (MainMapView->ScreenToGeo(form->ChartRect, ViewCentre(form->ChartRect), &centre) != 1) return 0.0;
    DirPosComputation(&centre, &north, 0.0, 1.0, 0);
    ScreenPoint a, b;
    if (!GeoToChart(form, centre, &a) || !GeoToChart(form, north, &b)) return 0.0;
    return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
}

double OverlayPixelsPerNm = 0.0;
int LastTextBoxHeight = 0;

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

namespace {

// Clips a line to the box 0..w-1 x 0..h-1 (Liang-Barsky); false when nothing is left.
bool ClipLine(double& x1, double& y1, double& x2, double& y2, int w, int h)
{
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1, w - 1 - x1, y1, h - 1 - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ax = x1 + t0 * dx, ay = y1 + t0 * dy, bx = x1 + t1 * dx, by = y1 + t1 * dy;
    x1 = ax, y1 = ay, x2 = bx, y2 = by;
    return true;
}

// One-pixel solid lines written straight into a 32-bit picture: the painter's own line drawing
// costs several times more per line, and a redraw draws hundreds of thousands of short lines.
class TLineRaster {
public:
    TLineRaster(QImage& image, QRgb colour)
        : bits_(reinterpret_cast<QRgb*>(image.bits())), stride_(image.bytesPerLine() / 4), w_(image.width()), h_(image.height()),
          colour_(colour)
    {
    }

    void Line(int x, int y, int x2, int y2, bool dotted = false) const
    {
        if (Outside(x, y) || Outside(x2, y2)) {
            double fx1 = x, fy1 = y, fx2 = x2, fy2 = y2;
            if (!ClipLine(fx1, fy1, fx2, fy2, w_, h_)) return;
            x = static_cast<int>(fx1 + 0.5), y = static_cast<int>(fy1 + 0.5);
            x2 = static_cast<int>(fx2 + 0.5), y2 = static_cast<int>(fy2 + 0.5);
        }
        if (dotted) Steps<1, true>(x, y, x2, y2, 0);
        else Steps<1, false>(x, y, x2, y2, 0);
    }

    // A line `width` pixels wide as one-pixel lines side by side across its minor axis.
    void WideLine(int x, int y, int x2, int y2, int width) const
    {
        if (width <= 1) {
            Line(x, y, x2, y2);
            return;
        }
        const bool shallow = std::abs(x2 - x) >= std::abs(y2 - y);
        const int first = -(width - 1) / 2, last = first + width - 1;
        const int ax = shallow ? 0 : 1, ay = shallow ? 1 : 0;
        // When every stroke lies inside, the strokes are one line's steps translated: the pixels
        // across are written at each step, in one pass over the picture.
        if (!Outside(x + ax * first, y + ay * first) && !Outside(x + ax * last, y + ay * last) && !Outside(x2 + ax * first, y2 + ay * first) &&
            !Outside(x2 + ax * last, y2 + ay * last)) {
            const int sx = x + ax * first, sy = y + ay * first, ex = x2 + ax * first, ey = y2 + ay * first;
            const qsizetype across = shallow ? stride_ : 1;
            switch (width) {
            case 2: Steps<2, false>(sx, sy, ex, ey, across); return;
            case 3: Steps<3, false>(sx, sy, ex, ey, across); return;
            case 4: Steps<4, false>(sx, sy, ex, ey, across); return;
            default: break;
            }
        }
        for (int k = first; k <= last; ++k) Line(x + ax * k, y + ay * k, x2 + ax * k, y2 + ay * k);
    }

    // True when every stroke of a line `width` wide between points of the box lies inside.
    bool HoldsBox(int left, int top, int right, int bottom, int width) const
    {
        const int first = -(width - 1) / 2, last = first + width - 1;
        return left + first >= 0 && top + first >= 0 && right + last < w_ && bottom + last < h_;
    }

    // A wide line whose strokes are known to lie inside.
    template <int Width>
    void InsideWideLine(int x, int y, int x2, int y2) const
    {
        constexpr int first = -(Width - 1) / 2;
        if (std::abs(x2 - x) >= std::abs(y2 - y)) Steps<Width, false>(x, y + first, x2, y2 + first, stride_);
        else Steps<Width, false>(x + first, y, x2 + first, y2, 1);
    }

private:
    bool Outside(int px, int py) const
    {
        return static_cast<unsigned>(px) >= static_cast<unsigned>(w_) || static_cast<unsigned>(py) >= static_cast<unsigned>(h_);
    }

    // The steps of a line whose pixels all lie inside, `Across` pixels written at each, `across`
    // apart; a dotted line sets every third pixel.
    template <int Across, bool Dotted>
    void Steps(int x, int y, int x2, int y2, qsizetype across) const
    {
        const int dx = std::abs(x2 - x), dy = std::abs(y2 - y);
        const qsizetype sx = x < x2 ? 1 : -1, sy = y < y2 ? stride_ : -stride_;
        QRgb* p = bits_ + y * stride_ + x;
        const QRgb colour = colour_;
        // One pixel per step along the major axis, the minor axis stepping when its error runs out.
        const int major = std::max(dx, dy), minor = std::min(dx, dy);
        const qsizetype stepMajor = dx >= dy ? sx : sy, stepMinor = dx >= dy ? sy : sx;
        int err = major / 2;
        for (int n = 0, phase = 0;; ++n) {
            if (!Dotted || phase == 0)
                for (int k = 0; k < Across; ++k) p[k * across] = colour;
            if (Dotted && ++phase == 3) phase = 0;
            if (n == major) break;
            // The minor step is taken without a branch: the error's sign bit masks it.
            err -= minor;
            const qsizetype under = err >> 31;
            p += stepMajor + (stepMinor & under);
            err += major & static_cast<int>(under);
        }
    }

    QRgb* bits_;
    qsizetype stride_;
    int w_, h_;
    QRgb colour_;
};

// The picture a painter draws on, when lines may be written into it directly: a 32-bit image
// without transform or clipping.
QImage* DirectTarget(QPainter& canvas)
{
    if (canvas.device() == nullptr || canvas.device()->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(canvas.device());
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (!canvas.transform().isIdentity() || canvas.hasClipping() || canvas.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return image;
}

QRgb Opaque(const QColor& colour) { return colour.rgb() | 0xFF000000u; }

// The strokes of wide lines for a painter that cannot be written into directly.
void PaintWideLines(QPainter& canvas, const QColor& colour, int width, const QLine* lines, int count)
{
    QVarLengthArray<QLine, 256> strokes;
    if (width <= 1) {
        strokes.append(lines, count);
    } else {
        strokes.reserve(static_cast<qsizetype>(count) * width);
        const int first = -(width - 1) / 2;
        for (int i = 0; i < count; ++i) {
            const QLine& l = lines[i];
            const bool shallow = std::abs(l.dx()) >= std::abs(l.dy());
            for (int k = first; k < first + width; ++k) strokes.append(shallow ? l.translated(0, k) : l.translated(k, 0));
        }
    }
    canvas.setPen(OverlayPen(colour, 1));
    canvas.drawLines(strokes.constData(), static_cast<int>(strokes.size()));
}

template <typename Point, typename X, typename Y>
void WidePolyline(QPainter& canvas, const QColor& colour, int width, const Point* points, int count, X x, Y y)
{
    if (count < 2) return;
    if (QImage* image = DirectTarget(canvas)) {
        const TLineRaster raster(*image, Opaque(colour));
        int left = x(points[0]), right = left, top = y(points[0]), bottom = top;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, x(points[i]));
            right = std::max(right, x(points[i]));
            top = std::min(top, y(points[i]));
            bottom = std::max(bottom, y(points[i]));
        }
        // A trail is thousands of legs of a pixel or two: when the whole polyline lies inside,
        // its legs are drawn without a look at the picture's edges each.
        const auto legs = [&](auto line) {
            // A point repeated after a shallow leg (or any leg of a one-pixel line) adds no pixel:
            // the leg's end already covers what the repeat's own strokes would. Dense trails
            // repeat many.
            bool drawn = false, lastShallow = false;
            for (int i = 1; i < count; ++i) {
                const int x1 = x(points[i - 1]), y1 = y(points[i - 1]), x2 = x(points[i]), y2 = y(points[i]);
                if (x1 == x2 && y1 == y2 && drawn && (width <= 1 || lastShallow)) continue;
                line(x1, y1, x2, y2);
                drawn = true;
                lastShallow = std::abs(x2 - x1) >= std::abs(y2 - y1);
            }
        };
        if (width >= 1 && width <= 4 && raster.HoldsBox(left, top, right, bottom, width)) {
            switch (width) {
            case 1: legs([&raster](int a, int b, int c, int d) { raster.InsideWideLine<1>(a, b, c, d); }); break;
            case 2: legs([&raster](int a, int b, int c, int d) { raster.InsideWideLine<2>(a, b, c, d); }); break;
            case 3: legs([&raster](int a, int b, int c, int d) { raster.InsideWideLine<3>(a, b, c, d); }); break;
            default: legs([&raster](int a, int b, int c, int d) { raster.InsideWideLine<4>(a, b, c, d); }); break;
            }
            return;
        }
        legs([&raster, width](int a, int b, int c, int d) { raster.WideLine(a, b, c, d, width); });
        return;
    }
    QVarLengthArray<QLine, 256> lines;
    for (int i = 1; i < count; ++i) lines.append(QLine(x(points[i - 1]), y(points[i - 1]), x(points[i]), y(points[i])));
    PaintWideLines(canvas, colour, width, lines.constData(), static_cast<int>(lines.size()));
}

// The pixels of a small premultiplied picture that are not transparent, in one block: its width
// and height, then row by row each run of opaque or of translucent pixels as its row, start,
// length with the opaque mark, and the run's pixels. A label is laid at every fix for thousands of
// targets: one block is read, not a picture's header, its pixels and a list of runs apart.
using TPixelRuns = std::vector<uint32_t>;
constexpr uint32_t kOpaqueRun = 0x80000000u;

TPixelRuns PixelRuns(const QImage& picture)
{
    TPixelRuns packed{static_cast<uint32_t>(picture.width()), static_cast<uint32_t>(picture.height())};
    for (int row = 0; row < picture.height(); ++row) {
        const auto* px = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int i = 0; i < picture.width();) {
            if (px[i] == 0) {
                ++i;
                continue;
            }
            const bool opaque = px[i] >= 0xff000000u;
            int j = i + 1;
            while (j < picture.width() && px[j] != 0 && (px[j] >= 0xff000000u) == opaque) ++j;
            packed.insert(packed.end(), {static_cast<uint32_t>(row), static_cast<uint32_t>(i), static_cast<uint32_t>(j - i) | (opaque ? kOpaqueRun : 0)});
            packed.insert(packed.end(), px + i, px + j);
            i = j;
        }
    }
    return packed;
}

// A premultiplied picture, packed by PixelRuns, laid over a 32-bit one at (x, y), each pixel as
// the painter blends it (source over), without the painter's cost per picture: every fix lays
// thousands of labels and marks. Opaque runs are copied whole.
void BlendOver(const TPixelRuns& packed, QImage& image, int x, int y)
{
    const auto byteMul = [](uint32_t v, uint32_t a) {
        uint32_t t = (v & 0xff00ff) * a;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        v = ((v >> 8) & 0xff00ff) * a;
        v = (v + ((v >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return v | t;
    };
    if (packed.size() < 2) return;
    const int w = image.width(), h = image.height();
    const auto width = static_cast<int>(packed[0]), height = static_cast<int>(packed[1]);
    if (x >= w || y >= h || x + width <= 0 || y + height <= 0) return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (size_t at = 2; at + 3 <= packed.size();) {
        const int row = static_cast<int>(packed[at]), start = static_cast<int>(packed[at + 1]);
        const int length = static_cast<int>(packed[at + 2] & ~kOpaqueRun);
        const bool opaque = (packed[at + 2] & kOpaqueRun) != 0;
        const uint32_t* pixels = packed.data() + at + 3;
        at += 3 + static_cast<size_t>(length);
        const int ty = y + row;
        if (ty < 0 || ty >= h) continue;
        const int a = std::max(x + start, 0), b = std::min(x + start + length, w);
        if (a >= b) continue;
        const uint32_t* from = pixels + (a - x - start);
        auto* to = reinterpret_cast<QRgb*>(bits + ty * stride) + a;
        if (opaque) {
            std::memcpy(to, from, static_cast<size_t>(b - a) * sizeof(QRgb));
            continue;
        }
        for (int i = 0; i < b - a; ++i) to[i] = from[i] + byteMul(to[i], 255 - (from[i] >> 24));
    }
}

}  // namespace

void DrawWideLines(QPainter& canvas, const QColor& colour, int width, const QLine* lines, int count)
{
    if (count <= 0) return;
    if (QImage* image = DirectTarget(canvas)) {
        const TLineRaster raster(*image, Opaque(colour));
        for (int i = 0; i < count; ++i) raster.WideLine(lines[i].x1(), lines[i].y1(), lines[i].x2(), lines[i].y2(), width);
        return;
    }
    PaintWideLines(canvas, colour, width, lines, count);
}

void DrawDottedLine(QPainter& canvas, const QColor& colour, QLine line)
{
    if (QImage* image = DirectTarget(canvas)) {
        TLineRaster(*image, Opaque(colour)).Line(line.x1(), line.y1(), line.x2(), line.y2(), true);
        return;
    }
    canvas.setPen(OverlayPen(colour, 1, Qt::DotLine));
    canvas.drawLine(line);
}

void DrawDottedRing(QPainter& canvas, const QColor& colour, QPoint centre)
{
    // Every closest-approach point is the same small ring: drawn once per colour, then copied.
    struct TRing {
        QImage image;
        TPixelRuns runs;
    };
    static QHash<QRgb, TRing> rings;
    auto found = rings.constFind(colour.rgb());
    if (found == rings.constEnd()) {
        QImage ring(16, 16, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        QPainter p(&ring);
        p.setPen(OverlayPen(colour, 2, Qt::DotLine));
        p.drawEllipse(QPoint(8, 8), 5, 5);
        p.end();
        found = rings.insert(colour.rgb(), TRing{ring, PixelRuns(ring)});
    }
    QImage* image = DirectTarget(canvas);
    if (image != nullptr && image->format() != QImage::Format_ARGB32) {
        BlendOver(found->runs, *image, centre.x() - 8, centre.y() - 8);
        return;
    }
    canvas.drawImage(centre.x() - 8, centre.y() - 8, found->image);
}

void DrawWidePolyline(QPainter& canvas, const QColor& colour, int width, const QPoint* points, int count)
{
    WidePolyline(
        canvas, colour, width, points, count, [](const QPoint& p) { return p.x(); }, [](const QPoint& p) { return p.y(); });
}

void DrawWidePolyline(QPainter& canvas, const QColor& colour, int width, const ScreenPoint* points, int count)
{
    WidePolyline(
        canvas, colour, width, points, count, [](const ScreenPoint& p) { return p.x; }, [](const ScreenPoint& p) { return p.y; });
}

void DrawWidePolygon(QPainter& canvas, const QColor& colour, int width, const QPoint* points, int count)
{
    if (count < 2) return;
    QVarLengthArray<QPoint, 16> closed(points, points + count);
    closed.append(points[0]);
    DrawWidePolyline(canvas, colour, width, closed.constData(), static_cast<int>(closed.size()));
}

void CopyImage(const QImage& from, QImage& to)
{
    // A picture of the screen's size is megabytes: the target's own memory is written over when it
    // holds it alone, rather than a new picture made at every redraw.
    if (to.size() != from.size() || to.format() != from.format() || !to.isDetached() || to.bytesPerLine() != from.bytesPerLine() ||
        from.isNull()) {
        to = from.copy();
        return;
    }
    std::memcpy(to.bits(), from.constBits(), static_cast<size_t>(from.sizeInBytes()));
}

void CopyRect(const QImage& from, QImage& to, const QRect& rect)
{
    const QRect r = rect.intersected(from.rect()).intersected(to.rect());
    if (r.isEmpty()) return;
    if (from.format() != to.format() || from.depth() != 32) {
        QPainter p(&to);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), from, r);
        return;
    }
    const size_t bytes = static_cast<size_t>(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to.scanLine(y) + static_cast<size_t>(r.left()) * 4, from.constScanLine(y) + static_cast<size_t>(r.left()) * 4, bytes);
}

// --- fonts and texts --------------------------------------------------------------------------

const QFont& ChartTextFont(int chartFontSize)
{
    // The same face on every machine, so that pictures of the chart do not change with the desktop.
    static QFont fonts[32];
    static bool made[32] = {};
    const int size = chartFontSize < 4 ? chartFontSize + 5 : chartFontSize + 3;
    const int slot = std::clamp(size, 0, 31);
    if (!made[slot]) {
        fonts[slot] = QFont(QStringLiteral("DejaVu Sans"));
        fonts[slot].setPointSize(std::max(size, 1));
        fonts[slot].setStyleStrategy(QFont::PreferAntialias);
        made[slot] = true;
    }
    return fonts[slot];
}

void PaintLine(TForm1*, QPainter& canvas, uint32_t colour, int x1, int y1, int x2, int y2, int width)
{
    if (x1 == x2 && y1 == y2) return;
    const QLine line(x2, y2, x1, y1);
    DrawWideLines(canvas, ColourOf(colour), width, &line, 1);
}

namespace {

// A drawn text box, kept for the next time the same text is shown in the same font and colours:
// every fix draws the labels of all targets again.
struct TTextBoxPicture {
    QImage image;
    int width = 0;
    int height = 0;
    TPixelRuns runs;  // of the premultiplied picture; transparent pixels are left out
};

// Counts up whenever kept boxes are let go: a memo of an older generation points at nothing.
uint64_t TextBoxGeneration = 1;

// The sizes and colours a text is drawn in.
struct TTextBoxStyle {
    int measureSize = 0, measureWeight = 0, fontSize = 0;
    QRgb frame = 0, fill = 0, ink = 0;
    friend bool operator==(const TTextBoxStyle&, const TTextBoxStyle&) = default;
};
// Texts are looked up by their characters as they come, without a key string made at each label.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TTextBoxPictures = std::unordered_map<std::string, TTextBoxPicture, TTextHash, std::equal_to<>>;

// The picture of a box: the box round the text as measured, or the text as drawn where that is
// wider or taller.
QSize TextBoxPictureSize(const QString& text, const QFont& measure, const QFont& font)
{
    const QFontMetrics metrics(measure), inkMetrics(font);
    return {std::max(metrics.horizontalAdvance(text) + 4, inkMetrics.horizontalAdvance(text) + 2),
            std::max(metrics.height(), inkMetrics.height())};
}

TTextBoxPicture MakeTextBox(const QString& text, const QFont& measure, const QFont& font, const QColor& frame, const QColor& fill,
                            const QColor& ink)
{
    const QFontMetrics metrics(measure);
    TTextBoxPicture box;
    box.width = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    box.height = h;
    const QFontMetrics inkMetrics(font);
    box.image = QImage(TextBoxPictureSize(text, measure, font), QImage::Format_ARGB32_Premultiplied);
    box.image.fill(Qt::transparent);
    QPainter p(&box.image);
    p.setPen(OverlayPen(frame, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRect(0, 0, box.width + 3, h - 1), 3, 2);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QPoint(2, inkMetrics.ascent()), text);
    p.end();
    box.runs = PixelRuns(box.image);
    return box;
}

}  // namespace

int PaintTextBox(TForm1*, QPainter& canvas, int x, std::string_view text, uint32_t fill, int y, TTextBoxMemo* memo)
{
    // The pictures of each style; a chart shows few styles at a time. Boxes stay where they are
    // until the pictures are let go, which counts up the generation.
    static std::vector<std::pair<TTextBoxStyle, TTextBoxPictures>> cache;
    uint64_t& generation = TextBoxGeneration;
    const QFont& measure = canvas.font();
    const QFont& font = ChartTextFont(SetupImage.Params.ChartResolution);
    const QColor frame = WindowTextColour(), box = ColourOf(fill);
    // Black text, unless the box is dark (the night palettes fill it near black): then the
    // palette's text colour, so that the label stays readable.
    const QColor ink = box.lightness() < 96 ? frame : QColor(Qt::black);
    // Every chart text is in the one face: its size and weight tell the measuring fonts apart.
    const TTextBoxStyle style{measure.pointSize(), measure.weight(), font.pointSize(), frame.rgb(), box.rgb(), ink.rgb()};
    auto styleAt = std::find_if(cache.begin(), cache.end(), [&style](const auto& entry) { return entry.first == style; });
    if (styleAt == cache.end()) {
        if (cache.size() >= 16) {
            cache.clear();
            ++generation;
        }
        cache.emplace_back(style, TTextBoxPictures{});
        styleAt = cache.end() - 1;
    }
    const auto styleIndex = static_cast<size_t>(styleAt - cache.begin());
    const TTextBoxPicture* picture = nullptr;
    if (memo != nullptr && memo->generation == generation && memo->style == styleIndex &&
        std::string_view(memo->text.data(), memo->length) == text)
        picture = static_cast<const TTextBoxPicture*>(memo->box);
    if (picture == nullptr) {
        TTextBoxPictures& pictures = styleAt->second;
        auto found = pictures.find(text);
        if (found == pictures.end()) {
            if (pictures.size() > 20000) {
                pictures.clear();
                ++generation;
            }
            found = pictures.emplace(std::string(text), MakeTextBox(QString::fromStdString(Cp1252ToUtf8(text)), measure, font, frame, box, ink)).first;
        }
        picture = &found->second;
        if (memo != nullptr) {
            const bool fits = text.size() <= memo->text.size();
            memo->generation = fits ? generation : 0;
            memo->box = picture;
            memo->style = styleIndex;
            memo->length = static_cast<uint8_t>(fits ? text.size() : 0);
            if (fits) std::memcpy(memo->text.data(), text.data(), text.size());
        }
    }
    QImage* image = DirectTarget(canvas);
    if (image != nullptr && image->format() != QImage::Format_ARGB32) {
        BlendOver(picture->runs, *image, x, y);
    } else {
        canvas.drawImage(x, y, picture->image);
    }
    canvas.setBrush(Qt::NoBrush);
    LastTextBoxHeight = picture->height;
    const int width = picture->width;
    // Setting a font makes the painter a new one: only when it is another.
    if (!(canvas.font() == font)) canvas.setFont(font);
    return width;
}

QRect TextBoxRect(const QPainter& canvas, int x, std::string_view text, int y)
{
    const QString shown = QString::fromStdString(Cp1252ToUtf8(text));
    return {QPoint(x, y), TextBoxPictureSize(shown, canvas.font(), ChartTextFont(SetupImage.Params.ChartResolution))};
}

void PrefetchTextBoxMemo(const TTextBoxMemo& memo)
{
    if (memo.generation == TextBoxGeneration) __builtin_prefetch(memo.box);
}

void PrefetchTextBox(const TTextBoxMemo& memo, const QImage& image, int x, int y)
{
    if (memo.generation != TextBoxGeneration || image.isNull()) return;
    const auto* picture = static_cast<const TTextBoxPicture*>(memo.box);
    const auto* from = reinterpret_cast<const char*>(picture->runs.data());
    const size_t bytes = picture->runs.size() * sizeof(uint32_t);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
    // The rows it will be laid into, at both ends of each.
    if (x >= image.width() || x + picture->width < 0) return;
    const int first = std::max(y, 0), last = std::min(y + picture->height, image.height());
    const int left = std::max(x, 0), right = std::min(x + picture->width + 3, image.width() - 1);
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    for (int row = first; row < last; ++row) {
        __builtin_prefetch(bits + row * stride + static_cast<qsizetype>(left) * 4, 1);
        __builtin_prefetch(bits + row * stride + static_cast<qsizetype>(right) * 4, 1);
    }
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
        if (form->DispMode != nullptr && form->DispMode->currentIndex() != 0) {
            // A turned chart: the corners come from the map. Clamping an end to the chart box would
            // bend the sides, so the whole rectangle is cut to the box instead (with a margin, so the
            // cut edges stay out of sight).
            ScreenPoint c2, c4;
            GeoToChart(form, {p2.x, p1.y}, &c2);
            GeoToChart(form, {p1.x, p2.y}, &c4);
            const QPolygonF rectangle({QPointF(s1.x, s1.y), QPointF(c2.x, c2.y), QPointF(s2.x, s2.y),
                                       QPointF(c4.x, c4.y), QPointF(s1.x, s1.y)});
            canvas.drawPolygon(rectangle.intersected(QPolygonF(QRectF(-2, -2, w + 4, h + 4))));
        } else {
            const bool beyond = (s1.x < 0 && s2.x < 0) || (s1.y < 0 && s2.y < 0) || (s1.x > w && s2.x > w) || (s1.y > h && s2.y > h);
            if (!beyond) {
                auto clamp = [w, h](ScreenPoint& s) {
                    s.x = std::max(std::min(s.x, w), -1);
                    s.y = std::max(std::min(s.y, h), -1);
                };
                clamp(s1);
                clamp(s2);
                canvas.drawRect(QRect(QPoint(std::min(s1.x, s2.x), std::min(s1.y, s2.y)),
                                      QPoint(std::max(s1.x, s2.x) - 1, std::max(s1.y, s2.y) - 1)));
            }
        }
    }
    canvas.drawRect(s2.x - 2, s2.y - 2, 3, 3);
    canvas.setBrush(Qt::NoBrush);
}
