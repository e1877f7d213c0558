#pragma once

#include "foundation/misc/qvOpenMPParams.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace Verifier
{

// The thread count of a parallel pass: the requested one, or the library's
// OpenMP count for 0 and below.
inline int32_t ResolveThreadCount(int32_t requested)
{
    return requested > 0 ? requested : qvOpenMPParams::GetThreadCount();
}

// work(i) for 0 <= i < count on an OpenMP team of `threads`, with beside()
// run by one thread of the team while the others take the items (it joins
// them when done); on one thread beside() and then the items in order. The
// items must be independent of each other and of beside(). No exception
// leaves the team: once an item failed no later item starts, and after the
// join the exception the sequential order would have met first is thrown
// again: beside()'s, else the one of the lowest failed item.
template <class TWork, class TBeside>
void ParallelForBeside(int64_t count, int32_t threads, TWork&& work, TBeside&& beside)
{
    if (threads <= 1 || count < 1)
    {
        beside();
        for (int64_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::mutex guard;
    std::exception_ptr besideError;
    std::exception_ptr error;
    std::atomic<int64_t> firstFailed(count);
#pragma omp parallel num_threads(threads)
    {
#pragma omp single nowait
        {
            try
            {
                beside();
            }
            catch (...)
            {
                besideError = std::current_exception();
            }
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < count; ++i)
        {
            if (i > firstFailed.load(std::memory_order_relaxed))
                continue;
            try
            {
                work(i);
            }
            catch (...)
            {
                std::lock_guard<std::mutex> lock(guard);
                if (i < firstFailed.load(std::memory_order_relaxed))
                {
                    error = std::current_exception();
                    firstFailed.store(i, std::memory_order_relaxed);
                }
            }
        }
    }
    if (besideError)
        std::rethrow_exception(besideError);
    if (error)
        std::rethrow_exception(error);
}

// work(i) for 0 <= i < count, as ParallelForBeside without the side work.
template <class TWork> void ParallelFor(int64_t count, int32_t threads, TWork&& work)
{
    if (threads <= 1 || count < 2)
    {
        for (int64_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    ParallelForBeside(count, threads, work, []() {});
}

} // namespace Verifier
