/*
 * Shows the mouse bindings of the core view in a list and changes them in place. The kActions
 * table ties a row to its label text and to the getter and setter of one binding, so one row
 * number serves the table, m_rows and the list alike. CreateControls makes the controls without
 * texts; OnInitDialog then sets the texts and fills the list. Assign and unassign commands go
 * through SetMouseBinding into m_current, and a reset copies the defaults over it; FillMouseList
 * then reads the rows back from m_current.
 */
#include "gui/analysis/qvVeskPropPageMouseActions.h"

#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanMouseBindings.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace
{

const char* const kTextsSection = "hotkeysdlg";
const int kUnassignedText = 2;
const int kAssignText = 4;
const int kUnassignText = 5;
const int kResetAllText = 6;
const int kTitleText = 51;
const int kActionColumnText = 251;
const int kBindingColumnText = 252;
const int kModifierPrefixText = 200;
// The masked modifier picks one of eight prefix texts, 200 to 207; higher bits are dropped so that
// the text id stays in that range.
const uint16_t kModifierBits = 7;

const int kListWidth = 480;
const int kListHeight = 260;
const int kGap = 6;

std::string MouseActionText(int id)
{
    return GetResourceTextOrLabel(id, kTextsSection);
}

typedef qvVeskPropPageMouseActions Page;

// The radio buttons, their texts and button codes, in the order assign tests
// them.
struct Radio
{
    int id;
    int textId;
    uint32_t code;
};

// The codes are what a binding stores as its bound key. A new entry also needs a place in
// kRadioLayout, or it gets no control, and one in kButtonNames, or the list shows the text of
// GetKeyName for it.
const Radio kRadios[] = {
    {Page::kIdLeftClick, 11, 256},
    {Page::kIdRightClick, 12, 512},
    {Page::kIdLeftAndRightClick, 21, 768},
    {Page::kIdMiddleClick, 17, 1024},
    {Page::kIdWheel, 13, 2048},
    {Page::kIdLeftDoubleClick, 20, 4096},
};

// The radio buttons as the page shows them.
const int kRadioLayout[] = {Page::kIdLeftClick,       Page::kIdRightClick,
                            Page::kIdWheel,           Page::kIdMiddleClick,
                            Page::kIdLeftDoubleClick, Page::kIdLeftAndRightClick};

struct Check
{
    int id;
    int textId;
};

const Check kChecks[] = {{Page::kIdAlt, 14}, {Page::kIdCtrl, 15}, {Page::kIdShift, 16}};

// Button codes and their name texts.
struct ButtonName
{
    uint32_t code;
    int textId;
};

// These texts name the button in the list, apart from the captions in kRadios: code 256 has text
// 159 here and text 11 there.
const ButtonName kButtonNames[] = {{256, 159},  {512, 158},  {768, 163},
                                   {1024, 160}, {2048, 161}, {4096, 162}};

typedef const misc::qvActionKeyBinding& (qvVeskanMouseBindings::*Getter)() const;
typedef void (qvVeskanMouseBindings::*Setter)(const misc::qvActionKeyBinding&);

struct MouseAction
{
    int labelId;
    Getter getter;
    Setter setter;
};

// Member must have both a Get and a Set method: for PaneBinding the entry holds the addresses of
// GetPaneBinding and SetPaneBinding.
#define QV_MOUSE_ACTION(id, Member)                                                                \
    {                                                                                              \
        id, &qvVeskanMouseBindings::Get##Member, &qvVeskanMouseBindings::Set##Member               \
    }

// The order here is the order of the list rows. The two position zooms are found by label id, so
// entries can change places without other edits.
const MouseAction kActions[] = {
    QV_MOUSE_ACTION(126, PaneBinding),
    QV_MOUSE_ACTION(127, RotateBinding),
    QV_MOUSE_ACTION(128, ZoomBinding),
    QV_MOUSE_ACTION(129, PositionZoomBinding),
    QV_MOUSE_ACTION(253, PositionZoomInvertBinding),
    QV_MOUSE_ACTION(130, PositionZoomInBinding),
    QV_MOUSE_ACTION(131, PositionZoomOutBinding),
    QV_MOUSE_ACTION(132, RotateAroundCursor),
    QV_MOUSE_ACTION(254, RotateSphere),
    QV_MOUSE_ACTION(133, PickStockPoint),
    QV_MOUSE_ACTION(134, ToolJump),
    QV_MOUSE_ACTION(155, ToolRepositionOnPlaneOrthogonalOnItsOrientation),
    QV_MOUSE_ACTION(156, ToolRepositionAlongItsAxis),
    QV_MOUSE_ACTION(157, ToolTeleport),
};

#undef QV_MOUSE_ACTION

// SetMouseBinding tests a row against kRowCount and then indexes kActions with it, so the two
// sizes must agree.
static_assert(sizeof kActions / sizeof kActions[0] == qvVeskPropPageMouseActions::kRowCount,
              "one row per mouse action");

// AddMouseRow compares labels with these two ids to remember the rows that may use the wheel, so
// they must match the ids in kActions.
const int kPositionZoomLabel = 129;
const int kPositionZoomInvertLabel = 253;

} // namespace

