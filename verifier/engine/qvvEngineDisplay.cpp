// Drawing, display settings, section planes, selection, comparison answers
// and chunks of the engine.
#include "foundation/geometry/qv3dArc.h"
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qv3dGeometryPolygonizer.h"
#include "foundation/geometry/qv3dLine.h"
#include "foundation/geometry/qv3dPolyLine.h"
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/engine/qvvLabelText.h"
#include "verifier/engine/qvvSimulationListColoring.h"
#include "verifier/engine/qvvSurfaceSelection.h"
#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvFieldDebugDrawing.h"
#include "verifier/render/qvvOpenGLOutput.h"
#include "verifier/render/qvvToolElementDrawing.h"
#include "verifier/simulation/qvvTurningIntersector.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

// The table is indexed directly by the mode, so its order has to follow the numeric values of the
// SM_ constants, and a new mode needs both an entry here and a wider bound in the return. Null is
// the answer for a value outside 0 to 6, and SetSectionMode relies on it to refuse such a mode.
const char* SelectionModeName(int32_t mode)
{
    static const char* const kNames[] = {"SM_NO_SELECTION",         "SM_POINTS_SELECTION",
                                         "SM_DISTANCES_SELECTION",  "SM_ZOOMBOX_SELECTION",
                                         "SM_CHUNK_KEEP_SELECTION", "SM_CHUNK_DEL_SELECTION",
                                         "SM_ZOOM_DYN_SELECTION"};
    return mode >= 0 && mode <= 6 ? kNames[mode] : nullptr;
}

// -1 removes all, an index in range its element, anything else nothing.
template <class TElement> void EraseMeasurement(std::vector<TElement>& elements, int index)
{
    // Erasing moves the later elements down by one, so an index held past the erased element goes
    // stale: after index 1 of four is erased, the former element 2 answers to index 1.
    if (index == -1)
        elements.clear();
    else if (index >= 0 && static_cast<size_t>(index) < elements.size())
        elements.erase(elements.begin() + index);
}

// The unset marker of a surface element's deviation.
constexpr float kUnsetDeviation = -2147483648.0f;
// The working extremes of the colour-scheme extents.
constexpr float kExtentMax = 3.0e38f;

// Uses the stream's default format of six significant digits, so 0.12345678 becomes 0.123457. That
// is enough for the log lines it serves, but not for values that have to be read back exactly.
std::string Text(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Byte of a colour channel: truncated toward zero, as the colour does.
uint8_t ChannelByte(float channel)
{
    return qvvColor::ToByte(channel);
}

// Scales to length 1, so (3, 0, 4) with length 5 becomes (0.6, 0, 0.8). The zero vector has no
// direction and throws, so a caller that can meet one has to test for it first, as the height
// branch of GetColorSchemeExtent does.
cadcam::qvTPoint3d<float> Normalised(const cadcam::qvTPoint3d<float>& v)
{
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        throw cadcam::qvcadcamException(cadcam::qvcadcamException::NULL_VECTOR_NORMALIZE);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return cadcam::qvTPoint3d<float>(v.x / length, v.y / length, v.z / length);
}

// acos of a cosine that rounding may have pushed past 1.
float SafeAcos(float cosine)
{
    // Without the clamp a cosine such as 1.0000001 would give NaN. Comparisons with NaN are false,
    // so std::min and std::max in GetColorSchemeExtent would then drop that move from the extent
    // without a sign.
    return std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
}

// The normal is stored as given, not scaled to length 1, and the shift is the normal times the
// offset. A normal of (0, 0, 2) with offset 5 therefore gives the shift (0, 0, 10). Both callers
// refuse a zero normal before they come here.
void StorePlane(qvvSectionPlane& plane, const cadcam::qvTPoint3d<float>& normal, float offset,
                bool enabled)
{
    plane.m_normal[0] = normal.x;
    plane.m_normal[1] = normal.y;
    plane.m_normal[2] = normal.z;
    plane.m_shift[0] = normal.x * offset;
    plane.m_shift[1] = normal.y * offset;
    plane.m_shift[2] = normal.z * offset;
    plane.m_enabled = enabled;
}

// The normal comes back with length 1 whatever length was stored. A stored zero normal makes
// Normalised throw before any of the three outputs is written, so they keep what the caller put in
// them.
void ReadPlane(const qvvSectionPlane& plane, cadcam::qvTPoint3d<float>& normal, float& offset,
               bool& enabled)
{
    normal = Normalised(
        cadcam::qvTPoint3d<float>(plane.m_normal[0], plane.m_normal[1], plane.m_normal[2]));
    offset = plane.GetShift();
    enabled = plane.m_enabled;
}

} // namespace

// Switches what the stock colours mean. The values kept in the stock are prepared first, then the
// colour scheme is chosen, and last a full redraw is requested. Without a workpiece the mode and
// scheme are still set, but no chunk is marked.
void qvvEngine::SetDrawMode(WorkpieceDrawModes mode)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetDrawMode(mode);
    const int32_t value = static_cast<int32_t>(mode);
    // The first call gets past this test even when the value equals the initial
    // m_lastAppliedDrawMode, so the colour scheme is set at least once. After that, repeating the
    // current mode costs no redraw.
    if (!m_firstDrawMode && value == m_lastAppliedDrawMode)
        return;
    if (!m_workpiece.IsNull())
    {
        if (value == WDM_CHUNKS)
        {
            // The chunk numbers are written into the stock before the scheme that shows them is
            // selected. The flag then remembers that the stock holds chunk numbers and not
            // distances. It outlasts other modes, so going from chunks to height change to
            // deviation still clears them below.
            MarkChunks();
            m_chunkColouring = true;
        }
        else if (value == WDM_DEVIATION)
        {
            if (!m_firstDrawMode && m_chunkColouring)
            {
                // The chunk numbers sit in the deviation values.
                if (!m_comparer.IsNull())
                    m_comparer->Invalidate();
                // Each element goes back to the unset marker, so a chunk number such as 3 can't be
                // read as a deviation of 3. The invalidated comparer makes DrawStockMesh compute
                // real deviations again under the deviation scheme.
                m_workpiece->SetAllNailValues(kUnsetDeviation);
            }
            m_chunkColouring = false;
        }
    }
    m_settings.GetWorkpieceColorSchemes()->SetScheme(
        qvvVertexDataVisualizer::GetSchemeOfDrawMode(value));
    // The name only matters for the log. A mode without one is reported as unknown, yet it is
    // stored and applied like the others.
    if (const char* name = DrawModeName(value))
        QVV_DEBUG_LOG(std::string("qvvEngine::SetDrawMode(") + name + ")");
    else
        QVV_DEBUG_LOG("Draw mode unknown ! (" + std::to_string(value) + ")");
    m_drawMode = value;
    m_lastAppliedDrawMode = value;
    m_firstDrawMode = false;
    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
}

// ---- display settings --------------------------------------------------------

int qvvEngine::SetMeshRenderMode(int renderMode)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMeshRenderMode(renderMode);
    // The old mode is returned so that a caller can restore it later. A full redraw is requested
    // only on a real change, which matters because DrawStockMesh calls this method itself while a
    // debug switch is on.
    const int previous = m_meshRenderMode;
    if (renderMode != m_meshRenderMode)
    {
        QVV_DEBUG_LOG("qvvEngine::SetMeshRenderMode()");
        m_meshRenderMode = renderMode;
        m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    }
    return previous;
}

