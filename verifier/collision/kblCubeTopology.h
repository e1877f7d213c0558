#pragma once

#include "verifier/collision/kblAABoundingBox.h"
#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblEdgeVertex.h"
#include "verifier/collision/kblRefCounted.h"
#include "verifier/collision/kblVector.h"

#include <array>
#include <vector>

namespace Korbel
{

// Links the surface crossings on the 12 edges of one cube cell into closed
// cycles: the crossings on each face are paired, and the cycles walk from
// face to face. Faces: 0 z-min, 1 x-min, 2 y-min, 3 z-max, 4 x-max, 5 y-max.
class CubeTopology : public RefCounted
{
public:
    // The crossings of each cube edge, in increasing order along the edge.
    using EdgeVertexLists = std::array<std::vector<EdgeVertex>, 12>;

    static constexpr int kEdgeCount = 12;
    static constexpr int kFaceCount = 6;
    // Bounds the walk on malformed input.
    static constexpr int kVertexBudget = 9999;

    // Axis each edge runs along (0 x, 1 y, 2 z).
    static const short s_edgeAxis[kEdgeCount];
    // The two faces each edge bounds (face A, face B).
    static const short s_edgeFaces[kEdgeCount][2];
    // Each face's edges in walking order: the first two walked forward, the
    // last two backward.
    static const short s_faceEdges[kFaceCount][4];
    // Edge numbers of a max-side face (3, 4, 5) seen as the min-side face of
    // the neighbouring cell.
    static const short s_neighbourEdges[3][kEdgeCount];

    CubeTopology() = default;
    ~CubeTopology() override = default;

    // The face edges a and b share: face A of a if b bounds it, else face B
    // of a. -1 for an edge number outside 0..11.
    static int CommonFace(int a, int b);
    // The face on the other side of edge from face; -1 for an edge number
    // outside 0..11.
    static int OtherFace(int edge, int face);

    // Clears cycles and appends the cell's cycles. False on a failure (the
    // cycles appended so far stay) and for a cell whose crossings needed a
    // rescue.
    bool buildCycles(const AABoundingBox<float, 3>& box, const EdgeVertexLists& edgeVertices,
                     CycleList& cycles) const;

    // The sharp-feature point between two consecutive cycle vertices on face:
    // 0 no feature, 1 a point inside the box, 2 a point placed or clamped,
    // 3 a degenerate pair on one edge.
    int FeaturePoint(const AABoundingBox<float, 3>& box, int face, const EdgeVertex& a,
                     const EdgeVertex& b, Vector<float, 3>& point) const;

    // Failures of buildCycles go to the trace formatter when set.
    bool m_verbose = false;
};

// A plane n·x + d = 0 in the normalised coordinates of a cell.
struct FittingPlane
{
    Vector<double, 3> m_normal;
    double m_offset = 0.0;
};

// The least-squares point of the planes. x holds the starting point and is
// kept when the planes do not fix a point (the result is then +infinity);
// otherwise the result is the largest plane distance of the point found.
double FitPlanesPoint(const std::vector<FittingPlane>& planes, Vector<double, 3>& x);

// The interior vertex of a cycle from the tangent planes of its edge
// vertices, and the mean normal. False for an empty cycle, a degenerate box,
// or a point outside the box.
bool ComputeCycleVertex(const AABoundingBox<float, 3>& box, const Cycle& cycle,
                        Vector<float, 3>& point, Vector<float, 3>& normal);

} // namespace Korbel
