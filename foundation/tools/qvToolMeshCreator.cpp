/*
 * Turns a visited tool into a triangle mesh in two steps. A visit stores a mesh creator suited to
 * the tool's kind, set up with the tolerances and part selection given to the constructor; GetMesh
 * then asks that stored creator for the mesh. A visit must therefore come before GetMesh, and a
 * later visit replaces the creator left by an earlier one.
 */
#include "foundation/tools/qvToolMeshCreator.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvLatheToolMeshCreator.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedToolMeshCreator.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

template <class T>
qvToolMeshCreator<T>::qvToolMeshCreator(const T& chordTolerance, const T& profileTolerance,
                                        int partSelection)
    : m_chordTolerance(chordTolerance), m_profileTolerance(profileTolerance),
      m_partSelection(partSelection)
{
}

template <class T> void qvToolMeshCreator<T>::Visit(const qvWireTool& tool)
{
    // The wire's first value becomes the diameter and its second fills both length arguments.
    // Holder and arbor are given units only, so their profiles are empty.
    const measures::qvUnitsFactory::Units units = tool.GetUnits();
    const double diameter = static_cast<double>(tool.GetFirstValue());
    const double length = static_cast<double>(tool.GetSecondValue());
    const qvEndMill endMill(diameter, qvHolderDefinition<double>(units), length, length,
                            qvArborDefinition<double>(units), units);
    // The cast selects the revolved overload, so the end mill takes the same path as a visited
    // revolved tool.
    Visit(static_cast<const qvRevolvedTool&>(endMill));
}

template <class T> void qvToolMeshCreator<T>::Visit(const qvLatheTool& tool)
{
    m_meshCreator = misc::qvAutoPointer<qvToolMeshBase<T>>(
        new qvLatheToolMeshCreator<T>(tool, m_chordTolerance, m_profileTolerance, m_partSelection));
}

template <class T> void qvToolMeshCreator<T>::Visit(const qvRevolvedTool& tool)
{
    m_meshCreator = misc::qvAutoPointer<qvToolMeshBase<T>>(new qvRevolvedToolMeshCreator<T>(
        tool, m_chordTolerance, m_profileTolerance, m_partSelection));
}

template <class T> void qvToolMeshCreator<T>::Visit(const qvTool&)
{
    throw misc::qvException(0, "Abstract class passed in ToolMeshCreator", nullptr);
}

template <class T>
misc::qvAutoPointer<qvTMesh<T>> qvToolMeshCreator<T>::GetMesh(bool flipOrientation)
{
    return m_meshCreator->GetMesh(flipOrientation);
}

template class qvToolMeshCreator<float>;

} // namespace cadcam
