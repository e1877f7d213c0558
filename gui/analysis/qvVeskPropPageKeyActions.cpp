/*
 * Lists the keyboard actions of the core view and of the GUI with their hot keys, and lets the
 * user assign, unassign or reset them. Two static tables pair a label with a getter and a setter;
 * FillKeyList turns them into row objects that read and write the binding sets directly. The
 * hot-key control only remembers a combination, and OnAssign gives it to the selected row. After a
 * change the whole list is rebuilt, with list index and m_rows index kept equal.
 */
#include "gui/analysis/qvVeskPropPageKeyActions.h"

#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanKeyboardBindings.h"
#include "platform/kit/qvKitKeys.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>

namespace
{

const char* const kTextsSection = "hotkeysdlg";
const int kUnassignedText = 2;
const int kAssignText = 4;
const int kUnassignText = 5;
const int kResetAllText = 6;
const int kKeyActionsTitleText = 50;
const int kHotKeyLabelText = 250;
const int kActionColumnText = 251;
const int kBindingColumnText = 252;

// The names of the modifier keys themselves.
const uint32_t kVkShift = 0x10;
const uint32_t kVkControl = 0x11;
const uint32_t kVkMenu = 0x12;

const char* const kSeparator = " + ";
const int kListWidth = 480;
const int kListHeight = 300;
const int kGap = 6;

std::string KeyActionText(int id)
{
    return GetResourceTextOrLabel(id, kTextsSection);
}

typedef qvVeskPropPageKeyActions::qvVeskanBinding CoreRow;
typedef qvVeskPropPageKeyActions::qvVeskGuiBinding GuiRow;

// One row of the static table: the text number of its label and the pair of member functions that
// reach one binding in the set. The set itself is supplied later, by FillKeyList.
struct CoreAction
{
    int labelId;
    CoreRow::Getter getter;
    CoreRow::Setter setter;
};

struct GuiAction
{
    int labelId;
    GuiRow::Getter getter;
    GuiRow::Setter setter;
};

// QV_CORE_ACTION(100, ZoomInBinding) becomes {100, &qvVeskanKeyboardBindings::GetZoomInBinding,
// &qvVeskanKeyboardBindings::SetZoomInBinding}. The second argument must therefore match the
// method names letter for letter.
#define QV_CORE_ACTION(id, Member)                                                                 \
    {                                                                                              \
        id, &qvVeskanKeyboardBindings::Get##Member, &qvVeskanKeyboardBindings::Set##Member         \
    }
#define QV_GUI_ACTION(id, Name)                                                                    \
    {                                                                                              \
        id, &qvVeskGuiKeyboardBindings::Get##Name, &qvVeskGuiKeyboardBindings::Set##Name           \
    }

// The rows in list order: the core view's actions grouped as the user looks
// for them, then the GUI's in their own order.
const CoreAction kCoreActions[] = {
    QV_CORE_ACTION(100, ZoomInBinding),
    QV_CORE_ACTION(101, ZoomOutBinding),
    QV_CORE_ACTION(104, FitToScreenBinding),
    QV_CORE_ACTION(105, PaneUpBinding),
    QV_CORE_ACTION(106, PaneDownBinding),
    QV_CORE_ACTION(107, PaneLeftBinding),
    QV_CORE_ACTION(108, PaneRightBinding),
    QV_CORE_ACTION(109, CenterRotateUpBinding),
    QV_CORE_ACTION(110, CenterRotateDownBinding),
    QV_CORE_ACTION(111, CenterRotateLeftBinding),
    QV_CORE_ACTION(112, CenterRotateRightBinding),
    QV_CORE_ACTION(102, PositionZoomInBinding),
    QV_CORE_ACTION(103, PositionZoomOutBinding),
    QV_CORE_ACTION(113, CenterRotateCWBinding),
    QV_CORE_ACTION(114, CenterRotateCCWBinding),
    QV_CORE_ACTION(115, ViewFrontBinding),
    QV_CORE_ACTION(116, ViewBackBinding),
    QV_CORE_ACTION(117, ViewTopBinding),
    QV_CORE_ACTION(118, ViewBottomBinding),
    QV_CORE_ACTION(119, ViewLeftBinding),
    QV_CORE_ACTION(120, ViewRightBinding),
    QV_CORE_ACTION(121, ViewIsoBinding),
    QV_CORE_ACTION(122, CenterRotateLeft90Binding),
    QV_CORE_ACTION(123, CenterRotateRight90Binding),
    QV_CORE_ACTION(124, CenterRotateUp90Binding),
    QV_CORE_ACTION(125, CenterRotateDown90Binding),
};

// These rows follow the core rows, so entry i here is list row 26 + i: WorkpieceFocus, entry 4, is
// row 30. The odd spelling in PreviousOpertaion has to agree with the methods of the bindings
// class.
const GuiAction kGuiActions[] = {
    QV_GUI_ACTION(135, ToolPathBackplotMode),
    QV_GUI_ACTION(136, MaterialVerificationMode),
    QV_GUI_ACTION(137, MachineKinematicMode),
    QV_GUI_ACTION(138, ToolFocus),
    QV_GUI_ACTION(139, WorkpieceFocus),
    QV_GUI_ACTION(140, MachineFocus),
    QV_GUI_ACTION(141, StepForward),
    QV_GUI_ACTION(142, StepBackwards),
    QV_GUI_ACTION(143, Run),
    QV_GUI_ACTION(144, Stop),
    QV_GUI_ACTION(145, Pause),
    QV_GUI_ACTION(146, PreviousOpertaion),
    QV_GUI_ACTION(147, NextOperation),
    QV_GUI_ACTION(148, Restart),
    QV_GUI_ACTION(149, Loop),
    QV_GUI_ACTION(150, FastRun),
    QV_GUI_ACTION(151, SpeedUp),
    QV_GUI_ACTION(152, SpeedDown),
};

#undef QV_CORE_ACTION
#undef QV_GUI_ACTION

// Adding or removing a table entry without changing the header's count stops the build here.
static_assert(sizeof kCoreActions / sizeof kCoreActions[0] ==
                  qvVeskPropPageKeyActions::kCoreRowCount,
              "one row per action of the core view");
static_assert(sizeof kCoreActions / sizeof kCoreActions[0] +
                      sizeof kGuiActions / sizeof kGuiActions[0] ==
                  qvVeskPropPageKeyActions::kRowCount,
              "one row per action");

} // namespace

