/*
 * Evaluates helix points: turn and rise are computed in local coordinates, with the axis as third
 * coordinate, then mapped to global space.
 */
#include "foundation/geometry/qvTHelix.h"

#include <cmath>

namespace geoDef
{

template <class T, class CS> mathdef::qvTVector3<T> qvTHelix<T, CS>::Evaluate(T t) const
{
    const mathdef::qvTVector3<T> local(m_base.GetRadius() * std::cos(t),
                                       m_base.GetRadius() * std::sin(t), m_base.GetPitch() * t);
    return this->GetCoordSystem()->ToGlobal(local);
}

template class qvTHelix<double, qvTAbstractCoordSystem3d<double>>;

} // namespace geoDef
