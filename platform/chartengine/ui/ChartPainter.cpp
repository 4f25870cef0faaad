// QPainter rendering of display lists.
#include "platform/chartengine/ui/ChartPainter.h"

#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/MapGeometry.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/ui/ChartSymbols.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

QFont ChartFont(double pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont BannerFont() { return ChartFont(14, true); }
QString BannerText() { return QStringLiteral("NOT FOR NAVIGATION"); }

QPainterPath PathOf(const DisplayList& list, uint32_t firstPart, uint32_t partCount, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QPolygonF ring;  // a whole ring at once: point by point the path checks itself each time
    for (uint32_t p = firstPart; p < firstPart + partCount && p < list.parts.size(); ++p) {
        const DlPart& part = list.parts[p];
        if (part.count == 0 || part.first + part.count > list.points.size())
            continue;
        ring.resize(part.count);
        for (uint32_t k = 0; k < part.count; ++k)
            ring[k] = QPointF(list.points[part.first + k].x, list.points[part.first + k].y);
        path.addPolygon(ring);
        if (closed)
            path.closeSubpath();
    }
    return path;
}

Qt::PenStyle PenStyleOf(LineStyle style)
{
    switch (style) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::TEdge:
        return Qt::DashDotLine;
    default:
        return Qt::SolidLine;
    }
}

