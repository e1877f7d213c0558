#pragma once

#include "post/library/qvMachDef.h"

#include <cstdint>

namespace post
{

// A machine with three rotary axes, the third held at a fixed angle while
// posting; each side flag says whether its axis turns the tool (0, head) or
// the part (1, table).
class qv6axMachDef : public qvMachDef
{
public:
    qv6axMachDef();
    qv6axMachDef(int32_t firstSide, int32_t secondSide, int32_t thirdSide,
                 measures::qvUnitsFactory::Units units, const Point& spindle,
                 const Point& firstDirection, const Point& secondDirection,
                 const Point& thirdDirection, const Point& firstPoint, const Point& secondPoint,
                 const Point& thirdPoint, double firstMin, double secondMin, double firstMax,
                 double secondMax, double thirdAngle, const Point& minimum, const Point& maximum,
                 const Point& xAxis, const Point& yAxis, const Point& zAxis,
                 const MatrixPointer& workpieceTransform, const MatrixPointer& holderTransform,
                 bool validate);
    qv6axMachDef(const qv6axMachDef& other) = default;
    qv6axMachDef& operator=(const qv6axMachDef& other) = default;
    ~qv6axMachDef() override;

    // Lengths only: the three rotary points and the limits.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(qvMachineVisitor& visitor) const override;
    void Clone(misc::qvAutoPointer<qvMachDef>& target) const override;
    void Normalize() override;
    void Validate() override;

    bool operator==(const qv6axMachDef& other) const;
    bool operator!=(const qv6axMachDef& other) const { return !(*this == other); }

    const Point& GetFirstRotaryDirection() const { return m_directions[0]; }
    const Point& GetSecondRotaryDirection() const { return m_directions[1]; }
    const Point& GetThirdRotaryDirection() const { return m_directions[2]; }
    const Point& GetFirstRotaryPoint() const { return m_points[0]; }
    const Point& GetSecondRotaryPoint() const { return m_points[1]; }
    const Point& GetThirdRotaryPoint() const { return m_points[2]; }
    double GetFirstMinAngle() const { return m_firstMin; }
    double GetSecondMinAngle() const { return m_secondMin; }
    double GetFirstMaxAngle() const { return m_firstMax; }
    double GetSecondMaxAngle() const { return m_secondMax; }
    double GetThirdAngle() const { return m_thirdAngle; }
    void SetThirdAngle(double angle) { m_thirdAngle = angle; }
    int32_t GetFirstSide() const { return m_sides[0]; }
    int32_t GetSecondSide() const { return m_sides[1]; }
    int32_t GetThirdSide() const { return m_sides[2]; }

private:
    Point m_directions[3];
    Point m_points[3];
    double m_firstMin;
    double m_secondMin;
    double m_firstMax;
    double m_secondMax;
    double m_thirdAngle;
    int32_t m_sides[3];
};

} // namespace post
