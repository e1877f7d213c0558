#pragma once

#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

// Tells whether an object can take part in collision checks: a polygonal
// object needs its mesh and the mesh its triangles ("Accessing QV_NULL
// pointer" otherwise); every other kind passes.
class mkdGeometryChecker : public mkdKOConstVisitor
{
public:
    bool IsChecked() const { return m_checked; }

    void Visit(const mkdWireEDMHead& object) override;
    void Visit(const mkdInitialStock& object) override;
    void Visit(const mkdStockGeometry& object) override;
    void Visit(const mkdFixture& object) override;
    void Visit(const mkdWorkPiece& object) override;
    void Visit(const mkdTranslationalAxis& object) override;
    void Visit(const mkdRotationalAxis& object) override;
    void Visit(const mkdCoordinateTransform& object) override;
    void Visit(const mkdHeldTool& object) override;
    void Visit(const mkdToolpathGeometry& object) override;
    void Visit(const mkdPolygonalGeometry& object) override;
    void Visit(const mkdKinematicObject& object) override;

private:
    void CheckMesh(const mkdPolygonalGeometry& object);

    bool m_checked = false;
};

} // namespace veskan