// The pen a chart line is drawn with (width in screen pixels).
QPen LinePen(const DlLine& line, const QColor& colour)
{
    QPen pen(colour, line.width, PenStyleOf(line.style));
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Draws the chart's lines in screen pixels. Qt's stroker makes wide, anti-aliased, round-joined
// and dashed lines very slow (and a large fill makes its rasteriser start over and over with more
// memory). Lines whose width rounds to 1 px go 1 px wide through QPainter's cosmetic fast path.
// Solid ones and all wider ones are first clipped to the view and rid of points that lie within
// a fifth of a pixel of the line through their neighbours. Wider lines are dashed here (the
// dashes run on from the start of each part whatever the view shows of it, so they stay put when
// the chart moves); a straight piece is drawn by QPainter's line rasteriser, any other filled as
// its outline with mitred joins.
class LinePainter {
public:
    LinePainter(QPainter& painter, const QTransform& toScreen, const QRectF& view)
        : painter_(painter), toScreen_(toScreen), affine_(toScreen.isAffine()), view_(view)
    {
    }

    // The painter's transform must be reset (the lines are already in screen pixels).
    void Draw(const DisplayList& list, const DlLine& line, const QPen& linePen)
    {
        const double width = linePen.widthF() > 0 ? linePen.widthF() : 1.0;
        painter_.setRenderHint(QPainter::Antialiasing, true);
        thin_ = width < 1.5;
        half_ = width / 2;
        const double margin = width + 1;
        box_ = view_.adjusted(-margin, -margin, margin, margin);
        pattern_.clear();
        if (thin_) {
            QPen pen = linePen;
            pen.setWidthF(1);
            painter_.setPen(pen);
            painter_.setBrush(Qt::NoBrush);
            // Qt dashes 1 px lines itself, from the start of each part.
            if (linePen.style() != Qt::SolidLine) {
                DrawThin(list, line);
                return;
            }
        } else {
            cycle_ = 0;
            if (linePen.style() != Qt::SolidLine)
                for (double d : linePen.dashPattern()) {
                    pattern_.push_back(std::max(0.0, d) * width);
                    cycle_ += pattern_.back();
                }
            if (cycle_ < 0.5)  // no pattern to speak of: solid
                pattern_.clear();
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(linePen.color());
        }
        straight_.clear();
        for (uint32_t p = line.firstPart; p < line.firstPart + line.partCount && p < list.parts.size(); ++p) {
            const DlPart& part = list.parts[p];
            if (part.count >= 2 && part.first + part.count <= list.points.size())
                Part(&list.points[part.first], part.count);
        }
        // Straight pieces through QPainter's line rasteriser: a solid pen with flat caps over
        // plain lines is its fast case.
        if (!straight_.empty()) {
            QPen pen(linePen.color(), width, Qt::SolidLine, Qt::FlatCap);
            pen.setCosmetic(true);
            painter_.setPen(pen);
            painter_.drawLines(straight_.data(), static_cast<int>(straight_.size()));
        }
    }

private:
    QPointF Map(DlPoint p) const
    {
        if (!affine_)
            return toScreen_.map(QPointF(p.x, p.y));
        return {toScreen_.m11() * p.x + toScreen_.m21() * p.y + toScreen_.dx(),
                toScreen_.m12() * p.x + toScreen_.m22() * p.y + toScreen_.dy()};
    }

    // Dashed 1 px lines: each part one polyline through the cosmetic stroker.
    void DrawThin(const DisplayList& list, const DlLine& line)
    {
        for (uint32_t p = line.firstPart; p < line.firstPart + line.partCount && p < list.parts.size(); ++p) {
            const DlPart& part = list.parts[p];
            if (part.count < 2 || part.first + part.count > list.points.size())
                continue;
            piece_.resize(part.count);
            for (uint32_t k = 0; k < part.count; ++k)
                piece_[k] = Map(list.points[part.first + k]);
            painter_.drawPolyline(piece_.data(), static_cast<int>(piece_.size()));
        }
        piece_.clear();
    }

    // Walks a part segment by segment: the dash pattern runs along all of it, pieces are drawn
    // only where the segments lie in the box.
    void Part(const DlPoint* points, uint32_t count)
    {
        dashIndex_ = 0;
        dashLeft_ = pattern_.empty() ? 0 : pattern_[0];
        QPointF a = Map(points[0]);
        for (uint32_t k = 1; k < count; ++k) {
            const QPointF b = Map(points[k]);
            const double length = std::sqrt((b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y()));
            if (length > 0) {
                double t0 = 0, t1 = 1;
                if (ClipToBox(a, b, &t0, &t1)) {
                    if (t0 > 0)
                        EndPiece();
                    Advance(t0 * length);
                    Visible(a, b, t0 * length, t1 * length, length);
                    if (t1 < 1)
                        EndPiece();
                    Advance((1 - t1) * length);
                } else {
                    EndPiece();
                    Advance(length);
                }
            }
            a = b;
        }
        EndPiece();
    }

    bool Inside(QPointF p) const
    {
        return p.x() >= box_.left() && p.x() <= box_.right() && p.y() >= box_.top() && p.y() <= box_.bottom();
    }

    // The parameter range of a -> b inside the box.
    bool ClipToBox(QPointF a, QPointF b, double* t0, double* t1) const
    {
        if (Inside(a) && Inside(b))
            return true;
        return ClipSegmentToBox(a.x(), a.y(), b.x() - a.x(), b.y() - a.y(), box_.left(), box_.top(), box_.right(),
                                box_.bottom(), t0, t1) &&
               *t0 < *t1;
    }

    // Moves the dash pattern on by a length drawn nowhere.
    void Advance(double length)
    {
        if (pattern_.empty() || length <= 0)
            return;
        if (length > cycle_)
            length = std::fmod(length, cycle_);
        while (length >= dashLeft_) {
            length -= dashLeft_;
            dashIndex_ = (dashIndex_ + 1) % pattern_.size();
            dashLeft_ = pattern_[dashIndex_];
        }
        dashLeft_ -= length;
    }

    // The visible stretch [from, to] (lengths along a -> b) of a segment, cut into dashes.
    void Visible(QPointF a, QPointF b, double from, double to, double length)
    {
        const auto at = [&](double s) { return a + (b - a) * (s / length); };
        if (pattern_.empty()) {
            Point(at(from));
            Point(at(to));
            return;
        }
        double s = from;
        while (s + dashLeft_ < to) {
            s += dashLeft_;
            if (dashIndex_ % 2 == 0) {
                Point(at(s));
                EndPiece();
            } else {
                Point(at(s));
            }
            dashIndex_ = (dashIndex_ + 1) % pattern_.size();
            dashLeft_ = pattern_[dashIndex_];
        }
        dashLeft_ -= to - s;
        if (dashIndex_ % 2 == 0) {
            if (piece_.empty())
                Point(at(s));
            Point(at(to));
        }
    }

    void Point(QPointF p)
    {
        if (piece_.empty() || piece_.back() != p)
            piece_.push_back(p);
    }

    void EndPiece()
    {
        Simplify();
        if (thin_ && piece_.size() >= 2)
            painter_.drawPolyline(piece_.data(), static_cast<int>(piece_.size()));
        else if (piece_.size() == 2)
            straight_.emplace_back(piece_[0], piece_[1]);
        else if (piece_.size() > 2)
            FillOutline();
        piece_.clear();
    }

    // Drops the points that lie within a fifth of a pixel of the line through their neighbours
    // (a dash along a gentle curve becomes one straight stroke).
    void Simplify()
    {
        constexpr double kTolerance = 0.3;
        constexpr size_t kLongest = 16;
        const size_t n = piece_.size();
        if (n < 3)
            return;
        size_t kept = 1, anchor = 0;
        for (size_t j = 2; j < n; ++j) {
            const QPointF chord = piece_[j] - piece_[anchor];
            const double length = std::sqrt(QPointF::dotProduct(chord, chord));
            bool fits = j - anchor <= kLongest && length > 0;
            for (size_t i = anchor + 1; fits && i < j; ++i) {
                const QPointF d = piece_[i] - piece_[anchor];
                fits = std::fabs(d.x() * chord.y() - d.y() * chord.x()) <= kTolerance * length &&
                       QPointF::dotProduct(d, chord) >= 0 && QPointF::dotProduct(d, chord) <= length * length;
            }
            if (!fits) {
                anchor = j - 1;
                piece_[kept++] = piece_[anchor];
            }
        }
        piece_[kept++] = piece_[n - 1];
        piece_.resize(kept);
    }

    // The piece's outline: the left side forward and the right side back, mitred where the line
    // turns less than 120°, bevelled where it turns more (the winding fill covers the inner
    // corner).
    void FillOutline()
    {
        const size_t n = piece_.size();
        left_.clear();
        right_.clear();
        QPointF normalIn;
        for (size_t i = 0; i < n; ++i) {
            QPointF normalOut = normalIn;
            if (i + 1 < n) {
                const QPointF d = piece_[i + 1] - piece_[i];
                const double length = std::sqrt(QPointF::dotProduct(d, d));
                normalOut = QPointF(-d.y() / length, d.x() / length);
            }
            if (i == 0)
                normalIn = normalOut;
            const QPointF sum = normalIn + normalOut;
            const double q = QPointF::dotProduct(sum, sum);
            if (q > 1) {
                const QPointF mitre = sum * (2 * half_ / q);
                left_.push_back(piece_[i] + mitre);
                right_.push_back(piece_[i] - mitre);
            } else {
                left_.push_back(piece_[i] + normalIn * half_);
                left_.push_back(piece_[i] + normalOut * half_);
                right_.push_back(piece_[i] - normalIn * half_);
                right_.push_back(piece_[i] - normalOut * half_);
            }
            normalIn = normalOut;
        }
        left_.insert(left_.end(), right_.rbegin(), right_.rend());
        FillInParts(left_, 0);
    }

    // The rasteriser slows down badly once a fill's edges outgrow its small cell pool, so a long
    // outline is cut in two, again and again, along lines at whole pixels: parts that meet there
    // share no pixel and join without a seam.
    void FillInParts(const std::vector<QPointF>& polygon, int depth)
    {
        constexpr double kLongestEdges = 160;  // pixels of outline in one fill
        if (polygon.size() < 3)
            return;
        double perimeter = 0, x0 = polygon[0].x(), x1 = x0, y0 = polygon[0].y(), y1 = y0;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const QPointF d = polygon[(i + 1) % polygon.size()] - polygon[i];
            perimeter += std::fabs(d.x()) + std::fabs(d.y());
            x0 = std::min(x0, polygon[i].x());
            x1 = std::max(x1, polygon[i].x());
            y0 = std::min(y0, polygon[i].y());
            y1 = std::max(y1, polygon[i].y());
        }
        if (perimeter <= kLongestEdges || depth >= 24 || std::max(x1 - x0, y1 - y0) < 4) {
            painter_.drawPolygon(polygon.data(), static_cast<int>(polygon.size()), Qt::WindingFill);
            return;
        }
        const bool across = x1 - x0 >= y1 - y0;
        const double cut = std::round(across ? (x0 + x1) / 2 : (y0 + y1) / 2);
        std::vector<QPointF> low, high;
        SplitAt(polygon, across, cut, &low, &high);
        FillInParts(low, depth + 1);
        FillInParts(high, depth + 1);
    }

    // The parts of a polygon either side of the line x = cut (across) or y = cut (Sutherland-
    // Hodgman against each half-plane; the winding inside each half stays as it was).
    static void SplitAt(const std::vector<QPointF>& polygon, bool across, double cut, std::vector<QPointF>* low,
                        std::vector<QPointF>* high)
    {
        const auto along = [across](QPointF p) { return across ? p.x() : p.y(); };
        for (size_t i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            const double va = along(a), vb = along(b);
            if (va <= cut)
                low->push_back(a);
            if (va >= cut)
                high->push_back(a);
            if ((va < cut && vb > cut) || (va > cut && vb < cut)) {
                QPointF at = a + (b - a) * ((cut - va) / (vb - va));
                (across ? at.rx() : at.ry()) = cut;
                low->push_back(at);
                high->push_back(at);
            }
        }
    }

    QPainter& painter_;
    const QTransform toScreen_;
    const bool affine_;
    const QRectF view_;
    QRectF box_;
    bool thin_ = true;
    double half_ = 0.5;
    std::vector<double> pattern_;
    double cycle_ = 0;  // the pattern's length
    size_t dashIndex_ = 0;
    double dashLeft_ = 0;
    std::vector<QPointF> piece_, left_, right_;
    std::vector<QLineF> straight_;
};

