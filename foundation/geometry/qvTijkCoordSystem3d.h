/*
 * Describes a placement in space by an origin and three axes, used through the abstract coordinate
 * system or directly. Conversions read the current origin and axes on each call, so a setter takes
 * effect at once. Nothing normalises the axes or checks that they are perpendicular; that is up to
 * whoever supplies them.
 */
#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"

namespace geoDef
{

// An origin with three axes i, j, k.
template <class T> class qvTijkCoordSystem3d : public qvTAbstractCoordSystem3d<T>
{
public:
    typedef mathdef::qvTVector3<T> Vector;

    qvTijkCoordSystem3d(const Vector& origin, const Vector& i, const Vector& j, const Vector& k);
    qvTijkCoordSystem3d(const qvTijkCoordSystem3d& other) = default;
    qvTijkCoordSystem3d& operator=(const qvTijkCoordSystem3d& other) = default;

    Vector ProjectToAxes(const Vector& point) const override;
    // origin + u i + v j + w k
    Vector ToGlobal(const Vector& local) const override;
    misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>> Clone() const override;
    void Accept(qvTCSGetter3dIntf<T>& getter) const override;
    void Accept(qvTCSGetter3dIntf<T>& getter) override;
    void SetOrigin(const Vector& origin) override { m_origin = origin; }
    const Vector& GetOrigin() const override { return m_origin; }

    // Let an oriented box overwrite the axes.
    void SetI(const Vector& i) { m_i = i; }
    // Replaces j alone; i and k are not readjusted, so a rotation has to set all three.
    void SetJ(const Vector& j) { m_j = j; }
    void SetK(const Vector& k) { m_k = k; }
    const Vector& GetI() const { return m_i; }
    const Vector& GetJ() const { return m_j; }
    const Vector& GetK() const { return m_k; }

private:
    Vector m_origin;
    Vector m_i;
    Vector m_j;
    Vector m_k;
};

// Suppresses implicit instantiation in including files; another T needs its own explicit
// instantiation beside the member definitions.
extern template class qvTijkCoordSystem3d<double>;
extern template class qvTijkCoordSystem3d<float>;

} // namespace geoDef
