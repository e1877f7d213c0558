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
    case 25008:
        return "Unknown definition of tool definition";
    case 25013:
        return "Invalid number of pairs";
    case 25018:
        return "Holder is defined after tool creation";
    case 25019:
        return "Arbor is defined after tool creation";
    case 25023:
        return "Non-cutting part is defined after tool creation";
    case 25024:
        return "Cutting part is defined after tool creation";
    case 25026:
        return "Unknown definition of lathe tool cutting part";
    case 25027:
        return "Unknown definition of lathe tool holder part";
    case 25028:
        return "Unknown definition of extrusion vector";
    case 25029:
        return "Incomplete tool definition";
    case 25034:
        return "Unknown point definition";
    case 25035:
        return "Contour points already defined";
    case 25036:
        return "Missing destination for provided profile points";
    case 25049:
        return "Unknown wire definition";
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
