/*
 * Shows a small popup with a slider from 0 to 100 % and writes each slider move straight into the
 * property that opened it. CreateUnderRow builds the controls, places the popup by Place, loads
 * the property's percentage and only then shows the window. The property and the popup may end in
 * either order: DetachProperty clears the pointer when the property goes first, and otherwise the
 * destructor tells the property. The grid is repainted after each change and when the popup
 * closes.
 */
#include "gui/shell/qvVeskPopupSlider.h"

#include <algorithm>

#include "gui/shell/qvVeskSliderInPlace.h"
#include "gui/shell/qvVeskSliderProp.h"

#include <wx/display.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>

namespace
{

// The template's layout in pixels.
const wxSize kTemplateSize(160, 48);
const int kMargin = 2;
const int kSliderHeight = 28;

} // namespace

qvVeskPopupSlider::qvVeskPopupSlider(qvVeskSliderProp* property, wxPropertyGrid* list)
    : m_list(list), m_property(property)
{
}

qvVeskPopupSlider::~qvVeskPopupSlider()
{
    if (m_property != nullptr)
        m_property->OnPopupDestroyed();
    // A grid that is itself being destroyed is not repainted.
    if (m_list != nullptr && !m_list->IsBeingDeleted())
    {
        m_list->Refresh();
        m_list->Update();
    }
}

wxPoint qvVeskPopupSlider::Place(const wxPoint& rowBottomRight, int rowHeight, const wxSize& popup,
                                 const wxRect& workArea)
{
    // The work area's bottom rather than its height: a screen need not
    // start at 0.
    const int bottom = workArea.y + workArea.height;
    // With a work area ending at 1040, a row bottom at 1020, a popup 50 high and a row 20 high,
    // 1070 does not fit, so y becomes 1020 - 50 - 20 = 950 and the popup ends at the row's top,
    // 1000.
    int y = rowBottomRight.y;
    if (bottom < y + popup.y)
        y = y - popup.y - rowHeight;
    // Right edges are aligned, but the popup never starts left of the work area: a row ending at
    // 100 and a popup 160 wide give -60, which is raised to a work area start of 0.
    const int x = std::max(workArea.x, rowBottomRight.x - popup.x);
    return wxPoint(x, y);
}

bool qvVeskPopupSlider::CreateUnderRow(const wxPoint& rowBottomRight, int rowHeight)
{
    if (!wxDialog::Create(m_list, kTemplateId, wxEmptyString, wxDefaultPosition, kTemplateSize,
                          wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR))
        return false;
    // The template size is meant for the inside; the border comes on top of it.
    SetClientSize(kTemplateSize);
    const wxSize client = GetClientSize();
    m_slider = new qvVeskSliderInPlace(this, kIdSlider, wxPoint(kMargin, kMargin),
                                       wxSize(client.x - 2 * kMargin, kSliderHeight));
    const int labels = kMargin + kSliderHeight;
    new wxStaticText(this, kIdLabelLow, "0%", wxPoint(kMargin, labels));
    auto* middle = new wxStaticText(this, kIdLabelMiddle, "50%", wxPoint(0, labels));
    middle->Move((client.x - middle->GetSize().x) / 2, labels);
    auto* high = new wxStaticText(this, kIdLabelHigh, "100%", wxPoint(0, labels));
    high->Move(client.x - kMargin - high->GetSize().x, labels);
    // The slider's notification codes are consecutive, so one loop binds them all to the same
    // handler.
    for (int code = qvVeskSliderInPlace::TB_LINEUP; code <= qvVeskSliderInPlace::TB_ENDTRACK;
         ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(qvVeskSliderInPlace::GetEventType(code)),
             &qvVeskPopupSlider::OnSliderScroll, this);

    int display = wxDisplay::GetFromPoint(rowBottomRight);
    // A corner outside all displays falls back to the first one.
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect workArea = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    Move(Place(rowBottomRight, rowHeight, size, workArea));
    OnInitDialog();
    Show();
    // Shown without a sizer the toolkit takes its own size: the template's
    // is given back.
    if (GetSize() != size)
        SetSize(size);
    m_slider->SetFocus();
    return true;
}

void qvVeskPopupSlider::OnInitDialog()
{
    // The range comes before the position, so that the percentage is set on the 0 to 100 scale.
    m_slider->SetRange(0, 100, false);
    if (m_property != nullptr)
        m_slider->SetPos(m_property->GetPercent());
    m_slider->Refresh();
}

void qvVeskPopupSlider::OnSliderScroll(wxScrollEvent& event)
{
    if (event.GetEventObject() != m_slider)
    {
        event.Skip();
        return;
    }
    // After DetachProperty the slider still moves but changes no value.
    if (m_property != nullptr)
        m_property->SetPercent(m_slider->GetPos());
    m_list->Refresh();
    m_list->Update();
}
