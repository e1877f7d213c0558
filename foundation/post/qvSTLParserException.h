#pragma once

#include "foundation/post/qvParserException.h"

#include <cstdint>

namespace cadcam
{

// Every failure of reading an STL geometry file: a code and its fixed text.
class qvSTLParserException : public misc::qvParserException
{
public:
    enum Code : uint32_t
    {
        UnexpectedEnd = 2148,
        FileNotFound = 3500,
        InvalidFormat = 3501,
        FacetParameters = 3502,
        NoOuterLoop = 3503,
        VertexParameters = 3504,
        EndLoopFollowed = 3505,
        EndFacetFollowed = 3506,
        UnknownEnd = 3507,
        OpenFailed = 3508,
        TriangleReadFailed = 3509,
        InvalidSyntax = 3510,
        InvalidTriangleCount = 3511,
    };

    // Any code is kept; one outside the table gets "Unknown exception.".
    explicit qvSTLParserException(uint32_t code, const misc::qvException* previous = nullptr);
    qvSTLParserException(const qvSTLParserException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvSTLParserException)

    static const char* GetTableText(uint32_t code);
};

} // namespace cadcam
