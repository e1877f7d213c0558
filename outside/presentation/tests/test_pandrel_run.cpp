/*
 * Runs the launcher's logic inside the test process, from reading a presentation file to deleting
 * its folder, and checks each outcome by files, recorded message boxes and the exit status. A
 * fixture writes a presentation into a folder of its own and points TMPDIR and the echo program's
 * output there, so that whatever a run extracts or starts can be seen afterwards. A run is loaded
 * first and then either goes through by itself with RunUnattended or, in the asking modes, is
 * given a folder through Extract. The box recorder and the progress recorder are shared by the
 * runs of a test, so loops clear the boxes between cases.
 */
#include "launcher/qvPandrelRun.h"
#include "launcher/qvSolidArchive.h"
#include "launcher/tests/qvArchiveFixtures.h"
#include "outside/presentation/tests/qvPandrelFixtures.h"

#include "outside/presentation/qvPresentationWriter.h"
#include "platform/qvMessageBox.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_pandrel_run
{
namespace
{

namespace fs = std::filesystem;
using qvtest::Presentation;
using qvtest::Utf16;
using qvtest::Utf8;

// The style of the box when a program or document cannot be started. Errors of the archive have a
// plain box without the icon.
const uint32_t kStartBox = platform::MessageBoxOk | platform::MessageBoxIconError;

// Takes both neighbours of the range 2 to 4, the asking modes 0 and 1, and the two ends of the
// integer range.
TEST(PandrelModes, OnlyTwoThreeAndFourRunUnattended)
{
    const struct
    {
        int32_t mode;
        bool unattended;
    } cases[] = {{INT_MIN, false}, {-1, false}, {0, false}, {1, false},      {2, true},
                 {3, true},        {4, true},   {5, false}, {INT_MAX, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(pack::qvPandrelRun::IsUnattendedMode(c.mode), c.unattended);
    }
}

// Backslashes count only in front of a quote: each pair gives one backslash, and an odd one left
// over makes the quote an ordinary character. Two before a quote therefore give one backslash and
// open a quoted part, so that a\\"b c" becomes a\b c, while three give a backslash and a literal
// quote. Empty quotes still make an argument, and an unclosed quote runs to the end of the text.
TEST(PandrelArguments, SplitByTheWindowsRules)
{
    const struct
    {
        const char* label;
        std::u16string text;
        std::vector<std::u16string> arguments;
    } cases[] = {
        {"empty", u"", {}},
        {"blanks only", u"  \t ", {}},
        {"blanks and tabs part", u" a  b\tc ", {u"a", u"b", u"c"}},
        {"quoted blanks", u"\"two words\" x", {u"two words", u"x"}},
        {"quotes inside a word", u"a\"b c\"d", {u"ab cd"}},
        {"lone backslashes are literal", u"C:\\dir\\ a\\\\b", {u"C:\\dir\\", u"a\\\\b"}},
        {"one backslash escapes a quote", u"a\\\"b", {u"a\"b"}},
        {"two backslashes before a quote", u"a\\\\\"b c\"", {u"a\\b c"}},
        {"three backslashes before a quote", u"a\\\\\\\"b", {u"a\\\"b"}},
        {"empty quotes", u"\"\" x", {u"", u"x"}},
        {"doubled quote inside quotes", u"\"a\"\"b\"", {u"a\"b"}},
        {"unclosed quote", u"\"open end", {u"open end"}},
        {"machine file",
         u"-ncFile= -machDef=M\u00E4schine 1.xml",
         {u"-ncFile=", u"-machDef=M\u00E4schine", u"1.xml"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pack::qvPandrelRun::SplitArguments(c.text), c.arguments);
    }
}

// A presentation file in a folder of its own, with the temporary folder and
// the echo program's output file pointed into it.
class PandrelRunTest : public ::testing::Test
{
protected:
    // The run works in this process and so reads the test's own environment. The variables are
    // members in order to hold for the whole test, and they come after the paths they are made
    // from.
    PandrelRunTest()
        : m_temp(m_root.File("tmp")), m_output(m_root.File("echo.txt")), m_tmpdir("TMPDIR", m_temp),
          m_echo("QV_ECHO_OUTPUT", m_output)
    {
        fs::create_directory(m_temp);
        // The bytes in front of the archive, in the place of the launcher program in a
        // presentation file.
        qvtest::WriteFileBytes(m_root.File("image"), qvtest::kLauncherImage);
    }

    // The echo program as "echo", with the arguments.
    static Presentation Echo(const std::u16string& arguments)
    {
        // The mode is left at the fixture's default, with which the mode 3 tests run; tests of
        // other modes set it.
        Presentation show;
        show.arguments = arguments;
        show.entries = {{u"echo", qvtest::EchoProgramBytes()}, {u"data.txt", "data\n"}};
        return show;
    }

    // Each call writes the same file again, so a change made to its bytes is lost with the next
    // Write or Load.
    std::string Write(const Presentation& show)
    {
        const std::string path = m_root.File("show");
        qvtest::WritePresentation(m_root.File("image"), path, show);
        return path;
    }

    // Gives back a run that has read its parameters but has neither chosen a folder nor extracted.
    // The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<pack::qvPandrelRun> Load(const Presentation& show)
    {
        auto run = std::make_unique<pack::qvPandrelRun>(Utf16(Write(show)), &m_progress);
        EXPECT_TRUE(run->Load());
        return run;
    }

    qvtest::TempFolder m_root;
    std::string m_temp;
    std::string m_output;
    qvtest::ScopedEnvironment m_tmpdir;
    qvtest::ScopedEnvironment m_echo;
    // Passed to the runs by address. The runs are locals of the tests and so end before this
    // member does.
    qvtest::RecordingProgress m_progress;
    // Records message boxes, so that a failure neither waits for a user nor needs a display.
    qvtest::CapturedBoxes m_boxes;
};

TEST_F(PandrelRunTest, ModeTwoExtractsIntoANewFolderStartsNothingAndDeletesItWithTheFlag)
{
    // Goes step by step through what RunUnattended does in one call: choose the folder, extract,
    // start, finish. The first round expects the folder to be deleted, the second to find it still
    // there.
    for (const uint8_t flag : {1, 0})
    {
        SCOPED_TRACE(static_cast<int>(flag));
        Presentation show = Echo(u"");
        show.mode = 2;
        show.deleteFlag = flag;
        auto run = Load(show);
        ASSERT_TRUE(run->ChooseFolder());
        // Read before Finish, to know afterwards which folder to look for.
        const std::string folder = Utf8(run->GetFolder());
        // The temporary folder, then the seconds since 1970 and maybe a counter.
        ASSERT_EQ(folder.compare(0, m_temp.size() + 1, m_temp + "/"), 0) << folder;
        // Finding no character outside the digits means that the whole name is a number.
        EXPECT_EQ(folder.substr(m_temp.size() + 1).find_first_not_of("0123456789"),
                  std::string::npos);
        EXPECT_TRUE(run->IsFolderCreated());
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

        ASSERT_TRUE(run->ExtractIntoFolder());
        // By name and not in archive order, in which echo comes first.
        EXPECT_EQ(qvtest::FolderNames(folder),
                  (std::vector<std::string>{"data.txt", "echo", "parameters.bin"}));
        ASSERT_FALSE(m_progress.positions.empty());
        // Positions run from 0, with the name of the first entry, to 10000, with an empty name
        // once nothing is left.
        EXPECT_EQ(m_progress.positions.front(), std::make_pair(0, std::u16string(u"echo")));
        EXPECT_EQ(m_progress.positions.back(), std::make_pair(10000, std::u16string()));
        // Mode 2 has nothing to start, and that counts as success; a false here would mean a
        // failed run.
        EXPECT_TRUE(run->StartPresentation());
        EXPECT_FALSE(run->IsPresentationRunning());
        run->Finish();

        EXPECT_FALSE(fs::exists(m_output));
        EXPECT_EQ(fs::exists(folder), flag == 0);
        EXPECT_EQ(run->GetExitStatus(), 0);
        EXPECT_TRUE(m_boxes.boxes.empty());
        // Clears away the folder that flag 0 leaves, so the next round starts with an empty
        // temporary folder.
        fs::remove_all(folder);
    }
}

TEST_F(PandrelRunTest, ModeThreeStartsTheProgramInTheFolderWithItsArgumentsAndThenDeletesIt)
{
    // Five arguments. In the last one the two backslashes before the quote become one and the
    // quote opens a part with a blank in it, which gives end\x y.
    auto run = Load(Echo(u"plain \"two words\" back\\slash \"say \\\"hi\\\"\" end\\\\\"x y\""));
    run->RunUnattended();
    // The path can still be asked for after the run, although the folder itself is gone.
    const std::string folder = Utf8(run->GetFolder());
    // Seven lines: the program's path, the five arguments and the working folder.
    EXPECT_EQ(qvtest::ReadLines(m_output),
              (std::vector<std::string>{folder + "/echo", "plain", "two words", "back\\slash",
                                        "say \"hi\"", "end\\x y", folder}));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(run->GetExitStatus(), 0);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(PandrelRunTest, AProgramThatIsNotAnExtractedFileOrTooLongALineStartsNothing)
{
    // The numbers are the system's own error numbers, ENOENT and E2BIG, with their usual texts.
    const std::string missing = "Execution failed with error 2: No such file or directory";
    const std::string tooLong = "Execution failed with error 7: Argument list too long";
    // The program has to be the name of an extracted entry. Paths are refused like missing files,
    // even /bin/true, which exists on a usual system, and an empty name is no entry either.
    const struct
    {
        const char* label;
        std::u16string program;
        std::u16string arguments;
        std::string text;
    } cases[] = {
        {"missing", u"absent", u"", missing},
        {"outside the folder", u"../tmp/echo", u"", missing},
        {"absolute", u"/bin/true", u"", missing},
        {"a folder part", u"sub/echo", u"", missing},
        {"empty", u"", u"", missing},
        // "echo", a blank and 2043 units: one more than the line holds.
        {"over-long line", u"echo", std::u16string(2043, u'x'), tooLong},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Presentation show = Echo(c.arguments);
        show.program = c.program;
        auto run = Load(show);
        // Load shows no box when it succeeds; clearing here makes the count below that of this run
        // alone.
        m_boxes.boxes.clear();
        run->RunUnattended();
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].caption, "Error");
        EXPECT_EQ(m_boxes.boxes[0].text, c.text);
        EXPECT_EQ(m_boxes.boxes[0].style, kStartBox);
        EXPECT_FALSE(fs::exists(m_output));
        // The folder the run made goes all the same.
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        EXPECT_EQ(run->GetExitStatus(), 1);
    }

    // A runnable file that was in the folder before is not the archive's.
    const std::string mine = m_root.File("mine");
    fs::create_directory(mine);
    qvtest::WriteFileBytes(mine + "/other", qvtest::EchoProgramBytes());
    // Made executable, so that the refusal can only come from the file not being in the archive.
    fs::permissions(mine + "/other", fs::perms::owner_all);
    Presentation show = Echo(u"");
    show.folder = Utf16(mine);
    show.program = u"other";
    auto before = Load(show);
    m_boxes.boxes.clear();
    before->RunUnattended();
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, missing);
    EXPECT_FALSE(fs::exists(m_output));

    // The longest line that fits runs.
    auto run = Load(Echo(std::u16string(2042, u'x')));
    // "echo", the blank and 2042 units make 2047, the most that a line holds; one unit more is the
    // over-long case above.
    run->RunUnattended();
    // The program's path, the one long argument and the folder.
    EXPECT_EQ(qvtest::ReadLines(m_output).size(), 3u);
    EXPECT_EQ(run->GetExitStatus(), 0);
}

TEST_F(PandrelRunTest, TwoStartsInOneSecondGetTwoNewFoldersPastAnythingInTheWay)
{
    // Dangling links where the next names would be: taken, though no file.
    const long long now = static_cast<long long>(std::time(nullptr));
    std::vector<std::string> planted;
    // Covers this second and the next, in case the clock moves on before the folders are chosen.
    // If now were 1000, the links would be 1000, 10000, 1001 and 10010: the plain seconds and the
    // seconds with the first counter.
    for (long long second = now; second <= now + 1; ++second)
        for (const char* counter : {"", "0"})
        {
            planted.push_back(m_temp + "/" + std::to_string(second) + counter);
            fs::create_symlink(m_root.File("nowhere"), planted.back());
        }
    Presentation show = Echo(u"");
    show.mode = 2;
    // The folders are looked at after both choices, so neither run should be set to delete its
    // own.
    show.deleteFlag = 0;
    // Both are loaded before either chooses, which puts the two choices as close together in time
    // as possible.
    auto first = Load(show);
    auto second = Load(show);
    ASSERT_TRUE(first->ChooseFolder());
    ASSERT_TRUE(second->ChooseFolder());
    EXPECT_NE(first->GetFolder(), second->GetFolder());
    for (const auto* run : {first.get(), second.get()})
    {
        const std::string folder = Utf8(run->GetFolder());
        // symlink_status looks at the name itself, so a link that leads to a folder would not pass
        // for one.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
        EXPECT_TRUE(run->IsFolderCreated());
    }
    // The links are still links: they were neither replaced nor used as the way to a new folder.
    for (const std::string& link : planted)
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
}

TEST_F(PandrelRunTest, ALinkThePresentationPlantsLeavesWhatItPointsAtWhenTheFolderGoes)
{
    qvtest::WriteFileBytes(m_root.File("sentinel"), "keep");
    // A link to a folder is the harder case: a deletion that went through it would take the file
    // inside.
    fs::create_directory(m_root.File("outside"));
    qvtest::WriteFileBytes(m_root.File("outside/inner"), "keep too");
    for (const char* target : {"sentinel", "outside"})
    {
        SCOPED_TRACE(target);
        // Ends with each round, so the next one sets its own target and later tests see no link.
        qvtest::ScopedEnvironment link("QV_ECHO_LINK", m_root.File(target));
        auto run = Load(Echo(u""));
        run->RunUnattended();
        // Looks at the path without following it, so a dangling link left in its place would count
        // as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Utf8(run->GetFolder()))));
        EXPECT_EQ(run->GetExitStatus(), 0);
    }
    EXPECT_EQ(qvtest::ReadFileBytes(m_root.File("sentinel")), "keep");
    EXPECT_EQ(qvtest::ReadFileBytes(m_root.File("outside/inner")), "keep too");
}

TEST_F(PandrelRunTest, AFailedExtractionStartsNothingAndLeavesNoFolderOfItsOwn)
{
    const std::string mine = m_root.File("mine");
    fs::create_directory(mine);
    qvtest::WriteFileBytes(mine + "/own.txt", "own");
    // An empty folder name makes the run create one in the temporary folder; the other is a folder
    // that was there before the run.
    for (const std::u16string& folder : {std::u16string(), Utf16(mine)})
    {
        SCOPED_TRACE(Utf8(folder));
        Presentation show = Echo(u"");
        show.folder = folder;
        const std::string path = Write(show);
        // One byte of the second entry's stored data: "echo" is written, then
        // "data.txt" fails its check.
        std::string bytes = qvtest::ReadFileBytes(path);
        // Finds the start of the archive behind the launcher's bytes; the entry offsets count from
        // there.
        size_t second = bytes.find("PAKH");
        {
            pack::qvSolidArchive archive(Utf16(path), pack::qvSolidArchive::kFindStart);
            second += archive.GetEntries()[1].m_offset;
        }
        // One bit changes, the length does not, so the archive can still be opened and only this
        // entry's check fails.
        bytes[second + 2] = static_cast<char>(bytes[second + 2] ^ 0x01);
        qvtest::WriteFileBytes(path, bytes);

        // Built directly and not with Load, which would write the presentation again and undo the
        // damage.
        pack::qvPandrelRun run(Utf16(path), &m_progress);
        ASSERT_TRUE(run.Load());
        m_boxes.boxes.clear();
        run.RunUnattended();
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].caption, "Pandrel");
        EXPECT_EQ(m_boxes.boxes[0].text, "Error: Corrupt archive data");
        EXPECT_FALSE(fs::exists(m_output));
        // In the first round this shows that the run's own folder was deleted; in the second, that
        // none was made beside the given one.
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        EXPECT_EQ(run.GetExitStatus(), 1);
    }
    // A folder that was there stays, with what was written before the failure.
    EXPECT_EQ(qvtest::FolderNames(mine), (std::vector<std::string>{"echo", "own.txt"}));
}

