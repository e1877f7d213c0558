#pragma once

#include "foundation/tools/qvToolMeshBase.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// Front door of the tool meshes: the visited tool chooses the creator of its
// kind, GetMesh then builds the mesh of the selected parts (bits of
// qvToolMeshPart).
template <class T> class qvToolMeshCreator : public qvToolBranchVisitor
{
public:
    qvToolMeshCreator(const T& chordTolerance, const T& profileTolerance, int partSelection);
    ~qvToolMeshCreator() override = default;

    // Meshed as the end mill of the wire's two dimensions.
    void Visit(const qvWireTool& tool) override;
    // The tool must outlive the creator.
    void Visit(const qvLatheTool& tool) override;
    void Visit(const qvRevolvedTool& tool) override;
    void Visit(const qvTool& tool) override;

    misc::qvAutoPointer<qvTMesh<T>> GetMesh(bool flipOrientation);

private:
    T m_chordTolerance;
    T m_profileTolerance;
    int m_partSelection;
    misc::qvAutoPointer<qvToolMeshBase<T>> m_meshCreator;
};

extern template class qvToolMeshCreator<float>;

} // namespace cadcam
