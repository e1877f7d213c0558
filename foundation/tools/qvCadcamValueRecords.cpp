/*
 * Implements small value records: knot vectors, a mesh-or-tool record, and markers attached to
 * moves. Setters and Resize check their arguments before they touch any data, so a rejected call
 * leaves the object as it was. Markers are kept in a map keyed by the address of the shared move,
 * which is why empty move pointers are refused both on insertion and in the comparison.
 */
#include "foundation/tools/qvCadcamValueRecords.h"

#include "foundation/misc/qvcadcamException.h"

#include <functional>

namespace cadcam
{

qvKnotVectorsUV::qvKnotVectorsUV() = default;

void qvKnotVectorsUV::Resize(size_t uCount, size_t vCount)
{
    // Both counts are tested before either vector changes, so u and v are never left half resized
    // by a zero count.
    if (uCount == 0 || vCount == 0)
        throw qvcadcamException(qvcadcamException::ZERO_SIZED_KNOT_VECTORS);
    // Existing knots survive: {1, 2, 3} resized to 5 gives {1, 2, 3, 0, 0}, and resized to 2 gives
    // {1, 2}.
    m_u.resize(uCount, 0.0);
    m_v.resize(vCount, 0.0);
}

void qvKnotVectorsUV::SetU(size_t index, double value)
{
    if (index >= m_u.size())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    m_u[index] = value;
}

void qvKnotVectorsUV::SetV(size_t index, double value)
{
    if (index >= m_v.size())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    m_v[index] = value;
}

// Must not return, as it is declared noreturn. Being defined here, it spares the matrix template's
// header the include of the exception class.
void ThrowZeroSizedMatrix()
{
    throw qvcadcamException(qvcadcamException::ZERO_SIZED_MATRIX);
}

qvNamedMeshRecord::qvNamedMeshRecord() : m_integerValue(0), m_realValue(0.0) {}

qvNamedMeshRecord::qvNamedMeshRecord(const misc::qvAutoPointer<qvTMesh<double>>& mesh,
                                     const std::string& firstName, const std::string& secondName,
                                     int32_t integerValue, double realValue,
                                     const MeshesById& meshes)
    : m_mesh(mesh), m_firstName(firstName), m_secondName(secondName), m_integerValue(integerValue),
      m_realValue(realValue), m_meshes(meshes)
{
}

qvNamedMeshRecord::qvNamedMeshRecord(const misc::qvAutoPointer<qvTool>& tool,
                                     const std::string& firstName, const std::string& secondName,
                                     int32_t integerValue, double realValue,
                                     const MeshesById& meshes)
    : m_tool(tool), m_firstName(firstName), m_secondName(secondName), m_integerValue(integerValue),
      m_realValue(realValue), m_meshes(meshes)
{
}

void qvNamedMeshRecord::Assign(const misc::qvAutoPointer<qvTMesh<double>>& mesh,
                               const std::string& firstName, const std::string& secondName,
                               int32_t integerValue, double realValue, const MeshesById& meshes)
{
    // Built aside first: the parts may alias this record's own fields.
    qvNamedMeshRecord replacement(mesh, firstName, secondName, integerValue, realValue, meshes);
    *this = replacement;
}

void qvNamedMeshRecord::Assign(const misc::qvAutoPointer<qvTool>& tool,
                               const std::string& firstName, const std::string& secondName,
                               int32_t integerValue, double realValue, const MeshesById& meshes)
{
    // The copy matters when arguments refer to this record. Passing its second name as first and
    // its first as second swaps them; writing field by field would leave the old second name in
    // both.
    qvNamedMeshRecord replacement(tool, firstName, secondName, integerValue, realValue, meshes);
    *this = replacement;
}

qvMoveMarker::qvMoveMarker(int32_t number) : m_number(number), m_kind(1) {}

bool qvMoveAddressLess::operator()(const misc::qvAutoPointer<qvCNCMove>& a,
                                   const misc::qvAutoPointer<qvCNCMove>& b) const
{
    if (a.IsNull() || b.IsNull())
        misc::ThrowNullPointerAccess();
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise. The map order therefore follows memory addresses, not the tool path.
    return std::less<const qvCNCMove*>()(a.GetPointer(), b.GetPointer());
}

void AddMarker(qvMoveMarkerMap& markers, const misc::qvAutoPointer<qvCNCMove>& move,
               const misc::qvAutoPointer<qvMoveMarker>& marker)
{
    // An empty map would take an empty key without any comparison.
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    markers[move].push_back(marker);
}

void ThrowMarkerNotFound()
{
    // Thrown as a plain qvException with code 0 and no cause, so a handler for qvcadcamException
    // alone does not catch it.
    throw misc::qvException(0, "Error in markers deserialization: marker not found!", nullptr);
}

} // namespace cadcam
