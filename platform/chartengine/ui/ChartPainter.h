// Paints chart display lists with QPainter: the presentation's draw and the overlay drawer's
// draw. The painter comes in translated to the view centre with y up (as the chart window sets
// it); areas, lines and clips are drawn in that transform, symbols and texts upright in an
// unflipped one at their points. Colours: presentation colour i -> the presentation's index map
// -> the caller's 256-entry palette.
#pragma once

#include "platform/chartengine/Declutter.h"
#include "platform/chartengine/DisplayList.h"
#include "platform/chartengine/EngineResult.h"
#include "platform/chartengine/Projection.h"

#include <QRgb>

class QImage;
class QTransform;
class QPainter;
class GeoQuery;
class Presentation;
class OverlayDrawer;
class DisplayParameters;

struct DrawContext {
    QPainter* painter = nullptr;
    ProjRect deviceRect;  // device coordinates (origin at the centre, y up) to cover
    OverlayDrawer* overlayDrawer = nullptr;
    const GeoProjection* projection = nullptr;
    const GeoDeviceTransform* deviceTransform = nullptr;
    // 256 colours; null: the presentation's own colours of scheme 0.
    const QRgb* palette = nullptr;
    // Set by DrawPresentation: whose colours the overlay drawer's texts take.
    const Presentation* overlayPresentation = nullptr;
    // A cell fills its coverage before its objects, hiding what coarser cells drew there: with its
    // background colour, or with this picture (in device pixels) when the chart is drawn over one.
    const QImage* cellUnderlay = nullptr;
};

// The presentation draws the query's objects (after Run and Fetch). Texts go to the overlay
// drawer when the context has one, else they are drawn at once. E_POINTER without painter,
// projection or transform; a damaged object is skipped, never fatal.
HRESULT DrawPresentation(const Presentation& presentation, const GeoQuery& query, DrawContext& context,
                         const DisplayParameters& params);
// Draws the overlay drawer's texts and, when a synthetic cell was drawn, the
// "NOT FOR NAVIGATION" banner.
HRESULT DrawOverlay(OverlayDrawer& overlay, DrawContext& context, const DisplayParameters& params);
// Where DrawOverlay puts the banner over a device rectangle (device coordinates, y up).
DeclutterBox BannerBox(const ProjRect& deviceRect);

// The colour of presentation colour index i through the map and palette (or the fallback
// colours when palette is null).
QRgb ResolveColour(const Presentation& presentation, const QRgb* palette, int index);

// Paints a display list as it stands (the two calls above use it).
void PaintDisplayList(QPainter& painter, const DisplayList& list, const Presentation& presentation,
                      const QRgb* palette, bool withTexts, const QImage* cellUnderlay = nullptr);
void PaintTexts(QPainter& painter, const DisplayList& list, const Presentation& presentation, const QRgb* palette);
// Where PaintTexts writes the list's texts (their ink, measured) and where its symbols and
// soundings stand, in device coordinates; `toScreen` is the painter's transform of the device.
DrawnPlaces PaintedPlaces(const DisplayList& list, const QTransform& toScreen);
