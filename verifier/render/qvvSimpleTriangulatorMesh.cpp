// The block mesh of the height-field renderer: an indexed triangle mesh per
// render block for its block buffers.
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvParallelFor.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvRenderTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

// Turns a block of nails into vertices and index triples in two halves. BuildBlockMesh reads the
// field and writes only into the mesh it is given, so PrepareBlockMeshes can run it on several
// threads; DrawAndUploadBlockMesh then does the GL work while the block is drawn. Both halves rely
// on the field, colour schemes and transform that BeginFieldDraw has kept. Triangles of one colour
// share the grid vertices, while colour borders and steep walls get vertices of their own,
// appended behind the grid. The upload passes a pointer to the first index only, so padding
// between triangles would shift every later index.
static_assert(sizeof(qvvSimpleTriangulator::Triangle) == 3 * sizeof(uint32_t),
              "triangles are uploaded as plain index triples");

typedef qvvSimpleTriangulator::Vector Vector;

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
// In single precision cos 90 degrees is a tiny negative number, which is
// what the orientation tests compare with.
const float kCos90 = std::cos(90.0f * kRadiansPerDegree);
// About 0.087: a unit normal whose z is no larger than this lies within five degrees of the
// horizontal, which marks the nail as part of a wall.
const float kCos85 = std::cos(85.0f * kRadiansPerDegree);
// The cosine falls as the angle grows, so a dot product below this one (about 0.82) means more
// than 35 degrees apart, and one above kCos25 (about 0.91) means less than 25. Both hold for unit
// vectors only.
const float kCos35 = std::cos(35.0f * kRadiansPerDegree);
const float kCos25 = std::cos(25.0f * kRadiansPerDegree);
// Moves examined on each side of the cutting move for the nearest point.
constexpr int kToolPathMoves = 5;
// The slope at the starting nail counts as the first try, so at most four steps inwards follow.
constexpr int kSlopeTries = 5;

