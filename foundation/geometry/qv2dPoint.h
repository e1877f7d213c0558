#pragma once

#include "foundation/geometry/qv2dGeometry.h"
#include "foundation/geometry/qvTPoint2d.h"

#include <type_traits>

namespace cadcam
{

// A 2d point element. Points are shared by the lines and polylines that hold
// them; a change made in place marks only the point's own box stale, not the
// boxes of its holders.
template <class T> class qv2dPoint : public qv2dGeometry<T>
{
public:
    qv2dPoint();
    qv2dPoint(const T& x, const T& y);
    explicit qv2dPoint(const qvTPoint2d<T>& point);
    // Copies the coordinates only: the copy starts with the empty, dirty box.
    qv2dPoint(const qv2dPoint& other);
    qv2dPoint& operator=(const qv2dPoint& other) = default;

    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override;
    const qv2dBoundingBox<T>& GetBoundingBox() const override;
    // Unlike every other element a point hands out new copies of itself.
    misc::qvAutoPointer<qv2dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv2dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;

    virtual T Distance(const qv2dPoint& other) const;

    const T& GetX() const { return m_point.x; }
    const T& GetY() const { return m_point.y; }
    const qvTPoint2d<T>& GetCoordinates() const { return m_point; }
    void SetX(const T& x);
    void SetY(const T& y);
    qv2dPoint& SetCoordinates(const qvTPoint2d<T>& point);

    qv2dPoint& operator+=(const qv2dPoint& other);
    qv2dPoint& operator*=(const T& factor);

    // Divides the point by its length in place; (0, 0) throws 2189 unchanged.
    qv2dPoint Normalize();
    qv2dPoint GetNormalized() const;
    // Turned by +90 degrees: (-y, x).
    qv2dPoint GetPerpendicular() const;
    // Divides by the larger coordinate first so that x^2 + y^2 cannot overflow.
    T Length() const;
    // Strictly closer than the duplicate-point distance of 2d chains.
    bool IsNear(const qv2dPoint& other) const;

private:
    qvTPoint2d<T> m_point;
};

// The scalar takes the point's type (not deduced), so that p * 2 works.
template <class T> using qv2dScalar = typename std::common_type<T>::type;

template <class T> qv2dPoint<T> operator-(const qv2dPoint<T>& a, const qv2dPoint<T>& b);
template <class T> qv2dPoint<T> operator+(const qv2dPoint<T>& a, const qv2dPoint<T>& b);
template <class T> qv2dPoint<T> operator-(const qv2dPoint<T>& a);
template <class T> qv2dPoint<T> operator*(const qv2dPoint<T>& a, qv2dScalar<T> s);
template <class T> qv2dPoint<T> operator*(qv2dScalar<T> s, const qv2dPoint<T>& a);

extern template class qv2dPoint<double>;

} // namespace cadcam
