/*
 * Turns one rectangular block of dexel cells into immediate-mode GL calls. A draw call first binds
 * the workpiece through BeginBlock, on which the later steps rely for m_dexelWorkpiece and the
 * colour schemes. DrawBlock then stores the clamped range and, by debug setting, emits the
 * triangulated surface, raw nail segments or nothing. Faces come before edges: m_edgePoints is
 * emptied, filled while the faces are produced, and then sent as lines. An untouched block skips
 * the cell walk and draws a cut stock box instead.
 */
#include "verifier/render/qvv3OrthoWorkpieceRenderer.h"

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvEdgeLines.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvFieldDebugDrawing.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// The z range of the untouched block's box: the whole stock height.
constexpr float kUnboundedZ = 3.0e38f;
constexpr float kEdgePointSize = 3.0f;
constexpr float kOverlayPointSize = 4.0f;
constexpr float kFieldDataPointSize = 5.0f;
// The initial point size of GL, put back after an overlay has drawn larger points.
constexpr float kDefaultPointSize = 1.0f;

void SetColor(const qvvColor& colour)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                                colour.GetAlpha());
}

// Polygon offset while sharp edges are drawn over the faces.
void EnableEdgeOffset(const qvvEngineDebug& settings)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // The offset acts on filled polygons only, so the edge lines drawn later keep their true depth
    // while the faces beneath them are shifted.
    gl.PolygonOffset(static_cast<GLfloat>(settings.PolygonOffsetFactor),
                     static_cast<GLfloat>(settings.PolygonOffsetUnits));
}

} // namespace

qvv3OrthoWorkpieceRenderer::qvv3OrthoWorkpieceRenderer() = default;

qvv3OrthoWorkpieceRenderer::~qvv3OrthoWorkpieceRenderer() = default;

float qvv3OrthoWorkpieceRenderer::NailStep()
{
    // A step below 1 would never advance.
    const int64_t skip = qvvEngineDebug::GetInstance()->DumpNailSkipStep;
    // A skip of 0 gives step 1 (each nail), 4 gives 5 (nails 0, 5, 10), and -3 is raised from -2
    // to 1.
    return static_cast<float>(std::max<int64_t>(1, skip + 1));
}

qvvExtFieldWorkpiece& qvv3OrthoWorkpieceRenderer::BeginBlock(qvvWorkpiece& workpiece,
                                                             const float* origin,
                                                             const float* scale)
{
    qvvExtFieldWorkpiece* block = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    // The pointer cast yields null for a workpiece of another type; throwing here comes before
    // BeginDraw and before any member is changed.
    if (block == nullptr)
        misc::ThrowNullPointerAccess();
    BeginDraw(workpiece, origin, scale);
    // Both base classes have a member of this name. The cell walk colours from its own one, so it
    // has to follow the renderer's at each block.
    qvvDexelCubeWalk::m_colorSchemes = qvvWorkpieceRenderer::m_colorSchemes;
    m_dexelWorkpiece = block;
    return *block;
}

void qvv3OrthoWorkpieceRenderer::DrawAll(qvvWorkpiece& workpiece, const float* origin,
                                         const float* scale)
{
    DrawBlock(workpiece, origin, scale, -1, static_cast<int>(workpiece.GetNailCountX()), -1,
              static_cast<int>(workpiece.GetNailCountY()));
}