qvVeskPropPageKeyActions::qvVeskGuiBinding::qvVeskGuiBinding(int labelId,
                                                             qvVeskGuiKeyboardBindings* bindings,
                                                             Getter getter, Setter setter)
    : Binding(labelId), m_bindings(bindings), m_getter(getter), m_setter(setter)
{
}

const misc::qvActionKeyBinding& qvVeskPropPageKeyActions::qvVeskGuiBinding::GetBinding() const
{
    // The row has no binding of its own; it calls the getter on the shared set, so a change made
    // through another row or by a reset is seen at once.
    return (m_bindings->*m_getter)();
}

void qvVeskPropPageKeyActions::qvVeskGuiBinding::SetBinding(const misc::qvActionKeyBinding& binding)
{
    (m_bindings->*m_setter)(binding);
}

qvVeskPropPageKeyActions::qvVeskanBinding::qvVeskanBinding(int labelId,
                                                           qvVeskanKeyboardBindings* bindings,
                                                           Getter getter, Setter setter)
    : Binding(labelId), m_bindings(bindings), m_getter(getter), m_setter(setter)
{
}

const misc::qvActionKeyBinding& qvVeskPropPageKeyActions::qvVeskanBinding::GetBinding() const
{
    return (m_bindings->*m_getter)();
}

void qvVeskPropPageKeyActions::qvVeskanBinding::SetBinding(const misc::qvActionKeyBinding& binding)
{
    (m_bindings->*m_setter)(binding);
}

// Keeps the four pointers without copying the sets, so these must outlive the page. Edits go
// straight into the two current sets, and there is no later step that applies them.
qvVeskPropPageKeyActions::qvVeskPropPageKeyActions(qvVeskanKeyboardBindings* current,
                                                   qvVeskanKeyboardBindings* defaults,
                                                   qvVeskGuiKeyboardBindings* guiCurrent,
                                                   qvVeskGuiKeyboardBindings* guiDefaults)
    : m_current(current), m_defaults(defaults), m_guiCurrent(guiCurrent),
      m_guiDefaults(guiDefaults), m_title(KeyActionText(kKeyActionsTitleText))
{
}

qvVeskPropPageKeyActions::~qvVeskPropPageKeyActions() = default;

