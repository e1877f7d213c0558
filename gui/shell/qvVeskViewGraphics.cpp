#include "gui/shell/qvVeskViewGraphics.h"

#include "gui/core/qvVeskGuiController.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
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
                 wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundColour(kBackground);
    // GL paints every pixel; wx must not erase under it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvVeskViewGraphics::OnPaint, this);
    // The core is handed this window's handle; by it, it finds the surface.
    m_surface = std::make_unique<Surface>(*this);
    platform::gl::RegisterWindowSurface(platform::kit::ToHandle(this), m_surface.get());
}

qvVeskViewGraphics::~qvVeskViewGraphics()
{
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
