/*
 * Draws an extended field in immediate-mode GL, one block per call. DrawBlock clamps the block,
 * reads the debug settings and picks one of four modes, each with its own GL batch. In the surface
 * mode the sweep calls back into AddSweepTriangle, and DrawTriangle maps, shades and colours the
 * triangle; the segment quads go through DrawTriangle too, while the other two modes emit their
 * vertices directly. The field, the block bounds and the shading switch are members that DrawBlock
 * sets for the helpers, so it has to run first.
 */
#include "verifier/render/qvvExtWorkpieceRenderer.h"

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvSharpEdgeSplitter.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Vector;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// The values of "DumpNailSegmentsToTriangleLines ".
enum DumpMode
{
    DUMP_SURFACE = 0,
    DUMP_SEGMENT_QUADS = 1,
    DUMP_SEGMENT_LINES = 2,
    DUMP_VIEW_NAILS = 3
};

const float kDumpPointSize = 4.0f;
const float kDefaultPointSize = 1.0f;

// The nail step of the segment modes: the skip step plus one, at least 1
// (a step below 1 would never advance).
int64_t SegmentStep(int32_t skipStep)
{
    // Computed in 64 bits so that the largest skip step plus one does not overflow. Skip 0 gives
    // 1, skip 3 gives 4, skip -5 gives 1.
    return std::max<int64_t>(1, static_cast<int64_t>(skipStep) + 1);
}

// Lighting back on when the view nails are done, also on an unwind.
class qvvLightingOffGuard
{
public:
    qvvLightingOffGuard() { platform::gl::Api().Disable(GL_LIGHTING); }
    // Switches lighting on without asking for the earlier state, so the guard fits only where
    // lighting was on before.
    ~qvvLightingOffGuard() { platform::gl::Api().Enable(GL_LIGHTING); }
    qvvLightingOffGuard(const qvvLightingOffGuard&) = delete;
    qvvLightingOffGuard& operator=(const qvvLightingOffGuard&) = delete;
};

void SetColor(const qvvColor& colour)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                                colour.GetAlpha());
}

// Field coordinate of a world coordinate along a grid axis.
float ToGrid(float world, const Scaling& scaling)
{
    // World 12 with origin 10 and step 0.5 is field coordinate 4. A zero step gives 0 instead of a
    // division by zero.
    return scaling.m_step != 0.0f ? (world - scaling.m_origin) / scaling.m_step : 0.0f;
}

} // namespace

qvvExtWorkpieceRenderer::qvvExtWorkpieceRenderer()
    : m_field(nullptr), m_x0(0.0f), m_x1(0.0f), m_y0(0.0f), m_y1(0.0f), m_flatShading(false)
{
}

qvvExtWorkpieceRenderer::~qvvExtWorkpieceRenderer() = default;

void qvvExtWorkpieceRenderer::DrawAll(qvvWorkpiece& workpiece, const float* origin,
                                      const float* scale)
{
    // From the open cells before the first nails to those after the last,
    // so that the border walls close the surface.
    DrawBlock(workpiece, origin, scale, -1, static_cast<int>(workpiece.GetNailCountX()), -1,
              static_cast<int>(workpiece.GetNailCountY()));
}

