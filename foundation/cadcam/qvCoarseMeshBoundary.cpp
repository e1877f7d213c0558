/*
 * Extracts the open boundary of a triangle mesh as closed polylines, leaving out edges that
 * coincide with others. GetCoarseBoundary drives the work: it walks the boundary edges into vertex
 * loops, turns these into points and passes them to BuildCoarseBoundary once or twice, then
 * simplifies what comes back. BuildCoarseBoundary first cancels exactly equal edges in pairs with
 * a point octree, then uses a line octree to gather the neighbours within the tolerance and cut
 * away covered parts. The remaining pieces are chained and joined end to end. Segments and records
 * are shared by pointer, so identity is tested on the pointer and flags set in one list are seen
 * in another.
 */
#include "foundation/cadcam/qvCoarseMeshBoundary.h"

#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/cadcam/qvLine3dOctree.h"
#include "foundation/cadcam/qvPoint3dOctree.h"
#include "foundation/geometry/qv3dBoundingBox.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef qvTBoundSegment<double> Segment;
typedef misc::qvAutoPointer<Segment> SegmentPointer;
typedef misc::qvAutoPointer<patchSegsStruct> Record;

double SquaredDistance(const Point& a, const Point& b)
{
    const Point d = a - b;
    return d.Dot(d);
}

// Exact comparison with no tolerance: edges cancel as twins only when their coordinates are equal.
bool SamePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The temporary edge marks live only while the loops are collected.
class EdgeMarks
{
public:
    // The mesh is held by reference and must outlive this object.
    explicit EdgeMarks(qvOpenTriMesh& mesh) : m_mesh(mesh) { m_mesh.add_property(m_handle); }
    // Runs on an exception too, so a failed walk leaves no property behind on the mesh.
    ~EdgeMarks() { m_mesh.remove_property(m_handle); }
    // A copy would remove the same property a second time.
    EdgeMarks(const EdgeMarks&) = delete;
    EdgeMarks& operator=(const EdgeMarks&) = delete;

    const OpenMesh::EPropHandleT<int>& GetHandle() const { return m_handle; }

private:
    qvOpenTriMesh& m_mesh;
    OpenMesh::EPropHandleT<int> m_handle;
};

// The first unused record of the list with the same segment ends as the
// segment, in either direction, but not the segment itself.
Record FindTwin(const std::vector<Record>& candidates, const SegmentPointer& segment)
{
    const Point& start = segment->GetStart();
    const Point& end = segment->GetEnd();
    for (const Record& candidate : candidates)
    {
        // The segment's own record is stored at both of its ends, so the search meets it and has
        // to pass over it.
        if (candidate->used || candidate->segment.GetPointer() == segment.GetPointer())
            continue;
        const Point& otherStart = candidate->segment->GetStart();
        const Point& otherEnd = candidate->segment->GetEnd();
        if ((SamePoint(otherStart, start) && SamePoint(otherEnd, end)) ||
            (SamePoint(otherStart, end) && SamePoint(otherEnd, start)))
            return candidate;
    }
    // An empty record tells the caller that there is no twin.
    return Record();
}

