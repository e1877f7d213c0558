/*
 * Makes three dexel views of one solid agree where their nails cross. For a grid point it asks the
 * nails along all three axes whether the point lies in material, using the parity of boundary
 * indices, and changes the nail that disagrees. The long pass walks whole nails, repairs grid
 * points that contradict the crossing nails and then fits the moved boundaries to neighbouring
 * surface points; the corner pass afterwards shifts single boundaries within a tolerance. Every
 * pass reads nails of the other two views, so the order of views and passes affects the result.
 * Counters shared by all calls record the work.
 */
#include "verifier/workpiece/qvvDexelFieldCellHealer.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace Verifier
{
namespace
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;
typedef qvvDexelFieldCellHealer::Views Views;
typedef qvvDexelFieldCellHealer::Options Options;
typedef qvvDexelFieldCellHealer::Util::PlanePoint PlanePoint;

// Local axes u, v, w of each view as world axes (0 x, 1 y, 2 z).
constexpr int kViewAxes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
constexpr int kAxisU = 0;
constexpr int kAxisV = 1;
constexpr int kAxisW = 2;
// The parity of a boundary's index: boundaries alternate along a nail, so even ones enter the
// material and odd ones leave it. Code compares these with index % 2.
constexpr int kEntry = 0;
constexpr int kExit = 1;
// A boundary with a move value above this was made by a cut.
constexpr float kStockValue = -1.0f;
// Two lines meet whatever the angle between them.
constexpr float kAnyAngle = 1.0f;

// The counters: relaxed atomics, as healing calls may overlap with a reset
// or a log from another thread.
enum Counter
{
    kCornerChecks,
    kCornersHealed,
    kCornersFailed,
    kLongChecks,
    kLongHeals,
    kNormalTries,
    kNormalAdjustments,
    kCounterCount
};
std::atomic<uint64_t> g_counters[kCounterCount];

void Count(Counter counter)
{
    g_counters[counter].fetch_add(1, std::memory_order_relaxed);
}

int FloorToInt(float value)
{
    const float f = std::floor(value);
    // NaN and values outside int give the smallest int. The corner pass also uses the result plus
    // 1, which would overflow if the largest int were returned.
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

float Line(const Scaling& scaling, int index)
{
    return static_cast<float>(index) * scaling.m_step + scaling.m_origin;
}

// A shift that takes a boundary just across the coordinate x.
float Nudge(float x)
{
    // The shift grows with x because a fixed one would vanish in the rounding of a large float;
    // the minimum covers x near zero.
    return std::max(std::fabs(x) * kHealShiftFactor, kHealShiftMinimum);
}

bool SameData(const qvvVertexData& a, const qvvVertexData& b)
{
    return a.m_normalX == b.m_normalX && a.m_normalY == b.m_normalY && a.m_normalZ == b.m_normalZ &&
           a.m_value == b.m_value && a.m_marker == b.m_marker && a.m_flag == b.m_flag &&
           a.m_pending == b.m_pending;
}

// The elements just below a coordinate and first at or above it.
struct Bracket
{
    int m_below = -1;
    int m_above = -1;
    bool m_inside = false;
    // To the nearer of the two; kMissingHeight without either.
    float m_distance = kMissingHeight;
};

// Needs heights in rising order. On a nail {0, 10}, x = 4 gives below 0, above 1, inside, distance
// 4; x = 12 gives below 1, no above, outside, distance 2. A boundary exactly at x counts as above,
// so x = 10 is still inside and x = 0 is outside.
Bracket FindBracket(const qvvSurfaceElementList* nail, float x)
{
    Bracket bracket;
    if (nail == nullptr || nail->empty())
        return bracket;
    const auto at = std::lower_bound(nail->begin(), nail->end(), x,
                                     [](const qvvSurfaceElement& element, float value)
                                     { return element.m_height < value; });
    const int above = static_cast<int>(at - nail->begin());
    bracket.m_below = above - 1;
    bracket.m_above = above < static_cast<int>(nail->size()) ? above : -1;
    bracket.m_inside = bracket.m_below >= 0 && bracket.m_below % 2 == kEntry;
    if (bracket.m_below >= 0)
        bracket.m_distance = x - (*nail)[static_cast<size_t>(bracket.m_below)].m_height;
    if (bracket.m_above >= 0)
        bracket.m_distance = std::min(bracket.m_distance,
                                      (*nail)[static_cast<size_t>(bracket.m_above)].m_height - x);
    return bracket;
}

// One pass over one view, with the indices (i, j, k) of its axes (u, v, w).
class ViewHealer
{
public:
    ViewHealer(const Views& views, const Options& options, int view)
        : m_views(views), m_options(options), m_view(view)
    {
    }

    bool CornerPass(int i0, int i1, int j0, int j1, int k0, int k1);
    void LongPass(int i0, int i1, int j0, int j1, int k0, int k1);

private:
    // The nail through a grid point along one of the view's axes.
    struct NailRef
    {
        int m_view;
        int m_cellX;
        int m_cellY;
    };

    struct Classification
    {
        Bracket m_bracket;
        // A boundary lies within one step below or above the grid line, which decides how Repair
        // acts.
        bool m_lowNear = false;
        bool m_highNear = false;
        bool m_conflict = false;
        float m_m = 0.0f;
    };

    // A boundary that a repair moved or inserted, and the cell it lies in.
    struct Moved
    {
        int m_index;
        int m_cell;
    };

    struct FoundPoint
    {
        bool m_found = false;
        // Across and along coordinates include the base height, unlike the heights stored on
        // nails; the normals are in the axes of the view being healed.
        float m_across = 0.0f;
        float m_height = 0.0f;
        float m_normalAcross = 0.0f;
        float m_normalAlong = 0.0f;
        qvvVertexData m_data;
    };

    int ViewOf(int offset) const { return (m_view + offset) % 3; }
    const Scaling& AxisScaling(int axis) const
    {
        // u is the view's own first axis, w the next view's and v the one
        // after it.
        return m_views[static_cast<size_t>(
                           axis == kAxisU ? m_view : (axis == kAxisW ? ViewOf(1) : ViewOf(2)))]
            .m_scaling;
    }
    float Base(int view) const { return m_views[static_cast<size_t>(view)].m_baseHeight; }
    qvvListSurface& Surface(int view) const
    {
        return *m_views[static_cast<size_t>(view)].m_surface;
    }

    // The indices i, j, k count along u, v, w of this view. The views follow each other in cyclic
    // axis order, so the nail along v is cell (k, i) of the next view and the nail along u is cell
    // (j, k) of the one after.
    NailRef Along(int axis, int i, int j, int k) const
    {
        if (axis == kAxisW)
            return NailRef{m_view, i, j};
        if (axis == kAxisV)
            return NailRef{ViewOf(1), k, i};
        return NailRef{ViewOf(2), j, k};
    }
    const qvvSurfaceElementList* Read(const NailRef& ref) const
    {
        return Surface(ref.m_view).GetNail(ref.m_cellX, ref.m_cellY);
    }
    qvvSurfaceElementList* Write(const NailRef& ref) const
    {
        return Surface(ref.m_view).GetNailForWrite(ref.m_cellX, ref.m_cellY);
    }
    // The coordinate of grid line `index` of the axis, seen from a nail along
    // it.
    float NailCoordinate(int axis, int index, const NailRef& ref) const
    {
        return Line(AxisScaling(axis), index) - Base(ref.m_view);
    }

    bool CheckCorner(int i, int j, int k);
    bool Correct(int axis, int index, const NailRef& ref, const Bracket& bracket);
    void HealNail(int i, int j, int k0, int k1);
    Classification Classify(int i, int j, int k) const;
    std::vector<Moved> Repair(int i, int j, int k);
    void AdjustNormal(int i, int j, int index, int cell);
    FoundPoint SearchSide(int acrossAxis, int i, int j, int cell, int kind, bool lowerSide) const;
    bool SearchNail(int view, int cellX, int cellY, int alongAxis, int cell, int kind, bool upward,
                    float& height, qvvVertexData& data) const;
    FoundPoint MakePoint(int view, int acrossAxis, float across, float height,
                         const qvvVertexData& data) const;
    bool Place(float& height, int cell) const;

    const Views& m_views;
    const Options& m_options;
    int m_view;
};

bool ViewHealer::CornerPass(int i0, int i1, int j0, int j1, int k0, int k1)
{
    bool passed = true;
    const Scaling& w = AxisScaling(kAxisW);
    std::vector<float> heights;
    for (int i = i0; i < i1; ++i)
    {
        for (int j = j0; j < j1; ++j)
        {
            const NailRef ref = Along(kAxisW, i, j, 0);
            const qvvSurfaceElementList* nail = Read(ref);
            if (nail == nullptr)
                continue;
            const float low = NailCoordinate(kAxisW, k0, ref);
            const float high = NailCoordinate(kAxisW, k1, ref);
            // Corrections write nails: the heights are taken first.
            heights.clear();
            for (const qvvSurfaceElement& element : *nail)
                if (element.m_height >= low && element.m_height <= high)
                    heights.push_back(element.m_height);
            for (const float h : heights)
            {
                // With step 1, origin and base 0, a boundary at 3.2 lies in cell 3 and has corners
                // 3 and 4 checked. Corners outside [k0, k1) are left out.
                const int k = FloorToInt((h + Base(m_view) - w.m_origin) / w.m_step);
                // CheckCorner stands before && so that it runs even after an earlier failure.
                for (const int corner : {k, k + 1})
                    if (corner >= k0 && corner < k1)
                        passed = CheckCorner(i, j, corner) && passed;
            }
        }
    }
    return passed;
}

// Each of the three nails through the point votes inside or outside. If w says inside at distance
// 0.3, v outside at 0.001 and u inside at 0.2, w is the reference and only v is corrected. A
// disagreeing corner counts once, as healed or, when any needed correction was refused, as failed.
bool ViewHealer::CheckCorner(int i, int j, int k)
{
    Count(kCornerChecks);
    const int axes[3] = {kAxisW, kAxisV, kAxisU};
    const int indices[3] = {k, j, i};
    NailRef refs[3];
    Bracket brackets[3];
    for (int n = 0; n < 3; ++n)
    {
        refs[n] = Along(axes[n], i, j, k);
        brackets[n] = FindBracket(Read(refs[n]), NailCoordinate(axes[n], indices[n], refs[n]));
    }
    if (brackets[0].m_inside == brackets[1].m_inside &&
        brackets[0].m_inside == brackets[2].m_inside)
        return true;
    // The nail farthest from a boundary is trusted; on a tie the view being
    // healed comes first.
    int reference = 0;
    for (int n = 1; n < 3; ++n)
        if (brackets[n].m_distance > brackets[reference].m_distance)
            reference = n;
    bool healed = true;
    for (int n = 0; n < 3; ++n)
        if (n != reference && brackets[n].m_inside != brackets[reference].m_inside)
            healed = Correct(axes[n], indices[n], refs[n], brackets[n]) && healed;
    Count(healed ? kCornersHealed : kCornersFailed);
    return healed;
}

// Moves the boundary nearest to the grid line across it, which flips the parity at that line. With
// a nail {0, 10} and the line at 10.01, the exit at 10 moves just above 10.01 and the line is
// inside. Returns false and leaves the nail as it was when no boundary is close enough.
bool ViewHealer::Correct(int axis, int index, const NailRef& ref, const Bracket& bracket)
{
    const qvvSurfaceElementList* nail = Read(ref);
    if (nail == nullptr)
        return false;
    const float x = NailCoordinate(axis, index, ref);
    const float lo = NailCoordinate(axis, index - 1, ref);
    const float hi = NailCoordinate(axis, index + 1, ref);
    const float lowDistance = bracket.m_below >= 0
                                  ? x - (*nail)[static_cast<size_t>(bracket.m_below)].m_height
                                  : kMissingHeight;
    const float highDistance = bracket.m_above >= 0
                                   ? (*nail)[static_cast<size_t>(bracket.m_above)].m_height - x
                                   : kMissingHeight;
    const bool lower = lowDistance < highDistance;
    const int moved = lower ? bracket.m_below : bracket.m_above;
    const float distance = lower ? lowDistance : highDistance;
    // Boundaries made by a cut get the cut tolerance and untouched stock the point tolerance; with
    // no boundary the choice does not matter, as the next test refuses.
    const float allowed =
        moved < 0 || (*nail)[static_cast<size_t>(moved)].m_data.m_value > kStockValue
            ? m_options.m_cutTolerance
            : m_options.m_pointTolerance;
    if (distance > allowed || moved < 0)
        return false;
    const float height = (*nail)[static_cast<size_t>(moved)].m_height;
    if (height < lo || height > hi)
        return false;

    // The nail is made writable only after all checks, so a refused correction leaves a shared
    // nail shared.
    qvvSurfaceElementList& own = *Write(ref);
    const size_t at = static_cast<size_t>(moved);
    if (lower)
    {
        const float target = x + Nudge(x);
        own[at].m_height = target;
        // Boundaries the moved one has overtaken are pushed along with it. Heights stay in order
        // and the count is unchanged, so only this one boundary crosses x; the overtaken part
        // shrinks to length zero.
        for (size_t m = at + 1; m < own.size(); ++m)
            if (own[m].m_height < target)
                own[m].m_height = target;
    }
    else
    {
        const float target = x - Nudge(x);
        own[at].m_height = target;
        for (size_t m = 0; m < at; ++m)
            if (own[m].m_height > target)
                own[m].m_height = target;
    }
    own.UpdateTopHeight();
    return true;
}

// Outside safe mode only nails that stand out from their neighbour are healed. A nail stands out
// when its boundary count differs or is odd, or its material length jumps by more than one step
// per boundary: with step 1 and two boundaries, a change of 2.5 does and one of 1.5 does not.
void ViewHealer::LongPass(int i0, int i1, int j0, int j1, int k0, int k1)
{
    const float stepW = AxisScaling(kAxisW).m_step;
    auto measure = [this](int i, int j, float& length, size_t& count)
    {
        const qvvSurfaceElementList* nail = Read(Along(kAxisW, i, j, 0));
        length = 0.0f;
        count = nail == nullptr ? 0 : nail->size();
        for (size_t s = 0; s + 1 < count; s += 2)
            length += (*nail)[s + 1].m_height - (*nail)[s].m_height;
    };
    auto visit = [&](int i, int j, float& previousLength, size_t& previousCount)
    {
        float length = 0.0f;
        size_t count = 0;
        measure(i, j, length, count);
        if (m_options.m_safeMode || count != previousCount || count % 2 != 0 ||
            std::fabs(length - previousLength) > stepW * static_cast<float>(count))
        {
            HealNail(i, j, k0, k1);
            // Measured again so that the next nail is compared with the healed state.
            measure(i, j, length, count);
        }
        previousLength = length;
        previousCount = count;
    };
    for (int i = i0; i < i1; ++i)
    {
        // No real nail matches these start values, so the first nail of each row is checked in any
        // case.
        float previousLength = kMissingHeight;
        size_t previousCount = 0;
        for (int j = j0; j < j1; ++j)
            visit(i, j, previousLength, previousCount);
    }
    // Safe mode has already visited every nail in the first sweep. Otherwise the second sweep,
    // along the other grid axis, finds jumps between rows that the first could not see.
    if (m_options.m_safeMode)
        return;
    for (int j = j0; j < j1; ++j)
    {
        float previousLength = kMissingHeight;
        size_t previousCount = 0;
        for (int i = i0; i < i1; ++i)
            visit(i, j, previousLength, previousCount);
    }
}

void ViewHealer::HealNail(int i, int j, int k0, int k1)
{
    Count(kLongChecks);
    const NailRef ref = Along(kAxisW, i, j, 0);
    const qvvSurfaceElementList* nail = Read(ref);
    if (nail == nullptr)
        return;
    if (nail->size() % 2 != 0)
    {
        // The unpaired boundary is the one whose normal does not fit the
        // end it sits at.
        qvvSurfaceElementList& own = *Write(ref);
        // An entry should have a normal of about -1 along the nail and an exit about +1. With 0.2
        // at the front and 0.9 at the back, 0.9 > -0.2, so the front is dropped; on a tie the back
        // goes.
        if (own.back().m_data.m_normalZ > -own.front().m_data.m_normalZ)
            own.erase(own.begin());
        else
            own.pop_back();
        own.UpdateTopHeight();
    }
    const int countW = AxisScaling(kAxisW).m_count;
    int first = k0;
    int last = k1;
    // A conflict on the edge of the box may go on outside it, so the walk is extended to the end
    // of the nail on that side.
    if (k0 > 0 && Classify(i, j, k0).m_conflict)
        first = 0;
    if (k0 < k1 && k1 < countW && Classify(i, j, k1 - 1).m_conflict)
        last = countW;
    if (first >= last)
        return;
    bool previousConflict = Classify(i, j, first).m_conflict;
    bool repaired = false;
    // Repair lags one grid line behind: line k - 1 is repaired first, then line k is classified.
    // AdjustNormal follows only after that, so line k is judged with the boundaries where Repair
    // put them.
    for (int k = first + 1; k < last; ++k)
    {
        std::vector<Moved> moved;
        if (previousConflict)
        {
            moved = Repair(i, j, k - 1);
            repaired = true;
        }
        previousConflict = Classify(i, j, k).m_conflict;
        // The indices stay valid over this loop because AdjustNormal does not insert or erase
        // boundaries.
        for (const Moved& boundary : moved)
            AdjustNormal(i, j, boundary.m_index, boundary.m_cell);
    }
    if (repaired)
        Count(kLongHeals);
}

// Judges the point by the two crossing nails. A vote is clear when its nearest boundary is farther
// away than the cut tolerance. Material is expected when at least one crossing nail is clearly
// inside and the other is not clearly outside; it is excluded when both are clearly outside. In
// the remaining cases there is no conflict, whatever the own nail says.
ViewHealer::Classification ViewHealer::Classify(int i, int j, int k) const
{
    Classification result;
    const NailRef a = Along(kAxisW, i, j, k);
    const NailRef b = Along(kAxisV, i, j, k);
    const NailRef c = Along(kAxisU, i, j, k);
    result.m_m = NailCoordinate(kAxisW, k, a);
    const float below = NailCoordinate(kAxisW, k - 1, a);
    const float above = NailCoordinate(kAxisW, k + 1, a);
    result.m_bracket = FindBracket(Read(a), result.m_m);
    const Bracket inB = FindBracket(Read(b), NailCoordinate(kAxisV, j, b));
    const Bracket inC = FindBracket(Read(c), NailCoordinate(kAxisU, i, c));
    const float t = m_options.m_cutTolerance;
    // With a tolerance of 0.01, a u nail inside by 0.5 and a v nail outside by 0.005 still expect
    // material; with the v nail outside by 0.5 nothing is decided.
    bool expected = false;
    if (!inC.m_inside && inC.m_distance > t)
        expected = false;
    else if (inC.m_distance <= t)
        expected = inB.m_inside && inB.m_distance > t;
    else
        expected = inB.m_inside || inB.m_distance <= t;
    const bool excluded =
        !inC.m_inside && inC.m_distance > t && !inB.m_inside && inB.m_distance > t;
    const qvvSurfaceElementList* nail = Read(a);
    const Bracket& own = result.m_bracket;
    result.m_lowNear =
        own.m_below >= 0 && (*nail)[static_cast<size_t>(own.m_below)].m_height >= below;
    result.m_highNear =
        own.m_above >= 0 && (*nail)[static_cast<size_t>(own.m_above)].m_height < above;
    result.m_conflict = (expected && !own.m_inside) || (excluded && own.m_inside);
    return result;
}

// Changes the nail so that grid line k gets the other side, and reports the boundaries it moved
// with their cells. The way depends on which boundaries lie within one step: two are deleted, a
// single one is moved across the line, and without any a new pair is inserted. Each way keeps the
// heights in order and the parity of the count.
std::vector<ViewHealer::Moved> ViewHealer::Repair(int i, int j, int k)
{
    const Classification now = Classify(i, j, k);
    const Bracket& bracket = now.m_bracket;
    const float half = AxisScaling(kAxisW).m_step / 2.0f;
    const float m = now.m_m;
    qvvSurfaceElementList& nail = *Write(Along(kAxisW, i, j, k));
    std::vector<Moved> moved;
    if (now.m_lowNear && now.m_highNear)
    {
        // The higher index goes first, as erasing the lower one would shift it.
        nail.erase(nail.begin() + bracket.m_above);
        nail.erase(nail.begin() + bracket.m_below);
    }
    else if (now.m_lowNear)
    {
        // With step 2 and the line at 10, an exit at 9 moves to 11 and the line becomes inside.
        // The next boundary is at least one step above the line, so the order holds.
        nail[static_cast<size_t>(bracket.m_below)].m_height = m + half;
        moved.push_back(Moved{bracket.m_below, k});
    }
    else if (now.m_highNear)
    {
        nail[static_cast<size_t>(bracket.m_above)].m_height = m - half;
        moved.push_back(Moved{bracket.m_above, k - 1});
    }
    else
    {
        // A segment one step long where the cell was outside, a gap where it
        // was inside. The boundaries are final ones: a later merge must not
        // take them for appended cut volume.
        const float lowerZ = bracket.m_inside ? 1.0f : -1.0f;
        // The new pair goes in front of the boundary above, or at the end. Inside material that
        // index is odd, so the lower boundary becomes an exit and the upper one an entry.
        const int at = bracket.m_above >= 0 ? bracket.m_above : static_cast<int>(nail.size());
        const qvvSurfaceElement lowerBoundary(m - half, 0.0f, 0.0f, lowerZ, 0);
        const qvvSurfaceElement upperBoundary(m + half, 0.0f, 0.0f, -lowerZ, 0);
        nail.insert(nail.begin() + at, {lowerBoundary, upperBoundary});
        moved.push_back(Moved{at, k - 1});
        moved.push_back(Moved{at + 1, k});
    }
    nail.UpdateTopHeight();
    return moved;
}

// A normal goes from the axes of the view it was found in to world axes and on to those of the
// healed view. For example (0, 0, 1) from the ZXY view points along y and becomes (0, 1, 0) in the
// XYZ view. The other vertex data stays as found.
ViewHealer::FoundPoint ViewHealer::MakePoint(int view, int acrossAxis, float across, float height,
                                             const qvvVertexData& data) const
{
    // Normals are stored in the local axes of their view.
    float world[3];
    const float local[3] = {data.m_normalX, data.m_normalY, data.m_normalZ};
    for (int l = 0; l < 3; ++l)
        world[kViewAxes[view][l]] = local[l];
    FoundPoint point;
    point.m_found = true;
    point.m_across = across;
    point.m_height = height;
    point.m_data = data;
    point.m_data.m_normalX = world[kViewAxes[m_view][0]];
    point.m_data.m_normalY = world[kViewAxes[m_view][1]];
    point.m_data.m_normalZ = world[kViewAxes[m_view][2]];
    const float own[3] = {point.m_data.m_normalX, point.m_data.m_normalY, point.m_data.m_normalZ};
    point.m_normalAcross = own[acrossAxis];
    point.m_normalAlong = own[kAxisW];
    return point;
}

bool ViewHealer::SearchNail(int view, int cellX, int cellY, int alongAxis, int cell, int kind,
                            bool upward, float& height, qvvVertexData& data) const
{
    // A view's grid runs over its own first axis and its v axis, which is
    // the first axis of the view two steps on.
    const Scaling& first = m_views[static_cast<size_t>(view)].m_scaling;
    const Scaling& second = m_views[static_cast<size_t>((view + 2) % 3)].m_scaling;
    // Neighbours of a border nail can lie off the grid, which simply means nothing is found there;
    // a null nail inside the grid throws.
    if (cellX < 0 || cellX >= first.m_count || cellY < 0 || cellY >= second.m_count)
        return false;
    const qvvSurfaceElementList* nail = Surface(view).GetNail(cellX, cellY);
    if (nail == nullptr)
        throw misc::qvException(0, "Could not get dexel from dexelfield! Coordinates out of range!",
                                nullptr);
    const Scaling& along = AxisScaling(alongAxis);
    const float base = Base(view);
    const float p = m_options.m_pointTolerance;
    // The cell is widened by the point tolerance on both ends: with step 1, origin and base 0 and
    // tolerance 0.01, cell 3 covers 2.99 to 4.01.
    const float low = Line(along, cell) - base - p;
    const float high = Line(along, cell + 1) - base + p;
    const int count = static_cast<int>(nail->size());
    auto heightAt = [nail](int index) { return (*nail)[static_cast<size_t>(index)].m_height; };
    int index = 0;
    if (upward)
    {
        while (index < count && heightAt(index) < low)
            ++index;
        // Kinds alternate, so a boundary of the wrong kind is followed by one of the right kind;
        // the range test comes after this step and so covers the new one.
        if (index < count && index % 2 != kind)
            ++index;
        if (!(index < count && heightAt(index) < high))
            return false;
    }
    else
    {
        index = count - 1;
        while (index >= 0 && !(heightAt(index) < high))
            --index;
        if (index >= 0 && index % 2 != kind)
            --index;
        if (!(index >= 0 && heightAt(index) >= low && heightAt(index) <= high))
            return false;
    }
    height = base + heightAt(index);
    data = (*nail)[static_cast<size_t>(index)].m_data;
    return true;
}

ViewHealer::FoundPoint ViewHealer::SearchSide(int acrossAxis, int i, int j, int cell, int kind,
                                              bool lowerSide) const
{
    const int acrossIndex = acrossAxis == kAxisU ? i : j;
    // The lower side searches the cell before the nail downward, the upper side the cell after it
    // upward, so on a crossing nail the hit nearest to the healed nail wins.
    const int acrossCell = lowerSide ? acrossIndex - 1 : acrossIndex;
    float height = 0.0f;
    qvvVertexData data;
    // The crossing nails through the two grid lines of the cell, between the
    // nail and the next line on this side.
    for (const int k : {cell, cell + 1})
    {
        const NailRef ref = Along(acrossAxis, i, j, k);
        if (SearchNail(ref.m_view, ref.m_cellX, ref.m_cellY, acrossAxis, acrossCell, kind,
                       !lowerSide, height, data))
            return MakePoint(ref.m_view, acrossAxis, height, Line(AxisScaling(kAxisW), k), data);
    }
    // Then the parallel neighbour on this side, within the cell.
    const int neighbour = lowerSide ? acrossIndex - 1 : acrossIndex + 1;
    const NailRef ref =
        acrossAxis == kAxisU ? Along(kAxisW, neighbour, j, 0) : Along(kAxisW, i, neighbour, 0);
    if (SearchNail(ref.m_view, ref.m_cellX, ref.m_cellY, kAxisW, cell, kind, !lowerSide, height,
                   data))
        return MakePoint(ref.m_view, acrossAxis, Line(AxisScaling(acrossAxis), neighbour), height,
                         data);
    return FoundPoint();
}

// Accepts a height in the half-open cell and pulls in one that misses it by at most the point
// tolerance. For cell 3 with step 1, origin 0 and tolerance 0.01, 2.995 becomes 3, 4.005 ends just
// under 4 and 4.2 is refused. The height includes the base.
bool ViewHealer::Place(float& height, int cell) const
{
    const Scaling& w = AxisScaling(kAxisW);
    const float low = Line(w, cell);
    const float high = Line(w, cell + 1);
    const float p = m_options.m_pointTolerance;
    if (height < low && low - height <= p)
        height = low;
    if (height >= high && height - high <= p)
        height = high - Nudge(high);
    return height >= low && height < high;
}

// Gives a boundary placed by Repair a height and vertex data taken from the surface around it.
// Four points are searched, on both sides of the nail along u and along v. A direction with points
// on both sides is tried first, u before v; failing that, the first single point is extended along
// its tangent. If no point is found, the boundary stays as Repair left it.
void ViewHealer::AdjustNormal(int i, int j, int index, int cell)
{
    Count(kNormalTries);
    const NailRef ref = Along(kAxisW, i, j, 0);
    const qvvSurfaceElementList* nail = Read(ref);
    if (nail == nullptr || index < 0 || index >= static_cast<int>(nail->size()))
        return;
    const int kind = index % 2 == 0 ? kEntry : kExit;
    const float p = m_options.m_pointTolerance;
    const float reach = kHealReachFactor * std::max(2.0f * p, AxisScaling(kAxisW).m_step);
    const int planes[2] = {kAxisU, kAxisV};
    FoundPoint found[2][2];
    for (int plane = 0; plane < 2; ++plane)
        for (int side = 0; side < 2; ++side)
            found[plane][side] = SearchSide(planes[plane], i, j, cell, kind, side == 0);

    bool placed = false;
    float height = 0.0f;
    qvvVertexData data;
    for (int plane = 0; plane < 2 && !placed; ++plane)
    {
        const FoundPoint& lower = found[plane][0];
        const FoundPoint& upper = found[plane][1];
        if (!lower.m_found || !upper.m_found)
            continue;
        const float x = Line(AxisScaling(planes[plane]), planes[plane] == kAxisU ? i : j);
        cadcam::qvTPoint2d<float> a(lower.m_normalAcross, lower.m_normalAlong);
        cadcam::qvTPoint2d<float> b(upper.m_normalAcross, upper.m_normalAlong);
        a.Normalize();
        b.Normalize();
        cadcam::qvTPoint2d<float> meeting;
        bool meet = false;
        bool inside = false;
        IntersectLines2d(cadcam::qvTPoint2d<float>(lower.m_across, lower.m_height), a, lower.m_data,
                         cadcam::qvTPoint2d<float>(upper.m_across, upper.m_height), b, upper.m_data,
                         meeting, meet, inside, kAnyAngle, reach);
        PlanePoint p1;
        PlanePoint p2;
        const FoundPoint& nearer =
            std::fabs(lower.m_across - x) <= std::fabs(upper.m_across - x) ? lower : upper;
        // Where the two tangent lines meet, the surface is taken to bend there, and the height
        // comes from the stretch between the meeting point and the point nearer to the nail.
        // Otherwise the two points are joined directly.
        if (meet)
        {
            p1 = PlanePoint{nearer.m_across, nearer.m_height, nearer.m_data};
            p2 = PlanePoint{meeting.x, meeting.y, nearer.m_data};
        }
        else
        {
            p1 = PlanePoint{lower.m_across, lower.m_height, lower.m_data};
            p2 = PlanePoint{upper.m_across, upper.m_height, upper.m_data};
        }
        PlanePoint result;
        // For an entry the lower of two candidates is preferred, for an exit the higher, so a
        // doubtful case keeps more material.
        if (!qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints(p1, p2, x, kind == kEntry, p,
                                                                     result))
            continue;
        height = result.m_v;
        data = result.m_data;
        placed = Place(height, cell);
    }

    const FoundPoint* single = nullptr;
    if (!placed)
    {
        for (int n = 0; n < 4 && single == nullptr; ++n)
            if (found[n / 2][n % 2].m_found)
                single = &found[n / 2][n % 2];
        if (single == nullptr)
            return;
        // The point's tangent line at the nail.
        const int acrossAxis = single == &found[0][0] || single == &found[0][1] ? kAxisU : kAxisV;
        const float x = Line(AxisScaling(acrossAxis), acrossAxis == kAxisU ? i : j);
        const float na = single->m_normalAcross;
        const float nw = single->m_normalAlong;
        bool hasHeight = true;
        // A surface square to the nail has the same height at the nail; one parallel to it gives
        // no height, and only its data is used. In between the tangent is followed: a point at 1
        // with height 5 and normal (0.6, 0.8) gives 5 - 1 * 0.6 / 0.8 = 4.25 at x = 2.
        if (std::fabs(na) <= kHealFlatComponent)
            height = single->m_height;
        else if (std::fabs(nw / na) <= kHealFlatComponent)
            hasHeight = false;
        else
            height = single->m_height - (x - single->m_across) * na / nw;
        data = single->m_data;
        placed = hasHeight && Place(height, cell);
    }

    const qvvSurfaceElement& current = (*nail)[static_cast<size_t>(index)];
    // Without an accepted height the boundary stays where it is and takes over only the vertex
    // data. Nail heights are stored without the base, so it is subtracted again.
    const float newHeight = placed ? height - Base(m_view) : current.m_height;
    if (newHeight == current.m_height && SameData(current.m_data, data))
        return;
    // Only a change makes a shared nail private.
    qvvSurfaceElementList& own = *Write(ref);
    qvvSurfaceElement& element = own[static_cast<size_t>(index)];
    element.m_height = newHeight;
    element.m_data = data;
    own.UpdateTopHeight();
    Count(kNormalAdjustments);
}

// The box of cells in a view's (u, v, w), clamped to the node counts.
struct ViewBox
{
    int m_first[3];
    int m_last[3];
};

// Reorders a world box into the view's axes: for the ZXY view the limits come out in the order z,
// x, y.
ViewBox BoxOfView(const int first[3], const int last[3], const Views& views, int view)
{
    ViewBox box;
    for (int l = 0; l < 3; ++l)
    {
        const int axis = kViewAxes[view][l];
        // The scaling of a world axis is the one of the view whose first
        // grid axis it is.
        int owner = 0;
        // Ends for each axis, because every world axis is the first grid axis of exactly one view.
        while (kViewAxes[owner][0] != axis)
            ++owner;
        box.m_first[l] = std::max(first[axis], 0);
        box.m_last[l] = std::min(last[axis], views[static_cast<size_t>(owner)].m_scaling.m_count);
    }
    return box;
}

} // namespace

void qvvDexelFieldCellHealer::ResetHealStatistics()
{
    for (std::atomic<uint64_t>& counter : g_counters)
        counter.store(0, std::memory_order_relaxed);
}

qvvDexelFieldCellHealer::Statistics qvvDexelFieldCellHealer::GetHealStatistics()
{
    // Each counter is loaded on its own, so during a running heal the figures may not fit
    // together.
    Statistics statistics;
    statistics.m_cornerChecks = g_counters[kCornerChecks].load(std::memory_order_relaxed);
    statistics.m_cornersHealed = g_counters[kCornersHealed].load(std::memory_order_relaxed);
    statistics.m_cornersFailed = g_counters[kCornersFailed].load(std::memory_order_relaxed);
    statistics.m_longChecks = g_counters[kLongChecks].load(std::memory_order_relaxed);
    statistics.m_longHeals = g_counters[kLongHeals].load(std::memory_order_relaxed);
    statistics.m_normalTries = g_counters[kNormalTries].load(std::memory_order_relaxed);
    statistics.m_normalAdjustments = g_counters[kNormalAdjustments].load(std::memory_order_relaxed);
    return statistics;
}

// A crossing that was not healed shows up only in the checks, not among the failures.
void qvvDexelFieldCellHealer::CountCrossing(bool healed)
{
    Count(kCornerChecks);
    if (healed)
        Count(kCornersHealed);
}

void qvvDexelFieldCellHealer::LogHealStatistics()
{
    if (!qvvEngineDebug::GetInstance()->ShowHealStats || !qvvIsDebugLogOn())
        return;
    const Statistics s = GetHealStatistics();
    if (s.m_cornerChecks == 0 && s.m_longChecks == 0 && s.m_normalTries == 0)
    {
        QVV_DEBUG_LOG_ALWAYS("nothing healed");
        return;
    }
    QVV_DEBUG_LOG_ALWAYS(
        "Heal: " + std::to_string(s.m_cornersHealed) + "/" + std::to_string(s.m_cornerChecks) +
        ", failed: " + std::to_string(s.m_cornersFailed) +
        ", long: " + std::to_string(s.m_longHeals) + "/" + std::to_string(s.m_longChecks) +
        ", normal-adjust: " + std::to_string(s.m_normalAdjustments) + "/" +
        std::to_string(s.m_normalTries));
}

qvvDexelFieldCellHealer::Options qvvDexelFieldCellHealer::ComputeOptions(const Views& views,
                                                                         float pointTolerance)
{
    if (!(pointTolerance > 0.0f))
        throw misc::qvException(0,
                                "Initial point tolerance must be bigger than 0 in "
                                "qvvDexelFieldCellHealer::HealOn3Ortho::ComputeOptions!",
                                nullptr);
    float longest = views[0].m_scaling.m_length;
    float finest = views[0].m_scaling.m_step;
    for (const ViewDescriptor& view : views)
    {
        longest = std::max(longest, view.m_scaling.m_length);
        finest = std::min(finest, view.m_scaling.m_step);
    }
    Options options;
    // Both tolerances are capped by the same fraction of the finest step, so the smallest grid
    // step of the three views limits them.
    options.m_cutTolerance =
        std::min(kHealCutToleranceFactor * longest, kHealStepFraction * finest);
    options.m_pointTolerance = std::min(pointTolerance, kHealStepFraction * finest);
    options.m_safeMode = qvvEngineDebug::GetInstance()->HealSafe;
    return options;
}

void qvvDexelFieldCellHealer::HealOn3Ortho(int x0, int x1, int y0, int y1, int z0, int z1,
                                           const Views& views, float pointTolerance)
{
    // With healing switched off the tolerance is not even checked, so an invalid one does not
    // throw.
    if (!qvvEngineDebug::GetInstance()->Heal)
        return;
    const Options options = ComputeOptions(views, pointTolerance);
    const int first[3] = {x0, y0, z0};
    const int last[3] = {x1, y1, z1};
    // The views are healed one after another, and a later one already reads the repairs of the
    // earlier ones.
    for (int view = 0; view < 3; ++view)
    {
        const ViewBox box = BoxOfView(first, last, views, view);
        ViewHealer(views, options, view)
            .LongPass(box.m_first[0], box.m_last[0], box.m_first[1], box.m_last[1], box.m_first[2],
                      box.m_last[2]);
    }
    HealCorners(x0, x1, y0, y1, z0, z1, views, options.m_pointTolerance);
}

bool qvvDexelFieldCellHealer::HealCorners(int x0, int x1, int y0, int y1, int z0, int z1,
                                          const Views& views, float pointTolerance)
{
    if (!qvvEngineDebug::GetInstance()->Heal)
        return true;
    const Options options = ComputeOptions(views, pointTolerance);
    const int first[3] = {x0, y0, z0};
    const int last[3] = {x1, y1, z1};
    bool passed = true;
    for (int view = 0; view < 3; ++view)
    {
        const ViewBox box = BoxOfView(first, last, views, view);
        // The pass comes before && so that every view is healed even if an earlier one failed.
        passed = ViewHealer(views, options, view)
                     .CornerPass(box.m_first[0], box.m_last[0], box.m_first[1], box.m_last[1],
                                 box.m_first[2], box.m_last[2]) &&
                 passed;
    }
    return passed;
}

// Finds the point at x on the line from p1 to p2. An end within the tolerance of x is taken as it
// is, and if both are, preferLower picks by height. Otherwise x must lie strictly between them.
// With p1 (1, 4), p2 (3, 8), x = 1.5 and a small tolerance, s is 0.25, the height 5 and the data
// that of p1.
bool qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints(const PlanePoint& p1,
                                                             const PlanePoint& p2, float x,
                                                             bool preferLower, float tolerance,
                                                             PlanePoint& result)
{
    const float e1 = std::fabs(p1.m_u - x);
    const float e2 = std::fabs(p2.m_u - x);
    float s = 0.0f;
    if (e1 <= tolerance)
        s = e2 <= tolerance && (p2.m_v > p1.m_v) != preferLower ? 1.0f : 0.0f;
    else if (e2 > tolerance)
    {
        const float d1 = p1.m_u - x;
        const float d2 = p2.m_u - x;
        if (!((d1 < 0.0f && d2 > 0.0f) || (d1 > 0.0f && d2 < 0.0f)))
        {
            QVV_DEBUG_LOG("p1 and p2 do not intersect with x in "
                          "qvvDexelFieldCellHealer::Util::InterpolateBetweenPoints");
            return false;
        }
        s = (x - p1.m_u) / (p2.m_u - p1.m_u);
    }
    else
        s = 1.0f;
    result.m_u = x;
    result.m_v = p1.m_v + s * (p2.m_v - p1.m_v);
    result.m_data = s < 0.5f ? p1.m_data : p2.m_data;
    const float nx = p1.m_data.m_normalX + s * (p2.m_data.m_normalX - p1.m_data.m_normalX);
    const float ny = p1.m_data.m_normalY + s * (p2.m_data.m_normalY - p1.m_data.m_normalY);
    const float nz = p1.m_data.m_normalZ + s * (p2.m_data.m_normalZ - p1.m_data.m_normalZ);
    // Opposite normals can cancel at the middle; that of p1 is used then, as a zero vector has no
    // direction. The blended normal is not brought back to unit length.
    if (nx == 0.0f && ny == 0.0f && nz == 0.0f)
    {
        result.m_data.m_normalX = p1.m_data.m_normalX;
        result.m_data.m_normalY = p1.m_data.m_normalY;
        result.m_data.m_normalZ = p1.m_data.m_normalZ;
    }
    else
    {
        result.m_data.m_normalX = nx;
        result.m_data.m_normalY = ny;
        result.m_data.m_normalZ = nz;
    }
    return true;
}

} // namespace Verifier
