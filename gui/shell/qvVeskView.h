#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "platform/kit/qvBcgBar.h"

// The docking-pane base of the GUI's views: a kit view that also reaches the
// controller.
class qvVeskView : public platform::kit::qvBcgView, public qvVeskGuiControl
{
};
