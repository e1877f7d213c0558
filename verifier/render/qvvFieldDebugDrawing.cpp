/*
 * Draws the raw contents of a dexel model with immediate-mode GL calls: nail intervals, their end
 * points and normals, cross sections, grid cells, defect nodes and nail group boxes. The three
 * nail drawings share one path: TraverseViews packs the block's cell ranges, SetupOf assigns axes,
 * colour and switch to a view, and TraverseView clips, sets the GL state and hands interval pairs
 * to the caller's functor, which emits vertices. Cross sections pair two views in DrawSectionPair
 * instead, and the defect search compares the three views node by node. Vertices of a view are
 * given in its own axes, so the matching rotation has to be applied before they are emitted. The
 * clip tests read the shared debug display box, which SetDebugClipBoxAroundPoint can fill from a
 * point.
 */
#include "verifier/render/qvvFieldDebugDrawing.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvColor.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace Verifier
{
namespace
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// Interval ends within this of the block's height range still count.
constexpr float kHeightSlack = 1e-6f;
// The selection box reaches a tenth of a step past its outer cells.
constexpr float kSelectionMargin = 0.1f;
constexpr float kSegmentWidth = 2.0f;
constexpr float kPointSize = 4.0f;
constexpr float kDefectPointSize = 10.0f;
// Serves as all four colour components, so the cubes are half transparent as well as half bright
// wherever blending is on.
constexpr float kCubeGrey = 0.5f;
constexpr float kSectionLineWidth = 1.0f;
// Contour corners: any two crossing directions that are not parallel meet.
constexpr float kSectionCornerCosine = 1.0f;

const char* const kNailMissing = "Could not get dexel from dexelfield! Coordinates out of range!";

// Coordinate of a grid node. With step 0.5 and origin 10, index 4 lies at 12. Index and count are
// not checked, so callers may ask for the node one past a range to get its upper border.
float At(const Scaling& scaling, int index)
{
    return static_cast<float>(index) * scaling.m_step + scaling.m_origin;
}

// The values double as indices into the begin/end arrays of Ranges, the scaling arrays and the
// corners of the display box, so they must stay 0, 1, 2 in x, y, z order.
enum Axis
{
    AXIS_X = 0,
    AXIS_Y = 1,
    AXIS_Z = 2
};

// Tests a coordinate against the clip range of a model axis chosen at run time, so that the
// traversal can be written once for views whose grid axes differ.
bool InClip(Axis axis, float v)
{
    switch (axis)
    {
    case AXIS_X:
        return InDebugClipRangeX(v);
    case AXIS_Y:
        return InDebugClipRangeY(v);
    default:
        return InDebugClipRangeZ(v);
    }
}

// What a view draws with: its grid axes, its nail axis and its block ranges
// in the order of its own axes.
struct ViewSetup
{
    // The axes are model axes in the cyclic order of the view: first and second span its grid,
    // nail is the direction along which its heights are measured. Ranges and scalings are looked
    // up through them.
    qvvExtFieldWorkpiece::ViewIndex view;
    Axis first;
    Axis second;
    Axis nail;
    qvvColor colour;
    bool enabled;
};

// The default case covers VIEW_XYZ, the view that is drawn without rotation. The axis order must
// match the view's own grid order, because nails are fetched as (first, second) indices later on.
ViewSetup SetupOf(qvvExtFieldWorkpiece::ViewIndex view, const qvvEngineDebug& settings)
{
    switch (view)
    {
    case qvvExtFieldWorkpiece::VIEW_YZX:
        return {view, AXIS_Y, AXIS_Z, AXIS_X, qvvColor(1.0f, 0.0f, 0.0f), settings.ShowXNails};
    case qvvExtFieldWorkpiece::VIEW_ZXY:
        return {view, AXIS_Z, AXIS_X, AXIS_Y, qvvColor(0.0f, 1.0f, 0.0f), settings.ShowYNails};
    default:
        return {view, AXIS_X, AXIS_Y, AXIS_Z, qvvColor(0.0f, 0.0f, 1.0f), settings.ShowZNails};
    }
}

// Turns the current matrix so that a view's (first, second, height) vertices land in model space;
// XYZ already has that order and stays as it is. Callers hold a matrix guard around it to keep the
// turn local.
void ApplyViewRotation(qvvExtFieldWorkpiece::ViewIndex view)
{
    if (view == qvvExtFieldWorkpiece::VIEW_YZX)
        RotateViewToX();
    else if (view == qvvExtFieldWorkpiece::VIEW_ZXY)
        RotateViewToY();
}

qvvColor Dimmed(const qvvColor& colour)
{
    // Integer division halves the channels, so 255 becomes 127, while alpha is kept. The casts are
    // needed because the division yields int and the byte form of the colour is wanted.
    return qvvColor(static_cast<uint8_t>(colour.GetRedByte() / 2),
                    static_cast<uint8_t>(colour.GetGreenByte() / 2),
                    static_cast<uint8_t>(colour.GetBlueByte() / 2), colour.GetAlphaByte());
}

void SetColour(const qvvColor& colour)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                                colour.GetAlpha());
}

