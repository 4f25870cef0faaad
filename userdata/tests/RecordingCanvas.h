// A canvas that keeps what the walker drew, and a chart view with a plain linear transform: one pixel
// per `unitsPerPixel` map units, (west, north) at the top-left corner.
#pragma once

#include <string>
#include <vector>

#include "userdata/ObjectWalker.h"

namespace userdb_test {

struct DrawnCall {
    std::string kind;  // "polyline", "polygon", "line", "rect", "circle", "arrow", "symbol", "segment", "depth", "text", "box", "leg"
    std::vector<ScreenPoint> points;
    uint32_t colour = 0;
    int width = 0;  // also the symbol, the leg index
    int extra = 0;  // symbol colour, segment style, leg lanes
    std::string text = {};
};

class RecordingCanvas : public TObjectCanvas {
public:
    void Polyline(const std::vector<ScreenPoint>& p, uint32_t c, int w) override { calls.push_back({"polyline", p, c, w}); }
    void HatchedPolygon(const std::vector<ScreenPoint>& p, uint32_t c, int w) override { calls.push_back({"polygon", p, c, w}); }
    void Line(ScreenPoint a, ScreenPoint b, uint32_t c, int w) override { calls.push_back({"line", {a, b}, c, w}); }
    void Rectangle(ScreenPoint a, int size, uint32_t c) override { calls.push_back({"rect", {a}, c, size}); }
    void Circle(ScreenPoint a, int size, uint32_t c) override { calls.push_back({"circle", {a}, c, size}); }
    void ArrowHead(ScreenPoint a, double, uint32_t c) override { calls.push_back({"arrow", {a}, c}); }
    void Symbol(int symbol, int colour, ScreenPoint a) override { calls.push_back({"symbol", {a}, 0, symbol, colour}); }
    void ObjectSegment(GeoPoint, int colour, int style, GeoPoint) override { calls.push_back({"segment", {}, 0, colour, style}); }
    void DepthLabel(double m, ScreenPoint a) override { calls.push_back({"depth", {a}, 0, static_cast<int>(m * 10)}); }
    void PlainText(ScreenPoint a, const std::string& t, uint32_t c) override { calls.push_back({"text", {a}, c, 0, 0, t}); }
    void TextBox(ScreenPoint a, const std::string& t, uint32_t fill) override { calls.push_back({"box", {a}, fill, 0, 0, t}); }
    void RouteLeg(int index, bool lanes) override { calls.push_back({"leg", {}, 0, index, lanes ? 1 : 0}); }

    std::vector<DrawnCall> Of(const std::string& kind) const
    {
        std::vector<DrawnCall> out;
        for (const DrawnCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    std::vector<DrawnCall> calls;
};

// A 1000 x 800 pixel view whose top-left corner is (west, north).
inline TObjectWalkView LinearView(RecordingCanvas* canvas, int32_t west, int32_t north, int32_t unitsPerPixel)
{
    TObjectWalkView view;
    view.viewRect = {0, 0, 1000, 800};
    view.geoToScreen = [=](GeoPoint p, ScreenPoint* s) {
        const int64_t x = (int64_t{p.x} - west) / unitsPerPixel, y = (int64_t{north} - p.y) / unitsPerPixel;
        if (x < -1000000 || x > 1000000 || y < -1000000 || y > 1000000) return false;
        *s = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        return true;
    };
    view.canvas = canvas;
    return view;
}

}  // namespace userdb_test
