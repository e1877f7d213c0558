/*
 * Turns the boundary points of one cubic cell of a workpiece into triangles and edge lines, and
 * uploads or draws them. SetupCell comes first: it loads the boundaries into three grids of nails,
 * one per view, and takes over scalings and settings. MeshCell then halves the cell recursively
 * where its surface is not flat enough, collects the boundaries on the twelve edges of each
 * remaining box, and joins them into cycles that go to the collector as triangles or as pending
 * cycles. The upload and draw methods come last, as they flush the collector before reading it.
 */
#include "verifier/render/qvvCubeTopologyMesher.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvEdgeLines.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvTriangulationResult.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace Verifier
{
namespace
{

typedef Korbel::Vector<float, 3> MesherVector3;

// Two boundaries on one cube edge closer than this in every coordinate
// cancel (world units).
const float kCancelDistance = 0.1f;
// Refinement: a boundary this far off the plane of the first one (cosine of
// its direction with the first normal), or normals spread more than this per
// component, and the cube is halved.
const float kPlaneDeviation = 0.1f;
const float kNormalSpread = 0.01f;
const float kRangeStart = 3.0e38f;

struct LineVertex
{
    float m_position[3];
    uint8_t m_color[4];
};
static_assert(sizeof(LineVertex) == 16, "an edge-line vertex is 16 bytes");

// The world axis of a view's first grid axis, second grid axis and nails:
// view a has a, (a + 1) % 3 and (a + 2) % 3.
int Axis(int view, int k)
{
    return (view + k) % 3;
}

// A zero normal has no direction and throws, which ends the meshing call that met it.
MesherVector3 UnitNormal(const qvvBlockBoundaryPoint& p)
{
    MesherVector3 n(p.m_normalX, p.m_normalY, p.m_normalZ);
    if (n.SquaredLength() == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return n.Normalize();
}

MesherVector3 Position(const qvvBlockBoundaryPoint& p)
{
    return MesherVector3(p.m_x, p.m_y, p.m_z);
}

Korbel::EdgeVertex::Color ToColor(const qvvColor& c)
{
    return {c.GetRedByte(), c.GetGreenByte(), c.GetBlueByte(), c.GetAlphaByte()};
}

float SquaredReferenceDistance(const float p[3])
{
    return SquaredEdgeLineReferenceDistance(cadcam::qvTPoint3d<float>(p[0], p[1], p[2]));
}

// The buffer entry points are there, the cell is in range and the name
// table holds `tables` names for each cell.
bool CanFillCellBuffers(const platform::gl::GLApi& gl, const std::vector<int32_t>& bufferNames,
                        int32_t cell, int32_t cellCount, size_t tables)
{
    return gl.BindBufferARB != nullptr && gl.BufferDataARB != nullptr && cell >= 0 &&
           cell < cellCount && bufferNames.size() >= tables * size_t(cellCount);
}

// Fills one cell's vertex and index buffers and leaves neither bound: left
// bound, later client-array draws would read from them.
template <class Vertex>
void FillCellBuffers(const platform::gl::GLApi& gl, int32_t vertexName,
                     const std::vector<Vertex>& vertices, int32_t indexName,
                     const std::vector<uint32_t>& indices)
{
    // BufferDataARB copies the arrays and replaces the buffer's previous store, so the caller's
    // vectors may go out of scope afterwards and a refill may have another size.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(vertexName));
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB,
                     static_cast<GLsizeiptrARB>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW_ARB);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(indexName));
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                     static_cast<GLsizeiptrARB>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW_ARB);
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// First index of a nail's sorted boundaries with a cell index >= cell.
size_t LowerBound(const std::vector<qvvBlockBoundaryPoint>& nail, int64_t cell)
{
    const auto it = std::lower_bound(nail.begin(), nail.end(), cell,
                                     [](const qvvBlockBoundaryPoint& p, int64_t c)
                                     { return static_cast<int64_t>(p.m_cellIndex) < c; });
    return static_cast<size_t>(it - nail.begin());
}

} // namespace

