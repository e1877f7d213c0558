/*
 * Drives the toolpath analysis bar through its public methods and compares what it leaves in the
 * settings, the mode box, the colour lists and the bar's own scheme list. Most tests hand a
 * recording manager over with a draw mode set, pick a mode, call a command method and then compare
 * the manager's calls, kept as strings, in their order. The settings belong to the manager and are
 * shared by the bar and the tests, so a test can change them behind the bar's back. Dialog answers
 * come from a scripted runner owned by the bar, while one test runs the real runner against modal
 * dialogs. A second fixture places the bar in a full controller and follows schemes to the core
 * and back.
 */
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvColorListControl.h"
#include "gui/analysis/qvColorListControl2.h"
#include "gui/analysis/qvColorSchemaAdjustDialogs.h"
#include "gui/analysis/qvColorSchemaAdjustRunner.h"
#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/tests/qvRecordingToolpathManager.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test_toolpath_analysis_bar
{
namespace
{

using qvanalysistest::Keys;
using qvanalysistest::KeyValues;
using qvanalysistest::RecordingToolpathManager;
using qvanalysistest::Scheme;
using Bar = qvVeskBarToolpathAnalysis;
using tpgraphic::qvToolpathColorScheme;

// Answers the adjust dialogs as told and keeps what they were opened with.
class AnsweringDialogs : public qvColorSchemaAdjustRunner
{
public:
    // False makes the three Run methods return before they write to their arguments, as a
    // cancelled dialog would.
    bool ok = true;
    // Only minimum, maximum and reset are handed back; the reference range and the label of the
    // caller's range stay as they were.
    Range answer;
    double value = 0.0;
    bool reset = false;

    // Grows with each RunRange, cancelled ones included, so back() is the latest mode and an empty
    // vector proves that no range dialog was asked for.
    std::vector<int> rangeModes;
    Range opened;
    std::vector<double> reversalInputs; // value, lower, upper
    int sequenceRuns = 0;

    bool RunRange(int drawMode, Range& range, wxWindow*) override
    {
        rangeModes.push_back(drawMode);
        // The copy is taken before the answer overwrites the range, so it holds what the bar
        // proposed.
        opened = range;
        if (!ok)
            return false;
        range.minimum = answer.minimum;
        range.maximum = answer.maximum;
        range.reset = answer.reset;
        return true;
    }
    bool RunReversal(int, double& v, double lower, double upper, wxWindow*) override
    {
        // Assigned, not appended: after several runs only the inputs of the last one are left.
        reversalInputs = {v, lower, upper};
        if (!ok)
            return false;
        v = value;
        return true;
    }
    bool RunSequence(bool& r, wxWindow*) override
    {
        // Counted before the check of ok, so a cancelled run counts too.
        ++sequenceRuns;
        if (!ok)
            return false;
        r = reset;
        return true;
    }
};

// The bar in a kit frame of its own, over a recording manager, with the
// shipped texts; no controller, so no core.
class AnalysisBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // wx has to be up before the first window is made. A failed ASSERT leaves SetUp at once,
        // and the test body is then not run.
        ASSERT_TRUE(platform::kit::AcquireWx());
        m_frame = new platform::kit::qvBcgFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "analysis", wxDefaultPosition, wxSize(400, 300),
                                    wxDEFAULT_FRAME_STYLE));
        m_bar = new Bar;
        ASSERT_TRUE(m_bar->CreateBar(m_frame, Bar::kCommandId, Bar::kTemplateId));
        auto dialogs = std::make_unique<AnsweringDialogs>();
        // The raw pointer is taken before the move, because the unique pointer is empty
        // afterwards. It stays usable as long as the bar keeps this runner.
        m_dialogs = dialogs.get();
        m_bar->SetAdjustDialogs(std::move(dialogs));
        // One object under two pointers: m_recording reaches the recorder's own members, such as
        // notOffered and Calls(), while m_manager has the type the bar accepts.
        m_recording = new RecordingToolpathManager;
        m_manager = misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>(m_recording);
    }
    void TearDown() override
    {
        // wx does not delete a top-level window inside Destroy but later from its event loop. The
        // pending events must therefore be pumped before wx is released.
        m_frame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // A reference into the manager, so a change made through it is what the bar reads next, with
    // no call to the bar.
    tpgraphic::qvToolpathGraphicIniParams& Settings() { return m_manager->GetGraphicIniParams(); }
    qvToolpathColorScheme SettingsScheme(int mode)
    {
        return Settings().GetColorSchemeList().GetToolpathColorScheme(mode);
    }
    // Hands the manager over with the settings at the mode.
    void Give(int mode)
    {
        // The mode must be in the settings before the handover, since SetToolpathManager fills the
        // box and chooses the selection from it.
        Settings().SetDrawMode(mode);
        m_bar->SetToolpathManager(m_manager);
        // Drops the calls made by the handover itself, so that Calls() starts with what the test
        // does next.
        m_recording->ClearCalls();
    }
    // The mode of the box's selected entry; -1 without a selection.
    int ComboMode() const
    {
        // The box and GetComboEntries run in the same order, so the box's index also finds the
        // entry. With modes 1 and 4 left out, for example, index 3 is mode 5, not mode 3.
        const int index = m_bar->GetDrawModeCombo()->GetSelection();
        if (index < 0 || index >= static_cast<int>(m_bar->GetComboEntries().size()))
            return -1;
        return m_bar->GetComboEntries()[static_cast<size_t>(index)].second;
    }
    // Gives null while the prompt is shown instead of a list. IsShown reads the window's own flag
    // and not whether its parents are visible, so the frame need not be on screen.
    qvColorListControlBase* ShownList() const
    {
        if (m_bar->GetFirstList()->IsShown())
            return m_bar->GetFirstList();
        if (m_bar->GetSecondList()->IsShown())
            return m_bar->GetSecondList();
        return nullptr;
    }
    // Picks the mode in the box as the user does.
    void Pick(int mode)
    {
        // Fits only modes that the box offers and whose rebuild succeeds, as the check below
        // demands that the mode sticks. Tests of a fallback call SelectDrawMode directly. A failed
        // ASSERT ends only this helper, and the test goes on.
        m_bar->SelectDrawMode(mode);
        ASSERT_EQ(mode, Settings().GetDrawMode());
    }

    // A member of the fixture, so it is in place before SetUp runs and until TearDown is over.
    qvtest::TempSettingsHome m_home;
    // The lists' column titles.
    qvguitest::ShippedTexts m_texts;
    // The bar is a child window of the frame and goes with it, so TearDown destroys the frame
    // alone.
    platform::kit::qvBcgFrame* m_frame = nullptr;
    Bar* m_bar = nullptr;
    AnsweringDialogs* m_dialogs = nullptr;
    RecordingToolpathManager* m_recording = nullptr;
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_manager;
};

