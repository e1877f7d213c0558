#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvMemoryStatus.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_stock_base
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

// The unit text is set explicitly, because SetGeometry takes the unit factor from this property.
qvvGeometry BoxGeometry(const P3& lo, const P3& hi, const std::string& measures = "METRIC")
{
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    geometry.SetProperty("measures", measures);
    return geometry;
}

// Looks for a part of a line, with case respected. A search for "All corners of the BB" therefore
// does not hit the line "NOT all corners of the BB".
bool HasLine(const qvvtest::DebugCapture& capture, const std::string& text)
{
    for (const std::string& line : capture.Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

using qvtest::MessageOf;

TEST(Workpiece, FreshWorkpieceHoldsTheDefaults)
{
    qvvExtFieldWorkpiece workpiece;
    EXPECT_EQ(1.0f, workpiece.GetUnitFactor());
    EXPECT_EQ(1.0f, workpiece.GetRequestedPrecision());
    EXPECT_EQ(127, workpiece.GetColor().GetAlphaByte());
    EXPECT_EQ(0, workpiece.GetGeometry().GetKind());
    EXPECT_EQ("METRIC", workpiece.GetGeometry().GetProperty("measures"));
    EXPECT_TRUE(workpiece.AreAxesIdentity());
    EXPECT_FALSE(workpiece.HasConstraintBox());
    // The list exists from the start and is merely empty, unlike the single-core map, which is
    // null until a geometry has been set.
    EXPECT_FALSE(workpiece.GetSubVolumeList().IsNull());
    EXPECT_TRUE(workpiece.GetSubVolumeList()->empty());
    EXPECT_EQ(nullptr, workpiece.GetIntersectorMaps().GetSingleCore());
    // There are no colour schemes yet, and the getter reports the null pointer by throwing instead
    // of returning it.
    EXPECT_EQ("Accessing QV_NULL pointer", MessageOf([&] { workpiece.GetColorSchemes(); }));
}

TEST(Workpiece, UnitFactorFollowsTheMeasuresProperty)
{
    qvvExtFieldWorkpiece workpiece;
    struct Step
    {
        const char* measures;
        float factor;
    };
    // Another text leaves the factor as it was.
    const Step steps[] = {
        {"INCH", 25.4f}, {"FOO", 25.4f}, {"METRIC", 1.0f}, {"", 1.0f}, {"INCH", 25.4f}};
    // The steps share one workpiece, so their order matters: "FOO" follows "INCH" because a kept
    // 25.4 can be told apart from a reset to the default 1.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.measures);
        workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(2, 2, 2), step.measures));
        EXPECT_EQ(step.factor, workpiece.GetUnitFactor());
    }
}

TEST(Workpiece, ToleranceComesFromTheGeometryBoxWhenNotSet)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(5.0f);
    workpiece.SetGeometry(BoxGeometry(P3(-50, 0, 1), P3(50, 20, 6)));
    // The box measures 100 by 20 by 5, and the expected 0.1 equals a thousandth of its longest
    // edge.
    EXPECT_FLOAT_EQ(0.1f, workpiece.GetTolerance());
    // So small a value counts as not set, and the getter goes back to the tolerance taken from the
    // box. The 0.25 below is used as it is.
    workpiece.SetTolerance(1e-6f);
    EXPECT_FLOAT_EQ(0.1f, workpiece.GetTolerance());
    workpiece.SetTolerance(0.25f);
    EXPECT_EQ(0.25f, workpiece.GetTolerance());
}

