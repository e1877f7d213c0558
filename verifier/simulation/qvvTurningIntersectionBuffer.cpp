/*
 * Collects turning cuts in a flat rotational field and carries them over to three views of the 3d
 * workpiece in one go. AddPolygon subtracts a profile and its mirror image from the field's two
 * nail families and marks the buffer dirty if material was removed. Flush heals the two families,
 * subtracts the removed region from each view and clears the mark, so cuts reach the views only
 * then. Afterwards the field is normally made new for the next cuts; in the debug mode for drawing
 * it is kept for Draw.
 */
#include "verifier/simulation/qvvTurningIntersectionBuffer.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "platform/qvGL.h"
#include "verifier/collision/kblProfilePolygon.h"
#include "verifier/simulation/qvvConvertRotationalTo3d.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvRotationalDebugView.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace Verifier
{
namespace
{

// The polygon's box is widened by this before it is floored to lines, so that
// a line exactly on a vertex is cut.
constexpr double kLineRangeEnlargement = 1e-5;

const char* const kDebugSource = "qvvTurningIntersectionBuffer";
constexpr int kOrthoTimeLine = 72;
constexpr int kParallelTimeLine = 93;

const qvvColor kAxialFieldColour(uint8_t(255), uint8_t(128), uint8_t(0), uint8_t(127));
const qvvColor kRadialFieldColour(uint8_t(0), uint8_t(160), uint8_t(255), uint8_t(127));
const qvvColor kNormalColour(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(127));
constexpr float kExtentLineWidth = 3.0f;

// The cut of a polygon into one 1d field. indexAxis 0: the field's lines lie
// at axial positions (nails along the radius); 1: at radial positions (nails
// along the axis).
bool CutField(qvvDexelField1d& field, int indexAxis, Korbel::ProfilePolygon& polygon,
              const qvvCutMarker& marker, std::vector<Korbel::LineCrossing>& crossings)
{
    const Korbel::AABoundingBox<double, 2>& box = polygon.GetBox();
    const double lo = box.GetMin()[indexAxis];
    const double hi = box.GetMax()[indexAxis];
    // An empty polygon has an inverted box.
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
        return false;
    const qvVeskanVerifier::FieldCoordinateScaling& scaling = field.GetScaling();
    const double step = scaling.m_step;
    const double origin = scaling.m_origin;
    const double last = static_cast<double>(field.GetCount()) - 1.0;
    const double first = std::max(std::floor((lo - kLineRangeEnlargement - origin) / step), -1.0);
    const double end = std::min(std::floor((hi + kLineRangeEnlargement - origin) / step), last);
    // True when the polygon lies between two lines or beside the field. Written as a negation so
    // that NaN ends here too.
    if (!(first < end))
        return false;
    const int32_t i0 = static_cast<int32_t>(first);
    const int32_t i1 = static_cast<int32_t>(end);

    const qvvCuttingResultContext noReport;
    const qvvExtFieldRenderUpdateProxy noRenderUpdate;
    bool changed = false;
    for (int32_t m = i0 + 1; m <= i1; ++m)
    {
        // Computed from the index and not summed up, so rounding does not grow along the field.
        const float u = static_cast<float>(m) * scaling.m_step + scaling.m_origin;
        if (indexAxis == 0)
            polygon.VerticalLineCrossings(u, 0.0, crossings);
        else
            polygon.HorizontalLineCrossings(0.0, u, crossings);
        if (crossings.size() < 2)
            continue;
        qvvSurfaceElementList& nail = *field.GetNail(m);
        // Crossings are taken in pairs of entry and exit. Four of them cut two intervals and leave
        // the material between; an unpaired last one is ignored.
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        {
            const Korbel::LineCrossing& entry = crossings[k];
            const Korbel::LineCrossing& exit = crossings[k + 1];
            // Normals in (index axis, nail axis) order, turned round.
            qvvVertexData lower;
            qvvVertexData upper;
            // The nail runs along the axis that does not index the lines. A normal's z is its part
            // along the nail and x its part across; y stays 0 because the field is flat.
            const int nailAxis = 1 - indexAxis;
            lower.m_normalX = -static_cast<float>(entry.m_normal[indexAxis]);
            lower.m_normalY = 0.0f;
            lower.m_normalZ = -static_cast<float>(entry.m_normal[nailAxis]);
            upper.m_normalX = -static_cast<float>(exit.m_normal[indexAxis]);
            upper.m_normalY = 0.0f;
            upper.m_normalZ = -static_cast<float>(exit.m_normal[nailAxis]);
            // The boundary left below faces up, the one above faces down.
            if (lower.m_normalZ < 0.0f)
            {
                // Both parts are turned together, which keeps the slope of the surface; turning z
                // alone would mirror it.
                lower.m_normalX = -lower.m_normalX;
                lower.m_normalZ = -lower.m_normalZ;
            }
            if (upper.m_normalZ > 0.0f)
            {
                upper.m_normalX = -upper.m_normalX;
                upper.m_normalZ = -upper.m_normalZ;
            }
            for (qvvVertexData* data : {&lower, &upper})
            {
                data->m_value = marker.m_value;
                data->m_marker = kUnsetMarker;
                data->m_flag = marker.m_flag1;
            }
            // Nails hold values relative to the field's offset: a crossing at 12 with offset 10 is
            // cut at 2. Draw adds the offset again.
            const float from = static_cast<float>(entry.m_t) - field.GetOffset();
            const float to = static_cast<float>(exit.m_t) - field.GetOffset();
            if (nail.SubtractInterval(from, to, lower, upper, noReport, noRenderUpdate, 0.0f))
                changed = true;
        }
    }
    return changed;
}

void LogElapsed(int line, const char* what, misc::qvPerformanceTimer& timer)
{
    // Tested first, so no text is built while the log is off.
    if (!qvvIsDebugLogOn())
        return;
    std::ostringstream text;
    text << what << timer.GetElapsedSeconds() << " s";
    qvvDebugLog(kDebugSource, line, text.str());
}

} // namespace

bool SubtractPolygonFromRotationalField(qvvDexelField2d& field,
                                        const Korbel::ProfilePolygon& polygon,
                                        const qvvCutMarker& marker)
{
    // The crossing queries cache and the mirror works in place: a private
    // copy keeps the caller's polygon as it was.
    Korbel::ProfilePolygon work(polygon);
    // Shared by the four cuts below, so its memory can be reused from line to line.
    std::vector<Korbel::LineCrossing> crossings;
    bool changed = CutField(field.GetFieldX(), 0, work, marker, crossings);
    // The call stands left of || so that it runs even if something has changed already; the other
    // way round, short-circuiting would skip the cut.
    changed = CutField(field.GetFieldY(), 1, work, marker, crossings) || changed;
    // A turned profile meets the workpiece on both sides of the axis, so its mirror image is cut
    // as well. This comes after both plain cuts because the copy is not mirrored back.
    work.Mirror();
    changed = CutField(field.GetFieldX(), 0, work, marker, crossings) || changed;
    changed = CutField(field.GetFieldY(), 1, work, marker, crossings) || changed;
    return changed;
}

// The field is laid out once, from the two views' grids, and ResetBufferField keeps that layout.
// Nothing has been cut yet, so the buffer starts clean.
qvvTurningIntersectionBuffer::qvvTurningIntersectionBuffer(
    qvvListSurfaceNailSetAdapter& firstRadialView, qvvListSurfaceNailSetAdapter& axialView,
    qvvListSurfaceNailSetAdapter& secondRadialView)
    : m_firstRadialView(firstRadialView), m_axialView(axialView),
      m_secondRadialView(secondRadialView), m_dirty(false)
{
    // The axial axis is the first radial view's first grid axis; the axial
    // view's grid spans the radii.
    m_bufferField = qvvConvert3dToRotational::BuildRotationalField(
        qvvListSurfaceView(firstRadialView.GetListSurface()),
        qvvListSurfaceView(axialView.GetListSurface()));
}

qvvTurningIntersectionBuffer::~qvvTurningIntersectionBuffer() = default;

qvvDexelField2d& qvvTurningIntersectionBuffer::BufferField()
{
    // Turns a missing field into an exception before it is dereferenced.
    if (m_bufferField.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_bufferField;
}

bool qvvTurningIntersectionBuffer::AddPolygon(const Korbel::ProfilePolygon& polygon,
                                              const qvvCutMarker& marker)
{
    const bool changed = SubtractPolygonFromRotationalField(BufferField(), polygon, marker);
    // The mark only accumulates: a polygon that cuts nothing must not hide an earlier one that
    // still waits for Flush.
    m_dirty = m_dirty || changed;
    return changed;
}

bool qvvTurningIntersectionBuffer::Flush()
{
    // Comes before the dirty test, so a missing field is reported even when there is nothing to
    // carry over.
    if (m_bufferField.IsNull())
        throw misc::qvException(0, "BufferField is Null in qvvTurningIntersectionBuffer::Flush!",
                                nullptr);
    // Without a cut the views are already up to date, and the costly passes are spared.
    if (!m_dirty)
        return false;
    qvvDexelField2d& field = *m_bufferField;
    // Heals the two nail families into one region before edges are read.
    qvvChunkOperations::MarkChunksInRotationalField(field);

    misc::qvPerformanceTimer timer;
    timer.Start();
    // The buffer's nails hold what is left, so its inverse, the part the polygons took away, is
    // what the view has to lose.
    bool changed = qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_YorZNails(
        field, m_firstRadialView);
    {
        // The second radial view has the axial axis second: exchanged, it
        // comes first as in the first radial view.
        qvvListSurfaceNailSetAdapterExchanged exchanged(m_secondRadialView);
        // Again left of ||, so this view is cut whatever the first one returned.
        changed = qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_YorZNails(
                      field, exchanged) ||
                  changed;
    }
    LogElapsed(kOrthoTimeLine, "ortho nails needed: ", timer);

    timer.Start();
    {
        // The axial view is exchanged as well, and its nails, which run along the turning axis,
        // need the XNails form of the subtraction.
        qvvListSurfaceNailSetAdapterExchanged exchanged(m_axialView);
        changed =
            qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_XNails(field, exchanged) ||
            changed;
    }
    LogElapsed(kParallelTimeLine, "parallel nails needed: ", timer);

    // Cleared only after all three views are done. If one of them throws, the mark and the cuts
    // remain, and the next Flush carries them over again.
    m_dirty = false;
    // For drawing the buffer keeps its cuts, so later polygons add to the earlier ones.
    if (!qvvEngineDebug::GetInstance()->DrawTurningBuffer)
        ResetBufferField();
    return changed;
}

void qvvTurningIntersectionBuffer::ResetBufferField()
{
    // Each family is replaced by a new one with the same scaling, offset and range, which drops
    // the cuts but keeps the grid. The field is not checked for null here; Flush has done so
    // before.
    for (qvvDexelField1d* family : {&m_bufferField->GetFieldX(), &m_bufferField->GetFieldY()})
        *family = qvvDexelField1d(family->GetScaling(), family->GetOffset(),
                                  family->GetRangeMinimum(), family->GetRangeMaximum());
}

void qvvTurningIntersectionBuffer::Draw()
{
    const qvvDexelField2d& field = BufferField();
    qvvRotationalDebugView::DrawDexelFamilyLines(field.GetFieldX(), kAxialFieldColour,
                                                 kNormalColour);
    // The second family is indexed by radius, so it is drawn transposed to share the axial-radial
    // plane of the first.
    qvvRotationalDebugView::DrawDexelFamilyLinesTransposed(field.GetFieldY(), kRadialFieldColour,
                                                           kNormalColour);

    const platform::gl::GLApi& gl = platform::gl::Api();
    // Limits the changes of lighting, line width and colour below to this function.
    qvvAttribGuard attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    gl.Disable(GL_LIGHTING);
    gl.LineWidth(kExtentLineWidth);
    gl.Color4f(0.0f, 1.0f, 0.0f, 1.0f);
    const qvvDexelField1d& axial = field.GetFieldX();
    const float u0 = axial.GetScaling().m_origin;
    // Position of the last line, hence count - 1: ten lines with step 0.5 from 0 end at 4.5.
    const float u1 = u0 + static_cast<float>(axial.GetCount() - 1) * axial.GetScaling().m_step;
    // The range is relative to the offset like the nail values, so the offset is added to get the
    // true radius.
    const float v0 = axial.GetRangeMinimum() + axial.GetOffset();
    const float v1 = axial.GetRangeMaximum() + axial.GetOffset();
    // Declared after the attribute guard and so destroyed before it: OpenGL does not allow
    // attributes to be popped inside a begin/end pair. The line width is set above for the same
    // reason.
    qvvBeginEndGuard loop(GL_LINE_LOOP);
    gl.Vertex3f(u0, v0, 0.0f);
    gl.Vertex3f(u1, v0, 0.0f);
    gl.Vertex3f(u1, v1, 0.0f);
    gl.Vertex3f(u0, v1, 0.0f);
}

} // namespace Verifier