TEST_F(AnalysisBar, BuildsTheToolbarTheListsAndThePrompt)
{
    qvVeskToolbarBar& toolbar = m_bar->GetToolbar();
    // The box stands in place of the first button, then the five commands.
    ASSERT_EQ(6u, toolbar.GetToolCount());
    EXPECT_EQ(m_bar->GetDrawModeCombo(), toolbar.FindToolByIndex(0)->GetWindow());
    // Listed in toolbar order. The box takes index 0, so command i is found at index i + 1.
    const int commands[] = {Bar::kCommandRefresh, Bar::kCommandAdd, Bar::kCommandDelete,
                            Bar::kCommandAdjust, Bar::kCommandAutoadjust};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetItemIdOfCommand(commands[i]), toolbar.FindToolByIndex(i + 1)->GetId()) << i;
    // Until a manager is handed over the prompt takes the place of both lists.
    EXPECT_FALSE(m_bar->GetFirstList()->IsShown());
    EXPECT_FALSE(m_bar->GetSecondList()->IsShown());
    EXPECT_TRUE(m_bar->GetPrompt()->IsShown());
    EXPECT_EQ(platform::kit::FromAnsi(GetResourceText(21, "Toolpath")),
              m_bar->GetPrompt()->GetLabel());
    EXPECT_EQ(Bar::kControlPrompt, m_bar->GetPrompt()->GetId());
    // Both lists carry the same id, so a lookup by id could not tell them apart; the getters can.
    EXPECT_EQ(Bar::kControlList, m_bar->GetFirstList()->GetId());
    EXPECT_EQ(Bar::kControlList, m_bar->GetSecondList()->GetId());
    // Without a manager there is nothing to fill.
    EXPECT_FALSE(m_bar->UpdateDrawModeCombo());
    EXPECT_EQ(0u, m_bar->GetDrawModeCombo()->GetCount());
}

