#include "gui/core/zeltVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/shell/zeltVeskFrame.h"

void zeltVeskGuiController::UpdateFrameWindowEx()
{
    // The host shows the frame itself, through the frame's update message.
}

qvVeskFrame* zeltVeskGuiController::CreateFrame()
{
    zeltVeskFrame* frame = new zeltVeskFrame;
    if (!frame->CreateWithoutHost())
    {
        delete frame;
        throw misc::qvException(0, "The main frame could not be created.", nullptr);
    }
    frame->SetHostlessExitHandler([] { qvVeskGuiFacade::Destroy(); });
    return frame;
}

qvVeskFrameChild* zeltVeskGuiController::CreateFrameChild(HWND host)
{
    zeltVeskFrameChild* frame = new zeltVeskFrameChild;
    if (!frame->AttachToHost(host))
    {
        delete frame;
        throw misc::qvException(0, "The frame could not be attached to its host window.", nullptr);
    }
    frame->SetHostlessExitHandler([] { qvVeskGuiFacade::Destroy(); });
    return frame;
}