// The boundary edges that no other edge repeats exactly.
std::vector<SegmentPointer> RemoveTwinEdges(const std::vector<qvBoundaryPolyline>& loops,
                                            const cadcam::qv3dBoundingBox<double>& box,
                                            std::size_t pointCount)
{
    // The depth follows the cube root of the number of stored ends, two per edge, plus five
    // levels: 500 points give 1000 ends, a root of 10, log2 of 3.32, truncated with the 1.5 to 4,
    // so 9 levels.
    const double levels =
        std::trunc(std::log(std::pow(2.0 * static_cast<double>(pointCount), 1.0 / 3.0)) /
                       std::log(2.0) +
                   1.5) +
        5;
    const uint32_t depth = levels <= 1 ? 1u : (levels > 20 ? 20u : static_cast<uint32_t>(levels));
    cadcam::qvPoint3dOctree<double, patchSegsStruct> ends(box, depth);

    std::vector<std::vector<Record>> records(loops.size());
    for (std::size_t l = 0; l < loops.size(); ++l)
    {
        const qvBoundaryPolyline& loop = loops[l];
        const std::size_t m = loop.size();
        for (std::size_t j = 0; j < m; ++j)
        {
            const Point& from = loop[j];
            // The index wraps, so the last point connects back to the first and m points give m
            // edges.
            const Point& to = loop[(j + 1) % m];
            Record record(new patchSegsStruct());
            record->segment = SegmentPointer(new Segment(from, to));
            records[l].push_back(record);
            ends.AddPointData(from, record);
            ends.AddPointData(to, record);
        }
    }

    for (const std::vector<Record>& list : records)
        for (const Record& record : list)
        {
            if (record->used)
                continue;
            Record twin =
                FindTwin(*ends.GetPointData(record->segment->GetStart()), record->segment);
            if (twin.IsNull())
                twin = FindTwin(*ends.GetPointData(record->segment->GetEnd()), record->segment);
            if (!twin.IsNull())
            {
                // Both are marked, so edges cancel strictly in pairs: of three equal edges the
                // first two go and the third remains.
                record->used = true;
                twin->used = true;
            }
        }

    std::vector<SegmentPointer> remaining;
    for (const std::vector<Record>& list : records)
        for (const Record& record : list)
            if (!record->used)
                remaining.push_back(record->segment);
    return remaining;
}

// Box and depth of the line octree: no flat axis, and cells wider than the
// tolerance on at least two axes where the depth allows.
uint32_t LineOctreeLayout(const std::vector<SegmentPointer>& segments, double tolerance,
                          cadcam::qv3dBoundingBox<double>& box)
{
    // Needs at least one segment; BuildCoarseBoundary returns before this call when none remain.
    box =
        cadcam::qv3dBoundingBox<double>(segments.front()->GetStart(), segments.front()->GetStart());
    for (const SegmentPointer& segment : segments)
    {
        box.AddPoint(segment->GetStart().x, segment->GetStart().y, segment->GetStart().z);
        box.AddPoint(segment->GetEnd().x, segment->GetEnd().y, segment->GetEnd().z);
    }
    const double count = static_cast<double>(segments.size());
    // One level per doubling of the cube root of the count, rounded: 1000 segments give trunc(3.32
    // + 1.5) = 4, and a single one gives 1.
    int depth =
        static_cast<int>(std::trunc(std::log(std::pow(count, 1.0 / 3.0)) / std::log(2.0) + 1.5));
    for (int axis = 0; axis < 3; ++axis)
        if (box.m_max[axis] - box.m_min[axis] < cadcam::kCoarseBoundaryFlatExtent)
        {
            box.m_min[axis] -= 1;
            box.m_max[axis] += 1;
        }
    // An axis can pass the flat test and still be too thin for the depth. At depth 4 the least
    // extent is 16 * 10 * 1e-12 = 1.6e-10.
    const double least = std::ldexp(1.0, depth) * cadcam::kCoarseBoundaryCellExtentFactor *
                         cadcam::kCoarseBoundaryFlatExtent;
    for (int axis = 0; axis < 3; ++axis)
        if (box.m_max[axis] - box.m_min[axis] < least)
        {
            box.m_min[axis] -= least;
            box.m_max[axis] += least;
        }
    // Each level removed doubles the cell size. For a 10 x 10 x 2 box and a tolerance of 1, depth
    // 4 gives 0.625 on the long axes, and depth 3 gives 1.25 on two axes and stops.
    while (depth > 1)
    {
        const double cells = std::ldexp(1.0, depth);
        int wide = 0;
        for (int axis = 0; axis < 3; ++axis)
            if ((box.m_max[axis] - box.m_min[axis]) / cells > tolerance)
                ++wide;
        if (wide >= 2)
            break;
        --depth;
    }
    return static_cast<uint32_t>(depth < 1 ? 1 : depth);
}

