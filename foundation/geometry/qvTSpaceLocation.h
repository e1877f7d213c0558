#pragma once

#include "foundation/misc/qvAutoPointer.h"

namespace geoDef
{

// The coordinate system that places a geometry definition. It keeps its own
// clone, so a definition never moves with the caller's system object.
template <class CS> class qvTSpaceLocation
{
public:
    void SetCoordSystem(const CS& system) { m_coordSystem = system.Clone(); }
    const misc::qvAutoPointer<CS>& GetCoordSystem() const { return m_coordSystem; }

protected:
    qvTSpaceLocation() = default;
    qvTSpaceLocation(const qvTSpaceLocation& other) = default;
    qvTSpaceLocation& operator=(const qvTSpaceLocation& other) = default;
    // Not polymorphic: never deleted through this base.
    ~qvTSpaceLocation() = default;

private:
    misc::qvAutoPointer<CS> m_coordSystem;
};

// A chain of placements: a system and the location it is placed in.
template <class CS> struct qvTParentLocation
{
    // Declared in this order so that the parent is released first.
    misc::qvAutoPointer<CS> m_coordSystem;
    misc::qvAutoPointer<qvTParentLocation> m_parent;
};

} // namespace geoDef
