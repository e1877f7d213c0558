/*
 * Exercises a nail, a height-ordered list of surface boundaries in which an entry and the exit
 * after it enclose a segment of material. Fixed cases build a nail, apply one operation such as a
 * cut, an addition, a clip, a merge or a clean-up, then compare heights, normals, pending flags
 * and the cached top height with values worked out by hand. Random tests run the same operations
 * on a plain vector of intervals and demand exactly equal segments, return values included. The
 * generators have constant seeds. The merge call counter is shared by the whole process, so tests
 * read it before and after and compare the difference.
 */
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace test_nail
{

using Verifier::qvvCuttingResultContext;
using Verifier::qvvCuttingResultRecord;
using Verifier::qvvExtFieldRenderUpdateProxy;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;

namespace
{

// Minus two to the 31st power is exact in a float, so comparing it with EXPECT_EQ is sound.
constexpr float kUnset = -2147483648.0f;

// A clean nail: entries with normal (0, 0, -1), exits with (0, 0, 1).
qvvSurfaceElementList MakeNail(const std::vector<float>& heights)
{
    // The side comes from the index alone and the heights are not sorted here, so callers pass
    // them ascending. An odd count leaves the last entry without an exit, which the CloseNail test
    // uses on purpose. The last constructor argument is the pending flag.
    qvvSurfaceElementList nail;
    for (size_t i = 0; i < heights.size(); ++i)
        nail.push_back(qvvSurfaceElement(heights[i], 0.0f, 0.0f, i % 2 == 0 ? -1.0f : 1.0f, 0));
    // Appending does not refresh the cached top height, so without this call tests that read it
    // would see a stale value.
    nail.UpdateTopHeight();
    return nail;
}

std::vector<float> Heights(const qvvSurfaceElementList& nail)
{
    // Drops normals and flags so that one assertion compares a whole nail by exact float values;
    // orientation needs its own check, usually ExpectClean.
    std::vector<float> heights;
    for (const qvvSurfaceElement& e : nail)
        heights.push_back(e.m_height);
    return heights;
}

qvvVertexData Data(float normalZ, float value)
{
    // Marker, flag and pending stay as default construction leaves them; tests that depend on
    // those fields set them afterwards.
    qvvVertexData data;
    data.m_normalX = 0.0f;
    data.m_normalY = 0.0f;
    data.m_normalZ = normalZ;
    data.m_value = value;
    return data;
}

// Sorted, entry/exit alternating by normal, no pending boundary.
void ExpectClean(const qvvSurfaceElementList& nail)
{
    // A failing ASSERT leaves only this function, not the test that called it. A caller that has
    // to stop wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(0u, nail.size() % 2);
    for (size_t i = 0; i < nail.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (i > 0)
        {
            // Equal neighbours are allowed, because a cut or addition of zero thickness leaves two
            // boundaries at one height, as in {1, 2.00005, 2.00005, 5}.
            EXPECT_LE(nail[i - 1].m_height, nail[i].m_height);
        }
        // Entries below 0, exits above.
        EXPECT_EQ(i % 2 == 0, nail[i].m_data.m_normalZ < 0.0f);
        // The comparison above lets a zero normal pass at an odd index, since 0 < 0 is false there
        // as well; this line rules it out.
        EXPECT_NE(0.0f, nail[i].m_data.m_normalZ);
        EXPECT_EQ(0, nail[i].m_data.m_pending);
    }
}

// One expected cutting record, with heights before the axial shift. In the cases below, kind 0 is
// a single moved boundary given as old height, new height; kind 2 is a whole segment given as
// exit, entry; kind 3 is a hole given as from, to.
struct Removal
{
    int32_t kind;
    float first;
    float second;
    float value;
};

// The two ends carry different values so that a record shows whose data it took: in the cases a
// moved entry reports the upper value, the other records the lower one.
constexpr float kLowerValue = 7.0f;
constexpr float kUpperValue = 9.0f;

// One cut with its expected outcome. The removals are compared index by index, so their order is
// part of the expectation.
struct SubtractCase
{
    const char* name;
    std::vector<float> nail;
    float from;
    float to;
    float lowerNormalZ;
    float upperNormalZ;
    float tolerance;
    bool changed;
    std::vector<float> result;
    std::vector<Removal> removals;
};

} // namespace

TEST(Nail, SubtractIntervalCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The lower end of a cut becomes the exit of the material below it and the upper end the entry
    // of the material above, hence normals 1 and -1, the reverse of AddInterval. For the slivers,
    // cutting [1, 5] from 1.00005 leaves a piece 0.00005 thick: within 1e-4 it goes and the entry
    // moves to 3, with tolerance 0 it stays. An inverted cut is accepted when 2 lies 0.00005 under
    // from, and refused at 0.001.
    const std::vector<SubtractCase> cases = {
        {"hole inside a segment",
         {1, 5},
         2,
         3,
         1,
         -1,
         0,
         true,
         {1, 2, 3, 5},
         {{3, 2, 3, kLowerValue}}},
        {"two whole segments, top first",
         {1, 5, 6, 8},
         0,
         10,
         1,
         -1,
         0,
         true,
         {},
         {{2, 5, 1, kLowerValue}, {2, 8, 6, kLowerValue}}},
        {"sliver within tolerance goes",
         {1, 5},
         1.00005f,
         3,
         1,
         -1,
         1e-4f,
         true,
         {3, 5},
         {{0, 1, 3, kUpperValue}}},
        {"sliver kept without tolerance",
         {1, 5},
         1.00005f,
         3,
         1,
         -1,
         0,
         true,
         {1, 1.00005f, 3, 5},
         {{3, 1.00005f, 3, kLowerValue}}},
        {"upper sliver within tolerance goes",
         {1, 5},
         3,
         4.99995f,
         1,
         -1,
         1e-4f,
         true,
         {1, 3},
         {{0, 5, 3, kLowerValue}}},
        {"to slightly below from is raised",
         {1, 5},
         2.00005f,
         2,
         1,
         -1,
         0,
         true,
         {1, 2.00005f, 2.00005f, 5},
         {{3, 2.00005f, 2.00005f, kLowerValue}}},
        {"to too far below from is refused", {1, 5}, 2.001f, 2, 1, -1, 0, false, {1, 5}, {}},
        {"gap between segments", {1, 2, 4, 5}, 2.5f, 3.5f, 1, -1, 0, false, {1, 2, 4, 5}, {}},
        {"touching a segment from above", {1, 3}, 3, 5, 1, -1, 0, false, {1, 3}, {}},
        {"top of a segment", {1, 5}, 3, 10, 1, -1, 0, true, {1, 3}, {{0, 5, 3, kLowerValue}}},
        {"bottom of a segment", {1, 5}, 0, 2, 1, -1, 0, true, {2, 5}, {{0, 1, 2, kUpperValue}}},
        {"across three segments",
         {1, 3, 4, 5, 6, 9},
         2,
         7,
         1,
         -1,
         0,
         true,
         {1, 2, 7, 9},
         {{0, 6, 7, kUpperValue}, {0, 3, 2, kLowerValue}, {2, 5, 4, kLowerValue}}},
        {"flat lower normal is tilted up",
         {1, 5},
         2,
         3,
         0,
         -1,
         0,
         true,
         {1, 2, 3, 5},
         {{3, 2, 3, kLowerValue}}},
        {"lower normal pointing down refuses", {1, 5}, 2, 3, -0.5f, -1, 0, false, {1, 5}, {}},
        {"upper normal pointing up refuses", {1, 5}, 2, 3, 1, 0.5f, 0, false, {1, 5}, {}},
        {"NaN refuses", {1, 5}, nan, 3, 1, -1, 0, false, {1, 5}, {}},
        {"empty nail", {}, 0, 1, 1, -1, 0, false, {}, {}},
    };
    for (const SubtractCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSurfaceElementList nail = MakeNail(c.nail);
        // A cut is expected to leave the cached top height alone, even when it lowers the
        // material: {1, 5} cut from 3 to 10 ends at 3 while the cached value stays 5.
        const float topBefore = nail.GetTopHeight();
        std::vector<qvvCuttingResultRecord> records;
        qvvCuttingResultContext recorder;
        recorder.m_results = &records;
        recorder.m_column = 4;
        recorder.m_row = 6;
        // The shift has to show up in both heights of a record but not in the nail itself, so the
        // checks below add 0.5 to the table values.
        recorder.m_axialShift = 0.5f;
        const bool changed = nail.SubtractInterval(c.from, c.to, Data(c.lowerNormalZ, kLowerValue),
                                                   Data(c.upperNormalZ, kUpperValue), recorder,
                                                   qvvExtFieldRenderUpdateProxy(), c.tolerance);
        EXPECT_EQ(c.changed, changed);
        // Exact equality works because boundaries take their heights unchanged from the nail or
        // the cut limits, with no arithmetic in between.
        EXPECT_EQ(c.result, Heights(nail));
        ExpectClean(nail);
        EXPECT_EQ(topBefore, nail.GetTopHeight());
        // Must be fatal, since the loop below indexes the table row by the record count. It also
        // ends the test, so later rows do not run after a mismatch here.
        ASSERT_EQ(c.removals.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(4, records[i].m_column);
            EXPECT_EQ(6, records[i].m_row);
            EXPECT_EQ(c.removals[i].kind, records[i].m_kind);
            EXPECT_EQ(c.removals[i].first + 0.5f, records[i].m_firstHeight);
            EXPECT_EQ(c.removals[i].second + 0.5f, records[i].m_secondHeight);
            EXPECT_EQ(c.removals[i].value, records[i].m_value);
        }
    }
}

TEST(Nail, SubtractIntervalWritesTheCutDataIntoTheNewBoundaries)
{
    qvvSurfaceElementList nail = MakeNail({1, 5});
    // The id tells old boundaries from new ones: the untouched entry has to keep 11 while a
    // boundary made by the cut gets -1.
    nail[0].m_id = 11;
    qvvVertexData lower = Data(0.0f, kLowerValue);
    lower.m_normalX = 0.5f;
    lower.m_marker = 3.0f;
    lower.m_flag = 2;
    // Set on both cut ends so that the checks can prove it is cleared. A boundary stored with it
    // would look like volume still waiting for MergePending.
    lower.m_pending = 1;
    qvvVertexData upper = Data(-0.8f, kUpperValue);
    upper.m_pending = 1;
    ASSERT_TRUE(nail.SubtractInterval(2, 3, lower, upper, qvvCuttingResultContext(),
                                      qvvExtFieldRenderUpdateProxy(), 0));
    ASSERT_EQ(4u, nail.size());
    const qvvVertexData& atFrom = nail[1].m_data;
    EXPECT_EQ(0.5f, atFrom.m_normalX);
    // The flat normal is tilted to 1e-5 in z so that its sign still tells an exit from an entry;
    // the x component is left as given, without renormalising.
    EXPECT_EQ(1e-5f, atFrom.m_normalZ);
    EXPECT_EQ(kLowerValue, atFrom.m_value);
    EXPECT_EQ(3.0f, atFrom.m_marker);
    EXPECT_EQ(2, atFrom.m_flag);
    EXPECT_EQ(0, atFrom.m_pending);
    EXPECT_EQ(-0.8f, nail[2].m_data.m_normalZ);
    EXPECT_EQ(kUpperValue, nail[2].m_data.m_value);
    EXPECT_EQ(0, nail[2].m_data.m_pending);
    EXPECT_EQ(-1, nail[1].m_id);
    EXPECT_EQ(11, nail[0].m_id);

    // A flat upper normal is tilted down; the moved entry takes the upper data.
    ASSERT_TRUE(nail.SubtractInterval(0, 4, Data(1, 1), Data(0, 2), qvvCuttingResultContext(),
                                      qvvExtFieldRenderUpdateProxy(), 0));
    // Cutting 0 to 4 out of {1, 2, 3, 5} removes [1, 2] whole and moves the entry at 3 up to 4, so
    // the boundary at index 0 now carries the upper data, value 2.
    ASSERT_EQ((std::vector<float>{4, 5}), Heights(nail));
    EXPECT_EQ(-1e-5f, nail[0].m_data.m_normalZ);
    EXPECT_EQ(2.0f, nail[0].m_data.m_value);
}

namespace
{

// A flattened bounding box plus the kind of target that received it, 2 or 3. Expected boxes put 0
// in the last field, which is not compared for them.
struct Box
{
    float minX, minY, minZ, maxX, maxY, maxZ;
    int target;
};

// Puts both kinds of notification into one list in call order, so that tests can check the order
// between the 2d and 3d calls and not just their number.
class RecordingTargets : public Verifier::qvvRenderChangeTargets
{
public:
    void MarkChangedSubVolumes2d(const cadcam::qv3dBoundingBox<float>& box) override
    {
        Add(box, 2);
    }
    void MarkChangedSubVolumes3d(const cadcam::qv3dBoundingBox<float>& box) override
    {
        Add(box, 3);
    }
    std::vector<Box> m_boxes;

private:
    void Add(const cadcam::qv3dBoundingBox<float>& b, int target)
    {
        m_boxes.push_back(
            {b.m_min.x, b.m_min.y, b.m_min.z, b.m_max.x, b.m_max.y, b.m_max.z, target});
    }
};

qvvExtFieldRenderUpdateProxy MakeMarker(int32_t mode, RecordingTargets* targets)
{
    // The cell centre follows as origin plus index times step: 10 + 2 * 2 = 14 and 20 + 1 * 4 =
    // 24. These values are exact in a float, so the expected box edges can be compared without a
    // tolerance. The targets are not owned and have to outlive the cut; null is a tested input.
    qvvExtFieldRenderUpdateProxy marker;
    marker.m_mode = mode;
    marker.m_renderManager = targets;
    marker.m_scalingX.m_step = 2.0f;
    marker.m_scalingX.m_origin = 10.0f;
    marker.m_scalingY.m_step = 4.0f;
    marker.m_scalingY.m_origin = 20.0f;
    marker.m_halfSizeX = 0.25f;
    marker.m_halfSizeY = 0.5f;
    marker.m_halfSizeZ = 0.125f;
    marker.m_zOffset = 100.0f;
    marker.m_column = 2;
    marker.m_row = 1;
    return marker;
}

} // namespace

TEST(Nail, SubtractIntervalMarksTheChangedBoxInWorldAxes)
{
    // Cell centre (14, 24); heights + 100; widened by the half sizes.
    const Box local = {13.75f, 23.5f, 101.875f, 14.25f, 24.5f, 103.125f, 0};
    struct Case
    {
        int32_t mode;
        Box world;
    };
    // Mode 1 keeps the axes, modes 2 and 3 rotate them cyclically. In mode 2 the world x axis
    // takes the local y range, so the box starts at (23.5, 101.875, 13.75); in mode 3 it takes the
    // local height range and starts at (101.875, 13.75, 23.5).
    const Case cases[] = {
        {1, local},
        {2, {local.minY, local.minZ, local.minX, local.maxY, local.maxZ, local.maxX, 0}},
        {3, {local.minZ, local.minX, local.minY, local.maxZ, local.maxX, local.maxY, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RecordingTargets targets;
        qvvSurfaceElementList nail = MakeNail({1, 5});
        ASSERT_TRUE(nail.SubtractInterval(2, 3, Data(1, 0), Data(-1, 0), qvvCuttingResultContext(),
                                          MakeMarker(c.mode, &targets), 0));
        // One hole is one changed range, reported twice: first to the 2d target, then to the 3d
        // one.
        ASSERT_EQ(2u, targets.m_boxes.size());
        for (size_t i = 0; i < 2; ++i)
        {
            const Box& b = targets.m_boxes[i];
            EXPECT_EQ(i == 0 ? 2 : 3, b.target);
            EXPECT_EQ(c.world.minX, b.minX);
            EXPECT_EQ(c.world.minY, b.minY);
            EXPECT_EQ(c.world.minZ, b.minZ);
            EXPECT_EQ(c.world.maxX, b.maxX);
            EXPECT_EQ(c.world.maxY, b.maxY);
            EXPECT_EQ(c.world.maxZ, b.maxZ);
        }
    }

    // Off, or without targets: nothing is marked, the cut still happens.
    RecordingTargets targets;
    // Both cuts work on this nail in turn. The first, with mode 0, gives {1, 2, 3, 5}; the second
    // splits [3, 5] at 3.5 and 4 with a null target pointer. The recorder is handed to the first
    // cut alone, so its empty list speaks for mode 0, and the second cut has to get by without
    // targets.
    qvvSurfaceElementList nail = MakeNail({1, 5});
    EXPECT_TRUE(nail.SubtractInterval(2, 3, Data(1, 0), Data(-1, 0), qvvCuttingResultContext(),
                                      MakeMarker(0, &targets), 0));
    EXPECT_TRUE(nail.SubtractInterval(3.5f, 4, Data(1, 0), Data(-1, 0), qvvCuttingResultContext(),
                                      MakeMarker(1, nullptr), 0));
    EXPECT_TRUE(targets.m_boxes.empty());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 3.5f, 4, 5}), Heights(nail));
}