// The chains joined end to end into polylines; a polyline closes when its
// ends meet or no chain continues it.
void JoinChains(const std::vector<std::vector<Segment>>& chains, double squaredTolerance,
                std::vector<qvBoundaryPolyline>& polylines)
{
    std::vector<bool> alive(chains.size(), true);
    std::size_t left = chains.size();
    // Only moves forward, since a used chain never becomes alive again.
    std::size_t firstAlive = 0;
    // Needs a chain that is still alive, or the scan would run past the end; the callers check
    // left, and the first call relies on a non-empty list. The new polyline holds just the chain's
    // start, so the next search finds that chain at distance 0.
    auto freshPolyline = [&]()
    {
        while (!alive[firstAlive])
            ++firstAlive;
        return qvBoundaryPolyline(1, chains[firstAlive].front().GetStart());
    };

    polylines.clear();
    qvBoundaryPolyline polyline = freshPolyline();
    // Compared with squared distances: a tolerance of 2 gives 2.25 * 4 = 9, a reach of 3.
    const double reach = cadcam::kCoarseBoundaryJoinFactor * squaredTolerance;
    while (left != 0)
    {
        // Distances that are NaN never compare less, so bestChain then keeps its out-of-range
        // value, which is tested below.
        double best = 1e308;
        std::size_t bestChain = chains.size();
        bool atStart = true;
        for (std::size_t c = 0; c < chains.size(); ++c)
        {
            if (!alive[c])
                continue;
            const double toStart = SquaredDistance(polyline.back(), chains[c].front().GetStart());
            if (toStart < best)
            {
                best = toStart;
                bestChain = c;
                atStart = true;
            }
            // Chains may be joined from either end. The strict comparison lets the earlier chain,
            // and its start before its end, win a tie.
            const double toEnd = SquaredDistance(polyline.back(), chains[c].back().GetEnd());
            if (toEnd < best)
            {
                best = toEnd;
                bestChain = c;
                atStart = false;
            }
        }
        if (bestChain == chains.size() || best > reach)
        {
            // More than one point means that a chain was already added, so the polyline is stored
            // with its ends still apart.
            if (polyline.size() > 1)
            {
                polylines.push_back(polyline);
                polyline = freshPolyline();
                continue;
            }
            // A fresh polyline always finds its own chain unless the points
            // are no numbers; take that chain so the walk goes on.
            bestChain = firstAlive;
            atStart = true;
        }

        // Both ends of each segment are added, so shared points repeat: a fresh polyline at P0
        // with segments P0-P1 and P1-P2 becomes P0, P0, P1, P1, P2. BuildCoarseBoundary removes
        // the repeats afterwards. A chain met at its end is walked backwards with the ends
        // swapped.
        const std::vector<Segment>& chain = chains[bestChain];
        if (atStart)
            for (const Segment& segment : chain)
            {
                polyline.push_back(segment.GetStart());
                polyline.push_back(segment.GetEnd());
            }
        else
            for (auto segment = chain.rbegin(); segment != chain.rend(); ++segment)
            {
                polyline.push_back(segment->GetEnd());
                polyline.push_back(segment->GetStart());
            }
        alive[bestChain] = false;
        --left;

        // The last polyline is stored whether or not its ends meet, since no chain is left to
        // extend it.
        if (SquaredDistance(polyline.front(), polyline.back()) < squaredTolerance || left == 0)
        {
            polylines.push_back(polyline);
            if (left != 0)
                polyline = freshPolyline();
        }
    }
}

} // namespace

