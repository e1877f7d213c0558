/*
 * Exercises the renderer that cuts a three-view nail field into cells, meshes the changed ones and
 * passes them to display lists, vertex buffers, an observer, a mesh or an STL sink. Helpers build
 * a box or pocketed stock, carve its nails directly, and judge the resulting triangles by welding,
 * volume and area sums. A test sets its debug settings first, because the cells are laid out while
 * the stock is set up. It then marks a changed box, runs an update pass and inspects cells,
 * recorded GL calls or output. The drawing tests need a real GL context and read back colour,
 * depth and stencil.
 */
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_render_manager
{

using namespace Verifier;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef std::array<P3, 3> Tri;

// Four nails a cell side split a stock of ten units into several cells per axis. The text ends
// inside its section with a newline, so tests can append further keys to it.
const char kSmallCells[] = "[DebugEngine]\nSubVolumeSize=4\n";
// The three channels differ, so a swapped colour order shows up when the centre pixel is compared.
const qvvColor kStockColour(uint8_t(200), uint8_t(40), uint8_t(60), uint8_t(255));

misc::qvAutoPointer<qvvEngineColorSchemes> MakeSchemes()
{
    // Each call builds a new scheme object, so no two stocks share colour settings.
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
    schemes->SetMeshColor(kStockColour);
    schemes->SetSharpEdgesVisible(false);
    return schemes;
}

// A three-view box stock with a colour scheme; cells set up with the
// settings in force.
std::unique_ptr<qvvExtFieldWorkpiece> MakeBoxStock(const P3& lo, const P3& hi, float precision)
{
    // SetGeometry has to come last: it sets up the nails and a render instance from the view mode,
    // precision and schemes already in place. For the same reason the debug settings must exist
    // before this function is called.
    std::unique_ptr<qvvExtFieldWorkpiece> w(new qvvExtFieldWorkpiece());
    w->SetThreeViews(true);
    w->SetPrecision(precision);
    w->SetColorSchemes(MakeSchemes());
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    w->SetGeometry(geometry);
    return w;
}

// The world box of a whole number of cells of 1 around [lo, hi], as the
// cutting code hands it on: a tenth of a cell wider.
cadcam::qv3dBoundingBox<float> Widened(const float lo[3], const float hi[3])
{
    // For lo = 2 and hi = 3 the box runs from 1.9 to 3.1 on that axis.
    return cadcam::qv3dBoundingBox<float>(P3(lo[0] - 0.1f, lo[1] - 0.1f, lo[2] - 0.1f),
                                          P3(hi[0] + 0.1f, hi[1] + 0.1f, hi[2] + 0.1f));
}

// The solid block [0, size] with the pocket's boxes taken out of its top:
// the material as a union of boxes.
qvvtest::Solid PocketedBlock(const float size[3], const float pocketLo[3], const float pocketHi[3])
{
    // The five boxes touch but do not overlap, so their volumes add up to the solid. A 12 x 10 x 8
    // block with the pocket (3, 3, 4.5) to (9, 7, 8) gives 540 + 105 + 105 + 63 + 63 = 876, which
    // is 960 less the pocket's 84. The pocket is open at the top: pocketHi[2] is not read.
    qvvtest::Solid solid;
    // Below the pocket, then the four walls around it.
    solid.push_back({{0, 0, 0}, {size[0], size[1], pocketLo[2]}});
    // These two walls take the whole length in y, corners included.
    solid.push_back({{0, 0, pocketLo[2]}, {pocketLo[0], size[1], size[2]}});
    solid.push_back({{pocketHi[0], 0, pocketLo[2]}, {size[0], size[1], size[2]}});
    // The other two walls fill just the x range between the first two, so that no corner is
    // covered twice.
    solid.push_back({{pocketLo[0], 0, pocketLo[2]}, {pocketHi[0], pocketLo[1], size[2]}});
    solid.push_back({{pocketLo[0], pocketHi[1], pocketLo[2]}, {pocketHi[0], size[1], size[2]}});
    return solid;
}

// A three-view stock of the pocketed block with the test colour schemes;
// cells set up with the settings in force.
std::unique_ptr<qvvExtFieldWorkpiece>
MakePocketedStock(const float size[3], const float pocketLo[3], const float pocketHi[3])
{
    // Here the cells exist before the schemes are set. The tests therefore recompute the cell
    // states and invalidate everything, or create a fresh instance, before they update.
    std::unique_ptr<qvvExtFieldWorkpiece> w =
        qvvtest::MakeSolidWorkpiece(PocketedBlock(size, pocketLo, pocketHi), true, size);
    w->SetColorSchemes(MakeSchemes());
    return w;
}

// Exact-position weld; every directed edge once and its reverse once.
struct Closure
{
    // CheckClosed overwrites this at its end, and an empty mesh then counts as not closed.
    bool m_closed = true;
    // Triangles with two equal corners after welding are left out of this count.
    size_t m_triangles = 0;
    // Counts directed edges, so one fault can count more than once: a->b used twice with b->a used
    // once gives two bad edges, one for each direction.
    size_t m_badEdges = 0;
    // Positive when the triangles run counter-clockwise seen from outside.
    long double m_volume = 0;
    // The divergence volume about a far reference point: equal to m_volume
    // only for a closed surface.
    long double m_shiftedVolume = 0;
    // Sum of the triangles' doubled area vectors: zero for a closed surface,
    // T-junctions included.
    long double m_area[3] = {0, 0, 0};

    // Closed up to T-junctions between cubes of different sizes.
    bool IsWatertight(long double tolerance) const
    {
        // The tolerance is absolute and serves both areas and volumes. Moving the reference point
        // by o changes the volume by o · m_area / 6, so the far point magnifies a gap: a left-over
        // doubled area of 0.25 along z shifts the volume by 301 * 0.25 / 6, about 12.5.
        // T-junctions pass because the small triangles on one side still balance the large one on
        // the other.
        return m_triangles > 0 && std::fabs(m_area[0]) < tolerance &&
               std::fabs(m_area[1]) < tolerance && std::fabs(m_area[2]) < tolerance &&
               std::fabs(m_shiftedVolume - m_volume) < tolerance;
    }
};

// Signed volume of the tetrahedron from o to the triangle, a sixth of the scalar triple product.
// The corners (1,0,0), (0,1,0), (0,0,1) seen from the origin give 1/6, and swapping two corners
// gives -1/6. The differences are taken in long double so that the far reference point costs no
// float digits.
long double Signed(const P3& a, const P3& b, const P3& c, const long double o[3])
{
    const long double ax = a.x - o[0], ay = a.y - o[1], az = a.z - o[2];
    const long double bx = b.x - o[0], by = b.y - o[1], bz = b.z - o[2];
    const long double cx = c.x - o[0], cy = c.y - o[1], cz = c.z - o[2];
    return (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6;
}

// Numbers the distinct corner positions, counts each directed edge between those numbers, and sums
// volume and area on the way. Welding is by exact float value, so corners that two cells compute
// with a difference in the last bit stay apart and show up as bad edges.
Closure CheckClosed(const std::vector<Tri>& triangles)
{
    Closure result;
    std::map<std::tuple<float, float, float>, uint32_t> points;
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    const long double origin[3] = {0, 0, 0};
    // No component is zero, so an area left over along a single axis still moves the shifted
    // volume.
    const long double far[3] = {123.5L, -77.25L, 301.0L};
    for (const Tri& t : triangles)
    {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k)
        {
            const auto key = std::make_tuple(t[k].x, t[k].y, t[k].z);
            const auto found = points.find(key);
            // The map's size serves as the next free number. C++17 evaluates the right side of the
            // assignment first, so the first point gets 0 and the second 1. The edge check just
            // needs the numbers to be distinct. Coordinates 0.0 and -0.0 compare equal and share a
            // number.
            v[k] = found != points.end() ? found->second
                                         : (points[key] = static_cast<uint32_t>(points.size()));
        }
        // A triangle collapsed to a segment has neither area nor volume, but it would add a->b and
        // b->a to the edge counts and spoil the real edges of its neighbours.
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        ++result.m_triangles;
        // The modulo closes the loop: k = 2 gives the edge from corner 2 back to corner 0.
        for (int k = 0; k < 3; ++k)
            ++directed[std::make_pair(v[k], v[(k + 1) % 3])];
        result.m_volume += Signed(t[0], t[1], t[2], origin);
        result.m_shiftedVolume += Signed(t[0], t[1], t[2], far);
        const long double u[3] = {(long double)t[1].x - t[0].x, (long double)t[1].y - t[0].y,
                                  (long double)t[1].z - t[0].z};
        const long double w[3] = {(long double)t[2].x - t[0].x, (long double)t[2].y - t[0].y,
                                  (long double)t[2].z - t[0].z};
        // Cross product of two edge vectors, whose length is twice the triangle's area. The factor
        // of two does not matter, since the sum is compared with zero.
        result.m_area[0] += u[1] * w[2] - u[2] * w[1];
        result.m_area[1] += u[2] * w[0] - u[0] * w[2];
        result.m_area[2] += u[0] * w[1] - u[1] * w[0];
    }
    for (const auto& e : directed)
    {
        // Looks up the reverse edge with find because operator[] would insert the absent ones into
        // the map being walked, where they would then be counted as edges themselves.
        const auto back = directed.find(std::make_pair(e.first.second, e.first.first));
        if (e.second != 1 || back == directed.end() || back->second != 1)
            ++result.m_badEdges;
    }
    // Without the triangle count an empty mesh would have no bad edge and pass as closed.
    result.m_closed = result.m_badEdges == 0 && result.m_triangles > 0;
    return result;
}

std::vector<Tri> TrianglesOf(const cadcam::qvTMesh<float>& mesh)
{
    // Copies the corner positions out, so that meshes and STL files go through the same
    // CheckClosed.
    std::vector<Tri> triangles;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        triangles.push_back({mesh.GetTrianglePoint(t, 0), mesh.GetTrianglePoint(t, 1),
                             mesh.GetTrianglePoint(t, 2)});
    return triangles;
}

// The facets of a binary STL file.
std::vector<Tri> ReadBinarySTL(const std::string& path)
{
    // A file that cannot be opened or is shorter than its header gives an empty list, which
    // CheckClosed reports as not closed. A file that ends early gives the facets read up to that
    // point.
    std::vector<Tri> triangles;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return triangles;
    // 80 bytes of free text, then the facet count as a 32-bit number. The count is copied in host
    // byte order, which fits a little-endian machine, as the format is little-endian.
    unsigned char header[84];
    if (std::fread(header, 1, sizeof header, file) == sizeof header)
    {
        uint32_t count = 0;
        std::memcpy(&count, header + 80, 4);
        for (uint32_t f = 0; f < count; ++f)
        {
            // Twelve floats make 48 bytes, and two attribute bytes follow. Reading into a byte
            // array and copying avoids the padding a struct would bring.
            unsigned char facet[50];
            if (std::fread(facet, 1, sizeof facet, file) != sizeof facet)
                break;
            // The first three floats are the facet normal and are dropped; the corners start at
            // v[3].
            float v[12];
            std::memcpy(v, facet, sizeof v);
            triangles.push_back(
                {P3(v[3], v[4], v[5]), P3(v[6], v[7], v[8]), P3(v[9], v[10], v[11])});
        }
    }
    std::fclose(file);
    return triangles;
}

// Records what the host would receive.
class RecordingObserver : public qvvExtFieldRenderObserver
{
public:
    // Adds one entry per call, not per triangle, so the length of m_triangleCells is the number of
    // cells reported with a surface.
    void OnCellTriangles(int32_t cell, const ObserverTriangle* t, int32_t count) override
    {
        m_triangleCells.push_back(cell);
        for (int32_t i = 0; i < count; ++i)
            m_triangles.push_back(t[i]);
    }
    // The number passed here is the cell index plus the cell count, which is how the line block of
    // a cell is told from its triangle block. Of the lines just the count is kept.
    void OnCellLines(int32_t cell, const ObserverLine*, int32_t count) override
    {
        m_lineCells.push_back(cell);
        m_lineCount += count;
    }
    // Takes a buffer number, not a cell index: a cleared cell c of n arrives as c and as c + n.
    void OnCellCleared(int32_t buffer) override { m_cleared.push_back(buffer); }

    // The records pile up over update passes, so a test calls this before the pass it wants to
    // look at alone.
    void Clear()
    {
        m_triangleCells.clear();
        m_lineCells.clear();
        m_cleared.clear();
        m_triangles.clear();
        m_lineCount = 0;
    }

    std::vector<int32_t> m_triangleCells;
    std::vector<int32_t> m_lineCells;
    std::vector<int32_t> m_cleared;
    std::vector<ObserverTriangle> m_triangles;
    int32_t m_lineCount = 0;
};

// Air everywhere in the box of every view: the material of [lo, hi] taken
// out of each nail through it (outward normals along the nail).
void CarveBox(qvvExtFieldWorkpiece& w, const float lo[3], const float hi[3])
{
    // The three views hold the same solid, so the box has to leave all of them or they would
    // contradict each other. The render manager is not told about the cut: the caller marks the
    // box or recomputes the cell states afterwards.
    for (int view = 0; view < 3; ++view)
    {
        // axes[0] and axes[1] span the nail grid of the view, and axes[2] is the world axis its
        // nails run along.
        int axes[3];
        qvvtest::ViewAxes(view, axes);
        qvvListSurface& surface = w.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        const qvvListSurfaceView grid(surface);
        // Heights in the nail lists are stored without this offset. It is added before comparing
        // with the world box and subtracted again when a new height is stored.
        const float offset = grid.GetZOffset();
        const float a = lo[axes[2]];
        const float b = hi[axes[2]];
        for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
            for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
            {
                const float u = float(i) * grid.GetXScaling().m_step + grid.GetXScaling().m_origin;
                const float v = float(j) * grid.GetYScaling().m_step + grid.GetYScaling().m_origin;
                // Strict on both sides, so a nail exactly on a side face of the box keeps its
                // material.
                if (!(lo[axes[0]] < u && u < hi[axes[0]] && lo[axes[1]] < v && v < hi[axes[1]]))
                    continue;
                // The nail is read first and requested for writing after it is known to pass
                // through the box and hold material. The others stay shared, and the untouched
                // state of a cell rests on that.
                const qvvSurfaceElementList* shared = grid.GetNail(i, j);
                if (shared == nullptr || shared->empty())
                    continue;
                qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
                qvvSurfaceElementList cut;
                // Entries come in pairs, where material begins and where it ends. The bound k + 1
                // < size also covers an empty list, where size - 1 would wrap around.
                for (size_t k = 0; k + 1 < nail->size(); k += 2)
                {
                    const qvvSurfaceElement entry = (*nail)[k];
                    const qvvSurfaceElement exit = (*nail)[k + 1];
                    const float e0 = entry.m_height + offset;
                    const float e1 = exit.m_height + offset;
                    // The interval lies wholly below or above the box, or just touches it, and is
                    // kept as it is.
                    if (e1 <= a || e0 >= b)
                    {
                        cut.push_back(entry);
                        cut.push_back(exit);
                        continue;
                    }
                    // Material below the box survives up to a. A nail from 0 to 10 cut by 5.2 to
                    // 6.8 becomes 0, 5.2, 6.8, 10: this branch adds the first pair and the next
                    // one the second. An interval inside the box matches neither branch and
                    // disappears.
                    if (e0 < a)
                    {
                        cut.push_back(entry);
                        cut.push_back(qvvSurfaceElement(a - offset, 0.0f, 0.0f, 1.0f, 0));
                    }
                    if (e1 > b)
                    {
                        // Material starts again at b, so its outward normal points down the nail,
                        // opposite to the one at a.
                        cut.push_back(qvvSurfaceElement(b - offset, 0.0f, 0.0f, -1.0f, 0));
                        cut.push_back(exit);
                    }
                }
                // Assigning through the base type replaces the entries alone, so the top height
                // has to be brought up to date in a separate step.
                static_cast<qvvNailVector&>(*nail) = cut;
                nail->UpdateTopHeight();
            }
    }
}

} // namespace

