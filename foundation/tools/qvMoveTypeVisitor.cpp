/*
 * Finds out the class of a move by double dispatch: the move calls the Visit overload for its
 * class, which stores the matching type number. The data visitor also copies the move, and its
 * getters check the number before they hand out a copy.
 */
#include "foundation/tools/qvMoveTypeVisitor.h"

#include "foundation/misc/qvException.h"

namespace cadcam
{

namespace
{
[[noreturn]] void ThrowInvalidMoveType()
{
    throw misc::qvException(0, "Invalid Move Type", nullptr);
}
} // namespace

qvMoveTypeVisitor::qvMoveTypeVisitor() : m_moveType(QV_MOVE_TYPE_NONE) {}

qvMoveTypeVisitor::~qvMoveTypeVisitor() = default;

void qvMoveTypeVisitor::Visit(qv5axMove&)
{
    m_moveType = QV_MOVE_TYPE_5AX;
}

void qvMoveTypeVisitor::Visit(qv3axMove&)
{
    m_moveType = QV_MOVE_TYPE_3AX;
}

void qvMoveTypeVisitor::Visit(qvCNCMove&)
{
    m_moveType = QV_MOVE_TYPE_CNC;
}

qvMoveTypeAndDataVisitor::qvMoveTypeAndDataVisitor() = default;

qvMoveTypeAndDataVisitor::~qvMoveTypeAndDataVisitor() = default;

void qvMoveTypeAndDataVisitor::Visit(qv5axMove& move)
{
    // The number follows the copy, so an assignment that throws leaves the former number in place.
    m_5axMove = move;
    m_moveType = QV_MOVE_TYPE_5AX;
}

void qvMoveTypeAndDataVisitor::Visit(qv3axMove& move)
{
    m_3axMove = move;
    m_moveType = QV_MOVE_TYPE_3AX;
}

void qvMoveTypeAndDataVisitor::Visit(qvCNCMove& move)
{
    m_cncMove = move;
    m_moveType = QV_MOVE_TYPE_CNC;
}

const qvCNCMove& qvMoveTypeAndDataVisitor::GetCNCMove() const
{
    // Copies from earlier visits stay in their members; this check keeps a stale one from being
    // returned.
    if (m_moveType != QV_MOVE_TYPE_CNC)
        ThrowInvalidMoveType();
    return m_cncMove;
}

const qv3axMove& qvMoveTypeAndDataVisitor::Get3axMove() const
{
    if (m_moveType != QV_MOVE_TYPE_3AX)
        ThrowInvalidMoveType();
    return m_3axMove;
}

const qv5axMove& qvMoveTypeAndDataVisitor::Get5axMove() const
{
    if (m_moveType != QV_MOVE_TYPE_5AX)
        ThrowInvalidMoveType();
    return m_5axMove;
}

} // namespace cadcam