// Appends one loop of vertex indices for each walk along unmarked boundary edges and does not
// clear the list first. The marks are reset here, so their earlier values do not matter.
void CollectBoundaryLoops(qvOpenTriMesh& mesh, const OpenMesh::EPropHandleT<int>& marks,
                          std::vector<qvBoundaryLoop>& loops)
{
    const std::size_t edgeCount = mesh.n_edges();
    for (std::size_t index = 0; index < edgeCount; ++index)
        mesh.property(marks, OpenMesh::EdgeHandle(static_cast<int>(index))) = 0;

    // Bounds that hold on any mesh, even where boundary fans meet at a vertex.
    const std::size_t stepLimit = 2 * edgeCount;
    const std::size_t turnLimit = mesh.n_halfedges();
    for (std::size_t index = 0; index < edgeCount; ++index)
    {
        OpenMesh::EdgeHandle edge(static_cast<int>(index));
        if (!mesh.is_boundary(edge) || mesh.property(marks, edge) != 0)
            continue;
        const OpenMesh::EdgeHandle startEdge = edge;
        qvBoundaryLoop loop;
        for (std::size_t step = 0; step < stepLimit; ++step)
        {
            // A boundary edge has a face on one side only; the half-edge on that side is taken so
            // that the walk can go on through faces.
            OpenMesh::HalfedgeHandle h = mesh.halfedge_handle(edge, 0);
            if (!mesh.face_handle(h).is_valid())
                h = mesh.halfedge_handle(edge, 1);
            // Only the far vertex is stored, so a closed loop of k edges yields k indices and does
            // not repeat its first one.
            loop.push_back(mesh.to_vertex_handle(h).idx());
            mesh.property(marks, edge) = 1;

            const bool turnBack =
                mesh.opposite_halfedge_handle(mesh.prev_halfedge_handle(
                    mesh.opposite_halfedge_handle(h))) == mesh.next_halfedge_handle(h);
            // This half-edge leaves the vertex just stored. Crossing to the opposite half-edge and
            // taking its successor gives the next edge leaving the same vertex, so the turning
            // goes through the fan of faces until it meets a boundary edge.
            OpenMesh::HalfedgeHandle next = mesh.next_halfedge_handle(h);
            for (std::size_t turn = 0;
                 turn < turnLimit && !mesh.is_boundary(mesh.edge_handle(next)); ++turn)
                next = turnBack ? mesh.opposite_halfedge_handle(mesh.prev_halfedge_handle(next))
                                : mesh.next_halfedge_handle(mesh.opposite_halfedge_handle(next));
            // The turn limit ran out without a boundary edge; the vertices gathered so far are
            // still kept as a loop.
            if (!mesh.is_boundary(mesh.edge_handle(next)))
                break;
            edge = mesh.edge_handle(next);
            // An edge walked before closes the loop too, so every walk ends.
            if (edge == startEdge || mesh.property(marks, edge) != 0)
                break;
        }
        loops.push_back(loop);
    }
}

// Keeps the order of loops and vertices. The indices must still match the mesh, so its vertices
// may not be renumbered between collecting the loops and this call.
std::vector<qvBoundaryPolyline> BoundaryLoopsToPoints(const qvOpenTriMesh& mesh,
                                                      const std::vector<qvBoundaryLoop>& loops)
{
    std::vector<qvBoundaryPolyline> points;
    points.reserve(loops.size());
    for (const qvBoundaryLoop& loop : loops)
    {
        qvBoundaryPolyline polyline;
        polyline.reserve(loop.size());
        for (int32_t vertex : loop)
        {
            const qvOpenTriMesh::Point& p = mesh.point(OpenMesh::VertexHandle(vertex));
            polyline.emplace_back(p[0], p[1], p[2]);
        }
        points.push_back(polyline);
    }
    return points;
}

