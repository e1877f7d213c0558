#include "gui/shell/qvVeskBarEx.h"

#include "gui/shell/qvVeskGuiDialogEx.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvBcgResizeManager.h"
#include "platform/kit/qvKitWindow.h"

qvVeskBarEx::qvVeskBarEx()
{
    Bind(wxEVT_SIZE, &qvVeskBarEx::OnSize, this);
}

qvVeskBarEx::~qvVeskBarEx()
{
    // Out of the frame's docking and its window menu while the frame lasts.
    if (m_onDelete)
        m_onDelete(*this);
}

void qvVeskBarEx::SetFrame(platform::kit::qvBcgFrame* frame, qvVeskGuiFactory* factory,
                           std::function<void(qvVeskBarEx&)> onDelete)
{
    m_frame = frame;
    m_factory = factory;
    m_onDelete = std::move(onDelete);
}

void qvVeskBarEx::AddControl(HWND window, int mode)
{
    if (m_resizeManager == nullptr)
    {
        m_resizeManager = std::make_unique<platform::kit::qvBcgResizeManager>();
        m_resizeManager->Attach(GetContentWindow());
    }
    m_resizeManager->AddControl(window, mode);
}

void qvVeskBarEx::RemoveControl(HWND window)
{
    if (m_resizeManager != nullptr)
        m_resizeManager->RemoveControl(window);
}

void qvVeskBarEx::Resize(int width, int height)
{
    if (m_resizeManager != nullptr)
        m_resizeManager->Resize(width, height);
}

HWND qvVeskBarEx::GetHwnd()
{
    return GetHandle() != nullptr ? platform::kit::ToHandle(this) : nullptr;
}

void qvVeskBarEx::ShowBar(bool show)
{
    if (m_frame != nullptr)
        m_frame->ShowPane(m_paneName, show);
    else
        wxWindow::Show(show);
}

bool qvVeskBarEx::IsVisible()
{
    return m_frame != nullptr ? m_frame->IsPaneShown(m_paneName) : IsShown();
}

void qvVeskBarEx::SetRegistryName(const char* name)
{
    m_registryName = name != nullptr ? name : "";
}

qvVeskGuiDialogWrapper* qvVeskBarEx::AttachWindow(HWND window, bool scrollable)
{
    wxWindow* content = platform::kit::ToWindow(window);
    if (content == nullptr)
    {
        SetContentWindow(nullptr);
        return nullptr;
    }
    m_scrollable = scrollable;
    // The container takes the window; its client size now is the content's
    // smallest size from then on.
    m_scroll.Attach(this, this, content, scrollable);
    SetContentWindow(content);
    const wxSize client = GetClientSize();
    m_scroll.OnSize(client.x, client.y);
    return new qvVeskGuiDialogEx(window, m_factory);
}

void qvVeskBarEx::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    if (m_scrollable)
    {
        // The container lays the content out; the view's own filling would
        // undo it.
        m_scroll.OnSize(client.x, client.y);
        return;
    }
    // The view fills the content window, then the manager places its controls.
    event.Skip();
    Resize(client.x, client.y);
}
