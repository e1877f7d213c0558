/*
 * Builds the mill tools and checks that their dimensions fit together. Constructors hand the
 * common dimensions to qvTypedRevolvedTool and keep the extra ones in members; for mills with a
 * Set, the constructors that take dimensions end by calling it. Set wraps a failed check in a code
 * for the mill kind, except for the lollipop mill, which throws directly. Arbors are examined
 * through solid visitors, since only a revolved profile has a first radius to read. Scale
 * multiplies the lengths a class adds after the base has scaled, and does not run Set again.
 */
#include "foundation/tools/qvMills.h"

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{

// Converts the face mill's taper angle from degrees to radians for the sine and cosine.
constexpr double kMillsPi = 3.14159265358979323846;
// The literal lengths in the helper profiles and default constructors are given in this system, so
// changing it alone would change the size of the default tools.
const measures::qvUnitsFactory::Units kDefaultUnits = measures::qvUnitsFactory::METRIC;
// Outside diameter above the ball diameter; the error table has no entry for it.
constexpr int32_t kLolMillOutsideAboveDiameter = 2188;

// Based on int32_t because the radius type arrives as an int32_t and may hold any number; the
// switches that read it throw on values outside this list.
enum CornerRadiusType : int32_t
{
    NO_CORNER_RADIUS = 0,
    GIVEN_CORNER_RADIUS = 1,
    FULL_CORNER_RADIUS = 2
};

// Compares the magnitude, so a radius slightly below zero also counts as zero. This agrees with
// the negative checks, which accept values down to minus the same tolerance.
bool IsZeroRadius(double radius)
{
    return std::abs(radius) <= kMillParameterTolerance;
}

// Points are radius and height pairs, and the count passed on must match the array. The profile
// starts at radius 6, where DefaultArbor and SlotMillArbor end, so change them together to keep
// holder and arbor meeting.
qvHolderDefinition<double> DefaultHolder()
{
    const qvTPoint2d<double> points[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
    return qvHolderDefinition<double>(points, 4, kDefaultUnits);
}

// Starts at radius 5, half the cutting diameter of 10 that the default end, ball, bull nose and
// convex tip mills use, and widens to 6 over a height of 10.
qvArborDefinition<double> DefaultArbor()
{
    const qvTPoint2d<double> points[] = {{5, 0}, {6, 10}};
    return qvArborDefinition<double>(points, 2, kDefaultUnits);
}

// Used with SmallArbor by the default corner-rounding and face mills, whose diameter and flute
// length are just 1.
qvHolderDefinition<double> SmallHolder()
{
    return qvHolderDefinition<double>(0.0, 0.0, kDefaultUnits);
}

qvArborDefinition<double> SmallArbor()
{
    return qvArborDefinition<double>(1.0, 0.5, kDefaultUnits);
}

// Keeps radius 5 up to height 40 before widening. The default slot mill has a radius of 25, so
// this start is well inside the limit in ArborSolidValidator.
qvArborDefinition<double> SlotMillArbor()
{
    const qvTPoint2d<double> points[] = {{5, 0}, {5, 40}, {6, 50}};
    return qvArborDefinition<double>(points, 3, kDefaultUnits);
}

// Starts at radius 4 to meet the end of LolMillArbor; the remaining points match DefaultHolder.
qvHolderDefinition<double> LolMillHolder()
{
    const qvTPoint2d<double> points[] = {{4, 0}, {23, 0}, {25, 2}, {25, 30}};
    return qvHolderDefinition<double>(points, 4, kDefaultUnits);
}

// The first radius of 3 gives a neck diameter of 6, the same value the default lollipop mill
// stores as its outside diameter.
qvArborDefinition<double> LolMillArbor()
{
    const qvTPoint2d<double> points[] = {{3, 0}, {4, 10}};
    return qvArborDefinition<double>(points, 2, kDefaultUnits);
}

// Uses a visitor because the kind of solid is known only at run time. If the arbor has no solid,
// the getter keeps its initial 0, which qvLolMill::Set later rejects as an outside diameter.
double ArborFirstDiameter(const qvArborDefinition<double>& arbor)
{
    qvLolMill::ArborFirstDiameterGetter getter;
    const misc::qvAutoPointer<qvSolidDefinition<double>>& solid = arbor.GetSolidDefinition();
    if (!solid.IsNull())
        solid->AcceptVisitor(getter);
    return getter.GetDiameter();
}

} // namespace

// End mill.

qvEndMill::qvEndMill()
    : qvTypedRevolvedTool(10, DefaultHolder(), 20, DefaultArbor(), 40, kDefaultUnits)
{
}

// The base takes the flute length before the shoulder length, the reverse of this parameter list.
// Both are doubles, so a swap would compile silently; mind the order when adding a constructor.
qvEndMill::qvEndMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units)
{
}