// Replaces the content of polylines, which stays empty when there are no points or every edge
// cancels. The output is cleared before the loops are read, so the two arguments must be different
// vectors.
void BuildCoarseBoundary(const std::vector<qvBoundaryPolyline>& loops, double tolerance,
                         std::vector<qvBoundaryPolyline>& polylines)
{
    const double squaredTolerance = tolerance * tolerance;
    polylines.clear();

    cadcam::qv3dBoundingBox<double> box;
    std::size_t pointCount = 0;
    for (const qvBoundaryPolyline& loop : loops)
        for (const Point& p : loop)
        {
            if (pointCount == 0)
                box = cadcam::qv3dBoundingBox<double>(p, p);
            else
                box.AddPoint(p.x, p.y, p.z);
            ++pointCount;
        }
    if (pointCount == 0)
        return;
    // A planar mesh has no extent on one axis; the point octree gets a box with some depth there,
    // for example 0 to 1 for z = 0.
    for (int axis = 0; axis < 3; ++axis)
        if (box.m_max[axis] == box.m_min[axis])
            box.m_max[axis] += 1;

    const std::vector<SegmentPointer> remaining = RemoveTwinEdges(loops, box, pointCount);
    if (remaining.empty())
        return;

    cadcam::qv3dBoundingBox<double> lineBox;
    const uint32_t depth = LineOctreeLayout(remaining, tolerance, lineBox);
    cadcam::qvLine3dOctree<double, Segment> lines(lineBox, depth);
    for (const SegmentPointer& segment : remaining)
        lines.AddSegmentData(segment->GetStart(), segment->GetEnd(), segment, 0);

    // All flags are set before any piece is cut.
    std::vector<misc::qvAutoPointer<Segment::Neighbours>> neighbours;
    neighbours.reserve(remaining.size());
    for (const SegmentPointer& segment : remaining)
    {
        misc::qvAutoPointer<Segment::Neighbours> near =
            lines.GetSegmentData(segment->GetStart(), segment->GetEnd(), tolerance);
        // The lookup can return the segment itself, which must not count among its own neighbours.
        auto self = std::find_if(near->begin(), near->end(),
                                 [&](const SegmentPointer& other)
                                 { return other.GetPointer() == segment.GetPointer(); });
        if (self != near->end())
            near->erase(self);
        segment->SetMultiplyCovered(segment->IsMultiplyCovered(*near, squaredTolerance));
        // Added for each segment in turn, so entry s belongs to remaining[s] in the cutting loop
        // below.
        neighbours.push_back(near);
    }
    std::vector<Segment> pieces;
    for (std::size_t s = 0; s < remaining.size(); ++s)
    {
        const misc::qvAutoPointer<std::vector<Segment>> uncovered =
            remaining[s]->SplitUncovered(neighbours[s], squaredTolerance);
        pieces.insert(pieces.end(), uncovered->begin(), uncovered->end());
    }
    // JoinChains begins by looking for a live chain and cannot start on an empty list.
    if (pieces.empty())
        return;

    // The chains are a temporary that lives until the end of this statement, long enough for
    // JoinChains to read them by reference.
    JoinChains(*SplitIntoChains(pieces), squaredTolerance, polylines);

    for (auto polyline = polylines.begin(); polyline != polylines.end();)
    {
        if (polyline->size() <= 2)
        {
            polyline = polylines.erase(polyline);
            continue;
        }
        polyline->erase(std::unique(polyline->begin(), polyline->end(), SamePoint),
                        polyline->end());
        // This adds up squared step lengths, to match the squared tolerance. With a tolerance of
        // 1, two steps of 0.6 sum to 0.72 and the polyline is dropped, though its path is 1.2
        // long.
        double length = 0;
        for (std::size_t p = 1; p < polyline->size(); ++p)
            length += SquaredDistance((*polyline)[p - 1], (*polyline)[p]);
        if (length < squaredTolerance)
            polyline = polylines.erase(polyline);
        else
            ++polyline;
    }
    // Each result ends with an exact copy of its first point, including those whose ends were only
    // near each other or never met. If the ends were already equal, the point now appears twice at
    // the end, and the simplification removes the surplus.
    for (qvBoundaryPolyline& polyline : polylines)
    {
        const Point first = polyline.front();
        polyline.push_back(first);
    }
}

