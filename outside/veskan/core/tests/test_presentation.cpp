/*
 * Saves a loaded simulation as a presentation and opens it again, both as a folder of files and as
 * one program file with an archive behind a launcher. The fixtures lay out texts, machine and part
 * files in a temporary folder; a test then creates the facade, loads into it, sets the program and
 * calls SaveAsExe. The facade is reached through static calls and shared by the whole process, so
 * the tests destroy the saving one before CreatePresentationFacade opens the result. The last test
 * needs no facade instance: it builds the parameters file byte by byte and checks what the reader
 * accepts and refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "launcher/qvSolidArchive.h"
#include "launcher/qvSolidArchiveParameters.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanPresentationParams.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/qvSharedLibrary.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_presentation
{

using core_fixtures::ThreeOperations;

// Made-up handle values with no window behind them. They differ so that a check such as the one on
// GetViewHWND can tell which of the three came back.
HWND const kGraphics = reinterpret_cast<HWND>(0x10);
HWND const kMachineBar = reinterpret_cast<HWND>(0x20);
HWND const kFrame = reinterpret_cast<HWND>(0x30);
// The build has to define QV_MACHINES_DIR as a string. The files there are only read; tests change
// copies in their temporary folder.
const std::string kMachines = QV_MACHINES_DIR;
// Stands in for the program: any bytes, a zero among them.
const unsigned char kProgram[] = {0x7f, 'E', 'L', 'F', 0x00, 0x01, 0xfe};

// Lists one file more for the presentation to carry.
class CarryingHandler : public qvVeskanPluginNotificationHandler
{
public:
    // The path may be empty at first, as it is in the fixture; it only has to be right by the time
    // of a save.
    explicit CarryingHandler(const std::string& file) : m_file(file) {}
    void OnCreatePresentation(std::vector<qvVeskanDependence>& files) override
    {
        ++m_calls;
        // The second argument is the file to read, the third its name in the presentation, so the
        // source may be called anything.
        files.push_back(qvVeskanDependence(true, m_file, "extra.txt"));
    }
    std::string m_file;
    // Counts the saves that asked this handler, which the file list alone cannot show when a
    // second save replaces the first.
    int m_calls = 0;
};

// Gives each test a fresh facade, its own folder and a machine whose vise lies in a subfolder, so
// that saving has to keep relative paths and not just file names.
class PresentationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hooks and facade are static and outlive a test, so they are cleared here as well as in
        // TearDown, in case other tests in this process left something behind.
        qvVeskanFacade::ResetTestHooks();
        qvVeskanFacade::Destroy();
        qvtest::WriteFileBytes(m_work.File("texts.dat"), "[qvVeskan]\n1=Maschine\n");
        qvtest::WriteFileBytes(m_work.File("extra.txt"), "carried\n");
        // The machine with its parts beside it, one of them in a subfolder.
        std::filesystem::create_directories(m_work.File("machine/parts"));
        std::string xml = qvtest::ReadFileBytes(kMachines + "/mill3x.xml");
        const std::string vise = "geo=\"vise.stl\"";
        // If the machine file no longer holds this text, the assertion ends SetUp with a clear
        // failure; otherwise replace would get npos as its position and throw out_of_range.
        ASSERT_NE(xml.find(vise), std::string::npos);
        // Only the first match is changed, so the machine now looks for this part in parts/ and
        // for the others beside itself.
        xml.replace(xml.find(vise), vise.size(), "geo=\"parts/vise.stl\"");
        qvtest::WriteFileBytes(m_work.File("machine/mill3x.xml"), xml);
        for (const char* part : kParts)
            qvtest::WriteFileBytes(m_work.File(std::string("machine/") + part),
                                   qvtest::ReadFileBytes(kMachines + "/" + part));
        // Has to match the path just written into the machine file.
        qvtest::WriteFileBytes(m_work.File("machine/parts/vise.stl"),
                               qvtest::ReadFileBytes(kMachines + "/vise.stl"));
        // The handler was built with an empty path; it gets the real one before a save can ask it
        // for files.
        m_handlerObject->m_file = m_work.File("extra.txt");
        // Looks among the libraries already loaded into this process, so the test program must be
        // linked so that this one is loaded. The path found is what SetProgram hands over.
        m_library = platform::FindLoadedLibrary("libqvVeskApp.so");
        ASSERT_FALSE(m_library.empty());
    }

    // Runs before the members are destroyed, so the facade goes while the handler and the
    // temporary folder still exist.
    void TearDown() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
    }

    // The caller must not delete the result: it ends with qvVeskanFacade::Destroy, and the pointer
    // must not be used after that.
    qvVeskanFacade* CreateCore()
    {
        qvVeskanFacade* core = qvVeskanFacade::Create(
            kGraphics, kMachineBar, qvVeskanStartUpParams(m_work.File("texts.dat")), kFrame);
        core->RegisterNotificationHandler(m_handler);
        return core;
    }

    // The program and the library set on the core.
    void SetProgram(qvVeskanFacade& core)
    {
        // The size is passed because the data holds a zero: sizeof gives 7, while a string length
        // would stop at 4.
        core.SetPresentationProgram(kProgram, sizeof(kProgram), m_library);
    }

    // Not created by the fixture. Saving has to make it, and the failure test relies on it not
    // existing before.
    std::string Folder() const { return m_work.File("show"); }

    // The vise is left out because each fixture puts it in place separately: under parts/ here,
    // beside the machine in the packed one.
    static constexpr const char* kParts[] = {"spindle_head.stl", "mill3x_column.stl",
                                             "mill3x_bed.stl",   "stock.stl",
                                             "workpiece.stl",    "head2.stl"};
    // Declared first, so it is built before and removed after the members that use its paths,
    // those of the derived fixture among them.
    qvtest::TempFolder m_work;
    std::string m_library;
    // Two pointers to one handler: this one reaches m_file and m_calls, the next has the base type
    // that registration takes. The next is initialised from this one, so the order must stay.
    misc::qvAutoPointer<CarryingHandler> m_handlerObject{new CarryingHandler(std::string())};
    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> m_handler{m_handlerObject};
};

// Matches ".so" anywhere in the name, so a versioned name such as "libc.so.6" is caught too and a
// system library in the folder would show up.
std::set<std::string> Libraries(const std::set<std::string>& files)
{
    std::set<std::string> libraries;
    for (const std::string& file : files)
        if (file.find(".so") != std::string::npos)
            libraries.insert(file);
    return libraries;
}

// Follows a full round trip: load, save twice, compare the files with their sources, then open the
// folder with a new facade and compare its state with what was loaded.
TEST_F(PresentationTest, AFolderCarriesEverythingAndReadsBack)
{
    qvVeskanFacade* core = CreateCore();
    core->LoadMachineDefinition(m_work.File("machine/mill3x.xml"), nullptr);
    core_fixtures::OperationList operations = ThreeOperations();
    core->LoadOperations(operations, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    // Taken now because the loaded core is destroyed before the presentation is opened; the names
    // are compared again at the end.
    std::vector<std::string> axes;
    for (const qvVeskanAxis& axis : core->GetAvailableAxes())
        axes.push_back(axis.GetAxisName());
    SetProgram(*core);
    // A second save into the same folder replaces the first.
    core->SaveAsExe(Folder(), true, "first");
    // Another caption than in the first save, so the caption read back tells which save the
    // parameters come from.
    core->SaveAsExe(Folder(), false, "Pocket demo");
    EXPECT_EQ(m_handlerObject->m_calls, 2);

    const std::set<std::string> files = qvtest::ListFolder(Folder());
    // Paths are relative to the folder, and subfolders count as entries of their own, hence
    // "machine" and "machine/parts" beside the files in them.
    std::set<std::string> expected{"qvveskanpresentation",
                                   "qvveskanpresentation.bin",
                                   "qvVeskan_res.dll",
                                   "simulation.bin",
                                   "extra.txt",
                                   "machine",
                                   "machine/mill3x.xml",
                                   "machine/parts",
                                   "machine/parts/vise.stl"};
    for (const char* part : kParts)
        expected.insert(std::string("machine/") + part);
    // The library the program loads and what it links from the build, none
    // of the system's.
    const std::set<std::string> libraries{"libqvVeskApp.so", "libqvVeskAppModel.so",
                                          "libLintrex.so", "libqvsimutil.so"};
    expected.insert(libraries.begin(), libraries.end());
    // Compares whole sets, so a file too many fails just like a missing one.
    EXPECT_EQ(files, expected);
    EXPECT_EQ(Libraries(files), libraries);
    // The dependencies may include libraries that are not carried; those are skipped, and the
    // carried ones must equal the very files loaded in this process.
    for (const platform::LoadedLibrary& library : platform::GetLoadedDependencies(m_library))
    {
        SCOPED_TRACE(library.name);
        if (files.count(library.name) != 0)
        {
            EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/" + library.name),
                      qvtest::ReadFileBytes(library.path));
        }
    }

    // Built with an explicit length, since the constructor from a plain char pointer would stop at
    // the zero after four of the seven bytes.
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/qvveskanpresentation"),
              std::string(reinterpret_cast<const char*>(kProgram), sizeof(kProgram)));
    // Equal bytes are not enough for a program: without the execute bit for its owner it could not
    // be started from the folder.
    const std::filesystem::perms mode =
        std::filesystem::status(Folder() + "/qvveskanpresentation").permissions();
    EXPECT_NE(mode & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    // The texts travel under a fixed .dll name, but their bytes are those of texts.dat.
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/qvVeskan_res.dll"),
              qvtest::ReadFileBytes(m_work.File("texts.dat")));
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/machine/parts/vise.stl"),
              qvtest::ReadFileBytes(kMachines + "/vise.stl"));
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/extra.txt"), "carried\n");

    qvVeskanPresentationParams params;
    // The stored names are relative to the folder, so the folder can be moved. An assertion,
    // because the checks below mean nothing if reading failed.
    ASSERT_TRUE(qvVeskanPresentationParams::Read(Folder() + "/qvveskanpresentation.bin", params));
    EXPECT_EQ(params.m_resourceFileName, "qvVeskan_res.dll");
    EXPECT_EQ(params.m_caption, "Pocket demo");
    EXPECT_EQ(params.m_machineFileName, "machine/mill3x.xml");
    EXPECT_EQ(params.m_simulationFileName, "simulation.bin");

    // Read back where the folder is, the first core gone.
    qvVeskanFacade::Destroy();
    const std::string parameters = Folder() + "/qvveskanpresentation.bin";
    // The same names now come back joined to the folder of the parameters file:
    // "machine/mill3x.xml" becomes Folder() + "/machine/mill3x.xml".
    qvVeskanFacade* shown =
        qvVeskanFacade::CreatePresentationFacade(kGraphics, kMachineBar, parameters, kFrame);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetCaption(), "Pocket demo");
    EXPECT_EQ(shown->GetStartUpParams().GetResourceFileName(), Folder() + "/qvVeskan_res.dll");
    EXPECT_EQ(shown->GetMachineFileName(), Folder() + "/machine/mill3x.xml");
    std::vector<std::string> shownAxes;
    for (const qvVeskanAxis& axis : shown->GetAvailableAxes())
        shownAxes.push_back(axis.GetAxisName());
    EXPECT_EQ(shownAxes, axes);
    std::vector<long> numbers;
    // The number is asked of the iterator itself, not of an element behind it.
    for (auto op = shown->GetOperationsBegin(); op != shown->GetOperationsEnd(); ++op)
        numbers.push_back(op.GetOperationNumber());
    EXPECT_EQ(numbers, (std::vector<long>{10, 20, 30}));
    EXPECT_EQ(shown->GetOperations().GetNumberOfMoves(), 5u);
    EXPECT_EQ(shown->GetViewService()->GetViewHWND(), kGraphics);

    // Starts from a name that differs from the expected one, so the check proves that the call
    // replaced it.
    qvVeskanStartUpParams startUp("none");
    EXPECT_TRUE(qvVeskanFacade::ReadPresentationParamsBinFile(parameters, startUp));
    EXPECT_EQ(startUp.GetResourceFileName(), Folder() + "/qvVeskan_res.dll");
}

TEST_F(PresentationTest, TheGermanTextsBesideTheTextsGoAlong)
{
    // "texts_de.dat" beside "texts.dat" goes in under the German name of the
    // presentation's texts; without it only the texts go (above).
    qvtest::WriteFileBytes(m_work.File("texts_de.dat"), "[S]\n1=Deutsch\n");
    qvVeskanFacade* core = CreateCore();
    SetProgram(*core);
    core->SaveAsExe(Folder(), false, "Zweisprachig");
    const std::set<std::string> files = qvtest::ListFolder(Folder());
    EXPECT_EQ(1u, files.count("qvVeskan_res.dll"));
    ASSERT_EQ(1u, files.count("qvVeskan_res_de.dll"));
    // Both files are compared with their own source, so swapped texts would fail as well.
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/qvVeskan_res.dll"),
              qvtest::ReadFileBytes(m_work.File("texts.dat")));
    EXPECT_EQ(qvtest::ReadFileBytes(Folder() + "/qvVeskan_res_de.dll"), "[S]\n1=Deutsch\n");
}

TEST_F(PresentationTest, WithoutMachineAndToolPathOnlyTheProgramsFilesAreWritten)
{
    qvVeskanFacade* core = CreateCore();
    SetProgram(*core);
    core->SaveAsExe(Folder(), true, "");
    const std::set<std::string> files = qvtest::ListFolder(Folder());
    EXPECT_EQ(files.count("machine"), 0u);
    EXPECT_EQ(files.count("simulation.bin"), 0u);
    EXPECT_EQ(files.count("qvveskanpresentation"), 1u);
    qvVeskanPresentationParams params;
    // The parameters file is written even with nothing loaded; the machine and simulation names
    // are then empty texts, which the reader accepts.
    ASSERT_TRUE(qvVeskanPresentationParams::Read(Folder() + "/qvveskanpresentation.bin", params));
    EXPECT_EQ(params.m_machineFileName, "");
    EXPECT_EQ(params.m_simulationFileName, "");

    qvVeskanFacade::Destroy();
    qvVeskanFacade* shown = qvVeskanFacade::CreatePresentationFacade(
        kGraphics, kMachineBar, Folder() + "/qvveskanpresentation.bin", kFrame);
    // Empty names mean there is nothing to load: the facade is still created, only without machine
    // and moves.
    EXPECT_FALSE(shown->IsMachineLoaded());
    EXPECT_TRUE(shown->IsMoveListEmpty());
    EXPECT_EQ(shown->GetCaption(), "");
}

TEST_F(PresentationTest, WhatAPresentationCannotDoWithoutFailsBeforeAnythingIsWritten)
{
    // program tells whether SetProgram is called, texts is the path given to the core, and text is
    // the message expected from the save.
    struct Case
    {
        const char* name;
        bool program;
        std::string texts;
        std::string text;
    };
    // This file is not written anywhere. Creating a core with its path works; the error is
    // expected only when saving.
    const std::string missing = m_work.File("missing.dat");
    const Case cases[] = {
        {"no program", false, m_work.File("texts.dat"),
         "The presentation program is not available."},
        {"no texts", true, missing,
         "The presentation cannot carry its interface texts: " + missing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskanFacade* core =
            qvVeskanFacade::Create(kGraphics, kMachineBar, qvVeskanStartUpParams(c.texts), kFrame);
        if (c.program)
            SetProgram(*core);
        qvtest::ExpectError<misc::qvException>([&] { core->SaveAsExe(Folder(), true, "x"); }, 0,
                                               c.text);
        // Holds for both cases because they share one folder: anything left by the first would
        // also fail the second.
        EXPECT_FALSE(std::filesystem::exists(Folder()));
        // The next case needs a core with other texts, so this one has to go first.
        qvVeskanFacade::Destroy();
    }
}

TEST_F(PresentationTest, AMachineThatCannotLoadLeavesNoFacade)
{
    qvVeskanFacade* core = CreateCore();
    core->LoadMachineDefinition(m_work.File("machine/mill3x.xml"), nullptr);
    SetProgram(*core);
    core->SaveAsExe(Folder(), true, "x");
    qvVeskanFacade::Destroy();
    // Cuts the machine file short after the save. The parameters stay valid, so opening gets as
    // far as the machine and fails there.
    qvtest::WriteFileBytes(Folder() + "/machine/mill3x.xml", "<machine");
    EXPECT_THROW(qvVeskanFacade::CreatePresentationFacade(
                     kGraphics, kMachineBar, Folder() + "/qvveskanpresentation.bin", kFrame),
                 misc::qvException);
    // After the exception no half-built facade may stay behind as the current one.
    EXPECT_EQ(qvVeskanFacade::GetFacade(), nullptr);
}

// ---- One program file: the launcher with the archive ----------------------

std::u16string Wide(const std::string& text)
{
    // The archive classes take UTF-16 paths and names, while the fixture works with UTF-8 strings.
    std::u16string wide;
    misc::Utf8ToUtf16(text, wide);
    return wide;
}

// Used for the failure message, to show a UTF-16 name as readable text.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    misc::Utf16ToUtf8(text, narrow);
    return narrow;
}

// Lists the GUI's two files, as the GUI does.
class LayoutHandler : public qvVeskanPluginNotificationHandler
{
public:
    explicit LayoutHandler(const std::string& folder) : m_folder(folder) {}
    void OnCreatePresentation(std::vector<qvVeskanDependence>& files) override
    {
        // The sources have temporary names and get their final ones here. The order of the two
        // calls is also their order in the archive, which the packing test checks.
        files.push_back(qvVeskanDependence(true, m_folder + "/layout.tmp", "default.layout"));
        files.push_back(qvVeskanDependence(true, m_folder + "/settings.tmp", "gui_settings.ini"));
    }
    std::string m_folder;
};

// Adds a launcher and a machine without subfolders, since one program file cannot take a machine
// with parts in a folder. Temporary files are led into a folder of its own that can be checked
// afterwards.
class PackedPresentationTest : public PresentationTest
{
protected:
    void SetUp() override
    {
        // Must come first: it clears the old facade and writes texts.dat, which the packing core
        // is created with.
        PresentationTest::SetUp();
        qvtest::WriteFileBytes(m_work.File("layout.tmp"), "layout");
        qvtest::WriteFileBytes(m_work.File("settings.tmp"), "[defaults]\n");
        // The literal is split because a hex escape takes every hex digit that follows: in
        // "\x7fELF" the E would become part of the number.
        qvtest::WriteFileBytes(m_work.File("launcher"), "\x7f"
                                                        "ELF launcher");
        // The machine with every part beside it.
        std::filesystem::create_directories(m_work.File("flat"));
        // Copied unchanged, so this machine still looks for vise.stl beside itself.
        qvtest::WriteFileBytes(m_work.File("flat/mill3x.xml"),
                               qvtest::ReadFileBytes(kMachines + "/mill3x.xml"));
        for (const char* part : kParts)
            qvtest::WriteFileBytes(m_work.File(std::string("flat/") + part),
                                   qvtest::ReadFileBytes(kMachines + "/" + part));
        qvtest::WriteFileBytes(m_work.File("flat/vise.stl"),
                               qvtest::ReadFileBytes(kMachines + "/vise.stl"));
        std::filesystem::create_directories(m_work.File("tmp"));
    }

    // With a launcher set, SaveAsExe takes its first argument as the file to write instead of a
    // folder. The layout handler is registered here in place of the base fixture's, so extra.txt
    // is not carried.
    qvVeskanFacade* CreatePackingCore()
    {
        qvVeskanFacade* core = qvVeskanFacade::Create(
            kGraphics, kMachineBar, qvVeskanStartUpParams(m_work.File("texts.dat")), kFrame);
        core->RegisterNotificationHandler(m_layouts);
        SetProgram(*core);
        core->SetPresentationLauncher(m_work.File("launcher"));
        return core;
    }

    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> m_layouts{
        new LayoutHandler(m_work.File(""))};
    // Points TMPDIR at the folder that SetUp creates, so a test can see whether a save leaves
    // anything behind there.
    qvtest::ScopedEnvironment m_tmpdir{"TMPDIR", m_work.File("tmp")};
};

TEST_F(PackedPresentationTest, OneFileCarriesTheFilesAndTheLaunchersParameters)
{
    qvVeskanFacade* core = CreatePackingCore();
    core->LoadMachineDefinition(m_work.File("flat/mill3x.xml"), nullptr);
    core_fixtures::OperationList operations = ThreeOperations();
    core->LoadOperations(operations, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    const std::string show = m_work.File("show.run");
    core->SaveAsExe(show, true, "Packed");
    // Whatever packing places in the temporary folder has to be gone once the save returns.
    EXPECT_TRUE(qvtest::ListFolder(m_work.File("tmp")).empty());
    // The launcher comes first in the file, so the file starts as a program: 1 byte for the escape
    // and 12 for "ELF launcher" make 13.
    EXPECT_EQ(qvtest::ReadFileBytes(show).compare(0, 13,
                                                  "\x7f"
                                                  "ELF launcher"),
              0);

    std::vector<std::u16string> names;
    {
        // The archive does not begin at byte 0, because the launcher stands before it. The block
        // ends its use of the file before the parameters open the same one.
        pack::qvSolidArchive archive(Wide(show), pack::qvSolidArchive::kFindStart);
        for (const pack::qvSolidArchiveEntry& entry : archive.GetEntries())
            names.push_back(entry.m_name);
    }
    // Keeps front() and end() - 3 valid, and with four names the first entry cannot be one of the
    // last three.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), u"qvveskanpresentation");
    // The handler's files follow the presentation's own, and parameters.bin closes the archive.
    EXPECT_EQ(
        std::vector<std::u16string>(names.end() - 3, names.end()),
        (std::vector<std::u16string>{u"default.layout", u"gui_settings.ini", u"parameters.bin"}));
    // Only presence is checked for these, not their place. The machine and its parts have bare
    // names, with no machine/ before them as in a saved folder.
    for (const char16_t* name : {u"mill3x.xml", u"vise.stl", u"qvveskanpresentation.bin",
                                 u"simulation.bin", u"qvVeskan_res.dll", u"libqvVeskApp.so"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << Narrow(name);

    pack::qvSolidArchiveParameters parameters(Wide(show), nullptr);
    parameters.Load();
    EXPECT_EQ(parameters.GetMode(), 3);
    EXPECT_EQ(parameters.GetDeleteFlag(), 1);
    EXPECT_EQ(parameters.GetFolder(), u"");
    EXPECT_EQ(parameters.GetProgram(), u"qvveskanpresentation");
    // The machine is named without a folder because it is unpacked right beside the program.
    EXPECT_EQ(parameters.GetArguments(), u"-ncFile= -machDef=mill3x.xml");

    // Extracted, the folder runs as the folder of a saved presentation does.
    const std::string folder = m_work.File("extracted");
    std::filesystem::create_directories(folder);
    // The stored folder is empty, as checked above, so the target has to be set before extracting.
    parameters.SetFolder(Wide(folder));
    parameters.ExtractAll();
    EXPECT_EQ(qvtest::ReadFileBytes(folder + "/default.layout"), "layout");
    qvVeskanFacade::Destroy();
    qvVeskanFacade* shown = qvVeskanFacade::CreatePresentationFacade(
        kGraphics, kMachineBar, folder + "/qvveskanpresentation.bin", kFrame);
    EXPECT_EQ(shown->GetCaption(), "Packed");
    // The packed parameters name the machine without machine/, so it resolves to the extraction
    // folder itself.
    EXPECT_EQ(shown->GetMachineFileName(), folder + "/mill3x.xml");
    EXPECT_EQ(shown->GetOperations().GetNumberOfMoves(), 5u);
}

TEST_F(PackedPresentationTest, AMachineWithASubfolderCannotGoIntoOneFile)
{
    qvVeskanFacade* core = CreatePackingCore();
    // Uses the machine whose vise lies in parts/. The refusal names that folder and leaves neither
    // a program file nor temporary files.
    core->LoadMachineDefinition(m_work.File("machine/mill3x.xml"), nullptr);
    const std::string show = m_work.File("show.run");
    qvtest::ExpectError<misc::qvException>(
        [&] { core->SaveAsExe(show, true, "x"); }, 0,
        "The presentation cannot carry the folder parts of the machine in one program file");
    EXPECT_FALSE(std::filesystem::exists(show));
    EXPECT_TRUE(qvtest::ListFolder(m_work.File("tmp")).empty());
}

// ---- The parameters file --------------------------------------------------

std::string U32(uint32_t value)
{
    // Lowest byte first, whatever the byte order of the computer: U32(1) gives 01 00 00 00.
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A length of four bytes, then the text without a closing zero: Text("Demo") is 04 00 00 00 and
// the four letters, 8 bytes in all.
std::string Text(const std::string& text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// The bytes are put together by hand, not with Write, so a change made to reader and writer alike
// would still be noticed.
TEST(PresentationParams, AreReadByteForByteAndDamagedFilesRefused)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("show.bin");
    // "QVPP", version 1, then texts, caption, machine and simulation.
    const std::string good =
        "QVPP" + U32(1) + Text("res.dll") + Text("Demo") + Text("m/mill.xml") + Text("/abs/s.bin");
    qvtest::WriteFileBytes(path, good);
    qvVeskanPresentationParams params;
    ASSERT_TRUE(qvVeskanPresentationParams::Read(path, params));
    EXPECT_EQ(params.m_resourceFileName, "res.dll");
    EXPECT_EQ(params.m_caption, "Demo");
    // A relative name is joined to the folder of the parameters file, while the absolute one two
    // lines below comes back unchanged.
    EXPECT_EQ(qvVeskanPresentationParams::Resolve(path, params.m_machineFileName),
              folder.File("m/mill.xml"));
    EXPECT_EQ(qvVeskanPresentationParams::Resolve(path, params.m_simulationFileName), "/abs/s.bin");
    // Written back, the same bytes.
    ASSERT_TRUE(qvVeskanPresentationParams::Write(folder.File("again.bin"), params));
    EXPECT_EQ(qvtest::ReadFileBytes(folder.File("again.bin")), good);

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each entry breaks one rule. The mark takes bytes 0 to 3 and the version 4 to 7, so substr(8)
    // keeps just the texts, and a cut at 10 leaves two of the four bytes of the first length. The
    // 5000 letters are complete and followed by three valid empty texts, so only a limit on the
    // length can refuse them. The extra "x" shows that the data must end right after the fourth
    // text.
    const Case bad[] = {
        {"empty", ""},
        {"wrong mark", "QVPX" + good.substr(4)},
        {"version 2", "QVPP" + U32(2) + good.substr(8)},
        {"no texts", "QVPP" + U32(1)},
        {"truncated length", good.substr(0, 10)},
        {"truncated text", good.substr(0, good.size() - 1)},
        {"three texts", "QVPP" + U32(1) + Text("a") + Text("b") + Text("c")},
        {"a byte more", good + "x"},
        {"length beyond the data", "QVPP" + U32(1) + U32(0xFFFFFFF0u) + "abc"},
        {"text too long",
         "QVPP" + U32(1) + Text(std::string(5000, 'a')) + Text("") + Text("") + Text("")},
    };
    for (const Case& c : bad)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(path, c.bytes);
        qvVeskanPresentationParams kept;
        // Set beforehand to show that a refused file leaves the caller's values alone, even where
        // some texts could be read before the damage.
        kept.m_caption = "kept";
        EXPECT_FALSE(qvVeskanPresentationParams::Read(path, kept));
        EXPECT_EQ(kept.m_caption, "kept");
        // The facade's reader keeps the same rule, so a caller can fill in defaults first and go
        // on with them when it returns false.
        qvVeskanStartUpParams startUp("default.dll");
        EXPECT_FALSE(qvVeskanFacade::ReadPresentationParamsBinFile(path, startUp));
        EXPECT_EQ(startUp.GetResourceFileName(), "default.dll");
    }
    // A file that does not exist gives false like a damaged one, not an exception.
    EXPECT_FALSE(qvVeskanPresentationParams::Read(folder.File("missing.bin"), params));
}

} // namespace test_presentation
