/*
 * Builds and checks a revolved mill whose flank leans inwards from the cutting diameter to a
 * narrower neck. The constructors fill the base class first and then call Set, which tests the
 * corner and taper values against the radius and flute length held there. The neck is not stored:
 * one formula serves the derived shoulder, the checks and the getter.
 */
#include "foundation/tools/qvDoveMill.h"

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

// The corner arc meets the flank at height (1 + sin a) * c and radius r - c + c * cos a; above
// that the radius shrinks by tan a per unit of height. Diameter 20, flutes 6, no corner and 45
// degrees give 2 * (10 - 6) = 8. Flutes too long for the angle give a negative value.
double NeckDiameter(double diameter, double fluteLength, double cornerRadius, double taperAngle)
{
    const double a = Radians(taperAngle);
    const double c = cornerRadius;
    return 2.0 * ((std::cos(a) - 1.0) * c + diameter / 2.0 -
                  std::tan(a) * (fluteLength - (std::sin(a) + 1.0) * c));
}

const qvTPoint2d<double> kDefaultHolder[] = {{5, 0}, {23, 0}, {25, 2}, {25, 30}};
const qvTPoint2d<double> kDefaultArbor[] = {{4, 0}, {5, 10}};

} // namespace

qvDoveMill::qvDoveMill()
    : qvDoveMill(
          20.0, qvHolderDefinition<double>(kDefaultHolder, 4, measures::qvUnitsFactory::METRIC),
          40.0, 6.0, qvArborDefinition<double>(kDefaultArbor, 2, measures::qvUnitsFactory::METRIC),
          0.0, 45.0, 1, measures::qvUnitsFactory::METRIC)
{
}

// The shoulder is built before Set has checked anything, so abs keeps its diameter from going
// negative. Set works with the signed value and still rejects such a mill.
qvDoveMill::qvDoveMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius,
                       double taperAngle, int32_t cornerRadiusType, Units units)
    : qvDoveMill(diameter, holder, shoulderLength, fluteLength, arbor, cornerRadius, taperAngle,
                 cornerRadiusType,
                 qvShoulderDefinitionExtender(
                     std::abs(NeckDiameter(diameter, fluteLength, cornerRadius, taperAngle)),
                     fluteLength, units),
                 units)
{
}

qvDoveMill::qvDoveMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius,
                       double taperAngle, int32_t cornerRadiusType,
                       const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_taperAngle(taperAngle), m_cornerRadiusType(cornerRadiusType)
{
    // Set takes the type before the angle, the constructor the angle before the type. The two
    // convert into each other silently, so a swap would compile.
    Set(cornerRadius, cornerRadiusType, taperAngle);
}

void qvDoveMill::Set(double cornerRadius, int32_t cornerRadiusType, double taperAngle)
{
    m_cornerRadius = cornerRadius;
    m_cornerRadiusType = cornerRadiusType;
    m_taperAngle = taperAngle;
    if (cornerRadiusType == 1 && std::abs(cornerRadius) <= kShapedMillCornerTolerance)
        m_cornerRadiusType = 0;
    try
    {
        // The dovetail knows no full corner radius.
        if (cornerRadiusType == 0 || cornerRadiusType == 2)
            m_cornerRadius = 0.0;
        else if (cornerRadiusType != 1)
            throw qvcadcamException(qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE);

        const double a = Radians(taperAngle);
        const double r = GetRadius();
        const double c = m_cornerRadius;
        const double fluteLength = GetFluteLength();
        if (cornerRadius < -kShapedMillExactTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        // h is the top of the corner arc. The flank must not cross the axis, the corner must fit
        // in the radius and the arc must end within the flutes. With r = 10, c = 1, 45 degrees and
        // flutes of 6, h is 1.71 and 9.71 is compared with 4.29, which passes.
        const double h = c * (1.0 + std::sin(a));
        if (c * std::cos(a) + r - c < std::tan(a) * (fluteLength - h) - kShapedMillExactTolerance ||
            r + kShapedMillExactTolerance < c || fluteLength + kShapedMillExactTolerance < h)
            throw qvcadcamException(qvcadcamException::INVALID_CORNER_RADIUS);
        if (taperAngle < kShapedMillMinTaperAngle || taperAngle > kShapedMillMaxTaperAngle)
            throw qvcadcamException(qvcadcamException::INVALID_TAPER_ANGLE);
        // Catches a neck that ends right on the axis, which the tolerance above lets through:
        // radius 10, flutes 10, no corner and 45 degrees.
        if (GetNeckDiameter() <= kShapedMillExactTolerance)
            throw qvcadcamException(qvcadcamException::INVALID_UPPER_DIAMETER);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::DOVE_MILL_CONSTRUCTION, &error);
    }
}

double qvDoveMill::GetNeckDiameter() const
{
    return NeckDiameter(GetDiameter(), GetFluteLength(), m_cornerRadius, m_taperAngle);
}

bool qvDoveMill::HasOwnShoulderDefinition() const
{
    // Both the base length and the diameter must differ from the derived values. A shoulder made
    // by the constructor without a shoulder definition matches both and gives false.
    const qvShoulderDefinitionExtender& shoulder = GetShoulderDefinition();
    return std::abs(shoulder.GetShoulderBaseLength() - GetFluteLength()) >
               kShapedMillExactTolerance &&
           std::abs(shoulder.GetShoulderDiameter() - GetNeckDiameter()) > kShapedMillExactTolerance;
}

void qvDoveMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvDoveMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

} // namespace cadcam
