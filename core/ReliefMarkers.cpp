#include "core/ReliefMarkers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Links.h"
#include "core/MainTick.h"
#include "core/StartupState.h"

namespace {

constexpr uint32_t kStatAMarkersWritten = 0x2;
constexpr uint32_t kStatCChartLock = 0x1;
constexpr uint32_t kStatCViewerLock = 0x2;
constexpr uint32_t kStatCGeneratorLock = 0x4;
constexpr int32_t kCursorUncoupled = 0x100;  // the viewer's cursor follows the ship, not the user
constexpr int kMarkerBytes = 32;              // the record up to the two markers

constexpr int64_t kHalfTurn = int64_t{1} << 31;  // 180° in map units
constexpr int64_t kTurn = int64_t{1} << 32;

int32_t Clamp32(double v)
{
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

int32_t ReliefAreaX(int32_t mapX, const GeoRect& area, float factor)
{
    int64_t dx = static_cast<int64_t>(mapX) - area.west;
    if (area.west > area.east) {
        if (dx < -kHalfTurn) dx += kTurn;
        else if (dx >= kHalfTurn) dx -= kTurn;
    }
    return Clamp32(std::trunc(static_cast<double>(dx) * factor));
}

int32_t ReliefAreaY(int32_t mapY, int32_t originY)
{
    return Clamp32(static_cast<double>(static_cast<int64_t>(mapY) - originY));
}

std::optional<GeoPoint> MapPointOfArea(int32_t areaX, int32_t areaY, GeoPoint origin, float factor)
{
    if (!(factor != 0.0f) || !std::isfinite(factor)) return std::nullopt;
    double x = std::trunc(areaX / static_cast<double>(factor)) + origin.x;
    // Less than a turn beyond 180°: the same place on the other side of the date line.
    if (x >= kHalfTurn && x < kHalfTurn + kTurn) x -= kTurn;
    else if (x < -kHalfTurn && x >= -kHalfTurn - kTurn) x += kTurn;
    const double y = static_cast<double>(areaY) + origin.y;
    return GeoPoint{Clamp32(x), Clamp32(y)};
}

std::optional<GeoPoint> ExchangeReliefMarkers(const TMarkerExchangeInputs& in, GeoPoint& marker3D)
{
    if (!ReliefLinkEnabled || !TheShLink || !ReliefPictureShown || !in.show3DDown || in.zoomLevel > 12)
        return std::nullopt;
    if ((TheShLink->_tGetStatC() & (kStatCViewerLock | kStatCGeneratorLock)) != 0) return std::nullopt;
    TheShLink->OrStatC(kStatCChartLock);
    GetShared3DRecord();

    // The ship and the end of its vector; -1 each while the ship is off the chart.
    std::array<int32_t, 4> markers{-1, -1, -1, -1};
    if (in.ownShipOnChart) {
        markers = {ReliefAreaX(in.ownShip.x, in.area, in.factor), ReliefAreaY(in.ownShip.y, in.area.south),
                   ReliefAreaX(in.courseVectorEnd.x, in.area, in.factor),
                   ReliefAreaY(in.courseVectorEnd.y, in.area.south)};
    }
    // The exchange runs every tick; the viewer moves its scene only for markers that moved.
    const std::array<int32_t, 4> held{Shared3D.OwnShipX, Shared3D.OwnShipY, Shared3D.VectorEndX, Shared3D.VectorEndY};
    if (markers != held) {
        Shared3D.OwnShipX = markers[0];
        Shared3D.OwnShipY = markers[1];
        Shared3D.VectorEndX = markers[2];
        Shared3D.VectorEndY = markers[3];
        const Shared3DRecordBytes bytes = EncodeShared3DRecord(Shared3D);
        TheShLink->_tPutRec(bytes.data(), kMarkerBytes);
        TheShLink->OrStatA(kStatAMarkersWritten);
    }

    if (MarkerExchangeCount < 3) ++MarkerExchangeCount;
    std::optional<GeoPoint> cursor;
    if (MarkerExchangeCount == 3 && in.show3DDown && (Shared3D.ViewerFlags & kCursorUncoupled) == 0) {
        cursor = MapPointOfArea(Shared3D.CursorX, Shared3D.CursorY, {in.area.west, in.area.south}, in.factor);
    }
    if (cursor) {
        marker3D = *cursor;
    } else {
        marker3D.x = 0;
    }
    TheShLink->AndStatC(~kStatCChartLock);
    return cursor;
}