// Soundings are drawn from pictures of their digits, made once for each size and colour: a font,
// its metrics and the shaping of the text for every one of thousands of soundings cost far more
// than blitting a few small pictures. QPainter puts each glyph at its pen position in 64ths of a
// pixel, then to whole pixels down and to quarters across (each quarter a picture of its own);
// the digits go to the same places here, so a sounding looks exactly as drawText would draw it.
class SoundingPictures {
public:
    void Paint(QPainter& p, QPointF at, float depth, QRgb colour, double size)
    {
        // Whole metres, and the tenth as a smaller figure below right for depths under 31;
        // drying heights underlined.
        const bool drying = depth < 0;
        const double d = std::fabs(depth);
        if (!std::isfinite(d) || d > 1e6 || std::fabs(at.x()) > 1e6 || std::fabs(at.y()) > 1e6)
            return;
        const int whole = static_cast<int>(std::floor(d + (d >= 31 ? 0.5 : 1e-6)));
        const int tenth = d < 31 ? static_cast<int>(std::lround((d - whole) * 10)) % 10 : 0;
        if (size != size_)
            Reset(size);
        const double w = WidthOf(whole);
        const QPointF origin(at.x() - w / 2, at.y() + ascent_ / 2 - 1);
        char digits[16];
        const int count = std::snprintf(digits, sizeof digits, "%d", whole);
        int64_t x = In64ths(origin.x());
        const int64_t y = In64ths(origin.y());
        for (int i = 0; i < count; ++i) {
            Glyph(p, kBig, digits[i] - '0', x, y, colour);
            x += advances_[kBig][digits[i] - '0'];
        }
        if (tenth > 0)
            Glyph(p, kSmall, tenth, In64ths(origin.x() + w), In64ths(origin.y() + 2 * size), colour);
        if (drying) {
            p.setPen(QColor::fromRgb(colour));
            p.drawLine(QPointF(origin.x(), origin.y() + 2), QPointF(origin.x() + w, origin.y() + 2));
        }
    }

private:
    enum { kBig, kSmall };
    static constexpr int kMargin = 3;

