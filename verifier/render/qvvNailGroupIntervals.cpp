/*
 * Summarises a block of neighbouring nails as two height lists, one for heights free throughout
 * the block and one for heights inside material throughout. Both lists start from their reset
 * state, then each segment cuts the first and narrows the second. A NaN height ends the work with
 * both lists empty.
 */
#include "verifier/render/qvvNailGroupIntervals.h"

#include "verifier/render/qvvIntervalList.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

void NailGroupIntervals::Recompute(qvvIntervalNailGroup& group, const qvvListSurface& surface,
                                   int32_t gu, int32_t gv, int32_t groupSize)
{
    qvvFloatIntervalNail& empty = group.m_freeIntervals;
    qvvFloatIntervalNail& material = group.m_secondIntervals;
    qvvIntervalList::Reset(empty);
    qvvIntervalList::Reset(material);
    const int64_t s = groupSize;
    // The block shares its last row and column with the next: with groupSize 8, gu 1 covers nails
    // 8 to 16, or 8 to 11 on a grid of 12.
    const int64_t u0 = std::max<int64_t>(0, gu * s);
    const int64_t u1 = std::min<int64_t>(surface.GetXScaling().m_count, gu * s + s + 1);
    const int64_t v0 = std::max<int64_t>(0, gv * s);
    const int64_t v1 = std::min<int64_t>(surface.GetYScaling().m_count, gv * s + s + 1);
    for (int64_t v = v0; v < v1; ++v)
    {
        for (int64_t u = u0; u < u1; ++u)
        {
            const qvvSurfaceElementList* nail = surface.GetNail(int(u), int(v));
            if (nail == nullptr)
                continue;
            // Heights are read as start and end pairs; an unpaired last one is ignored.
            for (size_t k = 0; k + 1 < nail->size(); k += 2)
            {
                const float a = (*nail)[k].m_height;
                const float b = (*nail)[k + 1].m_height;
                if (std::isnan(a) || std::isnan(b))
                {
                    // Nothing is certain about such a nail: the cell is drawn.
                    empty.clear();
                    material.clear();
                    return;
                }
                qvvIntervalList::Subtract(empty, a, b);
                qvvIntervalList::ClipBelow(material, a);
                qvvIntervalList::ClipAbove(material, b);
            }
        }
    }
}

} // namespace Verifier
