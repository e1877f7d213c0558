#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

// A mill whose side widens upwards at the taper angle (degrees).
class qvTaperMill : public qvTypedRevolvedTool
{
public:
    qvTaperMill();
    // Without a shoulder definition the shoulder continues the taper up to the
    // shoulder length; an unknown corner radius type throws 2109 unwrapped.
    qvTaperMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                double taperAngle, int32_t cornerRadiusType, Units units);
    qvTaperMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                double taperAngle, int32_t cornerRadiusType,
                const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvTaperMill(const qvTaperMill& other) = default;
    qvTaperMill& operator=(const qvTaperMill& other) = default;
    ~qvTaperMill() override = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    bool HasOwnShoulderDefinition() const override;

    double GetCornerRadius() const { return m_cornerRadius; }
    double GetTaperAngle() const { return m_taperAngle; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    // The diameter of the side at the given height above the tip.
    double GetTaperDiameter(double height) const;

    // Failures are reported as 2126 with the cause in its history.
    void Set(double diameter, double cornerRadius, double taperAngle, int32_t cornerRadiusType);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_taperAngle;
    int32_t m_cornerRadiusType;
};

} // namespace cadcam