// Which mode the box shows for the saved mode and what the manager offers.
TEST_F(AnalysisBar, TheBoxOffersTheManagersModesAndFallsBack)
{
    struct Case
    {
        const char* name;
        int saved;
        std::set<int> notOffered;
        bool plainAlways;
        bool plainWhenPlain;
        int mode;       // the settings' mode afterwards
        size_t entries; // in the box
        int selection;  // the box's index
    };
    // The modes run from 0 to 17, 18 in all, and each one left out takes one off the entries. In
    // the second case 1 and 4 are missing: the box holds 0, 2, 3, 5 and so on, 16 entries, with
    // mode 5 at index 3. In the last but one, plain is missing, so the box starts with 1, 2 and
    // mode 2 is at index 1. The order of the fallback is the saved mode, then 2, then 0, then the
    // first entry.
    const Case cases[] = {
        {"offered", 3, {}, true, true, 3, 18, 3},
        {"index counts the modes left out", 5, {1, 4}, true, true, 5, 16, 3},
        {"saved mode missing: by operation", 5, {5}, true, true, 2, 17, 2},
        {"saved and operation missing: plain", 5, {2, 5}, true, true, 0, 16, 0},
        {"plain only while it is current", 0, {}, false, true, 0, 18, 0},
        {"plain not offered: by operation", 0, {}, false, false, 2, 17, 1},
        // The box never shows another mode than the settings hold.
        {"plain and operation missing: first entry", 0, {2}, false, false, 1, 16, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recording->notOffered = c.notOffered;
        m_recording->offersPlainAlways = c.plainAlways;
        m_recording->offersPlainWhenPlain = c.plainWhenPlain;
        // Comes after the three offers are set, because the handover asks the manager for them.
        Give(c.saved);
        // A fallback is written back to the settings and not just shown in the box.
        EXPECT_EQ(c.mode, Settings().GetDrawMode());
        EXPECT_EQ(c.entries, m_bar->GetComboEntries().size());
        EXPECT_EQ(c.entries, m_bar->GetDrawModeCombo()->GetCount());
        EXPECT_EQ(c.selection, m_bar->GetDrawModeCombo()->GetSelection());
        EXPECT_EQ(c.mode, ComboMode());
        // No mode gets lost: one that is not an entry is listed as unavailable, so both counts add
        // up to 18.
        EXPECT_EQ(18u, m_bar->GetComboEntries().size() + m_bar->GetUnavailableModes().size());
        // The first list is told the mode even when the second one shows it, as for mode 5.
        EXPECT_EQ(c.mode, m_bar->GetFirstList()->GetMode());
    }
}

TEST_F(AnalysisBar, ShowsTheListOfTheModeEditable)
{
    // Starts from plain, the one mode that has the prompt and no list.
    Give(0);
    EXPECT_EQ(nullptr, ShownList());
    EXPECT_TRUE(m_bar->GetPrompt()->IsShown());
    for (int mode = 1; mode <= 17; ++mode)
    {
        SCOPED_TRACE(mode);
        Pick(mode);
        qvColorListControlBase* shown = ShownList();
        ASSERT_NE(nullptr, shown);
        // The modes of the second list; the other coloured ones, 1 to 3, 6, 7, 10 and 13 to 15,
        // belong to the first.
        const bool second = mode == 4 || mode == 5 || mode == 8 || mode == 9 || mode == 11 ||
                            mode == 12 || mode == 16 || mode == 17;
        // The casts bring both branches to the base type that ShownList returns.
        EXPECT_EQ(second ? static_cast<qvColorListControlBase*>(m_bar->GetSecondList())
                         : static_cast<qvColorListControlBase*>(m_bar->GetFirstList()),
                  shown);
        EXPECT_TRUE(shown->IsEditable());
        EXPECT_EQ(mode, shown->GetMode());
        EXPECT_FALSE(m_bar->GetPrompt()->IsShown());
        const qvColorListControlBase* hidden =
            second ? static_cast<qvColorListControlBase*>(m_bar->GetFirstList())
                   : static_cast<qvColorListControlBase*>(m_bar->GetSecondList());
        // Being editable moves with being shown: the list left behind must lose it on the switch.
        EXPECT_FALSE(hidden->IsEditable());
    }
}

TEST_F(AnalysisBar, CommandStatesFollowTheMode)
{
    // Add and Delete, Adjust, Autoadjust.
    struct Row
    {
        int mode;
        bool edit;
        bool adjust;
        bool autoadjust;
    };
    // Adjust is wider than editing: 6, 7 and 10 have a threshold to set but no entries to add or
    // delete. Autoadjust is narrower: 3 and 16 can be edited and adjusted, yet not autoadjusted.
    const Row rows[] = {
        {0, false, false, false},  {1, false, false, false},  {2, false, false, false},
        {3, true, true, false},    {4, true, true, true},     {5, true, true, true},
        {6, false, true, false},   {7, false, true, false},   {8, true, true, true},
        {9, true, true, true},     {10, false, true, false},  {11, true, true, true},
        {12, true, true, true},    {13, false, false, false}, {14, false, false, false},
        {15, false, false, false}, {16, true, true, false},   {17, true, true, true}};
    // Starts at 3 so that the first row, mode 0, is a real change; picking the active mode does
    // nothing.
    Give(3);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        Pick(row.mode);
        EXPECT_EQ(row.edit, m_bar->IsCommandEnabled(Bar::kCommandAdd));
        EXPECT_EQ(row.edit, m_bar->IsCommandEnabled(Bar::kCommandDelete));
        EXPECT_EQ(row.adjust, m_bar->IsCommandEnabled(Bar::kCommandAdjust));
        EXPECT_EQ(row.autoadjust, m_bar->IsCommandEnabled(Bar::kCommandAutoadjust));
        // The buttons show it.
        qvVeskToolbarBar& toolbar = m_bar->GetToolbar();
        // Brings the buttons up to date by hand, so that the check need not wait for the event
        // loop to do it.
        toolbar.UpdateButtons();
        EXPECT_EQ(row.edit, toolbar.GetToolEnabled(GetItemIdOfCommand(Bar::kCommandAdd)));
        EXPECT_EQ(row.adjust, toolbar.GetToolEnabled(GetItemIdOfCommand(Bar::kCommandAdjust)));
        EXPECT_EQ(row.autoadjust,
                  toolbar.GetToolEnabled(GetItemIdOfCommand(Bar::kCommandAutoadjust)));
        // Refresh waits for an edit; the uncoloured mode has none.
        EXPECT_FALSE(m_bar->IsCommandEnabled(Bar::kCommandRefresh));
        // The flag is left set at the end of the round. The next pick has to clear it, or the
        // check that Refresh is disabled would fail in the next row.
        m_bar->SetModified(true);
        EXPECT_EQ(row.mode != 0, m_bar->IsCommandEnabled(Bar::kCommandRefresh));
    }
}

TEST_F(AnalysisBar, PickingAModeActivatesItAndRebuilds)
{
    Give(3);
    Pick(13);
    // The order matters: autoadjust is off before the rebuild starts, so that a plain pick does
    // not replace the mode's scheme by an adjusted one.
    EXPECT_EQ((std::vector<std::string>{"SetModeOption(1)", "SetAutoAdjust(0)", "Rebuild(13)"}),
              m_recording->Calls());
    m_recording->ClearCalls();
    // The mode already active does nothing.
    m_bar->SelectDrawMode(13);
    EXPECT_TRUE(m_recording->Calls().empty());
    EXPECT_EQ(13, ComboMode());

    // Back to plain: the option off, the rendering choices to their defaults.
    Settings().SetRenderingMode(2);
    // Both choices are changed first, so that the comparison with the defaults below can show the
    // reset.
    Settings().SetLeads(false);
    Pick(0);
    // Plain needs no new colours, so the manager is asked to redraw and not to rebuild.
    EXPECT_EQ((std::vector<std::string>{"SetModeOption(0)", "Redraw"}), m_recording->Calls());
    // A freshly built object supplies the expected values, which keeps the test right if the
    // defaults change.
    const tpgraphic::qvToolpathGraphicIniParams defaults;
    EXPECT_EQ(defaults.GetRenderingMode(), Settings().GetRenderingMode());
    EXPECT_EQ(defaults.GetLeads(), Settings().GetLeads());
    EXPECT_TRUE(m_bar->GetPrompt()->IsShown());
    m_recording->ClearCalls();
    // Leaving plain tells the manager.
    Pick(1);
    // LeavePlain comes where a switch between two coloured modes has SetModeOption(1); the rest of
    // the sequence is the same.
    EXPECT_EQ((std::vector<std::string>{"LeavePlain", "SetAutoAdjust(0)", "Rebuild(1)"}),
              m_recording->Calls());
}

