/*
 * Models a mill with a tapered side and an optional corner radius. The constructors delegate down
 * to one that builds the base tool and then calls Set, which resolves the corner radius from its
 * type and checks the measures. TaperDiameter holds the side geometry and serves both the default
 * shoulder and GetTaperDiameter. Angles are kept in degrees and converted only inside that
 * calculation.
 */
#include "foundation/tools/qvTaperMill.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Corner radius by type: none, as given, or the full radius.
double ResolveCornerRadius(double diameter, double cornerRadius, int32_t type)
{
    switch (type)
    {
    case 0:
        return 0.0;
    case 1:
        return cornerRadius;
    case 2:
        return diameter / 2.0;
    default:
        throw qvcadcamException(qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE);
    }
}

// The rounding meets the side at c * cos(a) outwards from its centre and c - c * sin(a) above the
// tip, and the straight side widens from there. With diameter 10, corner 1, taper 30 and height 5
// this gives 2 * (5 - 1 + 0.866 + 0.577 * 4.5), about 14.93. Heights below the meeting point still
// follow the straight line, not the rounding.
double TaperDiameter(double diameter, double cornerRadius, double taperAngle, double height)
{
    const double a = Radians(taperAngle);
    const double c = cornerRadius;
    const bool hasCorner = std::abs(c) > kShapedMillExactTolerance;
    const double side = hasCorner ? c * std::cos(a) : 0.0;
    const double rise = hasCorner ? c - c * std::sin(a) : 0.0;
    return 2.0 * (diameter / 2.0 - c + side + std::tan(a) * (height - rise));
}

qvTypedRevolvedTool::qvShoulderDefinitionExtender
DefaultShoulder(double diameter, double shoulderLength, double cornerRadius, double taperAngle,
                int32_t cornerRadiusType, measures::qvUnitsFactory::Units units)
{
    // Resolved here as well because this runs while the constructor arguments are evaluated,
    // before Set has stored a radius.
    const double resolved = ResolveCornerRadius(diameter, cornerRadius, cornerRadiusType);
    return qvTypedRevolvedTool::qvShoulderDefinitionExtender(
        TaperDiameter(diameter, resolved, taperAngle, shoulderLength), shoulderLength, units);
}

// The default constructor passes the point counts 4 and 3 as literals, so they must change
// together with these arrays.
const qvTPoint2d<double> kDefaultHolder[] = {{8, 0}, {23, 0}, {25, 2}, {25, 30}};
const qvTPoint2d<double> kDefaultArbor[] = {{7.2162, 0}, {7.2172, 35}, {8, 45}};

} // namespace

// With corner type 0 and a taper of 8 degrees, the default shoulder at length 30 gets the diameter
// 2 * (3 + tan(8°) * 30), about 14.43.
qvTaperMill::qvTaperMill()
    : qvTaperMill(
          6.0, qvHolderDefinition<double>(kDefaultHolder, 4, measures::qvUnitsFactory::METRIC),
          30.0, 28.0, qvArborDefinition<double>(kDefaultArbor, 3, measures::qvUnitsFactory::METRIC),
          0.0, 8.0, 0, measures::qvUnitsFactory::METRIC)
{
}

qvTaperMill::qvTaperMill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor, double cornerRadius,
                         double taperAngle, int32_t cornerRadiusType, Units units)
    : qvTaperMill(diameter, holder, shoulderLength, fluteLength, arbor, cornerRadius, taperAngle,
                  cornerRadiusType,
                  DefaultShoulder(diameter, shoulderLength, cornerRadius, taperAngle,
                                  cornerRadiusType, units),
                  units)
{
}

// The base takes the flute length before the arbor and the shoulder length after it, the reverse
// of the order here. Both are doubles, so a swap would compile unnoticed.
qvTaperMill::qvTaperMill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor, double cornerRadius,
                         double taperAngle, int32_t cornerRadiusType,
                         const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_taperAngle(taperAngle), m_cornerRadiusType(cornerRadiusType)
{
    // Puts constructed tools under the same checks as later changes and replaces the raw corner
    // radius with the resolved one.
    Set(diameter, cornerRadius, taperAngle, cornerRadiusType);
}

// The diameter serves only to resolve and check the corner radius; the tool's own diameter is not
// changed here.
void qvTaperMill::Set(double diameter, double cornerRadius, double taperAngle,
                      int32_t cornerRadiusType)
{
    m_cornerRadius = cornerRadius;
    m_taperAngle = taperAngle;
    m_cornerRadiusType = cornerRadiusType;
    if (cornerRadiusType == 1 && std::abs(cornerRadius) <= kShapedMillCornerTolerance)
        m_cornerRadiusType = 0;
    try
    {
        // Tests the radius as given, so a negative one is refused even for types 0 and 2, which do
        // not use it.
        if (cornerRadius < -kShapedMillCornerTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        m_cornerRadius = ResolveCornerRadius(diameter, cornerRadius, cornerRadiusType);
        if (std::abs(m_cornerRadius) <= kShapedMillCornerTolerance && m_cornerRadiusType == 1)
            m_cornerRadiusType = 0;
        // The tolerance leaves room for rounding at the limit: a full radius of 3 on diameter 6
        // has to pass.
        if (2.0 * m_cornerRadius - kShapedMillCornerTolerance > diameter)
            throw qvcadcamException(qvcadcamException::DIAMETER_BELOW_TWICE_CORNER_RADIUS);
        if (taperAngle < kShapedMillMinTaperAngle || taperAngle > kShapedMillMaxTaperAngle)
            throw qvcadcamException(qvcadcamException::INVALID_TAPER_ANGLE);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::TAPER_MILL_CONSTRUCTION, &error);
    }
}

double qvTaperMill::GetTaperDiameter(double height) const
{
    return TaperDiameter(GetDiameter(), m_cornerRadius, m_taperAngle, height);
}

// Compares lengths only, so a shoulder definition of the same length but another diameter does not
// count as the tool's own.
bool qvTaperMill::HasOwnShoulderDefinition() const
{
    return std::abs(GetShoulderDefinition().GetShoulderBaseLength() - GetShoulderLength()) >
           kShapedMillExactTolerance;
}

void qvTaperMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvTaperMill::Scale(Units units, const double& factor)
{
    // The base scales its own measures first. The taper angle and the corner type have no length
    // in them and stay: with factor 0.5 a radius of 2 becomes 1 while 8 degrees remain 8.
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

} // namespace cadcam
