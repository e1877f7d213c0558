/*
 * Drives the simulation bar's stop settings from both sides. The fixture loads three known
 * operations into the core, creates the bar's container in the test GUI's frame, hands it the
 * controller and takes the dialog from it. Tests either write the controller's settings and call
 * Initialize to see the controls follow, or send hand-made wx events to the controls and read the
 * settings back. Operation indexes, operation numbers and block numbers are three separate scales
 * here, and the combo adds a fourth by putting the move-count entry ahead of the operations.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarSimulation.h"
#include "gui/shell/qvVeskBarSimulationContainer.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/odcombo.h>
#include <wx/scrolbar.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace test_simulation_bar
{
namespace
{

using Bar = qvVeskBarSimulation;
using Params = qvVeskGuiControllerParams;

// Two operations with moves around one without; block numbers 0-3 and 4-5.
// The second move's comment has a separator inside, the third none, the
// fourth blanks only.
core_fixtures::OperationList StopOperations()
{
    // Blocks 0 to 3 show in the move field as N10, N20, 2 and three blanks, and blocks 4 and 5 as
    // N40 and N50. Many expected values below depend on these numbers, so adding or removing a
    // move shifts them.
    core_fixtures::OperationList list;
    list.push_back(core_fixtures::Operation(10, "rough",
                                            {{{0, 0, 0}, true, 1.0f, "N10 G0 X0"},
                                             {{10, 0, 0}, false, 1.0f, "  N20<EOC> feed"},
                                             {{10, 20, 0}, false, 1.0f, ""},
                                             {{0, 20, 0}, false, 1.0f, "   "}}));
    list.push_back(core_fixtures::Operation(20, "empty", {}));
    list.push_back(core_fixtures::Operation(
        30, "finish", {{{0, 20, -5}, false, 1.0f, "N40"}, {{0, 0, -5}, true, 1.0f, "N50 end"}}));
    return list;
}

// The using declaration makes the load step callable from a test, which can then run it without a
// real load.
class TestController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// The bar in the test GUI's frame, over the core stand-in with the
// operations above, and its controller's settings.
class SimulationBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        // Clears hooks an earlier test may have left before the GUI is built on the core.
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        core_fixtures::OperationList operations = StopOperations();
        m_core->LoadOperations(operations, qvVeskanFacade::kMetric,
                               qvVeskanFacade::GraphicPointer());
        m_bar = new qvVeskBarSimulationContainer;
        ASSERT_TRUE(m_bar->CreateBar(m_controller.GetFrame(),
                                     qvVeskBarSimulationContainer::kCommandId,
                                     qvVeskBarSimulationContainer::kTemplateId));
        // The bar exists before it gets the controller, and both steps come before any test calls
        // Initialize, which reads operations and settings through that controller.
        m_bar->SetGuiController(&m_controller);
        m_dialog = m_bar->GetSimulation();
        ASSERT_NE(nullptr, m_dialog);
    }

    void TearDown() override
    {
        // SetUp can stop at a failed assertion before the bar is made. The bar goes before the
        // controller it refers to is shut down.
        if (m_bar != nullptr)
            m_bar->Destroy();
        m_controller.ShutDown();
        // The GUI's texts outlive the GUI; later tests expect none.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Runs deferred deletions while wx is still held.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // The controller's live settings, used both to prepare a case and to read what the dialog
    // stored.
    Params& Settings() { return m_controller.GetParams(); }

    template <class Control> Control* Find(int id) const
    {
        // A control of another type gives null just as a missing id does, and both are reported
        // with the id.
        Control* control = dynamic_cast<Control*>(m_dialog->FindWindow(id));
        EXPECT_NE(nullptr, control) << id;
        return control;
    }
    std::string Text(int id) const
    {
        return std::string(Find<wxTextCtrl>(id)->GetValue().utf8_str());
    }
    bool MoveControlsShown() const
    {
        // The label, edit and spin button must be shown or hidden together; a disagreement fails
        // here, and the label's state stands for the three.
        const bool label = Find<wxStaticText>(Bar::kMoveLabel)->IsShown();
        EXPECT_EQ(label, Find<wxTextCtrl>(Bar::kMove)->IsShown());
        EXPECT_EQ(label, Find<wxSpinButton>(Bar::kMoveSpin)->IsShown());
        return label;
    }

    void Click(int id, bool checked)
    {
        wxCheckBox* check = Find<wxCheckBox>(id);
        // SetValue changes the box without sending an event, so the event a user's click would
        // cause is built and sent by hand. It is handled before this returns, and the caller can
        // check the settings at once.
        check->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(check);
        event.SetInt(checked ? 1 : 0);
        check->HandleWindowEvent(event);
    }
    void Select(int entry)
    {
        wxOwnerDrawnComboBox* combo = m_dialog->GetOperationBox();
        // Entry 0 is the move count and entry n the operation with index n - 1. Setting the
        // selection in code sends no event, hence the one below.
        combo->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, Bar::kOperations);
        event.SetEventObject(combo);
        event.SetInt(entry);
        combo->HandleWindowEvent(event);
    }
    // Types the text and moves the focus elsewhere.
    void Leave(int id, const std::string& text)
    {
        wxTextCtrl* edit = Find<wxTextCtrl>(id);
        // ChangeValue sends no text event, so the dialog learns of the text through the focus
        // event alone.
        edit->ChangeValue(wxString::FromUTF8(text.c_str()));
        wxFocusEvent event(wxEVT_KILL_FOCUS, id);
        event.SetEventObject(edit);
        edit->HandleWindowEvent(event);
    }
    void Spin(int position)
    {
        wxSpinButton* spin = m_dialog->GetMoveSpin();
        // The position is set on the control as well as in the event, so a handler sees the same
        // value from either.
        spin->SetValue(position);
        wxSpinEvent event(wxEVT_SPIN, Bar::kMoveSpin);
        event.SetEventObject(spin);
        event.SetPosition(position);
        spin->HandleWindowEvent(event);
    }
    // The operation at that index chosen in the settings, as a load finds it.
    void StopAt(int operation, uint32_t block)
    {
        // The settings are complete before Initialize, which carries them into the controls and
        // may correct them.
        Settings().SetStopMode(Bar::kTargetOperation);
        Settings().SetOperation(operation);
        Settings().SetStopAtBlockId(true);
        Settings().SetBlockId(block);
        m_dialog->Initialize();
    }

    // Declared before the controller, so the temporary home is destroyed after it.
    qvtest::TempSettingsHome m_home;
    qvguitest::BoxRecorder m_boxes;
    TestController m_controller;
    // Obtained from the controller and not deleted here.
    qvVeskanFacade* m_core = nullptr;
    qvVeskBarSimulationContainer* m_bar = nullptr;
    // Belongs to the container in m_bar, and TearDown destroys the container.
    Bar* m_dialog = nullptr;
};

TEST_F(SimulationBar, ListsTheOperationsAfterTheMoveCountEntryWithTheTextsOfTheSettingsPages)
{
    m_dialog->Initialize();
    wxOwnerDrawnComboBox* combo = m_dialog->GetOperationBox();
    const std::vector<std::string> entries = {"Nach Anzahl Bewegungen", "10. rough", "20. empty",
                                              "30. finish"};
    // Stops on a wrong count, as the loop would otherwise ask the combo for entries it does not
    // have.
    ASSERT_EQ(entries.size(), combo->GetCount());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], std::string(combo->GetString(i).utf8_str())) << i;
    const std::vector<std::pair<int, std::string>> labels = {
        {Bar::kStopOnToolChange, "Bei Werkzeugwechsel anhalten"},
        {Bar::kStopAtOperation, "Bei Operation"},
        {Bar::kMoveLabel, "bei Bewegung #"},
        {Bar::kStopValueGroup, "Anhalten bei Wert"},
        {Bar::kStopChangeGroup, "Anhalten bei Änderung"}};
    for (const auto& label : labels)
        EXPECT_EQ(label.second, std::string(Find<wxWindow>(label.first)->GetLabel().utf8_str()))
            << label.first;

    // The move-count entry, as the settings start; the operation controls
    // follow the check.
    EXPECT_EQ(0, combo->GetSelection());
    // With the move-count entry the move controls are hidden, yet the check still switches their
    // enabled state, as the lines below show.
    EXPECT_FALSE(MoveControlsShown());
    EXPECT_FALSE(combo->IsEnabled());
    Click(Bar::kStopAtOperation, true);
    EXPECT_TRUE(Settings().GetStopAtBlockId());
    EXPECT_TRUE(combo->IsEnabled());
    EXPECT_TRUE(m_dialog->GetMoveEdit()->IsEnabled());
    EXPECT_TRUE(m_dialog->GetMoveSpin()->IsEnabled());
    Click(Bar::kStopAtOperation, false);
    EXPECT_FALSE(Settings().GetStopAtBlockId());
    EXPECT_FALSE(combo->IsEnabled());
    EXPECT_FALSE(m_dialog->GetMoveEdit()->IsEnabled());
}

TEST_F(SimulationBar, ALoadAppliesTheStoredSelection)
{
    struct Case
    {
        const char* name;
        int kind;
        int operation;
        uint32_t block;
        int selection;
        int operationAfter;
        // -1 where the load leaves the number alone, as the loop sets it to -1 beforehand.
        int stopOperationNumber;
        uint32_t blockAfter;
        // "0" where the load leaves the field alone, for the same reason.
        std::string moveText;
        bool moveEnabled;
    };
    // Selection is the operation index plus one. Block 1 lies outside the blocks 4 and 5 of
    // operation index 2, so it moves to the first of them, 4. Indexes 7 and -1 both fall back to
    // operation 0, whose blocks 0 to 3 already hold the stored 3 and 2. The operation without
    // moves keeps its selection and the block, but its move controls are disabled.
    const Case cases[] = {
        {"an operation", 1, 2, 5, 3, 2, 30, 5, "N50", true},
        {"a block before the operation's", 1, 2, 1, 3, 2, 30, 4, "N40", true},
        {"an index past the operations", 1, 7, 3, 1, 0, 10, 3, "   ", true},
        {"a negative index", 1, -1, 2, 1, 0, 10, 2, "2", true},
        {"an operation without moves", 1, 1, 2, 2, 1, 20, 2, "0", false},
        // The move count shows as the first operation's move of that number.
        {"the move-count entry", 0, 2, 2, 0, 2, -1, 2, "N10", true},
        {"nothing", -1, 2, 2, wxNOT_FOUND, 2, -1, 2, "0", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The number and the text are reset for each case, so a value left by the case before
        // cannot pass for a result.
        Settings().SetStopOperationNumber(-1);
        m_dialog->GetMoveEdit()->ChangeValue("0");
        Settings().SetStopMode(c.kind);
        Settings().SetOperation(c.operation);
        Settings().SetStopAtBlockId(true);
        Settings().SetBlockId(c.block);
        m_dialog->Initialize();
        EXPECT_EQ(c.selection, m_dialog->GetOperationBox()->GetSelection());
        EXPECT_EQ(c.operationAfter, Settings().GetOperation());
        EXPECT_EQ(c.stopOperationNumber, Settings().GetStopOperationNumber());
        EXPECT_EQ(c.blockAfter, Settings().GetBlockId());
        EXPECT_EQ(c.moveText, Text(Bar::kMove));
        EXPECT_EQ(c.moveEnabled, m_dialog->GetMoveEdit()->IsEnabled());
        EXPECT_EQ(c.moveEnabled, m_dialog->GetMoveSpin()->IsEnabled());
        // Holds even with no selection or no moves: the combo depends on the stop check, which is
        // on in these cases.
        EXPECT_TRUE(m_dialog->GetOperationBox()->IsEnabled());
    }
}

TEST_F(SimulationBar, ChoosingTheTargetShowsTheMoveFieldOnlyForAnOperation)
{
    struct Case
    {
        int entry;
        int kind;
        int operation;
        bool moveStopCount;
        bool shown;
        int stopOperationNumber;
        uint32_t blockAfter;
        int spinMinimum;
        int spinMaximum;
    };
    // Starting from operation 0 and block 1, entry 3 moves the block to 4 and limits the spin to 4
    // and 5. Entry 1 keeps block 1, which lies in 0 to 3. Entry 0 keeps the block and the stop
    // number 10, sets the operation to -1 and opens the spin up to the largest 32-bit signed
    // value.
    const Case cases[] = {
        {0, 0, -1, true, false, 10, 1, 0, 2147483647},
        {3, 1, 2, false, true, 30, 4, 4, 5},
        {1, 1, 0, false, true, 10, 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // Each case starts from the same state, not from the selection the previous case made.
        StopAt(0, 1);
        // Preset to the opposite of the expected value, so the check fails unless the choice
        // writes it.
        Settings().SetEnableMoveStopCount(!c.moveStopCount);
        Select(c.entry);
        EXPECT_EQ(c.kind, Settings().GetStopMode());
        EXPECT_EQ(c.operation, Settings().GetOperation());
        EXPECT_EQ(c.moveStopCount, Settings().GetEnableMoveStopCount());
        EXPECT_EQ(c.shown, MoveControlsShown());
        EXPECT_EQ(c.stopOperationNumber, Settings().GetStopOperationNumber());
        EXPECT_EQ(c.blockAfter, Settings().GetBlockId());
        EXPECT_EQ(c.spinMinimum, m_dialog->GetMoveSpin()->GetMin());
        EXPECT_EQ(c.spinMaximum, m_dialog->GetMoveSpin()->GetMax());
    }
}

TEST_F(SimulationBar, TheMoveFieldTakesAMoveByItsLabel)
{
    struct Case
    {
        const char* typed;
        uint32_t block;
        std::string shown;
    };
    // Labels: the first word of the comment without separators, the block
    // number without a comment, blanks only as they are.
    const Case cases[] = {
        {"N10", 0, "N10"},
        {"N20", 1, "N20"},
        {"2", 2, "2"},
        {"   ", 3, "   "},
        // Unknown, or another operation's: the operation's first move.
        {"G0", 0, "N10"},
        {"N40", 0, "N10"},
        {"", 0, "N10"},
    };
    StopAt(0, 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        // Block 3 is put back each time, so a result of 0 comes from the lookup and not from an
        // earlier case. G0 falls back although it is in the first move's comment, because it is
        // not the first word.
        Settings().SetBlockId(3);
        Leave(Bar::kMove, c.typed);
        EXPECT_EQ(c.block, Settings().GetBlockId());
        EXPECT_EQ(c.shown, Text(Bar::kMove));
        // The spin's position is the block number itself, not an index within the operation.
        EXPECT_EQ(static_cast<int>(c.block), m_dialog->GetMoveSpin()->GetValue());
    }

    // The spin steps through the block numbers.
    Spin(2);
    EXPECT_EQ(2u, Settings().GetBlockId());
    EXPECT_EQ("2", Text(Bar::kMove));
}

TEST_F(SimulationBar, ALeftStopValueIsCheckedInItsOwnEditOnly)
{
    struct Case
    {
        int edit;
        const char* typed;
        std::vector<std::string> edits; // X, Y, Z
        std::vector<std::string> stored;
    };
    // Text that is no number, such as "abc" or a single blank, brings back the edit's stored
    // value, while an empty edit becomes 0. X ends as 7 in the cases that leave another edit: its
    // pending text is stored along with the edit that is left, without that edit's loss of focus.
    const Case cases[] = {
        {Bar::kZStopValue, "abc", {"7", "2", "-3"}, {"7", "2", "-3"}},
        {Bar::kZStopValue, "", {"7", "2", "0"}, {"7", "2", "0"}},
        {Bar::kXStopValue, "12.25", {"12.25", "2", "-3"}, {"12.25", "2", "-3"}},
        {Bar::kYStopValue, "", {"7", "0", "-3"}, {"7", "0", "-3"}},
        {Bar::kYStopValue, " ", {"7", "2", "-3"}, {"7", "2", "-3"}},
    };
    const int edits[] = {Bar::kXStopValue, Bar::kYStopValue, Bar::kZStopValue};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.edit) + " '" + c.typed + "'");
        // Set anew for each case, since the previous one stored its results here. X starts at 1.5
        // so that a stored 7 can only come from the typed text.
        Settings().SetXStopValue("1.5");
        Settings().SetYStopValue("2");
        Settings().SetZStopValue("-3");
        Settings().SetEnableXStopValue(true);
        Settings().SetEnableYStopValue(true);
        Settings().SetEnableZStopValue(true);
        m_dialog->Initialize();
        // Typed but not left yet.
        Find<wxTextCtrl>(Bar::kXStopValue)->ChangeValue("7");
        Leave(c.edit, c.typed);
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(c.edits[axis], Text(edits[axis])) << axis;
        EXPECT_EQ(c.stored[0], Settings().GetXStopValue());
        EXPECT_EQ(c.stored[1], Settings().GetYStopValue());
        EXPECT_EQ(c.stored[2], Settings().GetZStopValue());
    }
}

TEST_F(SimulationBar, ChecksStoreAndEnableTheirEdits)
{
    // A pointer to a getter lets one loop read a different setting in each row.
    typedef bool (Params::*Flag)() const;
    struct Case
    {
        int check;
        Flag flag;
        int edit; // 0: none
    };
    const Case cases[] = {
        {Bar::kStopOnToolChange, &Params::GetStopOnToolChange, 0},
        {Bar::kEnableXStopValue, &Params::GetEnableXStopValue, Bar::kXStopValue},
        {Bar::kEnableYStopValue, &Params::GetEnableYStopValue, Bar::kYStopValue},
        {Bar::kEnableZStopValue, &Params::GetEnableZStopValue, Bar::kZStopValue},
        {Bar::kEnableXStopChange, &Params::GetEnableXStopChange, 0},
        {Bar::kEnableYStopChange, &Params::GetEnableYStopChange, 0},
        {Bar::kEnableZStopChange, &Params::GetEnableZStopChange, 0},
    };
    m_dialog->Initialize();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.check);
        // Checked first, then unchecked, so both the switching on and the switching off of the
        // edit are seen.
        for (const bool checked : {true, false})
        {
            Click(c.check, checked);
            // The outer parentheses are needed because a call binds tighter than the .* operator.
            EXPECT_EQ(checked, (Settings().*c.flag)());
            if (c.edit != 0)
            {
                EXPECT_EQ(checked, Find<wxTextCtrl>(c.edit)->IsEnabled());
            }
        }
    }
}

TEST_F(SimulationBar, WithoutAControllerTheControlsShowNothingAndStoreNothing)
{
    // Made directly on the frame, outside a container, and never given a controller.
    Bar* dialog = new Bar(m_controller.GetFrame());
    wxCheckBox* check = dynamic_cast<wxCheckBox*>(dialog->FindWindow(Bar::kStopOnToolChange));
    wxTextCtrl* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(Bar::kYStopValue));
    ASSERT_NE(nullptr, check);
    ASSERT_NE(nullptr, edit);
    check->SetValue(true);
    edit->ChangeValue("4");
    // The opposite of the box's state, so a store that did reach the settings would show.
    Settings().SetStopOnToolChange(false);
    dialog->UpdateData(true);
    EXPECT_FALSE(Settings().GetStopOnToolChange());
    // The other direction: with no settings to read, the box is cleared and the edit goes back to
    // 0 instead of keeping the 4.
    dialog->UpdateData(false);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ("0", std::string(edit->GetValue().utf8_str()));
    dialog->Initialize();
    // No operations can be listed without a controller, so a single entry is left.
    EXPECT_EQ(1u, dialog->GetOperationBox()->GetCount());
    dialog->Destroy();
}

TEST_F(SimulationBar, TheBarScrollsTheDialogAndTheComboFollowsItsWidth)
{
    EXPECT_EQ(qvVeskBarSimulationContainer::kCommandId, m_bar->GetId());
    EXPECT_EQ(GetCommandText(qvVeskBarSimulationContainer::kCommandId),
              std::string(m_bar->GetLabel().utf8_str()));
    const platform::kit::qvBcgScrollContainer& scroll = m_bar->GetScrollContainer();
    EXPECT_EQ(m_dialog->GetParent(), scroll.GetContainer());
    const wxSize content(scroll.GetContentWidth(), scroll.GetContentHeight());
    ASSERT_GT(content.x, 100);
    ASSERT_GT(content.y, 100);

    // Half the content in both directions, so both scroll bars are needed. They appear while
    // events are processed, hence the waiting.
    m_bar->SetSize(content.x / 2, content.y / 2);
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&]
        { return scroll.GetHorizontalBar() != nullptr && scroll.GetVerticalBar() != nullptr; }));

    const wxSize wide(content.x + 100, content.y + 50);
    m_bar->SetSize(wide);
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&]
        { return scroll.GetHorizontalBar() == nullptr && scroll.GetVerticalBar() == nullptr; }));
    // Once the bar is larger than the content, the dialog is stretched to fill it rather than kept
    // at its content size.
    EXPECT_EQ(wide, m_dialog->GetSize());
    // The combo keeps a fixed 85 pixels less than the dialog's width.
    EXPECT_EQ(wide.x - 85, m_dialog->GetOperationBox()->GetSize().x);
}

TEST_F(SimulationBar, TheControllerInitializesTheFramesBarAfterALoad)
{
    m_controller.AfterLoadToolPathInitialization();
    // Looks at the frame's own bar, not the one the fixture made: three operations and the
    // move-count entry make 4.
    EXPECT_EQ(4u, m_controller.GetFrame()->GetBarSimulation()->GetOperationBox()->GetCount());
}

} // namespace
} // namespace test_simulation_bar
