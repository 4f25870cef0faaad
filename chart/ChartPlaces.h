// Where the charts of a database lie: the chart nearest to a place, for a user who has left the
// charts behind, and the coverage object that frames a cell, for the update dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartDatabase.h"
#include "platform/geodesy/cmgbase.h"

// The middle of a map rectangle; across 180° (west > east) it lands on the right side of the line.
GeoPoint MiddleOf(const GeoRect& rect);

// The middle of the cell nearest to `from` (its middle's distance), among the cells of chart level
// `level` (0..7), or of any level above the world's when none has that level. None without cells.
std::optional<GeoPoint> NearestChartMiddle(const std::vector<CellSummary>& cells, GeoPoint from, int32_t level);

// The id text ("{...}") of the coverage area (M_COVR) of the cell whose coverage extent is `frame`;
// empty when no cell has that extent or its coverage cannot be read.
std::string FrameObjectId(GeoDatabase& database, const GeoRect& frame);
