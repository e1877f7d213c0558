/*
 * Declares the machine definition without a rotary axis, a thin type over the base that supplies
 * its own scaling, visiting and cloning.
 */
#pragma once

#include "post/library/qvMachDef.h"

namespace post
{

// A machine with the three translation axes only.
class qv3axMachDef : public qvMachDef
{
public:
    qv3axMachDef();
    qv3axMachDef(measures::qvUnitsFactory::Units units, const Point& spindle, const Point& minimum,
                 const Point& maximum, const Point& xAxis, const Point& yAxis, const Point& zAxis,
                 const MatrixPointer& workpieceTransform, const MatrixPointer& holderTransform,
                 bool validate);
    qv3axMachDef(const qv3axMachDef& other) = default;
    qv3axMachDef& operator=(const qv3axMachDef& other) = default;
    ~qv3axMachDef() override;

    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(qvMachineVisitor& visitor) const override;
    void Clone(misc::qvAutoPointer<qvMachDef>& target) const override;

    // This class adds no data members, so the base comparison covers the whole object. A member
    // added here would have to be compared too, and != follows by negation.
    bool operator==(const qv3axMachDef& other) const { return qvMachDef::operator==(other); }
    bool operator!=(const qv3axMachDef& other) const { return !(*this == other); }
};

} // namespace post
