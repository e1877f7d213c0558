/*
 * Exercises undercut detection from the bottom up: first the criteria one by one, then the checker
 * that combines them, then the silhouette height that gives the limit in z. Most tests are tables
 * whose steps run in order. Criteria and checker remember earlier moves, so an expected answer
 * depends on the steps before it and each table entry gets a fresh object. A Move holds the
 * position and directions that the params point into. The checker tests follow one protocol: Check
 * is called per move, and where it returns true the caller starts a new group with that same move.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "verifier/intersection/qvvSIUndercutChecker.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_si_undercut
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;
typedef SI::qvvUndercutMoveParams_3Plus2 Params;
typedef std::vector<std::pair<double, double>> Intervals;

namespace
{

// Radians per degree, since std::cos and std::sin take radians.
const float kDegree = 0.017453292519943295f;

// A vertical tool, and one tilted by 45 degrees whose x-y direction is +x.
const P3 kVertical(0, 0, 1);
// Both parts are sqrt(0.5), so the axis has length 1 (0.5 + 0.5 = 1) and its x-y part points along
// +x. The curvature tables measure their headings from that direction.
const P3 kTilted(std::sqrt(0.5f), 0, std::sqrt(0.5f));
const P3 kHorizontalTool(0, 1, 0);

// A horizontal move of length 2 at `degrees` from +x.
P3 Heading(float degrees)
{
    // The length is 2 and not 1, so a criterion that forgot to normalise would show up:
    // Heading(60) is about (1, 1.73, 0), whose cosine to +x is 0.5.
    return P3(2.0f * std::cos(degrees * kDegree), 2.0f * std::sin(degrees * kDegree), 0.0f);
}

// One move as the criteria see it; the params point into it.
class Move
{
public:
    Move(const P3& start, const P3& vector, const P3& axis)
        : m_start(start, axis),
          m_directions(qvvDirectionVector(vector), qvvUnitVectorDirections(axis))
    {
    }
    // GetParams hands out the addresses of the two members, so a Move has to stay where it is and
    // outlive its params. Deleting the copy operations also keeps the compiler from generating
    // move operations.
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;

    Params GetParams() const { return Params(&m_start, &m_directions); }

private:
    qvvSolidPosition m_start;
    qvvSweepDirections m_directions;
};

enum StepKind
{
    kStart, // StartGroup
    kCheck  // IsFulfilled, compared with the expectation
};

// One row of a criterion table. For kStart only the start and the vector count; `first` and
// `expected` are then unread and written as false. For kCheck `first` is passed on as the
// first-move flag.
struct Step
{
    StepKind kind;
    P3 start;
    P3 vector;
    bool first;
    bool expected;
};

// A table entry holds a factory instead of a criterion, because a criterion keeps its reference
// between calls and must not carry it into the next entry. The caller of `make` owns the result.
// The tool axis is the same for all steps of an entry.
struct CriterionCase
{
    const char* name;
    std::function<SI::qvvUndercutCriterion_3Plus2*()> make;
    P3 axis;
    std::vector<Step> steps;
};

SI::qvvUndercutCriterion_3Plus2* MakeSame()
{
    return new SI::SameDirectionUndercutCriterion;
}
SI::qvvUndercutCriterion_3Plus2* MakeZ10()
{
    // The limit of 10 is the largest height range a group may span; the numbers in the
    // ZOrientation table are chosen around it.
    return new SI::ZOrientationCriterion(10.0f);
}
SI::qvvUndercutCriterion_3Plus2* MakeXY()
{
    return new SI::XYOrientationZConstCriterion;
}
SI::qvvUndercutCriterion_3Plus2* MakeMonotone()
{
    return new SI::MonotoneCurvatureCriterion;
}
SI::qvvUndercutCriterion_3Plus2* MakeTolerant()
{
    return new SI::TolerantCurvatureCriterion;
}

// Runs each case on a new criterion and its steps strictly in order. IsFulfilled is called
// directly, without the counting of CheckCounted, and a failed check is not followed by a restart
// unless the table has a kStart step there.
void RunCriterionCases(const std::vector<CriterionCase>& cases)
{
    for (const CriterionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SI::qvvUndercutCriterion_3Plus2> criterion(c.make());
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            // The move lives for one step only. A criterion must therefore copy what it wants to
            // compare with later, and not keep the pointers from the params.
            const Move move(s.start, s.vector, c.axis);
            if (s.kind == kStart)
                criterion->StartGroup(move.GetParams());
            else
                EXPECT_EQ(s.expected, criterion->IsFulfilled(move.GetParams(), s.first));
        }
    }
}

const P3 kO(0, 0, 0);

} // namespace

// ---------------------------------------------------------------- criteria

TEST(SiUndercutCriteria, SameDirectionOnXY)
{
    // The start point is the origin throughout, as only the x-y direction decides here. Lengths 1
    // and 2 along +x agree, and a y part of 1e-7 still counts as the same direction. The entry for
    // the first move repeats the reference exactly, so its refusal comes from the flag alone.
    RunCriterionCases({
        {"parallel and alike moves share a group",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(1, 0, 0), false, false},
          {kCheck, kO, P3(2, 0, 0), false, true},
          {kCheck, kO, P3(1, 0.0000001f, 0), false, true},
          // The z part of a move does not matter, its x-y direction does.
          {kCheck, kO, P3(1, 0, -3), false, true}}},
        {"reversed",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(1, 0, 0), false, false}, {kCheck, kO, P3(-1, 0, 0), false, false}}},
        {"at a right angle",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(1, 0, 0), false, false}, {kCheck, kO, P3(0, 1, 0), false, false}}},
        {"a plunge has no x-y direction",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(1, 0, 0), false, false}, {kCheck, kO, P3(0, 0, -1), false, false}}},
        {"the first move of a sweep",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(1, 0, 0), false, false}, {kCheck, kO, P3(1, 0, 0), true, false}}},
        // A zero reference (never started, or started by a plunge) restarts
        // the criterion with the move itself.
        {"zero reference",
         MakeSame,
         kVertical,
         {{kCheck, kO, P3(0, 3, 0), false, true},
          {kCheck, kO, P3(0, 1, 0), false, true},
          {kCheck, kO, P3(1, 0, 0), false, false}}},
        {"plunge, then any direction",
         MakeSame,
         kVertical,
         {{kStart, kO, P3(0, 0, -2), false, false},
          {kCheck, kO, P3(-1, -1, 0), false, true},
          {kCheck, kO, P3(-2, -2, 0), false, true},
          {kCheck, kO, P3(1, 1, 0), false, false}}},
    });
}

TEST(SiUndercutCriteria, ZOrientation)
{
    // Here the start points matter, because a step covers the heights from its start z to start z
    // plus vector z. In the second entry the range grows to [0, 10], which is still accepted, and
    // 10.001 is not. In the third, [0, 6] is widened by a move from 4 down to -5, which makes 11.
    RunCriterionCases({
        // [1, 5], then [-4, 5]: 9 <= 10; down to -5.5 makes 10.5.
        {"within the limit, then beyond",
         MakeZ10,
         kVertical,
         {{kStart, P3(0, 0, 5), P3(0, 0, -4), false, false},
          {kCheck, P3(0, 0, 1), P3(3, 0, -5), false, true},
          {kCheck, P3(3, 0, -4), P3(0, 0, -1.5f), false, false}}},
        {"exactly the limit holds",
         MakeZ10,
         kVertical,
         {{kStart, P3(0, 0, 0), P3(1, 0, 0), false, false},
          {kCheck, P3(1, 0, 0), P3(1, 1, 10), false, true},
          {kCheck, P3(2, 1, 10), P3(-5, 0, 0), false, true},
          {kCheck, P3(-3, 1, 10), P3(0, 0, 0.001f), false, false}}},
        // The range is the union of the moves, the first-move flag is not
        // looked at.
        {"first move of a sweep counts like any other",
         MakeZ10,
         kVertical,
         {{kStart, P3(0, 0, 0), P3(0, 0, 6), false, false},
          {kCheck, P3(0, 0, 6), P3(0, 0, -2), true, true},
          {kCheck, P3(0, 0, 4), P3(0, 0, -9), true, false}}},
        {"a tilted tool never holds",
         MakeZ10,
         kTilted,
         {{kStart, kO, P3(1, 0, 0), false, false}, {kCheck, kO, P3(1, 0, 0), false, false}}},
    });
}

TEST(SiUndercutCriteria, XYOrientationAndZConst)
{
    // No entry has a kStart step: the answer depends on the move, the axis and the flag, not on a
    // reference. A z part of 0.000009 still counts as horizontal and 0.001 does not, so the
    // tolerance lies between them. The last step of the first entry repeats an accepted move with
    // the flag set.
    RunCriterionCases({
        {"horizontal tool, horizontal moves",
         MakeXY,
         kHorizontalTool,
         {{kCheck, kO, P3(1, 0, 0), false, true},
          {kCheck, kO, P3(-1, 5, 0), false, true},
          {kCheck, kO, P3(1, 0, 0.000009f), false, true},
          {kCheck, kO, P3(1, 0, 0.001f), false, false},
          {kCheck, kO, P3(1, 0, 0), true, false}}},
        {"a vertical tool", MakeXY, kVertical, {{kCheck, kO, P3(1, 0, 0), false, false}}},
        {"a tilted tool", MakeXY, kTilted, {{kCheck, kO, P3(1, 0, 0), false, false}}},
    });
}

TEST(SiUndercutCriteria, MonotoneCurvature)
{
    // The cosine is taken against the tool's x-y direction and must not fall: 0.5, 0.707, 0.866
    // pass, and the step back to 0.707 fails. Heading(-30) also has a rising cosine, from 0.5 to
    // 0.866, so it is refused for its side. A vertical tool has no x-y direction to measure from,
    // hence its entry fails for a turn that the tilted tool accepts.
    RunCriterionCases({
        // cos 60 = 0.5 <= cos 45 <= cos 30, all on the right of +x.
        {"cosine rising on one side",
         MakeMonotone,
         kTilted,
         {{kStart, kO, Heading(60), false, false},
          {kCheck, kO, Heading(45), false, true},
          {kCheck, kO, Heading(30), false, true},
          {kCheck, kO, Heading(45), false, false}}},
        {"cosine changing sign",
         MakeMonotone,
         kTilted,
         {{kStart, kO, Heading(60), false, false}, {kCheck, kO, Heading(120), false, false}}},
        {"other side of the tool direction",
         MakeMonotone,
         kTilted,
         {{kStart, kO, Heading(60), false, false}, {kCheck, kO, Heading(-30), false, false}}},
        // Turning accepts a plunge, but it lies on no side.
        {"plunge",
         MakeMonotone,
         kTilted,
         {{kStart, kO, Heading(60), false, false}, {kCheck, kO, P3(0, 0, -1), false, false}}},
        {"vertical tool",
         MakeMonotone,
         kVertical,
         {{kStart, kO, Heading(60), false, false}, {kCheck, kO, Heading(45), false, false}}},
        {"first move of a sweep",
         MakeMonotone,
         kTilted,
         {{kStart, kO, Heading(60), false, false}, {kCheck, kO, Heading(45), true, false}}},
    });
}

TEST(SiUndercutCriteria, TolerantCurvature)
{
    // The limit applies to the cosine between neighbouring moves. Steps of 15 degrees give 0.966
    // and pass, while 45 to 70 is a turn of 25 degrees with 0.906. From 10 to -5 the turn is again
    // only 15 degrees, so that refusal is due to the change of side. In the entry across the tool
    // direction, 90 to 65 would be 25 degrees and fail, whereas 80 to 65 is 15 and passes.
    RunCriterionCases({
        // cos 19 = 0.9455 >= 0.94 > cos 21 = 0.9336.
        {"turned by 19 degrees",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false}, {kCheck, kO, Heading(19), false, true}}},
        {"turned by 21 degrees",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false}, {kCheck, kO, Heading(21), false, false}}},
        // Each turn is measured against the previous move, so small turns add
        // up where the monotone criterion refuses the first one.
        {"small turns add up",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false},
          {kCheck, kO, Heading(15), false, true},
          {kCheck, kO, Heading(30), false, true},
          {kCheck, kO, Heading(45), false, true},
          {kCheck, kO, Heading(70), false, false}}},
        {"back to the other side",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false},
          {kCheck, kO, Heading(10), false, true},
          {kCheck, kO, Heading(-5), false, false}}},
        // Across the tool direction the move does not replace the previous
        // one: 65 degrees is then measured against 80, not against 90.
        {"a move across the tool direction",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(80), false, false},
          {kCheck, kO, P3(0, 2, 0), false, true},
          {kCheck, kO, Heading(65), false, true}}},
        {"a plunge lies on no side",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(30), false, false}, {kCheck, kO, P3(0, 0, -1), false, false}}},
        {"vertical tool",
         MakeTolerant,
         kVertical,
         {{kStart, kO, Heading(0), false, false}, {kCheck, kO, Heading(5), false, false}}},
        {"first move of a sweep",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false}, {kCheck, kO, Heading(5), true, false}}},
    });
}

TEST(SiUndercutCriteria, TolerantCurvatureReadsItsSetting)
{
    // The settings object is created before the table runs and lives until after it, so the value
    // is in place both when the criterion is built and when it is asked. With 0.9 the turn by 21
    // degrees (0.934) passes; the next one, from 21 to 48, is 27 degrees (0.891) and fails.
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nWeakUCDetectionValue=0.9\n");
    RunCriterionCases({
        {"turned by 21 degrees, 0.9",
         MakeTolerant,
         kTilted,
         {{kStart, kO, Heading(0), false, false},
          {kCheck, kO, Heading(21), false, true},
          {kCheck, kO, Heading(48), false, false}}},
    });
}

TEST(SiUndercutCriteria, ThreadCutFromSide)
{
    // This criterion takes the two end points of a polygon segment in 2d instead of a tool move,
    // so it has its own step type; the direction of a step is q - p.
    struct PolygonStep
    {
        StepKind kind;
        P2 p;
        P2 q;
        bool expected;
    };
    struct PolygonCase
    {
        const char* name;
        std::vector<PolygonStep> steps;
    };
    // Each component of q - p is compared by sign with the reference from StartGroup, and a
    // successful check does not change that reference. In the first entry it stays (1, 0): the
    // steps (1, 1) and (1, -1) pass although they reverse each other in y, and (-1, 0) fails in x.
    const std::vector<PolygonCase> cases = {
        // The y reference is still 0, so a step in y is no reversal.
        {"a zero reference component accepts both ways",
         {{kStart, P2(0, 0), P2(1, 0), false},
          {kCheck, P2(1, 0), P2(2, 1), true},
          {kCheck, P2(2, 1), P2(3, 0), true},
          {kCheck, P2(3, 0), P2(2, 0), false}}},
        {"a reversal in y",
         {{kStart, P2(0, 0), P2(1, 1), false},
          {kCheck, P2(1, 1), P2(2, 1), true},
          {kCheck, P2(2, 1), P2(3, 0), false}}},
        // A zero step keeps the reference of the earlier start.
        {"a zero step keeps the reference",
         {{kStart, P2(0, 0), P2(1, 1), false},
          {kStart, P2(1, 1), P2(1, 1), false},
          {kCheck, P2(1, 1), P2(0, 1), false},
          {kStart, P2(1, 1), P2(1, 3), false},
          {kCheck, P2(1, 3), P2(2, 2), false},
          {kCheck, P2(1, 3), P2(2, 5), true}}},
    };
    for (const PolygonCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SI::ThreadCutFromSideCriterion criterion;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const PolygonStep& s = c.steps[i];
            // The params point into the table row, which is constant and outlives the loop, so no
            // Move-like holder is needed.
            const SI::qvvUndercutMoveParams_Polygon params(&s.p, &s.q);
            if (s.kind == kStart)
                criterion.StartGroup(params);
            else
            {
                // The first-move flag is not looked at.
                EXPECT_EQ(s.expected, criterion.IsFulfilled(params, true));
            }
        }
    }
}

TEST(SiUndercutCriteria, Names)
{
    // The names are compared in full, including the closing full stop that three of them have.
    // They also appear in quotes in the statistics line, which the tests below search for.
    EXPECT_EQ("XY-Orientation and Z const", SI::XYOrientationZConstCriterion().GetName());
    EXPECT_EQ("Same direction on XY", SI::SameDirectionUndercutCriterion().GetName());
    EXPECT_EQ("Z-Orientation", SI::ZOrientationCriterion(1).GetName());
    EXPECT_EQ("Curvature monotone.", SI::MonotoneCurvatureCriterion().GetName());
    EXPECT_EQ("Curvature tolerant.", SI::TolerantCurvatureCriterion().GetName());
    EXPECT_EQ("ThreadCutFromSideCriterion.", SI::ThreadCutFromSideCriterion().GetName());
}

TEST(SiUndercutCriteria, WarningAndStatisticsLines)
{
    // Both texts are matched letter by letter against the captured lines, spelling included, so
    // they can change only together with the messages of the checker.
    const std::string warning =
        "WARNING: Undercut-detection was not resetted! This leads to undefined behaviour!";
    const std::string statistics =
        "2 successfull / 1 failed checks (Undercut criterion 'Same direction on XY')";
    // Checked once unstarted (a success: the zero reference restarts), then
    // once started; one success and one failure more.
    auto run = []
    {
        SI::SameDirectionUndercutCriterion criterion;
        const Move x(kO, P3(1, 0, 0), kVertical);
        const Move y(kO, P3(0, 1, 0), kVertical);
        EXPECT_TRUE(criterion.CheckCounted(x.GetParams(), false));
        // The flag is set by hand, as no checker does it here. Without it the next checks would
        // count as unstarted too, and the test expects exactly one warning line.
        criterion.SetStarted(true);
        EXPECT_TRUE(criterion.CheckCounted(x.GetParams(), false));
        EXPECT_FALSE(criterion.CheckCounted(y.GetParams(), false));
        EXPECT_EQ(2, criterion.GetSuccesses());
        EXPECT_EQ(1, criterion.GetFailures());
        criterion.LogStatistics();
    };
    {
        // Debug output is switched on for this block only. The same run is repeated after the
        // block, when the settings object is gone, and must then log nothing.
        const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
        qvvtest::DebugCapture capture;
        run();
        const std::vector<std::string> lines = capture.Lines();
        // ASSERT instead of EXPECT, because the following lines index into the vector and must not
        // run when it is shorter.
        ASSERT_EQ(2u, lines.size());
        // A find result of 0 means that the line begins with this text. The source line number
        // between the parentheses is left out of the comparison, so edits in the checker's source
        // do not upset the test.
        EXPECT_EQ(0u, lines[0].find("ORIBEL: qvvSIUndercutChecker.cpp ("));
        EXPECT_NE(std::string::npos, lines[0].find("):\t " + warning + "\n"));
        EXPECT_NE(std::string::npos, lines[1].find("):\t " + statistics + "\n"));
    }
    qvvtest::DebugCapture capture;
    run();
    EXPECT_TRUE(capture.Lines().empty());
}

// ---------------------------------------------------------------- checker

namespace
{

// Answers from a script; records its starts.
class ScriptedCriterion : public SI::qvvUndercutCriterion_3Plus2
{
public:
    // `answers` holds one character per call, '1' for fulfilled. `deletions` may be null;
    // otherwise the destructor increments it, so the counter has to outlive the criterion.
    ScriptedCriterion(std::string answers, int* deletions = nullptr)
        : m_answers(std::move(answers)), m_deletions(deletions)
    {
    }
    ~ScriptedCriterion() override
    {
        if (m_deletions != nullptr)
            ++*m_deletions;
    }
    // Ignores the move and reads the next answer; once the script is used up it answers '1'.
    // StartGroup does not rewind the script, so the position is the number of questions so far,
    // across all groups.
    bool IsFulfilled(const Params&, bool) override
    {
        const char answer = m_next < m_answers.size() ? m_answers[m_next] : '1';
        ++m_next;
        return answer == '1';
    }
    void StartGroup(const Params&) override { ++m_starts; }
    std::string GetName() const override { return "scripted"; }

    int m_starts = 0;

private:
    std::string m_answers;
    size_t m_next = 0;
    int* m_deletions;
};

} // namespace

TEST(SiUndercutChecker, CommitsWhenNoCriterionHeldForTheWholeGroup)
{
    // Per move one answer of each criterion; the first move opens the group
    // and asks none. '#' marks moves that must commit.
    struct Case
    {
        const char* name;
        std::string a;
        std::string b;
        std::string commits;
    };
    // Answer i - 1 belongs to move i, which makes each script one shorter than its commits string.
    // In the last entry both scripts fail at move 1, giving the '#'; at move 2 only b fails, while
    // a has held since the commit.
    const std::vector<Case> cases = {
        {"one holds throughout", "1111", "0101", "....."},
        {"both fail at once", "1011", "1011", "..#.."},
        // a fails at move 2 and b at move 3: at move 3 neither has held
        // since move 0.
        {"failures one after the other", "1011", "1101", "...#."},
        // The commit restarts both: a holds on, b's failure then is harmless.
        {"a new group after a commit", "0111", "0011", ".#..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSIUndercutChecker_3Plus2 checker;
        // The checker takes ownership in AddCriterion and deletes the criteria itself, so they are
        // created with new and not deleted here.
        ScriptedCriterion* a = new ScriptedCriterion(c.a);
        ScriptedCriterion* b = new ScriptedCriterion(c.b);
        checker.AddCriterion(a);
        checker.AddCriterion(b);
        const Move move(kO, P3(1, 0, 0), kVertical);
        for (size_t i = 0; i < c.commits.size(); ++i)
        {
            SCOPED_TRACE(i);
            const int32_t group = int32_t(i);
            // The flag is false even for move 0: a new checker opens its group on the first Check
            // by itself. The same move can serve for all calls, because the scripted answers do
            // not look at it.
            const bool commit = checker.Check(group, move.GetParams(), false);
            EXPECT_EQ(c.commits[i] == '#', commit);
            // Check only reports that a commit is due and leaves the checker's group start as it
            // was. The caller has to open the next group, with the move that caused the commit as
            // its first member.
            if (commit)
                checker.StartGroup(group, move.GetParams());
        }
    }
}

TEST(SiUndercutChecker, FirstMoveAfterResetNeverCommits)
{
    qvvSIUndercutChecker_3Plus2 checker;
    // All answers are failures, so a first Check that returns false shows that the opening move is
    // not put to the criteria.
    ScriptedCriterion* a = new ScriptedCriterion("0000");
    checker.AddCriterion(a);
    // A null criterion is ignored and not counted.
    checker.AddCriterion(nullptr);
    EXPECT_EQ(1u, checker.GetCriterionCount());
    const Move move(kO, P3(1, 0, 0), kVertical);
    EXPECT_TRUE(checker.NeedsStart());
    EXPECT_FALSE(checker.Check(4, move.GetParams(), true));
    EXPECT_FALSE(checker.NeedsStart());
    EXPECT_EQ(4, checker.GetGroupStart());
    EXPECT_EQ(4, a->GetGroupStart());
    EXPECT_TRUE(a->IsStarted());
    EXPECT_EQ(1, a->m_starts);
    // A failing criterion restarts alone with the move's group.
    EXPECT_TRUE(checker.Check(5, move.GetParams(), false));
    EXPECT_EQ(5, a->GetGroupStart());
    EXPECT_EQ(4, checker.GetGroupStart());
    EXPECT_EQ(2, a->m_starts);
    // After Reset the next move opens a group again without asking. The counters are kept: the one
    // failure is that of move 5, and moves 4 and 6 add nothing.
    checker.Reset();
    EXPECT_FALSE(checker.Check(6, move.GetParams(), false));
    EXPECT_EQ(6, checker.GetGroupStart());
    EXPECT_EQ(0, a->GetSuccesses());
    EXPECT_EQ(1, a->GetFailures());
}

TEST(SiUndercutChecker, OwnsItsCriteria)
{
    // Declared outside the inner block, since the destructors of the criteria write to it when the
    // checker goes out of scope.
    int deletions = 0;
    {
        qvvSIUndercutChecker_3Plus2 checker;
        checker.AddCriterion(new ScriptedCriterion("", &deletions));
        checker.AddCriterion(new ScriptedCriterion("", &deletions));
    }
    EXPECT_EQ(2, deletions);
}

TEST(SiUndercutChecker, StatisticsOfEveryCriterion)
{
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    qvvSIUndercutChecker_3Plus2 checker;
    checker.AddCriterion(new SI::SameDirectionUndercutCriterion);
    checker.AddCriterion(new SI::ZOrientationCriterion(10));
    const Move move(kO, P3(1, 0, 0), kVertical);
    // The first call opens the group and is not counted; the second is the one success that each
    // criterion reports. No warning is expected among the lines, since the checker marks its
    // criteria as started.
    checker.Check(0, move.GetParams(), false);
    checker.Check(0, move.GetParams(), false);
    checker.LogStatistics();
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find("1 successfull / 0 failed checks (Undercut criterion 'Same direction "
                            "on XY')"));
    EXPECT_NE(
        std::string::npos,
        lines[1].find("1 successfull / 0 failed checks (Undercut criterion 'Z-Orientation')"));
}

namespace
{

// The two-sided intersector's checker for a part of silhouette height 10.
void AddTwoSidedCriteria(qvvSIUndercutChecker_3Plus2& checker)
{
    // For the vertical tool of RunChain the last two criteria refuse each move, as their own
    // tables show. The commits expected below are thus decided by the direction and the height
    // range alone.
    checker.AddCriterion(new SI::SameDirectionUndercutCriterion);
    checker.AddCriterion(new SI::ZOrientationCriterion(10));
    checker.AddCriterion(new SI::XYOrientationZConstCriterion);
    checker.AddCriterion(new SI::TolerantCurvatureCriterion);
}

// A move that starts where the previous one ended. `commit` is the answer expected from Check for
// it, so a true there also makes it the first move of a new group.
struct ChainedMove
{
    P3 vector;
    bool commit;
};

// Runs chained moves of a vertical tool from the origin through a checker
// as the two-sided intersector does; group numbers from `groups`.
void RunChain(const std::vector<ChainedMove>& moves, const std::vector<int32_t>& groups)
{
    // `groups` must have at least as many entries as `moves`, as both are indexed by i. The
    // checker is new for each run, so the first move opens the group.
    qvvSIUndercutChecker_3Plus2 checker;
    AddTwoSidedCriteria(checker);
    P3 at(0, 0, 0);
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Move move(at, moves[i].vector, kVertical);
        const bool commit = checker.Check(groups[i], move.GetParams(), i == 0);
        EXPECT_EQ(moves[i].commit, commit);
        if (commit)
            checker.StartGroup(groups[i], move.GetParams());
        // The position advances whether or not there was a commit. The height range criterion
        // needs the true start z: two moves by -2 and -12 reach -14.
        at = at + moves[i].vector;
    }
}

} // namespace

TEST(SiUndercutChecker, TwoSidedCriteria)
{
    struct Case
    {
        const char* name;
        std::vector<ChainedMove> moves;
    };
    // The first move sets z to [0, 0] and the direction to +x. A right angle down to z = -5 keeps
    // the height range at 5 and the group alive; down to -14 it makes 14, beyond the limit of 10,
    // and both criteria have failed. In the last entry the new group starts with a range of 30, so
    // only the equal direction of the third move keeps it together.
    const std::vector<Case> cases = {
        {"same direction, within the silhouette", {{P3(5, 0, 0), false}, {P3(5, 0, -2), false}}},
        {"a right angle within the silhouette",
         {{P3(5, 0, 0), false}, {P3(5, 0, -2), false}, {P3(0, 5, -3), false}}},
        {"a right angle leaving the silhouette",
         {{P3(5, 0, 0), false}, {P3(5, 0, -2), false}, {P3(0, 5, -12), true}}},
        // Back under the first move, lower than the part is high: the two
        // swept volumes would leave a gap on the nails under both.
        {"a designed undercut",
         {{P3(10, 0, 0), false}, {P3(-10, 0, -30), true}, {P3(-5, 0, 0), false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The commits must not depend on how groups are numbered, so each chain runs once with
        // rising numbers and once with a constant one.
        std::vector<int32_t> increasing;
        for (size_t i = 0; i < c.moves.size(); ++i)
            increasing.push_back(int32_t(i) + 1);
        {
            SCOPED_TRACE("one number per move");
            RunChain(c.moves, increasing);
        }
        {
            SCOPED_TRACE("one number for all moves");
            RunChain(c.moves, std::vector<int32_t>(c.moves.size(), 7));
        }
    }
}

TEST(SiUndercutChecker, RepeatedGroupNumbersStillCommit)
{
    // Moves 1 and 2 each break one criterion that the other keeps; no
    // criterion holds for all three moves. With the number of one NC block
    // on every move the comparison of numbers alone would keep the group.
    const std::vector<ChainedMove> moves = {
        {P3(10, 0, 0), false},  // opens the group
        {P3(0, 1, 0), false},   // same direction breaks, Z holds
        {P3(0, 1, -40), true}}; // Z breaks, same direction (since move 1) holds
    // Move 2 goes from z = 0 to -40, a range of 40 against the limit of 10. The direction
    // criterion holds there, but only since its restart at move 1, so it cannot vouch for move 0.
    RunChain(moves, {3, 3, 3});
    RunChain(moves, {1, 2, 3});
}

// ---------------------------------------------------------------- silhouette height

TEST(SiSilhouetteHeight, Intervals)
{
    struct Case
    {
        Intervals intervals;
        float height;
    };
    // Intervals may come in any order and may overlap, touch or be single points. In the last
    // entry the runs are [0, 4], [9, 12] and the point 20, with lengths 4, 3 and 0, so the result
    // is 0. The gap of 1e-9 is above the tolerance and splits the range; the shorter run of
    // 0.999999999 equals 1 as a float.
    const std::vector<Case> cases = {
        {{}, 0},
        {{{2, 2}}, 0},
        // Overlapping intervals are one run.
        {{{0, 10}, {5, 12}}, 12},
        {{{5, 12}, {0, 10}}, 12},
        // Touching ones too, within 1e-12.
        {{{0, 5}, {5, 10}}, 10},
        {{{0, 5}, {5 + 0.5e-12, 10}}, 10},
        // A gap ends a run; the shortest run counts.
        {{{0, 2}, {4, 6}}, 2},
        {{{0, 2}, {5, 8}}, 2},
        {{{0, 5}, {5 + 1e-9, 6}}, 1},
        {{{0, 5}, {1, 2}}, 5},
        // A flat end mill: the tip's outer point and the side line.
        {{{0, 0}, {0, 25}}, 25},
        {{{0, 0}, {0, 10}, {10, 10}}, 10},
        {{{10, 10}, {0, 10}, {0, 0}}, 10},
        {{{0, 4}, {20, 20}, {9, 12}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.intervals));
        EXPECT_EQ(c.height, GetSilhouetteHeight(c.intervals));
    }
}

TEST(SiSilhouetteHeight, AgainstCoverageOracle)
{
    // Integer intervals, checked against the connected stretches of covered
    // points on a half-unit grid (touching ends share a point, a gap of one
    // unit leaves one uncovered).
    uint32_t seed = 12345u;
    // A linear congruential generator with a fixed seed, so each run sees the same intervals. The
    // unsigned arithmetic wraps by definition. The shift drops the lowest bits, which repeat after
    // short periods in such generators. The result lies in 0 to n - 1, and n must not be 0.
    auto next = [&seed](uint32_t n)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round)
    {
        // At least one interval, because with none the oracle would keep its start value of 1e30
        // while the function returns 0.
        const uint32_t count = 1 + next(5);
        Intervals intervals;
        // Index k stands for the position k / 2. The largest end is 24 + 5 = 29, index 58, so the
        // 61 points suffice. Starts and ends are whole numbers, and the odd indices between them
        // make gaps visible.
        std::vector<bool> covered(2 * 30 + 1, false);
        for (uint32_t i = 0; i < count; ++i)
        {
            const int a = int(next(25));
            const int b = a + int(next(6));
            intervals.push_back(std::make_pair(double(a), double(b)));
            for (int k = 2 * a; k <= 2 * b; ++k)
                covered[size_t(k)] = true;
        }
        float shortest = 1e30f;
        // There is no step in the loop header: the body moves on by one uncovered point or past a
        // whole stretch.
        for (size_t k = 0; k < covered.size();)
        {
            if (!covered[k])
            {
                ++k;
                continue;
            }
            size_t end = k;
            while (end + 1 < covered.size() && covered[end + 1])
                ++end;
            // A stretch of points k to end has the length (end - k) / 2. For [0, 2] and [3, 5]
            // these are points 0 to 4 and 6 to 10, two runs of 2; [0, 2] and [2, 5] share point 4
            // and form one run of 5. A single point gives 0.
            shortest = std::min(shortest, float(end - k) / 2.0f);
            k = end + 1;
        }
        SCOPED_TRACE(::testing::PrintToString(intervals));
        // Exact comparison is possible, as these small whole numbers have exact float values.
        EXPECT_EQ(shortest, GetSilhouetteHeight(intervals));
    }
}

namespace
{

typedef misc::qvAutoPointer<cadcam::qv2dGeometry<double>> Element;

Element Line(double x0, double y0, double x1, double y1)
{
    return Element(new cadcam::qv2dLine<double>(cadcam::qv2dPoint<double>(x0, y0),
                                                cadcam::qv2dPoint<double>(x1, y1)));
}

} // namespace

TEST(SiSilhouetteHeight, Contours)
{
    struct Case
    {
        const char* name;
        std::vector<Element> elements;
        float height;
    };
    // x is the radius and y the height; only what lies at the largest x counts. The two lands at x
    // = 5 cover [0, 2] and [4, 9], and the shorter one gives 2. The taper reaches x = 6 only at y
    // = 8, where it touches the shank's [8, 20], so the result is 12.
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"flat end mill", {Line(0, 0, 4, 0), Line(4, 0, 4, 25), Line(4, 25, 0, 25)}, 25},
        {"ball end: one point at the largest radius",
         {Element(new cadcam::qv2dArc<double>(
              misc::qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(0, 3)),
              3, 270, 90)),
          Line(3, 3, 3, 3.0)},
         0},
        // Two lands of the largest radius with a neck between: the shorter land.
        {"two lands",
         {Line(0, 0, 5, 0), Line(5, 0, 5, 2), Line(5, 2, 4, 3), Line(4, 3, 5, 4), Line(5, 4, 5, 9)},
         2},
        // Narrower pieces do not count.
        {"taper below a shank", {Line(0, 0, 2, 0), Line(2, 0, 6, 8), Line(6, 8, 6, 20)}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cadcam::qv2dContour<double> contour;
        for (const Element& e : c.elements)
            contour.PushBack(e);
        EXPECT_EQ(c.height, GetSilhouetteHeight(contour));
    }
}

} // namespace test_si_undercut
