#pragma once

#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/util/ProgressThrottle.h"

#include <omp.h>

#include <atomic>
#include <cstdint>

namespace Verifier
{

// The shared progress counter of a parallel loop: every thread counts, only
// the master thread (the caller's) reports, and it asks the handler whether
// to stop. After the join the owner calls Drain, or a master thread that got
// no work would never report what the others counted, nor see a cancel.
struct ProgressCounter
{
    qvVeskanVerifierProgressHandler* handler = nullptr;
    ProgressThrottle* throttle = nullptr;
    std::atomic<uint32_t> pending{0};
    std::atomic<bool> cancelled{false};

    void Count()
    {
        pending.fetch_add(1);
        if (omp_get_thread_num() != 0)
            return;
#pragma omp critical(qvvProgressCounter)
        {
            Report();
        }
    }

    // After the join, on the owner's thread: what the other threads counted
    // last still reaches the handler, and the handler is asked again.
    void Drain()
    {
        Report();
    }

private:
    void Report()
    {
        for (uint32_t n = pending.exchange(0); n > 0; --n)
        {
            if (throttle != nullptr)
                throttle->Step();
            // Once cancelled stays cancelled: a nail skipped must not be
            // taken for computed.
            if (handler != nullptr && handler->IsCanceled())
                cancelled = true;
        }
    }
};

} // namespace Verifier
