#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvStringTokenizer.h"

// The word rules of the CL commands. A line is split at spaces only (a tab
// belongs to its word) and runs of spaces give no empty word; word 0 is the
// keyword.

// With quoted set, a double quote toggles a stretch in which spaces belong to
// the word and is itself dropped.
misc::qvStringTokenizer SplitCommandWords(const std::string& line, bool quoted);

// The words with quotes, when there are exactly count of them; otherwise
// qvCimCLParserException of the error code.
misc::qvStringTokenizer SplitCommandWords(const std::string& line, size_t count, int32_t error);

// The comment commands: with at least two words (split without quotes), the
// text from word 1 to the end of the line with every character kept, inner
// and trailing spaces and double quotes included. False, and text untouched,
// for the keyword alone.
bool GetRestOfLine(const std::string& line, std::string& text);

// A move's comment or label: the text after the first '#', cut off the text;
// empty when there is none.
std::string CutLabel(std::string& text);

// The words of SplitCommandWords for commands that run on most lines of a
// file: the word buffers are kept from line to line, so once they have grown
// a line costs no allocation.
class qvCimWordSplitter
{
public:
    explicit qvCimWordSplitter(bool quoted) : m_quoted(quoted), m_count(0) {}

    void Split(const std::string& line);
    size_t GetSize() const { return m_count; }
    // No bounds check, as the tokenizer's.
    const std::string& operator[](size_t index) const { return m_words[index]; }

private:
    bool m_quoted;
    size_t m_count;
    std::vector<std::string> m_words;
};
