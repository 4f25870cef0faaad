// The map manager's tide stations: the ones in the view, a station's predictions and the
// nearest station with its height now.
#include "chart/TidePorts.h"

#include <cmath>
#include <limits>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "core/PixelRect.h"

bool PortClockAt(std::time_t utc, double portHourOffset, TPortClock* clock)
{
    if (!clock || !std::isfinite(portHourOffset) || std::fabs(portHourOffset) > 24) return false;
    const std::time_t portTime = utc - static_cast<std::time_t>(std::lround(portHourOffset * 60)) * 60;
    std::tm tm{};
    if (!gmtime_r(&portTime, &tm)) return false;
    clock->date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    clock->minuteOfDay = tm.tm_hour * 60 + tm.tm_min;
    return true;
}

bool MapManager::ListTidePorts(const MapView* view, const PixelRect& viewRect, std::vector<TMapTidePort>* ports) const
{
    if (!ports) return false;
    ports->clear();
    if (TidePorts.empty() || !view) return false;
    const int32_t w = viewRect.right - viewRect.left, h = viewRect.bottom - viewRect.top;
    // The map rectangle shown, a little wider so that stations on the edge pass the first test;
    // it keeps stations on the far side of the world from wrapping into the view.
    GeoRect shown;
    const PixelRect device{-(w >> 1) - 2, (h >> 1) + 2, w - (w >> 1) + 2, -(h - (h >> 1)) - 2};
    if (!view->ScreenRectToGeoRect(device, &shown)) return true;
    for (const TMapTidePort& port : TidePorts) {
        const GeoPoint at{port.longitude, port.latitude};
        if (!cross__GeoPoint_GeoRect(&at, &shown)) continue;
        ScreenPoint p;
        if (!view->GeoToScreen(viewRect, at, &p)) continue;
        if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) continue;
        TMapTidePort listed = port;
        listed.screenX = p.x;
        listed.screenY = p.y;
        ports->push_back(listed);
    }
    return true;
}

bool MapManager::GetTidePort(int32_t portIndex, std::shared_ptr<ITidesPort>* port) const
{
    if (!port) return false;
    port->reset();
    if (!TidesDatabase_ || portIndex < 0 || static_cast<size_t>(portIndex) >= TidePorts.size()) return false;
    return SUCCEEDED(TidesDatabase_->GetPort(portIndex, port)) && *port;
}

bool MapManager::GetNearestTide(const GeoPoint& position, int32_t* portIndex, std::string* name, double* height) const
{
    return GetNearestTide(position, std::time(nullptr), portIndex, name, height);
}

bool MapManager::GetNearestTide(const GeoPoint& position, std::time_t now, int32_t* portIndex, std::string* name,
                                double* height) const
{
    if (!portIndex || !name || !height || TidePorts.empty()) return false;
    const TMapTidePort* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const TMapTidePort& port : TidePorts) {
        const GeoPoint at{port.longitude, port.latitude};
        double distance = 0;
        InvPosComputation(&position, &at, &distance, nullptr, 0);
        if (!std::isfinite(distance)) continue;
        if (distance <= best) {  // on equal distances the later station
            best = distance;
            nearest = &port;
        }
    }
    if (!nearest) return false;
    std::shared_ptr<ITidesPort> port;
    if (!GetTidePort(nearest->portIndex, &port)) return false;
    double offset = 0;
    TPortClock clock;
    if (FAILED(port->GetHourOffset(&offset)) || !PortClockAt(now, offset, &clock)) return false;
    // The port's own day, so that the step and the date agree across midnight.
    if (FAILED(port->CalculateDay(kTideStepHours, clock.date))) return false;
    double value = 0;
    if (FAILED(port->GetHeight(TideStepBegun(clock.minuteOfDay), &value)) || !std::isfinite(value)) return false;
    std::string portName;
    if (FAILED(port->get_PortName(&portName))) portName.clear();
    *portIndex = nearest->portIndex;
    *name = std::move(portName);
    *height = value;
    return true;
}