// Only sets the flag that DrawStockPart reads, so the effect shows at the next Draw. The stock
// stays in memory and can still be cut and measured while hidden.
int qvvEngine::SetWorkpieceVisibility(bool visible)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetWorkpieceVisibility(visible);
    m_settings.m_showWorkpiece = visible;
    return 0;
}

void qvvEngine::SetMeshColor(float red, float green, float blue, float alpha)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMeshColor(red, green, blue, alpha);
    const qvvColor colour(red, green, blue, alpha);
    // Colours are compared by their channel bytes, not by their floats. A change too small to move
    // any byte counts as no change: the old colour stays stored and the stock is not redrawn in
    // full for it.
    if (colour.GetRedByte() == m_meshColor.GetRedByte() &&
        colour.GetGreenByte() == m_meshColor.GetGreenByte() &&
        colour.GetBlueByte() == m_meshColor.GetBlueByte() &&
        colour.GetAlphaByte() == m_meshColor.GetAlphaByte())
        return;
    m_meshColor = colour;
    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    QVV_DEBUG_LOG("qvvEngine::SetMeshColor(" + Text(red) + "/" + Text(green) + "/" + Text(blue) +
                  "/" + Text(alpha) + ")");
}

qvVeskanVerifierColorScheme* qvvEngine::GetColorScheme(WorkpieceDrawModes mode)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordGetColorScheme(mode);
    return m_settings.GetColorSchemeIface(mode);
}

// Answers the smallest and largest value that the given mode would colour. Deviations come from
// the stock, the three path modes from a walk over the move list. For other modes min and max are
// left untouched. If no move contributes, the working extremes come back, so min is then greater
// than max.
void qvvEngine::GetColorSchemeExtent(WorkpieceDrawModes mode, float& min, float& max)
{
    QVV_DEBUG_LOG(" void qvvEngine::GetColorSchemeExtent(qvVeskanVerifier::WorkpieceDrawModes "
                  "mode, float& min, float& max)");
    float low = kExtentMax;
    float high = -kExtentMax;
    const char* label = nullptr;
    switch (mode)
    {
    case WDM_DEVIATION:
        if (m_workpiece.IsNull())
            misc::ThrowNullPointerAccess();
        // Cuts may still wait in a buffer, and the extent would describe the stock before them.
        // The picks, volumes and chunk operations below flush the buffer for the same reason
        // before they read or change the stock.
        ApplyBufferedCuts();
        m_workpiece->GetDeviationExtent(low, high);
        QVV_DEBUG_LOG("WDM_DEVIATION (" + Text(low) + " <=" + Text(high) + ")");
        min = low;
        max = high;
        return;
    case WDM_TOOL_PATH_SEGMENT_LENGTH:
    case WDM_HEIGHT_CHANGE:
    case WDM_ORIENTATION_CHANGE:
        label = DrawModeName(mode);
        break;
    default:
        return;
    }
    for (const qvvToolMove* move : m_simulationList.GetMoves())
    {
        const qvvToolTrace& trace = *move->GetTrace();
        const cadcam::qvTPoint3d<float> t = trace.GetTranslation();
        const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        float value = 0.0f;
        if (mode == WDM_TOOL_PATH_SEGMENT_LENGTH)
            value = length;
        else if (mode == WDM_HEIGHT_CHANGE)
        {
            // A move without translation has no direction, and Normalised would throw on it. It is
            // left out of the extent instead of being counted as 0.
            if (length == 0.0f)
                continue;
            const cadcam::qvTPoint3d<float> n = Normalised(t);
            value = SafeAcos(n.x * n.x + n.y * n.y) * static_cast<float>(180.0 / M_PI);
            // The acos result carries no sign, so downward moves are made negative here. A move of
            // (0, 0, -5) has the direction (0, 0, -1), acos(0) gives 90 degrees, and the value
            // becomes -90. A level move gives 0.
            if (n.z < 0.0f)
                value = -value;
        }
        else
        {
            // Rotating the local z axis by the start and the end orientation gives the tool axis
            // at both ends of the move. A spin about that axis itself leaves both results equal
            // and so counts as no change of orientation.
            const cadcam::qvTPoint3d<float> axis(0.0f, 0.0f, 1.0f);
            const cadcam::qvTPoint3d<float> a0 =
                Normalised(trace.GetStartFrame().m_orientation.Rotate(axis));
            const cadcam::qvTPoint3d<float> a1 =
                Normalised(trace.GetEndFrame().m_orientation.Rotate(axis));
            // The value is the angle between the two axes in radians per unit of path. For a turn
            // on the spot the small length stands in for zero to avoid a division by zero, so a
            // turn of 0.5 there yields 5000 and can dominate the upper limit.
            const float distance = length == 0.0f ? 0.0001f : length;
            value = SafeAcos(a0.x * a1.x + a0.y * a1.y + a0.z * a1.z) / distance;
        }
        low = std::min(low, value);
        high = std::max(high, value);
    }
    QVV_DEBUG_LOG(std::string(label) + " (" + Text(low) + " <=" + Text(high) + ") ");
    min = low;
    max = high;
}

void qvvEngine::SetSharpEdgeColor(float red, float green, float blue, float alpha)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetSharpEdgeColor(red, green, blue, alpha);
    m_settings.GetWorkpieceColorSchemes()->SetSecondColor(qvvColor(red, green, blue, alpha));
}

void qvvEngine::GetSharpEdgeColor(float& red, float& green, float& blue, float& alpha)
{
    const qvvColor colour = m_settings.GetWorkpieceColorSchemes()->GetSecondColor();
    red = colour.GetRed();
    green = colour.GetGreen();
    blue = colour.GetBlue();
    alpha = colour.GetAlpha();
}

void qvvEngine::SetMarkCollidingElements(bool mark)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMarkCollidingElements(mark);
    m_markCollidingElements = mark;
}

void qvvEngine::GetMarkCollidingElements(bool& mark)
{
    mark = m_markCollidingElements;
}

void qvvEngine::SetMarkCollidingElementsOnly(bool markOnly)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMarkCollidingElementsOnly(markOnly);
    m_settings.m_markCollidingElementsOnly = markOnly;
}

void qvvEngine::GetMarkCollidingElementsOnly(bool& markOnly)
{
    markOnly = m_settings.m_markCollidingElementsOnly;
}

void qvvEngine::SetLabelBackColor(const cadcam::qvTPoint3d<float>& colour)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetLabelBackColor(colour);
    // Only red, green and blue are replaced; the alpha byte already stored is carried over. How
    // transparent a label is drawn is handed to the output separately, through
    // SetLabelTransparency.
    m_labelBackColor = qvvColor(ChannelByte(colour.x), ChannelByte(colour.y), ChannelByte(colour.z),
                                m_labelBackColor.GetAlphaByte());
}

void qvvEngine::SetLabelTextColor(const cadcam::qvTPoint3d<float>& colour)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetLabelTextColor(colour);
    m_labelTextColor = qvvColor(ChannelByte(colour.x), ChannelByte(colour.y), ChannelByte(colour.z),
                                m_labelTextColor.GetAlphaByte());
}

