#pragma once

#include "foundation/misc/qvException.h"
#include "verifier/api/qvvCuttingResult.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvToolElement;

// The host's cutting-result lists of one view, one slot per tool part:
// cutting edge, non-cutting edge, arbor, holder. Not owned.
struct qvvCuttingResultCallbacks
{
    typedef std::vector<qvvCuttingResultRecord> ResultList;

    enum Part : int32_t
    {
        PART_CUTTING_EDGE = 0,
        PART_NON_CUTTING_EDGE = 1,
        PART_ARBOR = 2,
        PART_HOLDER = 3,
        PART_COUNT = 4
    };

    // Stores the list in every slot whose flag is set.
    void Set(const uint8_t parts[PART_COUNT], ResultList* list)
    {
        for (int i = 0; i < PART_COUNT; ++i)
            if (parts[i] != 0)
                m_lists[i] = list;
    }

    // The slot of a tool part type.
    ResultList* Select(int32_t partType) const
    {
        if (partType < 0 || partType >= PART_COUNT)
            throw misc::qvException(
                0, "ToolElement is of unknown part-type. Can't select cutting-result-handler!",
                nullptr);
        return m_lists[partType];
    }
    // The slot of the element's part.
    ResultList* Select(const qvvToolElement& element) const;

    bool HasAny() const
    {
        for (ResultList* list : m_lists)
            if (list != nullptr)
                return true;
        return false;
    }

    ResultList* m_lists[PART_COUNT] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace Verifier
