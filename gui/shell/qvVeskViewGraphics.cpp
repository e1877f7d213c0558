/*
 * Connects a wx OpenGL window to the simulation core. The constructor registers the window's
 * surface under its handle, and the core draws through that surface; until a core is attached to
 * this handle, the window just clears itself. Input handlers ask CoreView() for the core's view,
 * pass the event on inside a try block and redraw through AfterNavigation() if the camera moved.
 * Key presses first run the registered GUI commands and then go to the core. Focus, held buttons
 * and the wheel remainder are kept between events.
 */
#include "gui/shell/qvVeskViewGraphics.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/shell/qvVeskGuiCommands.h"
#include "outside/qvsimutil/qvActionKeyBinding.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitKeys.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvWindowSurface.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

namespace
{

wxGLAttributes ViewAttributes()
{
    // Asks for a double-buffered RGBA format with 24 bits of depth and falls back to the wx
    // defaults when the display does not support it.
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    if (wxGLCanvas::IsDisplaySupported(attributes))
        return attributes;
    wxGLAttributes fallback;
    fallback.Defaults().EndList();
    return fallback;
}

// Until the core draws.
const wxColour kBackground(64, 72, 96);

// Gives each command class a factory of the same signature, so that RegisterCommands() can keep
// plain function pointers in one table.
template <class Command> std::unique_ptr<qvVeskGuiCommand> Make(qvVeskGuiController* controller)
{
    return std::make_unique<Command>(controller);
}

} // namespace

// Forwards the core's surface calls to the view. The reference it holds stays valid because the
// view owns the surface and unregisters it before either goes away.
class qvVeskViewGraphics::Surface : public platform::gl::qvWindowSurface
{
public:
    explicit Surface(qvVeskViewGraphics& view) : m_view(view) {}

    bool MakeCurrent() override { return m_view.MakeContextCurrent(); }
    void SwapBuffers() override { m_view.SwapBuffers(); }
    int Width() const override { return PixelSize().x; }
    int Height() const override { return PixelSize().y; }

private:
    // Client size in physical pixels: 640 x 480 at a content scale of 2 gives 1280 x 960.
    wxSize PixelSize() const { return m_view.GetClientSize() * m_view.GetContentScaleFactor(); }

    qvVeskViewGraphics& m_view;
};

qvVeskViewGraphics::qvVeskViewGraphics(wxWindow* parent)
    : wxGLCanvas(parent, ViewAttributes(), wxID_ANY, wxDefaultPosition, wxSize(640, 480),
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS | wxBORDER_NONE)
{
    SetBackgroundColour(kBackground);
    // GL paints every pixel; wx must not erase under it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvVeskViewGraphics::OnPaint, this);
    Bind(wxEVT_SIZE, &qvVeskViewGraphics::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &qvVeskViewGraphics::OnKeyDown, this);
    Bind(wxEVT_MOTION, &qvVeskViewGraphics::OnMouseMove, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK})
        Bind(type, &qvVeskViewGraphics::OnMouseButton, this);
    Bind(wxEVT_MOUSEWHEEL, &qvVeskViewGraphics::OnMouseWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &qvVeskViewGraphics::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &qvVeskViewGraphics::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &qvVeskViewGraphics::OnKillFocus, this);
    // The core is handed this window's handle; by it, it finds the surface.
    m_surface = std::make_unique<Surface>(*this);
    // The base class has already created the window here, so the handle exists. The destructor
    // passes the same handle and surface to undo this.
    platform::gl::RegisterWindowSurface(platform::kit::ToHandle(this), m_surface.get());
}

qvVeskViewGraphics::~qvVeskViewGraphics()
{
    // Closed in the middle of a drag: the capture must not outlive the window.
    if (HasCapture())
        ReleaseMouse();
    ClearCommands();
    // Done in the body, while the window handle and m_surface still exist; members are destroyed
    // only after it.
    platform::gl::UnregisterWindowSurface(platform::kit::ToHandle(this), m_surface.get());
}

bool qvVeskViewGraphics::MakeContextCurrent()
{
    // A canvas can be made current only while it is shown, so the context is created at the first
    // call that finds the window on screen and then kept for the later ones.
    if (!IsShownOnScreen())
        return false;
    if (!m_context)
        m_context = std::make_unique<wxGLContext>(this);
    return m_context->IsOK() && SetCurrent(*m_context);
}

bool qvVeskViewGraphics::Render()
{
    if (!MakeContextCurrent())
        return false;
    // The viewport counts physical pixels, as Surface does, so the client size is scaled.
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    const wxColour colour = GetBackgroundColour();
    // GL wants components from 0 to 1: the default red of 64 becomes about 0.25.
    glClearColor(colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    return SwapBuffers();
}

void qvVeskViewGraphics::OnPaint(wxPaintEvent&)
{
    // Needed even though GL does the drawing: a paint handler must create a wxPaintDC, or the
    // region stays invalid and paint events keep coming on Windows.
    wxPaintDC dc(this);
    // The core draws when it was made for this window.
    qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    if (core != nullptr && core->GetViewService()->GetViewHWND() == platform::kit::ToHandle(this))
        controller->ForceGLSceneRedraw();
    else
        Render();
}

void qvVeskViewGraphics::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A minimised or collapsed view keeps the core's last size.
    const wxSize size = event.GetSize();
    qvVeskGuiController* controller = GetGuiController();
    // A size with a zero side is not passed on; both sides must be non-zero.
    if (size.x != 0 && size.y != 0 && controller != nullptr)
        controller->SetGLSceneSize(size.x, size.y);
}

