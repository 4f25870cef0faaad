/*
 * Thins the stream of fixes into track points and sends each kept one to the database recording,
 * to the ring in the settings image, or to both. TrackRecorder holds the last kept point;
 * distance, turn and pixel offset are measured from it, so it changes only when a fix is recorded.
 * A pending TrackSegmentBreak forces a point first and is dealt with after that point is stored.
 */
#include "userdata/TrackRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/RedrawRequests.h"
#include "core/SetupImage.h"

TTrackRecorderState TrackRecorder;

namespace {

constexpr double kLargestCountedJumpNm = 10.0;  // a jump this long is a new position, not a run

uint16_t Scaled(double value, double factor) { return SaturateU16(value * factor); }

}  // namespace

int TrackPixelStep(double turnDeg)
{
    if (turnDeg < 4) return 80;
    if (turnDeg < 8) return 40;
    if (turnDeg < 16) return 20;
    if (turnDeg < 32) return 10;
    return 5;
}

TTrackStepResult TrackRecorderStep(const TTrackFix& fix, ScreenPoint ownScreen)
{
    TTrackStepResult result;
    TSetupParams& s = SetupImage.Params;
    double distance = 0.0;
    // A y of 0 stands for no previous point, so the distance stays 0.
    if (TrackRecorder.LastPoint.y != 0) InvPosComputation(&TrackRecorder.LastPoint, &fix.Position, &distance, nullptr, 0);
    if (!std::isfinite(distance)) distance = 0.0;
    result.distanceSinceLastNm = distance;

    double turn = std::fabs(TrackRecorder.LastCourse - fix.CogDegrees);
    // Takes the shorter way round north: from 350 to 10 degrees is 340, hence 20, which gives a
    // step of 10 pixels.
    if (turn > 180) turn = 360 - turn;
    int step = TrackPixelStep(turn);
    // A step of 0 passes the test below even without movement, so a recording at sequence 0 takes
    // this fix.
    if (RecordingTrackId != 0 && RecordingSequence == 0) step = 0;
    const int dx = ownScreen.x - TrackRecorder.LastScreenPoint.x, dy = ownScreen.y - TrackRecorder.LastScreenPoint.y;
    if (!(std::abs(dx) >= step || std::abs(dy) >= step || TrackSegmentBreak)) return result;

    result.recorded = true;
    result.segmentFrom = TrackRecorder.LastScreenPoint;
    result.segmentTo = ownScreen;
    TrackRecorder.LastPoint = fix.Position;
    TrackRecorder.LastScreenPoint = ownScreen;
    TrackRecorder.LastCourse = static_cast<float>(fix.CogDegrees);

    const bool recording = RecordingTrackId != 0;
    if (recording) RecordTrackPoint(fix);
    if (!recording || RecordingSequence == 1) {
        // The stored index is clamped before use, so a value outside the ring cannot write beyond
        // it.
        const int32_t next = std::clamp<int32_t>(s.CurrentTrackNext, 0, kCurrentTrackRingSize - 1);
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[next];
        p.Time = fix.Time;
        p.Sog10 = Scaled(fix.SogKnots, 10.0);
        p.Cog10 = Scaled(fix.CogDegrees, 10.0);
        p.Longitude = nrm2deg(fix.Position.x);
        p.Latitude = nrm2deg(fix.Position.y);
        p.Position = fix.Position;
        p.Depth10 = Scaled(fix.DepthMetres, 10.0);
        p.WaterTemp100 = SaturateI16(fix.WaterTempC * 100.0);
        s.CurrentTrackNext = next < kCurrentTrackRingSize - 1 ? next + 1 : 0;
    }
    if (TrackSegmentBreak) {
        // The points held, not the next index: after the ring wrapped the index may be 0 or 1
        // with 500 points in the ring.
        const auto stored = std::count_if(std::begin(SetupImage.CurrentTrackRing), std::end(SetupImage.CurrentTrackRing),
                                          [](const TCurrentTrackPoint& p) { return p.Latitude != 0.0; });
        if (stored >= 2) {
            result.trackSaved = SaveCurrentTrack(fix.Time);
        } else {
            TrackSegmentBreak = 0;
            RedrawRequest = 1;
        }
    }
    // Counted in tenths of a mile: 0.25 nm adds 2.5.
    if (distance < kLargestCountedJumpNm) s.CurrentTrackDistance += static_cast<float>(10.0 * distance);
    return result;
}
