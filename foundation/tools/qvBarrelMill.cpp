/*
 * Holds the dimensions of a barrel mill and refuses sets of them that cannot form its profile. The
 * public constructors with parameters end in Set, which stores the values and then runs
 * CheckShape; the default constructor stores fixed values directly. Diameters come in, radii are
 * kept, and Scale has to change these fields together with those of the base class.
 */
#include "foundation/tools/qvBarrelMill.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{

constexpr uint32_t kBarrelShapeError = 2020;
const char* const kNotABarrel =
    "Profile radius , maximum diameter and upper diameter values do not form a valid barrel mill";

void ThrowShape(const char* text)
{
    throw misc::qvException(kBarrelShapeError, text, nullptr);
}

// The arc of the profile radius must join the upper and the maximal diameter
// within the flutes and leave room for the corner fillet.
void CheckShape(double upperDiameter, double maxDiameter, double shoulderLength, double fluteLength,
                double cornerRadius, double profileRadius)
{
    const double tolerance = kShapedMillFitTolerance;
    const double R = profileRadius;
    const double e = cornerRadius;
    if (upperDiameter < tolerance)
        ThrowShape("Upper Diameter should be positive value");
    if (fluteLength < tolerance)
        ThrowShape("Flute Length should be positive value");
    // Equal lengths pass, as does a flute longer than the shoulder by no more than the tolerance.
    if (fluteLength - shoulderLength > tolerance)
        ThrowShape("Shoulder Length should be greater than flute length");
    if (upperDiameter - maxDiameter > tolerance)
        ThrowShape("Maximum diameter value must be maximum diameter value");
    // The arc centre lies R inside the largest radius, and k is its horizontal distance to the
    // upper end of the arc. For diameters 10 and 20 with R = 12, k is 12 + 5 - 10 = 7.
    const double k = R + upperDiameter / 2.0 - maxDiameter / 2.0;
    const double squared = R * R - k * k;
    // Keeps the square root below real. With diameters 10 and 40 and R = 5, k is -10 and squared
    // is -75, so the arc never reaches the upper diameter.
    if (squared < tolerance)
        ThrowShape(kNotABarrel);
    // The height of the arc centre above the tip: with k = 7 and a flute length of 18 it is 18 -
    // sqrt(95), about 8.25. It must be positive and less than R, or the bottom plane would not cut
    // the arc as needed.
    const double d = fluteLength - std::sqrt(squared);
    if (d < tolerance || R - d < tolerance)
        ThrowShape(kNotABarrel);
    if (R < e)
        ThrowShape("Corner radius should be smaller than Profile Radius");
    // The order matters: the first two tests keep the root from going negative. The root is the
    // horizontal distance between the arc and fillet centres, and the last test keeps the fillet
    // centre from crossing the axis. With R = 12, e = 0.1 and d = 8.25, the root is about 8.67 and
    // 12 - 8.67 = 3.33 stays below the radius of 10.
    if (d < e || R - e < d - e ||
        R - std::sqrt((R - e) * (R - e) - (d - e) * (d - e)) > maxDiameter / 2.0)
        ThrowShape("Corner radius fillet is not fitting inside barrel");
}

// The default constructor passes the lengths 4 and 3 as plain numbers, so they must change with
// these arrays.
const qvTPoint2d<double> kDefaultHolder[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
const qvTPoint2d<double> kDefaultArbor[] = {{5, 0}, {5, 20}, {6, 30}};

} // namespace

qvBarrelMill::qvBarrelMill()
    : qvTypedRevolvedTool(
          20.0, qvHolderDefinition<double>(kDefaultHolder, 4, measures::qvUnitsFactory::METRIC),
          18.0, qvArborDefinition<double>(kDefaultArbor, 3, measures::qvUnitsFactory::METRIC), 30.0,
          qvShoulderDefinitionExtender(10.0, 18.0, measures::qvUnitsFactory::METRIC),
          measures::qvUnitsFactory::METRIC)
{
    // These values repeat the ones given to the base class above (diameter 20, flute length 18,
    // shoulder length 30) and must agree with them. CheckShape is not run here, so a changed
    // default has to be worked through its rules by hand.
    Store(10.0, 20.0, 30.0, 18.0, 0.1, 12.0);
}

// Without a shoulder from the caller, one is made from the upper diameter and the flute length,
// and the fuller constructor does the rest.
qvBarrelMill::qvBarrelMill(double upperDiameter, double maxDiameter,
                           const qvHolderDefinition<double>& holder, double shoulderLength,
                           double fluteLength, const qvArborDefinition<double>& arbor,
                           double cornerRadius, double profileRadius, Units units)
    : qvBarrelMill(upperDiameter, maxDiameter, holder, shoulderLength, fluteLength, arbor,
                   cornerRadius, profileRadius,
                   qvShoulderDefinitionExtender(upperDiameter, fluteLength, units), units)
{
}

