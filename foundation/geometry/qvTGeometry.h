/*
 * Places shape definitions in space and lets callers find out their kind through two levels of
 * visitors. A geometry joins a coordinate system, held by the location base, with a pointer to a
 * parent location. The 2d and 3d subclasses answer the dimension visitor themselves and leave the
 * definition visitor to the concrete shapes. A caller that has only a qvTGeometry therefore visits
 * by dimension first, and can visit by definition kind from the 2d or 3d reference it receives.
 */
#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"
#include "foundation/geometry/qvTBaseGeometry.h"
#include "foundation/geometry/qvTSpaceLocation.h"

namespace geoDef
{

// A default template argument may be given only once, so the later definitions of these classes,
// here and in the shape headers, leave it out.
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTGeometry2d;
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTGeometry3d;
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTHelix;
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTArcCircle;
// The full circle is defined with the post-processor's helpers.
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTCircle;

// Dispatch by dimension.
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTGeometryKindVisitor
{
public:
    virtual void Visit(const qvTGeometry3d<T, CS>& geometry) = 0;
    virtual void Visit(const qvTGeometry2d<T, CS>& geometry) = 0;

protected:
    // Protected and not virtual: a visitor cannot be deleted through this interface, so its owner
    // must destroy it as the concrete type.
    ~qvTGeometryKindVisitor() = default;
};

// Dispatch over the definition kinds.
template <class T, class CS = qvTAbstractCoordSystem3d<T>> class qvTGeometryVisitor
{
public:
    virtual void Visit(const qvTHelix<T, CS>& helix) = 0;
    virtual void Visit(const qvTCircle<T, CS>& circle) = 0;
    virtual void Visit(const qvTArcCircle<T, CS>& arc) = 0;

protected:
    ~qvTGeometryVisitor() = default;
};

// A base geometry placed by a coordinate system, within a parent location.
template <class T, class CS = qvTAbstractCoordSystem3d<T>>
class qvTGeometry : public qvTSpaceLocation<CS>
{
public:
    typedef misc::qvAutoPointer<qvTParentLocation<CS>> ParentPointer;

    // Clones the system; shares the parent location.
    qvTGeometry(const CS& system, const ParentPointer& parent) : m_parent(parent)
    {
        this->SetCoordSystem(system);
    }
    qvTGeometry(const qvTGeometry& other) = default;
    qvTGeometry& operator=(const qvTGeometry& other) = default;

    virtual const qvTBaseGeometry<T>& GetBaseGeometry() const = 0;
    virtual void Accept(qvTGeometryKindVisitor<T, CS>& visitor) const = 0;
    virtual void Accept(qvTGeometryKindVisitor<T, CS>& visitor) = 0;
    virtual ~qvTGeometry() = default;

    const ParentPointer& GetParentLocation() const { return m_parent; }

private:
    ParentPointer m_parent;
};

template <class T, class CS> class qvTGeometry2d : public qvTGeometry<T, CS>
{
public:
    typedef typename qvTGeometry<T, CS>::ParentPointer ParentPointer;

    qvTGeometry2d(const CS& system, const ParentPointer& parent)
        : qvTGeometry<T, CS>(system, parent)
    {
    }

    // A shape implements only the typed getter; its reference converts to the common base here.
    const qvTBaseGeometry<T>& GetBaseGeometry() const override { return GetBaseGeometry2d(); }
    void Accept(qvTGeometryKindVisitor<T, CS>& visitor) const override { visitor.Visit(*this); }
    void Accept(qvTGeometryKindVisitor<T, CS>& visitor) override
    {
        // Visit takes const references, so this overload passes on the same const view as the
        // const one.
        visitor.Visit(static_cast<const qvTGeometry2d&>(*this));
    }

    virtual const qvTBaseGeometry2d<T>& GetBaseGeometry2d() const = 0;
    virtual void Accept(qvTGeometryVisitor<T, CS>& visitor) const = 0;
    virtual void Accept(qvTGeometryVisitor<T, CS>& visitor) = 0;
};

template <class T, class CS> class qvTGeometry3d : public qvTGeometry<T, CS>
{
public:
    typedef typename qvTGeometry<T, CS>::ParentPointer ParentPointer;

    qvTGeometry3d(const CS& system, const ParentPointer& parent)
        : qvTGeometry<T, CS>(system, parent)
    {
    }

    const qvTBaseGeometry<T>& GetBaseGeometry() const override { return GetBaseGeometry3d(); }
    void Accept(qvTGeometryKindVisitor<T, CS>& visitor) const override { visitor.Visit(*this); }
    void Accept(qvTGeometryKindVisitor<T, CS>& visitor) override
    {
        visitor.Visit(static_cast<const qvTGeometry3d&>(*this));
    }

    virtual const qvTBaseGeometry3d<T>& GetBaseGeometry3d() const = 0;
    // A shape that overrides these hides the overloads for the dimension visitor, so it needs a
    // using declaration, as qvTHelix has.
    virtual void Accept(qvTGeometryVisitor<T, CS>& visitor) const = 0;
    virtual void Accept(qvTGeometryVisitor<T, CS>& visitor) = 0;
};

} // namespace geoDef
