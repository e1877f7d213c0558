/*
 * Builds the error's text from a message number chosen by the kind and an optional detail in
 * brackets.
 */
#include "post/machine/qvMachineSimulatorException.h"

namespace veskan
{
namespace
{

// 0 for a kind without a message.
int MessageOfKind(int kind)
{
    switch (kind)
    {
    case 0:
        return 10;
    case 1:
        return 11;
    case 2:
        return 12;
    case 3:
        return 13;
    case 5:
        return 48;
    default:
        return 0;
    }
}

} // namespace

qvMachineSimulatorException::qvMachineSimulatorException(int kind, const std::string& detail)
    : qvVeskanException(0, "Unknown error.")
{
    // Kind 0 with detail X1 gives message 10, then (X1), and code 10; kind 4 gives the bracketed
    // detail alone and code 0.
    const int number = MessageOfKind(kind);
    MessageParts parts;
    if (number != 0)
        parts.push_back(Message(number));
    if (!detail.empty())
    {
        parts.push_back(Literal(" ("));
        parts.push_back(Literal(detail));
        parts.push_back(Literal(")"));
    }
    SetErrorCode(static_cast<uint32_t>(number));
    SetParts(parts);
}

QV_EXCEPTION_CLONE_IMPL(qvMachineSimulatorException)

} // namespace veskan
