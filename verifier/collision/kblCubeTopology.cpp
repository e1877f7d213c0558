/*
 * Turns the surface crossings on the edges of one cube cell into closed cycles, places
 * sharp-feature points between neighbouring cycle vertices, and finds an interior vertex for a
 * cycle. The static tables tie edges to faces; buildCycles uses them to list the crossings of each
 * face, repair odd faces, pair the crossings and walk from face to face. The lists and maps hold
 * bare pointers into the caller's edgeVertices, while the cycles receive copies, so a finished
 * cycle does not depend on the input. ComputeCycleVertex expects feature points in a cycle to
 * carry kNoCubeEdge and treats all other vertices as crossings.
 */
#include "verifier/collision/kblCubeTopology.h"

#include "verifier/collision/kblMatrix3.h"
#include "verifier/collision/kblTolerances.h"
#include "verifier/util/qvvTraceFormat.h"

#include <cmath>
#include <limits>
#include <map>

namespace Korbel
{

// Edges 0 to 3 run along z, 4 to 7 along x and 8 to 11 along y. The other tables use the same
// numbering, so an edge cannot be renumbered in one table alone.
const short CubeTopology::s_edgeAxis[kEdgeCount] = {2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1};

// Edge 0 bounds faces 1 and 2, so it is the z edge at x-min and y-min. The order within a pair
// matters to CommonFace, which tries the first entry first.
const short CubeTopology::s_edgeFaces[kEdgeCount][2] = {
    {1, 2}, {2, 4}, {4, 5}, {5, 1}, {2, 0}, {0, 5}, {5, 3}, {3, 2}, {0, 1}, {1, 3}, {3, 4}, {4, 0},
};

// Each row is a closed loop around its face: face 0 goes forward along edge 8 in y and edge 5 in
// x, then back along edges 11 and 4 to the starting corner. Each edge occurs in the rows of its
// two faces, so a crossing is listed on both.
const short CubeTopology::s_faceEdges[kFaceCount][4] = {
    {8, 5, 11, 4}, {0, 9, 3, 8}, {4, 1, 7, 0}, {9, 6, 10, 7}, {1, 10, 2, 11}, {5, 2, 6, 3},
};

// For face 3, edge 7 at z-max and y-min becomes edge 4 at z-min and y-min of the cell above. Edges
// running along the axis between the two cells keep their number, as they do not lie on the shared
// face.
const short CubeTopology::s_neighbourEdges[3][kEdgeCount] = {
    {0, 1, 2, 3, 7, 6, 5, 4, 9, 8, 11, 10},
    {1, 0, 3, 2, 4, 5, 6, 7, 11, 10, 9, 8},
    {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11},
};

namespace
{

using FaceList = std::vector<const EdgeVertex*>;
using FaceLists = std::array<FaceList, CubeTopology::kFaceCount>;
// Partners on one face, keyed by object identity.
using FaceMap = std::map<const EdgeVertex*, const EdgeVertex*>;

const char* const kBuildCycles = "Korbel::CubeTopology::buildCycles";
const char* const kRescue0 = "rescue0";

// Two crossings of the same colour whose normals are closer than this meet
// without a feature.
const float kSameNormalDot = 0.9f;
// Tangent lines meeting on the wrong side: a meeting point nearer than this
// fraction of the cell size to a crossing is taken as that crossing.
const double kNearFraction = 0.2;
// Interior cycle vertex: the most refinement steps.
const int kCycleVertexMaxSteps = 50;

bool IsCubeEdge(int edge)
{
    return edge >= 0 && edge < CubeTopology::kEdgeCount;
}

// A closed surface cuts the boundary loop of a face an even number of times, so an odd list means
// a missing or surplus crossing and cannot be split into pairs.
bool IsOdd(const FaceList& list)
{
    return list.size() % 2 != 0;
}

bool AnyOdd(const FaceLists& lists)
{
    for (const FaceList& list : lists)
    {
        if (IsOdd(list))
        {
            return true;
        }
    }
    return false;
}

void EraseFirst(FaceList& list, const EdgeVertex* vertex)
{
    for (FaceList::iterator it = list.begin(); it != list.end(); ++it)
    {
        if (*it == vertex)
        {
            list.erase(it);
            return;
        }
    }
}

// Removes, pair by pair, a vertex shared by two faces with odd counts.
bool Rescue0(FaceLists& lists, bool verbose)
{
    // Each round takes one vertex away from two odd faces. Both become even, so the number of odd
    // faces drops by two and the loop must end.
    while (AnyOdd(lists))
    {
        int odd = -1;
        for (int f = 0; f < CubeTopology::kFaceCount && odd < 0; ++f)
        {
            if (IsOdd(lists[f]))
            {
                odd = f;
            }
        }
        if (odd < 0)
        {
            if (verbose)
            {
                Verifier::TraceFormat("%24s: could not find a face0 with odd number of vertices",
                                      kRescue0);
            }
            return false;
        }
        const EdgeVertex* shared = nullptr;
        int otherFace = -1;
        // The vertex has to leave both of its faces, because the cycle walk passes from one to the
        // other through it. If the other face were even, the removal would only move the odd count
        // there.
        for (const EdgeVertex* vertex : lists[odd])
        {
            const int other = CubeTopology::OtherFace(vertex->m_edge, odd);
            if (other >= 0 && IsOdd(lists[other]))
            {
                shared = vertex;
                otherFace = other;
                break;
            }
        }
        if (shared == nullptr)
        {
            if (verbose)
            {
                Verifier::TraceFormat(
                    "%24s: could not find a common point of two faces with odd number of vertices",
                    kRescue0);
            }
            return false;
        }
        EraseFirst(lists[odd], shared);
        EraseFirst(lists[otherFace], shared);
    }
    return true;
}

// Drops crossings that lie just outside the cell along their edge (they
// belong to the neighbour); falls back to Rescue0 when that does not even
// out the faces.
bool Rescue(FaceLists& lists, const AABoundingBox<float, 3>& box, bool verbose)
{
    // All faces can be even and still have failed the alternation test in buildCycles; such lists
    // go on to the pairing unchanged.
    if (!AnyOdd(lists))
    {
        return true;
    }
    // The filtered lists are used only if all faces come out even. As soon as one is odd, Rescue0
    // works on the untouched originals instead.
    FaceLists filtered;
    for (int f = 0; f < CubeTopology::kFaceCount; ++f)
    {
        for (const EdgeVertex* vertex : lists[f])
        {
            bool outside = false;
            if (IsCubeEdge(vertex->m_edge))
            {
                const int a = CubeTopology::s_edgeAxis[vertex->m_edge];
                // The position is shifted along the normal before the test, so close to a cell
                // corner the direction of the normal can decide. The outcome depends only on the
                // vertex and the box, so a dropped crossing vanishes from both of its faces.
                const float c = vertex->m_position[a] + kRescueNormalShift * vertex->m_normal[a];
                outside = c < box.GetMin()[a] || c > box.GetMax()[a];
            }
            if (!outside)
            {
                filtered[f].push_back(vertex);
            }
        }
        if (IsOdd(filtered[f]))
        {
            return Rescue0(lists, verbose);
        }
    }
    lists = filtered;
    return true;
}

// Pairs the crossings of one face: the sharpest turn first, with the
// neighbour whose normal is closer to its own.
void PairFace(FaceList list, FaceMap& map)
{
    // Partners are cyclic neighbours, so the segments on the face do not cross and the remaining
    // entries stay in loop order. With dot products -0.8 for entries 0 and 1, 0.9 for 1 and 2,
    // -0.7 for 2 and 3, and 0.95 for 3 and 0, entry 0 is chosen and joined to 3, which leaves 1
    // and 2 for each other.
    while (list.size() > 2)
    {
        const std::size_t n = list.size();
        std::size_t chosen = 0;
        float best = 1.0f;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float d = list[i]->m_normal.Dot(list[(i + 1) % n]->m_normal);
            if (d < best)
            {
                best = d;
                chosen = i;
            }
        }
        const std::size_t predecessor = (chosen + n - 1) % n;
        const std::size_t successor = (chosen + 1) % n;
        const Vector<float, 3>& normal = list[chosen]->m_normal;
        // The predecessor wins a tie.
        const std::size_t partner =
            normal.Dot(list[predecessor]->m_normal) < normal.Dot(list[successor]->m_normal)
                ? successor
                : predecessor;
        // Both directions are stored, because the walk may enter the face at either crossing.
        map[list[chosen]] = list[partner];
        map[list[partner]] = list[chosen];
        // The larger index is erased first, so that the smaller one still names the same entry.
        list.erase(list.begin() + static_cast<long>(std::max(chosen, partner)));
        list.erase(list.begin() + static_cast<long>(std::min(chosen, partner)));
    }
    if (list.size() == 2)
    {
        map[list[0]] = list[1];
        map[list[1]] = list[0];
    }
}

struct Point2
{
    double x;
    double y;
};

Point2 operator+(Point2 a, Point2 b)
{
    return {a.x + b.x, a.y + b.y};
}
Point2 operator-(Point2 a, Point2 b)
{
    return {a.x - b.x, a.y - b.y};
}
Point2 operator*(double s, Point2 a)
{
    return {s * a.x, s * a.y};
}
double Dot(Point2 a, Point2 b)
{
    return a.x * b.x + a.y * b.y;
}
double Length(Point2 a)
{
    return std::sqrt(Dot(a, a));
}
// A quarter turn counterclockwise, (1, 0) to (0, 1), which makes a tangent out of a normal.
Point2 Perp(Point2 a)
{
    return {-a.y, a.x};
}
// The length is the divisor, so callers must rule out a vanishing vector first.
Point2 Normalized(Point2 a)
{
    const double l = Length(a);
    return {a.x / l, a.y / l};
}

Vector<float, 3> Blend(double wb, const EdgeVertex& b, double wa, const EdgeVertex& a)
{
    Vector<float, 3> p;
    for (int i = 0; i < 3; ++i)
    {
        p[i] = static_cast<float>(wb * b.m_position[i] + wa * a.m_position[i]);
    }
    return p;
}

} // namespace