qvvCubeTopologyMesher::qvvCubeTopologyMesher() : m_collector(true, false) {}

// Loads one cell and has to run before any meshing, since the grids, scalings and clip settings
// used there are set here. Running it again switches to another cell; the cycle cache is kept,
// because its keys do not depend on the cell.
void qvvCubeTopologyMesher::SetupCell(uint32_t x, uint32_t y, uint32_t z, uint32_t size,
                                      qvvExtFieldWorkpiece* workpiece, uint8_t alpha)
{
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    m_workpiece = workpiece;
    m_collector.SetSharpFeatures(true);
    m_cellOrigin[0] = x;
    m_cellOrigin[1] = y;
    m_cellOrigin[2] = z;
    m_cellSize = size;
    // Nails stand on the grid lines, not in the cells, so both outer faces are included: a cell of
    // size 4 has 5 x 5 nails per view.
    const uint32_t side = size + 1;
    for (int a = 0; a < 3; ++a)
    {
        qvvBlockBoundaryGrid& grid = m_viewGrids[a];
        if (grid.m_rowLength != side || grid.m_nails.size() != size_t(side) * side)
        {
            grid.m_nails.assign(size_t(side) * side, std::vector<qvvBlockBoundaryPoint>());
            grid.m_rowLength = side;
        }
        else
        {
            // With an unchanged size the nails are emptied one by one, which keeps their memory
            // for the next cell.
            for (std::vector<qvvBlockBoundaryPoint>& nail : grid.m_nails)
                nail.clear();
        }
        // The origin is passed in the view's own axis order: view 0 gets (x, y, z), view 1 (y, z,
        // x) and view 2 (z, x, y). The nails then run along the last of the three.
        CollectBlockBoundaryPoints(*workpiece, static_cast<qvvExtFieldWorkpiece::ViewIndex>(a),
                                   static_cast<int32_t>(m_cellOrigin[Axis(a, 0)]),
                                   static_cast<int32_t>(m_cellOrigin[Axis(a, 1)]),
                                   static_cast<int32_t>(m_cellOrigin[Axis(a, 2)]),
                                   static_cast<int32_t>(size), grid);
    }
    // The view whose first grid axis is the world axis gives its scaling.
    static const qvvExtFieldWorkpiece::ViewIndex views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                             qvvExtFieldWorkpiece::VIEW_YZX,
                                                             qvvExtFieldWorkpiece::VIEW_ZXY};
    for (int a = 0; a < 3; ++a)
    {
        m_scalings[a] = workpiece->GetView(views[a]).GetXScaling();
        m_fieldSize[a] = static_cast<uint32_t>(std::max(m_scalings[a].m_count, 0));
    }
    // A negative count was turned into 0 above, so such a field makes the cell invalid. MeshCell
    // then succeeds without producing anything.
    m_cellValid = x < m_fieldSize[0] && y < m_fieldSize[1] && z < m_fieldSize[2];
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    m_clipDisplay = settings->ClipDisplay;
    if (m_clipDisplay)
        m_clipBox = GetDebugDisplayBox(*settings);
    m_normalTestCubeSize = settings->DecimationNormalTestCubeSize;
    m_collector.SetCornerAlpha(alpha);
    m_cellAlpha = alpha;
}

// Meshes the cell loaded by SetupCell. A non-zero mode lets flat boxes stay whole; with 0, boxes
// are halved down to the minimum size without a test. The mode is stored because Refine reads it
// again for the parts.
bool qvvCubeTopologyMesher::MeshCell(uint8_t refineMode)
{
    m_refineMode = refineMode;
    if (!m_cellValid)
        return true;
    return MeshCube(m_cellOrigin[0], m_cellOrigin[1], m_cellOrigin[2], m_cellSize, refineMode != 0);
}

bool qvvCubeTopologyMesher::MeshCube(uint32_t x, uint32_t y, uint32_t z, uint32_t size, bool test)
{
    const Box box = {{x, y, z}, {size, size, size}};
    return MeshBox(box, test);
}

