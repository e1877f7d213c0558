#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/glcanvas.h>

#include <memory>

// The graphics view: the OpenGL window the core draws its scene in. Until
// the core draws, it shows its background colour.
class qvVeskViewGraphics : public wxGLCanvas, public qvVeskGuiControl
{
public:
    explicit qvVeskViewGraphics(wxWindow* parent);
    ~qvVeskViewGraphics() override;

    // Clears the view to its background colour and shows it; false when the
    // window cannot draw yet (not shown).
    bool Render();

private:
    void OnPaint(wxPaintEvent& event);

    std::unique_ptr<wxGLContext> m_context;
};
