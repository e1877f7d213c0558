/*
 * Blends two moves of one class into a new move of that class. InterpolateMoves lets a visitor
 * record the type and a copy of each move, refuses mixed pairs and picks the blend for the type.
 * The three-axis and five-axis blends both start from InterpolateCNCMove, which handles the data
 * common to all classes. The sources are not changed.
 */
#include "foundation/tools/qvMovePair.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMoveTypeVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{
// The visit dispatch needs a modifiable move; the caller's move stays untouched
// because the visitor only copies it.
void RecordMove(const misc::qvAutoPointer<qvCNCMove>& move, qvMoveTypeAndDataVisitor& visitor)
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    move->AcceptVisitor(visitor);
}
} // namespace

qvMovePair::qvMovePair() = default;

qvMovePair::qvMovePair(const misc::qvAutoPointer<qvCNCMove>& firstMove,
                       const misc::qvAutoPointer<qvCNCMove>& secondMove)
    : first(firstMove), second(secondMove)
{
}

misc::qvAutoPointer<qvCNCMove> qvMovePair::InterpolateMoves(double w1, double w2) const
{
    // Each move needs its own visitor, because a visitor holds the type of its last visit alone.
    qvMoveTypeAndDataVisitor firstData;
    RecordMove(first, firstData);
    qvMoveTypeAndDataVisitor secondData;
    RecordMove(second, secondData);
    // Equal types also ensure that the getters below, which throw for another type, succeed for
    // both moves.
    if (firstData.GetMoveType() != secondData.GetMoveType())
        throw misc::qvException(0, "Mixed move type defined", nullptr);
    switch (firstData.GetMoveType())
    {
    case QV_MOVE_TYPE_CNC:
        return misc::qvAutoPointer<qvCNCMove>(new qvCNCMove(
            InterpolateCNCMove(w1, firstData.GetCNCMove(), w2, secondData.GetCNCMove())));
    case QV_MOVE_TYPE_3AX:
        return misc::qvAutoPointer<qvCNCMove>(new qv3axMove(
            InterpolateMoves3ax(w1, firstData.Get3axMove(), w2, secondData.Get3axMove())));
    case QV_MOVE_TYPE_5AX:
        return misc::qvAutoPointer<qvCNCMove>(new qv5axMove(
            InterpolateMoves5ax(w1, firstData.Get5axMove(), w2, secondData.Get5axMove())));
    default:
        throw misc::qvException(0, "Undefined move type", nullptr);
    }
}

misc::qvAutoPointer<qvCNCMove> InterpolateMovesByRatio(double a, double b, const qvMovePair& pair)
{
    // For a = 1 and b = 4 the ratio is 0.25, giving weights 0.75 and 0.25. a = 0 weights the first
    // move fully and a = b the second; a ratio outside 0 to 1 extrapolates.
    const double ratio = a / b;
    return pair.InterpolateMoves(1.0 - ratio, ratio);
}

qvCNCMove InterpolateCNCMove(double w1, const qvCNCMove& A, double w2, const qvCNCMove& B)
{
    const qvTPoint3d<double>& pa = A.GetPosition();
    const qvTPoint3d<double>& pb = B.GetPosition();
    const qvTPoint3d<double>& oa = A.GetOrientation();
    const qvTPoint3d<double>& ob = B.GetOrientation();

    const qvTPoint3d<double> position(w1 * pa.x + w2 * pb.x, w1 * pa.y + w2 * pb.y,
                                      w1 * pa.z + w2 * pb.z);
    const qvTPoint3d<double> o(w1 * oa.x + w2 * ob.x, w1 * oa.y + w2 * ob.y, w1 * oa.z + w2 * ob.z);
    // Opposite orientations can cancel: (0, 0, 1) and (0, 0, -1) at 0.5 each sum to zero, which
    // has no direction and would divide by zero below.
    if (o.x == 0.0 && o.y == 0.0 && o.z == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    // The orientation is brought back to unit length, so weights of 2 and 2 give the same
    // direction as 0.5 and 0.5. The position gets no such correction and scales with the weights.
    const double length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);

    qvCNCMove result;
    result.SetPosition(position);
    result.SetOrientation(qvTPoint3d<double>(o.x / length, o.y / length, o.z / length));
    // When just one move has the flag set, the other's value is taken whole, whatever the weights:
    // a flagged 10 and an unflagged 20 give 20.
    if (A.GetFlag() == B.GetFlag())
        result.SetValue2(w1 * A.GetValue2() + w2 * B.GetValue2());
    else
        result.SetValue2(A.GetFlag() ? B.GetValue2() : A.GetValue2());
    result.SetValue1(w1 * A.GetValue1() + w2 * B.GetValue1());
    // Flagged when both are, so in a mixed pair the unflagged value taken above goes with an
    // unflagged result.
    result.SetFlag(A.GetFlag() && B.GetFlag());
    // The tag is a constant, not taken from either move, and the integer value is the second
    // move's even when w2 is 0.
    result.SetIntegerTag(1);
    result.SetIntValue(B.GetIntValue());
    return result;
}

qv3axMove InterpolateMoves3ax(double w1, const qv3axMove& A, double w2, const qv3axMove& B)
{
    return qv3axMove(InterpolateCNCMove(w1, A, w2, B));
}

qv5axMove InterpolateMoves5ax(double w1, const qv5axMove& A, double w2, const qv5axMove& B)
{
    const qvCNCMove common = InterpolateCNCMove(w1, A, w2, B);
    // Auxiliary vectors are blended when both moves have them; one set alone is dropped.
    if (A.GetAuxVectorsPresent() && B.GetAuxVectorsPresent())
    {
        const qvTPoint3d<double>& a1 = A.GetAuxVector1();
        const qvTPoint3d<double>& b1 = B.GetAuxVector1();
        const qvTPoint3d<double>& a2 = A.GetAuxVector2();
        const qvTPoint3d<double>& b2 = B.GetAuxVector2();
        // Unlike the orientation, these sums are passed on without normalising: (1, 0, 0) and (0,
        // 1, 0) at 0.5 each give (0.5, 0.5, 0).
        const qvTPoint3d<double> vector1(w2 * b1.x + w1 * a1.x, w2 * b1.y + w1 * a1.y,
                                         w2 * b1.z + w1 * a1.z);
        const qvTPoint3d<double> vector2(w2 * b2.x + w1 * a2.x, w2 * b2.y + w1 * a2.y,
                                         w2 * b2.z + w1 * a2.z);
        // An integer cannot be blended: it survives if both moves agree on it, else it becomes 0.
        const int extra = A.GetAuxInteger() == B.GetAuxInteger() ? A.GetAuxInteger() : 0;
        return qv5axMove(common, vector1, vector2, extra, true);
    }
    const int none = 0;
    return qv5axMove(common, qvTPoint3d<double>(0.0, 0.0, 0.0), qvTPoint3d<double>(0.0, 0.0, 1.0),
                     none, false);
}

} // namespace cadcam