TEST(Nail, SubtractIntervalMarksEveryChangedRangeLowerFirst)
{
    RecordingTargets targets;
    qvvSurfaceElementList nail = MakeNail({1, 3, 4, 5, 6, 9});
    ASSERT_TRUE(nail.SubtractInterval(2, 7, Data(1, 0), Data(-1, 0), qvvCuttingResultContext(),
                                      MakeMarker(1, &targets), 0));
    // Entry 6 -> 7, exit 3 -> 2, segment [4, 5]; each range to both targets.
    const std::vector<std::pair<float, float>> ranges = {{6, 7}, {2, 3}, {4, 5}};
    // Three ranges times two targets. The exit that moves down from 3 to 2 is still expected as
    // {2, 3}, because a box needs its lower height as the minimum whichever way the boundary
    // moved.
    ASSERT_EQ(6u, targets.m_boxes.size());
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        SCOPED_TRACE(i);
        for (size_t k = 0; k < 2; ++k)
        {
            // The boxes of range i sit at 2 * i and 2 * i + 1, one for each target, and have to
            // agree in height.
            EXPECT_EQ(ranges[i].first + 100.0f - 0.125f, targets.m_boxes[2 * i + k].minZ);
            EXPECT_EQ(ranges[i].second + 100.0f + 0.125f, targets.m_boxes[2 * i + k].maxZ);
        }
    }
}

