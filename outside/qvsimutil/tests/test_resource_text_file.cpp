/*
 * Tests the reading of message texts written as [section] and id=text lines, and their lookup by
 * id and section. Parsing is tested first on strings in memory, for exact error messages and for
 * results, then through SetFile on files in a temporary folder. After that the GUI's own English
 * and German files are checked for content, completeness and equal sets of ids. The last part
 * checks how the locale picks between a file and its "_de" neighbour. Tests that need a certain
 * language pin the locale, because SetFile's choice depends on it.
 */
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvResourceDll.h"
#include "foundation/post/qvResourceTextFile.h"

#include "testing/qvExpectError.h"
#include "testing/qvInterfaceLanguage.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test_resource_text_file
{

namespace
{

using misc::qvResourceDll;
using misc::qvResourceTextFile;

// Goes with error code 3607, when no texts are held at all; the message below goes with 3600, when
// texts are held but the id or section is not among them.
const char* const kNotLoaded = "Resource dll is not initialized!";
const char* const kNoMessage = "The requested message doesn't exist!";

// The message of the runtime_error that parsing the text throws; empty when
// it parses.
std::string ParseError(const std::string& text)
{
    try
    {
        // Built only for the exception it may throw. The last argument is the name that the error
        // messages begin with.
        qvResourceTextFile file(text.data(), text.size(), "t.txt");
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return std::string();
}

struct FormatErrorCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::string text;
    std::string message;
};

class FormatErrors : public ::testing::TestWithParam<FormatErrorCase>
{
};

TEST_P(FormatErrors, NameTheLineAndTheFault)
{
    EXPECT_EQ(GetParam().message, ParseError(GetParam().text));
}

const FormatErrorCase kFormatErrors[] = {
    {"EntryBeforeAnySection", "1=x\n", "t.txt, line 1: text outside a section"},
    {"EntryAfterCommentsBeforeAnySection", "; texts\n\n2=x\n",
     "t.txt, line 3: text outside a section"},
    {"IdWithLetters", "[S]\nab=x\n", "t.txt, line 2: bad id \"ab\""},
    {"IdWithABlank", "[S]\n 1=x\n", "t.txt, line 2: bad id \" 1\""},
    {"IdWithABlankBeforeTheEquals", "[S]\n1 =x\n", "t.txt, line 2: bad id \"1 \""},
    {"NegativeId", "[S]\n-1=x\n", "t.txt, line 2: bad id \"-1\""},
    {"IdBeyond32Bits", "[S]\n4294967296=x\n", "t.txt, line 2: bad id \"4294967296\""},
    {"EmptyId", "[S]\n=x\n", "t.txt, line 2: bad id \"\""},
    {"LineWithoutEquals", "[S]\nhello\n", "t.txt, line 2: expected id=text"},
    {"DuplicateInAReopenedSection", "[S]\n1=a\n[T]\n1=b\n[S]\n1=c\n",
     "t.txt, line 6: duplicate id 1 in section [S], first on line 2"},
    {"DuplicateRightAfter", "[S]\r\n7=a\r\n7=a\r\n",
     "t.txt, line 3: duplicate id 7 in section [S], first on line 2"},
    {"BadContinuationByte", "[S]\n1=\xC3\x28\n", "t.txt, line 2: invalid UTF-8"},
    {"OverlongForm", "[S]\n1=\xC0\xAF\n", "t.txt, line 2: invalid UTF-8"},
    {"Surrogate", "[S]\n1=\xED\xA0\x80\n", "t.txt, line 2: invalid UTF-8"},
    {"BeyondU10FFFF", "[S]\n1=\xF4\x90\x80\x80\n", "t.txt, line 2: invalid UTF-8"},
    {"SequenceCutShortAtTheEnd", "[S]\n1=\xE2\x82", "t.txt, line 2: invalid UTF-8"},
    {"Latin1InAComment", "; caf\xE9\n[S]\n", "t.txt, line 1: invalid UTF-8"},
    {"UnclosedSection", "[S\n", "t.txt, line 1: bad section line \"[S\""},
    {"EmptySection", "[]\n", "t.txt, line 1: bad section line \"[]\""},
    {"TextAfterTheSection", "[S] x\n", "t.txt, line 1: bad section line \"[S] x\""},
    {"UnknownEscape", "[S]\n1=a\\qb\n", "t.txt, line 2: unknown escape \"\\q\""},
    {"BackslashAtTheEnd", "[S]\n1=a\\\n", "t.txt, line 2: '\\' at the end of the line"},
    {"TextTooLong", "[S]\n1=" + std::string(65536, 'a') + "\n",
     "t.txt, line 2: text longer than 65535 UTF-16 units"},
};

INSTANTIATE_TEST_SUITE_P(Texts, FormatErrors, ::testing::ValuesIn(kFormatErrors),
                         [](const ::testing::TestParamInfo<FormatErrorCase>& info)
                         { return std::string(info.param.name); });

// A message source over texts parsed from memory.
class ParsedTexts : public ::testing::Test
{
protected:
    void Load(const std::string& text)
    {
        // Parsing comes first, because the source is then given the parsed file and its map.
        m_file = std::make_unique<qvResourceTextFile>(text.data(), text.size(), "t.txt");
        m_texts.Load(m_file.get(), "t.txt", m_file->GetMessageMap());
    }

    // Declared before m_texts and therefore destroyed after it, so the file outlives the source
    // that was given a pointer to it.
    std::unique_ptr<qvResourceTextFile> m_file;
    qvResourceDll m_texts;
};

TEST_F(ParsedTexts, TextsKeepTheirBlanksAndResolveEscapes)
{
    // The text starts right after the first "=", so blanks and a second "=" belong to it: "4=x=y"
    // holds "x=y". A line of blanks is skipped, a ";" after "5=" starts no comment, and blanks
    // after a section's "]" are accepted.
    Load("\xEF\xBB\xBF; a byte-order mark first\n"
         "[S]\n"
         "1=  two  \n"
         "2=a\\nb\\tc\\\\d\n"
         "3=\n"
         "4=x=y\r\n"
         "   \t\n"
         "5=\t;not a comment\n"
         "[Other Section]  \n"
         "1=other\n");
    const struct
    {
        uint32_t id;
        const char* section;
        std::string text;
    } cases[] = {
        {1, "S", "  two  "}, {2, "S", "a\nb\tc\\d"},       {3, "S", ""},
        {4, "S", "x=y"},     {5, "S", "\t;not a comment"}, {1, "Other Section", "other"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.text, m_texts.GetMsg(c.id, c.section));
    }
    // Five texts in S and one in the other section; the empty text of id 3 counts as well.
    EXPECT_EQ(6u, m_file->GetStringCount());
    // Sections match exactly.
    qvtest::ExpectError<qvmiscException>([&] { m_texts.GetMsg(1, "s"); }, 3600, kNoMessage);
    // Id 6 is one past the last id of S.
    qvtest::ExpectError<qvmiscException>([&] { m_texts.GetMsg(6, "S"); }, 3600, kNoMessage);
}

TEST_F(ParsedTexts, TextsAreNarrowedToTheAnsiCodePage)
{
    // U+00E4, U+20AC (0x80 in Windows-1252), U+4E2D (none) and U+1F600 (a
    // surrogate pair, each unit without a byte).
    Load("[S]\n1=\xC3\xA4 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80\n");
    // Eight UTF-16 units become eight bytes: the euro sign is the single byte 0x80, and the last
    // character takes two question marks.
    EXPECT_EQ("\xE4 \x80 ? ??", m_texts.GetMsg(1, "S"));
}

TEST_F(ParsedTexts, ManyTextsSpanSeveralStringBlocks)
{
    // 40 texts over two sections fill blocks 1 and 2 and half of block 3.
    std::string text = "[A]\n";
    for (int i = 0; i < 20; ++i)
        text += std::to_string(100 + i) + "=a" + std::to_string(i) + "\n";
    text += "[B]\n";
    // Ids start at 0 here, so 0 has to work as an ordinary id.
    for (int i = 0; i < 20; ++i)
        text += std::to_string(i) + "=b" + std::to_string(i) + "\n";
    Load(text);
    ASSERT_EQ(40u, m_file->GetStringCount());
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ("a" + std::to_string(i), m_texts.GetMsg(100 + i, "A"));
        EXPECT_EQ("b" + std::to_string(i), m_texts.GetMsg(i, "B"));
    }
    // Strings are numbered in the order of the text.
    EXPECT_EQ(0u, m_file->GetMessageMap().at({100, "A"}));
    // Numbers start at 0 and run on across sections: A takes 0 to 19 and B takes 20 to 39, so B's
    // last id, 19, is string 39.
    EXPECT_EQ(39u, m_file->GetMessageMap().at({19, "B"}));
}

// ---- SetFile

class TextFiles : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder.File(name);
        qvtest::WriteFileBytes(path, text);
        return path;
    }

    // Returns the message of the exception SetFile throws, or an empty string when it succeeds.
    std::string SetFileError(const std::string& path)
    {
        try
        {
            m_texts.SetFile(path);
        }
        catch (const std::exception& e)
        {
            // Checks the exception's real type through the base reference. EXPECT does not stop
            // the test, so the message is still returned for the caller to compare.
            EXPECT_NE(nullptr, dynamic_cast<const std::runtime_error*>(&e));
            return e.what();
        }
        return std::string();
    }

    // Declared first and so destroyed last, after the texts read from its files.
    qvtest::TempFolder m_folder;
    qvResourceDll m_texts;
};

