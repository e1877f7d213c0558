/*
 * Holds the move slider in a docking bar, keeps it matched to the bar's size and direction, and
 * links it to the controller. InitializeBar makes the slider and then binds the size and scroll
 * events that act on it. A scroll goes from here to the slider's own handler, while the current
 * position comes the other way, from the core through UpdatePositionFromCore. The calls for
 * events, position and rebuilding use the slider unchecked, so InitializeBar has to run before
 * them.
 */
#include "gui/shell/qvVeskBarMoveSlider.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvVeskSliderEventLines.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

// The slider fills the bar but this margin; the bar starts this small so
// that the slider grows and shrinks with it.
const int kMargin = 2;
const wxSize kInitialSize(60, 60);

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskBarMoveSlider, qvVeskBar);

qvVeskBarMoveSlider::qvVeskBarMoveSlider() = default;

qvVeskBarMoveSlider::qvVeskBarMoveSlider(platform::kit::qvBcgFrame* frame,
                                         const std::string& caption)
{
    Create(frame, caption, kCommandId, kTemplateId);
}

qvVeskBarMoveSlider::~qvVeskBarMoveSlider() = default;

bool qvVeskBarMoveSlider::InitializeBar()
{
    qvVeskBar::InitializeBar();
    SetSize(kInitialSize);
    // With a margin of 2 on each side, the 60 by 60 bar starts with a slider of 56 by 56.
    m_slider = new qvVeskSliderMove(this, kSliderId, wxPoint(kMargin, kMargin),
                                    kInitialSize - wxSize(2 * kMargin, 2 * kMargin));
    // Registered while bar and slider have their starting sizes, so width and height both follow
    // the bar from there: a bar of 300 by 60 gets a slider of 296 by 56.
    AddControlById(kSliderId, kWidthHeight);
    Attach(this);
    m_slider->SetRange(0, 0, false);
    m_slider->SetPageSize(0);
    Bind(wxEVT_SIZE, &qvVeskBarMoveSlider::OnSize, this);
    // One binding for each trackbar code, which relies on the codes from TB_LINEUP to TB_ENDTRACK
    // being consecutive.
    for (int code = platform::kit::qvBcgSlider::TB_LINEUP;
         code <= platform::kit::qvBcgSlider::TB_ENDTRACK; ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(platform::kit::qvBcgSlider::GetEventType(code)),
             &qvVeskBarMoveSlider::OnScroll, this);
    return true;
}

void qvVeskBarMoveSlider::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskBar::SetGuiController(controller);
    if (m_slider != nullptr)
        m_slider->SetGuiController(controller);
}

void qvVeskBarMoveSlider::OnSize(wxSizeEvent& event)
{
    // The base lays the slider out again too; doing it first here lets the
    // scale be rebuilt on the new size.
    event.Skip();
    const wxSize client = GetClientSize();
    Resize(client.x, client.y);
    if (m_slider == nullptr)
        return;
    const wxSize size = GetSize();
    long style = m_slider->GetTrackbarStyle();
    // The longer side gives the direction. A square bar, such as the one at the start, takes
    // neither branch and keeps the direction it had.
    if (size.y > size.x)
        style |= platform::kit::qvBcgSlider::TBS_VERT;
    else if (size.x > size.y)
        style &= ~platform::kit::qvBcgSlider::TBS_VERT;
    // Set only on a real change, so that ordinary resizing leaves the trackbar's style alone.
    if (style != m_slider->GetTrackbarStyle())
        m_slider->SetTrackbarStyle(style);
    m_vertical = (style & platform::kit::qvBcgSlider::TBS_VERT) != 0;

    if (m_guiController == nullptr)
        return;
    const qvVeskanFacade* core = m_guiController->GetCoreFacade();
    if (core != nullptr && !core->IsMoveListEmpty() &&
        m_guiController->GetUIUpdateData().IsMoveListEnabled())
    {
        // The scale comes first, because UpdatePositionFromCore returns at once while the scale is
        // empty.
        m_slider->Rebuild();
        UpdatePositionFromCore();
    }
}

void qvVeskBarMoveSlider::OnScroll(wxScrollEvent& event)
{
    // Scroll events travel up from child windows, so those of other controls are passed on. The
    // slider's own end here.
    if (m_slider == nullptr || event.GetEventObject() != m_slider)
    {
        event.Skip();
        return;
    }
    m_slider->OnSliderScroll(platform::kit::qvBcgSlider::GetTrackbarCode(event.GetEventType()),
                             event.GetPosition());
}

void qvVeskBarMoveSlider::AddOutOfRangeEvent(opCollection::qvVeskanComplexMoveIterator move,
                                             double factor)
{
    m_slider->AddEventMark(qvVeskSliderEventLines::kOutOfRange, move, factor);
}

void qvVeskBarMoveSlider::AddCollisionEvent(opCollection::qvVeskanComplexMoveIterator move,
                                            double factor)
{
    m_slider->AddEventMark(qvVeskSliderEventLines::kCollision, move, factor);
}

void qvVeskBarMoveSlider::AddVerificationEvent(opCollection::qvVeskanComplexMoveIterator move,
                                               double factor)
{
    m_slider->AddEventMark(qvVeskSliderEventLines::kVerification, move, factor);
}

void qvVeskBarMoveSlider::ClearEvents()
{
    m_slider->ClearEvents();
}

void qvVeskBarMoveSlider::EnableSlider(bool enable)
{
    if (m_slider->IsEnabled() != enable)
        m_slider->Enable(enable);
}

void qvVeskBarMoveSlider::SetSliderPosition(opCollection::qvVeskanComplexMoveIterator move)
{
    m_slider->SetSliderPosition(move);
}

void qvVeskBarMoveSlider::SetSliderPosition(const opCollection::qvVeskanComplexMove& move)
{
    m_slider->SetSliderPosition(move);
}

void qvVeskBarMoveSlider::UpdatePositionFromCore()
{
    if (m_slider->GetScale().IsEmpty() || m_guiController == nullptr ||
        m_guiController->GetCoreFacade() == nullptr)
        return;
    if (m_guiController->GetCoreFacade()->GetSimulationMetrics() == 1)
    {
        // The call needs this variable, but the slider is placed by the move alone and the value
        // isn't read afterwards.
        double completion = 1.0;
        m_slider->SetSliderPosition(m_guiController->GetCurrentMove(completion));
        return;
    }
    const misc::qvAutoPointer<opCollection::qvVeskanComplexMove> move =
        m_guiController->GetCurrentMoveUsingTimeBasedInfo();
    // The move is dereferenced below, so a null one ends in an exception here. The pointer stays
    // in scope until the slider has taken the position.
    if (move.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    m_slider->SetSliderPosition(*move);
}

void qvVeskBarMoveSlider::RebuildSlider()
{
    m_slider->Rebuild();
}

void qvVeskBarMoveSlider::RebuildEvents()
{
    m_slider->RebuildEvents();
}
