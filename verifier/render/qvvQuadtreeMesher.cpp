/*
 * Draws a vertex grid as immediate-mode OpenGL triangles, with fans over the flat parts and two
 * triangles for an uneven cell. Draw lets Subdivide split a power-of-two square laid over the
 * grid, which fills a list of flat patches and a list of uneven unit cells. The fans go out first,
 * then the cells. Drawing the cells also collects the rim segments, so the edge lines have to
 * follow that pass. These lists are members that Draw empties once it has used them, and the grid
 * is read through a pointer throughout.
 */
#include "verifier/render/qvvQuadtreeMesher.h"

#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvRenderTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace Verifier
{

namespace
{

// Starting capacity of the three lists, which saves the first reallocations; they can still grow
// beyond it.
constexpr size_t kListReserve = 1000;

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Taken once per run.
const float kCosFlatAngle = static_cast<float>(std::cos(kQuadtreeFlatAngle * kRadiansPerDegree));
// An edge lies in the surface when it is at right angles to the normal, so the tolerance is taken
// off 90 degrees. For a flat angle of 2.5 degrees this is cos 87.5, about 0.0436.
const float kCosEdgeAngle =
    static_cast<float>(std::cos((90.0 - kQuadtreeFlatAngle) * kRadiansPerDegree));

// The strict comparisons keep the earlier argument on equal heights, so a level triangle takes its
// colour from its first corner.
const qvvGridVertex& LowestVertex(const qvvGridVertex& a, const qvvGridVertex& b,
                                  const qvvGridVertex& c)
{
    const qvvGridVertex* lowest = &a;
    if (b.m_position[2] < lowest->m_position[2])
        lowest = &b;
    if (c.m_position[2] < lowest->m_position[2])
        lowest = &c;
    return *lowest;
}

// DrawTriangle uses only the height of the result, so it does not matter which of several equally
// high corners is returned.
const qvvGridVertex& HighestVertex(const qvvGridVertex& a, const qvvGridVertex& b,
                                   const qvvGridVertex& c)
{
    const qvvGridVertex* highest = &a;
    if (b.m_position[2] > highest->m_position[2])
        highest = &b;
    if (c.m_position[2] > highest->m_position[2])
        highest = &c;
    return *highest;
}

// Unit (b - a) x (c - a); zero for a degenerate triangle.
void TriangleNormal(const qvvGridVertex& a, const qvvGridVertex& b, const qvvGridVertex& c,
                    float normal[3])
{
    const float u[3] = {b.m_position[0] - a.m_position[0], b.m_position[1] - a.m_position[1],
                        b.m_position[2] - a.m_position[2]};
    const float v[3] = {c.m_position[0] - a.m_position[0], c.m_position[1] - a.m_position[1],
                        c.m_position[2] - a.m_position[2]};
    // Corners that run counter-clockwise seen from above give a normal pointing up: (0,0,0),
    // (1,0,0), (1,1,0) lead to u = (1,0,0), v = (1,1,0) and the normal (0,0,1).
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    const float length = std::sqrt(Dot(normal, normal));
    for (int k = 0; k < 3; ++k)
        normal[k] = length == 0.0f ? 0.0f : normal[k] / length;
}

// The height difference across SW-NE is not larger than across SE-NW.
bool PreferFirstDiagonal(const qvvGridVertex& a, const qvvGridVertex& b, const qvvGridVertex& c,
                         const qvvGridVertex& d)
{
    // With heights SW 0, SE 0, NE 0 and NW 1 this compares 1 >= 0, so the cell is cut along its
    // level SW-NE diagonal. A tie takes that diagonal too.
    return std::fabs(d.m_position[2] - b.m_position[2]) >=
           std::fabs(c.m_position[2] - a.m_position[2]);
}

qvvQuadtreeMesher::Segment MakeSegment(const qvvGridVertex& a, const qvvGridVertex& b)
{
    qvvQuadtreeMesher::Segment segment;
    for (int k = 0; k < 3; ++k)
    {
        segment.a[k] = a.m_position[k];
        segment.b[k] = b.m_position[k];
    }
    return segment;
}

// The normal and the colour are current state that OpenGL attaches to a vertex when its position
// arrives, so the position must be sent last.
void SendVertex(const platform::gl::GLApi& gl, const float normal[3], const qvvColor& colour,
                const float position[3])
{
    gl.Normal3fv(normal);
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    gl.Vertex3fv(position);
}

} // namespace

qvvVertexGrid::qvvVertexGrid(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    : m_x0(x0), m_x1(x1), m_y0(y0), m_y1(y1), m_nx(x1 - x0 + 1), m_ny(y1 - y0 + 1)
{
    // Both ends are included, so x1 == x0 is a valid grid of one column; only reversed bounds end
    // up here.
    if (m_nx <= 0 || m_ny <= 0)
        throw std::bad_alloc();
    // Counted in 64 bits because the product soon leaves the 32-bit range: 20000 x 20000 vertices
    // of 36 bytes are 14.4 billion bytes, which the check below refuses.
    const uint64_t bytes = static_cast<uint64_t>(m_nx) * static_cast<uint64_t>(m_ny) *
                           static_cast<uint64_t>(sizeof(qvvGridVertex));
    if (bytes > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    m_vertices.resize(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny));
}

// The grid is kept by address and not copied, so it must outlive the mesher.
qvvQuadtreeMesher::qvvQuadtreeMesher(const qvvVertexGrid& grid, bool drawEdges, bool drawNormals,
                                     const qvvColor& edgeColour)
    : m_grid(&grid), m_drawEdges(drawEdges), m_drawNormals(drawNormals), m_edgeColour(edgeColour)
{
    m_flatPatches.reserve(kListReserve);
    m_cells.reserve(kListReserve);
    m_segments.reserve(kListReserve);
}

// An extent of 100 cells gives 128, and a single point gives 1. The power of two lets Subdivide
// halve the square down to unit cells without a remainder.
int32_t qvvQuadtreeMesher::RootSquareSide(const qvvVertexGrid& grid)
{
    const int32_t extent = std::max(grid.m_x1 - grid.m_x0, grid.m_y1 - grid.m_y0);
    int32_t side = 1;
    while (side < extent)
        side *= 2;
    return side;
}

// A rectangle wholly outside collapses onto the border: in a grid of columns 0..100, the columns
// 112..128 become 100..100 and the result is false.
bool qvvQuadtreeMesher::Clamp(Rect& rect) const
{
    rect.x0 = std::min(std::max(rect.x0, m_grid->m_x0), m_grid->m_x1);
    rect.x1 = std::min(std::max(rect.x1, m_grid->m_x0), m_grid->m_x1);
    rect.y0 = std::min(std::max(rect.y0, m_grid->m_y0), m_grid->m_y1);
    rect.y1 = std::min(std::max(rect.y1, m_grid->m_y0), m_grid->m_y1);
    return rect.x1 > rect.x0 && rect.y1 > rect.y0;
}

void qvvQuadtreeMesher::Draw()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const int32_t side = RootSquareSide(*m_grid);
    const int32_t x0 = m_grid->m_x0;
    const int32_t y0 = m_grid->m_y0;

    qvvAttribGuard attributes(GL_STENCIL_BUFFER_BIT);
    if (m_drawEdges)
    {
        // Shifts the depth of the filled triangles against the edge lines, which later run through
        // the same positions and would otherwise compete with them in the depth test.
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                         static_cast<GLfloat>(settings->PolygonOffsetUnits));
    }

    // A flat square is not recorded by Subdivide itself, only reported to its caller. When the
    // whole root is flat the patch list is therefore empty and the root has to be drawn from here.
    if (Subdivide(x0, y0, x0 + side, y0 + side))
        DrawFlatPatch(x0, y0, x0 + side, y0 + side);
    else
        for (const Rect& patch : m_flatPatches)
            DrawFlatPatch(patch.x0, patch.y0, patch.x1, patch.y1);
    m_flatPatches.clear();

    {
        // One Begin/End pair serves all the cells, unlike the fans. The inner scope closes it
        // before the state calls below, which OpenGL does not accept between Begin and End.
        qvvBeginEndGuard triangles(GL_TRIANGLES);
        for (const Rect& cell : m_cells)
            DrawCell(cell);
    }
    m_cells.clear();

    // From here on drawing leaves the stencil values as they are, so the lines do not alter them.
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.Disable(GL_POLYGON_OFFSET_FILL);

    if (m_drawEdges)
    {
        gl.LineWidth(1.0f);
        // Without lighting the current colour is used directly, so the lines need no normals.
        gl.Disable(GL_LIGHTING);
        gl.Color4f(m_edgeColour.GetRed(), m_edgeColour.GetGreen(), m_edgeColour.GetBlue(),
                   m_edgeColour.GetAlpha());
        qvvBeginEndGuard lines(GL_LINES);
        for (const Segment& segment : m_segments)
        {
            gl.Vertex3fv(segment.a);
            gl.Vertex3fv(segment.b);
        }
    }
    m_segments.clear();

    if (m_drawNormals || settings->ShowNormals)
    {
        gl.Color3f(1.0f, 0.0f, 0.0f);
        gl.LineWidth(1.0f);
        gl.Disable(GL_LIGHTING);
        qvvBeginEndGuard lines(GL_LINES);
        for (int32_t j = m_grid->m_y0; j <= m_grid->m_y1; ++j)
            for (int32_t i = m_grid->m_x0; i <= m_grid->m_x1; ++i)
                DrawVertexNormal(i, j);
    }
}

