/*
 * Drives the sheet that edits key and mouse bindings and checks both the binding objects and the
 * texts in the two lists. HotKeys::Run builds the pages over the fixture's own objects, installs a
 * driver that takes the user's place while the modal sheet is open, and hands the live sheet and
 * pages to the test's steps. The parameterised cases list just the rows that change; the expected
 * table is the state before the sheet opens with those rows overwritten, so a change on another
 * row fails too. ControllerHotKeys makes the round trip through the controller and the core's view
 * service, where OK must store the edits and Cancel must drop them. Both fixtures acquire wx
 * before a window opens and pump pending events before they release it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvBcgHotKeysSheet.h"
#include "gui/analysis/qvVeskPropPageKeyActions.h"
#include "gui/analysis/qvVeskPropPageMouseActions.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitWindow.h"
#include "testing/qvTempFolder.h"

#include <wx/event.h>
#include <wx/window.h>

namespace test_hot_keys
{

using misc::qvActionKeyBinding;
typedef qvVeskPropPageKeyActions KeyPage;
typedef qvVeskPropPageMouseActions MousePage;

// Column 1 of either list shows this text for a binding that has no key or no button.
const char* const kUnassigned = "(nicht belegt)";

// The 44 bindings in the key page's order, read from the objects themselves.
std::vector<qvActionKeyBinding> KeyRows(const qvVeskanKeyboardBindings& k,
                                        const qvVeskGuiKeyboardBindings& g)
{
    // The index in this vector is the list row, so the order must match the page. Rows 0 to 25
    // come from the core's set and rows 26 to 43 from the GUI's; an entry inserted here shifts the
    // row constants below and the row numbers in the tests.
    return {k.GetZoomInBinding(),
            k.GetZoomOutBinding(),
            k.GetFitToScreenBinding(),
            k.GetPaneUpBinding(),
            k.GetPaneDownBinding(),
            k.GetPaneLeftBinding(),
            k.GetPaneRightBinding(),
            k.GetCenterRotateUpBinding(),
            k.GetCenterRotateDownBinding(),
            k.GetCenterRotateLeftBinding(),
            k.GetCenterRotateRightBinding(),
            k.GetPositionZoomInBinding(),
            k.GetPositionZoomOutBinding(),
            k.GetCenterRotateCWBinding(),
            k.GetCenterRotateCCWBinding(),
            k.GetViewFrontBinding(),
            k.GetViewBackBinding(),
            k.GetViewTopBinding(),
            k.GetViewBottomBinding(),
            k.GetViewLeftBinding(),
            k.GetViewRightBinding(),
            k.GetViewIsoBinding(),
            k.GetCenterRotateLeft90Binding(),
            k.GetCenterRotateRight90Binding(),
            k.GetCenterRotateUp90Binding(),
            k.GetCenterRotateDown90Binding(),
            g.GetToolPathBackplotMode(),
            g.GetMaterialVerificationMode(),
            g.GetMachineKinematicMode(),
            g.GetToolFocus(),
            g.GetWorkpieceFocus(),
            g.GetMachineFocus(),
            g.GetStepForward(),
            g.GetStepBackwards(),
            g.GetRun(),
            g.GetStop(),
            g.GetPause(),
            g.GetPreviousOpertaion(),
            g.GetNextOperation(),
            g.GetRestart(),
            g.GetLoop(),
            g.GetFastRun(),
            g.GetSpeedUp(),
            g.GetSpeedDown()};
}

// The 14 bindings in the mouse page's order.
std::vector<qvActionKeyBinding> MouseRows(const qvVeskanMouseBindings& m)
{
    // As above, index equals row: the sphere rotation is entry 8 and the tool teleport entry 13,
    // the numbers the text test uses for them.
    return {m.GetPaneBinding(),
            m.GetRotateBinding(),
            m.GetZoomBinding(),
            m.GetPositionZoomBinding(),
            m.GetPositionZoomInvertBinding(),
            m.GetPositionZoomInBinding(),
            m.GetPositionZoomOutBinding(),
            m.GetRotateAroundCursor(),
            m.GetRotateSphere(),
            m.GetPickStockPoint(),
            m.GetToolJump(),
            m.GetToolRepositionOnPlaneOrthogonalOnItsOrientation(),
            m.GetToolRepositionAlongItsAxis(),
            m.GetToolTeleport()};
}

// Rows of the key page.
const int kZoomIn = 0;
const int kFitToScreen = 2;
const int kPaneUp = 3;
// First row of the GUI's set, straight after the 26 core rows. The cases that move a key between
// the two sets pick one row below this number and one from here on.
const int kBackplotMode = 26;
const int kRun = 34;
const int kLoop = 40;
// Rows of the mouse page.
const int kMousePane = 0;
const int kMouseRotate = 1;
const int kMouseZoom = 2;
const int kMousePositionZoom = 3;
const int kMousePositionZoomInvert = 4;

// The sheet of both pages over bindings of the test's own, shown for real;
// the test acts on it through the driver.
class HotKeys : public ::testing::Test
{
protected:
    HotKeys()
    {
        // The core's key and mouse sets get their default bindings from this call. The two GUI
        // sets need none: constructed without arguments they already hold keys such as B for the
        // backplot mode and R for run.
        keyboard.LoadHardcodedMap();
        keyboardDefaults.LoadHardcodedMap();
        mouse.LoadHardcodedMap();
        mouseDefaults.LoadHardcodedMap();
    }

    // A fatal failure in SetUp makes gtest skip the test body, so no sheet is built without wx.
    void SetUp() override { ASSERT_TRUE(platform::kit::AcquireWx()); }
    void TearDown() override
    {
        // Work that the closed sheet left in the event queue has to run while wx is still there,
        // so the pump comes before the release.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Shows the sheet, runs the steps on it and gives how it ended.
    int Run(const std::function<void(qvBcgHotKeysSheet&, KeyPage&, MousePage&)>& steps)
    {
        // The pages write into the fixture's objects directly, which is why a test can compare
        // these while the sheet is open. They are declared before the sheet, which refers to them
        // by pointer, and so are destroyed after it.
        KeyPage keys(&keyboard, &keyboardDefaults, &gui, &guiDefaults);
        MousePage buttons(&mouse, &mouseDefaults);
        qvBcgHotKeysSheet sheet("Sheet", nullptr, 0);
        sheet.AddPage(&keys);
        sheet.AddPage(&buttons);
        bool ran = false;
        // The driver is shared by all sheets and this one captures locals by reference. The former
        // driver is therefore kept and put back before Run returns.
        auto previous = qvBcgHotKeysSheet::SetDriver(
            [&](qvBcgHotKeysSheet& shown)
            {
                ran = true;
                steps(shown, keys, buttons);
            });
        // Blocks until the driver has run and the sheet has closed. Steps that press neither OK
        // nor Cancel give kIdCancel.
        const int result = sheet.DoModal();
        qvBcgHotKeysSheet::SetDriver(previous);
        // Without this check a sheet that skipped the driver would pass every expectation written
        // inside the steps.
        EXPECT_TRUE(ran);
        // The sheet object is still alive here, but its window must be gone.
        EXPECT_EQ(sheet.GetWindowHandle(), nullptr);
        return result;
    }

    // Source of the German texts that the expectations quote.
    qvguitest::ShippedTexts m_texts;
    // Records message boxes, so a test can show that none came up.
    qvguitest::BoxRecorder m_boxes;
    // The key page edits keyboard and gui as one list, the mouse page edits mouse. The objects
    // with Defaults in their names are what the reset buttons restore, and the tests compare
    // against them.
    qvVeskanKeyboardBindings keyboard;
    qvVeskanKeyboardBindings keyboardDefaults;
    qvVeskGuiKeyboardBindings gui;
    qvVeskGuiKeyboardBindings guiDefaults;
    qvVeskanMouseBindings mouse;
    qvVeskanMouseBindings mouseDefaults;
};

TEST_F(HotKeys, TheSheetShowsBothPagesWithTheirTexts)
{
    // The controls are read inside the steps because the sheet's window exists just while it is
    // open.
    const int result = Run(
        [](qvBcgHotKeysSheet& sheet, KeyPage& keys, MousePage& buttons)
        {
            EXPECT_EQ(sheet.GetButtonText(qvBcgHotKeysSheet::kIdOk), "OK");
            EXPECT_EQ(sheet.GetButtonText(qvBcgHotKeysSheet::kIdCancel), "Abbrechen");
            EXPECT_EQ(sheet.GetActivePage(), 0);
            EXPECT_EQ(keys.GetTitle(), "Tastatur");
            EXPECT_EQ(buttons.GetTitle(), "Maus");
            // Texts are compared in the one-byte Windows encoding, where \xFC is the u umlaut. The
            // literal is split after it because the following c is a hex digit and would be read
            // as part of the escape.
            const std::pair<int, const char*> keyTexts[] = {
                {KeyPage::kIdAssign, "Zuweisen"},
                {KeyPage::kIdUnassign, "Entfernen"},
                {KeyPage::kIdResetAll, "Alle zur\xFC"
                                       "cksetzen"},
                {KeyPage::kIdHotKeyLabel, "Tastenkombination:"},
            };
            for (const auto& text : keyTexts)
                EXPECT_EQ(keys.GetControlText(text.first), text.second) << text.first;
            const std::pair<int, const char*> mouseTexts[] = {
                {MousePage::kIdAssign, "Zuweisen"},
                {MousePage::kIdLeftClick, "Linksklick"},
                {MousePage::kIdRightClick, "Rechtsklick"},
                {MousePage::kIdWheel, "Mausrad"},
                {MousePage::kIdMiddleClick, "Mittelklick"},
                {MousePage::kIdLeftDoubleClick, "Doppelklick links"},
                {MousePage::kIdLeftAndRightClick, "Links- und Rechtsklick"},
                {MousePage::kIdAlt, "Alt"},
                {MousePage::kIdCtrl, "Strg"},
                {MousePage::kIdShift, "Umschalt"},
            };
            for (const auto& text : mouseTexts)
                EXPECT_EQ(buttons.GetControlText(text.first), text.second) << text.first;

            // The row checks below index up to row 43 and row 13, so a wrong count stops here. A
            // failed ASSERT leaves just the lambda; the sheet then ends as cancelled and the check
            // for kIdOk after Run fails as well.
            ASSERT_EQ(keys.GetListRowCount(), KeyPage::kRowCount);
            ASSERT_EQ(buttons.GetListRowCount(), MousePage::kRowCount);
            // One table serves both pages through the base class reference. The key page writes
            // its modifiers in English (Ctrl), the mouse page in German (Strg, Umschalt). The
            // literals are split after \xDF since the e that follows is a hex digit.
            const struct
            {
                const qvBcgHotKeysPage& page;
                int row;
                const char* label;
                const char* binding;
            } rows[] = {
                {keys, kZoomIn,
                 "Vergr\xF6\xDF"
                 "ern",
                 "NumPlus"},
                {keys, 11,
                 "Positionszoom vergr\xF6\xDF"
                 "ern",
                 "Ctrl + NumPlus"},
                {keys, kBackplotMode, "Backplot-Modus der Werkzeugbahn", "B"},
                {keys, 43, "Langsamer", "Minus"},
                {buttons, kMousePane, "Verschieben", "Mittlere Maustaste"},
                {buttons, kMousePositionZoomInvert, "Positionszoom umgekehrt",
                 "Umschalt + Mausrad"},
                {buttons, 8, "Kugeldrehung", "Strg + Rechte Maustaste"},
                {buttons, 13, "Werkzeug teleportieren", "Alt + Doppelklick links"},
            };
            for (const auto& row : rows)
            {
                SCOPED_TRACE(row.label);
                EXPECT_EQ(row.page.GetListText(row.row, 0), row.label);
                EXPECT_EQ(row.page.GetListText(row.row, 1), row.binding);
            }
            // The first row is selected from the start.
            EXPECT_EQ(keys.GetListSelection(), 0);
            // The list keeps the selection mark apart from the selected row, so both are checked.
            EXPECT_EQ(keys.GetSelectionMark(), 0);
            sheet.PressButton(qvBcgHotKeysSheet::kIdOk);
        });
    EXPECT_EQ(result, qvBcgHotKeysSheet::kIdOk);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(HotKeys, NoKeyCombinationStartsOnTwoActions)
{
    // Core and GUI bindings go into one list because a key press must be unambiguous across both
    // sets.
    const std::vector<qvActionKeyBinding> rows = KeyRows(keyboard, gui);
    std::set<std::pair<uint32_t, uint16_t>> combinations;
    for (const qvActionKeyBinding& b : rows)
        combinations.insert({b.GetBoundKey(), b.GetKeyModifier()});
    // The set drops equal pairs: one combination used twice would leave 43 entries for 44 rows.
    // Two rows without a key would count as equal as well, since both hold (0, 0).
    EXPECT_EQ(combinations.size(), rows.size());
}

// One assignment on the key page: an optional binding set beforehand, the row and combination to
// assign, and the result. Rows missing from changes must keep what they had.
struct AssignCase
{
    const char* name;
    // A binding set before the sheet opens: row and binding.
    int presetRow;
    qvActionKeyBinding preset;
    int row;
    uint32_t key;
    uint16_t modifier;
    // The rows that change and what they then hold.
    std::vector<std::pair<int, qvActionKeyBinding>> changes;
};

class AssignKeys : public HotKeys, public ::testing::WithParamInterface<AssignCase>
{
protected:
    void Preset(int row, const qvActionKeyBinding& binding)
    {
        // The backplot mode is the one row that a case presets. For another row, such as the -1 of
        // the cases without a preset, nothing happens, so a case that presets a different row
        // needs a branch here.
        if (row == kBackplotMode)
            gui.SetToolPathBackplotMode(binding);
    }
};

TEST_P(AssignKeys, ACombinationIsTakenFromEveryOtherActionOfBothSets)
{
    const AssignCase& c = GetParam();
    Preset(c.presetRow, c.preset);
    // Read after the preset and before the sheet opens, then patched. For FromBackplotToRun row 26
    // goes from Ctrl+B to none and row 34 from R to Ctrl+B, while the other 42 rows stay as read.
    std::vector<qvActionKeyBinding> expected = KeyRows(keyboard, gui);
    for (const auto& change : c.changes)
        expected[static_cast<size_t>(change.first)] = change.second;
    Run(
        [&](qvBcgHotKeysSheet& sheet, KeyPage& keys, MousePage&)
        {
            // Assign works on the selected row and on the combination in the hot-key control, so
            // both must be in place before the button is pressed.
            keys.ClickRow(c.row);
            keys.SetHotKey(c.key, c.modifier);
            keys.PressButton(KeyPage::kIdAssign);
            // The binding objects change with Assign itself, before OK closes the sheet. The same
            // comparison after Run shows that OK alters nothing further.
            EXPECT_EQ(KeyRows(keyboard, gui), expected);
            for (const auto& change : c.changes)
            {
                const qvActionKeyBinding& b = change.second;
                // The key alone decides whether a row reads as unassigned. In the
                // ModifierAloneBindsNoKey case the row stores (0, 2), yet its text is kUnassigned
                // and not "Ctrl + ".
                EXPECT_EQ(keys.GetListText(change.first, 1),
                          b.GetBoundKey() == 0
                              ? std::string(kUnassigned)
                              : KeyPage::HotKeyText(b.GetBoundKey(), b.GetKeyModifier()))
                    << change.first;
            }
            // The selection stays on its row, in view.
            EXPECT_EQ(keys.GetListSelection(), c.row);
            EXPECT_EQ(keys.GetSelectionMark(), c.row);
            // Filling the list anew must not scroll the row out above the upper edge; the lower
            // edge is not checked here.
            EXPECT_LE(keys.GetTopVisibleRow(), c.row);
            sheet.PressButton(qvBcgHotKeysSheet::kIdOk);
        });
    EXPECT_EQ(KeyRows(keyboard, gui), expected);
}

// 0x42 is the letter B. Modifiers are bits: 1 for Shift, 2 for Ctrl and 4 for Alt, so 7 means all
// three.
const qvActionKeyBinding kCtrlB(0x42, 2);
// What a row holds once its binding is removed, whether by Unassign, by an empty hot-key control
// or because another row took its combination.
const qvActionKeyBinding kNone(0, 0);

// The lambda turns each case's name into part of the test name, so names must be unique and made
// of letters, digits or underscores. Apart from the first case, they rely on default bindings: R
// on run, the arrow up on pane up and B on the backplot mode.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, AssignKeys,
    ::testing::Values(
        // Ctrl+B moves from the backplot mode to run.
        AssignCase{"FromBackplotToRun",
                   kBackplotMode,
                   kCtrlB,
                   kRun,
                   0x42,
                   2,
                   {{kBackplotMode, kNone}, {kRun, kCtrlB}}},
        // The core's zoom takes R from the GUI's run.
        AssignCase{"CoreRowTakesAGuiKey",
                   -1,
                   kNone,
                   kZoomIn,
                   'R',
                   0,
                   {{kRun, kNone}, {kZoomIn, qvActionKeyBinding('R', 0)}}},
        // The GUI's loop takes the arrow up from the core's pane up.
        AssignCase{"GuiRowTakesACoreKey",
                   -1,
                   kNone,
                   kLoop,
                   0x26,
                   0,
                   {{kPaneUp, kNone}, {kLoop, qvActionKeyBinding(0x26, 0)}}},
        // With another modifier B stays where it is.
        AssignCase{"OtherModifierIsAnotherCombination",
                   -1,
                   kNone,
                   kRun,
                   'B',
                   1,
                   {{kRun, qvActionKeyBinding('B', 1)}}},
        // An empty hot-key control leaves the action without a key.
        AssignCase{"EmptyHotKeyUnassigns", -1, kNone, kFitToScreen, 0, 0, {{kFitToScreen, kNone}}},
        // A modifier alone takes no other action's key.
        AssignCase{
            "ModifierAloneBindsNoKey", -1, kNone, kRun, 0, 2, {{kRun, qvActionKeyBinding(0, 2)}}}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST_F(HotKeys, TheHotKeyControlTakesThePressedCombination)
{
    // The presses go to one control in this order and its content carries over. WXK_CONTROL leaves
    // "Ctrl + " without a key; Tab and the comma are not taken, so their rows expect that same
    // content again. A row moved or inserted near the end changes what these two must expect.
    const struct
    {
        int wxKey;
        bool shift;
        bool ctrl;
        bool alt;
        uint32_t key;
        uint16_t modifier;
        const char* text;
    } presses[] = {
        {'B', false, true, false, 0x42, 2, "Ctrl + B"},
        {WXK_NUMPAD_ADD, true, true, true, 0x6B, 7, "Ctrl + Shift + Alt + NumPlus"},
        {'=', true, false, false, 0xBB, 1, "Shift + Plus"},
        {WXK_PAGEDOWN, false, false, false, 0x22, 0, "PageDown"},
        {WXK_CONTROL, false, true, false, 0, 2, "Ctrl + "},
        // Tab moves on, and a key without a name is not taken.
        {WXK_TAB, false, false, false, 0, 2, "Ctrl + "},
        {',', false, false, false, 0, 2, "Ctrl + "},
    };
    Run(
        [&](qvBcgHotKeysSheet& sheet, KeyPage& keys, MousePage&)
        {
            wxWindow* control = platform::kit::ToWindow(keys.GetControlHandle(KeyPage::kIdHotKey));
            ASSERT_NE(control, nullptr);
            for (const auto& press : presses)
            {
                SCOPED_TRACE(press.text);
                // The event is built by hand and given to the control's handler, so the test needs
                // neither the focus nor a real keyboard. The char hook is the event wx sends
                // before it handles keys such as Tab for navigation.
                wxKeyEvent event(wxEVT_CHAR_HOOK);
                event.m_keyCode = press.wxKey;
                event.SetShiftDown(press.shift);
                event.SetControlDown(press.ctrl);
                event.SetAltDown(press.alt);
                event.SetEventObject(control);
                control->GetEventHandler()->ProcessEvent(event);
                // Code, modifier and text are checked together. For the numeric plus with all
                // three modifiers they are 0x6B, 7 (1 + 2 + 4) and the names in the order Ctrl,
                // Shift, Alt.
                EXPECT_EQ(keys.GetHotKeyCode(), press.key);
                EXPECT_EQ(keys.GetHotKeyModifier(), press.modifier);
                EXPECT_EQ(keys.GetControlText(KeyPage::kIdHotKey), press.text);
            }
            sheet.PressButton(qvBcgHotKeysSheet::kIdCancel);
        });
}

TEST_F(HotKeys, UnassignAndResetAllAndTheSelectionKeptOnARow)
{
    // Changes one binding in each of the three sets, so a reset that misses a set leaves a
    // difference. Ctrl+B sits on two actions here, which the setters accept; taking a key from
    // other rows is the page's work.
    gui.SetRun(kCtrlB);
    keyboard.SetViewIsoBinding(kCtrlB);
    mouse.SetZoomBinding(qvActionKeyBinding(256, 7));
    Run(
        [&](qvBcgHotKeysSheet& sheet, KeyPage& keys, MousePage& buttons)
        {
            keys.ClickRow(kLoop);
            keys.PressButton(KeyPage::kIdUnassign);
            EXPECT_EQ(gui.GetLoop(), kNone);
            EXPECT_EQ(keys.GetListText(kLoop, 1), kUnassigned);
            EXPECT_EQ(keys.GetListSelection(), kLoop);

            // A click into empty space: the row is selected again.
            keys.ClickEmptySpace();
            EXPECT_EQ(keys.GetListSelection(), -1);
            // Right after the click the list has no selection (-1). The page restores row 40
            // through a queued event, so the queue must be pumped before the row can be seen as
            // selected again.
            platform::kit::PumpPending();
            EXPECT_EQ(keys.GetListSelection(), kLoop);

            // One press on the key page resets both the core's and the GUI's key set. The mouse
            // bindings have their own button on the other page.
            keys.PressButton(KeyPage::kIdResetAll);
            EXPECT_EQ(keyboard, keyboardDefaults);
            EXPECT_EQ(gui, guiDefaults);
            EXPECT_EQ(keys.GetListText(kRun, 1), "R");
            buttons.PressButton(MousePage::kIdResetAll);
            EXPECT_EQ(mouse, mouseDefaults);
            EXPECT_EQ(buttons.GetListText(kMouseZoom, 1), "Linke und rechte Maustaste");
            sheet.PressButton(qvBcgHotKeysSheet::kIdOk);
        });
}

TEST_F(HotKeys, TheWheelIsOfferedToTheTwoPositionZoomsOnly)
{
    Run(
        [&](qvBcgHotKeysSheet& sheet, KeyPage&, MousePage& buttons)
        {
            EXPECT_EQ(buttons.GetPositionZoomRow(), kMousePositionZoom);
            EXPECT_EQ(buttons.GetPositionZoomInvertRow(), kMousePositionZoomInvert);
            // Goes through all 14 rows: the wheel button is enabled on rows 3 and 4 and disabled
            // on the rest, while the left click stays enabled on each of them.
            for (int row = 0; row < MousePage::kRowCount; ++row)
            {
                SCOPED_TRACE(row);
                buttons.ClickRow(row);
                EXPECT_EQ(buttons.IsControlEnabled(MousePage::kIdWheel),
                          row == kMousePositionZoom || row == kMousePositionZoomInvert);
                EXPECT_TRUE(buttons.IsControlEnabled(MousePage::kIdLeftClick));
            }
            // A wheel checked for a position zoom is not left for another row.
            buttons.ClickRow(kMousePositionZoom);
            buttons.CheckButton(MousePage::kIdWheel);
            EXPECT_TRUE(buttons.IsChecked(MousePage::kIdWheel));
            // Selecting a row without wheel support must clear the check, or Assign could give the
            // wheel to that row.
            buttons.ClickRow(kMouseZoom);
            EXPECT_FALSE(buttons.IsChecked(MousePage::kIdWheel));
            // Checking the disabled button must have no effect, so the wheel cannot get in this
            // way either.
            buttons.CheckButton(MousePage::kIdWheel);
            EXPECT_FALSE(buttons.IsChecked(MousePage::kIdWheel));
            sheet.PressButton(qvBcgHotKeysSheet::kIdCancel);
        });
}

// One assignment on the mouse page. As in AssignCase, changes lists the rows that differ
// afterwards, and the others must stay the same.
struct MouseCase
{
    const char* name;
    int row;
    // The radio button checked, 0 for none, and the check boxes.
    int radio;
    bool alt;
    bool ctrl;
    bool shift;
    std::vector<std::pair<int, qvActionKeyBinding>> changes;
    // The row's text afterwards.
    const char* text;
};

class AssignButtons : public HotKeys, public ::testing::WithParamInterface<MouseCase>
{
};

TEST_P(AssignButtons, AButtonCombinationIsTakenFromEveryOtherAction)
{
    const MouseCase& c = GetParam();
    std::vector<qvActionKeyBinding> expected = MouseRows(mouse);
    for (const auto& change : c.changes)
        expected[static_cast<size_t>(change.first)] = change.second;
    Run(
        [&](qvBcgHotKeysSheet& sheet, KeyPage&, MousePage& buttons)
        {
            buttons.ClickRow(c.row);
            // Follows the row click, since selecting a row updates these controls. An id of 0
            // leaves no radio button checked.
            buttons.CheckButton(c.radio);
            buttons.CheckModifiers(c.alt, c.ctrl, c.shift);
            buttons.PressButton(MousePage::kIdAssign);
            EXPECT_EQ(MouseRows(mouse), expected);
            // The page's own rows and the binding object behind it must agree after Assign, so
            // both are compared with the same table.
            EXPECT_EQ(buttons.GetRows(), expected);
            EXPECT_EQ(buttons.GetListText(c.row, 1), c.text);
            EXPECT_EQ(buttons.GetListSelection(), c.row);
            sheet.PressButton(qvBcgHotKeysSheet::kIdOk);
        });
}

// Right click gives 512, left and right together 768 and the wheel 2048. In WheelWithCtrlShift the
// modifier is 2 + 1 = 3; the inverted position zoom uses the wheel with Shift alone, modifier 1,
// and therefore keeps its binding.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, AssignButtons,
    ::testing::Values(
        // Text 203 (Ctrl and Shift), then text 161 (the wheel).
        MouseCase{"WheelWithCtrlShift",
                  kMousePositionZoom,
                  MousePage::kIdWheel,
                  false,
                  true,
                  true,
                  {{kMousePositionZoom, qvActionKeyBinding(2048, 3)}},
                  "Strg + Umschalt + Mausrad"},
        // The pane takes the right button from the rotation.
        MouseCase{"TakenFromAnotherAction",
                  kMousePane,
                  MousePage::kIdRightClick,
                  false,
                  false,
                  false,
                  {{kMouseRotate, kNone}, {kMousePane, qvActionKeyBinding(512, 0)}},
                  "Rechte Maustaste"},
        MouseCase{"AllModifiers",
                  kMouseZoom,
                  MousePage::kIdLeftAndRightClick,
                  true,
                  true,
                  true,
                  {{kMouseZoom, qvActionKeyBinding(768, 7)}},
                  "Strg + Umschalt + Alt + Linke und rechte Maustaste"},
        // With no radio button checked the row is left without a button.
        MouseCase{"NoButtonUnassigns",
                  kMouseRotate,
                  0,
                  false,
                  false,
                  false,
                  {{kMouseRotate, kNone}},
                  kUnassigned}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(HotKeys, ADriverThatLeavesTheSheetOpenHasItCancelled)
{
    // Empty steps press no button. DoModal must still return instead of waiting for a user.
    EXPECT_EQ(Run([](qvBcgHotKeysSheet&, KeyPage&, MousePage&) {}), qvBcgHotKeysSheet::kIdCancel);
}

// The controller's sheet over the GUI's and the core view's bindings.
class ControllerHotKeys : public ::testing::TestWithParam<int>
{
protected:
    // The facade is reached through static calls and outlives a single test, so its hooks are
    // reset before the test as well as after it.
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
    }

    void TearDown() override
    {
        // The facade goes first, while wx is still acquired; the pump then runs what its end left
        // in the queue.
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
        // The GUI loaded the texts; later tests start without them.
        GetGuiResourceDll().Unload();
    }

    qvtest::TempSettingsHome m_folder;
    qvguitest::BoxRecorder m_boxes;
};

TEST_P(ControllerHotKeys, OkPutsTheChangesInUseCancelAfterResetAllKeepsEveryBinding)
{
    const int answer = GetParam();
    qvVeskGuiController controller;
    // The settings file lies in the temporary folder of the fixture, so each test starts from its
    // own.
    qvguitest::CreateTestGui(controller, m_folder.File("gui_settings.ini"));
    qvIVeskinViewService& view = *controller.GetCoreFacade()->GetViewService();
    // Each of the three sets gets one binding that differs from its default. Without that, a reset
    // and a kept binding would look the same at the end.
    qvVeskGuiKeyboardBindings gui;
    gui.SetRun(kCtrlB);
    controller.SetKeyboardBindings(gui);
    // The getter's result goes into a local copy. The change reaches the view through the setter,
    // and the copy serves later as the expected value for Cancel.
    qvVeskanKeyboardBindings keyboard = view.GetKeyboardBindings();
    keyboard.SetZoomInBinding(qvActionKeyBinding('Z', 4));
    view.SetKeyboardBindings(keyboard);
    qvVeskanMouseBindings mouse = view.GetMouseBindings();
    mouse.SetPaneBinding(kNone);
    view.SetMouseBindings(mouse);

    std::vector<std::string> titles;
    // The controller builds this sheet itself, so the driver reaches the pages through GetPages
    // and the base class instead of through Run.
    auto previous = qvBcgHotKeysSheet::SetDriver(
        [&](qvBcgHotKeysSheet& sheet)
        {
            titles.push_back(sheet.GetTitle());
            for (qvBcgPropertyPage* page : sheet.GetPages())
            {
                titles.push_back(page->GetTitle());
                // The key page's id goes to both pages, so this relies on the mouse page using the
                // same number for its reset button.
                page->PressButton(KeyPage::kIdResetAll);
            }
            sheet.PressButton(answer);
        });
    controller.ChangeGraphPluginKeyboardAndMouseBindingsDialog();
    qvBcgHotKeysSheet::SetDriver(previous);
    EXPECT_EQ(titles, (std::vector<std::string>{"Tastatur- und Mausbelegung", "Tastatur", "Maus"}));
    EXPECT_TRUE(m_boxes.Texts().empty());
    if (answer == qvBcgHotKeysSheet::kIdOk)
    {
        // A set constructed without arguments is the GUI's default, while the view reports the
        // core's defaults itself.
        EXPECT_EQ(controller.GetKeyboardBindings(), qvVeskGuiKeyboardBindings());
        EXPECT_EQ(view.GetKeyboardBindings(), view.GetDefaultKeyboardBindings());
        EXPECT_EQ(view.GetMouseBindings(), view.GetDefaultMouseBindings());
    }
    else
    {
        // A page changes the bindings it was given as soon as Reset all is pressed. Keeping the
        // old ones after Cancel is therefore up to the controller, and this branch would fail if
        // the pages worked on its live sets.
        EXPECT_EQ(controller.GetKeyboardBindings(), gui);
        EXPECT_EQ(view.GetKeyboardBindings(), keyboard);
        EXPECT_EQ(view.GetMouseBindings(), mouse);
    }
    // Shuts the controller down while the facade still exists; TearDown destroys that afterwards.
    controller.ShutDown();
}

// The parameter is the id of the button the driver presses last, so the same edits run once with
// OK and once with Cancel.
INSTANTIATE_TEST_SUITE_P(HotKeys, ControllerHotKeys,
                         ::testing::Values(qvBcgHotKeysSheet::kIdOk, qvBcgHotKeysSheet::kIdCancel),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(info.param == 1 ? "Ok" : "Cancel"); });

} // namespace test_hot_keys
