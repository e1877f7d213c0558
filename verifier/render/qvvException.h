#pragma once

#include "foundation/misc/qvException.h"

#include <string>

namespace Verifier
{

// The verifier's own error class; it adds nothing but its identity, so that
// callers can tell the verifier's failures from the foundation's.
class qvvException : public misc::qvException
{
public:
    qvvException(uint32_t code, const char* message, const misc::qvException* previous = nullptr);
    qvvException(uint32_t code, const std::string& message,
                 const misc::qvException* previous = nullptr);
    qvvException(const qvvException& other) = default;
    ~qvvException() override;

    // Copies and rethrows keep the class, also across a worker thread.
    QV_EXCEPTION_CLONE_DECL(qvvException)
};

} // namespace Verifier