TEST_F(TextFiles, SetFileReplacesTheTextsHeldBefore)
{
    EXPECT_EQ(nullptr, m_texts.GetResourceDllHandler());
    // The name ends in .dll, but the content is plain text.
    m_texts.SetFile(Write("first.dll", "[S]\n1=first\n2=only first\n"));
    EXPECT_TRUE(m_texts.IsLoaded());
    EXPECT_NE(nullptr, m_texts.GetResourceDllHandler());
    EXPECT_EQ("first", m_texts.GetMsg(1, "S"));

    m_texts.SetFile(Write("second.dll", "[S]\n1=second\n"));
    EXPECT_NE(nullptr, m_texts.GetResourceDllHandler());
    EXPECT_EQ("second", m_texts.GetMsg(1, "S"));
    // Id 2 existed only in the first file. Finding it here would mean that the files were merged
    // instead of replaced.
    qvtest::ExpectError<qvmiscException>([&] { m_texts.GetMsg(2, "S"); }, 3600, kNoMessage);

    m_texts.Unload();
    EXPECT_FALSE(m_texts.IsLoaded());
    EXPECT_EQ(nullptr, m_texts.GetResourceDllHandler());
}

TEST_F(TextFiles, AMissingOrBadFileThrowsAndLeavesNothingLoaded)
{
    const std::string good = Write("good.dll", "[S]\n1=x\n");
    // Only the path is formed; the file is not written.
    const std::string missing = m_folder.File("missing.dll");
    const std::string bad = Write("bad.dll", "[S]\n1=x\nx=y\n");
    const struct
    {
        // The second case passes the folder itself as the file. The third message starts with the
        // bare path, since it comes from the parser and not from a failed read.
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "The resource file \"" + missing + "\" cannot be read"},
        {m_folder.Path(), "The resource file \"" + m_folder.Path() + "\" cannot be read"},
        {bad, bad + ", line 3: bad id \"x\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Reloaded for each case, so there are texts that the failing call has to drop. With
        // nothing loaded before, the checks below would prove little.
        m_texts.SetFile(good);
        EXPECT_EQ(c.message, SetFileError(c.path));
        EXPECT_FALSE(m_texts.IsLoaded());
        EXPECT_EQ(nullptr, m_texts.GetResourceDllHandler());
        // Code 3607 and not 3600: even id 1, which the good file has, counts as not loaded.
        qvtest::ExpectError<qvmiscException>([&] { m_texts.GetMsg(1, "S"); }, 3607, kNotLoaded);
    }
}

