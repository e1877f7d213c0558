#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"

namespace cadcam
{

// Two shared moves, first and second; copies share both.
class qvMovePair
{
public:
    qvMovePair();
    qvMovePair(const misc::qvAutoPointer<qvCNCMove>& first,
               const misc::qvAutoPointer<qvCNCMove>& second);

    // A new move of the pair's common class, blended as w1 * first + w2 * second.
    misc::qvAutoPointer<qvCNCMove> InterpolateMoves(double w1, double w2) const;

    misc::qvAutoPointer<qvCNCMove> first;
    misc::qvAutoPointer<qvCNCMove> second;
};

// The pair blended by the ratio a / b; b must not be 0.
misc::qvAutoPointer<qvCNCMove> InterpolateMovesByRatio(double a, double b, const qvMovePair& pair);

// The blends per class; the weights are neither checked nor normalised.
qvCNCMove InterpolateCNCMove(double w1, const qvCNCMove& A, double w2, const qvCNCMove& B);
qv3axMove InterpolateMoves3ax(double w1, const qv3axMove& A, double w2, const qv3axMove& B);
qv5axMove InterpolateMoves5ax(double w1, const qv5axMove& A, double w2, const qv5axMove& B);

} // namespace cadcam
