// The markers the chart program and the relief viewer exchange through the shared record: the own
// ship and the end of its course vector go out in relief-area units, the viewer's 3D cursor comes
// back as a chart position.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/geodesy/cmgbase.h"

// Area units of a map point in the relief area: x = trunc((x - west) * factor), y = y - south.
// Computed in 64 bits and clamped to int32. In an area that runs across 180° (west > east) x is
// counted eastwards over the date line, the short way round, so 179.8°W lies just inside an area
// that starts at 179.5°E.
int32_t ReliefAreaX(int32_t mapX, const GeoRect& area, float factor);
int32_t ReliefAreaY(int32_t mapY, int32_t originY);
// The chart position of area units; nothing without a relief area (factor 0 or not a number). A
// position east of 180° comes back as the western longitude it is.
std::optional<GeoPoint> MapPointOfArea(int32_t areaX, int32_t areaY, GeoPoint origin, float factor);

struct TMarkerExchangeInputs {
    bool show3DDown = false;
    int32_t zoomLevel = 0;
    bool ownShipOnChart = false;  // the own ship's screen point lies in the chart
    GeoPoint ownShip;
    GeoPoint courseVectorEnd;
    GeoRect area;                 // the relief area
    float factor = 0.0f;          // x factor of the relief area
};

// One exchange with the viewer while a relief picture is shown: when the markers moved, writes them
// (the first 32 bytes of the record) and asks the viewer to read them; from the third exchange after
// the pointer last moved on the chart it reads the viewer's cursor back. Returns the 3D cursor's
// chart position when there is one to show; Marker3D.x is 0 otherwise. Nothing happens without the
// relief link, without a picture, at small scales or while the viewer or the generator holds the
// record.
std::optional<GeoPoint> ExchangeReliefMarkers(const TMarkerExchangeInputs& in, GeoPoint& marker3D);
