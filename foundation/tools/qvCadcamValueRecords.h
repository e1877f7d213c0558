#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTool.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace cadcam
{

// The u and v knot vectors of a surface.
class qvKnotVectorsUV
{
public:
    qvKnotVectorsUV();

    // Both counts must be above 0; new knots are 0.0.
    void Resize(size_t uCount, size_t vCount);
    // An index at or beyond the size throws 2052 and changes nothing.
    void SetU(size_t index, double value);
    void SetV(size_t index, double value);
    size_t GetUCount() const { return m_u.size(); }
    size_t GetVCount() const { return m_v.size(); }
    const std::vector<double>& GetUKnots() const { return m_u; }
    const std::vector<double>& GetVKnots() const { return m_v; }

private:
    std::vector<double> m_u;
    std::vector<double> m_v;
};

// Rows of equal length of one element type.
template <class T> class qvTMatrixOfValues
{
public:
    typedef T Element;
    typedef std::vector<T> Row;

    // Both counts must be above 0; new elements are zero.
    void Create(size_t rows, size_t columns);
    // Unchecked: the caller keeps i below the row count.
    Row& GetRow(size_t i) { return m_rows[i]; }
    const Row& GetRow(size_t i) const { return m_rows[i]; }
    size_t GetRowCount() const { return m_rows.size(); }
    // The size of the first row, 0 without rows.
    size_t GetColumnCount() const { return m_rows.empty() ? 0 : m_rows.front().size(); }

private:
    std::vector<Row> m_rows;
};

// Throws the zero-size error of the matrices.
[[noreturn]] void ThrowZeroSizedMatrix();

template <class T> void qvTMatrixOfValues<T>::Create(size_t rows, size_t columns)
{
    if (rows == 0 || columns == 0)
        ThrowZeroSizedMatrix();
    m_rows.resize(rows);
    for (Row& row : m_rows)
        row.resize(columns, T());
}

class qvMatrixOfDoubles : public qvTMatrixOfValues<double>
{
};

class qvMatrixOfPoints3d : public qvTMatrixOfValues<qvTPoint3d<double>>
{
};

class qvMatrixOfPoints4d : public qvTMatrixOfValues<std::array<double, 4>>
{
};

// A shared mesh or a shared tool with two names, an integer, a real value and
// single-precision meshes by id. Streams before version 151 carry no first
// name and before version 266 no meshes by id; those fields stay empty.
class qvNamedMeshRecord
{
public:
    typedef std::map<int, misc::qvAutoPointer<qvTMesh<float>>> MeshesById;

    qvNamedMeshRecord();
    qvNamedMeshRecord(const misc::qvAutoPointer<qvTMesh<double>>& mesh,
                      const std::string& firstName, const std::string& secondName,
                      int32_t integerValue, double realValue, const MeshesById& meshes);
    qvNamedMeshRecord(const misc::qvAutoPointer<qvTool>& tool, const std::string& firstName,
                      const std::string& secondName, int32_t integerValue, double realValue,
                      const MeshesById& meshes);
    // Every field; the meshes by id are shared, their map copied.
    qvNamedMeshRecord(const qvNamedMeshRecord& other) = default;
    qvNamedMeshRecord& operator=(const qvNamedMeshRecord& other) = default;

    // The record becomes exactly these parts: the tool pointer is emptied.
    void Assign(const misc::qvAutoPointer<qvTMesh<double>>& mesh, const std::string& firstName,
                const std::string& secondName, int32_t integerValue, double realValue,
                const MeshesById& meshes);
    // The record becomes exactly these parts: the mesh pointer is emptied.
    void Assign(const misc::qvAutoPointer<qvTool>& tool, const std::string& firstName,
                const std::string& secondName, int32_t integerValue, double realValue,
                const MeshesById& meshes);

    const misc::qvAutoPointer<qvTMesh<double>>& GetMesh() const { return m_mesh; }
    const misc::qvAutoPointer<qvTool>& GetTool() const { return m_tool; }
    const std::string& GetFirstName() const { return m_firstName; }
    const std::string& GetSecondName() const { return m_secondName; }
    int32_t GetIntegerValue() const { return m_integerValue; }
    double GetRealValue() const { return m_realValue; }
    const MeshesById& GetMeshesById() const { return m_meshes; }

private:
    misc::qvAutoPointer<qvTMesh<double>> m_mesh;
    misc::qvAutoPointer<qvTool> m_tool;
    std::string m_firstName;
    std::string m_secondName;
    int32_t m_integerValue;
    double m_realValue;
    MeshesById m_meshes;
};

// A marker that a tool path attaches to one of its moves.
class qvMoveMarker
{
public:
    explicit qvMoveMarker(int32_t number);

    void SetNumber(int32_t number) { m_number = number; }
    int32_t GetNumber() const { return m_number; }
    void SetKind(int32_t kind) { m_kind = kind; }
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_number;
    int32_t m_kind;
};

// Orders moves by the address of the move object, never by value; an empty
// pointer cannot be ordered and throws "Accessing QV_NULL pointer".
struct qvMoveAddressLess
{
    bool operator()(const misc::qvAutoPointer<qvCNCMove>& a,
                    const misc::qvAutoPointer<qvCNCMove>& b) const;
};

typedef std::list<misc::qvAutoPointer<qvMoveMarker>> qvMoveMarkerList;
typedef std::map<misc::qvAutoPointer<qvCNCMove>, qvMoveMarkerList, qvMoveAddressLess>
    qvMoveMarkerMap;

// Appends the marker to the move's list, making the list on first use.
void AddMarker(qvMoveMarkerMap& markers, const misc::qvAutoPointer<qvCNCMove>& move,
               const misc::qvAutoPointer<qvMoveMarker>& marker);

// Throws the error of a marker record whose move is not found.
[[noreturn]] void ThrowMarkerNotFound();

// The first move from 'from' on whose value 1 equals the key exactly. Marker
// records come in tool-path order, so each search starts after the previous
// record's move; a key behind that point is an error.
template <class Iterator> Iterator FindMarkedMove(Iterator from, Iterator end, double key)
{
    for (; from != end; ++from)
    {
        const misc::qvAutoPointer<qvCNCMove>& move = *from;
        if (move->GetValue1() == key)
            return from;
    }
    ThrowMarkerNotFound();
}

} // namespace cadcam
