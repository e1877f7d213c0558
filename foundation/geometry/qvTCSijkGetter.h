#pragma once

#include "foundation/geometry/qvTCSGetter3dIntf.h"
#include "foundation/geometry/qvTVector3.h"

namespace geoDef
{

// Gives the origin-and-three-axes form of a coordinate system: construct it,
// pass it to the system's Accept, then read the four vectors.
template <class T> class qvTCSijkGetter : public qvTCSGetter3dIntf<T>
{
public:
    typedef mathdef::qvTVector3<T> Vector;

    qvTCSijkGetter() = default;

    void Visit(const qvTijkCoordSystem3d<T>& system) override;
    // k = i x j, not normalised.
    void Visit(const qvTijCoordSystem3d<T>& system) override;
    // The kinds that cannot give three axes throw and leave the fields.
    void Visit(const qvTiCoordSystem3d<T>& system) override;
    void Visit(const qvTCoordSystem3d<T>& system) override;
    void Visit(const qvTAbstractCoordSystem3d<T>& system) override;

    const Vector& GetOrigin() const { return m_origin; }
    const Vector& GetI() const { return m_i; }
    const Vector& GetJ() const { return m_j; }
    const Vector& GetK() const { return m_k; }

private:
    Vector m_origin;
    Vector m_i;
    Vector m_j;
    Vector m_k;
};

extern template class qvTCSijkGetter<double>;

} // namespace geoDef
