#pragma once

#include "foundation/tools/qvTool.h"

namespace cadcam
{

// A wire of two sizes; it has no holder or arbor, and every length query
// answers the second size.
class qvWireTool : public qvTool
{
public:
    // Metric, both sizes zero; the tool reader assigns them right after.
    qvWireTool();
    qvWireTool(float first, float second, measures::qvUnitsFactory::Units units);
    // Units and both sizes, bit for bit.
    qvWireTool(const qvWireTool& other);
    qvWireTool& operator=(const qvWireTool& other) = default;
    ~qvWireTool() override;

    float GetFirstValue() const { return m_first; }
    float GetSecondValue() const { return m_second; }
    void SetFirstValue(float value) { m_first = value; }
    void SetSecondValue(float value) { m_second = value; }

    // Both throw: a wire has neither part.
    const qvHolderDefinition<double>& GetHolder() const override;
    const qvArborDefinition<double>& GetArbor() const override;
    double GetShoulderLength() const override;
    double GetShoulderAndArborHeight() const override;
    double GetFluteLength() const override;
    void AcceptVisitor(qvToolBranchVisitor& visitor) const override;
    void AcceptVisitor(qvToolVisitor& visitor) const override;

protected:
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    float m_first;
    float m_second;
};

} // namespace cadcam
