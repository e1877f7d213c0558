/*
 * Keeps a list of moves, each holding axis values, feed rate, spindle speed, time, flags,
 * attributes and an optional name. AddMove compares the axis count of a new move with the first
 * stored one, then appends a copy, handing the container along so that the copy's axis values can
 * come from its thread heap. The list nodes themselves come from a memory pool sized for one node
 * type and created with the container.
 */
#include "foundation/geometry/qvEnrichedPostedTP.h"

#include "foundation/cadcam/qvcadcamException.h"

namespace cadcam
{

namespace
{
// Large enough that freeing a long path in order seldom searches the arenas.
constexpr uint32_t kEnrichedMoveArenaSize = 256 * 1024;

// Returns the count it was given, so the check can sit in the SetCount argument and a count that
// is too large throws before storage is sized.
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

// Passes a null heap pointer, so this copy is not tied to the heap of the source's container.
qvEnrichedPostedMove::qvEnrichedPostedMove(const qvEnrichedPostedMove& source)
    : m_axisValues(source.m_axisValues, misc::qvAutoPointer<misc::qvPrivateHeap>())
{
    CopyExtras(source);
}

qvEnrichedPostedMove::~qvEnrichedPostedMove() = default;

qvEnrichedPostedMove& qvEnrichedPostedMove::operator=(const qvEnrichedPostedMove& source)
{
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
    // GetName yields an empty string for an unnamed source, which clears any name this move had.
    SetOptionalString(source.GetName());
    return *this;
}

// Meant for a move under construction, whose m_name is still null: it has no branch that clears an
// old name, which is why the assignment goes through SetOptionalString instead.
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

void qvEnrichedPostedMove::SetOptionalString(const std::string& text)
{
    // An empty text is kept as a null pointer, so m_name never owns an empty string through this
    // path.
    m_name.reset();
    if (!text.empty())
        m_name.reset(new std::string(text));
}

std::string qvEnrichedPostedMove::GetName() const
{
    return m_name ? *m_name : std::string();
}

void qvEnrichedPostedMove::SetAxisValue(size_t index, float value)
{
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

qvEnrichedPostedTP::qvEnrichedPostedTP()
    : m_moves(misc::qvAutoPointer<misc::qvMemoryPool>(
          new misc::qvMemoryPool(MoveList::GetNodeSize(), kEnrichedMoveArenaSize)))
{
}

void qvEnrichedPostedTP::AddMove(const qvEnrichedPostedMove& move)
{
    // Comparing with the first move is enough because later ones passed the same test: after a
    // 5-axis move, a 3-axis one throws. An empty list takes any count the move itself allows.
    if (!m_moves.IsEmpty() && m_moves.begin()->GetAxisCount() != move.GetAxisCount())
        throw qvcadcamException(qvcadcamException::INVALID_NUMBER_OF_AXES);
    // The node is linked only once the copy is made, so a failing copy
    // leaves the container as it was.
    m_moves.Append(move, *this);
}

} // namespace cadcam
