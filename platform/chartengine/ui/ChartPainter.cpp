// QPainter rendering of display lists.
#include "platform/chartengine/ui/ChartPainter.h"

#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/Presentation.h"

#include <QPainter>

HRESULT DrawPresentation(const Presentation& presentation, const GeoQuery& query, DrawContext& context,
                         const DisplayParameters& params)
{
    return E_NOTIMPL;
}

HRESULT DrawOverlay(OverlayDrawer& overlay, DrawContext& context, const DisplayParameters& params)
{
    return E_NOTIMPL;
}

QRgb ResolveColour(const Presentation& presentation, const QRgb* palette, int index)
{
    return qRgb(0, 0, 0);
}

void PaintDisplayList(QPainter& painter, const DisplayList& list, const Presentation& presentation,
                      const QRgb* palette, bool withTexts)
{
}

void PaintTexts(QPainter& painter, const DisplayList& list, const Presentation& presentation, const QRgb* palette)
{
}