TEST_F(AnalysisBar, TheDrawModeMessageSelectsTheModeOrItsFallBack)
{
    // Set before Give, because the box is filled during the handover.
    m_recording->notOffered = {7};
    Give(0);
    // The mode travels in the last argument of the message. A posted message is only queued, so
    // the check has to pump until the settings show mode 4.
    EXPECT_TRUE(
        platform::kit::PostWindowMessage(m_bar->GetHandle(), platform::kit::kMsgDrawMode, 0, 4));
    EXPECT_TRUE(qvshelltest::PumpUntil([this] { return Settings().GetDrawMode() == 4; }));
    EXPECT_EQ(4, ComboMode());
    // A mode the box lacks: the entry by operation.
    platform::kit::SendWindowMessage(m_bar->GetHandle(), platform::kit::kMsgDrawMode, 0, 7);
    // A sent message is handled before the call returns, so nothing is pumped here.
    EXPECT_EQ(2, Settings().GetDrawMode());
    EXPECT_EQ(2, ComboMode());
}

TEST_F(AnalysisBar, AnEntryOutsideTheBoxIsRefused)
{
    Give(3);
    qvguitest::BoxRecorder boxes;
    // Setting the selection from code raises no event in wx, so the handler is called by hand
    // below.
    m_bar->GetDrawModeCombo()->SetSelection(wxNOT_FOUND);
    m_bar->OnDrawModeSelected();
    EXPECT_EQ(std::vector<std::string>{"Invalid selection in colorization mode - review the code!"},
              boxes.Texts());
    // The refusal comes before anything is touched: the settings keep mode 3 and the manager hears
    // nothing.
    EXPECT_EQ(3, Settings().GetDrawMode());
    EXPECT_TRUE(m_recording->Calls().empty());
}

TEST_F(AnalysisBar, ModesOutsideTheKnownOnesAreInternalErrors)
{
    // The bar needs a valid mode to start with; the bad ones are then written straight into the
    // settings, past the box.
    Give(3);
    // 18 has a list but no page.
    Settings().SetDrawMode(18);
    try
    {
        m_bar->UpdateDrawModeCombo();
        // Reached only if nothing was thrown. ADD_FAILURE is not fatal, so mode 19 is still
        // checked.
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Undefined selection. Review the code.", e.GetErrorMessage());
    }
    Settings().SetDrawMode(19);
    try
    {
        // The result is of no interest, only the exception: with 19 already the search for the
        // mode's list fails.
        m_bar->IsCommandEnabled(Bar::kCommandAdd);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Undefined color list control!", e.GetErrorMessage());
    }
}

TEST_F(AnalysisBar, TheFirstSwitchToTheAngleScaleTakesTheManagersScheme)
{
    // The manager's scheme has to be ready before the pick, which is when the bar asks for it.
    m_recording->modeSchemes[4] = Scheme(4, {"-20", "0", "20"});
    Give(3);
    Pick(4);
    // Asked exactly once, and the answer goes to the shown list as well as to the settings.
    EXPECT_EQ(1, std::count(m_recording->Calls().begin(), m_recording->Calls().end(),
                            "GetModeScheme(4)"));
    EXPECT_EQ((std::vector<double>{-20, 0, 20}), KeyValues(ShownList()->GetColorScheme()));
    EXPECT_EQ((std::vector<double>{-20, 0, 20}), KeyValues(SettingsScheme(4)));

    // An applied edit is what the next switch shows.
    ShownList()->SetColorScheme(Scheme(4, {"-10", "10"}));
    // The list was filled directly and not by a user's edit, so the flag is set by hand. OnRefresh
    // then applies the keys and clears it.
    m_bar->SetModified(true);
    m_bar->OnRefresh();
    EXPECT_FALSE(m_bar->IsModified());
    // Leaves mode 4 and clears the calls, so that the count below covers the second switch alone.
    Pick(3);
    m_recording->ClearCalls();
    Pick(4);
    // A second question would bring back the manager's -20, 0, 20 over the applied -10, 10.
    EXPECT_EQ(0, std::count(m_recording->Calls().begin(), m_recording->Calls().end(),
                            "GetModeScheme(4)"));
    EXPECT_EQ((std::vector<double>{-10, 10}), KeyValues(ShownList()->GetColorScheme()));
    // Mode 5 has its own first time.
    m_recording->modeSchemes[5] = Scheme(5, {"1", "2"});
    Pick(5);
    EXPECT_EQ((std::vector<double>{1, 2}), KeyValues(ShownList()->GetColorScheme()));
}

TEST_F(AnalysisBar, EditsOfAModeLeftSurviveInTheBarsCopy)
{
    Give(3);
    ShownList()->SetColorScheme(Scheme(3, {"1", "5"}));
    // There is no OnRefresh after this: leaving the mode must itself carry the keys 1 and 5 from
    // the list into the bar's copy.
    m_bar->SetModified(true);
    Pick(4);
    EXPECT_EQ((std::vector<double>{1, 5}),
              KeyValues(m_bar->GetSchemeList().GetToolpathColorScheme(3)));
}