namespace
{

// The material of a nail as closed intervals, operated on segment by segment.
using Segments = std::vector<std::pair<float, float>>;

Segments SegmentsOf(const qvvSurfaceElementList& nail)
{
    // Pairs boundaries by index and ignores their normals, so orientation is checked separately.
    // Writing i + 1 < size avoids the unsigned wrap of size - 1 on an empty nail and skips an
    // unpaired last boundary.
    Segments s;
    for (size_t i = 0; i + 1 < nail.size(); i += 2)
        s.emplace_back(nail[i].m_height, nail[i + 1].m_height);
    return s;
}

// Material minus [a, b]; a piece left thinner than the tolerance goes too.
bool OracleSubtract(Segments& s, float a, float b, float t)
{
    // Needs a < b. Pieces come out in ascending order as long as the input was ascending, because
    // each segment yields its lower rest before its upper one.
    Segments out;
    bool changed = false;
    for (const auto& [x, y] : s)
    {
        // Strict on both sides, so contact is no overlap: [1, 3] cut by [3, 5] stays as it is and
        // does not count as a change.
        if (!(x < b && y > a))
        {
            out.emplace_back(x, y);
            continue;
        }
        changed = true;
        // With tolerance 0 each rest survives, since x < a already means a difference above 0.
        // With 0.4 a rest from 1 to 1.25 is dropped.
        if (x < a && !(std::fabs(x - a) <= t))
            out.emplace_back(x, a);
        if (b < y && !(std::fabs(y - b) <= t))
            out.emplace_back(b, y);
    }
    s = out;
    return changed;
}

// Material united with [a, b]; touching intervals merge. False when [a, b]
// lies strictly inside one segment.
bool OracleAdd(Segments& s, float a, float b)
{
    // Returning before anything is written leaves the segments untouched. A shared end is not
    // strictly inside: adding [1, 3] to [1, 5] changes nothing and still answers true.
    for (const auto& [x, y] : s)
        if (x < a && b < y)
            return false;
    Segments out;
    float lo = a;
    float hi = b;
    for (const auto& [x, y] : s)
    {
        // The comparison uses the grown interval. Adding [2, 4.5] to [1, 3] and [4, 5] first
        // lowers lo to 1, then raises hi to 5, giving [1, 5]. One pass is enough because the
        // segments are sorted and apart, so growth cannot reach a segment that was already kept.
        if (y < lo || x > hi)
            out.emplace_back(x, y);
        else
        {
            lo = std::min(lo, x);
            hi = std::max(hi, y);
        }
    }
    out.emplace_back(lo, hi);
    // The merged interval was appended last although kept segments may lie above it; comparing
    // with SegmentsOf needs ascending order.
    std::sort(out.begin(), out.end());
    s = out;
    return true;
}

} // namespace

