#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

namespace cadcam
{

// A mill whose side is an arc of the profile radius between the upper and the
// maximal diameter; the tool diameter is the maximal one.
class qvBarrelMill : public qvTypedRevolvedTool
{
public:
    // The built-in tool; its own shape checks are not run.
    qvBarrelMill();
    // Without a shoulder definition the shoulder has the upper diameter and
    // starts at the top of the flutes.
    qvBarrelMill(double upperDiameter, double maxDiameter, const qvHolderDefinition<double>& holder,
                 double shoulderLength, double fluteLength, const qvArborDefinition<double>& arbor,
                 double cornerRadius, double profileRadius, Units units);
    qvBarrelMill(double upperDiameter, double maxDiameter, const qvHolderDefinition<double>& holder,
                 double shoulderLength, double fluteLength, const qvArborDefinition<double>& arbor,
                 double cornerRadius, double profileRadius,
                 const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvBarrelMill(const qvBarrelMill& other) = default;
    qvBarrelMill& operator=(const qvBarrelMill& other) = default;
    ~qvBarrelMill() override = default;

    using qvTypedRevolvedTool::AcceptVisitor;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    bool HasOwnShoulderDefinition() const override;
    bool HasCornerRadius() const;

    double GetUpperRadius() const { return m_upperRadius; }
    double GetMaximumRadius() const { return m_maxRadius; }
    double GetProfileRadius() const { return m_profileRadius; }
    double GetCornerRadius() const { return m_cornerRadius; }
    double GetBarrelFluteLength() const { return m_barrelFluteLength; }
    double GetUpperPartLength() const { return m_upperPartLength; }
    double GetUpperDiameter() const { return 2.0 * m_upperRadius; }

    // Failures are reported as 2167 with the cause in its history; a bad
    // shape is a plain 2020 there.
    void Set(double upperDiameter, double maxDiameter, double shoulderLength, double fluteLength,
             double cornerRadius, double profileRadius, const qvArborDefinition<double>& arbor);

    // Any arbor solid will do.
    class ArborSolidValidator : public qvSolidDefinitionVisitorGetter<double>
    {
    public:
        void Visit(const qvMeshSolidDefinition<double>& solid) override;
        void Visit(const qvExtrudedSolidDefinition<double>& solid) override;
        void Visit(const qvRevolvedSolidDefinition<double>& solid) override;
        void Visit(const qvSolidDefinition<double>& solid) override;
    };

protected:
    void Scale(Units units, const double& factor) override;

private:
    void Store(double upperDiameter, double maxDiameter, double shoulderLength, double fluteLength,
               double cornerRadius, double profileRadius);

    double m_upperRadius;
    double m_maxRadius;
    double m_profileRadius;
    double m_cornerRadius;
    double m_barrelFluteLength;
    double m_upperPartLength;
};

} // namespace cadcam
