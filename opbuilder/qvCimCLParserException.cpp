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
    case INVALID_ARC_RADIUS:
        return "Invalid radius for given start and end positions";
    default:
        return kUnknownException;
    }
}
