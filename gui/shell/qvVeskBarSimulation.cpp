/*
 * Lets the user choose where a simulation stops: at a tool change, at a move, or by stop values
 * and changes on three axes. The controller's params hold the settings, and DoDataExchange copies
 * them to the controls or back; the event handlers reach it through UpdateData. The stop mode in
 * the params decides whether the move field stands for a move count or for a block of the chosen
 * operation. That operation is kept as the iterator m_operation, from which labels and block
 * ranges are read. Initialize needs the controller set beforehand, or it shows only defaults.
 */
#include "gui/shell/qvVeskBarSimulation.h"

#include "foundation/misc/qvConversions.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiResources.h"

#include <wx/checkbox.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>

// Drawn by wx itself: GTK's own combo box takes linear time for each item it
// gets, too slow for ten thousand operations.
class CComboBoxOperation : public wxOwnerDrawnComboBox
{
public:
    CComboBoxOperation(wxWindow* parent, int id)
        : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               nullptr, wxCB_READONLY)
    {
    }
};

namespace
{

const char* const kTextSection = "VeskUI-PARAMPAGES";
const uint32_t kTextStopOnToolChange = 30;
const uint32_t kTextStopAtOperation = 34;
const uint32_t kTextAtMove = 35;
const uint32_t kTextMoveCountEntry = 59;
const uint32_t kTextStopValueGroup = 64;
const uint32_t kTextStopChangeGroup = 65;
const char* const kMoveCommentSeparator = "<EOC>";
// The combo leaves this much of the dialog's width to its right.
const int kOperationsRightMargin = 85;
const int kGap = 3;

// The core's comments are UTF-8.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

// Interface texts come in the ANSI code page.
wxString ResourceText(uint32_t id)
{
    return wxString(GetResourceText(id, kTextSection).c_str(), wxCSConv(wxFONTENCODING_CP1252));
}

std::string ToUtf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The settings' text of each axis' stop value.
std::string StoredStopValue(const qvVeskGuiControllerParams& params, size_t axis)
{
    // Axes count from 0, and whatever is neither 0 nor 1 is taken as Z.
    switch (axis)
    {
    case 0:
        return params.GetXStopValue();
    case 1:
        return params.GetYStopValue();
    default:
        return params.GetZStopValue();
    }
}

} // namespace

qvVeskBarSimulation::qvVeskBarSimulation(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    CreateControls();
    Bind(wxEVT_CHECKBOX, &qvVeskBarSimulation::OnStore, this, kStopOnToolChange);
    // The handler doesn't skip the event, so it goes no further up and a parent window can't
    // disable this check through it.
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, kStopOnToolChange);
    Bind(wxEVT_CHECKBOX, &qvVeskBarSimulation::OnStopAtOperation, this, kStopAtOperation);
    Bind(wxEVT_COMBOBOX, &qvVeskBarSimulation::OnOperationSelected, this, kOperations);
    for (const int id : {kEnableXStopValue, kEnableYStopValue, kEnableZStopValue})
        Bind(wxEVT_CHECKBOX, &qvVeskBarSimulation::OnEnableStopValue, this, id);
    for (const int id : {kEnableXStopChange, kEnableYStopChange, kEnableZStopChange})
        Bind(wxEVT_CHECKBOX, &qvVeskBarSimulation::OnStore, this, id);
    // Focus events don't travel up to the parent as command events do, so each edit gets its own
    // binding. The axis is captured by value because the loop variable is gone when the handler
    // runs.
    for (size_t axis = 0; axis < 3; ++axis)
        m_axes[axis].value->Bind(wxEVT_KILL_FOCUS, [this, axis](wxFocusEvent& event)
                                 { OnStopValueFocusLost(event, axis); });
    m_move->Bind(wxEVT_KILL_FOCUS, &qvVeskBarSimulation::OnMoveFocusLost, this);
    m_moveSpin->Bind(wxEVT_SPIN, &qvVeskBarSimulation::OnMoveSpin, this);
}

qvVeskBarSimulation::~qvVeskBarSimulation() = default;

