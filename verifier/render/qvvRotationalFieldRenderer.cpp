/*
 * Draws a solid of revolution by turning the boundary segments of a 2d dexel field's cells about a
 * rotary axis. Render makes the display lists, compiles the blocks marked changed and replays the
 * lists. Compiling heals the block's part of the field, then hands each cell to the axis context,
 * which extracts point pairs, splits them where needed and emits quad strips. Corners found on the
 * way gather in that context, so a block's surface has to be triangulated before its edge circles
 * are drawn. The marking methods only set flags; the work waits for the next compile.
 */
#include "verifier/render/qvvRotationalFieldRenderer.h"

#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvForEachInRange2d.h"
#include "verifier/render/qvvGlListContainer.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvConvert3dToRotationalFull.h"
#include "verifier/workpiece/qvvHealDexelField2d.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

constexpr double kFullTurn = 6.283185307179586;
constexpr double kHalfTurn = 3.141592653589793;
// Segments this short (squared) draw nothing.
constexpr float kMinimumSquaredLength = 1e-12f;
// Corners on the axis have no circle.
constexpr float kAxisCircleLimit = 1e-6f;
// The groups cover what Render changes: the enables, the stencil operation, the colour-material
// mode (lighting group) and the polygon offset (polygon group). A new state change in Render needs
// its group added here.
constexpr GLbitfield kRenderAttributes =
    GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT;

const char* const kInvalidAxisText = "Invalid rotary axis in qvvRotationalFieldRenderer!";

[[noreturn]] void ThrowInvalidAxis()
{
    throw misc::qvException(0, kInvalidAxisText, nullptr);
}

// Which side of a -> b the normal of a points to; positive: right.
float NormalSide(const qvvCellBoundaryPoint& a, const qvvCellBoundaryPoint& b)
{
    // The cross product of the normal with a -> b. For a = (0, 0), b = (1, 0) and normal (0, -1)
    // it gives 0 * 0 - (-1) * 1 = 1, so the normal is on the right; normal (0, 1) gives -1.
    return a.m_nX * (b.m_y - a.m_y) - a.m_nY * (b.m_x - a.m_x);
}

// Rounds toward minus infinity, also for negative cells.
int32_t FloorDiv(int32_t a, int32_t b)
{
    // Division truncates toward zero, so an inexact quotient with differing signs is one too high:
    // -5 / 16 gives 0 and is lowered to -1, while -16 / 16 is exact and stays -1.
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Ends a Begin the GL helpers opened, also on unwind.
class EndOnExit
{
public:
    EndOnExit() = default;
    ~EndOnExit() { platform::gl::Api().End(); }
    EndOnExit(const EndOnExit&) = delete;
    EndOnExit& operator=(const EndOnExit&) = delete;
};

// The emitter's set for the duration of a call.
class ActiveSetScope
{
public:
    // The previous set is kept as a bare address, so both it and schemes must outlive the scope.
    ActiveSetScope(qvvColorEmitter& emitter, const qvvEngineColorSchemes& schemes)
        : m_emitter(emitter), m_previous(&emitter.GetActive())
    {
        emitter.SetActive(&schemes);
    }
    ~ActiveSetScope() { m_emitter.SetActive(m_previous); }
    ActiveSetScope(const ActiveSetScope&) = delete;
    ActiveSetScope& operator=(const ActiveSetScope&) = delete;

private:
    qvvColorEmitter& m_emitter;
    const qvvEngineColorSchemes* m_previous;
};

} // namespace

qvvRotationalAxisContext::qvvRotationalAxisContext(qvvDexelField2d& field,
                                                   const qvvColorEmitter& emitter, float threshold,
                                                   int32_t angleSteps, int32_t rotaryAxis)
    : m_field(&field), m_emitter(&emitter), m_rotaryAxis(rotaryAxis),
      m_cells(&field.GetFieldX(), &field.GetFieldY(), nullptr, threshold)
{
    BuildAngleTable(angleSteps, m_angles);
}

void qvvRotationalAxisContext::BuildAngleTable(int32_t steps, qvvRotationalAngleTable& table)
{
    // The constructor of each context calls this once, so switching RotationalDebugView later
    // leaves the tables of existing contexts as they are.
    const double range = qvvEngineDebug::GetInstance()->RotationalDebugView ? kHalfTurn : kFullTurn;
    table.clear();
    const float step = static_cast<float>(range / steps);
    float theta = 0.0f;
    for (int32_t k = 0; k < steps; ++k)
    {
        const double angle = theta;
        table.emplace_back(static_cast<float>(std::cos(angle)),
                           -static_cast<float>(std::sin(angle)));
        theta = theta + step;
    }
    // The closing entry is taken from the range itself, not from theta, so the rounding gathered
    // over the steps cannot leave a gap: after a full turn it agrees with the first entry (1, 0)
    // to within rounding.
    table.emplace_back(static_cast<float>(std::cos(range)), -static_cast<float>(std::sin(range)));
}