// The flag for extended keys is accepted but has no influence on the name. Modifier keys are named
// here first, before the general key table is asked.
std::string qvVeskPropPageKeyActions::KeyNameText(uint32_t key, bool)
{
    switch (key)
    {
    case kVkShift:
        return "Shift";
    case kVkControl:
        return "Ctrl";
    case kVkMenu:
        return "Alt";
    default:
        break;
    }
    // No key gives no text, which lets HotKeyText show modifiers that are still waiting for their
    // key.
    if (key == 0)
        return std::string();
    const std::string name = misc::qvActionKeyBinding::GetKeyName(key);
    if (!name.empty())
        return name;
    // A key without a name is shown by its code, for example 0xE8, so that the row does not look
    // unassigned.
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(key));
    return code;
}

std::string qvVeskPropPageKeyActions::HotKeyText(uint32_t key, uint16_t modifier)
{
    if (key == 0 && modifier == 0)
        return std::string();
    // The modifiers are written in the fixed order Ctrl, Shift, Alt, whatever order they were
    // pressed in. Ctrl and Shift with a key give "Ctrl + Shift + " and the key's name; with key 0
    // the text ends after the last separator.
    std::string text;
    if ((modifier & misc::qvActionKeyBinding::kCtrl) != 0)
        text += KeyNameText(kVkControl, false) + kSeparator;
    if ((modifier & misc::qvActionKeyBinding::kShift) != 0)
        text += KeyNameText(kVkShift, false) + kSeparator;
    if ((modifier & misc::qvActionKeyBinding::kAlt) != 0)
        text += KeyNameText(kVkMenu, false) + kSeparator;
    return text + KeyNameText(key, (modifier & misc::qvActionKeyBinding::kExtended) != 0);
}

// Creates the controls without texts, as children of the page, which deletes them with itself.
// OnInitDialog fills in the words afterwards.
void qvVeskPropPageKeyActions::CreateControls(HWND pageHandle)
{
    wxWindow* page = platform::kit::ToWindow(pageHandle);
    auto* list = new wxListCtrl(page, kIdList, wxDefaultPosition, wxSize(kListWidth, kListHeight),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    // The list helpers used by the other methods need this handle, so it is set before any row can
    // be added.
    SetList(platform::kit::ToHandle(list));
    auto* label = new wxStaticText(page, kIdHotKeyLabel, wxEmptyString);
    // The hot-key control: it shows the combination last pressed in it
    // and takes every key but Tab and Escape, which keep moving the focus
    // and closing the sheet.
    auto* hotKey = new wxTextCtrl(page, kIdHotKey, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY);
    // The hook sees a key before the normal handling does. Not calling Skip consumes it, which
    // keeps the sheet from acting on keys meant as hot keys.
    hotKey->Bind(wxEVT_CHAR_HOOK,
                 [this](wxKeyEvent& event)
                 {
                     const int code = event.GetKeyCode();
                     const uint16_t modifier =
                         platform::kit::ToHotKeyModifiers(event.GetModifiers());
                     // Only the bare keys are passed on; Ctrl with Tab, for example, is taken as a
                     // combination.
                     if ((code == WXK_TAB || code == WXK_ESCAPE) && modifier == 0)
                     {
                         event.Skip();
                         return;
                     }
                     // A modifier alone is stored with key 0, so the control shows "Ctrl + " while
                     // the user goes on. A key that has no virtual code changes nothing, and the
                     // previous combination stays.
                     if (platform::kit::IsModifierKey(code))
                         SetHotKey(0, modifier);
                     else if (const uint32_t key = platform::kit::ToVirtualKey(code))
                         SetHotKey(key, modifier);
                 });
    // Swallows characters, so that typing cannot reach the text control as input.
    hotKey->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});

    auto* keyRow = new wxBoxSizer(wxHORIZONTAL);
    keyRow->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    keyRow->Add(hotKey, 1, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(page, kIdAssign, wxEmptyString), 0, wxRIGHT, kGap);
    buttons->Add(new wxButton(page, kIdUnassign, wxEmptyString), 0, wxRIGHT, kGap);
    buttons->Add(new wxButton(page, kIdResetAll, wxEmptyString), 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Only the list has a vertical share, so it takes up the height gained when the page grows.
    column->Add(list, 1, wxEXPAND | wxALL, kGap);
    column->Add(keyRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kGap);
    page->SetSizer(column);
}

bool qvVeskPropPageKeyActions::OnInitDialog()
{
    SetControlText(kIdAssign, KeyActionText(kAssignText));
    SetControlText(kIdUnassign, KeyActionText(kUnassignText));
    SetControlText(kIdResetAll, KeyActionText(kResetAllText));
    SetControlText(kIdHotKeyLabel, KeyActionText(kHotKeyLabelText));
    InitListColumns(KeyActionText(kActionColumnText), KeyActionText(kBindingColumnText));
    // Comes after the columns, since a list in report mode needs them before it can take rows.
    FillKeyList();
    return true;
}

