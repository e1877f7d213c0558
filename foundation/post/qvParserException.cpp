/*
 * Hands code, message and optional previous exception on to qvException, adding no state of its
 * own.
 */
#include "foundation/post/qvParserException.h"

namespace misc
{

qvParserException::qvParserException(uint32_t code, const std::string& message,
                                     const qvException* previous)
    : qvException(code, message, previous)
{
}

QV_EXCEPTION_CLONE_IMPL(qvParserException)

} // namespace misc
