#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/glcanvas.h>

#include <memory>

// The graphics view: the OpenGL window the core draws its scene in. It
// offers itself to the core as the surface of its window; while there is no
// core it shows its background colour.
class qvVeskViewGraphics : public wxGLCanvas, public qvVeskGuiControl
{
public:
    explicit qvVeskViewGraphics(wxWindow* parent);
    ~qvVeskViewGraphics() override;

    // Clears the view to its background colour and shows it; false when the
    // window cannot draw yet (not shown).
    bool Render();

private:
    // The window's surface as the core finds it.
    class Surface;

    // Makes the view's context current; false while it cannot draw.
    bool MakeContextCurrent();
    void OnPaint(wxPaintEvent& event);

    std::unique_ptr<wxGLContext> m_context;
    std::unique_ptr<Surface> m_surface;
};
