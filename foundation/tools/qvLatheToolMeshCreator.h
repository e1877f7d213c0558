#pragma once

#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvToolMeshBase.h"
#include "foundation/tools/qvToolPartDefinition.h"

namespace cadcam
{

// Meshes the insert and the holder of a turning tool from their part solids
// and merges them into one mesh.
template <class T> class qvLatheToolMeshCreator : public qvToolMeshBase<T>
{
public:
    // The tool is not owned and must outlive the creator.
    qvLatheToolMeshCreator(const qvLatheTool& tool, const T& chordTolerance,
                           const T& profileTolerance, int partSelection);
    ~qvLatheToolMeshCreator() override = default;

    // Rebuilt at every call; the flag is not used, part meshes keep their own
    // orientation.
    misc::qvAutoPointer<qvTMesh<T>> GetMesh(bool flipOrientation) override;

private:
    void AddPartMesh(const qvToolPartDefinition<double>& part);

    T m_profileTolerance;
    T m_chordTolerance;
    const qvLatheTool& m_tool;
    misc::qvAutoPointer<qvTMesh<T>> m_result;
    int m_partSelection;
};

extern template class qvLatheToolMeshCreator<float>;

} // namespace cadcam