qvBarrelMill::qvBarrelMill(double upperDiameter, double maxDiameter,
                           const qvHolderDefinition<double>& holder, double shoulderLength,
                           double fluteLength, const qvArborDefinition<double>& arbor,
                           double cornerRadius, double profileRadius,
                           const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(maxDiameter, holder, fluteLength, arbor, shoulderLength,
                          shoulderDefinition, units)
{
    // Runs after the base class is built, because GetArbor reads the arbor from there. If Set
    // throws, the object never comes into being.
    Set(upperDiameter, maxDiameter, shoulderLength, fluteLength, cornerRadius, profileRadius,
        GetArbor());
}

void qvBarrelMill::Store(double upperDiameter, double maxDiameter, double shoulderLength,
                         double fluteLength, double cornerRadius, double profileRadius)
{
    m_upperRadius = upperDiameter / 2.0;
    m_maxRadius = maxDiameter / 2.0;
    m_profileRadius = profileRadius;
    m_cornerRadius = cornerRadius;
    m_barrelFluteLength = fluteLength;
    // The part of the shoulder above the flutes, 30 - 18 = 12 for the default mill. The tolerance
    // in CheckShape lets it fall slightly below zero.
    m_upperPartLength = shoulderLength - fluteLength;
}

void qvBarrelMill::Set(double upperDiameter, double maxDiameter, double shoulderLength,
                       double fluteLength, double cornerRadius, double profileRadius,
                       const qvArborDefinition<double>& arbor)
{
    Store(upperDiameter, maxDiameter, shoulderLength, fluteLength, cornerRadius, profileRadius);
    try
    {
        // The shape check works on the parameters as given, so it needs full diameters and not the
        // halved fields.
        CheckShape(upperDiameter, maxDiameter, shoulderLength, fluteLength, cornerRadius,
                   profileRadius);
        if (upperDiameter < -kShapedMillFitTolerance)
            throw qvcadcamException(qvcadcamException::INVALID_UPPER_DIAMETER);
        if (cornerRadius < -kShapedMillFitTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        if (profileRadius < -kShapedMillFitTolerance)
            throw qvcadcamException(qvcadcamException::INVALID_PROFILE_RADIUS);
        ArborSolidValidator validator;
        arbor.GetSolidDefinition()->AcceptVisitor(validator);
    }
    catch (const misc::qvException& error)
    {
        // Callers see one construction error whichever shape rule failed; the first error is
        // passed along with its own text.
        throw qvcadcamException(qvcadcamException::BARREL_MILL_CONSTRUCTION, &error);
    }
}

bool qvBarrelMill::HasOwnShoulderDefinition() const
{
    const qvShoulderDefinitionExtender& shoulder = GetShoulderDefinition();
    return std::abs(shoulder.GetShoulderBaseLength() - GetFluteLength()) >
               kShapedMillExactTolerance &&
           std::abs(shoulder.GetShoulderDiameter() - GetUpperDiameter()) >
               kShapedMillExactTolerance;
}

bool qvBarrelMill::HasCornerRadius() const
{
    // A radius at or below the tolerance counts as a sharp corner.
    return m_cornerRadius > kShapedMillCornerTolerance;
}

void qvBarrelMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvBarrelMill::Scale(Units units, const double& factor)
{
    // The base class scales its own values first, then the six lengths here take the same factor,
    // so the proportions hold: with factor 2, radii of 5 and 10 become 10 and 20. The shape is not
    // checked again, and a new length field would have to be added to this list.
    qvTypedRevolvedTool::Scale(units, factor);
    m_upperRadius *= factor;
    m_maxRadius *= factor;
    m_profileRadius *= factor;
    m_cornerRadius *= factor;
    m_barrelFluteLength *= factor;
    m_upperPartLength *= factor;
}

// This overload and the three after it have empty bodies, so the visit from Set accepts each solid
// kind and changes nothing.
void qvBarrelMill::ArborSolidValidator::Visit(const qvMeshSolidDefinition<double>& /*solid*/) {}

void qvBarrelMill::ArborSolidValidator::Visit(const qvExtrudedSolidDefinition<double>& /*solid*/) {}

void qvBarrelMill::ArborSolidValidator::Visit(const qvRevolvedSolidDefinition<double>& /*solid*/) {}

void qvBarrelMill::ArborSolidValidator::Visit(const qvSolidDefinition<double>& /*solid*/) {}

} // namespace cadcam
