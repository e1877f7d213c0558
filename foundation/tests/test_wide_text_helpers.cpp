/*
 * Covers the text helpers that convert between UTF-8 and UTF-16, change case and format numbers,
 * and the file helpers that take UTF-16 paths. Conversions are checked in both directions and with
 * malformed input, which must be reported and still leave a marked result. The folder tests work
 * in a temporary folder and convert its UTF-8 path before calling the helpers.
 */
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvmiscException.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_wide_text_helpers
{
namespace
{

TEST(WideText, Utf8AndUtf16BothWays)
{
    struct Case
    {
        std::u16string wide;
        std::string narrow;
    };
    // The rows cover one to four UTF-8 bytes per character. For U+00D6 the bits split into 00011
    // and 010110, giving C3 96. The last row needs its explicit length, as a string built from the
    // bare literal would end at the zero.
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00D6lwanne", "\xC3\x96lwanne"},
        {u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001D538", "\xF0\x9D\x94\xB8"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        std::string narrow;
        std::u16string wide;
        EXPECT_TRUE(misc::Utf16ToUtf8(c.wide, narrow));
        EXPECT_EQ(c.narrow, narrow);
        EXPECT_TRUE(misc::Utf8ToUtf16(c.narrow, wide));
        EXPECT_EQ(c.wide, wide);
    }
}

TEST(WideText, InvalidUnitsAreReported)
{
    std::string narrow;
    // Lone high and low surrogates, and a low one before a high one.
    for (const std::u16string& text :
         {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"), std::u16string(u"\xDC00\xD800")})
    {
        // A false result does not mean missing output: the bad unit is replaced by U+FFFD, which
        // is EF BF BD in UTF-8. The overload returning a string has no flag, so the replacement is
        // its sign of trouble.
        EXPECT_FALSE(misc::Utf16ToUtf8(text, narrow));
        EXPECT_NE(std::string::npos, misc::Utf16ToUtf8(text).find("\xEF\xBF\xBD"));
    }
    std::u16string wide;
    // Cut short, overlong, an encoded surrogate, past U+10FFFF, a stray byte.
    for (const std::string& text :
         {std::string("\xC3"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
          std::string("\xF4\x90\x80\x80"), std::string("a\x80")})
    {
        EXPECT_FALSE(misc::Utf8ToUtf16(text, wide)) << text;
        EXPECT_NE(std::u16string::npos, wide.find(u'\xFFFD'));
    }
}

TEST(WideText, LowerCaseAndNumbers)
{
    std::u16string text = u"AB\u00C4\u0160\u65E5z";
    misc::ToLower(text);
    // Letters outside ASCII are lowered too, while a character without case stays as it is.
    EXPECT_EQ(u"ab\u00E4\u0161\u65E5z", text);
    EXPECT_EQ(u"MiX", misc::ToLowerIf(u"MiX", false));
    EXPECT_EQ(u"mix", misc::ToLowerIf(u"MiX", true));
    EXPECT_EQ(u"4294967295", misc::ULongToString(4294967295u));
    // The smallest value is the awkward one, because its magnitude does not fit a signed 64-bit
    // integer.
    EXPECT_EQ(u"-9223372036854775808", misc::Int64ToString(INT64_MIN));
    // Here the byte E9 alone becomes U+00E9, which shows that this helper does not read its input
    // as UTF-8.
    EXPECT_EQ(u"caf\u00E9", misc::StringToWString("caf\xE9"));
    EXPECT_EQ(u"", misc::StringToWString(nullptr));
}

TEST(WideText, FolderNames)
{
    // An empty name stays empty. Adding a separator would turn it into the root folder.
    EXPECT_EQ(u"", misc::NormalizeFolderName(u"", true));
    EXPECT_EQ(u"/tmp/X/", misc::NormalizeFolderName(u"/tmp/X", false));
    EXPECT_EQ(u"/tmp/x/", misc::NormalizeFolderName(u"/tmp/X", true));
    // A name already ending in a backslash gets no second separator.
    EXPECT_EQ(u"c:\\a\\", misc::NormalizeFolderName(u"C:\\A\\", true));

    qvtest::TempFolder root;
    std::u16string folder;
    ASSERT_TRUE(misc::Utf8ToUtf16(root.Path(), folder));
    // An empty file gives a path that exists without being a folder.
    qvtest::WriteFileBytes(root.File("file"), "");
    EXPECT_TRUE(misc::FolderExists(folder));
    EXPECT_TRUE(misc::FolderExists(folder + u"/"));
    EXPECT_FALSE(misc::FolderExists(folder + u"/file"));
    EXPECT_FALSE(misc::FolderExists(folder + u"/missing"));
    EXPECT_FALSE(misc::FolderExists(u""));
    // A lone surrogate cannot be converted to a valid path, and the answer is false rather than an
    // exception.
    EXPECT_FALSE(misc::FolderExists(folder + u"/\xD800"));
}

TEST(WideText, UniqueFileNameSkipsFilesAndFolders)
{
    qvtest::TempFolder root;
    std::u16string folder;
    ASSERT_TRUE(misc::Utf8ToUtf16(root.Path() + "/\u00C4", folder));
    std::filesystem::create_directory(root.Path() + "/\u00C4");
    const std::u16string first = misc::GetUniqueFileName(folder, u"txt", u"p");
    // The second may have turned meanwhile; the folder keeps its case.
    EXPECT_EQ(folder + u"/p", first.substr(0, folder.size() + 2));
    EXPECT_EQ(u".txt", first.substr(first.size() - 4));

    // Both a file and a folder of the candidate's name count as taken.
    std::string taken;
    ASSERT_TRUE(misc::Utf16ToUtf8(first, taken));
    std::filesystem::create_directory(taken);
    // The extension is given with its dot this time and without it above; both forms are accepted.
    const std::u16string second = misc::GetUniqueFileName(folder, u".txt", u"p");
    EXPECT_NE(first, second);
}

} // namespace
} // namespace test_wide_text_helpers
