/*
 * Turns a reference to a base move into one to its concrete class, by double dispatch. A cast
 * makes a checker that holds the wanted kind, sends it through the move's Accept and downcasts
 * only if the Visit overload reached agrees. The second visitor reports the kind instead of
 * testing it. Both number the kinds by their count of rotary axes, 0 to 3.
 */
#include "post/library/qvPostedMoveCaster.h"

#include "foundation/misc/qvException.h"

namespace post
{

namespace
{

[[noreturn]] void ThrowAbstractCall()
{
    throw misc::qvException(2183, "Abstract function called", nullptr);
}

} // namespace

qvPosted4axMove& qvPostedMoveCaster::Cast4axMove(qvPostedMove& move)
{
    // Accept has to run before the static_cast, which checks nothing itself: a 5-axis move reaches
    // Require(2) while 1 is wanted, so the throw leaves here before the cast.
    qvCastingRevolvedChecker checker(1);
    move.Accept(checker);
    return static_cast<qvPosted4axMove&>(move);
}

qvPosted5axMove& qvPostedMoveCaster::Cast5axMove(qvPostedMove& move)
{
    qvCastingRevolvedChecker checker(2);
    move.Accept(checker);
    return static_cast<qvPosted5axMove&>(move);
}

qvPosted6axMove& qvPostedMoveCaster::Cast6axMove(qvPostedMove& move)
{
    qvCastingRevolvedChecker checker(3);
    move.Accept(checker);
    return static_cast<qvPosted6axMove&>(move);
}

void qvPostedMoveCaster::qvCastingRevolvedChecker::Require(int32_t kind) const
{
    if (m_wantedKind != kind)
        throw misc::qvException(2184, "Wrong function called", nullptr);
}

void qvPostedMoveCaster::qvCastingRevolvedChecker::Visit(qvPosted6axMove&)
{
    Require(3);
}
void qvPostedMoveCaster::qvCastingRevolvedChecker::Visit(qvPosted5axMove&)
{
    Require(2);
}
void qvPostedMoveCaster::qvCastingRevolvedChecker::Visit(qvPosted4axMove&)
{
    Require(1);
}
void qvPostedMoveCaster::qvCastingRevolvedChecker::Visit(qvPosted3axMove&)
{
    Require(0);
}
void qvPostedMoveCaster::qvCastingRevolvedChecker::Visit(qvPostedMove&)
{
    ThrowAbstractCall();
}

void qvPostedVisitorMoveType::Visit(qvPosted6axMove&)
{
    m_kind = 3;
}
void qvPostedVisitorMoveType::Visit(qvPosted5axMove&)
{
    m_kind = 2;
}
void qvPostedVisitorMoveType::Visit(qvPosted4axMove&)
{
    m_kind = 1;
}
void qvPostedVisitorMoveType::Visit(qvPosted3axMove&)
{
    m_kind = 0;
}
void qvPostedVisitorMoveType::Visit(qvPostedMove&)
{
    ThrowAbstractCall();
}

} // namespace post
