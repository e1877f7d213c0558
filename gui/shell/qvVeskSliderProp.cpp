/*
 * Keeps a percentage in a property grid row that can be typed or changed through a popup slider.
 * SetPercent writes into the in-place edit and takes the value from there, so it passes the same
 * parsing as typed text. The row keeps a pointer to its popup from the button click until
 * OnPopupDestroyed, and while it is set the popup counts as open unless it is already being
 * deleted.
 */
#include "gui/shell/qvVeskSliderProp.h"

#include "gui/shell/qvVeskPopupSlider.h"

#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

qvVeskSliderProp::qvVeskSliderProp(const wxString& name, long value, const wxString& description,
                                   long data)
    : wxPGProperty(name, wxPG_LABEL)
{
    SetValue(wxVariant(value));
    SetHelpString(description);
    SetClientData(reinterpret_cast<void*>(data));
}

qvVeskSliderProp::~qvVeskSliderProp()
{
    // The popup is detached before it is destroyed, and one already being deleted is not destroyed
    // a second time.
    if (m_popup != nullptr)
    {
        m_popup->DetachProperty();
        if (!m_popup->IsBeingDeleted())
            m_popup->Destroy();
    }
}

const wxPGEditor* qvVeskSliderProp::DoGetEditorClass() const
{
    return wxPGEditor_TextCtrlAndButton;
}

wxString qvVeskSliderProp::ValueToString(wxVariant& value, int) const
{
    return wxString::Format("%i%%", value.IsNull() ? 0 : static_cast<int>(value.GetLong()));
}

bool qvVeskSliderProp::StringToValue(wxVariant& variant, const wxString& text, int) const
{
    // Spaces go at both ends and again before the sign, so " 37 % " gives 37. Empty text, "3.5"
    // and "101" are refused and leave the variant untouched.
    wxString number = text;
    number.Trim(true).Trim(false);
    if (number.EndsWith("%"))
        number.RemoveLast().Trim(true);
    long value = 0;
    if (number.empty() || !number.ToLong(&value) || value < kMinimum || value > kMaximum)
        return false;
    variant = wxVariant(value);
    return true;
}

bool qvVeskSliderProp::OnEvent(wxPropertyGrid*, wxWindow*, wxEvent& event)
{
    if (event.GetEventType() == wxEVT_BUTTON)
        OnClickButton();
    // False tells the grid that the click itself changed no value; a change arrives later through
    // ChangePropertyValue.
    return false;
}

int qvVeskSliderProp::GetPercent() const
{
    const wxVariant value = GetValue();
    return value.IsNull() ? 0 : static_cast<int>(value.GetLong());
}

wxPropertyGrid* qvVeskSliderProp::GetList() const
{
    return GetGrid();
}

wxTextCtrl* qvVeskSliderProp::GetEdit() const
{
    wxPropertyGrid* list = GetList();
    // The grid has one editor, for the selected row, so with another row selected the text control
    // would belong to that one.
    if (list == nullptr || list->GetSelection() != this)
        return nullptr;
    return list->GetEditorTextCtrl();
}

void qvVeskSliderProp::SetPercent(int value)
{
    wxTextCtrl* edit = GetEdit();
    if (edit == nullptr)
        return;
    // ChangeValue sends no text event, so the value is taken just once, by the call below.
    edit->ChangeValue(wxString::Format("%i", value));
    UpdateValueFromEdit();
}

bool qvVeskSliderProp::UpdateValueFromEdit()
{
    wxTextCtrl* edit = GetEdit();
    if (edit == nullptr)
        return false;
    wxVariant value;
    if (!StringToValue(value, edit->GetValue()))
        return false;
    wxVariant old = GetValue();
    // Compared as shown text, so an unset value and 0 count as equal and the grid is not told of a
    // change.
    if (ValueToString(value) == ValueToString(old))
        return false;
    GetList()->ChangePropertyValue(this, value);
    return true;
}

bool qvVeskSliderProp::IsPopupOpen() const
{
    return m_popup != nullptr && !m_popup->IsBeingDeleted();
}

void qvVeskSliderProp::OnClickButton()
{
    wxPropertyGrid* list = GetList();
    if (list == nullptr)
        return;
    if (IsPopupOpen())
    {
        if (wxTextCtrl* edit = GetEdit())
            edit->SetFocus();
        else
            list->SetFocus();
        return;
    }
    m_buttonPressed = true;
    list->RefreshProperty(this);
    const wxRect row = list->GetPropertyRect(this, this);
    const wxPoint corner = list->ClientToScreen(
        list->CalcScrolledPosition(wxPoint(row.x + row.width, row.y + row.height)));
    // The pointer is stored before the window is created, so focus checks during creation already
    // see the popup as open. A failed creation undoes the pointer and the pressed state.
    auto* popup = new qvVeskPopupSlider(this, list);
    m_popup = popup;
    if (!popup->CreateUnderRow(corner, list->GetRowHeight()))
    {
        popup->DetachProperty();
        delete popup;
        m_popup = nullptr;
        m_buttonPressed = false;
    }
}

bool qvVeskSliderProp::CanEndEditOnFocusChange(const wxWindow* newFocus) const
{
    if (!IsPopupOpen())
        return true;
    // Walks up the parents, so focus on a child of the popup also keeps the edit open.
    for (const wxWindow* window = newFocus; window != nullptr; window = window->GetParent())
        if (window == m_popup)
            return false;
    return true;
}

bool qvVeskSliderProp::IsEditActive() const
{
    return !IsPopupOpen();
}

void qvVeskSliderProp::OnPopupDestroyed()
{
    m_popup = nullptr;
    m_buttonPressed = false;
    if (wxPropertyGrid* list = GetList())
    {
        list->RefreshProperty(this);
        list->Update();
    }
}