cadcam::qvTPoint3d<float> qvvRotationalAxisContext::Place(int32_t rotaryAxis, float u, float v,
                                                          float c, float s)
{
    // u runs along the axis and v is the distance from it. There is no translation, so normals are
    // turned by the same function. For axis 2, (u, v) = (5, 2) and the entry (0, -1) the result is
    // (0, -2, 5).
    switch (rotaryAxis)
    {
    case 0:
        return cadcam::qvTPoint3d<float>(u, v * c, v * s);
    case 1:
        return cadcam::qvTPoint3d<float>(v * s, u, v * c);
    case 2:
        return cadcam::qvTPoint3d<float>(v * c, v * s, u);
    default:
        ThrowInvalidAxis();
    }
}

void qvvRotationalAxisContext::TriangulateCell(int32_t cu, int32_t cv)
{
    CellTriangulator::PointDeque& points = m_cells.GetPoints();
    // The deque belongs to m_cells and is used again for each cell, so the loop below takes pairs
    // until none is left.
    m_cells.ExtractCellEdges(m_field->GetFieldX(), m_field->GetFieldY(), cu, cv, points);
    Point p1;
    Point p2;
    while (qvvConvert3dToRotational::PopRotationalPointPair(points, p1, p2))
        RevolveCellSegment(p1, p2);
}

void qvvRotationalAxisContext::RevolveCellSegment(const Point& p1, const Point& p2)
{
    cadcam::qvTPoint2d<float> x(0.0f, 0.0f);
    bool split = false;
    bool corner = false;
    IntersectLines2d(p1, p2, x, split, corner, m_cells.GetValue(), m_cells.GetCellDiagonal());
    // Without a split the segment is revolved whole. Otherwise each end gets its own partner at x,
    // so the two halves can be shaded and coloured apart.
    if (!split)
    {
        RevolveOrientedSegment(p1, p2);
        return;
    }
    Point c1;
    Point c2;
    MakeCornerPoints(p1, p2, x, corner, c1, c2);
    RevolveSplitSegment(p1, c1, p2, c2, corner, x);
}

void qvvRotationalAxisContext::RevolveSplitSegment(const Point& p1, const Point& c1,
                                                   const Point& p2, const Point& c2, bool corner,
                                                   const cadcam::qvTPoint2d<float>& x)
{
    // A split that is no corner, such as one between different moves, still gives two strips but
    // leaves no circle.
    if (corner)
        m_sharpEdgePoints.emplace_back(x.x, x.y);
    // The order is decided with the normal of the cell's own end point, p1 or p2.
    // RevolveOrientedSegment tests again with the normal of whichever point then comes first; if
    // both normals are equal, the swapped order gives the opposite sign and is kept.
    if (NormalSide(p1, c1) > 0.0f)
        RevolveOrientedSegment(c1, p1);
    else
        RevolveOrientedSegment(p1, c1);
    if (NormalSide(p2, c2) > 0.0f)
        RevolveOrientedSegment(c2, p2);
    else
        RevolveOrientedSegment(p2, c2);
}

void qvvRotationalAxisContext::RevolveOrientedSegment(Point a, Point b)
{
    // A normal parallel to the segment gives 0 and keeps the given order. The points are copies,
    // so the swap does not reach the caller.
    if (NormalSide(a, b) > 0.0f)
        std::swap(a, b);
    RevolveSegmentStrip(a, b);
}

