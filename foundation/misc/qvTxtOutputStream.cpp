/*
 * Turns each supported value into text, passes it to the stream's Write and returns the same
 * pointer, so that insertions can be chained.
 */
#include "foundation/misc/qvTxtOutputStream.h"

#include "foundation/misc/qvConversions.h"

namespace misc
{

void qvNullTxtOutputStream::Write(const std::string&) {}

const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   bool value)
{
    stream->Write(value ? "true" : "false");
    return stream;
}

const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   int value)
{
    stream->Write(from_value(value));
    return stream;
}

// Without this overload a string literal would go to the bool one, a standard conversion being
// preferred to building a std::string.
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   const char* value)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty text;
    // Write is still called.
    stream->Write(value != nullptr ? std::string(value) : std::string());
    return stream;
}

const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   float value)
{
    stream->Write(from_value(value, 0));
    return stream;
}

const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   const std::string& value)
{
    stream->Write(value);
    return stream;
}

} // namespace misc
