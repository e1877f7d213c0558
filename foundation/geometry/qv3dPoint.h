#pragma once

#include "foundation/geometry/qv3dGeometry.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// A 3d point element. Its box is always the point itself; points are shared
// between lines and polylines, so changing one (by assignment) is seen by all
// holders but does not update their boxes.
template <class T> class qv3dPoint : public qv3dGeometry<T>
{
public:
    qv3dPoint();
    explicit qv3dPoint(const qvTPoint3d<T>& point);
    qv3dPoint(const T& x, const T& y, const T& z);
    qv3dPoint(const qv3dPoint& other);
    // Returns a copy, not a reference.
    qv3dPoint operator=(const qv3dPoint& other);

    using qv3dGeometry<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override;
    // A point has no end points: both are empty.
    misc::qvAutoPointer<qv3dPoint<T>> GetStartPoint() const override;
    misc::qvAutoPointer<qv3dPoint<T>> GetEndPoint() const override;
    bool IsContinuous(const T& tolerance) const override;
    T GetLength() const override;

    virtual T Distance(qv3dPoint other) const;

    // Strictly closer than the tolerance.
    bool IsNear(qv3dPoint other, T tolerance) const;
    // Throws qvcadcamException 2189 for exactly (0, 0, 0).
    qv3dPoint GetNormalized() const;

    const T& GetX() const { return m_x; }
    const T& GetY() const { return m_y; }
    const T& GetZ() const { return m_z; }

private:
    void SetBoxToPoint();

    T m_x;
    T m_y;
    T m_z;
};

// The scalar of the point arithmetic takes the point's type, so that
// p * 2 and p * 0.5 work for float and double points alike.
template <class T> struct qvScalarOf
{
    typedef T type;
};
template <class T> using qvScalar = typename qvScalarOf<T>::type;

template <class T> qv3dPoint<T> operator+(const qv3dPoint<T>& a, const qv3dPoint<T>& b);
template <class T> qv3dPoint<T> operator-(const qv3dPoint<T>& a, const qv3dPoint<T>& b);
template <class T> qv3dPoint<T> operator-(const qv3dPoint<T>& a);
template <class T> qv3dPoint<T> operator*(const qv3dPoint<T>& a, qvScalar<T> s);
template <class T> qv3dPoint<T> operator*(qvScalar<T> s, const qv3dPoint<T>& a);
template <class T> qv3dPoint<T> operator/(const qv3dPoint<T>& a, qvScalar<T> s);
template <class T> qv3dPoint<T> Cross(const qv3dPoint<T>& a, const qv3dPoint<T>& b);

// Exact equality of the three coordinates.
template <class T> bool operator==(const qv3dPoint<T>& a, const qv3dPoint<T>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY() && a.GetZ() == b.GetZ();
}

extern template class qv3dPoint<float>;
extern template class qv3dPoint<double>;

} // namespace cadcam
