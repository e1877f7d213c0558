#pragma once

#include <cstdint>

namespace Verifier
{

// How often each cutting operation of the interface was called since the end
// of the previous simulation; the interface has no wire cut, so WireCut stays 0.
struct CutMethodStats
{
    int32_t Cut = 0;
    int32_t BufferedCut = 0;
    int32_t CircularCut = 0;
    int32_t BufferedCircularCut = 0;
    int32_t WireCut = 0;
    int32_t SimulateBufferedCuts = 0;

    void Reset();
    // One debug line "CutMethodStats" with ", <name>: <count>" for every
    // counter that is not 0; nothing when debug messages are off.
    void Report() const;
};

} // namespace Verifier
