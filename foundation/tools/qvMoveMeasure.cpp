/*
 * Computes the time and travelled length of one move between two sets of axis values.
 * MoveAxisKinds first sorts the axes into turning and linear ones; its flags then steer
 * MeasureMove, which must see the values in the same axis order. The overload for posted moves
 * unpacks both records into plain vectors and hands them to the other, where the whole calculation
 * sits. The results can be summed with +=.
 */
#include "foundation/tools/qvMoveMeasure.h"

#include "foundation/tools/qvEnrichedPostedTP.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace cadcam
{

namespace
{

// Rates are per minute and times in seconds: 100 units at a rate of 5000 take 100 / 5000 * 60 =
// 1.2 s.
constexpr double kSecondsPerMinute = 60.0;
// Rates at or below this are no rates.
constexpr double kNoRate = 1e-12;

bool IsRotaryName(const std::string& name)
{
    if (name.size() != 1)
        return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return letter == 'A' || letter == 'B' || letter == 'C';
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

qvMoveMeasure& qvMoveMeasure::operator+=(const qvMoveMeasure& other)
{
    m_time += other.m_time;
    m_feedDistance += other.m_feedDistance;
    m_rapidDistance += other.m_rapidDistance;
    return *this;
}

qvMoveAxisKinds MoveAxisKinds(const std::vector<std::string>& axisNames,
                              const std::vector<std::string>& rotaryMachineAxes,
                              const std::vector<std::string>& linearMachineAxes)
{
    qvMoveAxisKinds kinds;
    kinds.reserve(axisNames.size());
    for (const std::string& name : axisNames)
    {
        // The machine's lists win over the letter rule, so a C listed as linear stays linear. A
        // name in both lists is rotary, since that list is asked first.
        if (Contains(rotaryMachineAxes, name))
            kinds.push_back(true);
        else if (Contains(linearMachineAxes, name))
            kinds.push_back(false);
        else
            kinds.push_back(IsRotaryName(name));
    }
    return kinds;
}

qvMoveMeasure MeasureMove(const qvMoveAxisKinds& kinds, const std::vector<double>& from,
                          const std::vector<double>& to, bool rapid, double feedRate,
                          double givenTime, const qvMoveRates& rates)
{
    qvMoveMeasure measure;
    const size_t count = std::min(from.size(), to.size());
    // Zero, negative, infinite and NaN times all count as not given.
    const bool timed = std::isfinite(givenTime) && givenTime > 0.0;
    if (timed)
        measure.m_time = givenTime;
    if (count == 0)
        return measure;
    double squared = 0.0;
    double largestLinear = 0.0;
    double largestTurn = 0.0;
    bool finite = true;
    for (size_t i = 0; i < count; ++i)
    {
        const double travel = std::fabs(to[i] - from[i]);
        // Tracked apart from the maxima because std::max(largest, NaN) keeps the old largest,
        // which would hide a bad value.
        finite = finite && std::isfinite(travel);
        if (i < kinds.size() && kinds[i])
            largestTurn = std::max(largestTurn, travel);
        else
        {
            squared += travel * travel;
            largestLinear = std::max(largestLinear, travel);
        }
    }
    const double path = std::sqrt(squared);
    (rapid ? measure.m_rapidDistance : measure.m_feedDistance) = path;
    if (timed)
        return measure;
    double rate = 0.0;
    double longest = 0.0;
    if (rapid)
    {
        // Each axis runs at its rapid rate by itself: the slowest to arrive counts.
        rate = rates.m_rapidRate;
        longest = std::max(largestLinear, largestTurn);
    }
    else
    {
        // The sign of a programmed feed is dropped; a feed of 0 falls back to the machine's feed.
        rate = std::fabs(feedRate) > kNoRate ? std::fabs(feedRate) : rates.m_feedRate;
        // With X moving 30, Y 40 and A 90 at feed 1000, the path is 50 and the turn 90, so the
        // time is 90 / 1000 * 60 = 5.4 s.
        longest = std::max(path, largestTurn);
    }
    // A travel that is no number gives a time that is none: the caller
    // cannot use it.
    if (!finite)
        longest = std::numeric_limits<double>::quiet_NaN();
    // Without a usable rate a finite travel leaves the time at 0, while NaN goes through even a
    // division by zero.
    if (rate > kNoRate || !std::isfinite(longest))
        measure.m_time = longest / rate * kSecondsPerMinute;
    return measure;
}

qvMoveMeasure MeasureMove(const qvMoveAxisKinds& kinds, const qvEnrichedPostedMove* previous,
                          const qvEnrichedPostedMove& move, const qvMoveRates& rates)
{
    std::vector<double> to(move.GetAxisCount());
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = move.GetAxisValue(i);
    std::vector<double> from;
    if (previous != nullptr)
    {
        // Values are paired by index, so the axes beyond the shorter record are left out.
        from.resize(std::min<size_t>(previous->GetAxisCount(), to.size()));
        for (size_t i = 0; i < from.size(); ++i)
            from[i] = previous->GetAxisValue(i);
    }
    return MeasureMove(kinds, from, to, move.GetRapid(), move.GetFeedRate(), move.GetTime(), rates);
}

} // namespace cadcam
