/*
 * Builds a chamfer mill, a revolved tool whose side is a cone widening from the tool diameter to
 * the outside diameter, and checks its shape. The constructors delegate to the one with a shoulder
 * definition, which fills the base class and then calls Set for the corner radius and the checks.
 * The cone height links the parts: it sizes the default shoulder, limits the shoulder length and
 * decides the chamfer length. Angles are in degrees and are converted just before each
 * trigonometric call.
 */
#include "foundation/tools/qvChamferMill.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{

constexpr double kChamferPi = 3.14159265358979323846;

double ChamferRadians(double degrees)
{
    return degrees * kChamferPi / 180.0;
}

// The taper angle is measured from the tool axis, so the height is the radial difference divided
// by its tangent. Diameters 2 and 20 at 45 degrees give (10 - 1) / 1 = 9; equal diameters give 0.
double ConeHeight(double diameter, double outsideDiameter, double taperAngle)
{
    return (outsideDiameter / 2.0 - diameter / 2.0) / std::tan(ChamferRadians(taperAngle));
}

// The shoulder starts at the top of the cone or of the flutes, whichever is higher. With a cone
// height of 9, flutes of 20 give a base length of 20, and flutes of 5 give 9. GetChamferLength
// applies the same rule to the finished tool, so the two have to change together.
qvTypedRevolvedTool::qvShoulderDefinitionExtender
DefaultShoulder(double diameter, double fluteLength, double taperAngle, double outsideDiameter,
                measures::qvUnitsFactory::Units units)
{
    const double coneHeight = ConeHeight(diameter, outsideDiameter, taperAngle);
    const double baseLength =
        coneHeight >= fluteLength - kShapedMillExactTolerance ? coneHeight : fluteLength;
    return qvTypedRevolvedTool::qvShoulderDefinitionExtender(outsideDiameter, baseLength, units);
}

// The default constructor passes the point counts 4 and 3 as literals, so adding or removing a
// point here means changing the count there.
const qvTPoint2d<double> kChamferMillHolder[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
const qvTPoint2d<double> kChamferMillArbor[] = {{5, 0}, {5, 25}, {6, 35}};

} // namespace

qvChamferMill::qvChamferMill()
    : qvChamferMill(
          2.0, qvHolderDefinition<double>(kChamferMillHolder, 4, measures::qvUnitsFactory::METRIC),
          25.0, 20.0,
          qvArborDefinition<double>(kChamferMillArbor, 3, measures::qvUnitsFactory::METRIC), 0.0,
          45.0, 20.0, 0, measures::qvUnitsFactory::METRIC)
{
}

qvChamferMill::qvChamferMill(double diameter, const qvHolderDefinition<double>& holder,
                             double shoulderLength, double fluteLength,
                             const qvArborDefinition<double>& arbor, double cornerRadius,
                             double taperAngle, double outsideDiameter, int32_t cornerRadiusType,
                             Units units)
    : qvChamferMill(diameter, holder, shoulderLength, fluteLength, arbor, cornerRadius, taperAngle,
                    outsideDiameter, cornerRadiusType,
                    DefaultShoulder(diameter, fluteLength, taperAngle, outsideDiameter, units),
                    units)
{
}