// --- Creation and marking -----------------------------------------------------

TEST(RenderManagerInstance, RefusesOneViewAndUninitialisedWorkpieces)
{
    // Creation has two preconditions, three views and a workpiece that has been set up, and they
    // are checked here in turn. HasRenderInstance stays false after each refusal, so a failed
    // attempt leaves nothing behind.
    qvvExtFieldWorkpiece oneView;
    oneView.SetThreeViews(false);
    oneView.SetPrecision(1.0f);
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(4, 4, 4));
    oneView.SetGeometry(geometry);
    qvvExtFieldRenderManager manager(&oneView);
    qvtest::ExpectPlainError(
        [&] { manager.CreateRenderInstance(); },
        "Can't create render-instance for simple dexel-field. Please use 3-ortho-field!");
    // GetRenderInstance creates the instance on demand and therefore has to refuse in the same
    // way.
    qvtest::ExpectPlainError(
        [&] { manager.GetRenderInstance(); },
        "Can't create render-instance for simple dexel-field. Please use 3-ortho-field!");
    EXPECT_FALSE(manager.HasRenderInstance());
    // The one-view field is never rendered cell by cell.
    EXPECT_EQ(manager.UpdateRenderData(nullptr, false, nullptr), 0);
    EXPECT_FALSE(manager.HasRenderInstance());

    // Three views are switched on, but neither precision nor geometry is set, which leads to the
    // second message.
    qvvExtFieldWorkpiece bare;
    bare.SetThreeViews(true);
    qvvExtFieldRenderManager unset(&bare);
    qvtest::ExpectPlainError([&] { unset.CreateRenderInstance(); },
                             "Can't create render-instance for non initialized workpiece!");
    EXPECT_FALSE(unset.HasRenderInstance());
}

