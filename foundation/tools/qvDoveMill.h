#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

// A dovetail mill: the side narrows upwards from the cutting diameter to a
// neck at the dovetail angle (degrees).
class qvDoveMill : public qvTypedRevolvedTool
{
public:
    qvDoveMill();
    // Without a shoulder definition the shoulder starts at the neck.
    qvDoveMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               double taperAngle, int32_t cornerRadiusType, Units units);
    qvDoveMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
               double taperAngle, int32_t cornerRadiusType,
               const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvDoveMill(const qvDoveMill& other) = default;
    qvDoveMill& operator=(const qvDoveMill& other) = default;
    ~qvDoveMill() override = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    bool HasOwnShoulderDefinition() const override;

    double GetCornerRadius() const { return m_cornerRadius; }
    double GetTaperAngle() const { return m_taperAngle; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    // The diameter at the top of the flutes.
    double GetNeckDiameter() const;

    // Failures are reported as 2127 with the cause in its history.
    void Set(double cornerRadius, int32_t cornerRadiusType, double taperAngle);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_taperAngle;
    int32_t m_cornerRadiusType;
};

} // namespace cadcam