    struct Picture {
        QImage image;
        int baseline = 0;  // the picture's row of the glyph's baseline
    };

    // QPainter's text positions: truncated to 64ths of a pixel.
    static int64_t In64ths(double v) { return static_cast<int64_t>(std::floor(v * 64)); }
    static int64_t FloorDiv64(int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

    void Reset(double size)
    {
        size_ = size;
        fonts_[kBig] = ChartFont(10 * size);
        fonts_[kSmall] = ChartFont(7 * size);
        for (int f : {kBig, kSmall}) {
            const QFontMetricsF metrics(fonts_[f]);
            for (int digit = 0; digit < 10; ++digit)
                advances_[f][digit] = std::llround(metrics.horizontalAdvance(QChar('0' + digit)) * 64);
        }
        ascent_ = QFontMetricsF(fonts_[kBig]).ascent();
        widths_.clear();
        pictures_.clear();
    }

    double WidthOf(int whole)
    {
        auto found = widths_.find(whole);
        if (found == widths_.end()) {
            if (widths_.size() > 4096)
                widths_.clear();
            found = widths_.emplace(whole, QFontMetricsF(fonts_[kBig]).horizontalAdvance(QString::number(whole))).first;
        }
        return found->second;
    }

    // One digit with its pen position at (x, y) in 64ths of a pixel.
    void Glyph(QPainter& p, int font, int digit, int64_t x, int64_t y, QRgb colour)
    {
        const int64_t column = FloorDiv64(x), row = FloorDiv64(y + 32);
        const int quarter = static_cast<int>((x - column * 64 + 1) >> 4);  // 0..4: 4 is the next pixel
        const uint64_t key = uint64_t(colour) << 16 | uint64_t(font) << 8 | uint64_t(digit) << 4 | uint64_t(quarter);
        auto found = pictures_.find(key);
        if (found == pictures_.end()) {
            if (pictures_.size() >= 4096)  // many colours come and go: start afresh
                pictures_.clear();
            found = pictures_.emplace(key, Make(font, digit, quarter, colour)).first;
        }
        p.drawImage(QPoint(static_cast<int>(column) - kMargin, static_cast<int>(row) - found->second.baseline),
                    found->second.image);
    }

    Picture Make(int font, int digit, int quarter, QRgb colour) const
    {
        const QFontMetricsF metrics(fonts_[font]);
        Picture picture;
        picture.baseline = kMargin + static_cast<int>(std::ceil(metrics.ascent()));
        const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar('0' + digit)))) + 2 * kMargin + 2;
        const int height = picture.baseline + static_cast<int>(std::ceil(metrics.descent())) + kMargin;
        picture.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
        QPainter p(&picture.image);
        p.setFont(fonts_[font]);
        p.setPen(QColor::fromRgb(colour));
        p.drawText(QPointF(kMargin + quarter / 4.0, picture.baseline), QString(QChar('0' + digit)));
        return picture;
    }

    double size_ = 0;
    QFont fonts_[2];
    int64_t advances_[2][10] = {};
    double ascent_ = 0;
    std::unordered_map<int, double> widths_;
    std::unordered_map<uint64_t, Picture> pictures_;
};

