/*
 * Draws the raw nail ends as points in immediate-mode OpenGL and outlines the cell cubes that hold
 * some. DrawBlock binds the workpiece through BeginBlock, derives the three cell lengths, clamps
 * the cell range and leaves both in members that DrawCells reads back, so they must be set before
 * it runs. DrawCells gathers the twelve nails around a cube in m_nails and passes them to
 * DrawNailEnds, whose count decides whether the outline is drawn. Points travel in scaled lengths,
 * line ends in grid steps, so DrawPoint and DrawLine map them differently.
 */
#include "verifier/render/qvv3OrthoWorkpieceRendererDebug.h"

#include "platform/qvGL.h"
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

constexpr float kNailEndPointSize = 5.0f;
constexpr float kDefaultPointSize = 1.0f;

// Corners 0..7 of a cell cube in grid steps: 0 to 3 around the lower face
// as the case table numbers them, 4 to 7 above.
const float kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Corner pairs: the four edges of the lower face, the four of the upper face, then the four
// uprights joining them.
const int kCubeEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// The corner each nail of the cube starts at: Z, X, then Y nails.
const int kNailCorner[12] = {0, 1, 2, 3, 0, 3, 7, 4, 0, 4, 5, 1};

void SetColor(const qvvColor& colour)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                                colour.GetAlpha());
}

// The four nails of a view around its cell (u, v): (u, v), (u + 1, v),
// (u + 1, v + 1), (u, v + 1).
void GetCellNails(const qvvListSurface& view, float u, float v,
                  const qvvSurfaceElementList* nails[4])
{
    nails[0] = view.GetNail(u, v);
    nails[1] = view.GetNail(u + 1.0f, v);
    nails[2] = view.GetNail(u + 1.0f, v + 1.0f);
    nails[3] = view.GetNail(u, v + 1.0f);
}

// The step is the reciprocal of the view's first cell size component, which therefore must not be
// zero: a value of 4 gives a step of 0.25.
float FirstAxisStep(const qvvListSurface& view)
{
    return 1.0f / view.GetCellSize().x;
}

} // namespace

// The range starts as six zeros, so GetCellRange describes an empty range until the first draw.
qvv3OrthoWorkpieceRendererDebug::qvv3OrthoWorkpieceRendererDebug()
    : m_nails{}, m_cellRange{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}
{
}

qvv3OrthoWorkpieceRendererDebug::~qvv3OrthoWorkpieceRendererDebug() = default;

// Untouched blocks get no shortcut here: their nails are shown the same way as those of any other
// block.
void qvv3OrthoWorkpieceRendererDebug::DrawUntouchedBlock(qvvWorkpiece& workpiece,
                                                         const float* origin, const float* scale,
                                                         int x0, int x1, int y0, int y1)
{
    DrawBlock(workpiece, origin, scale, x0, x1, y0, y1);
}

void qvv3OrthoWorkpieceRendererDebug::DrawBlock(qvvWorkpiece& workpiece, const float* origin,
                                                const float* scale, int x0, int x1, int y0, int y1)
{
    qvvExtFieldWorkpiece& block = BeginBlock(workpiece, origin, scale);
    const qvvListSurface& xyz = block.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const qvvListSurface& yzx = block.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    const qvvListSurface& zxy = block.GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    // The first axes of the three views are x, y and z in turn, so their steps fill m_scale in
    // axis order.
    m_scale[0] = FirstAxisStep(xyz);
    m_scale[1] = FirstAxisStep(yzx);
    m_scale[2] = FirstAxisStep(zxy);
    // Starting at -1 takes in the border cubes that begin one step before nail 0. With 40 nails,
    // x0 = -5 and x1 = 100 the range becomes -1 to 40, and the last cube drawn is 39, between
    // positions 39 and 40. Positions outside the nail grid are therefore asked for as well.
    m_cellRange[0] = std::max(static_cast<float>(x0), -1.0f);
    m_cellRange[1] =
        std::min(static_cast<float>(xyz.GetXScaling().m_count), static_cast<float>(x1));
    m_cellRange[2] = std::max(static_cast<float>(y0), -1.0f);
    m_cellRange[3] =
        std::min(static_cast<float>(yzx.GetXScaling().m_count), static_cast<float>(y1));
    // The caller cannot limit z, so the layers always run over the full height.
    m_cellRange[4] = -1.0f;
    m_cellRange[5] = static_cast<float>(zxy.GetXScaling().m_count);
    DrawCells();
    // DrawCells returns early without touching the lighting when GenerateTriangles is off; this
    // line makes lighting end up enabled on that path too.
    platform::gl::Api().Enable(GL_LIGHTING);
}

