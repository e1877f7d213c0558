#pragma once

namespace geoDef
{

template <class T> class qvTijkCoordSystem3d;
template <class T> class qvTijCoordSystem3d;
// Kinds the visitor foresees; no class of either kind exists.
template <class T> class qvTiCoordSystem3d;
template <class T> class qvTCoordSystem3d;
template <class T> class qvTAbstractCoordSystem3d;

// Dispatch over the coordinate-system kinds.
template <class T> class qvTCSGetter3dIntf
{
public:
    virtual void Visit(const qvTijkCoordSystem3d<T>& system) = 0;
    virtual void Visit(const qvTijCoordSystem3d<T>& system) = 0;
    virtual void Visit(const qvTiCoordSystem3d<T>& system) = 0;
    virtual void Visit(const qvTCoordSystem3d<T>& system) = 0;
    virtual void Visit(const qvTAbstractCoordSystem3d<T>& system) = 0;
    virtual ~qvTCSGetter3dIntf() = default;
};

} // namespace geoDef
