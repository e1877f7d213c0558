#pragma once

namespace geoDef
{

// Root of the coordinate systems that place the geometry definitions.
template <class V> class qvTCoordSystem
{
public:
    // (p.i) i + (p.j) j + ... - origin over the system's stored axes.
    virtual V ProjectToAxes(const V& point) const = 0;
    // The global point of local coordinates.
    virtual V ToGlobal(const V& local) const = 0;
    virtual ~qvTCoordSystem() = default;
};

} // namespace geoDef