TEST(Workpiece, ConstraintBoxLimitsTheWorkpieceBox)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(0.5f);
    // Has to come before SetGeometry, which is where the two boxes are intersected.
    workpiece.SetConstraintBox(P3(1, -5, 2), P3(20, 3, 30));
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(10, 8, 6)));
    // The overlap runs from (1, 0, 2) to (10, 3, 6), so its size is 9 by 3 by 4. It is widened on
    // both sides by this fraction of the precision, about 0.0717: the origin moves down by one
    // margin and the size grows by two.
    const float margin = 0.5f * 0.143497f;
    EXPECT_FLOAT_EQ(1.0f - margin, workpiece.GetOrigin()[0]);
    EXPECT_FLOAT_EQ(0.0f - margin, workpiece.GetOrigin()[1]);
    EXPECT_FLOAT_EQ(2.0f - margin, workpiece.GetOrigin()[2]);
    EXPECT_FLOAT_EQ(9.0f + 2 * margin, workpiece.GetSize()[0]);
    EXPECT_FLOAT_EQ(3.0f + 2 * margin, workpiece.GetSize()[1]);
    EXPECT_FLOAT_EQ(4.0f + 2 * margin, workpiece.GetSize()[2]);
    // Without a constraint box the geometry box becomes it.
    qvvExtFieldWorkpiece free;
    free.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(10, 8, 6)));
    ASSERT_TRUE(free.HasConstraintBox());
    // The adopted constraint box is the plain geometry box, without the margin.
    EXPECT_EQ(10.0f, free.GetConstraintMax().x);
}

TEST(Workpiece, DisjointConstraintBoxIsRefusedAndChangesNothing)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 4, 4), "INCH"));
    const float origin = workpiece.GetOrigin()[0];
    // Setting the box alone does not refuse anything; the conflict appears with the next
    // SetGeometry.
    workpiece.SetConstraintBox(P3(10, 10, 10), P3(12, 12, 12));
    EXPECT_EQ("The constraint box does not overlap the workpiece geometry: no workpiece box is "
              "left.",
              MessageOf([&] { workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(5, 5, 5))); }));
    // The refused geometry was metric and 5 wide. Origin, box and unit factor must still be those
    // of the first one, so the overlap has to be tested before anything is stored.
    EXPECT_EQ(origin, workpiece.GetOrigin()[0]);
    EXPECT_EQ(4.0f, workpiece.GetGeometry().GetBoundingBox().m_max.x);
    EXPECT_EQ(25.4f, workpiece.GetUnitFactor());
    // A geometry without a box gives no workpiece box either.
    qvvExtFieldWorkpiece empty;
    EXPECT_EQ("Cannot set up a workpiece for a geometry without a bounding box.",
              MessageOf([&] { empty.SetGeometry(qvvGeometry()); }));
}

// An intersector that counts its flushes and deletions.
class CountingIntersector : public qvvSolidIntersectorInterface
{
public:
    // The counters are locals of the test, declared after the workpiece and therefore destroyed
    // before it. An intersector must be deleted before the test body ends, or its destructor would
    // write to a counter that is gone; both tests empty their maps in time.
    CountingIntersector(int& flushes, int& deletions, bool changes)
        : qvvSolidIntersectorInterface(qvvSolidIntersectorStaticOptions()), m_flushes(flushes),
          m_deletions(deletions), m_changes(changes)
    {
    }
    // Counts only the deletion. A flush on removal has to be made by the owner beforehand, since a
    // virtual call from the base destructor would no longer reach the override below.
    ~CountingIntersector() override { ++m_deletions; }
    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace&, const qvvCutMarker*,
                                         qvvSolidIntersectorSubtractionOptions&) override
    {
        return result;
    }
    qvvSolidIntersectorFlushResult Flush() override
    {
        ++m_flushes;
        qvvSolidIntersectorFlushResult result;
        // Lets a test choose whether a flush reports a change, which the map passes on as its own
        // result.
        result.m_changed = m_changes;
        return result;
    }

private:
    int& m_flushes;
    int& m_deletions;
    bool m_changes;
};

