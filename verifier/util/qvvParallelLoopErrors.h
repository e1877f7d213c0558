#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"

#include <atomic>
#include <mutex>

namespace Verifier
{

// Errors of a parallel loop: each iteration runs under a catcher, the first
// error is kept and thrown again with its own class on the calling thread
// after the join; once one iteration failed the others skip their work.
class qvvParallelLoopErrors
{
public:
    template <class TBody> void Run(TBody&& body)
    {
        if (m_failed.load(std::memory_order_relaxed))
            return;
        misc::qvExceptionCatcher catcher(body);
        catcher.Run();
        const misc::qvAutoPointer<misc::qvException> error = catcher.GetException();
        if (error.IsNull())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_first.IsNull())
                m_first = error;
        }
        m_failed.store(true, std::memory_order_relaxed);
    }

    bool HasFailed() const { return m_failed.load(std::memory_order_relaxed); }

    void Rethrow() const
    {
        if (!m_first.IsNull())
            m_first->Throw();
    }

private:
    std::atomic<bool> m_failed{false};
    std::mutex m_lock;
    misc::qvAutoPointer<misc::qvException> m_first;
};

} // namespace Verifier