bool qvvCubeTopologyMesher::NeedsRefinement(uint32_t x, uint32_t y, uint32_t z, uint32_t size) const
{
    const Box box = {{x, y, z}, {size, size, size}};
    return NeedsRefinement(box);
}

int qvvCubeTopologyMesher::CollectEdgeVertices(uint32_t x, uint32_t y, uint32_t z, uint32_t size)
{
    const Box box = {{x, y, z}, {size, size, size}};
    return CollectEdgeVertices(box);
}

// The longest side decides, so a box is still halved while just one axis is above the minimum.
// Sides can differ after an odd length was halved.
uint32_t qvvCubeTopologyMesher::Box::Size() const
{
    return std::max(m_extent[0], std::max(m_extent[1], m_extent[2]));
}

// Either splits the box or meshes it as a whole. The recursion ends at the minimum cube size,
// which has to be at least 1: Refine hands a one-cell box on unchanged. The result is false when
// some box could not be meshed, while its neighbours may still have produced triangles.
bool qvvCubeTopologyMesher::MeshBox(const Box& box, bool test)
{
    if (m_noRefinementTest)
        test = false;
    const uint32_t size = box.Size();
    // Without the test a box above the minimum size is halved unconditionally. With it, the box
    // stays whole if its boundaries share a colour and lie close to one plane.
    if (size > m_minimumCubeSize && (!test || NeedsRefinement(box)))
        return Refine(box);
    for (std::vector<Korbel::EdgeVertex>& edge : m_edges)
        edge.clear();
    const int g = CollectEdgeVertices(box);
    // No boundary on the edges means nothing to mesh, which is a success. A single one cannot form
    // a polygon and is reported as a failure.
    if (g == 0)
        return true;
    if (g == 1)
        return false;
    // Two boundaries do not make a triangle either, so smaller boxes are tried as long as the size
    // allows it. At the minimum size the pair goes on to MeshCycles.
    if (g == 2 && size > m_minimumCubeSize)
        return Refine(box);
    // Tested on the final box and not before splitting, so a large box that crosses the clip
    // limits can still show those of its parts that lie inside.
    if (!IsInsideClipBox(box))
        return true;
    m_collector.SetCornerAlpha(m_cellAlpha);
    return MeshCycles(WorldBox(box), m_edges);
}

bool qvvCubeTopologyMesher::Refine(const Box& box)
{
    // Each axis longer than one cell is halved, an odd length with the
    // longer half above, so that no layer of cells is lost; for the even
    // sizes of a power-of-two cell these are the eight half cubes.
    uint32_t part[3][2][2];
    int parts[3];
    for (int a = 0; a < 3; ++a)
    {
        const uint32_t e = box.m_extent[a];
        // Extent 5 becomes 2 and 3, with the second part starting at origin + 2. Extent 1 gives h
        // = 0 and stays a single part.
        const uint32_t h = e / 2;
        if (h == 0)
        {
            parts[a] = 1;
            part[a][0][0] = box.m_origin[a];
            part[a][0][1] = e;
        }
        else
        {
            parts[a] = 2;
            part[a][0][0] = box.m_origin[a];
            part[a][0][1] = h;
            part[a][1][0] = box.m_origin[a] + h;
            part[a][1][1] = e - h;
        }
    }
    bool ok = true;
    // z fastest, then y, then x; every part is meshed.
    for (int i = 0; i < parts[0]; ++i)
        for (int j = 0; j < parts[1]; ++j)
            for (int k = 0; k < parts[2]; ++k)
            {
                const Box child = {{part[0][i][0], part[1][j][0], part[2][k][0]},
                                   {part[0][i][1], part[1][j][1], part[2][k][1]}};
                // MeshBox stands before ok in the condition; the other way round, one failed part
                // would keep the later ones from being meshed. The test follows the stored mode,
                // not the flag the parent box was called with.
                ok = MeshBox(child, m_refineMode != 0) && ok;
            }
    return ok;
}