TEST_F(AnalysisBar, AFailedRebuildFallsBackToPlainThenToOperations)
{
    Give(3);
    m_recording->rebuildFails = true;
    // Called directly, since Pick would demand that mode 4 sticks.
    m_bar->SelectDrawMode(4);
    EXPECT_EQ(0, Settings().GetDrawMode());
    EXPECT_EQ(0, ComboMode());
    EXPECT_TRUE(m_bar->GetPrompt()->IsShown());
    EXPECT_EQ(nullptr, ShownList());

    // A tool path that cannot be drawn plain goes on to the scheme by
    // operation; the box follows even when that rebuild fails too.
    m_recording->canDrawPlain = false;
    m_recording->ClearCalls();
    m_bar->SelectDrawMode(5);
    // The path of this pick: mode 5 fails to rebuild, plain is refused, and mode 2 is tried as the
    // last resort. Its rebuild fails as well, yet settings, list and box must agree on 2.
    EXPECT_EQ(2, Settings().GetDrawMode());
    EXPECT_EQ(2, m_bar->GetFirstList()->GetMode());
    EXPECT_TRUE(m_bar->GetFirstList()->IsShown());
    const std::vector<std::string>& calls = m_recording->Calls();
    // Fatal on purpose, as back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("Rebuild(2)", calls.back());
    EXPECT_EQ(2, ComboMode());
    // Whose success refills the box.
    m_recording->rebuildFails = false;
    // Only mode 6 fails now, so the rebuild of the fallback, mode 2, goes through. Plain is still
    // refused from the step above.
    m_recording->failingModes = {6};
    m_bar->SelectDrawMode(6);
    EXPECT_EQ(2, Settings().GetDrawMode());
    EXPECT_EQ(2, ComboMode());
    EXPECT_EQ(2, m_bar->GetFirstList()->GetMode());
    EXPECT_EQ("Rebuild(2)", m_recording->Calls().back());
}

TEST_F(AnalysisBar, PlainRefreshRedrawsOrFallsBackWhenItCannot)
{
    Give(0);
    // The handler is called directly, because the Refresh command is disabled in plain mode.
    m_bar->OnRefresh();
    EXPECT_EQ(std::vector<std::string>{"Redraw"}, m_recording->Calls());
    m_recording->ClearCalls();
    m_recording->canDrawPlain = false;
    m_bar->OnRefresh();
    // The mode option goes off first and the rebuild by operation follows; no Redraw is recorded
    // for the refused plain drawing.
    EXPECT_EQ((std::vector<std::string>{"SetModeOption(0)", "Rebuild(2)"}), m_recording->Calls());
    EXPECT_EQ(2, Settings().GetDrawMode());
    EXPECT_EQ(2, ComboMode());
}

TEST_F(AnalysisBar, AutoadjustTakesTheAdjustedSchemeAndEndsTheRequest)
{
    // The two schemes have different keys, so the result shows which of them the bar took.
    m_recording->modeSchemes[4] = Scheme(4, {"-1", "1"});
    m_recording->adjustedSchemes[4] = Scheme(4, {"-33", "0", "33"});
    Give(4);
    m_bar->OnAutoadjust();
    // The request lasts for one rebuild: it is set just before and withdrawn just after, so that
    // later rebuilds leave the scheme alone.
    EXPECT_EQ((std::vector<std::string>{"SetAutoAdjust(1)", "Rebuild(4)", "SetAutoAdjust(0)"}),
              m_recording->Calls());
    EXPECT_EQ((std::vector<double>{-33, 0, 33}), KeyValues(ShownList()->GetColorScheme()));
    EXPECT_EQ((std::vector<double>{-33, 0, 33}),
              KeyValues(m_bar->GetSchemeList().GetToolpathColorScheme(4)));

    // A failed one falls back; its own rebuild does not adjust.
    m_recording->rebuildFails = true;
    m_recording->ClearCalls();
    m_bar->OnAutoadjust();
    // The request is withdrawn although the rebuild failed, and before the fallback begins.
    // Otherwise a fallback that has to rebuild would adjust its scheme too.
    EXPECT_EQ((std::vector<std::string>{"SetAutoAdjust(1)", "Rebuild(4)", "SetAutoAdjust(0)",
                                        "SetModeOption(0)"}),
              m_recording->Calls());
    EXPECT_EQ(0, Settings().GetDrawMode());
}

TEST_F(AnalysisBar, AddAndDeleteMarkTheAxisRecords)
{
    m_recording->modeSchemes[4] = Scheme(4, {"-1", "1"});
    Give(4);
    // Taken before OnAdd, which has to put exactly one more entry into the list.
    const size_t entries = ShownList()->GetColorScheme().Size();
    m_bar->OnAdd();
    EXPECT_TRUE(m_bar->IsModified());
    EXPECT_EQ(entries + 1, ShownList()->GetColorScheme().Size());
    // Add leaves 1 in the record of the angle scale; mode 8 below has a record of its own for the
    // angle change.
    EXPECT_EQ(1, Settings().GetTpIniAxisScale().GetModifyRow());
    Pick(8);
    ShownList()->SetColorScheme(Scheme(8, {"0", "1"}));
    m_bar->OnAdd();
    EXPECT_EQ(1, Settings().GetTpIniAxisChange().GetModifyRow());
    m_bar->OnDelete();
    // Delete writes 2 over the 1 that Add left in the same record, so the record tells the last
    // kind of edit.
    EXPECT_EQ(2, Settings().GetTpIniAxisChange().GetModifyRow());
}

