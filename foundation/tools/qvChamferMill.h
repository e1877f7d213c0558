#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

// A mill whose side is a cone from the cutting diameter out to the outside
// diameter at the chamfer angle (degrees).
class qvChamferMill : public qvTypedRevolvedTool
{
public:
    qvChamferMill();
    // Without a shoulder definition the shoulder has the outside diameter and
    // starts above the cone or the flutes, whichever is higher.
    qvChamferMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                  double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                  double taperAngle, double outsideDiameter, int32_t cornerRadiusType, Units units);
    qvChamferMill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                  double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                  double taperAngle, double outsideDiameter, int32_t cornerRadiusType,
                  const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvChamferMill(const qvChamferMill& other) = default;
    qvChamferMill& operator=(const qvChamferMill& other) = default;
    ~qvChamferMill() override = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    bool HasOwnShoulderDefinition() const override;

    double GetCornerRadius() const { return m_cornerRadius; }
    double GetTaperAngle() const { return m_taperAngle; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    double GetOutsideDiameter() const { return m_outsideDiameter; }
    double GetConeHeight() const;
    // The cone height, or the flute length when the flutes reach above it.
    double GetChamferLength() const;

    // Failures are reported as 2121 with the cause in its history.
    void Set(double diameter, double shoulderLength, double cornerRadius, double taperAngle,
             double outsideDiameter, int32_t cornerRadiusType);

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_taperAngle;
    int32_t m_cornerRadiusType;
    double m_outsideDiameter;
};

} // namespace cadcam
