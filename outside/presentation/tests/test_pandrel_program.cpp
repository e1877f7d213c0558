// The program Pandrel as the user runs it: a presentation file made of its
// own bytes and an archive, without a display and with one.
#include "launcher/qvSolidArchive.h"
#include "launcher/tests/qvArchiveFixtures.h"
#include "outside/presentation/tests/qvPandrelFixtures.h"

#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test_pandrel_program
{
namespace
{

namespace fs = std::filesystem;
using qvtest::Presentation;
using qvtest::Utf16;

// Generous: only a program that hangs comes near it.
const double kPatience = 120;
// The title that the display tests look for. The ü is written as its two UTF-8 bytes, and the
// second escape ends at the h because that is no hexadecimal digit.
const char kTitle[] = "Vorf\xC3\xBChrung";

// Builds the show that the tests run or vary. The order of the entries matters: Damage(path, 1)
// relies on data.txt being the second one, so that echo is already written when the check fails.
// Tests that need another program or folder set those fields on the result.
Presentation Echo(int32_t mode, const std::u16string& arguments)
{
    Presentation show;
    show.mode = mode;
    show.arguments = arguments;
    show.entries = {{u"echo", qvtest::EchoProgramBytes()}, {u"data.txt", "data\n"}};
    return show;
}

// Flips a byte of the stored data of the entry, so that its check fails.
void Damage(const std::string& path, size_t entry)
{
    std::string bytes = qvtest::ReadFileBytes(path);
    // The archive starts where the program's bytes end.
    size_t at = qvtest::ReadFileBytes(QV_PANDREL).size();
    {
        // The inner scope ends the archive object before the same file is written back below.
        pack::qvSolidArchive archive(Utf16(path), pack::qvSolidArchive::kFindStart);
        // Entry offsets count from the start of the archive, so the position in the file is the
        // program's size plus m_offset. The 2 more bytes go past the first byte of the entry's
        // stored data.
        at += archive.GetEntries()[entry].m_offset + 2;
    }
    // Flipping the lowest bit is sure to change the byte, whatever it was, and leaves the file's
    // size and the other entries' offsets as they are.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    qvtest::WriteFileBytes(path, bytes);
}

// Gives each test a folder of its own. The presentation and the echo output lie beside the
// temporary folder and not in it, so whatever is found in m_temp was put there by a run, and an
// empty m_temp means that the run's folder is gone.
class PandrelProgramTest : public ::testing::Test
{
protected:
    PandrelProgramTest() : m_temp(m_root.File("tmp")), m_output(m_root.File("echo.txt"))
    {
        // TMPDIR names this folder, so it has to exist before the first run.
        fs::create_directory(m_temp);
    }

    // The path is the same on each call: a second show replaces the first, so a test with several
    // shows has to finish one run before it writes the next.
    std::string Write(const Presentation& show)
    {
        const std::string path = m_root.File("show");
        qvtest::WritePresentation(QV_PANDREL, path, show);
        return path;
    }

    // The variables of every run; a display only when asked for.
    std::vector<std::string> Variables(bool display, const std::string& output = "") const
    {
        // An empty output stands for m_output. Tests with two runs at a time pass a name for each,
        // or the runs would write over each other's lines.
        std::vector<std::string> variables{
            "TMPDIR=" + m_temp, "QV_ECHO_OUTPUT=" + (output.empty() ? m_output : output)};
        // Set to empty and not just left out, so that a display in the environment of the test
        // itself does not count.
        if (!display)
            variables.insert(variables.end(), {"DISPLAY=", "WAYLAND_DISPLAY="});
        return variables;
    }

    // A signal that asks the launcher to end while its program runs: the
    // program gets it and is waited for, the folder goes, and the launcher
    // ends with 128 + the signal, as a program that signal ended.
    void InterruptTheProgram(bool display)
    {
        // Mode 3 without arguments: the launcher extracts, starts echo and stays until echo ends.
        const std::string show = Write(Echo(3, u""));
        const std::string pidFile = m_root.File("pid");
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        {
            SCOPED_TRACE(signalNumber);
            // A pid file left by the previous signal would end the wait below at once and hand
            // over the number of a process that is already gone.
            fs::remove(pidFile);
            std::vector<std::string> variables = Variables(display);
            // No test creates this file, so the program keeps waiting and only the signal can end
            // it.
            variables.push_back("QV_ECHO_WAIT=" + m_root.File("never"));
            variables.push_back("QV_ECHO_PID=" + pidFile);
            qvtest::ChildProgram pandrel({show}, variables);
            ASSERT_TRUE(pandrel.IsStarted());
            // Polls every 20 ms, at most 120 * 50 = 6000 times, which makes the 120 seconds of
            // kPatience.
            for (int i = 0; i < kPatience * 50 && !fs::exists(pidFile); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::vector<std::string> pid = qvtest::ReadLines(pidFile);
            ASSERT_EQ(pid.size(), 1u);
            const pid_t program = static_cast<pid_t>(std::stol(pid[0]));
            // One folder must be there now; otherwise the empty folder at the end would prove
            // nothing about deletion.
            ASSERT_EQ(qvtest::FolderNames(m_temp).size(), 1u);
            // The signal goes to the launcher's process alone, not to a group, so the program can
            // learn of it only through the launcher.
            ASSERT_EQ(::kill(static_cast<pid_t>(pandrel.GetId()), signalNumber), 0);
            // SIGINT is 2, SIGTERM 15 and SIGHUP 1 on Linux, so the statuses expected are 130, 143
            // and 129.
            EXPECT_EQ(pandrel.Wait(kPatience), 128 + signalNumber);
            // Collected by the launcher before it ended: no such process now.
            EXPECT_NE(::kill(program, 0), 0);
            // Signal 0 only asks whether the process exists. If the check above failed, the
            // program would go on waiting after the test, so it is killed here.
            if (::kill(program, 0) == 0)
                ::kill(program, SIGKILL);
            EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        }
    }

    // Declared first because the constructor derives the other two paths from it, and members are
    // initialised in the order of their declaration.
    qvtest::TempFolder m_root;
    std::string m_temp;
    std::string m_output;
};

TEST_F(PandrelProgramTest, WithoutADisplay)
{
    const std::string existing = m_root.File("existing");
    // Modes 0 and 1 end with this line and status 1 before anything is extracted.
    const std::string asking =
        "Pandrel: this presentation asks where to extract it, which needs a display\n";
    // One line for each entry, in archive order. parameters.bin is not among the entries of Echo:
    // writing the presentation adds it at the end.
    const std::string progress =
        "Extrahiere: echo\nExtrahiere: data.txt\nExtrahiere: parameters.bin\n";
    // Without a display a message box arrives on the error stream as its caption on one line and
    // its text on the next, as in "Error" followed by "Execution failed...". A damaged entry is
    // still announced, because its line is written before its check fails.
    const struct
    {
        const char* label;
        Presentation show;
        bool damaged;
        int status;
        std::string errors;
        bool started;
    } cases[] = {
        {"mode 0 asks", Echo(0, u""), false, 1, asking, false},
        {"mode 1 asks", Echo(1, u""), false, 1, asking, false},
        {"mode 2 starts nothing", Echo(2, u""), false, 0, progress, false},
        {"mode 3 starts the program", Echo(3, u"\"a b\" c\\\"d"), false, 0, progress, true},
        {"mode 3, no such program",
         []
         {
             // A lambda called on the spot, since the show needs a field changed inside the
             // initialiser.
             Presentation show = Echo(3, u"");
             show.program = u"absent";
             return show;
         }(),
         false, 1, progress + "Error\nExecution failed with error 2: No such file or directory\n",
         false},
        {"a failed extraction", Echo(3, u""), true, 1,
         "Extrahiere: echo\nExtrahiere: data.txt\nPandrel\nError: Corrupt archive data\n", false},
        {"an existing folder",
         [&]
         {
             Presentation show = Echo(3, u"");
             show.folder = Utf16(existing);
             return show;
         }(),
         false, 0, progress, true},
    };
    fs::create_directory(existing);
    qvtest::WriteFileBytes(existing + "/own.txt", "own");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Takes away the output of the case before, so that the file's existence tells whether
        // this case started the program.
        fs::remove(m_output);
        const std::string show = Write(c.show);
        if (c.damaged)
            Damage(show, 1);
        qvtest::ChildProgram pandrel({show}, Variables(false));
        ASSERT_TRUE(pandrel.IsStarted());
        EXPECT_EQ(pandrel.Wait(kPatience), c.status);
        EXPECT_EQ(pandrel.GetErrors(), c.errors);
        EXPECT_EQ(fs::exists(m_output), c.started);
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
    }
    // Reads what the last case left behind, so the case with the existing folder has to stay last.
    // Without arguments the echo program writes two lines: its own path and the folder it ran in.
    const std::vector<std::string> lines = qvtest::ReadLines(m_output);
    EXPECT_EQ(lines, (std::vector<std::string>{existing + "/echo", existing}));
    EXPECT_EQ(qvtest::ReadFileBytes(existing + "/own.txt"), "own");
}

TEST_F(PandrelProgramTest, WithoutADisplayTheArgumentsArriveSplit)
{
    qvtest::ChildProgram pandrel({Write(Echo(3, u"\"two words\" back\\slash \\\"q\\\""))},
                                 Variables(false));
    EXPECT_EQ(pandrel.Wait(kPatience), 0);
    const std::vector<std::string> lines = qvtest::ReadLines(m_output);
    // The program's path, three arguments and the working folder. The comparison below drops the
    // first and the last line.
    ASSERT_EQ(lines.size(), 5u);
    // The backslash in back\slash stands before no quote and stays; those before the quotes around
    // q are used up and leave the quotes in the argument.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
              (std::vector<std::string>{"two words", "back\\slash", "\"q\""}));
    // The folder was a new one in the temporary folder, and is gone.
    EXPECT_EQ(fs::path(lines.back()).parent_path(), fs::path(m_temp));
    EXPECT_FALSE(fs::exists(lines.back()));
}

TEST_F(PandrelProgramTest, WithoutADisplayTwoAtOnceGetTwoFoldersAndAPlantedLinkIsNotFollowed)
{
    qvtest::WriteFileBytes(m_root.File("sentinel"), "keep");
    const std::string show = Write(Echo(3, u""));
    const std::string release = m_root.File("release");
    std::vector<std::unique_ptr<qvtest::ChildProgram>> runs;
    for (const char* output : {"first.txt", "second.txt"})
    {
        std::vector<std::string> variables = Variables(false, m_root.File(output));
        // Neither program ends before the release file appears, so the two runs are sure to
        // overlap.
        variables.push_back("QV_ECHO_WAIT=" + release);
        // Each program places a link to the sentinel in its folder. Deleting that folder has to
        // remove the link and leave the file it points at.
        variables.push_back("QV_ECHO_LINK=" + m_root.File("sentinel"));
        runs.push_back(
            std::make_unique<qvtest::ChildProgram>(std::vector<std::string>{show}, variables));
    }
    // Both programs run, each in a folder of its own.
    for (const char* output : {"first.txt", "second.txt"})
        for (int i = 0; i < kPatience * 50 && !fs::exists(m_root.File(output)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Counted while both programs still wait; after the release the folders go.
    const std::vector<std::string> folders = qvtest::FolderNames(m_temp);
    EXPECT_EQ(folders.size(), 2u);
    qvtest::WriteFileBytes(release, "");
    for (auto& run : runs)
        EXPECT_EQ(run->Wait(kPatience), 0);
    // The last line of each output is the folder its program ran in.
    EXPECT_NE(qvtest::ReadLines(m_root.File("first.txt")).back(),
              qvtest::ReadLines(m_root.File("second.txt")).back());
    EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
    EXPECT_EQ(qvtest::ReadFileBytes(m_root.File("sentinel")), "keep");
}

TEST_F(PandrelProgramTest, WithoutADisplayASignalEndsTheProgramAndDeletesTheFolder)
{
    InterruptTheProgram(false);
}

// The RUNPATH entry of an ELF file's dynamic section, empty without one.
std::string RunPath(const std::string& path)
{
    const std::string bytes = qvtest::ReadFileBytes(path);
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return std::string();
    Elf64_Ehdr header;
    // Copied out instead of cast in place, because the bytes of a string need not be aligned for
    // the ELF structures.
    std::memcpy(&header, bytes.data(), sizeof(header));
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    // The step is the entry size the file itself gives, not the size of the structure here.
    for (size_t i = 0; i < segments.size(); ++i)
        std::memcpy(&segments[i], bytes.data() + header.e_phoff + i * header.e_phentsize,
                    sizeof(Elf64_Phdr));
    // A virtual address as a file offset, through the segment that loads it.
    const auto offset = [&](uint64_t address) -> uint64_t
    {
        // With p_vaddr 0x1000 and p_offset 0x800, the address 0x1234 lies at 0x1234 - 0x1000 +
        // 0x800 = 0xA34 in the file.
        for (const Elf64_Phdr& segment : segments)
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
                address < segment.p_vaddr + segment.p_filesz)
                return address - segment.p_vaddr + segment.p_offset;
        // 0 can stand for "not found": the ELF header is at that offset, so no string table is.
        return 0;
    };
    for (const Elf64_Phdr& segment : segments)
    {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        uint64_t strings = 0;
        // DT_STRTAB holds an address, DT_RUNPATH an offset into that table. 0 would be a possible
        // offset, so the largest value marks a missing entry. The two may come in either order and
        // are joined only after the loop.
        uint64_t runPath = UINT64_MAX;
        for (uint64_t at = segment.p_offset;
             at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz; at += sizeof(Elf64_Dyn))
        {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof(entry));
            if (entry.d_tag == DT_STRTAB)
                strings = offset(entry.d_un.d_ptr);
            else if (entry.d_tag == DT_RUNPATH)
                runPath = entry.d_un.d_val;
        }
        if (strings != 0 && runPath != UINT64_MAX)
            return std::string(bytes.c_str() + strings + runPath);
    }
    return std::string();
}

TEST(PandrelDeliverables, LookBesideThemselvesForWhatTheyLoad)
{
    for (const char* program : {QV_PANDREL, QV_PRESENTATION_PROGRAM})
    {
        SCOPED_TRACE(program);
        // The dynamic loader replaces $ORIGIN with the folder of the program, so the libraries are
        // found wherever the delivered folder is put. An exact match also rules out further
        // folders in the entry.
        EXPECT_EQ(RunPath(program), "$ORIGIN");
    }
}

// ---- With a display (ctest runs these as launcher.display, under
// scripts/with-display; without a display they are skipped) -------------------

class PandrelOnDisplay : public PandrelProgramTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the body of the test from running.
        if (!m_display.IsOpen())
            GTEST_SKIP() << "no display";
    }

    // Waits for a window of the program with the title.
    bool WaitForWindow(const std::string& title, qvtest::ChildProgram& pandrel,
                       qvtest::XWindowState& window)
    {
        // The process id keeps a window of the same title from another program out of the search.
        return m_display.WaitForWindow(title, kPatience, window, pandrel.GetId());
    }

    // Waits as long as kPatience allows and then looks once more, so a timeout comes back as
    // false.
    static bool WaitForFile(const std::string& path)
    {
        for (int i = 0; i < kPatience * 50 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(path);
    }

    qvtest::XDisplay m_display;
};

