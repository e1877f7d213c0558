#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvSolidDefinition.h"

namespace cadcam
{

// Meshes one part solid: a mesh solid is copied, an extruded solid is
// extruded with its contours and end faces moved inwards by the offset.
template <class T> class qvToolPartMeshCreator : public qvSolidDefinitionVisitorGetter<T>
{
public:
    qvToolPartMeshCreator(T offset, T polygonizingTolerance);
    ~qvToolPartMeshCreator() override = default;

    void Visit(const qvMeshSolidDefinition<T>& solid) override;
    void Visit(const qvExtrudedSolidDefinition<T>& solid) override;
    // Revolved solids are meshed by the revolved tool meshes: 2170.
    void Visit(const qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const qvSolidDefinition<T>& solid) override;

    const qvTMesh<T>& GetMesh() const { return m_mesh; }

private:
    qvTMesh<T> m_mesh;
    T m_offset;
    T m_polygonizingTolerance;
};

// The closed mesh of an extruded solid: a contour point (u, v) at level h is
// (u, h, v); the bottom level is the base level plus the offset, the top
// level the base level plus the extrusion's z minus the offset, and the top
// face is the bottom face moved by the extrusion's x and y. A positive offset
// moves the contours inwards, a negative one outwards.
misc::qvAutoPointer<qvTMesh<double>>
CreateExtrudedMesh(const qvExtrudedSolidDefinition<double>& solid, double offset,
                   double polygonizingTolerance);

extern template class qvToolPartMeshCreator<double>;

} // namespace cadcam
