/*
 * Turns the triangles and quads of a triangulator into one growing list of coloured flat vertices,
 * three to a triangle and six to a quad. AddTriangle and AddQuad append to the list, while AddQuad
 * and MergeLastQuads can also rewrite its tail in place and so depend on the fixed six-place
 * layout of a quad. The strip flag tells whether the tail is a quad that may be stretched.
 * Positions stay in the incoming space until Finish.
 */
#include "verifier/render/qvvExtTriangulatorLightMeshBuilder.h"

#include "verifier/util/qvvBinarySTLWriter.h"

#include <cmath>

namespace Verifier
{
namespace
{

// The flat vertices of one quad: (p0, p1, p2), (p0, p2, p3) or, split along
// p1-p3, (p0, p1, p3), (p1, p2, p3). Either way the places 2, 4 and 5 hold
// the copies of p2 and p3.
constexpr std::size_t kQuadVertexCount = 6;
const std::size_t kFarCornerPlaces[3] = {2, 4, 5};

float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Turns away zero, infinity and also NaN, which fails the first comparison. Components near 1e20
// overflow when squared, so their vector counts as unusable instead of being divided down to zero.
bool IsUsableLength(float length)
{
    return length > 0.0f && std::isfinite(length);
}

// The unit (b - a) x (c - a); false (and n untouched) for no area.
bool FaceNormal(const float a[3], const float b[3], const float c[3], float n[3])
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // For a = (0, 0, 0), b = (2, 0, 0), c = (0, 3, 0) this is (0, 0, 6), which becomes (0, 0, 1).
    // Swapping two corners flips the sign.
    const float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
    const float length = Length(cross);
    if (!IsUsableLength(length))
        return false;
    for (int i = 0; i < 3; ++i)
        n[i] = cross[i] / length;
    return true;
}

void SetNormal(qvvTriangulationVertex& vertex, const float n[3])
{
    for (int i = 0; i < 3; ++i)
        vertex.m_normal[i] = n[i];
}

bool HasUsableNormal(const qvvVertexDataPoint& vertex)
{
    const float n[3] = {vertex.m_data.m_normalX, vertex.m_data.m_normalY, vertex.m_data.m_normalZ};
    return IsUsableLength(Length(n));
}

} // namespace

// Scale and offset start at zero, so both setters belong before the first vertex: MakeResultVertex
// passes them to the colouring as well.
qvvExtTriangulatorLightMeshBuilder::qvvExtTriangulatorLightMeshBuilder()
    : m_scale{0.0f, 0.0f, 0.0f}, m_offset{0.0f, 0.0f, 0.0f}, m_result(), m_writer(nullptr)
{
}

void qvvExtTriangulatorLightMeshBuilder::SetScale(const float scale[3])
{
    for (int i = 0; i < 3; ++i)
        m_scale[i] = scale[i];
}

void qvvExtTriangulatorLightMeshBuilder::SetOffset(const float offset[3])
{
    for (int i = 0; i < 3; ++i)
        m_offset[i] = offset[i];
}

void qvvExtTriangulatorLightMeshBuilder::Begin()
{
    ClearTriangulationResult(m_result);
    StartStrip();
}

void qvvExtTriangulatorLightMeshBuilder::Finish(Units units)
{
    (void)units;
    // This has to stay ahead of the mapping below, or the writer would get mapped positions along
    // with the same scale and offset.
    if (m_writer != nullptr)
    {
        m_writer->SetScaleAndOffset(m_scale, m_offset);
        const std::vector<qvvTriangulationVertex>& flat = m_result.m_flatVertices;
        // Written as i + 2 < size because size - 2 would wrap around for an empty list.
        for (std::size_t i = 0; i + 2 < flat.size(); i += 3)
        {
            const float* a = flat[i].m_position;
            const float* b = flat[i + 1].m_position;
            const float* c = flat[i + 2].m_position;
            m_writer->AddTriangle(qvvPoint3f(a[0], a[1], a[2]), qvvPoint3f(b[0], b[1], b[2]),
                                  qvvPoint3f(c[0], c[1], c[2]));
        }
    }
    // Works in place, so a second Finish without a Begin in between would map the same vertices
    // again.
    TransformTriangulationResult(m_result, m_scale, m_offset);
}

