/*
 * Constructs and checks hole-making tools that add, in some classes, angles, a corner radius or a
 * type to the common revolved tool. A full constructor passes the common dimensions to the base
 * class and then, where the class has values to check, calls its Set. Set stores those values,
 * runs the shared check helpers and reports a failure under the code of its class with the cause
 * attached. The default constructors fill the members directly and do not go through Set. The two
 * taps share one base class that stores and checks for both.
 */
#include "foundation/tools/qvDrillTools.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <cmath>

namespace cadcam
{

namespace
{

typedef qvcadcamException E;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const double kRadiansPerDegree = std::acos(-1.0) / 180.0;

// The default constructor of qvDrill passes the point counts 4 and 2 by hand, so they must change
// together with these arrays.
const qvTPoint2d<double> kDrillHolderProfile[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
const qvTPoint2d<double> kDrillArborProfile[] = {{5, 0}, {6, 10}};

qvHolderDefinition<double> NoHolder()
{
    return qvHolderDefinition<double>(0.0, 0.0, kMetric);
}

// In the default tools that use this arbor, shoulder length and arbor height add up to 2.0: 1.6 +
// 0.4 in qvReamer and 1.5 + 0.5 in the others.
qvArborDefinition<double> SmallArbor(double height)
{
    return qvArborDefinition<double>(1.0, height, kMetric);
}

// Serves the default taps: the shoulder has the cutting diameter and starts where the flutes end.
qvTypedRevolvedTool::qvShoulderDefinitionExtender FluteShoulder(double diameter, double fluteLength)
{
    return qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, fluteLength, kMetric);
}

// The tip is a cone as high as the radius divided by the tangent of half the tip angle, and the
// shoulder length must reach at least that far. Diameter 8 at 118 degrees gives 4 / tan 59 = 2.40;
// diameter 1 at 1 degree already gives 0.5 / tan 0.5 = 57.3. At 180 degrees the height is
// practically 0. Callers check the angle first, since an angle of 0 would divide by zero.
void CheckTipCone(double diameter, double shoulderLength, double tipAngle)
{
    const double height = (diameter / 2.0) / std::tan(tipAngle / 2.0 * kRadiansPerDegree);
    if (shoulderLength + kDrillTipConeTolerance < height)
        throw E(E::TIP_SHOULDER_NO_INTERSECTION);
}

// Both limits are themselves allowed. The lower one keeps half the angle at 0.5 degrees or more,
// and so the tangent in CheckTipCone away from zero.
void CheckTipAngle(double tipAngle)
{
    if (tipAngle < 1.0 || tipAngle > 180.0)
        throw E(E::INVALID_TIP_ANGLE);
}

// Types 0 and 2 carry no radius of their own; a vanishing radius means type 0.
void ResolveCornerRadius(double& cornerRadius, int32_t& cornerRadiusType)
{
    // The references are bound to the tool's own members, so the outcome is stored at once. Type 2
    // with radius 3 keeps its type and gets radius 0.
    if (cornerRadiusType == 0 || cornerRadiusType == 2)
        cornerRadius = 0.0;
    else if (cornerRadiusType == 1)
    {
        // Only the type is cleared; the tiny radius stays as it is. Type 1 with radius 0 therefore
        // ends as type 0.
        if (std::abs(cornerRadius) <= kDrillCornerRadiusTolerance)
            cornerRadiusType = 0;
    }
    else
        throw E(E::UNKNOWN_CORNER_RADIUS_TYPE);
}

} // namespace

// --- qvDrill

qvDrill::qvDrill()
    : qvTypedRevolvedTool(8.0, qvHolderDefinition<double>(kDrillHolderProfile, 4, kMetric), 50.0,
                          qvArborDefinition<double>(kDrillArborProfile, 2, kMetric), 80.0, kMetric),
      m_tipAngle(118.0)
{
}

// The base class takes the flute length before the shoulder length, the reverse of the order here.
// Both are doubles, so swapping them would compile and silently build another tool. The same holds
// for the other classes that derive directly from qvTypedRevolvedTool.
qvDrill::qvDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
                 const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, tipAngle);
}