int CubeTopology::CommonFace(int a, int b)
{
    if (!IsCubeEdge(a) || !IsCubeEdge(b))
    {
        return -1;
    }
    // Edges 0 {1, 2} and 1 {2, 4} give 2, since face 1 does not bound edge 1. The fallback is not
    // checked against b, so the answer is a common face only if the edges have one.
    const int faceA = s_edgeFaces[a][0];
    return faceA == s_edgeFaces[b][0] || faceA == s_edgeFaces[b][1] ? faceA : s_edgeFaces[a][1];
}

int CubeTopology::OtherFace(int edge, int face)
{
    if (!IsCubeEdge(edge))
    {
        return -1;
    }
    // Edge 0 gives 2 when seen from face 1, and 1 when seen from face 2. A face that does not
    // bound the edge yields the edge's first face.
    return face == s_edgeFaces[edge][0] ? s_edgeFaces[edge][1] : s_edgeFaces[edge][0];
}

// Lists the crossings of each face, pairs them, then follows the pairs around the cell. After a
// successful rescue the cycles are complete although the result is false, so false does not mean
// that cycles is empty.
bool CubeTopology::buildCycles(const AABoundingBox<float, 3>& box,
                               const EdgeVertexLists& edgeVertices, CycleList& cycles) const
{
    cycles.clear();
    bool consistent = true;

    FaceLists lists;
    for (int f = 0; f < kFaceCount; ++f)
    {
        bool previous = false;
        for (int k = 0; k < 4; ++k)
        {
            const std::vector<EdgeVertex>& onEdge = edgeVertices[s_faceEdges[f][k]];
            const bool forward = k < 2;
            const std::size_t n = onEdge.size();
            for (std::size_t j = 0; j < n; ++j)
            {
                // Walking the last two edges backward keeps the list in loop order around the
                // face, which PairFace needs to find cyclic neighbours.
                const EdgeVertex& vertex = onEdge[forward ? j : n - 1 - j];
                // The flag is flipped on edges walked backward, so that values compare around the
                // whole loop. The last and first entries need no test of their own: in an
                // alternating list they differ exactly when the count is even, and the count is
                // checked below.
                const bool orientation = forward == (vertex.m_inside != 0);
                // Crossings alternate between entering and leaving material.
                if (!lists[f].empty() && orientation == previous)
                {
                    consistent = false;
                }
                lists[f].push_back(&vertex);
                previous = orientation;
            }
        }
    }

    if (AnyOdd(lists))
    {
        consistent = false;
    }
    if (!consistent && !Rescue(lists, box, m_verbose))
    {
        if (m_verbose)
        {
            Verifier::TraceFormat("%24s: wrong  number of face vertices at cube faces",
                                  kBuildCycles);
        }
        return false;
    }

    // After the pairing, a crossing is a key in the maps of both of its faces. The walk erases the
    // entries it uses, so leftovers at the end mean that some pairs were not reached.
    std::array<FaceMap, kFaceCount> maps;
    for (int f = 0; f < kFaceCount; ++f)
    {
        if (lists[f].empty())
        {
            continue;
        }
        if (IsOdd(lists[f]))
        {
            if (m_verbose)
            {
                Verifier::TraceFormat("%24s: odd number of face vertices at cube face: %d",
                                      kBuildCycles, f);
            }
            return false;
        }
        PairFace(lists[f], maps[f]);
    }

    int budget = kVertexBudget;
    while (budget > 0)
    {
        int face = -1;
        for (int f = 0; f < kFaceCount && face < 0; ++f)
        {
            if (!maps[f].empty())
            {
                face = f;
            }
        }
        if (face < 0)
        {
            break;
        }
        ReferencePtr<Cycle> cycle(new Cycle(box));
        // The cycle joins the list before it is filled, so a walk that fails leaves its unfinished
        // cycle there.
        cycles.push_back(cycle);

        // The map is ordered by address, which can change from run to run. Starting at the
        // greatest vertex under EdgeVertex::Less ties the start to the vertices' values instead.
        const EdgeVertex* from = nullptr;
        for (const FaceMap::value_type& entry : maps[face])
        {
            if (from == nullptr || EdgeVertex::Less(*from, *entry.first))
            {
                from = entry.first;
            }
        }
        if (from == nullptr)
        {
            if (m_verbose)
            {
                Verifier::TraceFormat("%24s: buildCycles: error: first not in faceEdgesMap !",
                                      kBuildCycles);
            }
            return false;
        }
        const EdgeVertex* to = maps[face][from];
        if (to == nullptr)
        {
            if (m_verbose)
            {
                Verifier::TraceFormat("%24s: error: to = 0!", kBuildCycles);
            }
            return false;
        }
        const EdgeVertex* const start = from;
        cycle->AppendCopy(*from);
        --budget;
        // Take one crossing on each of edges 8, 4 and 0, which makes the pairs (8, 4) on face 0,
        // (4, 0) on face 2 and (0, 8) on face 1. Starting from 8 on face 0, the walk appends 8 and
        // 4, crosses edge 4 to face 2, appends 0, crosses edge 0 to face 1 and meets 8 again,
        // which closes a cycle of three.
        for (;;)
        {
            cycle->AppendCopy(*to);
            --budget;
            FaceMap& map = maps[face];
            if (map.find(from) == map.end())
            {
                if (m_verbose)
                {
                    Verifier::TraceFormat("%24s: buildCycles: error: from not in faceEdgesMap !",
                                          kBuildCycles);
                }
                return false;
            }
            if (map.find(to) == map.end())
            {
                if (m_verbose)
                {
                    Verifier::TraceFormat("%24s: buildCycles: error: to not in faceEdgesMap !",
                                          kBuildCycles);
                }
                return false;
            }
            map.erase(from);
            map.erase(to);

            face = OtherFace(to->m_edge, face);
            const EdgeVertex* next = nullptr;
            if (face >= 0)
            {
                const FaceMap::const_iterator found = maps[face].find(to);
                if (found != maps[face].end())
                {
                    next = found->second;
                }
            }
            if (next == nullptr)
            {
                if (m_verbose)
                {
                    Verifier::TraceFormat("%24s: error: to = 0!", kBuildCycles);
                }
                return false;
            }
            if (next == start)
            {
                // The closing pair is used up here without another append, since the start is
                // already the first vertex of the cycle.
                maps[face].erase(to);
                maps[face].erase(next);
                break;
            }
            from = to;
            to = next;
            // Stopping here leaves the pair just looked up in its map, so the final check for
            // leftovers returns false.
            if (budget <= 0)
            {
                break;
            }
        }
    }

    for (int f = 0; f < kFaceCount; ++f)
    {
        if (!maps[f].empty())
        {
            if (m_verbose)
            {
                Verifier::TraceFormat("%24s: error:  faceEdgesMap not empty: face = %d !",
                                      kBuildCycles, f);
            }
            return false;
        }
    }
    return consistent;
}

