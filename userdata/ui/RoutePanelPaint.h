// The two pictures of the route panel: the steering arrow and the cross-track bar. Free functions so
// the main window's panel boxes call them from their paint events.
#pragma once

#include <cstdint>

#include <QPalette>
#include <QSize>

class QPainter;

inline constexpr int kSteeringPictureSize = 45;

// The steering picture (45 x 45 pixels): an arrow around the centre, turned clockwise by the course
// deviation (course over ground less the course to steer, degrees), on the button face.
void PaintCrs(QPainter& painter, double courseDeviationDeg, const QPalette& palette);

// The cross-track bar over a box of `size`: from the middle, growing left while the ship is to port
// of the leg (red) and right while it is to starboard (green); a full half box at the lane's edge.
// A lane of 0 fills half the box.
void paintXTE(QPainter& painter, QSize size, double crossTrackErrorNm, int32_t laneHundredthsNm,
              const QPalette& palette);
