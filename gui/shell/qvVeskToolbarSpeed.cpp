#include "gui/shell/qvVeskToolbarSpeed.h"

#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskToolbar.h"

#include <wx/slider.h>

namespace
{

// Trackbar styles of the slider style word.
const long kTbsAutoTicks = 0x0001;
const long kTbsVert = 0x0002;
const long kTbsTop = 0x0004;
const int kSpeedTipText = 12;
const char* const kSectionToolTips = "ToolTips";

// The level every new slider shows: the middle one at load.
int g_speedLevel = 12;

long ToWxStyle(long style)
{
    long wxStyle = (style & kTbsVert) != 0 ? wxSL_VERTICAL : wxSL_HORIZONTAL;
    if ((style & kTbsAutoTicks) != 0)
        wxStyle |= wxSL_AUTOTICKS;
    if ((style & kTbsTop) != 0)
        wxStyle |= (style & kTbsVert) != 0 ? wxSL_LEFT : wxSL_TOP;
    return wxStyle;
}

} // namespace

qvVeskToolbarSpeed::qvVeskToolbarSpeed() : m_text(GetCommandTextOrEmpty(kCommand)) {}

qvVeskToolbarSpeed::~qvVeskToolbarSpeed()
{
    if (m_slider != nullptr)
        m_slider->Destroy();
}

void qvVeskToolbarSpeed::OnChangeParentWnd(qvVeskToolbar* toolbar)
{
    if (m_slider != nullptr && m_slider->GetParent() != toolbar)
    {
        m_slider->Destroy();
        m_slider = nullptr;
    }
    m_toolbar = toolbar;
    if (toolbar == nullptr || m_slider != nullptr)
        return;
    m_horizontal = toolbar->IsHorizontal();
    const wxSize size = OnCalculateSize(m_horizontal);
    m_slider = CreateSlider(toolbar, wxRect(wxPoint(0, 0), size));
    if (m_slider != nullptr)
        m_slider->SetToolTip(wxString::FromUTF8(GetToolTipText()));
}

wxSize qvVeskToolbarSpeed::OnCalculateSize(bool horizontal)
{
    if (m_toolbar == nullptr)
    {
        if (m_slider != nullptr)
            m_slider->Hide();
        return wxSize(0, 0);
    }
    if (m_slider != nullptr && horizontal != m_horizontal)
        TurnSlider(horizontal);
    m_horizontal = horizontal;
    const wxSize button = m_toolbar->GetDefaultButtonSize();
    return horizontal ? wxSize(kLength, button.y) : wxSize(button.x, kLength);
}

void qvVeskToolbarSpeed::TurnSlider(bool horizontal)
{
    const int minimum = m_slider->GetMin();
    const int maximum = m_slider->GetMax();
    const int position = m_slider->GetValue();
    long style = kSliderStyle & ~kTbsVert;
    if (!horizontal)
        style |= kTbsVert;
    // A GTK slider keeps the orientation it was made with: the turned one is
    // made anew in its place.
    wxSlider* turned = new wxSlider;
    if (!turned->Create(m_toolbar, m_slider->GetId(), position, minimum, maximum,
                        m_slider->GetPosition(), wxDefaultSize, ToWxStyle(style)))
    {
        delete turned;
        return;
    }
    turned->SetPageSize(1);
    turned->SetTickFreq(1);
    turned->SetRange(minimum, maximum);
    turned->SetValue(position);
    m_slider->Destroy();
    m_slider = turned;
    m_slider->SetToolTip(wxString::FromUTF8(GetToolTipText()));
}

void qvVeskToolbarSpeed::OnMove(const wxRect& rect)
{
    if (m_slider != nullptr && m_slider->IsShown())
        m_slider->SetSize(rect);
}

void qvVeskToolbarSpeed::OnShow(bool show)
{
    if (m_slider != nullptr)
        m_slider->Show(show);
}

wxSlider* qvVeskToolbarSpeed::CreateSlider(qvVeskToolbar* parent, const wxRect& rect)
{
    wxSlider* slider = new wxSlider;
    if (!slider->Create(parent, GetItemIdOfCommand(kCommand), g_speedLevel, kMinimumLevel,
                        kMaximumLevel, rect.GetPosition(), rect.GetSize(),
                        ToWxStyle(m_horizontal ? kSliderStyle : kSliderStyle | kTbsVert)))
    {
        delete slider;
        return nullptr;
    }
    slider->SetPageSize(1);
    slider->SetTickFreq(1);
    slider->SetValue(g_speedLevel);
    return slider;
}

void qvVeskToolbarSpeed::SetSpeedLevel(int level)
{
    if (m_slider != nullptr)
        m_slider->SetValue(level);
    g_speedLevel = level;
}

int qvVeskToolbarSpeed::GetProcessSpeedLevel()
{
    return g_speedLevel;
}

std::string qvVeskToolbarSpeed::GetToolTipText() const
{
    if (m_slider == nullptr)
        return std::string();
    std::string text = GetCommandTextOrEmpty(kCommand);
    try
    {
        const std::string tip = GetResourceText(kSpeedTipText, kSectionToolTips);
        if (!tip.empty())
            text = tip;
    }
    catch (...)
    {
        // The command's text stays.
    }
    return text;
}