// The range dialogs: what they open with and what their answers make of
// the scheme.
TEST_F(AnalysisBar, AdjustSpreadsTheKeysOverTheRange)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<std::string> keys;
        double lower, upper;             // the dialog's answer
        double openedLower, openedUpper; // what it was opened with
        std::vector<double> expected;
    };
    // Keys are spread evenly from the lower to the upper end. The answer 30 and -30 is swapped,
    // and three keys make two steps of 60 / 2 = 30: -30, 0, 30. For mode 12 the lower end -2
    // becomes 0 and the upper end, not above it, becomes 0 + 1, so the step is 0.5. In the third
    // case 1, 2, 3 become 2, 3, 4, where the first new key equals an old second one and must not
    // swallow it. An empty scheme opens with a default range of its mode.
    const Case cases[] = {
        {"angle scale swaps", 4, {"-1", "0", "1"}, 30, -30, -1, 1, {-30, 0, 30}},
        {"segment length: 0 and lower + 1",
         12,
         {"0.001", "0.002", "0.003"},
         -2,
         -5,
         0.001,
         0.003,
         {0, 0.5, 1}},
        {"keys that collide on the way", 17, {"1", "2", "3"}, 2, 4, 1, 3, {2, 3, 4}},
        {"one entry stays", 11, {"0.5"}, 0, 10, 0.5, 0.5, {0.5}},
        {"empty axis pole", 16, {}, 0, 80, 0, 5, {}},
        {"empty angle scale", 5, {}, 0, 80, -1, 1, {}},
        {"empty angle change", 9, {}, 0, 1, 0, 0.005, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recording->modeSchemes[c.mode] = Scheme(c.mode, c.keys);
        // Each round goes back to mode 3, so that the pick is a real switch.
        Give(3);
        Pick(c.mode);
        // The manager's scheme is taken only on the first switch to a mode, so the list is given
        // its keys directly.
        ShownList()->SetColorScheme(Scheme(c.mode, c.keys));
        m_dialogs->answer.minimum = c.lower;
        m_dialogs->answer.maximum = c.upper;
        m_dialogs->answer.reset = false;
        m_bar->OnAdjust();
        ASSERT_FALSE(m_dialogs->rangeModes.empty());
        EXPECT_EQ(c.mode, m_dialogs->rangeModes.back());
        // The dialog opens with the first and the last key of the list, so one entry gives the
        // same value twice.
        EXPECT_DOUBLE_EQ(c.openedLower, m_dialogs->opened.minimum);
        EXPECT_DOUBLE_EQ(c.openedUpper, m_dialogs->opened.maximum);
        EXPECT_EQ(c.expected, KeyValues(ShownList()->GetColorScheme()));
        // With fewer than two keys there is nothing to spread, and only the list is compared.
        // Otherwise the list, the settings and the bar's copy must hold the same keys.
        if (c.keys.size() > 1)
        {
            EXPECT_EQ(c.expected, KeyValues(SettingsScheme(c.mode)));
            EXPECT_EQ(c.expected, KeyValues(m_bar->GetSchemeList().GetToolpathColorScheme(c.mode)));
        }
        EXPECT_TRUE(m_bar->IsModified());
    }
}

TEST_F(AnalysisBar, TheAngleScaleDialogGetsTheAxisRangeAndCaption)
{
    Give(3);
    Pick(5);
    m_bar->OnAdjust();
    // The reference range and the label travel beside the keys' own range; they come from the axis
    // and not from the scheme.
    EXPECT_DOUBLE_EQ(-90, m_dialogs->opened.referenceMinimum);
    EXPECT_DOUBLE_EQ(90, m_dialogs->opened.referenceMaximum);
    EXPECT_EQ("Axis-2", m_dialogs->opened.label);
    // An accepted range is noted in the record of the mode's kind: the angle scale for mode 5, the
    // angle change for mode 8.
    EXPECT_EQ(1, Settings().GetTpIniAxisScale().GetRange());
    Pick(8);
    m_bar->OnAdjust();
    // Each run replaces what was kept of the one before, so the empty label is what mode 8 passes
    // and no remainder of mode 5.
    EXPECT_EQ("", m_dialogs->opened.label);
    EXPECT_EQ(1, Settings().GetTpIniAxisChange().GetRange());
}

TEST_F(AnalysisBar, AdjustResetGoesBackToTheDefaultScheme)
{
    Give(3);
    Pick(8);
    // Both marks are set to other values first, so that the zeros below prove the reset.
    Settings().GetTpIniAxisChange().SetModifyRow(2);
    Settings().GetTpIniAxisChange().SetRange(1);
    ShownList()->SetColorScheme(Scheme(8, {"0", "1", "2"}));
    // Stays set for the whole test: the adjusts for mode 12 below are resets too.
    m_dialogs->answer.reset = true;
    m_bar->OnAdjust();
    const qvToolpathColorScheme standard = Settings().GetDefaultColorScheme(8);
    EXPECT_EQ(Keys(standard), Keys(SettingsScheme(8)));
    EXPECT_EQ(Keys(standard), Keys(ShownList()->GetColorScheme()));
    EXPECT_EQ(0, Settings().GetTpIniAxisChange().GetModifyRow());
    EXPECT_EQ(0, Settings().GetTpIniAxisChange().GetRange());

    // The segment length's default is the manager's.
    m_recording->modeSchemes[12] = Scheme(12, {"0", "7"});
    // The pick already takes this scheme as the mode's first one; the reset then asks for the
    // default and must end at the same keys.
    Pick(12);
    m_bar->OnAdjust();
    EXPECT_EQ((std::vector<double>{0, 7}), KeyValues(SettingsScheme(12)));
    EXPECT_EQ((std::vector<double>{0, 7}), KeyValues(ShownList()->GetColorScheme()));
    // A default of one entry is not spread, yet the list shows it: a
    // refresh would otherwise put the old scheme back.
    m_recording->modeSchemes[12] = Scheme(12, {"3"});
    // Three keys in the list, so that it clearly differs from the default with one entry.
    ShownList()->SetColorScheme(Scheme(12, {"0", "1", "2"}));
    m_bar->OnAdjust();
    EXPECT_EQ((std::vector<double>{3}), KeyValues(ShownList()->GetColorScheme()));
    m_bar->OnRefresh();
    EXPECT_EQ((std::vector<double>{3}), KeyValues(SettingsScheme(12)));
}

