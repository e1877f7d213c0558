/*
 * Turns moves, points, meshes, tools and units into bytes of one output stream. Each call goes to
 * a member writer, and these share the stream and the compact flag, so the order of calls is the
 * order of the bytes. Moves and points go out field by field, while a tool is first assembled in
 * memory by m_toolWriter.
 */
#include "foundation/tools/qvBOCadcamTypes.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBOTools.h"

#include <cstdint>

namespace cadcam
{
namespace
{

constexpr uint32_t kFiveAxisTag = 1;
constexpr uint32_t kThreeAxisTag = 2;

} // namespace

qvBOCadcamTypes::qvBOCadcamTypes(misc::qvBinOutputStream& stream, bool compact)
    : m_stream(stream), m_basicWriter(stream, compact), m_helper(stream, compact),
      m_toolWriter(stream, compact), m_compact(compact)
{
}

void qvBOCadcamTypes::WriteSigned(int32_t value)
{
    // A compact stream refuses 40000, which is above 32767, while -5 passes and is written in its
    // signed form.
    CheckSignedFieldFits(value, m_compact);
    m_basicWriter << value;
}

void qvBOCadcamTypes::WritePoint3d(const qvTPoint3d<double>& point)
{
    m_helper.WritePoint(point);
}

void qvBOCadcamTypes::WriteMoveRecord(const qvCNCMove& move)
{
    // The order is part of the format: value 2 goes before the flag and the integer, value 1
    // closes the record.
    m_helper.WritePoint(move.GetPosition());
    m_helper.WriteDouble(move.GetValue2());
    m_helper.WriteByte(move.GetFlag());
    m_helper.GetBasicWriter() << static_cast<uint32_t>(move.GetIntValue());
    m_helper.WritePoint(move.GetOrientation());
    m_helper.WriteDouble(move.GetValue1());
}

void qvBOCadcamTypes::qvBinMove(const qvCNCMove& move)
{
    // Range checks come before the tag, so a move refused for its integers leaves no bytes behind.
    CheckSignedFieldFits(move.GetIntValue(), m_compact);
    if (const qv5axMove* fiveAxis = dynamic_cast<const qv5axMove*>(&move))
    {
        const bool present = fiveAxis->GetAuxVectorsPresent();
        // The extra integer is read back as a count.
        if (present && fiveAxis->GetAuxInteger() < 0)
            throw misc::qvException(0, "Value does not fit its binary field", nullptr);
        if (present)
            CheckFieldFits(static_cast<uint32_t>(fiveAxis->GetAuxInteger()), m_compact);
        m_helper.WriteUInt32(kFiveAxisTag);
        WriteMoveRecord(move);
        // This byte tells the reader whether two vectors and a count follow.
        m_helper.WriteByte(present);
        if (present)
        {
            m_helper.WritePoint(fiveAxis->GetAuxVector1());
            m_helper.WritePoint(fiveAxis->GetAuxVector2());
            m_helper.WriteUInt32(static_cast<uint32_t>(fiveAxis->GetAuxInteger()));
        }
        return;
    }
    // A move of neither kind is refused before its tag is written.
    if (dynamic_cast<const qv3axMove*>(&move) == nullptr)
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    m_helper.WriteUInt32(kThreeAxisTag);
    WriteMoveRecord(move);
}

void qvBOCadcamTypes::WriteMesh(const qvTMesh<double>& mesh)
{
    m_helper.WriteMesh(mesh);
}

void qvBOCadcamTypes::WriteTool(const qvTool& tool)
{
    m_toolWriter.WriteTool(tool);
}

misc::qvBinOutputStream& qvBOCadcamTypes::operator<<(const qvTMesh<double>& mesh)
{
    WriteMesh(mesh);
    return m_stream;
}

misc::qvBinOutputStream& qvBOCadcamTypes::operator<<(const qvTool& tool)
{
    WriteTool(tool);
    return m_stream;
}

misc::qvBinOutputStream& qvBOCadcamTypes::operator<<(measures::qvUnitsFactory::Units units)
{
    return m_helper.GetBasicWriter() << static_cast<uint32_t>(units);
}

misc::qvBinOutputStream& qvBOCadcamTypes::operator<<(const qvTPoint2d<double>& point)
{
    m_basicWriter << point.x;
    return m_basicWriter << point.y;
}

} // namespace cadcam
