/*
 * Checks the removal of connected chunks of stock, chosen by picked points or by chunk id, with a
 * flag that either deletes the chosen chunks or keeps only those. The tests build stock with a
 * known gap, record its boundaries or heights, run one operation of qvvChunkOperations and compare
 * what is left with the record. Removal by id reads the id that m_marker already holds, so those
 * tests label the chunks or write the markers first. The same deletion is also sent through an
 * archive as a replay event and applied to a second workpiece. With the spindle turning, the
 * deletion must show in the rotational field and not in the views.
 */
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test_chunk_deletion
{

using namespace Verifier;
using qvvtest::Solid;
using P3 = cadcam::qvTPoint3d<float>;

namespace
{

// Must enclose kSolid, whose largest coordinates are 10.5, 8.5 and 6.5.
const float kSize[3] = {12.0f, 10.0f, 9.0f};
constexpr float kOnFace = 1e-3f;

// Box 0 and box 1 stand apart; box 2 touches box 1, so they are one chunk.
const Solid kSolid = {{{1.5f, 1.5f, 1.5f}, {4.5f, 8.5f, 4.5f}},
                      {{6.5f, 1.5f, 1.5f}, {10.5f, 4.5f, 6.5f}},
                      {{6.5f, 4.5f, 1.5f}, {8.5f, 8.5f, 3.5f}}};
// Points on box 0 and on box 2.
const P3 kOnBox0(3.0f, 5.0f, 4.5f);
const P3 kOnBox2(7.5f, 6.5f, 3.5f);
// Outside kSize on every axis by far more than kRadius, so this pick touches no chunk.
const P3 kFarAway(30.0f, 30.0f, 30.0f);
constexpr float kRadius = 0.5f;

// Boundaries per box over all views.
std::map<int, size_t> CountBoundaries(qvvExtFieldWorkpiece& workpiece)
{
    // A key exists only once a boundary was counted for it. A box that lost all its material is
    // therefore missing rather than zero, and the tests rely on this when they use empty(),
    // count() and whole-map comparison.
    std::map<int, size_t> counts;
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
        qvvtest::ForEachBoundary(
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            [&](const float p[3], const qvvSurfaceElement&)
            { ++counts[qvvtest::BoxOfPoint(kSolid, p, kOnFace)]; });
    return counts;
}

// One call of DeleteOrKeepChunk and its expected result per box. Boxes 1 and 2 form one chunk, so
// their kept flags must be equal in every case.
struct PickCase
{
    const char* name;
    // Several picks may hit one chunk; it must still be handled once, with the same result as a
    // single pick.
    std::vector<P3> picks;
    bool keep;
    // Which boxes keep their material.
    bool kept[3];
};

TEST(ChunkDeletion, DeleteOrKeepChunkByPicks)
{
    const std::vector<PickCase> cases = {
        {"touching box 0", {kOnBox0}, false, {false, true, true}},
        {"touching box 2 takes its chunk", {kOnBox2}, false, {true, false, false}},
        {"two picks on one chunk", {kOnBox0, P3(2.0f, 2.0f, 1.5f)}, false, {false, true, true}},
        {"touching both chunks", {kOnBox0, kOnBox2}, false, {false, false, false}},
        {"touching nothing", {kFarAway}, false, {true, true, true}},
        {"keeping box 0", {kOnBox0}, true, {true, false, false}},
        {"keeping what touches nothing", {kFarAway}, true, {false, false, false}},
        // No id is in the set, so every boundary goes.
        {"keeping without picks", {}, true, {false, false, false}},
    };
    // Each case runs on a workpiece with three views and on one with a single view, and the
    // expected boxes are the same for both.
    for (const PickCase& c : cases)
        for (bool threeViews : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (threeViews ? "" : ", one view"));
            auto workpiece = qvvtest::MakeSolidWorkpiece(kSolid, threeViews, kSize);
            const std::map<int, size_t> before = CountBoundaries(*workpiece);
            // Every boundary must belong to a known box before the cut; otherwise the per-box
            // comparison below would miss some of them.
            ASSERT_EQ(before.count(-1), 0u);
            const qvvTurningSpindleState state;
            qvvChunkOperations::DeleteOrKeepChunk(workpiece.get(), &state, 0, c.picks, kRadius,
                                                  c.keep);
            // Not const, because after[box] inserts a zero for a box that has disappeared. That
            // zero is what a removed box is compared with.
            std::map<int, size_t> after = CountBoundaries(*workpiece);
            for (int box = 0; box < 3; ++box)
                EXPECT_EQ(after[box], c.kept[box] ? before.at(box) : 0u) << "box " << box;
            // Every render block is drawn again.
            for (const qvvOpenGLRenderSubVolume& block : *workpiece->GetRenderSubVolumes())
            {
                // Checked in every case, so the blocks are flagged even when the pick touches
                // nothing and no boundary is removed.
                EXPECT_EQ(block.m_changed, 1);
                EXPECT_EQ(block.m_untouched, 0);
            }
        }
}

// A height field clears the nodes of the deleted chunks to height 0.
TEST(ChunkDeletion, HeightFieldClearsTheNodesOfDeletedChunks)
{
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "keep" : "delete");
        qvvFieldWorkpiece workpiece;
        qvvGeometry geometry;
        geometry.SetBox(P3(0.0f, 0.0f, 0.0f), P3(10.0f, 8.0f, 5.0f));
        workpiece.SetPrecision(1.0f);
        workpiece.SetGeometry(geometry);
        qvvHeightFieldGrid& grid = workpiece.GetGrid();
        const qvVeskanVerifier::FieldCoordinateScaling& sx = grid.GetScalingX();
        // A trench across x = 5 splits the stock.
        auto column = [&sx](int32_t x) { return static_cast<float>(x) * sx.m_step + sx.m_origin; };
        // Nodes closer than 1 to x = 5 drop to height 0, which leaves one part of the stock on
        // each side with no connection between them.
        for (int32_t y = 0; y < grid.GetScalingY().m_count; ++y)
            for (int32_t x = 0; x < sx.m_count; ++x)
                if (std::fabs(column(x) - 5.0f) < 1.0f)
                    grid.GetElement(x, y).m_height = 0.0f;
        // A copy, taken after the trench is cut. The trench nodes are already 0 in it, so they are
        // not mistaken for nodes that the deletion cleared.
        const qvvNailVector before = grid.GetElements();

        const qvvTurningSpindleState state;
        qvvChunkOperations::DeleteOrKeepChunk(&workpiece, &state, 0, {P3(2.0f, 4.0f, 5.0f)},
                                              kRadius, keep);
        size_t cleared = 0;
        for (int32_t y = 0; y < grid.GetScalingY().m_count; ++y)
            for (int32_t x = 0; x < sx.m_count; ++x)
            {
                const qvvSurfaceElement& node = grid.GetElement(x, y);
                // The nodes are stored row by row: x runs fastest and a row holds sx.m_count
                // nodes.
                const float was =
                    before[static_cast<size_t>(x) + static_cast<size_t>(y) * sx.m_count].m_height;
                // The pick at x = 2 lies left of the trench, so the left part is the picked chunk.
                const bool picked = column(x) < 5.0f;
                // Deleting removes the picked side, keeping removes the other one. For a node at x
                // = 8, picked is false: it stays when keep is false and goes when keep is true.
                const bool removed = was > 0.0f && (picked != keep);
                if (removed)
                {
                    ++cleared;
                    EXPECT_EQ(node.m_height, 0.0f);
                    EXPECT_EQ(node.m_data.m_marker, -1.0f);
                }
                else if (was > 0.0f)
                {
                    EXPECT_EQ(node.m_height, was);
                }
            }
        // Without this the test would also pass if no node had qualified for removal and the
        // checks above had never run.
        EXPECT_GT(cleared, 0u);
    }
}

