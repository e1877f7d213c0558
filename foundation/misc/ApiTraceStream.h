#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvTxtOutputStream.h"

#include <string>

// The API trace writer: each value goes to the sink as one text, converted as
// the sink's trace operators convert it (bools as "true" or "false").
class ApiTraceStream
{
public:
    explicit ApiTraceStream(const misc::qvAutoPointer<misc::qvTxtOutputStream>& sink);

    // An empty sink throws "Accessing QV_NULL pointer".
    ApiTraceStream& operator<<(const char* text);
    ApiTraceStream& operator<<(const std::string& text);
    ApiTraceStream& operator<<(int value);
    ApiTraceStream& operator<<(float value);
    ApiTraceStream& operator<<(bool value);

    const misc::qvAutoPointer<misc::qvTxtOutputStream>& GetSink() const { return m_sink; }

private:
    misc::qvAutoPointer<misc::qvTxtOutputStream> m_sink;
};