// Compares the boundaries inside the box and on its faces with the first one found, and asks for a
// split at the first that differs in colour, leaves the plane or spreads the normals. A box with
// no boundary, or just one, needs no split.
bool qvvCubeTopologyMesher::NeedsRefinement(const Box& box) const
{
    const uint32_t* lo = box.m_origin;
    const uint32_t* extent = box.m_extent;
    // Small boxes skip the normal comparison, so there only colour and distance from the plane can
    // cause a split.
    const bool testNormals = static_cast<int64_t>(box.Size()) > m_normalTestCubeSize;
    bool first = true;
    qvvColor colour;
    MesherVector3 p0;
    MesherVector3 n0;
    float rangeMin[3] = {kRangeStart, kRangeStart, kRangeStart};
    float rangeMax[3] = {-kRangeStart, -kRangeStart, -kRangeStart};
    for (int a = 0; a < 3; ++a)
    {
        const int b = Axis(a, 1);
        const int c = Axis(a, 2);
        const qvvBlockBoundaryGrid& grid = m_viewGrids[a];
        const int64_t side = grid.m_rowLength;
        // The upper bound is included, because the nails on the far face belong to the box too.
        // Neighbouring boxes therefore both look at their shared face.
        for (int64_t u = lo[a]; u <= int64_t(lo[a]) + extent[a]; ++u)
        {
            for (int64_t v = lo[b]; v <= int64_t(lo[b]) + extent[b]; ++v)
            {
                const int64_t iu = u - m_cellOrigin[a];
                const int64_t iv = v - m_cellOrigin[b];
                if (iu < 0 || iv < 0 || iu >= side || iv >= side)
                    continue;
                const std::vector<qvvBlockBoundaryPoint>& nail =
                    grid.m_nails[static_cast<size_t>(iu + iv * side)];
                for (size_t e = LowerBound(nail, lo[c]); e < nail.size(); ++e)
                {
                    const qvvBlockBoundaryPoint& point = nail[e];
                    // Along the nail the range is half-open: lo = 8 with extent 4 covers cell
                    // indices 8 to 11, and index 12 belongs to the next box.
                    if (int64_t(point.m_cellIndex) >= int64_t(lo[c]) + extent[c])
                        break;
                    if (first)
                    {
                        first = false;
                        colour = point.m_color;
                        p0 = Position(point);
                        n0 = UnitNormal(point);
                        for (int k = 0; k < 3; ++k)
                            rangeMin[k] = rangeMax[k] = n0[k];
                        continue;
                    }
                    if (point.m_color != colour)
                        return true;
                    // The direction from the first boundary is compared with the first normal, so
                    // the limit is an angle and not a distance. With normal (0, 0, 1), an offset
                    // of (3, 0, 0.4) has a cosine of about 0.13 and splits the box, while (3, 0,
                    // 0.2) with about 0.07 does not.
                    MesherVector3 d = Position(point) - p0;
                    // A boundary at the same point lies on every plane.
                    if (d.SquaredLength() > 0.0f &&
                        std::fabs(d.Normalize().Dot(n0)) > kPlaneDeviation)
                        return true;
                    if (testNormals)
                    {
                        const MesherVector3 n = UnitNormal(point);
                        for (int k = 0; k < 3; ++k)
                        {
                            // The range runs over the normals seen so far, so two of them can
                            // differ too much although each is close to the first: x components 0,
                            // 0.006 and -0.006 spread by 0.012 and exceed the limit.
                            rangeMin[k] = std::min(rangeMin[k], n[k]);
                            rangeMax[k] = std::max(rangeMax[k], n[k]);
                            if (rangeMax[k] - rangeMin[k] > kNormalSpread)
                                return true;
                        }
                    }
                }
            }
        }
    }
    return false;
}

