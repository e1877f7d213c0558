#pragma once

#include "foundation/misc/qvException.h"

// The exception of the utility module, with its message table.
class qvmiscException : public misc::qvException
{
public:
    explicit qvmiscException(uint32_t code, const misc::qvException* previous = nullptr);
    qvmiscException(const qvmiscException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvmiscException)

    // The table text of a code, "Unknown error." when it has none.
    static const char* GetTableText(uint32_t code);
};

namespace misc
{
// Some callers name it within the utility namespace.
using ::qvmiscException;
} // namespace misc