qvvTriangulationVertex
qvvExtTriangulatorLightMeshBuilder::MakeResultVertex(const Vertex& vertex) const
{
    qvvTriangulationVertex result;
    result.m_position[0] = vertex.x;
    result.m_position[1] = vertex.y;
    result.m_position[2] = vertex.z;

    qvvColor colour;
    m_colorSchemes->ComputeColor(vertex, qvvPoint3f(m_scale[0], m_scale[1], m_scale[2]),
                                 qvvPoint3f(m_offset[0], m_offset[1], m_offset[2]), colour);
    result.m_color[0] = colour.GetRedByte();
    result.m_color[1] = colour.GetGreenByte();
    result.m_color[2] = colour.GetBlueByte();
    result.m_color[3] = colour.GetAlphaByte();

    const float n[3] = {vertex.m_data.m_normalX, vertex.m_data.m_normalY, vertex.m_data.m_normalZ};
    const float length = Length(n);
    // A zero (or broken) normal would turn into NaN and blacken the lighting.
    if (IsUsableLength(length))
        for (int i = 0; i < 3; ++i)
            result.m_normal[i] = n[i] / length;
    else
    {
        result.m_normal[0] = 0.0f;
        result.m_normal[1] = 0.0f;
        result.m_normal[2] = 1.0f;
    }
    return result;
}

void qvvExtTriangulatorLightMeshBuilder::SetFaceNormal(qvvTriangulationVertex& a,
                                                       qvvTriangulationVertex& b,
                                                       qvvTriangulationVertex& c)
{
    // FaceNormal leaves n alone when there is no area, so its result can be ignored and the zeros
    // are stored.
    float n[3] = {0.0f, 0.0f, 0.0f};
    FaceNormal(a.m_position, b.m_position, c.m_position, n);
    SetNormal(a, n);
    SetNormal(b, n);
    SetNormal(c, n);
}

void qvvExtTriangulatorLightMeshBuilder::AddTriangle(const Vertex& a, const Vertex& b,
                                                     const Vertex& c)
{
    // Only m_data moves between corners, the normal with it; positions stay. The sources are the
    // untouched parameters, so no exchange sees the result of another. Tool numbers 2, 1, 1 give b
    // and c the data of a; 1, 2, 2 give a the data of c.
    Vertex copyA = a;
    Vertex copyB = b;
    Vertex copyC = c;
    int32_t ra = -1;
    if (!m_colorSchemes.IsNull())
    {
        const qvvEngineColorSchemes& schemes = *m_colorSchemes;
        ra = schemes.GetMoveToolId(a.m_data.m_value);
        const int32_t rb = schemes.GetMoveToolId(b.m_data.m_value);
        const int32_t rc = schemes.GetMoveToolId(c.m_data.m_value);
        // Each later take-over overwrites an earlier one.
        if (ra < rb)
            copyA.m_data = b.m_data;
        if (ra < rc)
            copyA.m_data = c.m_data;
        if (rb < rc)
            copyB.m_data = c.m_data;
        if (rb < ra)
            copyB.m_data = a.m_data;
        if (rc < ra)
            copyC.m_data = a.m_data;
        if (rc < rb)
            copyC.m_data = b.m_data;
    }

    qvvTriangulationVertex va = MakeResultVertex(copyA);
    qvvTriangulationVertex vb = MakeResultVertex(copyB);
    qvvTriangulationVertex vc = MakeResultVertex(copyC);
    float face[3] = {0.0f, 0.0f, 1.0f};
    const bool hasFace = FaceNormal(va.m_position, vb.m_position, vc.m_position, face);
    // ra is a's own number from before the exchange, and it alone decides here. If it is not
    // negative, a triangle without area keeps the normals that MakeResultVertex set.
    if (ra < 0)
        SetFaceNormal(va, vb, vc);
    else if (hasFace)
    {
        // A vertex without a usable normal of its own takes the face's.
        if (!HasUsableNormal(copyA))
            SetNormal(va, face);
        if (!HasUsableNormal(copyB))
            SetNormal(vb, face);
        if (!HasUsableNormal(copyC))
            SetNormal(vc, face);
    }

    std::vector<qvvTriangulationVertex>& flat = m_result.m_flatVertices;
    // No exact reserve here: it would defeat the vector's geometric growth
    // and copy the whole result at every triangle.
    flat.push_back(va);
    flat.push_back(vb);
    flat.push_back(vc);
    // The last six vertices are no longer one quad, so the next AddQuad must not stretch them.
    StartStrip();
}