struct Ranges
{
    // Half-open cell ranges of the block, indexed by Axis: begin belongs to the block and end does
    // not.
    int begin[3];
    int end[3];
};

// Calls draw(nail, u, v, lo, hi, colour) for every nail of the view that the
// block and the clip box let through; draw emits the vertices.
template <class TDraw>
void TraverseView(qvvExtFieldWorkpiece& workpiece, const ViewSetup& setup, const Ranges& ranges,
                  const qvvWorkpiece::FieldScalings& scalings, const qvvEngineDebug& settings,
                  GLbitfield attributes, GLenum primitive, TDraw draw)
{
    if (!setup.enabled)
        return;
    const Scaling* axes[3] = {&scalings.m_x, &scalings.m_y, &scalings.m_z};
    const qvvListSurface& surface = workpiece.GetView(setup.view);
    const Scaling& first = surface.GetXScaling();
    const Scaling& second = surface.GetYScaling();
    const float offset = surface.GetOrigin()[2];

    // Height limits along the nail. The upper one is the node at the exclusive end, so
    // neighbouring blocks meet without a gap: cells [0, 8) with step 1 and origin 0 give 0 to 8.
    float lo = At(*axes[setup.nail], ranges.begin[setup.nail]);
    float hi = At(*axes[setup.nail], ranges.end[setup.nail]);
    if (settings.ClipDisplay)
    {
        // Heights are cut to the box here because the InClip tests below only cover the two grid
        // axes. If the box misses the block, lo ends up above hi and the functors have to reject
        // the interval.
        const qvvDebugDisplayBox box = GetDebugDisplayBox(settings);
        lo = std::max(lo, box.m_min[setup.nail]);
        hi = std::min(hi, box.m_max[setup.nail]);
    }
    // A negative skip step would never advance.
    const int step = std::max(0, settings.DumpNailSkipStep) + 1;
    // Grid indices are clamped to the view, so a block that reaches past the border asks for no
    // nail outside it. With a skip step of 2, counting starts at i0: a block beginning at 8 draws
    // 8, 11, 14.
    const int i0 = std::max(ranges.begin[setup.first], 0);
    const int i1 = std::min(ranges.end[setup.first], first.m_count);
    const int j0 = std::max(ranges.begin[setup.second], 0);
    const int j1 = std::min(ranges.end[setup.second], second.m_count);

    // The guards are destroyed in reverse order: the primitive batch closes first, then attributes
    // and matrix come back. That also holds when a missing nail or a zero normal throws from
    // inside the loops.
    qvvMatrixGuard matrix;
    ApplyViewRotation(setup.view);
    qvvAttribGuard attribs(attributes);
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Disable(GL_LIGHTING);
    // GL accepts no size or width change between begin and end, so this has to precede the batch.
    // Colour is allowed there, which lets the functors set it per nail.
    if (primitive == GL_POINTS)
        gl.PointSize(kPointSize);
    else
        gl.LineWidth(kSegmentWidth);
    qvvBeginEndGuard batch(primitive);
    for (int i = i0; i < i1; i += step)
    {
        const float u = At(first, i);
        if (!InClip(setup.first, u))
            continue;
        for (int j = j0; j < j1; j += step)
        {
            const float v = At(second, j);
            if (!InClip(setup.second, v))
                continue;
            // The indices were clamped to the view's counts above, so a null nail here means that
            // the view does not match its scaling; the drawing is abandoned with an exception.
            const qvvSurfaceElementList* nail = surface.GetNail(i, j);
            if (nail == nullptr)
                throw misc::qvException(0, kNailMissing, nullptr);
            const qvvColor colour =
                surface.IsSharedNail(nail) ? Dimmed(setup.colour) : setup.colour;
            // Elements come in pairs of entry and exit. Writing the test as e + 1 < size keeps an
            // empty nail from wrapping the unsigned size, and leaves out an unpaired last element:
            // five elements yield the pairs 0-1 and 2-3.
            for (size_t e = 0; e + 1 < nail->size(); e += 2)
                draw((*nail)[e], (*nail)[e + 1], offset, u, v, lo, hi, colour);
        }
    }
}