void qvvEngine::SetLabelTransparency(float transparency)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetLabelTransparency(transparency);
    m_labelTransparency = transparency;
}

// Hides or shows the labels without dropping the measurements. While they are hidden,
// ApplySelection still adds points and distances and still removes them.
int qvvEngine::SetMeasurementVisibility(bool visible)
{
    m_measurementVisible = visible;
    return 0;
}

// Switching this on is not enough to see markers: Draw also needs a workpiece and a target, and
// writes a log line if only the target is missing.
void qvvEngine::SetGougeVisibility(bool visible)
{
    m_gougeMarkers = visible ? 1 : 0;
}

// ---- section planes ----------------------------------------------------------

void qvvEngine::SetSectionPlane(cadcam::qvTPoint3d<float> normal, float offset, bool enabled)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetSectionPlane(normal, offset, enabled);
    // A plane without a direction can't be stored, because ReadPlane scales the normal to length 1
    // and would throw at each later query. The earlier plane stays in force when this throws.
    if (normal.x * normal.x + normal.y * normal.y + normal.z * normal.z == 0.0f)
        throw misc::qvException(
            0, "SetSectionPlane called with zero length normal direction vector.", nullptr);
    StorePlane(m_sectionSettings->m_primary, normal, offset, enabled);
}

void qvvEngine::GetSectionPlane(cadcam::qvTPoint3d<float>& normal, float& offset, bool& enabled)
{
    // The defaults are set before ReadPlane because it can throw on a stored zero normal. The
    // caller's variables then hold (1, 1, 1), 0 and disabled instead of leftovers.
    normal = cadcam::qvTPoint3d<float>(1.0f, 1.0f, 1.0f);
    offset = 0.0f;
    enabled = false;
    ReadPlane(m_sectionSettings->m_primary, normal, offset, enabled);
}

void qvvEngine::SetSecondarySectionPlane(const cadcam::qvTPoint3d<float>& normal,
                                         const float& offset, const bool& enabled)
{
    // The log has one plane record; a replay sets the primary plane with it.
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetSectionPlane(normal, offset, enabled);
    if (normal.x * normal.x + normal.y * normal.y + normal.z * normal.z == 0.0f)
        throw misc::qvException(
            0, "SetSecondarySectionPlane called with zero length normal direction vector.",
            nullptr);
    StorePlane(m_sectionSettings->m_secondary, normal, offset, enabled);
}

void qvvEngine::GetSecondarySectionPlane(cadcam::qvTPoint3d<float>& normal, float& offset,
                                         bool& enabled)
{
    normal = cadcam::qvTPoint3d<float>(1.0f, 1.0f, 1.0f);
    offset = 0.0f;
    enabled = false;
    ReadPlane(m_sectionSettings->m_secondary, normal, offset, enabled);
}

// The two options have plain names here but fixed meanings in the settings: the first is
// capSections, the second wedgeCut. GetSectionPlaneParameters reads them back in the same order,
// so both methods have to change together. Colour and alpha share one stored colour.
void qvvEngine::SetSectionPlaneParameters(const cadcam::qvTPoint3d<float>& colour,
                                          const float& alpha, const bool& firstOption,
                                          const bool& secondOption)
{
    m_sectionSettings->m_sectionColor = qvvColor(colour.x, colour.y, colour.z, alpha);
    m_sectionSettings->capSections = firstOption;
    m_sectionSettings->wedgeCut = secondOption;
}

void qvvEngine::GetSectionPlaneParameters(cadcam::qvTPoint3d<float>& colour, float& alpha,
                                          bool& firstOption, bool& secondOption)
{
    const qvvColor& section = m_sectionSettings->m_sectionColor;
    colour = cadcam::qvTPoint3d<float>(section.GetRed(), section.GetGreen(), section.GetBlue());
    alpha = section.GetAlpha();
    firstOption = m_sectionSettings->capSections;
    secondOption = m_sectionSettings->wedgeCut;
}

// Despite its name this sets the selection mode, which decides in ApplySelection what a click
// does. An unknown value is logged and the current mode stays. A distance whose first point is
// already picked stays pending across a change of mode.
void qvvEngine::SetSectionMode(int sectionMode)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetSectionMode(sectionMode);
    if (const char* name = SelectionModeName(sectionMode))
    {
        QVV_DEBUG_LOG(std::string("Set selection mode to ") + name + " ");
        m_selectionMode = sectionMode;
    }
    else
        QVV_DEBUG_LOG("Unknown Selection mode. ");
}

int qvvEngine::GetSectionMode()
{
    return m_selectionMode;
}

// ---- selection and measurement -----------------------------------------------

bool qvvEngine::ScreenPick(int x, int y, cadcam::qvTPoint3d<float>& position, qvvVertexData& data,
                           float& deviation)
{
    // The two coordinates are logged separately before the joint test, so a pick that is negative
    // in both leaves two messages. Before the first drawing there is no output, hence no picture
    // to pick from, and the pick simply fails.
    if (x < 0)
        QVV_DEBUG_LOG("Negative x Value - stop call ");
    if (y < 0)
        QVV_DEBUG_LOG("Negative y Value - stop call ");
    if (x < 0 || y < 0 || m_output.IsNull())
        return false;
    cadcam::qvTPoint3d<float> seen;
    // Picking takes two steps. The output first tells which point in space is seen at the pixel,
    // then the stock is searched for the surface element closest to that point. The second step
    // supplies the normal, the move and the deviation, which the picture alone does not hold.
    if (!m_output->GetSurfacePoint(x, y, seen))
        return false;
    if (m_workpiece.IsNull())
        misc::ThrowNullPointerAccess();
    ApplyBufferedCuts();
    qvvSurfaceSelection::Result found;
    if (!qvvSurfaceSelection::SelectClosestPoint(
            *m_workpiece, GetEngineSpindleState(),
            static_cast<TurningRotaryAxis>(m_turningRotaryAxis), seen, found))
        return false;
    position = cadcam::qvTPoint3d<float>(found.x, found.y, found.z);
    data = found.m_data;
    // An element without a deviation is reported as 0. The marker inside data keeps its unset
    // value, so callers can still tell a missing deviation from a true 0, as MeasurementLabel
    // does.
    deviation = data.m_marker == kUnsetDeviation ? 0.0f : data.m_marker;
    return true;
}