void qvvRotationalAxisContext::RevolveSegmentStrip(Point a, Point b)
{
    // Both ends are clipped, each against the other. If either call fails, nothing of the segment
    // is drawn.
    if (!ClipSegmentEndAtAxis(a, b) || !ClipSegmentEndAtAxis(b, a))
        return;
    const float du = b.m_x - a.m_x;
    const float dv = b.m_y - a.m_y;
    if (std::fabs(du * du + dv * dv) <= kMinimumSquaredLength)
        return;
    // Only the normal changes from angle to angle; the rest of each end's vertex data is carried
    // round the whole strip.
    qvvVertexData dataA = a.m_data;
    qvvVertexData dataB = b.m_data;
    BeginSchemeQuadStrip();
    // Declared straight after the Begin, so that the strip is closed even if emitting a vertex
    // throws.
    EndOnExit end;
    for (const std::pair<float, float>& angle : m_angles)
    {
        const float c = angle.first;
        const float s = angle.second;
        const cadcam::qvTPoint3d<float> na = Place(m_rotaryAxis, a.m_nX, a.m_nY, c, s);
        dataA.m_normalX = na.x;
        dataA.m_normalY = na.y;
        dataA.m_normalZ = na.z;
        EmitSchemeColoredVertex(*m_emitter, Place(m_rotaryAxis, a.m_x, a.m_y, c, s), dataA);
        const cadcam::qvTPoint3d<float> nb = Place(m_rotaryAxis, b.m_nX, b.m_nY, c, s);
        dataB.m_normalX = nb.x;
        dataB.m_normalY = nb.y;
        dataB.m_normalZ = nb.z;
        EmitSchemeColoredVertex(*m_emitter, Place(m_rotaryAxis, b.m_x, b.m_y, c, s), dataB);
    }
}

void qvvRotationalAxisContext::DrawSharpEdgeCircles() const
{
    for (const std::pair<float, float>& point : m_sharpEdgePoints)
    {
        BeginSharpEdgeLineStrip(*m_emitter);
        EndOnExit end;
        // The test is signed, so corners with negative v get no circle either; their strip stays
        // empty. A full-turn table ends where it began, which closes the line strip.
        if (point.second > kAxisCircleLimit)
            for (const std::pair<float, float>& angle : m_angles)
                EmitPlainVertex(
                    Place(m_rotaryAxis, point.first, point.second, angle.first, angle.second));
    }
}

qvvRotationalFieldRenderer::qvvRotationalFieldRenderer(qvvDexelField2d& field, int32_t blockSize,
                                                       int32_t rotaryAxis, float threshold,
                                                       int32_t angleSteps)
    : m_field(&field), m_blocks(field.GetFieldX().GetScaling(), field.GetFieldY().GetScaling(),
                                blockSize, blockSize),
      m_rotaryAxis(rotaryAxis), m_blockSize(blockSize), m_renderParameter(threshold),
      m_angleSteps(angleSteps)
{
    // A context is made for every axis, whatever rotaryAxis says; a value outside 0 to 2 is
    // refused only when a block is compiled. The contexts keep the address of m_emitter, so the
    // renderer must stay where it was built.
    for (int32_t axis = 0; axis < 3; ++axis)
        m_contexts.emplace_back(
            new qvvRotationalAxisContext(field, m_emitter, threshold, angleSteps, axis));
    MarkAllDirty();
}

// Defined here because qvvGlListContainer is only declared in the header, and unique_ptr needs the
// complete type to delete it.
qvvRotationalFieldRenderer::~qvvRotationalFieldRenderer() = default;

bool qvvRotationalFieldRenderer::EnsureLists()
{
    // Both containers hold one list per block, numbered as in CompileBlock. A field without blocks
    // needs no names and counts as success.
    const int32_t count = static_cast<int32_t>(m_blocks.GetCount());
    // A failed allocation (no names) is tried again at the next call.
    if (!m_surfaceLists || (count > 0 && m_surfaceLists->GetBase() == 0))
        m_surfaceLists.reset(new qvvGlListContainer(count));
    if (!m_sharpEdgeLists || (count > 0 && m_sharpEdgeLists->GetBase() == 0))
        m_sharpEdgeLists.reset(new qvvGlListContainer(count));
    return count == 0 || (m_surfaceLists->GetBase() != 0 && m_sharpEdgeLists->GetBase() != 0);
}

void qvvRotationalFieldRenderer::Render()
{
    Render(m_emitter.GetActive());
}

void qvvRotationalFieldRenderer::Render(const qvvEngineColorSchemes& schemes)
{
    ActiveSetScope active(m_emitter, schemes);
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kRenderAttributes);
    // The mode is set before GL_COLOR_MATERIAL is enabled, since enabling it at once applies the
    // current colour to the material parameters the mode selects.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_COLOR_MATERIAL);
    // The offset pushes the filled surface back a little in depth, so the edge circles lying on it
    // are not hidden by it.
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(1.0f, 1.0f);
    // Without lists the blocks stay changed for the next call.
    if (!EnsureLists())
        return;
    const int32_t bu = m_blocks.GetAxisX().m_blockCount;
    const int32_t bv = m_blocks.GetAxisY().m_blockCount;
    for (int32_t i = 0; i < bu; ++i)
        for (int32_t j = 0; j < bv; ++j)
            CompileBlock(i, j);
    m_surfaceLists->CallAll();
    if (schemes.GetSharpEdgesVisible())
    {
        // The edge lines leave the stencil buffer as the surface left it.
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        m_sharpEdgeLists->CallAll();
    }
}

