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

namespace
{

wxGLAttributes ViewAttributes()
{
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

template <class Command> std::unique_ptr<qvVeskGuiCommand> Make(qvVeskGuiController* controller)
{
    return std::make_unique<Command>(controller);
}

} // namespace

class qvVeskViewGraphics::Surface : public platform::gl::qvWindowSurface
{
public:
    explicit Surface(qvVeskViewGraphics& view) : m_view(view) {}

    bool MakeCurrent() override { return m_view.MakeContextCurrent(); }
    void SwapBuffers() override { m_view.SwapBuffers(); }
    int Width() const override { return PixelSize().x; }
    int Height() const override { return PixelSize().y; }

private:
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
    Bind(wxEVT_SET_FOCUS, &qvVeskViewGraphics::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &qvVeskViewGraphics::OnKillFocus, this);
    // The core is handed this window's handle; by it, it finds the surface.
    m_surface = std::make_unique<Surface>(*this);
    platform::gl::RegisterWindowSurface(platform::kit::ToHandle(this), m_surface.get());
}

qvVeskViewGraphics::~qvVeskViewGraphics()
{
    ClearCommands();
    platform::gl::UnregisterWindowSurface(platform::kit::ToHandle(this), m_surface.get());
}

bool qvVeskViewGraphics::MakeContextCurrent()
{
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
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    const wxColour colour = GetBackgroundColour();
    glClearColor(colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    return SwapBuffers();
}

void qvVeskViewGraphics::OnPaint(wxPaintEvent&)
{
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
    if (size.x != 0 && size.y != 0 && controller != nullptr)
        controller->SetGLSceneSize(size.x, size.y);
}

void qvVeskViewGraphics::OnMouseMove(wxMouseEvent& event)
{
    // Keys reach the view while the mouse is over it.
    if (!m_hasFocus)
        SetFocus();
    event.Skip();
}

void qvVeskViewGraphics::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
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
    DispatchKey(platform::kit::ToVirtualKey(event.GetKeyCode()),
                platform::kit::ToHotKeyModifiers(event.GetModifiers()));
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
            const misc::qvActionKeyBinding& binding =
                (registration.bindings->*registration.getter)();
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
    m_registrations.push_back(Registration{&bindings, getter, std::move(command)});
}

void qvVeskViewGraphics::RegisterCommands(const qvVeskGuiKeyboardBindings& bindings)
{
    ClearCommands();
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    using B = qvVeskGuiKeyboardBindings;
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
