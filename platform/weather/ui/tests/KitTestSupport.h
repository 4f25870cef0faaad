// The real kit as the tests use it: its checker program from the run folder, and the event loop
// run until the tool has read its forecast file.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <string>

#include "platform/weather/ui/WeatherTools.h"

inline TWeatherSourceSettings KitSettings(const std::string& source = {})
{
    TWeatherSourceSettings settings;
    settings.source = source;
    settings.checker = MARIVO_RUN_DIR "/marv3_gribcheck";
    return settings;
}

// Counts the tool's reports that a reading has ended.
struct TToolReads : _ICMWeatherToolEvents {
    int ended = 0;
    void Prepare(int32_t requested, int32_t processed) override { ended += requested > 0 && processed >= requested; }
};

// Runs the event loop until the tool has ended `count` readings or the time is up; true when it has.
inline bool WaitForReads(ICMWeatherTool& tool, int count = 1, int ms = 20000)
{
    TToolReads reads;
    uint32_t cookie = 0;
    tool.Advise(&reads, &cookie);
    QElapsedTimer clock;
    clock.start();
    while (reads.ended < count && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    tool.Unadvise(cookie);
    return reads.ended >= count;
}

// A tool that has read its file (or refused it).
inline std::shared_ptr<ICMWeatherTool> ReadTool(const std::string& file, const TWeatherSourceSettings& settings = KitSettings())
{
    auto tool = CreateWeatherTool(settings);
    if (tool->Initialize(file, "none.xml", {}, 30) == S_OK) WaitForReads(*tool);
    return tool;
}