// Fills m_edges with the boundaries on the twelve edges and returns how many remain. It appends,
// so the lists have to be empty beforehand, as MeshBox ensures; leftovers could cancel against new
// vertices and falsify the count.
int qvvCubeTopologyMesher::CollectEdgeVertices(const Box& box)
{
    int64_t lo[3];
    int64_t hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = box.m_origin[a];
        hi[a] = lo[a] + box.m_extent[a];
    }
    int count = 0;
    for (int a = 0; a < 3; ++a)
    {
        const int b = Axis(a, 1);
        const int c = Axis(a, 2);
        const qvvBlockBoundaryGrid& grid = m_viewGrids[a];
        const int64_t side = grid.m_rowLength;
        // (coordinate b, coordinate a) of the four edges of this family.
        const int64_t at[4][2] = {{lo[b], lo[a]}, {lo[b], hi[a]}, {hi[b], hi[a]}, {hi[b], lo[a]}};
        for (int i = 0; i < 4; ++i)
        {
            const int edgeId = 4 * a + i;
            std::vector<Korbel::EdgeVertex>& edge = m_edges[static_cast<size_t>(edgeId)];
            const int64_t iu = at[i][1] - m_cellOrigin[a];
            const int64_t iv = at[i][0] - m_cellOrigin[b];
            if (iu < 0 || iv < 0 || iu >= side || iv >= side)
                continue;
            const std::vector<qvvBlockBoundaryPoint>& nail =
                grid.m_nails[static_cast<size_t>(iu + iv * side)];
            for (size_t e = LowerBound(nail, lo[c]); e < nail.size(); ++e)
            {
                const qvvBlockBoundaryPoint& point = nail[e];
                if (int64_t(point.m_cellIndex) >= hi[c])
                    break;
                const Korbel::EdgeVertex vertex(static_cast<uint16_t>(edgeId), Position(point),
                                                UnitNormal(point), ToColor(point.m_color), 0, 0,
                                                point.m_chunkId, point.m_entering ? 1 : 0);
                // Coinciding boundaries vanish in pairs, which removes slivers of no real
                // thickness and keeps an odd or even number of crossings odd or even. Boundaries
                // at 5.00 and 5.05 leave nothing; a third at 5.08 then stays as the only one.
                if (!edge.empty() &&
                    edge.back().m_position.Equals(vertex.m_position, kCancelDistance))
                {
                    edge.pop_back();
                    --count;
                }
                else
                {
                    edge.push_back(vertex);
                    ++count;
                }
            }
        }
    }
    return count;
}

// Joins the edge vertices into cycles and finishes each of them. When no edge has more than one
// vertex, the order of edges is looked up in a cache; otherwise the topology builds the cycles
// anew, as an edge number would not tell which of its vertices is meant.
bool qvvCubeTopologyMesher::MeshCycles(const Korbel::AABoundingBox<float, 3>& box,
                                       const EdgeVertexLists& edges)
{
    size_t m = 0;
    for (const std::vector<Korbel::EdgeVertex>& edge : edges)
        m = std::max(m, edge.size());
    if (m == 0)
        return true;
    const Korbel::CubeTopology& topology = *m_collector.GetTopology();
    Korbel::CycleList cycles;
    if (m == 1)
    {
        // The low 12 bits tell which edges have a vertex, the next 12 whether it is an entering
        // one. Vertices on edges 0 and 5, with the one on 5 entering, set bits 0, 5 and 17:
        // 0x20021. The cache relies on the cycle order depending on nothing else, so positions are
        // left out.
        uint32_t key = 0;
        for (int k = 0; k < Korbel::CubeTopology::kEdgeCount; ++k)
        {
            const std::vector<Korbel::EdgeVertex>& edge = edges[static_cast<size_t>(k)];
            if (edge.empty())
                continue;
            key |= 1u << k;
            if (edge.front().m_inside != 0)
                key |= 1u << (12 + k);
        }
        const std::map<uint32_t, CycleTopology>::const_iterator hit = m_cycleCache.find(key);
        if (hit != m_cycleCache.end())
        {
            // Fresh vertex objects from this cube: cycles pending in the
            // collector keep the vertices they were built with.
            for (const std::vector<uint16_t>& order : hit->second)
            {
                ReferencePtr<Korbel::Cycle> cycle(new Korbel::Cycle(box));
                for (uint16_t id : order)
                    cycle->AppendCopy(edges[id].front());
                cycles.push_back(cycle);
            }
        }
        else
        {
            if (!topology.buildCycles(box, edges, cycles))
                return false;
            // Recorded before FinishCycle runs, since that may insert feature vertices that lie on
            // no edge and belong to this cube alone.
            CycleTopology order;
            bool cacheable = true;
            for (const ReferencePtr<Korbel::Cycle>& cycle : cycles)
            {
                order.emplace_back();
                for (const ReferencePtr<Korbel::EdgeVertex>& v : *cycle)
                {
                    // Replaying a cached order takes the front vertex of each listed edge. A cycle
                    // with a vertex that has no such edge cannot be rebuilt that way, so the whole
                    // entry is dropped.
                    if (v->m_edge >= Korbel::CubeTopology::kEdgeCount || edges[v->m_edge].empty())
                        cacheable = false;
                    else
                        order.back().push_back(v->m_edge);
                }
            }
            if (cacheable)
                m_cycleCache[key] = order;
        }
    }
    else if (!topology.buildCycles(box, edges, cycles))
    {
        return false;
    }
    for (const ReferencePtr<Korbel::Cycle>& cycle : cycles)
    {
        if (cycle)
            FinishCycle(*cycle);
    }
    return true;
}