void qvvRotationalFieldRenderer::CompileBlock(int32_t i, int32_t j)
{
    qvvOpenGLRenderSubVolume& block = m_blocks.At(i, j);
    if (block.m_changed == 0)
        return;
    // Tested here too, as a block can be compiled without Render. On failure the block keeps its
    // changed mark.
    if (!EnsureLists())
        return;
    // The blocks are numbered along u first: with 4 blocks in u, block (1, 2) has number 1 + 2 * 4
    // = 9.
    const GLuint k = static_cast<GLuint>(i + j * m_blocks.GetAxisX().m_blockCount);
    // A block that threw must not hand its corners to the next one.
    const auto clearCorners = [this]()
    {
        for (const std::unique_ptr<qvvRotationalAxisContext>& context : m_contexts)
            context->ClearSharpEdgePoints();
    };
    clearCorners();
    try
    {
        // GL allows only one open list at a time, so the surface list is committed before the edge
        // list is started. Triangulating comes first because it collects the corners the edge list
        // draws.
        qvvDisplayListGuard surface(m_surfaceLists->GetBase() + k);
        TriangulateBlock(i, j);
        surface.Commit();
        qvvDisplayListGuard edges(m_sharpEdgeLists->GetBase() + k);
        DrawSharpEdges();
        edges.Commit();
    }
    catch (...)
    {
        clearCorners();
        throw;
    }
    // Cleared only after both lists are committed, so a block that threw is compiled again next
    // time.
    block.m_changed = 0;
}

qvvRotationalAxisContext& qvvRotationalFieldRenderer::ContextOfAxis()
{
    if (m_rotaryAxis < 0 || m_rotaryAxis > 2)
        ThrowInvalidAxis();
    return *m_contexts[static_cast<size_t>(m_rotaryAxis)];
}

void qvvRotationalFieldRenderer::TriangulateBlock(int32_t i, int32_t j)
{
    const int32_t su = m_blocks.GetAxisX().m_blockSize;
    const int32_t sv = m_blocks.GetAxisY().m_blockSize;
    // The first block also takes cell -1, before the first line. With 16 cells per block, block 0
    // covers cells -1 to 15 and block 1 covers 16 to 31; the end is exclusive.
    const int32_t u0 = su * i - (i == 0 ? 1 : 0);
    const int32_t u1 = su * (i + 1);
    int32_t v0 = sv * j - (j == 0 ? 1 : 0);
    const int32_t v1 = sv * (j + 1);

    // Healing reaches one line beyond the block on each side and must come before the extraction,
    // which reads the healed lines. It uses v0 before the axis limit below raises it.
    qvvHealLineRange range;
    range.m_firstX = u0 - 1;
    range.m_endX = u1 + 1;
    range.m_firstY = v0 - 1;
    range.m_endY = v1 + 1;
    HealFieldRange(range, m_field->GetFieldX(), m_field->GetFieldY());

    const qvVeskanVerifier::FieldCoordinateScaling& sv0 = m_blocks.GetScalingY();
    // Cells wholly below the axis are skipped, as turning the upper half already gives the whole
    // solid. With origin -10 and step 0.5 the axis is in cell 20: with 16 cells per block, block 0
    // draws nothing and block 1 starts at 20.
    const int32_t axisCell = static_cast<int32_t>(std::floor((0.0f - sv0.m_origin) / sv0.m_step));
    v0 = std::max(v0, axisCell);
    for (int32_t cu = u0; cu < u1; ++cu)
        for (int32_t cv = v0; cv < v1; ++cv)
            TriangulateCell(cu, cv);
}

void qvvRotationalFieldRenderer::TriangulateCell(int32_t cu, int32_t cv)
{
    const qvVeskanVerifier::FieldCoordinateScaling& su = m_blocks.GetScalingX();
    const qvVeskanVerifier::FieldCoordinateScaling& sv = m_blocks.GetScalingY();
    // The cell is judged by its lower corner alone, so it is drawn whole or not at all.
    const float u = su.m_step * static_cast<float>(cu) + su.m_origin;
    const float v = sv.m_step * static_cast<float>(cv) + sv.m_origin;
    if (!InDebugClipRangeX(u) || !InDebugClipRangeY(v))
        return;
    ContextOfAxis().TriangulateCell(cu, cv);
}

