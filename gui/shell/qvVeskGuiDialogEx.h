#pragma once

#include "gui/shell/qvVeskGuiFactory.h"

#include <wx/brush.h>
#include <wx/weakref.h>
#include <wx/window.h>

// Gives another module's dialog the shell's look: the dialog's background
// and its controls' take the look's dialog colour.
class qvVeskGuiDialogEx : public qvVeskGuiDialogWrapper
{
public:
    // Kinds of controls asking for their colours (CTLCOLOR_*).
    static constexpr unsigned kColorButton = 3;
    static constexpr unsigned kColorDialog = 4;
    static constexpr unsigned kColorStatic = 6;

    // The factory closes its context menu on accelerator commands.
    qvVeskGuiDialogEx(HWND dialog, qvVeskGuiFactory* factory);
    ~qvVeskGuiDialogEx() override;

    bool OnEraseBackground(HDC dc) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, unsigned kind) override;
    // The toolkit translates the dialog's keys itself: nothing is taken here.
    bool PreTranslateMessage(void* message) override;
    bool OnCommand(uintptr_t wParam, intptr_t lParam) override;
    void DestroyDialog() override;
    const qvVeskGuiMessageMap* GetMessageMapInfo() override;

    // The look's dialog background.
    static wxColour GetDialogColour();

private:
    wxWeakRef<wxWindow> m_dialog;
    qvVeskGuiFactory* m_factory;
    wxBrush m_brush;
};
