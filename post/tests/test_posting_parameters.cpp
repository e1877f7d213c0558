/*
 * Pins down the defaults, accepted ranges, scaling and equality of the posting parameter classes,
 * and the wrapping of rotary angles according to a limit mode. The tolerance setters refuse a bad
 * value by throwing; a helper checks the error code, and the test then reads the old value back.
 * Equality also serves as a tool: comparing a whole object with an expected one shows that no
 * other compared field changed.
 */
#include "post/library/qv5axControlDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace test_posting_parameters
{

namespace
{

using measures::qvUnitsFactory;

// Compares the code alone, not the message. If the action returns normally, ADD_FAILURE records
// the failure and the test goes on.
void ExpectPostError(const std::function<void()>& action, uint32_t code)
{
    try
    {
        action();
        ADD_FAILURE() << "no post error " << code;
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
    }
}

// The metric lengths are the inch ones times 25, not 25.4: 4.0 becomes 100.0 and 0.1 becomes 2.5.
// The loop expects the same defaults of both objects, since angles, switches and tolerances do not
// follow the units.
TEST(LTXParam, DefaultsDependOnTheUnitsOnlyForLengths)
{
    const post::qvLTXParam inch(qvUnitsFactory::INCH);
    const post::qvLTXParam metric(qvUnitsFactory::METRIC);
    EXPECT_EQ(inch.GetUnits(), qvUnitsFactory::INCH);
    EXPECT_EQ(inch.GetRetractDistance(), 4.0);
    EXPECT_EQ(inch.GetLinearStep(), 0.1);
    EXPECT_EQ(metric.GetRetractDistance(), 100.0);
    EXPECT_EQ(metric.GetLinearStep(), 2.5);
    for (const post::qvLTXParam* p : {&inch, &metric})
    {
        EXPECT_TRUE(p->GetFirstSolution());
        EXPECT_FALSE(p->GetSecondSolution());
        EXPECT_EQ(p->GetLargeAngleJumpLimit(), 120.0);
        EXPECT_EQ(p->GetAngleStep(), 3.0);
        EXPECT_EQ(p->GetPoleAngleTolerance(), 0.01);
        EXPECT_TRUE(p->GetUseLinearStep());
        EXPECT_EQ(p->GetMachineLimits(), post::qvLTXParam::NO_LIMITS);
        EXPECT_EQ(p->GetLimitTolerance(), 0.0001);
        EXPECT_EQ(p->GetFirstSelectionMode(), 0);
        EXPECT_EQ(p->GetSecondSelectionMode(), 0);
        EXPECT_EQ(p->GetSelectionValue(), 0.0);
        EXPECT_TRUE(p->GetPostingSwitch());
        EXPECT_EQ(p->GetInterpolationType(), 3);
        EXPECT_FALSE(p->GetAlignToolPath());
        EXPECT_EQ(p->GetInterpolationCount(), 0);
        EXPECT_FALSE(p->GetRetractToMachineLimits());
        EXPECT_EQ(p->GetToolPathTolerance(), 1e-10);
        EXPECT_FALSE(p->Get4axSwitch());
        EXPECT_TRUE(p->Get3axFallback());
        EXPECT_TRUE(p->GetRunSwitch());
    }
}

// Shared by both tolerance tests; the flag selects whether the value must be stored or refused
// with an error.
struct ToleranceCase
{
    const char* name;
    double value;
    bool accepted;
};

// Both bounds belong to the range: 0.001 and 10.0 are stored, while 0.0009 and 10.0001 raise an
// error.
TEST(LTXParam, PoleAngleToleranceAcceptsItsClosedRangeOnly)
{
    const ToleranceCase cases[] = {
        {"lower bound", 0.001, true}, {"upper bound", 10.0, true}, {"below", 0.0009, false},
        {"above", 10.0001, false},    {"zero", 0.0, false},        {"negative", -1.0, false},
    };
    for (const ToleranceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam p(qvUnitsFactory::METRIC);
        // Starts from a value other than the default 0.01, so a refused call that fell back to the
        // default would be noticed too.
        p.SetPoleAngleTolerance(0.5);
        if (c.accepted)
        {
            p.SetPoleAngleTolerance(c.value);
            EXPECT_EQ(p.GetPoleAngleTolerance(), c.value);
        }
        else
        {
            ExpectPostError([&] { p.SetPoleAngleTolerance(c.value); }, 5009);
            EXPECT_EQ(p.GetPoleAngleTolerance(), 0.5);
        }
    }
}

// The limit itself is refused: 1e-6 throws while 9.99e-7 is stored. Zero is accepted here, unlike
// for the pole angle tolerance.
TEST(LTXParam, ToolPathToleranceMustStayBelowItsLimit)
{
    const ToleranceCase cases[] = {
        {"just below", 9.99e-7, true},
        {"zero", 0.0, true},
        {"limit", 1e-6, false},
        {"above", 1e-3, false},
    };
    for (const ToleranceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam p(qvUnitsFactory::METRIC);
        if (c.accepted)
        {
            p.SetToolPathTolerance(c.value);
            EXPECT_EQ(p.GetToolPathTolerance(), c.value);
        }
        else
        {
            ExpectPostError([&] { p.SetToolPathTolerance(c.value); }, 5078);
            EXPECT_EQ(p.GetToolPathTolerance(), 1e-10);
        }
    }
}

TEST(LTXParam, ScaleChangesOnlyTheLengths)
{
    post::qvLTXParam p(qvUnitsFactory::INCH);
    post::qvLTXParam expected(p);
    // The object is already in inches, so only the factor tells: 0.1 becomes 2.54 and 4.0 becomes
    // 101.6.
    p.Scale(qvUnitsFactory::INCH, 25.4);
    EXPECT_DOUBLE_EQ(p.GetLinearStep(), 2.54);
    EXPECT_DOUBLE_EQ(p.GetRetractDistance(), 101.6);
    // The copy made before scaling takes over the two new lengths; if the objects are then equal,
    // Scale left the other compared fields alone, the units among them.
    expected.SetLinearStep(p.GetLinearStep());
    expected.SetRetractDistance(p.GetRetractDistance());
    EXPECT_TRUE(p == expected);
}

// Each edit changes one field; equality and copies must see every one.
TEST(LTXParam, EqualityAndCopiesCoverEveryField)
{
    using Edit = std::function<void(post::qvLTXParam&)>;
    // An edit must store something other than the metric default, or the inequality check below
    // fails: the angle step goes from 3.0 to 1.0, for example. A field added to the class is
    // covered only once it has an edit here.
    const Edit edits[] = {
        [](post::qvLTXParam& p) { p.SetFirstSolution(false); },
        [](post::qvLTXParam& p) { p.SetSecondSolution(true); },
        [](post::qvLTXParam& p) { p.SetLargeAngleJumpLimit(90.0); },
        [](post::qvLTXParam& p) { p.SetAngleStep(1.0); },
        [](post::qvLTXParam& p) { p.SetRetractDistance(7.0); },
        [](post::qvLTXParam& p) { p.SetLinearStep(0.5); },
        [](post::qvLTXParam& p) { p.SetPoleAngleTolerance(0.02); },
        [](post::qvLTXParam& p) { p.SetUseLinearStep(false); },
        [](post::qvLTXParam& p) { p.SetMachineLimits(post::qvLTXParam::ALL_LIMITS); },
        [](post::qvLTXParam& p) { p.SetLimitTolerance(0.001); },
        [](post::qvLTXParam& p) { p.SetFirstSelectionMode(1); },
        [](post::qvLTXParam& p) { p.SetSecondSelectionMode(2); },
        [](post::qvLTXParam& p) { p.SetSelectionValue(45.0); },
        [](post::qvLTXParam& p) { p.SetPostingSwitch(false); },
        [](post::qvLTXParam& p) { p.SetInterpolationType(2); },
        [](post::qvLTXParam& p) { p.SetAlignToolPath(true); },
        [](post::qvLTXParam& p) { p.SetInterpolationCount(4); },
        [](post::qvLTXParam& p) { p.SetRetractToMachineLimits(true); },
        [](post::qvLTXParam& p) { p.SetToolPathTolerance(1e-8); },
        [](post::qvLTXParam& p) { p.Set4axSwitch(true); },
        [](post::qvLTXParam& p) { p.Set3axFallback(false); },
        [](post::qvLTXParam& p) { p.SetRunSwitch(false); },
        [](post::qvLTXParam& p) { p.SetUnits(qvUnitsFactory::INCH, true); },
    };
    int index = 0;
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(index++);
        const post::qvLTXParam base(qvUnitsFactory::METRIC);
        post::qvLTXParam changed(base);
        EXPECT_TRUE(changed == base);
        edit(changed);
        EXPECT_FALSE(changed == base);
        const post::qvLTXParam copy(changed);
        EXPECT_TRUE(copy == changed);
        // Starts from the defaults and so differs from the edited object; an assignment that
        // skipped the edited field would leave them unequal.
        post::qvLTXParam assigned(qvUnitsFactory::METRIC);
        assigned = changed;
        EXPECT_TRUE(assigned == changed);
        assigned = assigned;
        EXPECT_TRUE(assigned == changed);
    }
}

// The factor applies to the two rates, 5000 to 127000 and 10000 to 254000, while a time contains
// no length and stays at 5.0.
TEST(MachDynamics, DefaultsAndScaleKeepTheToolChangeTime)
{
    post::qvMachDynamics d;
    EXPECT_EQ(d.GetUnits(), qvUnitsFactory::METRIC);
    EXPECT_EQ(d.GetFeedRate(), 5000.0);
    EXPECT_EQ(d.GetRapidRate(), 10000.0);
    EXPECT_EQ(d.GetToolChangeTime(), 5.0);
    d.Scale(qvUnitsFactory::METRIC, 25.4);
    EXPECT_DOUBLE_EQ(d.GetFeedRate(), 127000.0);
    EXPECT_DOUBLE_EQ(d.GetRapidRate(), 254000.0);
    EXPECT_EQ(d.GetToolChangeTime(), 5.0);
}

TEST(MachDynamics, EqualityComparesUnitsAndEveryValue)
{
    const post::qvMachDynamics base(qvUnitsFactory::INCH, 100.0, 200.0, 3.0);
    // Each entry departs from the base in exactly one value, so a comparison that left that value
    // out would call the two equal.
    const post::qvMachDynamics differing[] = {
        {qvUnitsFactory::METRIC, 100.0, 200.0, 3.0},
        {qvUnitsFactory::INCH, 101.0, 200.0, 3.0},
        {qvUnitsFactory::INCH, 100.0, 201.0, 3.0},
        {qvUnitsFactory::INCH, 100.0, 200.0, 4.0},
    };
    for (const post::qvMachDynamics& d : differing)
        EXPECT_FALSE(d == base);
    // The default object differs from the base in its units and its three numbers, so the
    // assignment must carry over all four.
    post::qvMachDynamics copy;
    copy = base;
    EXPECT_TRUE(copy == base);
}

struct AngleLimitCase
{
    post::qv5axControlDef::angleLimit mode;
    double angle;
    double expected;
};

TEST(ControlDef, ModesWrapEachRotaryAngle)
{
    post::qv5axControlDef control;
    EXPECT_EQ(control.GetFirstAngleLimit(), post::qv5axControlDef::NO_LIMIT);
    EXPECT_EQ(control.GetSecondAngleLimit(), post::qv5axControlDef::NO_LIMIT);
    // The axes get different modes, so a copy that mixed them up would show: 190 wraps to -170
    // under the first, -30 to 330 under the second.
    control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_180_180);
    control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_0_360);
    const post::qv5axControlDef copy(control);
    EXPECT_EQ(post::ApplyAngleLimitToRotAxis(190.0, copy.GetFirstAngleLimit()), -170.0);
    EXPECT_EQ(post::ApplyAngleLimitToRotAxis(-30.0, copy.GetSecondAngleLimit()), 330.0);

    // Each wrapped range keeps one end only: 360 becomes 0, and -180 becomes 180 while 180 stays.
    // Several turns come off at once, as 725 - 720 = 5. With NO_LIMIT, or with 7, which is none of
    // the modes named in this test, the angle passes through unchanged.
    const AngleLimitCase cases[] = {
        {post::qv5axControlDef::LIMIT_0_360, 360.0, 0.0},
        {post::qv5axControlDef::LIMIT_0_360, 725.0, 5.0},
        {post::qv5axControlDef::LIMIT_180_180, -180.0, 180.0},
        {post::qv5axControlDef::LIMIT_180_180, 180.0, 180.0},
        {post::qv5axControlDef::NO_LIMIT, -30.0, -30.0},
        {static_cast<post::qv5axControlDef::angleLimit>(7), 400.0, 400.0},
    };
    for (const AngleLimitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.angle);
        EXPECT_DOUBLE_EQ(post::ApplyAngleLimitToRotAxis(c.angle, c.mode), c.expected);
    }
}

} // namespace

} // namespace test_posting_parameters
