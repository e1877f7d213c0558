#pragma once

#include "platform/kit/qvBcgResizeManager.h"

#include <wx/panel.h>

#include <string>

namespace platform
{
namespace kit
{

class qvBcgFrame;

// The docking dialog bars' base: its child controls keep their anchors
// through the resize manager it also is.
class qvBcgBar : public wxPanel, public qvBcgResizeManager
{
public:
    qvBcgBar();
    ~qvBcgBar() override;

    // Creates the bar as a child of the frame, then initialises it. The
    // frame docks it. The template names the controls a derived bar builds.
    bool Create(qvBcgFrame* frame, const std::string& caption, int controlId, int templateId);

    // Attaches the resize manager to the bar. Derived bars call this first,
    // add their controls and attach again.
    virtual bool InitializeBar();

    int GetTemplateId() const { return m_templateId; }

private:
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    int m_templateId = 0;
};

// The docking panes' base: one content window always fills the pane.
class qvBcgView : public wxPanel
{
public:
    qvBcgView();
    ~qvBcgView() override;

    bool Create(wxWindow* parent, const std::string& caption, int controlId);

    // Not owned; the derived pane makes it.
    void SetContentWindow(wxWindow* content);
    wxWindow* GetContentWindow() const { return m_content; }

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    wxWindow* m_content = nullptr;
};

} // namespace kit
} // namespace platform
