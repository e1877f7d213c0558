#pragma once

#include "foundation/geometry/qvTCoordSystem.h"
#include "foundation/geometry/qvTVector2.h"
#include "foundation/misc/qvAutoPointer.h"

namespace geoDef
{

template <class T> class qvTijCoordSystem2d;

// Dispatch over the plane coordinate-system kinds.
template <class T> class qvTCSGetter2dIntf
{
public:
    virtual void Visit(const qvTijCoordSystem2d<T>& system) = 0;
    virtual ~qvTCSGetter2dIntf() = default;
};

// A coordinate system of the plane of a tool profile. Held by
// misc::qvAutoPointer; the plane geometry definitions are placed in it.
template <class T> class qvTAbstractCoordSystem2d : public qvTCoordSystem<mathdef::qvTVector2<T>>
{
public:
    typedef mathdef::qvTVector2<T> Vector;

    // The local coordinates of a global point.
    virtual Vector TransformToSystem(const Vector& point) const = 0;
    // The global point of local coordinates.
    virtual Vector TransformToGlobal(const Vector& local) const = 0;
    virtual ~qvTAbstractCoordSystem2d() = default;
    virtual misc::qvAutoPointer<qvTAbstractCoordSystem2d> Clone() const = 0;
    virtual void Accept(qvTCSGetter2dIntf<T>& getter) = 0;
    virtual void Accept(qvTCSGetter2dIntf<T>& getter) const = 0;
    virtual Vector GetOrigin() const = 0;
    virtual Vector& GetOriginReference() = 0;
};

// An origin with two axes, stored exactly as given: nothing normalises them
// or checks that they are orthogonal, so degenerate axes give degenerate
// transforms.
template <class T> class qvTijCoordSystem2d : public qvTAbstractCoordSystem2d<T>
{
public:
    typedef mathdef::qvTVector2<T> Vector;

    qvTijCoordSystem2d(const Vector& origin, const Vector& i, const Vector& j);
    qvTijCoordSystem2d(const qvTijCoordSystem2d& other) = default;
    qvTijCoordSystem2d& operator=(const qvTijCoordSystem2d& other) = default;

    // (p.i) i + (p.j) j - origin over the stored axes.
    Vector ProjectToAxes(const Vector& point) const override;
    Vector ToGlobal(const Vector& local) const override { return TransformToGlobal(local); }

    // ((p - origin).i, (p - origin).j): the inverse of TransformToGlobal for
    // orthonormal axes.
    Vector TransformToSystem(const Vector& point) const override;
    // origin + u i + v j.
    Vector TransformToGlobal(const Vector& local) const override;
    misc::qvAutoPointer<qvTAbstractCoordSystem2d<T>> Clone() const override;
    void Accept(qvTCSGetter2dIntf<T>& getter) override;
    void Accept(qvTCSGetter2dIntf<T>& getter) const override;
    Vector GetOrigin() const override { return m_origin; }
    Vector& GetOriginReference() override { return m_origin; }

    const Vector& GetI() const { return m_i; }
    const Vector& GetJ() const { return m_j; }

private:
    Vector m_origin;
    Vector m_i;
    Vector m_j;
};

extern template class qvTijCoordSystem2d<double>;

} // namespace geoDef
