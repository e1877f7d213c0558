// The measure of one move: travel of the linear axes, and the time of the
// slowest axis at its rate, worked out by hand for each case.
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvMoveMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace test_move_measure
{
namespace
{

using cadcam::MeasureMove;
using cadcam::qvMoveAxisKinds;
using cadcam::qvMoveMeasure;
using cadcam::qvMoveRates;

struct Case
{
    const char* name;
    std::vector<double> from;
    std::vector<double> to;
    bool rapid;
    double feed;
    double given;
    double time;
    double feedDistance;
    double rapidDistance;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// X Y Z C A: the last two turn.
const qvMoveAxisKinds kFiveAxes = {false, false, false, true, true};

class MoveMeasure : public ::testing::TestWithParam<Case>
{
};

TEST_P(MoveMeasure, TravelsItsLinearAxesAndTakesTheSlowestAxissTime)
{
    const Case& c = GetParam();
    qvMoveRates rates;
    rates.m_feedRate = 2000.0;
    rates.m_rapidRate = 12000.0;
    const qvMoveMeasure measure =
        MeasureMove(kFiveAxes, c.from, c.to, c.rapid, c.feed, c.given, rates);
    EXPECT_NEAR(c.time, measure.m_time, 1e-12);
    EXPECT_NEAR(c.feedDistance, measure.m_feedDistance, 1e-12);
    EXPECT_NEAR(c.rapidDistance, measure.m_rapidDistance, 1e-12);
    EXPECT_NEAR(c.feedDistance + c.rapidDistance, measure.GetDistance(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveMeasure,
    ::testing::Values(
        // 3-4-12: 13 mm at 600 mm/min.
        Case{"FeedAlongThePath", {0, 0, 0, 0, 0}, {3, 4, 12, 0, 0}, false, 600, 0, 1.3, 13, 0},
        // 13 mm, or 90 degrees at 600 degrees/min: the turn is longer.
        Case{"FeedTurnLongerThanThePath",
             {0, 0, 0, 0, 0},
             {3, 4, 12, 90, 0},
             false,
             600,
             0,
             9.0,
             13,
             0},
        Case{"FeedTurnAlone", {0, 0, 0, 10, -20}, {0, 0, 0, 10, 40}, false, 300, 0, 12.0, 0, 0},
        // No feed: the machine's 2000.
        Case{"FeedWithoutFeed", {0, 0, 0, 0, 0}, {0, 0, 100, 0, 0}, false, 0, 0, 3.0, 100, 0},
        // Each axis by itself at 12000: the longest, X 60, counts.
        Case{"RapidSlowestAxis", {0, 0, 0, 0, 0}, {60, -30, 20, 0, 0}, true, 0, 0, 0.3, 0, 70},
        Case{"RapidTurnLongest", {0, 0, 0, 0, 0}, {6, 0, 0, 120, 0}, true, 0, 0, 0.6, 0, 6},
        // A time the move carries stays; the travel is still measured.
        Case{"GivenTimeKept", {0, 0, 0, 0, 0}, {3, 4, 0, 0, 0}, false, 600, 7.5, 7.5, 5, 0},
        Case{"NoTravel", {5, 5, 5, 0, 0}, {5, 5, 5, 0, 0}, false, 600, 0, 0, 0, 0},
        // From nowhere known: no travel, only a given time.
        Case{"FromNowhere", {}, {100, 0, 0, 0, 0}, true, 0, 0.25, 0.25, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MoveMeasureRecords, ReadTheRecordsAxesFeedRapidFlagAndTime)
{
    cadcam::qvEnrichedPostedMove before(3);
    cadcam::qvEnrichedPostedMove move(3);
    move.SetAxisValue(0, 30.0f);
    move.SetAxisValue(1, 40.0f);
    move.SetFeedRate(500.0f);
    const qvMoveAxisKinds linear = {false, false, false};
    // 50 mm at 500 mm/min.
    EXPECT_NEAR(6.0, MeasureMove(linear, &before, move, qvMoveRates()).m_time, 1e-12);
    EXPECT_NEAR(50.0, MeasureMove(linear, &before, move, qvMoveRates()).m_feedDistance, 1e-12);
    move.SetRapid(true);
    // X 30 and Y 40 each at 10000 mm/min: Y arrives last.
    EXPECT_NEAR(40.0 / 10000.0 * 60.0, MeasureMove(linear, &before, move, qvMoveRates()).m_time,
                1e-12);
    EXPECT_NEAR(50.0, MeasureMove(linear, &before, move, qvMoveRates()).m_rapidDistance, 1e-12);
    EXPECT_EQ(0.0, MeasureMove(linear, nullptr, move, qvMoveRates()).m_time);
    // An axis that is no number gives a time that is none.
    move.SetAxisValue(2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(MeasureMove(linear, &before, move, qvMoveRates()).m_time));
}

TEST(MoveMeasureAxisKinds, TheMachineTellsElseTheNameDoes)
{
    // U is the machine's rotary axis, B its linear one; W it does not know.
    EXPECT_EQ((qvMoveAxisKinds{false, true, false, true, false, true}),
              cadcam::MoveAxisKinds({"X", "U", "B", "c", "W", "A"}, {"U"}, {"B", "X"}));
}

} // namespace
} // namespace test_move_measure
