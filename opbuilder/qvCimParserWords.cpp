/*
 * Splits command lines into words and cuts free text out of them. The SplitCommandWords functions
 * return a new tokenizer for each line, and GetRestOfLine uses one to find where its text begins.
 * qvCimWordSplitter splits in a single pass over the line, into buffers it keeps.
 */
#include "opbuilder/qvCimParserWords.h"

#include "opbuilder/qvCimCLParserException.h"

namespace
{
const char* const kWordSeparators = " ";
const char* const kQuoteCharacters = "\"";
const char kWordSeparator = ' ';
const char kQuote = '"';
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
    // Without quote handling word 1 keeps its double quotes, so the search below can find it in
    // the line. For "QV_OP_COMMENT  a  b " the search starts at 13, hits at 15 and gives "a  b ".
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
    // Copied before the erase destroys it. "X1 #a#b" leaves "X1 " and gives the label "a#b".
    std::string label = text.substr(mark + 1);
    text.erase(mark);
    return label;
}

void qvCimWordSplitter::Split(const std::string& line)
{
    // Only the count is reset. Words past it still hold text of earlier lines, so readers must
    // stay below GetSize.
    m_count = 0;
    std::string* word = nullptr;
    bool quoted = false;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end)
    {
        if (m_quoted && *p == kQuote)
        {
            // A quote neither ends nor begins a word: "" alone gives none.
            quoted = !quoted;
            ++p;
            continue;
        }
        if (*p == kWordSeparator && !quoted)
        {
            word = nullptr;
            ++p;
            continue;
        }
        // A run also ends at a quote, so one word may be joined from several runs: a"b c"d gives
        // the single word ab cd.
        const char* const run = p;
        while (p < end && !(m_quoted && *p == kQuote) && (quoted || *p != kWordSeparator))
            ++p;
        if (word == nullptr)
        {
            // Growing the vector may move its strings, but word is null here and is set only
            // afterwards.
            if (m_count == m_words.size())
                m_words.emplace_back();
            word = &m_words[m_count++];
            word->assign(run, static_cast<size_t>(p - run));
        }
        else
            word->append(run, static_cast<size_t>(p - run));
    }
}