qvEndMill::qvEndMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor,
                     const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units)
{
}

// Double dispatch: *this has the static type qvEndMill here, so overload resolution in the visitor
// works with that class. Each mill repeats this body, because an inherited one would pass the
// parent type.
void qvEndMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Ball end mill.

qvSpherMill::qvSpherMill()
    : qvTypedRevolvedTool(10, DefaultHolder(), 25, DefaultArbor(), 40, kDefaultUnits)
{
}

// The ball's radius follows from the diameter, so there is no extra dimension to store, check or
// scale.
qvSpherMill::qvSpherMill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor,
                         const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units)
{
}

qvSpherMill::qvSpherMill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units)
{
}

void qvSpherMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Bull nose mill.

qvBullMill::qvBullMill()
    : qvTypedRevolvedTool(10, DefaultHolder(), 25, DefaultArbor(), 40, kDefaultUnits),
      m_cornerRadius(2)
{
}

// The initialiser already stores the radius; Set stores it again and adds the checks, so an
// invalid pair makes the construction itself throw.
qvBullMill::qvBullMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius,
                       const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius)
{
    Set(diameter, cornerRadius);
}

// The diameter is only compared, not stored, so pass the tool's own. The radius is stored before
// the checks, so after a throw from a direct call the tool holds the new value.
void qvBullMill::Set(double diameter, double cornerRadius)
{
    m_cornerRadius = cornerRadius;
    try
    {
        if (cornerRadius < -kMillParameterTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        // Two corner radii must fit across the diameter. With diameter 10, a radius of 5 gives 10,
        // which passes and leaves no flat.
        if (2.0 * cornerRadius - kMillParameterTolerance > diameter)
            throw qvcadcamException(qvcadcamException::DIAMETER_BELOW_TWICE_CORNER_RADIUS);
    }
    catch (const misc::qvException& error)
    {
        // Thrown from the handler, so it leaves the function instead of being caught here again,
        // and it takes the failed check along as its cause.
        throw qvcadcamException(qvcadcamException::BULL_MILL_CONSTRUCTION, &error);
    }
}

qvBullMill::qvBullMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius)
{
    Set(diameter, cornerRadius);
}

void qvBullMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The corner radius is a length and has to follow the base dimensions: scaled by 0.5, a radius of
// 2 becomes 1.
void qvBullMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

// Corner-rounding mill.

qvRadMill::qvRadMill()
    : qvTypedRevolvedTool(1, SmallHolder(), 1, SmallArbor(), 1.5, kDefaultUnits), m_cornerRadius(0)
{
}

// As in the constructor without a shoulder, a caller that needs limits on the radius has to check
// them itself.
qvRadMill::qvRadMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double cornerRadius,
                     const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius)
{
}

qvRadMill::qvRadMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double cornerRadius, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius)
{
    // The corner radius is stored unchecked, as the readers give it.
}

void qvRadMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvRadMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

// Slot mill.

qvSlotMill::ArborSolidValidator::ArborSolidValidator(double diameter, double cornerRadius)
    : m_diameter(diameter), m_cornerRadius(cornerRadius)
{
}

// A mesh has no turned profile to take a first radius from, so it passes without a check; the same
// holds for extruded solids.
void qvSlotMill::ArborSolidValidator::Visit(const qvMeshSolidDefinition<double>& /*solid*/) {}

