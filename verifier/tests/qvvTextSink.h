#pragma once

#include "foundation/misc/qvTxtOutputStream.h"

#include <string>

namespace qvvtest
{

// A text stream that keeps everything written to it in one text.
class TextSink : public misc::qvTxtOutputStream
{
public:
    void Write(const std::string& text) override { m_text += text; }
    // What was written since the last call.
    std::string Take()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    std::string m_text;
};

} // namespace qvvtest