// ---- the GUI's texts

// The German texts, whose words the quoted texts are.
class GuiTexts : public ::testing::Test
{
protected:
    // Names the German file directly, so the result does not hang on the locale of the machine.
    void SetUp() override { m_texts.SetFile(QV_GUI_GERMAN_TEXTS_FILE); }

    qvResourceDll m_texts;
};

TEST_F(GuiTexts, QuotedTextsAreHeldByteForByte)
{
    // Narrowed to Windows-1252: \xE4 a-umlaut, \xFC u-umlaut, \xF6 o-umlaut.
    const struct
    {
        uint32_t id;
        const char* section;
        // Some literals are split after \xFC because a hex escape takes in all hex digits that
        // follow: in "\xFCb" the "b" would become part of the number. No split is needed in
        // "\xE4ss", as "s" is no hex digit.
        const char* text;
    } cases[] = {
        {16, "ErrorMessages", "Unbekannte Ausnahme! "},
        {5, "qvVeskan", "Wertunterschreitung"},
        {6, "qvVeskan", "Unzul\xE4ssiger Wert"},
        {9, "qvVeskan", "Kollision zwischen "},
        {10, "qvVeskan", " und "},
        {12, "qvVeskan", "Kollision erkannt"},
        {15, "qvVeskan",
         "Wert\xFC"
         "berschreitung"},
        {23, "qvVeskan", " Alle Dateien "},
        {73, "qvVeskan", "Kollisionen mit dem Material"},
        {74, "qvVeskan", "Simulation fortsetzen?"},
        {75, "qvVeskan",
         "Kollision zwischen Werkzeugschneide und Werkst\xFC"
         "ck im Eilgang."},
        {77, "qvVeskan",
         "Kollision zwischen Werkzeugschaft und Werkst\xFC"
         "ck."},
        {79, "qvVeskan",
         "Kollision zwischen Werkzeughalter und Werkst\xFC"
         "ck."},
        {112, "qvVeskan", "Kollision zwischen Rohteil und Schaft"},
        {176, "qvVeskan", " Simulationsdateien"},
        {3, "MessageBox", "Ja"},
        {4, "MessageBox", "Nein"},
        {10, "MessageBox", "Zeigt alle"},
        {16, "VeskReport", "Num."},
        {18, "VeskReport", "Keine Kollisionen vorhanden"},
        {10, "mdtree", "d = "},
        {200, "hotkeysdlg", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.id));
        // Blanks at either end are part of the text, as in " und ", and the last case expects an
        // entry that exists but is empty.
        EXPECT_EQ(c.text, m_texts.GetMsg(c.id, c.section));
    }
}

