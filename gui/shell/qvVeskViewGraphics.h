#pragma once

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"

#include <wx/glcanvas.h>

#include <cstdint>
#include <memory>
#include <vector>

class qvVeskGuiCommand;
class qvVeskGuiKeyboardBindings;
class qvIVeskinViewService;
namespace misc
{
class qvActionKeyBinding;
}

// The graphics view: the OpenGL window the core draws its scene in. It
// offers itself to the core as the surface of its window; while there is no
// core it shows its background colour. Bound keys pressed in it run the
// GUI's playback and view commands; the mouse and the keys go on to the
// core's view, which moves its camera by its own bindings, and the view
// redraws at once whenever the camera moved.
class qvVeskViewGraphics : public wxGLCanvas, public qvVeskGuiControl, public qvIVeskGraphicsView
{
public:
    // The binding of a command, read again at every key press so that
    // changed bindings take effect at once.
    using BindingGetter = const misc::qvActionKeyBinding& (qvVeskGuiKeyboardBindings::*)() const;

    explicit qvVeskViewGraphics(wxWindow* parent);
    ~qvVeskViewGraphics() override;

    // Clears the view to its background colour and shows it; false when the
    // window cannot draw yet (not shown).
    bool Render();

    // Makes the eighteen commands anew with the view's controller, each
    // bound through the bindings object (not owned).
    void RegisterCommands(const qvVeskGuiKeyboardBindings& bindings) override;
    void ClearCommands();
    // One registration more, tried after those made before; the view owns
    // the command.
    void AddCommand(const qvVeskGuiKeyboardBindings& bindings, BindingGetter getter,
                    std::unique_ptr<qvVeskGuiCommand> command);
    size_t GetCommandCount() const { return m_registrations.size(); }

    // Runs every enabled command bound to the key with exactly these
    // modifiers (Shift 1, Ctrl 2, Alt 4), in registration order.
    void DispatchKey(uint32_t virtualKey, uint32_t modifiers);

    bool HasFocusFlag() const { return m_hasFocus; }

private:
    // The window's surface as the core finds it.
    class Surface;
    struct Registration
    {
        const qvVeskGuiKeyboardBindings* bindings;
        BindingGetter getter;
        std::unique_ptr<qvVeskGuiCommand> command;
    };

    // Makes the view's context current; false while it cannot draw.
    bool MakeContextCurrent();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseButton(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    // The core's view when it draws in this window, else null.
    qvIVeskinViewService* CoreView();
    // Redraws when the core's camera moved.
    void AfterNavigation(bool moved);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    std::unique_ptr<wxGLContext> m_context;
    std::unique_ptr<Surface> m_surface;
    std::vector<Registration> m_registrations;
    bool m_hasFocus = false;
    // The buttons held, as binding codes.
    uint32_t m_heldButtons = 0;
    // Wheel turns short of a notch, from fine-grained wheels.
    int m_wheelRest = 0;
};
