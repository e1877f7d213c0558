/*
 * Carries the name, kind, value range and visibility flag of one axis; they are set on
 * construction and can then be changed only by assigning a whole axis.
 */
#pragma once

#include <string>

// A machine axis as the machine definition gives it.
class qvVeskanAxis
{
public:
    enum AxisType
    {
        Linear = 0,
        Rotary = 1
    };

    // Gives a Linear axis without a name, with both limits at 0.
    qvVeskanAxis() = default;
    qvVeskanAxis(const std::string& name, int type, double minimum, double maximum,
                 bool visibilityRestrictions = false)
        : m_name(name), m_type(type), m_minimum(minimum), m_maximum(maximum),
          m_visibilityRestrictions(visibilityRestrictions)
    {
    }

    const std::string& GetAxisName() const { return m_name; }
    // A plain int, to be compared with Linear or Rotary.
    int GetAxisType() const { return m_type; }
    double GetMinValue() const { return m_minimum; }
    double GetMaxValue() const { return m_maximum; }
    bool HasVisibilityRestrictions() const { return m_visibilityRestrictions; }

private:
    std::string m_name;
    int m_type = Linear;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    bool m_visibilityRestrictions = false;
};
