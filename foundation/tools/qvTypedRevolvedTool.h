#pragma once

#include "foundation/tools/qvRevolvedTool.h"

namespace cadcam
{

// A revolved tool whose cutting part is given by a few numbers rather than a
// profile: diameter, flute length, shoulder length and the shoulder above the
// flutes.
class qvTypedRevolvedTool : public qvRevolvedTool
{
public:
    typedef measures::qvUnitsFactory::Units Units;

    // The non-cutting shoulder between the end of the flutes and the arbor.
    class qvShoulderDefinitionExtender : public measures::qvMeasurable
    {
    public:
        // Lengths within 1e-12 of zero or below throw 2185 or 2186.
        qvShoulderDefinitionExtender(double shoulderDiameter, double shoulderBaseLength,
                                     Units units);
        qvShoulderDefinitionExtender(const qvShoulderDefinitionExtender& other) = default;
        qvShoulderDefinitionExtender&
        operator=(const qvShoulderDefinitionExtender& other) = default;
        ~qvShoulderDefinitionExtender() override = default;

        void SetShoulderDiameter(double value);
        void SetShoulderBaseLength(double value);
        double GetShoulderDiameter() const { return m_shoulderDiameter; }
        double GetShoulderBaseLength() const { return m_shoulderBaseLength; }

    protected:
        void Scale(Units units, const double& factor) override;

    private:
        double m_shoulderDiameter;
        double m_shoulderBaseLength;
    };

    double GetShoulderLength() const override;
    double GetShoulderAndArborHeight() const override;
    double GetFluteLength() const override;
    double GetDiameter() const override;
    double GetRadius() const;
    const qvShoulderDefinitionExtender& GetShoulderDefinition() const;

    // A shoulder that differs from the flutes both in diameter and in height.
    virtual bool HasOwnShoulderDefinition() const;
    virtual void ValidateDiameter(double value) const;
    virtual void ValidateFluteLength(double value) const;
    virtual void ValidateShoulderLength(double value) const;

    // Stores the values, then checks them; a failed check is reported as 2158
    // with the cause in its history.
    void Set(double diameter, double fluteLength, double shoulderLength);

protected:
    // The shoulder continues the cutting diameter from the end of the flutes.
    qvTypedRevolvedTool(double diameter, const qvHolderDefinition<double>& holder,
                        double fluteLength, const qvArborDefinition<double>& arbor,
                        double shoulderLength, Units units);
    qvTypedRevolvedTool(double diameter, const qvHolderDefinition<double>& holder,
                        double fluteLength, const qvArborDefinition<double>& arbor,
                        double shoulderLength,
                        const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    // Copies never re-validate.
    qvTypedRevolvedTool(const qvTypedRevolvedTool& other) = default;
    qvTypedRevolvedTool& operator=(const qvTypedRevolvedTool& other) = default;

public:
    ~qvTypedRevolvedTool() override = default;

protected:
    void Scale(Units units, const double& factor) override;

private:
    double m_diameter;
    double m_fluteLength;
    double m_shoulderLength;
    qvShoulderDefinitionExtender m_shoulderDefinition;
};

} // namespace cadcam
