#include "gui/core/qvVeskGuiExports.h"

#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/zeltVeskGuiFacade.h"

qvVeskanGui* CreateVeskanGui()
{
    return qvVeskGuiFacade::ConstructFacade();
}

void FreeVeskanGui(qvVeskanGui* /*gui*/)
{
    qvVeskGuiFacade::Destroy();
}

BOOL FilterDllMsg(MSG* /*message*/)
{
    // The GUI runs on wx's own loop, which translates its messages itself: a
    // host's message is never the library's to swallow.
    return 0;
}

qvVeskanGui* CreateZeltVeskanGui()
{
    return zeltVeskGuiFacade::ConstructCustomerFacade();
}

void FreeZEltVeskanGui(qvVeskanGui* /*gui*/)
{
    qvVeskGuiFacade::Destroy();
}

void LoadLayoutFromFile(const char* path)
{
    qvVeskGuiFacade* facade = qvVeskGuiFacade::GetSingleFacade();
    if (facade == nullptr || path == nullptr)
        return;
    facade->LoadLayout(path, true);
}
