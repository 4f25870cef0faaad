// The tide graph: one station's heights over a day with the highest and lowest marked, a cursor
// read-out under the mouse, and a vertical scale (0 = automatic).
#pragma once

#include "platform/chartengine/Tides.h"

#include <QWidget>

#include <memory>
#include <vector>

class TTidesWindow : public QWidget {
    Q_OBJECT
public:
    explicit TTidesWindow(QWidget* parent = nullptr);
    void SetPortA(std::shared_ptr<ITidesPort> port);
    // Computes the date's heights in steps of stepHours and repaints.
    bool Calculate(const TideDate& date, double stepHours);
    // Vertical scale in metres from `low` to `high`; high <= 0: automatic.
    void SetScale(double low, double high);
    const std::vector<double>& Heights() const { return heights_; }

signals:
    // Height (metres) and time (hours into the day) under the mouse.
    void MouseAction(double height, double hours);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<ITidesPort> port_;
    std::vector<double> heights_;
    double step_ = 0.5;
    double scaleHigh_ = 0;
};