// Deleting the touched chunks without picks changes nothing and labels
// nothing.
TEST(ChunkDeletion, NoPicksToDeleteLeavesMarkersAlone)
{
    auto workpiece = qvvtest::MakeSolidWorkpiece(kSolid, true, kSize);
    // The value 7 lands in m_marker and is no chunk id of this solid, which has only the ids 0 and
    // 1. Any labelling would overwrite it and show up in the last check.
    workpiece->SetAllNailValues(7.0f);
    const std::map<int, size_t> before = CountBoundaries(*workpiece);
    const qvvTurningSpindleState state;
    qvvChunkOperations::DeleteOrKeepChunk(workpiece.get(), &state, 0, {}, kRadius, false);
    EXPECT_EQ(CountBoundaries(*workpiece), before);
    qvvtest::ForEachBoundary(workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ), 0,
                             [](const float*, const qvvSurfaceElement& element)
                             { EXPECT_EQ(element.m_data.m_marker, 7.0f); });
}

// Deletion by id does not label: it removes what carries the id now.
TEST(ChunkDeletion, DeleteOrKeepByIdInViewsAndFields)
{
    auto workpiece = qvvtest::MakeSolidWorkpiece(kSolid, true, kSize);
    // Writes the ids the calls below depend on: box 0 gets 0, boxes 1 and 2 share 1.
    ASSERT_EQ(qvvChunkOperations::MarkChunksInThreeViews(*workpiece), 2);
    const std::map<int, size_t> before = CountBoundaries(*workpiece);

    qvvChunkOperations::DeleteOrKeepInThreeViews(*workpiece, {5}, false);
    EXPECT_EQ(CountBoundaries(*workpiece), before) << "an id that no boundary carries";

    // Naming an id twice has the same effect as naming it once.
    qvvChunkOperations::DeleteOrKeepInThreeViews(*workpiece, {1, 1}, false);
    std::map<int, size_t> after = CountBoundaries(*workpiece);
    EXPECT_EQ(after[0], before.at(0));
    EXPECT_EQ(after[1], 0u);
    EXPECT_EQ(after[2], 0u);

    // Chunk 1 is already gone, so keeping only chunk 1 removes box 0 as well and nothing remains.
    qvvChunkOperations::DeleteOrKeepInThreeViews(*workpiece, {1}, true);
    EXPECT_TRUE(CountBoundaries(*workpiece).empty());

    // A 2d field: both of its fields.
    qvvDexelField1d fieldX(qvvtest::MakeScaling(3, 1.0f, 0.0f), 0.0f, 0.0f, 4.0f);
    // The two fields differ in node count and nail length, so handling only one of them, or mixing
    // them up, would be noticed.
    qvvDexelField1d fieldY(qvvtest::MakeScaling(5, 1.0f, 0.0f), 0.0f, 0.0f, 2.0f);
    qvvDexelField2d field(std::move(fieldX), std::move(fieldY));
    for (qvvDexelField1d* f : {&field.GetFieldX(), &field.GetFieldY()})
        for (qvvSurfaceElementList* nail : f->GetNails())
        {
            // Each nail starts with one entry and one exit. The exit gets marker 1.5, which must
            // count as id 1: the fraction is dropped, not rounded to 2.
            ASSERT_EQ(nail->size(), 2u);
            (*nail)[0].m_data.m_marker = 0.0f;
            (*nail)[1].m_data.m_marker = 1.5f;
        }
    qvvChunkOperations::DeleteOrKeepInField2d(field, {1}, false);
    for (const qvvDexelField1d* f : {&field.GetFieldX(), &field.GetFieldY()})
        for (const qvvSurfaceElementList* nail : f->GetNails())
        {
            ASSERT_EQ(nail->size(), 1u);
            EXPECT_EQ((*nail)[0].m_data.m_marker, 0.0f);
            // The upper boundary was removed, so the stored top height has to follow down to the
            // remaining one.
            EXPECT_EQ(nail->GetTopHeight(), (*nail)[0].m_height);
        }
}

