#pragma once

namespace geoDef
{

// Roots of the shape values without position (a radius, a sweep, a pitch).
template <class T> class qvTBaseGeometry
{
public:
    virtual ~qvTBaseGeometry() = default;
};

template <class T> class qvTBaseGeometry2d : public qvTBaseGeometry<T>
{
};

template <class T> class qvTBaseGeometry3d : public qvTBaseGeometry<T>
{
};

} // namespace geoDef