void qvSlotMill::ArborSolidValidator::Visit(const qvExtrudedSolidDefinition<double>& /*solid*/) {}

// Asks for at least two points, since a single point describes no profile line, and then looks
// only at the first.
void qvSlotMill::ArborSolidValidator::Visit(const qvRevolvedSolidDefinition<double>& solid)
{
    const qv2dPolyLine<double> polyline = solid.GetPolyLine();
    if (polyline.GetPointCount() < 2)
        throw qvcadcamException(qvcadcamException::ARBOR_NOT_DEFINED);
    const double firstX = polyline.GetPoints().front()->GetX();
    // The arbor has to start within the flat part of the disc, inside the rounded edge. For
    // diameter 50 and corner radius 2 the limit is 25 - 2 = 23, so a start radius of 5 passes.
    if (firstX > m_diameter / 2.0 - m_cornerRadius + kMillParameterTolerance)
        throw qvcadcamException(qvcadcamException::ARBOR_RADIUS_ABOVE_TOOL_RADIUS);
}

void qvSlotMill::ArborSolidValidator::Visit(const qvSolidDefinition<double>& /*solid*/) {}

qvSlotMill::qvSlotMill()
    : qvTypedRevolvedTool(50, DefaultHolder(), 4, SlotMillArbor(), 4, kDefaultUnits),
      m_cornerRadius(0), m_cornerRadiusType(GIVEN_CORNER_RADIUS)
{
    // Resolves the zero radius with the given type to NO_CORNER_RADIUS, so the default tool
    // reports that type and not the one in the initialiser.
    Set(GetDiameter(), GetFluteLength(), GetArbor(), m_cornerRadius, m_cornerRadiusType);
}

// Passes the flute length to the base twice, the second time as the shoulder length, which keeps
// the two equal.
qvSlotMill::qvSlotMill(double diameter, const qvHolderDefinition<double>& holder,
                       double fluteLength, const qvArborDefinition<double>& arbor,
                       double cornerRadius, int32_t cornerRadiusType, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, fluteLength, units),
      m_cornerRadius(cornerRadius), m_cornerRadiusType(cornerRadiusType)
{
    // Set receives the arbor held by the base, not the parameter, so the check runs on what the
    // tool keeps.
    Set(diameter, fluteLength, GetArbor(), cornerRadius, cornerRadiusType);
}

// Resolves the radius and its type first, then checks them against the other arguments. Diameter,
// flute length and arbor are not stored, so they must describe this same tool.
void qvSlotMill::Set(double diameter, double fluteLength, const qvArborDefinition<double>& arbor,
                     double cornerRadius, int32_t cornerRadiusType)
{
    m_cornerRadius = cornerRadius;
    // A given radius of zero turns into no radius, so code that reads the type sees a sharp edge
    // without comparing radii.
    m_cornerRadiusType = (cornerRadiusType == GIVEN_CORNER_RADIUS && IsZeroRadius(cornerRadius))
                             ? NO_CORNER_RADIUS
                             : cornerRadiusType;
    try
    {
        if (cornerRadius < -kMillParameterTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        switch (m_cornerRadiusType)
        {
        case NO_CORNER_RADIUS:
            m_cornerRadius = 0.0;
            break;
        case GIVEN_CORNER_RADIUS:
            break;
        case FULL_CORNER_RADIUS:
            // Half the flute length lets the upper and lower roundings meet in one arc: a flute
            // length of 4 gives a radius of 2.
            m_cornerRadius = fluteLength / 2.0;
            break;
        default:
            // Thrown inside the try block, so an unknown type is wrapped in the slot mill code
            // like the other causes.
            throw qvcadcamException(qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE);
        }
        // The checks below use the radius as given, not as resolved.
        if (2.0 * cornerRadius - kMillParameterTolerance > fluteLength)
            throw qvcadcamException(qvcadcamException::FLUTE_BELOW_TWICE_CORNER_RADIUS);
        // The validator throws out of AcceptVisitor, still inside the try block, so an arbor
        // failure is wrapped too. An arbor without a solid skips this check.
        ArborSolidValidator validator(diameter, cornerRadius);
        const misc::qvAutoPointer<qvSolidDefinition<double>>& solid = arbor.GetSolidDefinition();
        if (!solid.IsNull())
            solid->AcceptVisitor(validator);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::SLOT_MILL_CONSTRUCTION, &error);
    }
}

void qvSlotMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Multiplies the resolved radius whatever its type. The type is a mode, not a length, and stays as
// it is.
void qvSlotMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

// Convex tip mill.

qvConvexTipMill::qvConvexTipMill()
    : qvTypedRevolvedTool(10, DefaultHolder(), 20, DefaultArbor(), 40, kDefaultUnits),
      m_cornerRadius(1), m_convexTipRadius(10), m_flatnessRadius(0)
{
}

qvConvexTipMill::qvConvexTipMill(double diameter, const qvHolderDefinition<double>& holder,
                                 double shoulderLength, double fluteLength,
                                 const qvArborDefinition<double>& arbor, double cornerRadius,
                                 double convexTipRadius, double flatnessRadius,
                                 const qvShoulderDefinitionExtender& shoulderDefinition,
                                 Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_convexTipRadius(convexTipRadius),
      m_flatnessRadius(flatnessRadius)
{
    Set(diameter, cornerRadius, convexTipRadius, flatnessRadius);
}

// Replaces all three dimensions at once because the limits relate them to each other; to change
// one, pass the current values of the others.
void qvConvexTipMill::Set(double diameter, double cornerRadius, double convexTipRadius,
                          double flatnessRadius)
{
    m_cornerRadius = cornerRadius;
    m_convexTipRadius = convexTipRadius;
    m_flatnessRadius = flatnessRadius;
    try
    {
        if (cornerRadius < -kMillParameterTolerance)
            throw qvcadcamException(qvcadcamException::NEGATIVE_CORNER_RADIUS);
        if (flatnessRadius < -kMillParameterTolerance)
            throw qvcadcamException(qvcadcamException::CONVEX_TIP_FLATNESS_NEGATIVE);
        // An arc centred on the axis with less than half the diameter as its radius cannot span
        // the cutter. For diameter 10 the tip radius must be at least 5, less the tolerance.
        if (diameter / 2.0 - kMillParameterTolerance > convexTipRadius)
            throw qvcadcamException(qvcadcamException::CONVEX_TIP_RADIUS_TOO_SMALL);
        // The flat must end before the corner arc begins, with more than the shoulder tolerance
        // between them. Diameter 10 and corner radius 1 leave 5 - 1 = 4 for it. The test also
        // limits the corner radius: 5 would leave 0, so even a flatness radius of 0 throws.
        if (flatnessRadius + kShoulderTolerance >= diameter / 2.0 - cornerRadius)
            throw qvcadcamException(qvcadcamException::CONVEX_TIP_FLATNESS_TOO_LARGE);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::CONVEX_TIP_MILL_CONSTRUCTION, &error);
    }
}

// Uses the tolerance of the checks in Set, so a tiny negative radius that they let through counts
// as no corner.
bool qvConvexTipMill::HasCornerRadius() const
{
    return m_cornerRadius > kMillParameterTolerance;
}

qvConvexTipMill::qvConvexTipMill(double diameter, const qvHolderDefinition<double>& holder,
                                 double shoulderLength, double fluteLength,
                                 const qvArborDefinition<double>& arbor, double cornerRadius,
                                 double convexTipRadius, double flatnessRadius, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius), m_convexTipRadius(convexTipRadius),
      m_flatnessRadius(flatnessRadius)
{
    Set(diameter, cornerRadius, convexTipRadius, flatnessRadius);
}

void qvConvexTipMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// One factor for all three lengths keeps their ratios, and with them the shape of the tip.
void qvConvexTipMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
    m_convexTipRadius *= factor;
    m_flatnessRadius *= factor;
}

// Face mill.