// Switching the view mode off makes creation fail while an instance is held. Getting the same
// address back afterwards shows that the conditions are checked before the held instance is let
// go.
TEST(RenderManagerInstance, AFailedCreationKeepsTheHeldInstance)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(8, 8, 8), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    ASSERT_TRUE(manager.HasRenderInstance());
    const RenderInstance* held = &manager.GetRenderInstance();
    w->SetThreeViews(false);
    qvtest::ExpectPlainError(
        [&] { manager.CreateRenderInstance(); },
        "Can't create render-instance for simple dexel-field. Please use 3-ortho-field!");
    w->SetThreeViews(true);
    EXPECT_EQ(&manager.GetRenderInstance(), held);
}

TEST(RenderManagerInstance, MarkingNeedsAnInstanceAndCreationMarksEverything)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(8, 8, 8), 1.0f);
    // A second manager over the same workpiece starts without an instance, although the
    // workpiece's own manager already has one.
    qvvExtFieldRenderManager manager(w.get());
    const float lo[3] = {2, 2, 2};
    const float hi[3] = {3, 3, 3};
    // None of the three marking calls may create an instance as a side effect, so there is nothing
    // pending after them.
    manager.MarkChangedSubVolumes2d(Widened(lo, hi));
    manager.MarkChangedSubVolumes3d(Widened(lo, hi));
    manager.InvalidateAll();
    EXPECT_FALSE(manager.HasRenderInstance());
    EXPECT_FALSE(manager.HasPendingChanges());

    // The first request creates the instance, and a new one starts with all cells changed and all
    // nail groups dirty, so the first update covers the whole stock.
    RenderInstance& instance = manager.GetRenderInstance();
    EXPECT_TRUE(manager.HasPendingChanges());
    EXPECT_EQ(manager.GetCellCount(), int32_t(instance.GetGrid().GetCellCount()));
    for (const qvvRenderCell& cell : instance.GetGrid().GetCells())
        EXPECT_EQ(cell.m_changed, 1);
    for (int view = 0; view < RenderInstance::GROUP_VIEW_COUNT; ++view)
        for (const qvvIntervalNailGroup& group :
             instance.GetNailGroups(RenderInstance::GroupView(view)).GetIntervalGroups())
            EXPECT_EQ(group.m_dirty, 1);
}

