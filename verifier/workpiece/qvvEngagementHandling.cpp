#include "verifier/workpiece/qvvEngagementHandling.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Verifier
{

namespace
{

// Below this the host gave no slice thickness.
constexpr float kNoSliceThickness = 1e-6f;
// Share of a move's length below which its part in the tool plane is taken
// for rounding of an axial move.
constexpr float kAxialMoveRest = 1e-5f;
// The float nearest 2 pi: the end of the angle range.
constexpr float kTwoPi = 6.283185307179586f;

typedef cadcam::qvTPoint3d<float> Point;

float Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point Minus(const Point& a, const Point& b)
{
    return Point(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The entry of a table, grown with full entries when it is not there yet.
qvvFloatIntervalNail& GetEntry(qvvEngagementHandling::AngleTable& table, size_t index)
{
    if (table.size() <= index)
    {
        qvvFloatIntervalNail full;
        FillFloatInterval(full);
        table.resize(index + 1, full);
    }
    return table[index];
}

// Whether a bin quotient names an index; a grid without extent (a zero
// step) gives none, and such points are left out rather than overflowing.
bool IsIndex(double quotient)
{
    return std::isfinite(quotient) && quotient < double(std::numeric_limits<int32_t>::max());
}

// Empties the tracker's lists when it goes, also on an exception.
class ResultRelease
{
public:
    explicit ResultRelease(qvvEngagementHandling& tracker) : m_tracker(tracker) {}
    ~ResultRelease() { m_tracker.ReleaseResults(); }
    ResultRelease(const ResultRelease&) = delete;
    ResultRelease& operator=(const ResultRelease&) = delete;

private:
    qvvEngagementHandling& m_tracker;
};

} // namespace

qvvEngagementHandling::qvvEngagementHandling()
    : m_active(false), m_sliceThickness(0.0f), m_removedVolume(0.0f)
{
    for (qvVeskanVerifier::FieldCoordinateScaling& scaling : m_scalings)
        scaling.m_step = 1.0f;
}

void qvvEngagementHandling::StartTracking(qvVeskanVerifier& verifier, float sliceThickness)
{
    StopTracking(verifier);
    const bool threeViews = verifier.GetDataModel() == qvVeskanVerifier::QVV_FM_DEXELBLOCK;
    qvVeskanVerifier::CuttingResultToolParts parts;
    parts.m_cuttingEdge = true;
    verifier.SetCuttingResultCallback_And_GetTransformationInfo(
        m_scalings, parts, &m_results[VIEW_XYZ], threeViews ? &m_results[VIEW_ZXY] : nullptr,
        threeViews ? &m_results[VIEW_YZX] : nullptr);
    m_sliceThickness = sliceThickness;
    if (m_sliceThickness <= kNoSliceThickness)
        m_sliceThickness = std::min(
            {m_scalings[AXIS_X].m_step, m_scalings[AXIS_Y].m_step, m_scalings[AXIS_Z].m_step});
    m_active = true;
}

void qvvEngagementHandling::StopTracking(qvVeskanVerifier& verifier)
{
    // The lists are emptied even when detaching fails (no workpiece).
    const ResultRelease release(*this);
    if (!m_active)
        return;
    m_active = false;
    qvVeskanVerifier::CuttingResultToolParts parts;
    parts.m_cuttingEdge = true;
    parts.m_nonCuttingEdge = true;
    parts.m_arbor = true;
    parts.m_holder = true;
    verifier.SetCuttingResultCallback_And_GetTransformationInfo(m_scalings, parts, nullptr, nullptr,
                                                                nullptr);
}

void qvvEngagementHandling::ProcessMove(const MATH::Frame<float>& start,
                                        const MATH::Frame<float>& end)
{
    if (!m_active)
        return;
    // The records of this move are used up whatever happens, so that a
    // failed move does not leak into the next one.
    const ResultRelease release(*this);

    ComputeRemovedVolume();

    m_heightAngles.clear();
    m_radiusAngles.clear();
    MoveFrame frame;
    frame.m_middle = Point((start.m_position.x + end.m_position.x) / 2,
                           (start.m_position.y + end.m_position.y) / 2,
                           (start.m_position.z + end.m_position.z) / 2);
    const MATH::Quaternion<float>& q1 = start.m_orientation;
    const MATH::Quaternion<float>& q2 = end.m_orientation;
    MATH::Quaternion<float> middle(q1.w / 2 + q2.w / 2, q1.x / 2 + q2.x / 2, q1.y / 2 + q2.y / 2,
                                   q1.z / 2 + q2.z / 2);
    const float length = std::sqrt(middle.w * middle.w + middle.x * middle.x + middle.y * middle.y +
                                   middle.z * middle.z);
    if (length == 0)
        throw misc::qvException(0, "Cannot interpolate for 180\xB0 orientation-change!", nullptr);
    middle = MATH::Quaternion<float>(middle.w / length, middle.x / length, middle.y / length,
                                     middle.z / length);
    frame.m_axes[0] = middle.Rotate(Point(1, 0, 0));
    frame.m_axes[1] = middle.Rotate(Point(0, 1, 0));
    frame.m_axes[2] = middle.Rotate(Point(0, 0, 1));

    const Point move = Minus(end.m_position, start.m_position);
    const Point feed = middle.Inverse().Rotate(move);
    const float feedLength = std::sqrt(feed.x * feed.x + feed.y * feed.y);
    // A move along a tilted axis keeps a rounding rest in the tool plane;
    // that rest is no feed direction.
    const float moveLength = std::sqrt(Dot(move, move));
    if (feedLength > kAxialMoveRest * moveLength)
    {
        frame.m_feedX = feed.x / feedLength;
        frame.m_feedY = feed.y / feedLength;
    }
    frame.m_largestCell =
        std::max({m_scalings[AXIS_X].m_step, m_scalings[AXIS_Y].m_step, m_scalings[AXIS_Z].m_step});

    for (View view : {VIEW_XYZ, VIEW_YZX, VIEW_ZXY})
        PrintEngagementAnglesForNailVec(view, frame);
}

void qvvEngagementHandling::PrintEngagementAnglesForNailVec(View view, const MoveFrame& frame)
{
    const qvVeskanVerifier::FieldCoordinateScaling& sx = m_scalings[AXIS_X];
    const qvVeskanVerifier::FieldCoordinateScaling& sy = m_scalings[AXIS_Y];
    const qvVeskanVerifier::FieldCoordinateScaling& sz = m_scalings[AXIS_Z];
    for (const qvvCuttingResultRecord& record : m_results[view])
    {
        const float i = static_cast<float>(record.m_column);
        const float j = static_cast<float>(record.m_row);
        // End flag: 0 only the second height touches, 1 only the first,
        // 2 neither, anything else both.
        const bool first = record.m_kind != 0 && record.m_kind != 2;
        const bool second = record.m_kind != 1 && record.m_kind != 2;
        for (int end = 0; end < 2; ++end)
        {
            if (!(end == 0 ? first : second))
                continue;
            const float height = end == 0 ? record.m_firstHeight : record.m_secondHeight;
            Point point;
            switch (view)
            {
            case VIEW_XYZ:
                point = Point(i * sx.m_step + sx.m_origin, j * sy.m_step + sy.m_origin, height);
                break;
            case VIEW_YZX:
                point = Point(height, i * sy.m_step + sy.m_origin, j * sz.m_step + sz.m_origin);
                break;
            default:
                point = Point(j * sx.m_step + sx.m_origin, height, i * sz.m_step + sz.m_origin);
                break;
            }
            AddContactPoint(point, frame);
        }
    }
}

void qvvEngagementHandling::AddContactPoint(const Point& point, const MoveFrame& frame)
{
    const Point v = Minus(point, frame.m_middle);
    const float a = Dot(v, frame.m_axes[0]);
    const float b = Dot(v, frame.m_axes[1]);
    const float distance = std::sqrt(a * a + b * b);
    if (distance == 0)
        return;
    const float ux = a / distance;
    const float uy = b / distance;
    const float radius = std::max(distance, frame.m_largestCell);

    // Angle 0 is the feed turned by +90 degrees about the tool axis.
    float angle = MATH::SafeAcos(ux * -frame.m_feedY + uy * frame.m_feedX);
    if (ux * frame.m_feedX + uy * frame.m_feedY < 0)
        angle = kTwoPi - angle;
    // One cell seen from the axis at this radius.
    const float cell = frame.m_largestCell;
    const float halfWidth = MATH::SafeAcos(1 - cell * cell / (radius * radius)) / 2;

    qvvFloatIntervalNail* entry = nullptr;
    const double slice = std::floor(double(Dot(v, frame.m_axes[2]) / m_sliceThickness));
    if (!IsIndex(slice))
        return;
    if (slice >= 0)
        entry = &GetEntry(m_heightAngles, static_cast<size_t>(slice));
    else
    {
        const double ring = std::floor(double(radius / m_sliceThickness));
        if (!IsIndex(ring))
            return;
        if (ring < 0)
            throw misc::qvException(0,
                                    "Encountered negative radius in "
                                    "qvvEngagementHandling::PrintEngagementAnglesForNailVec",
                                    nullptr);
        entry = &GetEntry(m_radiusAngles, static_cast<size_t>(ring));
    }
    RemoveContactRange(*entry, angle - halfWidth, angle + halfWidth);
}

void qvvEngagementHandling::RemoveContactRange(qvvFloatIntervalNail& entry, float start, float end)
{
    while (start < 0)
    {
        start += kTwoPi;
        end += kTwoPi;
    }
    while (start >= kTwoPi)
    {
        start -= kTwoPi;
        end -= kTwoPi;
    }
    while (start < end)
    {
        const float stop = std::min(end, kTwoPi);
        SubtractFloatInterval(entry, start, stop);
        start = stop - kTwoPi;
        end -= kTwoPi;
    }
}

void qvvEngagementHandling::GetContactRanges(const AngleTable& table,
                                             qvVeskanVerifier::EngagementAngles& ranges)
{
    ranges.assign(table.size(), std::vector<std::pair<float, float>>());
    for (size_t index = 0; index < table.size(); ++index)
    {
        const qvvFloatIntervalNail& entry = table[index];
        for (size_t k = 1; k < entry.size(); ++k)
            ranges[index].emplace_back(entry[k - 1].second, entry[k].first);
    }
}

float qvvEngagementHandling::ComputeRemovedVolume()
{
    // The two grid axes of each view's nails: z nails lie over x and y, y
    // nails over z and x, x nails over y and z.
    const float areas[VIEW_COUNT] = {
        m_scalings[AXIS_X].m_step * m_scalings[AXIS_Y].m_step,
        m_scalings[AXIS_Z].m_step * m_scalings[AXIS_X].m_step,
        m_scalings[AXIS_Y].m_step * m_scalings[AXIS_Z].m_step,
    };
    double sum = 0.0;
    int views = 0;
    for (int view = 0; view < VIEW_COUNT; ++view)
    {
        if (m_results[view].empty())
            continue;
        double length = 0.0;
        for (const qvvCuttingResultRecord& record : m_results[view])
            length += std::fabs(double(record.m_secondHeight) - double(record.m_firstHeight));
        sum += length * areas[view];
        ++views;
    }
    m_removedVolume = views == 0 ? 0.0f : static_cast<float>(sum / views);
    return m_removedVolume;
}

void qvvEngagementHandling::ReleaseResults()
{
    for (ResultList& results : m_results)
        ResultList().swap(results);
}

} // namespace Verifier
