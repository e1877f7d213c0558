/*
 * Shares one handler across the process: its idle callback does nothing and its exception callback
 * only writes a debug line.
 */
#include "verifier/engine/CThreadHandlerAdapter.h"

#include "verifier/util/qvvDebugLog.h"

namespace Verifier
{

CThreadHandlerAdapter& CThreadHandlerAdapter::GetInstance()
{
    static CThreadHandlerAdapter instance;
    return instance;
}

void CThreadHandlerAdapter::IdleHandler() {}

void CThreadHandlerAdapter::ExceptionHandler()
{
    QVV_DEBUG_LOG("CThreadHandlerAdapter::ExceptionHandler() exception thrown");
}

} // namespace Verifier
