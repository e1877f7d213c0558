#pragma once

#include "verifier/collision/kblTolerances.h"
#include "verifier/collision/kblVector.h"

#include <cmath>
#include <cstddef>

namespace Korbel
{

// A quaternion w + xi + yj + zk, scalar part first. Unit quaternions are the
// rotations of the kit: (cos(a/2), sin(a/2)·u) turns by a about the unit axis u.
template <typename T> class Quaternion
{
public:
    // The identity rotation.
    Quaternion() noexcept : m_c(T(1), T(0), T(0), T(0)) {}
    Quaternion(T w, T x, T y, T z) noexcept : m_c(w, x, y, z) {}
    Quaternion(T w, const Vector<T, 3>& v) noexcept : m_c(w, v[0], v[1], v[2]) {}

    // Components in the order w, x, y, z.
    T& operator[](std::size_t i) noexcept { return m_c[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_c[i]; }
    T W() const noexcept { return m_c[0]; }
    Vector<T, 3> VectorPart() const noexcept { return Vector<T, 3>(m_c[1], m_c[2], m_c[3]); }

    // The rotation by degrees about axis; a near-zero axis gives the identity.
    static Quaternion FromAxisAngle(T degrees, const Vector<T, 3>& axis) noexcept
    {
        const T length = axis.Length();
        if (length <= KitTolerance<T>())
        {
            return Quaternion();
        }
        const T half = kPi<T> * degrees / T(360);
        Vector<T, 3> unit = axis;
        unit /= length;
        return Quaternion(std::cos(half), std::sin(half) * unit);
    }

    bool IsIdentity(T tolerance) const noexcept
    {
        const T n2 = SquaredNorm();
        if (!(T(1) - tolerance <= n2 && n2 <= T(1) + tolerance))
        {
            return false;
        }
        const T w = m_c[0];
        return w == T(1) || w == T(-1) || w > T(1) - tolerance || w < tolerance - T(1);
    }

    // The unit rotation axis; (0, 0, 1) when there is no vector part.
    Vector<T, 3> Axis() const noexcept
    {
        Vector<T, 3> v = VectorPart();
        const T length = v.Length();
        if (length == T(0))
        {
            return Vector<T, 3>(T(0), T(0), T(1));
        }
        return v /= length;
    }
    // Half the rotation angle, in radians; atan2 stays defined for |w| slightly above 1.
    T HalfAngle() const noexcept { return std::atan2(VectorPart().Length(), m_c[0]); }
    // The full rotation angle in degrees.
    T AngleDegrees() const noexcept { return HalfAngle() * T(360) / kPi<T>; }
    // The half angle times the axis.
    Vector<T, 3> Log() const noexcept { return HalfAngle() * Axis(); }
    // For a unit quaternion the rotation by t times the angle about the same axis.
    Quaternion Power(T t) const noexcept
    {
        const T theta = HalfAngle();
        const T norm = std::sqrt(SquaredNorm());
        return Quaternion(norm * std::cos(t * theta), (norm * std::sin(t * theta)) * Axis());
    }

    Quaternion Conjugate() const noexcept { return Quaternion(m_c[0], -m_c[1], -m_c[2], -m_c[3]); }

    Vector<T, 3> Rotate(const Vector<T, 3>& v) const noexcept
    {
        const Vector<T, 3> u = VectorPart();
        const T w = m_c[0];
        return (w * w - u.SquaredLength()) * v + (T(2) * u.Dot(v)) * u + (T(2) * w) * u.Cross(v);
    }

    // The Hamilton product a·b. A result already within the kit tolerance of
    // unit length is renormalised to stop drift in long products; a badly
    // scaled one is left as computed.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b) noexcept
    {
        const Vector<T, 3> ua = a.VectorPart();
        const Vector<T, 3> ub = b.VectorPart();
        const T wa = a.m_c[0];
        const T wb = b.m_c[0];
        Quaternion r(wa * wb - ua.Dot(ub), wa * ub + wb * ua + ua.Cross(ub));
        const T n2 = r.SquaredNorm();
        const T tolerance = KitTolerance<T>();
        if (T(1) - tolerance < n2 && n2 < T(1) + tolerance)
        {
            r.Normalize();
        }
        return r;
    }

    Quaternion& operator+=(const Quaternion& b) noexcept
    {
        m_c += b.m_c;
        return *this;
    }
    Quaternion& operator-=(const Quaternion& b) noexcept
    {
        m_c -= b.m_c;
        return *this;
    }
    Quaternion& operator*=(T s) noexcept
    {
        m_c *= s;
        return *this;
    }
    friend Quaternion operator+(Quaternion a, const Quaternion& b) noexcept { return a += b; }
    friend Quaternion operator-(Quaternion a, const Quaternion& b) noexcept { return a -= b; }
    friend Quaternion operator*(T s, Quaternion a) noexcept { return a *= s; }
    friend Quaternion operator*(Quaternion a, T s) noexcept { return a *= s; }

    T SquaredNorm() const noexcept { return m_c.SquaredLength(); }
    // A zero quaternion stays as it is.
    Quaternion& Normalize() noexcept
    {
        m_c.Normalize();
        return *this;
    }
    bool Equals(const Quaternion& b, T tolerance) const noexcept
    {
        return m_c.Equals(b.m_c, tolerance);
    }

private:
    // Stored as a 4-vector, which supplies the componentwise arithmetic.
    Vector<T, 4> m_c;
};

} // namespace Korbel
