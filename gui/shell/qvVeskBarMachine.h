#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

// The machine bar: the window the core fills with its machine view.
class qvVeskBarMachine : public wxPanel, public qvVeskGuiControl
{
public:
    explicit qvVeskBarMachine(wxWindow* parent);
};