TEST(RenderManagerInstance, AChangedBoxMarksItsCellsGroupsAndPendingRange)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    // 8.29 / 1 nails a side (with the margin): 3 blocks of 4 per axis.
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // The pass uses up the marks set at creation. Without it each cell would still read as changed
    // and the box below could not be told apart.
    ASSERT_EQ(manager.UpdateRenderData(nullptr, false, nullptr), 0);
    RenderInstance& instance = manager.GetRenderInstance();
    EXPECT_FALSE(manager.HasPendingChanges());
    qvvRenderCellGrid& grid = instance.GetGrid();
    ASSERT_GE(grid.GetCountX(), 3);

    for (const qvvRenderCell& cell : grid.GetCells())
        EXPECT_EQ(cell.m_changed, 0);
    // Block 1 on every axis covers the nails 4..8, world about 3.86 .. 7.86.
    const cadcam::qv3dBoundingBox<float> box(P3(5, 5, 5), P3(6, 6, 6));
    // The box from 5 to 6 lies inside block 1 on each axis, so a single cell is expected to
    // change.
    manager.MarkChangedSubVolumes2d(box);
    manager.MarkChangedSubVolumes3d(box);
    EXPECT_TRUE(manager.HasPendingChanges());
    // CellBox holds half-open ranges in the order x, y, z: 1, 2 stands for block 1 alone.
    EXPECT_EQ(instance.GetChangedBox(), CellBox(1, 2, 1, 2, 1, 2));
    for (int32_t x = 0; x < grid.GetCountX(); ++x)
        for (int32_t y = 0; y < grid.GetCountY(); ++y)
            for (int32_t z = 0; z < grid.GetCountZ(); ++z)
            {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
                // The neighbours of the changed cell must stay unmarked, which shows that the
                // marking does not spill over a block border.
                const bool inside = x == 1 && y == 1 && z == 1;
                EXPECT_EQ(grid.At(x, y, z).m_changed, inside ? 1 : 0);
                EXPECT_EQ(grid.At(x, y, z).m_untouched == 0, inside);
            }
    // Block (1, 1, 0) was not changed itself, yet its group is dirty: a group reaches along its
    // nails, so the index on that axis does not matter. That axis is z for the first view, y for
    // the second and x for the third, where 0 is passed each time.
    EXPECT_EQ(instance.GetGroupOfBlock(RenderInstance::GROUPS_XYZ, 1, 1, 0).m_dirty, 1);
    EXPECT_EQ(instance.GetGroupOfBlock(RenderInstance::GROUPS_XYZ, 0, 1, 0).m_dirty, 0);
    EXPECT_EQ(instance.GetGroupOfBlock(RenderInstance::GROUPS_ZXY, 1, 0, 1).m_dirty, 1);
    EXPECT_EQ(instance.GetGroupOfBlock(RenderInstance::GROUPS_ZXY, 0, 0, 1).m_dirty, 0);
    EXPECT_EQ(instance.GetGroupOfBlock(RenderInstance::GROUPS_YZX, 0, 1, 1).m_dirty, 1);

    // A second box unites with the first.
    manager.MarkChangedSubVolumes2d(cadcam::qv3dBoundingBox<float>(P3(1, 5, 5), P3(1.5, 5, 5)));
    // The box has no extent in y and z and still counts. The pending range is one enclosing box,
    // so block 0 joined with block 1 gives 0 to 2 in x.
    EXPECT_EQ(instance.GetChangedBox(), CellBox(0, 2, 1, 2, 1, 2));
}

// Goes through the workpiece rather than its manager, to show that MarkChangedBox and
// HasRenderData pass on to the manager the workpiece owns.
TEST(RenderManagerInstance, TheWorkpieceMarksAndAsksItsManager)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    EXPECT_EQ(manager.GetWorkpiece(), w.get());
    EXPECT_TRUE(w->HasRenderData(nullptr));
    // Empties the pending range, so that the answers below come from the marks made here and not
    // from creation.
    manager.UpdateRenderData(nullptr, false, nullptr);
    EXPECT_FALSE(w->HasRenderData(nullptr));
    const cadcam::qv3dBoundingBox<float> box(P3(5, 5, 5), P3(6, 6, 6));
    // Nails only: the renderer hears nothing.
    w->MarkChangedBox(box, true);
    EXPECT_FALSE(w->HasRenderData(nullptr));
    // The second argument decides whether the renderer is told: true leaves it uninformed, false
    // sets the pending range and the touched state of the cell.
    w->MarkChangedBox(box, false);
    EXPECT_TRUE(w->HasRenderData(nullptr));
    EXPECT_EQ(manager.GetRenderInstance().GetChangedBox(), CellBox(1, 2, 1, 2, 1, 2));
    EXPECT_EQ(manager.GetRenderInstance().GetGrid().At(1, 1, 1).m_untouched, 0);
    // A new stock starts a new instance over its own grid, all pending.
    const size_t oldCells = manager.GetRenderInstance().GetGrid().GetCellCount();
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(6, 6, 6));
    // The manager stays the same object, but its instance is replaced. References into the old
    // instance must not be used after this, which is why just the cell count was saved and the
    // instance is fetched again.
    w->SetGeometry(geometry);
    ASSERT_TRUE(manager.HasRenderInstance());
    EXPECT_LT(manager.GetRenderInstance().GetGrid().GetCellCount(), oldCells);
    EXPECT_TRUE(w->HasRenderData(nullptr));
}

TEST(RenderManagerUpdate, WithTheConstructionFramesNoCellWaits)
{
    // One queue per value of SubvolumesUpdated, compared after the loop.
    std::vector<int32_t> queued[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        SCOPED_TRACE(mode);
        qvvtest::ScopedDebugSettings settings(std::string(kSmallCells) +
                                              "SubvolumesUpdated=" + std::to_string(mode) + "\n");
        std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
        qvvExtFieldRenderManager& manager = w->GetRenderManager();
        // Declares all cells touched. Stock cells in their untouched state are not meshed for
        // lists, so they would not be queued.
        manager.SetSubVolumes3dState(0);
        // Catches the GL calls, so the pass needs no context. The recorder is declared before the
        // scope that installs its table, so it is destroyed after it.
        platform::gl::GLRecorder recorder;
        platform::gl::ScopedApi scoped(recorder.Table());
        manager.UpdateRenderData(nullptr, false, nullptr);
        EXPECT_TRUE(manager.GetDeferredCells().empty());
        // Even a cell far outside the stock counts as in front under these frames, which is why no
        // cell is put off.
        EXPECT_TRUE(manager.IsCellInFront(-100, -100, -100, 1, 1, 1));
        queued[mode] = manager.GetQueuedCells();
    }
    // Two empty queues would be equal as well, so the comparison needs this check first.
    EXPECT_FALSE(queued[0].empty());
    EXPECT_EQ(queued[0], queued[1]);
}

TEST(RenderManagerUpdate, LogLinesNameTheInstanceAndItsCells)
{
    qvvtest::ScopedDebugSettings settings(std::string(kSmallCells) + "ShowDebugMessages=1\n");
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // The capture starts after the stock is built, so the messages from the first instance are not
    // in it.
    qvvtest::DebugCapture capture;
    manager.CreateRenderInstance();
    manager.DeleteRenderInstance();
    const std::vector<std::string> lines = capture.Lines();
    // A line matches if it begins with the fixed prefix and ends in exactly the text after the
    // colon and tab. The newline in the pattern rules out a line that carries on after the text.
    const auto has = [&lines](const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(":\t " + text + "\n") != std::string::npos &&
                line.rfind("ORIBEL: ", 0) == 0)
                return true;
        return false;
    };
    // Asked after the instance is deleted, and it still has to agree with the number logged at
    // creation.
    const size_t n = size_t(manager.GetCellCount());
    EXPECT_TRUE(has("Created renderer-manager with " + std::to_string(n) + " 3d-subvolumes"));
    EXPECT_TRUE(has("qvvExtFieldRenderManager::DeleteRenderInstance()"));
    EXPECT_TRUE(has("RenderInstance::~RenderInstance()"));
}

