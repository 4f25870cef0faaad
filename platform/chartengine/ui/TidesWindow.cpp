// The tide graph.
#include "platform/chartengine/ui/TidesWindow.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

TTidesWindow::TTidesWindow(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt sends move events only while a button is held, and the read-out would
    // not follow a free mouse.
    setMouseTracking(true);
    setMinimumSize(200, 100);
}

void TTidesWindow::SetPortA(std::shared_ptr<ITidesPort> port)
{
    port_ = std::move(port);
    // The old heights belong to the previous port; the graph shows only its grid until Calculate
    // succeeds.
    heights_.clear();
    update();
}

bool TTidesWindow::Calculate(const TideDate& date, double stepHours)
{
    heights_.clear();
    if (!port_ || FAILED(port_->CalculateDay(stepHours, date)))
        return false;
    int32_t count = 0;
    port_->GetStepCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        double h = 0;
        if (FAILED(port_->GetHeight(i, &h)))
            return false;
        heights_.push_back(h);
    }
    // Painting and the mouse read-out both turn an index into hours with this step, so it has to
    // be the one the heights were computed with.
    step_ = stepHours;
    update();
    return true;
}

void TTidesWindow::SetScale(double low, double high)
{
    // Zero stands for automatic, so SetScale(0, 0) returns to the day's own range.
    scaleHigh_ = high > low ? high : 0;
    update();
}

// The vertical range drawn: 0 .. the scale, or the day's own range when automatic.
static std::pair<double, double> Range(const std::vector<double>& h, double scaleHigh)
{
    if (scaleHigh > 0)
        return {0.0, scaleHigh};
    if (h.empty())
        return {0.0, 1.0};
    const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
    // Heights from 1.0 to 4.0 get a pad of 0.3 and a range of 0.7 to 4.3. The minimum of 0.1 keeps
    // a flat day from giving an empty range, by which the curve's scaling would divide.
    const double pad = std::max(0.1, (*hi - *lo) * 0.1);
    return {*lo - pad, *hi + pad};
}

void TTidesWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing, true);
    // The margins hold the height labels on the left and the hour labels below. mouseMoveEvent
    // uses the same rectangle; if the two differ, the read-out no longer matches the curve.
    const QRectF area = QRectF(rect()).adjusted(30, 8, -8, -20);
    p.setPen(QPen(palette().mid().color(), 1, Qt::DotLine));
    for (int hour = 0; hour <= 24; hour += 3) {
        const double x = area.left() + area.width() * hour / 24.0;
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.drawText(QRectF(x - 15, area.bottom() + 2, 30, 16), Qt::AlignCenter, QString::number(hour));
    }
    if (heights_.size() < 2)
        return;
    const auto [lo, hi] = Range(heights_, scaleHigh_);
    // Screen y grows downwards, so the height is subtracted from the bottom edge: lo lands on the
    // bottom and hi on the top.
    auto y = [&](double h) { return area.bottom() - (h - lo) / (hi - lo) * area.height(); };
    QPainterPath curve;
    for (size_t i = 0; i < heights_.size(); ++i) {
        const QPointF q(area.left() + area.width() * (i * step_) / 24.0, y(heights_[i]));
        i == 0 ? curve.moveTo(q) : curve.lineTo(q);
    }
    p.setPen(QPen(palette().text().color(), 2));
    p.drawPath(curve);
    p.drawText(QRectF(0, y(hi) - 8, 28, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(hi, 'f', 1));
    p.drawText(QRectF(0, y(lo) - 8, 28, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(lo, 'f', 1));
}

void TTidesWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (heights_.size() < 2)
        return;
    const QRectF area = QRectF(rect()).adjusted(30, 8, -8, -20);
    // A mouse in the margins reads the nearer end of the day.
    const double hours = std::clamp((event->position().x() - area.left()) / area.width() * 24.0, 0.0, 24.0);
    const double at = hours / step_;
    // Stops one short of the last height so that i + 1 exists. With 49 half-hour heights, 24 hours
    // gives at = 48, i = 47 and f = 1, which is exactly the last height.
    const size_t i = std::min(static_cast<size_t>(at), heights_.size() - 2);
    const double f = std::clamp(at - i, 0.0, 1.0);
    emit MouseAction(heights_[i] + (heights_[i + 1] - heights_[i]) * f, hours);
}
