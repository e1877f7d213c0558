/*
 * Reads the basic CAD/CAM records, such as moves, matrices, knot vectors and points, in their
 * oldest layouts. The basic reader and the helper draw on one stream, so the order of the calls is
 * the record layout and cannot be changed freely. Virtual calls let a later layer replace a part
 * of a record, while calls qualified with the class name deliberately keep the old layout.
 * Matrices and knot vectors are read completely before the target is resized, and a new move
 * reaches the caller only once it is complete.
 */
#include "foundation/tools/qvBICadcamTypes.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBITools.h"
#include "foundation/tools/qvBinaryLimits.h"

#include <type_traits>
#include <vector>

namespace cadcam
{
namespace
{

// This is the limit this layer reports, yet its bodies also serve later versions when a derived
// layer calls them, which is why a check for version 80 appears below.
constexpr uint32_t kMaxVersion = 4;
// From this version on the move fields carry no dropped integer.
constexpr uint32_t kNoDroppedMoveInteger = 80;

// Reads rows x columns values before the matrix is created, so that a count
// the stream cannot back fails at its end and allocates nothing large.
template <class Matrix, class ReadValue>
void ReadMatrix(misc::qvBIBasicTypes& reader, Matrix& matrix, ReadValue readValue)
{
    const uint32_t rows = reader.ReadSize();
    const uint32_t columns = reader.ReadSize();
    if (rows == 0 || columns == 0)
        ThrowZeroSizedMatrix();
    // Two 32-bit factors cannot overflow 64 bits.
    const uint64_t count = static_cast<uint64_t>(rows) * columns;
    // The expression inside decltype is never evaluated, so the matrix needs no rows at this
    // point.
    typedef typename std::decay<decltype(matrix.GetRow(0)[0])>::type Value;
    std::vector<Value> values;
    ReserveBounded(values, count);
    for (uint64_t i = 0; i < count; ++i)
    {
        Value value{};
        readValue(value);
        values.push_back(value);
    }
    // The matrix is touched only now, after every value has arrived, so a read that throws leaves
    // it unchanged.
    matrix.Create(rows, columns);
    size_t next = 0;
    // Values are stored row by row: in a matrix of 2 rows and 3 columns, the value at row 1,
    // column 0 is the fourth one read, index 3.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            matrix.GetRow(r)[c] = values[next++];
}

} // namespace

void CheckMoveSubTag(int32_t tag, int32_t expected)
{
    if (tag != expected)
        throw qvcadcamException(qvcadcamException::BINARY_VERSION_MISMATCH);
}

// The stream and the lost data list are held by reference and must outlive the reader.
qvBICadcamTypes::qvBICadcamTypes(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                                 LostDataList& lostData, bool wideStrings, bool sizes64)
    : m_stream(stream), m_basicReader(stream, compact, wideStrings, sizes64),
      m_helper(stream, version, compact, wideStrings, sizes64), m_version(version),
      m_lostData(lostData), m_compact(compact), m_wideStrings(wideStrings), m_sizes64(sizes64)
{
}

uint32_t qvBICadcamTypes::GetMaxVersion() const
{
    return kMaxVersion;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadKnotVectors(qvKnotVectorsUV& knots)
{
    // Both counts come before any value, then all u values, then all v values. An empty direction
    // is refused before the target is resized.
    const uint32_t uCount = m_basicReader.ReadSize();
    const uint32_t vCount = m_basicReader.ReadSize();
    if (uCount == 0 || vCount == 0)
        throw qvcadcamException(qvcadcamException::ZERO_SIZED_KNOT_VECTORS);
    std::vector<double> u;
    std::vector<double> v;
    ReserveBounded(u, uCount);
    ReserveBounded(v, vCount);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        double value = 0.0;
        m_basicReader >> value;
        u.push_back(value);
    }
    for (uint32_t i = 0; i < vCount; ++i)
    {
        double value = 0.0;
        m_basicReader >> value;
        v.push_back(value);
    }
    knots.Resize(uCount, vCount);
    for (uint32_t i = 0; i < uCount; ++i)
        knots.SetU(i, u[i]);
    for (uint32_t i = 0; i < vCount; ++i)
        knots.SetV(i, v[i]);
    return m_stream;
}

// Supplies the integer that ends the move fields. It does not choose the type of move; ReadMove
// takes that from ReadMoveTag.
misc::qvBinInputStream& qvBICadcamTypes::ReadMoveKind(int32_t& kind)
{
    return m_basicReader >> kind;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadMoveTag(int32_t& tag)
{
    return m_basicReader >> tag;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadMoveFields(qvCNCMove& move)
{
    double feed = 0.0;
    bool rapid = false;
    m_basicReader >> feed;
    move.SetValue2(feed);
    m_basicReader >> rapid;
    move.SetFlag(rapid);
    if (m_version < kNoDroppedMoveInteger)
    {
        // The value is unused but must be consumed, or the next read would take it for the kind.
        // Version 79 therefore reads two integers here and keeps the second, while version 80
        // reads one.
        int32_t dropped = 0;
        m_basicReader >> dropped;
    }
    int32_t value = 0;
    ReadMoveKind(value);
    move.SetIntValue(value);
    return m_stream;
}

void qvBICadcamTypes::ReadOrientationAndAuxVectors(qv5axMove& move)
{
    qvTPoint3d<double> orientation;
    m_helper >> orientation;
    move.SetOrientation(orientation);
    // Without the flag no vectors follow in the stream, and the setters are not called.
    bool present = false;
    m_basicReader >> present;
    if (present)
    {
        qvTPoint3d<double> vector;
        m_helper >> vector;
        move.SetAuxVector1(vector);
        m_helper >> vector;
        move.SetAuxVector2(vector);
    }
}

void qvBICadcamTypes::ReadThreeAxisBody(qvCNCMove& move)
{
    qvTPoint3d<double> position;
    m_helper >> position;
    move.SetPosition(position);
}

misc::qvBinInputStream& qvBICadcamTypes::ReadThreeAxisMove(qv3axMove& move)
{
    // The qualified call bypasses the override in the next layer. That layer uses this method for
    // position-only records, where the override would look for a sub-tag and move fields that are
    // not there.
    qvBICadcamTypes::ReadThreeAxisBody(move);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadFiveAxisMove(qv5axMove& move)
{
    int32_t subTag = 0;
    m_basicReader >> subTag;
    CheckMoveSubTag(subTag, 0);
    // Only the position is wanted here; the move fields follow through the virtual call, and the
    // orientation part comes last.
    qvBICadcamTypes::ReadThreeAxisBody(move);
    ReadMoveFields(move);
    ReadOrientationAndAuxVectors(move);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadMove(misc::qvAutoPointer<qvCNCMove>& move)
{
    int32_t kind = 0;
    // Here 0 is a three-axis and 1 a five-axis move. Later layers number them differently, so the
    // values cannot be shared between versions.
    ReadMoveTag(kind);
    if (kind == 0)
    {
        misc::qvAutoPointer<qv3axMove> read(new qv3axMove());
        ReadThreeAxisMove(*read);
        move = read;
    }
    else if (kind == 1)
    {
        misc::qvAutoPointer<qv5axMove> read(new qv5axMove());
        ReadFiveAxisMove(*read);
        move = read;
    }
    else
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadDoubleMatrix(qvMatrixOfDoubles& matrix)
{
    ReadMatrix(m_basicReader, matrix, [this](double& value) { m_basicReader >> value; });
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadPointMatrix(qvMatrixOfPoints3d& matrix)
{
    // Elements come from the helper, so overriding ReadPoint3d does not change how a point matrix
    // is read.
    ReadMatrix(m_basicReader, matrix, [this](qvTPoint3d<double>& value) { m_helper >> value; });
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadFourComponentValue(std::array<double, 4>& value)
{
    for (double& component : value)
        m_basicReader >> component;
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadFourComponentMatrix(qvMatrixOfPoints4d& matrix)
{
    // Here each element goes through the virtual ReadFourComponentValue, so an override of it
    // applies to the whole matrix as well.
    ReadMatrix(m_basicReader, matrix,
               [this](std::array<double, 4>& value) { ReadFourComponentValue(value); });
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadPoint3d(qvTPoint3d<double>& point)
{
    m_basicReader >> point.x;
    m_basicReader >> point.y;
    return m_basicReader >> point.z;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadPoint2d(qvTPoint2d<double>& point)
{
    m_basicReader >> point.x;
    return m_basicReader >> point.y;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadAuxPoint2d(qvTPoint2d<double>& point)
{
    return m_helper >> point;
}

misc::qvBinInputStream& qvBICadcamTypes::ReadTool(misc::qvAutoPointer<qvTool>& tool,
                                                  int32_t defaultUnits)
{
    // A temporary reader continues at the current stream position with the same version and format
    // options, and it is given the same lost data list.
    qvBITools reader(m_stream, m_version, m_compact, m_lostData, m_wideStrings, m_sizes64);
    return reader.ReadTool(tool, defaultUnits);
}

} // namespace cadcam
