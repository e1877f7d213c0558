#pragma once

#include "gui/core/qvVeskGuiApi.h"

class qvVeskanGui;

// A host's message, opaque here: the library keeps no message filter of its own.
struct MSG;
typedef int BOOL;

extern "C"
{
    // The single facade; null when it cannot be created.
    QVGUI_API qvVeskanGui* CreateVeskanGui();
    // Frees the single facade, whatever pointer is given.
    QVGUI_API void FreeVeskanGui(qvVeskanGui* gui);
    // A host loop's pre-translation of one message; nonzero: do not dispatch it.
    QVGUI_API BOOL FilterDllMsg(MSG* message);
    QVGUI_API qvVeskanGui* CreateZeltVeskanGui();
    QVGUI_API void FreeZEltVeskanGui(qvVeskanGui* gui);
    // Loads a window layout file into the single facade; nothing without one.
    QVGUI_API void LoadLayoutFromFile(const char* path);
}
