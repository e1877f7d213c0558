#pragma once

#include "verifier/collision/kblFrame.h"

#include <cstdint>

namespace Korbel
{

// The frame of a tool along one move, t in [0, 1], under one of three motion
// models. Immutable after construction.
template <typename T> class FrameInterpolator
{
public:
    enum Type : int32_t
    {
        // Position and orientation blended independently.
        LINEAR = 0,
        // Linear position, orientation turned at a constant rate.
        SPHERICAL = 1,
        // A screw motion: position and orientation turn together about one axis.
        HELICAL = 2
    };

    // Equal orientations always give LINEAR. A HELICAL move whose screw axis
    // cannot be reconstructed is reported and interpolated SPHERICAL.
    FrameInterpolator(const Frame<T>& start, const Frame<T>& end, int32_t type);
    virtual ~FrameInterpolator() = default;

    // t at or below 0 gives the start frame, at or above 1 the end frame.
    Frame<T> GetFrame(T t) const;
    // Velocity per unit of t of the tool point that is at the world point at t.
    Vector<T, 3> PointVelocity(T t, const Vector<T, 3>& point) const;
    // A length estimate of the move of the tool-local point.
    T Length(const Vector<T, 3>& point) const;

    const Frame<T>& GetStart() const { return m_start; }
    const Frame<T>& GetEnd() const { return m_end; }
    int32_t GetType() const { return m_type; }
    const Vector<T, 3>& GetCenter() const { return m_center; }
    const Vector<T, 3>& GetAxial() const { return m_axial; }
    T GetAngle() const { return m_angle; }

private:
    // False when the reconstructed screw does not carry start onto end.
    bool SetUpHelical();

    Frame<T> m_start;
    Frame<T> m_end;
    int32_t m_type;
    Vector<T, 3> m_center;
    Vector<T, 3> m_axial;
    Quaternion<T> m_relative;
    T m_angle = T(0);
    Vector<T, 3> m_omega;
    Vector<T, 3> m_velocity;
};

extern template class FrameInterpolator<float>;
extern template class FrameInterpolator<double>;

} // namespace Korbel