TEST_F(AnalysisBar, ACancelledAdjustChangesNothingButMarksTheScheme)
{
    Give(3);
    Pick(11);
    ShownList()->SetColorScheme(Scheme(11, {"0", "1"}));
    m_dialogs->ok = false;
    m_bar->OnAdjust();
    // The runner returned false without writing, so the keys 0 and 1 are not spread. The modified
    // flag is set all the same, which makes Refresh available.
    EXPECT_EQ((std::vector<double>{0, 1}), KeyValues(ShownList()->GetColorScheme()));
    EXPECT_TRUE(m_bar->IsModified());
}

TEST_F(AnalysisBar, ReversalAdjustTakesAChangedThresholdOnly)
{
    Give(3);
    Pick(10);
    Settings().SetLiniarAxisReversalThresholdAngle(120.0);
    // The same value as the current one, so this first answer has nothing to change.
    m_dialogs->value = 120.0;
    m_bar->OnAdjust();
    // The dialog gets the current threshold and its limits, here 90 to 180.
    EXPECT_EQ((std::vector<double>{120, 90, 180}), m_dialogs->reversalInputs);
    EXPECT_DOUBLE_EQ(120.0, Settings().GetLiniarAxisReversalThresholdAngle());
    m_dialogs->value = 150.0;
    m_bar->OnAdjust();
    EXPECT_DOUBLE_EQ(150.0, Settings().GetLiniarAxisReversalThresholdAngle());

    Pick(7);
    Settings().SetRotaryAxisReversalThresholdAngle(0.25);
    m_dialogs->value = 0.5;
    m_bar->OnAdjust();
    // Mode 7 has a threshold of its own with the limits 0 to 1. The last check makes sure that its
    // answer leaves the 150 of mode 10 alone.
    EXPECT_EQ((std::vector<double>{0.25, 0, 1}), m_dialogs->reversalInputs);
    EXPECT_DOUBLE_EQ(0.5, Settings().GetRotaryAxisReversalThresholdAngle());
    EXPECT_DOUBLE_EQ(150.0, Settings().GetLiniarAxisReversalThresholdAngle());
}

TEST_F(AnalysisBar, SequenceAdjustResetsOnlyWhenAsked)
{
    Give(3);
    ShownList()->SetColorScheme(Scheme(3, {"1", "9"}));
    // Accepted but without a reset, since reset starts as false: the keys 1 and 9 must stay.
    m_bar->OnAdjust();
    EXPECT_EQ(1, m_dialogs->sequenceRuns);
    EXPECT_EQ((std::vector<double>{1, 9}), KeyValues(ShownList()->GetColorScheme()));
    m_dialogs->reset = true;
    m_bar->OnAdjust();
    const qvToolpathColorScheme standard = Settings().GetDefaultColorScheme(3);
    // The default goes into the list and the settings together; if only one had it, the next
    // refresh could bring the old keys back.
    EXPECT_EQ(Keys(standard), Keys(ShownList()->GetColorScheme()));
    EXPECT_EQ(Keys(standard), Keys(SettingsScheme(3)));
}

TEST_F(AnalysisBar, AdjustIsNotAvailableInTheOtherModes)
{
    Give(3);
    for (int mode : {1, 2, 13, 14, 15})
    {
        SCOPED_TRACE(mode);
        Pick(mode);
        qvguitest::BoxRecorder boxes;
        // The command is disabled in these modes, so the handler is called directly to reach its
        // own check.
        m_bar->OnAdjust();
        // In the words of the (German) texts, narrowed to the ANSI code page.
        EXPECT_EQ(std::vector<std::string>{"Diese Option ist nicht verf\xFC"
                                           "gbar."},
                  boxes.Texts());
        // Unlike a cancelled dialog, the refusal does not mark the scheme.
        EXPECT_FALSE(m_bar->IsModified());
    }
    EXPECT_TRUE(m_dialogs->rangeModes.empty());
    EXPECT_EQ(0, m_dialogs->sequenceRuns);
}

