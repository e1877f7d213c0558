/*
 * Stores a posted tool path as a pooled list of moves, each with its axis values, an optional name
 * and shared attributes. Adding, inserting and replacing first compare the axis count with that of
 * the first move, then work on a copy whose values come from the container's heap for the calling
 * thread. Replacing swaps contents between that copy and the stored move, which relies on the
 * equal counts checked before. The getters for single moves keep their checks in the const
 * versions, and the others forward to them.
 */
#include "foundation/tools/qvEnrichedPostedTP.h"

#include "foundation/misc/qvcadcamException.h"

#include <algorithm>
#include <utility>

namespace cadcam
{

namespace
{
// Large enough that freeing a long path in order seldom searches the arenas.
constexpr uint32_t kEnrichedMoveArenaSize = 256 * 1024;

// Takes the full 32-bit count so the test runs before any narrowing: 65,537 would otherwise arrive
// in 16 bits as 1.
uint32_t CheckedAxisCount(uint32_t axisCount)
{
    if (axisCount > qvEnrichedPostedMove::MaxAxisCount)
        throw qvcadcamException(qvcadcamException::INVALID_NUMBER_OF_AXES);
    return axisCount;
}
} // namespace

qvEnrichedPostedMove::qvEnrichedPostedMove(uint32_t axisCount)
    : m_rapid(false), m_secondFlag(false), m_feedRate(0.0f), m_spindleSpeed(0.0f), m_time(0.0f),
      m_kind(0)
{
    m_axisValues.SetCount(CheckedAxisCount(axisCount));
}

qvEnrichedPostedMove::qvEnrichedPostedMove(const qvEnrichedPostedMove& source,
                                           qvEnrichedPostedTP& container)
    : m_axisValues(source.m_axisValues, container.GetThreadPools().GetThreadHeap())
{
    CopyExtras(source);
}

qvEnrichedPostedMove::qvEnrichedPostedMove(const qvEnrichedPostedMove& source)
    : m_axisValues(source.m_axisValues, misc::qvAutoPointer<misc::qvPrivateHeap>())
{
    CopyExtras(source);
}

qvEnrichedPostedMove::~qvEnrichedPostedMove() = default;

qvEnrichedPostedMove& qvEnrichedPostedMove::operator=(const qvEnrichedPostedMove& source)
{
    // Without this exit, Assign would be given a pointer into the very array it is writing.
    if (&source == this)
        return *this;
    m_axisValues.Assign(source.m_axisValues.GetCount(), source.m_axisValues.GetData());
    m_feedRate = source.m_feedRate;
    m_spindleSpeed = source.m_spindleSpeed;
    m_time = source.m_time;
    m_rapid = source.m_rapid;
    m_secondFlag = source.m_secondFlag;
    m_kind = source.m_kind;
    m_attributes = source.m_attributes;
    // An unnamed source yields an empty text, which clears a name the target had.
    SetOptionalString(source.GetName());
    return *this;
}

// Meant for freshly constructed moves: when the source has no name, m_name is left alone, not
// cleared.
void qvEnrichedPostedMove::CopyExtras(const qvEnrichedPostedMove& source)
{
    m_rapid = source.m_rapid;
    m_secondFlag = source.m_secondFlag;
    m_feedRate = source.m_feedRate;
    m_spindleSpeed = source.m_spindleSpeed;
    m_time = source.m_time;
    m_kind = source.m_kind;
    m_attributes = source.m_attributes;
    // The same as setting the source's name, without the temporary string.
    if (source.m_name)
        m_name.reset(new std::string(*source.m_name));
}

// Keeps the rule that m_name is either null or holds a non-empty text.
void qvEnrichedPostedMove::SetOptionalString(const std::string& text)
{
    // A record filled again and again keeps its text's storage.
    if (text.empty())
        m_name.reset();
    else if (m_name)
        *m_name = text;
    else
        m_name.reset(new std::string(text));
}

std::string qvEnrichedPostedMove::GetName() const
{
    return m_name ? *m_name : std::string();
}

void qvEnrichedPostedMove::SetAxisValue(size_t index, float value)
{
    // The index is unsigned, so a negative argument turns into a huge one and fails too. With 5
    // axes, 0 to 4 pass.
    if (index >= m_axisValues.GetCount())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    m_axisValues[index] = value;
}

float qvEnrichedPostedMove::GetAxisValue(size_t index) const
{
    if (index >= m_axisValues.GetCount())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    return m_axisValues[index];
}

// The length comes from this move alone, so the other must hold as many values. Values are
// exchanged one by one because the two arrays may belong to different heaps.
void qvEnrichedPostedMove::SwapContents(qvEnrichedPostedMove& other) noexcept
{
    std::swap_ranges(m_axisValues.GetData(), m_axisValues.GetData() + m_axisValues.GetCount(),
                     other.m_axisValues.GetData());
    m_name.swap(other.m_name);
    std::swap(m_rapid, other.m_rapid);
    std::swap(m_secondFlag, other.m_secondFlag);
    std::swap(m_feedRate, other.m_feedRate);
    std::swap(m_spindleSpeed, other.m_spindleSpeed);
    std::swap(m_time, other.m_time);
    std::swap(m_kind, other.m_kind);
    m_attributes.swap(other.m_attributes);
}

qvEnrichedPostedTP::qvEnrichedPostedTP()
    : m_moves(misc::qvAutoPointer<misc::qvMemoryPool>(
          new misc::qvMemoryPool(MoveList::GetNodeSize(), kEnrichedMoveArenaSize)))
{
}

// An empty path accepts any count, and its first move then sets it: after a 5-axis move, a 3-axis
// one throws.
void qvEnrichedPostedTP::CheckAxisCount(const qvEnrichedPostedMove& move) const
{
    if (!m_moves.IsEmpty() && m_moves.begin()->GetAxisCount() != move.GetAxisCount())
        throw qvcadcamException(qvcadcamException::INVALID_NUMBER_OF_AXES);
}

void qvEnrichedPostedTP::AddMove(const qvEnrichedPostedMove& move)
{
    CheckAxisCount(move);
    // The node is linked only once the copy is made, so a failing copy
    // leaves the container as it was.
    m_moves.Append(move, *this);
}

qvEnrichedPostedTP::MoveList::iterator
qvEnrichedPostedTP::InsertMove(MoveList::iterator before, const qvEnrichedPostedMove& move)
{
    // Must come before linking; a move put at the front would otherwise be compared with itself.
    CheckAxisCount(move);
    return m_moves.Insert(before, move, *this);
}

void qvEnrichedPostedTP::ReplaceMove(MoveList::iterator position, const qvEnrichedPostedMove& move)
{
    // Also covers the empty path, whose only position is end(), so begin() below refers to a real
    // move.
    if (position == m_moves.end())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    if (m_moves.begin()->GetAxisCount() != move.GetAxisCount())
        throw qvcadcamException(qvcadcamException::INVALID_NUMBER_OF_AXES);
    // Copied first, so a failing copy leaves the old move in place.
    qvEnrichedPostedMove copy(move, *this);
    // The node stays in the list, so iterators and references to this move remain valid and see
    // the new contents. The old contents go away with the local copy.
    position->SwapContents(copy);
}

qvEnrichedPostedMove& qvEnrichedPostedTP::GetFirstMove()
{
    // The cast to const picks the other overload; without it this method would call itself
    // endlessly. Removing const again is allowed, as the container is not const here.
    return const_cast<qvEnrichedPostedMove&>(
        static_cast<const qvEnrichedPostedTP&>(*this).GetFirstMove());
}

const qvEnrichedPostedMove& qvEnrichedPostedTP::GetFirstMove() const
{
    if (m_moves.IsEmpty())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    return *m_moves.begin();
}

qvEnrichedPostedMove& qvEnrichedPostedTP::GetLastMove()
{
    return const_cast<qvEnrichedPostedMove&>(
        static_cast<const qvEnrichedPostedTP&>(*this).GetLastMove());
}

const qvEnrichedPostedMove& qvEnrichedPostedTP::GetLastMove() const
{
    if (m_moves.IsEmpty())
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    // end() refers to no move, so the last one is a step back from it, which needs the check
    // above.
    MoveList::const_iterator last = m_moves.end();
    return *--last;
}

qvEnrichedPostedMove& qvEnrichedPostedTP::GetSecondToLastMove()
{
    return const_cast<qvEnrichedPostedMove&>(
        static_cast<const qvEnrichedPostedTP&>(*this).GetSecondToLastMove());
}

const qvEnrichedPostedMove& qvEnrichedPostedTP::GetSecondToLastMove() const
{
    // Two steps back from end() need two moves; with exactly two, the result is the first.
    if (m_moves.GetCount() < 2)
        throw qvcadcamException(qvcadcamException::INDEX_OUT_OF_BOUNDS);
    MoveList::const_iterator last = m_moves.end();
    --last;
    return *--last;
}

} // namespace cadcam