void qvVeskBarSimulation::CreateControls()
{
    // The English labels are there while the layout below measures the controls. Initialize puts
    // the resource texts in their place.
    m_stopOnToolChange = new wxCheckBox(this, kStopOnToolChange, "Stop on tool change");
    m_stopAtOperation = new wxCheckBox(this, kStopAtOperation, "At operation");
    m_operations = new CComboBoxOperation(this, kOperations);
    m_moveLabel = new wxStaticText(this, kMoveLabel, "at Move #");
    m_move = new wxTextCtrl(this, kMove, wxEmptyString);
    m_moveSpin = new wxSpinButton(this, kMoveSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_stopValueGroup = new wxStaticBox(this, kStopValueGroup, wxEmptyString);
    m_stopChangeGroup = new wxStaticBox(this, kStopChangeGroup, wxEmptyString);
    const int valueChecks[] = {kEnableXStopValue, kEnableYStopValue, kEnableZStopValue};
    const int values[] = {kXStopValue, kYStopValue, kZStopValue};
    const int changeChecks[] = {kEnableXStopChange, kEnableYStopChange, kEnableZStopChange};
    const char* const names[] = {"X", "Y", "Z"};
    for (size_t axis = 0; axis < 3; ++axis)
    {
        // The controls of each group are children of its static box, not of the panel, to go with
        // the static box sizers below.
        m_axes[axis].enableValue =
            new wxCheckBox(m_stopValueGroup, valueChecks[axis], wxString(names[axis]) + ":");
        m_axes[axis].value = new wxTextCtrl(m_stopValueGroup, values[axis], "0");
        m_axes[axis].enableChange =
            new wxCheckBox(m_stopChangeGroup, changeChecks[axis], names[axis]);
    }
    // Disabled until their checks are set.
    wxWindow* const disabled[] = {m_operations,    m_move,          m_moveSpin,
                                  m_axes[0].value, m_axes[1].value, m_axes[2].value};
    for (wxWindow* window : disabled)
        window->Disable();

    // Placed once: the container keeps the size this gives as the content's
    // and only the combo follows the width later.
    auto* moveRow = new wxBoxSizer(wxHORIZONTAL);
    moveRow->Add(m_moveLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    moveRow->Add(m_move, 1, wxALIGN_CENTER_VERTICAL);
    moveRow->Add(m_moveSpin, 0, wxEXPAND);
    auto* valueRows = new wxStaticBoxSizer(m_stopValueGroup, wxVERTICAL);
    auto* changeRows = new wxStaticBoxSizer(m_stopChangeGroup, wxVERTICAL);
    for (const Axis& axis : m_axes)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(axis.enableValue, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        row->Add(axis.value, 1, wxALIGN_CENTER_VERTICAL);
        valueRows->Add(row, 1, wxEXPAND | wxALL, kGap);
        changeRows->Add(axis.enableChange, 1, wxALL, kGap);
    }
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(valueRows, 1, wxEXPAND | wxRIGHT, kGap);
    groups->Add(changeRows, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_stopOnToolChange, 0, wxALL, kGap);
    sizer->Add(m_stopAtOperation, 0, wxALL, kGap);
    sizer->Add(m_operations, 0, wxEXPAND | wxALL, kGap);
    sizer->Add(moveRow, 0, wxEXPAND | wxALL, kGap);
    sizer->Add(groups, 0, wxEXPAND | wxALL, kGap);
    SetSizerAndFit(sizer);
    // This keeps later size changes from running the sizer again. Relayout then sets the combo's
    // width by hand.
    SetAutoLayout(false);
}

wxOwnerDrawnComboBox* qvVeskBarSimulation::GetOperationBox() const
{
    return m_operations;
}

void qvVeskBarSimulation::Initialize()
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller != nullptr)
    {
        // Set before FillOperations, which lists from this iterator onwards. An empty collection
        // also sets the flag; IsAtEnd then finds begin equal to end.
        m_operation = controller->GetOperationsBegin();
        m_hasOperations = true;
    }
    FillOperations();
    if (controller != nullptr)
        ApplyStoredSelection();
    // The checks are loaded before the enable states, which are worked out from them.
    UpdateData(false);
    UpdateEnableStates();
    m_stopOnToolChange->SetLabel(ResourceText(kTextStopOnToolChange));
    m_stopAtOperation->SetLabel(ResourceText(kTextStopAtOperation));
    m_moveLabel->SetLabel(ResourceText(kTextAtMove));
    m_stopValueGroup->SetLabel(ResourceText(kTextStopValueGroup));
    m_stopChangeGroup->SetLabel(ResourceText(kTextStopChangeGroup));
}

