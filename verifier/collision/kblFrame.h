#pragma once

#include "verifier/collision/kblQuaternion.h"
#include "verifier/collision/kblTolerances.h"
#include "verifier/collision/kblVector.h"

namespace Korbel
{

// A rigid placement: a tool-local point p goes to Rotate(orientation, p) + position.
template <typename T> struct Frame
{
    Frame() noexcept = default;
    Frame(const Vector<T, 3>& position, const Quaternion<T>& orientation) noexcept
        : m_position(position), m_orientation(orientation)
    {
    }

    bool IsIdentity() const noexcept
    {
        return m_position.Equals(Vector<T, 3>(), KitTolerance<T>()) &&
               m_orientation.IsIdentity(T(0));
    }

    Vector<T, 3> Apply(const Vector<T, 3>& point) const noexcept
    {
        return m_orientation.Rotate(point) + m_position;
    }

    Frame Inverse() const noexcept
    {
        if (IsIdentity())
            return Frame();
        if (m_orientation.IsIdentity(T(0)))
            return Frame(-m_position, Quaternion<T>());
        const Quaternion<T> conjugate = m_orientation.Conjugate();
        // An exact zero stays an exact zero (no -0 from the rotation).
        if (m_position.SquaredLength() == T(0))
            return Frame(Vector<T, 3>(), conjugate);
        return Frame(-conjugate.Rotate(m_position), conjugate);
    }

    // a after b: first b, then a.
    static Frame Compose(const Frame& a, const Frame& b) noexcept
    {
        return Frame(a.m_position + a.m_orientation.Rotate(b.m_position),
                     Quaternion<T>::Multiply(a.m_orientation, b.m_orientation));
    }

    Vector<T, 3> m_position;
    Quaternion<T> m_orientation;
};

using Framef = Frame<float>;
using Framed = Frame<double>;

} // namespace Korbel
