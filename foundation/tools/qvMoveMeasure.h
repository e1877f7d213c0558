#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cadcam
{

class qvEnrichedPostedMove;

// What one move takes: seconds, and the length its linear axes travel, at
// feed or in rapid.
struct qvMoveMeasure
{
    double m_time = 0.0;
    double m_feedDistance = 0.0;
    double m_rapidDistance = 0.0;

    double GetDistance() const { return m_feedDistance + m_rapidDistance; }
    qvMoveMeasure& operator+=(const qvMoveMeasure& other);
};

// Rates per minute (length units, or degrees for rotary axes). The defaults
// are those of a machine whose definition gives no dynamics.
struct qvMoveRates
{
    static constexpr double kDefaultFeedRate = 5000.0;
    static constexpr double kDefaultRapidRate = 10000.0;

    double m_feedRate = kDefaultFeedRate;
    double m_rapidRate = kDefaultRapidRate;
};

// Which of a move's axis values turn: one flag per value, true for a rotary
// axis. Values beyond the flags count as linear.
typedef std::vector<bool> qvMoveAxisKinds;

// The kinds of the named axes. A name the machine does not give is rotary
// when it is A, B or C (in any case), else linear.
qvMoveAxisKinds MoveAxisKinds(const std::vector<std::string>& axisNames,
                              const std::vector<std::string>& rotaryMachineAxes,
                              const std::vector<std::string>& linearMachineAxes);

// The one measure of a move from the position before it. Without one (null,
// or no values) the move comes from nowhere known: it travels nothing and
// takes only a time given to it. A positive time the move carries
// (programmed, or the posting's along the tool-tip path) is kept. Otherwise
// the time is the largest of each axis's travel over its rate: at feed, the
// linear axes together along their path and each rotary axis at the
// programmed feed (the machine's feed without one); in rapid every axis by
// itself at the machine's rapid rate.
qvMoveMeasure MeasureMove(const qvMoveAxisKinds& kinds, const qvEnrichedPostedMove* previous,
                          const qvEnrichedPostedMove& move, const qvMoveRates& rates);

// Plain values, for callers without posted records; from and to hold the
// same count of values.
qvMoveMeasure MeasureMove(const qvMoveAxisKinds& kinds, const std::vector<double>& from,
                          const std::vector<double>& to, bool rapid, double feedRate,
                          double givenTime, const qvMoveRates& rates);

} // namespace cadcam