void qvVeskBarSimulation::FillOperations()
{
    m_operations->Clear();
    wxArrayString entries;
    // Entry 0 is always the move count, so the operation with index 0 is entry 1, index 1 is entry
    // 2, and so on. Without a controller it is the only entry.
    entries.Add(ResourceText(kTextMoveCountEntry));
    qvVeskGuiController* controller = GetGuiController();
    if (controller != nullptr && m_hasOperations)
    {
        const opCollection::qvVeskanOperationIterator end = controller->GetOperationsEnd();
        // Counting starts at m_operation, so it has to stand on the first operation for the
        // entries to match the indices SelectOperation uses.
        for (opCollection::qvVeskanOperationIterator operation = m_operation; operation != end;
             ++operation)
            entries.Add(wxString::Format("%i. %s", static_cast<int>(operation.GetOperationNumber()),
                                         FromUtf8(operation.GetComment())));
    }
    // One call: the combo takes the list at once.
    m_operations->Set(entries);
}

// Brings the combo, the move controls and m_operation in line with the stored stop mode. It uses
// the controller unchecked, so the caller tests for it, and the combo must be filled already.
void qvVeskBarSimulation::ApplyStoredSelection()
{
    qvVeskGuiControllerParams& params = GetGuiController()->GetParams();
    const int kind = params.GetStopMode();
    ShowMoveControls(kind);
    if (kind == kTargetMoveCount)
    {
        m_operations->SetSelection(0);
    }
    else if (kind == kTargetOperation)
    {
        // Besides the move-count entry.
        const int operations = static_cast<int>(m_operations->GetCount()) - 1;
        // With no operation to choose, the check itself is disabled and the selection is left
        // alone.
        m_stopAtOperation->Enable(operations > 0);
        if (operations > 0)
        {
            int index = params.GetOperation();
            // An index kept from another set of operations may not fit this one. With 5
            // operations, a stored 7 becomes 0, is written back as 0, and selects entry 1.
            if (index < 0 || index >= operations)
                index = 0;
            params.SetOperation(index);
            m_operations->SetSelection(index + 1);
            SelectOperation(index);
        }
    }
    else
    {
        m_operations->SetSelection(wxNOT_FOUND);
    }
    UpdateBlockRange(kind);
}

// Steps from the first operation to the given index and stores that operation's number as the
// stop. An index beyond the last leaves m_operation at the end, where IsAtEnd holds, and the
// stored number stays as it was.
void qvVeskBarSimulation::SelectOperation(int index)
{
    qvVeskGuiController* controller = GetGuiController();
    m_operation = controller->GetOperationsBegin();
    const opCollection::qvVeskanOperationIterator end = controller->GetOperationsEnd();
    for (int i = 0; i < index && m_operation != end; ++i)
        ++m_operation;
    if (m_operation != end)
        controller->GetParams().SetStopOperationNumber(
            static_cast<int>(m_operation.GetOperationNumber()));
}

void qvVeskBarSimulation::ShowMoveControls(int kind)
{
    // Other kinds leave the move controls as they are, shown or hidden.
    if (kind != kTargetMoveCount && kind != kTargetOperation)
        return;
    const bool show = kind == kTargetOperation;
    m_moveLabel->Show(show);
    m_move->Show(show);
    m_moveSpin->Show(show);
}

int qvVeskBarSimulation::GetKind() const
{
    qvVeskGuiController* controller = GetGuiController();
    return controller != nullptr ? controller->GetParams().GetStopMode() : kTargetNone;
}

// Guards each use of m_operation. Until Initialize has taken the iterator from the controller, it
// isn't compared with the controller's end, and no controller counts as the end too.
bool qvVeskBarSimulation::IsAtEnd() const
{
    qvVeskGuiController* controller = GetGuiController();
    return controller == nullptr || !m_hasOperations ||
           m_operation == controller->GetOperationsEnd();
}

