/*
 * Defines the constructors, destructor and clone function of the verifier's error class; code,
 * message and previous exception go on unchanged to the foundation's base class.
 */
#include "verifier/render/qvvException.h"

namespace Verifier
{

qvvException::qvvException(uint32_t code, const char* message, const misc::qvException* previous)
    : misc::qvException(code, message, previous)
{
}

qvvException::qvvException(uint32_t code, const std::string& message,
                           const misc::qvException* previous)
    : misc::qvException(code, message, previous)
{
}

qvvException::~qvvException() = default;

QV_EXCEPTION_CLONE_IMPL(qvvException)

} // namespace Verifier
