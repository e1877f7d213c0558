#pragma once

#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>

// The host's progress display for long verifier operations. The host owns it;
// the verifier borrows it and never deletes one.
class qvVeskanVerifierProgressHandler
{
public:
    // What is starting: 1 a target, 2 a stock mesh, 3 a gouge list, 7 a batch
    // of moves. The meaning is the host's.
    virtual void QVVKV_API SetStepKind(int32_t kind) = 0;
    // The number of reports that will follow.
    virtual void QVVKV_API SetRange(uint32_t range) = 0;
    virtual void QVVKV_API SetPosition(uint32_t position) = 0;
    // Moves on by `steps` reports; the answer tunes how often the verifier
    // reports (below 500 less often, 1500 and above more often).
    virtual uint32_t QVVKV_API Advance(uint32_t steps) = 0;
    // True once the user asked to stop.
    virtual bool QVVKV_API IsCanceled() = 0;

protected:
    ~qvVeskanVerifierProgressHandler() = default;
};
