/*
 * Declares the description of a five-axis machine that can be copied, scaled, normalised and
 * checked through the qvMachDef interface. The getters hand out the values as stored, so a caller
 * that needs unit directions must have Normalize run first. An instance built with validate false
 * hasn't been through the rotary checks until Validate is called.
 */
#pragma once

#include "post/library/qvMachDef.h"

#include <cstdint>

namespace post
{

// A machine with two rotary axes; the configuration says which of them turn
// the head and which the table (0 to 3).
class qv5axMachDef : public qvMachDef
{
public:
    qv5axMachDef();
    // Both minimum angles come before both maximum angles: four adjacent doubles that the compiler
    // can't tell apart if they are swapped.
    qv5axMachDef(int32_t configuration, measures::qvUnitsFactory::Units units, const Point& spindle,
                 const Point& firstDirection, const Point& secondDirection, const Point& firstPoint,
                 const Point& secondPoint, double firstMin, double secondMin, double firstMax,
                 double secondMax, const Point& minimum, const Point& maximum, const Point& xAxis,
                 const Point& yAxis, const Point& zAxis, const MatrixPointer& workpieceTransform,
                 const MatrixPointer& holderTransform, bool validate);
    qv5axMachDef(const qv5axMachDef& other) = default;
    qv5axMachDef& operator=(const qv5axMachDef& other) = default;
    ~qv5axMachDef() override;

    // Lengths only: both rotary points and the limits.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(qvMachineVisitor& visitor) const override;
    void Clone(misc::qvAutoPointer<qvMachDef>& target) const override;
    void Normalize() override;
    // Throws at the first rule that fails, so one call reports one error even when several rules
    // are broken.
    void Validate() override;

    bool operator==(const qv5axMachDef& other) const;
    bool operator!=(const qv5axMachDef& other) const { return !(*this == other); }

    int32_t GetConfiguration() const { return m_configuration; }
    // Returns a reference into this object, so it ends with the object and shows later changes by
    // Normalize or assignment.
    const Point& GetFirstRotaryDirection() const { return m_firstDirection; }
    const Point& GetSecondRotaryDirection() const { return m_secondDirection; }
    const Point& GetFirstRotaryPoint() const { return m_firstPoint; }
    const Point& GetSecondRotaryPoint() const { return m_secondPoint; }
    double GetFirstMinAngle() const { return m_firstMin; }
    double GetSecondMinAngle() const { return m_secondMin; }
    double GetFirstMaxAngle() const { return m_firstMax; }
    double GetSecondMaxAngle() const { return m_secondMax; }

private:
    int32_t m_configuration;
    Point m_firstDirection;
    Point m_secondDirection;
    Point m_firstPoint;
    Point m_secondPoint;
    double m_firstMin;
    double m_secondMin;
    double m_firstMax;
    double m_secondMax;
};

} // namespace post