// Carries out what the current selection mode means for a picked surface point: toggle a
// measurement, feed the zoom, or keep or delete chunks. Select calls it once the outputs are
// filled, so the caller has its answer whatever happens here.
void qvvEngine::ApplySelection(const cadcam::qvTPoint3d<float>& position, const qvvVertexData& data,
                               float deviation)
{
    const cadcam::qvTPoint3d<float> normal(data.m_normalX, data.m_normalY, data.m_normalZ);
    // The radius within which a click counts as hitting an existing measurement is a tenth of the
    // precision. With a precision of 0.5, a click less than 0.05 away removes the old measurement
    // instead of adding one.
    const float tolerance = m_settings.m_precision / 10.0f;
    auto near = [&](const cadcam::qvTPoint3d<float>& other)
    {
        const cadcam::qvTPoint3d<float> d = other - position;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < tolerance;
    };
    switch (m_selectionMode)
    {
    case SM_POINTS_SELECTION:
    {
        for (auto it = m_measurementPoints.begin(); it != m_measurementPoints.end(); ++it)
            if (near(it->m_position))
            {
                // Erasing invalidates the iterator, so the loop has to be left at once. One click
                // therefore removes at most one measurement, the first in the list that is near
                // enough.
                m_measurementPoints.erase(it);
                return;
            }
        qvvMeasurementPoint point;
        point.m_direction = normal;
        point.m_size = 20.0f;
        point.m_position = position;
        point.m_deviation = deviation;
        point.m_vertexData = data;
        m_measurementPoints.push_back(point);
        return;
    }
    case SM_DISTANCES_SELECTION:
    {
        for (auto it = m_measurementDistances.begin(); it != m_measurementDistances.end(); ++it)
            if (near(it->m_first) || near(it->m_second))
            {
                m_measurementDistances.erase(it);
                return;
            }
        // A distance needs two clicks. The first fills one half of m_pendingDistance and sets the
        // flag, the second fills the other half and moves the result into the list. Until then the
        // half-finished distance is not in the list, so it is neither drawn nor deletable.
        if (!m_distancePending)
        {
            m_pendingDistance.m_first = position;
            m_pendingDistance.m_firstDeviation = deviation;
            m_pendingDistance.m_firstVertexData = data;
            m_pendingDistance.m_direction = normal;
            m_pendingDistance.m_size = 25.0f;
            m_distancePending = true;
        }
        else
        {
            m_pendingDistance.m_second = position;
            m_pendingDistance.m_secondDeviation = deviation;
            m_pendingDistance.m_secondVertexData = data;
            // The label direction is the mean of both surface normals and is not scaled back to
            // length 1: (0, 0, 1) and (1, 0, 0) give (0.5, 0, 0.5).
            m_pendingDistance.m_direction = (m_pendingDistance.m_direction + normal) * 0.5f;
            m_measurementDistances.push_back(m_pendingDistance);
            m_distancePending = false;
        }
        return;
    }
    case SM_ZOOMBOX_SELECTION:
        m_zooming->AddPointToZoomBox(position);
        return;
    case SM_ZOOM_DYN_SELECTION:
        // The picked position plays no part in this mode; the click only triggers the step. The
        // zoom level rises only if a box could be computed, so a failed computation leaves the
        // view as it is.
        if (m_zooming->ComputeDynamicZoomBox())
            m_zooming->IncreaseZoom();
        return;
    case SM_CHUNK_KEEP_SELECTION:
    case SM_CHUNK_DEL_SELECTION:
        // Calls the inner method and not the public DeleteChunksTouching or
        // DeleteChunksNotTouching, because Select has already recorded the click and a replay
        // would otherwise delete twice. Chunks count as touched within 0.1 of the picked point.
        DeleteOrKeepChunks({position}, 0.1f, m_selectionMode == SM_CHUNK_KEEP_SELECTION);
        return;
    default:
        return;
    }
}

// Picks the surface under a pixel, fills the outputs and then acts by selection mode through
// ApplySelection. On false the outputs are unchanged. The matrix has to point to 16 floats, since
// it is read in full before the first early return.
bool qvvEngine::Select(int x, int y, cadcam::qvTPoint3d<float>& vertex, float& deviation,
                       float& moveId, const float* matrix)
{
    std::string matrixText;
    for (int row = 0; row < 4; ++row)
    {
        matrixText += "(";
        for (int column = 0; column < 4; ++column)
        {
            char value[64];
            std::snprintf(value, sizeof value, "%.5f", matrix[row * 4 + column]);
            matrixText += std::string(value) + ", ";
        }
        matrixText += ") ";
    }
    // The trace reads deviation and moveId before anything is written to them, so callers have to
    // pass initialised variables even though both serve as outputs.
    Trace() << "qvvEngine::Select x=" << x << " y = " << y << " deviation = " << deviation
            << " moveId = " << moveId << " matrix = " << matrixText << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSelect(x, y, vertex, deviation);
    QVV_DEBUG_LOG("qvvEngine::Select(" + std::to_string(x) + "/" + std::to_string(y) + ")");
    if (m_workpiece.IsNull())
        return false;
    // With this debug setting each click toggles a clip box: one sets it around the picked point,
    // the next switches it off. The normal selection below runs in either case. The full redraw is
    // requested even if the pick missed.
    if (qvvEngineDebug::GetInstance()->SelectClipDisplay > 0)
    {
        if (IsSelectedDebugDisplayBoxActive())
        {
            SetSelectedDebugDisplayBoxActive(false);
            QVV_DEBUG_LOG("ClipDisplay Selection off");
        }
        else
        {
            cadcam::qvTPoint3d<float> point;
            qvvVertexData data;
            float value = 0.0f;
            if (ScreenPick(x, y, point, data, value))
            {
                QVV_DEBUG_LOG("ClipDisplay Selection On:");
                SetDebugClipBoxAroundPoint(point, qvvEngineDebug::GetInstance()->SelectClipDisplay,
                                           *m_workpiece);
                SetSelectedDebugDisplayBoxActive(true);
            }
        }
        m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    }
    std::copy(matrix, matrix + 16, m_selectionMatrix);
    cadcam::qvTPoint3d<float> position;
    qvvVertexData data;
    float value = 0.0f;
    if (!ScreenPick(x, y, position, data, value))
        return false;
    vertex = position;
    deviation = value;
    // In deviation mode the distance is worked out anew for the exact picked point instead of
    // using only the value stored with the surface element.
    if (m_drawMode == WDM_DEVIATION)
    {
        const float distance = CalcDistanceToTarget(
            position, cadcam::qvTPoint3d<float>(data.m_normalX, data.m_normalY, data.m_normalZ),
            data.m_value);
        // Without a distance the element keeps what it holds.
        if (distance != qvvWorkpieceComparer::kUnsetDeviation)
        {
            deviation = distance;
            // Changes the local copy of the vertex data, not the stock. The copy is stored with
            // the measurement in ApplySelection, and MeasurementLabel later prints its marker, so
            // the label agrees with the returned deviation.
            data.m_marker = distance;
        }
    }
    // The element's m_value is a position in the move list. It is turned into an index first, and
    // the move found there supplies the id the caller knows. If the position is not valid, moveId
    // keeps the caller's value.
    if (m_simulationList.IsValidMovePosition(data.m_value))
        moveId = m_simulationList.GetMove(m_simulationList.GetMoveIndex(data.m_value))
                     ->GetParameters()
                     .m_moveId;
    ApplySelection(position, data, deviation);
    return true;
}