template <class TDraw>
void TraverseViews(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1,
                   GLbitfield attributes, GLenum primitive, TDraw draw)
{
    // Settings are fetched once and the pointer is held for the whole call, so every view is drawn
    // from the same settings object. The scalings are a local copy whose addresses TraverseView
    // uses only while it runs.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const qvvWorkpiece::FieldScalings scalings = workpiece.GetFieldScalings();
    const Ranges ranges = {{x0, y0, z0}, {x1, y1, z1}};
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
        TraverseView(workpiece,
                     SetupOf(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view), *settings), ranges,
                     scalings, *settings, attributes, primitive, draw);
}

// Unit normal of an element; a zero normal has no direction.
void UnitNormal(const qvvSurfaceElement& element, float& x, float& y, float& z)
{
    // Stored normals need not have unit length. The exact comparison with zero guards the
    // divisions below; very short normals whose squares do not vanish are still scaled up.
    x = element.m_data.m_normalX;
    y = element.m_data.m_normalY;
    z = element.m_data.m_normalZ;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    x /= length;
    y /= length;
    z /= length;
}

// Whether the nail holds material at the coordinate: an odd number of its
// boundaries lie below it.
bool InMaterial(const qvvSurfaceElementList* nail, float offset, float coordinate)
{
    // A missing nail counts as empty space.
    if (nail == nullptr)
        return false;
    // The binary search needs boundaries sorted by height. It counts those strictly below the
    // coordinate: with boundaries at 2 and 5, coordinate 3 has one below and is inside, 6 has two
    // and is outside. On the borders, 2 counts as outside and 5 as inside.
    const auto below = std::lower_bound(nail->begin(), nail->end(), coordinate,
                                        [offset](const qvvSurfaceElement& element, float c)
                                        { return element.m_height + offset < c; });
    return (below - nail->begin()) % 2 == 1;
}

typedef qvvDexelFieldEdgeExtractor2d<qvvListSurfaceLine, qvvListSurfaceLine> SectionExtractor;

// A view pair cut by slice planes: the rows of one view are the plane's
// field X, the columns of the other its field Y. The plane's x runs along
// `first`, its y along `second`; the drawing is made in the frame of the
// rows' view.
struct SectionPair
{
    // Both views must have the slice axis as a grid axis, since the same slice index selects the
    // row in one view and the column in the other.
    qvvExtFieldWorkpiece::ViewIndex rows;
    qvvExtFieldWorkpiece::ViewIndex columns;
    Axis slice;
    Axis first;
    Axis second;
    qvvColor colour;
    bool enabled;
};

// Cells start one before the grid so that the lines at index 0 get their
// outer side.
int FirstSectionCell(int begin)
{
    // A range starting at 0 yields -1, one starting at 8 yields 8. Blocks [0, 8) and [8, 16)
    // therefore visit cells -1 to 7 and 8 to 15, and no cell is drawn twice.
    const int first = std::max(begin, 0);
    return first == 0 ? -1 : first;
}

