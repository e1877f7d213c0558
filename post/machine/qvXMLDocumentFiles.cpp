#include "post/machine/qvXMLDocumentFiles.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "platform/qvAtomicFile.h"
#include "platform/qvFiles.h"

#include <tinyxml.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace veskan
{

namespace
{

constexpr unsigned kDocumentFileMode = 0644;

// The XML parser descends once for every level of elements: a document
// nested deeper than this is refused before the parser sees it.
constexpr int kMaxElementLevels = 1024;

bool IsXMLSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// The parser takes these bytes as letters, its blanks may follow the locale
// among them, and in UTF-8 one of them takes the bytes after it along into
// one character, a quote or a '<' too.
bool IsHighByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x7F;
}

bool HasHighByte(const std::string& text, size_t from, size_t to)
{
    return std::any_of(text.begin() + from, text.begin() + to, IsHighByte);
}

bool StartsWithIgnoringCase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i] != 0; ++i)
    {
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    }
    return true;
}

// Offset of the element start that takes the document deeper than limit
// levels, or npos. The scan ends markup where the parser ends it (comments,
// CDATA, declarations and other markup, quoted values), and a tag the parser
// refuses ends the scan as it ends the parse. From a form the scan does not
// follow on, every element start counts as one level more, so the levels are
// never fewer than the parser's.
size_t FindTooDeepElement(const std::string& text, int limit)
{
    const size_t npos = std::string::npos;
    const size_t size = text.size();
    int levels = 0;
    const auto past = [&](size_t from, const char* end)
    {
        const size_t found = text.find(end, from);
        return found == npos ? size : found + std::strlen(end);
    };
    const auto skipSpace = [&](size_t at)
    {
        while (at < size && IsXMLSpace(text[at]))
            ++at;
        return at;
    };
    const auto countEveryStart = [&](size_t from)
    {
        for (size_t open = text.find('<', from); open != npos; open = text.find('<', open + 1))
        {
            if (open + 1 < size && (IsNameStart(text[open + 1]) || IsHighByte(text[open + 1])) &&
                ++levels > limit)
                return open;
        }
        return npos;
    };
    // name = "value" from at, at moved past it.
    enum class Attribute
    {
        Read,
        Refused,
        NotFollowed
    };
    const auto attribute = [&](size_t& at)
    {
        if (at < size && IsHighByte(text[at]))
            return Attribute::NotFollowed;
        if (at >= size || !IsNameStart(text[at]))
            return Attribute::Refused;
        while (at < size && IsNameChar(text[at]))
            ++at;
        if (at < size && IsHighByte(text[at]))
            return Attribute::NotFollowed;
        at = skipSpace(at);
        if (at >= size || text[at] != '=')
            return Attribute::Refused;
        at = skipSpace(at + 1);
        if (at >= size)
            return Attribute::Refused;
        if (text[at] != '"' && text[at] != '\'')
            return Attribute::NotFollowed;
        const size_t close = text.find(text[at], at + 1);
        if (close == npos)
            return Attribute::Refused;
        if (HasHighByte(text, at, close))
            return Attribute::NotFollowed;
        at = close + 1;
        return Attribute::Read;
    };

    size_t at = 0;
    while (at < size)
    {
        const size_t open = text.find('<', at);
        if (open == npos || open + 1 >= size)
            return npos;
        // Text, which the parser reads by characters.
        if (HasHighByte(text, at, open))
            return countEveryStart(at);
        const char next = text[open + 1];
        if (text.compare(open, 4, "<!--") == 0)
            at = past(open + 4, "-->");
        else if (text.compare(open, 9, "<![CDATA[") == 0)
            at = past(open + 9, "]]>");
        else if (StartsWithIgnoringCase(text, open, "<?xml"))
        {
            // Only its version, encoding and standalone are read as
            // attributes; any other word runs to a blank or the end.
            at = open + 5;
            while (at < size && text[at] != '>')
            {
                at = skipSpace(at);
                if (at < size && IsHighByte(text[at]))
                    return countEveryStart(at);
                if (StartsWithIgnoringCase(text, at, "version") ||
                    StartsWithIgnoringCase(text, at, "encoding") ||
                    StartsWithIgnoringCase(text, at, "standalone"))
                {
                    const Attribute read = attribute(at);
                    if (read == Attribute::NotFollowed)
                        return countEveryStart(at);
                    if (read == Attribute::Refused)
                        return npos;
                }
                else
                {
                    while (at < size && text[at] != '>' && !IsXMLSpace(text[at]))
                    {
                        if (IsHighByte(text[at]))
                            return countEveryStart(at);
                        ++at;
                    }
                }
            }
            ++at;
        }
        else if (next == '/')
        {
            // At the top the parser skips it as other markup.
            if (levels > 0)
                --levels;
            at = past(open + 2, ">");
        }
        else if (IsHighByte(next))
            return countEveryStart(open);
        else if (!IsNameStart(next))
            at = past(open + 1, ">");
        else
        {
            if (++levels > limit)
                return open;
            at = open + 2;
            while (at < size && IsNameChar(text[at]))
                ++at;
            for (;;)
            {
                if (at < size && IsHighByte(text[at]))
                    return countEveryStart(at);
                at = skipSpace(at);
                if (at >= size)
                    return npos;
                if (text[at] == '>')
                {
                    ++at;
                    break;
                }
                if (text[at] == '/')
                {
                    if (at + 1 >= size || text[at + 1] != '>')
                        return npos;
                    --levels;
                    at += 2;
                    break;
                }
                const Attribute read = attribute(at);
                if (read == Attribute::NotFollowed)
                    return countEveryStart(at);
                if (read == Attribute::Refused)
                    return npos;
            }
        }
    }
    return npos;
}

