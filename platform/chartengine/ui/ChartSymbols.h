// The engine's chart symbols drawn with QPainter at a screen point (symbols stand upright
// whatever the chart's rotation; an angle turns the symbol clockwise from screen up).
#pragma once

#include "platform/chartengine/DisplayList.h"

#include <QColor>
#include <QPointF>

class QPainter;

struct SymbolColours {
    QColor main;
    QColor bands[kMaxSymbolBands];  // top to bottom, or left to right; bands[0] = main
    int bandCount = 1;
    int pattern = 0;  // 0 plain, 1 horizontal bands, 2 vertical bands
    QColor outline;
};

// Size 1.0 is the design size (about 16 pixels high for a buoy).
void PaintSymbol(QPainter& painter, QPointF at, SymbolId symbol, const SymbolColours& colours, double angle, double size);