// Removal looks at each element by itself. It does not keep entries and exits paired: deleting 2
// and 3 leaves five of the eight elements.
TEST(ChunkDeletion, RemoveChunkElementsKeepsTheOrderOfTheRest)
{
    qvvSurfaceElementList nail;
    // The marker 0.7 at index 4 belongs to chunk 0, as only the whole part counts, so "delete 0"
    // also takes height 4. The marker -1 at index 6 means unlabelled and is matched only by the id
    // -1.
    const float markers[] = {0.0f, 0.0f, 2.0f, 2.0f, 0.7f, 0.0f, -1.0f, 3.0f};
    for (int k = 0; k < 8; ++k)
    {
        // The height equals the index, so the surviving heights tell which elements stayed and in
        // what order.
        nail.push_back(qvvSurfaceElement(static_cast<float>(k), 0.0f, 0.0f, 1.0f, 0));
        nail.back().m_data.m_marker = markers[k];
    }
    struct Case
    {
        const char* name;
        std::set<int32_t> ids;
        bool keep;
        std::vector<float> heights;
    };
    const std::vector<Case> cases = {
        {"delete 0", {0}, false, {2, 3, 6, 7}},
        {"keep 0", {0}, true, {0, 1, 4, 5}},
        {"delete 2 and 3", {2, 3}, false, {0, 1, 4, 5, 6}},
        {"delete the unlabelled", {-1}, false, {0, 1, 2, 3, 4, 5, 7}},
        {"keep nothing", {}, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removal changes the list in place, so every case needs its own copy of the full nail.
        qvvSurfaceElementList copy = nail;
        qvvChunkOperations::RemoveChunkElements({&copy}, c.ids, c.keep);
        std::vector<float> heights;
        for (const qvvSurfaceElement& element : copy)
            heights.push_back(element.m_height);
        EXPECT_EQ(heights, c.heights);
    }
}

// --- The replay event -----------------------------------------------------------

typedef qvvToolMoveSimulationList::Event Event;
typedef qvvToolMoveSimulationList::DeleteOrKeepChunksEvent ChunksEvent;

// Saves an event through a base pointer and loads it back with the matching archive type. The
// caller gets the new object and, in bytes, the raw archive text for inspection.
template <class TOut, class TIn>
std::unique_ptr<Event> RoundTrip(const Event* event, std::string& bytes)
{
    std::stringstream stream;
    {
        // The inner block destroys the output archive before the stream is read, since an archive
        // may finish its output only in its destructor.
        TOut archive(stream);
        archive << event;
    }
    bytes = stream.str();
    Event* loaded = nullptr;
    {
        TIn archive(stream);
        archive >> loaded;
    }
    // Boost allocates the object when it loads through a pointer and leaves its ownership to the
    // caller, so it is wrapped here.
    return std::unique_ptr<Event>(loaded);
}

TEST(ChunkDeletion, EventRoundTripsThroughItsArchives)
{
    qvvTurningSpindleState state;
    state.m_mode = 0x01020302;
    const std::vector<P3> points = {P3(1.0f, 2.0f, 3.0f), P3(-4.5f, 0.25f, 1e-3f)};
    for (bool applied : {false, true})
    {
        ChunksEvent event(state, qvVeskanVerifier::TRA_Y, points, 0.75f, true);
        event.SetApplied(applied);
        for (int text = 0; text < 2; ++text)
        {
            SCOPED_TRACE(std::string(text ? "text" : "binary") + (applied ? " applied" : ""));
            std::string bytes;
            std::unique_ptr<Event> loaded =
                text ? RoundTrip<boost::archive::text_oarchive, boost::archive::text_iarchive>(
                           &event, bytes)
                     : RoundTrip<boost::archive::binary_oarchive, boost::archive::binary_iarchive>(
                           &event, bytes);
            // Saved through the base: the export key names the class.
            EXPECT_NE(bytes.find("qvvToolMoveSimulationList::DeleteOrKeepChunksEvent"),
                      std::string::npos);
            // The cast succeeds only if loading recreated the derived class and not just some
            // Event.
            const ChunksEvent* back = dynamic_cast<const ChunksEvent*>(loaded.get());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->IsApplied(), applied);
            EXPECT_EQ(back->GetSpindleState().m_mode, state.m_mode);
            EXPECT_EQ(back->GetAxis(), qvVeskanVerifier::TRA_Y);
            ASSERT_EQ(back->GetPoints().size(), points.size());
            for (size_t k = 0; k < points.size(); ++k)
            {
                // Compared exactly, for the text archive too: it has to write enough digits for
                // 1e-3f to come back as the same float.
                EXPECT_EQ(back->GetPoints()[k].x, points[k].x);
                EXPECT_EQ(back->GetPoints()[k].y, points[k].y);
                EXPECT_EQ(back->GetPoints()[k].z, points[k].z);
            }
            EXPECT_EQ(back->GetDistance(), 0.75f);
            EXPECT_TRUE(back->GetKeep());
        }
    }
}