// Leaves point untouched when the result is 0.
int CubeTopology::FeaturePoint(const AABoundingBox<float, 3>& box, int face, const EdgeVertex& a,
                               const EdgeVertex& b, Vector<float, 3>& point) const
{
    if (face < 0 || face >= kFaceCount)
    {
        return 0;
    }
    // Ordering the two by value rather than by argument makes the result independent of the
    // direction in which a cycle passes the face.
    const EdgeVertex& first = EdgeVertex::Less(b, a) ? b : a;
    const EdgeVertex& second = &first == &a ? b : a;
    const bool sameColor = first.m_color == second.m_color;
    if (sameColor && first.m_normal.Dot(second.m_normal) > kSameNormalDot)
    {
        return 0;
    }

    if (face >= 3)
    {
        // Seen from the neighbour above, so that both cells place the same point.
        const int k = (face - 1) % 3;
        // Face 4 gives k = 0: a box from 0 to 2 in x becomes one from 2 to 4, and the pair is
        // handled on its face 1. The positions stay as they are; only the edge numbers of the
        // copies change. Since face - 3 lies in 0 to 2, the call recurses just once.
        Vector<float, 3> min = box.GetMin();
        Vector<float, 3> max = box.GetMax();
        const float extent = max[k] - min[k];
        min[k] = max[k];
        max[k] = max[k] + extent;
        const AABoundingBox<float, 3> neighbour(min, max);
        EdgeVertex firstCopy(first);
        EdgeVertex secondCopy(second);
        const short* renumber = s_neighbourEdges[face - 3];
        if (IsCubeEdge(firstCopy.m_edge))
        {
            firstCopy.m_edge = static_cast<uint16_t>(renumber[firstCopy.m_edge]);
        }
        if (IsCubeEdge(secondCopy.m_edge))
        {
            secondCopy.m_edge = static_cast<uint16_t>(renumber[secondCopy.m_edge]);
        }
        return FeaturePoint(neighbour, face - 3, firstCopy, secondCopy, point);
    }

    // The face plane's coordinates (x, y), (y, z) or (z, x), and the third.
    const int i0 = face == 0 ? 0 : face == 1 ? 1 : 2;
    const int i1 = (i0 + 1) % 3;
    const int i2 = (i0 + 2) % 3;
    const int sameEdgeResult = first.m_edge == second.m_edge ? 3 : 2;
    const double smallSquare = kFloatSmallSquare;

    // This is the part of the first normal that lies in the face plane. When it nearly vanishes
    // there is no usable tangent line, and the point goes nine tenths of the way to the second
    // crossing. For the second normal the weights are reversed.
    Point2 u{first.m_normal[i0], first.m_normal[i1]};
    if (Dot(u, u) < smallSquare)
    {
        point = Blend(0.9, second, 0.1, first);
        return 2;
    }
    u = Normalized(u);
    Point2 m{second.m_normal[i0], second.m_normal[i1]};
    if (Dot(m, m) < smallSquare)
    {
        point = Blend(0.1, second, 0.9, first);
        return sameEdgeResult;
    }
    m = Normalized(m);
    // For unit vectors this is the sine of the angle between them. It has the same magnitude as
    // the divisor Dot(u, direction) below, so nearly parallel lines do not reach the division.
    if (std::fabs(Dot(m, Perp(u))) < kParallelTangentTolerance)
    {
        point = Blend(0.5, second, 0.5, first);
        return sameEdgeResult;
    }

    // Where the tangent lines of the two crossings meet.
    const Point2 o{first.m_position[i0], first.m_position[i1]};
    const Point2 q{second.m_position[i0], second.m_position[i1]};
    const Point2 direction = Perp(m);
    // Finds the point of the second tangent line where u·(x - o) = 0. With o = (0, 1), u = (0, 1),
    // q = (1, 0) and m = (1, 0), direction is (0, 1), s is 1 and x is the corner (1, 1).
    const double s = -Dot(u, q - o) / Dot(u, direction);
    const Point2 x = q + s * direction;

    Point2 result = x;
    const Point2 toX = x - o;
    const Point2 fromX = q - x;
    // Each factor tells on which side of the path its normal lies, going from the first crossing
    // to x and on to the second. In the corner example both are 1 and x is accepted. With q = (1,
    // 2) x is still (1, 1), but the second factor is -1, so the normals are on opposite sides.
    if ((u.y * toX.x - u.x * toX.y) * (m.y * fromX.x - m.x * fromX.y) < 0.0)
    {
        const double extent = box.MaxExtent();
        const double dA = Length(toX) / extent;
        const double dB = Length(fromX) / extent;
        if (sameColor)
        {
            if (dA > kNearFraction && dB > kNearFraction)
            {
                return 0;
            }
            result = dA <= kNearFraction ? o : q;
        }
        else
        {
            // A change of colour still gets a point, set nine tenths of the way toward the
            // crossing nearer to x, or toward the second one on a tie.
            const double w = dB > dA ? 0.9 : 0.1;
            result = w * o + (1.0 - w) * q;
        }
    }

    Vector<float, 3> p;
    p[i0] = static_cast<float>(result.x);
    p[i1] = static_cast<float>(result.y);
    p[i2] = first.m_position[i2];
    if (box.Contains(p))
    {
        point = p;
        return 1;
    }
    for (int i = 0; i < 3; ++i)
    {
        p[i] = std::min(std::max(p[i], box.GetMin()[i]), box.GetMax()[i]);
    }
    point = p;
    return sameEdgeResult;
}

