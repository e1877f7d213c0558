/*
 * Cuts a text into non-empty tokens, treating delimiters inside quotes as plain text. Parse
 * empties the token list and picks a scanner: one for a delimiter string, one for sets of
 * characters, or a quicker one for a single delimiter character. Each gathers text in a local
 * token and passes it to AddToken at a delimiter and once more at the end, so the last token needs
 * no closing delimiter.
 */
#include "foundation/misc/qvStringTokenizer.h"

namespace misc
{

qvStringTokenizer::qvStringTokenizer(const std::string& delimiters, const std::string& quotes,
                                     bool characterMode)
    : m_characterMode(characterMode), m_quotes(quotes)
{
    if (characterMode)
        m_charDelimiters = delimiters;
    else
        m_stringDelimiter = delimiters;
}

void qvStringTokenizer::SetCharDelimiters(const std::string& delimiters)
{
    m_charDelimiters = delimiters;
    m_characterMode = true;
}

void qvStringTokenizer::Parse(const std::string& text)
{
    m_tokens.clear();
    if (m_characterMode)
        ParseCharacters(text);
    else
        ParseString(text);
}

// Clears the caller's string, ready for the next token. Adjacent delimiters add nothing: a,,b
// split at commas gives a and b.
void qvStringTokenizer::AddToken(std::string& token)
{
    if (!token.empty())
        m_tokens.push_back(token);
    token.clear();
}

void qvStringTokenizer::ParseCharacters(const std::string& text)
{
    // One delimiter and at most one quote character, as the NC readers give:
    // runs of plain characters are taken whole.
    if (m_charDelimiters.size() == 1 &&
        (m_quotes.empty() || (m_quotes.size() == 1 && m_quotes[0] != m_charDelimiters[0])))
    {
        // A quote equal to the delimiter stays out of this path: here it would act as a quote,
        // while the loop below treats it as a delimiter.
        ParseSingleDelimiter(text);
        return;
    }
    std::string token;
    bool quoted = false;
    for (const char c : text)
    {
        const bool delimiter = m_charDelimiters.find(c) != std::string::npos;
        if (!delimiter || quoted)
        {
            // Any quote character closes a quote, whichever opened it.
            if (m_quotes.find(c) != std::string::npos)
                quoted = !quoted;
            else
                token.push_back(c);
        }
        else
            AddToken(token);
    }
    AddToken(token);
}

void qvStringTokenizer::ParseSingleDelimiter(const std::string& text)
{
    const char delimiter = m_charDelimiters[0];
    const bool hasQuote = !m_quotes.empty();
    const char quote = hasQuote ? m_quotes[0] : '\0';
    std::string token;
    bool quoted = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end)
    {
        if (hasQuote && *p == quote)
        {
            quoted = !quoted;
            ++p;
        }
        else if (*p == delimiter && !quoted)
        {
            AddToken(token);
            ++p;
        }
        else
        {
            // The run takes at least one character, since the branches above have ruled out a
            // quote and an unquoted delimiter at p. Inside quotes, delimiters join the run.
            const char* const run = p;
            while (p < end && !(hasQuote && *p == quote) && (quoted || *p != delimiter))
                ++p;
            token.append(run, static_cast<size_t>(p - run));
        }
    }
    AddToken(token);
}

// A quoted section is taken whole, without its quote strings, into the
// current token; a quote that is never closed takes the rest of the text.
void qvStringTokenizer::ParseString(const std::string& text)
{
    const std::string& delimiter = m_stringDelimiter;
    const std::string& quote = m_quotes;
    std::string token;
    size_t pos = 0;
    while (pos < text.size())
    {
        // An empty quote or delimiter would match at every position without moving pos, so the
        // loop would never end; hence the empty tests.
        if (!quote.empty() && text.compare(pos, quote.size(), quote) == 0)
        {
            const size_t open = pos + quote.size();
            const size_t close = text.find(quote, open);
            if (close == std::string::npos)
            {
                token.append(text, open, std::string::npos);
                pos = text.size();
            }
            else
            {
                // With quote ' and delimiter --, the text a'b--c'd--e gives the tokens ab--cd and
                // e.
                token.append(text, open, close - open);
                pos = close + quote.size();
            }
        }
        else if (!delimiter.empty() && text.compare(pos, delimiter.size(), delimiter) == 0)
        {
            AddToken(token);
            pos += delimiter.size();
        }
        else
            token.push_back(text[pos++]);
    }
    AddToken(token);
}

} // namespace misc