// A loaded event repeats the deletion on the workpiece being simulated.
TEST(ChunkDeletion, ReplayedEventDeletesTheSameChunks)
{
    // Two equal workpieces: one gets the deletion directly and serves as the reference, the other
    // gets it only through the loaded event.
    auto direct = qvvtest::MakeSolidWorkpiece(kSolid, true, kSize);
    auto replayed = qvvtest::MakeSolidWorkpiece(kSolid, true, kSize);
    const qvvTurningSpindleState state;
    qvvChunkOperations::DeleteOrKeepChunk(direct.get(), &state, 0, {kOnBox2}, kRadius, false);

    ChunksEvent event(state, qvVeskanVerifier::TRA_X, {kOnBox2}, kRadius, false);
    std::string bytes;
    std::unique_ptr<Event> loaded =
        RoundTrip<boost::archive::binary_oarchive, boost::archive::binary_iarchive>(&event, bytes);
    // The event stores picks and settings but no workpiece; the target is supplied here at replay
    // time.
    qvvToolMoveSimulationList::ReplayContext context;
    context.m_workpiece = replayed.get();
    loaded->Apply(context);

    const std::map<int, size_t> counts = CountBoundaries(*replayed);
    EXPECT_EQ(counts, CountBoundaries(*direct));
    // The pick was on box 2, so the loss of box 1 shows that the replay removes the whole chunk
    // and not just the touched box.
    EXPECT_EQ(counts.count(1), 0u);
    EXPECT_GT(counts.at(0), 0u);
}

} // namespace