void qvv3OrthoWorkpieceRenderer::DrawBlock(qvvWorkpiece& workpiece, const float* origin,
                                           const float* scale, int colStart, int colEnd,
                                           int rowStart, int rowEnd)
{
    BeginBlock(workpiece, origin, scale);
    // Starts are held at -1 and ends at the nail count: with 40 columns, a request for -5 to 100
    // becomes -1 to 40. The range is kept as float because the cell walk and the nail lookup take
    // float positions.
    m_range[0] = std::max(static_cast<float>(colStart), -1.0f);
    m_range[1] = std::min(static_cast<float>(colEnd), workpiece.GetNailCountX());
    m_range[2] = std::max(static_cast<float>(rowStart), -1.0f);
    m_range[3] = std::min(static_cast<float>(rowEnd), workpiece.GetNailCountY());

    const platform::gl::GLApi& gl = platform::gl::Api();
    // Edges left from an earlier block would otherwise be drawn again with this one.
    m_edgePoints.clear();
    // Set before the switch because GL does not accept a point size change between glBegin and
    // glEnd, and the dump cases open a batch at once.
    gl.PointSize(kEdgePointSize);
    switch (qvvEngineDebug::GetInstance()->DumpNailSegmentsToTriangleLines)
    {
    case DUMP_SEGMENT_TRIANGLES:
    {
        qvvBeginEndGuard batch(GL_TRIANGLES);
        DumpNailSegments(DUMP_SEGMENT_TRIANGLES);
        break;
    }
    case DUMP_SEGMENT_POINTS:
    {
        qvvBeginEndGuard batch(GL_POINTS);
        DumpNailSegments(DUMP_SEGMENT_POINTS);
        break;
    }
    case DUMP_NOTHING:
        break;
    // Takes DUMP_SURFACE and also any value outside the enum, so an odd setting still shows the
    // surface.
    default:
        DrawSurfacePass();
        break;
    }
}

void qvv3OrthoWorkpieceRenderer::DrawSurfacePass()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const bool edges = qvvWorkpieceRenderer::m_colorSchemes->GetSharpEdgesVisible();
    if (edges)
        EnableEdgeOffset(*settings);
    // Must run before DrawEdgeSegments: the edge list was emptied in DrawBlock, and this walk is
    // what fills it.
    TriangulateCells(*m_dexelWorkpiece, m_range[0], m_range[1], m_range[2], m_range[3]);
    if (edges)
        DrawEdgeSegments(settings->UseEdgesDbgColor
                             ? qvvColor(1.0f, 1.0f, 1.0f)
                             : qvvWorkpieceRenderer::m_colorSchemes->GetSecondColor());
    DrawOverlays();
    // The field data overlay switches lighting off and does not restore it, so it is switched on
    // here for whatever is drawn next. Disabling the offset is harmless if it was never enabled.
    gl.Enable(GL_LIGHTING);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
}

void qvv3OrthoWorkpieceRenderer::DrawOverlays()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->ShowSegments && !settings->ShowPoints && !settings->ShowCrossSections &&
        !settings->ShowNormals && !settings->ShowFieldData)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvExtFieldWorkpiece& w = *m_dexelWorkpiece;
    // The cell box of the block, held inside the grid that the drawings read.
    const int countX = w.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling().m_count;
    // Each view's own x scaling counts the axis its name starts with, so the y count comes from
    // VIEW_YZX and the z count from VIEW_ZXY.
    const int countY = w.GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetXScaling().m_count;
    const int countZ = w.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_count;
    // The open cells at -1 have no nail to show, hence the floor of 0. The + 1 on the ends takes
    // in the nails on the block's far border: a range of -1 to 20 in a grid of 50 gives 0 and 21.
    const int x0 = std::max(0, static_cast<int>(m_range[0]));
    const int x1 = std::min(countX, static_cast<int>(m_range[1]) + 1);
    const int y0 = std::max(0, static_cast<int>(m_range[2]));
    const int y1 = std::min(countY, static_cast<int>(m_range[3]) + 1);
    if (settings->ShowSegments)
        DrawNailSegments(w, x0, x1, y0, y1, 0, countZ);
    if (settings->ShowPoints)
    {
        gl.PointSize(kOverlayPointSize);
        DrawNailPoints(w, x0, x1, y0, y1, 0, countZ);
        gl.PointSize(kDefaultPointSize);
    }
    if (settings->ShowCrossSections)
        DrawCrossSections(w, x0, x1, y0, y1, 0, countZ);
    if (settings->ShowNormals)
        DrawNailNormals(w, x0, x1, y0, y1, 0, countZ);
    if (settings->ShowFieldData)
    {
        gl.Disable(GL_LIGHTING);
        gl.PointSize(kFieldDataPointSize);
        {
            // The inner scope ends the batch before the point size is reset, which GL would reject
            // inside it.
            qvvBeginEndGuard points(GL_POINTS);
            DrawFieldData();
        }
        gl.PointSize(kDefaultPointSize);
    }
}

