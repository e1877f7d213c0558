/*
 * Keeps a speed slider alive as a child window of whichever toolbar holds the button. A change of
 * toolbar destroys a slider that belongs to another window and builds a new one; sizing, placing
 * and showing are separate calls after that. The chosen level lives in a file-wide variable, not
 * in the slider, so it outlasts these rebuilds and is shared by the buttons of this class.
 */
#include "gui/shell/qvVeskToolbarSpeed.h"

#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "gui/shell/qvVeskToolbar.h"

namespace
{

const int kSpeedTipText = 12;
const char* const kSectionToolTips = "ToolTips";

// The level every new slider shows: the middle one at load.
int g_speedLevel = 12;

// The slider's trackbar style for the toolbar's orientation.
long TrackbarStyle(bool horizontal)
{
    // Only the low word holds trackbar bits: 0x50010005 & 0xFFFF leaves 0x0005, on which the
    // orientation bit is then cleared or set.
    const long style = qvVeskToolbarSpeed::kSliderStyle & 0xFFFF;
    return horizontal ? style & ~qvVeskSliderSpeed::TBS_VERT : style | qvVeskSliderSpeed::TBS_VERT;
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
        // Null again, so that the test below lets a new slider be made for the new toolbar.
        m_slider = nullptr;
    }
    // Must come before OnCalculateSize(), which gives 0 x 0 while there is no toolbar.
    m_toolbar = toolbar;
    if (toolbar == nullptr || m_slider != nullptr)
        return;
    m_horizontal = toolbar->IsHorizontal();
    const wxSize size = OnCalculateSize(m_horizontal);
    // The slider has to be in m_slider before the tip is fetched, as GetToolTipText() returns an
    // empty text without one. The rectangle starts at 0, 0; OnMove() brings the real place.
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
    // Read before the style changes and put back afterwards, the range ahead of the position that
    // lies in it.
    const int minimum = m_slider->GetRangeMin();
    const int maximum = m_slider->GetRangeMax();
    const int position = m_slider->GetPos();
    m_slider->SetTrackbarStyle(TrackbarStyle(horizontal));
    m_slider->SetRange(minimum, maximum);
    m_slider->SetPos(position);
}

void qvVeskToolbarSpeed::OnMove(const wxRect& rect)
{
    if (m_slider != nullptr && m_slider->IsShown())
    {
        m_slider->SetSize(rect);
        qvVeskSliderSpeed::NudgeWindowSize(m_slider);
    }
}

void qvVeskToolbarSpeed::OnShow(bool show)
{
    if (m_slider != nullptr)
        m_slider->Show(show);
}

qvVeskSliderSpeed* qvVeskToolbarSpeed::CreateSlider(qvVeskToolbar* parent, const wxRect& rect)
{
    auto* slider = new qvVeskSliderSpeed;
    if (!slider->Create(parent, GetItemIdOfCommand(kCommand), rect.GetPosition(), rect.GetSize(),
                        TrackbarStyle(m_horizontal)))
    {
        // No window came into being, so the object is deleted directly instead of through
        // Destroy().
        delete slider;
        return nullptr;
    }
    slider->SetRange(kMinimumLevel, kMaximumLevel);
    slider->SetPageSize(1);
    slider->SetTicFreq(1);
    slider->SetPos(g_speedLevel);
    slider->Refresh();
    return slider;
}

void qvVeskToolbarSpeed::SetSpeedLevel(int level)
{
    if (m_slider != nullptr)
    {
        m_slider->SetPos(level);
        m_slider->Refresh();
    }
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
