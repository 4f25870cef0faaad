// A whole chart picture in one call: the database's objects at a centre and scale, through a
// presentation, into a QImage. For the rendering tests, the benchmarks and the chartrender tool;
// the chart program's own view does the same steps with its settings.
#pragma once

#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/Presentation.h"

#include <QImage>

#include <array>
#include <memory>
#include <string>

struct ChartRenderRequest {
    std::shared_ptr<GeoDatabase> database;
    double lon = 0;  // centre, degrees
    double lat = 0;
    int32_t scale = 10000;
    int width = 800;
    int height = 600;
    int scheme = 0;         // colour scheme 0..4
    double rotation = 0;    // degrees, counter-clockwise
    int32_t pixelsPerMetre = 3780;  // a 96 dpi screen
    std::string presentation = "C-Map";
    int32_t presentationSize = 3500;
    int category = 2;       // 0 base, 1 standard, 2 other
    DisplayParameters params;
};

// The picture (RGB32); a null image when the database is missing or the request cannot be drawn.
QImage RenderChart(const ChartRenderRequest& request);

// What RenderChart paints: the display list with the presentation and the 256 colours it is
// painted in (the benchmarks paint it with different painters).
struct ChartScene {
    DisplayList list;
    std::unique_ptr<Presentation> presentation;
    std::array<QRgb, 256> palette{};
};
// False when the request cannot be drawn.
bool BuildChartScene(const ChartRenderRequest& request, ChartScene* scene);
