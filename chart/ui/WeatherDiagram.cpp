/*
 * Paints one weather series with plain QPainter calls on a white widget. Each paint works from the
 * public fields as they stand: it frames the plot, maps the points to pixels, labels the axes,
 * then draws a dot, bars or a line and last the time mark. The points must be in order of time,
 * since the first and last give the horizontal span. The owner calls update() after changing a
 * field.
 */
#include "chart/ui/WeatherDiagram.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

TWeatherDiagram::TWeatherDiagram(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_Chart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// Starts at infinity, so an empty series is recognised by a result that is still infinite and
// gives 0. A NaN value loses the comparison and is passed over.
double TWeatherDiagram::MinValue() const
{
    double v = INFINITY;
    for (const TPoint& p : Points) v = std::min(v, p.y);
    return std::isfinite(v) ? v : 0;
}

double TWeatherDiagram::MaxValue() const
{
    double v = -INFINITY;
    for (const TPoint& p : Points) v = std::max(v, p.y);
    return std::isfinite(v) ? v : 0;
}

void TWeatherDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("DejaVu Sans"), 7);
    p.setFont(font);
    const QRect plot = rect().adjusted(42, 16, -8, -16);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width(), 16), Qt::AlignCenter, Title);
    p.drawRect(plot);
    if (Points.empty()) {
        if (!Note.isEmpty()) {
            p.setPen(QColor(160, 0, 0));
            p.drawText(plot.adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap, Note);
        }
        return;
    }
    double lo = AutomaticMin ? MinValue() : AxisMin, hi = AutomaticMax ? MaxValue() : AxisMax;
    // A flat series would divide by zero in Y. Widened by one each way, a constant 5 gets the axis
    // 4 to 6 and runs through the middle.
    if (!(hi > lo)) {
        lo -= 1;
        hi += 1;
    }
    const bool single = Points.size() == 1;
    double x0 = Points.front().x, x1 = Points.back().x;
    if (!(x1 > x0)) x0 -= 0.5, x1 += 0.5;  // a single time in the middle
    auto X = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
    auto Y = [&](double y) { return plot.bottom() - (y - lo) / (hi - lo) * plot.height(); };
    // Left axis: five values; bottom: the day at each midnight.
    p.setPen(QColor(120, 120, 120));
    for (int k = 0; k <= 4; ++k) {
        const double v = lo + (hi - lo) * k / 4;
        const int y = static_cast<int>(Y(v));
        p.drawLine(plot.left() - 3, y, plot.left(), y);
        p.drawText(QRect(0, y - 6, plot.left() - 4, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', hi - lo < 10 ? 1 : 0));
    }
    // Dates count days, and 25569 maps to second 0 of 1970: 25569.5 gives 43200 seconds, 12:00.
    // Rounding keeps a fraction just below a full minute from showing the minute before.
    auto timeText = [](double date, const QString& format) {
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround((date - 25569) * 86400)), Qt::UTC)
            .toString(format);
    };
    if (single) {
        // The one time under its point, instead of the days.
        const int x = static_cast<int>(X(Points.front().x));
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        p.drawText(QRect(x - 50, plot.bottom() + 3, 100, 12), Qt::AlignCenter,
                   timeText(Points.front().x, QStringLiteral("dd MMM hh:mm")));
    }
    // Whole numbers are midnights, so a series from 45000.25 gets its first label at 45001.
    for (double day = std::ceil(x0); !single && day <= x1; day += 1) {
        const int x = static_cast<int>(X(day));
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        p.drawText(QRect(x - 30, plot.bottom() + 3, 60, 12), Qt::AlignCenter, timeText(day, QStringLiteral("dd MMM")));
    }
    // Set after the labels, which lie outside the plot; from here on, values beyond fixed axis
    // limits and the outer halves of the end bars are cut at the frame.
    p.setClipRect(plot.adjusted(1, 1, 0, 0));
    if (single && !Bars) {
        const QPointF at(X(Points.front().x), Y(Points.front().y));
        p.setPen(QPen(Colour, 1.5));
        p.setBrush(Colour);
        p.drawEllipse(at, 3.5, 3.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawText(QRectF(at.x() + 7, at.y() - 7, 80, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(Points.front().y, 'f', std::abs(Points.front().y) < 100 ? 1 : 0));
    } else if (Bars) {
        // The gap between the first two points serves as the width of each bar, so bars touch when
        // the points are evenly spaced. Bars stand on the lower axis limit, not on zero.
        const double w = Points.size() > 1 ? (X(Points[1].x) - X(Points[0].x)) : 12;
        p.setPen(Qt::NoPen);
        p.setBrush(Colour);
        for (const TPoint& pt : Points) p.drawRect(QRectF(X(pt.x) - w / 2, Y(pt.y), w, Y(lo) - Y(pt.y)));
    } else {
        p.setPen(QPen(Colour, 1.5));
        QPolygonF line;
        for (const TPoint& pt : Points) line << QPointF(X(pt.x), Y(pt.y));
        p.drawPolyline(line);
    }
    if (ShowMark && MarkAt >= x0 && MarkAt <= x1) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(X(MarkAt), plot.top()), QPointF(X(MarkAt), plot.bottom()));
    }
}
