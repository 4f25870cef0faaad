/*
 * Plays both ends of the PlcLink in one process: the program end creates the segment and the chart
 * end joins it, so the creator must come first. Limits, cursor and requests go from chart to
 * program; the mark and the active state come back.
 */
#include "platform/links/PlcLink.h"

#include <gtest/gtest.h>

#include "LinkTestNames.h"

namespace {

class PlcLinkTest : public ::testing::Test {
protected:
    void TearDown() override { PlcLink::Unlink(); }
    ScopedSegmentName name{"MARIVO_PLCLINK_NAME"};
};

TEST_F(PlcLinkTest, WithoutThePlaceNameProgramTheLinkIsOffAndNothingIsCreated)
{
    EXPECT_EQ(PlcLink::OpenExisting(), nullptr);
    EXPECT_EQ(PlcLink::OpenExisting(), nullptr);  // the first try created nothing
}

TEST_F(PlcLinkTest, ChartAndPlaceNameProgramExchangeValues)
{
    auto program = PlcLink::CreateForTest();
    ASSERT_NE(program, nullptr);
    auto chart = PlcLink::OpenExisting();
    ASSERT_NE(chart, nullptr);

    int32_t n, s, w, e, scale;
    // The result is the number of puts so far; at 0 the five outputs are not looked at.
    EXPECT_EQ(program->GetLimit(n, s, w, e, scale), 0u);
    chart->_TPutLimit(35705000, 35000000, 6000000, 6452500, 50000);
    EXPECT_EQ(program->GetLimit(n, s, w, e, scale), 1u);
    EXPECT_EQ(n, 35705000);
    EXPECT_EQ(s, 35000000);
    EXPECT_EQ(w, 6000000);
    EXPECT_EQ(e, 6452500);
    EXPECT_EQ(scale, 50000);

    int32_t a, b;
    chart->_TPutWPos(0, 18);
    EXPECT_EQ(program->GetWPos(a, b), 1u);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 18);

    chart->_TPut_Cursor(-6452500, -35705000);
    chart->_TPut_Cursor(-6452500, -35705000);  // the same click twice is still two clicks
    EXPECT_EQ(program->GetCursor(a, b), 2u);
    EXPECT_EQ(a, -6452500);
    EXPECT_EQ(b, -35705000);

    // Starting at 1 shows that the zeroes of an unset mark are really written.
    int32_t lon = 1, lat = 1;
    chart->_TGetMark(&lon, &lat);
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(lat, 0);
    program->PutMark(-123, 456);
    chart->_TGetMark(&lon, &lat);
    EXPECT_EQ(lon, -123);
    EXPECT_EQ(lat, 456);
    chart->_TGetMark(nullptr, nullptr);

    EXPECT_EQ(chart->_TGetActive(), 0);
    // Request and state are kept apart: 3 reaches the program, while the chart reads 0 until the
    // program reports 2.
    chart->_TPutActive(3);
    EXPECT_EQ(program->GetRequestedActive(), 3);
    EXPECT_EQ(chart->_TGetActive(), 0);  // a request is not the program's state
    program->PutActiveState(2);
    EXPECT_EQ(chart->_TGetActive(), 2);
}

TEST_F(PlcLinkTest, ValuesSurviveWhileTheSegmentExists)
{
    {
        // The creator closes at the end of this block, so the chart joins a segment nobody holds
        // and must still find 10 and 20.
        auto program = PlcLink::CreateForTest();
        ASSERT_NE(program, nullptr);
        program->PutMark(10, 20);
    }
    auto chart = PlcLink::OpenExisting();
    ASSERT_NE(chart, nullptr);
    int32_t lon = 0, lat = 0;
    chart->_TGetMark(&lon, &lat);
    EXPECT_EQ(lon, 10);
    EXPECT_EQ(lat, 20);
}

}  // namespace