// Removes repeated points and sharp corners beside short edges, in place and in one pass. For a
// closed polyline the duplicate first point is dropped on the way and put back at the end: A, B,
// C, A, A shrinks to B, C, A and becomes A, B, C, A. Fewer than four points are left untouched.
void SimplifyBoundaryPolyline(qvBoundaryPolyline& polyline, double tolerance)
{
    if (polyline.size() < 4)
        return;
    const bool closed = SamePoint(polyline.front(), polyline.back());
    std::size_t i = 0;
    while (i < polyline.size())
    {
        const std::size_t count = polyline.size();
        const Point& point = polyline[i];
        // Neighbours wrap around the ends. In a closed polyline the first point therefore has its
        // own copy as predecessor and is erased at distance 0; a single remaining point is its own
        // neighbour and goes as well.
        const Point toPrevious = polyline[i == 0 ? count - 1 : i - 1] - point;
        const Point toNext = polyline[i + 1 == count ? 0 : i + 1] - point;
        const double a = toPrevious.Length();
        const double b = toNext.Length();
        if (a <= cadcam::kCoarseBoundaryPointTolerance ||
            b <= cadcam::kCoarseBoundaryPointTolerance)
        {
            polyline.erase(polyline.begin() + static_cast<std::ptrdiff_t>(i));
            // The index stays, because the following point has moved into this place and must be
            // tested against its new neighbours. Points before it are not tested again.
            continue;
        }
        // The cosine is taken between the directions to both neighbours: a right angle gives 0 and
        // is removed beside a short edge, while a straight run gives -1 and stays.
        if ((a < tolerance || b < tolerance) &&
            (toPrevious * (1 / a)).Dot(toNext * (1 / b)) > cadcam::kCoarseBoundarySpikeCosine)
        {
            polyline.erase(polyline.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    if (!closed)
        return;
    // Nothing that could be closed again is left of a collapsed loop.
    if (polyline.size() < 3)
    {
        polyline.clear();
        return;
    }
    // The start copy was erased in the loop, so the last point is repeated in front to close the
    // polyline again.
    const Point last = polyline.back();
    polyline.insert(polyline.begin(), last);
}

// Changes the mesh only by refreshing its face normals and by adding an edge property that is
// removed again. The tolerances are distances in mesh units.
std::vector<qvBoundaryPolyline> GetCoarseBoundary(qvOpenTriMesh& mesh, double tolerance,
                                                  double firstTolerance)
{
    mesh.update_face_normals();
    std::vector<qvBoundaryLoop> loops;
    {
        const EdgeMarks marks(mesh);
        CollectBoundaryLoops(mesh, marks.GetHandle(), loops);
    }
    std::vector<qvBoundaryPolyline> points = BoundaryLoopsToPoints(mesh, loops);
    // The extra pass runs only with a smaller, non-zero first tolerance: 0.01 before 0.1 gives two
    // passes, while 0 or 0.2 before 0.1 gives one. Its polylines become the loops of the main
    // pass.
    if (firstTolerance != 0 && tolerance > firstTolerance)
    {
        std::vector<qvBoundaryPolyline> coarse;
        BuildCoarseBoundary(points, firstTolerance, coarse);
        points.swap(coarse);
    }
    std::vector<qvBoundaryPolyline> result;
    BuildCoarseBoundary(points, tolerance, result);
    for (qvBoundaryPolyline& polyline : result)
        SimplifyBoundaryPolyline(polyline, tolerance);
    // Simplifying clears a loop that has collapsed, so the empty ones are taken out here.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const qvBoundaryPolyline& polyline)
                                { return polyline.empty(); }),
                 result.end());
    return result;
}
