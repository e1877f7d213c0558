/*
 * Reads and edits ini files as lists of lines. Reads and writes both locate a key with the same
 * search, so a written value is looked up by the rules that placed it. A write rebuilds the whole
 * content and replaces the file, unless this thread has an open batch for it; then the batch's
 * copy in memory is read and changed instead. Batches are kept in a thread-local list and found by
 * resolved path, and the outermost one writes the file on commit.
 */
#include "platform/qvPrivateProfile.h"

#include "platform/qvAtomicFile.h"

#include "platform/qvAnsiCodePage.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{

const char* const kBlanks = " \t";
// Stands for "no such line": larger than any index a vector can have.
const size_t kNone = static_cast<size_t>(-1);

// Gives an empty string for blank text. Carriage returns are not blanks here; SplitLines has
// already removed those at line ends.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts keep bytes above 127 from turning negative where char is signed.
        if (AnsiToLower(static_cast<unsigned char>(a[i])) !=
            AnsiToLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Lines without their LF or CR LF ending. Every CR before the LF goes with
// it: the file is written back with LF alone, and a line "[x\r" written so
// would read back as the section "x", ahead of the one the write meant.
std::vector<std::string> SplitLines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size())
    {
        size_t end = content.find('\n', start);
        // The last line counts even without LF, and a final LF adds no empty line: "a\nb" and
        // "a\nb\n" both give two lines.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool ReadContent(const std::string& fileName, std::string& content)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[65536];
    bool ok = true;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // A folder opens but does not read (EISDIR).
            ok = got == 0;
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ok;
}

// Text after the ']' is ignored and a missing ']' takes the rest of the line: "[ a ] x" and "[a"
// both name the section "a".
bool IsSectionLine(const std::string& trimmed, std::string& name)
{
    if (trimmed.empty() || trimmed[0] != '[')
        return false;
    const size_t close = trimmed.find(']');
    name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The first '=' separates key and value, so "a = b=c" gives the key "a" and the value "b=c".
bool IsKeyLine(const std::string& trimmed, std::string& key, std::string& value)
{
    if (trimmed.empty() || trimmed[0] == ';')
        return false;
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return false;
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return true;
}

// Where a key lives: the first section of the name, its last non-blank line
// and the key's line within it.
struct Location
{
    size_t section = kNone;
    size_t lastLine = kNone;
    size_t keyLine = kNone;
    // The key as the file spells it, so that a rewrite keeps its upper and lower case.
    std::string fileKey;
    std::string value;
};

// Expects section and key already trimmed, since just the names from the file are trimmed here.
// The search ends at the next section line, so a second section of the same name is not looked at,
// and of duplicate keys the first wins.
Location Find(const std::vector<std::string>& lines, const std::string& section,
              const std::string& key)
{
    Location location;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string trimmed = Trim(lines[i]);
        std::string name;
        if (IsSectionLine(trimmed, name))
        {
            if (location.section != kNone)
                break;
            // The heading counts as the last line at first, so that a key added to an empty
            // section lands right below it.
            if (EqualNoCase(name, section))
                location.section = location.lastLine = i;
            continue;
        }
        // Blank lines do not move lastLine: a new key goes above the blank lines that separate
        // this section from the next. Comment lines do move it.
        if (location.section == kNone || trimmed.empty())
            continue;
        location.lastLine = i;
        std::string lineKey;
        std::string value;
        if (IsKeyLine(trimmed, lineKey, value) && EqualNoCase(lineKey, key))
        {
            location.keyLine = i;
            location.fileKey = lineKey;
            location.value = value;
            break;
        }
    }
    return location;
}

