// The weather dialog's time diagram: one series of (date, value) points drawn as a line or as
// bars, a title, a left axis whose limits the owner may fix, and a vertical mark at the shown time.
// A single point (a forecast of one time) stands as a dot with its value and time; with no points
// the note, when there is one, says why.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class TWeatherDiagram : public QWidget {
    Q_OBJECT
public:
    explicit TWeatherDiagram(QWidget* parent);
    struct TPoint {
        double x, y;
    };
    QString Title;
    bool Bars = false;
    QColor Colour = Qt::red;
    std::vector<TPoint> Points;
    double AxisMin = 0, AxisMax = 1;
    bool AutomaticMin = false, AutomaticMax = false;
    double MarkAt = 0;  // the shown time; 0 draws no mark
    bool ShowMark = false;
    QString Note;  // shown, wrapped, while there are no points
    double MinValue() const;
    double MaxValue() const;
    void Clear() { Points.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
