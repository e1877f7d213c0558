#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvVertexDataVisualizer;

// Marching cubes over dexels rounds machined edges off: where a wall meets a
// floor one triangle carries the normals of both faces. The splitter re-cuts
// such a triangle at the crease where the tangent planes of its vertices
// meet, so that every piece carries the normal of one face only, and hands
// back the crease segments as edge lines. Positions are world positions.

// The depth scan has a triangle record of the same name; the splitter's own
// lives apart so that the two never meet in one program.
namespace SharpEdges
{

// Three vertices; the three words are carried along and not read here.
struct qvvVertexTriangle
{
    qvvVertexTriangle(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                      const qvvVertexDataPoint& c);

    qvvVertexDataPoint m_vertices[3];
    int32_t m_words[3] = {0, 0, 0};
};

typedef std::vector<qvvVertexTriangle> qvvVertexTriangles;

} // namespace SharpEdges
typedef std::vector<cadcam::qvTPoint3d<float>> qvvEdgePoints;

// An edge is sharp when threshold < 1 - nA.nB of its two unit vertex normals.
// Pieces are appended in the order of the split; edge points in pairs (the
// two ends of each crease segment). False when no edge is sharp or a crease
// cannot be found; the triangle is then to be drawn whole. Every piece keeps
// the triangle's winding.
bool SplitAtSharpEdges(const SharpEdges::qvvVertexTriangle& triangle, double threshold,
                       SharpEdges::qvvVertexTriangles& pieces, qvvEdgePoints& edgePoints);
// Edge a-b sharp: (a, a', c) and (b, c, b'), no edge points.
bool SplitOneSharpEdge(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                       const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces);
// Edges a-b and a-c sharp: (a, a1, a2), (b, c2, b1), (b, c, c2); one segment.
bool SplitTwoSharpEdges(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                        const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces,
                        qvvEdgePoints& edgePoints);
// All three sharp: six pieces around the corner point; three segments from
// the crease points to the corner.
bool SplitThreeSharpEdges(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                          const qvvVertexDataPoint& c, SharpEdges::qvvVertexTriangles& pieces,
                          qvvEdgePoints& edgePoints);

// The point of the crease line of the tangent planes of v and w nearest to
// the edge's midpoint (the midpoint itself when the crease lies farther off
// than the edge is long); v' and w' are v and w moved there.
bool CreasePoint(const qvvVertexDataPoint& v, const qvvVertexDataPoint& w, qvvVertexDataPoint& vOut,
                 qvvVertexDataPoint& wOut);
// The corner of the three tangent planes, taken on the crease of b and c.
bool CornerPoint(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                 const qvvVertexDataPoint& c, qvvVertexDataPoint& aOut, qvvVertexDataPoint& bOut,
                 qvvVertexDataPoint& cOut);

// 2: a line through l0 and l1 = l0 + n x m; 1: the same plane; 0: parallel.
int IntersectPlanes(const cadcam::qvTPoint3d<float>& p, const cadcam::qvTPoint3d<float>& n,
                    const cadcam::qvTPoint3d<float>& q, const cadcam::qvTPoint3d<float>& m,
                    cadcam::qvTPoint3d<float>& l0, cadcam::qvTPoint3d<float>& l1);
// 1: the point; 2: the line lies in the plane; 0: parallel to it.
int IntersectLinePlane(const cadcam::qvTPoint3d<float>& p0, const cadcam::qvTPoint3d<float>& p1,
                       const cadcam::qvTPoint3d<float>& q, const cadcam::qvTPoint3d<float>& n,
                       cadcam::qvTPoint3d<float>& point);
// The foot of x on the line through a and b; returns |x - foot|.
float ProjectPointOnLine(const cadcam::qvTPoint3d<float>& x, const cadcam::qvTPoint3d<float>& a,
                         const cadcam::qvTPoint3d<float>& b, cadcam::qvTPoint3d<float>& foot);

// When the tool classes of the three values (through the set's move list)
// are not all the class of the smallest value, all three take that value,
// so that a triangle is drawn in one tool's colour. True when changed.
bool UnifyColorClass(const qvvVertexDataVisualizer& schemes, qvvVertexDataPoint& a,
                     qvvVertexDataPoint& b, qvvVertexDataPoint& c);
// (p2 - p1) x (p0 - p1), unit length; exactly zero stays zero.
void UnitFaceNormal(cadcam::qvTPoint3d<float>& n, const cadcam::qvTPoint3d<float>& p0,
                    const cadcam::qvTPoint3d<float>& p1, const cadcam::qvTPoint3d<float>& p2);
// Normal, value and marker equal as floats, and the first flag byte.
bool EqualVertexData(const qvvVertexDataPoint& first, const qvvVertexDataPoint& second);

// The vertex's normal at unit length; a zero normal stays zero.
cadcam::qvTPoint3d<float> UnitVertexNormal(const qvvVertexDataPoint& vertex);
// True when 1 - ni.nj of some pair of unit vertex normals exceeds threshold.
bool HasSharpVertexNormals(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                           const qvvVertexDataPoint& c, float threshold);

} // namespace Verifier