std::string StripQuotes(const std::string& value)
{
    // The length test keeps a value that is a single quote character, which would otherwise match
    // itself as its closing quote.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The size includes room for a terminating NUL, so 30 leaves 29 characters. Zero is handled apart
// because 0 - 1 would wrap and return the whole text.
std::string Cut(const std::string& text, size_t bufferSize)
{
    if (bufferSize == 0)
        return std::string();
    return text.substr(0, bufferSize - 1);
}

// Names and values that would read back as something else (a line break, a
// key that looks like a section or a comment, a section name with ']') are
// refused rather than written.
bool IsWritable(const std::string& section, const std::string& key, const std::string& value)
{
    const auto hasBreak = [](const std::string& text)
    { return text.find_first_of("\r\n") != std::string::npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return false;
    // A key "a=b" with the value "c" would be written as "a=b=c" and read back as the key "a" with
    // the value "b=c".
    if (section.find(']') != std::string::npos || key.find('=') != std::string::npos)
        return false;
    // The trimmed key is tested because that is what SetValue writes: " ;x" would become a comment
    // line. An empty key passes, as "=value" is found again under an empty key.
    const std::string trimmedKey = Trim(key);
    return trimmedKey.empty() || (trimmedKey[0] != '[' && trimmedKey[0] != ';');
}

// Writes through a temporary file beside the target and renames it over the
// target, so that readers never see a half-written file.
bool ReplaceFile(const std::string& fileName, const std::string& content)
{
    std::string target = fileName;
    struct stat info;
    // lstat looks at the link itself; stat would follow it and the link would go unnoticed.
    const bool exists = ::lstat(fileName.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode))
    {
        // Keep the link: replace the file it points to.
        char resolved[PATH_MAX];
        // realpath needs an existing target, so writing through a dangling link fails here.
        if (::realpath(fileName.c_str(), resolved) == nullptr)
            return false;
        target = resolved;
        if (::stat(target.c_str(), &info) != 0)
            return false;
    }

    return ReplaceFileContent(target, content, 0666) == 0;
}

// The content with key=value set in the section, as the write leaves the file.
std::string SetValue(const std::string& content, const std::string& section, const std::string& key,
                     const std::string& value)
{
    std::vector<std::string> lines = SplitLines(content);
    const std::string trimmedSection = Trim(section);
    const std::string trimmedKey = Trim(key);
    // With the lines "[a]", "x=1", "" and "[b]", setting y in a finds section 0, lastLine 1 and no
    // key line. The new line goes in at index 2, directly after "x=1". An existing key has its
    // line replaced in place, which also drops blanks around its '='.
    const Location location = Find(lines, trimmedSection, trimmedKey);
    if (location.keyLine != kNone)
        lines[location.keyLine] = location.fileKey + "=" + value;
    else if (location.section != kNone)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(location.lastLine + 1),
                     trimmedKey + "=" + value);
    else
    {
        // The section is missing, so it is added at the end of the file, where no other section
        // can follow it.
        lines.push_back("[" + trimmedSection + "]");
        lines.push_back(trimmedKey + "=" + value);
    }

    std::string output;
    for (const std::string& line : lines)
        output += line + "\n";
    return output;
}

// How a file stands before a write: its content, or absent, or unusable (a
// folder, unreadable, a path that cannot be looked at).
enum class FileState
{
    Present,
    Absent,
    Unusable
};

// Keeps an absent file apart from one that exists but cannot be read. Treating the second as empty
// would replace its content with just the new key.
FileState LoadForWrite(const std::string& fileName, std::string& content)
{
    content.clear();
    struct stat info;
    if (::stat(fileName.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode) || !ReadContent(fileName, content))
            return FileState::Unusable;
        return FileState::Present;
    }
    // Errors other than ENOENT, such as a denied folder, do not prove that the file is absent.
    return errno == ENOENT ? FileState::Absent : FileState::Unusable;
}

// Batches are matched by absolute path with links resolved, so that a
// relative name or a link of the same file joins the batch.
std::string BatchKey(const std::string& fileName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(fileName, error);
    if (error)
        return fileName;
    // weakly_canonical also accepts a path whose last parts do not exist yet, so a batch can be
    // opened for a file still to be created.
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal().string() : resolved.string();
}

} // namespace

// The copy of one file, shared by the outer batch, the batches that joined it and the thread's
// list.
struct PrivateProfileBatchState
{
    std::string key;
    std::string fileName;
    std::string content;
    // The copy stands for a file (the file existed or a write was made).
    bool present = false;
    // False when the file could not be loaded; reads then find nothing and writes are refused.
    bool usable = true;
    // Set by a write; without it Commit leaves the file untouched.
    bool dirty = false;
};

namespace
{

// The open outer batches of this thread.
thread_local std::vector<std::shared_ptr<PrivateProfileBatchState>> t_batches;

std::shared_ptr<PrivateProfileBatchState> FindBatch(const std::string& fileName)
{
    // Without open batches, the usual path resolution is skipped.
    if (t_batches.empty() || fileName.empty())
        return nullptr;
    const std::string key = BatchKey(fileName);
    for (const auto& state : t_batches)
    {
        if (state->key == key)
            return state;
    }
    return nullptr;
}

void RemoveBatch(const std::shared_ptr<PrivateProfileBatchState>& state)
{
    // Searches the list instead of taking the last entry, since batches of different files may end
    // in any order.
    t_batches.erase(std::remove(t_batches.begin(), t_batches.end(), state), t_batches.end());
}

} // namespace

