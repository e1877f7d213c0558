/*
 * Lets the user enter a position after a right click and steps the core there. The dialog is
 * limited to the trackbar's range, and the difference between the entered and the current position
 * becomes the number of steps. Nothing happens while the controller reports that it is playing.
 */
#include "gui/shell/qvVeskSliderMoveList.h"

#include <algorithm>
#include <climits>

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvIVeskAnalysisWindows.h"

#include <wx/event.h>

namespace
{

const int kCaptionText = 150;
const int kLabelText = 36;

} // namespace

bool qvVeskSliderMoveList::Create(wxWindow* parent, int id, const wxPoint& position,
                                  const wxSize& size, long trackbarStyle)
{
    if (!qvVeskSliderMoveBase::Create(parent, id, position, size, trackbarStyle))
        return false;
    Bind(wxEVT_RIGHT_DOWN, &qvVeskSliderMoveList::OnRightDown, this);
    return true;
}

void qvVeskSliderMoveList::SetSliderPosition(const opCollection::qvVeskanComplexMove&, double)
{
    throw misc::qvException(0, "qvVeskSliderMoveList::SetSliderPosition - Should not arrive here.",
                            nullptr);
}

void qvVeskSliderMoveList::OnRightDown(wxMouseEvent& event)
{
    RunReported([this] { ChangePositionByDialog(); });
    event.Skip();
}

void qvVeskSliderMoveList::ChangePositionByDialog()
{
    if (m_guiController == nullptr || m_guiController->GetPlayStatus())
        return;
    // The dialog works with int, so a larger 64-bit position is cut to INT_MAX before the
    // narrowing cast.
    const int64_t current = std::min<int64_t>(static_cast<int64_t>(GetPosition64()), INT_MAX);
    int target = 0;
    if (!RequireVeskAnalysisWindows().AskPosition(
            GetRangeMin(), GetRangeMax(), static_cast<int>(current),
            GetResourceText(kCaptionText, "qvVeskan"), GetResourceText(kLabelText, "ToolTips"),
            this, target))
        return;
    // From position 12, entering 20 gives 8 steps forward and entering 5 gives 7 steps back; the
    // same number leaves the core where it is.
    if (target > current)
        m_guiController->GoNStepsFw(static_cast<int>(target - current));
    else if (target < current)
        m_guiController->GoNStepsBk(static_cast<int>(current - target));
}
