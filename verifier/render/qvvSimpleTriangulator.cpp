/*
 * Draws a height-field workpiece through OpenGL as a top surface, side walls and a bottom cap.
 * Each drawing entry passes through BeginFieldDraw, which must come before the helpers that read
 * nails, counts or colours, since they work on the m_field it sets. DrawBlock clips its nail
 * range, sends the surface through buffers or DrawImmediate and then adds the walls on the field's
 * border; DrawUntouchedBlock draws a plain box instead. m_cachedColor saves repeated colour calls,
 * and m_edgePoints gathers pairs of world points until DrawEdgeLines sends them.
 */
#include "verifier/render/qvvSimpleTriangulator.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvQuadtreeMesher.h"
#include "verifier/util/qvvDebugLog.h"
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

const float kUp[3] = {0.0f, 0.0f, 1.0f};

void SetColor(const platform::gl::GLApi& gl, const qvvColor& colour)
{
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
}

void SetPolygonMode(const platform::gl::GLApi& gl, bool wireFrame)
{
    gl.PolygonMode(GL_FRONT_AND_BACK, wireFrame ? GL_LINE : GL_FILL);
}

} // namespace

qvvSimpleTriangulator::qvvSimpleTriangulator()
{
    QVV_DEBUG_LOG("qvvSimpleTriangulator::qvvSimpleTriangulator()");
}

// Buffer names go with ReleaseBlockBuffers (or with the buffers' own
// deferred delete); nothing else is held.
qvvSimpleTriangulator::~qvvSimpleTriangulator() = default;

void qvvSimpleTriangulator::BeginFieldDraw(qvvWorkpiece& workpiece, const float* origin,
                                           const float* scale)
{
    // The cast is tested before BeginDraw, so a workpiece that is no height field throws with
    // m_field unchanged.
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece);
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    BeginDraw(workpiece, origin, scale);
    m_field = field;
}

const qvvSurfaceElement& qvvSimpleTriangulator::Nail(int column, int row) const
{
    return m_field->GetGrid().GetElement(column, row);
}

int qvvSimpleTriangulator::CountX() const
{
    return m_field->GetGrid().GetScalingX().m_count;
}

int qvvSimpleTriangulator::CountY() const
{
    return m_field->GetGrid().GetScalingY().m_count;
}

bool qvvSimpleTriangulator::IsBorderNail(int column, int row) const
{
    return column <= 0 || column >= CountX() - 1 || row <= 0 || row >= CountY() - 1;
}

qvvColor qvvSimpleTriangulator::NailColor(int column, int row) const
{
    qvvColor colour;
    m_colorSchemes->ComputeColor(Nail(column, row).m_data,
                                 Vector(m_scale[0], m_scale[1], m_scale[2]),
                                 Vector(m_offset[0], m_offset[1], m_offset[2]), colour);
    return colour;
}

float qvvSimpleTriangulator::WorldZ(float fieldHeight) const
{
    return fieldHeight * m_scale[2] + m_offset[2];
}

qvvSimpleTriangulator::Point qvvSimpleTriangulator::WorldPoint(float column, float row,
                                                               float fieldHeight) const
{
    Point point = {column, row, fieldHeight};
    ToWorld(point.data());
    return point;
}

void qvvSimpleTriangulator::AddEdge(const Point& a, const Point& b)
{
    // Points are stored two by two and read back the same way, so a single point added elsewhere
    // would shift the later segments.
    m_edgePoints.push_back(a);
    m_edgePoints.push_back(b);
}

void qvvSimpleTriangulator::DrawAll(qvvWorkpiece& workpiece, const float* origin,
                                    const float* scale)
{
    // The counts are needed before DrawBlock has set m_field, so the field is looked up here;
    // CountX can't be used yet.
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece);
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    // The whole field: its last column and row of cells and its far walls too.
    const int countX = field->GetGrid().GetScalingX().m_count;
    const int countY = field->GetGrid().GetScalingY().m_count;
    // Both ends of a range are inclusive, hence count - 1. Reaching the border on all sides also
    // makes DrawSideWalls draw all four walls.
    DrawBlock(workpiece, origin, scale, 0, countX - 1, 0, countY - 1);
}