qvFaceMill::qvFaceMill()
    : qvTypedRevolvedTool(1, SmallHolder(), 1, SmallArbor(), 1.5, kDefaultUnits), m_cornerRadius(0),
      m_outsideDiameter(0), m_taperAngle(0.1), m_cornerRadiusType(GIVEN_CORNER_RADIUS)
{
}

qvFaceMill::qvFaceMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius,
                       double outsideDiameter, double taperAngle, int32_t cornerRadiusType,
                       const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_outsideDiameter(outsideDiameter), m_taperAngle(taperAngle),
      m_cornerRadiusType(cornerRadiusType)
{
    // The shoulder length is passed along because the corner arc has to end below the shoulder.
    Set(diameter, shoulderLength, cornerRadius, outsideDiameter, taperAngle, cornerRadiusType);
}

// Checks that the corner arc can run into the tapered side within the shoulder length and outside
// diameter. The radius type must be resolved first, since the geometry test uses the stored radius
// and not the argument.
void qvFaceMill::Set(double diameter, double shoulderLength, double cornerRadius,
                     double outsideDiameter, double taperAngle, int32_t cornerRadiusType)
{
    m_cornerRadius = cornerRadius;
    m_outsideDiameter = outsideDiameter;
    m_taperAngle = taperAngle;
    m_cornerRadiusType = cornerRadiusType;
    try
    {
        switch (m_cornerRadiusType)
        {
        // Both types give a sharp corner here, whereas the slot mill turns the full type into half
        // the flute length. The stored type still tells them apart.
        case NO_CORNER_RADIUS:
        case FULL_CORNER_RADIUS:
            m_cornerRadius = 0.0;
            break;
        case GIVEN_CORNER_RADIUS:
            // Only the type changes here; a radius within tolerance of zero stays as given.
            if (IsZeroRadius(m_cornerRadius))
                m_cornerRadiusType = NO_CORNER_RADIUS;
            break;
        default:
            throw qvcadcamException(qvcadcamException::UNKNOWN_CORNER_RADIUS_TYPE);
        }
        if (taperAngle < kFaceMillMinTaperAngle || taperAngle > kFaceMillMaxTaperAngle)
            throw qvcadcamException(qvcadcamException::INVALID_TAPER_ANGLE);
        // The arc leaves the flat bottom level and turns through 90 degrees less the taper angle,
        // which makes its end tangent to the side. A taper angle of 30 gives 60 degrees, about
        // 1.047 radians.
        const double b = (90.0 - taperAngle) * kMillsPi / 180.0;
        const double c = m_cornerRadius;
        // The arc ends (1 - cos b) * c above the bottom and sin b * c outside diameter / 2. With b
        // at 60 degrees, c = 2 and diameter 20, that is height 1 and radius 11.732, so the
        // shoulder length must reach 1 and the outside diameter about 23.46, within tolerance.
        // With c = 0 the second test only asks that the outside diameter is not below the
        // diameter.
        if ((1.0 - std::cos(b)) * c > shoulderLength + kMillParameterTolerance ||
            outsideDiameter / 2.0 + kMillParameterTolerance < std::sin(b) * c + diameter / 2.0)
            throw qvcadcamException(qvcadcamException::TAPER_SHOULDER_NO_INTERSECTION);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::FACE_MILL_CONSTRUCTION, &error);
    }
}

qvFaceMill::qvFaceMill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double cornerRadius,
                       double outsideDiameter, double taperAngle, int32_t cornerRadiusType,
                       Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius), m_outsideDiameter(outsideDiameter), m_taperAngle(taperAngle),
      m_cornerRadiusType(cornerRadiusType)
{
    Set(diameter, shoulderLength, cornerRadius, outsideDiameter, taperAngle, cornerRadiusType);
}

void qvFaceMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The taper angle is left alone, since an angle does not change with size or units.
void qvFaceMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
    m_outsideDiameter *= factor;
}

// Lollipop mill.

