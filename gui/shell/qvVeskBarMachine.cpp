#include "gui/shell/qvVeskBarMachine.h"

qvVeskBarMachine::qvVeskBarMachine(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 300))
{
}