void qvv3OrthoWorkpieceRenderer::DrawEdgeSegments(const qvvColor& colour) const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    SetColor(colour);
    gl.Disable(GL_LIGHTING);
    {
        qvvAttribGuard stencil(GL_STENCIL_BUFFER_BIT);
        // Lines pass the stencil test as set by the caller but leave the stencil values as they
        // are; the guard limits this change to the scope.
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        qvvBeginEndGuard lines(GL_LINES);
        // A segment collected as (b, a) is drawn exactly like (a, b).
        SendEdgeLines(m_edgePoints);
        // The batch is ended by hand because glEnable is an error between glBegin and glEnd, and
        // the guard's own end would come only after the next line.
        lines.Close();
        gl.Enable(GL_LIGHTING);
    }
}

void qvv3OrthoWorkpieceRenderer::DrawUntouchedBlock(qvvWorkpiece& workpiece, const float* origin,
                                                    const float* scale, int colStart, int colEnd,
                                                    int rowStart, int rowEnd)
{
    qvvExtFieldWorkpiece& block = BeginBlock(workpiece, origin, scale);
    const int32_t countZ = block.GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_count;
    qvvColor colour;
    // A block whose columns hold no material over the full height ends here, before any GL state
    // or the edge list is touched.
    if (!FindFirstMaterialColor(block, colStart, colEnd, rowStart, rowEnd, 0, countZ, colour))
        return;
    SetColor(colour);
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvEngineColorSchemes& schemes = *qvvWorkpieceRenderer::m_colorSchemes;
    const bool edges = schemes.GetSharpEdgesVisible();
    if (edges)
        EnableEdgeOffset(*qvvEngineDebug::GetInstance());
    // DrawStockBox adds its edges to this list, so it must start empty.
    m_edgePoints.clear();
    DrawStockBox(colStart, colEnd, rowStart, rowEnd);
    if (edges)
    {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        const qvvColor edgeColour = qvvEngineDebug::GetInstance()->UseEdgesDbgColor
                                        ? qvvColor(1.0f, 1.0f, 1.0f)
                                        : schemes.GetSecondColor();
        DrawEdgeSegments(edgeColour);
    }
}

void qvv3OrthoWorkpieceRenderer::DrawStockBox(int colStart, int colEnd, int rowStart, int rowEnd)
{
    // Untouched stock: the colour of a default vertex.
    qvvColor stockColour;
    // A default vertex has no direction data worth passing, so zero vectors fill the two remaining
    // arguments.
    const qvvVertexDataVisualizer::Vector unused(0.0f, 0.0f, 0.0f);
    qvvWorkpieceRenderer::m_colorSchemes->ComputeColor(qvvVertexData(), unused, unused,
                                                       stockColour);
    SetColor(stockColour);

    const qvvExtFieldWorkpiece& w = *m_dexelWorkpiece;
    const qvvGeometry::Box geometry = w.GetGeometry().GetBoundingBox();
    Point lo = geometry.m_min;
    Point hi = geometry.m_max;
    // Intersects the two boxes axis by axis, taking the larger minimum and the smaller maximum:
    // stock from 0 to 100 with a constraint from 20 to 150 leaves 20 to 100.
    if (w.HasConstraintBox())
    {
        const Point& cLo = w.GetConstraintMin();
        const Point& cHi = w.GetConstraintMax();
        lo = Point(std::max(lo.x, cLo.x), std::max(lo.y, cLo.y), std::max(lo.z, cLo.z));
        hi = Point(std::min(hi.x, cHi.x), std::min(hi.y, cHi.y), std::min(hi.z, cHi.z));
    }
    const qvVeskanVerifier::FieldCoordinateScaling& sx = w.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& sy = w.GetYScaling();
    // Grid indices become coordinates as index * step + origin: column 4 with step 0.5 and origin
    // 10 lies at 12. Only x and y cut the stock, as z spans practically the whole float range.
    const Point blockLo(static_cast<float>(colStart) * sx.m_step + sx.m_origin,
                        static_cast<float>(rowStart) * sy.m_step + sy.m_origin, -kUnboundedZ);
    const Point blockHi(static_cast<float>(colEnd) * sx.m_step + sx.m_origin,
                        static_cast<float>(rowEnd) * sy.m_step + sy.m_origin, kUnboundedZ);
    DrawStockBoxInBox(lo, hi, blockLo, blockHi, m_edgePoints);
}