TEST_F(GuiTexts, EveryTextTheGuiLooksUpIsThere)
{
    // Both ends are included: range(62, 66) gives 62, 63, 64, 65 and 66.
    const auto range = [](uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    // Puts the lists one after another, so single ids and ranges can be mixed in one table row.
    const auto join = [](std::vector<std::vector<uint32_t>> parts)
    {
        std::vector<uint32_t> ids;
        for (const auto& part : parts)
            ids.insert(ids.end(), part.begin(), part.end());
        return ids;
    };
    const struct
    {
        const char* section;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"ErrorMessages",
         join({{5, 16, 37, 38}, range(62, 66), range(71, 82), range(93, 98), {131, 132}})},
        // The machine model's errors read these when the GUI's texts are held.
        {"ErrorMessages", {10, 11, 12, 13, 48, 70}},
        {"qvVeskan", {5, 6, 9, 10, 12, 15, 23, 73, 74, 75, 77, 79, 112, 125, 176}},
        {"MessageBox", {3, 4, 9, 10, 11, 12}},
        {"VeskReport", {16, 18}},
        {"mdtree", {10}},
        {"ToolTypes", join({range(1, 21), {30, 40, 41}})},
        {"VeskUI-PARAMPAGES", {26}},
        {"hotkeysdlg", join({{1, 2},
                             range(4, 8),
                             range(11, 17),
                             {20, 21, 50, 51},
                             range(100, 152),
                             range(155, 163),
                             range(200, 207),
                             range(250, 254)})},
    };
    // Under a German locale SetFile could swap the English file for its German neighbour, and the
    // German texts would be checked twice.
    const qvtest::ScopedLocale english = qvtest::ScopedLocale::English();
    for (const char* file : {QV_GUI_GERMAN_TEXTS_FILE, QV_GUI_TEXTS_FILE})
    {
        SCOPED_TRACE(file);
        m_texts.SetFile(file);
        for (const auto& c : cases)
        {
            for (const uint32_t id : c.ids)
            {
                SCOPED_TRACE(std::string(c.section) + " " + std::to_string(id));
                // GetMsg throws for a missing id. The text itself is not looked at, so an empty
                // entry passes.
                EXPECT_NO_THROW(m_texts.GetMsg(id, c.section));
            }
        }
    }
}

TEST(GuiTextsFile, IsCopiedBesideTheGuiLibrary)
{
    // Compares whole files byte by byte, so a stale copy fails even when it still parses.
    EXPECT_EQ(qvtest::ReadFileBytes(QV_GUI_TEXTS_FILE), qvtest::ReadFileBytes(QV_GUI_TEXTS_COPY));
    EXPECT_EQ(qvtest::ReadFileBytes(QV_GUI_GERMAN_TEXTS_FILE),
              qvtest::ReadFileBytes(QV_GUI_GERMAN_TEXTS_COPY));
}

