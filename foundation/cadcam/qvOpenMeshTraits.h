#pragma once

// The one header that brings in OpenMesh; include it only where a mesh of
// this kind is used.

// OpenMesh leaves default-made vectors uninitialised on purpose; its
// property containers would trip this warning wherever a mesh is built.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#pragma GCC diagnostic pop

// Float points and normals; faces carry their normal.
struct MeshTraits : public OpenMesh::DefaultTraits
{
    typedef OpenMesh::Vec3f Point;
    typedef OpenMesh::Vec3f Normal;

    FaceAttributes(OpenMesh::Attributes::Normal);
};

typedef OpenMesh::TriMesh_ArrayKernelT<MeshTraits> qvOpenTriMesh;
