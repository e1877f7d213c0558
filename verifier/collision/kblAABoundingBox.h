#pragma once

#include "verifier/collision/kblRefCounted.h"
#include "verifier/collision/kblVector.h"

#include <cstdint>
#include <limits>

namespace Korbel
{

// An axis-aligned box of the topology kit. Loops run over the used
// dimensions (dim), which construction sets to N. An empty box has every
// lower bound at +infinity and every upper bound at -infinity.
template <typename T, int N> class AABoundingBox : public RefCounted
{
public:
    AABoundingBox() noexcept : m_dim(N)
    {
        for (int i = 0; i < N; ++i)
        {
            m_min[i] = std::numeric_limits<T>::infinity();
            m_max[i] = -std::numeric_limits<T>::infinity();
        }
    }
    // The empty box extended by both corners.
    AABoundingBox(const Vector<T, N>& a, const Vector<T, N>& b) noexcept : AABoundingBox()
    {
        Extend(a);
        Extend(b);
    }
    AABoundingBox(const AABoundingBox&) noexcept = default;
    AABoundingBox& operator=(const AABoundingBox&) noexcept = default;
    ~AABoundingBox() override = default;

    int32_t GetDim() const noexcept { return m_dim; }
    const Vector<T, N>& GetMin() const noexcept { return m_min; }
    const Vector<T, N>& GetMax() const noexcept { return m_max; }

    void Extend(const Vector<T, N>& point) noexcept
    {
        for (int i = 0; i < m_dim; ++i)
        {
            // Both tests: the first point of an empty box moves both bounds.
            if (point[i] < m_min[i])
            {
                m_min[i] = point[i];
            }
            if (point[i] > m_max[i])
            {
                m_max[i] = point[i];
            }
        }
    }
    void Extend(const AABoundingBox& box) noexcept
    {
        for (int i = 0; i < m_dim; ++i)
        {
            if (box.m_min[i] < m_min[i])
            {
                m_min[i] = box.m_min[i];
            }
            if (box.m_max[i] > m_max[i])
            {
                m_max[i] = box.m_max[i];
            }
        }
    }

    void GetCorners(Vector<T, N>& min, Vector<T, N>& max) const noexcept
    {
        min = m_min;
        max = m_max;
    }

    // The largest edge length; -infinity when no dimension is used.
    T MaxExtent() const noexcept
    {
        T extent = -std::numeric_limits<T>::infinity();
        for (int i = 0; i < m_dim; ++i)
        {
            const T e = m_max[i] - m_min[i];
            if (e > extent)
            {
                extent = e;
            }
        }
        return extent;
    }

    // Scales the box about its centre.
    void Scale(T factor) noexcept
    {
        for (int i = 0; i < m_dim; ++i)
        {
            const T c = (m_min[i] + m_max[i]) / T(2);
            m_min[i] = (m_min[i] - c) * factor + c;
            m_max[i] = (m_max[i] - c) * factor + c;
        }
    }

    // Closed test; any factor other than 1 tests against the box scaled by it.
    bool Contains(const Vector<T, N>& point, T factor = T(1)) const noexcept
    {
        if (factor != T(1))
        {
            AABoundingBox scaled(*this);
            scaled.Scale(factor);
            return scaled.Contains(point, T(1));
        }
        for (int i = 0; i < m_dim; ++i)
        {
            if (!(m_min[i] <= point[i] && point[i] <= m_max[i]))
            {
                return false;
            }
        }
        return true;
    }

private:
    int32_t m_dim;
    Vector<T, N> m_min;
    Vector<T, N> m_max;
};

using AABoundingBox3f = AABoundingBox<float, 3>;
using AABoundingBox2d = AABoundingBox<double, 2>;

} // namespace Korbel
