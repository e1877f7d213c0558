/*
 * Paints another module's dialog in the shell's colour as that module forwards its messages here.
 * The window is held weakly, so messages that come after its end find a null pointer.
 */
#include "gui/shell/qvVeskGuiDialogEx.h"

#include "platform/kit/qvKitWindow.h"

#include <wx/dc.h>
#include <wx/settings.h>

namespace
{

// The high word of a command's wParam for a command from an accelerator.
const unsigned kAcceleratorCode = 1;

} // namespace

qvVeskGuiDialogEx::qvVeskGuiDialogEx(HWND dialog, qvVeskGuiFactory* factory)
    : m_dialog(platform::kit::ToWindow(dialog)), m_factory(factory), m_brush(GetDialogColour())
{
    if (m_dialog)
        m_dialog->SetBackgroundColour(GetDialogColour());
}

qvVeskGuiDialogEx::~qvVeskGuiDialogEx() = default;

wxColour qvVeskGuiDialogEx::GetDialogColour()
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

bool qvVeskGuiDialogEx::OnEraseBackground(HDC dc)
{
    auto* context = static_cast<wxDC*>(dc);
    if (context == nullptr || !m_dialog)
        return true;
    context->SetBrush(m_brush);
    // Without the transparent pen the rectangle would get an outline in whatever pen the context
    // had.
    context->SetPen(*wxTRANSPARENT_PEN);
    context->DrawRectangle(wxPoint(0, 0), m_dialog->GetClientSize());
    return true;
}

HBRUSH qvVeskGuiDialogEx::OnCtlColor(HDC dc, HWND, unsigned kind)
{
    if (kind != kColorButton && kind != kColorDialog && kind != kColorStatic)
        return nullptr;
    // Labels stand on the dialog's own background.
    if (auto* context = static_cast<wxDC*>(dc))
        context->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The brush belongs to this object: the caller must not delete it, nor use it after
    // DestroyDialog.
    return &m_brush;
}

bool qvVeskGuiDialogEx::PreTranslateMessage(void*)
{
    return false;
}

bool qvVeskGuiDialogEx::OnCommand(uintptr_t wParam, intptr_t)
{
    // A wParam of 0x00010064 has the high word 1 and closes an open menu. The result is false even
    // then, so the command itself is still handled.
    if (((wParam >> 16) & 0xFFFF) == kAcceleratorCode && m_factory != nullptr &&
        m_factory->IsContextMenuOpen())
        m_factory->CloseContextMenu();
    return false;
}

void qvVeskGuiDialogEx::DestroyDialog()
{
    // The wrapper must come from new, and nothing may use it after this call.
    delete this;
}

const qvVeskGuiMessageMap* qvVeskGuiDialogEx::GetMessageMapInfo()
{
    static const qvVeskGuiMessageMap kEmpty = {nullptr, nullptr};
    return &kEmpty;
}
