#include "opbuilder/qvCimParserWords.h"

#include "opbuilder/qvCimCLParserException.h"

namespace
{
const char* const kWordSeparators = " ";
const char* const kQuoteCharacters = "\"";
} // namespace

misc::qvStringTokenizer SplitCommandWords(const std::string& line, bool quoted)
{
    misc::qvStringTokenizer words(kWordSeparators, quoted ? kQuoteCharacters : "", true);
    words.Parse(line);
    return words;
}

misc::qvStringTokenizer SplitCommandWords(const std::string& line, size_t count, int32_t error)
{
    misc::qvStringTokenizer words = SplitCommandWords(line, true);
    if (words.GetSize() != count)
        throw qvCimCLParserException(error);
    return words;
}

bool GetRestOfLine(const std::string& line, std::string& text)
{
    const misc::qvStringTokenizer words = SplitCommandWords(line, false);
    if (words.GetSize() < 2)
        return false;
    // Word 1 stands after the keyword with only spaces between, so its first
    // occurrence past the keyword's length is where it begins.
    const std::string::size_type start = line.find(words[1], words[0].size());
    if (start == std::string::npos)
        return false;
    text = line.substr(start);
    return true;
}

std::string CutLabel(std::string& text)
{
    const std::string::size_type mark = text.find('#');
    if (mark == std::string::npos)
        return std::string();
    std::string label = text.substr(mark + 1);
    text.erase(mark);
    return label;
}