// Emits one contour edge into an open GL_LINES batch. The slice coordinate goes into the second
// component because the slice axis is the second grid axis of the rows' view, while its height is
// the plane's y.
void EmitSectionEdge(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q, float slice,
                     const SectionExtractor& extractor)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    cadcam::qvTPoint2d<float> corner;
    bool meet = false;
    bool inside = false;
    // Intersects the lines given by the two boundary points to rebuild a corner that lies between
    // the nails, limited by the extractor's cosine value and cell diagonal.
    IntersectLines2d(p, q, corner, meet, inside, extractor.GetValue(), extractor.GetCellDiagonal());
    gl.Vertex3f(p.m_x, slice, p.m_y);
    if (meet)
    {
        // GL_LINES takes vertices in pairs, so the corner is given twice: p to corner, then corner
        // to q. Without a corner the edge is the straight line from p to q.
        gl.Vertex3f(corner.x, slice, corner.y);
        gl.Vertex3f(corner.x, slice, corner.y);
    }
    gl.Vertex3f(q.m_x, slice, q.m_y);
}

void DrawSectionPair(qvvExtFieldWorkpiece& workpiece, const SectionPair& pair, const Ranges& ranges,
                     const qvvWorkpiece::FieldScalings& scalings)
{
    if (!pair.enabled)
        return;
    const Scaling* axes[3] = {&scalings.m_x, &scalings.m_y, &scalings.m_z};
    const qvvListSurfaceView rowView(workpiece.GetView(pair.rows));
    const qvvListSurfaceView columnView(workpiece.GetView(pair.columns));
    const Scaling& sliceAxis = *axes[pair.slice];
    // Slices are nodes of the slice axis, clamped to its grid, because the index is used directly
    // as a row and column number below.
    const int s0 = std::max(ranges.begin[pair.slice], 0);
    const int s1 = std::min(ranges.end[pair.slice], sliceAxis.m_count);

    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvMatrixGuard matrix;
    ApplyViewRotation(pair.rows);
    qvvAttribGuard attribs(GL_LINE_BIT | GL_LIGHTING_BIT);
    gl.Disable(GL_LIGHTING);
    gl.LineWidth(kSectionLineWidth);
    SetColour(pair.colour);
    // Kept outside the loops so that its storage can be reused from cell to cell.
    SectionExtractor::PointDeque points;
    for (int s = s0; s < s1; ++s)
    {
        const float slice = At(sliceAxis, s);
        if (!InClip(pair.slice, slice))
            continue;
        // Both lines lie in the same plane. For the pair XYZ and YZX, row s of XYZ runs along x
        // with heights in z, and column s of YZX runs along z with heights in x, both at y index
        // s.
        qvvListSurfaceLine row(rowView, qvvListSurfaceLine::ROW, s);
        qvvListSurfaceLine column(columnView, qvvListSurfaceLine::COLUMN, s);
        const SectionExtractor extractor(&row, &column, nullptr, kSectionCornerCosine);
        const int a1 = std::min(ranges.end[pair.first], row.GetCount());
        const int b1 = std::min(ranges.end[pair.second], column.GetCount());
        // One batch per slice; it is opened after the clip test, so skipped slices emit nothing.
        qvvBeginEndGuard lines(GL_LINES);
        for (int a = FirstSectionCell(ranges.begin[pair.first]); a < a1; ++a)
            for (int b = FirstSectionCell(ranges.begin[pair.second]); b < b1; ++b)
            {
                // Adds the contour points of cell (a, b) to the deque. The loop below takes them
                // out as edges until none is left, before the next cell is extracted.
                extractor.ExtractCellEdges(row, column, a, b, points);
                qvvCellBoundaryPoint p;
                qvvCellBoundaryPoint q;
                while (SectionExtractor::PopEdge(points, p, q))
                    EmitSectionEdge(p, q, slice, extractor);
            }
    }
}

} // namespace