// The query-only counterpart of Select: it picks in the same way but leaves measurements, zoom and
// chunks alone. A null pointer means that this answer is not wanted. The matrix goes only to the
// recorder and has no influence on the pick.
bool qvvEngine::SelectSurfaceInfo(int x, int y, const float* matrix,
                                  cadcam::qvTPoint3d<float>* position,
                                  cadcam::qvTPoint3d<float>* normal, float* moveId)
{
    Trace() << "qvvEngine::SelectSurfaceInfo x=" << x << " y = " << y << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSelectSurfaceInfo(x, y, matrix, position != nullptr, normal != nullptr,
                                          moveId != nullptr);
    if (m_workpiece.IsNull())
        return false;
    cadcam::qvTPoint3d<float> point;
    qvvVertexData data;
    float value = 0.0f;
    if (!ScreenPick(x, y, point, data, value))
        return false;
    if (position != nullptr)
        *position = point;
    if (normal != nullptr)
    {
        const cadcam::qvTPoint3d<float> n(data.m_normalX, data.m_normalY, data.m_normalZ);
        // The normal is handed out with length 1. A zero normal is passed on as it is, so unlike
        // Normalised this query does not throw for an element without a usable normal.
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        *normal = length == 0.0f
                      ? n
                      : cadcam::qvTPoint3d<float>(n.x / length, n.y / length, n.z / length);
    }
    if (moveId != nullptr && m_simulationList.IsValidMovePosition(data.m_value))
        *moveId = m_simulationList.GetMove(m_simulationList.GetMoveIndex(data.m_value))
                      ->GetParameters()
                      .m_moveId;
    return true;
}

void qvvEngine::DeleteMeasurementPoint(int index)
{
    EraseMeasurement(m_measurementPoints, index);
}

// With -1 the finished distances go, but one still waiting for its second point is not in the list
// and stays pending. The next click in distance mode then completes it.
void qvvEngine::DeleteMeasurementDistance(int index)
{
    EraseMeasurement(m_measurementDistances, index);
}

namespace
{

cadcam::qvTPoint3d<float> ToFloat(const misc::qvAutoPointer<cadcam::qv3dPoint<double>>& point)
{
    if (point.IsNull())
        misc::ThrowNullPointerAccess();
    return cadcam::qvTPoint3d<float>(static_cast<float>(point->GetX()),
                                     static_cast<float>(point->GetY()),
                                     static_cast<float>(point->GetZ()));
}

// The contour as the points of its segments: the start of the first, then
// every segment's end. Arcs become chords within 0.05.
std::vector<cadcam::qvTPoint3d<float>> ContourPoints(const cadcam::qv3dContour<double>& contour)
{
    std::vector<cadcam::qvTPoint3d<float>> points;
    for (const misc::qvAutoPointer<cadcam::qv3dGeometry<double>>& element : contour.GetElements())
    {
        if (element.IsNull())
            misc::ThrowNullPointerAccess();
        std::vector<cadcam::qvTPoint3d<float>> segment;
        if (const auto* arc = dynamic_cast<const cadcam::qv3dArc<double>*>(element.GetPointer()))
        {
            // The polygonizer writes its chords into the polyline it was given, so the points are
            // read from chords after the visit.
            cadcam::qv3dPolyLine<double> chords;
            cadcam::qv3dGeometryPolygonizer<double> polygonizer(chords, 0.05);
            polygonizer.Visit(*arc);
            for (const misc::qvAutoPointer<cadcam::qv3dPoint<double>>& point : chords.GetPoints())
                segment.push_back(ToFloat(point));
        }
        else if (const auto* line =
                     dynamic_cast<const cadcam::qv3dLine<double>*>(element.GetPointer()))
        {
            segment.push_back(ToFloat(line->GetStartPoint()));
            segment.push_back(ToFloat(line->GetEndPoint()));
        }
        else
        {
            QVV_DEBUG_LOG("Contour type unknown");
            continue;
        }
        // An arc may yield no points at all. Without this test, skipping the first point below
        // would step past the end of an empty vector.
        if (segment.empty())
            continue;
        // Neighbouring segments share a joint, so every segment after the first drops its start
        // point: the lines A-B and B-C give A, B, C and not A, B, B, C. The two joint points are
        // not compared, so the contour has to be connected.
        const size_t first = points.empty() ? 0 : 1;
        points.insert(points.end(), segment.begin() + static_cast<std::ptrdiff_t>(first),
                      segment.end());
    }
    return points;
}

} // namespace

float qvvEngine::GetContourDistance(cadcam::qvTPoint3d<float> point,
                                    cadcam::qvTPoint3d<float> direction,
                                    misc::qvAutoPointer<ContourList> contours)
{
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    if (contours.IsNull())
        misc::ThrowNullPointerAccess();
    ApplyBufferedCuts();
    qvvContours polylines;
    for (const misc::qvAutoPointer<cadcam::qv3dContour<double>>& contour : *contours)
    {
        if (contour.IsNull())
            misc::ThrowNullPointerAccess();
        // The workpiece gets plain point lists, one for each contour and in the same order, and
        // does not need to know lines and arcs.
        polylines.push_back(ContourPoints(*contour));
    }
    return m_workpiece->GetMaxDistanceFromPlane(point, direction, polylines);
}

// Throws when there is no workpiece instead of answering 0, so a caller can tell a missing stock
// from one that has been cut away completely.
float qvvEngine::GetStockVolume()
{
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    ApplyBufferedCuts();
    return m_workpiece->GetVolume();
}

// Follows the same rules as GetStockVolume, but asks the workpiece for ComputeVolume where that
// one asks for GetVolume.
float qvvEngine::ComputeStockVolume()
{
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    ApplyBufferedCuts();
    return m_workpiece->ComputeVolume();
}

// ---- chunks --------------------------------------------------------------------

qvvTurningSpindleState qvvEngine::GetEngineSpindleState() const
{
    // Only the spindle mode is known to the engine here; the other fields keep what a new state
    // starts with. The spindle state held by an ext field workpiece is a separate object, which
    // DrawStockMesh reads.
    qvvTurningSpindleState state;
    state.m_mode = m_turningSpindleMode;
    return state;
}

// Numbers the chunks and writes the numbers where the elements otherwise keep their deviations.
// Any computed deviations are lost by this, so SetDrawMode clears the values again on the way back
// to deviation colouring. Answers 0 without a workpiece.
int qvvEngine::MarkChunks()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordMarkChunks();
    if (m_workpiece.IsNull())
        return 0;
    ApplyBufferedCuts();
    const qvvTurningSpindleState state = GetEngineSpindleState();
    return qvvChunkOperations::MarkChunks(m_workpiece.GetPointer(), &state, m_turningRotaryAxis);
}

int qvvEngine::DeleteChunk(int chunk)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordDeleteChunk(chunk);
    return DeleteChunkNow(chunk, false);
}

void qvvEngine::DeleteChunksNotTouching(const std::vector<cadcam::qvTPoint3d<float>>& points,
                                        float distance)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordDeleteChunksNotTouching(points, distance);
    // Passing true keeps the chunks near the points and removes the rest; DeleteChunksTouching
    // passes false for the opposite. Both record their own call first, because the shared method
    // does not record.
    DeleteOrKeepChunks(points, distance, true);
}

void qvvEngine::DeleteChunksTouching(const std::vector<cadcam::qvTPoint3d<float>>& points,
                                     float distance)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordDeleteChunksTouching(points, distance);
    DeleteOrKeepChunks(points, distance, false);
}

