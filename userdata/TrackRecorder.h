// The own ship's current track, point by point: on each processed fix the recorder decides by the
// distance run on the chart whether the fix becomes a track point (one point per 80 pixels on a
// straight course, down to one per 5 pixels in a sharp turn), keeps it in the current-track ring of
// the settings image and, while a database recording runs, in the recording's track object. The
// ring is stored as a track object when a segment break closes it. The own-ship painter calls this
// for every new fix and draws the new track segment it reports.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/ObjectStore.h"

struct TTrackRecorderState {
    GeoPoint LastPoint;            // the last recorded point (map units)
    ScreenPoint LastScreenPoint;   // where it lies on the chart
    float LastCourse = 0.0f;       // course over ground at it, degrees
};
extern TTrackRecorderState TrackRecorder;

struct TTrackStepResult {
    double distanceSinceLastNm = 0.0;  // for the track read-out: odometer x 0.1 + this
    bool recorded = false;             // the fix became a track point
    ScreenPoint segmentFrom, segmentTo;  // the new segment, to draw while the track is shown
    bool trackSaved = false;           // a segment break stored the ring as a track
};

// One fix at `own` (its chart point `ownScreen`): see the top of this file.
TTrackStepResult TrackRecorderStep(const TTrackFix& fix, ScreenPoint ownScreen);

// The pixel step for a course change of `turnDeg` degrees: 80, 40, 20, 10 or 5.
int TrackPixelStep(double turnDeg);