TEST(RenderManagerInstance, UntouchedCellsAreThoseOfDefaultNails)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    RenderInstance& instance = manager.GetRenderInstance();
    const qvvRenderCellGrid& grid = instance.GetGrid();
    // The box stock leaves every nail shared.
    for (const qvvRenderCell& cell : grid.GetCells())
        EXPECT_EQ(cell.m_untouched, 1);

    // The box lies inside block 1 on each axis, which covers about 3.86 to 7.86, so the nails it
    // cuts belong to the middle blocks.
    const float lo[3] = {5.2f, 5.2f, 5.2f};
    const float hi[3] = {6.8f, 6.8f, 6.8f};
    CarveBox(*w, lo, hi);
    // CarveBox changes nails without telling the manager, so the states have to be derived from
    // the nails again.
    manager.RecomputeSubVolumes3dState();
    // Turns block numbers into nail ranges: with s = 4, block 1 asks about the nails 4 up to but
    // not including 8.
    const int32_t s = manager.GetSubVolumeSize();
    for (int32_t x = 0; x < grid.GetCountX(); ++x)
        for (int32_t y = 0; y < grid.GetCountY(); ++y)
            for (int32_t z = 0; z < grid.GetCountZ(); ++z)
                EXPECT_EQ(
                    grid.At(x, y, z).m_untouched != 0,
                    w->AreCellsDefault(x * s, (x + 1) * s, y * s, (y + 1) * s, z * s, (z + 1) * s));
    EXPECT_EQ(grid.At(1, 1, 1).m_untouched, 0);
    EXPECT_EQ(grid.At(0, 0, 0).m_untouched, 1);
    // Overrides the states derived from the nails, for cells that are still default as well.
    manager.SetSubVolumes3dState(0);
    for (const qvvRenderCell& cell : grid.GetCells())
        EXPECT_EQ(cell.m_untouched, 0);
}

// --- The update pass -----------------------------------------------------------

TEST(RenderManagerUpdate, AClearedCellIsReportedOnceForItsTwoBuffers)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(12, 12, 12), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    RecordingObserver observer;
    manager.UpdateRenderData(nullptr, false, &observer);
    const int32_t n = manager.GetCellCount();
    RenderInstance& instance = manager.GetRenderInstance();
    qvvRenderCellGrid& grid = instance.GetGrid();
    // Uniform cells are reported as cleared, each once with both buffers.
    std::multiset<int32_t> first(observer.m_cleared.begin(), observer.m_cleared.end());
    // Uniform cells have no surface in them. The multiset above keeps duplicates, so a cell
    // reported twice would count as 2 and fail.
    size_t uniform = 0;
    for (size_t c = 0; c < grid.GetCellCount(); ++c)
    {
        const bool isUniform = grid.GetCells()[c].m_uniform != 0;
        uniform += isUniform ? 1 : 0;
        EXPECT_EQ(first.count(int32_t(c)), isUniform ? 1u : 0u) << c;
        EXPECT_EQ(first.count(int32_t(c) + n), isUniform ? 1u : 0u) << c;
    }
    // Makes sure the stock is thick enough to have an inner cell; otherwise the checks on cleared
    // cells would hold for nothing.
    EXPECT_GT(uniform, 0u);
    EXPECT_EQ(observer.m_cleared.size(), 2 * uniform);
    // The other cells got their surfaces, and their line blocks after them.
    EXPECT_EQ(observer.m_triangleCells.size() + uniform, grid.GetCellCount());
    EXPECT_FALSE(observer.m_triangles.empty());
    // The two lists are compared by position, so the line block of a cell has to come in the same
    // order as its triangles, with its number raised by the cell count.
    for (size_t i = 0; i < observer.m_lineCells.size(); ++i)
        EXPECT_EQ(observer.m_lineCells[i], observer.m_triangleCells[i] + n);
    // With an observer the changed box stays for the drawing.
    EXPECT_TRUE(manager.HasPendingChanges());

    // Block (1, 1, 1) is inside the stock; carving its surroundings out
    // empties it.
    const int32_t target = int32_t(grid.Index(1, 1, 1));
    // The later claim that this cell is not reported again holds just because it was uniform, and
    // so reported, in the first pass.
    ASSERT_EQ(grid.At(1, 1, 1).m_uniform, 1);
    observer.Clear();
    // One unit beyond the 12-unit stock on each side, so all nails through it lose their material.
    const float lo[3] = {-1, -1, -1};
    const float hi[3] = {13, 13, 13};
    CarveBox(*w, lo, hi);
    manager.MarkChangedSubVolumes2d(Widened(lo, hi));
    manager.MarkChangedSubVolumes3d(Widened(lo, hi));
    manager.UpdateRenderData(nullptr, false, &observer);
    // Everything is air now: only the cells that held a surface before are
    // newly cleared; block (1, 1, 1) had been reported already.
    std::multiset<int32_t> second(observer.m_cleared.begin(), observer.m_cleared.end());
    EXPECT_EQ(second.count(target), 0u);
    // Two buffers for each cell that had a surface. With 27 cells of which one is uniform, that
    // would be 52 reports.
    EXPECT_EQ(observer.m_cleared.size(), 2 * (grid.GetCellCount() - uniform));
    for (const int32_t c : observer.m_cleared)
        EXPECT_EQ(second.count(c), 1u) << c;
    EXPECT_TRUE(observer.m_triangleCells.empty());

    observer.Clear();
    // Marks the same region again without any change to the nails. The cells are known to be empty
    // by now, so the pass must not repeat their reports.
    manager.MarkChangedSubVolumes2d(Widened(lo, hi));
    manager.UpdateRenderData(nullptr, false, &observer);
    EXPECT_TRUE(observer.m_cleared.empty());
}

TEST(RenderManagerUpdate, WithoutOpenGLCallsCellsAreMeshedButNothingIsStored)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSubVolumeSize=4\nOpenGLCalls=0\n");
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // Stock cells would not be meshed for lists at all.
    manager.SetSubVolumes3dState(0);
    // The recorder stays in place although no call is expected: its empty list is what proves that
    // the switch holds.
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    EXPECT_EQ(manager.UpdateRenderData(nullptr, false, nullptr), 0);
    EXPECT_TRUE(recorder.Calls().empty());
    EXPECT_FALSE(manager.GetQueuedCells().empty());
    EXPECT_GT(manager.GetRenderInstance().m_cellsTriangulated, 0);
    // Nothing was stored, so the changes stay pending and a later pass can still pick them up.
    EXPECT_TRUE(manager.HasPendingChanges());
    for (const qvvRenderCell& cell : manager.GetRenderInstance().GetGrid().GetCells())
        EXPECT_EQ(cell.m_list, -1);
}

