/*
 * Checks that the boundaries of a workpiece get the id of the connected piece of material they lie
 * on, and that marking returns the number of pieces. Solids made of a few boxes or rectangles
 * become views or a 2D dexel field, qvvChunkOperations marks them, and each boundary point is then
 * looked up in its box and its m_marker compared with a table. Further tests take the stages
 * apart: cross sections hand out local ids and equivalence pairs, ids are encoded per slice,
 * ReduceIds turns the pairs into components, and MergeIdOnElem rewrites the markers. Tests that
 * change the OpenMP thread count put it back afterwards.
 */
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <climits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace test_chunk_labelling
{

using namespace Verifier;
using qvvtest::Solid;
using qvvtest::SolidBox;

namespace
{

// Keep x larger than y: ErrorInsideTheSlicesReachesTheCaller asserts more x lines than y lines on
// a workpiece of this size.
const float kSize[3] = {12.0f, 10.0f, 9.0f};
// Boundaries lie on box faces, off the grid lines by half a cell.
constexpr float kOnFace = 1e-3f;

struct SolidCase
{
    const char* name;
    Solid solid;
    // Expected result of the marking. Boxes of one chunk repeat the same label, so the labels
    // below run from 0 to chunks - 1.
    int32_t chunks;
    // Chunk of each box: the box met first (lowest y, then lowest x) is 0.
    std::vector<float> labels;
};

// The order of the cases matters: other tests pick the single box as [0] and the U open along z as
// [3].
std::vector<SolidCase> SolidCases()
{
    // Where two boxes are separate, the second one listed is met first, so list order cannot pass
    // for walk order. Apart in y, the second starts at y = 1.5 against 5.5 and gets 0. Apart in x,
    // both start at y = 1.5, and the lower x, 1.5 against 6.5, decides.
    return {
        {"one box", {{{2.5f, 1.5f, 1.5f}, {8.5f, 6.5f, 5.5f}}}, 1, {0.0f}},
        {"two boxes apart in y",
         {{{1.5f, 5.5f, 1.5f}, {5.5f, 8.5f, 4.5f}}, {{6.5f, 1.5f, 4.5f}, {10.5f, 3.5f, 7.5f}}},
         2,
         {1.0f, 0.0f}},
        {"two boxes apart in x",
         {{{6.5f, 1.5f, 1.5f}, {9.5f, 8.5f, 6.5f}}, {{1.5f, 1.5f, 1.5f}, {3.5f, 8.5f, 6.5f}}},
         2,
         {1.0f, 0.0f}},
        // The arms stand apart in y: the planes y = const meet one arm each.
        {"U open along z, arms apart in y",
         {{{1.5f, 1.5f, 1.5f}, {9.5f, 8.5f, 3.5f}},
          {{1.5f, 1.5f, 3.5f}, {9.5f, 2.5f, 7.5f}},
          {{1.5f, 6.5f, 3.5f}, {9.5f, 8.5f, 7.5f}}},
         1,
         {0.0f, 0.0f, 0.0f}},
        {"U open along y, arms apart in x",
         {{{1.5f, 1.5f, 1.5f}, {10.5f, 8.5f, 2.5f}},
          {{1.5f, 1.5f, 2.5f}, {3.5f, 8.5f, 7.5f}},
          {{8.5f, 1.5f, 2.5f}, {10.5f, 8.5f, 7.5f}}},
         1,
         {0.0f, 0.0f, 0.0f}},
    };
}

// A default state stands for a spindle that does not turn, which sends MarkChunks to the box
// views; the turning test sets m_mode to 1 instead.
qvvTurningSpindleState NoTurning()
{
    return qvvTurningSpindleState();
}

// Every boundary of the views carries the label of its box.
void ExpectLabels(qvvExtFieldWorkpiece& workpiece, const SolidCase& c)
{
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
    {
        SCOPED_TRACE("view " + std::to_string(view));
        size_t wrong = 0;
        size_t seen = 0;
        qvvtest::ForEachBoundary(
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            [&](const float p[3], const qvvSurfaceElement& element)
            {
                const int box = qvvtest::BoxOfPoint(c.solid, p, kOnFace);
                // A negative box would index labels out of range. The fatal assertion returns from
                // the lambda only, so the walk goes on with the next boundary.
                ASSERT_GE(box, 0);
                ++seen;
                // Exact comparison of floats works because the labels are small whole numbers.
                // Mismatches are counted, which gives one failure per view instead of one per
                // boundary.
                if (element.m_data.m_marker != c.labels[static_cast<size_t>(box)])
                    ++wrong;
            });
        // Without this a view with no boundaries at all would pass, since nothing in it could be
        // wrong.
        EXPECT_GT(seen, 0u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ChunkLabelling, ThreeViewsLabelEveryBoundaryWithItsChunk)
{
    // The range-based loop keeps the returned vector alive, so the reference c stays valid through
    // the body.
    for (const SolidCase& c : SolidCases())
    {
        SCOPED_TRACE(c.name);
        auto workpiece = qvvtest::MakeSolidWorkpiece(c.solid, true, kSize);
        const qvvTurningSpindleState state = NoTurning();
        EXPECT_EQ(qvvChunkOperations::MarkChunks(workpiece.get(), &state, 0), c.chunks);
        ExpectLabels(*workpiece, c);
    }
}

// The labels do not depend on how many threads share the slices.
TEST(ChunkLabelling, ThreeViewsGiveTheSameLabelsOnOneThread)
{
    const int threads = omp_get_max_threads();
    // With a team of one the slices run one after another. The expectations come from the same
    // table as in the test before, so equal labels on one thread and on many follow from both
    // tests passing.
    omp_set_num_threads(1);
    for (const SolidCase& c : SolidCases())
    {
        SCOPED_TRACE(c.name);
        auto workpiece = qvvtest::MakeSolidWorkpiece(c.solid, true, kSize);
        EXPECT_EQ(qvvChunkOperations::MarkChunksInThreeViews(*workpiece), c.chunks);
        ExpectLabels(*workpiece, c);
    }
    // The setting outlives the test, so the earlier value is put back for the tests that run later
    // in this process.
    omp_set_num_threads(threads);
}

// One view has no cross sections: the view's own labelling numbers the
// chunks from 1, and only the XYZ view is touched.
TEST(ChunkLabelling, OneViewLabelsItsXyzView)
{
    for (const SolidCase& c : SolidCases())
    {
        SCOPED_TRACE(c.name);
        auto workpiece = qvvtest::MakeSolidWorkpiece(c.solid, false, kSize);
        const qvvTurningSpindleState state = NoTurning();
        EXPECT_EQ(qvvChunkOperations::MarkChunks(workpiece.get(), &state, 0), c.chunks);
        // Collects the markers seen on each box. A set keeps differing values apart, so a box that
        // carries two labels shows up as a size of 2.
        std::map<int, std::set<float>> labelsOfBox;
        qvvtest::ForEachBoundary(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ), 0,
                                 [&](const float p[3], const qvvSurfaceElement& element) {
                                     labelsOfBox[qvvtest::BoxOfPoint(c.solid, p, kOnFace)].insert(
                                         element.m_data.m_marker);
                                 });
        // Here the expected labels serve only as names of chunks, because this path is free to
        // choose its numbers. For a U all three boxes have expected label 0, so their observed
        // labels land in one set, which has size 1 only if they agree.
        std::map<float, std::set<float>> boxLabelsOfChunk;
        for (const auto& entry : labelsOfBox)
        {
            ASSERT_EQ(entry.second.size(), 1u) << "box " << entry.first;
            boxLabelsOfChunk[c.labels[static_cast<size_t>(entry.first)]].insert(
                *entry.second.begin());
        }
        std::set<float> all;
        for (const auto& entry : boxLabelsOfChunk)
        {
            EXPECT_EQ(entry.second.size(), 1u);
            all.insert(*entry.second.begin());
        }
        // Distinct chunks need distinct labels: if two separate boxes shared one, the set would
        // hold 1 value instead of 2.
        EXPECT_EQ(all.size(), static_cast<size_t>(c.chunks));
        // The set is sorted, so its first entry is the smallest label; 0 is not used on this path,
        // unlike with three views.
        EXPECT_GE(*all.begin(), 1.0f);
    }
}

// A box stock shares one default nail over all its cells.
TEST(ChunkLabelling, BoxStockOnSharedNailsIsOneChunk)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(1.0f);
    qvvGeometry geometry;
    geometry.SetBox(cadcam::qvTPoint3d<float>(0.3f, 0.3f, 0.3f),
                    cadcam::qvTPoint3d<float>(7.7f, 6.7f, 5.7f));
    workpiece.SetGeometry(geometry);
    EXPECT_EQ(qvvChunkOperations::MarkChunksInThreeViews(workpiece), 1);
    for (int view = 0; view < 3; ++view)
    {
        size_t count = 0;
        qvvtest::ForEachBoundary(
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            [&](const float*, const qvvSurfaceElement& element)
            {
                ++count;
                // With one chunk the only valid label is 0, so no lookup of a box is needed; the
                // count below makes sure that boundaries were visited.
                EXPECT_EQ(element.m_data.m_marker, 0.0f);
            });
        EXPECT_GT(count, 0u);
    }
}

TEST(ChunkLabelling, WorkpieceWithoutMaterialHasNoChunks)
{
    // An empty list of boxes leaves no boundaries. Both paths must then return 0, including the
    // one view whose labels start at 1.
    auto threeViews = qvvtest::MakeSolidWorkpiece(Solid(), true, kSize);
    auto oneView = qvvtest::MakeSolidWorkpiece(Solid(), false, kSize);
    const qvvTurningSpindleState state = NoTurning();
    EXPECT_EQ(qvvChunkOperations::MarkChunks(threeViews.get(), &state, 0), 0);
    EXPECT_EQ(qvvChunkOperations::MarkChunks(oneView.get(), &state, 0), 0);
}

// Without the reduction every id handed out counts, and one chunk keeps
// several of them.
TEST(ChunkLabelling, WithoutReductionEveryIdCounts)
{
    // Must be in force before the marking below and stays alive until the end of the test.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nReduceChunks=0\n");
    // A copy, not a reference: the vector returned by SolidCases() is gone after this statement.
    const SolidCase u = SolidCases()[3];
    auto workpiece = qvvtest::MakeSolidWorkpiece(u.solid, true, kSize);
    const int32_t ids = qvvChunkOperations::MarkChunksInThreeViews(*workpiece);
    // The same solid gives exactly 1 with the reduction, so a larger count shows that the raw ids
    // are returned.
    EXPECT_GT(ids, 1);
    std::set<float> markers;
    for (int view = 0; view < 3; ++view)
        qvvtest::ForEachBoundary(
            workpiece->GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            [&](const float*, const qvvSurfaceElement& element)
            { markers.insert(element.m_data.m_marker); });
    // A marker still at -1, the value that resetting leaves, would mean a boundary that got no id.
    // The upper bound holds because the ids run from 0 to ids - 1.
    EXPECT_GE(*markers.begin(), 0.0f);
    EXPECT_LT(*markers.rbegin(), static_cast<float>(ids));
    EXPECT_GT(markers.size(), 1u);
}

// Grids that do not match fail inside the parallel slices; the error
// reaches the caller.
TEST(ChunkLabelling, ErrorInsideTheSlicesReachesTheCaller)
{
    auto workpiece = qvvtest::MakeSolidWorkpiece(SolidCases()[0].solid, true, kSize);
    const qvvListSurfaceView xyz(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ));
    // More slices (its x lines) than rows (its y lines).
    ASSERT_GT(xyz.GetXScaling().m_count, xyz.GetYScaling().m_count);
    // With two threads the error can arise in a worker. An exception must not leave an OpenMP
    // parallel region, so it has to be caught inside and thrown again on the calling thread; one
    // thread checks the same message without a worker.
    for (int threads : {1, 2})
    {
        SCOPED_TRACE(threads);
        const int previous = omp_get_max_threads();
        omp_set_num_threads(threads);
        // -1 means that no id has been handed out yet: the counter holds the highest id, not the
        // number of ids.
        int32_t counter = -1;
        qvvChunkOperations::EquivalenceSet set;
        // The same view stands on both sides of the pair, so the slice index taken from the x
        // lines runs past the y lines of the second argument.
        qvtest::ExpectPlainError([&]()
                                 { qvvChunkOperations::LabelViewPair(xyz, xyz, counter, set); },
                                 "Could not get dexel from dexelfield! Coordinates out of range!");
        omp_set_num_threads(previous);
    }
}

// --- The rotational field: one cross section --------------------------------

struct Rect
{
    float x0, y0, x1, y1;
};

// Field X has lines at x = i and nails along y; field Y lines at y = j and
// nails along x; both from 0 with step 1.
qvvDexelField2d MakeField2d(int32_t countX, int32_t countY, const std::vector<Rect>& rects)
{
    qvvDexelField1d fieldX(qvvtest::MakeScaling(countX, 1.0f, 0.0f), 0.0f, 0.0f, 0.0f);
    qvvDexelField1d fieldY(qvvtest::MakeScaling(countY, 1.0f, 0.0f), 0.0f, 0.0f, 0.0f);
    Solid solid;
    // Each rectangle is extruded to z = -1..1, so the helpers for solids can be used and cut at z
    // = 0.
    for (const Rect& r : rects)
        solid.push_back(SolidBox{{r.x0, r.y0, -1.0f}, {r.x1, r.y1, 1.0f}});
    // u is the axis across the lines and w the axis along the nails: 0 and 1 for field X, 1 and 0
    // for field Y.
    auto fill = [&solid](qvvDexelField1d& field, int u, int w)
    {
        for (int32_t i = 0; i < field.GetCount(); ++i)
        {
            qvvSurfaceElementList& nail = *field.GetNail(i);
            nail.clear();
            for (const auto& interval :
                 qvvtest::SolidIntervals(solid, u, static_cast<float>(i), 2, 0.0f, w))
            {
                nail.push_back(qvvSurfaceElement(interval.first, 0.0f, 0.0f, -1.0f, 0));
                nail.push_back(qvvSurfaceElement(interval.second, 0.0f, 0.0f, 1.0f, 0));
            }
            // Has to follow the last push_back, so that it works on the complete nail.
            nail.UpdateTopHeight();
        }
    };
    fill(fieldX, 0, 1);
    fill(fieldY, 1, 0);
    return qvvDexelField2d(std::move(fieldX), std::move(fieldY));
}

struct RectCase
{
    const char* name;
    std::vector<Rect> rects;
    int32_t chunks;
    std::vector<float> labels;
};

// The walk meets the smallest cell first: the lowest x, then the lowest y.
TEST(ChunkLabelling, RotationalFieldLabelsEveryBoundaryWithItsChunk)
{
    // The order differs from the three views, where the lowest y comes first. In "two rectangles"
    // the second has the higher y but the lower x, 1.5 against 6.5, and so gets 0; an order by y
    // would swap the labels.
    const std::vector<RectCase> cases = {
        {"one rectangle", {{1.5f, 1.5f, 7.5f, 4.5f}}, 1, {0.0f}},
        {"two rectangles", {{6.5f, 1.5f, 9.5f, 3.5f}, {1.5f, 4.5f, 4.5f, 7.5f}}, 2, {1.0f, 0.0f}},
        {"U whose arms the walk meets apart",
         {{1.5f, 1.5f, 9.5f, 3.5f}, {1.5f, 3.5f, 3.5f, 7.5f}, {7.5f, 3.5f, 9.5f, 7.5f}},
         1,
         {0.0f, 0.0f, 0.0f}},
        {"nothing", {}, 0, {}},
    };
    for (const RectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvDexelField2d field = MakeField2d(11, 9, c.rects);
        EXPECT_EQ(qvvChunkOperations::MarkChunksInRotationalField(field), c.chunks);
        // Same extrusion and same order as in MakeField2d; the index of a box must match its entry
        // in c.labels.
        Solid solid;
        for (const Rect& r : c.rects)
            solid.push_back(SolidBox{{r.x0, r.y0, -1.0f}, {r.x1, r.y1, 1.0f}});
        size_t wrong = 0;
        for (int fieldIndex = 0; fieldIndex < 2; ++fieldIndex)
        {
            const qvvDexelField1d& f = fieldIndex == 0 ? field.GetFieldX() : field.GetFieldY();
            for (int32_t i = 0; i < f.GetCount(); ++i)
            {
                for (const qvvSurfaceElement& element : *f.GetNail(i))
                {
                    // Lines sit at whole numbers, so the index is the coordinate across the nails
                    // and m_height the one along them. The two swap places between field X and
                    // field Y.
                    const float p[3] = {fieldIndex == 0 ? static_cast<float>(i) : element.m_height,
                                        fieldIndex == 0 ? element.m_height : static_cast<float>(i),
                                        0.0f};
                    const int box = qvvtest::BoxOfPoint(solid, p, kOnFace);
                    ASSERT_GE(box, 0);
                    if (element.m_data.m_marker != c.labels[static_cast<size_t>(box)])
                        ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// --- Id bookkeeping ---------------------------------------------------------------

TEST(ChunkLabelling, TransformIdForCrossSectionEncodesSlices)
{
    struct Case
    {
        int32_t local, base, slices, slice, expected;
    };
    // The expected id is base + local * slices + slice + 1, for example 10 + 2 * 5 + 3 + 1 = 24.
    // Slice 3 of 5 thus owns 14, 19, 24 and so on, and no two slices share an id. A base of -1
    // makes the first id 0.
    const Case cases[] = {
        {0, -1, 1, 0, 0},
        {2, 10, 5, 3, 24},
        {0, -1, 4, 3, 3},
        {5, -1, 1, 0, 5},
        // Larger than any float marker holds exactly, still exact here.
        {(1 << 22) + 1, 7, 5, 4, 7 + ((1 << 22) + 1) * 5 + 4 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.base) + " " +
                     std::to_string(c.slices) + " " + std::to_string(c.slice));
        EXPECT_EQ(
            qvvChunkOperations::TransformIdForCrossSection(c.local, c.base, c.slices, c.slice),
            c.expected);
    }
    // One violated condition per row: base below -1, slice not below slices, negative local id, no
    // slices, negative slice, and a product too large for int32, as 1073741823 * 3 is above
    // 2147483647. The expected field is not read for these.
    const Case refused[] = {
        {0, -2, 1, 0, 0},
        {0, 0, 3, 3, 0},
        {-1, 0, 3, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 3, -1, 0},
        // Leaves int32.
        {INT32_MAX / 2, 0, 3, 0, 0},
    };
    for (const Case& c : refused)
        qvtest::ExpectPlainError(
            [&c]()
            { qvvChunkOperations::TransformIdForCrossSection(c.local, c.base, c.slices, c.slice); },
            "Invalid input parameters in qvvChunkOperations::TransformIdForCrossSection!");
}

TEST(ChunkLabelling, ReduceIdsNumbersClassesBySmallestId)
{
    struct Case
    {
        const char* name;
        qvvChunkOperations::EquivalenceSet set;
        int32_t highest;
        int32_t chunks;
        std::vector<int32_t> components;
    };
    // The pairs (0,2) and (3,1) give the classes {0,2} and {1,3}; ordered by their smallest ids
    // they become 0 and 1. In the last case the pair (1,5) stretches the ids from 0..2 to 0..5,
    // and six vertices with one joined pair leave 5 chunks.
    const std::vector<Case> cases = {
        {"no ids", {}, -1, 0, {}},
        {"ids without pairs", {}, 2, 3, {0, 1, 2}},
        {"two classes", {{0, 2}, {3, 1}}, 3, 2, {0, 1, 0, 1}},
        {"a chain", {{3, 2}, {2, 1}, {1, 0}}, 3, 1, {0, 0, 0, 0}},
        // A pair beyond the highest id grows the graph, and every vertex
        // gets its component.
        {"pair beyond the highest id", {{1, 5}}, 2, 5, {0, 1, 2, 3, 4, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a stale entry to show that ReduceIds replaces the contents, even when the
        // result is empty.
        qvvChunkOperations::Components components = {42};
        EXPECT_EQ(qvvChunkOperations::ReduceIds(c.set, c.highest, components), c.chunks);
        EXPECT_EQ(components, c.components);
    }
}

TEST(ChunkLabelling, MergeIdOnElemMapsKnownIdsAndReportsOthers)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    const qvvChunkOperations::Components components = {0, 0, 1};
    struct Case
    {
        float marker;
        float expected;
        bool reported;
    };
    // The marker is truncated, not rounded: 1.9 reads as id 1 and maps to 0, where rounding to 2
    // would give 1. Ids outside 0..2 keep their marker and are reported; 3 is the first one past
    // the end, and the last row is the lowest int32.
    const Case cases[] = {
        {2.0f, 1.0f, false},
        {1.9f, 0.0f, false},
        {-1.0f, -1.0f, true},
        {3.0f, 3.0f, true},
        {-2147483648.0f, -2147483648.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.marker);
        // A new capture for each case, so the line count below belongs to this case alone.
        qvvtest::DebugCapture capture;
        qvvSurfaceElement element(1.0f, 0.0f, 0.0f, 1.0f, 0);
        element.m_data.m_marker = c.marker;
        qvvChunkOperations::MergeIdOnElem(components, element);
        EXPECT_EQ(element.m_data.m_marker, c.expected);
        const std::vector<std::string> lines = capture.Lines();
        // Fatal, because lines[0] and lines[1] are read next.
        ASSERT_EQ(lines.size(), c.reported ? 2u : 0u);
        if (c.reported)
        {
            EXPECT_NE(lines[0].find("Out of range id in qvvChunkOperations::MergeIdOnElem!"),
                      std::string::npos);
            EXPECT_NE(lines[1].find("oldId="), std::string::npos);
        }
    }
}

// Slice-encoded ids beyond 2^24 (where floats skip integers) stay exact in
// the store: three separate rectangles keep three classes.
TEST(ChunkLabelling, SliceEncodedIdsBeyondFloatPrecisionStayApart)
{
    qvvDexelField2d field = MakeField2d(
        12, 9, {{1.5f, 1.5f, 3.5f, 3.5f}, {5.5f, 1.5f, 7.5f, 3.5f}, {9.5f, 1.5f, 10.5f, 3.5f}});
    // Sets the markers to -1, which the check inside ForEach relies on to show that labelling
    // wrote to the store only.
    qvvChunkOperations::ResetChunkIds(field.GetFieldX().GetNails());
    qvvChunkOperations::ResetChunkIds(field.GetFieldY().GetNails());
    // From 2^25 on, neighbouring floats are 4 apart, while with two slices the ids of neighbouring
    // local numbers are only 2 apart: 33554434, 33554436 and so on. Kept in a float, some of them
    // would fall together.
    const int32_t base = 1 << 25;
    const int32_t slices = 2;
    const int32_t slice = 1;
    int32_t counter = -1;
    qvvChunkOperations::EquivalenceSet set;
    qvvChunkOperations::IdStore store;
    // Here slice comes before slices and base, whereas TransformIdForCrossSection takes base,
    // slices, slice; swapped integers would still compile.
    qvvChunkOperations::LabelCrossSection(field.GetFieldX(), field.GetFieldY(), counter, set, slice,
                                          slices, base, store);
    // Three separate rectangles need at least three local ids, so the highest is 2 or more.
    ASSERT_GE(counter, 2);

    // Union of the equivalences, over local ids.
    std::vector<int32_t> parent(static_cast<size_t>(counter) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    // Follows the parents up to a root, an id that is its own parent. Two ids are in one class
    // exactly when their roots are equal.
    auto find = [&parent](int32_t x)
    {
        while (parent[static_cast<size_t>(x)] != x)
            x = parent[static_cast<size_t>(x)];
        return x;
    };
    // Inverse of TransformIdForCrossSection: 33554436 - 33554432 - 1 - 1 = 2, divided by 2 slices,
    // is local id 1. A remainder would mean an id that belongs to another slice.
    auto local = [&](int32_t id)
    {
        EXPECT_EQ((id - base - slice - 1) % slices, 0) << id;
        return (id - base - slice - 1) / slices;
    };
    // The set holds encoded ids, so both sides are decoded first; root is linked to root so that
    // whole classes merge.
    for (const auto& pair : set)
        parent[static_cast<size_t>(find(local(pair.first)))] = find(local(pair.second));

    std::map<int32_t, std::set<int32_t>> classesOfRect;
    store.ForEach(
        [&](qvvSurfaceElement& element, int32_t id)
        {
            // The markers were not touched.
            EXPECT_EQ(element.m_data.m_marker, -1.0f);
            // The store hands back the elements of the nails themselves, so the address tells
            // which field an element belongs to.
            const bool inX = std::any_of(
                field.GetFieldX().GetNails().begin(), field.GetFieldX().GetNails().end(),
                [&element](const qvvSurfaceElementList* nail)
                { return &element >= nail->data() && &element < nail->data() + nail->size(); });
            // Nails of field Y run along x, so the height is the x position. For field X the
            // height is a y value and x has to come from the line index below.
            const float x = inX ? -1.0f : element.m_height;
            int rect = -1;
            if (inX)
            {
                for (int32_t i = 0; i < field.GetFieldX().GetCount(); ++i)
                {
                    const qvvSurfaceElementList* nail = field.GetFieldX().GetNail(i);
                    if (&element >= nail->data() && &element < nail->data() + nail->size())
                        rect = i < 5 ? 0 : i < 9 ? 1 : 2;
                }
            }
            else
                rect = x < 5.0f ? 0 : x < 9.0f ? 1 : 2;
            classesOfRect[rect].insert(find(local(id)));
        });
    ASSERT_EQ(classesOfRect.size(), 3u);
    std::set<int32_t> all;
    for (const auto& entry : classesOfRect)
    {
        // One root per rectangle shows that its boundaries were joined; three different roots in
        // the set below show that no two rectangles were.
        EXPECT_EQ(entry.second.size(), 1u) << "rectangle " << entry.first;
        all.insert(*entry.second.begin());
    }
    EXPECT_EQ(all.size(), 3u);
}

} // namespace

namespace
{

// With the spindle turning, the rotational field of the turning axis is
// labelled; a slice cut out of the turned stock leaves two discs.
TEST(ChunkLabelling, TurningWorkpieceLabelsItsRotationalField)
{
    for (bool cut : {false, true})
    {
        SCOPED_TRACE(cut ? "two discs" : "cylinder");
        auto workpiece = qvvtest::MakeTurnedStock(4.0f, -5.0f, 10.0f, 0.5f);
        if (cut)
            qvvtest::CutSliceAlongX(*workpiece, -1.2f, 1.2f);
        qvvTurningSpindleState state;
        state.m_mode = 1;
        EXPECT_EQ(qvvChunkOperations::MarkChunks(workpiece.get(), &state, 0), cut ? 2 : 1);
        // Fetched after the marking, so the loops below read the labels that MarkChunks left in
        // the field.
        const qvvDexelField2d& field =
            workpiece->GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(0, true);
        // Field X: lines along the axis; field Y: nails along the axis.
        size_t count = 0;
        for (int32_t i = 0; i < field.GetFieldX().GetCount(); ++i)
        {
            const float x = static_cast<float>(i) * field.GetFieldX().GetScaling().m_step +
                            field.GetFieldX().GetScaling().m_origin;
            for (const qvvSurfaceElement& element : *field.GetFieldX().GetNail(i))
            {
                ++count;
                // The cut clears -1.2..1.2, so the sign of x tells the disc: the one at negative x
                // is met first and gets 0, the other gets 1. The uncut cylinder has 0 throughout.
                EXPECT_EQ(element.m_data.m_marker, x < 0.0f || !cut ? 0.0f : 1.0f) << x;
            }
        }
        for (int32_t j = 0; j < field.GetFieldY().GetCount(); ++j)
        {
            for (const qvvSurfaceElement& element : *field.GetFieldY().GetNail(j))
            {
                // Heights along a nail count from the offset of the field, so it is added to get
                // the same x as the one computed from step and origin above.
                const float x = element.m_height + field.GetFieldY().GetOffset();
                ++count;
                EXPECT_EQ(element.m_data.m_marker, x < 0.0f || !cut ? 0.0f : 1.0f) << x;
            }
        }
        EXPECT_GT(count, 0u);
    }
}

} // namespace

} // namespace test_chunk_labelling