bool qvvQuadtreeMesher::Subdivide(int32_t a, int32_t b, int32_t c, int32_t d)
{
    Rect clamped{a, c, b, d};
    // A square outside the grid counts as flat, so it does not keep its siblings from merging.
    // Should it land in the patch list, DrawFlatPatch clamps it again and draws nothing.
    if (!Clamp(clamped))
        return true;
    // Only the width is looked at, so the caller must pass a square with a power-of-two side;
    // another side would lead to children that are not square.
    if (c - a == 1)
    {
        const qvvGridVertex* const corners[4] = {
            &m_grid->At(clamped.x0, clamped.y0), &m_grid->At(clamped.x1, clamped.y0),
            &m_grid->At(clamped.x1, clamped.y1), &m_grid->At(clamped.x0, clamped.y1)};
        if (IsFlatCell(corners))
            return true;
        m_cells.push_back(clamped);
        return false;
    }
    const int32_t m = (c - a) / 2;
    const int32_t o = a + m;
    const int32_t q = b + m;
    // Rect holds x0, x1, y0, y1, an order that differs from this method's parameters. A root of
    // 0..8 in both directions has m = 4 and the children 0..4 x 0..4, 4..8 x 0..4, 4..8 x 4..8 and
    // 0..4 x 4..8.
    const Rect children[4] = {{a, o, b, q}, {o, c, b, q}, {o, c, q, d}, {a, o, q, d}};
    bool flat[4];
    for (int k = 0; k < 4; ++k)
        flat[k] = Subdivide(children[k].x0, children[k].y0, children[k].x1, children[k].y1);
    // Four flat children merge without another comparison, so the angle limit applies to single
    // cell edges and not across the whole patch.
    if (flat[0] && flat[1] && flat[2] && flat[3])
        return true;
    // An uneven child stops the merge at this level, so its flat siblings are as large as they can
    // get and are recorded now. The uneven ones have already recorded their own parts.
    for (int k = 0; k < 4; ++k)
        if (flat[k])
            m_flatPatches.push_back(children[k]);
    return false;
}

