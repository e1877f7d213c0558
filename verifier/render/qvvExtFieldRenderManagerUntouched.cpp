// Untouched cells of the dexel block: the stock box clipped to the cell,
// drawn or exported without triangulating the nails.
#include "verifier/render/qvvExtFieldRenderManager.h"

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvEdgeLines.h"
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

// Bound for cell indices before they are cast to int32_t: 2^30 is far beyond grid counts handled
// here as int32_t cells, yet leaves an infinite or huge quotient representable.
const double kIndexLimit = double(int64_t(1) << 30);

// The in-plane axes (u, v) of a face across axis w, such that the view
// rotation of w maps (u, v, w) onto (x, y, z): z faces (x, y), x faces
// (y, z), y faces (z, x).
const int kFaceAxes[3][2] = {{1, 2}, {2, 0}, {0, 1}};
// Faces and edges are walked across z, then x, then y.
const int kAxisOrder[3] = {2, 0, 1};

// Axis-aligned box whose arrays are indexed 0 for x, 1 for y and 2 for z, so that code can loop
// over axes. Nothing enforces m_lo <= m_hi.
struct Box
{
    float m_lo[3];
    float m_hi[3];
};

// Intersects the box with the constraint box axis by axis, and leaves it alone when there is none.
// Where the two do not meet, the axis ends up inverted: 0 to 10 against 12 to 20 becomes lo 12, hi
// 10.
void ClipToConstraint(const qvvExtFieldWorkpiece& workpiece, Box& box)
{
    if (!workpiece.HasConstraintBox())
        return;
    const qvvPoint3f& lo = workpiece.GetConstraintMin();
    const qvvPoint3f& hi = workpiece.GetConstraintMax();
    const float los[3] = {lo.x, lo.y, lo.z};
    const float his[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a)
    {
        box.m_lo[a] = std::max(box.m_lo[a], los[a]);
        box.m_hi[a] = std::min(box.m_hi[a], his[a]);
    }
}

Box MakeBox(const qvvPoint3f& lo, const qvvPoint3f& hi)
{
    Box box = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    return box;
}

// Stock box for drawing, taken from the workpiece's material box. The export takes its box from
// the geometry instead, so the two paths can start from different extents before the same
// clipping.
Box DrawingStockBox(qvvExtFieldWorkpiece& workpiece)
{
    qvvPoint3f lo;
    qvvPoint3f hi;
    workpiece.GetMaterialBox(lo, hi);
    Box box = MakeBox(lo, hi);
    ClipToConstraint(workpiece, box);
    return box;
}

Box ExportStockBox(const qvvExtFieldWorkpiece& workpiece)
{
    const qvvGeometry::Box geometry = workpiece.GetGeometry().GetBoundingBox();
    Box box = MakeBox(geometry.m_min, geometry.m_max);
    ClipToConstraint(workpiece, box);
    return box;
}

// The axis must be 0, 1 or 2, as it indexes the table directly. The result refers to the view's
// own scaling, not to a copy.
const qvVeskanVerifier::FieldCoordinateScaling& AxisScaling(const qvvExtFieldWorkpiece& w, int a)
{
    // Each world axis from the view whose first grid axis it is.
    static const qvvExtFieldWorkpiece::ViewIndex views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                             qvvExtFieldWorkpiece::VIEW_YZX,
                                                             qvvExtFieldWorkpiece::VIEW_ZXY};
    return w.GetView(views[a]).GetXScaling();
}

// Turns grid lines into world positions by index * step + origin. With step 0.5 and origin -10,
// cells 4 to 8 span -8 to -6. The exclusive end hi is thus the upper boundary, and the next cell
// computes its lower boundary by the same expression, which the exact comparison in
// ForEachFacePiece depends on.
Box CellWorldBox(const qvvExtFieldWorkpiece& w, const int32_t lo[3], const int32_t hi[3])
{
    Box box;
    for (int a = 0; a < 3; ++a)
    {
        const qvVeskanVerifier::FieldCoordinateScaling& s = AxisScaling(w, a);
        box.m_lo[a] = static_cast<float>(lo[a]) * s.m_step + s.m_origin;
        box.m_hi[a] = static_cast<float>(hi[a]) * s.m_step + s.m_origin;
    }
    return box;
}