// A cycle is triangulated at once if sharp features are off or its corners could be settled.
// Otherwise it is added to the collector's cycles, including any feature vertices already
// inserted.
void qvvCubeTopologyMesher::FinishCycle(Korbel::Cycle& cycle)
{
    if (!m_collector.GetSharpFeatures() || InsertFeatureVertices(cycle) != kUnresolvedFeature)
    {
        m_collector.Orient(cycle);
        m_collector.Triangulate(cycle);
    }
    else
    {
        m_collector.GetCycles().AddCycle(cycle);
    }
}

// Looks at each pair of neighbouring vertices on different edges and inserts the feature point the
// topology finds between them. Returns the number inserted, or kUnresolvedFeature if at least one
// pair was left open.
int qvvCubeTopologyMesher::InsertFeatureVertices(Korbel::Cycle& cycle) const
{
    if (cycle.size() < 2)
        return 0;
    typedef Korbel::Cycle::iterator Iterator;
    auto next = [&cycle](Iterator it)
    {
        ++it;
        return it == cycle.end() ? cycle.begin() : it;
    };
    // The walk starts at a vertex whose successor lies on another edge. If there is none, the
    // cycle stays on one edge and has no place for a feature.
    Iterator start = cycle.end();
    for (Iterator it = cycle.begin(); it != cycle.end(); ++it)
    {
        if ((*it)->m_edge != (*next(it))->m_edge)
        {
            start = it;
            break;
        }
    }
    if (start == cycle.end())
        return 0;
    const Korbel::CubeTopology& topology = *m_collector.GetTopology();
    int inserted = 0;
    bool unresolved = false;
    Iterator s = start;
    // The successor is fetched before the insertion and becomes the next s, so an inserted vertex
    // is not examined itself and the walk gets back to start. This relies on insert leaving the
    // other iterators and vertices in place.
    do
    {
        const Iterator r = next(s);
        const Korbel::EdgeVertex& a = **s;
        const Korbel::EdgeVertex& b = **r;
        if (a.m_edge != Korbel::kNoCubeEdge && b.m_edge != Korbel::kNoCubeEdge)
        {
            const int face = Korbel::CubeTopology::CommonFace(a.m_edge, b.m_edge);
            MesherVector3 point;
            const int result = topology.FeaturePoint(cycle.m_box, face, a, b, point);
            // An open pair does not stop the walk; features of later pairs are still inserted.
            if (result == 3)
            {
                unresolved = true;
            }
            else if (result == 1 || result == 2)
            {
                // Colour and group id come from the vertex before the feature; the fields not set
                // here keep their defaults.
                Korbel::EdgeVertex feature;
                feature.m_position = point;
                feature.m_color = a.m_color;
                feature.m_attributes[qvvTriangleCollector::kGroupIdSlot] =
                    a.m_attributes[qvvTriangleCollector::kGroupIdSlot];
                // Inserted before r, that is between s and r.
                cycle.insert(r == cycle.begin() ? cycle.end() : r,
                             ReferencePtr<Korbel::EdgeVertex>(new Korbel::EdgeVertex(feature)));
                ++inserted;
            }
        }
        s = r;
    } while (s != start);
    return unresolved ? kUnresolvedFeature : inserted;
}

