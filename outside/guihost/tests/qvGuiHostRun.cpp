// A host program as a CAM system would be: it loads the GUI library by the
// path given, starts it from the settings file given and runs it until its
// window closes.
//   qvguihostrun <library> <settings file>
#include <cstdio>

#include "gui/core/qvVeskanGui.h"
#include "outside/guihost/qvGuiHost.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: qvguihostrun <library> <settings file>\n");
        return 2;
    }
    qvGuiHost host;
    if (!host.Load(argv[1]))
    {
        std::fprintf(stderr, "%s\n", host.GetLastError().c_str());
        return 1;
    }
    qvVeskanGui* gui = host.CreateVeskanGui();
    if (gui == nullptr)
        return 1;
    gui->Initialize(nullptr, argv[2]);
    gui->RunApplication();
    host.FreeVeskanGui(gui);
    host.Unload();
    return 0;
}