// Works by chunk number, where DeleteOrKeepChunks works by points. With keep set, the given chunk
// is the one that stays. Unlike DeleteOrKeepChunks it adds no event to the move list.
int qvvEngine::DeleteChunkNow(int chunk, bool keep)
{
    if (m_workpiece.IsNull())
        return 0;
    ApplyBufferedCuts();
    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    const qvvTurningSpindleState state = GetEngineSpindleState();
    if (qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
    {
        // A stock turned as a rotational field has its chunks deleted in that two-dimensional
        // field and not in the workpiece elements. This branch has no count to give and answers 0
        // even after a deletion, so 0 does not prove that nothing was removed.
        if (UseRotationalField(state, *ext))
        {
            qvvUpdatedRenderable_RotationalFieldInstance& instance =
                ext->GetRotationalFieldInstance();
            qvvChunkOperations::DeleteOrKeepInField2d(
                instance.GetUpdatedRotationalFieldInstance(m_turningRotaryAxis, true), {chunk},
                keep);
            // The deletion went straight into the field, so its renderer has to be told that its
            // data is out of date. Otherwise the removed chunk could remain in the picture.
            instance.MarkRendererDirty();
            return 0;
        }
    }
    const int removed = static_cast<int>(m_workpiece->DeleteOrKeepChunkElements(chunk, keep));
    qvvChunkOperations::MarkVolumeChanged(*m_workpiece);
    return removed;
}

void qvvEngine::DeleteOrKeepChunks(const std::vector<cadcam::qvTPoint3d<float>>& points,
                                   float distance, bool keep)
{
    if (m_workpiece.IsNull())
        return;
    ApplyBufferedCuts();
    const qvvTurningSpindleState state = GetEngineSpindleState();
    const TurningRotaryAxis axis = static_cast<TurningRotaryAxis>(m_turningRotaryAxis);
    misc::qvAutoPointer<qvvToolMoveSimulationList::Event> event(
        new qvvToolMoveSimulationList::DeleteOrKeepChunksEvent(state, axis, points, distance,
                                                               keep));
    // A re-simulation of the list repeats the deletion at the same move.
    m_simulationList.AddEvent(static_cast<int32_t>(m_simulationList.GetNextMoveToSimulate()),
                              event);
    qvvChunkOperations::DeleteOrKeepChunk(m_workpiece.GetPointer(), &state, m_turningRotaryAxis,
                                          points, distance, keep);
    // The event entered the list before the deletion ran, and only now is it marked as done on the
    // current stock. If the deletion throws, the event stays in the list without that mark.
    event->SetApplied(true);
}

// ---- drawing -------------------------------------------------------------------

std::string qvvEngine::MeasurementLabel(const cadcam::qvTPoint3d<float>& position,
                                        const qvvVertexData& data)
{
    // Builds the label from entries that each end in a semicolon. The leading %s of every format
    // gets no argument from these calls; AppendLabelText has to supply it, so a new entry needs
    // the same prefix.
    std::string text;
    const bool validMove = m_simulationList.IsValidMovePosition(data.m_value);
    const qvvToolMove* move =
        validMove ? m_simulationList.GetMove(m_simulationList.GetMoveIndex(data.m_value)) : nullptr;
    // Both conditions are needed: the move must have cut state 1 and the picked element its own
    // flag. A clean spot cut by a colliding move is therefore not labelled as a collision.
    if (move != nullptr && move->GetCutState() == 1 && data.m_flag != 0)
        AppendLabelText(text, "%sCollision !;");
    AppendLabelText(text, "%spnt : %0.3f/%0.3f/%0.3f ;", static_cast<double>(position.x),
                    static_cast<double>(position.y), static_cast<double>(position.z));
    if (data.m_marker != kUnsetDeviation)
    {
        // In chunk mode the marker holds a chunk number and is printed as a whole number. The
        // label is built at each drawing from the vertex data stored at the click, so the same
        // marker reads differently after a change of mode.
        if (m_drawMode == WDM_CHUNKS)
            AppendLabelText(text, "%sch : %d ;", static_cast<int>(data.m_marker));
        else
        {
            // A marker of plus 2147483648, not to be confused with the negative unset marker, is
            // shown as the deviation offset itself, which makes its relative value 0. An ordinary
            // marker of 0.35 with an offset of 0.1 prints 0.3500 absolute and 0.2500 relative.
            // With a zero offset both would be equal, so the second entry is left out.
            const float value = data.m_marker == 2147483648.0f ? m_deviationOffset : data.m_marker;
            AppendLabelText(text, "%sdev (abs) : %0.4f ;", static_cast<double>(value));
            if (m_deviationOffset != 0.0f)
                AppendLabelText(text, "%sdev (rel) : %0.4f ;",
                                static_cast<double>(value - m_deviationOffset));
        }
    }
    if (move != nullptr)
    {
        const int tool = m_simulationList.GetTool(*move)->GetToolId();
        // The block is named by the first token of the move's description. If there is none, the
        // move id takes its place, printed without decimals because it is a float.
        const std::string token = FirstLabelToken(move->GetParameters().m_description);
        if (token.empty())
            AppendLabelText(text, "%stool: %d;blk : %0.f;", tool,
                            static_cast<double>(move->GetParameters().m_moveId));
        else
            AppendLabelText(text, "%stool: %d;blk : %s;", tool, token.c_str());
    }
    return text;
}

// Needs an existing output, which Draw makes sure of before calling. Label colours and
// transparency are read here and not stored with a measurement, so changing them also affects the
// labels that already exist.
void qvvEngine::DrawMeasurements()
{
    if (!m_measurementVisible)
        return;
    for (const qvvMeasurementPoint& point : m_measurementPoints)
    {
        m_output->SetLabelBackgroundColor(m_labelBackColor);
        m_output->SetLabelTextColor(m_labelTextColor);
        m_output->SetLabelTransparency(m_labelTransparency);
        m_output->DrawPointLabel(point.m_position, point.m_direction, point.m_size,
                                 MeasurementLabel(point.m_position, point.m_vertexData));
    }
    for (const qvvMeasurementDistance& distance : m_measurementDistances)
    {
        m_output->SetLabelBackgroundColor(m_labelBackColor);
        m_output->SetLabelTextColor(m_labelTextColor);
        m_output->SetLabelTransparency(m_labelTransparency);
        const cadcam::qvTPoint3d<float> d = distance.m_second - distance.m_first;
        std::string text;
        // The length shown is the straight line between the two points: from (0, 0, 0) to (3, 4,
        // 0) the label reads 5.000. It is not measured along the surface.
        AppendLabelText(text, "%sdis : %0.3f",
                        static_cast<double>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
        m_output->DrawDistanceLabel(distance.m_first, distance.m_second, distance.m_direction,
                                    distance.m_size, text);
    }
}

void qvvEngine::DrawStockPart()
{
    // This comes before the visibility tests so that the animation's frame is ended even when the
    // stock is hidden or missing.
    m_smoothAnimation.EndFrame();
    if (!m_settings.m_showWorkpiece || qvvEngineDebug::GetInstance()->TurnWorkpieceOff ||
        m_workpiece.IsNull())
        return;
    DrawStockMesh();
}

// Connects the colour schemes with the move list, the output and the stock. DrawStockMesh and
// UpdateRenderBlocks both need it before any render data is made. The output and the workpiece
// must exist, as both are used without a test.
void qvvEngine::PrepareStockColouring()
{
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes =
        m_settings.GetWorkpieceColorSchemes();
    // The object is made once and owned by the engine, because the schemes are given only a raw
    // pointer to it. It therefore has to outlive their use of it. DrawTargetPart shares the same
    // object.
    if (!m_coloringMoves)
        m_coloringMoves = std::make_shared<qvvSimulationListColoring>(m_simulationList);
    schemes->SetMoveList(m_coloringMoves.get());
    m_output->SetColorSchemes(schemes);
    schemes->SetMeshColor(m_meshColor);
    schemes->GetScale(qvvVertexDataVisualizer::DEVIATION_SCALE).SetOffset(m_deviationOffset);
    m_workpiece->SetColorSchemes(schemes);
}

void qvvEngine::DrawStockMesh()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->Show3xEdges)
        SetMeshRenderMode(1);
    PrepareStockColouring();
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes =
        m_settings.GetWorkpieceColorSchemes();
    qvvRedrawState& redraw = m_settings.GetRedrawState();

    const bool edges = m_meshRenderMode == 1;
    // The edge setting is compared with the one last drawn, not with the last one set. Switching
    // edges on and off again between two frames thus costs no full redraw. The threshold below is
    // handled in the same way.
    if (edges != m_drawnEdges)
    {
        m_drawnEdges = edges;
        redraw.Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    }
    schemes->SetSharpEdgesVisible(edges);
    if (debug->_3xEdgesTreshold != m_drawnEdgeThreshold)
    {
        m_drawnEdgeThreshold = debug->_3xEdgesTreshold;
        redraw.Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    }
    const float threshold = static_cast<float>(m_drawnEdgeThreshold);
    schemes->SetSharpEdgeThreshold(threshold);

    misc::qvPerformanceTimer stopwatch;
    stopwatch.Start();
    qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer());
    // Read only after the edge and threshold tests, so that a full redraw requested by them takes
    // effect in this very frame. State 3 is the one handled as a full redraw.
    const bool full = redraw.GetState() == 3;
    if (full)
    {
        QVV_DEBUG_LOG("Begin - DrawStockMesh() full redraw ");
        stopwatch.Start();
        // Marks every block as changed so that none is kept from the last picture. An ext field
        // workpiece has a render manager and a rotational field besides these blocks, and both are
        // invalidated separately below.
        if (const misc::qvAutoPointer<qvvWorkpiece::RenderBlocks>& blocks =
                m_workpiece->GetSubVolumeList();
            !blocks.IsNull())
            for (qvvOpenGLRenderSubVolume& block : *blocks)
                block.m_changed = 1;
        if (ext != nullptr)
        {
            if (schemes->GetScheme() == qvvVertexDataVisualizer::kDeviationScheme)
                ext->GetRenderManager().SetSubVolumes3dState(0);
            ext->GetRenderManager().InvalidateAll();
            ext->GetRotationalFieldInstance().MarkRendererDirty();
        }
    }
    if (ext != nullptr)
    {
        const qvvTurningSpindleState& state = ext->GetTurningSpindleState();
        // Spindle mode 1 always counts as turning. Mode 2 counts only once the stock's spindle
        // state is initialised or at its end, and until then the stock is drawn in the ordinary
        // way.
        const bool turns = m_turningSpindleMode == 1 ||
                           (m_turningSpindleMode == 2 && (state.m_initialised || state.m_atEnd));
        // Only while not zoomed: a zoomed stock is drawn from its views.
        if (ext->IsRotational() && m_zooming->GetZoomLevel() <= 1 && turns)
        {
            // The rotational and the ordinary drawing each keep render data of their own.
            // Whichever path is taken releases the other's data first, here the render instances
            // and further down the rotational renderer, so the same stock is not held twice.
            ReleaseRenderInstances();
            ext->GetRenderManager().DeleteRenderInstance();
            m_output->DrawRotationalWorkpiece(m_workpiece, &ext->GetRotationalFieldInstance(),
                                              m_turningRotaryAxis, threshold, m_progressHandler);
            // The rotational path follows the drawn request with one for changed blocks, while the
            // ordinary path ends with the drawn request alone. The order matters if the state
            // depends on the last request.
            redraw.Request(qvvRedrawState::REQUEST_DRAWN);
            redraw.Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
            return;
        }
        ext->GetRotationalFieldInstance().DropRenderer();
    }
    // In states 4 and 5 neither the deviations nor the workpiece are processed, and the method
    // goes straight to the closing request.
    const int32_t state = redraw.GetState();
    if (state != 4 && state != 5)
    {
        // The stock changed, or the comparer was invalidated since it last ran.
        // The target job makes the comparer: it must be done before it is read.
        if (schemes->GetScheme() == qvvVertexDataVisualizer::kDeviationScheme)
            WaitForTarget();
        // In state 1 the deviations are reused if the comparer has calculated them; a missing
        // comparer does not count as stale there. Any other state that gets this far forces a new
        // computation. It has to come before DrawWorkpiece so that this frame already shows the
        // new values.
        const bool stale = state != 1 || (!m_comparer.IsNull() && !m_comparer->IsCalculated());
        if (stale && schemes->GetScheme() == qvvVertexDataVisualizer::kDeviationScheme)
            ComputeDeviations();
        m_output->DrawWorkpiece(m_workpiece, m_progressHandler);
    }
    if (full)
        QVV_DEBUG_LOG("DrawStockMesh() full redraw - Done in " +
                      Text(static_cast<float>(stopwatch.GetElapsedSeconds())) + "sec.");
    redraw.Request(qvvRedrawState::REQUEST_DRAWN);
}

