#pragma once

#include "foundation/tools/qvProfileToShapeIf.h"

#include <vector>

namespace cadcam
{

// Checks that a revolved profile stays in x >= 0 and that an open profile is
// not crossed by the lines closing it to the axis; the hooks say what a
// failure means for the part at hand.
class qvProfileValidation : public qvProfileToShapeIf<double>
{
public:
    void OnCylinder(double radius, double heightChange, double baseHeight) override;
    void OnCone(double radius1, double radius2, double heightChange, double baseHeight) override;
    virtual void Validate(const qv2dPolyLine<double>& profile);

    virtual void OnInvalidRadius() {}
    virtual void OnFallingHeight() {}
    virtual void OnNotStartingAtZero() {}
    virtual void OnNegativeX() {}
    virtual void OnEqualLastHeights() {}
    virtual void OnClosingLinesCross() {}

protected:
    void ValidatePoints(const std::vector<qv2dPoint<double>>& points);
    static std::vector<qv2dPoint<double>> CollectPoints(const qv2dPolyLine<double>& profile);

private:
    void CheckClosingLines(const std::vector<qv2dPoint<double>>& points);
};

class qvToolPartProfileValidation : public qvProfileValidation
{
};

class qvHolderValidation : public qvToolPartProfileValidation
{
public:
    void OnInvalidRadius() override;
    void OnNegativeX() override;
    void OnEqualLastHeights() override;
    void OnClosingLinesCross() override;
};

class qvArborValidation : public qvToolPartProfileValidation
{
public:
    void OnInvalidRadius() override;
    void OnNegativeX() override;
    void OnClosingLinesCross() override;
};

// Non-cutting parts may reach left of the axis.
class qvNonCuttingPartValidation : public qvToolPartProfileValidation
{
public:
    void OnInvalidRadius() override;
    void OnClosingLinesCross() override;
};

class qvCuttingPartValidation : public qvToolPartProfileValidation
{
public:
    // A profile starting on the axis is first checked with its start moved
    // out to the second point's radius.
    void Validate(const qv2dPolyLine<double>& profile) override;
    void OnInvalidRadius() override;
    void OnNegativeX() override;
    void OnClosingLinesCross() override;
};

} // namespace cadcam