TEST(Nail, RandomCutsAndAdditionsAgreeWithAnIntervalSet)
{
    // A constant seed makes the engine repeat its sequence, so a failing trial and step can be run
    // again.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> height(0.0f, 20.0f);
    // Times 0.25 this covers 0 to 20, like the continuous heights, and each grid height is exact
    // in a float. Shared ends and contacts are therefore frequent, which random reals would hardly
    // produce.
    std::uniform_int_distribution<int> grid(0, 80);
    const float tolerances[] = {0.0f, 0.05f, 0.4f};
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        // Half the trials on a coarse grid, where heights meet exactly.
        const bool onGrid = trial % 2 == 0;
        auto pick = [&] { return onGrid ? grid(random) * 0.25f : height(random); };
        // The tolerance cycles by three and the grid choice by two, so six trials cover each
        // pairing. On the grid 0.4 swallows a rest one step thick, 0.25, while 0.05 swallows none.
        const float t = tolerances[trial % 3];
        qvvSurfaceElementList nail;
        Segments oracle;
        for (int step = 0; step < 40; ++step)
        {
            SCOPED_TRACE(step);
            float a = pick();
            float b = pick();
            // An interval of zero thickness is left to the fixed cases: as an addition it could
            // leave an empty segment behind, which the oracle would then carry along.
            if (a == b)
                continue;
            if (a > b)
                std::swap(a, b);
            bool expected = false;
            bool got = false;
            // About one step in three cuts and the rest add, so that the nail, which starts empty,
            // gathers material to cut.
            if (random() % 3 == 0)
            {
                expected = OracleSubtract(oracle, a, b, t);
                got =
                    nail.SubtractInterval(a, b, Data(1, 0), Data(-1, 0), qvvCuttingResultContext(),
                                          qvvExtFieldRenderUpdateProxy(), t);
            }
            else
            {
                expected = OracleAdd(oracle, a, b);
                got = nail.AddInterval(a, b, Data(-1, 0), Data(1, 0));
            }
            // Fatal, because the nail and the oracle carry over from step to step; after one
            // difference the following steps would only repeat it.
            ASSERT_EQ(expected, got) << a << " " << b;
            ASSERT_EQ(oracle, SegmentsOf(nail)) << a << " " << b;
            ASSERT_NO_FATAL_FAILURE(ExpectClean(nail));
        }
    }
}