// Every (id, section) of a texts file.
std::set<std::pair<uint32_t, std::string>> Entries(const std::string& path)
{
    std::set<std::pair<uint32_t, std::string>> entries;
    const std::unique_ptr<qvResourceTextFile> file = qvResourceTextFile::Read(path);
    // The map's key is the pair of id and section; the string number it leads to is dropped, since
    // the two languages may order their texts differently.
    for (const auto& entry : file->GetMessageMap())
        entries.insert(entry.first);
    return entries;
}

TEST(GuiTextsFile, TheEnglishAndTheGermanTextsHoldTheSameSectionsAndIds)
{
    const auto english = Entries(QV_GUI_TEXTS_FILE);
    const auto german = Entries(QV_GUI_GERMAN_TEXTS_FILE);
    // With an empty German set the loop below would run zero times and compare nothing.
    ASSERT_FALSE(german.empty());
    for (const auto& entry : german)
        EXPECT_EQ(1u, english.count(entry))
            << "English lacks [" << entry.second << "] " << entry.first;
    // The other direction is needed too: the first loop finds what English lacks, this one what
    // German lacks.
    for (const auto& entry : english)
        EXPECT_EQ(1u, german.count(entry))
            << "German lacks [" << entry.second << "] " << entry.first;
}

TEST(GuiTextsFile, TheDefaultTextsAreEnglishAndTheGermanOnesGerman)
{
    // Keeps SetFile on the English file for the first object. The second names the German file
    // itself, which holds under any locale.
    const qvtest::ScopedLocale english = qvtest::ScopedLocale::English();
    qvResourceDll texts;
    texts.SetFile(QV_GUI_TEXTS_FILE);
    qvResourceDll german;
    german.SetFile(QV_GUI_GERMAN_TEXTS_FILE);
    size_t germanTexts = 0;
    for (const auto& entry : Entries(QV_GUI_TEXTS_FILE))
    {
        const std::string text = texts.GetMsg(entry.first, entry.second);
        SCOPED_TRACE("[" + entry.second + "] " + std::to_string(entry.first) + " \"" + text + "\"");
        // Compared with an empty list instead of testing for emptiness, so a failure prints the
        // words that were found.
        EXPECT_EQ(std::vector<std::string>(), qvtest::FindGermanWords(text));
        // The list of words does tell the German texts.
        if (!qvtest::FindGermanWords(german.GetMsg(entry.first, entry.second)).empty())
            ++germanTexts;
    }
    // Guards the check above: a word list that recognised nothing would find no German in any
    // text, and the English file would pass for the wrong reason.
    EXPECT_GT(germanTexts, 400u);
    // A few that a user reads first.
    const struct
    {
        uint32_t id;
        const char* section;
        const char* english;
        const char* german;
    } cases[] = {
        {2, "VeskMenuBar", "&File", "&Datei"},
        {3, "VeskMenuBar", "&View", "&Ansicht"},
        {10, "VeskMenuBar", "&Machine", "&Maschine"},
        {11, "VeskMenuBar", "&Control", "&Steuerung"},
        {5, "VeskMenuBar", "&Settings", "&Einstellungen"},
        {12, "VeskMenuBar", "&Help", "&Hilfe"},
        {26, "VeskProperties", "Block number", "Satznummer"},
        {42, "VeskProperties", " of ", " von "},
        {138, "VeskCommand", "Time-based", "Zeitbasiert"},
        {303, "qvVeskan", "Machine file", "Maschinendatei"},
        {308, "qvVeskan", "Total time", "Gesamtzeit"},
        {180, "qvVeskan", "Set caption", "Titel festlegen"},
        {24, "VeskReport", "XML report (*.xml)", "XML-Bericht (*.xml)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.id));
        // The table pointers are compared with strings by content, including blanks, as in " of "
        // and " von ".
        EXPECT_EQ(c.english, texts.GetMsg(c.id, c.section));
        EXPECT_EQ(c.german, german.GetMsg(c.id, c.section));
    }
}

// ---- the language of the texts

struct LanguageCase
{
    const char* name;
    // The three locale settings in falling rank: this one beats messages, and messages beats lang.
    // Null and an empty string are separate cases, and both are passed over in favour of the next
    // setting.
    const char* all;
    const char* messages;
    const char* lang;
    // The name handed to SetFile, which need not be the file that gets read.
    const char* file;
    // Whether t_de.dll is written next to t.dll, which is always there.
    bool germanBeside;
    // The expected text, from which the test also derives the expected file name.
    const char* text;
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(LanguageChoice, TheLocaleChoosesUnlessTheFileIsNamed)
{
    const LanguageCase& c = GetParam();
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("t.dll"), "[S]\n1=English\n");
    if (c.germanBeside)
        qvtest::WriteFileBytes(folder.File("t_de.dll"), "[S]\n1=Deutsch\n");
    // Has to live to the end of the test, so that SetFile and the later ChooseLanguageFile call
    // choose under the same settings.
    const qvtest::ScopedLocale locale(c.all, c.messages, c.lang);
    qvResourceDll texts;
    texts.SetFile(folder.File(c.file));
    EXPECT_EQ(c.text, texts.GetMsg(1, "S"));
    // "English" stands only in t.dll and "Deutsch" only in t_de.dll, so the text tells which file
    // must have been opened.
    EXPECT_EQ(folder.File(std::string(c.text) == "English" ? "t.dll" : "t_de.dll"),
              texts.GetFileName());
    // The static function must name the same file that SetFile settled on.
    EXPECT_EQ(qvResourceDll::ChooseLanguageFile(folder.File(c.file)), texts.GetFileName());
}

// The language is the part before "_", "." or "@", so "de", "de_AT" and "de@euro" are German while
// "dev_XX" is not. "C" is a real choice and stops the search: messages "C" over a German lang
// gives English. An empty string does not stop it: all "" with lang "de_DE.UTF-8" gives German.
// Without a German file beside it, t.dll is used even in a German locale.
const LanguageCase kLanguageCases[] = {
    {"NoLocaleIsEnglish", nullptr, nullptr, nullptr, "t.dll", true, "English"},
    {"CLocale", nullptr, nullptr, "C.UTF-8", "t.dll", true, "English"},
    {"EnglishLocale", nullptr, nullptr, "en_US.UTF-8", "t.dll", true, "English"},
    {"GermanLang", nullptr, nullptr, "de_DE.UTF-8", "t.dll", true, "Deutsch"},
    {"AustrianLang", nullptr, nullptr, "de_AT", "t.dll", true, "Deutsch"},
    {"BareDe", nullptr, nullptr, "de", "t.dll", true, "Deutsch"},
    {"DeWithModifier", nullptr, nullptr, "de@euro", "t.dll", true, "Deutsch"},
    {"OtherLanguageStartingWithDe", nullptr, nullptr, "dev_XX", "t.dll", true, "English"},
    {"MessagesBeatLang", nullptr, "C", "de_DE.UTF-8", "t.dll", true, "English"},
    {"GermanMessagesBeatLang", nullptr, "de_CH.UTF-8", "C.UTF-8", "t.dll", true, "Deutsch"},
    {"AllBeatsMessages", "C", "de_DE.UTF-8", "de_DE.UTF-8", "t.dll", true, "English"},
    {"GermanAllBeatsTheRest", "de_DE.UTF-8", "C", "en_GB.UTF-8", "t.dll", true, "Deutsch"},
    {"EmptyAllIsPassedOver", "", nullptr, "de_DE.UTF-8", "t.dll", true, "Deutsch"},
    {"EmptyMessagesIsPassedOver", nullptr, "", "de_DE.UTF-8", "t.dll", true, "Deutsch"},
    {"GermanLocaleWithoutGermanTexts", nullptr, nullptr, "de_DE.UTF-8", "t.dll", false, "English"},
    {"TheNamedGermanFileBeatsTheLocale", nullptr, nullptr, "C.UTF-8", "t_de.dll", true, "Deutsch"},
    {"TheNamedGermanFileInAGermanLocale", nullptr, nullptr, "de_DE.UTF-8", "t_de.dll", true,
     "Deutsch"},
};

INSTANTIATE_TEST_SUITE_P(Locales, LanguageChoice, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info)
                         { return std::string(info.param.name); });

// Shares its suite name with the parameterised tests, which run under the prefix "Locales/" and so
// stay apart from it.
TEST(LanguageChoice, TheShippedTextsFollowTheLocale)
{
    const auto text = [](const char* lang)
    {
        // Ends with each call of the lambda, so the second language does not inherit the first
        // one's setting.
        const qvtest::ScopedLocale locale(nullptr, nullptr, lang);
        qvResourceDll texts;
        texts.SetFile(QV_GUI_TEXTS_COPY);
        // The lambda returns a string by value, which outlives the local texts.
        return texts.GetMsg(2, "VeskMenuBar");
    };
    EXPECT_EQ("&File", text("C.UTF-8"));
    EXPECT_EQ("&Datei", text("de_DE.UTF-8"));
}

} // namespace

} // namespace test_resource_text_file
