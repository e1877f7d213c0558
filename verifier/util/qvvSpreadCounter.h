#pragma once

#include <atomic>
#include <cstdint>

namespace Verifier
{

// A tally that the threads of a parallel loop add to at once: each OpenMP
// thread counts on a cache line of its own, so the counting costs no
// contention; a read sums the lines.
class qvvSpreadCounter
{
public:
    void Add(uint64_t count = 1);
    uint64_t Get() const;
    void Reset();

private:
    static constexpr int kSlots = 64;
    struct alignas(64) Slot
    {
        std::atomic<uint64_t> m_value{0};
    };
    Slot m_slots[kSlots];
};

} // namespace Verifier