bool qvvQuadtreeMesher::IsFlatCell(const qvvGridVertex* const corners[4])
{
    for (int k = 1; k < 4; ++k)
        if (corners[k]->m_color != corners[0]->m_color)
            return false;
    for (int k = 0; k < 4; ++k)
    {
        const qvvGridVertex& from = *corners[k];
        const qvvGridVertex& to = *corners[(k + 1) % 4];
        // For unit normals the dot product is the cosine of the angle between them, so a smaller
        // value means a stronger bend.
        if (Dot(from.m_normal, to.m_normal) < kCosFlatAngle)
            return false;
        const float edge[3] = {to.m_position[0] - from.m_position[0],
                               to.m_position[1] - from.m_position[1],
                               to.m_position[2] - from.m_position[2]};
        // Multiplying by the edge length avoids a division, and an edge of length zero passes.
        // With a 2.5 degree limit, the edge (1, 0, 0.1) against the normal (0, 0, 1) compares 0.1
        // with about 1.005 * 0.0436 = 0.044, so the cell is not flat.
        if (std::fabs(Dot(edge, from.m_normal)) > std::sqrt(Dot(edge, edge)) * kCosEdgeAngle)
            return false;
    }
    return true;
}

void qvvQuadtreeMesher::DrawFlatPatch(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Rect patch{x0, x1, y0, y1};
    if (!Clamp(patch))
        return;
    // The boundary counter-clockwise; the first corner closes the ring.
    std::vector<const qvvGridVertex*> ring;
    // A patch of 4 x 2 cells needs 2 * 6 + 1 = 13 entries: 5 along the bottom, then 2, 4 and 2 for
    // the other sides, the last of which repeats the first corner.
    ring.reserve(2 * static_cast<size_t>(patch.x1 - patch.x0 + patch.y1 - patch.y0) + 1);
    // The ring takes in the border vertices between the corners as well, so the fan meets smaller
    // neighbouring patches and cells without gaps.
    for (int32_t x = patch.x0; x <= patch.x1; ++x)
        ring.push_back(&m_grid->At(x, patch.y0));
    for (int32_t y = patch.y0 + 1; y <= patch.y1; ++y)
        ring.push_back(&m_grid->At(patch.x1, y));
    for (int32_t x = patch.x1 - 1; x >= patch.x0; --x)
        ring.push_back(&m_grid->At(x, patch.y1));
    for (int32_t y = patch.y1 - 1; y >= patch.y0; --y)
        ring.push_back(&m_grid->At(patch.x0, y));

    // The centre is a mean of border points; vertices inside the patch are not read. The repeated
    // first corner counts twice in the sums and in the divisor alike.
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    for (const qvvGridVertex* vertex : ring)
        for (int k = 0; k < 3; ++k)
        {
            centre[k] += vertex->m_position[k];
            normal[k] += vertex->m_normal[k];
        }
    const float count = static_cast<float>(ring.size());
    const float length = std::sqrt(Dot(normal, normal));
    // Normals that are zero or cancel each other have no direction to normalise. The test comes
    // before the fan is opened.
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    for (int k = 0; k < 3; ++k)
    {
        centre[k] /= count;
        normal[k] /= length;
    }

    const platform::gl::GLApi& gl = platform::gl::Api();
    // A fan has a single centre, so each patch opens its own Begin/End and the caller must not
    // have one open.
    qvvBeginEndGuard fan(GL_TRIANGLE_FAN);
    SendVertex(gl, normal, ring.front()->m_color, centre);
    for (const qvvGridVertex* vertex : ring)
        SendVertex(gl, vertex->m_normal, vertex->m_color, vertex->m_position);
}

