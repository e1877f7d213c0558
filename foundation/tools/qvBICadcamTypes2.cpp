/*
 * Reads move records from version 7 on and sends older ones down to the earlier layers. Since
 * version 7 the common part of a move holds position and orientation as well, so ReadMoveFields
 * covers a whole three-axis move and the first part of a five-axis one. ReadMove chooses between
 * the two by tag and hands out the move once it is complete.
 */
#include "foundation/tools/qvBICadcamTypes2.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBITools.h"

namespace cadcam
{
namespace
{

// Versions at which the move records changed.
constexpr uint32_t kCncMoveRecord = 7;
constexpr uint32_t kFiveAxisExtraInteger = 91;
constexpr uint32_t kMoveKey = 175;
constexpr int32_t kFiveAxisTag = 1;
constexpr int32_t kThreeAxisTag = 2;

} // namespace

qvBICadcamTypes2::qvBICadcamTypes2(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                                   LostDataList& lostData, bool wideStrings, bool sizes64)
    : qvBICadcamTypes1(stream, version, compact, lostData, wideStrings, sizes64)
{
    // During construction the virtual call resolves to this class, so an override of GetMaxVersion
    // in a derived reader does not change the limit checked here.
    CheckBinaryVersion(version, GetMaxVersion());
}

uint32_t qvBICadcamTypes2::GetMaxVersion() const
{
    return kMaxBinaryVersion;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadMoveFields(qvCNCMove& move)
{
    // Below version 7 the earlier layers read position and orientation themselves, so reading them
    // here would consume them twice. Version 100, for example, gives position, feed, flag, integer
    // and orientation; the key is added from version 175.
    if (m_version >= kCncMoveRecord)
    {
        qvTPoint3d<double> position;
        m_helper >> position;
        move.SetPosition(position);
    }
    qvBICadcamTypes1::ReadMoveFields(move);
    if (m_version >= kCncMoveRecord)
    {
        qvTPoint3d<double> orientation;
        m_helper >> orientation;
        move.SetOrientation(orientation);
    }
    if (m_version >= kMoveKey)
    {
        double key = 0.0;
        m_basicReader >> key;
        move.SetValue1(key);
    }
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadThreeAxisMove(qv3axMove& move)
{
    if (m_version < kCncMoveRecord)
        return qvBICadcamTypes1::ReadThreeAxisMove(move);
    return ReadMoveFields(move);
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadFiveAxisMove(qv5axMove& move)
{
    if (m_version < kCncMoveRecord)
        return qvBICadcamTypes1::ReadFiveAxisMove(move);
    ReadMoveFields(move);
    bool present = false;
    m_basicReader >> present;
    // Leaving here also skips the extra integer, which from version 91 on is present only together
    // with the two vectors.
    if (!present)
        return m_stream;
    qvTPoint3d<double> vector;
    m_helper >> vector;
    move.SetAuxVector1(vector);
    m_helper >> vector;
    move.SetAuxVector2(vector);
    if (m_version >= kFiveAxisExtraInteger)
        move.SetAuxInteger(static_cast<int32_t>(m_basicReader.ReadSize()));
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadMove(misc::qvAutoPointer<qvCNCMove>& move)
{
    if (m_version < kCncMoveRecord)
        return qvBICadcamTypes1::ReadMove(move);
    int32_t tag = 0;
    ReadMoveTag(tag);
    // Tag 0, a three-axis move in the earlier layers, is no longer accepted from version 7 on.
    if (tag == kFiveAxisTag)
    {
        misc::qvAutoPointer<qv5axMove> read(new qv5axMove());
        ReadFiveAxisMove(*read);
        move = read;
    }
    else if (tag == kThreeAxisTag)
    {
        misc::qvAutoPointer<qv3axMove> read(new qv3axMove());
        ReadThreeAxisMove(*read);
        move = read;
    }
    else
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadUnits(int32_t& units)
{
    return m_helper.ReadEnum(units);
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadMesh(qvTMesh<double>& mesh)
{
    return m_helper >> mesh;
}

} // namespace cadcam
