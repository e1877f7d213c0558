#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

// An error of the CL reader. The message follows the code.
class qvCimCLParserException : public misc::qvException
{
public:
    enum Codes
    {
        NOT_ALL_DATA_ENTERED = 25014,
        POSTED_MOVE_COUNT_MISMATCH = 25015,
        UNDEFINED_MOVE = 25020,
        INVALID_ARC_RADIUS = 25054
    };

    explicit qvCimCLParserException(int32_t code, const misc::qvException* previous = nullptr);
    qvCimCLParserException(const qvCimCLParserException& other) = default;
    ~qvCimCLParserException() override;

    QV_EXCEPTION_CLONE_DECL(qvCimCLParserException)

    // The text of a code, "Unknown exception." for a code without one.
    static const char* GetCodeText(int32_t code);
};
