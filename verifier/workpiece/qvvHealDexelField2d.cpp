/*
 * Shifts element heights in two crossed dexel fields where they disagree on whether a line
 * crossing lies inside material. HealFieldRange runs HealPass twice with the roles of the fields
 * swapped; a pass takes each element of a nail and tries the two lines of the other field around
 * it. For each crossing both nails are searched, and on disagreement the nearer element is moved
 * just past the crossing if tolerance and window allow. Heights are edited in place, so later
 * crossings and the second pass see earlier shifts and the order of work affects the result.
 */
#include "verifier/workpiece/qvvHealDexelField2d.h"

#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvDexelFieldCellHealer.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// Stands for a missing neighbour.
constexpr float kNoDistance = 3e38f;
// A boundary with a move value above this was made by a cut.
constexpr float kStockValue = -1.0f;
// Line indices stay this far inside int32, so that j + 1 exists.
constexpr float kLargestLineIndex = 1073741824.0f;

float LineCoordinate(const Scaling& s, int32_t line)
{
    // Also valid for lines outside the field, such as -1, which the passes need as window limits:
    // step 0.5 and origin 10 give 9.5.
    return static_cast<float>(line) * s.m_step + s.m_origin;
}

// Line `line` of one field as a height of the other field's nails.
float LineAsHeight(const qvvDexelField1d& lines, int32_t line, const qvvDexelField1d& nails)
{
    // Nail heights are stored relative to the field's offset: a line at 12 is height 10 on nails
    // with offset 2.
    return LineCoordinate(lines.GetScaling(), line) - nails.GetOffset();
}

float HeightAt(const qvvNeighbourReference& reference, int64_t index)
{
    return (*reference.m_nail)[static_cast<size_t>(index)].m_height;
}

} // namespace

bool qvvNeighbourReference::IsInside() const
{
    // Elements alternate between entering and leaving material, so an even lower index means
    // inside. With heights 0, 10, 20, 30, position 5 has lower index 0 and is inside, while 15 has
    // lower index 1 and is outside.
    return m_nail != nullptr && m_lower >= 0 && m_lower % 2 == 0;
}

qvvNeighbourReference MakeNeighbourReference(qvvSurfaceElementList* nail, float h)
{
    qvvNeighbourReference reference;
    if (nail == nullptr || nail->empty())
        return reference;
    reference.m_nail = nail;
    // The binary search relies on the nail being sorted by height, an order AdjustNearestElement
    // takes care to keep.
    const auto upper = std::lower_bound(nail->begin(), nail->end(),
                                        qvvSurfaceElement(h, 0.0f, 0.0f, 1.0f, 1), LessByHeight);
    const int64_t index = upper - nail->begin();
    // -1 marks a side without an element: for heights 0 and 10, position 12 gives upper -1 and
    // lower 1.
    reference.m_upper = upper != nail->end() ? index : -1;
    reference.m_lower = index - 1;
    return reference;
}

void NeighbourDistances(const qvvNeighbourReference& reference, float h, float& lower, float& upper)
{
    lower = kNoDistance;
    upper = kNoDistance;
    if (!reference.IsValid())
        return;
    if (reference.m_lower >= 0)
        lower = h - HeightAt(reference, reference.m_lower);
    if (reference.m_upper >= 0)
        upper = HeightAt(reference, reference.m_upper) - h;
}

float NearestDistance(const qvvNeighbourReference& reference, float h)
{
    float lower = kNoDistance;
    float upper = kNoDistance;
    NeighbourDistances(reference, h, lower, upper);
    return std::min(lower, upper);
}

bool AdjustNearestElement(const qvvNeighbourReference& reference, float low, float high,
                          float position, const qvvHealParameters& parameters)
{
    if (!reference.IsValid())
        return false;
    // The shift grows with the position because a fixed small one would be lost to float rounding
    // at large heights; the minimum covers positions near zero.
    const float eps = std::max(std::fabs(position) * kHealShiftFactor, kHealShiftMinimum);
    float lowerDistance = kNoDistance;
    float upperDistance = kNoDistance;
    NeighbourDistances(reference, position, lowerDistance, upperDistance);
    // A tie goes to the upper element. A missing side has kNoDistance and so loses to an existing
    // one.
    const bool takeLower = lowerDistance < upperDistance;
    const int64_t index = takeLower ? reference.m_lower : reference.m_upper;
    if (index < 0)
        return false;
    qvvSurfaceElementList& nail = *reference.m_nail;
    qvvSurfaceElement& element = nail[static_cast<size_t>(index)];
    const float tolerance = element.m_data.m_value > kStockValue ? parameters.m_cutTolerance
                                                                 : parameters.m_otherTolerance;
    const float distance = takeLower ? lowerDistance : upperDistance;
    // Besides the tolerance, the element must lie between the neighbouring lines on either side of
    // the crossing.
    if (distance > tolerance || element.m_height < low || element.m_height > high)
        return false;
    if (takeLower)
    {
        // Lifting the lower element over the crossing flips its side: with heights 0 and 9.9,
        // position 10 is outside, and once 9.9 has moved just above 10 it is inside.
        const float height = position + eps;
        element.m_height = height;
        // Elements that were overtaken are raised to the same height, so the nail stays sorted.
        for (size_t k = static_cast<size_t>(index) + 1;
             k < nail.size() && nail[k].m_height < height; ++k)
            nail[k].m_height = height;
    }
    else
    {
        const float height = position - eps;
        element.m_height = height;
        // Mirror of the loop above, downwards; the signed index lets k reach -1 and stop.
        for (int64_t k = index - 1; k >= 0 && nail[static_cast<size_t>(k)].m_height > height; --k)
            nail[static_cast<size_t>(k)].m_height = height;
    }
    return true;
}

