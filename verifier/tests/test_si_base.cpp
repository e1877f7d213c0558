/*
 * Checks the shared part of the solid intersectors: how it snaps and chains moves, picks the cells
 * to scan, skips a move, flushes and reports, and how a collection combines its members. A fake
 * derived class supplies the virtual steps, logs the order in which the base calls them and keeps
 * material as plain flags. Moves go in through one helper that builds trace, marker and options;
 * the base's decisions are read back from the log, the recorded cuts and the result flags. Order
 * matters within a test, since a move is judged against the end of the one before it.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"
#include "verifier/intersection/qvvSolidIntersectorCollection.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTraceFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace test_si_base
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

namespace
{

// Derives the length from count and step so that the two agree: 100 cells of 5 give a length of
// 500. With an origin of -80, 10 unit cells run from -80 to -70.
Scaling MakeScaling(int32_t count, float step, float origin)
{
    Scaling s;
    s.m_count = count;
    s.m_step = step;
    s.m_length = step * float(count);
    s.m_origin = origin;
    return s;
}

// Records where it is started; cuts nothing itself.
class RecordingSweeper : public SI::Solid::qvvSweeper
{
public:
    // The counter belongs to the test and is held by reference, so it must be declared before the
    // intersector that will delete this sweeper.
    RecordingSweeper(float r, float bottom, float h, int& deletions)
        : qvvSweeper(r, bottom, h, true, true), m_deletions(deletions)
    {
    }
    ~RecordingSweeper() override { ++m_deletions; }
    // Keeps the position and drops the orientation. Because Sweep, Step and Finish do nothing, an
    // entry here shows that the base itself placed the sweeper.
    void Start(const qvvSolidPosition& p) override { m_starts.push_back(p.GetPosition()); }
    void Sweep(const qvvSweepDirections&) override {}
    void Step(const qvvSweepDirections&, const qvvSolidPosition&) override {}
    void Finish() override {}

    std::vector<P3> m_starts;

private:
    int& m_deletions;
};

// A derived intersector that holds "material" as two flags: a buffered cut
// (written by ApplyBuffered or a marker change) and an open sweep (written by
// FinishSweep). Every call is logged.
// Without sweepers it scans an unbounded range.
class FakeIntersector : public qvvSolidIntersectorBase
{
public:
    // The defaults describe 100 by 50 unit cells, the same field that SetRangeToWholeField names
    // by its indices 0..99 and 0..49.
    explicit FakeIntersector(const qvvSolidIntersectorStaticOptions& options = {},
                             const Scaling& x = MakeScaling(100, 1.0f, 0.0f),
                             const Scaling& y = MakeScaling(50, 1.0f, 0.0f))
        : qvvSolidIntersectorBase(x, y, options)
    {
    }

    // Holds what CutMove was handed, that is, the move after the base has snapped it. The
    // enlargements are read at the same moment, because the base sets them per move and a later
    // move would overwrite them.
    struct Cut
    {
        P3 start, end, startAxis, endAxis;
        bool newSweep;
        float enlargementX, enlargementY;
    };

    // Knobs.
    bool m_usesBounding = true;
    bool m_accepts = true;
    // Makes SetRangeFromBox answer with a default range, which the base treats as a move that
    // touches no cell and therefore skips.
    bool m_emptyRange = false;
    // Lets a cut wait in m_buffered instead of counting as a change. Immediate options override
    // it, see CutMove.
    bool m_cutBuffers = false;
    bool m_cutOpensSweep = true;

    // What happened.
    std::vector<std::string> m_log;
    std::vector<Cut> m_cuts;
    std::vector<qvvSolidBox> m_boxes;
    int m_reports = 0;
    // Set by a cut and cleared by FinishSweep. It stands for material that is removed when the
    // sweep closes, so finishing counts as a change while it is set and as none afterwards.
    bool m_pendingSweep = false;
    bool m_buffered = false;

    using qvvSolidIntersectorBase::AddSweeper;

protected:
    // The call is logged even with nothing pending, so a test that expects no "finish" proves that
    // the base did not call it, not just that it had no effect.
    void FinishSweep() override
    {
        m_log.push_back("finish");
        if (m_pendingSweep)
        {
            m_changed = true;
            m_pendingSweep = false;
        }
    }
    void ReportStatistics() override { ++m_reports; }
    void ResetChanged() override { m_changed = false; }
    bool HasChanged() const override { return m_changed; }
    // Writes no log entry. After a flush the log therefore shows "finish" alone, and the emptied
    // buffer has to be read from m_buffered.
    void ApplyBuffered() override
    {
        if (m_buffered)
        {
            m_changed = true;
            m_buffered = false;
        }
    }
    void SetCutMarker(const qvvCutMarker*) override
    {
        // Like the two-sided kind: a new marker applies what is buffered.
        m_log.push_back("marker");
        ApplyBuffered();
    }
    void SetRangeUnbounded() override
    {
        m_log.push_back("unbounded");
        m_range = qvvCellRange::Unbounded();
    }
    void SetRangeToWholeField() override
    {
        m_log.push_back("whole");
        // The bounds are inclusive cell indices and fixed to the default scalings; they do not
        // follow a field passed to the constructor.
        m_range = qvvCellRange{0, 99, 0, 49};
    }
    void SetRangeFromBox(const qvvSolidBox& box) override
    {
        m_log.push_back("box");
        m_boxes.push_back(box);
        // The box itself is kept for comparison, but the range does not depend on it. The four
        // small numbers just make a range that is not empty.
        m_range = m_emptyRange ? qvvCellRange() : qvvCellRange{1, 2, 3, 4};
    }
    bool UsesRangeBounding() const override { return m_usesBounding; }
    qvvCellRange GetRange() const override { return m_range; }
    bool AcceptsBoundedRange(const qvvSolidIntersectorSubtractionOptions&, bool) override
    {
        return m_accepts;
    }
    // Stands in for the real cutting. It must leave the result flags, m_buffered and
    // m_pendingSweep in agreement, since the base and the tests read both sides.
    void CutMove(qvvSolidIntersectionResult& result, const qvvSolidPosition& start,
                 const qvvSolidPosition& end, const qvvSolidIntersectorSubtractionOptions& options,
                 bool newSweep, const qvvCutMarker*) override
    {
        m_log.push_back("cut");
        m_cuts.push_back(Cut{start.GetPosition(), end.GetPosition(),
                             start.GetOrientation().GetVector(), end.GetOrientation().GetVector(),
                             newSweep, GetScanContainer().m_x.m_enlargement,
                             GetScanContainer().m_y.m_enlargement});
        // Starts from cleared flags, so nothing the caller left in the result can leak into this
        // move's answer.
        result = qvvSolidIntersectionResult();
        // Either flag forbids waiting: the one for this subtraction or the one fixed in the static
        // options. The cut then sets m_changed at once, even with m_cutBuffers on.
        const bool immediate =
            options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0;
        if (m_cutBuffers && !immediate)
        {
            m_buffered = true;
            result.m_buffered = true;
        }
        else
        {
            m_changed = true;
        }
        m_pendingSweep = m_cutOpensSweep;
        result.m_sweepOpen = m_cutOpensSweep;
        // Reports the gathered flag rather than this cut alone. If FinishSweep set m_changed
        // earlier in the same move, a cut that merely buffers still answers with changed and
        // buffered together.
        result.m_changed = m_changed;
    }

private:
    // Collects changes from FinishSweep, ApplyBuffered and CutMove until the base calls
    // ResetChanged. Without that reset an earlier change would be reported again by a later move
    // that does nothing.
    bool m_changed = false;
    qvvCellRange m_range;
};

// Runs one move the way a caller would. The options start from the intersector's own static
// options, so they fit it by construction and a test varies just the geometry and the immediate
// flag.
qvvSolidIntersectionResult Move(qvvSolidIntersectorInterface& intersector, const P3& p0,
                                const P3& p1, const P3& a0 = P3(0, 0, 1),
                                const P3& a1 = P3(0, 0, 1), bool immediate = false)
{
    qvvSolidIntersectorSubtractionOptions options(intersector.GetStaticOptions(), immediate,
                                                  qvvCuttingResultContext(),
                                                  qvvExtFieldRenderUpdateProxy());
    // The trace takes point, axis, point, axis, while this helper takes both points first and then
    // both axes. Mixing up the two orders would still compile, since all four have the same type.
    const qvvRevolvedLinearToolTrace move(p0, a0, p1, a1);
    const qvvCutMarker marker;
    qvvSolidIntersectionResult result;
    return intersector.Intersect(result, move, &marker, options);
}

// Varies the tool offset alone, so that whether two intersectors fit together in a collection
// depends on this one number.
qvvSolidIntersectorStaticOptions WithOffset(float offset)
{
    qvvSolidIntersectorStaticOptions o;
    o.m_toolOffset = offset;
    return o;
}

// Compares exactly on purpose. Snapping has to copy the earlier value, and a near comparison would
// also pass for a point that was left where it was.
void ExpectPoint(const P3& expected, const P3& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

} // namespace

TEST(SiBase, MagnitudeToleranceFollowsTheFieldExtent)
{
    struct Case
    {
        Scaling x, y;
        float tolerance;
    };
    // What counts is the largest distance from zero at either end of either axis. 100 cells of 5
    // reach 500, and 20 cells of 2 from -999 run to -959 and reach 999. The expected values fit a
    // millionth of the power of ten at or below the reach: 500 gives 100 and so 1e-4, 80 gives 10
    // and so 1e-5. An empty field at the origin gives 0.
    const Case cases[] = {
        {MakeScaling(100, 5.0f, 0.0f), MakeScaling(10, 1.0f, 0.0f), 1e-4f},   // reaches 500
        {MakeScaling(10, 1.0f, -80.0f), MakeScaling(10, 1.0f, 0.0f), 1e-5f},  // reaches 80
        {MakeScaling(10, 1.0f, 0.0f), MakeScaling(20, 2.0f, -999.0f), 1e-4f}, // y reaches 999
        {MakeScaling(0, 1.0f, 0.0f), MakeScaling(0, 1.0f, 0.0f), 0.0f},       // reaches 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tolerance);
        const qvvInterleavedAxisScaling y(c.y, FieldInterleaving());
        EXPECT_FLOAT_EQ(c.tolerance, ComputeMagnitudeTolerance(c.x, y));
        // The base starts scanning with it and steps a tenth of the smaller cell.
        const FakeIntersector fake({}, c.x, c.y);
        EXPECT_FLOAT_EQ(c.tolerance, fake.GetBaseTolerance());
        EXPECT_FLOAT_EQ(c.tolerance, fake.GetScanContainer().m_x.m_enlargement);
        EXPECT_FLOAT_EQ(c.tolerance, fake.GetScanContainer().m_y.m_enlargement);
        // For steps 5 and 1 this is 0.1, for two unit steps also 0.1. The steep-move test below
        // builds its expected numbers on this value.
        EXPECT_FLOAT_EQ(0.1f * std::min(c.x.m_step, c.y.m_step), fake.GetSlopeStep());
    }
    // The interleaved rows of thread 1 of 3.
    qvvSolidIntersectorStaticOptions options;
    options.m_interleaving = FieldInterleaving(3, 1);
    const FakeIntersector threaded(options, MakeScaling(10, 1, 0), MakeScaling(10, 1, 0));
    // The base keeps the share of one thread, 3 of the 10 rows, and not the count of the full
    // field.
    EXPECT_EQ(3, threaded.GetScalingY().m_count);
    EXPECT_EQ(3, threaded.GetScanContainer().m_y.GetDivisionCount());
    EXPECT_EQ(1, threaded.GetScanContainer().m_y.GetDivisionNumber());
}

TEST(SiBase, SweepersWidenTheElementAndAreOwned)
{
    int deletions = 0;
    {
        FakeIntersector fake;
        // Added out of order: the lowest bottom comes second.
        fake.AddSweeper(new RecordingSweeper(3, 2, 5, deletions));
        // One sweeper from 2 up to 7 has to give a bottom of 2 and a span of 5. Starting the
        // minimum at 0 would yield 0 and 7 here.
        EXPECT_FLOAT_EQ(2, fake.GetLowestBottom());
        EXPECT_FLOAT_EQ(5, fake.GetHeightSpan());
        fake.AddSweeper(new RecordingSweeper(5, 0, 1, deletions));
        fake.AddSweeper(new RecordingSweeper(1, 6, 4, deletions));
        EXPECT_FLOAT_EQ(5, fake.GetLargestRadius());
        EXPECT_FLOAT_EQ(0, fake.GetLowestBottom());
        // From the lowest bottom 0 to the highest top 10.
        EXPECT_FLOAT_EQ(10, fake.GetHeightSpan());
        EXPECT_EQ(3u, fake.GetSweepers().size());
    }
    // Counted after the scope has closed: the three sweepers were created with new and nothing in
    // the test deletes them, so the destructor of the intersector did.
    EXPECT_EQ(3, deletions);
}

TEST(SiBase, ChainingSnapsAndContinuesTheSweep)
{
    FakeIntersector fake;
    // Gives (tilt, 0, tilt) a length of 1, as an axis needs; other lengths are refused.
    const float tilt = std::sqrt(0.5f);
    // The first move is never chained and finishes nothing.
    qvvSolidIntersectionResult r = Move(fake, P3(0, 0, 0), P3(10, 0, 0));
    EXPECT_TRUE(r.m_changed);
    EXPECT_TRUE(r.m_sweepOpen);
    ASSERT_EQ(1u, fake.m_cuts.size());
    EXPECT_TRUE(fake.m_cuts[0].newSweep);
    EXPECT_EQ(std::vector<std::string>({"unbounded", "cut"}), fake.m_log);

    struct Case
    {
        const char* name;
        // From the end of the move before.
        P3 offset, startAxis;
        bool chained;
    };
    // The cases depend on their order. The fourth leaves the tilted axis as the last one, and the
    // fifth then starts within 5e-7 of it. On positions 0.005 still chains and 0.01 does not; on
    // axis components 5e-7 chains and 1e-4 does not.
    const Case cases[] = {
        {"start 0.005 away", P3(0.005f, 0, 0), P3(0, 0, 1), true},
        {"start 0.01 away", P3(0, 0.01f, 0), P3(0, 0, 1), false},
        {"axis turned by 1e-4", P3(0, 0, 0), P3(0.0001f, 0, 1), false},
        {"tilted axis", P3(0, 0, 0), P3(tilt, 0, tilt), false},
        {"axis within 5e-7", P3(0, 0, 0), P3(tilt + 5e-7f, 0, tilt - 5e-7f), true},
    };
    P3 lastEnd(10, 0, 0);
    P3 lastAxis(0, 0, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fake.m_log.clear();
        const P3 start = lastEnd + c.offset;
        Move(fake, start, start + P3(0, 5, 0), c.startAxis, c.startAxis);
        const FakeIntersector::Cut& cut = fake.m_cuts.back();
        EXPECT_EQ(!c.chained, cut.newSweep);
        if (c.chained)
        {
            // Snapped onto the last end: the open sweep goes on.
            ExpectPoint(lastEnd, cut.start);
            ExpectPoint(lastAxis, cut.startAxis);
            EXPECT_EQ(std::vector<std::string>({"unbounded", "cut"}), fake.m_log);
        }
        else
        {
            ExpectPoint(start, cut.start);
            EXPECT_EQ(std::vector<std::string>({"finish", "unbounded", "cut"}), fake.m_log);
        }
        // Taken from the recorded cut and not from the requested end, because the base may have
        // adjusted the move and the next comparison is made against what it kept.
        lastEnd = cut.end;
        lastAxis = cut.endAxis;
    }
}

TEST(SiBase, UnchainedMoveReportsWhatFinishingChanged)
{
    FakeIntersector fake;
    fake.m_cutBuffers = true;
    Move(fake, P3(0, 0, 0), P3(10, 0, 0));
    // Cleared by hand so that the first move's buffered cut cannot be the source of the change.
    // What remains is m_pendingSweep, which FinishSweep turns into a change before the second cut
    // buffers.
    fake.m_buffered = false;
    // This move buffers (changes no nail itself), but closing the open sweep did.
    const qvvSolidIntersectionResult r = Move(fake, P3(0, 3, 0), P3(10, 3, 0));
    EXPECT_TRUE(r.m_changed);
    EXPECT_TRUE(r.m_buffered);
}

TEST(SiBase, SnapsEndCoordinatesAndAxisComponents)
{
    FakeIntersector fake;
    // The end differs from the start by 5e-5 in y and z, which is taken as no movement, while the
    // 10 in x stays. Axis components of 5e-6 and -1e-5 are taken as zero.
    Move(fake, P3(1, 2, 3), P3(11, 2.00005f, 2.99995f), P3(5e-6f, 0, 1), P3(0, -1e-5f, 1));
    const FakeIntersector::Cut& cut = fake.m_cuts.back();
    ExpectPoint(P3(11, 2, 3), cut.end);
    ExpectPoint(P3(0, 0, 1), cut.startAxis);
    ExpectPoint(P3(0, 0, 1), cut.endAxis);
}

TEST(SiBase, SteepMovesScanWithASmallerEnlargement)
{
    // Reaches 500: base tolerance 1e-4; unit cells: slope step 0.1.
    struct Case
    {
        const char* name;
        P3 move;
        float enlargement;
    };
    // A steep move gets horizontal part times slope step over height: 0.01 * 0.1 / 20 is 5e-5,
    // below the base 1e-4 and so used. The smaller non-zero part counts, hence 0.001 giving 5e-6.
    // A zero part is left out, which is why the vertical move keeps the base value. The mild slope
    // would give 10 * 0.1 / 5 = 0.2, and the smaller base value stands.
    const Case cases[] = {
        {"level", P3(10, 0, 0), 1e-4f},
        {"vertical", P3(0, 0, -20), 1e-4f},
        {"steep in x", P3(0.01f, 0, -20), 0.01f * 0.1f / 20.0f},
        {"steep in y, steeper in x", P3(0.001f, 0.01f, 20), 0.001f * 0.1f / 20.0f},
        {"mild slope", P3(10, 0, 5), 1e-4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeIntersector fake({}, MakeScaling(100, 5.0f, 0.0f), MakeScaling(100, 1.0f, 0.0f));
        Move(fake, P3(7, 7, 7), P3(7, 7, 7) + c.move);
        // The margin is relative because adding to 7 rounds the move. Floats near 7 are about
        // 4.8e-7 apart, so a part of 0.001 can be off by up to 2.4e-4 of itself.
        EXPECT_NEAR(c.enlargement, fake.m_cuts.back().enlargementX, c.enlargement * 1e-3f);
        EXPECT_EQ(fake.m_cuts.back().enlargementX, fake.m_cuts.back().enlargementY);
    }
}

TEST(SiBase, CellRangeChoice)
{
    int deletions = 0;
    struct Case
    {
        const char* name;
        bool sweepers, bounding, accepts;
        std::vector<std::string> log;
    };
    // The log pins the sequence as well as the choice. A refused bounded range has already been
    // computed from the box before the whole field replaces it, so "box" comes first.
    const Case cases[] = {
        {"no sweeper", false, true, true, {"unbounded", "cut"}},
        {"bounded", true, true, true, {"box", "cut"}},
        {"bounded range refused", true, true, false, {"box", "whole", "cut"}},
        {"no bounding", true, false, true, {"whole", "cut"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeIntersector fake;
        fake.m_usesBounding = c.bounding;
        fake.m_accepts = c.accepts;
        if (c.sweepers)
        {
            // The two sweepers reach from 1 to 4 and from 4 to 6. The box must therefore join both
            // heights and take the larger radius, 2 rather than 1.5.
            fake.AddSweeper(new RecordingSweeper(2, 1, 3, deletions));
            fake.AddSweeper(new RecordingSweeper(1.5f, 4, 2, deletions));
        }
        Move(fake, P3(0, 0, 0), P3(10, 0, 0));
        EXPECT_EQ(c.log, fake.m_log);
        if (c.sweepers && c.bounding)
        {
            // Radius 2 from the lowest bottom 1 up to the top 6, along x.
            ASSERT_EQ(1u, fake.m_boxes.size());
            ExpectPoint(P3(-2, -2, 1), fake.m_boxes[0].m_min);
            ExpectPoint(P3(12, 2, 6), fake.m_boxes[0].m_max);
        }
    }
}

TEST(SiBase, SkippedMoveRestartsTheSweepersAndBreaksTheChain)
{
    int deletions = 0;
    FakeIntersector fake;
    fake.m_cutBuffers = true;
    // The raw pointers stay usable for the checks because the intersector holds the sweepers until
    // the end of the test.
    RecordingSweeper* lower = new RecordingSweeper(2, 0, 3, deletions);
    RecordingSweeper* upper = new RecordingSweeper(1, 3, 2, deletions);
    fake.AddSweeper(lower);
    fake.AddSweeper(upper);
    Move(fake, P3(0, 0, 0), P3(10, 0, 0));
    ASSERT_TRUE(fake.m_buffered);

    fake.m_emptyRange = true;
    fake.m_log.clear();
    // Starts where the first move ended, so it is chained and no "finish" appears in the log. The
    // empty range then leads to the marker call in place of a cut.
    const qvvSolidIntersectionResult skipped = Move(fake, P3(10, 0, 0), P3(10, 0, 8));
    EXPECT_TRUE(skipped.m_skipped);
    EXPECT_FALSE(skipped.m_buffered);
    EXPECT_FALSE(skipped.m_sweepOpen);
    EXPECT_FALSE(skipped.m_reserved);
    // Taking the marker applied the first move's buffered cut: that is a change.
    EXPECT_TRUE(skipped.m_changed);
    EXPECT_FALSE(fake.m_buffered);
    EXPECT_EQ(std::vector<std::string>({"box", "whole", "marker"}), fake.m_log);
    // A single entry shows that the cut before it started no sweeper. The skip puts each of the
    // two at the move's end raised by its own bottom: 8 + 0 for the lower and 8 + 3 = 11 for the
    // upper.
    ASSERT_EQ(1u, lower->m_starts.size());
    ExpectPoint(P3(10, 0, 8), lower->m_starts[0]);
    ExpectPoint(P3(10, 0, 11), upper->m_starts[0]);
    // The fake still has m_pendingSweep set at this point. If the next skipped move called
    // FinishSweep, it would report a change, so its false answer also shows that no sweep was
    // taken as open.
    EXPECT_FALSE(fake.IsSweepOpen());

    // A move skipped with nothing buffered changes nothing.
    EXPECT_FALSE(Move(fake, P3(10, 0, 8), P3(0, 0, 8)).m_changed);

    // The next move starts where the skipped one ended, yet is a new sweep.
    fake.m_emptyRange = false;
    fake.m_log.clear();
    Move(fake, P3(0, 0, 8), P3(0, 5, 8));
    EXPECT_TRUE(fake.m_cuts.back().newSweep);
    EXPECT_EQ(std::vector<std::string>({"box", "cut"}), fake.m_log);
}

TEST(SiBase, ZeroAxisLeavesTheChainAsItWas)
{
    FakeIntersector fake;
    Move(fake, P3(0, 0, 0), P3(10, 0, 0));
    fake.m_log.clear();
    struct Case
    {
        const char* name;
        P3 start, startAxis, endAxis;
        const char* text;
    };
    // The first and third moves are not chained and would normally close the open sweep. They are
    // refused before that happens. An axis of length 1e-7 counts as null, while one of length 2
    // passes that test and fails the one for unit length.
    const Case cases[] = {
        {"zero end axis, unchained", P3(5, 5, 5), P3(0, 0, 1), P3(0, 0, 0),
         "Orientation is null in qvvSolidPosition!"},
        {"zero start axis", P3(10, 0, 0), P3(0, 0, 1e-7f), P3(0, 0, 1),
         "Orientation is null in qvvSolidPosition!"},
        {"axis not of unit length", P3(5, 5, 5), P3(0, 0, 2), P3(0, 0, 2),
         "A qvvUnitVectorDirections got non normalized point!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            Move(fake, c.start, c.start + P3(1, 0, 0), c.startAxis, c.endAxis);
            ADD_FAILURE() << "accepted";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(c.text, e.GetErrorMessage());
        }
        // An empty log means the exception came before the first virtual step, so neither the
        // material nor the chain was touched.
        EXPECT_TRUE(fake.m_log.empty());
        EXPECT_TRUE(fake.IsSweepOpen());
    }
    // The open sweep still continues from the last good move.
    Move(fake, P3(10, 0, 0), P3(10, 5, 0));
    EXPECT_FALSE(fake.m_cuts.back().newSweep);
    EXPECT_EQ(std::vector<std::string>({"unbounded", "cut"}), fake.m_log);
}

TEST(SiBase, FlushFinishesAppliesAndReportsOnce)
{
    FakeIntersector fake;
    fake.m_cutBuffers = true;
    Move(fake, P3(0, 0, 0), P3(10, 0, 0));
    fake.m_log.clear();
    // Two sources make this a change: the pending sweep and the buffered cut. Both are used up
    // here, which is why the second flush answers false.
    EXPECT_TRUE(fake.Flush().m_changed);
    EXPECT_EQ(std::vector<std::string>({"finish"}), fake.m_log);
    EXPECT_FALSE(fake.IsSweepOpen());
    EXPECT_FALSE(fake.m_buffered);
    EXPECT_EQ(1, fake.m_reports);
    // Nothing is left open or buffered.
    EXPECT_FALSE(fake.Flush().m_changed);
    // The second flush is counted but does not report again.
    EXPECT_EQ(1, fake.m_reports);
    EXPECT_EQ(2, fake.GetFlushCount());

    // After a flush the next move finishes nothing.
    fake.m_log.clear();
    // Begins at the last end with the same axis, so it would have chained without the flush. The
    // immediate flag keeps the cut out of the buffer and feeds the second counter checked below.
    Move(fake, P3(10, 0, 0), P3(20, 0, 0), P3(0, 0, 1), P3(0, 0, 1), true);
    EXPECT_EQ(std::vector<std::string>({"unbounded", "cut"}), fake.m_log);
    EXPECT_EQ(2, fake.GetSubtractionCount());
    EXPECT_EQ(1, fake.GetApplyImmediatelyCount());
}

TEST(SiBase, DestructionReportsItsCounts)
{
    // Settings and capture are set up before the intersector exists and outlive it, because the
    // lines of interest are written by its destructor.
    const qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nPrintIntersectorCreation=1\n");
    qvvtest::DebugCapture capture;
    std::string address;
    {
        FakeIntersector fake;
        Move(fake, P3(0, 0, 0), P3(1, 0, 0), P3(0, 0, 1), P3(0, 0, 1), true);
        Move(fake, P3(0, 0, 0), P3(1, 0, 0));
        fake.Flush();
        // The address has to be turned into text while the object lives. Streaming it as const
        // void* gives the form that the messages contain.
        std::ostringstream text;
        text << static_cast<const void*>(&fake);
        address = text.str();
    }
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (line.find("for intersector") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos,
              lines[0].find(":\t Flush called 1 times for intersector " + address + "!\n"));
    EXPECT_NE(
        std::string::npos,
        lines[1].find(":\t Subs with applyImmidiatly: 1 / 2 for intersector " + address + "!\n"));
}

TEST(SiBase, OptionConformance)
{
    struct Case
    {
        const char* name;
        qvvSolidIntersectorStaticOptions s, o;
        bool same;
    };
    // Sets the five options that take part in the comparison; the aux value is left out because it
    // must not influence the answer.
    auto make = [](float offset, float stamp, uint8_t always, uint8_t threeAxis,
                   const FieldInterleaving& interleaving)
    {
        qvvSolidIntersectorStaticOptions o;
        o.m_toolOffset = offset;
        o.m_stampStepLength = stamp;
        o.m_alwaysApplyImmediately = always;
        o.m_threeAxisMove = threeAxis;
        o.m_interleaving = interleaving;
        return o;
    };
    const FieldInterleaving one;
    qvvSolidIntersectorStaticOptions aux = make(0, 0, 0, 0, one);
    aux.m_auxValue = 7;
    // The first set belongs to the intersector, the second to the request, and the relation is
    // one-sided. An intersector that applies at once can serve a request that does not ask for it,
    // and a general one can serve 3-axis moves, but not the other way round. Offsets have a
    // tolerance, so 0.2 and 0.2000005 match, while 0.5e-6 and 1.5e-6 do not. Stamp steps must be
    // equal.
    const Case cases[] = {
        {"equal", make(0.2f, 0.5f, 0, 0, one), make(0.2f, 0.5f, 0, 0, one), true},
        {"aux value ignored", make(0, 0, 0, 0, one), aux, true},
        {"offsets within 1e-6", make(0.2f, 0, 0, 0, one), make(0.2000005f, 0, 0, 0, one), true},
        {"offset 0.5e-6 against 1.5e-6", make(0.5e-6f, 0, 0, 0, one), make(1.5e-6f, 0, 0, 0, one),
         false},
        {"offsets apart", make(0.2f, 0, 0, 0, one), make(0.3f, 0, 0, 0, one), false},
        {"stamp step differs", make(0, 0.5f, 0, 0, one), make(0, 0.5000001f, 0, 0, one), false},
        {"interleaving differs", make(0, 0, 0, 0, FieldInterleaving(2, 0)),
         make(0, 0, 0, 0, FieldInterleaving(2, 1)), false},
        {"always serves not always", make(0, 0, 1, 0, one), make(0, 0, 0, 0, one), true},
        {"not always cannot serve always", make(0, 0, 0, 0, one), make(0, 0, 1, 0, one), false},
        {"general serves 3-axis", make(0, 0, 0, 0, one), make(0, 0, 0, 1, one), true},
        {"3-axis cannot serve general", make(0, 0, 0, 1, one), make(0, 0, 0, 0, one), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.same, qvvSolidIntersectorSubtractionOptions::HasSameStaticOptions(c.s, c.o));
        const qvvSolidIntersectorSubtractionOptions options(c.o, false, qvvCuttingResultContext(),
                                                            qvvExtFieldRenderUpdateProxy());
        if (c.same)
        {
            const qvvSolidIntersectorSubtractionOptions conform =
                options.CreateConformToStaticOptions(c.s);
            // The conforming options take the stricter of both sides for this flag and the
            // request's own offset and aux value, even where the offset differs slightly from the
            // intersector's.
            EXPECT_EQ(c.s.m_alwaysApplyImmediately != 0 || c.o.m_alwaysApplyImmediately != 0,
                      conform.m_alwaysApplyImmediately != 0);
            EXPECT_EQ(c.o.m_toolOffset, conform.m_toolOffset);
            EXPECT_EQ(c.o.m_auxValue, conform.m_auxValue);
            EXPECT_EQ(0u, conform.m_applyImmediately);
        }
        else
        {
            try
            {
                options.CreateConformToStaticOptions(c.s);
                ADD_FAILURE() << "conformed";
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ("Cannot proceed in "
                          "qvvSolidIntersectorSubtractionOptions::CreateConformToStaticOptions "
                          "because options cannot be handled!",
                          e.GetErrorMessage());
            }
        }
    }
    const qvvSolidIntersectorSubtractionOptions plain;
    // Returns changed options and leaves its object alone, as the next check on the const original
    // shows.
    EXPECT_EQ(1, plain.ForceApplyImmediately().m_alwaysApplyImmediately);
    EXPECT_EQ(0, plain.m_alwaysApplyImmediately);
}

namespace
{

// A member that answers with fixed flags and counts what it is asked.
class FixedIntersector : public qvvSolidIntersectorInterface
{
public:
    // The options decide whether a collection accepts this member. The answer is copied, the
    // deletion counter is a reference and must outlive the member.
    FixedIntersector(const qvvSolidIntersectorStaticOptions& options,
                     const qvvSolidIntersectionResult& answer, bool flushChanges, int& deletions)
        : qvvSolidIntersectorInterface(options), m_answer(answer), m_flushChanges(flushChanges),
          m_deletions(deletions)
    {
    }
    ~FixedIntersector() override { ++m_deletions; }
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        ++m_calls;
        result = m_answer;
        return result;
    }
    qvvSolidIntersectorFlushResult Flush() override
    {
        ++m_flushes;
        qvvSolidIntersectorFlushResult r;
        r.m_changed = m_flushChanges;
        return r;
    }

    int m_calls = 0;
    int m_flushes = 0;

private:
    qvvSolidIntersectionResult m_answer;
    bool m_flushChanges;
    int& m_deletions;
};

} // namespace

TEST(SiBase, CollectionActsAsOne)
{
    int deletions = 0;
    {
        qvvSolidIntersectorCollection collection(WithOffset(1.5e-6f));
        const qvvSolidIntersectionResult none = Move(collection, P3(0, 0, 0), P3(1, 0, 0));
        EXPECT_FALSE(none.m_changed || none.m_reserved || none.m_buffered || none.m_skipped ||
                     none.m_sweepOpen);
        EXPECT_FALSE(collection.Flush().m_changed);
        collection.AppendIntersector(nullptr);
        EXPECT_TRUE(collection.GetIntersectors().empty());

        // Lives on the stack, so a collection that took it over would delete memory that did not
        // come from new. Rejection has to leave the ownership with the caller.
        FixedIntersector stranger(WithOffset(0.5e-6f), {}, false, deletions);
        try
        {
            collection.AppendIntersector(&stranger);
            ADD_FAILURE() << "joined";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ("IntersectorCollection cannot handle new intersector in "
                      "qvvSolidIntersectorCollection::AppendIntersector!",
                      e.GetErrorMessage());
        }
        EXPECT_TRUE(collection.GetIntersectors().empty());

        // The two answers share no flag and together set all five. A collection that passed on
        // just its first or its last member's answer would miss some of them.
        qvvSolidIntersectionResult changedAndOpen;
        changedAndOpen.m_changed = true;
        changedAndOpen.m_sweepOpen = true;
        qvvSolidIntersectionResult bufferedReservedSkipped;
        bufferedReservedSkipped.m_buffered = true;
        bufferedReservedSkipped.m_reserved = true;
        bufferedReservedSkipped.m_skipped = true;
        FixedIntersector* a =
            new FixedIntersector(WithOffset(1.5e-6f), changedAndOpen, false, deletions);
        FixedIntersector* b =
            new FixedIntersector(WithOffset(1.5e-6f), bufferedReservedSkipped, true, deletions);
        collection.AppendIntersector(a);
        collection.AppendIntersector(b);
        const qvvSolidIntersectionResult all = Move(collection, P3(0, 0, 0), P3(1, 0, 0));
        EXPECT_TRUE(all.m_changed && all.m_reserved && all.m_buffered && all.m_skipped &&
                    all.m_sweepOpen);
        EXPECT_EQ(1, a->m_calls);
        EXPECT_EQ(1, b->m_calls);
        EXPECT_TRUE(collection.Flush().m_changed);
        EXPECT_EQ(1, a->m_flushes);
        EXPECT_EQ(1, b->m_flushes);
        // The collection still holds both members here. Its destructor adds two, and the rejected
        // member on the stack makes three.
        EXPECT_EQ(0, deletions);
    }
    // Both members and, at the end of its scope, the rejected one.
    EXPECT_EQ(3, deletions);
}

TEST(SiBase, RenderProxyOfAView)
{
    try
    {
        // The scalings make this a proxy with a view, and mode 0 is refused for it even though the
        // manager pointer is null. Mode 2 below is accepted with the same null pointer.
        qvvExtFieldRenderUpdateProxy(0, nullptr, MakeScaling(10, 1, 0), MakeScaling(10, 1, 0));
        ADD_FAILURE() << "accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(
            "Create of qvvExtFieldRenderUpdateProxy with renderManager but UPDATE_NOTHING-mode! "
            "Possible error here.",
            e.GetErrorMessage());
    }
    const qvvExtFieldRenderUpdateProxy proxy(2, nullptr, MakeScaling(10, 0.5f, 1),
                                             MakeScaling(10, 2.0f, 0));
    EXPECT_EQ(2, proxy.m_mode);
    // The half sizes are a tenth of the steps: 0.5 gives 0.05 and 2 gives 0.2. The one for z
    // follows the smaller of the two.
    EXPECT_FLOAT_EQ(0.05f, proxy.m_halfSizeX);
    EXPECT_FLOAT_EQ(0.2f, proxy.m_halfSizeY);
    EXPECT_FLOAT_EQ(0.05f, proxy.m_halfSizeZ);
    EXPECT_FLOAT_EQ(1.0f, proxy.m_scalingX.m_origin);
}

TEST(SiBase, TraceFormatSwallowsEveryReport)
{
    // Longer than the buffer, a null format, plain arguments: no effect, no fault.
    const std::string longText(20000, 'x');
    TraceFormat("%s %d %f", longText.c_str(), 42, 1.5);
    // Through a pointer: the compiler would rightly warn about a literal null format.
    void (*trace)(const char*, ...) = &TraceFormat;
    trace(nullptr);
    TraceFormat("cycle %d of %d", 3, 9);
    // Getting here without a crash is the check; no output is read back.
    SUCCEED();
}

} // namespace test_si_base