TEST(Workpiece, SetInterleavingRebuildsTheMapsOnlyWhenTheCountChanges)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 4, 4)));
    // The reference stays in use across the rebuilds below, which replace the maps inside this
    // object.
    qvvWorkpiece::IntersectorMaps& maps = workpiece.GetIntersectorMaps();
    ASSERT_NE(nullptr, maps.GetSingleCore());
    EXPECT_EQ(0u, maps.GetInterleavedCount());

    workpiece.SetInterleaving(FieldInterleaving(4, 1), true);
    ASSERT_EQ(4u, maps.GetInterleavedCount());
    // A copy of the pointers, used to tell kept maps from rebuilt ones.
    const std::vector<qvvSolidIntersectorMap*> first = maps.GetInterleaved();
    int flushes = 0;
    int deletions = 0;
    // The map takes ownership: the test never deletes the intersector, yet its deletion is counted
    // later.
    first[2]->Insert(7, new CountingIntersector(flushes, deletions, true));
    // Only the index within the division changes, from 1 to 3, while the count stays 4. The maps
    // and the intersector in them must survive.
    workpiece.SetInterleaving(FieldInterleaving(4, 3), false);
    EXPECT_EQ(first, maps.GetInterleaved());
    EXPECT_EQ(&maps.Get(FieldInterleaving(4, 2)), first[2]);
    EXPECT_EQ(0, deletions);

    // A count of 1 is single core: the old maps are flushed by the rebuild,
    // and deleting an intersector flushes it once more, so that nothing it
    // buffers is lost.
    workpiece.SetInterleaving(FieldInterleaving(1, 0), true);
    EXPECT_EQ(0u, maps.GetInterleavedCount());
    EXPECT_EQ(2, flushes);
    EXPECT_EQ(1, deletions);

    // Initialize gives a fresh single-core map and no interleaved ones.
    workpiece.SetInterleaving(FieldInterleaving(2, 0), true);
    const qvvSolidIntersectorMap* single = maps.GetSingleCore();
    maps.GetSingleCore()->Insert(1, new CountingIntersector(flushes, deletions, false));
    workpiece.Initialize();
    EXPECT_NE(single, maps.GetSingleCore());
    EXPECT_EQ(0u, maps.GetSingleCore()->GetSize());
    EXPECT_EQ(0u, maps.GetInterleavedCount());
    // One deletion from the rebuild above and one from the single-core map that Initialize threw
    // away.
    EXPECT_EQ(2, deletions);
}

TEST(Workpiece, ClearIntersectionStructuresEmptiesEveryMap)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(4, 4, 4)));
    workpiece.SetInterleaving(FieldInterleaving(3, 0), true);
    int flushes = 0;
    int deletions = 0;
    qvvWorkpiece::IntersectorMaps& maps = workpiece.GetIntersectorMaps();
    maps.GetSingleCore()->Insert(1, new CountingIntersector(flushes, deletions, false));
    maps.GetInterleaved()[0]->Insert(1, new CountingIntersector(flushes, deletions, true));
    maps.GetInterleaved()[2]->Insert(5, new CountingIntersector(flushes, deletions, false));
    // A map's Flush returns whether its intersectors changed something: the one in map 0 says yes,
    // the one in map 2 says no. The single-core map is not touched, so two flushes are counted.
    EXPECT_TRUE(maps.GetInterleaved()[0]->Flush());
    EXPECT_FALSE(maps.GetInterleaved()[2]->Flush());
    EXPECT_EQ(2, flushes);
    workpiece.ClearIntersectionStructures();
    EXPECT_EQ(3, deletions);
    EXPECT_EQ(0u, maps.GetSingleCore()->GetSize());
    // The maps themselves stay and only their contents go. Two flushes from above and three from
    // clearing make the five expected below.
    EXPECT_EQ(3u, maps.GetInterleavedCount());
    // Clearing flushes every intersector before it deletes it.
    EXPECT_EQ(5, flushes);
}

// A structure kind that counts flushes, for the set itself.
struct CountedStructure
{
    // The set builds its structures with this signature, passing on the owner pointer it was
    // given. Here the owner is the shared flush counter.
    CountedStructure(int* owner, const FieldInterleaving& interleaving)
        : m_flushes(owner), m_interleaving(interleaving)
    {
    }
    int* m_flushes;
    FieldInterleaving m_interleaving;
};