// Sends bare vertices, so a triangle Begin/End must be open. Cells recorded by Subdivide are
// already clamped and pass through unchanged.
void qvvQuadtreeMesher::DrawCell(const Rect& cell)
{
    Rect clamped = cell;
    if (!Clamp(clamped))
        return;
    DrawQuad(m_grid->At(clamped.x0, clamped.y0), m_grid->At(clamped.x1, clamped.y0),
             m_grid->At(clamped.x1, clamped.y1), m_grid->At(clamped.x0, clamped.y1));
}

void qvvQuadtreeMesher::DrawQuad(const qvvGridVertex& sw, const qvvGridVertex& se,
                                 const qvvGridVertex& ne, const qvvGridVertex& nw)
{
    if (PreferFirstDiagonal(sw, se, ne, nw))
    {
        // Both ways of cutting keep the corners counter-clockwise, so the triangles of a grid
        // share one facing.
        DrawTriangle(sw, se, ne);
        DrawTriangle(sw, ne, nw);
    }
    else
    {
        DrawTriangle(sw, se, nw);
        DrawTriangle(se, ne, nw);
    }
}

void qvvQuadtreeMesher::DrawTriangle(const qvvGridVertex& a, const qvvGridVertex& b,
                                     const qvvGridVertex& c)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvGridVertex& lowest = LowestVertex(a, b, c);
    const qvvGridVertex& highest = HighestVertex(a, b, c);
    // The whole triangle takes the colour of its lowest corner, so a wall has the colour of its
    // foot and does not blend into that of its top.
    gl.Color4f(lowest.m_color.GetRed(), lowest.m_color.GetGreen(), lowest.m_color.GetBlue(),
               lowest.m_color.GetAlpha());
    float normal[3];
    TriangleNormal(a, b, c, normal);
    const qvvGridVertex* const corners[3] = {&a, &b, &c};
    // When the facet agrees with the normal of its first corner the triangle is shaded smoothly
    // with the vertex normals; otherwise it gets its own facet normal below, which keeps a sharp
    // edge sharp.
    if (Dot(normal, a.m_normal) > kQuadtreeSmoothDot)
    {
        for (const qvvGridVertex* corner : corners)
        {
            gl.Normal3fv(corner->m_normal);
            gl.Vertex3fv(corner->m_position);
        }
        return;
    }
    // A rim is a nearly level edge of a tall triangle whose two ends have normals pointing up. In
    // a wall triangle with heights 0, 5 and 5, the edge between the two upper corners is the
    // candidate. It is stored and not drawn, because the Begin/End for triangles is still open.
    if (highest.m_position[2] - lowest.m_position[2] > kQuadtreeRimSpan)
        for (int k = 0; k < 3; ++k)
        {
            const qvvGridVertex& from = *corners[k];
            const qvvGridVertex& to = *corners[(k + 1) % 3];
            if (std::fabs(to.m_position[2] - from.m_position[2]) < kQuadtreeRimRise &&
                from.m_normal[2] > kQuadtreeRimNormalZ && to.m_normal[2] > kQuadtreeRimNormalZ)
                m_segments.push_back(MakeSegment(from, to));
        }
    gl.Normal3fv(normal);
    for (const qvvGridVertex* corner : corners)
        gl.Vertex3fv(corner->m_position);
}

void qvvQuadtreeMesher::DrawVertexNormal(int32_t i, int32_t j) const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvGridVertex& v = m_grid->At(i, j);
    // The last column looks back to the one before it. In a grid of one column that step leaves
    // the grid, so the vertex is compared with itself and its line has length zero.
    int32_t next = i < m_grid->m_x1 ? i + 1 : i - 1;
    if (next < m_grid->m_x0)
        next = i;
    const qvvGridVertex& w = m_grid->At(next, j);
    // The line is as long as the height step to the neighbouring column, so level areas show no
    // normals and steep ones show long ones.
    const float length = std::fabs(w.m_position[2] - v.m_position[2]);
    const float tip[3] = {v.m_position[0] + length * v.m_normal[0],
                          v.m_position[1] + length * v.m_normal[1],
                          v.m_position[2] + length * v.m_normal[2]};
    gl.Vertex3fv(v.m_position);
    gl.Vertex3fv(tip);
}

} // namespace Verifier
