#include "verifier/util/qvvSpreadCounter.h"

#include <omp.h>

namespace Verifier
{

void qvvSpreadCounter::Add(uint64_t count)
{
    // Threads outside OpenMP, and numbers past the slots, share lines: still
    // exact, only slower.
    const int slot = omp_get_thread_num() % kSlots;
    m_slots[slot].m_value.fetch_add(count, std::memory_order_relaxed);
}

uint64_t qvvSpreadCounter::Get() const
{
    uint64_t total = 0;
    for (const Slot& slot : m_slots)
        total += slot.m_value.load(std::memory_order_relaxed);
    return total;
}

void qvvSpreadCounter::Reset()
{
    for (Slot& slot : m_slots)
        slot.m_value.store(0, std::memory_order_relaxed);
}

} // namespace Verifier
