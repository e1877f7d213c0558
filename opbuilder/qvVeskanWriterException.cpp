/*
 * Builds the writers' exception from a code, looking its message up in GetCodeText, and makes
 * copies of it that keep the class.
 */
#include "opbuilder/qvVeskanWriterException.h"

// GetCodeText is static, so it can be called here while the base is still being built.
qvVeskanWriterException::qvVeskanWriterException(int code, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), GetCodeText(code), previous)
{
}

qvVeskanWriterException::~qvVeskanWriterException() = default;

QV_EXCEPTION_CLONE_IMPL(qvVeskanWriterException)

const misc::qvAutoPointer<qvVeskanWriterException> qvVeskanWriterException::GetWriterCopy() const
{
    return misc::qvAutoPointer<qvVeskanWriterException>(new qvVeskanWriterException(*this));
}

const char* qvVeskanWriterException::GetCodeText(int code)
{
    switch (code)
    {
    case UNKNOWN_TOOL_TYPE:
        return "Unknown tool type";
    case INVALID_NUMBER_OF_AXES:
        return "Invalid number of axes";
    default:
        return "Unknown error.";
    }
}