void qvVeskPropPageKeyActions::SetHotKey(uint32_t key, uint16_t modifier)
{
    // The members are what OnAssign reads; the control only displays them. ChangeValue is used
    // because it sends no text event.
    m_hotKey = key;
    m_hotKeyModifier = modifier;
    if (wxWindow* control = platform::kit::ToWindow(GetControlHandle(kIdHotKey)))
        static_cast<wxTextCtrl*>(control)->ChangeValue(
            wxString::FromAscii(HotKeyText(key, modifier).c_str()));
}

void qvVeskPropPageKeyActions::FillKeyList()
{
    // Read before the list is cleared, as clearing loses the selection.
    const int mark = GetSelectionMark();
    m_rows.clear();
    ClearList();
    for (const CoreAction& action : kCoreActions)
        m_rows.push_back(misc::qvAutoPointer<Binding>(
            new qvVeskanBinding(action.labelId, m_current, action.getter, action.setter)));
    for (const GuiAction& action : kGuiActions)
        m_rows.push_back(misc::qvAutoPointer<Binding>(
            new qvVeskGuiBinding(action.labelId, m_guiCurrent, action.getter, action.setter)));
    // Appending in m_rows order is what makes a list index valid as an index into m_rows; sorting
    // the list alone would make the buttons change the wrong action.
    for (const misc::qvAutoPointer<Binding>& row : m_rows)
    {
        const misc::qvActionKeyBinding& binding = row->GetBinding();
        // The key alone decides: a binding with key 0 is shown as unassigned even if it has
        // modifiers.
        AppendListRow(KeyActionText(row->GetLabelId()),
                      binding.GetBoundKey() != 0
                          ? HotKeyText(binding.GetBoundKey(), binding.GetKeyModifier())
                          : KeyActionText(kUnassignedText));
    }
    // With nothing selected, as on the first fill, the first row is taken.
    SelectRow(mark < 0 ? 0 : mark);
}

void qvVeskPropPageKeyActions::OnAssign()
{
    const uint32_t key = m_hotKey;
    const uint16_t modifier = m_hotKeyModifier;
    // Key 0 is left out, because it would match rows that are merely unassigned.
    if (key != 0)
    {
        // Takes the combination away from whichever rows hold it, core and GUI alike, so that one
        // combination starts one action. If row 30 holds Ctrl+R and row 0 is selected, row 30
        // becomes unassigned and row 0 then gets Ctrl+R. The selected row may be cleared here too;
        // it is written again below.
        for (misc::qvAutoPointer<Binding>& row : m_rows)
        {
            const misc::qvActionKeyBinding& held = row->GetBinding();
            if (held.GetBoundKey() == key && held.GetKeyModifier() == modifier)
                row->SetBinding(misc::qvActionKeyBinding());
        }
    }
    // The mark is -1 without a selection, so the sign is tested before the cast to an unsigned
    // index.
    const int mark = GetSelectionMark();
    if (mark >= 0 && static_cast<size_t>(mark) < m_rows.size())
        m_rows[static_cast<size_t>(mark)]->SetBinding(misc::qvActionKeyBinding(key, modifier));
    FillKeyList();
}

void qvVeskPropPageKeyActions::OnUnassign()
{
    const int mark = GetSelectionMark();
    if (mark >= 0 && static_cast<size_t>(mark) < m_rows.size())
        m_rows[static_cast<size_t>(mark)]->SetBinding(misc::qvActionKeyBinding(0));
    // Rebuilding restores the same selection, so the user can go on from the row just changed.
    FillKeyList();
}

// Copies the defaults over both current sets, including rows the user never touched. The objects
// stay where they are and only their contents change, so pointers to them remain valid; the
// default sets are left as they were.
void qvVeskPropPageKeyActions::OnResetAll()
{
    *m_current = *m_defaults;
    *m_guiCurrent = *m_guiDefaults;
    FillKeyList();
}

void qvVeskPropPageKeyActions::OnCommand(int id)
{
    // Only the three buttons act; other identifiers are ignored.
    switch (id)
    {
    case kIdAssign:
        OnAssign();
        break;
    case kIdUnassign:
        OnUnassign();
        break;
    case kIdResetAll:
        OnResetAll();
        break;
    default:
        break;
    }
}
