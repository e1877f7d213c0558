#pragma once

#include "foundation/misc/qvMeasurable.h"

#include <cstdint>

namespace post
{

// Bounds of the checked parameters.
constexpr double kMinPoleAngleTolerance = 0.001;
constexpr double kMaxPoleAngleTolerance = 10.0;
// The tool path tolerance must stay below this.
constexpr double kToolPathToleranceLimit = 1e-6;

// The parameter set of one posting run: tolerances, angle thresholds,
// switches and modes read by the posting routines of every machine kind.
class qvLTXParam : public measures::qvMeasurable
{
public:
    // Which limits are checked after a run; stored as 32 bits.
    enum MachineLimits : int32_t
    {
        NO_LIMITS = 0,
        TRANSLATION_LIMITS = 1,
        ROTARY_LIMITS = 2,
        ALL_LIMITS = 3
    };

    // Every field takes its default for the units; lengths differ per units.
    explicit qvLTXParam(measures::qvUnitsFactory::Units units);
    qvLTXParam(const qvLTXParam& other) = default;
    qvLTXParam& operator=(const qvLTXParam& other);
    ~qvLTXParam() override;

    // Only the lengths change: the retract distance and the linear step.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

    bool operator==(const qvLTXParam& other) const;
    bool operator!=(const qvLTXParam& other) const { return !(*this == other); }

    bool GetFirstSolution() const { return m_firstSolution; }
    void SetFirstSolution(bool value) { m_firstSolution = value; }
    bool GetSecondSolution() const { return m_secondSolution; }
    void SetSecondSolution(bool value) { m_secondSolution = value; }
    double GetLargeAngleJumpLimit() const { return m_largeAngleJumpLimit; }
    void SetLargeAngleJumpLimit(double value) { m_largeAngleJumpLimit = value; }
    double GetAngleStep() const { return m_angleStep; }
    void SetAngleStep(double value) { m_angleStep = value; }
    double GetRetractDistance() const { return m_retractDistance; }
    void SetRetractDistance(double value) { m_retractDistance = value; }
    double GetLinearStep() const { return m_linearStep; }
    void SetLinearStep(double value) { m_linearStep = value; }
    double GetPoleAngleTolerance() const { return m_poleAngleTolerance; }
    // Outside [0.001, 10] throws post error 5009 and keeps the old value.
    void SetPoleAngleTolerance(double value);
    bool GetUseLinearStep() const { return m_useLinearStep; }
    void SetUseLinearStep(bool value) { m_useLinearStep = value; }
    MachineLimits GetMachineLimits() const { return m_machineLimits; }
    void SetMachineLimits(MachineLimits value) { m_machineLimits = value; }
    double GetLimitTolerance() const { return m_limitTolerance; }
    void SetLimitTolerance(double value) { m_limitTolerance = value; }
    int32_t GetFirstSelectionMode() const { return m_firstSelectionMode; }
    void SetFirstSelectionMode(int32_t value) { m_firstSelectionMode = value; }
    int32_t GetSecondSelectionMode() const { return m_secondSelectionMode; }
    void SetSecondSelectionMode(int32_t value) { m_secondSelectionMode = value; }
    double GetSelectionValue() const { return m_selectionValue; }
    void SetSelectionValue(double value) { m_selectionValue = value; }
    bool GetPostingSwitch() const { return m_postingSwitch; }
    void SetPostingSwitch(bool value) { m_postingSwitch = value; }
    int32_t GetInterpolationType() const { return m_interpolationType; }
    void SetInterpolationType(int32_t value) { m_interpolationType = value; }
    bool GetAlignToolPath() const { return m_alignToolPath; }
    void SetAlignToolPath(bool value) { m_alignToolPath = value; }
    int32_t GetInterpolationCount() const { return m_interpolationCount; }
    void SetInterpolationCount(int32_t value) { m_interpolationCount = value; }
    bool GetRetractToMachineLimits() const { return m_retractToMachineLimits; }
    void SetRetractToMachineLimits(bool value) { m_retractToMachineLimits = value; }
    double GetToolPathTolerance() const { return m_toolPathTolerance; }
    // 1e-6 or more throws post error 5078 and keeps the old value.
    void SetToolPathTolerance(double value);
    bool Get4axSwitch() const { return m_4axSwitch; }
    void Set4axSwitch(bool value) { m_4axSwitch = value; }
    bool Get3axFallback() const { return m_3axFallback; }
    void Set3axFallback(bool value) { m_3axFallback = value; }
    // Copied with the set but never streamed.
    bool GetRunSwitch() const { return m_runSwitch; }
    void SetRunSwitch(bool value) { m_runSwitch = value; }

private:
    bool m_firstSolution;
    bool m_secondSolution;
    double m_largeAngleJumpLimit;
    double m_angleStep;
    double m_retractDistance;
    double m_linearStep;
    double m_poleAngleTolerance;
    bool m_useLinearStep;
    MachineLimits m_machineLimits;
    double m_limitTolerance;
    int32_t m_firstSelectionMode;
    int32_t m_secondSelectionMode;
    double m_selectionValue;
    bool m_postingSwitch;
    int32_t m_interpolationType;
    bool m_alignToolPath;
    int32_t m_interpolationCount;
    bool m_retractToMachineLimits;
    double m_toolPathTolerance;
    bool m_4axSwitch;
    bool m_3axFallback;
    bool m_runSwitch;
};

} // namespace post