void qvvRotationalFieldRenderer::DrawSharpEdges()
{
    qvvRotationalAxisContext& context = ContextOfAxis();
    context.DrawSharpEdgeCircles();
    // Emptied once drawn, so that the next block does not repeat these circles.
    context.ClearSharpEdgePoints();
}

void qvvRotationalFieldRenderer::MarkAllDirty()
{
    for (qvvOpenGLRenderSubVolume& block : m_blocks.GetSubVolumes())
    {
        block.m_changed = 1;
        block.m_untouched = 0;
    }
}

bool qvvRotationalFieldRenderer::IsAnyDirty() const
{
    for (const qvvOpenGLRenderSubVolume& block : m_blocks.GetSubVolumes())
        if (block.m_changed != 0)
            return true;
    return false;
}

void qvvRotationalFieldRenderer::MarkBlockDirty(int32_t i, int32_t j)
{
    qvvOpenGLRenderSubVolume& block = m_blocks.At(i, j);
    block.m_changed = 1;
    block.m_untouched = 0;
}

void qvvRotationalFieldRenderer::MarkDirtyInBox(float u0, float v0, float u1, float v1)
{
    const qvVeskanVerifier::FieldCoordinateScaling& su = m_blocks.GetScalingX();
    const qvVeskanVerifier::FieldCoordinateScaling& sv = m_blocks.GetScalingY();
    // The margin also reaches neighbours whose healing range touches the change. With origin 0,
    // step 1 and 16 cells per block, a box from u = 16.5 to 20 gives cells 15 to 21 and marks
    // blocks 0 and 1.
    const int32_t cu0 = static_cast<int32_t>(std::floor((u0 - su.m_origin) / su.m_step)) - 1;
    const int32_t cu1 = static_cast<int32_t>(std::ceil((u1 - su.m_origin) / su.m_step)) + 1;
    const int32_t cv0 = static_cast<int32_t>(std::floor((v0 - sv.m_origin) / sv.m_step)) - 1;
    const int32_t cv1 = static_cast<int32_t>(std::ceil((v1 - sv.m_origin) / sv.m_step)) + 1;
    const SubVolumeAxis& au = m_blocks.GetAxisX();
    const SubVolumeAxis& av = m_blocks.GetAxisY();
    // Rounding down matters for a box wholly before the field: a last cell of -5 gives block -1,
    // hence an end of 0 and an empty range, where truncation would mark block 0.
    const int32_t bu0 = FloorDiv(cu0, au.m_blockSize);
    const int32_t bu1 = FloorDiv(cu1, au.m_blockSize);
    const int32_t bv0 = FloorDiv(cv0, av.m_blockSize);
    const int32_t bv1 = FloorDiv(cv1, av.m_blockSize);
    ForEachInRange2d(std::max(0, bu0), std::min(au.m_blockCount, bu1 + 1), std::max(0, bv0),
                     std::min(av.m_blockCount, bv1 + 1), *this,
                     &qvvRotationalFieldRenderer::MarkBlockDirty);
}

void qvvRotationalFieldRenderer::MarkChangedRegion(float u0, float v0, float u1, float v1)
{
    // The region counts by its distance from the axis, and both sides are marked. v from 3 to 5
    // marks 3 to 5 and -5 to -3; v from -2 to 5 crosses the axis, so near is 0 and -5 to 5 is
    // marked.
    const float a0 = std::fabs(v0);
    const float a1 = std::fabs(v1);
    const float far = std::max(a0, a1);
    const float near = v0 * v1 < 0.0f ? 0.0f : std::min(a0, a1);
    for (const float sign : {1.0f, -1.0f})
    {
        cadcam::qv2dBoundingBox<float> box;
        cadcam::SetBox2dFromCorners(box, cadcam::qvTPoint2d<float>(u0, sign * near),
                                    cadcam::qvTPoint2d<float>(u1, sign * far));
        MarkDirtyInBox(box.m_min.x, box.m_min.y, box.m_max.x, box.m_max.y);
    }
}

void qvvRotationalFieldRenderer::SetColorSchemes(
    const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes)
{
    // No block is marked changed here, so lists already compiled are replayed as they are until
    // their blocks are marked.
    m_givenSchemes = schemes;
    m_emitter.SetActive(schemes.IsNull() ? nullptr : schemes.GetPointer());
}

} // namespace Verifier
