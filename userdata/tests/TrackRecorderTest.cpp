// The own ship's track point by point: the pixel step, the ring, the database recording and the
// segment break that stores the ring as a track.
#include "userdata/tests/UserDbTestSupport.h"

#include "core/RedrawRequests.h"
#include "userdata/TrackRecorder.h"

using namespace userdb_test;

namespace {

class Recorder : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        for (auto& p : SetupImage.CurrentTrackRing) p = TCurrentTrackPoint{};
        SetupImage.Params.CurrentTrackNext = 0;
        SetupImage.Params.CurrentTrackDistance = 0.0f;
        // The last point: 0 E on the equator, at pixel (0, 100), on a course of 90.
        TrackRecorder = {{deg2nrm(0.0), deg2nrm(0.001)}, {0, 100}, 90.0f};
    }
    // A fix on the equator `minutes` east of 0, at pixel x = 10 per minute.
    TTrackStepResult Fix(double minutes, double cog = 90.0)
    {
        const TTrackFix fix{{deg2nrm(minutes / 60.0), deg2nrm(0.001)}, static_cast<uint32_t>(1000 + minutes * 10), 6.0, cog, 15.0, 12.0};
        return TrackRecorderStep(fix, {static_cast<int32_t>(minutes * 10), 100});
    }
};

}  // namespace

TEST(TrackPixelStep, ShrinksWithTheTurn)
{
    const std::pair<double, int> cases[] = {{0, 80}, {3.9, 80}, {4, 40}, {7.9, 40}, {8, 20}, {16, 10}, {31.9, 10}, {32, 5}, {180, 5}};
    for (const auto& [turn, step] : cases) EXPECT_EQ(TrackPixelStep(turn), step) << turn;
}

TEST_F(Recorder, OnAStraightCourseEvery80PixelsMakeAPoint)
{
    int recorded = 0;
    for (int i = 0; i <= 40; ++i) recorded += Fix(i).recorded ? 1 : 0;  // 10 pixels per fix
    // One point per 8 fixes: at 80, 160, 240, 320 and 400 pixels.
    EXPECT_EQ(recorded, 5);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 5);
    EXPECT_NEAR(SetupImage.Params.CurrentTrackDistance, 400.0, 1.0) << "40 Nm run, in 0.1 Nm";
    EXPECT_NEAR(SetupImage.CurrentTrackRing[4].Longitude, 40.0 / 60.0, 1e-6);
    EXPECT_EQ(SetupImage.CurrentTrackRing[4].Sog10, 60);
    EXPECT_EQ(SetupImage.CurrentTrackRing[4].Depth10, 120);
}

TEST_F(Recorder, ADatabaseRecordingTakesItsFirstPointAtOnceAndTheRingOnlyThatOne)
{
    Fix(0);
    ASSERT_TRUE(StartTrackRecording({deg2nrm(0.0), deg2nrm(0.001)}, 900));
    const int32_t id = RecordingTrackId;
    ASSERT_TRUE(Fix(0.1).recorded) << "the recording's first point needs no step";
    for (int i = 1; i <= 24; ++i) Fix(i);  // points at 90 and 170 pixels
    const auto points = PointsOf(id);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].Sequence, 0);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 1) << "only the recording's first point goes into the ring";
}

TEST_F(Recorder, ASegmentBreakStoresTheRingAndStartsANewOne)
{
    for (int i = 0; i < 40; ++i) {
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[i];
        p.Longitude = i / 600.0;
        p.Latitude = 0.001;
        p.Position = {deg2nrm(p.Longitude), deg2nrm(p.Latitude)};
    }
    SetupImage.Params.CurrentTrackNext = 40;
    TrackSegmentBreak = 1;
    RedrawRequest = 0;

    TTrackStepResult r = Fix(0.5);
    EXPECT_TRUE(r.recorded);
    EXPECT_TRUE(r.trackSaved);
    EXPECT_EQ(PointsOf(1001).size(), 41u);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 0);
    EXPECT_EQ(TrackSegmentBreak, 1) << "the next pass starts the new ring";

    RedrawRequest = 0;
    r = Fix(0.5);
    EXPECT_TRUE(r.recorded);
    EXPECT_FALSE(r.trackSaved);
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 1);
    EXPECT_EQ(TrackSegmentBreak, 0);
    EXPECT_EQ(RedrawRequest, 1);
}

TEST_F(Recorder, ASegmentBreakAfterTheRingWrappedStoresAllItsPoints)
{
    // A full ring whose next point goes into entry 0: after it the next index is 1.
    for (int i = 0; i < kCurrentTrackRingSize; ++i) {
        TCurrentTrackPoint& p = SetupImage.CurrentTrackRing[i];
        p.Longitude = i / 6000.0;
        p.Latitude = 0.001;
        p.Position = {deg2nrm(p.Longitude), deg2nrm(p.Latitude)};
    }
    SetupImage.Params.CurrentTrackNext = 0;
    TrackSegmentBreak = 1;

    const TTrackStepResult r = Fix(0.5);
    EXPECT_TRUE(r.recorded);
    EXPECT_TRUE(r.trackSaved) << "500 points are kept in the ring";
    EXPECT_EQ(PointsOf(1001).size(), static_cast<size_t>(kCurrentTrackRingSize));
    EXPECT_EQ(SetupImage.Params.CurrentTrackNext, 0);
}
