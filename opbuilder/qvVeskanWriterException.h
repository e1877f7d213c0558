#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

// An error of the writers of simulation and CL text. The message follows the code.
class qvVeskanWriterException : public misc::qvException
{
public:
    enum Codes
    {
        UNKNOWN_TOOL_TYPE = 2108,
        INVALID_NUMBER_OF_AXES = 2156
    };

    qvVeskanWriterException(int code, const misc::qvException* previous);
    qvVeskanWriterException(const qvVeskanWriterException& other) = default;
    ~qvVeskanWriterException() override;

    QV_EXCEPTION_CLONE_DECL(qvVeskanWriterException)
    // A heap copy that keeps its own class in the pointer's type.
    virtual const misc::qvAutoPointer<qvVeskanWriterException> GetWriterCopy() const;

    // "Unknown error." for a code without its own text.
    static const char* GetCodeText(int code);
};