TEST(Nail, AddIntervalCases)
{
    struct Case
    {
        const char* name;
        std::vector<float> nail;
        float from;
        float to;
        float lowerNormalZ;
        float upperNormalZ;
        bool answer;
        std::vector<float> result;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An addition takes an entry normal below and an exit normal above. Contact merges, so {1, 2}
    // plus [2, 3] is [1, 3], and bridging removes the boundaries between. The false rows must also
    // leave the nail as it was: an interval strictly inside a segment, inverted limits, a normal
    // on the wrong side, or NaN. The slightly inverted row is raised as in a cut and yields a
    // segment of zero thickness.
    const Case cases[] = {
        {"inside a segment", {1, 5}, 2, 3, -1, 1, false, {1, 5}},
        {"below and into a segment", {1, 5}, 0, 2, -1, 1, true, {0, 5}},
        {"into and above a segment", {1, 5}, 3, 7, -1, 1, true, {1, 7}},
        {"above everything", {1, 5}, 6, 7, -1, 1, true, {1, 5, 6, 7}},
        {"below everything", {3, 5}, 1, 2, -1, 1, true, {1, 2, 3, 5}},
        {"bridging two segments", {1, 3, 4, 5}, 2, 4.5f, -1, 1, true, {1, 5}},
        {"over everything", {1, 2, 4, 5}, 0, 10, -1, 1, true, {0, 10}},
        {"touching an exit", {1, 2}, 2, 3, -1, 1, true, {1, 3}},
        {"empty nail", {}, 1, 2, -1, 1, true, {1, 2}},
        {"to slightly below from is raised", {}, 2.00005f, 2, -1, 1, true, {2.00005f, 2.00005f}},
        {"inverted", {1, 5}, 3, 2, -1, 1, false, {1, 5}},
        {"lower normal up", {}, 1, 2, 0.5f, 1, false, {}},
        {"upper normal down", {}, 1, 2, -1, -0.5f, false, {}},
        {"NaN", {1, 5}, 0, nan, -1, 1, false, {1, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSurfaceElementList nail = MakeNail(c.nail);
        EXPECT_EQ(c.answer, nail.AddInterval(c.from, c.to, Data(c.lowerNormalZ, kLowerValue),
                                             Data(c.upperNormalZ, kUpperValue)));
        EXPECT_EQ(c.result, Heights(nail));
    }

    // The moved entry and the new exit take the given data; flat normals are tilted.
    qvvSurfaceElementList nail = MakeNail({1, 5});
    // [0, 7] covers [1, 5] on both sides, so both remaining boundaries carry the added data rather
    // than the old.
    ASSERT_TRUE(nail.AddInterval(0, 7, Data(0, kLowerValue), Data(0, kUpperValue)));
    ASSERT_EQ((std::vector<float>{0, 7}), Heights(nail));
    EXPECT_EQ(-1e-5f, nail[0].m_data.m_normalZ);
    EXPECT_EQ(kLowerValue, nail[0].m_data.m_value);
    EXPECT_EQ(1e-5f, nail[1].m_data.m_normalZ);
    EXPECT_EQ(kUpperValue, nail[1].m_data.m_value);
}

TEST(Nail, FindRangeWidensByTheRangeSlack)
{
    const qvvSurfaceElementList nail = MakeNail({0.5f, 0.999995f, 1.00001f, 2});
    // The result is a half-open index range. The heights 0.999995 and 1.00001 lie about 0.000005
    // and 0.00001 from the queried height and count as inside, giving indices 1 and 2.
    EXPECT_EQ(std::make_pair(size_t(1), size_t(3)), nail.FindRange(1, 1));
    const qvvSurfaceElementList outside = MakeNail({0.99998f, 1.00003f});
    const auto range = outside.FindRange(1, 1);
    // Heights 0.00002 and 0.00003 away are outside. Comparing the two ends checks for an empty
    // range without fixing where it sits.
    EXPECT_EQ(range.first, range.second);
    EXPECT_EQ(std::make_pair(size_t(0), size_t(4)), nail.FindRange(-10, 10));
}

TEST(Nail, ClipsEndCutSegmentsWithFlatBoundariesKeepingTheChunk)
{
    qvvSurfaceElementList nail = MakeNail({1, 3, 4, 6, 7, 9});
    // Gives the boundary about to be cut distinctive data, so that the checks can tell what a clip
    // resets from what it keeps.
    nail[2].m_data.m_marker = 7.9f;
    nail[2].m_data.m_value = 5.0f;
    nail[2].m_data.m_flag = 1;
    nail[2].m_data.m_normalX = 0.6f;
    // [1, 3] lies below 5 and goes; [4, 6] is cut and gets a new bottom at 5. That bottom has a
    // plain downward normal, value -1 and flag 0, and keeps the marker only as a whole number, 7.9
    // becoming 7.
    nail.ClipBelow(5);
    ASSERT_EQ((std::vector<float>{5, 6, 7, 9}), Heights(nail));
    const qvvVertexData& bottom = nail[0].m_data;
    EXPECT_EQ(0.0f, bottom.m_normalX);
    EXPECT_EQ(-1.0f, bottom.m_normalZ);
    EXPECT_EQ(-1.0f, bottom.m_value);
    EXPECT_EQ(7.0f, bottom.m_marker);
    EXPECT_EQ(0, bottom.m_flag);

    nail.ClipAbove(8);
    ASSERT_EQ((std::vector<float>{5, 6, 7, 8}), Heights(nail));
    EXPECT_EQ(1.0f, nail[3].m_data.m_normalZ);
    EXPECT_EQ(0.0f, nail[3].m_data.m_marker); // unset marker: chunk 0

    nail.ClipAbove(6.5f); // in a gap
    EXPECT_EQ((std::vector<float>{5, 6}), Heights(nail));
    // Limits outside the material change nothing, so neither clip adds a boundary at its limit.
    nail.ClipAbove(20);
    nail.ClipBelow(0);
    EXPECT_EQ((std::vector<float>{5, 6}), Heights(nail));

    qvvSurfaceElementList between = MakeNail({1, 3, 4, 5, 5.5f, 8});
    // Cuts at both ends: [1, 3] starts at 2 and [5.5, 8] ends at 6, while [4, 5] between them is
    // untouched. The second call has a range above the material and empties the nail.
    between.ClipBetween(2, 6);
    EXPECT_EQ((std::vector<float>{2, 3, 4, 5, 5.5f, 6}), Heights(between));
    between.ClipBetween(10, 12);
    EXPECT_TRUE(between.empty());
}

TEST(Nail, EraseByMarkerComparesTheMarkerAsAnInteger)
{
    // Erasing changes the nail, so each check starts from a fresh one. Markers 3.0 and 3.7 share
    // the integer 3 and have to be treated alike.
    auto make = []
    {
        qvvSurfaceElementList nail = MakeNail({1, 2, 3, 4, 5, 6});
        const float markers[] = {3.0f, 3.7f, 5.0f, 5.0f, kUnset, kUnset};
        for (size_t i = 0; i < nail.size(); ++i)
            nail[i].m_data.m_marker = markers[i];
        return nail;
    };
    qvvSurfaceElementList nail = make();
    // The result counts boundaries, not segments. With false the matching ones go; with true the
    // matching ones stay and the others go, unset markers included, hence 4 for id 3.
    EXPECT_EQ(2u, nail.EraseByMarker(5, false));
    EXPECT_EQ((std::vector<float>{1, 2, 5, 6}), Heights(nail));
    EXPECT_EQ(6.0f, nail.GetTopHeight());

    nail = make();
    EXPECT_EQ(4u, nail.EraseByMarker(3, true));
    EXPECT_EQ((std::vector<float>{1, 2}), Heights(nail));
    EXPECT_EQ(2.0f, nail.GetTopHeight());

    // Unset markers belong to no chunk id, not even 0.
    nail = make();
    // A deliberately wrong cached value: if it survives the call, the top height was not
    // recomputed.
    nail.SetTopHeight(-1.0f);
    EXPECT_EQ(0u, nail.EraseByMarker(0, false));
    EXPECT_EQ(-1.0f, nail.GetTopHeight()); // nothing erased, nothing re-cached
    nail = make();
    EXPECT_EQ(6u, nail.EraseByMarker(9, true));
    // No marker matches 9, so all six boundaries go, and an emptied nail reports 3e38 as its top.
    EXPECT_EQ(3e38f, nail.GetTopHeight());
}

TEST(Nail, MergePendingOnlyPendingRecordsClearsTheNail)
{
    qvvSurfaceElementList nail;
    nail.push_back(qvvSurfaceElement(2, 0, 0, -1, 1));
    nail.push_back(qvvSurfaceElement(3, 0, 0, 1, 1));
    EXPECT_TRUE(nail.AllPending());
    // Pending volume with no material under it removes nothing, so the answer is false although
    // the records themselves disappear.
    EXPECT_FALSE(nail.MergePending(false, false));
    EXPECT_TRUE(nail.empty());
    EXPECT_EQ(3e38f, nail.GetTopHeight());
}

TEST(Nail, MergePendingTakesThePendingVolumeOut)
{
    qvvSurfaceElementList nail = MakeNail({1, 5});
    // The pending exit at 3 is appended before its entry at 2, so the merge cannot rely on the
    // order of insertion.
    nail.push_back(qvvSurfaceElement(3, 0, 0, 1, 1));
    nail.push_back(qvvSurfaceElement(2, 0.6f, 0, -0.8f, 1));
    EXPECT_FALSE(nail.AllPending());
    // Other tests in the same process raise this counter too, so only the difference means
    // anything.
    const uint64_t calls = qvvSurfaceElementList::GetMergeCallCount();
    EXPECT_TRUE(nail.MergePending(false, false));
    EXPECT_EQ(calls + 1, qvvSurfaceElementList::GetMergeCallCount());
    ASSERT_EQ((std::vector<float>{1, 2, 3, 5}), Heights(nail));
    ExpectClean(nail);
    // The entry of the removed volume becomes the exit of the material left below it. Its normal
    // is therefore reversed in all components: (0.6, 0, -0.8) turns into (-0.6, 0, 0.8).
    EXPECT_EQ(-0.6f, nail[1].m_data.m_normalX);
    EXPECT_EQ(0.8f, nail[1].m_data.m_normalZ);
    EXPECT_EQ(-1.0f, nail[2].m_data.m_normalZ);
    EXPECT_EQ(5.0f, nail.GetTopHeight());

    // Nothing appended since: returns at once, still counted.
    EXPECT_FALSE(nail.MergePendingUnforced());
    EXPECT_EQ(calls + 2, qvvSurfaceElementList::GetMergeCallCount());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 5}), Heights(nail));
}

TEST(Nail, RandomMergesAgreeWithAnIntervalSet)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> height(0.0f, 20.0f);
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        auto sortedHeights = [&](int n)
        {
            // Sorting 2n random heights and pairing them in order gives n segments that do not
            // overlap.
            std::vector<float> h(static_cast<size_t>(2 * n));
            for (float& v : h)
                v = height(random);
            std::sort(h.begin(), h.end());
            return h;
        };
        const std::vector<float> material = sortedHeights(1 + trial % 4);
        const std::vector<float> pending = sortedHeights(1 + trial % 3);
        qvvSurfaceElementList nail = MakeNail(material);
        Segments oracle = SegmentsOf(nail);
        const Segments removed = SegmentsOf(MakeNail(pending));
        // In the loop below the cut stands to the left of ||. The other way round,
        // short-circuiting would skip the remaining cuts after the first change and leave the
        // oracle with too much material.
        bool expected = false;
        for (const auto& [a, b] : removed)
            expected = OracleSubtract(oracle, a, b, 0.0f) || expected;
        // Appended in a scrambled order, as a rasterisation leaves them.
        std::vector<size_t> order(pending.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Only the indices are shuffled. Each height keeps the normal that follows from its
        // original even or odd index, so the scrambled records still describe the same volume.
        std::shuffle(order.begin(), order.end(), random);
        for (size_t i : order)
            nail.push_back(qvvSurfaceElement(pending[i], 0, 0, i % 2 == 0 ? -1.0f : 1.0f, 1));
        EXPECT_EQ(expected, nail.MergePending(false, false));
        EXPECT_EQ(oracle, SegmentsOf(nail));
        ExpectClean(nail);
    }
}

