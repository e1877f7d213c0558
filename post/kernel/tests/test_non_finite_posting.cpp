#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

namespace test_non_finite_posting
{
namespace
{

using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;
using qvtest::ExpectError;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kFeed = 300.0;

enum Kind
{
    THREE,
    FOUR,
    FIVE,
    SIX
};

// Where the one non-finite number sits.
enum Field
{
    TIP_X,
    ORIENTATION_Y,
    FEED,
    ORIGIN_Z,
    TOOL_LENGTH
};

// A whole run, or the single move posted on its own.
enum Entry
{
    RUN,
    SINGLE_MOVE
};

typedef std::tuple<Kind, Field, double, Entry> Case;

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    static const char* const kinds[] = {"ThreeAxes", "FourAxes", "FiveAxes", "SixAxes"};
    static const char* const fields[] = {"TipX", "OrientationY", "Feed", "OriginZ", "ToolLength"};
    const double value = std::get<2>(info.param);
    const std::string number = std::isnan(value) ? "NaN" : value > 0 ? "PlusInf" : "MinusInf";
    return std::string(kinds[std::get<0>(info.param)]) + fields[std::get<1>(info.param)] + number +
           (std::get<3>(info.param) == RUN ? "Run" : "SingleMove");
}

// The machines: a table about x for 4 axes, the default table-head machine
// for 5 axes, a table, a head and a third head axis for 6 axes.
post::qv4axMachDef Machine4ax()
{
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, P(0, 0, 1),
                              P(1, 0, 0), P(0, 0, -100), -360, 360, P(-1e4, -1e4, -1e4),
                              P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(),
                              MatrixPointer(), true);
}

post::qv6axMachDef Machine6ax()
{
    return post::qv6axMachDef(1, 0, 0, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1), P(0, 1, 0),
                              P(1, 0, 0), P(10, 20, -300), P(0, 0, -200), P(0, 0, -260), -360, -120,
                              360, 120, 15.0, P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), P(1, 0, 0),
                              P(0, 1, 0), P(0, 0, 1), MatrixPointer(), MatrixPointer(), true);
}

bool IsFinite(const P& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Every axis of a posted move is a number: the machine position, the rotary
// angles of its kind, and the feed and time posted with it.
void ExpectFiniteAxes(const post::qvPostedMove& move)
{
    EXPECT_TRUE(IsFinite(move.GetMachinePosition()));
    EXPECT_TRUE(IsFinite(move.GetPartPosition()));
    EXPECT_TRUE(IsFinite(move.GetToolOrientation()));
    EXPECT_TRUE(std::isfinite(move.GetFeedRate()));
    EXPECT_TRUE(std::isfinite(move.GetTime()));
}
void ExpectFiniteAxes(const post::qvPosted4axMove& move)
{
    ExpectFiniteAxes(static_cast<const post::qvPostedMove&>(move));
    EXPECT_TRUE(std::isfinite(move.GetAngle()));
}
void ExpectFiniteAxes(const post::qvPosted5axMove& move)
{
    ExpectFiniteAxes(static_cast<const post::qvPostedMove&>(move));
    EXPECT_TRUE(std::isfinite(move.GetAngle(0)) && std::isfinite(move.GetAngle(1)));
}
void ExpectFiniteAxes(const post::qvPosted6axMove& move)
{
    ExpectFiniteAxes(static_cast<const post::qvPostedMove&>(move));
    EXPECT_TRUE(std::isfinite(move.GetAngle(0)) && std::isfinite(move.GetAngle(1)) &&
                std::isfinite(move.GetAngle(2)));
}
template <class A, class B> void ExpectFiniteAxes(const std::pair<A, B>& pair)
{
    ExpectFiniteAxes(pair.first);
    ExpectFiniteAxes(pair.second);
}

// A path of three moves, the second one carrying the case's number when it
// sits in the move.
struct Rig
{
    P origin{1, 2, 3};
    double toolLength = 50.0;
    MovePointer bad;
    misc::qvAutoPointer<cadcam::qvToolPath> path;

    Rig(Kind kind, Field field, double value)
    {
        const double tilt = 20.0 * 3.141592653589793 / 180.0;
        // A 3-axis machine takes only its spindle direction.
        const P orientation = kind == THREE ? P(0, 0, 1) : P(0, std::sin(tilt), std::cos(tilt));
        P tip(5, 6, 7), axis = orientation;
        double feed = kFeed;
        if (field == TIP_X)
            tip.x = value;
        if (field == ORIENTATION_Y)
            axis.y = value;
        if (field == FEED)
            feed = value;
        if (field == ORIGIN_Z)
            origin.z = value;
        if (field == TOOL_LENGTH)
            toolLength = value;
        bad = qvtest::Move5ax(tip, axis, feed);
        qvtest::PostToolPathBuilder builder;
        builder.Contour().Lines({qvtest::Move5ax(P(0, 0, 7), orientation, kFeed), bad,
                                 qvtest::Move5ax(P(10, 12, 7), orientation, kFeed)});
        path = builder.Get();
    }
};

template <class Creator, class Definition>
void ExpectRefused(const Definition& definition, const Rig& rig, Entry entry, uint32_t code,
                   const std::string& text)
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::NO_LIMITS);
    std::unique_ptr<Creator> creator;
    ExpectError<post::qvPostException>(
        [&]
        {
            creator.reset(new Creator(definition, post::qv5axControlDef(), parameters, rig.origin,
                                      rig.toolLength, post::qvMachDynamics()));
            if (entry == RUN)
                creator->PostRun(*rig.path, false, false);
            else
                ExpectFiniteAxes(creator->PostMove(rig.bad, post::qvPostedMove::CONTOUR));
        },
        code, text);
    // Nothing with a non-finite axis is left behind.
    if (creator && !creator->GetPostedList().IsNull())
        for (const auto& move : *creator->GetPostedList())
            ExpectFiniteAxes(move);
}

