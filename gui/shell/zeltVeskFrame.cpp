#include "gui/shell/zeltVeskFrame.h"

#include "gui/core/qvVeskGuiFlags.h"

zeltVeskFrame::zeltVeskFrame()
{
    // Before the window and its toolbars exist, whatever the settings say.
    qvVeskGuiFlags::SetAllowExitToolbar(true);
}