// The document as the parser's file loading hands it on: the bytes up to
// the first NUL, CR LF and CR made LF.
bool ReadDocumentText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.clear();
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size() && bytes[i] != 0; ++i)
    {
        if (bytes[i] != '\r')
            text += bytes[i];
        else
        {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        }
    }
    return true;
}

// Row and column, from 1, of the offset.
std::string PlaceOf(const std::string& text, size_t offset)
{
    size_t row = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
    {
        if (text[i] == '\n')
        {
            ++row;
            lineStart = i + 1;
        }
    }
    return "row " + std::to_string(row) + ", column " + std::to_string(offset - lineStart + 1);
}

const char* const kNotLoaded = "Xml file not found.";

// The file's name, and its line when the fault has one, before the text of
// the table: the user is told which file of a machine's set, and why, even
// when it is there but is no XML.
[[noreturn]] void ThrowNotLoaded(const std::string& path, int row, const std::string& why,
                                 const std::string& cause = std::string())
{
    const std::string place = row > 0 ? misc::LinePlace(path, static_cast<size_t>(row))
                                      : misc::ExtractFileName(path.c_str());
    const misc::qvException previous(0, cause, nullptr);
    throw misc::qvException(0, place + ": " + kNotLoaded + ": " + why,
                            cause.empty() ? nullptr : &previous);
}

} // namespace

void LoadXMLDocument(const std::string& path, TiXmlDocument& document)
{
    const std::string systemPath = platform::ToSystemPath(path);
    if (!platform::IsExistingFile(systemPath))
        ThrowNotLoaded(path, 0, "no such file");
    std::string text;
    if (!ReadDocumentText(systemPath, text))
        ThrowNotLoaded(path, 0, "the file cannot be read",
                       "Failed to open file at row 0, column 0");
    // The parser's own descent is not bounded: too deep a document is
    // refused as one that does not load.
    const size_t tooDeep = FindTooDeepElement(text, kMaxElementLevels);
    if (tooDeep != std::string::npos)
        ThrowNotLoaded(path, 0, "elements nested too deep",
                       "Elements nested more than 1024 levels deep at " + PlaceOf(text, tooDeep));
    // In UTF-8 a last byte that starts a character has the parser step over
    // the terminating NUL: the NULs after it end the text all the same.
    const std::string padded = text + std::string(4, '\0');
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        ThrowNotLoaded(path, document.ErrorRow(), "not an XML file",
                       std::string(document.ErrorDesc()) + " at row " +
                           std::to_string(document.ErrorRow()) + ", column " +
                           std::to_string(document.ErrorCol()));
}

void SaveXMLDocument(const std::string& path, const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    const int error = platform::ReplaceFileContent(platform::ToSystemPath(path), printer.Str(),
                                                   kDocumentFileMode);
    if (error != 0)
    {
        const misc::qvException cause(0, std::strerror(error), nullptr);
        throw misc::qvException(0, "Xml file could not be saved: " + path, &cause);
    }
}

} // namespace veskan
