/*
 * Works on whole paths of machine-axis moves, each move a plain row of values whose meaning comes
 * from a separate list of names. The merge first settles the joint list of names, then walks its
 * two paths once and builds a new path whose rows follow that list. The interpolation instead
 * changes its path in place and goes by value position alone, without names.
 */
#include "opbuilder/qvCLMachineMoveMerge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace
{

typedef cadcam::qvEnrichedPostedMove Move;

// A rotary step counts as larger than the threshold only beyond this margin.
constexpr float kThresholdMargin = 1e-6f;
// Rotary values start at the fourth.
constexpr std::size_t kFirstRotaryValue = 3;

std::vector<float> ValuesOf(const Move& move)
{
    const misc::qvPooledFloatArray& values = move.GetAxisValues();
    return std::vector<float>(values.GetData(), values.GetData() + values.GetCount());
}

void SetValues(Move& move, const std::vector<float>& values)
{
    move.GetAxisValues().Assign(static_cast<uint32_t>(values.size()), values.data());
}

// What the merge knows about its two sides.
struct MergeNames
{
    // Position in the merged names of each name of s.
    std::vector<std::size_t> sPositions;
    std::size_t mergedCount;
    bool lathe;
};

// base with the values of other placed at the merged positions of s's names.
Move CombineMachineMove(const Move& base, const Move& other, bool fromS, const MergeNames& names)
{
    Move result(base);
    if (fromS)
        result.SetOptionalString(other.GetName());

    const std::vector<float> baseValues = ValuesOf(base);
    std::vector<float> values = baseValues;
    // Widened to all merged names first, so that each position in sPositions is a valid index.
    if (values.size() < names.mergedCount)
        values.resize(names.mergedCount, 0.0f);
    const uint16_t count = other.GetAxisCount();
    // A value of other without a name of s has no place.
    for (std::size_t k = 0; k < count && k < names.sPositions.size(); ++k)
    {
        const std::size_t u = names.sPositions[k];
        // A move of s sets all its values; a move of r takes them only where it has none of its
        // own, or at position 1 with lathe set. With r names X Y Z and s names X C the positions
        // are 0 and 3: the s move 7, 90 after the r move 1, 2, 3 gives 7, 2, 3, 90, and a
        // following r move 4, 5, 6 gives 4, 5, 6, 90.
        if ((names.lathe && u == 1) || fromS || u >= baseValues.size())
            values[u] = other.GetAxisValues()[k];
    }
    SetValues(result, values);

    if (fromS)
    {
        result.SetFeedRate(other.GetFeedRate());
        result.SetSpindleSpeed(other.GetSpindleSpeed());
        result.SetTime(other.GetTime());
        result.SetRapid(other.GetRapid());
        result.SetSecondFlag(other.GetSecondFlag());
        result.SetKind(other.GetKind());
        result.SetAttributes(other.GetAttributes());
    }
    return result;
}

} // namespace

misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>
MergeMachineMoves(const cadcam::qvEnrichedPostedTP& r, std::vector<std::string>& rNames,
                  const cadcam::qvEnrichedPostedTP& s, const std::vector<std::string>& sNames,
                  const std::vector<int>& positions, bool lathe)
{
    const std::size_t rNameCount = rNames.size();
    MergeNames names;
    names.lathe = lathe;
    for (const std::string& name : sNames)
    {
        const auto found = std::find(rNames.begin(), rNames.end(), name);
        // For a name that r lacks, find returns the end, and that distance is just the index
        // push_back gives the name below.
        names.sPositions.push_back(static_cast<std::size_t>(std::distance(rNames.begin(), found)));
        if (found == rNames.end())
            rNames.push_back(name);
    }
    names.mergedCount = rNames.size();

    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> out(new cadcam::qvEnrichedPostedTP());
    const Move noR(static_cast<uint32_t>(rNameCount));
    const Move noS(static_cast<uint32_t>(sNames.size()));
    const Move* lastA = nullptr;
    const Move* lastB = nullptr;
    auto nextR = r.begin();
    auto nextS = s.begin();
    std::size_t j = 0;
    // The index i counts output moves, not those of r. Three moves of r and positions 1 and 3 give
    // r0, s0, r1, s1, r2. Positions must rise: one that i has already passed is never met and
    // holds back the moves of s after it.
    for (long i = 0;; ++i)
    {
        // A position left without a move of s stops taking moves of s.
        if (j < positions.size() && nextS == s.end())
            j = positions.size();
        if (j < positions.size() && i == positions[j])
        {
            lastB = &*nextS++;
            out->AddMove(CombineMachineMove(lastA ? *lastA : noR, *lastB, true, names));
            ++j;
            continue;
        }
        if (nextR == r.end())
            break;
        lastA = &*nextR++;
        out->AddMove(CombineMachineMove(*lastA, lastB ? *lastB : noS, false, names));
    }
    return out;
}

std::vector<std::string> AxisNamesByIndex(const std::map<std::string, unsigned int>& axisMap)
{
    std::map<unsigned int, std::string> byIndex;
    // Gaps in the indices close up: with X at 0 and C at 3 the list is X, C.
    for (const auto& entry : axisMap)
        byIndex[entry.second] = entry.first;
    std::vector<std::string> names;
    names.reserve(byIndex.size());
    for (const auto& entry : byIndex)
        names.push_back(entry.second);
    return names;
}

void InterpolateMachineMoves(cadcam::qvEnrichedPostedTP& path, float threshold)
{
    if (path.GetMoveCount() < 2)
        return;
    const float limit = threshold + kThresholdMargin;
    auto a = path.begin();
    for (auto b = std::next(a); b != path.end(); a = b, ++b)
    {
        const uint16_t count = a->GetAxisCount();
        if (count != b->GetAxisCount())
            continue;
        const std::vector<float> from = ValuesOf(*a);
        const std::vector<float> to = ValuesOf(*b);
        float largest = 0.0f;
        for (std::size_t i = kFirstRotaryValue; i < count; ++i)
            largest = std::max(largest, std::fabs(to[i] - from[i]));
        if (!(largest > limit))
            continue;
        const float steps = largest / threshold;
        // A threshold of 0 gives no finite count, a negative one no steps.
        const long most = static_cast<long>(kMaxInterpolatedMovesPerPair) + 1;
        // The count is cut to a whole number, and its limit is tested as float because converting
        // a float too large for long is undefined. A change of 30 with threshold 10 gives n = 3
        // and copies at one and two thirds; 25 gives n = 2 and one copy halfway.
        long n = 0;
        if (steps >= static_cast<float>(most))
            n = most;
        else if (steps >= 0.0f)
            n = static_cast<long>(steps);
        Move copy(*b);
        std::vector<float> values(count);
        for (long c = 1; c < n; ++c)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                const float step = std::fabs(to[i] - from[i]) / static_cast<float>(n);
                values[i] = from[i] < to[i] ? from[i] + step * static_cast<float>(c)
                                            : from[i] - step * static_cast<float>(c);
            }
            SetValues(copy, values);
            // The copies go in before b in rising order, and the loop goes on from b, so inserted
            // moves are not divided again. This relies on b staying valid after the insertion.
            path.InsertMove(b, copy);
        }
    }
}