// Fits the spin button to the stop mode, then reloads the controls. For an operation the limits
// are the block numbers of its first and last move, which are also stored in the params.
void qvVeskBarSimulation::UpdateBlockRange(int kind)
{
    if (kind == kTargetMoveCount)
    {
        m_moveSpin->SetRange(0, INT_MAX);
    }
    else if (kind == kTargetOperation && !IsAtEnd() && m_operation.GetNumberOfMoves() > 0)
    {
        qvVeskGuiControllerParams& params = GetGuiController()->GetParams();
        opCollection::qvVeskanComplexMoveIterator last = m_operation.GetMovesEnd();
        // The step back from the end is valid only because the branch requires at least one move.
        --last;
        const uint32_t first = m_operation.GetMovesBegin().GetNciNr();
        const uint32_t lastBlock = last.GetNciNr();
        params.SetBlockIdFirst(static_cast<int>(first));
        params.SetBlockIdLast(static_cast<int>(lastBlock));
        // A block left from another operation goes to the first one here: with blocks 120 to 180,
        // a stored 50 becomes 120. Only the two limits are tested, not whether a move has that
        // number.
        if (params.GetBlockId() < first || params.GetBlockId() > lastBlock)
            params.SetBlockId(first);
        // The range goes in before the value, which could otherwise be cut back to the old limits.
        m_moveSpin->SetRange(static_cast<int>(first), static_cast<int>(lastBlock));
        m_moveSpin->SetValue(static_cast<int>(params.GetBlockId()));
    }
    // The block may have changed above, so the move field is filled again from the params.
    UpdateData(false);
    UpdateEnableStates();
}

void qvVeskBarSimulation::UpdateEnableStates()
{
    // The check's own state counts here, not the stored one, so OnStopAtOperation can call this
    // before it saves.
    const bool stopAtOperation = m_stopAtOperation->IsChecked();
    m_operations->Enable(stopAtOperation);
    // An operation without moves has nothing to stop at.
    const bool noMoves =
        GetKind() == kTargetOperation && !IsAtEnd() && m_operation.GetNumberOfMoves() == 0;
    m_move->Enable(stopAtOperation && !noMoves);
    m_moveSpin->Enable(stopAtOperation && !noMoves);
    for (const Axis& axis : m_axes)
        axis.value->Enable(axis.enableValue->IsChecked());
}

void qvVeskBarSimulation::UpdateData(bool save)
{
    DoDataExchange(save);
}