// One set of pictures for each thread that paints charts.
SoundingPictures& Soundings()
{
    thread_local SoundingPictures pictures;
    return pictures;
}

// The part of the screen a layer can show: the paint device within the painter's clip.
QRectF VisibleRect(const QPainter& painter, const QTransform& toScreen)
{
    const QPaintDevice* device = painter.device();
    QRectF view = device ? QRectF(0, 0, device->width(), device->height()) : QRectF(-1e6, -1e6, 2e6, 2e6);
    if (painter.hasClipping())
        view &= toScreen.mapRect(painter.clipBoundingRect());
    return view;
}

}  // namespace

QRgb ResolveColour(const Presentation& presentation, const QRgb* palette, int index)
{
    if (index < 0 || index >= kPresentationColours)
        index = 0;
    if (palette)
        return palette[presentation.ColourIndexMap()[index] & 0xFF];
    const uint32_t c = BuiltInColours(0)[index];
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

void PaintDisplayList(QPainter& painter, const DisplayList& list, const Presentation& presentation,
                      const QRgb* palette, bool withTexts, const QImage* cellUnderlay)
{
    auto colour = [&](int i) { return QColor::fromRgb(ResolveColour(presentation, palette, i)); };
    const QTransform toScreen = painter.worldTransform();
    const double size = list.sizeFactor > 0 ? list.sizeFactor : 1.0;
    painter.save();
    for (const DisplayLayer& layer : list.layers) {
        painter.save();
        if (layer.clipPartCount > 0) {
            const QPainterPath clip = PathOf(list, layer.clipFirstPart, layer.clipPartCount, true);
            // Clipping to the coverage slows every primitive down (the rasteriser then cuts each
            // span); a coverage that holds the whole view needs no clip.
            if (!clip.contains(toScreen.inverted().mapRect(VisibleRect(painter, toScreen))))
                painter.setClipPath(clip, Qt::IntersectClip);
            painter.setRenderHint(QPainter::Antialiasing, false);
            if (cellUnderlay) {
                QBrush picture(*cellUnderlay);
                picture.setTransform(painter.worldTransform().inverted());
                painter.fillPath(clip, picture);
            } else {
                painter.fillPath(clip, colour(layer.backgroundColour));
            }
        }
        // Fills without anti-aliasing (fast, and no seams between neighbouring areas), lines with it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const DlArea& a : layer.areas) {
            const QPainterPath path = PathOf(list, a.firstPart, a.partCount, true);
            switch (a.pattern) {
            case FillPattern::Solid:
                painter.fillPath(path, colour(a.colour));
                break;
            case FillPattern::Dots:
                painter.fillPath(path, colour(a.colour));
                painter.fillPath(path, QBrush(colour(a.patternColour), Qt::Dense7Pattern));
                break;
            case FillPattern::Hatch:
                if (a.colour != kColourBackground)
                    painter.fillPath(path, colour(a.colour));
                painter.fillPath(path, QBrush(colour(a.patternColour), Qt::BDiagPattern));
                break;
            case FillPattern::None:
                break;
            }
        }
        // Lines, soundings and symbols in screen pixels; soundings and symbols stand upright.
        const QRectF view = VisibleRect(painter, toScreen);
        painter.resetTransform();
        LinePainter lines(painter, toScreen, view);
        for (const DlLine& l : layer.lines)
            lines.Draw(list, l, LinePen(l, colour(l.colour)));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, true);
        SoundingPictures& soundings = Soundings();
        for (const DlSounding& s : layer.soundings)
            soundings.Paint(painter, toScreen.map(QPointF(s.at.x, s.at.y)), s.depth, ResolveColour(presentation, palette, s.colour), size);
        for (const DlSymbol& s : layer.symbols) {
            SymbolColours c;
            c.main = colour(s.colour);
            c.bandCount = std::clamp<int>(s.bandCount, 1, kMaxSymbolBands);
            for (int b = 0; b < kMaxSymbolBands; ++b)
                c.bands[b] = b < c.bandCount ? colour(s.bands[b]) : c.main;
            c.bands[0] = c.main;
            c.pattern = s.pattern;
            c.outline = colour(kColourChartBlack);
            PaintSymbol(painter, toScreen.map(QPointF(s.at.x, s.at.y)), s.symbol, c, s.angle, s.size);
        }
        painter.restore();
    }
    painter.restore();
    if (withTexts)
        PaintTexts(painter, list, presentation, palette);
}

