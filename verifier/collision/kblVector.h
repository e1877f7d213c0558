#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Korbel
{

// A small fixed-size vector of the topology kit: N components x, y, z, ...
// stored contiguously. Operations that work in place return the vector.
template <typename T, int N> class Vector
{
    static_assert(N >= 1, "a vector has at least one component");

public:
    Vector() noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            m_c[i] = T(0);
        }
    }
    template <int M = N, typename = std::enable_if_t<M == 2>> Vector(T x, T y) noexcept : m_c{x, y}
    {
    }
    template <int M = N, typename = std::enable_if_t<M == 3>>
    Vector(T x, T y, T z) noexcept : m_c{x, y, z}
    {
    }
    template <int M = N, typename = std::enable_if_t<M == 4>>
    Vector(T x, T y, T z, T w) noexcept : m_c{x, y, z, w}
    {
    }

    // Component i; an index past the end gives the last component.
    T& operator[](std::size_t i) noexcept { return m_c[i < N ? i : N - 1]; }
    const T& operator[](std::size_t i) const noexcept { return m_c[i < N ? i : N - 1]; }
    T* Data() noexcept { return m_c; }
    const T* Data() const noexcept { return m_c; }

    Vector& operator+=(const Vector& b) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            m_c[i] += b.m_c[i];
        }
        return *this;
    }
    Vector& operator-=(const Vector& b) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            m_c[i] -= b.m_c[i];
        }
        return *this;
    }
    Vector& operator*=(T s) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            m_c[i] *= s;
        }
        return *this;
    }
    Vector& operator/=(T s) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            m_c[i] /= s;
        }
        return *this;
    }

    friend Vector operator+(Vector a, const Vector& b) noexcept { return a += b; }
    friend Vector operator-(Vector a, const Vector& b) noexcept { return a -= b; }
    friend Vector operator-(Vector a) noexcept { return a *= T(-1); }
    friend Vector operator*(T s, Vector a) noexcept { return a *= s; }
    friend Vector operator*(Vector a, T s) noexcept { return a *= s; }
    // The new-vector quotient multiplies by the reciprocal (the in-place form divides).
    friend Vector operator/(Vector a, T s) noexcept { return a *= T(1) / s; }

    // Exact componentwise comparison.
    friend bool operator==(const Vector& a, const Vector& b) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            if (!(a.m_c[i] == b.m_c[i]))
            {
                return false;
            }
        }
        return true;
    }
    friend bool operator!=(const Vector& a, const Vector& b) noexcept { return !(a == b); }

    T Dot(const Vector& b) const noexcept
    {
        T sum = T(0);
        for (int i = 0; i < N; ++i)
        {
            sum += m_c[i] * b.m_c[i];
        }
        return sum;
    }
    T SquaredLength() const noexcept { return Dot(*this); }
    T Length() const noexcept { return std::sqrt(SquaredLength()); }

    // A vector of length exactly 0 stays as it is.
    Vector& Normalize() noexcept
    {
        const T length = Length();
        if (length != T(0))
        {
            *this /= length;
        }
        return *this;
    }

    // True when every component differs by at most tolerance.
    bool Equals(const Vector& b, T tolerance) const noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            const T d = m_c[i] - b.m_c[i];
            if (!(-tolerance <= d && d <= tolerance))
            {
                return false;
            }
        }
        return true;
    }

    template <int M = N, typename = std::enable_if_t<M == 3>>
    Vector Cross(const Vector& b) const noexcept
    {
        return Vector(m_c[1] * b.m_c[2] - m_c[2] * b.m_c[1], m_c[2] * b.m_c[0] - m_c[0] * b.m_c[2],
                      m_c[0] * b.m_c[1] - m_c[1] * b.m_c[0]);
    }

    // This vector minus its part along the normal; a zero normal changes nothing.
    template <int M = N, typename = std::enable_if_t<M == 3>>
    Vector ProjectToPlane(const Vector& normal) const noexcept
    {
        const T nn = normal.Dot(normal);
        if (nn == T(0))
        {
            return *this;
        }
        return *this - (Dot(normal) / nn) * normal;
    }

private:
    T m_c[N];
};

using Vector2d = Vector<double, 2>;
using Vector3f = Vector<float, 3>;
using Vector3d = Vector<double, 3>;

} // namespace Korbel