bool qvv3OrthoWorkpieceRenderer::IsColumnWalked(float x) const
{
    const qvVeskanVerifier::FieldCoordinateScaling& s = m_dexelWorkpiece->GetXScaling();
    // The debug clip range is tested at the coordinate of the cell's grid line, so a position
    // inside a cell shares the answer of its start: with step 0.5 and origin 10, x = 3.7 is tested
    // as column 3 at 11.5.
    return InDebugClipRangeX(std::trunc(x) * s.m_step + s.m_origin);
}

bool qvv3OrthoWorkpieceRenderer::IsRowWalked(float y) const
{
    const qvVeskanVerifier::FieldCoordinateScaling& s = m_dexelWorkpiece->GetYScaling();
    return InDebugClipRangeY(std::trunc(y) * s.m_step + s.m_origin);
}

void qvv3OrthoWorkpieceRenderer::MapToWorld(Vertex& vertex) const
{
    // ToWorld converts an array in place, so the position is copied out and back; the vertex's
    // other data, its normal included, stays unchanged.
    float p[3] = {vertex.x, vertex.y, vertex.z};
    ToWorld(p);
    vertex.x = p[0];
    vertex.y = p[1];
    vertex.z = p[2];
}

// Visits every step-th nail of the range and emits its material segments inside the batch
// DrawBlock has opened: each segment becomes a thin upright rectangle of two triangles, or its two
// end points.
void qvv3OrthoWorkpieceRenderer::DumpNailSegments(int mode)
{
    const float step = NailStep();
    // Thin triangles standing along x, a few tolerances wide.
    const float width = kSegmentTriangleWidth * m_dexelWorkpiece->GetTolerance() /
                        (m_scale[0] != 0.0f ? std::fabs(m_scale[0]) : 1.0f);
    const bool triangles = mode == DUMP_SEGMENT_TRIANGLES;
    // Triangles include the range's end, points stop before it: from 0 to 4 in steps of 1,
    // triangles visit 0 to 4 and points 0 to 3.
    for (float x = m_range[0]; triangles ? x <= m_range[1] : x < m_range[1]; x += step)
        for (float y = m_range[2]; triangles ? y <= m_range[3] : y < m_range[3]; y += step)
        {
            const qvvSurfaceElementList* nail = m_dexelWorkpiece->GetNail(x, y);
            if (nail == nullptr)
                continue;
            // Elements pair up as entry and exit. Writing the test as i + 1 < size keeps an empty
            // list from wrapping the unsigned size, and leaves out an unpaired last element: five
            // elements give the pairs 0-1 and 2-3.
            for (size_t i = 0; i + 1 < nail->size(); i += 2)
            {
                const qvvSurfaceElement& entry = (*nail)[i];
                const qvvSurfaceElement& exit = (*nail)[i + 1];
                Vertex a, b, c;
                VertexOnZEdge(a, x, y, entry);
                VertexOnZEdge(b, x, y, exit);
                if (!triangles)
                {
                    // Goes in unmapped, because EmitVertexPair does the mapping itself.
                    EmitVertexPair(a, b);
                    continue;
                }
                VertexOnZEdge(c, x + width, y, exit);
                Vertex a2, b2, c2;
                VertexOnZEdge(a2, x + width, y, exit);
                VertexOnZEdge(b2, x + width, y, entry);
                VertexOnZEdge(c2, x, y, entry);
                // The rectangle is split along the diagonal from the entry at x to the exit at x +
                // width; the corner order gives both halves the same winding.
                Vertex first[3] = {a, c, b};
                Vertex second[3] = {a2, c2, b2};
                for (Vertex* t : {first, second})
                {
                    // Mapping waits until the corners are complete, since the width offset is in
                    // field units and EmitTriangle is handed mapped vertices.
                    for (int k = 0; k < 3; ++k)
                        MapToWorld(t[k]);
                    EmitTriangle(t[0], t[1], t[2]);
                }
            }
        }
}

