/*
 * Creates the two panel windows that dockable panes are built on and keeps their contents fitted
 * to their size. qvBcgBar hands each new client size to the resize manager it inherits, while
 * qvBcgView stretches one content window over its client area. Both bind their handlers once the
 * window exists, and both pass on only the context menu events that come from the panel itself.
 * RefreshWindowLayout makes a living window lay itself out and repaint at once.
 */
#include "platform/kit/qvBcgBar.h"

#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace platform
{
namespace kit
{
namespace
{

wxString ToWx(const std::string& text)
{
    return FromAnsi(text);
}

// The frame offers its menu for a click on the bar itself; a click on one
// of its controls goes no further.
void ForwardOwnContextMenu(wxWindow* window, wxContextMenuEvent& event)
{
    if (event.GetEventObject() == window)
        event.Skip();
}

} // namespace

qvBcgBar::qvBcgBar() = default;

qvBcgBar::~qvBcgBar() = default;

bool qvBcgBar::Create(qvBcgFrame* frame, const std::string& caption, int controlId, int templateId)
{
    // Stored before anything else so that InitializeBar, which Create calls last, can already read
    // it through GetTemplateId.
    m_templateId = templateId;
    if (frame == nullptr || !wxPanel::Create(frame, controlId, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL | wxCLIP_CHILDREN, ToWx(caption)))
        return false;
    SetLabel(ToWx(caption));
    Bind(wxEVT_SIZE, &qvBcgBar::OnSize, this);
    Bind(wxEVT_CONTEXT_MENU, &qvBcgBar::OnContextMenu, this);
    return InitializeBar();
}

bool qvBcgBar::InitializeBar()
{
    Attach(this);
    return true;
}

void qvBcgBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    Resize(client.x, client.y);
    Refresh();
    Update();
}

void qvBcgBar::OnContextMenu(wxContextMenuEvent& event)
{
    ForwardOwnContextMenu(this, event);
}

qvBcgView::qvBcgView() = default;

qvBcgView::~qvBcgView() = default;

bool qvBcgView::Create(wxWindow* parent, const std::string& caption, int controlId)
{
    if (!wxPanel::Create(parent, controlId, wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL | wxCLIP_CHILDREN, ToWx(caption)))
        return false;
    SetLabel(ToWx(caption));
    Bind(wxEVT_SIZE, &qvBcgView::OnSize, this);
    Bind(wxEVT_PAINT, &qvBcgView::OnPaint, this);
    Bind(wxEVT_CONTEXT_MENU, &qvBcgView::OnContextMenu, this);
    return true;
}

void qvBcgView::SetContentWindow(wxWindow* content)
{
    m_content = content;
    // The pane does not own the content, so the handle is tested before each use: the window may
    // be gone while the pointer remains.
    if (m_content != nullptr && IsWindowAlive(ToHandle(m_content)))
        m_content->SetSize(GetClientSize());
}

void qvBcgView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_content != nullptr && IsWindowAlive(ToHandle(m_content)))
        m_content->SetSize(GetClientSize());
}

void qvBcgView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
}

void qvBcgView::OnContextMenu(wxContextMenuEvent& event)
{
    ForwardOwnContextMenu(this, event);
}

void RefreshWindowLayout(HWND handle)
{
    if (!IsWindowAlive(handle))
        return;
    wxWindow* window = ToWindow(handle);
    const wxSize size = window->GetSize();
    // Setting the size it already has may bring no size event, so the height goes up by one and
    // back: 200x100 becomes 200x101, then 200x100 again.
    window->SetSize(size.x, size.y + 1);
    window->SetSize(size);
    window->Refresh(true);
    window->Update();
}

} // namespace kit
} // namespace platform
