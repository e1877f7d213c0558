/*
 * Implements the parameter set of a posting run: defaults by unit, copying, comparison, conversion
 * of lengths and the two setters that check their range. The fields are listed by hand in the
 * constructor, in the assignment and in the comparison, so a new field has to be added to each of
 * them, and to Scale if it is a length. The copy constructor is defaulted and needs no change.
 */
#include "post/library/qvLTXParam.h"

#include "post/library/qvPostException.h"

namespace post
{

// Any unit other than METRIC takes the second set of lengths, 4.0 and 0.1. Both tolerances start
// at 0.0 and get their real defaults in the body.
qvLTXParam::qvLTXParam(measures::qvUnitsFactory::Units units)
    : measures::qvMeasurable(units), m_firstSolution(true), m_secondSolution(false),
      m_largeAngleJumpLimit(120.0), m_angleStep(3.0),
      m_retractDistance(units == measures::qvUnitsFactory::METRIC ? 100.0 : 4.0),
      m_linearStep(units == measures::qvUnitsFactory::METRIC ? 2.5 : 0.1),
      m_poleAngleTolerance(0.0), m_useLinearStep(true), m_machineLimits(NO_LIMITS),
      m_limitTolerance(0.0001), m_firstSelectionMode(0), m_secondSelectionMode(0),
      m_selectionValue(0.0), m_postingSwitch(true), m_interpolationType(3), m_alignToolPath(false),
      m_interpolationCount(0), m_retractToMachineLimits(false), m_toolPathTolerance(0.0),
      m_4axSwitch(false), m_3axFallback(true), m_runSwitch(true)
{
    // Set through the checked setters, so the defaults obey the same bounds as values given later.
    SetPoleAngleTolerance(0.01);
    SetToolPathTolerance(1e-10);
}

qvLTXParam& qvLTXParam::operator=(const qvLTXParam& other)
{
    if (this == &other)
        return *this;
    // The base part is copied along with the fields, since the lengths mean nothing without the
    // units they are in.
    measures::qvMeasurable::operator=(other);
    m_firstSolution = other.m_firstSolution;
    m_secondSolution = other.m_secondSolution;
    m_largeAngleJumpLimit = other.m_largeAngleJumpLimit;
    m_angleStep = other.m_angleStep;
    m_retractDistance = other.m_retractDistance;
    m_linearStep = other.m_linearStep;
    m_poleAngleTolerance = other.m_poleAngleTolerance;
    m_useLinearStep = other.m_useLinearStep;
    m_machineLimits = other.m_machineLimits;
    m_limitTolerance = other.m_limitTolerance;
    m_firstSelectionMode = other.m_firstSelectionMode;
    m_secondSelectionMode = other.m_secondSelectionMode;
    m_selectionValue = other.m_selectionValue;
    m_postingSwitch = other.m_postingSwitch;
    m_interpolationType = other.m_interpolationType;
    m_alignToolPath = other.m_alignToolPath;
    m_interpolationCount = other.m_interpolationCount;
    m_retractToMachineLimits = other.m_retractToMachineLimits;
    m_toolPathTolerance = other.m_toolPathTolerance;
    m_4axSwitch = other.m_4axSwitch;
    m_3axFallback = other.m_3axFallback;
    m_runSwitch = other.m_runSwitch;
    return *this;
}

qvLTXParam::~qvLTXParam() = default;

// Multiplies by the factor and ignores the unit argument. Converted defaults differ from fresh
// ones: 100 divided by 25.4 is about 3.937 and not 4.0, so such a set compares unequal to one
// built for the other unit.
void qvLTXParam::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    m_retractDistance *= factor;
    m_linearStep *= factor;
}

// Compares doubles exactly, without tolerance, and includes the run switch. A NaN in any field
// makes a set unequal even to itself, as there is no shortcut for the same object.
bool qvLTXParam::operator==(const qvLTXParam& other) const
{
    return measures::qvMeasurable::operator==(other) && m_firstSolution == other.m_firstSolution &&
           m_secondSolution == other.m_secondSolution &&
           m_largeAngleJumpLimit == other.m_largeAngleJumpLimit &&
           m_angleStep == other.m_angleStep && m_retractDistance == other.m_retractDistance &&
           m_linearStep == other.m_linearStep &&
           m_poleAngleTolerance == other.m_poleAngleTolerance &&
           m_useLinearStep == other.m_useLinearStep && m_machineLimits == other.m_machineLimits &&
           m_limitTolerance == other.m_limitTolerance &&
           m_firstSelectionMode == other.m_firstSelectionMode &&
           m_secondSelectionMode == other.m_secondSelectionMode &&
           m_selectionValue == other.m_selectionValue && m_postingSwitch == other.m_postingSwitch &&
           m_interpolationType == other.m_interpolationType &&
           m_alignToolPath == other.m_alignToolPath &&
           m_interpolationCount == other.m_interpolationCount &&
           m_retractToMachineLimits == other.m_retractToMachineLimits &&
           m_toolPathTolerance == other.m_toolPathTolerance && m_4axSwitch == other.m_4axSwitch &&
           m_3axFallback == other.m_3axFallback && m_runSwitch == other.m_runSwitch;
}

// Both bounds are allowed values; 0 is not. The check comes before the assignment, so a refused
// value changes nothing.
void qvLTXParam::SetPoleAngleTolerance(double value)
{
    // Written to reject NaN as well.
    if (!(value >= kMinPoleAngleTolerance && value <= kMaxPoleAngleTolerance))
        throw qvPostException(5009);
    m_poleAngleTolerance = value;
}

void qvLTXParam::SetToolPathTolerance(double value)
{
    // The limit itself is refused, and so is NaN, for which the comparison is false. There is no
    // lower bound, so 0 passes.
    if (!(value < kToolPathToleranceLimit))
        throw qvPostException(5078);
    m_toolPathTolerance = value;
}

} // namespace post
