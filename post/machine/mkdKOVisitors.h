#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdKinematicObject.h"

namespace veskan
{

class mkdCoordinateTransform;
class mkdTranslationalAxis;
class mkdRotationalAxis;
class mkdPolygonalGeometry;
class mkdStockGeometry;
class mkdHeldTool;
class mkdToolpathGeometry;
class mkdInitialStock;
class mkdWorkPiece;
class mkdFixture;
class mkdWireEDMHead;
class qvVeskinMachDef;

// The one way code tells the kinds of kinematic objects apart: each concrete
// kind calls the overload of its own class. The overload order is binding.
class mkdKOVisitor
{
public:
    virtual ~mkdKOVisitor() = default;
    virtual void Visit(mkdWireEDMHead& object) = 0;
    virtual void Visit(mkdInitialStock& object) = 0;
    virtual void Visit(mkdStockGeometry& object) = 0;
    virtual void Visit(mkdFixture& object) = 0;
    virtual void Visit(mkdWorkPiece& object) = 0;
    virtual void Visit(mkdTranslationalAxis& object) = 0;
    virtual void Visit(mkdRotationalAxis& object) = 0;
    virtual void Visit(mkdCoordinateTransform& object) = 0;
    virtual void Visit(mkdHeldTool& object) = 0;
    virtual void Visit(mkdToolpathGeometry& object) = 0;
    virtual void Visit(mkdPolygonalGeometry& object) = 0;
    // No object's Accept reaches it.
    virtual void Visit(mkdKinematicObject& object) = 0;
};

class mkdKOConstVisitor
{
public:
    virtual ~mkdKOConstVisitor() = default;
    virtual void Visit(const mkdWireEDMHead& object) = 0;
    virtual void Visit(const mkdInitialStock& object) = 0;
    virtual void Visit(const mkdStockGeometry& object) = 0;
    virtual void Visit(const mkdFixture& object) = 0;
    virtual void Visit(const mkdWorkPiece& object) = 0;
    virtual void Visit(const mkdTranslationalAxis& object) = 0;
    virtual void Visit(const mkdRotationalAxis& object) = 0;
    virtual void Visit(const mkdCoordinateTransform& object) = 0;
    virtual void Visit(const mkdHeldTool& object) = 0;
    virtual void Visit(const mkdToolpathGeometry& object) = 0;
    virtual void Visit(const mkdPolygonalGeometry& object) = 0;
    virtual void Visit(const mkdKinematicObject& object) = 0;
};

// Visitors of the machine's traversals, which set the parent of each object
// (empty at the top of a tree) just before handing the object over.
class mkdKOSimVisitor : public mkdKOVisitor
{
public:
    const misc::qvAutoPointer<mkdKinematicObject>& GetParent() const { return m_parent; }
    void SetParent(const misc::qvAutoPointer<mkdKinematicObject>& parent) { m_parent = parent; }

private:
    misc::qvAutoPointer<mkdKinematicObject> m_parent;
};

class mkdKOSimConstVisitor : public mkdKOConstVisitor
{
public:
    const misc::qvAutoPointer<mkdKinematicObject>& GetParent() const { return m_parent; }
    void SetParent(const misc::qvAutoPointer<mkdKinematicObject>& parent) { m_parent = parent; }

private:
    misc::qvAutoPointer<mkdKinematicObject> m_parent;
};

// Base of the visitors that walk a machine: every concrete kind is ignored
// unless a derived visitor says otherwise.
class mkdMSHelperKOVisitor : public mkdKOSimVisitor
{
public:
    // Not owned.
    explicit mkdMSHelperKOVisitor(qvVeskinMachDef* machineDefinition);

    qvVeskinMachDef* GetMachineDefinition() const { return m_machineDefinition; }

    void Visit(mkdWireEDMHead& object) override;
    void Visit(mkdInitialStock& object) override;
    void Visit(mkdStockGeometry& object) override;
    void Visit(mkdFixture& object) override;
    void Visit(mkdWorkPiece& object) override;
    void Visit(mkdTranslationalAxis& object) override;
    void Visit(mkdRotationalAxis& object) override;
    void Visit(mkdCoordinateTransform& object) override;
    void Visit(mkdHeldTool& object) override;
    void Visit(mkdToolpathGeometry& object) override;
    void Visit(mkdPolygonalGeometry& object) override;
    // Throws "Visiting abstract class is not allowed." (code 0).
    void Visit(mkdKinematicObject& object) override;

private:
    qvVeskinMachDef* m_machineDefinition;
};

} // namespace veskan
