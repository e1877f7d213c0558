/*
 * Breaks a tool down into collision primitives, spread over separate vectors for the holder, the
 * arbor, the tip, the side and the non-cutting shank. A Visit for a supported type forwards to its
 * Convert method, which first converts the holder and arbor profiles and then computes tip and
 * flute shapes from the tool's dimensions, with heights counted from the tip up. ConvertShank
 * usually fills the space between the flutes and the shoulder's end. Generic revolved tools are
 * converted part by part from their contours instead. An exception part way leaves the primitives
 * added so far in the vectors.
 */
#include "verifier/collision/qvTool2PrimitiveConversionFactory.h"

#include "foundation/geometry/qv2dArcFinder.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSimplifyProfilePolyline.h"
#include "foundation/tools/qvTaperMill.h"
#include "verifier/collision/qvCollCoreBasics.h"
#include "verifier/collision/qvContour2PrimitiveConversion.h"
#include "verifier/collision/qvDecompositionTolerances.h"
#include "verifier/collision/qvPrimitiveVector.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace cc
{

namespace
{

[[noreturn]] void Refuse(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

[[noreturn]] void ThrowToolDefinedWrong()
{
    throw misc::qvException(kToolDefinedWrongCode, "tool is defined wrong", nullptr);
}

double Radians(double degrees)
{
    return degrees * kConversionRadiansPerDegree;
}

// A square root whose radicand must not be negative; a degenerate tool would
// otherwise leave NaN dimensions in the primitives.
double CheckedRoot(double radicand)
{
    // Written as a negation so that a NaN radicand is refused as well.
    if (!(radicand >= 0.0))
        ThrowToolDefinedWrong();
    return std::sqrt(radicand);
}

// The corner of a mill: a sphere when the tube fills the radius, else a torus.
void AddCorner(qvPrimitiveVector& vector, double outerRadius, double tubeRadius, double offset)
{
    // This tolerance is finer than the one in AddTorus, which turns near misses up to 1e-6 into
    // spheres itself and throws when the tube is clearly wider than the outer radius.
    if (std::fabs(outerRadius - tubeRadius) < kConversionExactTolerance)
        vector.AddSphere(outerRadius, offset);
    else
        vector.AddTorus(outerRadius, tubeRadius, offset);
}

} // namespace

qvTool2PrimitiveConversionFactory::qvTool2PrimitiveConversionFactory(
    qvPrimitiveVector* holderVector, qvPrimitiveVector* arborVector, qvPrimitiveVector* tipVector,
    qvPrimitiveVector* sideVector, qvPrimitiveVector* nonCuttingVector,
    qvPrimitiveVector* spareVector, bool radialHull)
    : m_holderVector(holderVector), m_arborVector(arborVector), m_tipVector(tipVector),
      m_sideVector(sideVector), m_nonCuttingVector(nonCuttingVector), m_spareVector(spareVector),
      m_radialHull(radialHull)
{
    // The check needs both vectors, so a null for either passes here. The opposite case, an
    // enabled side with a disabled tip, is accepted.
    if (m_tipVector != nullptr && m_sideVector != nullptr && m_tipVector->IsEnabled() &&
        !m_sideVector->IsEnabled())
        throw qvcollCoreException(kToolHasGapsCode, nullptr);
}

qvTool2PrimitiveConversionFactory::~qvTool2PrimitiveConversionFactory() = default;

// Refused types.

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvWireTool&)
{
    Refuse("qvWireTool Not Implemented");
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvLatheTool&)
{
    Refuse("qvLatheTool Not Implemented");
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvRevolvedTool&)
{
    Refuse("qvTool Not Implemneted");
}

void qvTool2PrimitiveConversionFactory::VisitOther(const cadcam::qvTool&, const char* typeName)
{
    // The temporary string lives until the call ends, so the text is valid while the exception is
    // built.
    Refuse((std::string(typeName) + " Not Implemneted").c_str());
}

// Supported types.

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvGenericRevolvedTool& tool)
{
    ConvertGenericRevolvedTool(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvConvexTipMill& tool)
{
    ConvertConvexTipMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvBarrelMill& tool)
{
    ConvertBarrelMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvTaperMill& tool)
{
    ConvertTaperMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvSpherMill& tool)
{
    ConvertSpherMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvSlotMill& tool)
{
    ConvertSlotMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvLolMill& tool)
{
    ConvertLolMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvFaceMill& tool)
{
    ConvertFaceMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvEndMill& tool)
{
    ConvertEndMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvDrill& tool)
{
    ConvertDrill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvDoveMill& tool)
{
    ConvertDoveMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvChamferMill& tool)
{
    ConvertChamferMill(tool);
}

void qvTool2PrimitiveConversionFactory::Visit(const cadcam::qvBullMill& tool)
{
    ConvertBullMill(tool);
}

// Closed forms.

void qvTool2PrimitiveConversionFactory::ConvertBullMill(const cadcam::qvBullMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double c = tool.GetCornerRadius();
    if (c > 0.0)
        AddCorner(*m_tipVector, R, c, 0.0);
    // A strip no higher than the side vector's tolerance is left out; the same rule holds for the
    // end, ball and slot mills.
    if (m_sideVector->GetTolerance() < L - c)
        m_sideVector->AddCylinder(R, L - c, c, 1);
    ConvertShank(tool.GetShoulderLength(), L, R, tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertEndMill(const cadcam::qvEndMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    // The cylinder starts at the tip itself, so the tip vector receives nothing for this tool.
    if (m_sideVector->GetTolerance() < L)
        m_sideVector->AddCylinder(R, L, 0.0, 3);
    ConvertShank(tool.GetShoulderLength(), L, R, tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertSpherMill(const cadcam::qvSpherMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    // The sphere's lowest point is at height 0 and its centre at R, which is where the cylinder
    // takes over. Diameter 10 and flute length 20 give a sphere of radius 5 and a cylinder from 5
    // to 20.
    if (R > 0.0)
        m_tipVector->AddSphere(R, 0.0);
    if (m_sideVector->GetTolerance() < L - R)
        m_sideVector->AddCylinder(R, L - R, R, 1);
    ConvertShank(tool.GetShoulderLength(), L, R, tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertSlotMill(const cadcam::qvSlotMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double c = tool.GetCornerRadius();
    // The straight strip between the lower and the upper corner. Flute length 6 and corner radius
    // 1 leave 4, reaching from height 1 to 5; two corners that do not fit into the flute length
    // are refused.
    const double h = L - 2.0 * c;
    if (h < 0.0)
        ThrowToolDefinedWrong();
    if (m_sideVector->GetTolerance() < h)
        m_sideVector->AddCylinder(R, h, c, c > 0.0 ? 1 : 2);
    if (c > 0.0)
    {
        AddCorner(*m_tipVector, R, c, 0.0);
        // The upper torus has its lowest point at h, so its top is at h + 2c, the flute length.
        // With h = 0 it would coincide with the lower one and is not added. It goes to the side
        // vector, the lower corner to the tip vector.
        if (h != 0.0)
            AddCorner(*m_sideVector, R, c, h);
    }
    // The disc's arbor starts right above the flutes: no shank of its own.
}

// Shared by the taper mill, whose side widens upward, and the dove mill, whose side narrows. The
// side is a cone from the corner, or from the tip without one, up to the flute length. Its upper
// radius is returned in topRadius because the shank has to start from it. Radius 5, flute length
// 20, no corner and 10 degrees give about 8.53 when widening and 1.47 when narrowing.
void qvTool2PrimitiveConversionFactory::ConvertTaperedSide(double radius, double fluteLength,
                                                           double cornerRadius, double angleDegrees,
                                                           bool narrowing, double& topRadius)
{
    const double R = radius;
    const double L = fluteLength;
    const double c = cornerRadius;
    const double a = Radians(angleDegrees);
    const bool hasCorner = std::fabs(c) > kConversionExactTolerance;
    // The corner's tube centre radius, then where the side leaves the corner.
    const double r0 = R - c;
    double rc = r0;
    double zc = 0.0;
    if (hasCorner)
    {
        // The point where the side line touches the corner circle. Radius 5, corner 1 and 30
        // degrees give rc = 4 + 0.866; the height is 0.5 for a widening side, which touches the
        // lower half of the circle, and 1.5 for a narrowing one, which touches the upper half.
        rc = r0 + c * std::cos(a);
        zc = narrowing ? c + c * std::sin(a) : c - c * std::sin(a);
    }
    const double h = L - zc;
    topRadius = narrowing ? rc - h * std::tan(a) : rc + h * std::tan(a);
    if (hasCorner)
    {
        // A tube centre on the axis means that the corner fills the radius, so it is a ball.
        if (std::fabs(r0) > kConversionExactTolerance)
            m_tipVector->AddTorus(r0 + c, c, 0.0);
        else
            m_tipVector->AddSphere(c, 0.0);
        if (narrowing || h > 0.0)
            m_sideVector->AddCone(rc, topRadius, h, zc, 1);
    }
    else
        m_sideVector->AddCone(rc, topRadius, h, 0.0, 3);
}

void qvTool2PrimitiveConversionFactory::ConvertTaperMill(const cadcam::qvTaperMill& tool)
{
    ConvertHolderAndArbor(tool);
    double topRadius = 0.0;
    ConvertTaperedSide(tool.GetDiameter() / 2.0, tool.GetFluteLength(), tool.GetCornerRadius(),
                       tool.GetTaperAngle(), false, topRadius);
    // Must follow ConvertTaperedSide, which sets the radius passed here.
    ConvertShank(tool.GetShoulderLength(), tool.GetFluteLength(), topRadius,
                 tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertDoveMill(const cadcam::qvDoveMill& tool)
{
    ConvertHolderAndArbor(tool);
    double topRadius = 0.0;
    ConvertTaperedSide(tool.GetDiameter() / 2.0, tool.GetFluteLength(), tool.GetCornerRadius(),
                       tool.GetTaperAngle(), true, topRadius);
    ConvertShank(tool.GetShoulderLength(), tool.GetFluteLength(), topRadius,
                 tool.GetShoulderDefinition());
}

// The side is a cone from the tool radius out to the outside radius, followed by a cylinder if the
// flutes reach higher. The taper angle is measured from the axis. Radius 5, outside radius 10, 45
// degrees and flute length 20 give a cone 5 high and a cylinder 15 high above it.
void qvTool2PrimitiveConversionFactory::ConvertChamferMill(const cadcam::qvChamferMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double Ro = tool.GetOutsideDiameter() / 2.0;
    const double a = Radians(tool.GetTaperAngle());
    // A corner radius counts only if the corner type is non-zero.
    const double c = tool.GetCornerRadiusType() != 0 ? tool.GetCornerRadius() : 0.0;
    const bool hasCorner = c > 0.0;
    const double tanA = std::tan(a);

    const double hc = (Ro - R) / tanA;
    // The radius at the top of the flutes, for the shank. If they end on the cone it is the cone's
    // radius there: with the dimensions above but a flute length of 3 it is 3 * tan 45 + 5 = 8.
    const double rt = L < hc - kConversionExactTolerance ? L * tanA + R : Ro;

    double x = 0.0;
    if (hasCorner)
    {
        // Places the corner so that the cone line touches it: x is the height of the touching
        // point and R - z the radius of the tube's centre. Corner 1 at 45 degrees gives x = 0.293
        // and z = 0.414, so with R = 5 the tube's centre is at 4.586 and the torus has an outer
        // radius of 5.586.
        x = (1.0 - std::sin(a)) * c;
        const double y = tanA * x;
        const double z = c * std::cos(a) - y;
        AddCorner(*m_tipVector, R - z + c, c, 0.0);
    }
    // The cone runs from the touching point to the lower of the flute end and the height where the
    // outside radius is reached; o is its radius at the start. Without a corner x is 0 and the
    // cone starts at the tip with radius R.
    const double m = std::min(L, hc) - x;
    const double o = x * tanA + R;
    m_sideVector->AddCone(o, o + m * tanA, m, x, hasCorner ? 1 : 3);
    if (L > hc)
        m_sideVector->AddCylinder(Ro, L - hc, hc, 1);
    ConvertShank(tool.GetShoulderLength(), L, rt, tool.GetShoulderDefinition());
}

// The side is an arc of radius Rp whose widest point has the radius Rm, so its centre lies Rp - Rm
// beyond the axis. The centre's height zb follows from the arc having to pass through the upper
// radius Ru at the flute length. Rp 50, Rm 5, Ru 4 and flute length 20 give a sideways distance of
// 49, a vertical one of sqrt(99) and zb about 10.05.
void qvTool2PrimitiveConversionFactory::ConvertBarrelMill(const cadcam::qvBarrelMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double L = tool.GetFluteLength();
    const double Ru = tool.GetUpperDiameter() / 2.0;
    const double Rm = tool.GetDiameter() / 2.0;
    const double Rp = tool.GetProfileRadius();
    const double c = tool.GetCornerRadius();

    // Height of the profile arc's centre.
    const double zb = L - CheckedRoot(Rp * Rp - (Rp + Ru - Rm) * (Rp + Ru - Rm));
    // Without a corner the barrel covers the whole flute length from the tip; with one it starts
    // where the fillet ends.
    double height = L;
    double offset = 0.0;
    if (c > kConversionCornerTolerance)
    {
        // The fillet must meet the profile arc; past |g| = 1 it cannot.
        const double g = (c - zb) / (Rp - c);
        // The negated test also refuses NaN, which a corner radius equal to the profile radius can
        // produce.
        if (!(std::fabs(g) <= 1.0))
            ThrowToolDefinedWrong();
        // The fillet touches the profile arc from inside, so their centres are Rp - c apart, and
        // the fillet's centre is at height c. That fixes its radius xf and the touching height zf.
        // With the numbers above and c = 1, g is about -0.185, xf about 3.157 and zf about 0.815.
        const double k = std::sqrt(1.0 - g * g);
        const double xf = k * (Rp - c) - (Rp - Rm);
        const double zf = Rp * g + zb;
        m_tipVector->AddTorus(c + xf, c, 0.0);
        height = L - zf;
        offset = zf;
    }
    // Barrel and corner both go to the tip vector; the side vector stays without a flute shape
    // here.
    m_tipVector->AddBarrel(Ru, Rm, height, Rp - Rm, offset);
    ConvertShank(tool.GetShoulderLength(), L, Ru, tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertConvexTipMill(const cadcam::qvConvexTipMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double Rt = tool.GetConvexTipRadius();
    const double f = tool.GetFlatnessRadius();
    const double c = tool.GetCornerRadius();
    if (c > kConversionCornerTolerance)
    {
        // The corner's tube centre is at radius R - c and the tip arc's centre at radius f, with
        // Rt - c between them where the circles touch; g is the sine of that line's angle to the
        // axis. R 10, c 1, f 0 and Rt 46 give g = 9 / 45 = 0.2.
        const double g = (R - c - f) / (Rt - c);
        const double k = CheckedRoot(1.0 - g * g);
        // The height of the tube's centre, here about 1.909, where the side cylinder starts; the
        // torus begins c lower. The radius of the touching point, rl = 9.2, sets the lens width of
        // 18.4.
        const double zc = Rt - k * (Rt - c);
        const double rl = c * g + (R - c);
        m_tipVector->AddLens(2.0 * rl, Rt, 0.0, 5, f);
        m_tipVector->AddTorus(R, c, zc - c);
        if (L - zc > kConversionExactTolerance)
            m_sideVector->AddCylinder(R, L - zc, zc, 1);
    }
    else
    {
        // Without a corner the tip arc runs out to the full radius; the flat
        // spot has no room.
        m_tipVector->AddLens(tool.GetDiameter(), Rt, 0.0, 7, 0.0);
        // The height of the tip arc at the full radius, where the cylinder begins: Rt 26 and R 10
        // give 26 - 24 = 2. A tip radius smaller than the tool radius is refused by the root.
        const double q = Rt - CheckedRoot(Rt * Rt - R * R);
        m_sideVector->AddCylinder(R, L - q, q, 6);
    }
    ConvertShank(tool.GetShoulderLength(), L, R, tool.GetShoulderDefinition());
}

void qvTool2PrimitiveConversionFactory::ConvertDrill(const cadcam::qvDrill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double p = tool.GetTipAngle();
    // A flat or inverted point has no cone; flutes ending inside the point
    // leave no room for the body.
    if (!(p > 0.0 && p < 180.0))
        ThrowToolDefinedWrong();
    // The height of the point. The tip angle is the full angle between its sides, hence the half:
    // radius 5 at 90 degrees gives 5, at 118 degrees about 3.
    const double e = R / std::tan(Radians(p) / 2.0);
    if (L < e)
        ThrowToolDefinedWrong();
    // Point and body both go to the side vector; the tip vector receives nothing for a drill.
    if (std::fabs(e) > kConversionExactTolerance)
        m_sideVector->AddCone(kDrillPointRadius, R, e, 0.0, 1);
    m_sideVector->AddCylinder(R, L - e, e, 0);
    ConvertShank(tool.GetShoulderLength(), L, R, tool.GetShoulderDefinition());
}

// Adds the corner, a cone out to the outside radius and a cylinder above, and puts the three into
// the tip vector. With radius 20, corner 2, taper 45 degrees, outside radius 25 and flute length
// 10, the side leaves the corner at radius 21.414 and height 0.586, reaches radius 25 at 4.172,
// and the cylinder fills the remaining 5.828.
void qvTool2PrimitiveConversionFactory::ConvertFaceMill(const cadcam::qvFaceMill& tool)
{
    ConvertHolderAndArbor(tool);
    const double R = tool.GetDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    // A negative corner radius is treated as no corner.
    const double c = std::max(tool.GetCornerRadius(), 0.0);
    const double Ro = tool.GetOutsideDiameter() / 2.0;
    // The side's slope measured from the horizontal, which is why the heights below use its
    // tangent directly.
    const double s = Radians(90.0 - tool.GetTaperAngle());
    double rc = R;
    double zc = 0.0;
    if (c > kConversionExactTolerance)
    {
        // The corner's tube centre lies on the circle of the tool radius.
        m_tipVector->AddTorus(R + c, c, 0.0);
        rc = R + c * std::sin(s);
        zc = (1.0 - std::cos(s)) * c;
    }
    const double e = std::tan(s) * (Ro - rc) + zc;
    if (e > zc + kConversionExactTolerance)
        m_tipVector->AddCone(rc, Ro, e - zc, zc, 1);
    if (L - kConversionExactTolerance > e)
        m_tipVector->AddCylinder(Ro, L - e, e, 1);
    ConvertShank(tool.GetShoulderLength(), L, Ro, tool.GetShoulderDefinition());
}

// Adds a ball, a neck and a shoulder. The neck follows the straight line from the point where the
// neck radius meets the ball to the shoulder radius at the shoulder's base. That line is continued
// down into the ball where it can be, so that neck and ball overlap.
void qvTool2PrimitiveConversionFactory::ConvertLolMill(const cadcam::qvLolMill& tool)
{
    ConvertHolderAndArbor(tool);
    const cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender& shoulder =
        tool.GetShoulderDefinition();
    const double Rb = tool.GetDiameter() / 2.0;
    const double Rn = tool.GetOutsideDiameter() / 2.0;
    const double L = tool.GetFluteLength();
    const double S = tool.GetShoulderLength();
    const double Rsh = shoulder.GetShoulderDiameter() / 2.0;
    const double B = shoulder.GetShoulderBaseLength();

    // Without a shoulder definition of its own the neck is a plain cylinder from the ball's centre
    // height to the flute end.
    if (!tool.HasOwnShoulderDefinition())
    {
        ConvertShank(S, L, Rn, shoulder);
        if (Rb < L)
            m_sideVector->AddCylinder(Rn, L - Rb, Rb, 1);
    }
    else
    {
        // Where the neck leaves the ball.
        const double d = CheckedRoot(Rb * Rb - Rn * Rn);
        // Ball radius 5 and neck radius 3 give d = 4 above the centre, so the neck leaves the ball
        // at height 9. A neck wider than the ball is refused by the root above.
        const double zj = Rb + d;
        bool shoulderCylinder = true;
        if (L >= Rb - kConversionExactTolerance)
        {
            double r0 = kNeckPlaceholderRadius;
            double r1 = kNeckPlaceholderRadius;
            // The neck cone has radius r0 at its base z and reaches h up to the flute end; q is
            // the height left from there to the shoulder base. The branches below move z and h
            // together.
            double h = L - Rb;
            double z = Rb;
            double q = B - L;
            if (Rsh > Rn)
            {
                // The neck widens toward the shoulder.
                r1 = Rn + (Rsh - Rn) * (L - zj) / (B - zj);
                // Slope times d below the junction. Neck radius 3 at height 9, shoulder radius 6
                // at 21 and flute end 15 give r1 = 4.5 and r0 = 3 - 3 * 4 / 12 = 2.
                r0 = Rn - (Rsh - Rn) * d / (B - zj);
                const double w = (B - zj) * Rn / (Rsh - Rn);
                // w is how far below the junction the line would reach the axis. If that is above
                // the ball's centre, r0 would be negative, so the cone starts halfway down
                // instead, where the line's radius is half the neck's.
                if (d > w)
                {
                    r0 = Rn / 2.0;
                    h = L < B ? w / 2.0 + (L - zj) : w / 2.0 + (B - zj);
                    z = zj - w / 2.0;
                }
            }
            else if (L > zj)
            {
                // The neck line continued down to the ball's centre height.
                r1 = Rsh + (Rn - Rsh) * q / (B - zj);
                r0 = Rsh + (Rn - Rsh) * (B - Rb) / (B - zj);
                // A neck narrowing toward the shoulder grows wider downward. If it would stick out
                // of the ball at the centre height, the cone starts at the junction with the neck
                // radius.
                if (Rb < r0)
                {
                    r0 = Rn;
                    h = L - zj;
                    z = zj;
                }
            }
            else
            {
                // The flutes end at or below the junction, so there is no cutting neck and r1 is
                // not needed. In the fallback h is 0 and q runs from the junction, so that q + h
                // still reaches from z to the shoulder base.
                r0 = (Rn - Rsh) * (B - Rb) / (B - zj) + Rsh;
                h = L - Rb;
                if (Rb < r0)
                {
                    r0 = Rn;
                    h = 0.0;
                    q = B - zj;
                    z = zj;
                }
            }
            // Flutes reaching past the junction make the neck a cutting side shape, and
            // ConvertShank adds what lies above the flute end, including the shoulder. Otherwise
            // the whole neck up to the shoulder base is non-cutting.
            if (L > zj)
            {
                ConvertShank(S, L, r1, shoulder);
                m_sideVector->AddCone(r0, r1, h, z, 1);
                shoulderCylinder = false;
            }
            else if (L < B && B > zj)
                m_nonCuttingVector->AddCone(r0, Rsh, q + h, z, 1);
        }
        else if (zj < B)
            m_nonCuttingVector->AddCone(Rn, Rsh, B - zj, zj, 1);
        // Skipped when ConvertShank has already covered the space up to the shoulder length.
        if (shoulderCylinder)
            m_nonCuttingVector->AddCylinder(Rsh, S - B, B, 1);
    }
    if (Rb > 0.0)
        m_tipVector->AddSphere(Rb, 0.0);
}

// Fills the space from the flute end to the shoulder length: a cone to the shoulder radius at its
// base, then a cylinder. Flute end 20 with radius 5, base 30 with radius 8 and shoulder length 50
// give a cone 10 high and a cylinder of radius 8 and height 20.
void qvTool2PrimitiveConversionFactory::ConvertShank(
    double shoulderLength, double fluteLength, double fluteTopRadius,
    const cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender& shoulder)
{
    const double S = shoulderLength;
    const double L = fluteLength;
    const double Rsh = shoulder.GetShoulderDiameter() / 2.0;
    const double B = shoulder.GetShoulderBaseLength();
    const double tol = m_nonCuttingVector->GetTolerance();
    const double delta = B - L;
    double start = L;
    double radius = fluteTopRadius;
    // Without enough height or a difference in radius there is no cone, and one cylinder of the
    // flute's top radius runs from the flute end to the shoulder length.
    if (delta > tol + kConversionExactTolerance &&
        std::fabs(fluteTopRadius - Rsh) > kConversionExactTolerance)
    {
        m_nonCuttingVector->AddCone(fluteTopRadius, Rsh, delta, L, 1);
        start = B;
        radius = Rsh;
    }
    if (S - start > tol + kConversionExactTolerance)
        m_nonCuttingVector->AddCylinder(radius, S - start, start, 1);
}

// Profiles.

void qvTool2PrimitiveConversionFactory::ConvertProfileSolid(
    const cadcam::qvRevolvedSolidDefinition<double>& solid, qvPrimitiveVector& vector,
    double offset) const
{
    cadcam::qv2dPolyLine<double> profile = solid.GetPolyLine();
    if (m_radialHull)
    {
        // Radially non-decreasing from the bottom up, so that no primitive
        // reaches into an undercut of the part.
        cadcam::qv2dPolyLine<double> hull;
        double largest = 0.0;
        bool first = true;
        for (const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& point : profile.GetPoints())
        {
            // A running maximum over the radii, with the heights kept: 5, 8, 6, 10 become 5, 8, 8,
            // 10. The first point has no predecessor and is taken as it is.
            const double x = first ? point->GetX() : std::max(point->GetX(), largest);
            largest = first ? x : std::max(largest, x);
            first = false;
            hull.AppendPoint(misc::qvAutoPointer<cadcam::qv2dPoint<double>>(
                new cadcam::qv2dPoint<double>(x, point->GetY())));
        }
        // Filled undercuts leave runs of points at one radius, which would otherwise turn into a
        // stack of separate cylinders.
        cadcam::SimplifyProfilePolyline(hull, kHullReductionTolerance);
        profile = hull;
    }
    qvShapesProfileCreator creator(&vector, 0);
    creator.Run(profile, offset);
}

// Called first by the conversions of the supported tools, so both solids must be present even for
// a tool whose flutes alone are of interest. The arbor is raised by the shoulder length and the
// holder by the height of shoulder and arbor.
void qvTool2PrimitiveConversionFactory::ConvertHolderAndArbor(const cadcam::qvRevolvedTool& tool)
{
    // An empty solid pointer throws "Accessing QV_NULL pointer".
    const cadcam::qvSolidDefinition<double>& holder = *tool.GetHolder().GetSolidDefinition();
    ConvertProfileSolid(cadcam::CastToRevolvedSolid(holder), *m_holderVector,
                        tool.GetShoulderAndArborHeight());
    const cadcam::qvSolidDefinition<double>& arbor = *tool.GetArbor().GetSolidDefinition();
    ConvertProfileSolid(cadcam::CastToRevolvedSolid(arbor), *m_arborVector,
                        tool.GetShoulderLength());
}

void qvTool2PrimitiveConversionFactory::ConvertPartSolid(
    const cadcam::qvRevolvedSolidDefinition<double>& solid, qvPrimitiveVector& vector,
    double offset) const
{
    // The revolved solid's contour is its profile geometry, arcs kept.
    const cadcam::qv2dContour<double>& contour = solid.GetContour();
    cadcam::qv2dArcFinder<double> finder;
    contour.AcceptVisitor(finder);
    // A contour that already has arcs is converted directly; one of straight segments first has
    // arcs fitted to it, which can replace many short cones by a few curved primitives.
    if (finder.IsFound())
        ConvertContourGeometry(contour, offset, 0, vector);
    else
        ConvertPolylineProfile(contour, offset, 0, vector);
}

namespace
{

// A part whose contours do not join is named by its kind and its place.
template <class Action> void ConvertNamedPart(const char* kind, unsigned index, Action action)
{
    try
    {
        action();
    }
    catch (const qvcadcamException& error)
    {
        // Just this one error is reworded, for example to "CUTTINGPART: 2" inside the message;
        // other codes are passed on through the exception's own Throw.
        if (error.GetErrorCode() == qvcadcamException::CONTOURS_NOT_CONNECTED)
            throw misc::qvException(0,
                                    std::string("Could not connect passed contours ( ") + kind +
                                        ": " + std::to_string(index) + " ) ",
                                    nullptr);
        error.Throw();
    }
}

} // namespace

void qvTool2PrimitiveConversionFactory::ConvertGenericRevolvedTool(
    const cadcam::qvGenericRevolvedTool& tool)
{
    ConvertHolderAndArbor(tool);
    // Counts from one for the message, and starts again for the cutting parts, so a number is
    // unique only together with its kind.
    unsigned index = 1;
    for (const cadcam::qvToolShaft::qvShaftNonCuttingPart& part : tool.GetNonCuttingParts())
    {
        ConvertNamedPart("NONCUTTINGPART", index++,
                         [&]()
                         {
                             ConvertPartSolid(
                                 cadcam::CastToRevolvedSolid(*part.m_part.GetSolidDefinition()),
                                 *m_nonCuttingVector, part.m_baseHeight);
                         });
    }
    index = 1;
    // Cutting parts go to the side vector whatever their height, raised by their own base height;
    // the tip vector is not used for a generic tool.
    for (const cadcam::qvToolShaft::qvShaftCuttingPart& part : tool.GetCuttingParts())
    {
        ConvertNamedPart("CUTTINGPART", index++,
                         [&]()
                         {
                             ConvertPartSolid(
                                 cadcam::CastToRevolvedSolid(*part.m_part.GetSolidDefinition()),
                                 *m_sideVector, part.m_baseHeight);
                         });
    }
}

} // namespace cc