void DrawNailSegments(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                      int z1)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    TraverseViews(workpiece, x0, x1, y0, y1, z0, z1, GL_LINE_BIT | GL_LIGHTING_BIT, GL_LINES,
                  [&gl](const qvvSurfaceElement& entry, const qvvSurfaceElement& exit, float offset,
                        float u, float v, float lo, float hi, const qvvColor& colour)
                  {
                      // Cuts the interval to the height limits. With limits 4 to 8, the interval 2
                      // to 9 is drawn from 4 to 8, while 2 to 3 gives from = 4 and to = 3 and is
                      // dropped.
                      const float from = std::max(entry.m_height + offset, lo);
                      const float to = std::min(exit.m_height + offset, hi);
                      if (to + kHeightSlack < from)
                          return;
                      SetColour(colour);
                      gl.Vertex3f(u, v, from);
                      gl.Vertex3f(u, v, to);
                  });
}

void DrawNailPoints(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    TraverseViews(workpiece, x0, x1, y0, y1, z0, z1, GL_POINT_BIT | GL_LIGHTING_BIT, GL_POINTS,
                  [&gl](const qvvSurfaceElement& entry, const qvvSurfaceElement& exit, float offset,
                        float u, float v, float lo, float hi, const qvvColor& colour)
                  {
                      SetColour(colour);
                      // The ends are tested separately, not cut: with limits 4 to 8 the interval 2
                      // to 6 shows only its point at 6. An end exactly on a border between blocks
                      // passes in both.
                      for (const float h : {entry.m_height + offset, exit.m_height + offset})
                          if (lo - kHeightSlack <= h && h <= hi + kHeightSlack)
                              gl.Vertex3f(u, v, h);
                  });
}

void DrawNailNormals(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                     int z1)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // The smallest step is taken over all views, including switched-off ones, so the normals keep
    // their length when views are toggled. The flag lets the first step replace the initial zero.
    float smallestStep = 0.0f;
    bool any = false;
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
    {
        const qvvListSurface& surface =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        for (const float step : {surface.GetXScaling().m_step, surface.GetYScaling().m_step})
        {
            smallestStep = any ? std::min(smallestStep, step) : step;
            any = true;
        }
    }
    const float length = smallestStep * static_cast<float>(settings->NormalizedNormalsCoefficient);
    TraverseViews(
        workpiece, x0, x1, y0, y1, z0, z1, GL_LINE_BIT | GL_LIGHTING_BIT, GL_LINES,
        [&gl, length](const qvvSurfaceElement& entry, const qvvSurfaceElement& exit, float offset,
                      float u, float v, float lo, float hi, const qvvColor& colour)
        {
            float n[2][3];
            // Both normals are normalised before the height test, so a zero normal throws even if
            // its end would not be drawn.
            UnitNormal(entry, n[0][0], n[0][1], n[0][2]);
            UnitNormal(exit, n[1][0], n[1][1], n[1][2]);
            SetColour(colour);
            const float heights[2] = {entry.m_height + offset, exit.m_height + offset};
            for (int end = 0; end < 2; ++end)
            {
                const float h = heights[end];
                if (!(lo - kHeightSlack <= h && h <= hi + kHeightSlack))
                    continue;
                gl.Vertex3f(u, v, h);
                // The normal's components are added along the view's own axes (first, second,
                // height); the view rotation then turns line and nail together.
                gl.Vertex3f(u + n[end][0] * length, v + n[end][1] * length, h + n[end][2] * length);
            }
        });
}