// The set reaches this function through the namespace of its argument, so it must stay in the same
// namespace as CountedStructure.
void qvvFlushInterleavedStructure(CountedStructure& structure)
{
    ++*structure.m_flushes;
}

TEST(InterleavedStructures, GetSelectsByInterleavingAndNamesWhatIsMissing)
{
    int flushes = 0;
    qvvInterleavedStructures<CountedStructure, int> set(&flushes);
    EXPECT_EQ("Single-core intersection-structures are null. Could not get "
              "intersection-structures!",
              MessageOf([&] { set.Get(FieldInterleaving()); }));
    // Creates the single-core structure, which Get refused to hand out before.
    set.Reset();
    EXPECT_EQ(1, set.Get(FieldInterleaving()).m_interleaving.GetDivisionCount());
    set.SetDivisionCount(3);
    // Index 2 would fit a set of three, but the division count 4 does not match, and that alone is
    // enough to refuse.
    EXPECT_EQ("Interleaving does not match interleaved-intersection-structure. Could not get "
              "interleaved structure!",
              MessageOf([&] { set.Get(FieldInterleaving(4, 2)); }));
    EXPECT_EQ(FieldInterleaving(3, 2), set.Get(FieldInterleaving(3, 2)).m_interleaving);

    // A division outside the set is ignored by Flush.
    set.Flush(FieldInterleaving(4, 3));
    EXPECT_EQ(0, flushes);
    set.Flush(FieldInterleaving(3, 1));
    EXPECT_EQ(1, flushes);
    set.FlushAll();
    // FlushAll covers the single-core structure and the three interleaved ones: 1 + 4 = 5.
    EXPECT_EQ(5, flushes);
    // Rebuilding flushes the old interleaved structures (this kind asks for
    // it); the same count changes and flushes nothing.
    set.SetDivisionCount(3);
    EXPECT_EQ(5, flushes);
    set.SetDivisionCount(1);
    // The three interleaved structures are flushed as they are dropped, 5 + 3 = 8; the single-core
    // one is left alone.
    EXPECT_EQ(8, flushes);
    EXPECT_EQ(0u, set.GetInterleavedCount());
}

class WorkpieceDebugLines : public ::testing::Test
{
protected:
    // Declared before the capture, so messages are switched on before capturing starts and the
    // settings are restored after it ends.
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
    qvvtest::DebugCapture m_capture;
};

TEST_F(WorkpieceDebugLines, IsBoxMeshNeedsEveryCornerAndNothingElse)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(2, 3, 4)));
    auto converted = [](const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh)
    { return ConvertToVertexDataMesh(*mesh); };

    // Drops lines from earlier calls, so that the searches below see only what the next IsBoxMesh
    // prints.
    m_capture.Clear();
    EXPECT_TRUE(workpiece.IsBoxMesh(converted(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(2, 3, 4)))));
    EXPECT_TRUE(HasLine(m_capture, "Initial mesh contains only 12 triangles checking box  !!"));
    EXPECT_TRUE(HasLine(m_capture, "All vertices are in corners of the BB. OK "));
    EXPECT_TRUE(HasLine(m_capture, "All corners of the BB contain a Vertex. OK  "));

    // Every vertex on a corner, but the corner (2, 3, 4) has none.
    misc::qvAutoPointer<qvvVertexDataMesh> missing =
        converted(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(2, 3, 4)));
    // Vertex 7 sits on (2, 3, 4). With x set to 0 it lands on (0, 3, 4), a corner that already has
    // a vertex, so the test for stray vertices passes and only the one for empty corners can fail.
    qvvVertexDataPoint& last = (*missing->GetPointList())[7];
    last.x = 0.0f;
    m_capture.Clear();
    EXPECT_FALSE(workpiece.IsBoxMesh(missing));
    EXPECT_TRUE(HasLine(m_capture, "NOT all corners of the BB contain a Vertex. OK  "));

    misc::qvAutoPointer<qvvVertexDataMesh> off =
        converted(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(2, 3, 4)));
    (*off->GetPointList())[3].z = 0.02f;
    m_capture.Clear();
    EXPECT_FALSE(workpiece.IsBoxMesh(off));
    EXPECT_TRUE(HasLine(m_capture, "NOT all vertices are in corners of the BB. !!! "));

    // Within 0.01 of a corner still counts.
    (*off->GetPointList())[3].z = 0.009f;
    EXPECT_TRUE(workpiece.IsBoxMesh(off));
    m_capture.Clear();
    // An octahedron has 8 faces and not 12, so it is turned down before the corners are compared,
    // as the absent line shows.
    EXPECT_FALSE(workpiece.IsBoxMesh(converted(qvvtest::MakeOctahedron(P3(1, 1, 1), 1.0f))));
    EXPECT_FALSE(HasLine(m_capture, "checking box"));
    EXPECT_EQ("Accessing QV_NULL pointer",
              MessageOf([&] { workpiece.IsBoxMesh(misc::qvAutoPointer<qvvVertexDataMesh>()); }));
}

