/*
 * Forwards each value to the shared sink and returns the stream, so chained insertions arrive left
 * to right.
 */
#include "foundation/misc/ApiTraceStream.h"

ApiTraceStream::ApiTraceStream(const misc::qvAutoPointer<misc::qvTxtOutputStream>& sink)
    : m_sink(sink)
{
}

ApiTraceStream& ApiTraceStream::operator<<(const char* text)
{
    m_sink << text;
    return *this;
}

ApiTraceStream& ApiTraceStream::operator<<(const std::string& text)
{
    m_sink << text;
    return *this;
}

ApiTraceStream& ApiTraceStream::operator<<(int value)
{
    m_sink << value;
    return *this;
}

ApiTraceStream& ApiTraceStream::operator<<(float value)
{
    m_sink << value;
    return *this;
}

// Without this overload a bool would promote to int and take the int path.
ApiTraceStream& ApiTraceStream::operator<<(bool value)
{
    m_sink << value;
    return *this;
}
