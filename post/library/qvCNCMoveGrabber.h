#pragma once

#include "foundation/tools/qvCNCMove.h"

namespace post
{

// Turns a move of any kind into the caller's five-axis move, so that posting
// handles one kind only. Every move posted passes here, so here a move with a
// non-finite position, orientation or feed is refused (qvFiniteInput.h); the
// target then stays.
class qvCNCMoveGrabber : public cadcam::qvCNCMoveVisitor
{
public:
    // The target belongs to the caller and outlives the grabber.
    explicit qvCNCMoveGrabber(cadcam::qv5axMove& target) : m_target(&target) {}
    ~qvCNCMoveGrabber() override;

    void Visit(cadcam::qv5axMove& move) override;
    // The extras are the move's own pose, marked not present.
    void Visit(cadcam::qv3axMove& move) override;
    // A plain move has no kind to post: post error 2503, the target stays.
    void Visit(cadcam::qvCNCMove& move) override;

private:
    cadcam::qv5axMove* m_target;
};

} // namespace post