// One face piece: its axis, side and the four corners in drawing order, in
// world coordinates.
struct FacePiece
{
    int m_axis;
    bool m_atMaximum;
    qvvPoint3f m_corners[4];
};

// The faces of the stock box whose plane passes through the cell, cut to
// the cell. lastCell (per axis) says whether the cell is the last one along
// the axis; with halfOpen a face on the cell's upper boundary belongs to the
// next cell instead, unless there is none.
template <class TVisit>
void ForEachFacePiece(const Box& stock, const Box& cell, bool halfOpen, const bool lastCell[3],
                      TVisit visit)
{
    for (const int w : kAxisOrder)
    {
        const int u = kFaceAxes[w][0];
        const int v = kFaceAxes[w][1];
        for (const bool atMaximum : {true, false})
        {
            const float c = atMaximum ? stock.m_hi[w] : stock.m_lo[w];
            // Both ends are inclusive, so a stock face lying on the boundary between two cells
            // passes for both. The negated form also skips a NaN coordinate.
            if (!(cell.m_lo[w] <= c && c <= cell.m_hi[w]))
                continue;
            // With a face at -6 and cells spanning -8 to -6 and -6 to -4, the lower cell skips it
            // here and the upper one accepts it through its own m_lo. The last cell has no upper
            // neighbour and must keep the face.
            if (halfOpen && c == cell.m_hi[w] && !lastCell[w])
                continue;
            const float u0 = std::max(stock.m_lo[u], cell.m_lo[u]);
            const float u1 = std::min(stock.m_hi[u], cell.m_hi[u]);
            const float v0 = std::max(stock.m_lo[v], cell.m_lo[v]);
            const float v1 = std::min(stock.m_hi[v], cell.m_hi[v]);
            if (u0 > u1 || v0 > v1)
                continue;
            // Counter-clockwise seen from outside.
            const float maxOrder[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            // Since u, v and w follow each other cyclically, u cross v points along +w. The
            // maximum side therefore runs its corners in the u-to-v sense, and the minimum side
            // runs them in reverse to face -w.
            const float minOrder[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            const float(*order)[2] = atMaximum ? maxOrder : minOrder;
            FacePiece piece;
            piece.m_axis = w;
            piece.m_atMaximum = atMaximum;
            for (int k = 0; k < 4; ++k)
            {
                float p[3];
                // Writing through the axis indices puts the in-plane values back in x, y, z order
                // whichever axis the face is across.
                p[w] = c;
                p[u] = order[k][0];
                p[v] = order[k][1];
                piece.m_corners[k] = qvvPoint3f(p[0], p[1], p[2]);
            }
            visit(piece);
        }
    }
}

float Coordinate(const qvvPoint3f& p, int a)
{
    return a == 0 ? p.x : a == 1 ? p.y : p.z;
}

int32_t HeightCell(float height, float offset, const qvVeskanVerifier::FieldCoordinateScaling& s)
{
    const float q = (height + offset - s.m_origin) / s.m_step;
    // A NaN height gets an index below any range that starts at 0 or above, so it never matches
    // the ranges clamped by FindFirstMaterialColor.
    if (std::isnan(q))
        return INT32_MIN;
    return static_cast<int32_t>(
        std::max(-kIndexLimit, std::min(kIndexLimit, std::floor(double(q)))));
}

// Looks through the nails of one view over the grid range [a0, a1) x
// [b0, b1) for an element whose height lies in the cells [c0, c1) of the
// scaling along the nail.
bool FindInView(const qvvListSurface& view, int32_t a0, int32_t a1, int32_t b0, int32_t b1,
                int32_t c0, int32_t c1, const qvVeskanVerifier::FieldCoordinateScaling& along,
                const qvvSurfaceElement*& hit)
{
    // Element heights are stored relative to the view's origin along the nail, so its third
    // component is added before they are compared with grid cells.
    const float offset = view.GetOrigin()[2];
    for (int32_t a = a0; a < a1; ++a)
        for (int32_t b = b0; b < b1; ++b)
        {
            const qvvSurfaceElementList* nail = view.GetNail(int(a), int(b));
            if (nail == nullptr)
                continue;
            for (const qvvSurfaceElement& e : *nail)
            {
                const int32_t k = HeightCell(e.m_height, offset, along);
                // The range is half open, so an element in cell 12 belongs to the range 12 to 16
                // and not to 8 to 12.
                if (c0 <= k && k < c1)
                {
                    // The pointer refers into the nail's own list, so it must be used before that
                    // list changes. The first match in a, then b, then list order wins.
                    hit = &e;
                    return true;
                }
            }
        }
    return false;
}

} // namespace

// Finds a colour for a cell range by searching the nails of the views in turn. The output colour
// is written only when the result is true. Each view takes its two grid axes first and the nail
// axis last, hence the rotated argument order.
bool FindFirstMaterialColor(const qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1,
                            int32_t y0, int32_t y1, int32_t z0, int32_t z1, qvvColor& colour)
{
    const qvvListSurface& xyz = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const qvvListSurface& yzx = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    const qvvListSurface& zxy = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    const qvVeskanVerifier::FieldCoordinateScaling& sx = xyz.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& sy = yzx.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& sz = zxy.GetXScaling();
    // Clamping keeps the nail lookups inside the grid: with 100 cells, -1 to 4 becomes 0 to 4. A
    // range wholly outside becomes empty, the loops do not run and nothing is found.
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    z0 = std::max(0, z0);
    x1 = std::min(x1, sx.m_count);
    y1 = std::min(y1, sy.m_count);
    z1 = std::min(z1, sz.m_count);

    const qvvSurfaceElement* hit = nullptr;
    // The XYZ view is tried first, and short-circuiting stops at the first hit. The other two
    // views are searched only when the workpiece has three views.
    const bool found =
        FindInView(xyz, x0, x1, y0, y1, z0, z1, sz, hit) ||
        (workpiece.HasThreeViews() && (FindInView(zxy, z0, z1, x0, x1, y0, y1, sy, hit) ||
                                       FindInView(yzx, y0, y1, z0, z1, x0, x1, sx, hit)));
    if (!found)
        return false;
    misc::qvAutoPointer<qvvEngineColorSchemes> holder;
    const qvvEngineColorSchemes& schemes = SchemesOf(workpiece, holder);
    const qvvVertexDataVisualizer::Vector unused(0.0f, 0.0f, 0.0f);
    schemes.ComputeColor(hit->m_data, unused, unused, colour);
    return true;
}

// Draws the cell's share of the stock box in one colour, that of the first material element found.
// A cell without such an element draws nothing and leaves m_edgeSegments as it was.
void qvvExtFieldRenderManager::DrawUntouchedCell(qvvExtFieldWorkpiece& workpiece, int32_t x0,
                                                 int32_t x1, int32_t y0, int32_t y1, int32_t z0,
                                                 int32_t z1)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvColor colour;
    if (!FindFirstMaterialColor(workpiece, x0, x1, y0, y1, z0, z1, colour))
        return;
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    // DrawStockBoxInBox only appends, so segments of the previous cell would be drawn again
    // without this.
    m_edgeSegments.clear();
    misc::qvAutoPointer<qvvEngineColorSchemes> holder;
    const qvvEngineColorSchemes& schemes = SchemesOf(workpiece, holder);
    const bool edges = schemes.GetSharpEdgesVisible();
    if (edges)
    {
        const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
        // Shifts the depth of the filled faces, because the edge lines lie in the same planes and
        // would otherwise compete with them in the depth test.
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(static_cast<GLfloat>(settings->PolygonOffsetFactor),
                         static_cast<GLfloat>(settings->PolygonOffsetUnits));
    }
    // Fills m_edgeSegments as well as drawing the faces, so it must come before DrawEdgeSegments.
    // The segments are gathered even when edges are hidden.
    DrawStockBoxFaces(workpiece, x0, x1, y0, y1, z0, z1);
    if (edges)
    {
        const qvvColor& edge = schemes.GetSecondColor();
        gl.Color4f(edge.GetRed(), edge.GetGreen(), edge.GetBlue(), edge.GetAlpha());
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        DrawEdgeSegments();
    }
}

