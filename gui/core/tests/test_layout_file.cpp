/*
 * Checks the binary form in which one settings key, with its values and sub-keys, is kept as a
 * layout file. Hand-built bytes go through ReadLayoutKey into a store under a temporary home and
 * come back through WriteLayoutKey, and both byte strings have to agree. Refused or failing input
 * is judged by comparing the whole store before and after. A key is laid out as a value count, the
 * values (name, type, size, data), a sub-key count and the sub-keys (name, then the same layout
 * again); the numbers are little-endian 32-bit words.
 */
#include "gui/core/qvVeskGuiLayoutFile.h"

#include "foundation/misc/qvException.h"
#include "fuzz/fuzz_kept_files.h"
#include "fuzz/fuzz_layout_files_inputs.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_layout_file
{

namespace
{

using namespace qvVeskGuiLayout;
using platform::SettingsKey;
namespace fs = std::filesystem;

typedef std::vector<uint8_t> Bytes;

// The tests compare these texts word for word, so a message reworded in the parser has to be
// changed here too. Running out of bytes gives different texts depending on the place: a number or
// name that stops early is cut short, a count is weighed against the bytes left before its entries
// are read, and a data size against the rest of the file.
const char* const kCutShort = "The layout file is cut short.";
const char* const kTooManyValues = "The layout file counts more values than it holds.";
const char* const kTooManyKeys = "The layout file counts more keys than it holds.";
const char* const kSizeTooLarge =
    "The layout file gives a value a size larger than the rest of the file.";

// Little-endian pieces of hand-written fixtures.
Bytes U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// The length prefix comes from the library's own AppendLayoutString, so fixtures built with it
// would follow a change in the length coding without failing. StringLengthsTakeTheirThreeForms
// pins the prefix bytes down by hand for that reason.
Bytes Str(const std::string& text)
{
    Bytes bytes;
    AppendLayoutString(bytes, text);
    return bytes;
}

// Gives the characters without a length, for fixtures that spell out their own prefix.
Bytes Raw(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A braced list such as {3, 'B', 'a', 'r'} becomes one part, so a fixture can mix literal bytes
// with the results of U32 and Str.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A file whose root holds one empty sub-key of the name.
Bytes WithKeyName(const Bytes& name)
{
    // The name has to bring its own length prefix, which lets a test hand in a broken one. Before
    // it stand the root's counts, no values and one sub-key; after it the sub-key's own two
    // counts, both zero.
    return Cat({U32(0), U32(1), name, U32(0), U32(0)});
}

// A file whose root holds one empty binary value of the name.
Bytes WithValueName(const Bytes& name)
{
    // One value, then its name with prefix, type 3, size 0 and so no data, and last the root's
    // sub-key count of zero.
    return Cat({U32(1), name, U32(3), U32(0), U32(0)});
}

// Every test gets a fresh object and so an empty store in m_root. Layout files go to the separate
// folder m_files, which keeps them out of the store's Snapshot.
class LayoutFile : public ::testing::Test
{
protected:
    // Creates the key when it is not there and opens it otherwise, so several calls can fill one
    // key. The data is taken with its length: text that contains a zero needs the std::string form
    // with a count, because a plain literal stops at its first zero. A failed ASSERT leaves this
    // function but not the test that called it.
    static void Set(const std::string& path, const std::string& name, uint32_t type,
                    const std::string& data)
    {
        SettingsKey key;
        ASSERT_EQ(platform::kSettingsSuccess, key.Create(path));
        ASSERT_EQ(platform::kSettingsSuccess,
                  key.SetValue(name, type, data.data(), static_cast<uint32_t>(data.size())));
    }

    static std::string Dword(uint32_t value)
    {
        const Bytes bytes = U32(value);
        return std::string(bytes.begin(), bytes.end());
    }

    // The value's type and bytes as "type:bytes", or "missing".
    static std::string Get(const std::string& path, const std::string& name)
    {
        // Create makes a key that is not there yet, so asking for a value can itself add a key to
        // the store. Tests about keys that must not appear use Snapshot, and those about keys that
        // must be there use SettingsKey::Exists.
        SettingsKey key;
        EXPECT_EQ(platform::kSettingsSuccess, key.Create(path));
        uint32_t type = 0;
        uint32_t size = 0;
        // The first query passes no buffer and gets the size, the second fills a buffer of just
        // that size. A value without data still gives its type and a colon, as in "3:", and so
        // stays distinct from "missing".
        if (key.QueryValue(name, &type, nullptr, &size) != platform::kSettingsSuccess)
            return "missing";
        std::string data(size, '\0');
        EXPECT_EQ(platform::kSettingsSuccess, key.QueryValue(name, &type, &data[0], &size));
        return std::to_string(type) + ":" + data;
    }

    // Every folder and file of the store with the files' bytes.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> entries;
        // Folders get a fixed mark, having no bytes to read. An empty key left behind therefore
        // shows up in a comparison just as a changed value does.
        for (const std::string& entry : qvtest::ListFolder(m_root.Path()))
        {
            const std::string full = m_root.File(entry);
            entries[entry] = fs::is_directory(full) ? "<folder>" : qvtest::ReadFileBytes(full);
        }
        return entries;
    }

    // The key of the fixture below, set in this order.
    static void MakeFixtureKey(const std::string& path)
    {
        // The three values are not in alphabetical order, and Fixture expects them as they are set
        // here: WriteLayoutKey has to keep the order in which values were stored.
        Set(path, "Name", platform::kSettingsTypeString, std::string("ab\0", 3));
        Set(path, "Count", platform::kSettingsTypeDword, Dword(7));
        Set(path, "Blob", platform::kSettingsTypeBinary, "\x01\x02\x03");
        Set(path + "\\Bar", "Id", platform::kSettingsTypeDword, Dword(5));
    }

    // Offsets: value count 0, "Name" 4, "Count" 20, "Blob" 38 (type 43, size
    // 47, data 51), sub-key count 54, "Bar" 58, its value count 62, "Id" 66
    // (type 69, size 73, data 77), its sub-key count 81; 85 bytes.
    static Bytes Fixture()
    {
        // Traced for the first value: the length 4 and "Name" take bytes 4 to 8, the type bytes 9
        // to 12, the size 3 bytes 13 to 16, and "ab" with its zero bytes 17 to 19, so "Count"
        // starts at 20. BadInputIsRefusedAndChangesNothing cuts and patches at such offsets; a
        // part that gets longer or shorter here shifts them all.
        return Cat({U32(3),
                    {4, 'N', 'a', 'm', 'e'},
                    U32(1),
                    U32(3),
                    {'a', 'b', 0},
                    {5, 'C', 'o', 'u', 'n', 't'},
                    U32(4),
                    U32(4),
                    U32(7),
                    {4, 'B', 'l', 'o', 'b'},
                    U32(3),
                    U32(3),
                    {1, 2, 3},
                    U32(1),
                    {3, 'B', 'a', 'r'},
                    U32(1),
                    {2, 'I', 'd'},
                    U32(4),
                    U32(4),
                    U32(5),
                    U32(0)});
    }

    qvtest::TempSettingsHome m_root;
    qvtest::TempFolder m_files;
};

TEST_F(LayoutFile, WritesTheKeyByteForByte)
{
    MakeFixtureKey("Soft\\Layout");
    const Bytes fixture = Fixture();
    ASSERT_EQ(85u, fixture.size());
    EXPECT_EQ(fixture, WriteLayoutKey("Soft\\Layout"));
    // The trailing separator and '/' name the same key.
    EXPECT_EQ(fixture, WriteLayoutKey("Soft/Layout\\"));
}

TEST_F(LayoutFile, ReadsTheFixtureIntoValuesOfTheirTypes)
{
    ReadLayoutKey(Fixture(), "Other\\Profile");
    // The count of 5 keeps the string's closing zero in the expected text: two characters for
    // "1:", two for "ab" and the zero. Writing the key out again at the end also finds values or
    // sub-keys that the file did not hold.
    EXPECT_EQ(std::string("1:ab\0", 5), Get("Other\\Profile", "Name"));
    EXPECT_EQ("4:" + Dword(7), Get("Other\\Profile", "Count"));
    EXPECT_EQ("3:\x01\x02\x03", Get("Other\\Profile", "Blob"));
    EXPECT_EQ("4:" + Dword(5), Get("Other\\Profile\\Bar", "Id"));
    EXPECT_EQ(Fixture(), WriteLayoutKey("Other\\Profile"));
}

TEST_F(LayoutFile, NestedKeysAndALongValueNameByteForByte)
{
    const std::string longName(300, 'n');
    Set("Soft\\Tree", "S", platform::kSettingsTypeString, std::string("x\0", 2));
    Set("Soft\\Tree\\A", longName, platform::kSettingsTypeBinary, "\xAB");
    Set("Soft\\Tree\\A\\B", "D", platform::kSettingsTypeDword, Dword(0x01020304));
    const Bytes fixture = Cat({U32(1),
                               {1, 'S'},
                               U32(1),
                               U32(2),
                               {'x', 0},
                               U32(1),
                               {1, 'A'},
                               U32(1),
                               // 300 characters: 0xFF, then 300 as a u16.
                               {0xFF, 0x2C, 0x01},
                               Raw(longName),
                               U32(3),
                               U32(1),
                               {0xAB},
                               U32(1),
                               {1, 'B'},
                               U32(1),
                               {1, 'D'},
                               U32(4),
                               U32(4),
                               {0x04, 0x03, 0x02, 0x01},
                               U32(0)});
    // The sum by keys: the root with "S" and both its counts takes 20 bytes; "A" takes 322, of
    // which 303 are the long name with its prefix; "B" with "D" takes 24.
    ASSERT_EQ(366u, fixture.size());
    EXPECT_EQ(fixture, WriteLayoutKey("Soft\\Tree"));
    ReadLayoutKey(fixture, "Soft\\Back");
    EXPECT_EQ("3:\xAB", Get("Soft\\Back\\A", longName));
    EXPECT_EQ(fixture, WriteLayoutKey("Soft\\Back"));
}

TEST_F(LayoutFile, MissingKeyWritesNothingAndIsNotCreated)
{
    Set("Soft", "v", platform::kSettingsTypeDword, Dword(1));
    const auto before = Snapshot();
    // A key that is not there gives no bytes at all, whereas an empty sub-key takes eight, for its
    // two zero counts. Such an empty result cannot be loaded again: ReadLayoutKey refuses it as
    // cut short.
    EXPECT_TRUE(WriteLayoutKey("Soft\\Missing\\Deeper").empty());
    EXPECT_TRUE(WriteLayoutKey("Nothing").empty());
    EXPECT_EQ(before, Snapshot());
}

TEST_F(LayoutFile, NestedTreeRoundTripsIntoAnotherProfile)
{
    // The tree gathers the unusual cases: a value with an empty name, one without data, the bytes
    // 0 and 0xFF inside data, a type number that must pass through unchanged, a key that holds
    // nothing but a sub-key, and a key that holds nothing.
    const std::string source = "Soft\\Veskan BCGCB v64\\verification";
    Set(source, "", platform::kSettingsTypeString, std::string("default\0", 8));
    Set(source, "Empty", platform::kSettingsTypeBinary, "");
    Set(source + "\\BCGPDockManager-0", "Bars", platform::kSettingsTypeBinary,
        std::string("\0\xff\x10", 3));
    Set(source + "\\BCGToolBar-59392\\Buttons\\Deep", "X", 7, "odd type kept");
    Set(source + "\\BCGToolBar-59392", "Visible", platform::kSettingsTypeDword, Dword(1));
    SettingsKey emptyKey;
    ASSERT_EQ(platform::kSettingsSuccess, emptyKey.Create(source + "\\WindowPlacement"));

    const Bytes bytes = WriteLayoutKey(source);
    // Neither "presentation" nor "simulation" exists below the section yet, so the import has to
    // create the parent key as well.
    const std::string target = "Soft\\Veskan BCGCB v64\\presentation\\simulation";
    ReadLayoutKey(bytes, target);
    EXPECT_EQ(bytes, WriteLayoutKey(target));
    EXPECT_EQ("7:odd type kept", Get(target + "\\BCGToolBar-59392\\Buttons\\Deep", "X"));
}

TEST_F(LayoutFile, ImportMergesAndKeepsWhatTheFileDoesNotName)
{
    const std::string target = "Soft\\Layout";
    Set(target, "Name", platform::kSettingsTypeString, std::string("old\0", 4));
    Set(target, "Keep", platform::kSettingsTypeDword, Dword(9));
    Set(target + "\\Bar", "Other", platform::kSettingsTypeDword, Dword(2));
    Set(target + "\\Unmentioned", "Stay", platform::kSettingsTypeDword, Dword(3));

    // The file replaces Name and puts Id beside Other in Bar; Keep and Unmentioned are not in it
    // and stay. Reading a file therefore makes a key equal to that file only if the key held
    // nothing else before.
    ReadLayoutKey(Fixture(), target);
    EXPECT_EQ(std::string("1:ab\0", 5), Get(target, "Name"));
    EXPECT_EQ("4:" + Dword(9), Get(target, "Keep"));
    EXPECT_EQ("4:" + Dword(5), Get(target + "\\Bar", "Id"));
    EXPECT_EQ("4:" + Dword(2), Get(target + "\\Bar", "Other"));
    EXPECT_EQ("4:" + Dword(3), Get(target + "\\Unmentioned", "Stay"));
}

TEST_F(LayoutFile, StringLengthsTakeTheirThreeForms)
{
    struct Case
    {
        size_t length;
        Bytes prefix;
    };
    // The steps lie where a length would collide with a marker. One byte holds up to 254, because
    // 0xFF announces a u16. The u16 holds up to 0xFFFD, and 0xFFFF in it announces a u32. 0xFFFE
    // is not taken as a u16 length, so a string that long already uses the third form: FF FF FF,
    // then FE FF 00 00.
    const Case cases[] = {
        {0, {0}},
        {254, {254}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const Bytes bytes = Str(std::string(c.length, 'n'));
        ASSERT_EQ(c.prefix.size() + c.length, bytes.size());
        EXPECT_EQ(c.prefix, Bytes(bytes.begin(), bytes.begin() + c.prefix.size()));
    }

    // Names of 254 and 255 characters pass through the store and back.
    const std::string source = "Soft\\Source";
    Set(source, std::string(254, 'a'), platform::kSettingsTypeDword, Dword(1));
    Set(source, std::string(255, 'b'), platform::kSettingsTypeDword, Dword(2));
    Set(source + "\\" + std::string(255, 'k'), "v", platform::kSettingsTypeDword, Dword(3));
    const Bytes bytes = WriteLayoutKey(source);
    const Bytes expected =
        Cat({U32(2), Str(std::string(254, 'a')), U32(4), U32(4), U32(1), Str(std::string(255, 'b')),
             U32(4), U32(4), U32(2), U32(1), Str(std::string(255, 'k')), U32(1), Str("v"), U32(4),
             U32(4), U32(3), U32(0)});
    EXPECT_EQ(expected, bytes);
    ReadLayoutKey(bytes, "Soft\\Target");
    EXPECT_EQ(bytes, WriteLayoutKey("Soft\\Target"));

    // The long forms are read also where a shorter one would do.
    ReadLayoutKey(WithValueName(Cat({{0xFF, 0xFF, 0xFF}, U32(3), Raw("abc")})), "Soft\\Long");
    // This second import merges into the key of the first, so both names can be asked for
    // afterwards. A prefix read wrongly would store the value under another name, and Get would
    // answer "missing".
    ReadLayoutKey(WithValueName(Cat({{0xFF, 3, 0}, Raw("xyz")})), "Soft\\Long");
    EXPECT_EQ("3:", Get("Soft\\Long", "abc"));
    EXPECT_EQ("3:", Get("Soft\\Long", "xyz"));
}

TEST_F(LayoutFile, BadInputIsRefusedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    const Bytes fixture = Fixture();
    auto cut = [&fixture](size_t size) { return Bytes(fixture.begin(), fixture.begin() + size); };
    // Overwrites bytes in place, so the length stays 85 and the later offsets stay valid. The new
    // bytes have to end within the fixture, as std::copy does not extend the vector.
    auto patched = [&fixture](size_t offset, const Bytes& with)
    {
        Bytes bytes = fixture;
        std::copy(with.begin(), with.end(), bytes.begin() + offset);
        return bytes;
    };
    // The loop runs once more than kMaxLayoutKeyDepth and so nests one key too many. Each round
    // leaves the innermost key open after its name; the two zero counts added below close it,
    // which makes the depth the one thing wrong with these bytes.
    Bytes deep;
    for (size_t i = 0; i <= kMaxLayoutKeyDepth; ++i)
        deep = Cat({deep, U32(0), U32(1), Str("k")});
    deep = Cat({deep, U32(0), U32(0)});
    // What a cut reports depends on what was read last. At 52 the size 3 is known but one data
    // byte is left, so the size is too large; at 67 one byte follows a count of one value, and a
    // value takes at least nine. With the value count raised to 4, bytes 54 and 55 (1, 0) become a
    // name of one zero character. Bytes 60 to 63 would then be a size of 94817, far past the end,
    // but the name is refused first.
    const Case cases[] = {
        {"empty", {}, kCutShort},
        {"in value count", cut(3), kCutShort},
        {"after value count", cut(4), kTooManyValues},
        {"in value name", cut(40), kCutShort},
        {"in value type", cut(45), kCutShort},
        {"in value size", cut(49), kCutShort},
        {"in value data", cut(52), kSizeTooLarge},
        {"before key count", cut(54), kCutShort},
        {"after key count", cut(58), kTooManyKeys},
        {"after sub-key value count", cut(67), kTooManyValues},
        {"in sub-key value size", cut(75), kCutShort},
        {"in sub-key value data", cut(79), kSizeTooLarge},
        {"in last key count", cut(83), kCutShort},
        {"huge value count", patched(0, U32(0xFFFFFFFF)), kTooManyValues},
        // The key count's first bytes are then taken for a fourth value.
        {"value count one too many", patched(0, U32(4)),
         "The layout file names a value \"\\x00\" that is not a plain name."},
        {"huge key count", patched(54, U32(0x10000000)), kTooManyKeys},
        {"size past the end", patched(47, U32(0x10000)), kSizeTooLarge},
        {"huge size", patched(47, U32(0xFFFFFFFF)), kSizeTooLarge},
        {"trailing byte", Cat({fixture, {0}}), "The layout file goes on after the end of its key."},
        {"unknown length form", WithValueName({0xFF, 0xFE, 0xFF, 'a'}),
         "The layout file holds a name whose length it cannot read."},
        {"key with backslash", WithKeyName(Str("a\\b")),
         "The layout file names a key \"a\\b\" that is not a plain name."},
        {"key with slash", WithKeyName(Str("a/b")),
         "The layout file names a key \"a/b\" that is not a plain name."},
        {"key dot dot", WithKeyName(Str("..")),
         "The layout file names a key \"..\" that is not a plain name."},
        {"key dot", WithKeyName(Str(".")),
         "The layout file names a key \".\" that is not a plain name."},
        {"key with zero", WithKeyName(Str(std::string("a\0b", 3))),
         "The layout file names a key \"a\\x00b\" that is not a plain name."},
        // The store keeps a key's values in a file of this name.
        {"key named as the values file", WithKeyName(Str(".values")),
         "The layout file names a key \".values\" that is not a plain name."},
        {"empty key name", WithKeyName(Str("")), "The layout file names a key with an empty name."},
        {"key name too long", WithKeyName(Str(std::string(256, 'k'))),
         "The layout file names a key of 256 characters; the longest the settings accept is "
         "255."},
        {"value with zero", WithValueName(Str(std::string("v\0", 2))),
         "The layout file names a value \"v\\x00\" that is not a plain name."},
        {"value name too long", WithValueName(Str(std::string(0xFFFE, 'v'))),
         "The layout file names a value of 65534 characters; the longest the settings accept "
         "is 16383."},
        {"value name length past the end", WithValueName({0xFF, 0x00, 0x30}), kCutShort},
        {"bad name after good data",
         Cat({U32(1), Str("fine"), U32(4), U32(4), U32(1), U32(1), Str("sub"), U32(0), U32(1),
              Str("a/b"), U32(0), U32(0)}),
         "The layout file names a key \"a/b\" that is not a plain name."},
        {"too deep", deep, "The layout file nests its keys deeper than 512 levels."},
    };

    const std::string target = "Soft\\Layout";
    Set(target, "Name", platform::kSettingsTypeString, std::string("old\0", 4));
    Set(target + "\\Bar", "Id", platform::kSettingsTypeDword, Dword(8));
    const auto before = Snapshot();
    // Each input goes to a key with contents and to one that does not exist, so both a changed
    // value and a newly made key would be noticed. The snapshot is taken once before the loop, and
    // what one input left behind would also fail the inputs after it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::ExpectError<misc::qvException>([&] { ReadLayoutKey(c.bytes, target); }, 0, c.text);
        qvtest::ExpectError<misc::qvException>([&] { ReadLayoutKey(c.bytes, "Soft\\New"); }, 0,
                                               c.text);
        EXPECT_EQ(before, Snapshot());
    }
}

TEST_F(LayoutFile, NamesTheStoreKeepsAreTaken)
{
    // Value names are not paths: only the zero is refused. Key names are one
    // level each, and dots inside a level are part of its name.
    const Bytes bytes =
        Cat({U32(3),     Str("v\\w"), U32(4),    U32(4),      U32(1), Str("a/b"), U32(4),
             U32(4),     U32(2),      Str(".."), U32(4),      U32(4), U32(3),     U32(2),
             Str("..."), U32(0),      U32(0),    Str("x..y"), U32(0), U32(0)});
    ReadLayoutKey(bytes, "Soft\\Names");
    EXPECT_EQ("4:" + Dword(1), Get("Soft\\Names", "v\\w"));
    EXPECT_EQ("4:" + Dword(2), Get("Soft\\Names", "a/b"));
    EXPECT_EQ("4:" + Dword(3), Get("Soft\\Names", ".."));
    // Exists is asked because Get would create the key and so hide that the import had not.
    EXPECT_TRUE(SettingsKey::Exists("Soft\\Names\\x..y"));
    EXPECT_TRUE(SettingsKey::Exists("Soft\\Names\\..."));
    EXPECT_EQ(bytes, WriteLayoutKey("Soft\\Names"));
}

TEST_F(LayoutFile, WriteFailureHalfWayIsUndone)
{
    const std::string target = "Soft\\Layout";
    Set(target, "Keep", platform::kSettingsTypeDword, Dword(1));
    Set(target + "\\Bar", "Id", platform::kSettingsTypeDword, Dword(8));
    const auto before = Snapshot();

    // Nested long names: the store's folder path outgrows what the system takes.
    Bytes chain = Cat({U32(0), U32(0)});
    // Built from the inside out: each round wraps the chain so far into one more key, so the last
    // round, with 'a', gives the outermost name. Twenty names of 250 characters make a path of
    // more than 5000, while each name alone keeps within the limit of 255. The parser thus accepts
    // the file, and the failure comes while the store is being written.
    for (int i = 19; i >= 0; --i)
        chain = Cat({U32(0), U32(1), Str(std::string(250, static_cast<char>('a' + i))), chain});
    // Ahead of the chain the file changes Keep from 1 to 2, adds Fresh and changes Id from 8 to 9.
    // Undoing it takes both restoring old values and removing new ones.
    const Bytes bytes = Cat({U32(2), Str("Keep"), U32(4), U32(4), U32(2), Str("Fresh"), U32(4),
                             U32(4), U32(3), U32(2), Str("Bar"), U32(1), Str("Id"), U32(4), U32(4),
                             U32(9), U32(0), Str("Chain"), chain});
    // The second path does not exist, and neither does its parent "Soft\\New"; both have to be
    // gone again after the failure.
    for (const std::string& path : {target, std::string("Soft\\New\\Layout")})
    {
        SCOPED_TRACE(path);
        try
        {
            ReadLayoutKey(bytes, path);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const misc::qvException& e)
        {
            const std::string& text = e.GetErrorMessage();
            // The message is compared at its two ends. How many levels fit before the path gets
            // too long depends on the length of the temporary folder's own path, so the middle
            // differs from machine to machine.
            const std::string head =
                "The layout could not be written to the settings key \"" + path + "\\Chain\\aaa";
            const std::string tail = "\": A name or size is not valid for the settings store.";
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ(head, text.substr(0, head.size()));
            // Keeps the subtraction in the next line from wrapping around when the text is shorter
            // than the expected tail.
            ASSERT_GE(text.size(), tail.size());
            EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
        }
        EXPECT_EQ(before, Snapshot());
    }
}

TEST_F(LayoutFile, SavedFileLoadsIntoAnotherKey)
{
    MakeFixtureKey("Soft\\Layout");
    const std::string file = m_files.File("saved.layout");
    qvtest::WriteFileBytes(file, "old contents");
    SaveLayoutFile("Soft\\Layout", file);
    const Bytes fixture = Fixture();
    EXPECT_EQ(std::string(fixture.begin(), fixture.end()), qvtest::ReadFileBytes(file));
    LoadLayoutFile(file, "Soft\\Copy");
    EXPECT_EQ(fixture, WriteLayoutKey("Soft\\Copy"));
    // The listing shows that saving over an existing file leaves no helper file beside it.
    EXPECT_EQ(std::set<std::string>{"saved.layout"}, qvtest::ListFolder(m_files.Path()));
}

TEST_F(LayoutFile, FileErrorsGiveTheSystemText)
{
    MakeFixtureKey("Soft\\Layout");
    qvtest::WriteFileBytes(m_files.File("plain"), "x");
    ASSERT_TRUE(fs::create_directory(m_files.File("folder")));
    const auto filesBefore = qvtest::ListFolder(m_files.Path());
    const auto storeBefore = Snapshot();

    struct Case
    {
        const char* name;
        std::string path;
        std::string text;
    };
    // "plain" is a file and "folder" a folder, both made above, so each path fails in the system
    // for its own reason. The listing after each attempt has to be as before, without a
    // half-written file.
    const Case saves[] = {
        {"missing folder", m_files.File("missing/x.layout"), "No such file or directory"},
        {"below a file", m_files.File("plain/x.layout"), "Not a directory"},
        {"over a folder", m_files.File("folder"), "Is a directory"},
    };
    for (const Case& c : saves)
    {
        SCOPED_TRACE(c.name);
        qvtest::ExpectError<misc::qvException>([&] { SaveLayoutFile("Soft\\Layout", c.path); }, 0,
                                               c.text);
        EXPECT_EQ(filesBefore, qvtest::ListFolder(m_files.Path()));
    }

    const Case loads[] = {
        {"missing file", m_files.File("missing.layout"), "No such file or directory"},
        {"a folder", m_files.File("folder"), "Is a directory"},
    };
    for (const Case& c : loads)
    {
        SCOPED_TRACE(c.name);
        qvtest::ExpectError<misc::qvException>([&] { LoadLayoutFile(c.path, "Soft\\Layout"); }, 0,
                                               c.text);
    }

    // A sparse file just over the limit is refused before it is read.
    const std::string large = m_files.File("large.layout");
    qvtest::WriteFileBytes(large, "");
    // Growing the file by resize_file writes no data. One byte over kMaxLayoutFileSize is the
    // smallest size that must be refused. The file is made after the last comparison with
    // filesBefore, which does not contain it.
    fs::resize_file(large, kMaxLayoutFileSize + 1);
    qvtest::ExpectError<misc::qvException>([&] { LoadLayoutFile(large, "Soft\\Layout"); }, 0,
                                           "The layout file is larger than 64 MiB.");
    EXPECT_EQ(storeBefore, Snapshot());
}

// The inputs the layout fuzz target keeps: each is refused with the format's
// own error and changes nothing, or imports and reads back as itself.
TEST_F(LayoutFile, FuzzInputsAreRefusedOrReadBackAsThemselves)
{
    const auto files = qvfuzz::KeptFiles(QV_FUZZ_DIR, "fuzz_layout_files");
    // Without this check a wrong folder would give an empty list, and the loop below would pass
    // without testing anything.
    EXPECT_GE(files.size(), 4u) << "no inputs under " << QV_FUZZ_DIR;
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        EXPECT_NO_THROW(qvfuzz::ReadLayoutBytes(
            reinterpret_cast<const uint8_t*>(file.second.data()), file.second.size()));
    }
}

} // namespace

} // namespace test_layout_file
