/*
 * Tests a profile's points in a fixed order and reports problems through virtual hooks, which a
 * tool part class turns into its own exception or leaves empty. ValidatePoints walks the pieces
 * for falling heights, then looks at the start height, the smallest x and at last the lines that
 * would close the profile to the axis. Because the overriding hooks throw, the first problem to
 * reach one ends the check and decides the error code.
 */
#include "foundation/tools/qvProfileValidation.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

struct Segment
{
    double x1, y1, x2, y2;
};

bool Within(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Exact test, no tolerance: stored tools were accepted by this arithmetic.
bool SegmentsCross(const Segment& closing, const Segment& segment)
{
    const double x1 = closing.x1, y1 = closing.y1, x2 = closing.x2, y2 = closing.y2;
    const double x3 = segment.x1, y3 = segment.y1, x4 = segment.x2, y4 = segment.y2;
    // d is zero for parallel lines and also for a closing line of no length, such as one from a
    // start at x = 0; neither counts as a crossing.
    const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0)
        return false;
    const double a = x1 * y2 - y1 * x2;
    const double b = x3 * y4 - y3 * x4;
    // For a closing line (5, 0)-(0, 0) and a segment (3, -1)-(3, 2), d = -15, a = 0 and b = 9,
    // which gives px = 3 and py = 0, inside both segments, so they cross.
    const double px = (a * (x3 - x4) - (x1 - x2) * b) / d;
    const double py = (a * (y3 - y4) - (y1 - y2) * b) / d;
    return Within(px, x1, x2) && Within(px, x3, x4) && Within(py, y1, y2) && Within(py, y3, y4);
}

// A horizontal end segment running toward the axis lies on its closing line.
bool EndRunsAlongClosingLine(const qv2dPoint<double>& end, const qv2dPoint<double>& next)
{
    if (std::fabs(end.GetY() - next.GetY()) > kProfileAxisTolerance)
        return false;
    // Only the direction toward x = 0 overlaps the closing line: 5 to 3 does, 3 to 5 leads away
    // from it. The second case mirrors this for negative x.
    const double x0 = end.GetX();
    const double x1 = next.GetX();
    return (x0 > kProfileAxisTolerance && x0 > x1 + kProfileAxisTolerance) ||
           (x0 < -kProfileAxisTolerance && x0 < x1 - kProfileAxisTolerance);
}

} // namespace

void qvProfileValidation::OnCylinder(double, double heightChange, double)
{
    // WalkPoints has already skipped changes within this tolerance, so what it sends here and
    // passes this test is a real drop.
    if (heightChange < kProfileWalkTolerance)
        OnFallingHeight();
}

void qvProfileValidation::OnCone(double, double, double heightChange, double)
{
    if (heightChange < kProfileWalkTolerance)
        OnFallingHeight();
}

std::vector<qv2dPoint<double>>
qvProfileValidation::CollectPoints(const qv2dPolyLine<double>& profile)
{
    std::vector<qv2dPoint<double>> points;
    for (const auto& point : profile.GetPoints())
        points.push_back(*point);
    return points;
}

void qvProfileValidation::Validate(const qv2dPolyLine<double>& profile)
{
    ValidatePoints(CollectPoints(profile));
}

void qvProfileValidation::ValidatePoints(const std::vector<qv2dPoint<double>>& points)
{
    WalkPoints(points);
    if (points.empty())
        return;
    if (std::fabs(points.front().GetY()) > kProfileWalkTolerance)
        OnNotStartingAtZero();
    double minX = points.front().GetX();
    for (const auto& point : points)
        minX = std::min(minX, point.GetX());
    if (minX < -kProfileWalkTolerance)
        OnNegativeX();
    if (points.size() <= 2)
        return;
    CheckClosingLines(points);
}

