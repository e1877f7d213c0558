/*
 * Implements the moves of a tool path: a common pose with feed, rapid flag and integer values, a
 * three-axis variant and a five-axis variant with extra vectors. Callers tell the classes apart by
 * double dispatch: AcceptVisitor is virtual, and each override hands the move to the visitor's
 * overload for that class. The visitor receives a non-const reference, so it may change the move
 * it visits.
 */
#include "foundation/tools/qvCNCMove.h"

#include "foundation/misc/qvException.h"

namespace cadcam
{

// The starting orientation has length 1, so it can be normalised, which a zero vector could not.
qvCNCMove::qvCNCMove()
    : m_value1(0.0), m_position(0.0, 0.0, 0.0), m_orientation(0.0, 0.0, 1.0), m_value2(0.0),
      m_integerTag(1), m_flag(false), m_intValue(0)
{
}

qvCNCMove::qvCNCMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
                     double feed, bool rapid, int32_t intValue, const double& value1)
    : m_value1(value1), m_position(position), m_orientation(orientation), m_value2(feed),
      m_integerTag(1), m_flag(rapid), m_intValue(intValue)
{
}

qvCNCMove::~qvCNCMove() = default;

void qvCNCMove::SetPosition(const qvTPoint3d<double>& position)
{
    m_position = position;
}

void qvCNCMove::SetOrientation(const qvTPoint3d<double>& orientation)
{
    m_orientation = orientation;
}

const qvTPoint3d<double>& qvCNCMove::GetPosition() const
{
    return m_position;
}

const qvTPoint3d<double>& qvCNCMove::GetOrientation() const
{
    return m_orientation;
}

void qvCNCMove::AcceptVisitor(qvCNCMoveVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvCNCMove::AcceptVisitor(qvCNCMoveVisitor* visitor)
{
    // A null visitor is rejected before the dispatch, since calling Visit through it would be
    // undefined behaviour.
    if (visitor == nullptr)
        misc::ThrowNullPointerAccess();
    visitor->Visit(*this);
}

qv3axMove::qv3axMove() = default;

qv3axMove::qv3axMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
                     double feed, bool rapid, int32_t intValue, const double& value1)
    : qvCNCMove(position, orientation, feed, rapid, intValue, value1)
{
}

// Copies only the common part, so the extras of a qv5axMove source are dropped. The integer tag
// comes along too: a source tagged 3 stays 3, while the constructor from single values sets 1.
qv3axMove::qv3axMove(const qvCNCMove& move) : qvCNCMove(move) {}

qv3axMove::~qv3axMove() = default;

// Both overloads have to be overridden in each move class. If one were left out, calls through it
// would run the base version, where *this is a qvCNCMove, and reach the wrong Visit.
void qv3axMove::AcceptVisitor(qvCNCMoveVisitor& visitor)
{
    visitor.Visit(*this);
}

void qv3axMove::AcceptVisitor(qvCNCMoveVisitor* visitor)
{
    if (visitor == nullptr)
        misc::ThrowNullPointerAccess();
    visitor->Visit(*this);
}

qv5axMove::qv5axMove()
    : m_auxVector1(0.0, 0.0, 0.0), m_auxVector2(0.0, 0.0, 0.0), m_auxInteger(0), m_auxPresent(false)
{
}

// Keeps the integer tag of the given move, unlike the constructor below, which starts from 1.
qv5axMove::qv5axMove(const qvCNCMove& move, const qvTPoint3d<double>& vector1,
                     const qvTPoint3d<double>& vector2, const int& extraInteger, bool present)
    : qvCNCMove(move), m_auxVector1(vector1), m_auxVector2(vector2), m_auxInteger(extraInteger),
      m_auxPresent(present)
{
}

qv5axMove::qv5axMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
                     const qvTPoint3d<double>& vector1, const qvTPoint3d<double>& vector2,
                     int32_t extraInteger, bool present, double feed, bool rapid, int32_t intValue,
                     double value1)
    : qvCNCMove(position, orientation, feed, rapid, intValue, value1), m_auxVector1(vector1),
      m_auxVector2(vector2), m_auxInteger(extraInteger), m_auxPresent(present)
{
}

qv5axMove::~qv5axMove() = default;

void qv5axMove::AcceptVisitor(qvCNCMoveVisitor& visitor)
{
    visitor.Visit(*this);
}

void qv5axMove::AcceptVisitor(qvCNCMoveVisitor* visitor)
{
    if (visitor == nullptr)
        misc::ThrowNullPointerAccess();
    visitor->Visit(*this);
}

void qv5axMove::SetAuxVector1(const qvTPoint3d<double>& vector)
{
    m_auxVector1 = vector;
    m_auxPresent = true;
}

qvCNCMoveVisitor::~qvCNCMoveVisitor() = default;

} // namespace cadcam