double FitPlanesPoint(const std::vector<FittingPlane>& planes, Vector<double, 3>& x)
{
    // Sets up the normal equations of the least-squares problem: m sums the outer products of the
    // normals, r the normals times minus their offsets. The planes x = 1, y = 2 and z = 3 give the
    // identity matrix and r = (1, 2, 3), hence that point with residual 0.
    Matrix3<double> m;
    Vector<double, 3> r;
    for (const FittingPlane& plane : planes)
    {
        const Vector<double, 3>& n = plane.m_normal;
        for (int i = 0; i < 3; ++i)
        {
            m[i] += n[i] * n;
        }
        r -= plane.m_offset * n;
    }
    // Normals that nearly lie in one plane, as on a flat patch or along a straight crease, leave a
    // direction undetermined and bring the determinant close to zero.
    if (std::fabs(m.Determinant()) < kDoubleKitTolerance)
    {
        return std::numeric_limits<double>::infinity();
    }
    x = m.Inverse().Multiply(r);
    double residual = 0.0;
    for (const FittingPlane& plane : planes)
    {
        residual = std::max(residual, std::fabs(plane.m_normal.Dot(x) + plane.m_offset));
    }
    return residual;
}

bool ComputeCycleVertex(const AABoundingBox<float, 3>& box, const Cycle& cycle,
                        Vector<float, 3>& point, Vector<float, 3>& normal)
{
    if (cycle.empty())
    {
        return false;
    }
    Vector<double, 3> featureSum;
    Vector<double, 3> edgeSum;
    Vector<float, 3> normalSum;
    int features = 0;
    int edges = 0;
    for (const ReferencePtr<EdgeVertex>& vertex : cycle)
    {
        if (!vertex)
        {
            continue;
        }
        const Vector<double, 3> p(vertex->m_position[0], vertex->m_position[1],
                                  vertex->m_position[2]);
        // Feature points influence only the starting point; the normal and the planes come from
        // the crossings alone.
        if (vertex->m_edge == kNoCubeEdge)
        {
            featureSum += p;
            ++features;
        }
        else
        {
            edgeSum += p;
            normalSum += vertex->m_normal;
            ++edges;
        }
    }
    if (normalSum.SquaredLength() > 0.0f)
    {
        normalSum.Normalize();
    }
    // The normal is written before the remaining checks, so it is set even when one of them makes
    // the function return false. It stays zero if the crossing normals cancel out.
    normal = normalSum;
    if (features + edges == 0)
    {
        return false;
    }

    Vector<double, 3> centre;
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = (static_cast<double>(box.GetMin()[i]) + box.GetMax()[i]) / 2.0;
    }
    const double half = box.MaxExtent() / 2.0;
    // A flat or empty box has no normalised coordinates.
    if (!(half > 0.0) || !std::isfinite(half))
    {
        return false;
    }

    // Feature points, where there are any, give the starting point by themselves. One scale for
    // all axes preserves angles, so the normals need no conversion. In a cube from 2 to 6, centre
    // is 4 and half is 2, and a coordinate of 5 becomes 0.5.
    Vector<double, 3> x = features > 0 ? featureSum / static_cast<double>(features)
                                       : edgeSum / static_cast<double>(edges);
    x -= centre;
    x /= half;

    std::vector<FittingPlane> planes;
    for (const ReferencePtr<EdgeVertex>& vertex : cycle)
    {
        if (!vertex || vertex->m_edge == kNoCubeEdge)
        {
            continue;
        }
        FittingPlane plane;
        Vector<double, 3> p;
        for (int i = 0; i < 3; ++i)
        {
            plane.m_normal[i] = vertex->m_normal[i];
            p[i] = (vertex->m_position[i] - centre[i]) / half;
        }
        plane.m_offset = -plane.m_normal.Dot(p);
        planes.push_back(plane);
    }

    const double residual = FitPlanesPoint(planes, x);
    // Without planes there is nothing to step towards: the mean stays.
    if (residual > kCycleVertexResidual && !planes.empty())
    {
        Vector<double, 3> g;
        int steps = 0;
        // Each step moves x by the mean of its plane distances times their normals, which descends
        // the squared error. This matters mainly when the planes fixed no point and x is still the
        // mean: it then moves only along the normals and keeps its place along a crease. After a
        // successful fit the first step is already close to zero.
        do
        {
            g = Vector<double, 3>();
            for (const FittingPlane& plane : planes)
            {
                g += (plane.m_normal.Dot(x) + plane.m_offset) * plane.m_normal;
            }
            g /= static_cast<double>(planes.size());
            x -= g;
            ++steps;
        } while (g.SquaredLength() >= kCycleVertexStepSquare && steps < kCycleVertexMaxSteps);
    }

    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated range test so that a NaN coordinate is rejected too.
        if (!(x[i] >= -1.0 && x[i] <= 1.0))
        {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        point[i] = static_cast<float>(x[i] * half + centre[i]);
    }
    return true;
}

} // namespace Korbel
