/*
 * Declares the machine definition that adds one rotary axis to its base class: a configuration, a
 * direction, a point and an angle range. Two constructors fill it, the overrides plug it into the
 * handling of machine definitions through the base, and the getters give read access.
 */
#pragma once

#include "post/library/qvMachDef.h"

#include <cstdint>

namespace post
{

// A machine with one rotary axis, on the head or on the table.
class qv4axMachDef : public qvMachDef
{
public:
    // Stored as 32 bits.
    enum Configuration : int32_t
    {
        ROTARY_HEAD = 0,
        ROTARY_TABLE = 1
    };

    qv4axMachDef();
    qv4axMachDef(int32_t configuration, measures::qvUnitsFactory::Units units, const Point& spindle,
                 const Point& rotaryDirection, const Point& rotaryPoint, double minAngle,
                 double maxAngle, const Point& minimum, const Point& maximum, const Point& xAxis,
                 const Point& yAxis, const Point& zAxis, const MatrixPointer& workpieceTransform,
                 const MatrixPointer& holderTransform, bool validate);
    qv4axMachDef(const qv4axMachDef& other) = default;
    qv4axMachDef& operator=(const qv4axMachDef& other) = default;
    ~qv4axMachDef() override;

    // Lengths only: the rotary point and the limits; angles and directions stay.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(qvMachineVisitor& visitor) const override;
    void Clone(misc::qvAutoPointer<qvMachDef>& target) const override;
    void Normalize() override;
    void Validate() override;

    // Not virtual and typed to this class, so it takes no part when two machines are compared
    // through base references.
    bool operator==(const qv4axMachDef& other) const;
    bool operator!=(const qv4axMachDef& other) const { return !(*this == other); }

    int32_t GetConfiguration() const { return m_configuration; }
    // Returns a reference into the object, valid only as long as the object lives.
    const Point& GetRotaryAxisDirection() const { return m_rotaryDirection; }
    const Point& GetRotaryAxisPoint() const { return m_rotaryPoint; }
    double GetMinAngle() const { return m_minAngle; }
    double GetMaxAngle() const { return m_maxAngle; }

private:
    // Held as a plain integer rather than the enum, so values outside Configuration can be stored.
    int32_t m_configuration;
    Point m_rotaryDirection;
    Point m_rotaryPoint;
    double m_minAngle;
    double m_maxAngle;
};

} // namespace post