void DrawCrossSections(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0,
                       int z1)
{
    // Only a dexel block has view pairs.
    if (!workpiece.HasThreeViews())
        return;
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const qvvWorkpiece::FieldScalings scalings = workpiece.GetFieldScalings();
    const Ranges ranges = {{x0, y0, z0}, {x1, y1, z1}};
    // Each row keeps the cyclic order of its rows' view: first, slice and second are that view's
    // grid axes and height. A pair needs the switches of both its views, because its contour is
    // built from both sets of nails.
    const SectionPair pairs[3] = {
        {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX, AXIS_Y, AXIS_X, AXIS_Z,
         qvvColor(1.0f, 1.0f, 0.0f), settings->ShowXNails && settings->ShowZNails},
        {qvvExtFieldWorkpiece::VIEW_YZX, qvvExtFieldWorkpiece::VIEW_ZXY, AXIS_Z, AXIS_Y, AXIS_X,
         qvvColor(0.0f, 1.0f, 1.0f), settings->ShowYNails && settings->ShowXNails},
        {qvvExtFieldWorkpiece::VIEW_ZXY, qvvExtFieldWorkpiece::VIEW_XYZ, AXIS_X, AXIS_Z, AXIS_Y,
         qvvColor(1.0f, 0.0f, 1.0f), settings->ShowZNails && settings->ShowYNails},
    };
    for (const SectionPair& pair : pairs)
        DrawSectionPair(workpiece, pair, ranges, scalings);
}

void DrawCellCubes(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1)
{
    const qvvWorkpiece::FieldScalings s = workpiece.GetFieldScalings();
    platform::gl::Api().Color4f(kCubeGrey, kCubeGrey, kCubeGrey, kCubeGrey);
    for (int a = x0; a < x1; ++a)
    {
        // Cell a spans the nodes a and a + 1, and both must pass, so a cell cut by the clip box is
        // left out. Testing the outer axes first skips whole slabs.
        if (!InDebugClipRangeX(At(s.m_x, a)) || !InDebugClipRangeX(At(s.m_x, a + 1)))
            continue;
        for (int c = y0; c < y1; ++c)
        {
            if (!InDebugClipRangeY(At(s.m_y, c)) || !InDebugClipRangeY(At(s.m_y, c + 1)))
                continue;
            for (int i = z0; i < z1; ++i)
                if (InDebugClipRangeZ(At(s.m_z, i)) && InDebugClipRangeZ(At(s.m_z, i + 1)))
                    DrawGridCellBox(a, c, i, s.m_x, s.m_y, s.m_z);
        }
    }
}

int DrawDefects(qvvExtFieldWorkpiece& workpiece, int x0, int x1, int y0, int y1, int z0, int z1)
{
    if (!workpiece.HasThreeViews())
        return 0;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const qvvWorkpiece::FieldScalings s = workpiece.GetFieldScalings();
    const qvvListSurface& xyz = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const qvvListSurface& yzx = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    const qvvListSurface& zxy = workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY);
    SetColour(qvvColor(uint8_t(255), uint8_t(255), uint8_t(0)));
    int count = 0;
    {
        qvvAttribGuard attribs(GL_POINT_BIT | GL_LIGHTING_BIT);
        gl.Disable(GL_LIGHTING);
        gl.PointSize(kDefectPointSize);
        qvvBeginEndGuard points(GL_POINTS);
        for (int a = x0; a < x1; ++a)
        {
            const float x = At(s.m_x, a);
            if (!InDebugClipRangeX(x))
                continue;
            for (int c = y0; c < y1; ++c)
            {
                const float y = At(s.m_y, c);
                if (!InDebugClipRangeY(y))
                    continue;
                for (int i = z0; i < z1; ++i)
                {
                    const float z = At(s.m_z, i);
                    if (!InDebugClipRangeZ(z))
                        continue;
                    // The same node has different indices in each view, in the order of that
                    // view's grid: (x, y) for XYZ, (z, x) for ZXY and (y, z) for YZX. The
                    // remaining coordinate is the height along the nail.
                    const bool inZ = InMaterial(xyz.GetNail(a, c), xyz.GetOrigin()[2], z);
                    const bool inY = InMaterial(zxy.GetNail(i, a), zxy.GetOrigin()[2], y);
                    const bool inX = InMaterial(yzx.GetNail(c, i), yzx.GetOrigin()[2], x);
                    // Skips nodes on which the three views agree, whether solid or empty. Inside
                    // along z and y but outside along x, for example, is a defect.
                    if (inZ == inY && inY == inX)
                        continue;
                    gl.Vertex3f(x, y, z);
                    ++count;
                }
            }
        }
    }
    // Logged after the inner scope has closed the point batch and restored the attributes.
    if (count > 0)
        QVV_DEBUG_LOG("Number of defects drawn: " + std::to_string(count));
    return count;
}