// Stores the tip angle alone. The diameter and shoulder length serve only the cone check and do
// not reach the base class, so a caller has to pass the values that the tool really has.
void qvDrill::Set(double diameter, double shoulderLength, double tipAngle)
{
    m_tipAngle = tipAngle;
    try
    {
        // The lower limit is open here: an angle equal to kDrillTipAngleMinimum is refused. This
        // is why the drill has its own test and error code instead of using CheckTipAngle.
        if (tipAngle <= kDrillTipAngleMinimum || tipAngle > 180.0)
            throw E(E::INVALID_TIP_ANGLE_OPEN_LOW);
        CheckTipCone(diameter, shoulderLength, tipAngle);
    }
    catch (const misc::qvException& error)
    {
        // The first exception travels along as the cause, so the specific reason is still
        // available under the general code of the class.
        throw E(E::DRILL_CONSTRUCTION, &error);
    }
}

// Leaves the choice of the shoulder to the base class constructor; the checks are the same as with
// a given shoulder.
qvDrill::qvDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
                 Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, tipAngle);
}

// The override is repeated in every concrete tool because *this has the static type of its own
// class only here, and that type selects the Visit overload.
void qvDrill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// --- qvSpotDrill

qvSpotDrill::qvSpotDrill()
    : qvTypedRevolvedTool(1.0, NoHolder(), 1.0, SmallArbor(0.5), 1.5, kMetric), m_tipAngle(1.0)
{
}

qvSpotDrill::qvSpotDrill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor, double tipAngle,
                         const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, tipAngle);
}

// Works like qvDrill::Set, but the tip angle may be exactly 1 degree, and failures carry the code
// of the spot drill.
void qvSpotDrill::Set(double diameter, double shoulderLength, double tipAngle)
{
    m_tipAngle = tipAngle;
    try
    {
        // The angle has to pass before the cone is computed from it; otherwise a bad angle would
        // be reported as a shoulder that is too short, or not at all.
        CheckTipAngle(tipAngle);
        CheckTipCone(diameter, shoulderLength, tipAngle);
    }
    catch (const misc::qvException& error)
    {
        throw E(E::SPOT_DRILL_CONSTRUCTION, &error);
    }
}

qvSpotDrill::qvSpotDrill(double diameter, const qvHolderDefinition<double>& holder,
                         double shoulderLength, double fluteLength,
                         const qvArborDefinition<double>& arbor, double tipAngle, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, tipAngle);
}

void qvSpotDrill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// --- qvCtrDrill

qvCtrDrill::qvCtrDrill()
    : qvTypedRevolvedTool(1.0, NoHolder(), 1.0, SmallArbor(0.5), 1.5, kMetric), m_tipAngle(1.0),
      m_shoulderAngle(1.0)
{
}

qvCtrDrill::qvCtrDrill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double tipAngle,
                       double shoulderAngle, const qvShoulderDefinitionExtender& shoulderDefinition,
                       Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_tipAngle(tipAngle), m_shoulderAngle(shoulderAngle)
{
    Set(diameter, shoulderLength, tipAngle, shoulderAngle);
}

// The shoulder angle is stored and checked by itself and plays no part in the cone check, which
// uses the tip angle.
void qvCtrDrill::Set(double diameter, double shoulderLength, double tipAngle, double shoulderAngle)
{
    m_tipAngle = tipAngle;
    m_shoulderAngle = shoulderAngle;
    try
    {
        CheckTipAngle(tipAngle);
        CheckTipCone(diameter, shoulderLength, tipAngle);
        // Has the same closed range as the tip angle but a separate error code. It is tested last,
        // so a tool with both angles out of range reports the tip angle.
        if (shoulderAngle < 1.0 || shoulderAngle > 180.0)
            throw E(E::INVALID_SHOULDER_ANGLE);
    }
    catch (const misc::qvException& error)
    {
        throw E(E::CTR_DRILL_CONSTRUCTION, &error);
    }
}

qvCtrDrill::qvCtrDrill(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, double tipAngle,
                       double shoulderAngle, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_tipAngle(tipAngle), m_shoulderAngle(shoulderAngle)
{
    Set(diameter, shoulderLength, tipAngle, shoulderAngle);
}

void qvCtrDrill::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// --- qvCSink

qvCSink::qvCSink()
    : qvTypedRevolvedTool(1.0, NoHolder(), 1.0, SmallArbor(0.5), 1.5, kMetric), m_cornerRadius(0.0),
      m_cornerRadiusType(1), m_tipAngle(1.0)
{
}

qvCSink::qvCSink(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle,
                 const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_cornerRadiusType(cornerRadiusType), m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle);
}

