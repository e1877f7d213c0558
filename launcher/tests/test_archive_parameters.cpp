/*
 * Checks how the launcher's parameters are parsed, loaded from an archive and left after a
 * failure. The entry is spelled out byte by byte with U32 and Text, and Complete joins these into
 * one valid entry that the table of cases cuts, extends or replaces. The loading tests wrap the
 * same bytes in an archive on disk and go through Load. Two further tests cover the empty owning
 * pointer and the input buffer that the parser reads from.
 */
#include "launcher/qvSolidArchiveParameters.h"
#include "launcher/tests/qvArchiveFixtures.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvInputBuffer.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace test_archive_parameters
{
namespace
{

// Little-endian fields of the entry, written out by hand.
std::string U32(uint32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    return bytes;
}

// A length and the units, each unit as two bytes.
std::string Text(const std::u16string& text)
{
    std::string bytes = U32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// "0MRP", mode 4, flag 1, then the ten strings.
std::string Complete()
{
    std::string bytes = std::string("0MRP") + U32(4) + std::string(1, '\x01');
    // In the order in which Read takes them. The empty sixth string covers a length of zero, the
    // eighth is the saved path that Read drops, and the first has a letter beyond ASCII.
    const std::u16string strings[] = {u"/srv/f\u00FCr", u"T",   u"Ziel:", u"Datei: ",
                                      u"Gesamt",        u"",    u"Nein",  u"C:\\saved.exe",
                                      u"prog",          u"open"};
    for (const std::u16string& text : strings)
        bytes += Text(text);
    return bytes;
}

// One input and the state expected after Read, whether it returns or throws. A field that was not
// reached keeps its starting value, zero or empty.
struct ParseCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* label;
    std::string bytes;
    // empty when the parse succeeds
    const char* error;
    int32_t mode;
    uint8_t flag;
    std::u16string folder;
    std::u16string arguments;
};

// Nine bytes that parse without error: magic, mode 3, flag 1. Objects at namespace scope are
// initialised in the order they stand, so this must stay above kCases, which copies it.
const std::string kHead = std::string("0MRP") + U32(3) + std::string(1, '\x01');

// NoArguments drops 12 bytes, the 4 of the last length and the 8 of "open", so the parse ends just
// before the tenth string. LengthPastEnd announces 3 units, 6 bytes, where 2 are left; the folder
// read before it is kept.
const ParseCase kCases[] = {
    {"Empty", "", "Empty stream", 0, 0, u"", u""},
    // The mode is kept; the flag is missing.
    {"ModeOnly", std::string("0MRP") + U32(2), "Not enough data in stream left", 2, 0, u"", u""},
    {"WrongMagic", std::string("PRM0") + U32(3) + std::string(1, '\x01'),
     "Corrupt archive parameters", 0, 0, u"", u""},
    {"ShortMagic", "0M", "Not enough data in stream left", 0, 0, u"", u""},
    {"NegativeLength", kHead + U32(0xFFFFFFFF), "Not enough data in stream left", 3, 1, u"", u""},
    // Would ask for 4 GiB if allocated before the check.
    {"HugeLength", kHead + U32(0x7FFFFFFF) + "abcd", "Not enough data in stream left", 3, 1, u"",
     u""},
    {"LengthPastEnd", kHead + Text(u"dir") + U32(3) + "ab", "Not enough data in stream left", 3, 1,
     u"dir", u""},
    {"CutInLength", kHead + "\x01\x00", "Not enough data in stream left", 3, 1, u"", u""},
    {"NoArguments", Complete().substr(0, Complete().size() - 12), "Not enough data in stream left",
     4, 1, u"/srv/f\u00FCr", u""},
    {"Complete", Complete(), "", 4, 1, u"/srv/f\u00FCr", u"open"},
    {"TrailingBytesIgnored", Complete() + "trailing", "", 4, 1, u"/srv/f\u00FCr", u"open"},
};

// googletest finds this overload through the argument's namespace and prints the label in place of
// the raw struct.
void PrintTo(const ParseCase& parse, std::ostream* out)
{
    *out << parse.label;
}

class ParameterParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParameterParsing, StoresWhatWasRead)
{
    const ParseCase& parse = GetParam();
    pack::qvSolidArchiveParameters parameters(u"/launcher", nullptr);
    try
    {
        parameters.Read(parse.bytes);
        // Reached only when nothing was thrown, so a case that expects an error fails here.
        EXPECT_STREQ("", parse.error);
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(parse.error, e.GetErrorMessage());
    }
    // Checked after both outcomes, which pins down what a failed parse leaves behind.
    EXPECT_EQ(parse.mode, parameters.GetMode());
    EXPECT_EQ(parse.flag, parameters.GetDeleteFlag());
    EXPECT_EQ(parse.folder, parameters.GetFolder());
    EXPECT_EQ(parse.arguments, parameters.GetArguments());
    EXPECT_EQ(u"/launcher", parameters.GetArchivePath());
}

INSTANTIATE_TEST_SUITE_P(Launcher, ParameterParsing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info)
                         { return std::string(info.param.label); });