bool qvvCubeTopologyMesher::IsInsideClipBox(const Box& box) const
{
    if (!m_clipDisplay)
        return true;
    const qvvDebugDisplayBox& clip = m_clipBox;
    for (int a = 0; a < 3; ++a)
    {
        const uint32_t lo = box.m_origin[a];
        // The box has to lie completely inside the limits, so one that crosses them is left out.
        // Written as a negation, the test also rejects a NaN limit.
        if (!(clip.m_min[a] <= ToWorld(a, lo) && clip.m_max[a] >= ToWorld(a, lo + box.m_extent[a])))
            return false;
    }
    return true;
}

// Gives the position of a grid line, not of a cell centre: step 0.5 and origin -10 put index 4 at
// -8. The far side of a box is therefore at origin + extent.
float qvvCubeTopologyMesher::ToWorld(int axis, uint32_t index) const
{
    const qvVeskanVerifier::FieldCoordinateScaling& s = m_scalings[axis];
    return s.m_step * static_cast<float>(index) + s.m_origin;
}

Korbel::AABoundingBox<float, 3> qvvCubeTopologyMesher::WorldBox(const Box& box) const
{
    const uint32_t* o = box.m_origin;
    const uint32_t* e = box.m_extent;
    const MesherVector3 lo(ToWorld(0, o[0]), ToWorld(1, o[1]), ToWorld(2, o[2]));
    const MesherVector3 hi(ToWorld(0, o[0] + e[0]), ToWorld(1, o[1] + e[1]),
                           ToWorld(2, o[2] + e[2]));
    return Korbel::AABoundingBox<float, 3>(lo, hi);
}

// Writes the collected triangles into the cell's two buffers. The count is cleared first, so after
// an early return the caller has nothing to draw, although the buffers keep their former contents.
void qvvCubeTopologyMesher::UploadTriangles(const std::vector<int32_t>& bufferNames, int32_t cell,
                                            int32_t cellCount, uint32_t& indexCount)
{
    indexCount = 0;
    m_collector.Flush();
    const std::vector<qvvTriangleCollector::Triangle>& triangles = m_collector.GetTriangles();
    if (triangles.empty())
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (!CanFillCellBuffers(gl, bufferNames, cell, cellCount, 2))
        return;
    // Every corner has a vertex of its own: no mesher vertex is shared.
    std::vector<qvvTriangulationVertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(triangles.size() * 3);
    indices.reserve(triangles.size() * 3);
    for (const qvvTriangleCollector::Triangle& t : triangles)
    {
        for (const Korbel::EdgeVertex& corner : t.m_corners)
        {
            qvvTriangulationVertex v;
            for (int k = 0; k < 3; ++k)
            {
                v.m_position[k] = corner.m_position[k];
                v.m_normal[k] = corner.m_normal[k];
            }
            for (int k = 0; k < 4; ++k)
                v.m_color[k] = corner.m_color[static_cast<size_t>(k)];
            // Taken before the vertex is added, so the indices simply count up: 0, 1, 2 for the
            // first triangle and 3, 4, 5 for the second.
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back(v);
        }
    }
    const size_t n = static_cast<size_t>(cell);
    const size_t cells = static_cast<size_t>(cellCount);
    // The name table holds one block of names per kind, each cellCount long. With 10 cells, cell 3
    // has its triangle vertices in name 3 and indices in 13; UploadEdgeLines uses 23 and 33.
    FillCellBuffers(gl, bufferNames[n], vertices, bufferNames[cells + n], indices);
    indexCount = static_cast<uint32_t>(indices.size());
}

