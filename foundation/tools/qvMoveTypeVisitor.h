#pragma once

#include "foundation/tools/qvCNCMove.h"

#include <cstdint>

namespace cadcam
{

// Move type numbers of the type visitors.
enum qvMoveType : int32_t
{
    QV_MOVE_TYPE_NONE = 0,
    QV_MOVE_TYPE_CNC = 1,
    QV_MOVE_TYPE_3AX = 2,
    QV_MOVE_TYPE_5AX = 3
};

// Records the class of the visited move as its type number.
class qvMoveTypeVisitor : public qvCNCMoveVisitor
{
public:
    qvMoveTypeVisitor();
    ~qvMoveTypeVisitor() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    // 0 until a move has been visited.
    int32_t GetMoveType() const { return m_moveType; }

protected:
    int32_t m_moveType;
};

// Records the class of the visited move and a copy of it.
class qvMoveTypeAndDataVisitor : public qvMoveTypeVisitor
{
public:
    qvMoveTypeAndDataVisitor();
    ~qvMoveTypeAndDataVisitor() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    // Each throws "Invalid Move Type" unless a move of its class was visited last.
    const qvCNCMove& GetCNCMove() const;
    const qv3axMove& Get3axMove() const;
    const qv5axMove& Get5axMove() const;

private:
    qvCNCMove m_cncMove;
    qv3axMove m_3axMove;
    qv5axMove m_5axMove;
};

} // namespace cadcam