void qvProfileValidation::CheckClosingLines(const std::vector<qv2dPoint<double>>& points)
{
    const qv2dPoint<double>& first = points.front();
    const qv2dPoint<double>& last = points.back();
    // With both ends on the axis there is nothing left to close; the next test does the same for a
    // profile that ends where it began.
    if (std::fabs(first.GetX()) <= kProfileAxisTolerance &&
        std::fabs(last.GetX()) <= kProfileAxisTolerance)
        return;
    if (std::fabs(first.GetX() - last.GetX()) <= kProfileAxisTolerance &&
        std::fabs(first.GetY() - last.GetY()) <= kProfileAxisTolerance)
        return;

    // SegmentsCross ignores parallel lines, so an end segment lying on its own closing line has to
    // be caught here.
    if (EndRunsAlongClosingLine(first, points[1]))
        OnClosingLinesCross();
    if (EndRunsAlongClosingLine(last, points[points.size() - 2]))
        OnClosingLinesCross();

    // Repeated neighbours are dropped so that segment 0 is the one that really leaves the first
    // point; a zero-length segment there would let segment 1 touch the closing line's start and
    // count as a crossing.
    std::vector<qv2dPoint<double>> unique;
    for (const auto& point : points)
    {
        if (unique.empty() || unique.back().GetX() != point.GetX() ||
            unique.back().GetY() != point.GetY())
            unique.push_back(point);
    }
    if (unique.size() <= 2)
        return;

    auto segmentAt = [&unique](size_t i) {
        return Segment{unique[i].GetX(), unique[i].GetY(), unique[i + 1].GetX(),
                       unique[i + 1].GetY()};
    };
    const size_t segmentCount = unique.size() - 1;
    const Segment firstClosing{unique.front().GetX(), unique.front().GetY(), 0.0,
                               unique.front().GetY()};
    // Segment 0 is left out because it shares the closing line's start point, and touching counts
    // as crossing. With four distinct points there are three segments: this loop tests 1 and 2,
    // the one below tests 1 and 0.
    for (size_t i = 1; i < segmentCount; ++i)
    {
        if (SegmentsCross(firstClosing, segmentAt(i)))
            OnClosingLinesCross();
    }
    const Segment lastClosing{unique.back().GetX(), unique.back().GetY(), 0.0,
                              unique.back().GetY()};
    for (size_t i = segmentCount - 1; i-- > 0;)
    {
        if (SegmentsCross(lastClosing, segmentAt(i)))
            OnClosingLinesCross();
    }
}

void qvHolderValidation::OnInvalidRadius()
{
    throw qvcadcamException(qvcadcamException::INVALID_HOLDER_RADIUS);
}
void qvHolderValidation::OnNegativeX()
{
    throw qvcadcamException(qvcadcamException::HOLDER_PROFILE_NEGATIVE_X);
}
void qvHolderValidation::OnEqualLastHeights()
{
    throw qvcadcamException(qvcadcamException::HOLDER_PROFILE_EQUAL_LAST_HEIGHTS);
}
void qvHolderValidation::OnClosingLinesCross()
{
    throw qvcadcamException(qvcadcamException::CONTOUR_SELF_INTERSECTS);
}

void qvArborValidation::OnInvalidRadius()
{
    throw qvcadcamException(qvcadcamException::INVALID_ARBOR_RADIUS);
}
void qvArborValidation::OnNegativeX()
{
    throw qvcadcamException(qvcadcamException::ARBOR_PROFILE_NEGATIVE_X);
}
void qvArborValidation::OnClosingLinesCross()
{
    throw qvcadcamException(qvcadcamException::CONTOUR_SELF_INTERSECTS);
}

void qvNonCuttingPartValidation::OnInvalidRadius()
{
    throw qvcadcamException(qvcadcamException::INVALID_NONCUTTING_PART_RADIUS);
}
void qvNonCuttingPartValidation::OnClosingLinesCross()
{
    throw qvcadcamException(qvcadcamException::NONCUTTING_CONTOUR_SELF_INTERSECTS);
}

void qvCuttingPartValidation::Validate(const qv2dPolyLine<double>& profile)
{
    const std::vector<qv2dPoint<double>> points = CollectPoints(profile);
    if (points.size() > 1 && std::fabs(points.front().GetX()) <= kProfileAxisTolerance)
    {
        // A start on the axis has a closing line of next to no length, so a copy with (0, 0), (5,
        // 2) changed to (5, 0), (5, 2) gives it one to test. The profile as given is still checked
        // afterwards.
        std::vector<qv2dPoint<double>> movedStart = points;
        movedStart.front() = qv2dPoint<double>(points[1].GetX(), points.front().GetY());
        ValidatePoints(movedStart);
    }
    ValidatePoints(points);
}
void qvCuttingPartValidation::OnInvalidRadius()
{
    throw qvcadcamException(qvcadcamException::INVALID_CUTTING_PART_RADIUS);
}
void qvCuttingPartValidation::OnNegativeX()
{
    throw qvcadcamException(qvcadcamException::CUTTING_PROFILE_NEGATIVE_X);
}
void qvCuttingPartValidation::OnClosingLinesCross()
{
    throw qvcadcamException(qvcadcamException::CUTTING_CONTOUR_SELF_INTERSECTS);
}

} // namespace cadcam
