/*
 * Turns a numeric kernel error code into an exception with a fixed message. The base class first
 * receives the placeholder text, then the constructor body replaces it with whatever GetCodeText
 * finds, so a code the switch does not list ends up with the placeholder again.
 */
#include "post/kernel/qvLintrexException.h"

namespace
{

const char* const kUnknownError = "Unknown error.";

} // namespace

qvLintrexException::qvLintrexException(int code, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), kUnknownError, previous)
{
    SetErrorMessage(GetCodeText(code));
}

QV_EXCEPTION_CLONE_IMPL(qvLintrexException)

const char* qvLintrexException::GetCodeText(int code)
{
    switch (code)
    {
    case 2019:
        return "QVGL binary marker not found. Cannot process this file";
    case 2027:
        return "QVGL binary log file version doesn't match logger version. Cannot process this "
               "file";
    case 2503:
        return "Use of a member function of an abstract class";
    case 2637:
        return "Unknown move type.";
    case 5300:
        return "Wrong xml file passed to function qvMachDefReader::Read().";
    default:
        return kUnknownError;
    }
}