namespace {

// How a text of the list is written: its font, and where its baseline begins on the screen.
struct PlacedText {
    QFont font;
    QString text;
    QPointF baseline;
};

PlacedText PlaceText(const DisplayList& list, const DlText& t, const QTransform& toScreen)
{
    const double size = list.sizeFactor > 0 ? list.sizeFactor : 1.0;
    PlacedText placed{ChartFont(TextPixels(t.kind, static_cast<float>(size)), false), QString::fromStdString(list.strings[t.text]), {}};
    const QPointF at = toScreen.map(QPointF(t.at.x, t.at.y)) + QPointF(t.dx * size, t.dy * size);
    const QFontMetricsF m(placed.font);
    // Names of areas centre on their point; names of points start beside them.
    const double x = t.dx == 0 ? at.x() - m.horizontalAdvance(placed.text) / 2 : at.x();
    placed.baseline = QPointF(x, at.y() + m.ascent() / 2);
    return placed;
}

}  // namespace

void PaintTexts(QPainter& painter, const DisplayList& list, const Presentation& presentation, const QRgb* palette)
{
    if (list.textsOff)
        return;
    const QTransform toScreen = painter.worldTransform();
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DlText& t : list.texts) {
        if (t.text >= list.strings.size())
            continue;
        const PlacedText placed = PlaceText(list, t, toScreen);
        painter.setFont(placed.font);
        painter.setPen(QColor::fromRgb(ResolveColour(presentation, palette, t.colour)));
        painter.drawText(placed.baseline, placed.text);
    }
    painter.restore();
}

