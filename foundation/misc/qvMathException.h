#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>
#include <string>

namespace misc
{

// A math failure: the code is 7101 plus the type (7100 for an unknown type),
// the message the type's prefix and the detail.
class qvMathException final : public qvException
{
public:
    enum MathExceptionType
    {
        DIVISION_BY_ZERO = 0,
        MATRIX_NOT_SQUARE = 1,
        INCOMPATIBLE_VECTORS = 2,
        INCOMPATIBLE_MATRICES = 3,
        MATRIX_VECTOR_INCOMPATIBLE = 4,
        INVALID_MATRIX_PARAMETERS = 5,
        INVALID_VECTOR_PARAMETERS = 6,
        ZERO_DETERMINANT = 7,
        INCOMPATIBLE_MATRIX_PAIR = 8
    };

    qvMathException(const std::string& detail, int type);
    qvMathException(const qvMathException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvMathException)

    int32_t GetType() const { return m_type; }

private:
    int32_t m_type;
};

} // namespace misc