// The corner limit uses the parameter, while the stored radius may already be 0. Diameter 10 with
// radius 6 is refused even for type 0, because 12 exceeds 10, although that type would store no
// radius.
void qvCSink::Set(double diameter, double shoulderLength, double cornerRadius,
                  int32_t cornerRadiusType, double tipAngle)
{
    m_cornerRadius = cornerRadius;
    m_cornerRadiusType = cornerRadiusType;
    m_tipAngle = tipAngle;
    try
    {
        // Works on the members and leaves the parameters alone, which the diameter test below
        // relies on. An unknown type stops here, before any angle is looked at.
        ResolveCornerRadius(m_cornerRadius, m_cornerRadiusType);
        CheckTipAngle(tipAngle);
        // The radius as given, not as resolved, limits the diameter.
        if (2.0 * cornerRadius - kDrillCornerRadiusTolerance > diameter)
            throw E(E::DIAMETER_BELOW_TWICE_CORNER_RADIUS);
        CheckTipCone(diameter, shoulderLength, tipAngle);
    }
    catch (const misc::qvException& error)
    {
        throw E(E::CSINK_CONSTRUCTION, &error);
    }
}

qvCSink::qvCSink(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius), m_cornerRadiusType(cornerRadiusType), m_tipAngle(tipAngle)
{
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle);
}

void qvCSink::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The corner radius is a length and must follow a change of units, while the type and the tip
// angle do not depend on them. The drills above have only angles of their own and so need no
// override.
void qvCSink::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

// --- taps

qvTap::qvTap(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
             double fluteLength, const qvArborDefinition<double>& arbor,
             const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(0.0), m_cornerRadiusType(1), m_tipAngle(1.0), m_tapParameter(0)
{
}

// Gives the members plain starting values and checks nothing. The full constructors of the derived
// taps must call Set afterwards to bring in the real values; the default taps keep these.
qvTap::qvTap(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
             double fluteLength, const qvArborDefinition<double>& arbor, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(0.0), m_cornerRadiusType(1), m_tipAngle(1.0), m_tapParameter(0)
{
}

// Does the work for both taps. The caller supplies the error code, so a failure names the concrete
// tap although the checks are shared. The tap parameter is stored without a check, and the
// diameter and shoulder length are used only for the tip cone.
void qvTap::SetTap(double diameter, double shoulderLength, double cornerRadius,
                   int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
                   int32_t constructionError)
{
    m_cornerRadius = cornerRadius;
    m_cornerRadiusType = cornerRadiusType;
    m_tipAngle = tipAngle;
    m_tapParameter = tapParameter;
    try
    {
        // The order decides which cause is reported when several values are bad: first the corner
        // type, then the angle, then the cone, which needs a valid angle.
        ResolveCornerRadius(m_cornerRadius, m_cornerRadiusType);
        CheckTipAngle(tipAngle);
        CheckTipCone(diameter, shoulderLength, tipAngle);
    }
    catch (const misc::qvException& error)
    {
        throw E(constructionError, &error);
    }
}

// Serves both taps. The tap parameter and the tip angle keep their values, as only the radius is a
// length.
void qvTap::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

// qvTap takes the shoulder length (1.5) before the flute length (1.0), unlike qvTypedRevolvedTool,
// and swaps them itself when it calls that base. The shoulder starts at the flute length of 1.0.
qvTapLH::qvTapLH()
    : qvTap(1.0, NoHolder(), 1.5, 1.0, SmallArbor(0.5), FluteShoulder(1.0, 1.0), kMetric)
{
}

qvTapLH::qvTapLH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
                 const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTap(diameter, holder, shoulderLength, fluteLength, arbor, shoulderDefinition, units)
{
    // The corner, tip and tap values are not passed to qvTap above; without this call the tap
    // would keep the starting values.
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter);
}

// Differs from qvTapRH::Set only in the error code it hands to SetTap.
void qvTapLH::Set(double diameter, double shoulderLength, double cornerRadius,
                  int32_t cornerRadiusType, double tipAngle, int32_t tapParameter)
{
    SetTap(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter,
           E::TAP_LH_CONSTRUCTION);
}

qvTapLH::qvTapLH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle, int32_t tapParameter, Units units)
    : qvTap(diameter, holder, shoulderLength, fluteLength, arbor, units)
{
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter);
}

void qvTapLH::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Has the same dimensions as the default qvTapLH, so the two differ by class and not by any value.
qvTapRH::qvTapRH()
    : qvTap(1.0, NoHolder(), 1.5, 1.0, SmallArbor(0.5), FluteShoulder(1.0, 1.0), kMetric)
{
}

qvTapRH::qvTapRH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
                 const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTap(diameter, holder, shoulderLength, fluteLength, arbor, shoulderDefinition, units)
{
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter);
}