TEST(Nail, MergePendingForcedDropsATrailingEntryAfterAnExit)
{
    qvvSurfaceElementList nail = MakeNail({1, 2});
    // This record is not pending and is a second exit after the one at 2, so it encloses no
    // material with its neighbour.
    nail.push_back(qvvSurfaceElement(3, 0, 0, 1, 0));
    nail.push_back(qvvSurfaceElement(4, 0, 0, -1, 1));
    // Forced merging has to leave just [1, 2]: both appended records go, and the top height is 2,
    // not that of a dropped record.
    EXPECT_TRUE(nail.MergePending(true, false));
    EXPECT_EQ((std::vector<float>{1, 2}), Heights(nail));
    EXPECT_EQ(2.0f, nail.GetTopHeight());
}

TEST(Nail, RemoveCoincidentKeepsOneBoundaryOfASide)
{
    struct Case
    {
        float firstZ;
        float secondZ;
        std::vector<float> keptZ;
    };
    // Each row gives two normals at one height and those that remain. Two of the same side become
    // one; a flat normal gives way to an oriented one; an entry followed by an exit leaves the
    // exit. An exit followed by an entry stays, as does a pair of flat normals, so the order of
    // the two matters.
    const Case cases[] = {
        {-1, -1, {-1}}, {-1, 0, {-1}},    {-1, 1, {1}},   {1, 1, {1}},
        {0, 1, {1}},    {1, -1, {1, -1}}, {0, 0, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstZ << " " << c.secondZ);
        qvvSurfaceElementList nail;
        nail.push_back(qvvSurfaceElement(2, 0, 0, c.firstZ, 0));
        nail.push_back(qvvSurfaceElement(2, 0, 0, c.secondZ, 1));
        // A boundary at another height, which has to survive; the loop below leaves it out of the
        // comparison and it is checked on its own.
        nail.push_back(qvvSurfaceElement(3, 0, 0, -1, 0));
        nail.RemoveCoincident();
        std::vector<float> z;
        for (size_t i = 0; i + 1 < nail.size(); ++i)
            z.push_back(nail[i].m_data.m_normalZ);
        EXPECT_EQ(c.keptZ, z);
        EXPECT_EQ(3.0f, nail.back().m_height);
    }
    // A run of entries at one height collapses into the first.
    qvvSurfaceElementList run;
    // The normals run from -1 to -4, so the one that is left shows which record of the run was
    // kept.
    for (int i = 0; i < 4; ++i)
        run.push_back(qvvSurfaceElement(1, 0, 0, -1.0f - static_cast<float>(i), 0));
    run.RemoveCoincident();
    ASSERT_EQ(1u, run.size());
    EXPECT_EQ(-1.0f, run[0].m_data.m_normalZ);
}

TEST(Nail, MergeOrderIsAStrictWeakOrderThatPutsClosingFirst)
{
    // Every kind of boundary at two heights, flat normals included.
    qvvNailVector all;
    // Two heights, three normals and two pending states make twelve boundaries, few enough to test
    // each triple.
    for (float h : {1.0f, 2.0f})
        for (float z : {-1.0f, 0.0f, 1.0f})
            for (uint8_t pending : {uint8_t(0), uint8_t(1)})
                all.push_back(qvvSurfaceElement(h, 0, 0, z, pending));
    // A pending entry ends material because the volume to be removed starts there, so pending
    // reverses the meaning of the normal. A flat boundary counts as both closing and opening when
    // it is not pending, and as neither when it is.
    auto closing = [](const qvvSurfaceElement& e)
    { return e.m_data.m_pending ? e.m_data.m_normalZ < 0 : e.m_data.m_normalZ >= 0; };
    auto opening = [](const qvvSurfaceElement& e)
    { return e.m_data.m_pending ? e.m_data.m_normalZ > 0 : e.m_data.m_normalZ <= 0; };
    using Verifier::LessForMerge;
    for (const auto& a : all)
    {
        EXPECT_FALSE(LessForMerge(a, a));
        for (const auto& b : all)
        {
            if (a.m_height != b.m_height)
            {
                EXPECT_EQ(a.m_height < b.m_height, LessForMerge(a, b));
            }
            else if (&a != &b && closing(a) && opening(b) && !(closing(b) && opening(a)))
            {
                // Checked only where the order is forced. If both boundaries could close and open,
                // as two flat ones that are not pending can, either order is acceptable.
                EXPECT_TRUE(LessForMerge(a, b));
            }
            if (LessForMerge(a, b))
            {
                EXPECT_FALSE(LessForMerge(b, a));
            }
            for (const auto& c : all)
            {
                if (LessForMerge(a, b) && LessForMerge(b, c))
                {
                    EXPECT_TRUE(LessForMerge(a, c));
                }
                // Boundaries that compare as equivalent must form consistent groups. Without this,
                // and the irreflexive, asymmetric and transitive checks above, the comparison
                // would break the precondition of std::sort, which is undefined behaviour.
                const bool abEquivalent = !LessForMerge(a, b) && !LessForMerge(b, a);
                const bool bcEquivalent = !LessForMerge(b, c) && !LessForMerge(c, b);
                if (abEquivalent && bcEquivalent)
                {
                    EXPECT_TRUE(!LessForMerge(a, c) && !LessForMerge(c, a));
                }
            }
        }
    }
}

TEST(Nail, NormalizeModeZeroClosesAnOddNailAtTheBottom)
{
    qvvSurfaceElementList nail;
    nail.push_back(qvvSurfaceElement(4, 0, 0, -1, 1));
    // The first argument is the top limit, the second the mode. The single boundary at 4 becomes
    // the exit of a segment from 0, so its normal is turned from -1 to 1 and its pending flag
    // cleared.
    EXPECT_TRUE(nail.Normalize(10, 0));
    ASSERT_EQ((std::vector<float>{0, 4}), Heights(nail));
    EXPECT_EQ(-1.0f, nail[0].m_data.m_normalZ);
    EXPECT_EQ(1, nail[0].m_data.m_pending); // the closing boundary stays pending
    EXPECT_EQ(1.0f, nail[1].m_data.m_normalZ);
    EXPECT_EQ(0, nail[1].m_data.m_pending);
    EXPECT_EQ(4.0f, nail.GetTopHeight());
}

