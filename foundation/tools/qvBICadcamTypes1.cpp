/*
 * Reads the move records of versions 5 and 6 and passes anything older to the base layer. ReadMove
 * picks the type from the leading tag, and the body readers then check a sub-tag before they read
 * on. A five-axis record contains a complete three-axis body, including that body's own sub-tag.
 */
#include "foundation/tools/qvBICadcamTypes1.h"

#include "foundation/misc/qvcadcamException.h"

namespace cadcam
{
namespace
{

constexpr uint32_t kMaxVersion = 6;
// The first version with sub-tags in the move records.
constexpr uint32_t kSubTaggedMoves = 5;
constexpr int32_t kThreeAxisSubTag = 0;
constexpr int32_t kFiveAxisSubTag = 2;

} // namespace

qvBICadcamTypes1::qvBICadcamTypes1(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                                   LostDataList& lostData, bool wideStrings, bool sizes64)
    : qvBICadcamTypes(stream, version, compact, lostData, wideStrings, sizes64)
{
}

uint32_t qvBICadcamTypes1::GetMaxVersion() const
{
    return kMaxVersion;
}

// From version 5 on the body is sub-tag 0, position and move fields, where the older body is the
// position alone.
void qvBICadcamTypes1::ReadThreeAxisBody(qvCNCMove& move)
{
    if (m_version < kSubTaggedMoves)
    {
        qvBICadcamTypes::ReadThreeAxisBody(move);
        return;
    }
    int32_t subTag = 0;
    m_basicReader >> subTag;
    CheckMoveSubTag(subTag, kThreeAxisSubTag);
    qvBICadcamTypes::ReadThreeAxisBody(move);
    ReadMoveFields(move);
}

misc::qvBinInputStream& qvBICadcamTypes1::ReadThreeAxisMove(qv3axMove& move)
{
    if (m_version < kSubTaggedMoves)
        return qvBICadcamTypes::ReadThreeAxisMove(move);
    qvBICadcamTypes1::ReadThreeAxisBody(move);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes1::ReadFiveAxisMove(qv5axMove& move)
{
    if (m_version < kSubTaggedMoves)
        return qvBICadcamTypes::ReadFiveAxisMove(move);
    int32_t subTag = 0;
    m_basicReader >> subTag;
    CheckMoveSubTag(subTag, kFiveAxisSubTag);
    // The nested body checks a second sub-tag and reads the move fields too, so they must not be
    // read again here. After the leading tag 1 the stream holds sub-tag 2, sub-tag 0, position,
    // fields, then orientation and optional vectors.
    qvBICadcamTypes1::ReadThreeAxisBody(move);
    ReadOrientationAndAuxVectors(move);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes1::ReadMove(misc::qvAutoPointer<qvCNCMove>& move)
{
    if (m_version < kSubTaggedMoves)
        return qvBICadcamTypes::ReadMove(move);
    int32_t kind = 0;
    ReadMoveTag(kind);
    switch (kind)
    {
    case 0:
    {
        // The oldest three-axis form: position only.
        misc::qvAutoPointer<qv3axMove> read(new qv3axMove());
        // Qualified on purpose: the virtual method would expect the sub-tag and fields that belong
        // to kind 2.
        qvBICadcamTypes::ReadThreeAxisMove(*read);
        move = read;
        break;
    }
    case 1:
    {
        misc::qvAutoPointer<qv5axMove> read(new qv5axMove());
        ReadFiveAxisMove(*read);
        move = read;
        break;
    }
    case 2:
    {
        misc::qvAutoPointer<qv3axMove> read(new qv3axMove());
        ReadThreeAxisMove(*read);
        move = read;
        break;
    }
    default:
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    }
    return m_stream;
}

} // namespace cadcam