void DrawNailGroupBoxes(const qvvNailGroupField& groups)
{
    const qvvNailGroupLayout& layout = groups.GetLayout();
    const std::vector<qvvIntervalNailGroup>& list = groups.GetIntervalGroups();
    const float offset = groups.GetBaseHeight();
    // The interleaved rows' origin and step already place the thread's first
    // row.
    const auto& first = layout.m_x;
    const auto& second = layout.m_y;
    // Border of a group on one grid axis. With origin 0, step 0.5 and 8 nails per group, group 2
    // starts at 8 and ends at 12, where group 3 starts.
    const auto corner = [](float origin, float step, int32_t size, int32_t group)
    { return origin + step * static_cast<float>(size * group); };
    for (int32_t k = 0; k < first.m_groupCount; ++k)
        for (int32_t m = 0; m < second.m_groupCount; ++m)
        {
            // Groups are stored row by row, first axis fastest. An index beyond the list is
            // skipped, so a list shorter than the layout draws fewer boxes.
            const size_t index = static_cast<size_t>(k) +
                                 static_cast<size_t>(m) * static_cast<size_t>(first.m_groupCount);
            if (index >= list.size())
                continue;
            const qvvFloatIntervalNail& free = list[index].m_freeIntervals;
            // The box fills the gap between the end of one free interval and the start of the
            // next: free up to 2 and again from 5 gives a box from 2 to 5, plus the base height. A
            // group with fewer than two free intervals draws nothing.
            for (size_t e = 0; e + 1 < free.size(); ++e)
            {
                const float a[3] = {corner(first.m_origin, first.m_step, first.m_groupSize, k),
                                    corner(second.m_origin, second.m_step, second.m_groupSize, m),
                                    free[e].second + offset};
                const float b[3] = {
                    corner(first.m_origin, first.m_step, first.m_groupSize, k + 1),
                    corner(second.m_origin, second.m_step, second.m_groupSize, m + 1),
                    free[e + 1].first + offset};
                DrawWireBox(a, b);
            }
        }
}

void SetDebugClipBoxAroundPoint(const cadcam::qvTPoint3d<float>& point, int halfWidth,
                                qvvWorkpiece& workpiece)
{
    const qvvWorkpiece::FieldScalings s = workpiece.GetFieldScalings();
    const Scaling* axes[3] = {&s.m_x, &s.m_y, &s.m_z};
    const float coordinates[3] = {point.x, point.y, point.z};
    qvvDebugDisplayBox box;
    for (int axis = 0; axis < 3; ++axis)
    {
        const Scaling& a = *axes[axis];
        // Index of the cell that holds the point. floor rounds downwards below the origin too,
        // where a plain cast would move -0.3 to cell 0 instead of -1. The step must not be zero.
        const int n = static_cast<int>(std::floor((coordinates[axis] - a.m_origin) / a.m_step));
        // With origin 0, step 1, point 5.4 and halfWidth 2, n is 5 and the box runs from 3.9 to
        // 7.1, enclosing nodes 4 to 7. halfWidth 1 leaves just the point's own cell. The margin
        // keeps the outer nodes clear of the box border; the box is not clamped to the grid.
        box.m_min[axis] = At(a, n - halfWidth + 1) - kSelectionMargin * a.m_step;
        box.m_max[axis] = At(a, n + halfWidth) + kSelectionMargin * a.m_step;
    }
    SetSelectedDebugDisplayBox(box);
    const char* const names[6] = {"DisplayMinX=", "DisplayMinY=", "DisplayMinZ=",
                                  "DisplayMaxX=", "DisplayMaxY=", "DisplayMaxZ="};
    for (int k = 0; k < 6; ++k)
    {
        std::ostringstream line;
        // The first three names take the minimum, the others the maximum: k = 4 writes m_max[1].
        line << names[k] << (k < 3 ? box.m_min[k] : box.m_max[k - 3]);
        QVV_DEBUG_LOG(line.str());
    }
}

} // namespace Verifier
