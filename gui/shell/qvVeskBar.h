#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "platform/kit/qvBcgBar.h"

namespace platform
{
namespace kit
{
class qvBcgFrame;
} // namespace kit
} // namespace platform

// The shell's docking dialog bars: a kit bar that reaches the controller.
class qvVeskBar : public platform::kit::qvBcgBar, public qvVeskGuiControl
{
public:
    qvVeskBar();
    ~qvVeskBar() override;

    // Creates the bar in the frame from the template, with the command as
    // its window id and the command's text as its caption.
    bool CreateBar(platform::kit::qvBcgFrame* frame, int commandId, int templateId);

private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvVeskBar);
};
