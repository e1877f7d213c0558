#pragma once

#include "foundation/geometry/qvTBaseGeometry.h"

namespace geoDef
{

// The extents of a box without position, filled from an oriented bounding box.
template <class T> class qvTBoxBase : public qvTBaseGeometry3d<T>
{
public:
    qvTBoxBase(T extentI, T extentJ, T extentK)
        : m_extentJ(extentJ), m_extentI(extentI), m_extentK(extentK)
    {
    }

    void SetExtentI(T extent) { m_extentI = extent; }
    void SetExtentJ(T extent) { m_extentJ = extent; }
    void SetExtentK(T extent) { m_extentK = extent; }
    T GetExtentI() const { return m_extentI; }
    T GetExtentJ() const { return m_extentJ; }
    T& GetExtentK() { return m_extentK; }
    const T& GetExtentK() const { return m_extentK; }

private:
    // Stored j first.
    T m_extentJ;
    T m_extentI;
    T m_extentK;
};

} // namespace geoDef