void qvvExtFieldRenderManager::DrawStockBoxFaces(qvvExtFieldWorkpiece& workpiece, int32_t x0,
                                                 int32_t x1, int32_t y0, int32_t y1, int32_t z0,
                                                 int32_t z1)
{
    const Box stock = DrawingStockBox(workpiece);
    const int32_t lo[3] = {x0, y0, z0};
    const int32_t hi[3] = {x1, y1, z1};
    const Box cell = CellWorldBox(workpiece, lo, hi);
    DrawStockBoxInBox(qvvPoint3f(stock.m_lo[0], stock.m_lo[1], stock.m_lo[2]),
                      qvvPoint3f(stock.m_hi[0], stock.m_hi[1], stock.m_hi[2]),
                      qvvPoint3f(cell.m_lo[0], cell.m_lo[1], cell.m_lo[2]),
                      qvvPoint3f(cell.m_hi[0], cell.m_hi[1], cell.m_hi[2]), m_edgeSegments);
}

// Draws the faces at once in the current GL colour, which the caller must have set, and appends
// the box edges as point pairs without drawing them. Faces on a shared cell boundary are drawn by
// both cells, as halfOpen is false; noLast is then not consulted.
void DrawStockBoxInBox(const qvvPoint3f& stockMin, const qvvPoint3f& stockMax,
                       const qvvPoint3f& boxMin, const qvvPoint3f& boxMax,
                       std::vector<qvvPoint3f>& edgePoints)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const Box stock = MakeBox(stockMin, stockMax);
    const Box cell = MakeBox(boxMin, boxMax);
    const bool noLast[3] = {false, false, false};

    ForEachFacePiece(stock, cell, false, noLast,
                     [&gl](const FacePiece& piece)
                     {
                         const int w = piece.m_axis;
                         const int u = kFaceAxes[w][0];
                         const int v = kFaceAxes[w][1];
                         // Declared before the begin/end guard so that it is destroyed after it:
                         // OpenGL allows no matrix calls between glBegin and glEnd. For the same
                         // reason the rotation comes before the quad is opened.
                         qvvMatrixGuard matrix;
                         if (w == 0)
                             RotateViewToX();
                         else if (w == 1)
                             RotateViewToY();
                         qvvBeginEndGuard quads(GL_QUADS);
                         // Vertices are sent as (u, v, w), so the face normal lies along local z
                         // for each axis. For an x face, world point (5, 1, 2) is sent as (1, 2,
                         // 5) and the rotation brings it back.
                         gl.Normal3f(0.0f, 0.0f, piece.m_atMaximum ? 1.0f : -1.0f);
                         for (const qvvPoint3f& p : piece.m_corners)
                             gl.Vertex3f(Coordinate(p, u), Coordinate(p, v), Coordinate(p, w));
                     });

    for (const int a : kAxisOrder)
    {
        const int u = kFaceAxes[a][0];
        const int v = kFaceAxes[a][1];
        // The four stock edges parallel to axis a, each given by its fixed position in the (u, v)
        // plane.
        const float corners[4][2] = {{stock.m_lo[u], stock.m_lo[v]},
                                     {stock.m_hi[u], stock.m_lo[v]},
                                     {stock.m_hi[u], stock.m_hi[v]},
                                     {stock.m_lo[u], stock.m_hi[v]}};
        for (const auto& corner : corners)
        {
            if (!(cell.m_lo[u] <= corner[0] && corner[0] <= cell.m_hi[u] &&
                  cell.m_lo[v] <= corner[1] && corner[1] <= cell.m_hi[v]))
                continue;
            const float from = std::max(stock.m_lo[a], cell.m_lo[a]);
            const float to = std::min(stock.m_hi[a], cell.m_hi[a]);
            // Drops an edge that does not reach the cell along its own axis, and one with a NaN
            // end.
            if (!(to - from >= 0.0f))
                continue;
            float p[3];
            p[u] = corner[0];
            p[v] = corner[1];
            p[a] = from;
            // Start and end are pushed together, since the list is later sent as GL_LINES, which
            // pairs consecutive points.
            edgePoints.emplace_back(p[0], p[1], p[2]);
            p[a] = to;
            edgePoints.emplace_back(p[0], p[1], p[2]);
        }
    }
}