// An empty name leaves the batch closed and without state; its Commit then returns true. Otherwise
// the file is loaded here, once, and changes others make to it later are not seen by the batch.
PrivateProfileBatch::PrivateProfileBatch(const std::string& fileName)
{
    if (fileName.empty())
        return;
    m_state = FindBatch(fileName);
    if (m_state)
    {
        m_joined = true;
        // A snapshot for undoing this batch's writes. Batches of one file should end in reverse
        // order of their start, because restoring it puts back the whole copy.
        m_savedContent = m_state->content;
        m_savedPresent = m_state->present;
        m_savedDirty = m_state->dirty;
    }
    else
    {
        m_state = std::make_shared<PrivateProfileBatchState>();
        m_state->key = BatchKey(fileName);
        m_state->fileName = fileName;
        const FileState file = LoadForWrite(fileName, m_state->content);
        m_state->present = file == FileState::Present;
        m_state->usable = file != FileState::Unusable;
        t_batches.push_back(m_state);
    }
    m_open = true;
}

PrivateProfileBatch::~PrivateProfileBatch()
{
    if (!m_open)
        return;
    if (m_joined)
    {
        m_state->content = m_savedContent;
        m_state->present = m_savedPresent;
        // The flag goes back too, so that the outer batch does not write the file for changes that
        // were dropped.
        m_state->dirty = m_savedDirty;
    }
    else
    {
        RemoveBatch(m_state);
    }
}

bool PrivateProfileBatch::Commit()
{
    // Reached on a repeated Commit or a batch without a file name. A repeat on an outer batch
    // returns false, whatever the first call returned.
    if (!m_open)
        return !m_state || m_joined;
    m_open = false;
    if (m_joined)
        return true;
    // The batch leaves the list before the file is written, so after a failed write too, later
    // calls go to the file itself.
    RemoveBatch(m_state);
    if (!m_state->dirty)
        return true;
    return ReplaceFile(m_state->fileName, m_state->content);
}

bool FindPrivateProfileValue(const std::string& section, const std::string& key,
                             const std::string& fileName, std::string& value, size_t& line)
{
    std::string content;
    if (const auto batch = FindBatch(fileName))
    {
        // An open batch decides alone: if its copy stands for no file, the disk is not consulted.
        if (!batch->present || !batch->usable)
            return false;
        content = batch->content;
    }
    else if (fileName.empty() || !ReadContent(fileName, content))
    {
        return false;
    }
    const Location location = Find(SplitLines(content), Trim(section), Trim(key));
    if (location.keyLine == kNone)
        return false;
    value = StripQuotes(location.value);
    // Inside a batch this is the line in the copy, which may differ from the file on disk.
    line = location.keyLine + 1;
    return true;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, size_t bufferSize,
                                    const std::string& fileName)
{
    std::string value;
    size_t line = 0;
    if (!FindPrivateProfileValue(section, key, fileName, value, line))
        return Cut(defaultValue, bufferSize);
    return Cut(value, bufferSize);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName)
{
    // Windows reads the value into a buffer of this size before converting it.
    constexpr size_t kIntBufferSize = 30;
    const std::string text = GetPrivateProfileString(section, key, "", kIntBufferSize, fileName);
    // An empty value gives the default, but text without leading digits such as "abc" gives 0.
    if (text.empty())
        return defaultValue;

    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    // A prefix needs a character after the zero, so a lone "0" stays decimal. "0x1F" switches to
    // base 16 and gives 31.
    if (i + 1 < text.size() && text[i] == '0')
    {
        const char prefix = text[i + 1];
        if (prefix == 'x' || prefix == 'X')
            base = 16;
        else if (prefix == 'o' || prefix == 'O')
            base = 8;
        else if (prefix == 'b' || prefix == 'B')
            base = 2;
        if (base != 10)
            i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        // Starting at base makes any character that is no digit end the loop, as does a digit too
        // large for the base, such as 8 in octal.
        unsigned digit = base;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= base)
            break;
        // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1.
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName)
{
    if (fileName.empty() || !IsWritable(section, key, value))
        return false;

    if (const auto batch = FindBatch(fileName))
    {
        if (!batch->usable)
            return false;
        // The copy changes in memory and the call reports success; whether the file can be written
        // shows in the outer batch's Commit.
        batch->content = SetValue(batch->content, section, key, value);
        batch->present = batch->dirty = true;
        return true;
    }

    std::string content;
    if (LoadForWrite(fileName, content) == FileState::Unusable)
        return false;
    return ReplaceFile(fileName, SetValue(content, section, key, value));
}

} // namespace platform
