/*
 * Exercises file name splitting, tokenizing, file lookup and name creation, ini settings and the
 * elapsed-time timer against exact expected results. Splitting and tokenizing run from tables, one
 * test per row, while the file and ini tests work on real files in a temporary folder that belongs
 * to the fixture. The ini fixture also changes the current folder, which is shared by the whole
 * process, and puts it back afterwards. Several expectations depend on a file system that
 * distinguishes case.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvIniFileService.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "foundation/misc/qvmiscException.h"

#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace test_file_names
{

namespace
{

namespace fs = std::filesystem;
using misc::qvFileName;
using misc::qvFileSystem;
using misc::qvIniFileService;
using misc::qvStringTokenizer;

// ---- file names

struct SplitCase
{
    // The path and the lower-case flag are the input; the remaining fields are the expected parts.
    // The directory keeps its trailing separator and the extension is given without its dot.
    const char* path;
    bool lowerCase;
    const char* directory;
    const char* coreName;
    const char* extension;
    const char* fileName;
    const char* filePath;
};

// Adds nothing to the base; GoogleTest needs a named class to tie the test body to its table of
// values.
class FileNameSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(FileNameSplit, Parts)
{
    const SplitCase& c = GetParam();
    const qvFileName name(c.path, c.lowerCase);
    EXPECT_EQ(c.directory, name.GetFileDirectory());
    EXPECT_EQ(c.coreName, name.GetFileCoreName());
    EXPECT_EQ(c.extension, name.GetFileExtention());
    EXPECT_EQ(c.fileName, name.GetFileName());
    EXPECT_EQ(c.filePath, name.GetFilePath());
}

// The directory ends at the last separator of either kind, and the extension starts after the last
// dot behind it. So "C:\dir.x\file" has no extension, because its dot belongs to the directory,
// and "a/b\c.d.e" gives "c.d" and "e". A closing dot is lost, so "name." comes back as "name", and
// ".hidden" is all extension with an empty core name.
const SplitCase kSplitCases[] = {
    {"C:\\dir\\file.txt", false, "C:\\dir\\", "file", "txt", "file.txt", "C:\\dir\\file.txt"},
    {"file.txt", false, "", "file", "txt", "file.txt", "file.txt"},
    {"C:\\dir.x\\file", false, "C:\\dir.x\\", "file", "", "file", "C:\\dir.x\\file"},
    {"C:\\dir\\", false, "C:\\dir\\", "", "", "", "C:\\dir\\"},
    {"C:\\Dir\\File.TXT", true, "c:\\dir\\", "file", "txt", "file.txt", "c:\\dir\\file.txt"},
    {"C:\\Dir\\File.TXT", false, "C:\\Dir\\", "File", "TXT", "File.TXT", "C:\\Dir\\File.TXT"},
    {"/tmp/a.txt", false, "/tmp/", "a", "txt", "a.txt", "/tmp/a.txt"},
    {"/Home/User/Notes", true, "/home/user/", "notes", "", "notes", "/home/user/notes"},
    {"/tmp/", false, "/tmp/", "", "", "", "/tmp/"},
    {"a/b\\c.d.e", false, "a/b\\", "c.d", "e", "c.d.e", "a/b\\c.d.e"},
    {"a\\b/c", false, "a\\b/", "c", "", "c", "a\\b/c"},
    {"/", false, "/", "", "", "", "/"},
    {"name.", false, "", "name", "", "name", "name"},
    {".hidden", false, "", "", "hidden", ".hidden", ".hidden"},
    {"", false, "", "", "", "", ""},
};

// Tests are named by index because GoogleTest accepts only letters, digits and underscores in
// parameter names, and the paths contain slashes and dots.
INSTANTIATE_TEST_SUITE_P(Paths, FileNameSplit, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST(FileName, SettersFollowTheLowerCaseMode)
{
    qvFileName lower("C:\\Data\\Part.NC", true);
    // SetFileName replaces the core name and the extension together, splitting at the last dot,
    // and leaves the directory alone. The extension setter below drops a leading dot, so ".CSB" is
    // stored as "csb" and the path does not get two dots.
    lower.SetFileName("Report.Final.PDF");
    EXPECT_EQ("report.final", lower.GetFileCoreName());
    EXPECT_EQ("pdf", lower.GetFileExtention());
    lower.SetFileExtention(".CSB");
    EXPECT_EQ("csb", lower.GetFileExtention());
    lower.SetFileCoreName("Sim01");
    EXPECT_EQ("c:\\data\\sim01.csb", lower.GetFilePath());
    // A name without a dot has to clear the extension, or the "csb" set above would stay and give
    // "readme.csb".
    lower.SetFileName("README");
    EXPECT_EQ("readme", lower.GetFileCoreName());
    EXPECT_EQ("", lower.GetFileExtention());
    EXPECT_EQ("c:\\data\\readme", lower.GetFilePath());

    qvFileName mixed("/Work/Part.NC", false);
    mixed.SetFileExtention(".Wp");
    mixed.SetFileCoreName("Stock");
    EXPECT_EQ("/Work/Stock.Wp", mixed.GetFilePath());
    // An empty extension takes the dot away as well, leaving "Stock" and not "Stock.".
    mixed.SetFileExtention("");
    EXPECT_EQ("Stock", mixed.GetFileName());
}

TEST(FileName, CopiesAreIndependent)
{
    qvFileName original("/a/b.c", true);
    qvFileName copy(original);
    copy.SetFileExtention("D");
    EXPECT_EQ("/a/b.c", original.GetFilePath());
    EXPECT_EQ("/a/b.d", copy.GetFilePath());

    // A copy takes the lower-case mode along.
    copy.SetFileCoreName("UPPER");
    EXPECT_EQ("/a/upper.d", copy.GetFilePath());
}

TEST(FileName, AssignmentCopiesThePartsAndKeepsTheTargetsMode)
{
    const qvFileName mixed("/Work/Part.NC", false);
    qvFileName lower("x", true);
    lower = mixed;
    // The parts come as they are; what is set later follows the target's mode.
    EXPECT_EQ("/Work/Part.NC", lower.GetFilePath());
    // The append lower-cases the joined core name, so "Part" plus "_B" becomes "part_b". The
    // directory and the extension are not touched and keep the capitals they were assigned with.
    lower.AppendToName("_B");
    EXPECT_EQ("/Work/part_b.NC", lower.GetFilePath());

    qvFileName kept("/Keep/Case.TXT", false);
    // The source has already lower-cased its own parts, so the text arrives in lower case although
    // the target keeps case. The capital X appended below shows that the target's mode did not
    // change.
    kept = qvFileName("/Other/Name.Ext", true);
    EXPECT_EQ("/other/name.ext", kept.GetFilePath());
    kept.AppendToExtension("X");
    EXPECT_EQ("/other/name.extX", kept.GetFilePath());
}

TEST(FileName, DefaultNameIsEmptyAndLowerCase)
{
    qvFileName name;
    EXPECT_EQ("", name.GetFilePath());
    name.AppendToName("Machine");
    // The dot is not stored with either part; it appears in the path once the extension is no
    // longer empty.
    name.AppendToExtension("TXT");
    EXPECT_EQ("machine.txt", name.GetFilePath());
    // Without an extension the path ends with the name, not with a dot.
    qvFileName bare;
    bare.AppendToName("Stock");
    EXPECT_EQ("stock", bare.GetFilePath());
    EXPECT_EQ("stock", bare.GetFileName());
}

TEST(FileName, AppendingLowerCasesTheWholePart)
{
    // Without lower-casing the case stays; a lower-case name lower-cases the
    // whole part it appends to, copied text included.
    qvFileName name("C:\\Machines\\Mill.XML", false);
    name.AppendToName("_v2");
    // Unlike SetFileExtention, appending keeps a leading dot, so "XML" plus ".BAK" becomes the
    // extension "XML.BAK".
    name.AppendToExtension(".BAK");
    EXPECT_EQ("C:\\Machines\\Mill_v2.XML.BAK", name.GetFilePath());

    qvFileName lower;
    lower = name;
    // Even an empty append lower-cases the part it is applied to. The directory has no such call
    // here, so "C:\Machines\" keeps its capitals.
    lower.AppendToName("");
    lower.AppendToExtension("");
    EXPECT_EQ("C:\\Machines\\mill_v2.xml.bak", lower.GetFilePath());
}

TEST(FileName, AssignSplitsAgainInTheObjectsMode)
{
    qvFileName name("/a/Old.Name.TXT", false);
    // Comparing addresses proves that Assign returns the object itself and not a copy, which the
    // chained AppendToName further down relies on to change lower.
    EXPECT_EQ(&name, &name.Assign("C:\\Data\\New"));
    EXPECT_EQ("C:\\Data\\", name.GetFileDirectory());
    EXPECT_EQ("New", name.GetFileCoreName());
    // The old extension does not survive a path without one.
    EXPECT_EQ("", name.GetFileExtention());

    qvFileName lower;
    lower.Assign("/Tmp/Stock.STL").AppendToName("_2");
    EXPECT_EQ("/tmp/stock_2.stl", lower.GetFilePath());
    lower.Assign("");
    EXPECT_EQ("", lower.GetFilePath());
}

// ---- tokenizer

struct TokenCase
{
    // The name becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* delimiters;
    const char* quotes;
    // When true, each character of the delimiters and quotes counts on its own; when false, each
    // of the two strings is matched as a whole.
    bool characterMode;
    const char* text;
    std::vector<std::string> tokens;
};

class Tokenizer : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(Tokenizer, Tokens)
{
    const TokenCase& c = GetParam();
    qvStringTokenizer tokenizer(c.delimiters, c.quotes, c.characterMode);
    tokenizer.Parse(c.text);
    std::vector<std::string> tokens;
    for (unsigned i = 0; i < tokenizer.GetSize(); ++i)
        tokens.push_back(tokenizer[i]);
    EXPECT_EQ(c.tokens, tokens);
}

// Delimiters end tokens and empty tokens are dropped, so "1;2;;3;" gives three. Quote marks are
// removed without ending the token, and delimiters between them are ordinary text: ab"c,d"e,f
// gives "abc,de" and "f". In character mode a different quote character may close the quotes. In
// string mode a partial match is plain text, so with "::" the text "a:b::c" gives "a:b" and "c".
const TokenCase kTokenCases[] = {
    {"QuotedBlankKept", " ,", "\"", true, "a, \"b c\",,d", {"a", "b c", "d"}},
    {"QuoteInsideToken", ",", "\"", true, "ab\"c,d\"e,f", {"abc,de", "f"}},
    {"AnyQuoteClosesAnother", ",", "\"'", true, "\"x,y'z,w", {"x,yz", "w"}},
    {"UnclosedQuoteRunsToTheEnd", ",", "\"", true, "a,\"b,c", {"a", "b,c"}},
    {"EmptyQuotesGiveNoToken", ",", "\"", true, "\"\",a", {"a"}},
    {"OnlyDelimiters", ", ", "\"", true, " ,, ", {}},
    {"EmptyText", ",", "\"", true, "", {}},
    {"NoQuotes", ";", "", true, "1;2;;3;", {"1", "2", "3"}},
    {"RunsBetweenBlanksAndQuotes",
     " ",
     "\"",
     true,
     "QV_X  \"a b\"c  d\"\" e\"",
     {"QV_X", "a bc", "d", "e"}},
    // Unquoted, the delimiter only ends tokens.
    {"DelimiterThatIsAlsoTheQuote", ",", ",", true, "a,b,,c", {"a", "b", "c"}},
    {"StringDelimiter", "::", "", false, "a::b::::c::", {"a", "b", "c"}},
    {"StringDelimiterCharsAlone", "::", "", false, "a:b::c", {"a:b", "c"}},
    {"EmptyStringDelimiter", "", "", false, "a b, c", {"a b, c"}},
    {"StringModeEmptyText", "::", "", false, "", {}},
    {"StringQuotes", " ", "'", false, "x 'a b' y", {"x", "a b", "y"}},
    {"StringQuotesJoinSurroundingText",
     " ",
     "'",
     false,
     "pre'a b'post rest",
     {"prea bpost", "rest"}},
    {"StringQuoteUnclosed", " ", "'", false, "a 'b c", {"a", "b c"}},
    {"LongQuoteString",
     ", ",
     "##",
     false,
     "one, ##two, three##, four",
     {"one", "two, three", "four"}},
    {"QuotedDelimiterOnly", ", ", "##", false, "##, ##", {", "}},
};

INSTANTIATE_TEST_SUITE_P(Texts, Tokenizer, ::testing::ValuesIn(kTokenCases),
                         [](const ::testing::TestParamInfo<TokenCase>& info)
                         { return std::string(info.param.name); });

TEST(TokenizerState, ParseReplacesAndSetCharDelimitersSwitchesMode)
{
    qvStringTokenizer tokenizer("--", "", false);
    EXPECT_EQ(0u, tokenizer.GetSize());
    // In string mode the single dash is ordinary text and the double dash is the one split point,
    // which gives "a-b" and "c".
    tokenizer.Parse("a-b--c");
    ASSERT_EQ(2u, tokenizer.GetSize());
    EXPECT_EQ("a-b", tokenizer[0]);

    // From here a single dash separates. The same text now splits at three dashes, and the empty
    // piece between the last two is dropped, leaving "a", "b" and "c".
    tokenizer.SetCharDelimiters("-");
    tokenizer.Parse("a-b--c");
    ASSERT_EQ(3u, tokenizer.GetSize());
    EXPECT_EQ("c", tokenizer[2]);

    // Parsing again must discard the three earlier tokens; adding to them would give a size of 4.
    tokenizer.Parse("single");
    ASSERT_EQ(1u, tokenizer.GetSize());
    EXPECT_EQ("single", tokenizer[0]);
}

TEST(TokenizerState, IterationVisitsTheTokensAndClearKeepsTheSettings)
{
    qvStringTokenizer tokenizer(",", "\"", true);
    tokenizer.Parse("alpha,\"be,ta\",gamma");
    // Building the vector from the iterator pair checks the order and the number of tokens in one
    // comparison, including the comma protected by quotes.
    const std::vector<std::string> walked(tokenizer.TokensBegin(), tokenizer.TokensEnd());
    EXPECT_EQ((std::vector<std::string>{"alpha", "be,ta", "gamma"}), walked);

    tokenizer.ClearTokens();
    EXPECT_TRUE(tokenizer.TokensBegin() == tokenizer.TokensEnd());
    EXPECT_EQ(0u, tokenizer.GetSize());

    // Delimiters, quotes and character mode survive the clearing.
    tokenizer.Parse("x,\"y,z\"");
    const std::vector<std::string> again(tokenizer.TokensBegin(), tokenizer.TokensEnd());
    EXPECT_EQ((std::vector<std::string>{"x", "y,z"}), again);
}

// ---- file system

class FileSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvtest::WriteFileBytes(m_folder.File("file.txt"), "x");
        fs::create_directory(m_folder.File("Sub"));
    }

    qvtest::TempFolder m_folder;
};

TEST_F(FileSystem, ExistenceTests)
{
    // A directory may be given with a trailing separator of either kind, but a file followed by
    // one is neither a file nor a directory. The row for "sub" expects false twice because the
    // folder was created as "Sub" and case counts.
    const struct
    {
        std::string path;
        bool file;
        bool directory;
    } cases[] = {
        {m_folder.File("file.txt"), true, false},
        {m_folder.File("Sub"), false, true},
        {m_folder.File("Sub") + "/", false, true},
        {m_folder.File("Sub") + "\\", false, true},
        {m_folder.File("sub"), false, false},
        {m_folder.File("missing"), false, false},
        {m_folder.File("file.txt") + "/", false, false},
        {"/", false, true},
        {"", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.file, qvFileSystem::FileExists(c.path));
        EXPECT_EQ(c.directory, qvFileSystem::DirectoryExists(c.path));
    }
}

TEST_F(FileSystem, UniqueNameIsTheBaseWhenFree)
{
    const std::string directory = m_folder.File("Sub");
    // The clock is read before and after the call, so the stamp may fall on either side of a
    // change of second without failing the test.
    const long long before = static_cast<long long>(std::time(nullptr));
    const std::string name = qvFileSystem::CreateUniqueFileName(directory, "csb", "Sim_");
    const long long after = static_cast<long long>(std::time(nullptr));

    // The directory keeps its case: the name is opened as it is.
    const std::string start = directory + "/Sim_";
    ASSERT_EQ(start, name.substr(0, start.size()));
    // The length is checked before the subtractions below. They are unsigned, so a name that was
    // too short would wrap to a huge count. The 4 is the length of ".csb".
    ASSERT_GT(name.size(), start.size() + 4);
    EXPECT_EQ(".csb", name.substr(name.size() - 4));
    const std::string seconds = name.substr(start.size(), name.size() - start.size() - 4);
    const long long stamp = std::stoll(seconds);
    // Parsing stops at the first character that is not a digit, so writing the number back and
    // comparing shows that the text held nothing else and no leading zeros.
    EXPECT_EQ(seconds, std::to_string(stamp));
    EXPECT_LE(before, stamp);
    EXPECT_GE(after, stamp);
    // The call returns a free name without creating the file, so the caller still has to create
    // it.
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(FileSystem, UniqueNameSkipsFilesAndDirectories)
{
    // Occupy the base, counter 0 (a file) and counter 1 (a directory) for the
    // next few seconds, so that the test does not depend on the clock.
    const std::string base = m_folder.File("Sub") + "/p";
    const long long now = static_cast<long long>(std::time(nullptr));
    // Ten consecutive seconds are occupied, the current one included. For a second t the files are
    // p<t>.csb and p<t>0.csb and the folder is p<t>1.csb, so the first free counter is 2.
    for (long long t = now; t < now + 10; ++t)
    {
        const std::string stamp = base + std::to_string(t);
        qvtest::WriteFileBytes(stamp + ".csb", "");
        qvtest::WriteFileBytes(stamp + "0.csb", "");
        fs::create_directory(stamp + "1.csb");
    }
    // A trailing separator is not doubled, and ".csb" equals "csb".
    const std::string name = qvFileSystem::CreateUniqueFileName(m_folder.File("Sub/"), ".csb", "p");
    // The counter follows the seconds with nothing between them, so just as many digits are read
    // as the current time has. Reading further would take the counter 2 as part of the stamp.
    const long long stamp = std::stoll(name.substr(base.size(), std::to_string(now).size()));
    // If the clock had run past the prepared seconds, the base name would be free and the
    // comparison below would mean nothing.
    ASSERT_LT(stamp, now + 10);
    EXPECT_EQ(base + std::to_string(stamp) + "2.csb", name);
}

TEST_F(FileSystem, UniqueNameWithoutExtensionOrDirectory)
{
    const std::string name = qvFileSystem::CreateUniqueFileName(m_folder.Path(), "", "");
    const std::string start = m_folder.Path() + "/";
    ASSERT_EQ(start, name.substr(0, start.size()));
    // With an empty extension no dot is added, and with an empty prefix the rest of the name is
    // the seconds alone.
    const std::string seconds = name.substr(start.size());
    EXPECT_EQ(seconds, std::to_string(std::stoll(seconds)));

    // Without a directory the name is relative.
    const std::string bare = qvFileSystem::CreateUniqueFileName("", "tmp", "qv-unique-");
    EXPECT_EQ("qv-unique-", bare.substr(0, 10));
    EXPECT_EQ(std::string::npos, bare.find('/'));
}

TEST_F(FileSystem, TempFileNamesAreNewEmptyFiles)
{
    const std::string first = qvFileSystem::CreateTempFileName(m_folder.Path(), "lay");
    // The first call has already created its file, so an identical second call has to choose
    // another name.
    const std::string second = qvFileSystem::CreateTempFileName(m_folder.Path(), "lay");
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(m_folder.File(""), path.substr(0, m_folder.File("").size()));
        EXPECT_EQ("lay", fs::path(path).filename().string().substr(0, 3));
        EXPECT_TRUE(qvFileSystem::FileExists(path));
        EXPECT_EQ(0u, fs::file_size(path));
    }

    // Without a folder the name lies in the system's temporary folder.
    const std::string system = qvFileSystem::CreateTempFileName();
    EXPECT_TRUE(qvFileSystem::FileExists(system));
    EXPECT_EQ(fs::temp_directory_path(), fs::path(system).parent_path());
    // This file lies outside the fixture's folder, so the test removes it itself.
    fs::remove(system);
}

TEST_F(FileSystem, TempFileNameInAMissingFolderThrows)
{
    const std::string folder = m_folder.File("none");
    try
    {
        qvFileSystem::CreateTempFileName(folder);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        // The code is 0, so callers can tell the cause from the message alone, which joins the
        // folder and the system's own error text.
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("A temporary file could not be created in \"" + folder +
                      "\": No such file or directory",
                  e.GetErrorMessage());
    }
}

// ---- ini files

// Runs the test inside a folder and restores the current folder after.
class IniFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old folder must be saved before the change, or TearDown would return to the
        // temporary folder.
        m_saved = fs::current_path();
        fs::current_path(m_folder.Path());
    }
    // GoogleTest calls TearDown before the fixture's members are destroyed, so the process has
    // left the temporary folder by the time m_folder ends.
    void TearDown() override { fs::current_path(m_saved); }

    qvtest::TempFolder m_folder;
    fs::path m_saved;
};

TEST_F(IniFile, RoundTripWithAFullPath)
{
    const std::string file = m_folder.File("Sub.Dir/Settings.INI");
    // The folder has to exist before the first write, because writing does not create it;
    // WriteFailureIsReported relies on the same rule.
    fs::create_directory(m_folder.File("Sub.Dir"));
    ASSERT_TRUE(qvIniFileService::WriteIniString("VerifierParameter", "Precision", "0.01", file));
    ASSERT_TRUE(qvIniFileService::WriteIniString("VerifierParameter", "MeshColor",
                                                 "\"110,168,255,255\"", file));
    // Section and key are matched without regard to case. The value is replaced where it stands
    // and the spelling from the first write is kept, so Precision remains the first line and no
    // second section appears.
    ASSERT_TRUE(qvIniFileService::WriteIniString("verifierparameter", "PRECISION", "0.02", file));
    EXPECT_EQ("[VerifierParameter]\nPrecision=0.02\nMeshColor=\"110,168,255,255\"\n",
              qvtest::ReadFileBytes(file));

    EXPECT_EQ("0.02",
              qvIniFileService::GetIniString("VerifierParameter", "Precision", "x", file, 255));
    // The quotes stay in the file but are removed on reading.
    EXPECT_EQ("110,168,255,255",
              qvIniFileService::GetIniString("VerifierParameter", "MeshColor", "", file, 255));
    // The size counts a terminator, as for a C buffer, so 7 leaves room for the six characters
    // "110,16".
    EXPECT_EQ("110,16",
              qvIniFileService::GetIniString("VerifierParameter", "MeshColor", "", file, 7));
    EXPECT_EQ("default",
              qvIniFileService::GetIniString("VerifierParameter", "Missing", "default", file, 255));
    // A size of 0 has no room for text, so even the default comes back empty.
    EXPECT_EQ("",
              qvIniFileService::GetIniString("VerifierParameter", "Missing", "default", file, 0));
}

TEST_F(IniFile, BareNamesAreTakenFromTheCurrentFolder)
{
    // Mixed case on purpose: the file is created under its real name.
    for (const std::string name : {"Bare.Ini", "NoExtension"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(qvIniFileService::WriteIniString("S", "k", "v", name));
        EXPECT_EQ("[S]\nk=v\n", qvtest::ReadFileBytes(m_folder.File(name)));
        // The section and key are given in the other case here, while the file name is spelled
        // exactly as it was written.
        EXPECT_EQ("v", qvIniFileService::GetIniString("s", "K", "", name, 10));
    }
}

TEST_F(IniFile, WriteFailureIsReported)
{
    EXPECT_FALSE(qvIniFileService::WriteIniString("S", "k", "v", m_folder.File("none/x.ini")));
    // Reading from a file that cannot exist is not an error and gives the default.
    EXPECT_EQ("d", qvIniFileService::GetIniString("S", "k", "d", m_folder.File("none/x.ini"), 9));
}

TEST_F(IniFile, IntegersAndBooleansFollowThePrivateProfileRules)
{
    const std::string file = m_folder.File("numbers.ini");
    // The values cover signs, blanks around the equals sign, hexadecimal, trailing text, quotes
    // and a number too wide for an int.
    qvtest::WriteFileBytes(file, "[startup]\n"
                                 "plain=42\n"
                                 "negative = -7\n"
                                 "plus=+3\n"
                                 "hex=0x1F\n"
                                 "trailing=12abc\n"
                                 "word=yes\n"
                                 "empty=\n"
                                 "quoted=\"5\"\n"
                                 "wide=4294967297\n"
                                 "zero=0\n");
    // GetIniInt takes the leading number and ignores what follows, so "12abc" is 12 and "yes" is
    // 0. The wide value 4294967297 is 2 to the power 32 plus 1, of which the low 32 bits leave 1.
    // The flag is true when the number is not zero.
    const struct
    {
        const char* key;
        int value;
        bool flag;
    } cases[] = {
        {"plain", 42, true},    {"negative", -7, true}, {"plus", 3, true},   {"hex", 31, true},
        {"trailing", 12, true}, {"word", 0, false},     {"quoted", 5, true}, {"wide", 1, true},
        {"zero", 0, false},     {"PLAIN", 42, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // No row expects 99, so a lookup that wrongly fell back to the default would show.
        EXPECT_EQ(c.value, qvIniFileService::GetIniInt("Startup", c.key, 99, file));
        // The flag is read with both defaults, which proves that it comes from the file: "yes" is
        // false even when the default is true.
        EXPECT_EQ(c.flag, qvIniFileService::GetIniBool("startup", c.key, true, file));
        EXPECT_EQ(c.flag, qvIniFileService::GetIniBool("startup", c.key, false, file));
    }
    // An empty value, a missing key, section or file give the default.
    for (const auto& place : {std::make_pair("startup", "empty"), std::make_pair("startup", "none"),
                              std::make_pair("other", "plain")})
    {
        SCOPED_TRACE(place.second);
        // Both boolean defaults are tried below as well, since a fixed answer would satisfy one of
        // them by chance.
        EXPECT_EQ(-3, qvIniFileService::GetIniInt(place.first, place.second, -3, file));
        EXPECT_TRUE(qvIniFileService::GetIniBool(place.first, place.second, true, file));
        EXPECT_FALSE(qvIniFileService::GetIniBool(place.first, place.second, false, file));
    }
    EXPECT_EQ(8, qvIniFileService::GetIniInt("startup", "plain", 8, m_folder.File("none.ini")));

    // A bare name is taken from the current folder, as for strings.
    EXPECT_EQ(42, qvIniFileService::GetIniInt("startup", "plain", 0, "numbers.ini"));
}

// A number setting reads by the one number rule or is refused with the
// file, the line and the value; only a missing key takes the default.
TEST_F(IniFile, NumberSettingsReadWhollyOrAreRefusedWithFileLineAndWord)
{
    const std::string file = m_folder.File("sub/Numbers.ini");
    fs::create_directory(m_folder.File("sub"));
    // Windows line ends are used here, so a carriage return left on a value would make it fail as
    // a number.
    qvtest::WriteFileBytes(file, "; numbers\r\n"
                                 "[other]\r\n"
                                 "v=decoy\r\n"
                                 "[startup]\r\n"
                                 "plain=42\r\n"
                                 "negative = -7 \r\n"
                                 "plus=+3\r\n"
                                 "quoted=\"5\"\r\n"
                                 "real=2.5e-1\r\n"
                                 "dot=.5\r\n");
    // The type of the default decides the type that is read, so the suffixes matter: 0 reads an
    // int, 0L a long, 0u an unsigned and 0.0f a float.
    EXPECT_EQ(42, qvIniFileService::GetIniNumber("Startup", "PLAIN", 0, file));
    EXPECT_EQ(-7L, qvIniFileService::GetIniNumber("startup", "negative", 0L, file));
    EXPECT_EQ(3u, qvIniFileService::GetIniNumber("startup", "plus", 0u, file));
    EXPECT_EQ(5, qvIniFileService::GetIniNumber("startup", "quoted", 0, file));
    // 0.25 and 0.5 have exact binary forms, so comparing for equality is sound here.
    EXPECT_EQ(0.25, qvIniFileService::GetIniNumber("startup", "real", 0.0, file));
    EXPECT_EQ(0.5f, qvIniFileService::GetIniNumber("startup", "dot", 0.0f, file));
    EXPECT_EQ(42.0, qvIniFileService::GetIniNumber("startup", "plain", 0.0, file));
    // Missing key, section or file: the default, and nothing thrown.
    EXPECT_EQ(-3, qvIniFileService::GetIniNumber("startup", "none", -3, file));
    EXPECT_EQ(1.5, qvIniFileService::GetIniNumber("nosection", "plain", 1.5, file));
    EXPECT_EQ(9u, qvIniFileService::GetIniNumber("startup", "plain", 9u, m_folder.File("no.ini")));

    // Unlike GetIniInt, the whole value must be a number of the requested type. Trailing text,
    // hexadecimal and an empty value are refused, and the default is not used. The limits are
    // tested one step outside: 2147483648 for int and 4294967296 for unsigned, while -1 is refused
    // and not wrapped. 1e39 is too large for a float, 1e999 for a double. Infinities and NaN get
    // their own wording, even when an int is asked for.
    const struct
    {
        const char* value;
        char type; // i int, u unsigned, l long, f float, d double
        const char* refusal;
    } cases[] = {
        {"245.0.00", 'd', "is not a number: 245.0.00"},
        {"abc", 'd', "is not a number: abc"},
        {"12.5mm", 'f', "is not a number: 12.5mm"},
        {"nan", 'd', "is not a finite number: nan"},
        {"-INF", 'f', "is not a finite number: -INF"},
        {"infinity", 'd', "is not a finite number: infinity"},
        {"1e999", 'd', "is not a number: 1e999"},
        {"1e39", 'f', "is not a number: 1e39"},
        {"", 'd', "is not a number: "},
        {"", 'i', "is not a number: "},
        {"0x1F", 'i', "is not a number: 0x1F"},
        {"12abc", 'i', "is not a number: 12abc"},
        {"1.0", 'i', "is not a number: 1.0"},
        {"1e3", 'l', "is not a number: 1e3"},
        {"2147483648", 'i', "is not a number: 2147483648"},
        {"-2147483649", 'i', "is not a number: -2147483649"},
        {"99999999999999999999", 'l', "is not a number: 99999999999999999999"},
        {"-1", 'u', "is not a number: -1"},
        {"4294967296", 'u', "is not a number: 4294967296"},
        {"1 2", 'u', "is not a number: 1 2"},
        {"nan", 'i', "is not a finite number: nan"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.type) + " " + c.value);
        qvtest::WriteFileBytes(file,
                               std::string("[startup]\nok=1\n\nkey = ") + c.value + "\nlater=2\n");
        // Turns the type letter into a call with a default of that type. The result is dropped
        // because the call is expected to throw.
        const auto read = [&]
        {
            switch (c.type)
            {
            case 'i':
                qvIniFileService::GetIniNumber("startup", "key", 0, file);
                break;
            case 'u':
                qvIniFileService::GetIniNumber("startup", "key", 0u, file);
                break;
            case 'l':
                qvIniFileService::GetIniNumber("startup", "key", 0L, file);
                break;
            case 'f':
                qvIniFileService::GetIniNumber("startup", "key", 0.0f, file);
                break;
            default:
                qvIniFileService::GetIniNumber("startup", "key", 0.0, file);
            }
        };
        qvtest::ExpectError<qvmiscException>(read, 2579,
                                             std::string("Numbers.ini, line 4: key ") + c.refusal);
    }
}

// ---- timer

TEST(PerformanceTimer, ReadingsAreMonotonicAndInSeconds)
{
    misc::qvPerformanceTimer timer;
    timer.Start();
    const double first = timer.GetElapsedSeconds();
    const double second = timer.GetElapsedSeconds();
    // Equal readings are allowed, since two calls close together may fall on the same clock tick.
    EXPECT_LE(0.0, first);
    EXPECT_LE(first, second);

    // A sleep of 20 ms reads as at least 0.02 seconds (not ticks).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double slept = timer.GetElapsedSeconds();
    EXPECT_LE(0.02, slept);
    // The upper limit catches a wrong unit: 20 ms counted in microseconds would read as 20000. It
    // is generous so that a busy machine does not fail the test.
    EXPECT_GT(100.0, slept);

    // A new start begins again from zero.
    timer.Start();
    // The earlier reading holds at least the 20 ms sleep, so a fresh start has to read less; a
    // timer that kept running would read more.
    EXPECT_GT(slept, timer.GetElapsedSeconds());
}

TEST(PerformanceTimer, ReadsFromConstructionBeforeAnyStart)
{
    misc::qvPerformanceTimer timer;
    // Start is left out on purpose: the construction must already set a starting point, otherwise
    // the reading could be any number.
    const double elapsed = timer.GetElapsedSeconds();
    EXPECT_LE(0.0, elapsed);
    EXPECT_GT(100.0, elapsed);
}

} // namespace

} // namespace test_file_names