TEST_F(PandrelRunTest, AFolderFromTheParametersIsDeletedOnlyWhenTheRunMadeIt)
{
    const std::string existing = m_root.File("existing");
    fs::create_directory(existing);
    qvtest::WriteFileBytes(existing + "/own.txt", "own");
    // The first three cases use one folder, so the second and third also extract over files that
    // an earlier run may have left. The trailing separator must not make an existing folder look
    // like a new one.
    const struct
    {
        const char* label;
        int32_t mode;
        std::string folder;
        bool remains;
    } cases[] = {
        {"existing, mode 2", 2, existing, true},
        {"existing, mode 3", 3, existing, true},
        {"existing with a separator", 3, existing + "/", true},
        {"made by the run", 3, m_root.File("made"), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Presentation show = Echo(u"");
        show.mode = c.mode;
        show.folder = Utf16(c.folder);
        auto run = Load(show);
        run->RunUnattended();
        EXPECT_EQ(fs::exists(c.folder), c.remains);
        // Mode 2 extracts only, so just the mode 3 cases leave the echo program's output.
        EXPECT_EQ(fs::exists(m_output), c.mode == 3);
        EXPECT_EQ(run->GetExitStatus(), 0);
        // Otherwise the output of this case would be taken for that of the next.
        fs::remove(m_output);
    }
    EXPECT_EQ(qvtest::ReadFileBytes(existing + "/own.txt"), "own");
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
}

TEST_F(PandrelRunTest, AFolderThatCannotBeMadeStopsTheRun)
{
    qvtest::WriteFileBytes(m_root.File("file"), "x");
    // Only the last folder of a path is created, so a missing parent is an error, and so is a file
    // of that name. An empty name means a new temporary folder in the unattended modes but is an
    // error in the asking ones, where the user has to give one.
    const struct
    {
        const char* label;
        int32_t mode;
        std::string folder;
    } cases[] = {
        {"unattended, parent missing", 3, m_root.File("missing/show")},
        {"unattended, a file there", 3, m_root.File("file")},
        {"asking, parent missing", 0, m_root.File("missing/show")},
        {"asking, empty", 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Presentation show = Echo(u"");
        show.mode = c.mode;
        show.folder = Utf16(c.folder);
        auto run = Load(show);
        m_boxes.boxes.clear();
        // An unattended run takes the folder from its parameters; an asking one is handed it, as
        // the dialog would do, and reports the failure through the return value as well.
        if (run->IsUnattended())
            run->RunUnattended();
        else
            EXPECT_FALSE(run->Extract(Utf16(c.folder)));
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, "Error: Failed to create extraction folder");
        EXPECT_FALSE(fs::exists(m_output));
        EXPECT_EQ(run->GetExitStatus(), 1);
    }
    // The failed runs created no part of the missing path and left the file in the way as it was.
    EXPECT_FALSE(fs::exists(m_root.File("missing")));
    EXPECT_EQ(qvtest::ReadFileBytes(m_root.File("file")), "x");
}

TEST_F(PandrelRunTest, TheAskingModesExtractIntoTheFolderTheUserGives)
{
    fs::create_directory(m_root.File("picked"));
    // One folder exists already, the other has to be created by the run.
    for (const std::string& folder : {m_root.File("picked"), m_root.File("typed")})
    {
        SCOPED_TRACE(folder);
        Presentation show = Echo(u"");
        show.mode = 1;
        auto run = Load(show);
        EXPECT_FALSE(run->IsUnattended());
        EXPECT_TRUE(run->Extract(Utf16(folder)));
        // Extract leaves the files in place even in the folder it created: what the user asked for
        // is not deleted again.
        EXPECT_EQ(qvtest::FolderNames(folder),
                  (std::vector<std::string>{"data.txt", "echo", "parameters.bin"}));
        EXPECT_EQ(run->GetExitStatus(), 0);
    }
    EXPECT_FALSE(fs::exists(m_output));
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(PandrelRunTest, ParametersThatCannotBeReadLeaveTheAskingMode)
{
    qvtest::WriteFileBytes(m_root.File("plain"), "no archive here");
    {
        pack::qvPresentationWriter writer(m_root.File("image"), m_root.File("bare"));
        // Differs from parameters.bin only in its capital letter. The launcher compares names
        // exactly and so reports the entry as not found.
        writer.AddEntry(u"Parameters.bin", "0MRP");
        writer.Finish();
    }
    const struct
    {
        const char* label;
        std::string path;
        std::string text;
    } cases[] = {
        {"no archive", m_root.File("plain"), "Error: Invalid archive"},
        {"no parameters", m_root.File("bare"), "Error: Archive entry not found"},
        {"no file", m_root.File("missing"), "Error: Failed to open file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_boxes.boxes.clear();
        // Works without a progress receiver, since loading fails before anything is extracted.
        pack::qvPandrelRun run(Utf16(c.path), nullptr);
        EXPECT_FALSE(run.Load());
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].caption, "Pandrel");
        EXPECT_EQ(m_boxes.boxes[0].text, c.text);
        EXPECT_EQ(m_boxes.boxes[0].style, platform::MessageBoxOk);
        // After a failed load the run counts as asking, so a file that cannot be read does not
        // start anything by itself.
        EXPECT_FALSE(run.IsUnattended());
        EXPECT_EQ(run.GetExitStatus(), 1);
    }
}

TEST_F(PandrelRunTest, ModeFourOpensOnlyADocumentOfTheFolderAndOnlyToOpenIt)
{
    // The echo program stands in for the desktop's opener.
    const std::string bin = m_root.File("bin");
    fs::create_directory(bin);
    qvtest::WriteFileBytes(bin + "/xdg-open", qvtest::EchoProgramBytes());
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    // Put in front of the existing PATH, so that this xdg-open is found first and other programs
    // are still found.
    qvtest::ScopedEnvironment path("PATH", bin + ":" + std::getenv("PATH"));

    // In mode 4 the program field names the document and the arguments field holds the verb. Only
    // "open", in exactly this spelling, or no verb at all opens it. The document has to be an
    // extracted entry, as a program in mode 3 has to be.
    const struct
    {
        const char* label;
        std::u16string document;
        std::u16string verb;
        const char* exitStatus;
        // empty when it opens
        std::string text;
    } cases[] = {
        {"open", u"data.txt", u"open", "0", ""},
        {"no verb", u"data.txt", u"", "0", ""},
        {"print", u"data.txt", u"print", "0", "Failed to start presentation."},
        {"Open", u"data.txt", u"Open", "0", "Failed to start presentation."},
        {"missing", u"absent.txt", u"open", "0", "The specified file was not found."},
        {"outside", u"../show", u"open", "0", "The specified file was not found."},
        {"opener fails", u"data.txt", u"open", "3", "Failed to start presentation."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The status the echo program ends with: an opener that runs but returns 3 counts as a
        // failed start.
        qvtest::ScopedEnvironment status("QV_ECHO_EXIT", c.exitStatus);
        Presentation show = Echo(c.verb);
        show.mode = 4;
        show.program = c.document;
        auto run = Load(show);
        m_boxes.boxes.clear();
        fs::remove(m_output);
        run->RunUnattended();
        const std::string folder = Utf8(run->GetFolder());
        if (c.text.empty())
        {
            EXPECT_TRUE(m_boxes.boxes.empty());
            // The first line is the bare name xdg-open, as it was looked up through PATH, then
            // come the document's full path and the folder it ran in.
            EXPECT_EQ(qvtest::ReadLines(m_output),
                      (std::vector<std::string>{"xdg-open", folder + "/data.txt", folder}));
            EXPECT_EQ(run->GetExitStatus(), 0);
        }
        else
        {
            // The output file is not checked here, because in the case of the failing opener the
            // echo program did run and may have written it.
            ASSERT_EQ(m_boxes.boxes.size(), 1u);
            EXPECT_EQ(m_boxes.boxes[0].caption, "Error");
            EXPECT_EQ(m_boxes.boxes[0].text, c.text);
            EXPECT_EQ(m_boxes.boxes[0].style, kStartBox);
            EXPECT_EQ(run->GetExitStatus(), 1);
        }
        // Holds for opened and refused documents alike: the folder goes at the end of the run.
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
    }
}

} // namespace
} // namespace test_pandrel_run
