/*
 * Turns the data stored with a workpiece vertex into a display colour, and maps draw modes to the
 * colour schemes that decide how. ComputeColor starts from the mesh colour, resolves the vertex
 * value to a move where one exists, derives a scalar key for the active scheme and looks it up in
 * one of the scales; the chunk and direction schemes pick their colour without a key lookup. The
 * mark colour may then replace the result, and the alpha of the mesh colour is applied last.
 * Scheme, scales and move list must be set before colouring starts, since ComputeColor reads them
 * without locking. The comparer precision is the one value shared by all instances, and it is
 * atomic.
 */
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Verifier
{
namespace
{

constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

// Mark colour of flagged vertices of kind-1 moves.
constexpr float kMarkRed = 1.0f;
constexpr float kMarkGreen = 0.2f;
constexpr float kMarkBlue = 0.2f;

// Atomic because one thread may store it while others are colouring. Relaxed order is enough: no
// other data is published through it.
std::atomic<float> g_comparerStockPrecision(0.0f);

// Double precision for the trace arithmetic: the float positions are widened before they are
// subtracted, so the difference is not rounded to float first.
struct Vector3
{
    double x;
    double y;
    double z;
};

Vector3 ToDouble(const cadcam::qvTPoint3d<float>& v)
{
    return {v.x, v.y, v.z};
}

Vector3 Difference(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(const Vector3& v)
{
    return std::sqrt(Dot(v, v));
}

// False for the zero vector, which has no direction: the caller then leaves
// the vertex in the mesh colour instead of failing a whole draw.
bool Normalize(Vector3& v)
{
    const double length = Length(v);
    // An exact test, so even a very short vector is normalized. On false the vector is left
    // unchanged.
    if (length == 0.0)
        return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

// Rounding can take the dot product of two unit vectors past +-1.
double ClampUnit(double value)
{
    // Outside this range acos and asin would return NaN, which would then be used as a scale key.
    return std::min(1.0, std::max(-1.0, value));
}

// A unit component -1..1 as a byte 0..255, truncated.
uint8_t DirectionByte(double component)
{
    // Maps -1 to 0, 0 to 127.5 (stored as 127) and 1 to 255. The clamp below keeps a component
    // that rounding took past 1 from overflowing the byte.
    const double scaled = (component * 0.5 + 0.5) * 255.0;
    return static_cast<uint8_t>(std::trunc(std::min(255.0, std::max(0.0, scaled))));
}

// The colour with the alpha of the mesh colour.
qvvColor WithAlpha(const qvvColor& colour, const qvvColor& meshColour)
{
    return qvvColor(colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                    meshColour.GetAlphaByte());
}

// A chunk label: the marker as a 32-bit integer. Markers outside that range
// (the deviation sentinels among them) and NaN carry no label.
bool GetChunkLabel(float marker, int64_t& label)
{
    const double truncated = std::trunc(static_cast<double>(marker));
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too. Truncation comes first: 3.9 gives label 3, and -0.5 still counts as label 0.
    if (!(truncated >= 0.0 && truncated <= std::numeric_limits<int32_t>::max()))
        return false;
    label = static_cast<int64_t>(truncated);
    return true;
}

} // namespace

qvvVertexDataVisualizer::qvvVertexDataVisualizer()
    : m_scheme(kSolidScheme), m_meshColor(), m_moveList(nullptr), m_sharpEdges(0),
      m_sharpEdgeThreshold(0.8f), m_secondColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(204))
{
}

// No draw mode leads to the start-axis, orientation-direction or move-position scheme; those are
// reached only by passing their id to SetScheme.
int32_t qvvVertexDataVisualizer::GetSchemeOfDrawMode(int32_t drawMode)
{
    switch (drawMode)
    {
    case qvVeskanVerifier::WDM_DEVIATION:
        return kDeviationScheme;
    case qvVeskanVerifier::WDM_TOOL:
        return kToolScheme;
    case qvVeskanVerifier::WDM_OPERATION:
        return kOperationScheme;
    case qvVeskanVerifier::WDM_TOOL_PATH_SEGMENT_LENGTH:
        return kSegmentLengthScheme;
    case qvVeskanVerifier::WDM_HEIGHT_CHANGE:
        return kHeightChangeScheme;
    case qvVeskanVerifier::WDM_ORIENTATION_CHANGE:
        return kOrientationChangeScheme;
    case qvVeskanVerifier::WDM_CHUNKS:
        return kChunkScheme;
    default:
        return kSolidScheme;
    }
}

qvvColorScheme& qvvVertexDataVisualizer::GetScale(ScaleIndex index)
{
    if (index < 0 || index >= SCALE_COUNT)
        throw std::out_of_range("qvvVertexDataVisualizer::GetScale");
    return m_scales[index];
}

const qvvColorScheme& qvvVertexDataVisualizer::GetScale(ScaleIndex index) const
{
    if (index < 0 || index >= SCALE_COUNT)
        throw std::out_of_range("qvvVertexDataVisualizer::GetScale");
    return m_scales[index];
}

void qvvVertexDataVisualizer::SetComparerStockPrecision(float precision)
{
    g_comparerStockPrecision.store(precision, std::memory_order_relaxed);
}

float qvvVertexDataVisualizer::GetComparerStockPrecision()
{
    return g_comparerStockPrecision.load(std::memory_order_relaxed);
}

bool qvvVertexDataVisualizer::IsMarked(const qvvVertexData& data, bool hasMove, uint32_t move) const
{
    // The order matters: hasMove implies a move list and a valid index, so the list must not be
    // queried before it has been tested.
    return hasMove && data.m_flag != 0 && m_moveList->GetMoveKind(move) == 1;
}

void qvvVertexDataVisualizer::ComputeColor(const qvvVertexData& data, const Vector&, const Vector&,
                                           qvvColor& colour) const
{
    // Work goes into a local copy and the output is assigned once at the end, so an exception from
    // the move list leaves the caller's colour untouched.
    qvvColor result = m_meshColor;

    const float value = data.m_value;
    const bool hasMove = m_moveList != nullptr && m_moveList->IsValidMovePosition(value);
    // The 0 is only a placeholder, not the first move; use the index only where hasMove is true.
    const uint32_t move = hasMove ? m_moveList->GetMoveIndex(value) : 0;

    // The trace of the move, for the schemes that read it.
    Vector3 translation = {0.0, 0.0, 0.0};
    Vector3 startAxis = {0.0, 0.0, 0.0};
    Vector3 endAxis = {0.0, 0.0, 0.0};
    // Read on demand, so schemes that need no trace do not pay for it at each vertex. It
    // dereferences the move list and may be called only when hasMove is true.
    const auto readTrace = [&]()
    {
        cadcam::qvTPoint3d<float> startPosition, endPosition, axis0, axis1;
        m_moveList->GetMoveTrace(move, startPosition, endPosition, axis0, axis1);
        translation = Difference(ToDouble(endPosition), ToDouble(startPosition));
        startAxis = ToDouble(axis0);
        endAxis = ToDouble(axis1);
    };

    switch (m_scheme)
    {
    case kSolidScheme:
        break;
    case kToolScheme:
        if (hasMove)
        {
            const int32_t toolId = m_moveList->GetMoveToolId(move);
            // The id serves as a float key, which is exact for magnitudes up to 16777216; larger
            // neighbouring ids can fall on the same key.
            m_scales[TOOL_SCALE].GetValueColor(static_cast<float>(toolId), result);
        }
        break;
    case kDeviationScheme:
    {
        const float marker = data.m_marker;
        // An unset marker keeps the mesh colour and skips the scale.
        if (marker == kUnsetMarker)
            break;
        const qvvColorScheme& scale = m_scales[DEVIATION_SCALE];
        const float offset = scale.GetOffset();
        float key = marker;
        // With an offset of 0.5 and a stored precision of 0.1 the key becomes 0.1; the key never
        // lies above the offset.
        if (marker == kNoDeviationMarker)
            key = std::min(offset, GetComparerStockPrecision());
        // A vertex that no move has touched and whose key lies below the offset is mirrored to the
        // other side: offset 0.5 and key 0.2 give 0.8. This runs after the substitution above, so
        // vertices without a deviation are mirrored as well.
        if (!hasMove && key < offset &&
            qvvEngineDebug::GetInstance()->GEUntouchedAreasAllwaysExcess)
            key = 2.0f * offset - key;
        scale.GetValueColor(key, result);
        break;
    }
    case kSegmentLengthScheme:
        if (hasMove)
        {
            readTrace();
            m_scales[SEGMENT_LENGTH_SCALE].GetValueColor(static_cast<float>(Length(translation)),
                                                         result);
        }
        break;
    case kOrientationChangeScheme:
        if (hasMove)
        {
            readTrace();
            // The break leaves the switch, so a zero axis keeps the mesh colour.
            if (!Normalize(startAxis) || !Normalize(endAxis))
                break;
            // The key is the turn in degrees per unit of travel: 90 degrees over a length of 10
            // gives 9.
            const double angle = std::acos(ClampUnit(Dot(startAxis, endAxis))) * kDegreesPerRadian;
            double length = Length(translation);
            // A move that only turns has no travel to divide by; the substitute length keeps the
            // quotient finite.
            if (length == 0.0)
                length = kZeroTranslationLength;
            m_scales[ORIENTATION_CHANGE_SCALE].GetValueColor(static_cast<float>(angle / length),
                                                             result);
        }
        break;
    case kStartAxisScheme:
        if (hasMove)
        {
            readTrace();
            // Uses the deviation scale, as the move-position scheme does, so changing that scale
            // recolours these schemes too. For a unit axis the key runs from -1/3 to 1/3.
            m_scales[DEVIATION_SCALE].GetValueColor(static_cast<float>(startAxis.z / 3.0), result);
        }
        break;
    case kOrientationDirectionScheme:
        if (hasMove)
        {
            readTrace();
            Vector3 direction = Difference(endAxis, startAxis);
            // A move without orientation change (every 3-axis move) has no
            // direction and keeps the mesh colour.
            if (!Normalize(direction))
                break;
            // The colour encodes the direction itself: a change along +x gives the bytes 255, 127,
            // 127.
            result = qvvColor(DirectionByte(direction.x), DirectionByte(direction.y),
                              DirectionByte(direction.z));
        }
        break;
    case kHeightChangeScheme:
        if (hasMove)
        {
            readTrace();
            // A move without translation keeps the key 0 and is coloured like one that runs level.
            float key = 0.0f;
            if (Length(translation) != 0.0)
            {
                // The sum points along the mean of both axes. Exactly opposite axes cancel to
                // zero, which leaves no reference direction and keeps the mesh colour.
                Vector3 axisSum = {startAxis.x + endAxis.x, startAxis.y + endAxis.y,
                                   startAxis.z + endAxis.z};
                if (!Normalize(axisSum))
                    break;
                // The result can be ignored because the length was found to be non-zero above.
                Normalize(translation);
                // The sine of the climb angle against the plane square to the axis is the dot
                // product of the unit vectors: translation (1, 0, 1) with axis (0, 0, 1) gives
                // 0.7071, so 45 degrees. Motion along the axis gives 90, against it -90.
                key = static_cast<float>(std::asin(ClampUnit(Dot(translation, axisSum))) *
                                         kDegreesPerRadian);
            }
            m_scales[HEIGHT_CHANGE_SCALE].GetValueColor(key, result);
        }
        break;
    case kMovePositionScheme:
        if (hasMove)
        {
            // Position 2.5 in a list of 10 moves gives 0.25. A valid position implies a non-empty
            // list, so the divisor is not zero; the clamp below absorbs the small tolerance at
            // both ends.
            const double share =
                static_cast<double>(value) / static_cast<double>(m_moveList->GetMoveCount());
            m_scales[DEVIATION_SCALE].GetValueColor(
                static_cast<float>(std::min(1.0, std::max(0.0, share))), result);
        }
        break;
    case kOperationScheme:
        if (hasMove)
        {
            const int32_t operationId = m_moveList->GetMoveOperationId(move);
            m_scales[OPERATION_SCALE].GetValueColor(static_cast<float>(operationId), result);
        }
        break;
    case kChunkScheme:
    {
        const qvvColorScheme& scale = m_scales[CHUNK_SCALE];
        int64_t label = 0;
        // The empty test must precede the modulo, which would otherwise divide by zero. Labels
        // wrap around the scale: label 7 with 5 entries takes entry 2. No move is needed here,
        // only the marker.
        if (!scale.empty() && GetChunkLabel(data.m_marker, label))
            result =
                scale[static_cast<std::size_t>(label % static_cast<int64_t>(scale.size()))].second;
        break;
    }
    default:
        QVV_DEBUG_LOG("WARNING: Unknown color-scheme! Using default-color!");
        break;
    }

    // The mark overrides the colour chosen above in these three schemes only; in the others the
    // scale colour stays readable for flagged vertices too.
    if ((m_scheme == kSolidScheme || m_scheme == kToolScheme || m_scheme == kOperationScheme) &&
        IsMarked(data, hasMove, move))
        result = qvvColor(kMarkRed, kMarkGreen, kMarkBlue);

    colour = WithAlpha(result, m_meshColor);
}

void qvvVertexDataVisualizer::ComputeColor(const MeshPoint& point, const Vector& position,
                                           const Vector& normal, qvvColor& colour) const
{
    ComputeColor(point.m_data, position, normal, colour);
}

// Repeats the validity test of ComputeColor, so a picked vertex reports the same tool that colours
// it in the tool scheme.
int32_t qvvVertexDataVisualizer::GetMoveToolId(float value) const
{
    if (m_moveList == nullptr || !m_moveList->IsValidMovePosition(value))
        return -1;
    return m_moveList->GetMoveToolId(m_moveList->GetMoveIndex(value));
}

const qvvVertexData& qvvVertexDataVisualizer::GetVertexData(const std::vector<MeshPoint>& points,
                                                            std::size_t index)
{
    // The reference points into the array and ends with any reallocation of it.
    return points.at(index).m_data;
}

const qvvVertexDataVisualizer::MeshPoint&
qvvVertexDataVisualizer::GetPoint(const std::vector<MeshPoint>& points, std::size_t index)
{
    return points.at(index);
}

qvvVertexDataVisualizer::Vector
qvvVertexDataVisualizer::GetPosition(const std::vector<MeshPoint>& points, std::size_t index)
{
    const MeshPoint& point = points.at(index);
    return Vector(point.x, point.y, point.z);
}

void qvvVertexDataVisualizer::SetPosition(std::vector<MeshPoint>& points, std::size_t index,
                                          const Vector& position)
{
    // Only the coordinates change; the vertex data, including the normal, stays as it was and must
    // be updated separately if the surface turns.
    MeshPoint& point = points.at(index);
    point.x = position.x;
    point.y = position.y;
    point.z = position.z;
}

void qvvVertexDataVisualizer::CopyPoint(std::vector<MeshPoint>& points, std::size_t index,
                                        const MeshPoint& point)
{
    // The source may be an element of the same array, since nothing is resized here.
    MeshPoint& target = points.at(index);
    target.x = point.x;
    target.y = point.y;
    target.z = point.z;
    target.m_data = point.m_data;
}

qvvVertexData qvvVertexDataVisualizer::GetSecondNormalVertexData(const qvvExtendedMeshPoint& point)
{
    // The copy keeps the value, marker and flags, so both normals of a point yield the same scheme
    // colour.
    qvvVertexData data = point.m_data;
    data.m_normalX = point.m_secondNormalX;
    data.m_normalY = point.m_secondNormalY;
    data.m_normalZ = point.m_secondNormalZ;
    return data;
}

} // namespace Verifier
