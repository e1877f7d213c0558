#include "gui/core/zeltVeskGuiFacade.h"

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/zeltVeskGuiController.h"

zeltVeskGuiFacade::zeltVeskGuiFacade() : qvVeskGuiFacade(nullptr)
{
    RunReported([this] { SetController(new zeltVeskGuiController); });
}

qvVeskGuiFacade* zeltVeskGuiFacade::ConstructCustomerFacade()
{
    // Under the lock like the standard pair: a host may free on one thread
    // while it creates on another.
    std::lock_guard<std::recursive_mutex> lock(m_singleFacadeCritSection);
    if (m_singleFacade == nullptr)
    {
        RunReported(
            []
            {
                UpdateRegistryKeys();
                m_singleFacade = new zeltVeskGuiFacade;
            });
    }
    return m_singleFacade;
}