float DotOfMesh(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector Position(const qvvBufferVertex& v)
{
    return Vector(v.m_position[0], v.m_position[1], v.m_position[2]);
}

Vector Normal(const qvvBufferVertex& v)
{
    return Vector(v.m_normal[0], v.m_normal[1], v.m_normal[2]);
}

bool IsZero(const Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Unit vector of v; zero stays zero.
Vector Unit(const Vector& v)
{
    const float length = std::sqrt(DotOfMesh(v, v));
    if (length == 0.0f)
        return Vector(0.0f, 0.0f, 0.0f);
    return Vector(v.x / length, v.y / length, v.z / length);
}

// The horizontal part of to - from, as a unit vector.
Vector HorizontalDirection(const Vector& from, const Vector& to)
{
    return Unit(Vector(to.x - from.x, to.y - from.y, 0.0f));
}

float HorizontalDistance(const Vector& a, const Vector& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The height span of a triangle as the mesh rule takes it: not always the
// largest of the three differences.
float HeightSpan(const qvvBufferVertex& p, const qvvBufferVertex& q, const qvvBufferVertex& r)
{
    const float a = std::fabs(p.m_position[2] - q.m_position[2]);
    const float b = std::fabs(p.m_position[2] - r.m_position[2]);
    const float c = std::fabs(q.m_position[2] - r.m_position[2]);
    // With heights 5, 7 and 4 the differences are a = 2, b = 1 and c = 3. As b < a, the span is 2
    // although q and r lie 3 apart, so the result depends on the order of the corners.
    return b < a ? a : std::max(b, c);
}

float SquaredDistance(const qvvBufferVertex& a, const qvvBufferVertex& b)
{
    // The height counts as well as x and y. The squares suffice because the results are only
    // compared with each other.
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float d = a.m_position[k] - b.m_position[k];
        sum += d * d;
    }
    return sum;
}

void AppendEdge(std::vector<qvvSimpleTriangulator::Point>& edges, const qvvBufferVertex& a,
                const qvvBufferVertex& b)
{
    // Each edge is two points in a row with no separator, so a point added alone would shift the
    // pairing of all later edges.
    edges.push_back({a.m_position[0], a.m_position[1], a.m_position[2]});
    edges.push_back({b.m_position[0], b.m_position[1], b.m_position[2]});
}

void SetNormal(qvvBufferVertex& vertex, const Vector& normal)
{
    vertex.m_normal[0] = normal.x;
    vertex.m_normal[1] = normal.y;
    vertex.m_normal[2] = normal.z;
}

} // namespace

// For first 0, last 10 and stride 4 the nails are 0, 4, 8, 10: the last step may be shorter than
// the stride, but the block's end is never lost. When first equals last the result is that one
// nail, which spans no cell.
std::vector<int> qvvSimpleTriangulator::StrideNails(int first, int last, int stride)
{
    std::vector<int> nails;
    if (last < first)
        return nails;
    stride = std::max(stride, 1);
    // One nail per started stride plus the last one: (10 - 0) / 4 + 2 = 4 in the example above.
    nails.reserve(static_cast<size_t>((last - first) / stride + 2));
    for (int k = first; k < last; k += stride)
        nails.push_back(k);
    nails.push_back(last);
    return nails;
}

qvvBufferVertex qvvSimpleTriangulator::MakeNailVertex(int column, int row) const
{
    const qvvSurfaceElement& nail = Nail(column, row);
    qvvBufferVertex vertex;
    const Point position =
        WorldPoint(static_cast<float>(column), static_cast<float>(row), nail.m_height);
    const Vector n(nail.m_data.m_normalX, nail.m_data.m_normalY, nail.m_data.m_normalZ);
    const float length = std::sqrt(DotOfMesh(n, n));
    // The nail's normal is normalised here because the wall tests compare its z with cosines. A
    // null normal has no direction, so the whole block build ends with the exception.
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    for (int k = 0; k < 3; ++k)
        vertex.m_position[k] = position[k];
    SetNormal(vertex, Vector(n.x / length, n.y / length, n.z / length));
    vertex.m_color = NailColor(column, row);
    // The nail's indices travel with the vertex so that later passes can look up its marker, move
    // position and border state again. They are kept in 16 bits, which hold columns and rows up to
    // 65535.
    vertex.m_column = static_cast<uint16_t>(column);
    vertex.m_row = static_cast<uint16_t>(row);
    return vertex;
}

void qvvSimpleTriangulator::BuildBlockBuffers(int colStart, int rowStart, int colEnd, int rowEnd)
{
    // Runs before anything can throw or return. A flat mesh is drawn without an upload, so for it
    // this is the only change made to the block's buffers here.
    m_buffers.ResetBlockIndexCount();
    m_edgePoints.clear();
    const int32_t block = m_buffers.GetCurrentBlock();
    if (block >= 0)
    {
        // Blocks skipped while the table grows get 0, which GetBlockStride reports as not built
        // yet.
        if (static_cast<size_t>(block) >= m_blockStrides.size())
            m_blockStrides.resize(static_cast<size_t>(block) + 1, 0);
        // This records the stride set at the moment, not one stored with the mesh, and
        // FindPrepared does not compare strides. The nail stride must therefore stay the same
        // between PrepareBlockMeshes and the drawing of its blocks.
        m_blockStrides[static_cast<size_t>(block)] = m_nailStride;
    }
    if (const PreparedBlock* prepared = FindPrepared(colStart, rowStart, colEnd, rowEnd))
    {
        // The error is tested before the mesh is used, because a build that threw may have left
        // its mesh half filled. It is thrown again at each draw of the block until the prepared
        // meshes are dropped.
        if (prepared->m_error)
            std::rethrow_exception(prepared->m_error);
        DrawAndUploadBlockMesh(prepared->m_mesh, colStart, rowStart, colEnd, rowEnd);
        return;
    }
    BlockMesh mesh;
    BuildBlockMesh(colStart, rowStart, colEnd, rowEnd, mesh);
    DrawAndUploadBlockMesh(mesh, colStart, rowStart, colEnd, rowEnd);
}

void qvvSimpleTriangulator::BuildBlockMesh(int colStart, int rowStart, int colEnd, int rowEnd,
                                           BlockMesh& mesh) const
{
    // The nails must already be clamped to the field with no start beyond its end, as the first
    // nail is read before any loop tests the range. The mesh must come in empty, since triangles
    // and edges are appended to it.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const bool sharpEdges = m_colorSchemes->GetSharpEdgesVisible();

    // Untouched stock needs no buffers: one quad.
    const float z0 = WorldZ(Nail(colStart, rowStart).m_height);
    // Every nail is compared with the first one, not with its neighbour, so a gentle slope whose
    // single steps stay within the tolerance still ends the flat case once its total rise exceeds
    // it. All nails are tested whatever the stride, so a narrow cut between sampled nails keeps
    // the block from being drawn as one quad.
    const qvvColor c0 = NailColor(colStart, rowStart);
    bool flat = true;
    for (int i = colStart; i <= colEnd && flat; ++i)
        for (int j = rowStart; j <= rowEnd && flat; ++j)
            if (std::fabs(WorldZ(Nail(i, j).m_height) - z0) > kHeightFieldHeightTolerance ||
                NailColor(i, j) != c0)
                flat = false;
    if (flat)
    {
        mesh.m_flat = true;
        mesh.m_flatColor = c0;
        if (sharpEdges)
        {
            // The corners go round the block, the same order in which the quad is drawn later.
            const int corners[4][2] = {
                {colStart, rowStart}, {colEnd, rowStart}, {colEnd, rowEnd}, {colStart, rowEnd}};
            qvvBufferVertex quad[4];
            for (int k = 0; k < 4; ++k)
                quad[k] = MakeNailVertex(corners[k][0], corners[k][1]);
            CollectBorderQuadEdges(quad, mesh.m_edgePoints);
        }
        return;
    }

    // Every stride-th nail and the block's last ones: neighbouring blocks
    // built at one stride share the nails of their common edge.
    const std::vector<int> columns = StrideNails(colStart, colEnd, m_nailStride);
    // The strides count from the block's first nail, and the last cell of a row or column may be
    // narrower than the others.
    const std::vector<int> rows = StrideNails(rowStart, rowEnd, m_nailStride);
    const int width = static_cast<int>(columns.size());
    const int height = static_cast<int>(rows.size());
    std::vector<qvvBufferVertex>& vertices = mesh.m_vertices;
    // Vertices lie row by row, so the nail at grid place (i, j) has index j * width + i. The cell
    // corners below and the passes that follow depend on this order.
    vertices.resize(static_cast<size_t>(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            vertices[static_cast<size_t>(j) * width + i] = MakeNailVertex(columns[i], rows[j]);

    const bool normalOptimization = settings->NormalOptimization;
    const float precision = m_field->GetPrecision();
    const int countX = CountX();
    const int countY = CountY();
    std::vector<Triangle>& triangles = mesh.m_triangles;
    // The grid has 2 * (width - 1) * (height - 1) triangles and each resolving pass gives back one
    // triangle for each it takes, so this bound also covers what they append.
    triangles.reserve(2 * vertices.size());
    std::vector<Triangle> colorSplit;
    std::vector<Triangle> steep;
    for (int ci = 0; ci + 1 < width; ++ci)
        for (int ri = 0; ri + 1 < height; ++ri)
        {
            const int c = columns[ci];
            const int r = rows[ri];
            const int cNext = columns[ci + 1];
            const int rNext = rows[ri + 1];
            // With a width of 5, the cell at ci = 2 and ri = 1 gets sw = 7, se = 8, nw = 12 and ne
            // = 13.
            const uint32_t sw = static_cast<uint32_t>(ri * width + ci);
            const uint32_t se = sw + 1;
            const uint32_t nw = sw + static_cast<uint32_t>(width);
            const uint32_t ne = nw + 1;
            Triangle cell[2];
            // The cell is cut along its shorter diagonal in space, so the cut follows an edge
            // instead of bridging it. In a unit cell with nw raised by 5 and the others at 0, nw
            // to se measures 27 squared and sw to ne only 2, so sw to ne is the cut. Equal
            // diagonals take se to nw. All four triangles run counterclockwise in columns and
            // rows, which makes the face normal of level ground point up when the scale is
            // positive.
            if (SquaredDistance(vertices[nw], vertices[se]) >
                SquaredDistance(vertices[sw], vertices[ne]))
            {
                cell[0] = {sw, se, ne};
                cell[1] = {ne, nw, sw};
            }
            else
            {
                cell[0] = {sw, se, nw};
                cell[1] = {se, ne, nw};
            }
            // A quick test on the cell that spares inner triangles the test of each corner; the
            // exact choice of border nails is made in CollectBorderTriangleEdges.
            const bool border = c < 1 || cNext >= countX - 1 || r < 1 || rNext >= countY - 1;
            // Judged over all four corners, so a triangle of one colour in a mixed cell also goes
            // through the colour pass. It keeps its colour there and merely gets its own vertices.
            const bool oneColor = vertices[sw].m_color == vertices[se].m_color &&
                                  vertices[sw].m_color == vertices[ne].m_color &&
                                  vertices[sw].m_color == vertices[nw].m_color;
            for (const Triangle& t : cell)
            {
                if (sharpEdges && border)
                    CollectBorderTriangleEdges(t, vertices, mesh.m_edgePoints);
                const float span = HeightSpan(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
                // Steepness is tested before colour, so a steep triangle of several colours is
                // resolved once, by the steep pass, which also picks its colour. A span equal to
                // the precision already counts as steep.
                if (normalOptimization && span >= precision)
                    steep.push_back(t);
                else if (oneColor)
                    triangles.push_back(t);
                else
                    colorSplit.push_back(t);
            }
        }
    // The passes only append vertices, so the grid indices held in the steep list stay valid after
    // this call.
    ResolveColorSplitTriangles(triangles, vertices, colorSplit, mesh.m_edgePoints);
    if (normalOptimization)
        ResolveSteepTriangles(triangles, vertices, steep, mesh);
    // Works on the steep triangles as they were collected, whose indices still point at the
    // unchanged grid vertices. Without normal optimization the list is empty and no rim lines
    // arise.
    if (sharpEdges)
        CollectSteepEdges(steep, vertices, mesh.m_edgePoints);
}

void qvvSimpleTriangulator::DrawAndUploadBlockMesh(const BlockMesh& mesh, int colStart,
                                                   int rowStart, int colEnd, int rowEnd)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const bool sharpEdges = m_colorSchemes->GetSharpEdgesVisible();
    // Replaces the lines of the previous block, including when this mesh has none, so that
    // DrawEdgeLines and GetEdgePoints see this block alone.
    m_edgePoints = mesh.m_edgePoints;
    if (mesh.m_flat)
    {
        if (sharpEdges)
            DrawEdgeLines();
        // Set before the quad is opened, because polygon mode and lighting cannot be changed
        // between glBegin and glEnd.
        if (settings->WireFrameWholeMesh)
        {
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            gl.Disable(GL_LIGHTING);
        }
        else
        {
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            gl.Enable(GL_LIGHTING);
        }
        const int corners[4][2] = {
            {colStart, rowStart}, {colEnd, rowStart}, {colEnd, rowEnd}, {colStart, rowEnd}};
        const qvvColor& c0 = mesh.m_flatColor;
        // One colour and one upward normal serve all four corners. The heights are still read per
        // corner, as they may differ within the tolerance.
        qvvBeginEndGuard quads(GL_QUADS);
        gl.Color4f(c0.GetRed(), c0.GetGreen(), c0.GetBlue(), c0.GetAlpha());
        gl.Normal3f(0.0f, 0.0f, 1.0f);
        for (const auto& corner : corners)
        {
            const Point p = WorldPoint(static_cast<float>(corner[0]), static_cast<float>(corner[1]),
                                       Nail(corner[0], corner[1]).m_height);
            gl.Vertex3fv(p.data());
        }
        return;
    }

    DrawNormalTraces(mesh.m_normalTraces);
    if (sharpEdges)
        DrawEdgeLines();
    if (settings->ShowNormals)
    {
        const float length = static_cast<float>(settings->NormalizedNormalsCoefficient);
        // The vertices include the copies made by the resolving passes, so a nail at a wall can
        // show several normals: its own and one for each triangle that copied it.
        for (const qvvBufferVertex& v : mesh.m_vertices)
        {
            gl.PointSize(2.0f);
            gl.Color3f(1.0f, 0.0f, 0.0f);
            const float tip[3] = {v.m_position[0] + length * v.m_normal[0],
                                  v.m_position[1] + length * v.m_normal[1],
                                  v.m_position[2] + length * v.m_normal[2]};
            qvvBeginEndGuard lines(GL_LINES);
            gl.Vertex3fv(v.m_position);
            gl.Vertex3fv(tip);
        }
    }
    // A block only one nail wide or high has vertices but no cells, and front() must not be called
    // on an empty vector.
    if (!mesh.m_triangles.empty() && !mesh.m_vertices.empty())
        m_buffers.UploadBlockBuffers(mesh.m_vertices.data(), mesh.m_vertices.size(),
                                     mesh.m_triangles.front().data(), mesh.m_triangles.size());
}

void qvvSimpleTriangulator::PrepareBlockMeshes(qvvWorkpiece& workpiece, const float* origin,
                                               const float* scale,
                                               const std::vector<BlockRequest>& blocks)
{
    // Cleared first, so that an exception or early return below leaves no meshes of an earlier
    // field behind. BeginFieldDraw then runs before any thread starts, as the builds read the
    // state it keeps.
    m_prepared.clear();
    BeginFieldDraw(workpiece, origin, scale);
    if (!m_buffers.AreBuffersSupported())
        return;
    // The nails as DrawBlock clamps them; empty blocks draw nothing.
    const int32_t tables = static_cast<int32_t>(m_buffers.GetIndexCounts().size());
    for (const BlockRequest& request : blocks)
    {
        // The clamped nails are what FindPrepared compares, so they must match what DrawBlock
        // passes on. In a field of 100 columns a request for 64 to 130 becomes 64 to 99, while one
        // for 120 to 130 ends before it starts and is skipped.
        BlockRequest nails = request;
        nails.m_colEnd = std::min(nails.m_colEnd, CountX() - 1);
        nails.m_rowEnd = std::min(nails.m_rowEnd, CountY() - 1);
        nails.m_colStart = std::max(nails.m_colStart, 0);
        nails.m_rowStart = std::max(nails.m_rowStart, 0);
        // The block count must be set before the preparation, since a block index beyond the
        // tables is left out here. BuildBlockBuffers finds nothing prepared for such a block.
        if (nails.m_colEnd < nails.m_colStart || nails.m_rowEnd < nails.m_rowStart ||
            nails.m_block < 0 || nails.m_block >= tables)
            continue;
        PreparedBlock prepared;
        prepared.m_request = nails;
        m_prepared.push_back(std::move(prepared));
    }
    // FindPrepared searches by halves and needs this order. It looks at the first entry of a block
    // only, so a block should be requested once. The list must also be complete by now, as the
    // threads hold references into it.
    std::sort(m_prepared.begin(), m_prepared.end(),
              [](const PreparedBlock& a, const PreparedBlock& b)
              { return a.m_request.m_block < b.m_request.m_block; });
    // Each build keeps its own error: it is thrown where the block is drawn.
    ParallelFor(static_cast<int64_t>(m_prepared.size()), ResolveThreadCount(m_threadCount),
                [this](int64_t k)
                {
                    // Each call touches only its own entry, so the builds need no lock between
                    // them.
                    PreparedBlock& prepared = m_prepared[static_cast<size_t>(k)];
                    const BlockRequest& r = prepared.m_request;
                    try
                    {
                        BuildBlockMesh(r.m_colStart, r.m_rowStart, r.m_colEnd, r.m_rowEnd,
                                       prepared.m_mesh);
                    }
                    catch (...)
                    {
                        prepared.m_error = std::current_exception();
                    }
                });
}

const qvvSimpleTriangulator::PreparedBlock*
qvvSimpleTriangulator::FindPrepared(int colStart, int rowStart, int colEnd, int rowEnd) const
{
    // A current block below 0 matches nothing, because such indices are never prepared.
    const int32_t block = m_buffers.GetCurrentBlock();
    const auto found =
        std::lower_bound(m_prepared.begin(), m_prepared.end(), block,
                         [](const PreparedBlock& p, int32_t b) { return p.m_request.m_block < b; });
    if (found == m_prepared.end() || found->m_request.m_block != block)
        return nullptr;
    const BlockRequest& r = found->m_request;
    // A mesh made for other nails would leave gaps or overlaps, so any difference is treated as
    // not prepared and the caller builds the block anew.
    if (r.m_colStart != colStart || r.m_rowStart != rowStart || r.m_colEnd != colEnd ||
        r.m_rowEnd != rowEnd)
        return nullptr;
    return &*found;
}

void qvvSimpleTriangulator::ResolveColorSplitTriangles(
    std::vector<Triangle>& triangles, std::vector<qvvBufferVertex>& vertices,
    const std::vector<Triangle>& colorSplitTriangles)
{
    // This overload collects the lines directly in the renderer's own edge points, behind those
    // already there.
    ResolveColorSplitTriangles(triangles, vertices, colorSplitTriangles, m_edgePoints);
}

void qvvSimpleTriangulator::ResolveColorSplitTriangles(
    std::vector<Triangle>& triangles, std::vector<qvvBufferVertex>& vertices,
    const std::vector<Triangle>& colorSplitTriangles, std::vector<Point>& edges) const
{
    // One colour is chosen for the whole triangle, because corner colours would otherwise blend
    // across it and blur the border between two cuts.
    const bool deviation = m_colorSchemes->GetScheme() == qvvVertexDataVisualizer::kDeviationScheme;
    const bool sharpEdges = m_colorSchemes->GetSharpEdgesVisible();
    for (const Triangle& t : colorSplitTriangles)
    {
        qvvColor colour;
        if (deviation)
            colour = ChooseDeviationModeColor(t, vertices);
        else
        {
            const qvvColor corner[3] = {vertices[t[0]].m_color, vertices[t[1]].m_color,
                                        vertices[t[2]].m_color};
            const bool sameRed = corner[0].GetRedByte() == corner[1].GetRedByte() &&
                                 corner[0].GetRedByte() == corner[2].GetRedByte();
            // The reddest corner, the greenest when all are as red; ties keep
            // the earlier corner.
            int best = 0;
            // Reds of 10, 30 and 30 choose the second corner. With red 10 in all three the greens
            // decide: 200, 50 and 90 choose the first. If each compared value is 0, none exceeds
            // the start value and the first corner stays.
            int bestValue = 0;
            for (int k = 0; k < 3; ++k)
            {
                const int value = sameRed ? corner[k].GetGreenByte() : corner[k].GetRedByte();
                if (value > bestValue)
                {
                    bestValue = value;
                    best = k;
                }
            }
            colour = corner[best];
        }
        if (sharpEdges)
            CollectColorEdges(t, vertices, colour, edges);
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        for (int k = 0; k < 3; ++k)
        {
            // The grid vertex keeps its own colour, as neighbouring triangles may share it; only
            // the copy is recoloured. Position, normal and nail indices carry over, so shading
            // stays smooth across the colour border.
            qvvBufferVertex copy = vertices[t[k]];
            copy.m_color = colour;
            vertices.push_back(copy);
        }
        triangles.push_back({first, first + 1, first + 2});
    }
}

qvvColor
qvvSimpleTriangulator::ChooseDeviationModeColor(const Triangle& triangle,
                                                const std::vector<qvvBufferVertex>& vertices) const
{
    // The bounds lie beyond ordinary markers, so the first one replaces them. Any negative marker
    // wins over all others and the lowest negative counts: -0.1, 0.5 and -0.3 give the colour of
    // -0.3. Without a negative one the largest counts: 0.1, 0.4 and 0.2 give that of 0.4.
    float minimum = 3.0e38f;
    float maximum = -3.0e38f;
    bool negative = false;
    qvvColor candidate;
    qvvColor result;
    for (uint32_t index : triangle)
    {
        const qvvBufferVertex& v = vertices[index];
        const float b = Nail(v.m_column, v.m_row).m_data.m_marker;
        // Of equal negative markers the later corner wins, of equal others the earlier. A negative
        // marker above the minimum reaches the second test and may set the result, but that is
        // returned only when no negative was seen.
        if (b < 0.0f && b <= minimum)
        {
            minimum = b;
            candidate = v.m_color;
            negative = true;
        }
        else if (b > maximum)
        {
            maximum = b;
            result = v.m_color;
        }
    }
    return negative ? candidate : result;
}

qvvSimpleTriangulator::Vector
qvvSimpleTriangulator::TriangleFaceNormal(const Triangle& triangle,
                                          const std::vector<qvvBufferVertex>& vertices)
{
    const Vector a = Position(vertices[triangle[0]]);
    const Vector b = Position(vertices[triangle[1]]);
    const Vector c = Position(vertices[triangle[2]]);
    const Vector u(b.x - a.x, b.y - a.y, b.z - a.z);
    const Vector v(c.x - b.x, c.y - b.y, c.z - b.z);
    const Vector cross(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    // Corners on one line or in one place span no area and leave nothing to normalise, so straight
    // up stands in for the missing direction.
    if (IsZero(cross))
        return Vector(0.0f, 0.0f, 1.0f);
    return Unit(cross);
}

qvvSimpleTriangulator::Vector qvvSimpleTriangulator::NailNeighbourhoodSlope(int radius, int column,
                                                                            int row) const
{
    Vector slope(0.0f, 0.0f, 0.0f);
    // Keeps the lookups below inside the field. For radius 1 the columns from 1 to CountX() - 2
    // pass. Callers cannot tell this zero from that of level ground, where the rises cancel too.
    if (column < radius || column > CountX() - radius - 1 || row < radius ||
        row > CountY() - radius - 1)
        return slope;
    const float centre = Nail(column, row).m_height;
    // Each ring d contributes eight nails, since the offsets are -d, 0 and d. Starting at 1
    // matters: a step of 0 would never end the inner loops.
    for (int d = 1; d <= radius; ++d)
        for (int dy = -d; dy <= d; dy += d)
            for (int dx = -d; dx <= d; dx += d)
            {
                if (dx == 0 && dy == 0)
                    continue;
                // Positive towards lower nails, so these pull the sum their way and higher ones
                // push it off. If the height falls by 1 per column, the six nails left and right
                // each add scale[0], giving x = 6 * scale[0], while the y parts cancel. Only the
                // direction matters, and the callers normalise it.
                const float rise = centre - Nail(column + dx, row + dy).m_height;
                slope.x += rise * static_cast<float>(dx) * m_scale[0];
                slope.y += rise * static_cast<float>(dy) * m_scale[1];
            }
    return slope;
}

bool qvvSimpleTriangulator::IsPlateauNail(int column, int row) const
{
    // Besides excluding the border, this keeps the eight neighbour lookups inside the field.
    if (IsBorderNail(column, row))
        return false;
    const float h = Nail(column, row).m_height;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) &&
                Nail(column + dx, row + dy).m_height > h + kHeightFieldHeightTolerance)
                return false;
    return true;
}

void qvvSimpleTriangulator::ResolveSteepTriangles(std::vector<Triangle>& triangles,
                                                  std::vector<qvvBufferVertex>& vertices,
                                                  const std::vector<Triangle>& steepTriangles)
{
    // A temporary mesh serves only to collect lines and traces. The traces are drawn at once, so
    // this overload, unlike the one it calls, needs a current GL context.
    BlockMesh traces;
    ResolveSteepTriangles(triangles, vertices, steepTriangles, traces);
    m_edgePoints.insert(m_edgePoints.end(), traces.m_edgePoints.begin(), traces.m_edgePoints.end());
    DrawNormalTraces(traces.m_normalTraces);
}

void qvvSimpleTriangulator::ResolveSteepTriangles(std::vector<Triangle>& triangles,
                                                  std::vector<qvvBufferVertex>& vertices,
                                                  const std::vector<Triangle>& steepTriangles,
                                                  BlockMesh& mesh) const
{
    vertices.reserve(vertices.size() + 3 * steepTriangles.size());
    for (const Triangle& t : steepTriangles)
        SplitSteepTriangle(t, triangles, vertices, mesh);
}

void qvvSimpleTriangulator::SplitSteepTriangle(const Triangle& triangle,
                                               std::vector<Triangle>& triangles,
                                               std::vector<qvvBufferVertex>& vertices,
                                               BlockMesh& mesh) const
{
    // The triangle ends up with one colour and one of three normals: the face normal, a horizontal
    // one from the tool's path, or the nails' own. The four steps are to orient the face normal,
    // find the cut corners, pick the colour and pick the normal.
    const qvvBufferVertex corner[3] = {vertices[triangle[0]], vertices[triangle[1]],
                                       vertices[triangle[2]]};

    // Orient the face normal downhill of the first corner's neighbourhood,
    // stepping inwards from the border where there is none.
    Vector n = TriangleFaceNormal(triangle, vertices);
    int column = corner[0].m_column;
    int row = corner[0].m_row;
    Vector g = NailNeighbourhoodSlope(1, column, row);
    // A nail at column 0 moves to column 1, where the slope is defined. An inner nail does not
    // move, so level ground there just uses up the tries. In a field two columns wide the nail
    // would swing between both columns, and the limit ends that.
    for (int tries = 1; IsZero(g) && tries < kSlopeTries; ++tries)
    {
        if (column < 1)
            ++column;
        else if (column > CountX() - 2)
            --column;
        if (row < 1)
            ++row;
        else if (row > CountY() - 2)
            --row;
        g = NailNeighbourhoodSlope(1, column, row);
    }
    g = Unit(g);
    // The slope has no z, so only the horizontal part of the normal decides. A slope that stayed
    // zero gives a product of 0, which is not below the tiny negative limit, and the normal keeps
    // its side.
    if (DotOfMesh(g, n) < kCos90)
        n = Vector(-n.x, -n.y, -n.z);

    const qvvColoringMoveList* moves = m_colorSchemes->GetMoveList();
    bool cut[3];
    bool anyCut = false;
    for (int k = 0; k < 3; ++k)
    {
        const float value = Nail(corner[k].m_column, corner[k].m_row).m_data.m_value;
        // Without a move list no corner counts as cut. The face normal is then used, and
        // ToolMotionNormal, which needs the list, is not reached.
        cut[k] = moves != nullptr && moves->IsValidMovePosition(value);
        anyCut = anyCut || cut[k];
    }

    qvvColor colour;
    float z;
    if (m_colorSchemes->GetScheme() == qvvVertexDataVisualizer::kDeviationScheme)
    {
        colour = ChooseDeviationModeColor(triangle, vertices);
        // In the deviation scheme the first corner's height is the reference for the tests below;
        // in the others the lowest corner gives both colour and reference, so a wall takes the
        // colour of its foot.
        z = corner[0].m_position[2];
    }
    else
    {
        int lowest = 0;
        for (int k = 1; k < 3; ++k)
            if (corner[k].m_position[2] < corner[lowest].m_position[2])
                lowest = k;
        colour = corner[lowest].m_color;
        z = corner[lowest].m_position[2];
    }
    if (m_colorSchemes->GetSharpEdgesVisible())
        CollectColorEdges(triangle, vertices, colour, mesh.m_edgePoints);

    bool faceNormal = !anyCut;
    for (int k = 0; k < 3; ++k)
    {
        // An uncut corner at the reference height means that no tool path describes the wall's
        // foot. With z = 0, an uncut corner at 0 selects the face normal even if both corners
        // above were cut.
        if (!cut[k] && std::fabs(corner[k].m_position[2] - z) <= kHeightFieldHeightTolerance)
            faceNormal = true;
        // A border nail at or below height 0 also selects the face normal, whether it was cut or
        // not.
        if (IsBorderNail(corner[k].m_column, corner[k].m_row) &&
            Nail(corner[k].m_column, corner[k].m_row).m_height <= 0.0f)
            faceNormal = true;
    }

    const uint32_t first = static_cast<uint32_t>(vertices.size());
    qvvBufferVertex copies[3] = {corner[0], corner[1], corner[2]};
    for (qvvBufferVertex& copy : copies)
        copy.m_color = colour;
    if (faceNormal)
    {
        for (qvvBufferVertex& copy : copies)
            SetNormal(copy, n);
    }
    else
    {
        // A cut corner is certain to be found, since faceNormal starts as true when there is none.
        // The index is therefore valid after the loop.
        int lowestCut = -1;
        for (int k = 0; k < 3; ++k)
            if (cut[k] &&
                (lowestCut < 0 || corner[k].m_position[2] < corner[lowestCut].m_position[2]))
                lowestCut = k;
        const Vector m = Normal(corner[lowestCut]);
        // A nearly horizontal normal marks a wall, and one that is exactly straight up belongs to
        // level ground at its foot; neither gives a wall one even shade. With any other normal the
        // copies keep what their nails have, and the triangle is shaded smoothly.
        if (std::fabs(m.z) <= kCos85 || (m.x == 0.0f && m.y == 0.0f && m.z == 1.0f))
        {
            const Vector t = ToolMotionNormal(corner[lowestCut], g, mesh.m_normalTraces);
            for (qvvBufferVertex& copy : copies)
                SetNormal(copy, t);
        }
    }
    // Three new vertices in the triangle's own order, matching the indices from first to first +
    // 2.
    for (const qvvBufferVertex& copy : copies)
        vertices.push_back(copy);
    triangles.push_back({first, first + 1, first + 2});
}

qvvSimpleTriangulator::Vector
qvvSimpleTriangulator::ToolMotionNormal(const qvvBufferVertex& lowestCut, const Vector& slope,
                                        std::vector<NormalTrace>& traces) const
{
    // The list exists here, because the caller passes only a corner whose move position the list
    // itself has accepted.
    const qvvColoringMoveList& moves = *m_colorSchemes->GetMoveList();
    const Vector l = Position(lowestCut);
    const float position = Nail(lowestCut.m_column, lowestCut.m_row).m_data.m_value;
    const uint32_t move = moves.GetMoveIndex(position);
    // Turns a direction to the downhill side. The slope must be a unit vector or zero, as it is
    // also measured against the cosines below; a zero slope leaves the direction as it is.
    const auto orient = [&](Vector t)
    {
        if (DotOfMesh(t, slope) < kCos90)
            t = Vector(-t.x, -t.y, -t.z);
        return t;
    };
    Vector start, end, startAxis, endAxis;

    Vector centre;
    // Around a helix the wall's normal runs along the radius, from the centre to the corner. No
    // neighbouring moves are searched in this case.
    if (moves.GetMoveHelixCentre(move, centre))
    {
        Vector t = orient(HorizontalDirection(centre, l));
        moves.GetMoveTrace(move, start, end, startAxis, endAxis);
        const float r = HorizontalDistance(start, centre);
        const float d = HorizontalDistance(l, centre);
        const float toolRadius = moves.GetMoveToolRadius(move);
        // Only corners far enough from the centre are tested against the ends. With a path radius
        // of 20 and a tool radius of 6 the corner must lie more than 18 out: one at 26 passes,
        // while one at 14 keeps the radial direction.
        if (r < toolRadius / 3.0f + d)
        {
            // Near the helix ends the wall follows the entry or exit.
            const Vector& nearer =
                HorizontalDistance(l, start) < HorizontalDistance(l, end) ? start : end;
            const Vector w = HorizontalDirection(l, nearer);
            // Both conditions must hold: the direction to the end fits the slope within 25 degrees
            // and the radial one misses it by more than 35. The gap between the limits keeps the
            // radial normal in doubtful cases, and also when the slope is zero.
            if (DotOfMesh(w, slope) > kCos25 && DotOfMesh(t, slope) < kCos35)
                t = w;
        }
        return t;
    }

    bool found = false;
    float bestDistance = 0.0f;
    Vector best;
    // Finds the point of one move closest to the corner, seen from above, and returns whether the
    // foot of the perpendicular falls on the move. For a move from (0, 0) to (10, 0), a corner at
    // (4, 3) gives tau = 4, the point (4, 0) and a hit. A corner at (12, 3) gives tau = 12, the
    // end point (10, 0) and no hit.
    const auto examine = [&](float at)
    {
        moves.GetMoveTrace(moves.GetMoveIndex(at), start, end, startAxis, endAxis);
        const Vector s(start.x, start.y, 0.0f);
        const Vector e(end.x, end.y, 0.0f);
        const float length = HorizontalDistance(s, e);
        const Vector u = HorizontalDirection(s, e);
        const float tau = u.x * (l.x - s.x) + u.y * (l.y - s.y);
        Vector nearest = s;
        bool hit = false;
        // A move this short is treated as a point, since its direction would say little or, at
        // length 0, be a zero vector.
        if (length <= kToolPathPointLength || tau < 0.0f)
            nearest = s;
        else if (tau > length)
            nearest = Vector(s.x + u.x * length, s.y + u.y * length, 0.0f);
        else
        {
            nearest = Vector(s.x + u.x * tau, s.y + u.y * tau, 0.0f);
            hit = true;
        }
        const float distance = HorizontalDistance(l, nearest);
        // A hit ends the search, but the point kept is the nearest of all seen, so the end of a
        // move examined earlier may still win. Equal distances keep the earlier point.
        if (!found || distance < bestDistance)
        {
            found = true;
            bestDistance = distance;
            best = nearest;
        }
        return hit;
    };
    bool hit = false;
    // Tries the positions from position up to position + 4, then back from position to position -
    // 4. The backward run starts with the same position again, which changes nothing, as an equal
    // distance does not replace the best.
    for (int k = 0; k < kToolPathMoves && !hit; ++k)
        hit = examine(position + static_cast<float>(k));
    if (!hit)
        for (int k = 0; k < kToolPathMoves && !hit; ++k)
            hit = examine(position - static_cast<float>(k));

    // Runs level from the corner to the path and is then turned downhill, so the normal has no
    // height part and is one for the whole wall triangle.
    const Vector t = orient(HorizontalDirection(l, best));
    // Stored instead of drawn, because this may run on a thread that has no GL context.
    // DrawNormalTraces draws the traces later.
    if (qvvEngineDebug::GetInstance()->DebugDrawings)
        traces.push_back(
            NormalTrace{l, Vector(best.x, best.y, l.z), Vector(l.x + t.x, l.y + t.y, l.z + t.z)});
    return t;
}

void qvvSimpleTriangulator::DrawNormalTraces(const std::vector<NormalTrace>& traces)
{
    // The corner, its nearest tool-path point and the chosen normal.
    const platform::gl::GLApi& gl = platform::gl::Api();
    for (const NormalTrace& trace : traces)
    {
        // Each trace makes two lines from the same corner, yellow to the path point and cyan to
        // the tip, which lies one world unit away.
        qvvBeginEndGuard lines(GL_LINES);
        gl.Color3f(1.0f, 1.0f, 0.0f);
        gl.Vertex3f(trace.m_corner.x, trace.m_corner.y, trace.m_corner.z);
        gl.Vertex3f(trace.m_nearest.x, trace.m_nearest.y, trace.m_nearest.z);
        gl.Color3f(0.0f, 1.0f, 1.0f);
        gl.Vertex3f(trace.m_corner.x, trace.m_corner.y, trace.m_corner.z);
        gl.Vertex3f(trace.m_tip.x, trace.m_tip.y, trace.m_tip.z);
    }
}

void qvvSimpleTriangulator::CollectBorderTriangleEdges(const Triangle& triangle,
                                                       const std::vector<qvvBufferVertex>& vertices,
                                                       std::vector<Point>& edges) const
{
    const qvvBufferVertex* onBorder[3];
    int count = 0;
    for (uint32_t index : triangle)
        if (IsBorderNail(vertices[index].m_column, vertices[index].m_row))
            onBorder[count++] = &vertices[index];
    // Two border corners give the one side that is drawn. A triangle with fewer, or with all three
    // on the border, adds no line.
    if (count == 2)
        AppendEdge(edges, *onBorder[0], *onBorder[1]);
}

void qvvSimpleTriangulator::CollectBorderQuadEdges(const qvvBufferVertex corners[4],
                                                   std::vector<Point>& edges) const
{
    const qvvBufferVertex* onBorder[4];
    int count = 0;
    for (int k = 0; k < 4; ++k)
        if (IsBorderNail(corners[k].m_column, corners[k].m_row))
            onBorder[count++] = &corners[k];
    // For corners (0, 0), (8, 0), (8, 8) and (0, 8) in a larger field, three lie on the border.
    // The pairs sharing row 0 or column 0 become lines, while (8, 0) to (0, 8) shares neither and
    // would cut across the block. Other counts add nothing.
    if (count == 2)
        AppendEdge(edges, *onBorder[0], *onBorder[1]);
    else if (count == 3)
        // The block holds a corner of the field: the two border sides.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                if (onBorder[a]->m_column == onBorder[b]->m_column ||
                    onBorder[a]->m_row == onBorder[b]->m_row)
                    AppendEdge(edges, *onBorder[a], *onBorder[b]);
}

void qvvSimpleTriangulator::CollectColorEdges(const Triangle& triangle,
                                              const std::vector<qvvBufferVertex>& vertices,
                                              const qvvColor& colour,
                                              std::vector<Point>& edges) const
{
    const qvvBufferVertex* other[3];
    int count = 0;
    for (uint32_t index : triangle)
        if (vertices[index].m_color != colour)
            other[count++] = &vertices[index];
    // The line runs between the two corners that lost their colour. Red, blue and blue drawn in
    // red give the blue side; drawn in blue only one corner differs and there is no line. Three
    // different colours give none either.
    if (count == 2 && other[0]->m_color == other[1]->m_color)
        AppendEdge(edges, *other[0], *other[1]);
}

void qvvSimpleTriangulator::CollectSteepEdges(const std::vector<Triangle>& steepTriangles,
                                              const std::vector<qvvBufferVertex>& vertices,
                                              std::vector<Point>& edges) const
{
    for (const Triangle& t : steepTriangles)
    {
        // Exactly two corners at the triangle's top height form the wall's upper rim. Both must
        // also be plateau nails, otherwise each step partway up a sloping wall would get a line of
        // its own.
        float top = vertices[t[0]].m_position[2];
        for (uint32_t index : t)
            top = std::max(top, vertices[index].m_position[2]);
        const qvvBufferVertex* rim[3];
        int count = 0;
        for (uint32_t index : t)
        {
            const qvvBufferVertex& v = vertices[index];
            if (std::fabs(v.m_position[2] - top) <= kHeightFieldHeightTolerance &&
                IsPlateauNail(v.m_column, v.m_row))
                rim[count++] = &v;
        }
        if (count == 2)
            AppendEdge(edges, *rim[0], *rim[1]);
    }
}

namespace
{

// Window x, y of a world point; false behind the eye.
bool ToWindow(const double modelView[16], const double projection[16], const int viewport[4],
              const double world[3], double window[2])
{
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = modelView[r] * world[0] + modelView[4 + r] * world[1] +
                 modelView[8 + r] * world[2] + modelView[12 + r];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    // Written as a negation so that a NaN is refused as well, before it is divided by.
    if (!(clip[3] > 0.0))
        return false;
    // The viewport's own offset is left out, which is enough here because the caller uses only
    // differences between window points.
    window[0] = 0.5 * (clip[0] / clip[3] + 1.0) * viewport[2];
    window[1] = 0.5 * (clip[1] / clip[3] + 1.0) * viewport[3];
    return std::isfinite(window[0]) && std::isfinite(window[1]);
}

} // namespace

int qvvSimpleTriangulator::ChooseNailStride(const double modelView[16], const double projection[16],
                                            const int viewport[4], const float* origin,
                                            const float* scale, const float boxLow[3],
                                            const float boxHigh[3])
{
    // An empty viewport would make each step 0 pixels long and say nothing about the nails' size,
    // so the full grid is kept.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return 1;
    // The longest screen step of one nail along x or y at the box corners:
    // under a perspective the nearest corner shows the nails largest.
    double nailPixels = 0.0;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of the corner number choose low or high per axis: corner 5 takes the high
        // column, the low row and the high height.
        const float field[3] = {(corner & 1) ? boxHigh[0] : boxLow[0],
                                (corner & 2) ? boxHigh[1] : boxLow[1],
                                (corner & 4) ? boxHigh[2] : boxLow[2]};
        double base[2];
        const double world[3] = {double(field[0]) * scale[0] + origin[0],
                                 double(field[1]) * scale[1] + origin[1],
                                 double(field[2]) * scale[2] + origin[2]};
        if (!ToWindow(modelView, projection, viewport, world, base))
            return 1;
        // Only x and y are stepped, since nails are spaced along these two axes; the height enters
        // through the choice of corners.
        for (int axis = 0; axis < 2; ++axis)
        {
            double moved[3] = {world[0], world[1], world[2]};
            moved[axis] += scale[axis];
            double window[2];
            if (!ToWindow(modelView, projection, viewport, moved, window))
                return 1;
            nailPixels = std::max(nailPixels, std::hypot(window[0] - base[0], window[1] - base[1]));
        }
    }
    // A step of 0 would let the loop below run to the largest stride, so a projection that shows
    // no movement is answered with the full grid.
    if (!(nailPixels > 0.0) || !std::isfinite(nailPixels))
        return 1;
    int stride = 1;
    // Doubles as long as the next stride still fits in one pixel. A nail of 0.1 pixels passes 0.2,
    // 0.4 and 0.8 and stops at 1.6, giving stride 8. A nail of 0.5 gives 2, and the limit of 16 is
    // reached at 0.0625 or less.
    while (stride < kMaxNailStride && 2.0 * stride * nailPixels <= 1.0)
        stride *= 2;
    return stride;
}

} // namespace Verifier
