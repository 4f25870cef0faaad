// chartrender <charts folder> <database> <lon> <lat> <scale> <width> <height> <out.png>
//             [scheme] [rotation] [category] [presentation] [parameter=value ...]
// Draws one chart picture without a display (for looking at cells and at the engine's output). The
// world chart's land comes from WORLD/land.dat beside the charts folder, as in the run folder.
#include "platform/chartengine/ui/ChartRender.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc < 9) {
        std::fprintf(stderr, "usage: chartrender <charts> <database> <lon> <lat> <scale> <width> <height> <out.png> "
                             "[scheme] [rotation] [category] [presentation] [parameter=value ...]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::shared_ptr<GeoDatabase> db;
    const std::filesystem::path charts = argv[1];
    if (FAILED(GeoDatabase::Open({charts, "", (charts / "..").lexically_normal() / "WORLD" / "land.dat"}, argv[2], &db))) {
        std::fprintf(stderr, "chartrender: cannot open database %s in %s\n", argv[2], argv[1]);
        return 1;
    }
    ChartRenderRequest r;
    r.database = db;
    r.lon = std::atof(argv[3]);
    r.lat = std::atof(argv[4]);
    r.scale = std::atoi(argv[5]);
    r.width = std::atoi(argv[6]);
    r.height = std::atoi(argv[7]);
    if (argc > 9)
        r.scheme = std::atoi(argv[9]);
    if (argc > 10)
        r.rotation = std::atof(argv[10]);
    if (argc > 11)
        r.category = std::atoi(argv[11]);
    if (argc > 12)
        r.presentation = argv[12];
    // Display parameters by number, e.g. 9=1 for light descriptions.
    for (int i = 13; i < argc; ++i) {
        char* end = nullptr;
        const long number = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '=') {
            std::fprintf(stderr, "chartrender: not a parameter=value: %s\n", argv[i]);
            return 2;
        }
        r.params.Set(static_cast<int32_t>(number), std::atof(end + 1));
    }
    const QImage image = RenderChart(r);
    if (image.isNull() || !image.save(argv[8])) {
        std::fprintf(stderr, "chartrender: cannot draw or save the picture\n");
        return 1;
    }
    return 0;
}
