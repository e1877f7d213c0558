#pragma once

// Label texts of the scene annotations: built step by step, each step's
// pattern taking the text so far in its first "%s".

#include "foundation/misc/qvStringTokenizer.h"

#include <cstdio>
#include <string>

namespace Verifier
{

// One step of a label; a pattern that formats to nothing leaves the text.
template <class... TArgs>
void AppendLabelText(std::string& text, const char* pattern, TArgs... values)
{
    const std::string previous = text;
    const int size = std::snprintf(nullptr, 0, pattern, previous.c_str(), values...);
    if (size <= 0)
        return;
    std::string formatted(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(&formatted[0], formatted.size(), pattern, previous.c_str(), values...);
    formatted.resize(static_cast<size_t>(size));
    text = formatted;
}

// The first blank-separated token of a move description, quotes kept
// together; empty when there is none.
inline std::string FirstLabelToken(const std::string& description)
{
    misc::qvStringTokenizer tokenizer(" ", "\"", true);
    tokenizer.Parse(description);
    return tokenizer.GetSize() > 0 ? tokenizer[0] : std::string();
}

} // namespace Verifier