// The gate for the input handlers: it yields a view only if there is a controller, a core and a
// view service, and that service draws in this very window. Callers treat null as nothing to do.
qvIVeskinViewService* qvVeskViewGraphics::CoreView()
{
    qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    if (core == nullptr)
        return nullptr;
    qvIVeskinViewService* view = core->GetViewService();
    return view != nullptr && view->GetViewHWND() == platform::kit::ToHandle(this) ? view : nullptr;
}

void qvVeskViewGraphics::AfterNavigation(bool moved)
{
    // Drawn now, not at the next paint: a drag shows every step.
    if (moved)
        GetGuiController()->ForceGLSceneRedraw();
}

void qvVeskViewGraphics::OnMouseMove(wxMouseEvent& event)
{
    // Keys reach the view while the mouse is over it.
    if (!m_hasFocus)
        SetFocus();
    event.Skip();
    qvIVeskinViewService* view = CoreView();
    if (view == nullptr)
        return;
    const wxPoint at = event.GetPosition();
    // Stays false if the core throws, so a failed call leads to no redraw. The other input
    // handlers follow the same pattern, and exceptions are reported here rather than let out into
    // the wx event loop.
    bool moved = false;
    try
    {
        moved = view->OnMouseMove(at.x, at.y);
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
    AfterNavigation(moved);
}

void qvVeskViewGraphics::OnMouseButton(wxMouseEvent& event)
{
    event.Skip();
    if (!m_hasFocus)
        SetFocus();
    // The binding codes of the buttons; a left double click has its own.
    uint32_t button = 0;
    // Right and middle double clicks keep the code of a single press; only the left button gets a
    // separate one. Other buttons leave 0 and end here.
    if (event.GetButton() == wxMOUSE_BTN_LEFT)
        button = event.GetEventType() == wxEVT_LEFT_DCLICK ? 4096 : 256;
    else if (event.GetButton() == wxMOUSE_BTN_RIGHT)
        button = 512;
    else if (event.GetButton() == wxMOUSE_BTN_MIDDLE)
        button = 1024;
    if (button == 0)
        return;
    // The second press of a quick pair comes as a double click alone.
    const bool down = event.ButtonDown() || event.ButtonDClick();
    // A drag goes on outside the window until the last button goes up.
    const uint32_t held = button == 4096 ? 256 : button;
    // Pressing left and then right gives 256, then 768. Releasing left leaves 512, so the capture
    // stays; releasing right gives 0 and lets it go.
    m_heldButtons = down ? (m_heldButtons | held) : (m_heldButtons & ~held);
    // Runs before the core is looked up, so that capture and held buttons stay in step even when
    // there is no core view. HasCapture() keeps a second button from capturing twice.
    if (down && !HasCapture())
        CaptureMouse();
    else if (!down && m_heldButtons == 0 && HasCapture())
        ReleaseMouse();
    qvIVeskinViewService* view = CoreView();
    if (view == nullptr)
        return;
    const wxPoint at = event.GetPosition();
    bool moved = false;
    try
    {
        moved =
            down ? view->OnMouseButtonDown(
                       button, platform::kit::ToHotKeyModifiers(event.GetModifiers()), at.x, at.y)
                 : view->OnMouseButtonUp(button, at.x, at.y);
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
    AfterNavigation(moved);
}

// wx expects a window that captures the mouse to handle this event. The capture is already gone,
// so there is no ReleaseMouse() here.
void qvVeskViewGraphics::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_heldButtons = 0;
    // Every button counts as released: no drag survives the loss.
    qvIVeskinViewService* view = CoreView();
    if (view == nullptr)
        return;
    // The event carries no position, so the cursor's current place is converted to client
    // coordinates.
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    try
    {
        for (const uint32_t button : {256u, 512u, 1024u})
            view->OnMouseButtonUp(button, at.x, at.y);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}

void qvVeskViewGraphics::OnMouseWheel(wxMouseEvent& event)
{
    qvIVeskinViewService* view = CoreView();
    // Horizontal turns and events without a usable delta are left to others; the last test also
    // keeps the divisions below from dividing by zero.
    if (view == nullptr || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL ||
        event.GetWheelDelta() <= 0)
    {
        event.Skip();
        return;
    }
    // Adds up fine turns until they make a notch. With a delta of 120, three turns of 50 give 50,
    // 100 and 150: the third yields one notch and leaves 30. Division truncates towards zero, so
    // -150 yields -1 and leaves -30.
    m_wheelRest += event.GetWheelRotation();
    const int notches = m_wheelRest / event.GetWheelDelta();
    m_wheelRest -= notches * event.GetWheelDelta();
    if (notches == 0)
        return;
    const wxPoint at = event.GetPosition();
    bool moved = false;
    try
    {
        moved = view->OnMouseWheel(notches, platform::kit::ToHotKeyModifiers(event.GetModifiers()),
                                   at.x, at.y);
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
    AfterNavigation(moved);
}

void qvVeskViewGraphics::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    // Tracked by the focus events so that the mouse handlers call SetFocus() only while the view
    // lacks focus, not at every move.
    m_hasFocus = true;
}

void qvVeskViewGraphics::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_hasFocus = false;
}

void qvVeskViewGraphics::OnKeyDown(wxKeyEvent& event)
{
    // Not skipped: the frame's accelerators never see a key pressed here.
    const uint32_t key = platform::kit::ToVirtualKey(event.GetKeyCode());
    const uint16_t modifiers = platform::kit::ToHotKeyModifiers(event.GetModifiers());
    DispatchKey(key, modifiers);
    // The core's keys and the GUI's are one set without doubles; the
    // core's act at the cursor.
    qvIVeskinViewService* view = key != 0 ? CoreView() : nullptr;
    if (view == nullptr)
        return;
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    bool moved = false;
    try
    {
        moved = view->OnKeyDown(key, modifiers, at.x, at.y);
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
    AfterNavigation(moved);
}

void qvVeskViewGraphics::DispatchKey(uint32_t virtualKey, uint32_t modifiers)
{
    if (virtualKey == 0)
        return;
    // Every matching registration runs; one that fails does not stop the rest.
    for (Registration& registration : m_registrations)
    {
        try
        {
            // Calls the stored member getter on the bindings object, so the binding is fetched at
            // this key press instead of being remembered from registration.
            const misc::qvActionKeyBinding& binding =
                (registration.bindings->*registration.getter)();
            // The modifiers must be equal, not merely included: a binding with Ctrl (2) does not
            // fire for Ctrl+Shift (3).
            if (binding.GetBoundKey() != virtualKey || binding.GetKeyModifier() != modifiers)
                continue;
            if (registration.command->IsEnabled())
                registration.command->Execute();
        }
        catch (const misc::qvException& e)
        {
            qvVeskExceptionHandler::HandleErr(e);
        }
        catch (...)
        {
            qvVeskExceptionHandler::HandleErr();
        }
    }
}

void qvVeskViewGraphics::ClearCommands()
{
    m_registrations.clear();
}

void qvVeskViewGraphics::AddCommand(const qvVeskGuiKeyboardBindings& bindings, BindingGetter getter,
                                    std::unique_ptr<qvVeskGuiCommand> command)
{
    // Only the address of the bindings is kept, so that object must outlive the registration. The
    // command moves in and is destroyed when the list is cleared.
    m_registrations.push_back(Registration{&bindings, getter, std::move(command)});
}

void qvVeskViewGraphics::RegisterCommands(const qvVeskGuiKeyboardBindings& bindings)
{
    // Clearing first keeps a repeated call from doubling the commands. Without a controller the
    // list is then left empty.
    ClearCommands();
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    using B = qvVeskGuiKeyboardBindings;
    // Pairs each binding getter with the factory of its command. The order here is the order in
    // which commands sharing a key would run.
    const struct
    {
        BindingGetter getter;
        std::unique_ptr<qvVeskGuiCommand> (*make)(qvVeskGuiController*);
    } table[] = {
        {&B::GetToolPathBackplotMode, &Make<qvVeskGuiCommandToolPathBackplotMode>},
        {&B::GetMaterialVerificationMode, &Make<qvVeskGuiCommandMaterialVerificationMode>},
        {&B::GetMachineKinematicMode, &Make<qvVeskGuiCommandMachineKinematicMode>},
        {&B::GetToolFocus, &Make<qvVeskGuiCommandToolFocus>},
        {&B::GetWorkpieceFocus, &Make<qvVeskGuiCommandWorkpieceFocus>},
        {&B::GetMachineFocus, &Make<qvVeskGuiCommandMachineFocus>},
        {&B::GetStepForward, &Make<qvVeskGuiCommandStepForward>},
        {&B::GetStepBackwards, &Make<qvVeskGuiCommandStepBack>},
        {&B::GetRun, &Make<qvVeskGuiCommandRun>},
        {&B::GetStop, &Make<qvVeskGuiCommandStop>},
        {&B::GetPause, &Make<qvVeskGuiCommandPause>},
        {&B::GetPreviousOpertaion, &Make<qvVeskGuiCommandPrevOp>},
        {&B::GetNextOperation, &Make<qvVeskGuiCommandNextOp>},
        {&B::GetRestart, &Make<qvVeskGuiCommandRestart>},
        {&B::GetLoop, &Make<qvVeskGuiCommandLoop>},
        {&B::GetFastRun, &Make<qvVeskGuiCommandFastRun>},
        {&B::GetSpeedUp, &Make<qvVeskGuiCommandSpeedUp>},
        {&B::GetSpeedDown, &Make<qvVeskGuiCommandSpeedDown>},
    };
    for (const auto& entry : table)
        AddCommand(bindings, entry.getter, entry.make(controller));
}
