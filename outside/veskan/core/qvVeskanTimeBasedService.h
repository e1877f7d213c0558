#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

// Moves by time. Every posted move is one complex move, so the move of a
// block number is that block's move whatever the completion.
class qvVeskanTimeBasedService
{
public:
    qvVeskanTimeBasedService() = default;
    explicit qvVeskanTimeBasedService(const opCollection::qvVeskanOperationList& operations)
        : m_operations(operations)
    {
    }

    // Empty for a block number beyond the loaded moves.
    misc::qvAutoPointer<opCollection::qvVeskanComplexMove>
    GetComplexMoveFromNciNrCompletionFactor(unsigned nci, double completion) const;
    // The move running at the time: a time before the start gives the first
    // move, one at or after the end the last; empty without moves.
    misc::qvAutoPointer<opCollection::qvVeskanComplexMove>
    GetComplexMoveFromTimeStamp(double time) const;
    // Seconds of all moves.
    double GetTotalTime() const;

private:
    opCollection::qvVeskanOperationList m_operations;
};