TEST(RenderManagerUpdate, AnEmptyChangedBoxOnlyCountsTheUpdate)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(10, 10, 10), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    manager.UpdateRenderData(nullptr, false, nullptr);
    EXPECT_FALSE(manager.HasPendingChanges());
    // The counter advances even when there is no work, so it counts passes and not rebuilt cells.
    const int32_t counter = manager.GetUpdateCounter();
    // Drops the calls of the first pass, which built the lists.
    recorder.Clear();
    manager.UpdateRenderData(nullptr, false, nullptr);
    EXPECT_EQ(manager.GetUpdateCounter(), counter + 1);
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(RenderManagerUpdate, OnlyTheCellsOfACutAreBuiltAgain)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(16, 16, 16), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    manager.UpdateRenderData(nullptr, false, nullptr);
    RenderInstance& instance = manager.GetRenderInstance();
    qvvRenderCellGrid& grid = instance.GetGrid();
    // The list numbers before the cut, indexed like the cells, for the comparison at the end.
    std::vector<int32_t> lists;
    for (const qvvRenderCell& cell : grid.GetCells())
        lists.push_back(cell.m_list);

    // A pocket from the top into block column (1, 1).
    const float lo[3] = {5.3f, 5.3f, 10.6f};
    // The box ends at 17, above the stock's top at 16, so the pocket is open and not a closed
    // cavity.
    const float hi[3] = {6.7f, 6.7f, 17.0f};
    CarveBox(*w, lo, hi);
    manager.MarkChangedSubVolumes2d(Widened(lo, hi));
    manager.MarkChangedSubVolumes3d(Widened(lo, hi));
    // Taken as a copy before the update, because the pass empties the pending range.
    const CellBox changed = instance.GetChangedBox();
    recorder.Clear();
    manager.UpdateRenderData(nullptr, false, nullptr);

    ASSERT_FALSE(manager.GetQueuedCells().empty());
    std::set<int32_t> rebuilt;
    for (const int32_t cell : manager.GetQueuedCells())
    {
        // Turns the flat cell number back into block coordinates to test it against the half-open
        // changed range.
        int32_t x = 0, y = 0, z = 0;
        grid.Coordinates(size_t(cell), x, y, z);
        EXPECT_TRUE(changed.m_x0 <= x && x < changed.m_x1 && changed.m_y0 <= y &&
                    y < changed.m_y1 && changed.m_z0 <= z && z < changed.m_z1)
            << cell;
        // A cell that still consists of default nails has nothing to rebuild, even when it lies
        // inside the changed range.
        EXPECT_EQ(grid.GetCells()[size_t(cell)].m_untouched, 0);
        rebuilt.insert(grid.GetCells()[size_t(cell)].m_list);
    }
    // Exactly the queued cells' lists were compiled; the others kept theirs.
    EXPECT_EQ(recorder.Count("NewList"), manager.GetQueuedCells().size());
    for (const std::string& call : recorder.Calls())
        if (call.rfind("NewList(", 0) == 0)
        {
            // "NewList(" is eight characters long, so the number starts at position 8, and stoi
            // stops at the first character that is not a digit.
            const int32_t list = std::stoi(call.substr(8));
            EXPECT_EQ(rebuilt.count(list), 1u) << call;
        }
    // Looks at cells that have a surface and were not queued: they must still carry the list
    // number from before the cut.
    for (size_t c = 0; c < grid.GetCellCount(); ++c)
        if (grid.GetCells()[c].m_uniform == 0 &&
            std::find(manager.GetQueuedCells().begin(), manager.GetQueuedCells().end(),
                      int32_t(c)) == manager.GetQueuedCells().end())
        {
            EXPECT_EQ(grid.GetCells()[c].m_list, lists[c]) << c;
        }
    EXPECT_FALSE(manager.HasPendingChanges());
}

TEST(RenderManagerUpdate, GroupMeshesNeedGroupIds)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(P3(0, 0, 0), P3(8, 8, 8), 1.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
    // The group meshes are passed without the ids that belong to them, which must be refused
    // before the mesh is filled.
    misc::qvAutoPointer<qvvExtFieldRenderManager::GroupMeshes> groups(
        new qvvExtFieldRenderManager::GroupMeshes());
    qvtest::ExpectPlainError([&] { manager.UpdateRenderData(&mesh, true, nullptr, groups); },
                             "Accessing QV_NULL pointer");
    // An STL export without a sink, likewise, before any cell is touched.
    qvtest::ExpectPlainError([&] { manager.UpdateRenderData(nullptr, true, nullptr); },
                             "Accessing QV_NULL pointer");
    // The refusals come before any work, so the pending changes are still there and the mesh is
    // empty.
    EXPECT_TRUE(manager.HasPendingChanges());
    EXPECT_EQ(mesh.GetNumberOfTriangles(), 0u);
}

// --- Exports ------------------------------------------------------------------