void qvvExtWorkpieceRenderer::DrawBlock(qvvWorkpiece& workpiece, const float* origin,
                                        const float* scale, int x0, int x1, int y0, int y1)
{
    // Checked ahead of BeginDraw and the member updates, so another kind of workpiece is turned
    // away before the renderer's state changes.
    qvvExtFieldWorkpiece* field = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    BeginDraw(workpiece, origin, scale);
    m_field = field;
    // The bounds are half-open and may reach one cell outside the nails: with 20 nails, a request
    // for -3 to 50 becomes -1 to 20.
    m_x0 = std::max(static_cast<float>(x0), -1.0f);
    m_x1 = std::min(workpiece.GetNailCountX(), static_cast<float>(x1));
    m_y0 = std::max(static_cast<float>(y0), -1.0f);
    m_y1 = std::min(workpiece.GetNailCountY(), static_cast<float>(y1));

    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const int64_t step = SegmentStep(settings->DumpNailSkipStep);
    m_flatShading = settings->UseFlatShading;
    const platform::gl::GLApi& gl = platform::gl::Api();
    switch (settings->DumpNailSegmentsToTriangleLines)
    {
    case DUMP_SURFACE:
    {
        // The stride is noted in the surface mode alone, as the other modes go by the debug step.
        // A negative block, the default, is not noted, and blocks the resize passes over read 0,
        // as never drawn.
        if (m_currentBlock >= 0)
        {
            if (static_cast<size_t>(m_currentBlock) >= m_blockStrides.size())
                m_blockStrides.resize(static_cast<size_t>(m_currentBlock) + 1, 0);
            m_blockStrides[static_cast<size_t>(m_currentBlock)] = m_nailStride;
        }
        qvvBeginEndGuard batch(GL_TRIANGLES);
        // Above 1 the sweep gets chosen nodes for each axis, otherwise the plain bounds. Either
        // way the last two arguments are the block's end minus one.
        if (m_nailStride > 1)
            m_sweep.Run(*field,
                        qvvMarchingSegmentsSweep::StrideNodes(*field, 0, m_x0, m_x1, m_nailStride),
                        qvvMarchingSegmentsSweep::StrideNodes(*field, 1, m_y0, m_y1, m_nailStride),
                        m_x1 - 1.0f, m_y1 - 1.0f, *this);
        else
            m_sweep.Run(*field, m_x0, m_x1, m_y0, m_y1, m_x1 - 1.0f, m_y1 - 1.0f, *this);
        break;
    }
    case DUMP_SEGMENT_QUADS:
    {
        qvvBeginEndGuard batch(GL_TRIANGLES);
        DrawSegmentQuads(step);
        break;
    }
    case DUMP_SEGMENT_LINES:
    {
        qvvBeginEndGuard batch(GL_LINES);
        DrawSegmentLines(step);
        break;
    }
    case DUMP_VIEW_NAILS:
    {
        qvvLightingOffGuard lighting;
        if (settings->ShowPoints)
            gl.PointSize(kDumpPointSize);
        {
            // GL does not accept PointSize between begin and end, so the size is set before this
            // scope opens and set back after it closes.
            qvvBeginEndGuard batch(settings->ShowPoints ? GL_POINTS : GL_LINES);
            if (settings->Use3Ortho)
                DrawViewSegments(step, *settings);
        }
        if (settings->ShowPoints)
            gl.PointSize(kDefaultPointSize);
        break;
    }
    default:
        break;
    }
}

void qvvExtWorkpieceRenderer::AddSweepTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    // Runs inside the GL_TRIANGLES batch that DrawBlock opened around the sweep.
    DrawTriangle(a, b, c);
}

qvvColor qvvExtWorkpieceRenderer::VertexColor(const qvvVertexData& data) const
{
    qvvColor colour;
    m_colorSchemes->ComputeColor(data, Vector(m_scale[0], m_scale[1], m_scale[2]),
                                 Vector(m_offset[0], m_offset[1], m_offset[2]), colour);
    return colour;
}

void qvvExtWorkpieceRenderer::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    Vertex v[3] = {a, b, c};
    Vector world[3];
    for (int k = 0; k < 3; ++k)
    {
        float p[3] = {v[k].x, v[k].y, v[k].z};
        ToWorld(p);
        world[k] = Vector(p[0], p[1], p[2]);
        v[k].x = p[0];
        v[k].y = p[1];
        v[k].z = p[2];
    }
    Vector n;
    // Taken from the mapped corners, since unequal scales along the axes change the direction of a
    // face.
    UnitFaceNormal(n, world[0], world[1], world[2]);
    // The limit of 0.23 is a tilt of about 77 degrees from the horizontal. A vertical wall has n.z
    // = 0 and takes the face normal; a level face has 1 and keeps its vertex normals unless flat
    // shading is set.
    const bool flat = m_flatShading || std::fabs(n.z) < kSmoothNormalZ;
    // Gets the local copies, and before the loop, so that any vertex data it changes reaches both
    // the normals and the colours read there.
    UnifyColorClass(*m_colorSchemes, v[0], v[1], v[2]);
    for (int k = 0; k < 3; ++k)
    {
        const float own[3] = {v[k].m_data.m_normalX, v[k].m_data.m_normalY, v[k].m_data.m_normalZ};
        const float face[3] = {n.x, n.y, n.z};
        const float position[3] = {world[k].x, world[k].y, world[k].z};
        EmitColoredVertex(flat ? face : own, VertexColor(v[k].m_data), position);
    }
}

qvvExtWorkpieceRenderer::Vertex
qvvExtWorkpieceRenderer::ElementVertex(float x, float y, const qvvSurfaceElement& element) const
{
    Vertex vertex;
    vertex.m_data = element.m_data;
    vertex.x = x;
    vertex.y = y;
    vertex.z = element.m_height;
    return vertex;
}

