#include "gui/shell/qvVeskViewGraphics.h"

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

qvVeskViewGraphics::qvVeskViewGraphics(wxWindow* parent)
    : wxGLCanvas(parent, ViewAttributes(), wxID_ANY, wxDefaultPosition, wxSize(640, 480),
                 wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundColour(kBackground);
    // GL paints every pixel; wx must not erase under it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvVeskViewGraphics::OnPaint, this);
}

qvVeskViewGraphics::~qvVeskViewGraphics() = default;

bool qvVeskViewGraphics::Render()
{
    if (!IsShownOnScreen())
        return false;
    if (!m_context)
        m_context = std::make_unique<wxGLContext>(this);
    if (!m_context->IsOK() || !SetCurrent(*m_context))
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
    Render();
}
