/*
 * Decides whether an object passes by the Visit overload its Accept selects. The polygonal kinds
 * share CheckMesh, which throws if the mesh or its triangle list is null; the other overloads just
 * set the flag that IsChecked returns.
 */
#include "post/machine/mkdGeometryChecker.h"

#include "foundation/misc/qvException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"

namespace veskan
{

void mkdGeometryChecker::CheckMesh(const mkdPolygonalGeometry& object)
{
    const mkdMeshPointer& mesh = object.GetMesh();
    // The mesh is tested first because the second test dereferences it. Only null is refused; the
    // number of triangles is not looked at.
    if (mesh.IsNull() || mesh->GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
    // Nothing sets the flag back to false, so the result speaks for a single object only when the
    // checker is new.
    m_checked = true;
}

void mkdGeometryChecker::Visit(const mkdWireEDMHead& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdInitialStock& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdStockGeometry& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdFixture& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdWorkPiece& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdPolygonalGeometry& object)
{
    CheckMesh(object);
}
void mkdGeometryChecker::Visit(const mkdTranslationalAxis&)
{
    m_checked = true;
}
void mkdGeometryChecker::Visit(const mkdRotationalAxis&)
{
    m_checked = true;
}
void mkdGeometryChecker::Visit(const mkdCoordinateTransform&)
{
    m_checked = true;
}
// Passes without a mesh test even though a held tool is polygonal geometry; its constructor has
// already built a mesh from the tool.
void mkdGeometryChecker::Visit(const mkdHeldTool&)
{
    m_checked = true;
}
void mkdGeometryChecker::Visit(const mkdToolpathGeometry&)
{
    m_checked = true;
}
void mkdGeometryChecker::Visit(const mkdKinematicObject&)
{
    m_checked = true;
}

} // namespace veskan