void qvvEngine::DrawTargetPart()
{
    if (!m_settings.m_showTarget && !qvvEngineDebug::GetInstance()->TurnTargetWorkpieceOn)
        return;
    // The target is prepared by a job, so m_target may be read only after the wait. Doing this
    // after the visibility test means that a hidden target does not hold up the drawing.
    WaitForTarget();
    if (m_target.IsNull())
        return;
    if (m_targetDisplayListValid != 0)
    {
        m_output->DrawDisplayList(m_targetDisplayList, 0.0f);
        return;
    }
    if (m_targetDisplayList != kNoDisplayList)
    {
        m_output->DeleteDisplayList(m_targetDisplayList);
        // The handle is reset at once because the method can still return below without making a
        // new list. Otherwise the next call would delete the same list a second time.
        m_targetDisplayList = kNoDisplayList;
    }
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = m_settings.GetTargetColorSchemes();
    if (!m_coloringMoves)
        m_coloringMoves = std::make_shared<qvvSimulationListColoring>(m_simulationList);
    schemes->SetMoveList(m_coloringMoves.get());
    m_output->SetColorSchemes(schemes);
    const qvvGeometry& geometry = m_target->GetGeometry();
    // Only a mesh target is drawn; it is compiled once and drawn as it is made.
    if (geometry.GetKind() != qvvGeometry::GEOMETRY_MESH || geometry.GetMesh().IsNull())
        return;
    m_targetDisplayList =
        m_output->CreateMeshList(ConvertToVertexDataMesh(*geometry.GetMesh()), 0.0f);
    m_targetDisplayListValid = 1;
}