// Copies from the controls to the params when save is true, and from the params to the controls
// otherwise. Without a controller a save does nothing and a load clears the checks and puts 0 in
// the edits.
void qvVeskBarSimulation::DoDataExchange(bool save)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
    {
        if (save)
            return;
        for (wxCheckBox* check : {m_stopOnToolChange, m_stopAtOperation})
            check->SetValue(false);
        for (const Axis& axis : m_axes)
        {
            axis.enableValue->SetValue(false);
            // ChangeValue sets the text without sending a text event, as a load isn't an edit by
            // the user.
            axis.value->ChangeValue("0");
            axis.enableChange->SetValue(false);
        }
        m_move->ChangeValue("0");
        return;
    }
    qvVeskGuiControllerParams& params = controller->GetParams();
    // One switch per axis: gcc 12's bounds check misreads arrays of
    // member-function pointers here.
    const auto valueFlag = [&params](size_t axis)
    {
        switch (axis)
        {
        case 0:
            return params.GetEnableXStopValue();
        case 1:
            return params.GetEnableYStopValue();
        default:
            return params.GetEnableZStopValue();
        }
    };
    const auto changeFlag = [&params](size_t axis)
    {
        switch (axis)
        {
        case 0:
            return params.GetEnableXStopChange();
        case 1:
            return params.GetEnableYStopChange();
        default:
            return params.GetEnableZStopChange();
        }
    };
    // Writes the three settings of one axis together. The stop value is kept as text, just as it
    // stands in the edit.
    const auto save3 = [&params](size_t axis, bool value, bool change, const std::string& text)
    {
        switch (axis)
        {
        case 0:
            params.SetEnableXStopValue(value);
            params.SetXStopValue(text);
            params.SetEnableXStopChange(change);
            break;
        case 1:
            params.SetEnableYStopValue(value);
            params.SetYStopValue(text);
            params.SetEnableYStopChange(change);
            break;
        default:
            params.SetEnableZStopValue(value);
            params.SetZStopValue(text);
            params.SetEnableZStopChange(change);
        }
    };
    const int kind = params.GetStopMode();
    if (save)
    {
        params.SetStopOnToolChange(m_stopOnToolChange->IsChecked());
        params.SetStopAtBlockId(m_stopAtOperation->IsChecked());
        for (size_t i = 0; i < 3; ++i)
            save3(i, m_axes[i].enableValue->IsChecked(), m_axes[i].enableChange->IsChecked(),
                  ToUtf8(m_axes[i].value->GetValue()));
        // One field serves two settings, and the stop mode picks which of them gets the resolved
        // number. In any other mode both keep their values.
        if (kind == kTargetMoveCount)
            params.SetMoveStopCount(static_cast<int>(ResolveMove()));
        else if (kind == kTargetOperation)
            params.SetBlockId(ResolveMove());
        return;
    }
    m_stopOnToolChange->SetValue(params.GetStopOnToolChange());
    m_stopAtOperation->SetValue(params.GetStopAtBlockId());
    for (size_t i = 0; i < 3; ++i)
    {
        m_axes[i].enableValue->SetValue(valueFlag(i));
        m_axes[i].value->ChangeValue(FromUtf8(StoredStopValue(params, i)));
    }
    for (size_t i = 0; i < 3; ++i)
        m_axes[i].enableChange->SetValue(changeFlag(i));
    // The same choice as in saving. ShowBlock leaves the field unchanged if no move of m_operation
    // has the number.
    if (kind == kTargetMoveCount)
        ShowBlock(static_cast<uint32_t>(params.GetMoveStopCount()));
    else if (kind == kTargetOperation)
        ShowBlock(params.GetBlockId());
}

// Names a move by the first word of its comment, or by its block number if the comment is empty.
// Labels needn't be unique, since two comments can start with the same word.
std::string qvVeskBarSimulation::GetMoveLabel(const opCollection::qvVeskanComplexMove& move)
{
    const std::string comment = move.GetCommentWithoutSeparators(kMoveCommentSeparator);
    if (comment.empty())
        return std::to_string(move.GetNciNr());
    size_t begin = 0;
    while (begin < comment.size() && IsBlank(comment[begin]))
        ++begin;
    // Blanks only: nothing shorter would name the move.
    if (begin == comment.size())
        return comment;
    // For "  N12 G1" begin is 2 and end stops at 5, which gives "N12". A comment of one word runs
    // to its end.
    size_t end = begin;
    while (end < comment.size() && !IsBlank(comment[end]))
        ++end;
    return comment.substr(begin, end - begin);
}

// Turns the text of the move field back into a block number by comparing it with the label of each
// move in turn. The match is exact, and among equal labels the first move wins. Text that fits no
// label gives the first move's number, and an operation without moves gives 0.
uint32_t qvVeskBarSimulation::ResolveMove() const
{
    if (IsAtEnd() || m_move == nullptr)
        return 0;
    const std::string text = ToUtf8(m_move->GetValue());
    const opCollection::qvVeskanComplexMoveIterator end = m_operation.GetMovesEnd();
    for (opCollection::qvVeskanComplexMoveIterator move = m_operation.GetMovesBegin(); move != end;
         ++move)
        if (GetMoveLabel(move) == text)
            return move.GetNciNr();
    const opCollection::qvVeskanComplexMoveIterator first = m_operation.GetMovesBegin();
    return first != end ? first.GetNciNr() : 0;
}

// The reverse of ResolveMove: finds the move with this block number and writes its label into the
// field, without a text event.
void qvVeskBarSimulation::ShowBlock(uint32_t block)
{
    if (IsAtEnd())
        return;
    // Found by its number: block numbers need not follow each other.
    const opCollection::qvVeskanComplexMoveIterator end = m_operation.GetMovesEnd();
    for (opCollection::qvVeskanComplexMoveIterator move = m_operation.GetMovesBegin(); move != end;
         ++move)
    {
        // With blocks 10 and 20, a spin to 11 matches nothing, so the field keeps its label and
        // the save that follows resolves that label again.
        if (move.GetNciNr() == block)
        {
            m_move->ChangeValue(FromUtf8(GetMoveLabel(move)));
            return;
        }
    }
}