TEST(Nail, NormalizeCleansAFilledNail)
{
    // Mode 1: unsorted, a near duplicate, a boundary below 0 and one above the
    // top; closed at the top.
    qvvSurfaceElementList nail;
    nail.push_back(qvvSurfaceElement(12, 0, 0, 1, 1));
    nail.push_back(qvvSurfaceElement(2.00005f, 0, 0, -0.5f, 1));
    nail.push_back(qvvSurfaceElement(-1, 0, 0, -1, 1));
    nail.push_back(qvvSurfaceElement(2, 0, 0, -1, 1));
    nail.push_back(qvvSurfaceElement(6, 0, 0, -1, 1));
    // Sorted and without the near duplicate 2.00005, the heights are -1, 2, 6 and 12, the segments
    // [-1, 2] and [6, 12]. Limited to 0 and 10 they become [0, 2] and [6, 10].
    EXPECT_TRUE(nail.Normalize(10, 1));
    // The segment cut at 0 gets a new (pending) bottom there.
    ASSERT_EQ((std::vector<float>{0, 2, 6, 10}), Heights(nail));
    const float z[] = {-1, 1, -1, 1};
    const uint8_t pending[] = {1, 0, 0, 1};
    // The boundary at 2 came in as an entry and is turned into an exit by its position. The ends
    // at 0 and 10 were made here and stay pending, the two surviving ones do not.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(z[i], nail[i].m_data.m_normalZ) << i;
        EXPECT_EQ(pending[i], nail[i].m_data.m_pending) << i;
    }
    EXPECT_EQ(10.0f, nail.GetTopHeight());

    // A nail whose last height is the top height is left alone.
    qvvSurfaceElementList clean;
    // Unsorted, pending and with two exits, so that any clean-up would be visible. The cached top
    // equals the last height, 1, which is what makes Normalize leave it.
    clean.push_back(qvvSurfaceElement(5, 0, 0, 1, 1));
    clean.push_back(qvvSurfaceElement(1, 0, 0, 1, 1));
    clean.UpdateTopHeight();
    EXPECT_TRUE(clean.Normalize(10, 0));
    EXPECT_EQ((std::vector<float>{5, 1}), Heights(clean));
    EXPECT_EQ(1, clean[0].m_data.m_pending);

    // Tolerant orientation leaves almost flat normals alone.
    qvvSurfaceElementList tolerant;
    // The first two normals point to the wrong side for their position but by only 5e-7, and are
    // left. The last two are just as wrong by 0.5 and have to be flipped.
    tolerant.push_back(qvvSurfaceElement(1, 0, 0, 5e-7f, 1));
    tolerant.push_back(qvvSurfaceElement(3, 0, 0, -5e-7f, 1));
    tolerant.push_back(qvvSurfaceElement(4, 0, 0, 0.5f, 1));
    tolerant.push_back(qvvSurfaceElement(6, 0, 0, -0.5f, 1));
    EXPECT_TRUE(tolerant.Normalize(10, 0));
    EXPECT_EQ(5e-7f, tolerant[0].m_data.m_normalZ);
    EXPECT_EQ(-5e-7f, tolerant[1].m_data.m_normalZ);
    EXPECT_EQ(-0.5f, tolerant[2].m_data.m_normalZ);
    EXPECT_EQ(0.5f, tolerant[3].m_data.m_normalZ);
}

TEST(Nail, OrientTwoSidedAlternatesUnitNormalsAndClosesOddNails)
{
    // From the front: the first normal points down.
    qvvSurfaceElementList nail;
    nail.push_back(qvvSurfaceElement(1, 0, 0, -2, 0));
    nail.push_back(qvvSurfaceElement(2, 0, 3, -4, 0));
    nail.push_back(qvvSurfaceElement(3, 1, 0, 0, 0));
    // (0, 3, -4) has length 5 and becomes (0, 0.6, -0.8), then is reversed because index 1 must be
    // an exit. (1, 0, 0) is flat and gets -1e-4 in z as an entry. The odd count is closed by a
    // pending copy with the opposite normal, a millionth of the height further up, so that the
    // order stays strict.
    nail.OrientTwoSided();
    ASSERT_EQ(4u, nail.size());
    EXPECT_EQ(-1.0f, nail[0].m_data.m_normalZ);
    EXPECT_FLOAT_EQ(-0.6f, nail[1].m_data.m_normalY);
    EXPECT_FLOAT_EQ(0.8f, nail[1].m_data.m_normalZ);
    EXPECT_EQ(1.0f, nail[2].m_data.m_normalX);
    EXPECT_EQ(-1e-4f, nail[2].m_data.m_normalZ);
    EXPECT_EQ(3.0f + 3.0f * 1e-6f, nail[3].m_height);
    EXPECT_EQ(-1.0f, nail[3].m_data.m_normalX);
    EXPECT_EQ(1e-4f, nail[3].m_data.m_normalZ);
    EXPECT_EQ(1, nail[3].m_data.m_pending);

    // From the back: the last record counts as 0, an exit; closed below.
    qvvSurfaceElementList back;
    back.push_back(qvvSurfaceElement(0, 0, 0, 1, 0));
    back.push_back(qvvSurfaceElement(2, 0, 0, 1, 0));
    back.push_back(qvvSurfaceElement(5, 0, 0, -3, 0));
    // The first normal points up, so orientation runs from the end: the last record becomes an
    // exit and the earlier ones alternate before it. That leaves an exit in front, which needs an
    // entry below it.
    back.OrientTwoSided();
    ASSERT_EQ(4u, back.size());
    // Minus the smallest normal float, just under the first height 0, so the added entry still
    // sorts before it.
    EXPECT_EQ(-1.1754944e-38f, back[0].m_height);
    EXPECT_EQ(-1.0f, back[0].m_data.m_normalZ);
    EXPECT_EQ(1.0f, back[1].m_data.m_normalZ);
    EXPECT_EQ(-1.0f, back[2].m_data.m_normalZ);
    EXPECT_EQ(1.0f, back[3].m_data.m_normalZ);
}

TEST(Nail, OrientTwoSidedRefusesAZeroNormalBeforeChangingAnything)
{
    qvvSurfaceElementList nail;
    nail.push_back(qvvSurfaceElement(1, 0, 0, -2, 0));
    nail.push_back(qvvSurfaceElement(2, 0, 0, -2, 0));
    // The zero normal comes last on purpose. Normalising record by record would already have
    // turned the earlier -2 values into unit normals before reaching it.
    nail.push_back(qvvSurfaceElement(3, 0, 0, 0, 0));
    const qvvSurfaceElementList before = nail;
    try
    {
        nail.OrientTwoSided();
        FAIL() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
        EXPECT_EQ("Can't normalize null vector.", e.GetErrorMessage());
    }
    ASSERT_EQ(before.size(), nail.size());
    for (size_t i = 0; i < nail.size(); ++i)
        EXPECT_EQ(before[i].m_data.m_normalZ, nail[i].m_data.m_normalZ);

    // Tiny normals are not zero.
    qvvSurfaceElementList tiny;
    // The square of 1e-30 is 1e-60, which underflows to 0 in a float. A length computed that way
    // would make these normals look like null vectors.
    tiny.push_back(qvvSurfaceElement(1, 0, 0, -1e-30f, 0));
    tiny.push_back(qvvSurfaceElement(2, 0, 0, 1e-30f, 0));
    tiny.OrientTwoSided();
    EXPECT_EQ(-1.0f, tiny[0].m_data.m_normalZ);
    EXPECT_EQ(1.0f, tiny[1].m_data.m_normalZ);
}