TEST_F(PandrelOnDisplay, TheAskingModesWaitForTheUserAndExtractNothingOnClose)
{
    for (const int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        qvtest::ChildProgram pandrel({Write(Echo(mode, u""))}, Variables(true));
        qvtest::XWindowState window;
        ASSERT_TRUE(WaitForWindow(kTitle, pandrel, window));
        // Well past the unattended modes' first tick: no timer ran.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(pandrel.IsRunning());
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        EXPECT_TRUE(m_display.RequestClose(window.id));
        // Closing the dialog without extracting counts as a run that failed, with the same status
        // as asking without a display.
        EXPECT_EQ(pandrel.Wait(kPatience), 1);
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        EXPECT_FALSE(fs::exists(m_output));
    }
}

TEST_F(PandrelOnDisplay, ModeTwoExtractsAndDeletesWithoutStartingAnything)
{
    qvtest::ChildProgram pandrel({Write(Echo(2, u""))}, Variables(true));
    // No window is closed here: the run has to come to its end unaided.
    EXPECT_EQ(pandrel.Wait(kPatience), 0);
    EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
    EXPECT_FALSE(fs::exists(m_output));
}

TEST_F(PandrelOnDisplay, ModeThreeKeepsTheDialogUpWhileTheProgramRunsAndThenDeletes)
{
    const std::string release = m_root.File("release");
    std::vector<std::string> variables = Variables(true);
    variables.push_back("QV_ECHO_WAIT=" + release);
    qvtest::ChildProgram pandrel({Write(Echo(3, u"\"a b\" c"))}, variables);
    // The output file shows that the program has started, so from here on the dialog is up only
    // because the launcher waits for it.
    ASSERT_TRUE(WaitForFile(m_output));
    qvtest::XWindowState window;
    ASSERT_TRUE(WaitForWindow(kTitle, pandrel, window));
    // The dialog's loop runs and refuses to close before the program ends.
    EXPECT_TRUE(m_display.RequestClose(window.id));
    // Leaves time for the close request to arrive; a dialog that obeyed it would be gone by the
    // next checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(pandrel.IsRunning());
    EXPECT_FALSE(m_display.FindWindows(kTitle, pandrel.GetId()).empty());
    EXPECT_EQ(qvtest::FolderNames(m_temp).size(), 1u);

    // Lets the program end, and with it the dialog and the folder.
    qvtest::WriteFileBytes(release, "");
    EXPECT_EQ(pandrel.Wait(kPatience), 0);
    const std::vector<std::string> lines = qvtest::ReadLines(m_output);
    // The program's path, the two arguments and the folder.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "a b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
}

