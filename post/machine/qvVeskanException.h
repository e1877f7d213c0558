#pragma once

#include "foundation/misc/qvException.h"

#include <string>
#include <utility>
#include <vector>

namespace exceptions
{

// An error of the machine model whose text is put together from parts:
// numbered messages of the interface texts and literal pieces.
class qvVeskanException : public misc::qvException
{
public:
    struct MessagePart
    {
        int number; // 0 for a literal piece
        std::string text;
    };
    typedef std::vector<MessagePart> MessageParts;

    qvVeskanException(uint32_t code, const std::string& text);
    qvVeskanException(uint32_t code, const std::string& text, const misc::qvException* previous);
    // The text is the parts' texts joined in order, nothing between them.
    qvVeskanException(uint32_t code, const std::vector<std::pair<int, std::string>>& parts,
                      const misc::qvException* previous);
    qvVeskanException(const qvVeskanException& other) = default;

    // Throw and GetCopy stay those of misc::qvException: a copy made through
    // them is a plain misc::qvException.

    const MessageParts& GetParts() const { return m_parts; }
    // Takes the parts; the text becomes their texts in order (the code stays).
    void SetParts(const MessageParts& parts);

    // The text of a message of the interface texts; a failed lookup throws the
    // lookup's error.
    static std::string GetMessageText(int number);
    static std::string GetMessageText(int number, const std::string& section);

protected:
    // A numbered part with the message's text.
    static MessagePart Message(int number);
    static MessagePart Literal(const std::string& text);

private:
    MessageParts m_parts;
};

} // namespace exceptions
