#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace misc
{

// Splits text into tokens. In character mode each delimiter character ends a
// token and each quote character opens or closes a quoted part; in string
// mode the whole delimiter string ends a token and the quote string quotes.
// Quotes never appear in tokens and empty tokens are never produced.
class qvStringTokenizer
{
public:
    qvStringTokenizer(const std::string& delimiters, const std::string& quotes, bool characterMode);

    // Sets the delimiter characters and switches to character mode.
    void SetCharDelimiters(const std::string& delimiters);

    // Replaces the tokens with those of the text.
    void Parse(const std::string& text);

    size_t GetSize() const { return m_tokens.size(); }
    // No bounds test.
    const std::string& operator[](unsigned index) const { return m_tokens[index]; }

    using TokenIterator = std::vector<std::string>::const_iterator;
    TokenIterator TokensBegin() const { return m_tokens.begin(); }
    TokenIterator TokensEnd() const { return m_tokens.end(); }
    // Drops the tokens; delimiters, quotes and mode stay.
    void ClearTokens() { m_tokens.erase(m_tokens.begin(), m_tokens.end()); }

private:
    void ParseCharacters(const std::string& text);
    void ParseSingleDelimiter(const std::string& text);
    void ParseString(const std::string& text);
    void AddToken(std::string& token);

    std::string m_charDelimiters;
    std::string m_stringDelimiter;
    bool m_characterMode;
    std::string m_quotes;
    std::vector<std::string> m_tokens;
};

} // namespace misc