class NonFinitePosting : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(NonFinitePosting, IsRefusedWithItsPostError)
{
    const Kind kind = std::get<0>(GetParam());
    const Field field = std::get<1>(GetParam());
    const Entry entry = std::get<3>(GetParam());
    const Rig rig(kind, field, std::get<2>(GetParam()));
    // A number that is not a feed is no feed; every other one belongs to a
    // vector: the tip, the tool axis, or the origin and the tool length that
    // place the part.
    const uint32_t code = field == FEED ? 5088 : 5039;
    const std::string text = field == FEED ? "Missing feed rate." : "Invalid vector was passed.";
    switch (kind)
    {
    case THREE:
        ExpectRefused<qvPosted3axTPCreator>(post::qv3axMachDef(), rig, entry, code, text);
        break;
    case FOUR:
        ExpectRefused<qvPosted4axTPCreator>(Machine4ax(), rig, entry, code, text);
        break;
    case FIVE:
        ExpectRefused<qvPosted5axTPCreator>(post::qv5axMachDef(), rig, entry, code, text);
        break;
    case SIX:
        ExpectRefused<qvPosted6axTPCreator>(Machine6ax(), rig, entry, code, text);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindAndEntry, NonFinitePosting,
    testing::Combine(testing::Values(THREE, FOUR, FIVE, SIX),
                     testing::Values(TIP_X, ORIENTATION_Y, FEED, ORIGIN_Z, TOOL_LENGTH),
                     testing::Values(kNaN, kInf, -kInf), testing::Values(RUN, SINGLE_MOVE)),
    CaseName);

// The rigs themselves post: what is refused above is the number alone.
template <class Creator, class Definition>
void ExpectPosted(const Definition& definition, const Rig& rig)
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::NO_LIMITS);
    Creator creator(definition, post::qv5axControlDef(), parameters, rig.origin, rig.toolLength,
                    post::qvMachDynamics());
    creator.PostRun(*rig.path, false, false);
    ASSERT_FALSE(creator.GetPostedList().IsNull());
    int count = 0;
    for (const auto& move : *creator.GetPostedList())
    {
        ExpectFiniteAxes(move);
        ++count;
    }
    EXPECT_GE(count, 3);
}

TEST(NonFinitePostingRigs, PostWithFiniteNumbers)
{
    const Rig three(THREE, TIP_X, 5.0), other(FIVE, TIP_X, 5.0);
    ExpectPosted<qvPosted3axTPCreator>(post::qv3axMachDef(), three);
    ExpectPosted<qvPosted4axTPCreator>(Machine4ax(), other);
    ExpectPosted<qvPosted5axTPCreator>(post::qv5axMachDef(), other);
    ExpectPosted<qvPosted6axTPCreator>(Machine6ax(), other);
}

// A number that is not one in the machine definition makes machine axes that
// are not numbers either: they are refused as they are computed.
TEST(NonFinitePostingDefinitions, AreRefusedWhenTheyMakeTheAxes)
{
    const Rig three(THREE, TIP_X, 5.0), other(FIVE, TIP_X, 5.0);
    MatrixPointer holder(new post::qvMachDef::Matrix());
    holder->SetIdentity();
    (*holder)(1, 3) = kNaN;
    const post::qv3axMachDef machine3(qvUnitsFactory::METRIC, P(0, 0, 1), P(-1e4, -1e4, -1e4),
                                      P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                                      MatrixPointer(), holder, true);
    const post::qv4axMachDef machine4(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC,
                                      P(0, 0, 1), P(1, 0, 0), P(0, kNaN, -100), -360, 360,
                                      P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0),
                                      P(0, 0, 1), MatrixPointer(), MatrixPointer(), true);
    const post::qv5axMachDef machine5(2, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, -1),
                                      P(0, -1, 0), P(), P(0, 0, kInf), -1e5, -1e5, 1e5, 1e5,
                                      P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0),
                                      P(0, 0, 1), MatrixPointer(), MatrixPointer(), true);
    const post::qv6axMachDef machine6(1, 0, 0, qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1),
                                      P(0, 1, 0), P(1, 0, 0), P(kNaN, 20, -300), P(0, 0, -200),
                                      P(0, 0, -260), -360, -120, 360, 120, 15.0,
                                      P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), P(1, 0, 0), P(0, 1, 0),
                                      P(0, 0, 1), MatrixPointer(), MatrixPointer(), true);
    const std::string text = "Invalid vector was passed.";
    for (const Entry entry : {RUN, SINGLE_MOVE})
    {
        SCOPED_TRACE(entry == RUN ? "run" : "single move");
        {
            SCOPED_TRACE("3 axes, holder offset");
            ExpectRefused<qvPosted3axTPCreator>(machine3, three, entry, 5039, text);
        }
        {
            SCOPED_TRACE("4 axes, rotary point");
            ExpectRefused<qvPosted4axTPCreator>(machine4, other, entry, 5039, text);
        }
        {
            SCOPED_TRACE("5 axes, second rotary point");
            ExpectRefused<qvPosted5axTPCreator>(machine5, other, entry, 5039, text);
        }
        {
            SCOPED_TRACE("6 axes, first rotary point");
            ExpectRefused<qvPosted6axTPCreator>(machine6, other, entry, 5039, text);
        }
    }
}

} // namespace test_non_finite_posting
