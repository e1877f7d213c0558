#include "opbuilder/qvCimCLParserException.h"

namespace
{

const char* const kUnknownException = "Unknown exception.";

} // namespace

qvCimCLParserException::qvCimCLParserException(int32_t code, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), kUnknownException, previous)
{
    SetErrorMessage(GetCodeText(code));
}

qvCimCLParserException::~qvCimCLParserException() = default;

QV_EXCEPTION_CLONE_IMPL(qvCimCLParserException)

const char* qvCimCLParserException::GetCodeText(int32_t code)
{
    switch (code)
    {
    case NOT_ALL_DATA_ENTERED:
        return "Not all data entered";
    case POSTED_MOVE_COUNT_MISMATCH:
        return "Number of moves differs from number of posted moves";
    case UNDEFINED_MOVE:
        return "Undefined Move Found";
    case INVALID_ARC_RADIUS:
        return "Invalid radius for given start and end positions";
    default:
        return kUnknownException;
    }
}