TEST(RenderManagerExport, ABoxStockExportsAClosedBoxOfItsVolume)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    const P3 lo(1, 2, 3);
    const P3 hi(9, 8, 6);
    // 8 * 6 * 3 = 144. The sides differ, so a mix-up of axes changes the shape that comes out.
    const long double volume = (long double)(hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(lo, hi, 0.5f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();

    // Into a mesh: every cell is meshed. Cubes of one size meet edge to
    // edge; adaptive cubes leave T-junctions where sizes change.
    for (const uint8_t noRefinement : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(int(noRefinement));
        // 1 keeps the cubes at one size, where exact edge matching must hold. 0 allows different
        // sizes, and then just the area and volume sums are required to balance.
        manager.SetNoRefinement(noRefinement);
        cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
        EXPECT_EQ(manager.UpdateRenderData(&mesh, true, nullptr), 0);
        const Closure meshed = CheckClosed(TrianglesOf(mesh));
        if (noRefinement != 0)
        {
            EXPECT_TRUE(meshed.m_closed) << meshed.m_badEdges << " bad edges";
        }
        EXPECT_TRUE(meshed.IsWatertight(1e-3L));
        // Relative tolerance: 1e-4 of 144 allows an error of 0.0144.
        EXPECT_NEAR(double(meshed.m_volume), double(volume), 1e-4 * double(volume));
    }
    manager.SetNoRefinement(0);

    // Into the STL sink: untouched cells send their piece of the stock box.
    qvtest::TempFolder folder;
    const std::string path = folder.File("block.stl");
    {
        // The workpiece and this block both hold the writer, so it can still be closed after the
        // workpiece has let go of it.
        misc::qvAutoPointer<qvvBinarySTLWriter> writer(new qvvBinarySTLWriter(path));
        w->SetTriangleSink(writer);
        EXPECT_EQ(manager.UpdateRenderData(nullptr, true, nullptr), 0);
        // An empty pointer takes the sink away from the workpiece, so no later pass writes to a
        // file that has been closed.
        w->SetTriangleSink(misc::qvAutoPointer<qvvBinarySTLWriter>());
        // Closing has to come before the file is read back, or its last facets might not be on
        // disk yet.
        EXPECT_EQ(writer->Close(), 0);
    }
    const Closure written = CheckClosed(ReadBinarySTL(path));
    // Strict edge matching is asked for even with refinement on, since the pieces of the stock box
    // have to meet edge to edge.
    EXPECT_TRUE(written.m_closed) << written.m_badEdges << " bad edges";
    EXPECT_NEAR(double(written.m_volume), double(volume), 1e-5 * double(volume));
    // The export leaves every cell to be drawn again.
    EXPECT_TRUE(manager.HasPendingChanges());
}

TEST(RenderManagerExport, APocketedBlockIsClosedWithinACellShellOfItsVolume)
{
    qvvtest::ScopedDebugSettings settings(kSmallCells);
    // Pocket faces off the nail lattice (nails at about -0.14 + i * 1.03).
    const float size[3] = {12, 10, 8};
    const float pocketLo[3] = {3, 3, 4.5f};
    const float pocketHi[3] = {9, 7, 8};
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakePocketedStock(size, pocketLo, pocketHi);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // The pocketed stock is built from a solid, so the cell states are derived from its nails
    // before everything is marked for the export.
    manager.RecomputeSubVolumes3dState();
    manager.InvalidateAll();

    // 960 - 84 = 876.
    const double expected = 12.0 * 10 * 8 - 6.0 * 4 * 3.5;
    // The outer box has 592 and the four pocket walls add 70, which makes 662. The pocket floor
    // needs no term of its own, because it replaces the opening in the top face.
    const double area = 2.0 * (12 * 10 + 12 * 8 + 10 * 8) + 2.0 * (6 * 3.5 + 4 * 3.5);
    for (const uint8_t noRefinement : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(int(noRefinement));
        manager.SetNoRefinement(noRefinement);
        cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
        // Groups and ids are filled side by side and have to be passed together.
        misc::qvAutoPointer<qvvExtFieldRenderManager::GroupMeshes> groups(
            new qvvExtFieldRenderManager::GroupMeshes());
        misc::qvAutoPointer<qvvExtFieldRenderManager::GroupIds> ids(
            new qvvExtFieldRenderManager::GroupIds());
        EXPECT_EQ(manager.UpdateRenderData(&mesh, true, nullptr, groups, ids), 0);
        const Closure closure = CheckClosed(TrianglesOf(mesh));
        if (noRefinement != 0)
        {
            EXPECT_TRUE(closure.m_closed) << closure.m_badEdges << " bad edges";
        }
        // The tolerance is ten times that of the box stock, for a larger solid with more faces.
        EXPECT_TRUE(closure.IsWatertight(1e-2L));
        // Within one cell shell of the solid.
        EXPECT_NEAR(double(closure.m_volume), expected, area * 1.03);
        // One group: all of it.
        ASSERT_EQ(ids->size(), 1u);
        ASSERT_EQ(groups->size(), 1u);
        // The group mesh holds the same triangles as the whole mesh, so grouping neither drops nor
        // repeats any.
        EXPECT_EQ((*groups)[0]->GetNumberOfTriangles(), mesh.GetNumberOfTriangles());
    }
}

// --- Drawing ------------------------------------------------------------------

class RenderManagerDraw : public qvvtest::GLTest
{
protected:
    // The 120 x 100 x 40 block with the pocket [30, 90] x [30, 70] from the
    // floor height up, as the draw tests look at it.
    static std::unique_ptr<qvvExtFieldWorkpiece> MakeDrawnPocket(float floor)
    {
        // One unit is drawn as one pixel, so these sizes are also pixel counts in the checks.
        const float size[3] = {120, 100, 40};
        const float pocketLo[3] = {30, 30, floor};
        const float pocketHi[3] = {90, 70, 40};
        return MakePocketedStock(size, pocketLo, pocketHi);
    }

    // Depth buffer and stencil cleared, a plain pixel camera looking down.
    void Prepare(GLdouble depth)
    {
        // Lighting is switched off so that a pixel shows the scheme's colour unchanged, and
        // culling so that faces turned away are drawn too. It has to run before Draw, as it also
        // sets the camera.
        UsePixelCamera(depth);
        ClearTo(0, 0, 0, 0);
        Gl().ClearStencil(0);
        Gl().Clear(GL_STENCIL_BUFFER_BIT);
        Gl().Disable(GL_LIGHTING);
        Gl().Disable(GL_CULL_FACE);
        Gl().Enable(GL_DEPTH_TEST);
    }

    std::vector<uint8_t> ReadColour() const
    {
        // Four bytes per pixel, with the rows one after another from the bottom of the window up.
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        Gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Draws with every fragment inverting the stencil; returns the pixels
    // left odd.
    int OddStencilPixels(qvvExtFieldRenderManager& manager)
    {
        // A closed surface is crossed an even number of times along any line of sight, so bit 0
        // flips back to 0: two crossings give 0, 1, 0. A hole leaves a 1. The depth test has to be
        // off, or hidden faces would not be counted.
        const platform::gl::GLApi& gl = Gl();
        gl.Clear(GL_STENCIL_BUFFER_BIT);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilFunc(GL_ALWAYS, 0, 0xFF);
        gl.StencilOp(GL_KEEP, GL_INVERT, GL_INVERT);
        // Limits clearing and inverting to bit 0. The mask stays set afterwards, so a second call
        // clears just this bit, which is the one bit counted. The depth test and culling stay off
        // as well.
        gl.StencilMask(0x01);
        manager.Draw();
        gl.Disable(GL_STENCIL_TEST);
        std::vector<uint8_t> stencil(size_t(kSize) * kSize);
        gl.ReadPixels(0, 0, kSize, kSize, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        int odd = 0;
        for (const uint8_t s : stencil)
            odd += (s & 1) != 0 ? 1 : 0;
        return odd;
    }
};

TEST_F(RenderManagerDraw, TheStockCoversItsFootprint)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSubVolumeSize=8\n");
    const P3 lo(20.0f, 30.0f, 0.0f);
    const P3 hi(120.0f, 90.0f, 20.0f);
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeBoxStock(lo, hi, 2.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    manager.UpdateRenderData(nullptr, false, nullptr);
    // Stock cells are drawn from the box, not meshed.
    EXPECT_EQ(manager.GetRenderInstance().m_cellsTriangulated, 0);
    Prepare(100.0);
    manager.Draw();
    const std::vector<uint8_t> rgba = ReadColour();
    const uint8_t clear[4] = {0, 0, 0, 0};
    // 6000 pixels, with 320 for the perimeter: the tolerance is one pixel along the outline, where
    // rounding decides whether a pixel is covered.
    const int footprint = 100 * 60;
    const int perimeter = 2 * (100 + 60);
    const int covered = CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize);
    EXPECT_NEAR(covered, footprint, perimeter);
    // Nothing outside the footprint.
    EXPECT_EQ(CountPixelsUnlike(rgba, clear, 0, 0, 18, kSize), 0);
    // The footprint runs from 20 to 120 in x; the strips checked begin two pixels away on either
    // side, clear of the rounding at the outline.
    EXPECT_EQ(CountPixelsUnlike(rgba, clear, 122, 0, kSize, kSize), 0);
    // The stock colour (lighting off).
    const uint8_t* centre = PixelOf(rgba, 70, 60);
    // (70, 60) is the middle of the footprint 20..120 x 30..90, well away from its edges.
    EXPECT_EQ(int(centre[0]), int(kStockColour.GetRedByte()));
    EXPECT_EQ(int(centre[1]), int(kStockColour.GetGreenByte()));
    EXPECT_EQ(int(centre[2]), int(kStockColour.GetBlueByte()));
    // Closed: each pixel of the footprint is crossed an even number of times.
    EXPECT_LT(OddStencilPixels(manager), perimeter);
}

TEST_F(RenderManagerDraw, APocketedBlockDrawsClosedAndShowsThePocketFloor)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSubVolumeSize=8\n");
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeDrawnPocket(20);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // Derives the cell states from the carved nails first, so that cells with pocket walls are
    // meshed and not drawn as plain stock.
    manager.RecomputeSubVolumes3dState();
    manager.InvalidateAll();
    manager.UpdateRenderData(nullptr, false, nullptr);
    EXPECT_EQ(manager.GetRenderInstance().m_failedHeals, 0);

    Prepare(200.0);
    manager.Draw();
    std::vector<uint8_t> rgba = ReadColour();
    const uint8_t clear[4] = {0, 0, 0, 0};
    const int covered = CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize);
    // The pocket does not lower the count, since its floor covers the same pixels: 12000, give or
    // take 440.
    EXPECT_NEAR(covered, 120 * 100, 2 * (120 + 100));
    // The floor of the pocket is nearer the bottom than the top face.
    float depth[2] = {0, 0};
    // (60, 50) is the middle of the pocket and (10, 10) lies on the rim. Depth grows away from the
    // viewer, so the floor must have the larger value. This is read before the stencil pass, which
    // turns the depth test off.
    Gl().ReadPixels(60, 50, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[0]);
    Gl().ReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[1]);
    EXPECT_GT(depth[0], depth[1]);
    EXPECT_LT(OddStencilPixels(manager), 2 * (120 + 100));

    // From the side (looking along -y, the pocket's walls inside).
    UsePixelCamera(200.0);
    // The rotation acts on the points first and turns z into screen height, so 0..40 becomes rows
    // 60..100 after the shift and the block stays inside the window.
    Gl().Translatef(0.0f, 60.0f, 0.0f);
    Gl().Rotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_LT(OddStencilPixels(manager), 2 * (120 + 40));
}