// Covers the strings that the table of cases does not compare; folder and arguments are checked
// there.
TEST(ParameterParsing, EveryKeptString)
{
    pack::qvSolidArchiveParameters parameters(u"/launcher", nullptr);
    parameters.Read(Complete());
    EXPECT_EQ(u"T", parameters.GetTitle());
    EXPECT_EQ(u"Ziel:", parameters.GetFolderLabel());
    EXPECT_EQ(u"Datei: ", parameters.GetEntryLabel());
    EXPECT_EQ(u"Gesamt", parameters.GetOverallLabel());
    EXPECT_EQ(u"", parameters.GetOkText());
    EXPECT_EQ(u"Nein", parameters.GetCancelText());
    EXPECT_EQ(u"prog", parameters.GetProgram());
    // The saved path is read past, never kept.
    EXPECT_EQ(u"/launcher", parameters.GetArchivePath());
}

TEST(ParameterLoading, EntryNamedOnlyInAnotherCase)
{
    qvtest::TempFolder root;
    const std::string path = root.File("presentation");
    qvtest::WriteFileBytes(path, qvtest::BuildArchive({{u"Parameters.bin", Complete()}}).bytes);
    pack::qvSolidArchiveParameters parameters(qvtest::Utf16(path), nullptr);
    try
    {
        parameters.Load();
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Archive entry not found", e.GetErrorMessage());
    }
    // The lookup throws before Read is called, so the mode of 4 in the entry never arrives.
    EXPECT_EQ(0, parameters.GetMode());
}

TEST(ParameterLoading, EntryFound)
{
    qvtest::TempFolder root;
    const std::string path = root.File("presentation");
    // The wanted entry is the second, so the lookup has to pass over another name first.
    qvtest::WriteFileBytes(
        path, qvtest::BuildArchive({{u"a.txt", "a"}, {u"parameters.bin", Complete()}}).bytes);
    pack::qvSolidArchiveParameters parameters(qvtest::Utf16(path), nullptr);
    parameters.Load();
    EXPECT_EQ(4, parameters.GetMode());
    EXPECT_EQ(u"open", parameters.GetArguments());
}

// A default-constructed pointer holds nothing, and its arrow operator has to throw before a member
// is reached.
TEST(ParameterRecord, EmptyPointerRefusesUse)
{
    misc::qvAutoPointer<pack::qvSolidArchiveParameters> record;
    try
    {
        record->GetMode();
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

TEST(InputBuffer, ReadsInOrderAndKeepsPositionOnShortRead)
{
    pack::qvInputBuffer buffer(std::string("abcdef"));
    char got[4] = {};
    // A read of nothing is valid and moves nothing; ReadString makes one for an empty string.
    buffer.Read(got, 0);
    EXPECT_EQ(0u, buffer.GetPosition());
    buffer.Read(got, 4);
    EXPECT_EQ("abcd", std::string(got, 4));
    try
    {
        // Asks for 3 bytes where 2 are left. The read must take none of them, so the position
        // stays at 4.
        buffer.Read(got, 3);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Not enough data in stream left", e.GetErrorMessage());
    }
    EXPECT_EQ(4u, buffer.GetPosition());
    EXPECT_EQ(2u, buffer.GetRemaining());
}

} // namespace
} // namespace test_archive_parameters
