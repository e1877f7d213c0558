#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"

namespace geoDef
{

// An origin with two axes i and j (the plane of an arc); it has no k axis.
template <class T> class qvTijCoordSystem3d : public qvTAbstractCoordSystem3d<T>
{
public:
    typedef mathdef::qvTVector3<T> Vector;

    qvTijCoordSystem3d(const Vector& origin, const Vector& i, const Vector& j);
    qvTijCoordSystem3d(const qvTijCoordSystem3d& other) = default;
    qvTijCoordSystem3d& operator=(const qvTijCoordSystem3d& other) = default;

    Vector ProjectToAxes(const Vector& point) const override;
    // origin + u i + v j; the third local coordinate is ignored.
    Vector ToGlobal(const Vector& local) const override;
    misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>> Clone() const override;
    void Accept(qvTCSGetter3dIntf<T>& getter) const override;
    void Accept(qvTCSGetter3dIntf<T>& getter) override;
    void SetOrigin(const Vector& origin) override { m_origin = origin; }
    const Vector& GetOrigin() const override { return m_origin; }

    const Vector& GetI() const { return m_i; }
    const Vector& GetJ() const { return m_j; }

private:
    Vector m_origin;
    Vector m_i;
    Vector m_j;
};

extern template class qvTijCoordSystem3d<double>;

} // namespace geoDef