// A new rule for taps belongs in SetTap, where it reaches both classes; only what is special to
// this one belongs here.
void qvTapRH::Set(double diameter, double shoulderLength, double cornerRadius,
                  int32_t cornerRadiusType, double tipAngle, int32_t tapParameter)
{
    SetTap(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter,
           E::TAP_RH_CONSTRUCTION);
}

qvTapRH::qvTapRH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                 double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
                 int32_t cornerRadiusType, double tipAngle, int32_t tapParameter, Units units)
    : qvTap(diameter, holder, shoulderLength, fluteLength, arbor, units)
{
    Set(diameter, shoulderLength, cornerRadius, cornerRadiusType, tipAngle, tapParameter);
}

void qvTapRH::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// --- qvReamer, qvCntrBore

qvReamer::qvReamer() : qvTypedRevolvedTool(0.2, NoHolder(), 1.0, SmallArbor(0.4), 1.6, kMetric) {}

// There is no Set to call: the class adds no angle, radius or type, so any limits on its
// dimensions are up to the base class.
qvReamer::qvReamer(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                   double fluteLength, const qvArborDefinition<double>& arbor,
                   const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units)
{
}

qvReamer::qvReamer(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                   double fluteLength, const qvArborDefinition<double>& arbor, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units)
{
}

void qvReamer::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The reamer's remarks hold here as well: no fields of its own, hence no checks and no Scale
// override.
qvCntrBore::qvCntrBore() : qvTypedRevolvedTool(1.0, NoHolder(), 1.0, SmallArbor(0.5), 1.5, kMetric)
{
}

qvCntrBore::qvCntrBore(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor,
                       const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units)
{
}

qvCntrBore::qvCntrBore(double diameter, const qvHolderDefinition<double>& holder,
                       double shoulderLength, double fluteLength,
                       const qvArborDefinition<double>& arbor, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units)
{
}

void qvCntrBore::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// --- qvBoreBar

qvBoreBar::qvBoreBar()
    : qvTypedRevolvedTool(1.0, NoHolder(), 1.0, SmallArbor(0.5), 1.5, kMetric), m_cornerRadius(0.0),
      m_taperAngle(0.1), m_cornerRadiusType(1)
{
}

// The corner and taper values are stored twice, first by the initializers as given and then by
// Set, which may replace the radius or the type.
qvBoreBar::qvBoreBar(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double cornerRadius, double taperAngle,
                     int32_t cornerRadiusType,
                     const qvShoulderDefinitionExtender& shoulderDefinition, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, shoulderDefinition,
                          units),
      m_cornerRadius(cornerRadius), m_taperAngle(taperAngle), m_cornerRadiusType(cornerRadiusType)
{
    Set(cornerRadius, taperAngle, cornerRadiusType);
}

// Needs no diameter or shoulder length, because this tool has no tip cone to check. The angle
// comes before the type, the other way round than in qvDoveMill::Set, and a mix-up would compile
// through silent conversion.
void qvBoreBar::Set(double cornerRadius, double taperAngle, int32_t cornerRadiusType)
{
    m_cornerRadius = cornerRadius;
    m_taperAngle = taperAngle;
    m_cornerRadiusType = cornerRadiusType;
    try
    {
        ResolveCornerRadius(m_cornerRadius, m_cornerRadiusType);
        // Both limits are allowed, so the default taper of 0.1 lies just inside the range.
        if (taperAngle < 0.1 || taperAngle > 89.0)
            throw E(E::INVALID_TAPER_ANGLE);
    }
    catch (const misc::qvException& error)
    {
        throw E(E::BORE_BAR_CONSTRUCTION, &error);
    }
}

qvBoreBar::qvBoreBar(double diameter, const qvHolderDefinition<double>& holder,
                     double shoulderLength, double fluteLength,
                     const qvArborDefinition<double>& arbor, double cornerRadius, double taperAngle,
                     int32_t cornerRadiusType, Units units)
    : qvTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      m_cornerRadius(cornerRadius), m_taperAngle(taperAngle), m_cornerRadiusType(cornerRadiusType)
{
    Set(cornerRadius, taperAngle, cornerRadiusType);
}

void qvBoreBar::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The taper is an angle and stays; only the radius follows the factor, after the base class has
// scaled its part.
void qvBoreBar::Scale(Units units, const double& factor)
{
    qvTypedRevolvedTool::Scale(units, factor);
    m_cornerRadius *= factor;
}

} // namespace cadcam
