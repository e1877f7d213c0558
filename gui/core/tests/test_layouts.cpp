/*
 * Runs the whole GUI controller against a temporary settings home and checks which layout ends up
 * in the settings store and on the screen. A test prepares saved arrangements and layout files,
 * creates a GUI through the fixture, acts through the controller or the frame's commands, and then
 * compares the profile's key, the hidden panes and the recorded message boxes. Small layouts with
 * a "Marker" value show which source was loaded where the arrangement itself does not matter. What
 * exists before the GUI is created decides the layout it starts with, so profiles and files are
 * set up first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/misc/qvFileName.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiBuiltinLayouts.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutFile.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

namespace test_layouts
{

using qvguitest::BoxRecorder;
typedef std::vector<uint8_t> Bytes;
typedef std::set<std::string> Names;

const char* const kSection = "Veskan BCGCB v64";
const char* const kErrorHead = "Error occured in program: \n";

// An id without a built-in layout gives no bytes. WriteLayoutKey gives the same for a key that
// does not exist, so a comparison of the two says something only for a known id.
Bytes BuiltinBytes(unsigned int id)
{
    const qvVeskGuiLayout::BuiltinLayout* layout = qvVeskGuiLayout::FindBuiltinLayout(id);
    return layout == nullptr ? Bytes() : Bytes(layout->data, layout->data + layout->size);
}

Bytes U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The prefix is made by the library, so these fixtures follow the file format's own length coding.
Bytes Str(const std::string& text)
{
    Bytes bytes;
    qvVeskGuiLayout::AppendLayoutString(bytes, text);
    return bytes;
}

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A layout that sets only the string value "Marker" at its root.
Bytes MarkerLayout(const std::string& marker)
{
    // The closing zero counts as data. For "file" the size is 5 and the whole layout 28 bytes: 4
    // for the value count, 7 for the name, 4 each for type and size, 5 of data and 4 for the
    // sub-key count.
    const std::string data = marker + '\0';
    return Cat({U32(1), Str("Marker"), U32(1), U32(static_cast<uint32_t>(data.size())),
                Bytes(data.begin(), data.end()), U32(0)});
}

// The value "Marker" of the key without its zero, or "none".
std::string MarkerOf(const std::string& keyPath)
{
    platform::SettingsKey key;
    // Exists is asked first because Create would make the key, and a mere look at the marker would
    // then change what the test examines. A key that is not there and a key without a marker both
    // give "none".
    if (!platform::SettingsKey::Exists(keyPath) ||
        key.Create(keyPath) != platform::kSettingsSuccess)
        return "none";
    uint32_t size = 0;
    if (key.QueryValue("Marker", nullptr, nullptr, &size) != platform::kSettingsSuccess)
        return "none";
    std::string data(size, '\0');
    key.QueryValue("Marker", nullptr, &data[0], &size);
    // Cuts at the first zero; without one, find gives npos and substr keeps the whole text.
    return data.substr(0, data.find('\0'));
}

void SetMarker(const std::string& keyPath, const std::string& marker)
{
    platform::SettingsKey key;
    ASSERT_EQ(platform::kSettingsSuccess, key.Create(keyPath));
    // The zero is stored with the text, as in MarkerLayout, so both ways of setting a marker give
    // the same value. Other values of the key stay.
    const std::string data = marker + '\0';
    ASSERT_EQ(platform::kSettingsSuccess,
              key.SetValue("Marker", platform::kSettingsTypeString, data.data(),
                           static_cast<uint32_t>(data.size())));
}

// The panes of the frame that are hidden.
Names HiddenPanes(qvVeskFrame& frame)
{
    // Toolbars count as well, since all panes of the dock manager are visited. For a tabbed bar
    // the pages are entered instead of the bar, each by what the frame says about it, because a
    // page can be hidden while its bar is shown.
    Names hidden;
    wxAuiPaneInfoArray& panes = frame.GetDockManager().GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
    {
        const std::string name = panes.Item(i).name.ToStdString();
        // A tabbed bar stands for its pages.
        const std::vector<std::string> pages = frame.GetTabbedPages(name);
        if (pages.empty() && !panes.Item(i).IsShown())
            hidden.insert(name);
        for (const std::string& page : pages)
            if (!frame.IsPaneShown(page))
                hidden.insert(page);
    }
    return hidden;
}

// The docking bars a layout without windows hides: all but the graphics view.
const Names kDockingBars = {qvVeskFrame::kPaneMachineBar,       qvVeskFrame::kPaneStats,
                            qvVeskFrame::kPaneMoveList,         qvVeskFrame::kPaneAxisSliders,
                            qvVeskFrame::kPaneToolpathAnalysis, qvVeskFrame::kPaneSimulation,
                            qvVeskFrame::kPaneMoveSlider,       qvVeskFrame::kPaneReport};

void RunCommand(qvVeskFrame& frame, int command)
{
    // ProcessWindowEvent calls the handler directly, so the command has run when this function
    // returns and the test can look at the result without pumping events.
    wxCommandEvent event(wxEVT_MENU, platform::kit::GetWxCommandId(command));
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

bool IsCommandEnabled(qvVeskFrame& frame, int command)
{
    // Asks the frame the way wxWidgets does before it shows a menu item. The event starts out as
    // not enabled, so a command that no handler enables reads as disabled.
    wxUpdateUIEvent event(platform::kit::GetWxCommandId(command));
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
    return event.GetEnabled();
}

// A controller whose record stays out of the default settings file beside
// the test program (a presentation uses that file).
class QuietController : public qvVeskGuiController
{
public:
    void SaveParams(qvVeskGuiControllerParams&) override {}
};

// Runs in another folder while alive.
class CurrentFolder
{
public:
    // The current folder belongs to the whole process, so it has to be put back for later tests.
    // The old one is stored first; if the change throws, nothing has been changed.
    explicit CurrentFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// A file beside the GUI library while alive.
class LibraryFile
{
public:
    // Folder and name are joined without a separator, so the folder has to end with one.
    LibraryFile(const std::string& folder, const std::string& name, const Bytes& bytes)
        : m_path(folder + name)
    {
        qvtest::WriteFileBytes(m_path, AsText(bytes));
    }
    // Removes the file also when an ASSERT leaves the test early. The folder is not a temporary
    // one, and a file left there could be found by a later run. Copying is ruled out because each
    // copy would remove the file again.
    ~LibraryFile() { std::remove(m_path.c_str()); }
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

private:
    std::string m_path;
};

// Holds what the tests share: the settings home, a recorder for message boxes, the path of the
// settings file and the one controller. Create and CreatePresentation replace that controller, so
// references to an earlier controller or its frame end there.
class Layouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running without wxWidgets.
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_ini = m_home.File("gui_settings.ini");
    }

    void TearDown() override
    {
        // Several tests shut the controller down themselves, so ShutDown has to bear a second
        // call.
        if (m_controller)
            m_controller->ShutDown();
        m_controller.reset();
        // The runner set by a test refers to local variables of that test, which are gone by now.
        // It is dropped before the pending events are pumped.
        platform::kit::SetFileDialogRunner(nullptr);
        // The GUI's texts outlive the GUI; later tests expect none.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Events left over from the closed frame are handled while wxWidgets is still held; the
        // release has to come after this.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // A normal GUI, with the verifier (and its plug-in) or without.
    qvVeskGuiController& Create(bool verifier, const std::string& settings = "[startup]\n",
                                const qvVeskGuiLayoutParams& layout = qvVeskGuiLayoutParams())
    {
        // Both switches and the settings file have to be in place before CreateGUI, which chooses
        // the profile and the first layout by them.
        qvVeskanFacade::SetVerifierAvailableForTests(verifier);
        qvVeskanFacade::SetVerifierPluginAvailableForTests(verifier);
        qvtest::WriteFileBytes(m_ini, settings);
        // The new controller is built before reset destroys the old one. A test that creates a
        // second GUI therefore shuts the first down beforehand, so that its arrangement is stored
        // and its frame closed.
        m_controller.reset(new QuietController);
        qvVeskanStartUpParams startUp(QV_GUI_GERMAN_TEXTS_FILE);
        qvVeskGuiLayoutParams flags = layout;
        qvVeskGuiStartUpParams record(startUp, flags);
        m_controller->CreateGUI(nullptr, QV_GUI_GERMAN_TEXTS_FILE, record, m_ini);
        platform::kit::PumpPending();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. The test goes
        // on after a failure here.
        EXPECT_NE(m_controller->GetFrame(), nullptr);
        return *m_controller;
    }

    qvVeskGuiController& CreatePresentation(bool verifier)
    {
        qvVeskanFacade::SetVerifierAvailableForTests(verifier);
        qvVeskanFacade::SetVerifierPluginAvailableForTests(verifier);
        // The presentation is a small file with placeholder contents; these tests look at its
        // layout alone. Unlike Create, this passes no settings file, so m_ini plays no part.
        const std::string show = m_home.File("show.bin");
        qvtest::WriteFileBytes(show, "presentation");
        misc::qvFileName name(show, false);
        m_controller.reset(new QuietController);
        m_controller->CreatePresentationGUI(nullptr, QV_GUI_GERMAN_TEXTS_FILE, name);
        platform::kit::PumpPending();
        EXPECT_NE(m_controller->GetFrame(), nullptr);
        return *m_controller;
    }

    std::string Profile(const std::string& profile) const
    {
        // GetRegistry has to end with a separator, as none is added after it.
        // Profile("simulation") is that root, then kSection, a backslash and "simulation".
        return qvVeskGuiController::GetRegistry() + kSection + "\\" + profile;
    }

    std::string WriteLayoutFile(const std::string& name, const Bytes& bytes)
    {
        // A second call with the same name replaces the file, which the loop over bad files relies
        // on.
        const std::string path = m_home.File(name);
        qvtest::WriteFileBytes(path, AsText(bytes));
        return path;
    }

    qvtest::TempSettingsHome m_home;
    BoxRecorder m_boxes;
    std::string m_ini;
    std::unique_ptr<qvVeskGuiController> m_controller;
};

TEST_F(Layouts, TheBuiltInLayoutsAreTheFilesAndParseToTheirLastByte)
{
    std::vector<std::string> files;
    // The list is split at commas, so no path in it may contain one.
    std::stringstream list(QV_BUILTIN_LAYOUT_FILES);
    for (std::string file; std::getline(list, file, ',');)
        files.push_back(file);
    // The ids stand in the order of the file list and are matched by position. 409 to 411 are for
    // a GUI with the verifier: all windows, the default, and the graphics view alone. 412 to 414
    // are the same three without it.
    const unsigned int ids[] = {409, 410, 411, 412, 413, 414};
    ASSERT_EQ(files.size(), std::size(ids));
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(files[i]);
        const Bytes bytes = BuiltinBytes(ids[i]);
        EXPECT_EQ(AsText(bytes), qvtest::ReadFileBytes(files[i]));
        const std::string target = "Parsed\\" + std::to_string(ids[i]);
        // The parser refuses a byte left over; reading back gives the same bytes.
        qvVeskGuiLayout::ReadLayoutKey(bytes, target);
        EXPECT_EQ(bytes, qvVeskGuiLayout::WriteLayoutKey(target));
    }
    // The neighbours on both sides of the range have no layout.
    EXPECT_EQ(qvVeskGuiLayout::FindBuiltinLayout(408), nullptr);
    EXPECT_EQ(qvVeskGuiLayout::FindBuiltinLayout(415), nullptr);
}

TEST_F(Layouts, ASavedLayoutFileHoldsTheScreenAndParsesToItsLastByte)
{
    qvVeskGuiController& controller = Create(false);
    qvVeskFrame& frame = *controller.GetFrame();
    frame.ShowPane(qvVeskFrame::kPaneStats, false);
    const std::string path = m_home.File("default.layout");
    controller.SaveLayout(path);
    const std::string text = qvtest::ReadFileBytes(path);
    const Bytes bytes(text.begin(), text.end());
    // Saving to a path also brings the profile's key up to date, so file and key hold the same
    // bytes. Hiding the pane just before shows that the present screen is saved and not the
    // arrangement loaded at the start.
    EXPECT_EQ(bytes, qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry()));
    qvVeskGuiLayout::ReadLayoutKey(bytes, "Parsed");
    EXPECT_EQ(bytes, qvVeskGuiLayout::WriteLayoutKey("Parsed"));
    // Beside the simulation bar, which the default layout hides.
    const Names hidden = {qvVeskFrame::kPaneStats, qvVeskFrame::kPaneSimulation};
    EXPECT_EQ(hidden, HiddenPanes(frame));
    EXPECT_TRUE(m_boxes.Texts().empty());
    controller.ShutDown();

    // The file names no profile: another profile takes the same arrangement.
    Create(true).LoadLayout(path);
    EXPECT_EQ(hidden, HiddenPanes(*m_controller->GetFrame()));
    EXPECT_EQ(m_controller->GetLayoutProfile(), "verification");
}

// One kind of GUI: how to create it, the profile it has to use and the id of the built-in layout
// it starts with when nothing is saved.
struct ProfileCase
{
    const char* name;
    bool presentation;
    bool verifier;
    const char* profile;
    unsigned int resetLayout;
};

// GoogleTest finds this by the type's namespace and prints the row's name when a test fails;
// without it the message would show the raw bytes of the struct.
void PrintTo(const ProfileCase& row, std::ostream* out)
{
    *out << row.name;
}

// The default layout depends on the verifier alone: 410 with it, 413 without, for a normal GUI and
// a presentation alike. The presentation profiles lie one key deeper.
const ProfileCase kProfiles[] = {
    {"Simulation", false, false, "simulation", 413},
    {"Verification", false, true, "verification", 410},
    {"PresentationSimulation", true, false, "presentation\\simulation", 413},
    {"PresentationVerification", true, true, "presentation\\verification", 410},
};

class Profiles : public Layouts, public ::testing::WithParamInterface<ProfileCase>
{
};

TEST_P(Profiles, EachGuiKeepsItsArrangementInItsOwnProfile)
{
    const ProfileCase& row = GetParam();
    std::vector<std::string> others;
    for (const ProfileCase& other : kProfiles)
    {
        // One side is made a std::string so that the texts are compared and not two pointers.
        // Marking the other three profiles makes both mistakes visible: loading from a foreign
        // profile would bring a marker in, and saving to one would change its bytes.
        if (other.profile != std::string(row.profile))
        {
            others.push_back(Profile(other.profile));
            SetMarker(others.back(), other.profile);
        }
    }
    std::vector<Bytes> before;
    for (const std::string& other : others)
        before.push_back(qvVeskGuiLayout::WriteLayoutKey(other));

    qvVeskGuiController& controller =
        row.presentation ? CreatePresentation(row.verifier) : Create(row.verifier);
    EXPECT_EQ(controller.GetLayoutProfile(), row.profile);
    EXPECT_EQ(controller.GetLayoutRegistryBase(), std::string(kSection) + "\\" + row.profile);
    EXPECT_EQ(controller.GetLayoutRegistry(), Profile(row.profile));
    // Without a saved arrangement or layout files the default one is loaded.
    EXPECT_EQ(BuiltinBytes(row.resetLayout),
              qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry()));
    // Hiding a pane makes the arrangement differ from the default, so the comparison after
    // ShutDown shows that closing the GUI stored it in the profile.
    controller.GetFrame()->ShowPane(qvVeskFrame::kPaneReport, false);
    controller.ShutDown();

    const Bytes saved = qvVeskGuiLayout::WriteLayoutKey(Profile(row.profile));
    EXPECT_NE(BuiltinBytes(row.resetLayout), saved);
    for (size_t i = 0; i < others.size(); ++i)
    {
        SCOPED_TRACE(others[i]);
        EXPECT_EQ(before[i], qvVeskGuiLayout::WriteLayoutKey(others[i]));
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The name becomes part of the test's name, where GoogleTest takes letters and digits and wants
// each one once.
INSTANTIATE_TEST_SUITE_P(Layouts, Profiles, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<ProfileCase>& info)
                         { return std::string(info.param.name); });

// One command of the layouts menu, with or without the verifier, and what it must lead to: the id
// of the built-in layout and the set of hidden panes.
struct ChoiceCase
{
    const char* name;
    int command;
    bool verifier;
    unsigned int layout;
    Names hidden;
};

void PrintTo(const ChoiceCase& row, std::ostream* out)
{
    *out << row.name;
}

// Only the default layout hides the simulation bar. "All windows" hides nothing, and "graphics
// only" hides the docking bars but leaves the toolbars.
const ChoiceCase kChoices[] = {
    {"AllWindowsWithVerifier", qvVeskFrame::kCommandAllWindows, true, 409, {}},
    {"AllWindows", qvVeskFrame::kCommandAllWindows, false, 412, {}},
    {"GraphicsOnlyWithVerifier", qvVeskFrame::kCommandGraphicsOnly, true, 411, kDockingBars},
    {"GraphicsOnly", qvVeskFrame::kCommandGraphicsOnly, false, 414, kDockingBars},
    {"ResetWithVerifier",
     qvVeskFrame::kCommandResetLayout,
     true,
     410,
     {qvVeskFrame::kPaneSimulation}},
    {"Reset", qvVeskFrame::kCommandResetLayout, false, 413, {qvVeskFrame::kPaneSimulation}},
};

class Choices : public Layouts, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(Choices, TheLayoutsMenuLoadsTheBuiltInLayoutForTheVerifier)
{
    const ChoiceCase& row = GetParam();
    qvVeskGuiController& controller = Create(row.verifier);
    qvVeskFrame& frame = *controller.GetFrame();
    // A saved arrangement unlike every built-in one.
    frame.ShowPane(qvVeskFrame::kPaneSimulation, true);
    frame.ShowPane(qvVeskFrame::kPaneMachineBar, false);
    frame.ShowPane(qvVeskFrame::kToolbarFocus, false);
    controller.SaveLayout();
    // Makes sure that the starting point is as intended, since otherwise a command that did
    // nothing could pass. The extra parentheses keep the macro from taking the comma inside the
    // braces for one between its arguments.
    ASSERT_EQ((Names{qvVeskFrame::kPaneMachineBar, qvVeskFrame::kToolbarFocus}),
              HiddenPanes(frame));

    RunCommand(frame, row.command);
    // A pane that the built-in layouts do not name is hidden by them: when the
    // frame gains one, they are written again (qvMakeBuiltinLayouts).
    EXPECT_EQ(BuiltinBytes(row.layout),
              qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry()));
    EXPECT_EQ(row.hidden, HiddenPanes(frame));
    EXPECT_TRUE(frame.IsPaneShown(qvVeskFrame::kPaneGraphicsView));
    // The verifier's toolbar exists as a pane only in a GUI with the verifier, whichever layout is
    // loaded.
    EXPECT_EQ(frame.HasPane(qvVeskFrame::kToolbarVerifier), row.verifier);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, Choices, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info)
                         { return std::string(info.param.name); });

TEST_F(Layouts, TheHostsLayoutFlagOffersOnlyTheReset)
{
    const int commands[] = {qvVeskFrame::kCommandResetLayout, qvVeskFrame::kCommandAllWindows,
                            qvVeskFrame::kCommandGraphicsOnly, qvVeskFrame::kCommandSaveLayout,
                            qvVeskFrame::kCommandLoadLayout};
    // Both values run in one test, so the first GUI is shut down at the end of its round, before
    // Create replaces it.
    for (const bool offered : {true, false})
    {
        qvVeskGuiLayoutParams layout;
        layout.SetEnableMenuLayouts(offered);
        qvVeskFrame& frame = *Create(false, "[startup]\n", layout).GetFrame();
        for (const int command : commands)
        {
            SCOPED_TRACE(std::to_string(command) + (offered ? " offered" : " not offered"));
            // With the flag set all five commands are enabled; without it kCommandResetLayout
            // alone stays so.
            EXPECT_EQ(IsCommandEnabled(frame, command),
                      offered || command == qvVeskFrame::kCommandResetLayout);
        }
        m_controller->ShutDown();
    }
}

TEST_F(Layouts, SaveAndLoadLayoutAskForALayoutFile)
{
    qvVeskGuiController& controller = Create(false);
    qvVeskFrame& frame = *controller.GetFrame();
    const std::string path = m_home.File("mine.layout");
    std::vector<std::string> asked;
    // Stands in for the file dialog: it notes what it was asked and answers with the same path
    // each time, so the load reads the file that the save wrote.
    platform::kit::SetFileDialogRunner(
        [&](bool open, const std::string& extension, const std::string& initial,
            const std::string& filter, std::string& chosen)
        {
            asked.push_back((open ? "open " : "save ") + extension + " [" + initial + "] " +
                            filter);
            chosen = path;
            return platform::kit::kKitFileOk;
        });
    frame.ShowPane(qvVeskFrame::kPaneMoveList, false);
    RunCommand(frame, qvVeskFrame::kCommandSaveLayout);
    EXPECT_EQ(qvtest::ReadFileBytes(path),
              AsText(qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry())));

    // The pane is shown again and that state saved to the profile. When the load hides the pane,
    // this can only come from the file, as the profile no longer says so.
    frame.ShowPane(qvVeskFrame::kPaneMoveList, true);
    controller.SaveLayout();
    RunCommand(frame, qvVeskFrame::kCommandLoadLayout);
    EXPECT_EQ((Names{qvVeskFrame::kPaneMoveList, qvVeskFrame::kPaneSimulation}),
              HiddenPanes(frame));
    // The frame asks for the extension without a dot, suggests no file name and gives the filter
    // as a text and a pattern separated by bars. With the text checked below, the filter reads "
    // Layoutdateien (*.layout)|*.layout||".
    EXPECT_EQ(asked,
              (std::vector<std::string>{
                  "save layout [] " + GetResourceText(125, "qvVeskan") + "(*.layout)|*.layout||",
                  "open layout [] " + GetResourceText(125, "qvVeskan") + "(*.layout)|*.layout||"}));
    EXPECT_EQ(GetResourceText(125, "qvVeskan"), " Layoutdateien ");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(Layouts, ABadLayoutFileIsReportedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    // The good layout has 28 bytes. Without the last one, three bytes remain for the sub-key
    // count, which is therefore cut short. In the second case the value count is replaced by
    // 0x7FFFFFFF, with 24 bytes left for the values.
    const Bytes good = MarkerLayout("file");
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1), "The layout file is cut short."},
        {"huge count", Cat({U32(0x7FFFFFFF), Bytes(good.begin() + 4, good.end())}),
         "The layout file counts more values than it holds."},
        {"bad key name", Cat({U32(0), U32(1), Str(".."), U32(0), U32(0)}),
         "The layout file names a key \"..\" that is not a plain name."},
    };
    qvVeskGuiController& controller = Create(false);
    qvVeskFrame& frame = *controller.GetFrame();
    // The screen now differs from the default layout, so a fallback to the default after an error
    // would show in the perspective string.
    frame.ShowPane(qvVeskFrame::kPaneStats, false);
    const wxString arrangement = frame.GetDockManager().SavePerspective();
    const Bytes before = qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A recorder for this round alone: the comparison wants exactly one box, and texts of
        // earlier rounds would add up otherwise.
        BoxRecorder boxes;
        controller.LoadLayout(WriteLayoutFile("bad.layout", c.bytes));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kErrorHead + c.text});
        EXPECT_EQ(before, qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry()));
        EXPECT_EQ(arrangement, frame.GetDockManager().SavePerspective());
    }
    BoxRecorder boxes;
    const std::string missing = m_home.File("missing.layout");
    controller.LoadLayout(missing);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{std::string(kErrorHead) + "No such file or directory"});
    EXPECT_EQ(before, qvVeskGuiLayout::WriteLayoutKey(controller.GetLayoutRegistry()));
}

TEST_F(Layouts, ADefaultLayoutIsTakenAsGivenThenBesideTheLibrary)
{
    qvVeskGuiController& controller = Create(false);
    const std::string layoutKey = controller.GetLayoutRegistry();
    // The folder of the presentation layout is taken as the library's folder, where a relative
    // layout name is looked for second.
    const std::string library =
        misc::qvFileName(controller.GetPresentationLayout(), false).GetFileDirectory();
    ASSERT_FALSE(library.empty());
    qvtest::TempFolder elsewhere;
    qvtest::TempFolder current;
    // Declared after the temporary folder it enters, so it is destroyed first and the process has
    // left that folder before it is removed.
    CurrentFolder inCurrent(current.Path());
    // The files lie beside the real library, where another test process may do the same at the
    // same time; the process id keeps the names apart.
    const std::string unique = "layouts_" + std::to_string(getpid());
    const std::string both = unique + "_both.layout";
    const std::string beside = unique + "_beside.layout";
    LibraryFile libraryBoth(library, both, MarkerLayout("library"));
    LibraryFile libraryOnly(library, beside, MarkerLayout("library only"));
    qvtest::WriteFileBytes(current.File(both), AsText(MarkerLayout("current")));
    qvtest::WriteFileBytes(elsewhere.File("given.layout"), AsText(MarkerLayout("given")));

    struct Case
    {
        std::string file;
        bool found;
        std::string marker;
    };
    // The order of the rows matters. The last two find nothing and must leave the key alone, so
    // they expect the marker that the third row loaded. In the second row the name exists in both
    // places, and the current folder wins.
    const Case cases[] = {
        {elsewhere.File("given.layout"), true, "given"},
        // A relative name exists as given in the current folder.
        {both, true, "current"},
        {beside, true, "library only"},
        {unique + "_nowhere.layout", false, "library only"},
        {"", false, "library only"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const Bytes before = qvVeskGuiLayout::WriteLayoutKey(layoutKey);
        EXPECT_EQ(controller.LoadDefaultLayout(c.file), c.found);
        EXPECT_EQ(MarkerOf(layoutKey), c.marker);
        if (!c.found)
        {
            EXPECT_EQ(before, qvVeskGuiLayout::WriteLayoutKey(layoutKey));
        }
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// What a GUI finds when it is created: the verifier, a saved arrangement and the lines of the
// settings file. The marker tells whose layout must win, and "none" stands for the built-in
// default, which carries no marker.
struct CreationCase
{
    const char* name;
    bool verifier;
    bool saved;
    const char* settings;
    const char* marker;
};

void PrintTo(const CreationCase& row, std::ostream* out)
{
    *out << row.name;
}

// Files of the settings: %enforced% and so on stand for marker files.
const CreationCase kCreations[] = {
    {"NothingGivesTheDefault", false, false, "", "none"},
    {"TheLayoutFileWithoutASavedOne", false, false, "layoutfilename=%ini%\n", "ini"},
    {"TheSavedOneBeforeTheLayoutFile", false, true, "layoutfilename=%ini%\n", "saved"},
    {"TheVerifiersFileWithTheVerifier", true, false,
     "layoutfilename=%ini%\nverifiermodelayoutfilename=%verifier%\n", "verifier"},
    {"TheLayoutFileWithoutTheVerifier", false, false,
     "layoutfilename=%ini%\nverifiermodelayoutfilename=%verifier%\n", "ini"},
    {"TheEnforcedOneOverTheSavedOne", false, true,
     "layoutfilename=%ini%\nenforcedlayoutfilename=%enforced%\n", "enforced"},
    {"AMissingEnforcedOneSwitchesToTheSavedOne", false, true,
     "layoutfilename=%ini%\nenforcedlayoutfilename=missing.layout\n", "saved"},
    {"AMissingEnforcedOneFallsBackToTheLayoutFile", false, false,
     "layoutfilename=%ini%\nenforcedlayoutfilename=missing.layout\n", "ini"},
};

class Creations : public Layouts, public ::testing::WithParamInterface<CreationCase>
{
};

TEST_P(Creations, TheLayoutChosenAtCreation)
{
    const CreationCase& row = GetParam();
    std::string settings = std::string("[startup]\n") + row.settings;
    for (const char* name : {"ini", "verifier", "enforced"})
    {
        const std::string placeholder = std::string("%") + name + "%";
        // Replaces the first occurrence, which is enough as no row uses a placeholder twice. A
        // marker file is written just for the placeholders a row contains, and each file's marker
        // equals its placeholder's name.
        const size_t at = settings.find(placeholder);
        if (at != std::string::npos)
            settings.replace(at, placeholder.size(),
                             WriteLayoutFile(std::string(name) + ".layout", MarkerLayout(name)));
    }
    const std::string profile = Profile(row.verifier ? "verification" : "simulation");
    // This has to happen before Create, which looks for a saved arrangement while it builds the
    // GUI.
    if (row.saved)
    {
        // A saved arrangement: the default one with a marker.
        qvVeskGuiLayout::ReadLayoutKey(BuiltinBytes(row.verifier ? 410 : 413), profile);
        SetMarker(profile, "saved");
    }
    Create(row.verifier, settings);
    EXPECT_EQ(MarkerOf(profile), row.marker);
    // MarkerOf also gives "none" for a key that does not exist, so this check shows that the
    // default was really stored.
    EXPECT_TRUE(platform::SettingsKey::Exists(profile));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, Creations, ::testing::ValuesIn(kCreations),
                         [](const ::testing::TestParamInfo<CreationCase>& info)
                         { return std::string(info.param.name); });

TEST_F(Layouts, AHiddenMenuStaysHiddenAfterEveryLoad)
{
    const std::string file = WriteLayoutFile("mine.layout", BuiltinBytes(412));
    // Six ways to load a layout, each run with both settings of hidemenu. The lambdas hold the
    // file name by reference, which is in order because it outlives the array.
    const std::pair<const char*, std::function<void(qvVeskGuiController&)>> loads[] = {
        {"saved", [](qvVeskGuiController& c) { c.SwitchLayout(); }},
        {"all windows", [](qvVeskGuiController& c) { c.LoadLayoutAllWindows(); }},
        {"no windows", [](qvVeskGuiController& c) { c.LoadLayoutNoWindows(); }},
        {"reset", [](qvVeskGuiController& c) { c.ResetLayout(); }},
        {"file", [&file](qvVeskGuiController& c) { c.LoadLayout(file); }},
        {"default file", [&file](qvVeskGuiController& c) { c.LoadDefaultLayout(file); }},
    };
    for (const bool hidden : {true, false})
    {
        SCOPED_TRACE(hidden ? "hidemenu=1" : "hidemenu=0");
        qvVeskGuiController& controller =
            Create(false, std::string("[startup]\nhidemenu=") + (hidden ? "1" : "0") + "\n");
        qvVeskFrame& frame = *controller.GetFrame();
        EXPECT_EQ(frame.IsMenuBarShown(), !hidden);
        for (const auto& load : loads)
        {
            SCOPED_TRACE(load.first);
            // As if the arrangement had shown the menu the other way.
            frame.ShowMenuBar(hidden);
            load.second(controller);
            EXPECT_EQ(frame.IsMenuBarShown(), !hidden);
        }
        // Shut down before the next round creates its own GUI with the other setting.
        controller.ShutDown();
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

} // namespace test_layouts