TEST(Nail, CloseNailAddsMissingBoundaries)
{
    qvvSurfaceElementList even = MakeNail({1, 2});
    even.CloseNail(10, 0);
    EXPECT_EQ((std::vector<float>{1, 2}), Heights(even));

    qvvSurfaceElementList atZero;
    atZero.push_back(qvvSurfaceElement(0, 0, 0, 1, 0));
    // The lone exit sits at 0, leaving no room for an entry below it, so nothing is added and the
    // nail stays odd.
    atZero.CloseNail(10, 0); // first height not above 0
    EXPECT_EQ(1u, atZero.size());

    qvvSurfaceElementList open;
    open.push_back(qvvSurfaceElement(3, 0, 0, 1, 0));
    open.push_back(qvvSurfaceElement(5, 0, 0, -1, 0));
    // The count is even, yet the nail starts with an exit and ends with an entry. Both ends lack a
    // partner, so an entry at 0 and an exit at 10 are added.
    open.CloseNail(10, 1);
    ASSERT_EQ((std::vector<float>{0, 3, 5, 10}), Heights(open));
    EXPECT_EQ(1, open[0].m_data.m_pending);
    EXPECT_EQ(kUnset, open[0].m_data.m_marker);
    EXPECT_EQ(-1.0f, open[0].m_data.m_value);
    const float z[] = {-1, 1, -1, 1};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(z[i], open[i].m_data.m_normalZ);

    qvvSurfaceElementList other = MakeNail({3});
    // Mode 3 adds nothing, even though this nail has an entry without an exit.
    other.CloseNail(10, 3);
    EXPECT_EQ(1u, other.size());
}

namespace
{

// The repeated search, restarted from the front after every removal.
void SlowRemoveThinPairs(std::vector<float>& h, float b)
{
    // The plain reference for RemoveThinPairs. Starting again matters because a removal makes new
    // neighbours, which may themselves share a quotient. Each round takes out two heights, so the
    // loop ends.
    for (;;)
    {
        if (h.size() < 2)
            return;
        // Finds the first neighbours with the same whole quotient. Truncation goes towards zero,
        // so with b = 1 the heights -0.5 and 0.5 count as a pair.
        size_t q = 0;
        while (q + 1 < h.size() && std::trunc(h[q + 1] / b) != std::trunc(h[q] / b))
            ++q;
        if (q + 1 >= h.size())
            return;
        h.erase(h.begin() + static_cast<std::ptrdiff_t>(q),
                h.begin() + static_cast<std::ptrdiff_t>(q) + 2);
    }
}

} // namespace

TEST(Nail, RemoveThinPairsMatchesTheRepeatedSearch)
{
    qvvSurfaceElementList nail = MakeNail({0.2f, 0.7f, 1.5f, 3.2f, 3.9f, 5.1f});
    // The quotients are 0, 0, 1, 3, 3, 5, so 0.2 with 0.7 and 3.2 with 3.9 go. The second pair is
    // an exit and the next entry: a thin gap is closed as well, leaving one segment from 1.5 to
    // 5.1.
    nail.RemoveThinPairs(1.0f);
    EXPECT_EQ((std::vector<float>{1.5f, 5.1f}), Heights(nail));

    std::mt19937 random(5);
    std::uniform_real_distribution<float> step(0.0f, 1.5f);
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<float> h;
        // Starting below 0 lets the heights cross it, where truncation puts everything between -1
        // and 1 into one group.
        float at = -3.0f;
        for (int i = 0; i < 2 * (trial % 12); ++i)
            h.push_back(at += step(random));
        qvvSurfaceElementList thin = MakeNail(h);
        thin.RemoveThinPairs(1.0f);
        SlowRemoveThinPairs(h, 1.0f);
        EXPECT_EQ(h, Heights(thin)) << trial;
    }

    // A thickness that is not above 0 cannot serve as a divisor here; the nail keeps both heights,
    // although 1.0 would have removed them.
    for (float refused : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        qvvSurfaceElementList kept = MakeNail({0.2f, 0.7f});
        kept.RemoveThinPairs(refused);
        EXPECT_EQ(2u, kept.size());
    }
}

TEST(Nail, EraseAboveClosesAndEraseNegativeDrops)
{
    qvvSurfaceElementList nail = MakeNail({-2, 1, 3, 8});
    // Erasing the exit at 8 opens the segment that starts at 3, so a new exit is placed at the
    // limit, 5.
    nail.EraseAbove(5);
    ASSERT_EQ((std::vector<float>{-2, 1, 3, 5}), Heights(nail));
    EXPECT_EQ(1.0f, nail[3].m_data.m_normalZ);
    // Only the record below 0 goes, with no new boundary at 0. The nail is left with an odd count,
    // starting with what was an exit.
    nail.EraseNegative();
    EXPECT_EQ((std::vector<float>{1, 3, 5}), Heights(nail));
    nail.EraseAbove(6); // nothing above: not closed
    EXPECT_EQ(3u, nail.size());
}

TEST(Nail, SmallQueriesAndTheTopHeight)
{
    qvvSurfaceElementList nail;
    // A new nail reports -3e38 while a cleared one reports +3e38, so the top height must not be
    // used as a plain test for emptiness.
    EXPECT_EQ(-3e38f, nail.GetTopHeight());
    EXPECT_TRUE(nail.AllPending());
    EXPECT_FALSE(nail.HasChunkId());
    nail = MakeNail({1, 2});
    EXPECT_EQ(2.0f, nail.GetTopHeight());
    EXPECT_FALSE(nail.HasChunkId());
    nail[0].m_data.m_marker = 1.0f;
    EXPECT_TRUE(nail.HasChunkId());

    // Appending at 4 leaves the cached top at 2, and the copy takes over that cached value instead
    // of computing its own.
    nail.push_back(qvvSurfaceElement(4, 0, 0, -1, 1));
    const qvvSurfaceElementList copy = nail;
    EXPECT_EQ(3u, copy.size());
    EXPECT_EQ(2.0f, copy.GetTopHeight());
    nail.UpdateTopHeight();
    EXPECT_EQ(4.0f, nail.GetTopHeight());
    nail.Clear();
    EXPECT_TRUE(nail.empty());
    EXPECT_EQ(3e38f, nail.GetTopHeight());

    qvvSurfaceElement e(1, 0.5f, -0.5f, 2, 0);
    qvvSurfaceElementList::FlipNormal(e);
    EXPECT_EQ(-0.5f, e.m_data.m_normalX);
    EXPECT_EQ(0.5f, e.m_data.m_normalY);
    EXPECT_EQ(-2.0f, e.m_data.m_normalZ);

    // The box measures 10 by 20 by 5, and 2e-4 is 1e-5 times the largest extent.
    EXPECT_FLOAT_EQ(2e-4f, qvvSurfaceElementList::ComputeBoxTolerance({1, -10, 0}, {11, 10, 5}));

    // The vector, the top height and the virtual destructor, nothing more.
    EXPECT_EQ(sizeof(qvvNailVector) + 2 * sizeof(void*), sizeof(qvvSurfaceElementList));
}

TEST(Nail, ParallelMergesAreAllCounted)
{
    const uint64_t before = qvvSurfaceElementList::GetMergeCallCount();
    constexpr int kThreads = 4;
    constexpr int kMerges = 20000;
    std::vector<std::thread> threads;
    // Each thread merges its own nail, so the counter is the state they share. The lambda can use
    // kMerges without capturing it because it is a constant expression whose value alone is read.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            []
            {
                qvvSurfaceElementList nail = MakeNail({1, 2});
                for (int i = 0; i < kMerges; ++i)
                    nail.MergePending(false, false);
            });
    // The count is complete only after all threads have joined.
    for (std::thread& thread : threads)
        thread.join();
    // The nails hold nothing pending, yet each call counts: 4 * 20000 = 80000. An increment that
    // was not atomic could lose updates and fall short.
    EXPECT_EQ(before + kThreads * kMerges, qvvSurfaceElementList::GetMergeCallCount());
}

} // namespace test_nail
