#pragma once

#include "foundation/misc/qvException.h"

// The exception of the units module, with its message table.
class qvmeasuresException : public misc::qvException
{
public:
    explicit qvmeasuresException(uint32_t code, const misc::qvException* previous = nullptr);
    qvmeasuresException(const qvmeasuresException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvmeasuresException)

    // The table text of a code, "Unknown error." when it has none.
    static const char* GetTableText(uint32_t code);
};