qvVeskPropPageMouseActions::qvVeskPropPageMouseActions(qvVeskanMouseBindings* current,
                                                       qvVeskanMouseBindings* defaults)
    : m_current(current), m_defaults(defaults), m_title(MouseActionText(kTitleText))
{
}

qvVeskPropPageMouseActions::~qvVeskPropPageMouseActions() = default;

// Key 0 means unassigned, whatever the modifier. Otherwise a modifier of 5 takes prefix text 205,
// and key 512 adds text 158. A code that is not in kButtonNames is named by GetKeyName.
std::string qvVeskPropPageMouseActions::MouseBindingText(const misc::qvActionKeyBinding& binding)
{
    if (binding.GetBoundKey() == 0)
        return MouseActionText(kUnassignedText);
    // Only Shift, Ctrl and Alt have prefixes.
    std::string text =
        MouseActionText(kModifierPrefixText + (binding.GetKeyModifier() & kModifierBits));
    for (const ButtonName& name : kButtonNames)
    {
        if (name.code == binding.GetBoundKey())
            return text + MouseActionText(name.textId);
    }
    return text + misc::qvActionKeyBinding::GetKeyName(binding.GetBoundKey());
}

void qvVeskPropPageMouseActions::CreateControls(HWND pageHandle)
{
    wxWindow* page = platform::kit::ToWindow(pageHandle);
    auto* list = new wxListCtrl(page, kIdList, wxDefaultPosition, wxSize(kListWidth, kListHeight),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    SetList(platform::kit::ToHandle(list));
    // A hidden first button of the group stands for "none checked", which
    // the toolkit's radio groups do not have otherwise.
    auto* none = new wxRadioButton(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    none->Hide();
    m_noButton = platform::kit::ToHandle(none);
    // The six buttons are created after the hidden one and without wxRB_GROUP, which puts them
    // into its group: checking one clears the others.
    auto* radios = new wxGridSizer(2, 3, kGap, kGap);
    for (int id : kRadioLayout)
        radios->Add(new wxRadioButton(page, id, wxEmptyString));
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    for (const Check& check : kChecks)
        checks->Add(new wxCheckBox(page, check.id, wxEmptyString), 0, wxRIGHT, kGap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(page, kIdAssign, wxEmptyString), 0, wxRIGHT, kGap);
    buttons->Add(new wxButton(page, kIdUnassign, wxEmptyString), 0, wxRIGHT, kGap);
    buttons->Add(new wxButton(page, kIdResetAll, wxEmptyString), 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(list, 1, wxEXPAND | wxALL, kGap);
    column->Add(radios, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
    column->Add(checks, 0, wxEXPAND | wxALL, kGap);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kGap);
    page->SetSizer(column);
}

bool qvVeskPropPageMouseActions::OnInitDialog()
{
    SetControlText(kIdAssign, MouseActionText(kAssignText));
    SetControlText(kIdUnassign, MouseActionText(kUnassignText));
    SetControlText(kIdResetAll, MouseActionText(kResetAllText));
    for (const Radio& radio : kRadios)
        SetControlText(radio.id, MouseActionText(radio.textId));
    for (const Check& check : kChecks)
        SetControlText(check.id, MouseActionText(check.textId));
    // The columns must be there before FillMouseList appends rows to them.
    InitListColumns(MouseActionText(kActionColumnText), MouseActionText(kBindingColumnText));
    FillMouseList();
    return true;
}

// Appends to the list and to m_rows together, so that both use the same index. As kActions stands,
// label 129 sets m_positionZoomRow to 3 and label 253 sets m_positionZoomInvertRow to 4.
void qvVeskPropPageMouseActions::AddMouseRow(int labelId, const misc::qvActionKeyBinding& binding)
{
    AppendListRow(MouseActionText(labelId), MouseBindingText(binding));
    m_rows.push_back(binding);
    const int row = static_cast<int>(m_rows.size()) - 1;
    if (labelId == kPositionZoomLabel)
        m_positionZoomRow = row;
    else if (labelId == kPositionZoomInvertLabel)
        m_positionZoomInvertRow = row;
}

void qvVeskPropPageMouseActions::FillMouseList()
{
    // Read before the list is emptied, so that the same row can be selected again; without a
    // selection the first row is taken.
    const int mark = GetSelectionMark();
    m_rows.clear();
    ClearList();
    for (const MouseAction& action : kActions)
        AddMouseRow(action.labelId, (m_current->*action.getter)());
    SelectRow(mark < 0 ? 0 : mark);
}

// Writes to m_rows and, through the row's setter, to m_current, so that the two stay equal. A row
// outside the table, such as a negative selection mark, changes nothing. The rows must have been
// filled before.
void qvVeskPropPageMouseActions::SetMouseBinding(int row, const misc::qvActionKeyBinding& binding,
                                                 bool refill)
{
    if (row < 0 || row >= kRowCount)
        return;
    m_rows[static_cast<size_t>(row)] = binding;
    (m_current->*kActions[row].setter)(binding);
    if (refill)
        FillMouseList();
}

// With no radio button checked the button stays 0, and the selected action ends up shown as
// unassigned.
void qvVeskPropPageMouseActions::OnAssign()
{
    uint32_t button = 0;
    for (const Radio& radio : kRadios)
    {
        if (IsChecked(radio.id))
            button = radio.code;
    }
    uint16_t modifier = 0;
    if (IsChecked(kIdCtrl))
        modifier |= misc::qvActionKeyBinding::kCtrl;
    if (IsChecked(kIdAlt))
        modifier |= misc::qvActionKeyBinding::kAlt;
    if (IsChecked(kIdShift))
        modifier |= misc::qvActionKeyBinding::kShift;
    if (button != 0)
    {
        // A holder of the same button and modifier loses it first: if row 0 has 256 without a
        // modifier and row 1 is to get it, row 0 becomes unassigned. The selected row may be
        // cleared here too, but it is set again after the loop.
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        {
            const misc::qvActionKeyBinding& held = m_rows[static_cast<size_t>(row)];
            // No refill inside the loop: FillMouseList clears m_rows, which the loop is still
            // walking and held refers to.
            if (held.GetBoundKey() == button && held.GetKeyModifier() == modifier)
                SetMouseBinding(row, misc::qvActionKeyBinding(0, 0), false);
        }
    }
    SetMouseBinding(GetSelectionMark(), misc::qvActionKeyBinding(button, modifier), true);
}

void qvVeskPropPageMouseActions::OnUnassign()
{
    SetMouseBinding(GetSelectionMark(), misc::qvActionKeyBinding(0), true);
}

// Assigns the object, not the pointer, so the object the page was given takes the default values
// itself.
void qvVeskPropPageMouseActions::OnResetAll()
{
    *m_current = *m_defaults;
    FillMouseList();
}

void qvVeskPropPageMouseActions::OnCommand(int id)
{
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

// Does nothing while the wheel button has no window.
void qvVeskPropPageMouseActions::OnRowSelected(int row)
{
    wxWindow* wheel = platform::kit::ToWindow(GetControlHandle(kIdWheel));
    if (wheel == nullptr)
        return;
    const bool offered = row == m_positionZoomRow || row == m_positionZoomInvertRow;
    // A wheel left checked for another action would still be assigned.
    if (!offered && IsChecked(kIdWheel))
        CheckButton(0);
    wheel->Enable(offered);
}

// Checking a button clears the others of its group, so checking the hidden one leaves none of the
// six checked. A disabled button, such as the wheel on a row that does not offer it, leads there
// as well.
void qvVeskPropPageMouseActions::CheckButton(int radioId)
{
    wxWindow* control = platform::kit::ToWindow(GetControlHandle(radioId));
    // Nothing here resets m_noButton when the page goes, so it is used only while there is a page
    // handle.
    if (radioId == 0 || control == nullptr || !control->IsEnabled())
        control = platform::kit::ToWindow(GetPageHandle() == nullptr ? nullptr : m_noButton);
    if (control != nullptr)
        static_cast<wxRadioButton*>(control)->SetValue(true);
}

void qvVeskPropPageMouseActions::CheckModifiers(bool alt, bool ctrl, bool shift)
{
    const std::pair<int, bool> states[] = {{kIdAlt, alt}, {kIdCtrl, ctrl}, {kIdShift, shift}};
    for (const auto& state : states)
    {
        if (wxWindow* control = platform::kit::ToWindow(GetControlHandle(state.first)))
            static_cast<wxCheckBox*>(control)->SetValue(state.second);
    }
}