// Visits the cubes column by column. The four Z nails depend on x and y only and are fetched once
// per column, while the X and Y nails change with z and are fetched for each cube. Neighbouring
// cubes share nails, so one nail end can be drawn several times.
void qvv3OrthoWorkpieceRendererDebug::DrawCells()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->GenerateTriangles)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const bool edges = qvvWorkpieceRenderer::m_colorSchemes->GetSharpEdgesVisible();
    if (edges)
    {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                         static_cast<GLfloat>(settings->PolygonOffsetUnits));
    }
    // With lighting on, the fixed pipeline would compute the colour from lights and material
    // instead of showing the plain current colour.
    gl.Disable(GL_LIGHTING);

    const qvvExtFieldWorkpiece& w = *m_dexelWorkpiece;
    const qvvListSurface& xyz = w.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const qvvListSurface& yzx = w.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    const qvvListSurface& zxy = w.GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    const qvVeskanVerifier::FieldCoordinateScaling& sx = xyz.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& sy = yzx.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& sz = zxy.GetXScaling();
    const float dx = m_scale[0];
    const float dy = m_scale[1];
    const float dz = m_scale[2];
    const qvvColor blue(0.0f, 0.0f, 1.0f);
    const qvvColor red(1.0f, 0.0f, 0.0f);
    const qvvColor green(0.0f, 1.0f, 0.0f);
    const qvvColor grey(0.5f, 0.5f, 0.5f);

    for (float x = m_cellRange[0]; x < m_cellRange[1]; x += 1.0f)
    {
        // The clip test sees the cube's lower corner only, as a coordinate from the view's
        // scaling: step 0.5 and origin 10 put cell 4 at 12.
        if (!InDebugClipRangeX(std::trunc(x) * sx.m_step + sx.m_origin))
            continue;
        for (float y = m_cellRange[2]; y < m_cellRange[3]; y += 1.0f)
        {
            if (!InDebugClipRangeY(std::trunc(y) * sy.m_step + sy.m_origin))
                continue;
            GetCellNails(xyz, x, y, m_nails);
            for (float z = m_cellRange[4]; z < m_cellRange[5]; z += 1.0f)
            {
                if (!InDebugClipRangeZ(std::trunc(z) * sz.m_step + sz.m_origin))
                    continue;
                // The views are addressed in cyclic order, (y, z) and then (z, x), and kNailCorner
                // relies on that order: nail 5 is the one at (y + 1, z), which is corner 3.
                GetCellNails(yzx, y, z, m_nails + 4);
                GetCellNails(zxy, z, x, m_nails + 8);

                int drawn = 0;
                for (int n = 0; n < 12; ++n)
                {
                    const float* c = kCorner[kNailCorner[n]];
                    // The nail's starting corner in lengths, without the origin. DrawNailEnds
                    // overwrites the component along the nail, so just the other two matter. The
                    // search limits are lengths too: with dz = 0.5, layer 3 looks for heights from
                    // 1.5 to 2.
                    float p[3] = {(x + c[0]) * dx, (y + c[1]) * dy, (z + c[2]) * dz};
                    if (n < 4)
                        drawn += DrawNailEnds(m_nails[n], z * dz, (z + 1.0f) * dz, p, 2, blue);
                    else if (n < 8)
                        drawn += DrawNailEnds(m_nails[n], x * dx, (x + 1.0f) * dx, p, 0, red);
                    else
                        drawn += DrawNailEnds(m_nails[n], y * dy, (y + 1.0f) * dy, p, 1, green);
                }
                if (drawn == 0)
                    continue;
                for (const auto& edge : kCubeEdges)
                {
                    const float* a = kCorner[edge[0]];
                    const float* b = kCorner[edge[1]];
                    // These stay in grid steps because DrawLine multiplies by m_scale itself;
                    // scaling here as well would apply the cell length twice.
                    const float pa[3] = {x + a[0], y + a[1], z + a[2]};
                    const float pb[3] = {x + b[0], y + b[1], z + b[2]};
                    DrawLine(pa, pb, grey);
                }
            }
        }
    }
    gl.Enable(GL_LIGHTING);
    if (edges)
        gl.Disable(GL_POLYGON_OFFSET_FILL);
}

int qvv3OrthoWorkpieceRendererDebug::DrawNailEnds(const qvvSurfaceElementList* nail, float from,
                                                  float to, float position[3], int along,
                                                  const qvvColor& colour) const
{
    // A null nail counts as one without ends.
    if (nail == nullptr)
        return 0;
    // The pair is used as a half-open index range: (2, 4) draws elements 2 and 3 and returns 2,
    // and equal bounds draw nothing.
    const std::pair<size_t, size_t> range = nail->FindRange(from, to);
    for (size_t k = range.first; k < range.second; ++k)
    {
        position[along] = (*nail)[k].m_height;
        DrawPoint(position, colour);
    }
    return static_cast<int>(range.second - range.first);
}

void qvv3OrthoWorkpieceRendererDebug::DrawPoint(const float position[3],
                                                const qvvColor& colour) const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    float p[3] = {position[0], position[1], position[2]};
    // DrawCells has already multiplied by the cell lengths, so the scale is one and only the
    // offset remains to be applied.
    ScaleAndOffset(p, 1.0f, 1.0f, 1.0f, m_offset[0], m_offset[1], m_offset[2]);
    gl.PointSize(kNailEndPointSize);
    {
        // The inner braces end the guard before the point size is put back, as glPointSize is an
        // error between glBegin and glEnd.
        qvvBeginEndGuard points(GL_POINTS);
        SetColor(colour);
        gl.Vertex3fv(p);
    }
    gl.PointSize(kDefaultPointSize);
}

void qvv3OrthoWorkpieceRendererDebug::DrawLine(const float a[3], const float b[3],
                                               const qvvColor& colour) const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    float pa[3] = {a[0], a[1], a[2]};
    float pb[3] = {b[0], b[1], b[2]};
    ScaleAndOffset(pa, m_scale[0], m_scale[1], m_scale[2], m_offset[0], m_offset[1], m_offset[2]);
    ScaleAndOffset(pb, m_scale[0], m_scale[1], m_scale[2], m_offset[0], m_offset[1], m_offset[2]);
    qvvBeginEndGuard lines(GL_LINES);
    SetColor(colour);
    gl.Vertex3fv(pa);
    SetColor(colour);
    gl.Vertex3fv(pb);
}

} // namespace Verifier
