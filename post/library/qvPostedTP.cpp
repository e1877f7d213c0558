/*
 * Keeps the posted moves of a path in a linked list and finds the per-axis extremes over them.
 * Extremes are not stored: each query sends a visitor bound to an empty vector through the whole
 * list. The visitor's type selects machine or part coordinates and minimum or maximum, so one fold
 * serves all four queries.
 */
#include "post/library/qvPostedTP.h"

#include "post/library/qvPostException.h"

namespace post
{

namespace
{

const uint32_t kAbstractMemberCall = 2503;

template <class Visitor> std::vector<double> Range(const qvPostedTP::MoveList& moves)
{
    std::vector<double> range;
    Visitor visitor(range);
    for (const qvPostedTP::MovePointer& move : moves)
        move->Accept(visitor);
    return range;
}

} // namespace

qvPostedTP::~qvPostedTP() = default;

size_t qvPostedTP::Size() const
{
    return m_moves.size();
}

qvPostedTP::MoveList::const_iterator qvPostedTP::Begin() const
{
    return m_moves.begin();
}

qvPostedTP::MoveList::iterator qvPostedTP::Begin()
{
    return m_moves.begin();
}

qvPostedTP::MoveList::const_iterator qvPostedTP::End() const
{
    return m_moves.end();
}

qvPostedTP::MoveList::iterator qvPostedTP::End()
{
    return m_moves.end();
}

qvPostedTP::MoveList::iterator qvPostedTP::Insert(MoveList::iterator position,
                                                  const MovePointer& move)
{
    // List insertion leaves existing iterators valid, so a caller may insert while walking the
    // path.
    return m_moves.insert(position, move);
}

void qvPostedTP::PushBack(const MovePointer& move)
{
    m_moves.push_back(move);
}

std::vector<double> qvPostedTP::GetMachMin() const
{
    return Range<qvPostedVisitorMachMin>(m_moves);
}

std::vector<double> qvPostedTP::GetMachMax() const
{
    return Range<qvPostedVisitorMachMax>(m_moves);
}

std::vector<double> qvPostedTP::GetPartMin() const
{
    return Range<qvPostedVisitorPartMin>(m_moves);
}

std::vector<double> qvPostedTP::GetPartMax() const
{
    return Range<qvPostedVisitorPartMax>(m_moves);
}

void qvPostedVisitorRange::Fold(const qvPostedMove& move, const double* angles, size_t angleCount)
{
    const qvPostedPoint& point = m_machine ? move.GetMachinePosition() : move.GetPartPosition();
    // Room for x, y, z and two angles; an angleCount above 2 would write past the array.
    double values[5] = {point.x, point.y, point.z, 0.0, 0.0};
    for (size_t i = 0; i < angleCount; ++i)
        values[3 + i] = angles[i];
    const size_t count = 3 + angleCount;
    // The first move folded sets both the length and the starting values. For a minimum, (5, 0, 2)
    // and then (3, 1, 2) give (3, 0, 2).
    if (m_range.empty())
    {
        m_range.assign(values, values + count);
        return;
    }
    // The length stays that of the first move: after a 3-axis move, a 5-axis one adds only x, y
    // and z; after a 5-axis move, a 3-axis one leaves the angles as they are.
    for (size_t i = 0; i < count && i < m_range.size(); ++i)
        if (m_minimum ? values[i] < m_range[i] : values[i] > m_range[i])
            m_range[i] = values[i];
}

void qvPostedVisitorRange::Visit(qvPosted6axMove&) {}

void qvPostedVisitorRange::Visit(qvPosted5axMove& move)
{
    const double angles[2] = {move.GetAngle(0), move.GetAngle(1)};
    Fold(move, angles, 2);
}

void qvPostedVisitorRange::Visit(qvPosted4axMove& move)
{
    const double angle = move.GetAngle();
    Fold(move, &angle, 1);
}

void qvPostedVisitorRange::Visit(qvPosted3axMove& move)
{
    Fold(move, nullptr, 0);
}

void qvPostedVisitorRange::Visit(qvPostedMove&)
{
    throw qvPostException(kAbstractMemberCall);
}

} // namespace post
