/*
 * Starts the GUI through its facade from settings files and parameter records, and checks what
 * reaches the core, the trace, the frame and the error boxes. The fixture holds the toolkit, a
 * temporary settings home, the captured traces and the recorded boxes; a test writes its settings
 * first and then calls Initialize on a facade. One test stops at a recording facade to see just
 * the arguments handed on, while the others let the application be created and end it with
 * DestroyApplication before the facade is deleted. The load rows are a table whose placeholders
 * become paths when the test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/core/zeltVeskGuiFacade.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvDebugOutput.h"
#include "testing/qvTempFolder.h"

namespace test_startup
{

using qvguitest::BoxRecorder;

const std::string kData = QV_QVSIM_DATA_DIR;
// Heads the boxes for refused settings values, for the absent core and for a bad machine file. The
// box for a file that is no stored simulation comes without it.
const char* const kErrorHead = "Error occured in program: \n";

// The nine layout flags in their order.
std::vector<bool> Flags(const qvVeskGuiLayoutParams& layout)
{
    // The slot test addresses the flags by position: index 6 is the load NC menu and index 7 the
    // machine menu. Reordering this list would make it check another flag.
    return {layout.GetEnableMenuToolbars(),     layout.GetEnableControlBarMenu(),
            layout.GetEnableToolbarCustomize(), layout.GetEnableGraphicsAndBackground(),
            layout.GetEnableMenuWindows(),      layout.GetEnableMenuLayouts(),
            layout.GetEnableMenuLoadNC(),       layout.GetEnableMenuMachine(),
            layout.GetEnableMenuAppLook()};
}

// Keeps what the start-up operations hand on to the creation of the GUI,
// and creates nothing.
class RecordingFacade : public qvVeskGuiFacade
{
public:
    struct Call
    {
        std::string resourceLibrary;
        std::string settingsFile;
        std::vector<bool> flags;
    };

    using qvVeskGuiFacade::InitializeApplication;
    // Does not call the base, which is why no application comes into being. The using declaration
    // above keeps the base's other overloads visible, since an override alone would hide them.
    void InitializeApplication(HWND, const std::string& resourceLibrary,
                               const qvVeskGuiStartUpParams& params,
                               const std::string& settingsFile) override
    {
        calls.push_back({resourceLibrary, settingsFile, Flags(params.GetLayoutParams())});
    }

    std::vector<Call> calls;
};

// A facade of the standard or the customer kind, outside the single one.
class StandardFacade : public qvVeskGuiFacade
{
};

// GoogleTest builds a new fixture object for each test, so recorded traces and boxes do not carry
// over between tests. Within one test they add up over repeated starts.
class StartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Paired with the release that ends TearDown, so the toolkit outlives the facade. A
        // failure here leaves SetUp at once, and GoogleTest then skips the test body.
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_settings = m_home.File("gui_settings.ini");
        // The sink captures this fixture, so the previous one has to be put back before the
        // fixture is destroyed.
        m_previousSink =
            platform::SetDebugSink([this](const std::string& line) { m_trace.push_back(line); });
    }

    void TearDown() override
    {
        // Empty when a test used a facade of its own or has already ended its application. The
        // application is destroyed before its facade, and both while the sink still records.
        if (m_facade)
            m_facade->DestroyApplication();
        m_facade.reset();
        platform::SetDebugSink(m_previousSink);
        qvVeskanFacade::ResetTestHooks();
        // Handles what the shutdown left pending while the toolkit is still held.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    void WriteSettings(const std::string& startup)
    {
        qvtest::WriteFileBytes(
            m_settings, "[startup]\nresourcefilename=" + std::string(QV_GUI_GERMAN_TEXTS_FILE) +
                            "\n" + startup);
    }

    // Declared first and therefore destroyed last, so the settings home is still there while the
    // other members go.
    qvtest::TempSettingsHome m_home;
    // The traces are the GUI's: the core finds no verifier, whose own lines
    // would come between.
    qvtest::ScopedEnvironment m_noVerifier{"QV_VERIFIER_LIBRARY", "hidden"};
    BoxRecorder m_boxes;
    std::string m_settings;
    std::vector<std::string> m_trace;
    platform::DebugSink m_previousSink;
    std::unique_ptr<qvVeskGuiFacade> m_facade;
};

TEST_F(StartUp, EachSlotHandsOnItsSettingsNameAndLayoutFlags)
{
    // Only 1 switches a feature off; an absent key leaves it on.
    qvtest::WriteFileBytes(m_settings, "[startup]\ndisablemenuloadnc=1\ndisablemenumachine=2\n");
    // These settings name no resource file, unlike those of WriteSettings. The first call is
    // expected to carry this file, which lies beside the settings.
    qvtest::WriteFileBytes(m_home.File("qvVeskan_res.dll"), "texts");
    const std::vector<bool> allOn(9, true);
    std::vector<bool> fromFile = allOn;
    // Index 6 is the load NC menu, switched off by the value 1. Index 7, the machine menu, stays
    // on because its value is 2.
    fromFile[6] = false;

    RecordingFacade facade;
    facade.Initialize(nullptr, m_settings);
    // This form carries no layout, so all nine flags are expected on.
    const qvVeskanStartUpParams params("second_res.dll");
    facade.Initialize(nullptr, params);
    const qvVeskanStartUpParams third("third_res.dll");
    qvVeskGuiLayoutParams layout;
    layout.SetAllDisabled();
    const qvVeskGuiStartUpParams record(third, layout);
    facade.Initialize(nullptr, record);

    ASSERT_EQ(facade.calls.size(), 3u);
    EXPECT_EQ(facade.calls[0].resourceLibrary, m_home.File("qvVeskan_res.dll"));
    EXPECT_EQ(facade.calls[0].settingsFile, m_settings);
    EXPECT_EQ(facade.calls[0].flags, fromFile);
    EXPECT_EQ(facade.calls[1].resourceLibrary, "second_res.dll");
    EXPECT_EQ(facade.calls[1].settingsFile, "");
    EXPECT_EQ(facade.calls[1].flags, allOn);
    EXPECT_EQ(facade.calls[2].resourceLibrary, "third_res.dll");
    EXPECT_EQ(facade.calls[2].settingsFile, "");
    EXPECT_EQ(facade.calls[2].flags, std::vector<bool>(9, false));
    // Nothing made the core: the settings' start ends there.
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{std::string(kErrorHead) + "Core facade uninitialized!"});
    // The creation step's own trace, which the load test expects between these two, is absent
    // because the override replaces that step. The two starts without a settings file add no
    // lines.
    EXPECT_EQ(m_trace, (std::vector<std::string>{"ZIDEZIVO: Initialize\n",
                                                 "ZIDEZIVO: qvVeskGuiFacade::Initialize\n"}));
}

// A settings number that does not read stops the start with a box naming the
// file, the line and the value, whichever reader meets it first: the layout
// flags, the process-wide flags, the record, the core's options or the
// controller's own keys.
TEST_F(StartUp, ASettingsNumberThatDoesNotReadIsReportedWithItsFileLineAndValue)
{
    const struct
    {
        const char* line;
        // The wording differs by cause: nan and inf are refused as not finite, while 1e999, beyond
        // the range of a double, gets the plain "is not a number".
        const char* refusal;
        // Refused before the core is made: the start then finds none.
        bool beforeTheCore;
    } cases[] = {
        {"disablemenuloadnc=1.0", "disablemenuloadnc is not a number: 1.0", false},
        {"largeicons=yes", "largeicons is not a number: yes", true},
        {"StatisticsType=3x", "StatisticsType is not a number: 3x", true},
        {"MoveListType=", "MoveListType is not a number: ", true},
        {"colldettolerance=nan", "colldettolerance is not a finite number: nan", true},
        {"bgred=245.0.00", "bgred is not a number: 245.0.00", true},
        {"BlockID=-1", "BlockID is not a number: -1", true},
        {"autoload=on", "autoload is not a number: on", false},
        {"simspeed=abc", "simspeed is not a number: abc", false},
        {"movelistprec=1e999", "movelistprec is not a number: 1e999", false},
        {"saveuistate=inf", "saveuistate is not a finite number: inf", false},
        {"wasverifierenabled=0x1", "wasverifierenabled is not a number: 0x1", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        WriteSettings(std::string(c.line) + "\n");
        // The recorder keeps the boxes of earlier cases, so the ones from this start are those
        // after this count.
        const size_t before = m_boxes.Texts().size();
        m_facade.reset(new StandardFacade);
        m_facade->Initialize(nullptr, m_settings);
        const std::vector<std::string> boxes(m_boxes.Texts().begin() + before,
                                             m_boxes.Texts().end());
        std::vector<std::string> expected = {std::string(kErrorHead) +
                                             "gui_settings.ini, line 3: " + c.refusal +
                                             "( Conversion from string to value failed. )"};
        if (c.beforeTheCore)
            expected.push_back(std::string(kErrorHead) + "Core facade uninitialized!");
        EXPECT_EQ(boxes, expected);
        // The shutdown has to be over before the file is read below, since closing can write
        // settings back.
        m_facade->DestroyApplication();
        m_facade.reset();
        platform::kit::PumpPending();
        // The user's value is not replaced by a default on the way out.
        EXPECT_NE(std::string::npos,
                  qvtest::ReadFileBytes(m_settings).find(std::string("\n") + c.line + "\n"));
    }
}

// One row of the load table: the settings to start with and what the core, the trace, the box
// recorder and the frame must show afterwards.
struct AutoLoadCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* settings;
    std::vector<std::string> calls;
    // Follows the three fixed start-up traces. A trace can stand without its call: the bad tool
    // path is traced as loading, yet LoadOperations is not reached.
    std::vector<std::string> trace;
    // Needs autostart and both files loaded; the row with a machine but a missing tool path asks
    // for the start and does not get it.
    bool running;
    // Empty when no box is expected.
    const char* box;
    // The machine became the frame's document.
    bool document;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const AutoLoadCase& row, std::ostream* out)
{
    *out << row.name;
}

const char* const kRenderingOff = "SetAutomaticRenderingScene(0)";
const char* const kRenderingOn = "SetAutomaticRenderingScene(1)";
// The core's call text includes the rendering state, so a load made with the rendering still on
// would not match.
const char* const kLoadMachine = "LoadMachineDefinition (rendering off)";
const char* const kLoadOperations = "LoadOperations (rendering off)";
const char* const kTraceMachine = "ZIDEZIVO: Load Machine Definition\n";
const char* const kTraceToolPath = "ZIDEZIVO: Load Tool Path\n";

// %machine%, %nc% and %bad% stand for the test's files.
const AutoLoadCase kAutoLoads[] = {
    {"TheMachineThenTheToolPath",
     "autoload=1\nmachinefile=%machine%\nncfile=%nc%\n",
     {kRenderingOff, kLoadMachine, kLoadOperations, kRenderingOn},
     {kTraceMachine, kTraceToolPath},
     false,
     "",
     true},
    {"ThenTheStartWithAutoStart",
     "autoload=1\nautostart=1\nmachinefile=%machine%\nncfile=%nc%\n",
     {kRenderingOff, kLoadMachine, kLoadOperations, kRenderingOn, "RunSimulation"},
     {kTraceMachine, kTraceToolPath},
     true,
     "",
     true},
    {"NothingWithoutAutoLoad",
     "autoload=0\nautostart=1\nmachinefile=%machine%\nncfile=%nc%\n",
     {},
     {},
     false,
     "",
     false},
    {"NothingWithoutTheMachine",
     "autoload=1\nautostart=1\nmachinefile=%missing%\nncfile=%nc%\n",
     {},
     {},
     false,
     "",
     false},
    {"TheMachineAloneWithoutTheToolPath",
     "autoload=1\nautostart=1\nmachinefile=%machine%\nncfile=%missing%\n",
     {kRenderingOff, kLoadMachine, kRenderingOn},
     {kTraceMachine},
     false,
     "",
     true},
    {"ABadMachineIsReportedAndTheRenderingRestored",
     "autoload=1\nautostart=1\nmachinefile=%bad%\nncfile=%nc%\n",
     {kRenderingOff, kLoadMachine, kRenderingOn},
     {kTraceMachine},
     false,
     "Error occured in program: \nbad.file, line 1: Xml file not found.: not an XML file( Error "
     "reading Attributes. at row 1, column 12 )",
     false},
    {"ABadToolPathIsReportedAndTheMachineStays",
     "autoload=1\nmachinefile=%machine%\nncfile=%bad%\n",
     {kRenderingOff, kLoadMachine, kRenderingOn},
     {kTraceMachine, kTraceToolPath},
     false,
     "The file %bad% is not a stored simulation.",
     true},
};

typedef std::vector<std::pair<std::string, std::string>> Files;

std::string Replaced(std::string text, const Files& files)
{
    // Replaces the first occurrence of each placeholder, which is enough because no row repeats
    // one. "ncfile=%nc%" becomes "ncfile=" and the path of slots3x.sim.
    for (const auto& file : files)
    {
        const size_t at = text.find(file.first);
        if (at != std::string::npos)
            text.replace(at, file.first.size(), file.second);
    }
    return text;
}

class AutoLoads : public StartUp, public ::testing::WithParamInterface<AutoLoadCase>
{
};

TEST_P(AutoLoads, TheSettingsLoadWithTheRenderingOffAndStartOnlyWhenAsked)
{
    const AutoLoadCase& row = GetParam();
    const Files files = {
        {"%machine%", kData + "/mill3x_small.xml"},
        {"%nc%", kData + "/slots3x.sim"},
        {"%missing%", m_home.File("missing.file")},
        {"%bad%", m_home.File("bad.file")},
    };
    // Column 12 of this text is the "m" of "machine". The attribute "a" should be followed by an
    // equals sign there, hence the position in the expected box.
    qvtest::WriteFileBytes(m_home.File("bad.file"), "<neither a machine nor a tool path");
    WriteSettings(Replaced(row.settings, files));

    m_facade.reset(new StandardFacade);
    m_facade->Initialize(nullptr, m_settings);
    qvVeskanFacade* core = m_facade->GetCoreFacade();
    // Stops the test here, because the checks below dereference the core.
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->GetCalls(), row.calls);
    // Holds for every row: the rendering was either never switched off or switched on again, even
    // after a failed load.
    EXPECT_TRUE(core->IsAutomaticRenderingScene());
    EXPECT_EQ(core->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Running,
              row.running);
    std::vector<std::string> trace = {"ZIDEZIVO: Initialize\n",
                                      "ZIDEZIVO: Initialize Application\n",
                                      "ZIDEZIVO: qvVeskGuiFacade::Initialize\n"};
    trace.insert(trace.end(), row.trace.begin(), row.trace.end());
    EXPECT_EQ(m_trace, trace);
    std::vector<std::string> boxes;
    if (row.box[0] != '\0')
        boxes.push_back(Replaced(row.box, files));
    EXPECT_EQ(m_boxes.Texts(), boxes);
    EXPECT_EQ(m_facade->GetController()->GetFrame()->GetDocument().GetPathName(),
              row.document ? kData + "/mill3x_small.xml" : "");
}

// The generator names each test after its row, as in
// "StartUp/AutoLoads.<test>/NothingWithoutAutoLoad", instead of a bare index.
INSTANTIATE_TEST_SUITE_P(StartUp, AutoLoads, ::testing::ValuesIn(kAutoLoads),
                         [](const ::testing::TestParamInfo<AutoLoadCase>& info)
                         { return std::string(info.param.name); });

TEST_F(StartUp, TheCustomerFrameKeepsItsExitBarAndWaitsForItsHostToShowIt)
{
    for (const bool customer : {false, true})
    {
        SCOPED_TRACE(customer ? "customer" : "standard");
        // Written anew for each kind, since the shutdown of the pass before may have changed the
        // file.
        WriteSettings("allowexittoolbar=0\n");
        if (customer)
            m_facade.reset(new zeltVeskGuiFacade);
        else
            m_facade.reset(new StandardFacade);
        m_facade->Initialize(nullptr, m_settings);
        platform::kit::PumpPending();
        qvVeskFrame* frame = m_facade->GetController()->GetFrame();
        ASSERT_NE(frame, nullptr);
        // The settings forbid the exit bar in both passes. The standard frame obeys and has no
        // such pane, while the customer frame has it and shows it.
        EXPECT_EQ(frame->HasPane(qvVeskFrame::kToolbarExit), customer);
        EXPECT_EQ(frame->IsPaneShown(qvVeskFrame::kToolbarExit), customer);
        EXPECT_EQ(frame->IsShown(), !customer);
        m_facade->DestroyApplication();
        m_facade.reset();
        // Read after the shutdown: the customer pass turns the written 0 into 1, the standard pass
        // leaves 0.
        EXPECT_EQ(qvguitest::StartupKeys(m_settings).at("allowexittoolbar"), customer ? "1" : "0");
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

} // namespace test_startup