void qvvEngine::DrawToolPart()
{
    if (!m_settings.m_showTool && !qvvEngineDebug::GetInstance()->AlwaysDrawTool)
        return;
    if (!m_output.IsNull())
        m_output->SetColorSchemes(m_settings.GetSecondColorSchemes());
    qvvToolDrawRequest request;
    request.m_output = m_output;
    // One request serves all tools of this call. Output, colours and visible parts are filled in
    // once, and each drawing sets only the tool and its frame.
    std::copy(std::begin(m_toolColors), std::end(m_toolColors), request.m_colors.begin());
    request.m_visible.fill(true);
    // Custom drawing replaces the tools of the simulation list by the single tool and frame kept
    // in the settings. If that tool is missing, nothing is drawn instead of falling back to the
    // list.
    if (m_settings.m_customToolDrawing)
    {
        if (m_settings.m_tool.IsNull())
        {
            QVV_DEBUG_LOG("No tool avail for custom draw! Aborting draw");
            return;
        }
        if (m_output.IsNull())
        {
            QVV_DEBUG_LOG("No output engine for custom draw! Aborting draw");
            return;
        }
        request.m_tool = m_settings.m_tool.GetPointer();
        request.m_frame = m_settings.m_toolFrame;
        DrawTool(request);
        return;
    }
    // Every tool in the list is drawn at the last position it reached, not only the one in use.
    for (const qvvToolMoveSimulationList::ToolContainerEntry& entry : m_simulationList.GetTools())
    {
        if (entry.m_tool.IsNull())
            misc::ThrowNullPointerAccess();
        request.m_tool = entry.m_tool.GetPointer();
        request.m_frame = entry.m_lastToolPosition;
        DrawTool(request);
    }
}

namespace
{

// A null map is accepted and draws nothing, so the caller can pass the single-core map and the
// interleaved ones without testing them.
void DrawTurningIntersectorsOf(qvvTurningIntersectorMap* map)
{
    if (map != nullptr)
        map->ForEachIntersector([](qvvTurningIntersector& intersector) { intersector.Draw(); });
}

} // namespace

void qvvEngine::DrawTurningIntersectors(qvvExtFieldWorkpiece& stock)
{
    qvvExtFieldWorkpiece::ExtIntersectorMaps& maps = stock.GetExtIntersectorMaps();
    DrawTurningIntersectorsOf(maps.GetSingleCore());
    for (qvvTurningIntersectorMap* map : maps.GetInterleaved())
        DrawTurningIntersectorsOf(map);
}

void qvvEngine::CreateOutput()
{
    m_output = misc::qvAutoPointer<qvv3DOutput>(new qvvOpenGLOutput());
    // The planes set before the first drawing apply from now on.
    m_output->SetSectionSettings(m_sectionSettings);
}

// Brings the render data up to date without drawing a frame and hands the receiver to the render
// manager. The order is that of Draw: cuts first, then the output, then the colouring, which
// relies on both the stock and the output.
void qvvEngine::UpdateRenderBlocks(Verifier::qvvExtFieldRenderObserver* receiver)
{
    (void)receiver;
    if (m_workpiece.IsNull())
        return;
    ApplyBufferedCuts();
    if (m_output.IsNull())
        CreateOutput();
    PrepareStockColouring();
    if (qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
        ext->GetRenderManager().UpdateRenderData(nullptr, false, receiver);
    // A height field has no render manager: its blocks are drawn by Draw.
}

// Draws one complete frame: the parts, then measurements, gouge markers, zoom box and turning
// intersectors on top. Pending work and buffered cuts are finished first. The OpenGL attributes
// changed in between are restored on every way out, so the host's own drawing is not disturbed.
void qvvEngine::Draw()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordDraw();
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Tells the handlers whether the attributes were pushed yet. An exception from the wait or
    // from the cuts comes before the push, and a pop without one would underflow the attribute
    // stack.
    bool saved = false;
    try
    {
        WaitForDrawing();
        ApplyBufferedCuts();
        if (m_output.IsNull())
            CreateOutput();
        gl.PushAttrib(GL_ALL_ATTRIB_BITS);
        saved = true;
        if (m_output->IsBlendingEnabled())
        {
            const float stockAlpha = m_meshColor.GetAlpha();
            const float targetAlpha = m_settings.GetTargetColorSchemes()->GetMeshColor().GetAlpha();
            // The holder colour of SetToolColor.
            const float toolAlpha = m_toolColors[3].GetAlpha();
            // Opaque objects come first and fill the depth buffer, then transparent ones are
            // blended over them. With a stock alpha of 0.5 and a tool alpha of 1, the tool is
            // drawn in the first pass and shines through the stock drawn in the second.
            for (bool opaque : {true, false})
            {
                if (opaque)
                {
                    gl.DepthFunc(GL_LEQUAL);
                    gl.Disable(GL_BLEND);
                    gl.DepthMask(GL_TRUE);
                }
                else
                {
                    gl.Enable(GL_BLEND);
                    // Transparent surfaces are still tested against the depth of the opaque ones
                    // but write none of their own, so they don't cut each other out of the
                    // picture. The closing PopAttrib restores the mask.
                    gl.DepthMask(GL_FALSE);
                }
                // Each object in the pass of its own alpha.
                if ((stockAlpha == 1.0f) == opaque)
                    DrawStockPart();
                // The comparison is true in exactly one of the two passes, so each part is drawn
                // once a frame. Only an alpha of exactly 1 counts as opaque; 0.99 already goes to
                // the second pass.
                if ((targetAlpha == 1.0f) == opaque)
                    DrawTargetPart();
                if ((toolAlpha == 1.0f) == opaque)
                    DrawToolPart();
            }
        }
        else
        {
            DrawStockPart();
            DrawTargetPart();
            DrawToolPart();
        }
        DrawMeasurements();
        if (m_gougeMarkers != 0 && !m_workpiece.IsNull())
        {
            if (m_target.IsNull())
                QVV_DEBUG_LOG("Not target part for gouge calculation");
            else
                DrawGougeMarkers();
        }
        m_zooming->Draw();
        // A dynamic_cast of a null pointer gives null, so a missing workpiece and a workpiece of
        // another kind are both skipped by this one test.
        if (qvvExtFieldWorkpiece* ext =
                dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
            DrawTurningIntersectors(*ext);
        gl.PopAttrib();
    }
    catch (const std::bad_alloc&)
    {
        QVV_DEBUG_LOG("qvvEngine::Draw() - std::bad_alloc not enough memory exception during "
                      "qvvEngine::Draw() ...");
        // Running out of memory ends the frame but not the program: the attribute stack is
        // balanced again, the error is reported and the exception stops here.
        if (saved)
            gl.PopAttrib();
        // An incomplete frame must not pass unnoticed, and the next one
        // redraws in full.
        ReportError("Not enough memory to draw the simulation.");
        m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    }
    catch (...)
    {
        QVV_DEBUG_LOG("qvvEngine::Draw() - Unknown exception has occurred in qvvEngine::Draw()");
        if (saved)
            gl.PopAttrib();
        // Any other exception is passed on to the caller once the attribute stack is balanced.
        // Unlike the memory case, it requests no full redraw.
        throw;
    }
}

} // namespace Verifier