TEST_F(WorkpieceDebugLines, CheckMemoryForReportsKilobytesRoundedDown)
{
    qvvExtFieldWorkpiece workpiece;
    // At a precision of 1, edges of 9 give 10 grid points each way, because both ends count.
    const qvvFloatBox box(P3(0, 0, 0), P3(9, 9, 1));
    platform::MemoryStatus plenty;
    plenty.m_totalPhys = uint64_t(1) << 40;
    plenty.m_availPhys = uint64_t(1) << 40;
    // The source is global, so the previous one is kept and put back at the end; otherwise later
    // tests would see these made-up figures. The checks in between are non-fatal, so the restoring
    // line is reached after a failed one too.
    const qvvMemoryStatusSource previous = SetMemoryStatusSource([plenty]() { return plenty; });
    m_capture.Clear();
    // 10 x 10 cells of 128 bytes: 12800 bytes, 12 kbytes.
    EXPECT_EQ(QVV_MEMORY_SUFFICIENT, workpiece.CheckMemoryFor(1.0f, box));
    EXPECT_TRUE(HasLine(m_capture, "Workpiece needs 12 kbytes of mem."));
    platform::MemoryStatus little;
    // Less than the 12800 bytes needed, so the same request must now be refused.
    little.m_totalPhys = 10000;
    little.m_availPhys = 10000;
    SetMemoryStatusSource([little]() { return little; });
    EXPECT_EQ(QVV_MEMORY_NOT_ENOUGH, workpiece.CheckMemoryFor(1.0f, box));
    SetMemoryStatusSource(previous);
}

// Records what the workpiece asks of its triangulator.
class RecordingTriangulator : public qvvTriangulator
{
public:
    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece&) override
    {
        // Four times -1 marks a call for the whole mesh, which cannot be mistaken for a cell
        // range.
        m_calls.push_back({-1, -1, -1, -1});
        mesh = ConvertToVertexDataMesh(*qvvtest::MakeOctahedron(P3(1, 1, 1), 1.0f));
        return mesh;
    }
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece&, int32_t x0,
                     int32_t x1, int32_t y0, int32_t y1) override
    {
        // Only the range is recorded and the mesh is returned as it came, so a caller that passed
        // a null pointer gets null back.
        m_calls.push_back({x0, x1, y0, y1});
        return mesh;
    }
    const qvvTriangulationResult* WriteSurface(qvvBinarySTLWriter*, qvvWorkpiece&,
                                               const float origin[3], const float scale[3]) override
    {
        // The three floats are copied, since the arrays belong to the caller.
        m_origin.assign(origin, origin + 3);
        m_scale.assign(scale, scale + 3);
        // Handing out the address of a member lets the test recognise that this very result came
        // back.
        return &m_result;
    }
    void Refresh() override { ++m_refreshes; }

    std::vector<std::vector<int32_t>> m_calls;
    std::vector<float> m_origin;
    std::vector<float> m_scale;
    int m_refreshes = 0;
    qvvTriangulationResult m_result;
};

