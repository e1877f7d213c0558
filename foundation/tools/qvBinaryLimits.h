#pragma once

#include <algorithm>
#include <cstdint>

namespace cadcam
{

// Counts read from a stream are not trusted for an allocation: containers
// reserve at most this many entries up front and grow while the stream
// delivers.
constexpr uint64_t kMaxBinaryReserve = 4096;

template <class C> void ReserveBounded(C& container, uint64_t count)
{
    container.reserve(static_cast<size_t>(std::min(count, kMaxBinaryReserve)));
}

} // namespace cadcam