void qvvExtTriangulatorLightMeshBuilder::AddQuad(const Vertex& p0, const Vertex& p1,
                                                 const Vertex& p2, const Vertex& p3, bool split13)
{
    std::vector<qvvTriangulationVertex>& flat = m_result.m_flatVertices;
    if (!IsNewStrip() && flat.size() >= kQuadVertexCount)
    {
        const qvvTriangulationVertex* previous = &flat[flat.size() - kQuadVertexCount];
        const float z = previous[0].m_position[2];
        bool flat6 = p2.z == z && p3.z == z;
        for (std::size_t i = 1; flat6 && i < kQuadVertexCount; ++i)
            flat6 = previous[i].m_position[2] == z;
        if (flat6)
        {
            qvvTriangulationVertex* last = &flat[flat.size() - kQuadVertexCount];
            // Moving the far edge is enough: a quad from y = 0 to 1 followed by one from 1 to 2
            // becomes a single quad from 0 to 2. Colours and normals stay those of the first. p2.y
            // also serves the copies of p3, so the far edge has to lie at one y.
            for (std::size_t place : kFarCornerPlaces)
                last[place].m_position[1] = p2.y;
            return;
        }
    }

    const qvvTriangulationVertex v0 = MakeResultVertex(p0);
    const qvvTriangulationVertex v1 = MakeResultVertex(p1);
    const qvvTriangulationVertex v2 = MakeResultVertex(p2);
    const qvvTriangulationVertex v3 = MakeResultVertex(p3);
    qvvTriangulationVertex quad[kQuadVertexCount] = {v0, v1, v2, v0, v2, v3};
    if (split13)
    {
        quad[2] = v3;
        quad[3] = v1;
        quad[4] = v2;
        quad[5] = v3;
    }
    // Each half gets its own normal, since the four corners need not lie in one plane.
    SetFaceNormal(quad[0], quad[1], quad[2]);
    SetFaceNormal(quad[3], quad[4], quad[5]);
    flat.insert(flat.end(), quad, quad + kQuadVertexCount);
    m_newStrip = 0;
}

void qvvExtTriangulatorLightMeshBuilder::MergeLastQuads()
{
    std::vector<qvvTriangulationVertex>& flat = m_result.m_flatVertices;
    if (flat.size() < 2 * kQuadVertexCount)
        return;
    // a is the older quad, b the newer. In both splits places 0 and 1 hold p0 and p1, and places 4
    // and 5 hold p2 and p3, so the tests need not know the split.
    qvvTriangulationVertex* a = &flat[flat.size() - 2 * kQuadVertexCount];
    qvvTriangulationVertex* b = a + kQuadVertexCount;
    // 0-based: a[4], a[5], b[4], b[5] share one (y, z), a[0], a[1], b[0],
    // b[1] another.
    auto sameYZ = [](const qvvTriangulationVertex& u, const qvvTriangulationVertex& v)
    { return u.m_position[1] == v.m_position[1] && u.m_position[2] == v.m_position[2]; };
    if (!(sameYZ(a[4], a[5]) && sameYZ(a[4], b[4]) && sameYZ(a[4], b[5])))
        return;
    if (!(sameYZ(a[0], a[1]) && sameYZ(a[0], b[0]) && sameYZ(a[0], b[1])))
        return;
    // Quads from x = 0 to 1 and from 1 to 2 become one from 0 to 2. The x values are not tested
    // for contact, so that is up to the caller.
    a[1].m_position[0] = b[1].m_position[0];
    a[4].m_position[0] = b[4].m_position[0];
    // Place 3 tells the split. If it is p0, place 2 holds the second copy of p2 and has to follow;
    // otherwise place 3 is itself the second copy of p1. a[0] has not moved, so the test still
    // holds here.
    if (a[3].m_position[0] == a[0].m_position[0])
        a[2].m_position[0] = b[4].m_position[0];
    else
        a[3].m_position[0] = b[1].m_position[0];
    flat.resize(flat.size() - kQuadVertexCount);
}

} // namespace Verifier
