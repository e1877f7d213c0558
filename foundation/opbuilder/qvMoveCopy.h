#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"

namespace cadcam
{

// Makes an independent copy of a shared move: the visit of the move's own
// class puts a new move of that class into the result. Calling the plain
// visit directly always gives a plain move with the common fields.
class qvMoveCopy : public qvCNCMoveVisitor
{
public:
    qvMoveCopy();
    ~qvMoveCopy() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

    // Read by the caller after the visit; each visit replaces it.
    misc::qvAutoPointer<qvCNCMove> m_result;
};

} // namespace cadcam
