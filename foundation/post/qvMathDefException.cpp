/*
 * Keeps an error's message and code in the qvException base and offers a fixed table of texts,
 * which the constructor does not consult: a thrower such as qvPolynomial looks its text up first
 * and passes it in.
 */
#include "foundation/post/qvMathDefException.h"

namespace mathdef
{

qvMathDefException::qvMathDefException(const std::string& message, int32_t code)
    : misc::qvException(static_cast<uint32_t>(code), message, nullptr)
{
}

QV_EXCEPTION_CLONE_IMPL(qvMathDefException)

const char* qvMathDefException::GetTableText(int32_t code)
{
    switch (code)
    {
    case 0:
        return "Unknown exception.";
    case 2504:
        return "Index out of range in WMAdapter";
    case 2505:
        return "Negative Polynom degree";
    case 7050:
        return "Division by zero in polynom";
    case 7051:
        return "Different dimmensions of input data in Approx";
    case 7104:
        return "Incompatible matrices";
    case 7213:
        return "The new value must be greater than the previous one!";
    case 7214:
        return "The second value must be greater than the first one!";
    case 7215:
        return "At least one of the polynomials in the given multipolynomial has the degree to "
               "big!";
    // Callers must check for null before making a std::string of the result, as the constructor's
    // message parameter would.
    default:
        return nullptr;
    }
}

} // namespace mathdef
