// The windows the chart mouse, the keys and the object tool bars open or ask, reached through one
// set of calls so that the chart input does not depend on how each window is built. The main window
// fills them with the windows it has; an empty call does nothing (and asks return false).
#pragma once

#include <QPoint>

#include <functional>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

struct TChartInputHooks {
    // The cursor query dialog: shown on the object in PickedObjectRecord; its pending edits saved;
    // closed through its OK; shown on a current-track point (ring index).
    std::function<bool()> queryVisible;
    std::function<void()> querySaveEdits;
    std::function<void()> queryShow;
    std::function<void()> queryCloseOk;
    std::function<void(int ringIndex)> queryShowTrackPoint;
    // The point number + 1 of the waypoint a query hit.
    std::function<void(int32_t)> queryPointNumber;
    // The position list of the route or line being drawn or edited.
    std::function<bool()> positionListVisible;
    std::function<void()> positionListRefresh;
    std::function<void(bool shown, QPoint topLeft)> positionListShow;
    // The position dialog takes the focus (when it is shown).
    std::function<void()> focusPositionDialog;
    // The chart objects at a map point into the object inspector; the inspector hidden.
    std::function<void(GeoPoint)> showChartObjects;
    std::function<void()> hideInspector;
    // The light under the pointer becomes the hovered one; true when one is.
    std::function<bool(int x, int y)> hoverLight;
    // The pointer moved over the chart while the weather dialog shows a layer.
    std::function<void()> weatherPointerMoved;
    // The AIS target table written out (the L key).
    std::function<void()> exportAisTable;
    // A light picked (left button: its description; right: its sector) at a pixel of the chart.
    std::function<bool(int button, int x, int y)> pickLight;
    // The tide station within 6 pixels of a chart pixel shown in the tide window.
    std::function<bool(ScreenPoint)> showTideStationAt;
    // The weather dialog: shown; its next layer chosen; the diagram point set.
    std::function<bool()> weatherDialogVisible;
    std::function<void()> weatherNextLayer;
    std::function<void(GeoPoint)> weatherDiagramAt;
    // A picked track turned into a new stored route; the route's id, 0 when none.
    std::function<int32_t(int32_t trackId)> trackToRoute;
    // The dialogs the tool buttons open: tracks, symbols, search patterns.
    std::function<void()> showTrackDialog;
    std::function<void()> showSymbolDialog;
    std::function<void()> showSearchPatternDialog;
    // The place-name program: whether its window exists (then raised), its cursor set.
    std::function<bool()> placeNameRaise;
    std::function<int()> placeNameActive;
    std::function<void(int32_t lon, int32_t lat)> placeNameCursor;
    std::function<void(int active)> placeNamePutActive;
    // The mouse pointer parked at a global screen point (tests record it).
    std::function<void(QPoint)> movePointer;
};
extern TChartInputHooks ChartInputHooks;
