// The object walker's drawing onto a QPainter: the overlay bitmap in the program, any image in tests.
// Chart texts use DejaVu Sans at the chart text size (below 4: size + 5 points, else size + 3).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>

#include <functional>

#include "userdata/ObjectWalker.h"

class TQtObjectCanvas : public TObjectCanvas {
public:
    // `symbols`: the user-symbol strip (16 x 16 cells at a 17-pixel pitch; row 0 the masks, row c the
    // symbols in colour c); a null image draws a small filled square instead.
    TQtObjectCanvas(QPainter& painter, std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen, const QImage& symbols,
                    int chartTextSize, float depthFactor);

    void Polyline(const std::vector<ScreenPoint>& points, uint32_t colour, int width) override;
    void HatchedPolygon(const std::vector<ScreenPoint>& points, uint32_t colour, int width) override;
    void Line(ScreenPoint from, ScreenPoint to, uint32_t colour, int width) override;
    void Rectangle(ScreenPoint centre, int size, uint32_t colour) override;
    void Circle(ScreenPoint centre, int size, uint32_t colour) override;
    void ArrowHead(ScreenPoint at, double angleRad, uint32_t colour) override;
    void Symbol(int symbol, int colour, ScreenPoint centre) override;
    void ObjectSegment(GeoPoint p1, int colour, int style, GeoPoint p2) override;
    void DepthLabel(double metres, ScreenPoint at) override;
    void PlainText(ScreenPoint at, const std::string& text, uint32_t colour) override;
    void TextBox(ScreenPoint at, const std::string& text, uint32_t fill) override;
    void RouteLeg(int index, bool lanes) override;

    // Where the last depth label was written: labels closer than 50 pixels on both axes get no text.
    ScreenPoint lastDepthLabel{-1000, -1000};

    static QColor ColourOf(uint32_t windowsColour);
    static QFont ChartFont(int chartTextSize);

private:
    QPainter& p_;
    std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen_;
    const QImage& symbols_;
    QFont font_;
    float depthFactor_;
};
