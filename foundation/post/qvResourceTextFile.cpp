/*
 * Parses UTF-8 text made of [section] headers and id=text lines into string blocks laid out as
 * qvResourceDll::LoadStringResource reads them. Read loads the bytes, and the constructor runs
 * Parse over them line by line. Texts are numbered from 0 in file order; m_messages maps id and
 * section to that number, and AddString appends the text to the block the number falls in.
 * FindStringBlock, LoadBlock and LockBlock later hand out these blocks without copying. The
 * helpers report a bad line by throwing LineError, to which Parse adds the name and line number.
 */
#include "foundation/post/qvResourceTextFile.h"

#include "foundation/misc/qvConversions.h"
#include "platform/qvFiles.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace misc
{
namespace
{

constexpr size_t kEntriesPerBlock = 16;
// Block names are 16 bits and start at 1.
constexpr size_t kMaxStrings = kEntriesPerBlock * std::numeric_limits<uint16_t>::max();
// An entry's length is one 16-bit unit.
constexpr size_t kMaxUnits = std::numeric_limits<uint16_t>::max();

// Carries only the reason, because the helpers do not know which line they are working on. It does
// not derive from std::exception, so other failures such as std::bad_alloc pass through Parse's
// handler unchanged.
class LineError
{
public:
    explicit LineError(std::string what) : m_what(std::move(what)) {}
    const std::string& What() const { return m_what; }

private:
    std::string m_what;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void CheckUtf8(const std::string& line)
{
    uint32_t codePoint = 0;
    for (size_t i = 0; i < line.size();)
    {
        // The loop has no step of its own and relies on DecodeUtf8 to move i past each sequence.
        if (!misc::DecodeUtf8(line, i, codePoint))
            throw LineError("invalid UTF-8");
    }
}

// The text after '=' (valid UTF-8) as UTF-16, escapes resolved.
std::u16string DecodeText(const std::string& value)
{
    std::u16string text;
    for (size_t i = 0; i < value.size();)
    {
        if (value[i] != '\\')
        {
            uint32_t codePoint = 0;
            // The result can be ignored because Parse has run CheckUtf8 on the whole line, and
            // cutting at '=', a one-byte character, splits no sequence.
            misc::DecodeUtf8(value, i, codePoint);
            misc::AppendUtf16(text, codePoint);
            continue;
        }
        if (i + 1 == value.size())
            throw LineError("'\\' at the end of the line");
        const char escaped = value[i + 1];
        if (escaped == 'n')
            text.push_back(u'\n');
        else if (escaped == 't')
            text.push_back(u'\t');
        else if (escaped == '\\')
            text.push_back(u'\\');
        else
            throw LineError(std::string("unknown escape \"\\") + escaped + "\"");
        i += 2;
    }
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two.
    if (text.size() > kMaxUnits)
        throw LineError("text longer than 65535 UTF-16 units");
    return text;
}

uint32_t ParseId(const std::string& id)
{
    // Decimal digits only, within 32 bits: no sign, no blanks.
    if (id.empty() || id.size() > 10)
        throw LineError("bad id \"" + id + "\"");
    uint64_t value = 0;
    for (const char c : id)
    {
        if (c < '0' || c > '9')
            throw LineError("bad id \"" + id + "\"");
        // Ten digits at most cannot overflow 64 bits, so the range test can wait until after the
        // loop: 4294967295 passes and 4294967296 fails. Leading zeros are accepted, so "007" and
        // "7" are the same id.
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > std::numeric_limits<uint32_t>::max())
        throw LineError("bad id \"" + id + "\"");
    return static_cast<uint32_t>(value);
}

// Expects a line that starts with '[', which the caller has tested. Trailing blanks are dropped,
// so "[a] " gives "a"; "[]" and names with inner brackets fail. section may already be overwritten
// on failure, which is harmless as Parse then throws.
bool ParseSection(const std::string& line, std::string& section)
{
    size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1]))
        --end;
    if (end < 2 || line[end - 1] != ']')
        return false;
    section = line.substr(1, end - 2);
    return !section.empty() && section.find_first_of("[]") == std::string::npos;
}

} // namespace

qvResourceTextFile::qvResourceTextFile(const char* data, size_t size, const std::string& name)
    : m_stringCount(0)
{
    // A parse error leaves through the constructor, so no half-filled object comes into being.
    Parse(data, size, name);
}

