#pragma once

#include "foundation/geometry/qv3dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"

#include <list>

namespace cadcam
{

// Turns a profile lying in a plane through an axis into its rotated copies
// (meridians), as many as the chordal tolerance asks for, at least 120.
template <class T> class qvRevolveProfileSrv
{
public:
    typedef misc::qvAutoPointer<qv3dPolyLine<T>> ProfilePtr;
    typedef std::list<ProfilePtr> ProfileList;

    explicit qvRevolveProfileSrv(T tolerance);
    virtual ~qvRevolveProfileSrv() = default;

    // The number of meridians for the profile about the axis (0 x, 1 y, 2 z).
    int GetSegmentCount(const ProfilePtr& profile, int axis) const;
    // One point per profile point, rotated by the angle (radians) about the axis.
    ProfilePtr RotateProfile(const ProfilePtr& profile, T angle, int axis, bool heightFromZ) const;
    // Appends the profile itself, then its copies in increasing angle. With
    // dropChanged a copy whose point count differs from the profile's is left out.
    void Revolve(const ProfilePtr& profile, ProfileList& meridians, bool dropChanged, int axis,
                 bool heightFromZ) const;

    T GetTolerance() const { return m_tolerance; }

private:
    T m_tolerance;
};

extern template class qvRevolveProfileSrv<float>;

} // namespace cadcam