void qvLolMill::ArborFirstDiameterGetter::Visit(const qvMeshSolidDefinition<double>& /*solid*/)
{
    // Overwrites the result of an earlier visit, so a getter that is used again does not report
    // another solid's diameter.
    m_diameter = 0.0;
}

void qvLolMill::ArborFirstDiameterGetter::Visit(const qvExtrudedSolidDefinition<double>& /*solid*/)
{
    m_diameter = 0.0;
}

void qvLolMill::ArborFirstDiameterGetter::Visit(const qvRevolvedSolidDefinition<double>& solid)
{
    const qv2dPolyLine<double> polyline = solid.GetPolyLine();
    // One point is enough, as only the first radius is read; the slot mill's validator asks for
    // two. A first radius of 3 gives a diameter of 6.
    if (polyline.GetPointCount() == 0)
        throw qvcadcamException(qvcadcamException::ARBOR_NOT_DEFINED);
    m_diameter = 2.0 * polyline.GetPoints().front()->GetX();
}

void qvLolMill::ArborFirstDiameterGetter::Visit(const qvSolidDefinition<double>& /*solid*/)
{
    m_diameter = 0.0;
}

qvLolMill::qvLolMill()
    : qvTypedRevolvedTool(10, LolMillHolder(), 10, LolMillArbor(), 40,
                          qvShoulderDefinitionExtender(6, 10, kDefaultUnits), kDefaultUnits),
      m_outsideDiameter(6)
{
}

// Derives the neck diameter from the arbor, then delegates through the two longer constructors, of
// which only the last runs Set.
qvLolMill::qvLolMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, Units units)
    : qvLolMill(diameter, holder, shoulderLength, fluteLength, arbor, ArborFirstDiameter(arbor),
                units)
{
}

// Builds the shoulder extender from the neck diameter and the flute length, for callers that have
// no separate shoulder.
qvLolMill::qvLolMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double outsideDiameter, Units units)
    : qvLolMill(diameter, holder, shoulderLength, fluteLength, arbor, outsideDiameter,
                qvShoulderDefinitionExtender(outsideDiameter, fluteLength, units), units)
{
}

qvLolMill::qvLolMill(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double outsideDiameter,
                     const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_outsideDiameter(outsideDiameter)
{
    // Must come after the base is constructed, because Set reads the flute length and shoulder
    // back from it.
    Set(diameter, outsideDiameter);
}

bool qvLolMill::HasOwnShoulderDefinition() const
{
    return std::abs(GetShoulderDefinition().GetShoulderDiameter() - m_outsideDiameter) >
           kShoulderTolerance;
}

// The member is stored first because HasOwnShoulderDefinition reads it. During construction that
// virtual call resolves to this class's version, even when the object belongs to a derived class.
void qvLolMill::Set(double diameter, double outsideDiameter)
{
    m_outsideDiameter = outsideDiameter;
    // Rejects zero as well as negative values, since a neck without thickness cannot carry the
    // ball.
    if (outsideDiameter <= kMillParameterTolerance)
        throw qvcadcamException(qvcadcamException::INVALID_OUTSIDE_DIAMETER);
    // A neck as wide as the ball is still accepted.
    if (outsideDiameter > diameter + kMillParameterTolerance)
        throw qvcadcamException(kLolMillOutsideAboveDiameter);
    if (HasOwnShoulderDefinition())
    {
        // The two diameters are already known to differ by more than the shoulder tolerance, so in
        // effect this asks for a shoulder wider than the neck.
        if (outsideDiameter - kMillParameterTolerance >
            GetShoulderDefinition().GetShoulderDiameter())
            throw qvcadcamException(qvcadcamException::OUTSIDE_DIAMETER_ABOVE_SHAFT);
        // The flutes have to reach at least the widest part of the ball: a diameter of 10 needs a
        // flute length of 5.
        if (GetFluteLength() < diameter / 2.0 - kMillParameterTolerance)
            throw qvcadcamException(qvcadcamException::FLUTE_LENGTH_BELOW_BALL_RADIUS);
    }
}

void qvLolMill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvLolMill::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_outsideDiameter *= factor;
}

} // namespace cadcam