// The width is divided by the x scale because DrawTriangle maps to world later: tolerance 0.01 and
// scale 0.5 give 0.2 in field units, which is 0.1 in the world.
void qvvExtWorkpieceRenderer::DrawSegmentQuads(int64_t step)
{
    // The quads stand along x, a few tolerances wide.
    const float width = kSegmentQuadWidth * m_workpiece->GetTolerance() /
                        (m_scale[0] != 0.0f ? std::fabs(m_scale[0]) : 1.0f);
    const float fstep = static_cast<float>(step);
    // Steps count from the block's own start: from -1 at step 3 the loop visits -1, 2, 5. Places
    // without a nail give null and are passed over.
    for (float x = m_x0; x < m_x1; x += fstep)
        for (float y = m_y0; y < m_y1; y += fstep)
        {
            const qvvSurfaceElementList* nail = m_field->GetNail(x, y);
            if (nail == nullptr)
                continue;
            // Elements pair up as entry and exit. Of five elements the pairs (0, 1) and (2, 3) are
            // drawn and the last is left out.
            for (size_t e = 0; e + 1 < nail->size(); e += 2)
            {
                const qvvSurfaceElement& entry = (*nail)[e];
                const qvvSurfaceElement& exit = (*nail)[e + 1];
                // Both triangles share the diagonal from the entry at x to the exit at x + width
                // and wind the same way. They stand upright, so DrawTriangle shades them flat.
                DrawTriangle(ElementVertex(x, y, entry), ElementVertex(x + width, y, exit),
                             ElementVertex(x, y, exit));
                DrawTriangle(ElementVertex(x, y, entry), ElementVertex(x + width, y, entry),
                             ElementVertex(x + width, y, exit));
            }
        }
}

void qvvExtWorkpieceRenderer::DrawSegmentLines(int64_t step)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const float fstep = static_cast<float>(step);
    for (float x = m_x0; x < m_x1; x += fstep)
        for (float y = m_y0; y < m_y1; y += fstep)
        {
            const qvvSurfaceElementList* nail = m_field->GetNail(x, y);
            if (nail == nullptr)
                continue;
            // Each pair gives exactly two vertices, one GL_LINES segment; an odd vertex would
            // shift the pairing of all later lines in the batch.
            for (size_t e = 0; e + 1 < nail->size(); e += 2)
                for (size_t end = e; end <= e + 1; ++end)
                {
                    const qvvSurfaceElement& element = (*nail)[end];
                    float p[3] = {x, y, element.m_height};
                    ToWorld(p);
                    SetColor(VertexColor(element.m_data));
                    gl.Vertex3fv(p);
                }
        }
}

void qvvExtWorkpieceRenderer::DrawViewSegments(int64_t step, const qvvEngineDebug& settings)
{
    // Grid axes and nail axis of each view, and its colour.
    struct ViewAxes
    {
        int first;
        int second;
        int nail;
        bool enabled;
        qvvColor colour;
    };
    // Indexed by view number, so the rows must keep the order of ViewIndex. The axes rotate: in
    // the second row i runs along y, j along z and the heights along x.
    const ViewAxes views[qvvExtFieldWorkpiece::VIEW_COUNT] = {
        {0, 1, 2, settings.ShowZNails, qvvColor(0.0f, 0.0f, 1.0f)},
        {1, 2, 0, settings.ShowXNails, qvvColor(1.0f, 0.0f, 0.0f)},
        {2, 0, 1, settings.ShowYNails, qvvColor(0.0f, 1.0f, 0.0f)}};
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvListSurface& xyz = m_field->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const Scaling& fieldX = xyz.GetXScaling();
    const Scaling& fieldY = xyz.GetYScaling();
    const float fieldBottom = xyz.GetOrigin()[2];
    for (int v = 0; v < m_field->GetViewCount(); ++v)
    {
        const ViewAxes& axes = views[v];
        if (!axes.enabled)
            continue;
        const qvvListSurface& view =
            m_field->GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        const Scaling& first = view.GetXScaling();
        const Scaling& second = view.GetYScaling();
        const float nailOrigin = view.GetOrigin()[2];
        SetColor(axes.colour);
        // With 64-bit counters a huge step runs past the count and ends the loop instead of
        // overflowing.
        for (int64_t i = 0; i < first.m_count; i += step)
            for (int64_t j = 0; j < second.m_count; j += step)
            {
                const qvvSurfaceElementList* nail =
                    view.GetNail(static_cast<int>(i), static_cast<int>(j));
                if (nail == nullptr)
                    continue;
                for (size_t e = 0; e + 1 < nail->size(); e += 2)
                    for (size_t end = e; end <= e + 1; ++end)
                    {
                        // The view's world point, then in the field space of
                        // the drawn surface.
                        float world[3];
                        world[axes.first] = static_cast<float>(i) * first.m_step + first.m_origin;
                        world[axes.second] =
                            static_cast<float>(j) * second.m_step + second.m_origin;
                        world[axes.nail] = (*nail)[end].m_height + nailOrigin;
                        // ToWorld gets coordinates of the XYZ view's field, whichever view the
                        // nail is from. World x 5 with field origin 1 and step 2 becomes 2; world
                        // z 7 over a bottom of 2 becomes 5.
                        float p[3] = {ToGrid(world[0], fieldX), ToGrid(world[1], fieldY),
                                      world[2] - fieldBottom};
                        ToWorld(p);
                        gl.Vertex3fv(p);
                    }
            }
    }
}

} // namespace Verifier