DrawnPlaces PaintedPlaces(const DisplayList& list, const QTransform& toScreen)
{
    DrawnPlaces places;
    for (const DisplayLayer& layer : list.layers) {
        for (const DlSymbol& s : layer.symbols)
            places.marks.push_back(SymbolBox(s));
        for (const DlSounding& s : layer.soundings)
            places.marks.push_back(SoundingBox(s, list.sizeFactor));
    }
    if (list.textsOff)
        return places;
    const QTransform toDevice = toScreen.inverted();
    for (const DlText& t : list.texts) {
        if (t.text >= list.strings.size())
            continue;
        const PlacedText placed = PlaceText(list, t, toScreen);
        // The ink, and the half pixel its smoothed edges reach.
        const QRectF ink = QFontMetricsF(placed.font).tightBoundingRect(placed.text).translated(placed.baseline).adjusted(-0.5, -0.5, 0.5, 0.5);
        const QRectF device = toDevice.mapRect(ink);
        places.texts.push_back({{static_cast<float>(device.left()), static_cast<float>(device.top()), static_cast<float>(device.right()),
                                 static_cast<float>(device.bottom()), t.at},
                                t.kind});
    }
    return places;
}

HRESULT DrawPresentation(const Presentation& presentation, const GeoQuery& query, DrawContext& context,
                         const DisplayParameters& params)
{
    if (!context.painter || !context.projection || !context.deviceTransform)
        return E_POINTER;
    DisplayList list;
    const HRESULT hr = presentation.BuildDisplayList(query, *context.projection, *context.deviceTransform,
                                                     context.deviceRect, params, &list);
    if (FAILED(hr))
        return hr;
    PaintDisplayList(*context.painter, list, presentation, context.palette, context.overlayDrawer == nullptr,
                     context.cellUnderlay);
    if (context.overlayDrawer) {
        context.overlayDrawer->Take(std::move(list));
        context.overlayPresentation = &presentation;
    }
    return S_OK;
}

HRESULT DrawOverlay(OverlayDrawer& overlay, DrawContext& context, const DisplayParameters& params)
{
    if (!context.painter)
        return E_POINTER;
    const DisplayList& list = overlay.Pending();
    const Presentation fallback(kChartTopic, "C-Map", 3500, 3500);
    const Presentation& presentation = context.overlayPresentation ? *context.overlayPresentation : fallback;
    PaintTexts(*context.painter, list, presentation, context.palette);
    if (list.notForNavigation) {
        QPainter& p = *context.painter;
        const DeclutterBox b = BannerBox(context.deviceRect);
        const QRectF box = p.worldTransform().mapRect(QRectF(QPointF(b.x0, b.y0), QPointF(b.x1, b.y1)));
        p.save();
        p.resetTransform();
        const QFont f = BannerFont();
        const QString text = BannerText();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor::fromRgb(ResolveColour(presentation, context.palette, kColourBannerText)), 2));
        p.setBrush(QColor::fromRgb(ResolveColour(presentation, context.palette, kColourBanner)));
        p.drawRoundedRect(box, 4, 4);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    }
    return S_OK;
}

DeclutterBox BannerBox(const ProjRect& deviceRect)
{
    const QFontMetricsF m(BannerFont());
    const double width = m.horizontalAdvance(BannerText()) + 20, height = m.height() + 8;
    const double middle = (deviceRect.left + deviceRect.right) / 2.0;
    const double top = std::max(deviceRect.top, deviceRect.bottom) - 6;  // 6 pixels below the top edge
    return {static_cast<float>(middle - width / 2), static_cast<float>(top - height), static_cast<float>(middle + width / 2),
            static_cast<float>(top), std::nullopt};
}