// The base class takes the flute length before the arbor and the shoulder length after it, the
// reverse of the order here. Both are doubles, so the compiler would not notice a swap.
qvChamferMill::qvChamferMill(double diameter, const qvHolderDefinition<double>& holder,
                             double shoulderLength, double fluteLength,
                             const qvArborDefinition<double>& arbor, double cornerRadius,
                             double taperAngle, double outsideDiameter, int32_t cornerRadiusType,
                             const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_taperAngle(taperAngle), m_cornerRadiusType(cornerRadiusType),
      m_outsideDiameter(outsideDiameter)
{
    Set(diameter, shoulderLength, cornerRadius, taperAngle, outsideDiameter, cornerRadiusType);
}

// The diameter and shoulder length serve only the checks here and are not stored; the constructor
// has already passed them to the base class.
void qvChamferMill::Set(double diameter, double shoulderLength, double cornerRadius,
                        double taperAngle, double outsideDiameter, int32_t cornerRadiusType)
{
    m_cornerRadius = cornerRadius;
    m_cornerRadiusType = cornerRadiusType;
    // A type 1 corner with a radius of practically zero is a sharp one, so it is recorded as type
    // 0.
    if (cornerRadiusType == 1 && std::abs(cornerRadius) <= kShapedMillCornerTolerance)
        m_cornerRadiusType = 0;
    m_taperAngle = taperAngle;
    // The taper angle and outside diameter must be stored before the checks, because GetConeHeight
    // reads them from the fields.
    m_outsideDiameter = outsideDiameter;
    try
    {
        const double halfAngle = ChamferRadians((90.0 - taperAngle) / 2.0);
        // The largest radius that fits the bottom: the arc's tangent length then equals the tool
        // radius and no flat remains. Diameter 2 at 45 degrees gives 1 / tan(22.5°), about 2.414.
        const double fullCornerRadius = (diameter / 2.0) / std::tan(halfAngle);
        // Applies to types 0 and 2 as well, although they replace the given radius afterwards.
        if (cornerRadius < -kShapedMillCornerTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        switch (cornerRadiusType)
        {
        case 0:
            m_cornerRadius = 0.0;
            break;
        case 1:
            break;
        case 2:
            m_cornerRadius = fullCornerRadius;
            break;
        default:
            throw qvcadcamException(qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE);
        }
        if (taperAngle < kShapedMillMinTaperAngle || taperAngle > kShapedMillMaxTaperAngle)
            throw qvcadcamException(qvcadcamException::INVALID_TAPER_ANGLE);
        const double c = m_cornerRadius;
        if (outsideDiameter <= 0.0)
            throw qvcadcamException(qvcadcamException::OUTSIDE_DIAMETER_NOT_POSITIVE);
        // The arc's centre lies at diameter / 2 - tan(halfAngle) * c from the axis, and the arc
        // meets the cone sin(90° - taper) * c further out. The outside radius must reach that
        // point. For diameter 2, 45 degrees and the full radius 2.414 this is 1 - 1 + 1.707, so at
        // least 1.707 is needed.
        if (outsideDiameter / 2.0 - (std::sin(ChamferRadians(90.0 - taperAngle)) * c +
                                     diameter / 2.0 - std::tan(halfAngle) * c) <
            -kShapedMillFitTolerance)
            throw qvcadcamException(qvcadcamException::INVALID_OUTSIDE_DIAMETER);
        if (shoulderLength + kShapedMillFitTolerance < GetConeHeight())
            throw qvcadcamException(qvcadcamException::TAPER_SHOULDER_NO_INTERSECTION);
        if (diameter - kShapedMillFitTolerance > outsideDiameter)
            throw qvcadcamException(qvcadcamException::OUTSIDE_DIAMETER_BELOW_TOOL_DIAMETER);
        // In practice this limits type 1 only, since type 0 has set the radius to 0 and type 2 to
        // exactly the full value.
        if (fullCornerRadius + kShapedMillFitTolerance < c)
            throw qvcadcamException(qvcadcamException::CORNER_RADIUS_NOT_BELOW_FULL);
    }
    catch (const misc::qvException& error)
    {
        // Callers see one error code for any failed check, with the specific error passed along as
        // its cause.
        throw qvcadcamException(qvcadcamException::CHAMFER_MILL_CONSTRUCTION, &error);
    }
}

double qvChamferMill::GetConeHeight() const
{
    return ConeHeight(GetDiameter(), m_outsideDiameter, m_taperAngle);
}

double qvChamferMill::GetChamferLength() const
{
    // Within the tolerance the cone height wins, so flutes that end at the cone's top yield
    // exactly the cone height.
    const double coneHeight = GetConeHeight();
    return GetFluteLength() <= coneHeight + kShapedMillExactTolerance ? coneHeight
                                                                      : GetFluteLength();
}

bool qvChamferMill::HasOwnShoulderDefinition() const
{
    const qvShoulderDefinitionExtender& shoulder = GetShoulderDefinition();
    return std::abs(shoulder.GetShoulderBaseLength() - GetChamferLength()) >
               kShapedMillExactTolerance &&
           std::abs(shoulder.GetShoulderDiameter() - m_outsideDiameter) > kShapedMillExactTolerance;
}

void qvChamferMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvChamferMill::Scale(Units units, const double& factor)
{
    // The base class scales its own data, leaving the two lengths kept here. The taper angle and
    // corner type have no unit and stay as they are; a new length field would have to be added.
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
    m_outsideDiameter *= factor;
}

} // namespace cadcam
