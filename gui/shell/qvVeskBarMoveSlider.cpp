#include "gui/shell/qvVeskBarMoveSlider.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "outside/veskan/core/qvVeskanFacade.h"

#include <wx/sizer.h>

qvVeskBarMoveSlider::qvVeskBarMoveSlider(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 32))
{
    m_slider = new qvVeskSliderMove(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_slider, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
}

qvVeskBarMoveSlider::~qvVeskBarMoveSlider() = default;

void qvVeskBarMoveSlider::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_slider->SetGuiController(controller);
}

void qvVeskBarMoveSlider::AddEventMark(int kind, opCollection::qvVeskanComplexMoveIterator move,
                                       double completion)
{
    m_slider->AddMark(kind, m_slider->ValueOf(*move, completion));
}

void qvVeskBarMoveSlider::ClearEventMarks()
{
    m_slider->ClearMarks();
}

void qvVeskBarMoveSlider::SetProgressPosition(const opCollection::qvVeskanComplexMove& move)
{
    if (m_slider->HasRanges())
        m_slider->SetPosition(m_slider->ValueOf(move, 0.0));
}

void qvVeskBarMoveSlider::EnableSlider(bool enable)
{
    if (m_slider->IsEnabled() != enable)
        m_slider->Enable(enable);
}

void qvVeskBarMoveSlider::ShowCurrentMove()
{
    if (!m_slider->HasRanges() || m_guiController == nullptr)
        return;
    const qvVeskanFacade* core = m_guiController->GetCoreFacade();
    if (core == nullptr)
        return;
    if (core->GetSimulationMetrics() == 1)
    {
        double completion = 0.0;
        SetProgressPosition(*m_guiController->GetCurrentMove(completion));
        return;
    }
    const misc::qvAutoPointer<opCollection::qvVeskanComplexMove> move =
        m_guiController->GetCurrentMoveUsingTimeBasedInfo();
    if (move.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    SetProgressPosition(*move);
}