TEST(Workpiece, SubvolumesGoToTheTriangulatorWithTheirCellRanges)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(1.0f);
    workpiece.SetGeometry(BoxGeometry(P3(0, 0, 0), P3(40, 20, 4)));
    // Without a triangulator the two calls differ: writing the surface throws, while building a
    // mesh returns null.
    EXPECT_EQ("No triangulator",
              MessageOf([&] { workpiece.TriangulateSubvolume(nullptr, P3(0, 0, 0), -1); }));
    EXPECT_TRUE(workpiece.TriangulateSubvolumeToMesh(-1).IsNull());

    // The workpiece takes ownership below; the raw pointer is kept only to read the records and is
    // valid as long as the workpiece holds the triangulator.
    RecordingTriangulator* recorder = new RecordingTriangulator();
    workpiece.SetTriangulator(misc::qvAutoPointer<qvvTriangulator>(recorder));
    workpiece.RefreshTriangulator();
    EXPECT_EQ(1, recorder->m_refreshes);

    const qvvOpenGLRenderSubVolume& block = (*workpiece.GetSubVolumeList())[1];
    EXPECT_TRUE(workpiece.TriangulateSubvolumeToMesh(1).IsNull());
    ASSERT_EQ(1u, recorder->m_calls.size());
    // The order is first and last column, then first and last row, matching x0, x1, y0, y1.
    EXPECT_EQ((std::vector<int32_t>{block.m_firstColumn, block.m_lastColumn, block.m_firstRow,
                                    block.m_lastRow}),
              recorder->m_calls[0]);
    const int32_t count = static_cast<int32_t>(workpiece.GetSubVolumeList()->size());
    // The index just past the end yields null without asking the triangulator, so the number of
    // recorded calls stays 1.
    EXPECT_TRUE(workpiece.TriangulateSubvolumeToMesh(count).IsNull());
    EXPECT_EQ(1u, recorder->m_calls.size());

    // The whole field, scaled by the cell spacing and moved to the world.
    const float stepX = workpiece.GetSize()[0] / (workpiece.GetNailCountX() - 1.0f);
    // N grid points have N - 1 gaps between them, hence the division by the count less one.
    const float stepY = workpiece.GetSize()[1] / (workpiece.GetNailCountY() - 1.0f);
    const misc::qvAutoPointer<qvvVertexDataMesh> whole = workpiece.GetSubVolumeMeshInWorld(-1);
    ASSERT_FALSE(whole.IsNull());
    // The first vertex of the octahedron is (2, 1, 1) in cells. It is multiplied by the spacing
    // first and then moved by the origin; the other order would scale the origin too.
    EXPECT_FLOAT_EQ(2.0f * stepX + workpiece.GetOrigin()[0], (*whole->GetPointList())[0].x);
    EXPECT_FLOAT_EQ(1.0f * stepY + workpiece.GetOrigin()[1], (*whole->GetPointList())[0].y);

    EXPECT_EQ(&recorder->m_result, workpiece.TriangulateSubvolume(nullptr, P3(1, 2, 3), -1));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), recorder->m_origin);
    // Only x and y are scaled by the spacing; heights are passed on with a factor of 1.
    EXPECT_EQ((std::vector<float>{stepX, stepY, 1.0f}), recorder->m_scale);
    // The same index that gave a null mesh above is an error here.
    EXPECT_EQ("Invalid subvolume",
              MessageOf([&] { workpiece.TriangulateSubvolume(nullptr, P3(0, 0, 0), count); }));
    // The base triangulator draws no patch.
    EXPECT_EQ("Not implemented",
              MessageOf([&] { workpiece.TriangulateSubvolume(nullptr, P3(0, 0, 0), 0); }));
}

} // namespace

} // namespace test_stock_base
