#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

// The interleaved sub-grid one thread works on: of a division into
// DivisionCount sub-grids, number DivisionNumber takes every DivisionCount-th
// nail of an axis starting at nail DivisionNumber. The sub-grids of one
// division are disjoint, so parallel cutters never share a nail.
class FieldInterleaving
{
public:
    // The whole grid.
    FieldInterleaving() = default;

    FieldInterleaving(int32_t divisionCount, int32_t divisionNumber)
    {
        if (divisionCount < 1)
        {
            throw misc::qvException(0, "Division-count smaller 1 in FieldInterleaving!", nullptr);
        }
        m_divisionCount = divisionCount;
        SetDivisionNumber(divisionNumber);
    }

    void SetDivisionNumber(int32_t divisionNumber)
    {
        if (divisionNumber < 0)
        {
            throw misc::qvException(0, "Division-number smaller than 0 in FieldInterleaving!",
                                    nullptr);
        }
        if (divisionNumber >= m_divisionCount)
        {
            throw misc::qvException(
                0, "Division-number bigger than DivisionCount in FieldInterleaving!", nullptr);
        }
        m_divisionNumber = divisionNumber;
    }

    int32_t GetDivisionCount() const { return m_divisionCount; }
    int32_t GetDivisionNumber() const { return m_divisionNumber; }

    bool operator==(const FieldInterleaving& other) const
    {
        return m_divisionCount == other.m_divisionCount &&
               m_divisionNumber == other.m_divisionNumber;
    }
    bool operator!=(const FieldInterleaving& other) const { return !(*this == other); }

private:
    int32_t m_divisionCount = 1;
    int32_t m_divisionNumber = 0;
};