qvvColor qvvCubeTopologyMesher::EdgeLineColor(bool upload) const
{
    if (qvvEngineDebug::GetInstance()->UseEdgesDbgColor)
        return upload ? qvvColor(1.0f, 1.0f, 1.0f, 1.0f) : qvvColor(1.0f, 1.0f, 1.0f);
    if (m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    // The colour is returned by value and so copied while holder still exists; a reference could
    // outlive a set that holder owns.
    misc::qvAutoPointer<qvvEngineColorSchemes> holder;
    return SchemesOf(*m_workpiece, holder).GetSecondColor();
}

// Flushes the collector and returns a copy of its lines, each turned to begin at the end nearer
// the reference point. Ends at equal distance stay as they are, and the collector's own lines are
// not changed.
std::vector<qvvTriangleCollector::Line> qvvCubeTopologyMesher::OrderedLines()
{
    m_collector.Flush();
    std::vector<qvvTriangleCollector::Line> lines = m_collector.GetLines();
    for (qvvTriangleCollector::Line& line : lines)
    {
        if (SquaredReferenceDistance(line.m_points[1]) < SquaredReferenceDistance(line.m_points[0]))
        {
            for (int k = 0; k < 3; ++k)
                std::swap(line.m_points[0][k], line.m_points[1][k]);
        }
    }
    return lines;
}

void qvvCubeTopologyMesher::UploadEdgeLines(const std::vector<int32_t>& bufferNames, int32_t cell,
                                            int32_t cellCount, uint32_t& indexCount)
{
    indexCount = 0;
    const qvvColor colour = EdgeLineColor(true);
    const platform::gl::GLApi& gl = platform::gl::Api();
    // The current GL colour changes even when there are no lines or the buffers cannot be filled.
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    const std::vector<qvvTriangleCollector::Line> lines = OrderedLines();
    if (lines.empty())
        return;
    if (!CanFillCellBuffers(gl, bufferNames, cell, cellCount, 4))
        return;
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(lines.size() * 2);
    indices.reserve(lines.size() * 2);
    // The colour is also stored with each vertex, so a changed edge colour shows in the buffers
    // only after another upload.
    const uint8_t bytes[4] = {colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                              colour.GetAlphaByte()};
    for (const qvvTriangleCollector::Line& line : lines)
    {
        for (int e = 0; e < 2; ++e)
        {
            LineVertex v;
            for (int k = 0; k < 3; ++k)
                v.m_position[k] = line.m_points[e][k];
            std::copy(bytes, bytes + 4, v.m_color);
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back(v);
        }
    }
    const size_t n = static_cast<size_t>(cell);
    const size_t cells = static_cast<size_t>(cellCount);
    FillCellBuffers(gl, bufferNames[2 * cells + n], vertices, bufferNames[3 * cells + n], indices);
    indexCount = static_cast<uint32_t>(indices.size());
}

// Draws the lines directly, without buffers. The guard brings back the stencil state, but lighting
// is on afterwards whatever it was before, and polygon offset for fills remains off.
void qvvCubeTopologyMesher::DrawEdgeLines()
{
    const qvvColor colour = EdgeLineColor(false);
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    const std::vector<qvvTriangleCollector::Line> lines = OrderedLines();
    qvvAttribGuard stencil(GL_STENCIL_BUFFER_BIT);
    gl.Disable(GL_LIGHTING);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    {
        // The inner scope ends the primitive before lighting is enabled, as glEnable is not
        // allowed between glBegin and glEnd.
        qvvBeginEndGuard begin(GL_LINES);
        for (const qvvTriangleCollector::Line& line : lines)
        {
            gl.Vertex3fv(line.m_points[0]);
            gl.Vertex3fv(line.m_points[1]);
        }
    }
    gl.Enable(GL_LIGHTING);
}

} // namespace Verifier