TEST_F(PandrelOnDisplay, ASignalEndsTheProgramAndDeletesTheFolder)
{
    InterruptTheProgram(true);
}

TEST_F(PandrelOnDisplay, ErrorsAreShownInABoxAndTheRunFails)
{
    // The caption tells the two kinds of failure apart: "Error" for a program that could not be
    // started, "Pandrel" for an archive that could not be extracted.
    const struct
    {
        const char* label;
        std::u16string program;
        bool damaged;
        const char* caption;
    } cases[] = {
        {"no such program", u"absent", false, "Error"},
        {"a failed extraction", u"echo", true, "Pandrel"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Presentation show = Echo(3, u"");
        show.program = c.program;
        const std::string path = Write(show);
        if (c.damaged)
            Damage(path, 1);
        qvtest::ChildProgram pandrel({path}, Variables(true));
        qvtest::XWindowState box;
        ASSERT_TRUE(WaitForWindow(c.caption, pandrel, box));
        // The launcher stays in the box until it is closed, so the wait below needs this first.
        EXPECT_TRUE(m_display.RequestClose(box.id));
        EXPECT_EQ(pandrel.Wait(kPatience), 1);
        EXPECT_TRUE(qvtest::FolderNames(m_temp).empty());
        EXPECT_FALSE(fs::exists(m_output));
    }
}

} // namespace
} // namespace test_pandrel_program
