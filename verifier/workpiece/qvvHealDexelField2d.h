#pragma once

#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <cstdint>

namespace Verifier
{

// Healing of a 2d dexel field: where the nail of field X and the nail of
// field Y that cross at a point disagree on whether the point lies inside
// material, the boundary nearest to the point is moved just across it, so
// that the cells describe one consistent region before their edges are
// extracted. Works in place on the caller's thread; keeps every nail sorted
// and never adds or removes elements.

struct qvvHealParameters
{
    // Largest move of a boundary made by a cut (value above -1) ...
    float m_cutTolerance = 0.0f;
    // ... and of any other boundary.
    float m_otherTolerance = 0.0f;
};

// End lines are exclusive.
struct qvvHealLineRange
{
    int32_t m_firstX = 0;
    int32_t m_endX = 0;
    int32_t m_firstY = 0;
    int32_t m_endY = 0;
};

// One crossing of line i of field A with line j of field B: a* are lines
// i - 1, i, i + 1 of A as heights of B's nails, b* lines j - 1, j, j + 1 of B
// as heights of A's nails.
struct qvvHealCrossing
{
    float m_a0 = 0.0f;
    float m_b0 = 0.0f;
    float m_aMinus = 0.0f;
    float m_bMinus = 0.0f;
    float m_aPlus = 0.0f;
    float m_bPlus = 0.0f;
};

// The elements around height h of a nail: the upper is the first at h or
// above, the lower the one before it; -1 when missing. A missing or empty
// nail gives no reference.
struct qvvNeighbourReference
{
    qvvSurfaceElementList* m_nail = nullptr;
    int64_t m_lower = -1;
    int64_t m_upper = -1;

    bool IsValid() const { return m_nail != nullptr; }
    // Inside material at h: the lower neighbour is an entry.
    bool IsInside() const;
};

qvvNeighbourReference MakeNeighbourReference(qvvSurfaceElementList* nail, float h);

// Heals every line of both fields. Nothing happens while "Heal" is off.
void HealDexelField2d(qvvDexelField2d& field);
// Both tolerances are the larger axis length of the two fields, so that only
// the window of the neighbouring lines limits a heal.
void HealFieldRange(const qvvHealLineRange& range, qvvDexelField1d& fieldX,
                    qvvDexelField1d& fieldY);
// Every crossing next to an element of A's nails in [first, end).
void HealPass(int32_t first, int32_t end, qvvDexelField1d& fieldA, qvvDexelField1d& fieldB,
              const qvvHealParameters& parameters);
// nailB may be null (a line outside B: no material). True when moved.
bool HealAtCrossing(const qvvHealCrossing& crossing, qvvSurfaceElementList* nailB,
                    qvvSurfaceElementList* nailA, const qvvHealParameters& parameters);
// P in B's nail at a0, Q in A's nail at b0. On equal distances A's nail is
// corrected.
bool HealPair(const qvvNeighbourReference& p, const qvvNeighbourReference& q,
              const qvvHealCrossing& crossing, const qvvHealParameters& parameters);
// Moves the neighbour nearer to position (the upper one on a tie) just across
// it, when it is within the tolerance and its height within [low, high].
bool AdjustNearestElement(const qvvNeighbourReference& reference, float low, float high,
                          float position, const qvvHealParameters& parameters);
// Distances from h to the lower and the upper neighbour; 3e38 for a missing one.
void NeighbourDistances(const qvvNeighbourReference& reference, float h, float& lower,
                        float& upper);
// The smaller of both; 3e38 without a reference.
float NearestDistance(const qvvNeighbourReference& reference, float h);

} // namespace Verifier
