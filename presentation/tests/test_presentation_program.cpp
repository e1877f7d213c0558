#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/qvFiles.h"
#include "platform/qvSharedLibrary.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

namespace test_presentation_program
{

const char* const kGuiLibrary = "libqvVeskDefGui.so";
// Without a UI a box is its caption and its text on stderr.
const std::string kBoxCaption = "qvveskanpresentation\n";
const double kTimeout = 60.0;

// The program copied into a fresh folder under a name, with a stand-in for
// the GUI library beside it (or none), run there.
class ProgramFolder
{
public:
    explicit ProgramFolder(const std::string& name, const std::string& library = QV_FAKE_GUI)
        : m_program(m_folder.File(name))
    {
        EXPECT_TRUE(platform::CopyFile(QV_PRESENTATION_PROGRAM, m_program, false));
        if (!library.empty())
        {
            EXPECT_TRUE(platform::CopyFile(library, LibraryPath(), false));
        }
    }

    const std::string& Program() const { return m_program; }
    std::string File(const std::string& name) const { return m_folder.File(name); }
    std::string LibraryPath() const { return m_folder.File(kGuiLibrary); }

    // Runs the program with these arguments after its own path and these
    // variables; returns its exit status, its stderr in errors.
    int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
            std::string& errors) const
    {
        std::vector<std::string> command{m_program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment{"QV_FAKE_GUI_RECORD=" + Record()};
        environment.insert(environment.end(), variables.begin(), variables.end());
        qvtest::ChildProgram child(command, environment);
        EXPECT_TRUE(child.IsStarted());
        const int status = child.Wait(kTimeout);
        errors = child.GetErrors();
        return status;
    }

    // What the stand-in was asked, one call a line.
    std::string Calls() const
    {
        return platform::IsExistingFile(Record()) ? qvtest::ReadFileBytes(Record()) : "";
    }

private:
    std::string Record() const { return m_folder.File("calls.txt"); }

    qvtest::TempFolder m_folder;
    std::string m_program;
};

// ---- The parameters file beside the program -------------------------------

struct NameCase
{
    const char* label;
    const char* program;
    std::vector<std::string> arguments;
    const char* parameters;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class ParametersFileName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ParametersFileName, IsTheProgramsNameWithBinAndArgumentsChangeNothing)
{
    const NameCase& c = GetParam();
    ProgramFolder folder(c.program);
    std::string errors;
    EXPECT_EQ(folder.Run(c.arguments, {}, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    // The GUI is created without a window, started on the file, then runs.
    EXPECT_EQ(folder.Calls(), "CreateVeskanGui\nInitializePresentation no window " +
                                  folder.File(c.parameters) + "\nRunApplication\n");
}

INSTANTIATE_TEST_SUITE_P(
    Program, ParametersFileName,
    ::testing::Values(
        NameCase{"Exe", "show.exe", {}, "show.bin"},
        NameCase{"NoExtension", "show", {}, "show.bin"},
        NameCase{"OtherExtension", "show.app", {}, "show.app.bin"},
        NameCase{"ShortName", "ab", {}, "ab.bin"},
        NameCase{"OnlyTheFinalExe", "show.exe.exe", {}, "show.exe.bin"},
        NameCase{"UpperCaseIsNotExe", "SHOW.EXE", {}, "SHOW.EXE.bin"},
        NameCase{"TheProgramsOwnName", "qvveskanpresentation", {}, "qvveskanpresentation.bin"},
        NameCase{"Arguments", "show.exe", {"-p", "other.bin", "x.exe"}, "show.bin"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// ---- Failures: one box each, the program ends -----------------------------

struct FailureCase
{
    const char* label;
    // The file put beside the program as the GUI library; "" for none.
    std::string library;
    std::vector<std::string> variables;
    const char* text;
    const char* calls;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.label;
}

class ProgramFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(ProgramFailure, ShowsItsBoxAndEnds)
{
    const FailureCase& c = GetParam();
    ProgramFolder folder("show.exe", c.library);
    std::string errors;
    EXPECT_EQ(folder.Run({}, c.variables, errors), 1);
    EXPECT_EQ(errors, kBoxCaption + c.text + "\n");
    EXPECT_EQ(folder.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramFailure,
    ::testing::Values(
        FailureCase{"NoCreator", QV_FAKE_LIBRARY, {}, "Veskan: Could not retrieve GUI creator", ""},
        FailureCase{"NoGui",
                    QV_FAKE_GUI,
                    {"QV_FAKE_GUI_MODE=null"},
                    "Veskan: Could not create GUI instance",
                    "CreateVeskanGui\n"},
        FailureCase{"CreatorThrows",
                    QV_FAKE_GUI,
                    {"QV_FAKE_GUI_MODE=throw"},
                    "An unknown exception has occured, the presentation facade could not be "
                    "created.",
                    "CreateVeskanGui\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

// The first line, then the loader's own text for that file.
TEST(ProgramLoad, AMissingOrDamagedGuiLibraryIsNamedWithTheSystemsText)
{
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        ProgramFolder folder("show.exe", "");
        if (damaged)
            qvtest::WriteFileBytes(folder.LibraryPath(), "not a library\n");
        platform::qvSharedLibrary probe;
        ASSERT_FALSE(probe.Load(folder.LibraryPath()));
        ASSERT_NE(probe.GetLastError().find(folder.LibraryPath()), std::string::npos);

        std::string errors;
        EXPECT_EQ(folder.Run({}, {}, errors), 1);
        EXPECT_EQ(errors, kBoxCaption + "qvVeskDefGUI.dll could not be loaded. \n" +
                              probe.GetLastError() + "\n");
    }
}

// A library of that name found by the system's search is never taken: only
// the one beside the program is.
TEST(ProgramLoad, TheSystemsSearchIsNotUsed)
{
    ProgramFolder folder("show.exe", "");
    qvtest::TempFolder elsewhere;
    ASSERT_TRUE(platform::CopyFile(QV_FAKE_GUI, elsewhere.File(kGuiLibrary), false));
    std::string errors;
    EXPECT_EQ(folder.Run({}, {"LD_LIBRARY_PATH=" + elsewhere.Path()}, errors), 1);
    EXPECT_EQ(errors.rfind(kBoxCaption + "qvVeskDefGUI.dll could not be loaded. \n", 0), 0u)
        << errors;
    EXPECT_EQ(folder.Calls(), "");
}

} // namespace test_presentation_program
