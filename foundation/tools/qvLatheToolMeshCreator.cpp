/*
 * Builds a turning tool's mesh by meshing the selected parts one at a time and merging them.
 * GetMesh starts an empty mesh in the tool's units, then adds the insert and the holder as the
 * selection bits ask. AddPartMesh works in double and narrows to float just before it merges into
 * m_result, so m_result must be set first.
 */
#include "foundation/tools/qvLatheToolMeshCreator.h"

#include "foundation/misc/qvException.h"
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/tools/qvToolPartMeshCreator.h"

namespace cadcam
{

template <class T>
qvLatheToolMeshCreator<T>::qvLatheToolMeshCreator(const qvLatheTool& tool, const T& chordTolerance,
                                                  const T& profileTolerance, int partSelection)
    : m_profileTolerance(profileTolerance), m_chordTolerance(chordTolerance), m_tool(tool),
      m_partSelection(partSelection)
{
}

template <class T> misc::qvAutoPointer<qvTMesh<T>> qvLatheToolMeshCreator<T>::GetMesh(bool)
{
    // A new mesh at each call keeps earlier parts out of the result; with neither bit set it is
    // returned empty.
    m_result = misc::qvAutoPointer<qvTMesh<T>>(new qvTMesh<T>(m_tool.GetUnits()));
    if (m_partSelection & TOOL_MESH_CUTTING_PART)
        AddPartMesh(m_tool.GetInsert());
    if (m_partSelection & TOOL_MESH_HOLDER)
        AddPartMesh(m_tool.GetHolder());
    return m_result;
}

template <class T>
void qvLatheToolMeshCreator<T>::AddPartMesh(const qvToolPartDefinition<double>& part)
{
    qvToolPartMeshCreator<double> creator(static_cast<double>(m_profileTolerance),
                                          static_cast<double>(m_chordTolerance));
    const misc::qvAutoPointer<qvSolidDefinition<double>>& solid = part.GetSolidDefinition();
    // A part without a solid ends the whole build, even if the other part is already merged.
    if (solid.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    solid->AcceptVisitor(creator);
    qvTMesh<float> partMesh(solid->GetUnits());
    ConvertMeshToFloat(creator.GetMesh(), partMesh);
    MergeMesh<float>(*m_result, partMesh);
}

template class qvLatheToolMeshCreator<float>;

} // namespace cadcam
