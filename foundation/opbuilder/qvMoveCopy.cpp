#include "foundation/opbuilder/qvMoveCopy.h"

namespace cadcam
{

qvMoveCopy::qvMoveCopy() = default;

qvMoveCopy::~qvMoveCopy() = default;

void qvMoveCopy::Visit(qv5axMove& move)
{
    m_result = misc::qvAutoPointer<qv5axMove>(new qv5axMove(move));
}

void qvMoveCopy::Visit(qv3axMove& move)
{
    m_result = misc::qvAutoPointer<qv3axMove>(new qv3axMove(move));
}

void qvMoveCopy::Visit(qvCNCMove& move)
{
    // The slice keeps only the common fields, whatever the move's class.
    m_result = misc::qvAutoPointer<qvCNCMove>(new qvCNCMove(move));
}

} // namespace cadcam
