/*
 * Keeps an exception's parts and its error text in step: whatever sets the parts goes through
 * SetParts, which joins them into the base class's message, while numbered texts come from the
 * interface resources.
 */
#include "post/machine/qvVeskanException.h"

#include "foundation/post/qvResourceDll.h"

namespace exceptions
{
namespace
{

const char* const kErrorMessages = "ErrorMessages";

} // namespace

// Leaves the parts empty; the text goes straight to the base class.
qvVeskanException::qvVeskanException(uint32_t code, const std::string& text)
    : misc::qvException(code, text, nullptr)
{
}

qvVeskanException::qvVeskanException(uint32_t code, const std::string& text,
                                     const misc::qvException* previous)
    : misc::qvException(code, text, previous)
{
}

qvVeskanException::qvVeskanException(uint32_t code,
                                     const std::vector<std::pair<int, std::string>>& parts,
                                     const misc::qvException* previous)
    : misc::qvException(code, std::string(), previous)
{
    // The numbers are only stored beside their texts and trigger no lookup, so each pair must
    // bring its finished text.
    MessageParts kept;
    kept.reserve(parts.size());
    for (const std::pair<int, std::string>& part : parts)
        kept.push_back(MessagePart{part.first, part.second});
    SetParts(kept);
}

std::string qvVeskanException::GetMessageText(int number)
{
    return GetMessageText(number, kErrorMessages);
}

std::string qvVeskanException::GetMessageText(int number, const std::string& section)
{
    return misc::qvResourceDll::Instance().GetMsg(static_cast<uint32_t>(number), section);
}

void qvVeskanException::SetParts(const MessageParts& parts)
{
    m_parts = parts;
    std::string text;
    for (const MessagePart& part : m_parts)
        text += part.text;
    SetErrorMessage(text);
}

// The lookup runs at once, so when it fails its error replaces the exception being built.
qvVeskanException::MessagePart qvVeskanException::Message(int number)
{
    return MessagePart{number, GetMessageText(number)};
}

qvVeskanException::MessagePart qvVeskanException::Literal(const std::string& text)
{
    return MessagePart{0, text};
}

} // namespace exceptions
