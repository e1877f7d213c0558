#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

// Per tool kind: builds the closed triangle mesh of the selected tool parts.
template <class T> class qvToolMeshBase
{
public:
    virtual ~qvToolMeshBase() = default;
    // Flip turns every triangle round (normals into the solid).
    virtual misc::qvAutoPointer<qvTMesh<T>> GetMesh(bool flipOrientation) = 0;
};

// Bits of the part selection.
enum qvToolMeshPart : int
{
    TOOL_MESH_CUTTING_PART = 1,
    TOOL_MESH_NON_CUTTING_PART = 2,
    TOOL_MESH_ARBOR = 4,
    TOOL_MESH_HOLDER = 8,
};

} // namespace cadcam
