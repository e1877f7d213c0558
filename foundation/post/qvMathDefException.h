#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>
#include <string>

namespace mathdef
{

// The error of the math-definition module. It keeps the message and the code
// its thrower gives; the module's texts are kept for the throwers.
class qvMathDefException : public misc::qvException
{
public:
    enum errorIDD : int32_t
    {
        INDEX_OUT_OF_RANGE = 2504,
        NEGATIVE_POLYNOM_DEGREE = 2505,
    };

    qvMathDefException(const std::string& message, int32_t code);
    qvMathDefException(const qvMathDefException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvMathDefException)

    // The module's text of a code, null when it has none.
    static const char* GetTableText(int32_t code);
};

} // namespace mathdef