namespace
{

// Elements of the rotational field on either side of x = 0.
std::pair<size_t, size_t> CountFieldSides(const qvvDexelField2d& field)
{
    std::pair<size_t, size_t> sides(0, 0);
    for (int32_t i = 0; i < field.GetFieldX().GetCount(); ++i)
    {
        // A nail of field X stands at one fixed x, so all its elements fall on the same side. An x
        // of exactly 0 counts as the second side.
        const float x = static_cast<float>(i) * field.GetFieldX().GetScaling().m_step +
                        field.GetFieldX().GetScaling().m_origin;
        (x < 0.0f ? sides.first : sides.second) += field.GetFieldX().GetNail(i)->size();
    }
    for (int32_t j = 0; j < field.GetFieldY().GetCount(); ++j)
        for (const qvvSurfaceElement& element : *field.GetFieldY().GetNail(j))
            ++(element.m_height + field.GetFieldY().GetOffset() < 0.0f ? sides.first
                                                                       : sides.second);
    return sides;
}

// Counts without assigning boxes, because the turned stock is not built from kSolid.
size_t CountViewBoundaries(qvvExtFieldWorkpiece& workpiece)
{
    size_t count = 0;
    for (int view = 0; view < 3; ++view)
        qvvtest::ForEachBoundary(
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            [&count](const float*, const qvvSurfaceElement&) { ++count; });
    return count;
}

// With the spindle turning only the rotational field loses the chunks; the
// views keep them until the field is rebuilt from them.
TEST(ChunkDeletion, TurningWorkpieceDeletesInItsRotationalField)
{
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "keep" : "delete");
        auto workpiece = qvvtest::MakeTurnedStock(4.0f, -5.0f, 10.0f, 0.5f);
        // Removes the material between x = -1.2 and 1.2, which splits the stock into two chunks on
        // either side of x = 0.
        qvvtest::CutSliceAlongX(*workpiece, -1.2f, 1.2f);
        qvvTurningSpindleState state;
        // A nonzero mode makes this the turning case; the other tests leave the state at its
        // default.
        state.m_mode = 1;
        qvvUpdatedRenderable_RotationalFieldInstance& instance =
            workpiece->GetRotationalFieldInstance();
        const std::pair<size_t, size_t> before =
            CountFieldSides(instance.GetUpdatedRotationalFieldInstance(0, true));
        // Both sides must hold material at first, or an expected count of 0 would prove nothing.
        ASSERT_GT(before.first, 0u);
        ASSERT_GT(before.second, 0u);
        const size_t viewsBefore = CountViewBoundaries(*workpiece);

        // The pick at x = 3 lies on the positive side. Deleting therefore empties the second count
        // and keeping empties the first.
        qvvChunkOperations::DeleteOrKeepChunk(workpiece.get(), &state, 0, {P3(3.0f, 0.0f, 4.0f)},
                                              kRadius, keep);
        // Must be checked before the field is fetched again. A dirty field would be rebuilt from
        // the views, which still hold the deleted chunk, and the chunk would come back.
        EXPECT_FALSE(instance.IsDirty());
        const std::pair<size_t, size_t> after =
            CountFieldSides(instance.GetUpdatedRotationalFieldInstance(0, true));
        EXPECT_EQ(after.first, keep ? 0u : before.first);
        EXPECT_EQ(after.second, keep ? before.second : 0u);
        EXPECT_EQ(CountViewBoundaries(*workpiece), viewsBefore);
    }
}

} // namespace

} // namespace test_chunk_deletion