bool HealPair(const qvvNeighbourReference& p, const qvvNeighbourReference& q,
              const qvvHealCrossing& crossing, const qvvHealParameters& parameters)
{
    // Both nails already agree at this crossing, so neither is touched.
    if (p.IsInside() == q.IsInside())
        return false;
    const float dP = NearestDistance(p, crossing.m_a0);
    const float dQ = NearestDistance(q, crossing.m_b0);
    // The smaller correction wins, and a tie moves q. If the chosen element is refused, the other
    // nail is not tried.
    if (dP >= dQ)
        return AdjustNearestElement(q, crossing.m_bMinus, crossing.m_bPlus, crossing.m_b0,
                                    parameters);
    return AdjustNearestElement(p, crossing.m_aMinus, crossing.m_aPlus, crossing.m_a0, parameters);
}

bool HealAtCrossing(const qvvHealCrossing& crossing, qvvSurfaceElementList* nailB,
                    qvvSurfaceElementList* nailA, const qvvHealParameters& parameters)
{
    // The references cross over: a line of field A is a height on nail B, and the other way round.
    const qvvNeighbourReference p = MakeNeighbourReference(nailB, crossing.m_a0);
    const qvvNeighbourReference q = MakeNeighbourReference(nailA, crossing.m_b0);
    const bool healed = HealPair(p, q, crossing, parameters);
    qvvDexelFieldCellHealer::CountCrossing(healed);
    return healed;
}

void HealPass(int32_t first, int32_t end, qvvDexelField1d& fieldA, qvvDexelField1d& fieldB,
              const qvvHealParameters& parameters)
{
    const Scaling& sb = fieldB.GetScaling();
    const int32_t last = std::min(end, fieldA.GetCount());
    // Clamping lets callers pass ranges that reach beyond the field.
    for (int32_t i = std::max(first, 0); i < last; ++i)
    {
        qvvHealCrossing crossing;
        crossing.m_a0 = LineAsHeight(fieldA, i, fieldB);
        crossing.m_aMinus = LineAsHeight(fieldA, i - 1, fieldB);
        crossing.m_aPlus = LineAsHeight(fieldA, i + 1, fieldB);
        qvvSurfaceElementList* nailA = fieldA.GetNail(i);
        if (nailA == nullptr)
            continue;
        // Heights moved by earlier crossings are seen as they are now.
        for (size_t e = 0; e < nailA->size(); ++e)
        {
            const float t = ((*nailA)[e].m_height + fieldA.GetOffset() - sb.m_origin) / sb.m_step;
            // Far beyond any line (or NaN): no crossing to heal.
            if (!(std::fabs(t) < kLargestLineIndex))
                continue;
            const int32_t j0 = static_cast<int32_t>(std::floor(t));
            for (int32_t j = j0; j <= j0 + 1; ++j)
            {
                crossing.m_b0 = LineAsHeight(fieldB, j, fieldA);
                crossing.m_bMinus = LineAsHeight(fieldB, j - 1, fieldA);
                crossing.m_bPlus = LineAsHeight(fieldB, j + 1, fieldA);
                // A line outside the field still goes through healing; its absent nail counts as
                // outside.
                qvvSurfaceElementList* nailB =
                    j >= 0 && j < fieldB.GetCount() ? fieldB.GetNail(j) : nullptr;
                HealAtCrossing(crossing, nailB, nailA, parameters);
            }
        }
    }
}

void HealFieldRange(const qvvHealLineRange& range, qvvDexelField1d& fieldX, qvvDexelField1d& fieldY)
{
    // The debug switch turns off healing as a whole, before either field is touched.
    if (!qvvEngineDebug::GetInstance()->Heal)
        return;
    qvvHealParameters parameters;
    const float tolerance = std::max(fieldX.GetScaling().m_length, fieldY.GetScaling().m_length);
    // Both limits are equal here, so the distinction between cut and other elements has no effect
    // with these parameters.
    parameters.m_cutTolerance = tolerance;
    parameters.m_otherTolerance = tolerance;
    HealPass(range.m_firstX, range.m_endX, fieldX, fieldY, parameters);
    HealPass(range.m_firstY, range.m_endY, fieldY, fieldX, parameters);
}

void HealDexelField2d(qvvDexelField2d& field)
{
    qvvHealLineRange range;
    // One line beyond each end; HealPass cuts this back to 0 up to the line count.
    range.m_firstX = -1;
    range.m_endX = field.GetFieldX().GetCount() + 1;
    range.m_firstY = -1;
    range.m_endY = field.GetFieldY().GetCount() + 1;
    HealFieldRange(range, field.GetFieldX(), field.GetFieldY());
}

} // namespace Verifier