std::unique_ptr<qvResourceTextFile> qvResourceTextFile::Read(const std::string& path)
{
    // A folder would open and read as empty.
    std::ifstream file;
    if (platform::IsExistingFile(path))
        file.open(path, std::ios::binary);
    std::string content;
    if (file)
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An empty file passes this test and gives a module without texts; a missing one was never
    // opened.
    if (!file.is_open() || file.bad())
        throw std::runtime_error("The resource file \"" + path + "\" cannot be read");
    return std::make_unique<qvResourceTextFile>(content.data(), content.size(), path);
}

void qvResourceTextFile::Parse(const char* data, size_t size, const std::string& name)
{
    std::string content(data, size);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);

    // Where each (id, section) was defined, for the duplicate's message.
    std::map<std::pair<uint32_t, std::string>, size_t> definedOn;
    std::string section;
    bool inSection = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < content.size();)
    {
        size_t end = content.find('\n', start);
        // A last line without a newline still counts; start then moves past the end and stops the
        // loop.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try
        {
            CheckUtf8(line);
            // The blank test comes first because an empty line has no line[0]. A ';' starts a
            // comment only in the first column; after '=' it is part of the text.
            if (line.find_first_not_of(" \t") == std::string::npos || line[0] == ';')
                continue;
            if (line[0] == '[')
            {
                if (!ParseSection(line, section))
                    throw LineError("bad section line \"" + line + "\"");
                inSection = true;
                continue;
            }
            if (!inSection)
                throw LineError("text outside a section");
            // Only the first '=' separates, so "12=a=b" gives id 12 and text "a=b".
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                throw LineError("expected id=text");
            const uint32_t id = ParseId(line.substr(0, equals));
            const std::u16string text = DecodeText(line.substr(equals + 1));
            // The same id may recur in different sections. A section header may also recur, and
            // its ids are then checked against the earlier ones.
            const auto key = std::make_pair(id, section);
            const auto first = definedOn.find(key);
            if (first != definedOn.end())
                throw LineError("duplicate id " + std::to_string(id) + " in section [" + section +
                                "], first on line " + std::to_string(first->second));
            if (m_stringCount == kMaxStrings)
                throw LineError("more than " + std::to_string(kMaxStrings) + " texts");
            definedOn[key] = lineNumber;
            // The count before AddString is the new text's string number, so this must come before
            // the call that raises it.
            m_messages[key] = static_cast<uint32_t>(m_stringCount);
            AddString(text);
        }
        catch (const LineError& e)
        {
            throw std::runtime_error(name + ", line " + std::to_string(lineNumber) + ": " +
                                     e.What());
        }
    }
    // The last block gets its empty entries, so every block has all 16.
    if (m_stringCount % kEntriesPerBlock != 0)
    {
        std::u16string& block =
            m_blocks[static_cast<uint16_t>(m_stringCount / kEntriesPerBlock + 1)];
        // A zero unit is a complete entry of length 0. With 18 texts, block 2 holds two entries
        // and gets 14 zeros.
        block.append(kEntriesPerBlock - m_stringCount % kEntriesPerBlock, u'\0');
    }
}

void qvResourceTextFile::AddString(const std::u16string& text)
{
    // The block is created on its first text: strings 0 to 15 go to block 1, string 16 opens block
    // 2.
    std::u16string& block = m_blocks[static_cast<uint16_t>(m_stringCount / kEntriesPerBlock + 1)];
    // The cast loses nothing, since DecodeText has limited the text to 65535 units.
    block.push_back(static_cast<char16_t>(text.size()));
    block += text;
    ++m_stringCount;
}

// The language is ignored because a file holds one language, chosen beforehand by
// ChooseLanguageFile. The handle is the address of the stored block, so it must not outlive this
// object.
qvResourceModule::Resource qvResourceTextFile::FindStringBlock(uint16_t blockName, uint16_t) const
{
    const auto block = m_blocks.find(blockName);
    return block != m_blocks.end() ? &block->second : nullptr;
}

// The blocks are already in memory, so the same handle serves and the inherited FreeBlock has
// nothing to release.
qvResourceModule::Resource qvResourceTextFile::LoadBlock(Resource found) const
{
    return found;
}

const char16_t* qvResourceTextFile::LockBlock(Resource loaded, size_t& unitCount) const
{
    // Valid only for a non-null handle from FindStringBlock, as the cast assumes a std::u16string.
    const auto* block = static_cast<const std::u16string*>(loaded);
    unitCount = block->size();
    return block->data();
}

} // namespace misc