// Appends two world-space triangles per face piece and keeps what the vector already holds. No
// material or colour is looked up here, so the caller decides whether the cell has anything to
// export.
void qvvExtFieldRenderManager::CollectUntouchedCellTriangles(
    const qvvExtFieldWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
    int32_t z0, int32_t z1, std::vector<CornerTriangle>& triangles) const
{
    const Box stock = ExportStockBox(workpiece);
    const int32_t lo[3] = {x0, y0, z0};
    const int32_t hi[3] = {x1, y1, z1};
    const Box cell = CellWorldBox(workpiece, lo, hi);
    // A stock face on the boundary of two cells would be exported by both,
    // leaving a doubled face in the surface: it goes to the upper cell, or to
    // this one when it is the last along the axis.
    bool lastCell[3];
    // With 100 cells along an axis, the range 96 to 100 is the last one; an end beyond the grid
    // counts as last too.
    for (int a = 0; a < 3; ++a)
        lastCell[a] = hi[a] >= AxisScaling(workpiece, a).m_count;
    ForEachFacePiece(stock, cell, true, lastCell,
                     [&triangles](const FacePiece& piece)
                     {
                         const qvvPoint3f* p = piece.m_corners;
                         // Splitting along corners 0 and 2 keeps the corner order in both
                         // triangles, so they stay counter-clockwise from outside.
                         triangles.push_back(CornerTriangle{{p[0], p[1], p[2]}});
                         triangles.push_back(CornerTriangle{{p[0], p[2], p[3]}});
                     });
}

// Draws the gathered segments unlit, in white when the debug setting asks for it and otherwise in
// the schemes' second colour. Only the latter needs m_workpiece, and throws when it is null. On
// return lighting is on and polygon offset is off, whatever they were before.
void qvvExtFieldRenderManager::DrawEdgeSegments() const
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvColor colour(1.0f, 1.0f, 1.0f);
    if (!qvvEngineDebug::GetInstance()->UseEdgesDbgColor)
    {
        if (m_workpiece == nullptr)
            misc::ThrowNullPointerAccess();
        misc::qvAutoPointer<qvvEngineColorSchemes> holder;
        colour = SchemesOf(*m_workpiece, holder).GetSecondColor();
    }
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    // Covers the stencil operation changed below, but not the lighting switch, which is therefore
    // turned back on by hand.
    qvvAttribGuard stencil(GL_STENCIL_BUFFER_BIT);
    gl.Disable(GL_LIGHTING);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    {
        // The inner scope ends the line batch before lighting is enabled, as glEnable is not
        // allowed between glBegin and glEnd.
        qvvBeginEndGuard lines(GL_LINES);
        SendEdgeLines(m_edgeSegments);
    }
    gl.Enable(GL_LIGHTING);
}

} // namespace Verifier
