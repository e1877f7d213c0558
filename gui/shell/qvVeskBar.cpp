#include "gui/shell/qvVeskBar.h"

#include "gui/shell/qvVeskCommandTable.h"
#include "platform/kit/qvBcgFrame.h"

#include <wx/strconv.h>

#include <string>

// The kit knows no class of its own here: a bar is created as a panel.
wxIMPLEMENT_DYNAMIC_CLASS(qvVeskBar, wxPanel);

qvVeskBar::qvVeskBar() = default;

qvVeskBar::~qvVeskBar() = default;

bool qvVeskBar::CreateBar(platform::kit::qvBcgFrame* frame, int commandId, int templateId)
{
    // The kit takes the caption as UTF-8; interface texts come in the ANSI
    // code page.
    const wxString caption(GetCommandText(commandId).c_str(), wxCSConv(wxFONTENCODING_CP1252));
    return Create(frame, std::string(caption.utf8_str()), commandId, templateId);
}