void qvv3OrthoWorkpieceRenderer::EmitVertexPair(const Vertex& a, const Vertex& b)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvVertexDataVisualizer::Vector unused(0.0f, 0.0f, 0.0f);
    for (const Vertex* v : {&a, &b})
    {
        float p[3] = {v->x, v->y, v->z};
        ToWorld(p);
        Point clamped(p[0], p[1], p[2]);
        // Clamped after the mapping, so the debug box is applied to world coordinates.
        ClampToDebugDisplayBox(clamped);
        qvvColor colour;
        qvvWorkpieceRenderer::m_colorSchemes->ComputeColor(v->m_data, unused, unused, colour);
        // GL attaches the current normal and colour to a vertex at the moment glVertex is called,
        // so both have to be sent first.
        gl.Normal3f(v->m_data.m_normalX, v->m_data.m_normalY, v->m_data.m_normalZ);
        SetColor(colour);
        gl.Vertex3f(clamped.x, clamped.y, clamped.z);
    }
}

// Marks the grid nodes from which the nails of each shown view start, one dot per visited node. It
// needs the points batch that DrawOverlays opens around it.
void qvv3OrthoWorkpieceRenderer::DrawFieldData()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const float step = NailStep();
    const float* origin = m_dexelWorkpiece->GetOrigin();
    struct Grid
    {
        bool shown;
        qvvExtFieldWorkpiece::ViewIndex view;
        qvvColor colour;
    };
    // The view index follows the two axes that span the grid: nails along z stand on the x-y grid
    // of VIEW_XYZ, nails along x on y-z, nails along y on z-x.
    const Grid grids[3] = {
        {settings->ShowZNails, qvvExtFieldWorkpiece::VIEW_XYZ, qvvColor(0.8f, 0.8f, 1.0f)},
        {settings->ShowXNails, qvvExtFieldWorkpiece::VIEW_YZX, qvvColor(1.0f, 0.8f, 0.8f)},
        {settings->ShowYNails, qvvExtFieldWorkpiece::VIEW_ZXY, qvvColor(0.8f, 1.0f, 0.8f)}};
    for (int g = 0; g < 3; ++g)
    {
        if (!grids[g].shown)
            continue;
        const qvvListSurface& surface = m_dexelWorkpiece->GetView(grids[g].view);
        const cadcam::qvTPoint3d<float> cell = surface.GetCellSize();
        const float first = static_cast<float>(surface.GetXScaling().m_count);
        const float second = static_cast<float>(surface.GetYScaling().m_count);
        for (float i = 0.0f; i < first; i += step)
            for (float j = 0.0f; j < second; j += step)
            {
                float p[3];
                float s[3];
                if (g == 0)
                {
                    // Node and scale are given in x, y, z order, while i and j count the view's
                    // first and second axis. The nail's own axis gets position 0 and scale 1.
                    const float node[3] = {i, j, 0.0f};
                    const float scale[3] = {1.0f / cell.x, 1.0f / cell.y, 1.0f};
                    std::copy(node, node + 3, p);
                    std::copy(scale, scale + 3, s);
                }
                else if (g == 1)
                {
                    // Here i runs along y and j along z, so cell.x is the cell size in y and
                    // cell.y the one in z.
                    const float node[3] = {0.0f, i, j};
                    const float scale[3] = {1.0f, 1.0f / cell.x, 1.0f / cell.y};
                    std::copy(node, node + 3, p);
                    std::copy(scale, scale + 3, s);
                }
                else
                {
                    // In this view i runs along z and j along x, which is why the two swap places:
                    // i = 2, j = 5 is the node (5, 0, 2).
                    const float node[3] = {j, 0.0f, i};
                    const float scale[3] = {1.0f / cell.y, 1.0f, 1.0f / cell.x};
                    std::copy(node, node + 3, p);
                    std::copy(scale, scale + 3, s);
                }
                // Both ends are the same node, so the segment shrinks to a single spot in the
                // points batch.
                EmitEdgeSegment(p, p, grids[g].colour, s, origin);
            }
    }
}

} // namespace Verifier
