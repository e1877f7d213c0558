/*
 * Builds the meridians of a solid of revolution by rotating one profile in equal steps through a
 * full turn. Revolve asks GetSegmentCount for the number of steps, which grows with the largest
 * radius and falls with a coarser tolerance, then has RotateProfile make the copies. A radius or
 * tolerance that is too small raises an exception before the output list is touched.
 */
#include "foundation/tools/qvRevolveProfileSrv.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T> qvRevolveProfileSrv<T>::qvRevolveProfileSrv(T tolerance) : m_tolerance(tolerance)
{
}

template <class T>
int qvRevolveProfileSrv<T>::GetSegmentCount(const ProfilePtr& profile, int axis) const
{
    T radius = 0;
    for (const misc::qvAutoPointer<qv3dPoint<T>>& point : profile->GetPoints())
    {
        const T value = std::fabs(axis == 0 ? point->GetY() : point->GetX());
        if (value > radius)
            radius = value;
    }
    if (radius <= kRevolveMinRadius)
        throw misc::qvException(0, "Profile could not be revolved. ( maxRadius = 0)", nullptr);
    // A tolerance that is not a positive number is refused the same way.
    if (!(m_tolerance > kRevolveMinTolerance))
        throw misc::qvException(0, "Profile could not be revolved.(tolerance = 0)", nullptr);
    if (radius <= m_tolerance)
        return kRevolveMinSegments;
    // In double precision: in single precision a tiny tolerance gives a zero
    // angle and an undefined count.
    const double theta =
        std::acos(1.0 - static_cast<double>(m_tolerance) / static_cast<double>(radius));
    // theta is half the angle of a chord whose greatest distance from the arc equals the
    // tolerance. Radius 10 and tolerance 0.001 give theta = 0.01414 and a count of 222 before the
    // limits apply.
    const double count = std::trunc(2.0 * M_PI / (2.0 * theta));
    // The negated test also sends an infinite count, from theta = 0, to the maximum; converting it
    // to int would be undefined.
    if (!(count < kRevolveMaxSegments))
        return kRevolveMaxSegments;
    const int n = static_cast<int>(count);
    return n > kRevolveMinSegments ? n : kRevolveMinSegments;
}

template <class T>
typename qvRevolveProfileSrv<T>::ProfilePtr
qvRevolveProfileSrv<T>::RotateProfile(const ProfilePtr& profile, T angle, int axis,
                                      bool heightFromZ) const
{
    const T c = std::cos(angle);
    const T s = std::sin(angle);
    ProfilePtr rotated(new qv3dPolyLine<T>());
    for (const misc::qvAutoPointer<qv3dPoint<T>>& point : profile->GetPoints())
    {
        const T x = point->GetX(), y = point->GetY(), z = point->GetZ();
        if (axis == 2)
        {
            const T h = heightFromZ ? z : y;
            // A point on the axis gets exact zeros and does not depend on the angle.
            if (x == 0)
                rotated->AddPoint(qv3dPoint<T>(0, 0, h));
            else
                rotated->AddPoint(qv3dPoint<T>(c * x, s * x, h));
        }
        else if (axis == 1)
        {
            if (x == 0)
                rotated->AddPoint(qv3dPoint<T>(0, y, 0));
            else
                rotated->AddPoint(qv3dPoint<T>(c * x, y, s * x));
        }
        else
        {
            if (y == 0)
                rotated->AddPoint(qv3dPoint<T>(x, 0, 0));
            else
                rotated->AddPoint(qv3dPoint<T>(x, c * y, s * y));
        }
    }
    return rotated;
}

template <class T>
void qvRevolveProfileSrv<T>::Revolve(const ProfilePtr& profile, ProfileList& meridians,
                                     bool dropChanged, int axis, bool heightFromZ) const
{
    const int n = GetSegmentCount(profile, 2);
    const T step = static_cast<T>(2.0 * M_PI) / static_cast<T>(n);
    const size_t count = profile->GetPoints().size();
    ProfileList copies;
    copies.push_back(profile);
    // Starts at 1 because the profile itself stands for angle 0, and stops before n, which would
    // repeat it. Multiplying i by the step avoids adding up rounding errors.
    for (int i = 1; i < n; ++i)
    {
        ProfilePtr rotated = RotateProfile(profile, static_cast<T>(i) * step, axis, heightFromZ);
        if (dropChanged && rotated->GetPoints().size() != count)
            continue;
        copies.push_back(rotated);
    }
    // Spliced at the end so that an exception while rotating leaves the caller's list as it was.
    meridians.splice(meridians.end(), copies);
}

template class qvRevolveProfileSrv<float>;

} // namespace cadcam
