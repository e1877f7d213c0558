/*
 * Saves a settings key, with the values and sub-keys below it, as a compact byte encoding in a
 * file, and loads such a file into a target key. Saving walks the store recursively into a byte
 * buffer and then replaces the file's content. Loading reads the file under a size limit, parses
 * it completely into a scratch tree and only then writes to the store, so a malformed file changes
 * no settings. The writing step keeps an undo list and rolls back when it fails. Refused files and
 * failed writes are reported as misc::qvException.
 */
#include "gui/core/qvVeskGuiLayoutFile.h"

#include "foundation/misc/qvException.h"
#include "platform/qvAtomicFile.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qvVeskGuiLayout
{
namespace
{

using platform::SettingsKey;

// The smallest encoding of a value (empty name, type, size) and of a sub-key
// (empty name, two counts): counts are bounded by what is left divided by it.
const size_t kSmallestEntry = 9;
// System error texts are cut to this length.
const size_t kMaxSystemErrorText = 1024;
// Long string forms.
const uint8_t kLongLength = 0xFF;
// A length below 0xFF takes one byte. 0xFF announces a 16-bit length, and 0xFFFF in that place
// announces a 32-bit one. 0xFFFE is not written as a length, and the parser refuses it.
const uint16_t kLongerLength = 0xFFFF;
const uint16_t kFirstLongerLength = 0xFFFE;
// The size in this text is fixed, so it has to change together with kMaxLayoutFileSize.
const char* const kTooLarge = "The layout file is larger than 64 MiB.";

[[noreturn]] void Fail(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

[[noreturn]] void FailWithSystemError(int error)
{
    std::string text = std::strerror(error);
    if (text.size() > kMaxSystemErrorText)
        text.resize(kMaxSystemErrorText);
    Fail(text);
}

// Accepts both separators and drops empty levels: "A\\/B/" gives A and B, and an empty path gives
// no levels, which stands for the root.
std::vector<std::string> SplitLevels(const std::string& path)
{
    std::vector<std::string> levels;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

// Puts the first count levels together again with backslashes; count must not exceed the number of
// levels. For A, B, C and count 2 the result is "A\B", and count 0 gives the root's empty path.
std::string JoinLevels(const std::vector<std::string>& levels, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i == 0 ? "" : "\\") + levels[i];
    return path;
}

// Below the root the name stands alone, without a leading separator.
std::string SubKeyPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "\\" + name;
}

// How many leading levels of the path exist. The store's Create makes what it
// opens, so existence is read from the listings of the levels above.
size_t ExistingLevels(const std::vector<std::string>& levels)
{
    // Checked before Create, which would otherwise make the root just to find it empty.
    if (!platform::IsExistingDirectory(platform::GetSettingsRoot()))
        return 0;
    SettingsKey key;
    if (key.Create("") != platform::kSettingsSuccess)
        return 0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        std::vector<std::string> names;
        // The binary search relies on ListSubKeys giving sorted names. Create runs only after the
        // name was found, so it opens a level instead of making one. With A present and B missing,
        // the path A\B\C gives 1.
        if (key.ListSubKeys(names) != platform::kSettingsSuccess ||
            !std::binary_search(names.begin(), names.end(), levels[i]) ||
            key.Create(JoinLevels(levels, i + 1)) != platform::kSettingsSuccess)
            return i;
    }
    return levels.size();
}

// ---------------------------------------------------------------- writing

void AppendUint16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Low byte first, as TakeUint32 reads it: 300 becomes 2C 01 00 00.
void AppendUint32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

// A value that vanished or changed between listing and reading is written as
// an empty entry, so that the counts stay true.
void AppendValue(std::vector<uint8_t>& bytes, const SettingsKey& key, const std::string& name)
{
    uint32_t type = 0;
    uint32_t size = 0;
    std::vector<uint8_t> data;
    // The first query passes no buffer and learns the size; the second fetches the data.
    bool read = key.QueryValue(name, &type, nullptr, &size) == platform::kSettingsSuccess;
    if (read && size > 0)
    {
        data.resize(size);
        read = key.QueryValue(name, &type, data.data(), &size) == platform::kSettingsSuccess;
        // The second query reports the size it found, so a value that shrank in between is written
        // at its new length.
        data.resize(size);
    }
    if (!read)
    {
        // One zero byte and two zero words, the 9 bytes of kSmallestEntry.
        AppendLayoutString(bytes, std::string());
        AppendUint32(bytes, 0);
        AppendUint32(bytes, 0);
        return;
    }
    AppendLayoutString(bytes, name);
    AppendUint32(bytes, type);
    AppendUint32(bytes, static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
}

// Writes the value count, the values, the sub-key count, then each sub-key's name followed by its
// own encoding in the same form. The parser takes the parts in this order.
void AppendKey(std::vector<uint8_t>& bytes, const SettingsKey& key, const std::string& path)
{
    std::vector<std::string> values;
    std::vector<std::string> subKeys;
    // Both listings are made before anything is appended, so a failure can still be written as a
    // whole empty key: two zero counts.
    if (key.ListValues(values) != platform::kSettingsSuccess ||
        key.ListSubKeys(subKeys) != platform::kSettingsSuccess)
    {
        AppendUint32(bytes, 0);
        AppendUint32(bytes, 0);
        return;
    }
    AppendUint32(bytes, static_cast<uint32_t>(values.size()));
    for (const std::string& name : values)
        AppendValue(bytes, key, name);
    AppendUint32(bytes, static_cast<uint32_t>(subKeys.size()));
    for (const std::string& name : subKeys)
    {
        AppendLayoutString(bytes, name);
        // A sub-key that cannot be opened still gets its counts, or the file
        // would not parse.
        SettingsKey subKey;
        if (subKey.Create(SubKeyPath(path, name)) == platform::kSettingsSuccess)
            AppendKey(bytes, subKey, SubKeyPath(path, name));
        else
        {
            AppendUint32(bytes, 0);
            AppendUint32(bytes, 0);
        }
    }
}

// ---------------------------------------------------------------- reading

struct ScratchValue
{
    std::string name;
    uint32_t type = 0;
    std::string data;
};

// A key holds its sub-keys by value, so the whole scratch tree is released with its root.
struct ScratchKey
{
    std::string name;
    std::vector<ScratchValue> values;
    std::vector<ScratchKey> subKeys;
};

// Shows a name in an error text; bytes that do not print are written as \xNN.
std::string ShownName(const std::string& name)
{
    std::string shown;
    for (const char c : name)
    {
        // A plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // print as more than two digits.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

// A value name may hold any byte but the zero that ends it in the store.
bool IsValueName(const std::string& name)
{
    return name.find('\0') == std::string::npos;
}

// A key name is one level the store can hold: no separator, neither of the
// names that point at the level itself or above it, and not the name of the
// file that keeps a key's values. An empty name has its own refusal.
bool IsKeyName(const std::string& name)
{
    return name.empty() || platform::IsSettingsKeyName(name);
}

// Parses the whole encoding into a scratch tree, bounding every count and
// size by what is left before anything is allocated.
class LayoutParser
{
public:
    // Keeps a reference, so the bytes must outlive the parser.
    explicit LayoutParser(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    ScratchKey Parse()
    {
        ScratchKey root;
        ParseKey(root, 0);
        // Leftover bytes mean the counts do not describe the file, so it is refused. The shortest
        // valid input is 8 zero bytes: no values and no sub-keys.
        if (m_position != m_bytes.size())
            Fail("The layout file goes on after the end of its key.");
        return root;
    }

private:
    // Cannot wrap below zero, because the position moves only after Need has confirmed that the
    // bytes are there.
    size_t Left() const { return m_bytes.size() - m_position; }

    void Need(size_t count) const
    {
        // Compares with what is left instead of adding to the position, which could overflow for a
        // huge count.
        if (count > Left())
            Fail("The layout file is cut short.");
    }

    uint8_t TakeUint8()
    {
        Need(1);
        return m_bytes[m_position++];
    }

    uint16_t TakeUint16()
    {
        Need(2);
        const uint16_t value =
            static_cast<uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return value;
    }

    uint32_t TakeUint32()
    {
        Need(4);
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(m_bytes[m_position + i]) << (8 * i);
        m_position += 4;
        return value;
    }

    std::string TakeBytes(size_t count)
    {
        Need(count);
        const std::string text(reinterpret_cast<const char*>(m_bytes.data()) + m_position, count);
        m_position += count;
        return text;
    }

    // A key's name or a value's, each within the store's limit.
    std::string TakeName(bool isKey)
    {
        const char* const kind = isKey ? "key" : "value";
        const size_t maxLength =
            isKey ? platform::kSettingsMaxKeyName : platform::kSettingsMaxValueName;
        // Reads the forms AppendLayoutString writes: 05 is length 5, and FF 2C 01 is length 300. A
        // short length in a longer form, such as FF 05 00, is accepted too.
        uint64_t length = TakeUint8();
        if (length == kLongLength)
        {
            length = TakeUint16();
            if (length == kFirstLongerLength)
                Fail("The layout file holds a name whose length it cannot read.");
            if (length == kLongerLength)
                length = TakeUint32();
        }
        // Tested before the bytes are taken, so a name too long for the store gets its own message
        // and is not copied.
        if (length > maxLength)
            Fail(std::string("The layout file names a ") + kind + " of " + std::to_string(length) +
                 " characters; the longest the settings accept is " + std::to_string(maxLength) +
                 ".");
        const std::string name = TakeBytes(static_cast<size_t>(length));
        if (!(isKey ? IsKeyName(name) : IsValueName(name)))
            Fail(std::string("The layout file names a ") + kind + " \"" + ShownName(name) +
                 "\" that is not a plain name.");
        return name;
    }

    void ParseKey(ScratchKey& key, size_t depth)
    {
        // Limits the recursion, so that a deeply nested file cannot exhaust the stack. The root
        // has depth 0, and a key at exactly the limit still passes.
        if (depth > kMaxLayoutKeyDepth)
            Fail("The layout file nests its keys deeper than " +
                 std::to_string(kMaxLayoutKeyDepth) + " levels.");
        const uint32_t valueCount = TakeUint32();
        // With 100 bytes left at most 11 entries of 9 bytes fit, so a count of 12 is refused
        // before resize would allocate for it.
        if (valueCount > Left() / kSmallestEntry)
            Fail("The layout file counts more values than it holds.");
        key.values.resize(valueCount);
        for (ScratchValue& value : key.values)
        {
            value.name = TakeName(false);
            value.type = TakeUint32();
            const uint32_t size = TakeUint32();
            if (size > Left())
                Fail("The layout file gives a value a size larger than the rest of the file.");
            value.data = TakeBytes(size);
        }
        const uint32_t subKeyCount = TakeUint32();
        if (subKeyCount > Left() / kSmallestEntry)
            Fail("The layout file counts more keys than it holds.");
        key.subKeys.resize(subKeyCount);
        // The vector already has its full size, so the references stay valid while the recursion
        // fills each sub-key.
        for (ScratchKey& subKey : key.subKeys)
        {
            subKey.name = TakeName(true);
            if (subKey.name.empty())
                Fail("The layout file names a key with an empty name.");
            ParseKey(subKey, depth + 1);
        }
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

// Writes a scratch tree into the store and records how to take each change
// back, so that a write that fails half-way leaves the target as it was.
class LayoutImport
{
public:
    void Apply(const ScratchKey& root, const std::string& targetPath)
    {
        const std::vector<std::string> levels = SplitLevels(targetPath);
        const std::string path = JoinLevels(levels, levels.size());
        // Records the missing levels of the target before any is made. For A\B\C with only A
        // present, it notes B under A and then C under A\B; undoing in reverse removes C first and
        // B last.
        for (size_t i = ExistingLevels(levels); i < levels.size(); ++i)
            m_undo.push_back({Undo::kDeleteKey, JoinLevels(levels, i), levels[i], 0, "", false});
        try
        {
            ApplyKey(root, path);
        }
        catch (...)
        {
            // Runs for any exception, including failed allocations. The original exception then
            // goes on to the caller.
            Rollback();
            throw;
        }
    }

private:
    // For kDeleteKey, keyPath is the parent and name the sub-key to remove; for kRestoreValue,
    // keyPath is the key holding the value. The type, data and existed fields matter only to the
    // latter.
    struct Undo
    {
        enum Kind
        {
            kDeleteKey,
            kRestoreValue
        };
        Kind kind;
        std::string keyPath;
        std::string name;
        uint32_t type;
        std::string data;
        bool existed;
    };

    static void Check(uint32_t status, const std::string& path)
    {
        if (status != platform::kSettingsSuccess)
            Fail("The layout could not be written to the settings key \"" + path +
                 "\": " + platform::GetSettingsStatusText(status));
    }

    // Merges the scratch key into the store: named values are overwritten and missing sub-keys
    // made, while values and sub-keys the file does not mention stay as they are.
    void ApplyKey(const ScratchKey& scratch, const std::string& path)
    {
        SettingsKey key;
        Check(key.Create(path), path);
        std::vector<std::string> subKeys;
        Check(key.ListSubKeys(subKeys), path);
        for (const ScratchValue& value : scratch.values)
        {
            // Starts as "did not exist"; when the query below finds the value, its type and data
            // are kept for the rollback.
            Undo undo{Undo::kRestoreValue, path, value.name, 0, "", false};
            uint32_t size = 0;
            const uint32_t status = key.QueryValue(value.name, &undo.type, nullptr, &size);
            if (status == platform::kSettingsSuccess)
            {
                undo.existed = true;
                undo.data.resize(size);
                Check(key.QueryValue(value.name, &undo.type, &undo.data[0], &size), path);
                undo.data.resize(size);
            }
            else if (status != platform::kSettingsNotFound)
                Check(status, path);
            // Recorded before SetValue, so a write that fails part-way is covered too. If the file
            // names a value twice, the second record holds the first one's data, and undoing in
            // reverse still ends at the original.
            m_undo.push_back(std::move(undo));
            Check(key.SetValue(value.name, value.type, value.data.data(),
                               static_cast<uint32_t>(value.data.size())),
                  path);
        }
        for (const ScratchKey& subKey : scratch.subKeys)
        {
            if (!std::binary_search(subKeys.begin(), subKeys.end(), subKey.name))
            {
                m_undo.push_back({Undo::kDeleteKey, path, subKey.name, 0, "", false});
                // Inserted at its sorted place to keep the binary search valid, so a name the file
                // repeats is recorded as new only once.
                subKeys.insert(std::lower_bound(subKeys.begin(), subKeys.end(), subKey.name),
                               subKey.name);
            }
            ApplyKey(subKey, SubKeyPath(path, subKey.name));
        }
    }

    // Newest change first: values of a new key go before the key, and a new
    // key's sub-keys before the key itself.
    void Rollback()
    {
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        {
            SettingsKey key;
            // Create may itself make a key the import had not reached; the older record for that
            // level then removes it. A key that cannot be opened is skipped so that the remaining
            // changes are still taken back.
            if (key.Create(it->keyPath) != platform::kSettingsSuccess)
                continue;
            if (it->kind == Undo::kDeleteKey)
                key.DeleteSubKey(it->name);
            else if (it->existed)
                key.SetValue(it->name, it->type, it->data.data(),
                             static_cast<uint32_t>(it->data.size()));
            else
                key.DeleteValue(it->name);
        }
    }

    std::vector<Undo> m_undo;
};

// Lets unique_ptr close the file on every way out, exceptions included; it is not called for a
// null pointer.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// A length of 254 is written as FE, 255 as FF FF 00, and 65534, the first to need 32 bits, as FF
// FF FF FE FF 00 00. The text follows without a closing zero.
void AppendLayoutString(std::vector<uint8_t>& bytes, const std::string& text)
{
    const size_t length = text.size();
    if (length < kLongLength)
        bytes.push_back(static_cast<uint8_t>(length));
    else
    {
        bytes.push_back(kLongLength);
        if (length < kFirstLongerLength)
            AppendUint16(bytes, static_cast<uint16_t>(length));
        else
        {
            AppendUint16(bytes, kLongerLength);
            AppendUint32(bytes, static_cast<uint32_t>(length));
        }
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Returns no bytes when the key is missing or cannot be opened, which differs from an existing
// empty key with its 8 zero bytes. Existence is tested first because Create would make the key.
std::vector<uint8_t> WriteLayoutKey(const std::string& keyPath)
{
    std::vector<uint8_t> bytes;
    const std::vector<std::string> levels = SplitLevels(keyPath);
    if (ExistingLevels(levels) != levels.size())
        return bytes;
    const std::string path = JoinLevels(levels, levels.size());
    SettingsKey key;
    if (key.Create(path) != platform::kSettingsSuccess)
        return bytes;
    AppendKey(bytes, key, path);
    return bytes;
}

void ReadLayoutKey(const std::vector<uint8_t>& bytes, const std::string& targetPath)
{
    // Parsing finishes before the import starts, so a parse error leaves the store untouched and
    // needs no rollback.
    const ScratchKey root = LayoutParser(bytes).Parse();
    LayoutImport().Apply(root, targetPath);
}

void SaveLayoutFile(const std::string& keyPath, const std::string& path)
{
    const std::vector<uint8_t> bytes = WriteLayoutKey(keyPath);
    const int error = platform::ReplaceFileContent(platform::ToSystemPath(path),
                                                   std::string(bytes.begin(), bytes.end()), 0666);
    if (error != 0)
        FailWithSystemError(error);
}

void LoadLayoutFile(const std::string& path, const std::string& targetKeyPath)
{
    // Cleared so that an error left by earlier calls is not mistaken for one of this load.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(platform::ToSystemPath(path).c_str(), "rb"));
    if (!file)
        FailWithSystemError(errno);
    // The size refuses a large file at once; the bounded reading below holds
    // for files that grow meanwhile and for those without a size.
    uint64_t size = 0;
    // A size that cannot be read is no failure; the loop below enforces the limit by itself.
    if (platform::GetFileSize(platform::ToSystemPath(path), size) && size > kMaxLayoutFileSize)
        Fail(kTooLarge);
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (;;)
    {
        const size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        // Checked before the block is added, so the buffer never grows past the limit; a file of
        // exactly that size is accepted.
        if (count > 0 && bytes.size() + count > kMaxLayoutFileSize)
            Fail(kTooLarge);
        bytes.insert(bytes.end(), buffer, buffer + count);
        // A short block means either the end of the file or a read error, and ferror tells them
        // apart. EIO stands in when the error left no number.
        if (count < sizeof buffer)
        {
            if (std::ferror(file.get()))
                FailWithSystemError(errno != 0 ? errno : EIO);
            break;
        }
    }
    // Closes the file before parsing and writing the settings, which need just the bytes.
    file.reset();
    ReadLayoutKey(bytes, targetKeyPath);
}

} // namespace qvVeskGuiLayout
