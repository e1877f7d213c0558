/*
 * Exercises the keyed maps that hold intersectors, the cache of the last cutting plane, the
 * splitting of traces at an accumulated length, and the structures that bundle the maps per
 * surface and interleaving. Small fake intersectors append a line to one shared event log whenever
 * they are built, flushed, reset or deleted. The tests put them into the real containers, trigger
 * a flush, clear or destruction, and compare the log with the exact sequence expected. Because the
 * log is static and outlives a test, it has to be cleared right before the step whose events are
 * compared.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvIntersectorMaps.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvSolidPositionCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_si_maps
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

// What the stored objects did, in order.
std::vector<std::string>& Events()
{
    // Function-local, so it is built on first use and shared by the fakes and tests; entries left
    // by one test are still there in the next.
    static std::vector<std::string> events;
    return events;
}

// A stand-in for the turning buffers and polygon intersectors: a negative
// value refuses construction, an odd one reports a change when flushed.
struct Buffer
{
    // The maps are templates over the stored class: they build it from its nested Parameters and
    // call HasParameters, Flush and Reset on it, so these names must stay as they are.
    struct Parameters
    {
        int value;
    };
    explicit Buffer(const Parameters& parameters) : m_value(parameters.value)
    {
        // Throws before the log entry is written. An object whose constructor throws gets no
        // destructor call either, so a refused Buffer leaves neither a "new" nor a "delete" event.
        if (m_value < 0)
            throw misc::qvException(0, "refused", nullptr);
        Events().push_back("new " + std::to_string(m_value));
    }
    ~Buffer() { Events().push_back("delete " + std::to_string(m_value)); }
    bool HasParameters(const Parameters& parameters) const { return parameters.value == m_value; }
    bool Flush()
    {
        Events().push_back("flush " + std::to_string(m_value));
        // Value 5 reports a change, 2 does not; tests choose odd or even values to steer the
        // combined flush result.
        return m_value % 2 != 0;
    }
    void Reset() { Events().push_back("reset " + std::to_string(m_value)); }

    int m_value;
};

// A solid intersector that logs its flush and deletion.
class LoggingIntersector : public qvvSolidIntersectorInterface
{
public:
    explicit LoggingIntersector(int id)
        : qvvSolidIntersectorInterface(qvvSolidIntersectorStaticOptions()), m_id(id)
    {
    }
    ~LoggingIntersector() override { Events().push_back("delete solid " + std::to_string(m_id)); }
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        // Hands the caller's result back untouched; the tests here look only at flushing and
        // deletion.
        return result;
    }
    qvvSolidIntersectorFlushResult Flush() override
    {
        Events().push_back("flush solid " + std::to_string(m_id));
        qvvSolidIntersectorFlushResult result;
        // Only id 2 reports a change, so a test can place the changed intersector ahead of
        // unchanged ones.
        result.m_changed = m_id == 2;
        return result;
    }

private:
    int m_id;
};

} // namespace

TEST(SiKeyedMaps, ObjectsAreRebuiltForOtherParametersAndFlushedBeforeEveryDeletion)
{
    Events().clear();
    {
        // The inner scope destroys the map before the last check, which reads what the destructor
        // logged.
        qvvTurningIntersectorMap map;
        Buffer* five = map.GetTurningIntersector<Buffer>(5, {5});
        Buffer* two = map.GetTurningIntersector<Buffer>(2, {2});
        // Same key and same parameters give back the same object, with no rebuild.
        EXPECT_EQ(five, map.GetTurningIntersector<Buffer>(5, {5}));
        EXPECT_EQ(2u, map.GetSize());
        (void)two;

        // Key order, ORed: 2 reports nothing, 5 a change.
        Events().clear();
        EXPECT_TRUE(map.FlushAll());
        EXPECT_EQ((std::vector<std::string>{"flush 2", "flush 5"}), Events());
        Events().clear();
        map.ResetAll();
        EXPECT_EQ((std::vector<std::string>{"reset 2", "reset 5"}), Events());

        // Other parameters: the old one is written out, deleted, replaced.
        Events().clear();
        map.GetTurningIntersector<Buffer>(5, {7});
        EXPECT_EQ((std::vector<std::string>{"flush 5", "delete 5", "new 7"}), Events());
        // Key 5 now holds value 7, so the count stays at two entries, under keys 2 and 5.
        EXPECT_EQ(2u, map.GetSize());

        // A refused construction leaves no entry and passes the error on.
        try
        {
            // Key 9 is unused so far, so an entry left behind by the refusal would raise the count
            // from 2 to 3.
            map.GetTurningIntersector<Buffer>(9, {-1});
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ("refused", e.GetErrorMessage());
        }
        EXPECT_FALSE(map.GetSize() == 3u);

        Events().clear();
        map.Clear();
        // Each entry is flushed immediately before its own deletion, rather than all flushes
        // first. The order follows the keys: 2, then 5, which holds value 7.
        EXPECT_EQ((std::vector<std::string>{"flush 2", "delete 2", "flush 7", "delete 7"}),
                  Events());
        EXPECT_EQ(0u, map.GetSize());
        // With nothing stored there is nothing to report, so the result is false.
        EXPECT_FALSE(map.FlushAll());
        // A cleared map can be filled again; this entry is left for the destructor.
        map.GetTurningIntersector<Buffer>(4, {4});
        Events().clear();
    }
    // The destructor writes out what is left.
    EXPECT_EQ((std::vector<std::string>{"flush 4", "delete 4"}), Events());
}

TEST(SiKeyedMaps, PolygonMapFlushesInKeyOrderAndKeepsItsSurface)
{
    // Declared before the map, which keeps a pointer to it, so the surface is destroyed after the
    // map.
    qvvListSurface surface(2);
    qvvPolygonIntersectorMap map(&surface);
    EXPECT_EQ(&surface, map.GetContext());
    EXPECT_FALSE(map.Flush());
    // Keys and values run in opposite order: key 3 holds 4 and key 1 holds 6. The log "flush 6",
    // "flush 4" therefore proves ordering by key, not by insertion or value.
    map.GetPolygonIntersector<Buffer>(3, {4});
    map.GetPolygonIntersector<Buffer>(1, {6});
    Events().clear();
    EXPECT_FALSE(map.Flush());
    EXPECT_EQ((std::vector<std::string>{"flush 6", "flush 4"}), Events());
    // Replaces the 6 under key 1 with an odd value, which turns the combined flush result to true.
    map.GetPolygonIntersector<Buffer>(1, {3});
    EXPECT_TRUE(map.Flush());
    Events().clear();
    map.Clear();
    EXPECT_EQ((std::vector<std::string>{"flush 3", "delete 3", "flush 4", "delete 4"}), Events());
}

TEST(SiPositionCache, PendingWorkIsCarriedOnlyWithinOnePlaneAcrossOneAxis)
{
    const P3 up(0, 0, 1);
    const P3 down(0, 0, -1);
    // The root of one half, about 0.7071, gives (s, 0, s) a length of 1.
    const float s = std::sqrt(0.5f);
    const P3 tilted(s, 0, s);
    // One move checked against the remembered plane. The reversed axis at z = -10 still gives a
    // height of -10 * -1 = 10, so only the direction differs there. The tilted move from (0, 0,
    // 10) to (0, 5, 10) stays in its own plane, as y does not count along (s, 0, s), yet that
    // plane is not the remembered one.
    struct Case
    {
        const char* name;
        qvvRevolvedLinearToolTrace move;
        // Expected for the question before remembering, for the stale flag afterwards, and for a
        // later move in the old plane. In the tolerance case 10.0000005f is stored as about
        // 10.00000095, which is still less than 1e-6 away from 10.
        bool changed;
    };
    // The cache holds the plane z = 10 across (0, 0, 1).
    const std::vector<Case> cases = {
        {"in the plane", qvvRevolvedLinearToolTrace(P3(0, 0, 10), up, P3(5, 3, 10), up), false},
        {"within the tolerance",
         qvvRevolvedLinearToolTrace(P3(0, 0, 10), up, P3(5, 3, 10.0000005f), up), false},
        {"ending at 10.001", qvvRevolvedLinearToolTrace(P3(0, 0, 10), up, P3(5, 3, 10.001f), up),
         true},
        {"in the plane z = 10.001",
         qvvRevolvedLinearToolTrace(P3(0, 0, 10.001f), up, P3(5, 3, 10.001f), up), true},
        {"the axis reversed", qvvRevolvedLinearToolTrace(P3(0, 0, -10), down, P3(5, 3, -10), down),
         true},
        {"the axis tilted", qvvRevolvedLinearToolTrace(P3(0, 0, 10), tilted, P3(0, 5, 10), tilted),
         true},
        {"the axis turning", qvvRevolvedLinearToolTrace(P3(0, 0, 10), up, P3(0, 0, 10), tilted),
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSolidPositionCache cache;
        // An empty cache has no plane to compare with, so a move within a single plane is no
        // change.
        EXPECT_FALSE(
            cache.HasChanged(qvvRevolvedLinearToolTrace(P3(1, 1, 10), up, P3(2, 2, 10), up)));
        cache.Remember(qvvRevolvedLinearToolTrace(P3(1, 1, 10), up, P3(2, 2, 10), up));
        ASSERT_TRUE(cache.IsValid());
        EXPECT_FLOAT_EQ(10.0f, cache.GetHeight());
        // Has to be asked before the move is remembered, since remembering alters the state that
        // the answer depends on.
        EXPECT_EQ(c.changed, cache.HasChanged(c.move));
        // Remembering a move that leaves the plane makes the cache stale
        // until it is reset.
        cache.Remember(c.move);
        EXPECT_EQ(c.changed, cache.IsStale());
        // While stale, the cache reports a change even for the move it first accepted.
        EXPECT_EQ(c.changed,
                  cache.HasChanged(qvvRevolvedLinearToolTrace(P3(1, 1, 10), up, P3(2, 2, 10), up)));
        cache.Reset();
        EXPECT_FALSE(cache.IsValid());
        EXPECT_FALSE(cache.IsStale());
        EXPECT_FLOAT_EQ(3e38f, cache.GetHeight());
        // The axis after a reset equals the one remembered before, so it cannot tell whether a
        // plane is held; IsValid can.
        EXPECT_EQ(0.0f, cache.GetAxis().x);
        EXPECT_EQ(0.0f, cache.GetAxis().y);
        EXPECT_EQ(1.0f, cache.GetAxis().z);
        EXPECT_FLOAT_EQ(1e-6f, cache.GetTolerance());
    }
    // Not valid yet: only a move that leaves its own plane counts.
    qvvSolidPositionCache fresh;
    // Heights 10 and 11 along the axis differ by 1, far beyond the tolerance. The tilted move
    // below has height 4 * 0.7071, about 2.83, at both ends.
    EXPECT_TRUE(fresh.HasChanged(qvvRevolvedLinearToolTrace(P3(0, 0, 10), up, P3(0, 0, 11), up)));
    EXPECT_FALSE(
        fresh.HasChanged(qvvRevolvedLinearToolTrace(P3(0, 0, 4), tilted, P3(0, 7, 4), tilted)));
}

namespace
{

// Every frame gets the same default rotation, so the traces differ in position only.
MATH::Frame<float> FrameAt(float x, float y, float z)
{
    return MATH::Frame<float>(P3(x, y, z), MATH::Quaternion<float>());
}

std::vector<qvvGeneralLinearToolTrace> Polyline(const std::vector<P3>& points)
{
    std::vector<qvvGeneralLinearToolTrace> traces;
    // Comparing i + 1 with the size avoids the unsigned wrap that size() - 1 would give for an
    // empty list. Four points yield three traces, each starting where the previous one ends; fewer
    // than two points yield none.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        traces.emplace_back(FrameAt(points[i].x, points[i].y, points[i].z),
                            FrameAt(points[i + 1].x, points[i + 1].y, points[i + 1].z));
    return traces;
}

} // namespace

TEST(SiAccumulatedLength, TracesSplitWhereTheAccumulatedLengthPassesTheLimit)
{
    typedef std::vector<qvvGeneralLinearToolTrace> Traces;
    // Lengths 3, 4 and 5 along a bent path.
    const std::vector<P3> points = {P3(0, 0, 0), P3(3, 0, 0), P3(3, 4, 0), P3(3, 4, 5)};
    // Its address serves as the key into the length map. Each block below has its own map, so
    // lengths do not carry over between blocks.
    int key = 0;
    {
        SCOPED_TRACE("split inside the second trace");
        Traces traces = Polyline(points);
        qvvAccumulatedLengthMap map;
        Traces::iterator position;
        // The first trace uses 3 of the limit of 5, leaving 2 of the second trace's 4, so the cut
        // lies at (3, 2, 0). The position then points to the first trace beyond the limit, index 2
        // of four.
        SplitTracesAtAccumulatedLength(true, traces, &key, map, 5.0f, position);
        ASSERT_EQ(4u, traces.size());
        ASSERT_EQ(2, position - traces.begin());
        const P3 split(3, 2, 0);
        EXPECT_NEAR(0.0f, (traces[1].GetEndFrame().m_position - split).Length(), 1e-5f);
        EXPECT_NEAR(0.0f, (traces[2].GetStartFrame().m_position - split).Length(), 1e-5f);
        EXPECT_NEAR(0.0f, (traces[2].GetEndFrame().m_position - points[2]).Length(), 1e-5f);
        EXPECT_NEAR(0.0f, (traces[3].GetEndFrame().m_position - points[3]).Length(), 1e-5f);
        // The entry keeps what it accumulated: a second call finds the limit
        // passed and treats every trace as beyond it.
        EXPECT_FLOAT_EQ(7.0f, map.Get(&key));
        Traces again = Polyline(points);
        SplitTracesAtAccumulatedLength(true, again, &key, map, 5.0f, position);
        EXPECT_EQ(again.begin(), position);
        EXPECT_EQ(3u, again.size());
        // Disabled: the length starts again from 0.
        SplitTracesAtAccumulatedLength(false, again, &key, map, 5.0f, position);
        EXPECT_EQ(again.begin(), position);
        EXPECT_FLOAT_EQ(0.0f, map.Get(&key));
    }
    {
        SCOPED_TRACE("every trace within the limit");
        Traces traces = Polyline(points);
        qvvAccumulatedLengthMap map;
        Traces::iterator position;
        // 3 + 4 + 5 = 12 reaches the limit without passing it, so nothing is split and the
        // position is the end.
        SplitTracesAtAccumulatedLength(true, traces, &key, map, 12.0f, position);
        EXPECT_EQ(traces.end(), position);
        EXPECT_EQ(3u, traces.size());
        EXPECT_FLOAT_EQ(12.0f, map.Get(&key));
        // The next call passes the limit in its first trace.
        Traces next = Polyline(points);
        // 12 is already stored under the key, so 1 remains of 13 and the first trace is cut at x =
        // 1.
        SplitTracesAtAccumulatedLength(true, next, &key, map, 13.0f, position);
        ASSERT_EQ(4u, next.size());
        ASSERT_EQ(1, position - next.begin());
        EXPECT_NEAR(0.0f, (next[0].GetEndFrame().m_position - P3(1, 0, 0)).Length(), 1e-5f);
    }
    {
        SCOPED_TRACE("the limit at a trace end");
        Traces traces = Polyline(points);
        qvvAccumulatedLengthMap map;
        Traces::iterator position;
        SplitTracesAtAccumulatedLength(true, traces, &key, map, 3.0f, position);
        // 3 does not pass 3: the split falls into the second trace at its start.
        ASSERT_EQ(4u, traces.size());
        // The piece before the cut, index 1, starts and ends at (3, 0, 0) and has no length; the
        // part beyond the limit begins at index 2.
        EXPECT_EQ(2, position - traces.begin());
        EXPECT_NEAR(0.0f, (traces[2].GetStartFrame().m_position - points[1]).Length(), 1e-5f);
    }
}

TEST(SiIntersectionStructure, FlushesSolidThenPolygonMapsAndNeverDeletesUnflushed)
{
    // Has to outlive the structure, whose two maps hold a pointer to it.
    qvvListSurface surface(2);
    const float extent[3] = {4, 4, 4}, origin[3] = {0, 0, 0};
    surface.Initialize(extent, origin, 0.5f, 0.5f);
    surface.FillWithDefaultNail(0.0f, 4.0f);
    Events().clear();
    {
        qvvIntersectionStructure structure(&surface, FieldInterleaving(2, 1));
        ASSERT_NE(nullptr, structure.GetFieldPool());
        EXPECT_EQ(FieldInterleaving(2, 1), structure.GetInterleaving());
        EXPECT_EQ(&surface, structure.GetIntersectorMap().GetContext().m_surface);
        EXPECT_EQ(&surface, structure.GetPolygonIntersectorMap().GetContext());
        // Range bounding shows up as the mode flag of the nail group field, 1 when on and 0 when
        // off.
        structure.SetRangeBounding(true);
        EXPECT_EQ(1, structure.GetNailGroupField().GetModeFlag());
        structure.SetRangeBounding(false);
        EXPECT_EQ(0, structure.GetNailGroupField().GetModeFlag());

        // The map takes ownership and deletes the intersector later. Key 4 goes in before key 2,
        // so the expected log shows key order.
        structure.GetIntersectorMap().Insert(4, new LoggingIntersector(4));
        structure.GetIntersectorMap().Insert(2, new LoggingIntersector(2));
        structure.GetPolygonIntersectorMap().GetPolygonIntersector<Buffer>(1, {8});
        Events().clear();
        // Solid 2 reports a change first, yet solid 4 and the polygon buffer are still flushed:
        // the combined result must not cut the loop short.
        EXPECT_TRUE(structure.FlushAll());
        EXPECT_EQ((std::vector<std::string>{"flush solid 2", "flush solid 4", "flush 8"}),
                  Events());

        Events().clear();
        // Flush and delete alternate per intersector, and the solid map is finished before the
        // polygon map starts.
        structure.ClearAll();
        EXPECT_EQ((std::vector<std::string>{"flush solid 2", "delete solid 2", "flush solid 4",
                                            "delete solid 4", "flush 8", "delete 8"}),
                  Events());
        EXPECT_EQ(0u, structure.GetIntersectorMap().GetSize());

        // Buffers go back to the pool with their intersectors; then freeing
        // the memory finds none reserved.
        qvvIntermediateFieldPool& pool = *structure.GetFieldPool();
        // Reserving and returning one buffer leaves it on the free list. The shared buffer is held
        // apart from that list, so the free count is 1 rather than 2.
        pool.UnreserveBuffer(pool.ReserveBuffer());
        pool.GetSharedBuffer();
        EXPECT_EQ(1u, pool.GetFreeCount());
        structure.ClearAllAndFreeMemory();
        EXPECT_FALSE(pool.HasSharedBuffer());
        EXPECT_EQ(0u, pool.GetFreeCount());

        // Left in place so that the structure's destructor has something to flush and delete.
        structure.GetIntersectorMap().Insert(7, new LoggingIntersector(7));
        Events().clear();
    }
    // Deleting the structure deletes its intersectors flushed.
    EXPECT_EQ((std::vector<std::string>{"flush solid 7", "delete solid 7"}), Events());
}

TEST(SiIntersectionStructure, ExtendedFieldViewsKeepOneStructurePerInterleaving)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(4, 4, 4));
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(geometry);
    // Each view owns its structures, and their maps must point back to that same view rather than
    // to a surface common to all three.
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        qvvListSurface& view = workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v));
        ASSERT_NE(nullptr, view.GetIntersectionStructures().GetSingleCore());
        EXPECT_EQ(&view, view.GetIntersectionStructures()
                             .GetSingleCore()
                             ->GetIntersectorMap()
                             .GetContext()
                             .m_surface);
    }
    ASSERT_NE(nullptr, workpiece.GetExtIntersectorMaps().GetSingleCore());

    // Three divisions create three structures in each view and three maps for the workpiece
    // itself, numbered 0 to 2.
    workpiece.SetInterleaving(FieldInterleaving(3, 0), true);
    EXPECT_EQ(3u, workpiece.GetExtIntersectorMaps().GetInterleavedCount());
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        qvvListSurface::IntersectionStructures& structures =
            workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(v)).GetIntersectionStructures();
        ASSERT_EQ(3u, structures.GetInterleavedCount());
        // The single-core structure stays alongside the interleaved ones with its flag at 0, until
        // single-core mode is switched on below.
        EXPECT_EQ(0, structures.GetSingleCore()->GetNailGroupField().GetModeFlag());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(FieldInterleaving(3, i), structures.GetInterleaved()[i]->GetInterleaving());
            EXPECT_EQ(1, structures.GetInterleaved()[i]->GetNailGroupField().GetModeFlag());
        }
    }
    workpiece.SetSingleCore(true);
    EXPECT_EQ(1, workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                     .GetIntersectionStructures()
                     .GetSingleCore()
                     ->GetNailGroupField()
                     .GetModeFlag());

    // Flushing one division flushes and empties its maps only.
    qvvListSurface::IntersectionStructures& xyz =
        workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetIntersectionStructures();
    // Divisions 1 and 2 each get a solid, and the workpiece's own map for division 1 gets a
    // buffer, so a flush reaching the wrong division would show in the log.
    xyz.GetInterleaved()[1]->GetIntersectorMap().Insert(1, new LoggingIntersector(1));
    xyz.GetInterleaved()[2]->GetIntersectorMap().Insert(3, new LoggingIntersector(3));
    workpiece.GetExtIntersectorMaps().GetInterleaved()[1]->GetTurningIntersector<Buffer>(6, {6});
    Events().clear();
    // Each object appears as flushed twice: once by the flush itself and once more because
    // emptying a map flushes before deleting. The workpiece's own map comes before those of the
    // views.
    workpiece.FlushIntersectionStructures(FieldInterleaving(3, 1));
    EXPECT_EQ((std::vector<std::string>{"flush 6", "flush 6", "delete 6", "flush solid 1",
                                        "flush solid 1", "delete solid 1"}),
              Events());
    EXPECT_EQ(1u, xyz.GetInterleaved()[2]->GetIntersectorMap().GetSize());
    Events().clear();
    // Only solid 3 is left, and no delete entry follows: flushing everything keeps the
    // intersectors in their maps, unlike the flush of one division.
    workpiece.FlushAllIntersectionStructures();
    EXPECT_EQ((std::vector<std::string>{"flush solid 3"}), Events());

    // The box test asks the views' nail groups.
    const qvvFloatBox above(P3(1, 1, 6), P3(2, 2, 7));
    const qvvFloatBox inside(P3(1, 1, 1), P3(2, 2, 2));
    const qvvFloatBox beside(P3(9, 9, 1), P3(10, 10, 2));
    // True means the box misses the material. The workpiece spans 0 to 4 on each axis, so a box
    // from 9 to 10 in x and y misses it, as does one from 6 to 7 in z, while the box from 1 to 2
    // lies inside.
    EXPECT_TRUE(workpiece.TestBoxAgainstNailGroups(beside, FieldInterleaving(3, 0)));
    EXPECT_FALSE(workpiece.TestBoxAgainstNailGroups(inside, FieldInterleaving(3, 0)));
    EXPECT_TRUE(workpiece.TestBoxAgainstNailGroups(above, FieldInterleaving(3, 0)));
    Events().clear();
}

} // namespace test_si_maps