void qvvSimpleTriangulator::DrawBlock(qvvWorkpiece& workpiece, const float* origin,
                                      const float* scale, int colStart, int colEnd, int rowStart,
                                      int rowEnd)
{
    BeginFieldDraw(workpiece, origin, scale);
    m_cachedColor = qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127));
    if (colEnd >= CountX())
        colEnd = CountX() - 1;
    if (rowEnd >= CountY())
        rowEnd = CountY() - 1;
    // Nails before the first do not exist.
    colStart = std::max(colStart, 0);
    rowStart = std::max(rowStart, 0);
    // A range wholly outside the grid ends up reversed: with 10 columns, a start of 12 and an end
    // of 15 become 12 and 9. The block's index count is cleared so that it doesn't keep triangles
    // from an earlier build.
    if (colEnd < colStart || rowEnd < rowStart)
    {
        if (m_buffers.AreBuffersSupported())
            m_buffers.ResetBlockIndexCount();
        return;
    }

    // A block without buffer names (support found after the tables were
    // made) is drawn in immediate mode.
    const int32_t block = m_buffers.GetCurrentBlock();
    if (m_buffers.AreBuffersSupported() && block >= 0 &&
        block < static_cast<int32_t>(m_buffers.GetIndexCounts().size()))
        BuildBlockBuffers(colStart, rowStart, colEnd, rowEnd);
    else
        DrawImmediate(colStart, rowStart, colEnd, rowEnd);
    DrawSideWalls(colStart, rowStart, colEnd, rowEnd);
}

void qvvSimpleTriangulator::DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin,
                                               const float* scale, int colStart, int colEnd,
                                               int rowStart, int rowEnd)
{
    CreateBlockBuffers();
    BeginFieldDraw(workpiece, origin, scale);
    // The box goes out in immediate mode, so an index count left from an earlier surface would no
    // longer fit the block.
    if (m_buffers.AreBuffersSupported())
        m_buffers.ResetBlockIndexCount();
    // A stock box looks the same at any stride.
    const int32_t block = m_buffers.GetCurrentBlock();
    if (block >= 0 && static_cast<size_t>(block) < m_blockStrides.size())
        m_blockStrides[static_cast<size_t>(block)] = 0;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const bool sharpEdges = m_colorSchemes->GetSharpEdgesVisible();
    // The offset shifts the depth of the filled faces, so that edge lines lying exactly in them
    // don't compete with them for the same depth.
    if (sharpEdges)
    {
        const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                         static_cast<GLfloat>(settings->PolygonOffsetUnits));
    }
    // DrawStockBox appends edges even when sharp edges are off, so the list is emptied first to
    // drop those of earlier blocks.
    m_edgePoints.clear();
    DrawStockBox(workpiece, scale, origin, colStart, colEnd, rowStart, rowEnd);
    if (sharpEdges)
        DrawEdgeLines();
}

void qvvSimpleTriangulator::DrawBottomCap(qvvWorkpiece& workpiece, const float* origin,
                                          const float* scale)
{
    BeginFieldDraw(workpiece, origin, scale);
    const platform::gl::GLApi& gl = platform::gl::Api();
    SetColor(gl, m_colorSchemes->GetMeshColor());
    // Known as sent, so the cap always carries its own computed colour
    // whatever the last block left cached.
    m_cachedColor = m_colorSchemes->GetMeshColor();
    gl.Normal3f(0.0f, 0.0f, 1.0f);
    const float lastX = static_cast<float>(CountX() - 1);
    const float lastY = static_cast<float>(CountY() - 1);
    // Wound to face down like its normal: seen from below it is a front
    // face, and the closed workpiece culls as one solid.
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, lastY}, {lastX, lastY}, {lastX, 0.0f}};
    // The cap's vertex data: facing down, no move, no marker.
    qvvVertexData data;
    data.m_normalX = 0.0f;
    data.m_normalY = 0.0f;
    data.m_normalZ = -1.0f;
    data.m_value = -1.0f;
    data.m_marker = -2147483648.0f;
    data.m_flag = 0;
    data.m_pending = 0;
    qvvColor colour;
    m_colorSchemes->ComputeColor(data, Vector(m_scale[0], m_scale[1], m_scale[2]),
                                 Vector(m_offset[0], m_offset[1], m_offset[2]), colour);
    const float normal[3] = {data.m_normalX, data.m_normalY, data.m_normalZ};
    qvvBeginEndGuard quads(GL_QUADS);
    for (const auto& corner : corners)
    {
        const Point position = WorldPoint(corner[0], corner[1], 0.0f);
        EmitCachedColorVertex(normal, position.data(), colour);
    }
}