// The modal dialog open now, or null.
wxDialog* OpenDialog()
{
    // wx keeps its top-level windows in this global list, modal or not, so IsModal sorts out
    // frames and modeless dialogs.
    for (wxWindow* window : wxTopLevelWindows)
    {
        wxDialog* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// The runner the bar starts with opens the dialog of the mode with the
// values given and hands back what it returns.
TEST_F(AnalysisBar, TheDialogRunnerOpensTheDialogOfTheMode)
{
    struct Case
    {
        int mode;
        // wx has one class info object per class, so comparing the pointers tells the exact class
        // of the dialog and not merely a base.
        wxClassInfo* dialog;
    };
    // Some modes share a dialog: 4 with 5, 8 with 9, and 6 with 7.
    const Case cases[] = {{4, CLASSINFO(qvColorSchemaAdjustAngleScale)},
                          {5, CLASSINFO(qvColorSchemaAdjustAngleScale)},
                          {8, CLASSINFO(qvColorSchemaAdjustAngleChange)},
                          {9, CLASSINFO(qvColorSchemaAdjustAngleChange)},
                          {11, CLASSINFO(qvColorSchemaAdjustOrientationChange)},
                          {12, CLASSINFO(qvColorSchemaAdjustSegmentLength)},
                          {16, CLASSINFO(qvColorSchemaAdjustAxisPole)},
                          {17, CLASSINFO(qvColorSchemaAdjustToolAxisChange)},
                          {6, CLASSINFO(qvColorSchemaAdjustRotaryReversal)},
                          {7, CLASSINFO(qvColorSchemaAdjustRotaryReversal)},
                          {10, CLASSINFO(qvColorSchemaAdjustLiniarReversal)},
                          {3, CLASSINFO(qvColorSchemaAdjustToolpathSequence)}};
    qvColorSchemaAdjustRunner runner;
    for (const Case& c : cases)
    {
        for (int button : {wxID_OK, wxID_CANCEL})
        {
            SCOPED_TRACE(std::to_string(c.mode) + (button == wxID_OK ? " ok" : " cancel"));
            wxClassInfo* opened = nullptr;
            // Queued before the dialog opens, because the Run call below blocks in the dialog's
            // own event loop. That loop runs the queued call, which notes the class and ends the
            // dialog.
            m_bar->CallAfter(
                [&]
                {
                    wxDialog* dialog = OpenDialog();
                    // Leaves opened at null, so that the comparison below fails instead of the
                    // test crashing.
                    if (dialog == nullptr)
                        return;
                    opened = dialog->GetClassInfo();
                    dialog->EndModal(button);
                });
            bool ok = false;
            qvColorSchemaAdjustRunner::Range range;
            range.minimum = 1.5;
            range.maximum = 2.5;
            range.referenceMinimum = 0.0;
            range.referenceMaximum = 3.0;
            double value = 120.0;
            // Starts as true, so that an accepted sequence dialog can be seen to write false.
            bool reset = true;
            if (c.mode == 3)
                ok = runner.RunSequence(reset, m_bar);
            else if (c.mode == 6 || c.mode == 7 || c.mode == 10)
                ok = runner.RunReversal(c.mode, value, 90.0, 180.0, m_bar);
            else
                ok = runner.RunRange(c.mode, range, m_bar);
            // The queued call refers to locals of this round. If no dialog opened it is still
            // pending, and it has to run before they go out of scope.
            platform::kit::PumpPending();
            EXPECT_EQ(c.dialog, opened);
            EXPECT_EQ(button == wxID_OK, ok);
            // OK hands back the values the dialog was opened with.
            EXPECT_DOUBLE_EQ(1.5, range.minimum);
            EXPECT_DOUBLE_EQ(2.5, range.maximum);
            EXPECT_FALSE(range.reset);
            EXPECT_DOUBLE_EQ(120.0, value);
            // Only an accepted sequence dialog writes the flag, and it hands back false; in all
            // other rounds it keeps its true.
            EXPECT_EQ(!(c.mode == 3 && button == wxID_OK), reset);
        }
    }
    // A mode without a dialog opens none.
    qvColorSchemaAdjustRunner::Range range;
    // Mode 3 has a sequence dialog but no range dialog. Nothing is queued to close one here, so
    // the call has to return by itself.
    EXPECT_FALSE(runner.RunRange(3, range, m_bar));
}

// The bar of the GUI's own frame, over the core's manager: the schemes by
// tool and by operation travel to the core and back.
class AnalysisBarWithCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        // Done before the controller is built and again in TearDown, so that hooks left by one
        // test do not reach another.
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        m_bar = m_controller.GetFrame()->GetBarToolpathAnalysis();
        ASSERT_NE(nullptr, m_bar);
        m_manager = m_core->GetToolpathManager();
        // As with the other fixture, the mode is set before the handover. Mode 1 brings up the
        // first list.
        m_manager->GetGraphicIniParams().SetDrawMode(1);
        m_bar->SetToolpathManager(m_manager);
    }
    void TearDown() override
    {
        // The controller goes first, while wx and the resources are still there; wx is released
        // last, after the pending events have run.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }
    qvToolpathColorScheme SettingsScheme(int mode)
    {
        return m_manager->GetGraphicIniParams().GetColorSchemeList().GetToolpathColorScheme(mode);
    }

    qvtest::TempSettingsHome m_home;
    // Declared after the temporary home, so it is destroyed before it, and its settings file keeps
    // its folder until then.
    qvVeskGuiController m_controller;
    // This pointer and the bar's come from the controller, which is why nothing here deletes them.
    qvVeskanFacade* m_core = nullptr;
    Bar* m_bar = nullptr;
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_manager;
};

TEST_F(AnalysisBarWithCore, AppliedSchemesReachTheCoreAndItsChangesTheList)
{
    m_bar->GetFirstList()->SetColorScheme(Scheme(1, {"3", "4"}));
    // Marks the directly filled list as edited, so that OnRefresh has something to apply.
    m_bar->SetModified(true);
    m_bar->OnRefresh();
    // The core's notice of the bar's own scheme changes nothing.
    EXPECT_EQ((std::vector<double>{3, 4}), KeyValues(SettingsScheme(1)));
    EXPECT_EQ((std::vector<double>{3, 4}), KeyValues(m_bar->GetFirstList()->GetColorScheme()));

    // A scheme the core sets reaches the shown list through the controller.
    m_core->SetToolColorScheme(Scheme(1, {"7"}));
    // Nothing is pumped between the call and the check, so the notice has to pass through the
    // controller before the core's setter returns.
    EXPECT_EQ((std::vector<double>{7}), KeyValues(m_bar->GetFirstList()->GetColorScheme()));
    EXPECT_EQ((std::vector<double>{7}),
              KeyValues(m_bar->GetSchemeList().GetToolpathColorScheme(1)));
    // One by operation lands in the bar's copy; the list shows mode 1.
    m_core->SetOperationColorScheme(Scheme(2, {"5", "6"}));
    EXPECT_EQ((std::vector<double>{5, 6}),
              KeyValues(m_bar->GetSchemeList().GetToolpathColorScheme(2)));
    // The shown list takes a scheme only for its own mode; without that check the keys 5 and 6
    // would replace the 7.
    EXPECT_EQ((std::vector<double>{7}), KeyValues(m_bar->GetFirstList()->GetColorScheme()));
}

} // namespace
} // namespace test_toolpath_analysis_bar