void qvVeskBarSimulation::OnStore(wxCommandEvent&)
{
    UpdateData(true);
}

void qvVeskBarSimulation::OnStopAtOperation(wxCommandEvent&)
{
    // The operation and move controls follow the check at once, even without a controller, when
    // the save does nothing.
    UpdateEnableStates();
    UpdateData(true);
}

void qvVeskBarSimulation::OnOperationSelected(wxCommandEvent&)
{
    const int selection = m_operations->GetSelection();
    // Entry 0 is the move count and the rest are operations: entry 3 gives kTargetOperation with
    // the stored index 2. For the other kinds the index is stored as -1.
    const int kind = selection == wxNOT_FOUND ? kTargetNone
                     : selection == 0         ? kTargetMoveCount
                                              : kTargetOperation;
    ShowMoveControls(kind);
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    qvVeskGuiControllerParams& params = controller->GetParams();
    // Stored before UpdateBlockRange runs, because GetKind and DoDataExchange read the mode from
    // the params and would still act on the previous one.
    params.SetStopMode(kind);
    params.SetOperation(kind == kTargetOperation ? selection - 1 : -1);
    if (kind == kTargetMoveCount)
    {
        params.SetEnableMoveStopCount(true);
    }
    else if (kind == kTargetOperation)
    {
        params.SetEnableMoveStopCount(false);
        // Moves m_operation to the chosen entry first, since the block range below is taken from
        // it.
        SelectOperation(selection - 1);
    }
    UpdateBlockRange(kind);
}

void qvVeskBarSimulation::OnEnableStopValue(wxCommandEvent&)
{
    for (const Axis& axis : m_axes)
        axis.value->Enable(axis.enableValue->IsChecked());
    UpdateData(true);
}

// Checks a stop value when its edit loses the focus and then saves. An empty edit becomes 0, and
// text that can't be converted goes back to the stored value, or to 0 without a controller.
void qvVeskBarSimulation::OnStopValueFocusLost(wxFocusEvent& event, size_t axis)
{
    // The native edit needs to see the loss of focus too, so the event is passed on.
    event.Skip();
    wxTextCtrl* edit = m_axes[axis].value;
    const std::string text = ToUtf8(edit->GetValue());
    if (text.empty())
    {
        edit->ChangeValue("0");
    }
    else
    {
        try
        {
            double value = 0.0;
            // The conversion is only a test: the number is dropped and the text itself is saved.
            // If "abc" makes it throw, the stored text returns to the edit.
            misc::to_value(text, value);
        }
        catch (...)
        {
            qvVeskGuiController* controller = GetGuiController();
            edit->ChangeValue(controller != nullptr
                                  ? FromUtf8(StoredStopValue(controller->GetParams(), axis))
                                  : wxString("0"));
        }
    }
    // The save comes after the correction, so the rejected text never reaches the params from
    // here.
    UpdateData(true);
}

void qvVeskBarSimulation::OnMoveFocusLost(wxFocusEvent& event)
{
    event.Skip();
    // The typed label becomes a block number, and spin button and field are then set from that
    // number. An unknown label therefore turns into the label of the operation's first move.
    const uint32_t block = ResolveMove();
    m_moveSpin->SetValue(static_cast<int>(block));
    ShowBlock(block);
    UpdateData(true);
}

void qvVeskBarSimulation::OnMoveSpin(wxSpinEvent&)
{
    ShowBlock(static_cast<uint32_t>(m_moveSpin->GetValue()));
    // The save reads the field, not the spin button, so ShowBlock has to write the label first.
    UpdateData(true);
}

void qvVeskBarSimulation::Relayout()
{
    Refresh();
    const wxSize combo = m_operations->GetSize();
    // A client width of 300 gives the combo 215. Below 86 the result is held at 1, so the width
    // never becomes zero or negative; the height stays as it was.
    m_operations->SetSize(std::max(1, GetClientSize().x - kOperationsRightMargin), combo.y);
    for (wxWindow* window : GetChildren())
        window->Refresh();
}