// The colour call may be skipped only while m_cachedColor is what was last sent, which is why
// DrawBottomCap sets both together. The vertex must come last, because glVertex takes the normal
// and colour current at that moment.
void qvvSimpleTriangulator::EmitCachedColorVertex(const float normal[3], const float position[3],
                                                  const qvvColor& colour)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Normal3fv(normal);
    if (colour != m_cachedColor)
    {
        m_cachedColor = colour;
        SetColor(gl, colour);
    }
    gl.Vertex3fv(position);
}

// Walls

void qvvSimpleTriangulator::DrawSideWalls(int colStart, int rowStart, int colEnd, int rowEnd)
{
    // Only the sides of the range that lie on the field's border get a wall, so inner blocks add
    // none. The last argument swaps the order of bottom and top so that each strip faces outward:
    // at column 0, with rows increasing, bottom first turns the front to -x, while the opposite
    // wall needs top first for +x.
    const float countX = static_cast<float>(CountX());
    const float countY = static_cast<float>(CountY());
    const float first[2][3] = {{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    const float last[2][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const int rowFrom = std::max(rowStart, 0);
    const int colFrom = std::max(colStart, 0);
    if (colStart <= 0)
        DrawWall(true, 0, rowFrom, rowEnd, first[0], true);
    if (countX - 1.0f <= static_cast<float>(colEnd))
        DrawWall(true, static_cast<int>(countX - 1.0f), rowFrom, rowEnd, last[0], false);
    if (rowStart <= 0)
        DrawWall(false, 0, colFrom, colEnd, first[1], false);
    if (countY - 1.0f <= static_cast<float>(rowEnd))
        DrawWall(false, static_cast<int>(countY - 1.0f), colFrom, colEnd, last[1], true);
}

void qvvSimpleTriangulator::DrawWall(bool alongRows, int fixed, int from, int to,
                                     const float normal[3], bool bottomFirst)
{
    if (to < from)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvColor& meshColor = m_colorSchemes->GetMeshColor();
    const auto height = [&](int along)
    { return alongRows ? Nail(fixed, along).m_height : Nail(along, fixed).m_height; };
    const auto pair = [&](int along, float top)
    {
        const float column = static_cast<float>(alongRows ? fixed : along);
        const float row = static_cast<float>(alongRows ? along : fixed);
        const Point upper = WorldPoint(column, row, top);
        const Point lower = WorldPoint(column, row, kHeightFieldWallBottom);
        const Point& firstPoint = bottomFirst ? lower : upper;
        const Point& secondPoint = bottomFirst ? upper : lower;
        for (const Point* point : {&firstPoint, &secondPoint})
        {
            gl.Normal3fv(normal);
            SetColor(gl, meshColor);
            gl.Vertex3fv(point->data());
        }
    };

    qvvBeginEndGuard strip(GL_QUAD_STRIP);
    int a = from;
    float h = height(a);
    pair(a, h);
    while (a < to)
    {
        const float p = h;
        int n = a + 1;
        // Heights 5, 5, 5, 3 show the merging: the pair at 0 is followed by one at 2, then one at
        // 3, so three pairs do the work of four. The look ahead stops at the end of the range, so
        // no nail past it is read.
        h = height(n);
        // A run of equal heights is one quad.
        if (h == p)
            while (n < to && height(n + 1) == p)
                ++n;
        // No material on either side: no wall over the gap.
        if (p <= 0.0f && h <= 0.0f)
        {
            // Ending the strip here drops the quad over the gap. The pair sent next opens the new
            // strip at the far end of the gap, and the guard's closing End belongs to this second
            // Begin.
            gl.End();
            gl.Begin(GL_QUAD_STRIP);
        }
        pair(n, h);
        a = n;
    }
}

// Untouched blocks

void qvvSimpleTriangulator::DrawStockBox(qvvWorkpiece& workpiece, const float* scale,
                                         const float* origin, int colStart, int colEnd,
                                         int rowStart, int rowEnd)
{
    // Here scale comes before origin, the reverse of the drawing entries; a swapped call would
    // still compile, as both are float pointers.
    for (int k = 0; k < 3; ++k)
    {
        m_scale[k] = scale[k];
        m_offset[k] = origin[k];
    }
    const float fx = static_cast<float>(CountX());
    const float fy = static_cast<float>(CountY());
    // The range is clipped to the nails, while the border tests further down use the raw
    // arguments, so a block reaching past the grid still gets its walls.
    const float x0 = std::max(static_cast<float>(colStart), 0.0f);
    const float x1 = std::min(static_cast<float>(colEnd), fx - 1.0f);
    const float y0 = std::max(static_cast<float>(rowStart), 0.0f);
    const float y1 = std::min(static_cast<float>(rowEnd), fy - 1.0f);
    if (x1 < x0 || y1 < y0)
        return;

    const platform::gl::GLApi& gl = platform::gl::Api();
    // One nail colours the whole top, which holds only while the block is uniform. The indices are
    // valid because an empty range has already returned.
    const qvvColor topColor = NailColor(static_cast<int>(x0), static_cast<int>(y0));
    const qvvColor& meshColor = m_colorSchemes->GetMeshColor();
    SetPolygonMode(gl, qvvEngineDebug::GetInstance()->WireFrameWholeMesh);
    // The top comes from the stock's size and not from nail heights, so a block with a cut in it
    // must not take this path.
    const float top = workpiece.GetSize()[2];
    const float bottom = kStockBoxBottom;

    // Corners are given in nail units and moved to world coordinates one by one. Each list below
    // runs counter-clockwise seen from outside, so that the quads face the way their normals
    // point.
    const auto face =
        [&](const float normal[3], const qvvColor& colour, const std::array<Point, 4>& corners)
    {
        qvvBeginEndGuard quads(GL_QUADS);
        for (const Point& corner : corners)
        {
            Point world = corner;
            ScaleAndOffset(world.data(), m_scale[0], m_scale[1], m_scale[2], m_offset[0],
                           m_offset[1], m_offset[2]);
            EmitColoredVertex(normal, colour, world.data());
        }
    };
    face(kUp, topColor,
         {Point{x0, y0, top}, Point{x1, y0, top}, Point{x1, y1, top}, Point{x0, y1, top}});

    const bool firstRow = rowStart <= 0;
    const bool lastRow = static_cast<float>(rowEnd) >= fy - 1.0f;
    // Upright edges are added only where this wall meets a border row, that is at a true corner of
    // the box. The seams between blocks get no upright line, and the row walls leave uprights out
    // to avoid drawing a corner twice.
    const auto columnWallEdges = [&](float x)
    {
        AddEdge(WorldPoint(x, y0, bottom), WorldPoint(x, y1, bottom));
        AddEdge(WorldPoint(x, y0, top), WorldPoint(x, y1, top));
        if (firstRow)
            AddEdge(WorldPoint(x, y0, bottom), WorldPoint(x, y0, top));
        if (lastRow)
            AddEdge(WorldPoint(x, y1, bottom), WorldPoint(x, y1, top));
    };
    const auto rowWallEdges = [&](float y)
    {
        AddEdge(WorldPoint(x0, y, bottom), WorldPoint(x1, y, bottom));
        AddEdge(WorldPoint(x0, y, top), WorldPoint(x1, y, top));
    };
    if (colStart <= 0)
    {
        const float normal[3] = {-1.0f, 0.0f, 0.0f};
        face(
            normal, meshColor,
            {Point{x0, y0, bottom}, Point{x0, y0, top}, Point{x0, y1, top}, Point{x0, y1, bottom}});
        columnWallEdges(x0);
    }
    if (static_cast<float>(colEnd) >= fx - 1.0f)
    {
        const float normal[3] = {1.0f, 0.0f, 0.0f};
        face(
            normal, meshColor,
            {Point{x1, y0, bottom}, Point{x1, y1, bottom}, Point{x1, y1, top}, Point{x1, y0, top}});
        columnWallEdges(x1);
    }
    if (firstRow)
    {
        const float normal[3] = {0.0f, -1.0f, 0.0f};
        face(
            normal, meshColor,
            {Point{x0, y0, bottom}, Point{x1, y0, bottom}, Point{x1, y0, top}, Point{x0, y0, top}});
        rowWallEdges(y0);
    }
    if (lastRow)
    {
        const float normal[3] = {0.0f, 1.0f, 0.0f};
        face(
            normal, meshColor,
            {Point{x0, y1, bottom}, Point{x0, y1, top}, Point{x1, y1, top}, Point{x1, y1, bottom}});
        rowWallEdges(y1);
    }
}

void qvvSimpleTriangulator::DrawEdgeLines()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // This bit covers stencil state only; lighting is not part of it, which is why it is switched
    // back on by hand at the end.
    qvvAttribGuard attributes(GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                     static_cast<GLfloat>(settings->PolygonOffsetUnits));
    gl.Disable(GL_LIGHTING);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const qvvColor colour = settings->UseEdgesDbgColor
                                ? qvvColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(127))
                                : qvvColor(uint8_t(0), uint8_t(0), uint8_t(0),
                                           m_colorSchemes->GetMeshColor().GetAlphaByte());
    // The stored points are already world points, so the scale is 1 and the offset 0.
    const float identity[3] = {1.0f, 1.0f, 1.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    {
        // The inner block closes the Begin before lighting is enabled, because glEnable is not
        // allowed between Begin and End.
        qvvBeginEndGuard lines(GL_LINES);
        // Testing k + 1 keeps an unpaired last point out and, unlike size() - 1, can't wrap round
        // on an empty list.
        for (size_t k = 0; k + 1 < m_edgePoints.size(); k += 2)
            EmitEdgeSegment(m_edgePoints[k].data(), m_edgePoints[k + 1].data(), colour, identity,
                            zero);
    }
    gl.Enable(GL_LIGHTING);
}

// Immediate mode

void qvvSimpleTriangulator::DrawImmediate(int colStart, int rowStart, int colEnd, int rowEnd)
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    qvvVertexGrid grid(colStart, rowStart, colEnd, rowEnd);
    for (int i = colStart; i <= colEnd; ++i)
        for (int j = rowStart; j <= rowEnd; ++j)
        {
            const qvvSurfaceElement& nail = Nail(i, j);
            qvvGridVertex& vertex = grid.At(i, j);
            // Dividing by the x scale puts heights in the same unit as the nail spacing, and the
            // Scalef further down multiplies it back in. Height 6 with x scale 2 is stored as 3,
            // then scaled by m_scale[2] * 2 to 6 * m_scale[2].
            const float z = nail.m_height / m_scale[0];
            vertex.m_position[0] = static_cast<float>(i);
            vertex.m_position[1] = static_cast<float>(j);
            vertex.m_position[2] = z < 0.0f ? -1.0f : z;
            const float n[3] = {nail.m_data.m_normalX, nail.m_data.m_normalY,
                                nail.m_data.m_normalZ};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length == 0.0f)
                throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
            for (int k = 0; k < 3; ++k)
                vertex.m_normal[k] = n[k] / length;
            vertex.m_color = NailColor(i, j);
        }

    // Smoothed normals go into the grid only: the picture must not depend
    // on what was drawn before.
    if (settings->SmoothNormalsAlgorithm == 1)
    {
        const float dx = m_field->GetGrid().GetScalingX().m_step;
        const float dy = m_field->GetGrid().GetScalingY().m_step;
        const auto h = [&](int c, int r) { return Nail(c, r).m_height; };
        // The slopes read all eight neighbours, so the outermost nails of the range keep their
        // stored normals. That also keeps i - 1 and i + 1 inside the field.
        for (int i = std::max(colStart, 1); i <= colEnd - 1; ++i)
            for (int j = std::max(rowStart, 1); j <= rowEnd - 1; ++j)
            {
                // The mean of three central differences, each over two steps, hence the 6. Heights
                // that rise by 2 per nail at dx = 1 give three differences of 4, and 12 / 6 = 2.
                const float sx =
                    ((h(i + 1, j - 1) - h(i - 1, j - 1)) + (h(i + 1, j) - h(i - 1, j)) +
                     (h(i + 1, j + 1) - h(i - 1, j + 1))) /
                    (6.0f * dx);
                const float sy =
                    ((h(i - 1, j + 1) - h(i - 1, j - 1)) + (h(i, j + 1) - h(i, j - 1)) +
                     (h(i + 1, j + 1) - h(i + 1, j - 1))) /
                    (6.0f * dy);
                // The surface z = h(x, y) has the normal (-sx, -sy, 1); its length is at least 1,
                // so the division needs no test.
                const float length = std::sqrt(sx * sx + sy * sy + 1.0f);
                qvvGridVertex& vertex = grid.At(i, j);
                vertex.m_normal[0] = -sx / length;
                vertex.m_normal[1] = -sy / length;
                vertex.m_normal[2] = 1.0f / length;
            }
    }

    qvvQuadtreeMesher mesher(grid, m_colorSchemes->GetSharpEdgesVisible(), false,
                             m_colorSchemes->GetSecondColor());
    const platform::gl::GLApi& gl = platform::gl::Api();
    // The transform must end with this method, because DrawBlock goes on to draw walls whose
    // points are already in world coordinates.
    qvvMatrixGuard matrix;
    // OpenGL applies the last call to the vertex first, so points are scaled and then moved. In
    // the other order the offset would be scaled too.
    gl.Translatef(m_offset[0], m_offset[1], m_offset[2]);
    gl.Scalef(m_scale[0], m_scale[1], m_scale[2] * m_scale[0]);
    mesher.Draw();
}

} // namespace Verifier
