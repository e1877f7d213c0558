/*
 * Makes the customer kind of frame, either free-standing or attached to a given host window. Both
 * ways ask the window factory for a CustomerFrame, turn a null answer into an exception, and give
 * the frame a hostless exit handler that destroys the GUI facade.
 */
#include "gui/core/zeltVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindowFactory.h"
#include "gui/core/qvVeskGuiFacade.h"

void zeltVeskGuiController::UpdateFrameWindowEx()
{
    // The host shows the frame itself, through the frame's update message.
}

qvIVeskFrame* zeltVeskGuiController::CreateFrame()
{
    qvIVeskFrame* frame =
        RequireVeskGuiWindowFactory().CreateFrame(qvIVeskGuiWindowFactory::CustomerFrame);
    if (frame == nullptr)
        throw misc::qvException(0, "The main frame could not be created.", nullptr);
    // The handler captures nothing, so it does not depend on this controller still existing when
    // it runs.
    frame->SetHostlessExitHandler([] { qvVeskGuiFacade::Destroy(); });
    return frame;
}

qvIVeskFrame* zeltVeskGuiController::CreateFrameChild(HWND host)
{
    qvIVeskFrame* frame = RequireVeskGuiWindowFactory().CreateFrameChild(
        qvIVeskGuiWindowFactory::CustomerFrame, host);
    if (frame == nullptr)
        throw misc::qvException(0, "The frame could not be attached to its host window.", nullptr);
    frame->SetHostlessExitHandler([] { qvVeskGuiFacade::Destroy(); });
    return frame;
}
