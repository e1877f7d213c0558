#pragma once

#include "foundation/misc/qvException.h"

// The post kernel's error for its own files: a wrong marker, a version it
// cannot read, a machine file that is not XML. The message follows the code.
class qvLintrexException : public misc::qvException
{
public:
    qvLintrexException(int code, const misc::qvException* previous);
    qvLintrexException(const qvLintrexException& other) = default;
    ~qvLintrexException() override = default;

    QV_EXCEPTION_CLONE_DECL(qvLintrexException)

    // The text of a code, "Unknown error." when the kernel has none for it.
    static const char* GetCodeText(int code);
};
