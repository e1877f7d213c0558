/*
 * Switches the engine's thread handler on and off, where a null m_threadHandler means that threads
 * are suspended. Both activation calls fill the pointer only while it is empty, one with the
 * caller's handler and the other with the shared adapter. SuspendThreads waits for the outstanding
 * work and then empties it again, so changing handlers takes a suspend first.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "verifier/engine/CThreadHandlerAdapter.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/util/qvvDebugLog.h"

namespace Verifier
{

void qvvEngine::ActivateThreadsWithHandler(qvThreadHandlerInterface* handler)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordActivateThreadsWithHandler();
    // A handler that is set stays until SuspendThreads.
    if (m_threadHandler == nullptr)
        m_threadHandler = handler;
}

void qvvEngine::ActivateThreads()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordActivateThreads();
    if (m_threadHandler == nullptr)
        m_threadHandler = &CThreadHandlerAdapter::GetInstance();
}

void qvvEngine::SuspendThreads()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSuspendThreads();
    if (m_threadHandler == nullptr)
        return;
    QVV_DEBUG_LOG("SuspendThreads() start");
    misc::qvPerformanceTimer timer;
    timer.Start();
    QVV_DEBUG_LOG("1");
    WaitForDrawing();
    QVV_DEBUG_LOG("2");
    WaitForTarget();
    QVV_DEBUG_LOG("3");
    WaitFor(m_firstThreads);
    QVV_DEBUG_LOG("4");
    // Cleared last: an ActivateThreads during the three waits finds the old handler still set and
    // changes nothing.
    m_threadHandler = nullptr;
    QVV_DEBUG_LOG("SuspendThreads() - time in method: " +
                  misc::from_value(timer.GetElapsedSeconds()) + "  sec.");
}

} // namespace Verifier