TEST_F(RenderManagerDraw, BuffersDrawTheSameCellsThroughTheirGeneratedNames)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSubVolumeSize=8\nUseVBOs5Axis=1\n");
    std::unique_ptr<qvvExtFieldWorkpiece> w = MakeDrawnPocket(20.5f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    // The instance made during the stock set-up had no context to ask.
    manager.CreateRenderInstance();
    // Buffers depend on the GL in use, so the test is skipped where there are none.
    if (!manager.AreBuffersInUse())
        GTEST_SKIP() << "no vertex buffer objects";
    RenderInstance& instance = manager.GetRenderInstance();
    const size_t n = instance.GetGrid().GetCellCount();
    // Four names per cell, laid out in runs of n: name i is the vertex buffer of cell i, and n + i
    // its index buffer.
    ASSERT_EQ(instance.GetBufferNames().size(), 4 * n);
    const std::set<int32_t> distinct(instance.GetBufferNames().begin(),
                                     instance.GetBufferNames().end());
    EXPECT_EQ(distinct.size(), 4 * n);
    // Zero means no buffer in GL, so a zero in the table would stand for a name that was not
    // generated.
    EXPECT_EQ(distinct.count(0), 0u);

    manager.UpdateRenderData(nullptr, false, nullptr);
    for (const qvvRenderCell& cell : instance.GetGrid().GetCells())
        EXPECT_EQ(cell.m_list, -1);
    Prepare(200.0);
    {
        // With true the recorder also passes the calls on to GL; the pixels read further down
        // depend on that.
        platform::gl::GLRecorder recorder(true);
        platform::gl::ScopedApi scoped(recorder.Table());
        manager.Draw();
        // Each drawn cell binds its own two names from the table.
        size_t drawn = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // A cell without triangle indices must not be drawn, so it has no bind calls to look
            // for.
            if (instance.GetTriangleIndexCounts()[i] <= 0)
                continue;
            ++drawn;
            const std::string vertices = "BindBufferARB(" + std::to_string(GL_ARRAY_BUFFER_ARB) +
                                         ", " + std::to_string(instance.GetBufferNames()[i]) + ")";
            const std::string indices = "BindBufferARB(" +
                                        std::to_string(GL_ELEMENT_ARRAY_BUFFER_ARB) + ", " +
                                        std::to_string(instance.GetBufferNames()[n + i]) + ")";
            EXPECT_EQ(recorder.Count(vertices), 1u) << vertices;
            EXPECT_EQ(recorder.Count(indices), 1u) << indices;
        }
        EXPECT_GT(drawn, 0u);
        EXPECT_EQ(recorder.Count("DrawRangeElements"), drawn);
        // Nothing stays bound for later client-array draws.
        ASSERT_FALSE(recorder.Calls().empty());
        // Leaving an index buffer bound would make later draws read their client pointers as
        // offsets into it.
        EXPECT_EQ(recorder.Calls().back(),
                  "BindBufferARB(" + std::to_string(GL_ELEMENT_ARRAY_BUFFER_ARB) + ", 0)");
    }
    const std::vector<uint8_t> rgba = ReadColour();
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_NEAR(CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize), 120 * 100, 2 * (120 + 100));
    EXPECT_LT(OddStencilPixels(manager), 2 * (120 + 100));

    // The names go with the instance.
    platform::gl::GLRecorder recorder(true);
    // A second recorder for the release alone, as the one used for drawing went out of scope with
    // its block.
    platform::gl::ScopedApi scoped(recorder.Table());
    manager.DeleteRenderInstance();
    // One call hands back the whole table of names, not one call per cell or buffer.
    EXPECT_EQ(recorder.Count("DeleteBuffersARB"), 1u);
}

TEST_F(RenderManagerDraw, ReleasingTheInstanceDeletesTheCellLists)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSubVolumeSize=8\n");
    std::unique_ptr<qvvExtFieldWorkpiece> w =
        MakeBoxStock(P3(20.0f, 30.0f, 0.0f), P3(120.0f, 90.0f, 20.0f), 2.0f);
    qvvExtFieldRenderManager& manager = w->GetRenderManager();
    manager.UpdateRenderData(nullptr, false, nullptr);
    // Counted before the release, since the cells go away with the instance.
    size_t lists = 0;
    for (const qvvRenderCell& cell : manager.GetRenderInstance().GetGrid().GetCells())
        lists += cell.m_list != -1 ? 1 : 0;
    ASSERT_GT(lists, 0u);
    platform::gl::GLRecorder recorder(true);
    platform::gl::ScopedApi scoped(recorder.Table());
    manager.DeleteRenderInstance();
    // One call per cell that held a list; cells at -1 have none to delete.
    EXPECT_EQ(recorder.Count("DeleteLists"), lists);
    EXPECT_FALSE(manager.HasRenderInstance());
    // Drawing without an instance draws nothing.
    recorder.Clear();
    // Must return quietly and must not create an instance on demand, as GetRenderInstance would.
    manager.Draw();
    EXPECT_TRUE(recorder.Calls().empty());
}

} // namespace test_render_manager
