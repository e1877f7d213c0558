/*
 * Tests how cutting tools and profile contours are broken down into the primitives of the
 * collision module: cylinders, cones, spheres, tori, lenses, barrels and truncated forms. Two
 * visitors read the results: one turns a primitive into kind, values and tag for comparison with
 * closed forms, the other computes its surface radius at a height. Those radii are merged into the
 * outline of a union, which must stay close to a polyline of the source profile; points are
 * (radius, height) pairs. The tests of the vector's add rules come first, because the contour and
 * tool conversions end in the same kind of vector. A tool is converted by letting it accept a
 * factory that fills six vectors, and a test builds a fresh set of these for each tool.
 */
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvContour2PrimitiveConversion.h"
#include "verifier/collision/qvPrimitiveVector.h"
#include "verifier/collision/qvTool2PrimitiveConversionFactory.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolProfileContourExtractor.h"
#include "foundation/tools/qvWireTool.h"

#include "verifier/tests/qvvPlainPrimitive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_cc_decomposition
{

namespace
{

using cadcam::qv2dPoint;
using cc::qvPrimitiveVector;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// The tolerance the intersector factory decomposes with (the single-precision 0.01).
const double kFactoryTolerance = 0.009999999776482582;

// Without an argument this gives the tolerance the factory uses, so hand-built vectors and
// decomposed tools are judged alike. The join tests pass their own lengths to make two vectors
// differ.
cc::qvTolerance Tolerance(double length = kFactoryTolerance)
{
    return cc::qvTolerance(kMetric, length);
}

// Lines, arcs and polylines take their points through this pointer type, so a test can hand over
// coordinates without naming the allocation.
misc::qvAutoPointer<qv2dPoint<double>> Point(double x, double y)
{
    return misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(x, y));
}

// The exception an action throws; a test fails when it throws none.
misc::qvException CatchFrom(const std::function<void()>& action)
{
    // Exceptions of unrelated types are not caught here and end the test as a failure of their
    // own.
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        // The return is by value, so a more derived exception is cut down to its qvException part.
        // Code and message survive; a test that cares about the derived type has to catch it
        // itself.
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so something must still be
    // returned. The made-up code and text match none of the expected ones, and the caller's own
    // checks then fail as well.
    ADD_FAILURE() << "no exception";
    return misc::qvException(0xFFFFFFFFu, "none", nullptr);
}

// ---------------------------------------------------------------------------
// One primitive as kind, dimensions and tag, read through its accessors.

struct Described
{
    std::string kind;
    // The order of the values is fixed by the Describer overload for the kind and differs between
    // kinds. An expected list has to follow that same order.
    std::vector<double> values;
    // Stays 0 for kinds whose overload reads no tag, so expected entries for spheres, tori,
    // barrels and truncated shapes carry 0.
    int tag = 0;
};

// Turns the double dispatch of Accept into a plain value. An overload replaces the whole result,
// so nothing of an earlier visit remains.
class Describer : public cc::qvCollPrimitiveGeoConstVisitor
{
public:
    Described result;

    void Visit(const cc::qvCollTruncatedBarrel& p) override
    {
        // Offset and height lead here, while the uncut barrel below starts with its top radius and
        // ends with the offset. Mixing up the two orders gives wrong comparisons, not a compile
        // error.
        result = {"truncated barrel",
                  {p.GetOffset(), p.GetHeight(), p.GetTopRadius(), p.GetBulgeRadius(),
                   p.GetCentreDistance(), p.GetLowerCut(), p.GetUpperCut()},
                  0};
    }
    void Visit(const cc::qvCollTruncatedTorus& p) override
    {
        result = {"truncated torus",
                  {p.GetOuterRadius(), p.GetTubeRadius(), p.GetOffset(), p.GetLowerCut(),
                   p.GetUpperCut()},
                  0};
    }
    void Visit(const cc::qvCollTruncatedSphere& p) override
    {
        result = {"truncated sphere",
                  {p.GetRadius(), p.GetOffset(), p.GetLowerCut(), p.GetUpperCut()},
                  0};
    }
    void Visit(const cc::qvCollLens& p) override
    {
        // The first value is the full width, not a radius: a lens across a tool of diameter 10 is
        // listed with 10.
        result = {
            "lens", {p.GetWidth(), p.GetArcRadius(), p.GetOffset(), p.GetFlatRadius()}, p.GetTag()};
    }
    void Visit(const cc::qvCollBarrel& p) override
    {
        result = {"barrel",
                  {p.GetTopRadius(), p.GetBulgeRadius(), p.GetHeight(), p.GetCentreDistance(),
                   p.GetOffset()},
                  0};
    }
    void Visit(const cc::qvCollTorus& p) override
    {
        result = {"torus", {p.GetOuterRadius(), p.GetTubeRadius(), p.GetOffset()}, 0};
    }
    void Visit(const cc::qvCollSphere& p) override
    {
        result = {"sphere", {p.GetRadius(), p.GetOffset()}, 0};
    }
    void Visit(const cc::qvCollCylinder& p) override
    {
        result = {"cylinder",
                  {p.GetRadius(), p.GetHeight(), p.GetOffset()},
                  static_cast<int>(p.GetTag())};
    }
    void Visit(const cc::qvCollCone& p) override
    {
        result = {"cone",
                  {p.GetBottomRadius(), p.GetTopRadius(), p.GetHeight(), p.GetOffset()},
                  p.GetTag()};
    }
    // Catches primitives that fit none of the kinds above, such as the plain test primitive. The
    // empty value list makes a comparison with a real kind fail on the kind and on the count.
    void Visit(const cc::qvCollPrimitiveGeo&) override { result = {"none", {}, 0}; }
};

// A new visitor per call keeps descriptions independent of one another.
Described Describe(const cc::qvCollPrimitiveGeo& primitive)
{
    Describer describer;
    primitive.Accept(describer);
    return describer.result;
}

// Keeps the order of the vector, so comparisons built on it also check the order in which
// primitives were added.
std::vector<Described> DescribeAll(const qvPrimitiveVector& vector)
{
    std::vector<Described> all;
    for (size_t i = 0; i < vector.Count(); ++i)
        all.push_back(Describe(*vector.At(i)));
    return all;
}

// Text for failure messages. std::to_string prints six decimals, so a height of 30 + 1e-12 shows
// as 30.000000 even where the comparison is exact.
std::string Show(const std::vector<Described>& all)
{
    std::string text;
    for (const Described& d : all)
    {
        text += d.kind + " (";
        for (double v : d.values)
            text += std::to_string(v) + " ";
        text += "tag " + std::to_string(d.tag) + ") ";
    }
    return text;
}

// The tolerance is absolute for values up to 1 and relative above: with 1e-9 an expected 25 may be
// off by 2.5e-8, an expected 0.3 by 1e-9. A tolerance of 0 demands equal doubles.
void ExpectPrimitives(const qvPrimitiveVector& vector, const std::vector<Described>& expected,
                      double tolerance = 1e-12)
{
    const std::vector<Described> actual = DescribeAll(vector);
    // Guards the indexing in the loop below. An ASSERT leaves this helper but not the test that
    // called it, so a caller goes on to its next check.
    ASSERT_EQ(expected.size(), actual.size()) << Show(actual);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("primitive " + std::to_string(i) + ": " + Show({actual[i]}));
        EXPECT_EQ(expected[i].kind, actual[i].kind);
        // Two kinds can have different numbers of values, so the count must agree before the inner
        // loop reads both lists.
        ASSERT_EQ(expected[i].values.size(), actual[i].values.size());
        for (size_t k = 0; k < expected[i].values.size(); ++k)
            EXPECT_NEAR(expected[i].values[k], actual[i].values[k],
                        tolerance * std::max(1.0, std::fabs(expected[i].values[k])))
                << "value " << k;
        EXPECT_EQ(expected[i].tag, actual[i].tag);
    }
}

// ---------------------------------------------------------------------------
// The radius of a primitive's surface at a height above the tool tip, from
// the shape's own geometry; negative outside its axial band.

class RadiusProbe : public cc::qvCollPrimitiveGeoConstVisitor
{
public:
    explicit RadiusProbe(double z) : m_z(z) {}
    // Keeps -1 when the height lies outside the band or the primitive has no known shape. A real
    // radius is not negative, so taking the maximum over primitives ignores such answers.
    double radius = -1.0;

    void Visit(const cc::qvCollTruncatedBarrel& p) override
    {
        // Cuts are heights above the bottom of the uncut shape, and the offset is where the lower
        // cut sits on the tool. Their difference is the height at which the uncut bottom would
        // lie, which the radius formula needs.
        const double base = p.GetOffset() - p.GetLowerCut();
        if (Within(p.GetOffset(), base + p.GetUpperCut()))
            radius = BarrelRadius(base, p.GetHeight(), p.GetTopRadius(), p.GetBulgeRadius(),
                                  p.GetCentreDistance());
    }
    void Visit(const cc::qvCollTruncatedTorus& p) override
    {
        // Example: outer 12, tube 4, offset 3, cuts 5 and 8 give base -2 and a band from 3 to 6.
        // At height 3 the tube centre at 2 is 1 away, so the radius is 8 + sqrt(15), about 11.87.
        const double base = p.GetOffset() - p.GetLowerCut();
        if (Within(p.GetOffset(), base + p.GetUpperCut()))
            radius = TorusRadius(base, p.GetOuterRadius(), p.GetTubeRadius());
    }
    void Visit(const cc::qvCollTruncatedSphere& p) override
    {
        // A sphere is the torus whose tube is as large as its outer radius: the circle's centre
        // then falls on the axis. Radius 4, offset 1 and cuts 5 and 8 give base -4, centre height
        // 0 and a band from 1 to 4.
        const double base = p.GetOffset() - p.GetLowerCut();
        if (Within(p.GetOffset(), base + p.GetUpperCut()))
            radius = TorusRadius(base, p.GetRadius(), p.GetRadius());
    }
    void Visit(const cc::qvCollLens& p) override
    {
        // Two caps back to back; each reaches its rim at half the lens height.
        const double R = p.GetArcRadius();
        const double f = p.GetFlatRadius();
        // Sagitta of the arc over the part of the half width beyond the flat. Width 10, arc radius
        // 10 and no flat give 10 - sqrt(75), about 1.34, so the whole lens is about 2.68 high.
        const double capHeight = R - std::sqrt(R * R - std::pow(p.GetWidth() / 2.0 - f, 2));
        const double o = p.GetOffset();
        if (!Within(o, o + 2.0 * capHeight))
            return;
        // Measuring from the nearer end mirrors the upper cap onto the lower one, so one formula
        // serves both.
        const double fromEnd = std::min(m_z - o, o + 2.0 * capHeight - m_z);
        // At an end the root is 0 and the flat radius remains; at the cap height the root equals
        // half the width less the flat, which gives the rim. The max keeps rounding from putting a
        // negative number under the root.
        radius = f + std::sqrt(std::max(0.0, R * R - (R - fromEnd) * (R - fromEnd)));
    }
    void Visit(const cc::qvCollBarrel& p) override
    {
        // An uncut barrel starts at its offset, so the offset itself is the base and no cut has to
        // be taken off.
        if (Within(p.GetOffset(), p.GetOffset() + p.GetHeight()))
            radius = BarrelRadius(p.GetOffset(), p.GetHeight(), p.GetTopRadius(),
                                  p.GetBulgeRadius(), p.GetCentreDistance());
    }
    void Visit(const cc::qvCollTorus& p) override
    {
        // A full torus is two tube radii high, whatever its outer radius.
        if (Within(p.GetOffset(), p.GetOffset() + 2.0 * p.GetTubeRadius()))
            radius = TorusRadius(p.GetOffset(), p.GetOuterRadius(), p.GetTubeRadius());
    }
    void Visit(const cc::qvCollSphere& p) override
    {
        if (Within(p.GetOffset(), p.GetOffset() + 2.0 * p.GetRadius()))
            radius = TorusRadius(p.GetOffset(), p.GetRadius(), p.GetRadius());
    }
    void Visit(const cc::qvCollCylinder& p) override
    {
        if (Within(p.GetOffset(), p.GetOffset() + p.GetHeight()))
            radius = p.GetRadius();
    }
    void Visit(const cc::qvCollCone& p) override
    {
        // Straight interpolation from the bottom radius at the offset to the top radius at offset
        // plus height. Swapping the two radii would turn the cone upside down.
        if (Within(p.GetOffset(), p.GetOffset() + p.GetHeight()))
            radius = p.GetBottomRadius() + (p.GetTopRadius() - p.GetBottomRadius()) *
                                               (m_z - p.GetOffset()) / p.GetHeight();
    }
    // Leaves the radius at -1, so a primitive without a known shape adds nothing to a union.
    void Visit(const cc::qvCollPrimitiveGeo&) override {}

private:
    // Both ends count as inside, so at a joint the lower and the upper neighbour both answer and
    // no gap appears between them.
    bool Within(double low, double high) const { return m_z >= low && m_z <= high; }

    // Tube centre circle at height base + tube, radius outer - tube.
    double TorusRadius(double base, double outer, double tube) const
    {
        // Gives the outer side of the tube. With outer 10 and tube 2 the radius is 8 at the base,
        // 10 at base + 2 and 8 again at base + 4.
        const double dz = m_z - (base + tube);
        return (outer - tube) + std::sqrt(std::max(0.0, tube * tube - dz * dz));
    }

    // The arc of radius bulge + centre distance, its centre the centre
    // distance beyond the axis, passing the top radius at the top.
    double BarrelRadius(double base, double height, double top, double bulge, double cd) const
    {
        // Radius of the arc itself. Top radius 6 + sqrt(7), bulge 10, centre distance -6, height 6
        // and base 2 give A = 4 and a centre height of 8 - sqrt(16 - 7) = 5. The radius there is 4
        // + 6 = 10, and at base 2 it is 6 + sqrt(7) again. A negative centre distance puts the
        // centre on the tool's side of the axis.
        const double A = bulge + cd;
        const double centre = base + height - std::sqrt(A * A - (top + cd) * (top + cd));
        const double dz = m_z - centre;
        return std::sqrt(std::max(0.0, A * A - dz * dz)) - cd;
    }

    double m_z;
};

double PrimitiveRadius(const cc::qvCollPrimitiveGeo& primitive, double z)
{
    RadiusProbe probe(z);
    primitive.Accept(probe);
    return probe.radius;
}

// The largest radius any primitive of the vectors has at the height.
double UnionRadius(const std::vector<const qvPrimitiveVector*>& vectors, double z)
{
    // The outline of a union of revolved shapes is the outermost surface at a height, hence the
    // maximum. If no primitive reaches the height the result stays -1, which the caller then sees
    // as a gap.
    double radius = -1.0;
    for (const qvPrimitiveVector* vector : vectors)
        for (size_t i = 0; i < vector->Count(); ++i)
            radius = std::max(radius, PrimitiveRadius(*vector->At(i), z));
    return radius;
}

// The largest radius of a polyline profile at a height; negative where the
// profile does not reach.
double ProfileRadius(const cadcam::qv2dPolyLine<double>& profile, double z)
{
    double radius = -1.0;
    const auto& points = profile.GetPoints();
    // The test against end() has to come first, because std::next must not be applied to end(). An
    // empty polyline and one with a single point both yield no segment.
    for (auto it = points.begin(); it != points.end() && std::next(it) != points.end(); ++it)
    {
        const qv2dPoint<double>& a = **it;
        const qv2dPoint<double>& b = **std::next(it);
        const double low = std::min(a.GetY(), b.GetY());
        const double high = std::max(a.GetY(), b.GetY());
        // Horizontal segments have no single radius at their height and would make the division
        // below blow up. Their end points are covered by the neighbouring segments that have a
        // height.
        if (z < low || z > high || high - low < 1e-12)
            continue;
        const double s = (z - a.GetY()) / (b.GetY() - a.GetY());
        // Where a profile crosses the height more than once, the outermost crossing wins, as it
        // does in the union.
        radius = std::max(radius, a.GetX() + s * (b.GetX() - a.GetX()));
    }
    return radius;
}

// The default chord is far below the 1e-6 and 1e-5 allowed by the checks that use it, so the
// polyline stands in for the exact curve without using up their tolerance.
cadcam::qv2dPolyLine<double> Polygonize(const cadcam::qv2dGeometry<double>& geometry,
                                        double chord = 1e-7)
{
    cadcam::qv2dPolyLine<double> polyline;
    cadcam::PolygonizeGeometry(geometry, polyline, chord);
    return polyline;
}

// The distance of a point of the (radius, height) plane from a polyline profile.
double DistanceToProfile(const cadcam::qv2dPolyLine<double>& profile, double x, double y)
{
    // A profile without a segment returns this huge value, so a comparison against it fails
    // instead of passing silently.
    double best = 1e300;
    const auto& points = profile.GetPoints();
    for (auto it = points.begin(); it != points.end() && std::next(it) != points.end(); ++it)
    {
        const qv2dPoint<double>& a = **it;
        const qv2dPoint<double>& b = **std::next(it);
        const double dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY();
        const double lengthSquared = dx * dx + dy * dy;
        // Position of the nearest point along the segment as a fraction. A segment of zero length
        // would divide by zero, so the distance is then taken to its start point.
        double s =
            lengthSquared > 0.0 ? ((x - a.GetX()) * dx + (y - a.GetY()) * dy) / lengthSquared : 0.0;
        // Clamping keeps the nearest point on the segment; unclamped, the endless line through it
        // could pass close to a point that is far from the profile.
        s = std::min(1.0, std::max(0.0, s));
        best = std::min(best, std::hypot(x - (a.GetX() + s * dx), y - (a.GetY() + s * dy)));
    }
    return best;
}

// Samples heights in [low, high] at irregular spacing, so that no sample sits
// exactly on a joint: wherever the profile has a radius, the outline of the
// primitives' union must lie within the tolerance of the profile.
void ExpectUnionFollowsProfile(const std::vector<const qvPrimitiveVector*>& vectors,
                               const cadcam::qv2dPolyLine<double>& profile, double low, double high,
                               double tolerance)
{
    // Over a band from 0 to 15 the step is 0.01 and the first sample lies at about 0.0132. The
    // last one stays inside the band as well, since i ends at 1499 and the shift is below 1.
    const int samples = 1500;
    int misses = 0;
    for (int i = 1; i < samples; ++i)
    {
        const double z = low + (high - low) * (i + 0.318309886) / samples;
        const double expected = ProfileRadius(profile, z);
        // Heights the profile does not reach are left out of the comparison.
        if (expected < 0.0)
            continue;
        const double actual = UnionRadius(vectors, z);
        // The distance is taken in the plane, not as a difference of radii: near a flat part a
        // tiny shift in height changes the radius a lot while the outlines still nearly touch. A
        // gap gives a radius of -1, which is at least 1 away from a profile with non-negative
        // radii.
        const double distance = DistanceToProfile(profile, actual, z);
        // The counter goes up just when the distance is too large, because && stops at the first
        // false operand. The first five misses are reported in full, the rest are counted.
        if (distance > tolerance && misses++ < 5)
            ADD_FAILURE() << "at height " << z << " the primitives reach " << actual
                          << ", the profile " << expected << ": " << distance << " apart";
    }
    EXPECT_EQ(0, misses);
}

// ---------------------------------------------------------------------------
// The six vectors a tool is decomposed into, as the intersector factory makes them.

struct Decomposition
{
    // All six vectors are enabled. A disabled side next to an enabled tip would make the factory's
    // constructor throw.
    Decomposition()
        : holder(Tolerance(), true), arbor(Tolerance(), true), tip(Tolerance(), true),
          side(Tolerance(), true), shank(Tolerance(), true), spare(Tolerance(), true)
    {
    }

    void Convert(const cadcam::qvTool& tool)
    {
        // The factory gets the addresses of the members, so the primitives stay here after it is
        // gone. The order of the arguments decides which part lands in which vector.
        cc::qvTool2PrimitiveConversionFactory factory(&holder, &arbor, &tip, &side, &shank, &spare,
                                                      true);
        // The tool picks the overload for its own type, so a caller can pass a plain qvTool
        // reference. Exceptions of the factory pass through to the test, and the vectors then show
        // how far the conversion came.
        tool.AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(factory));
    }

    // Counts every part, so 0 means that not even the holder or the arbor was converted.
    size_t Total() const
    {
        return holder.Count() + arbor.Count() + tip.Count() + side.Count() + shank.Count() +
               spare.Count();
    }

    qvPrimitiveVector holder, arbor, tip, side, shank, spare;
};

// Heights count from the holder's own base. The first segment, from radius 6 to 23, is horizontal
// and yields no primitive; the others become a cone 2 high and a cylinder 28 high.
const cadcam::qvTPoint2d<double> kHolderPoints[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
// A single segment, so the arbor becomes one cone from radius 5 to 6. Its height of 10 is what
// separates the holder's base from the shoulder length.
const cadcam::qvTPoint2d<double> kArborPoints[] = {{5, 0}, {6, 10}};

cadcam::qvHolderDefinition<double> Holder()
{
    // The count must match the array, since a pointer carries no length.
    return cadcam::qvHolderDefinition<double>(kHolderPoints, 4, kMetric);
}

cadcam::qvArborDefinition<double> Arbor()
{
    return cadcam::qvArborDefinition<double>(kArborPoints, 2, kMetric);
}

// The second argument is the height where the shoulder reaches its full diameter. Shoulder(8, 25)
// on a tool of diameter 10 with flutes of 20 gives a cone from radius 5 to 4 between 20 and 25,
// then a cylinder of radius 4.
cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder(double diameter, double base)
{
    return cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, base, kMetric);
}

// The tool's cutting and non-cutting profile as the tool subsystem draws it.
cadcam::qv2dPolyLine<double> ToolProfile(const cadcam::qvTool& tool)
{
    const cadcam::qvToolProfileContourExtractor extractor(
        tool, cadcam::qvProfilePartFlags(true, true, false, false));
    return Polygonize(*extractor.GetContour());
}

// ===========================================================================
// Primitive vector: the add rules.

TEST(CcPrimitiveVector, TorusWithoutHoleBecomesSphereAndImpossibleOneIsRefused)
{
    struct Case
    {
        double outer, tube;
        Described expected;
    };
    // The second case misses equal radii by 5e-7 and still becomes a sphere, with the tube radius
    // as its radius. The third misses them by 1e-3 and stays a torus with a tiny hole.
    const Case cases[] = {
        {5.0, 5.0, {"sphere", {5.0, 0.0}, 0}},
        {5.0, 4.9999995, {"sphere", {4.9999995, 0.0}, 0}},
        {5.0, 4.999, {"torus", {5.0, 4.999, 0.0}, 0}},
        {10.0, 2.0, {"torus", {10.0, 2.0, 0.0}, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.outer) + " / " + std::to_string(c.tube));
        qvPrimitiveVector vector(Tolerance(), true);
        vector.AddTorus(c.outer, c.tube, 0.0);
        ExpectPrimitives(vector, {c.expected});
    }

    qvPrimitiveVector vector(Tolerance(), true);
    // One primitive is there beforehand, so the final count shows both that nothing was added and
    // that nothing was lost.
    vector.AddSphere(1.0, 0.0);
    // The second value exceeds the outer radius by just 1.1e-6, which places the limit near 1e-6;
    // the first is plainly too large.
    for (double tube : {5.1, 5.0000011})
    {
        const misc::qvException error = CatchFrom([&]() { vector.AddTorus(5.0, tube, 0.0); });
        EXPECT_EQ(7003u, error.GetErrorCode());
        EXPECT_EQ("torus majorRad == 0", error.GetErrorMessage());
    }
    // CatchFrom keeps just the base part of an exception, so the derived type is checked here.
    // Another type would escape and fail the test, and an add that succeeded would show up in the
    // count below.
    try
    {
        vector.AddTorus(5.0, 5.1, 0.0);
    }
    catch (const cc::CollCoreException&)
    {
    }
    EXPECT_EQ(1u, vector.Count()); // the failed adds left the vector as it was
}

TEST(CcPrimitiveVector, ConeWithEqualRadiiBecomesCylinderKeepingItsTag)
{
    qvPrimitiveVector vector(Tolerance(), true);
    // The radii differ by 5e-7 and count as equal, so a cylinder with the bottom radius results.
    // In the next call they differ by 2e-6 and the cone stays.
    vector.AddCone(3.0, 3.0000005, 10.0, 2.0, 1);
    vector.AddCone(3.0, 3.000002, 10.0, 2.0, 3);
    vector.AddCone(4.0, 1.0, 5.0, 0.0, 1);
    // Ending on the axis: the cone keeps a point radius, as the drill's does.
    vector.AddCone(0.0, 4.0, 0.01, 0.0, 0);
    vector.AddCone(4.0, 0.0, 0.01, 0.0, 0);
    // A radius of zero is replaced by the single-precision 1e-5, at the bottom as well as at the
    // top. The tags 1, 3 and 0 must come through whichever kind results.
    ExpectPrimitives(vector, {{"cylinder", {3.0, 10.0, 2.0}, 1},
                              {"cone", {3.0, 3.000002, 10.0, 2.0}, 3},
                              {"cone", {4.0, 1.0, 5.0, 0.0}, 1},
                              {"cone", {9.999999747378752e-06, 4.0, 0.01, 0.0}, 0},
                              {"cone", {4.0, 9.999999747378752e-06, 0.01, 0.0}, 0}});
}

TEST(CcPrimitiveVector, ArcBecomesTheKindItsPositionAsksFor)
{
    struct Case
    {
        const char* name;
        // The maximum radius is the radius of the arc's centre plus the arc radius. s0 and s1 are
        // the heights of the arc's ends above the lowest point of its circle, and the offset is
        // the height of the lower end on the tool.
        double maximumRadius, arcRadius, offset, s0, s1;
        Described expected;
    };
    // For the barrel the centre lies at radius 10 - 4 = 6 and height 4 of the circle, between s0 =
    // 1 and s1 = 7. The top radius is 6 + sqrt(16 - 9) and the height 7 - 1 = 6. The torus cases
    // stay on one side of that centre height, 0 to 3 below it and 5 to 8 above, so they keep their
    // cuts.
    const Case cases[] = {
        // Passes the centre height: a barrel whose arc centre lies at radius 6.
        {"barrel", 10, 4, 2, 1, 7, {"barrel", {6 + std::sqrt(7.0), 10, 6, -6, 2}, 0}},
        // Centre on the axis.
        {"sphere", 4, 4, 0, 0, 3, {"truncated sphere", {4, 0, 0, 3}, 0}},
        {"sphere within 1e-6", 4.0000005, 4, 1, 5, 8, {"truncated sphere", {4, 1, 5, 8}, 0}},
        // Centre off the axis on the tool's side.
        {"torus", 12, 4, 0, 0, 3, {"truncated torus", {12, 4, 0, 0, 3}, 0}},
        {"upper torus", 12, 4, 3, 5, 8, {"truncated torus", {12, 4, 3, 5, 8}, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvPrimitiveVector vector(Tolerance(), true);
        vector.AddArc(c.maximumRadius, c.arcRadius, c.offset, c.s0, c.s1);
        ExpectPrimitives(vector, {c.expected});
    }
}

TEST(CcPrimitiveVector, ArcWithCentreBeyondTheAxisIsASpindleThroughTheArcEnds)
{
    // Circle of radius 4 whose centre lies 1 beyond the axis (radius -1): the
    // revolved arc is a spindle. The cut radii must be the arc's own radii at
    // its ends, and the spindle must span the arc's heights.
    struct Case
    {
        // The cases lie below the centre height of 4, above it, and nearly up to it. All have a
        // positive radius at both ends: at 0.5 it is -1 + sqrt(3.75), about 0.94.
        double s0, s1;
    };
    const double R = 4.0, centreX = -1.0;
    for (const Case c : {Case{1.0, 3.0}, Case{5.0, 7.0}, Case{0.5, 3.9}})
    {
        SCOPED_TRACE(std::to_string(c.s0) + " .. " + std::to_string(c.s1));
        qvPrimitiveVector vector(Tolerance(), true);
        const double offset = 10.0;
        vector.AddArc(centreX + R, R, offset, c.s0, c.s1);
        ASSERT_EQ(1u, vector.Count());
        // Checks the kind as well: the cast gives null for anything but a truncated barrel, and
        // the ASSERT stops before it is used.
        const auto* spindle = dynamic_cast<const cc::qvCollTruncatedBarrel*>(vector.At(0));
        ASSERT_NE(nullptr, spindle);
        // Circle of radius R with its lowest point at s = 0. For s = 1 it gives -1 + sqrt(16 - 9),
        // about 1.65.
        const auto arcRadiusAt = [&](double s)
        { return centreX + std::sqrt(R * R - (s - R) * (s - R)); };
        // The probe sits 1e-9 inside the band, because rounding at the very edge could put the
        // height outside and return -1.
        EXPECT_NEAR(arcRadiusAt(c.s0), PrimitiveRadius(*spindle, offset + 1e-9), 1e-6);
        EXPECT_NEAR(arcRadiusAt(c.s1), PrimitiveRadius(*spindle, offset + c.s1 - c.s0 - 1e-9),
                    1e-6);
        // Two correct end radii could still be joined by the wrong curve, so a point between them
        // is checked too.
        const double mid = (c.s0 + c.s1) / 2.0;
        EXPECT_NEAR(arcRadiusAt(mid), PrimitiveRadius(*spindle, offset + mid - c.s0), 1e-6);
        EXPECT_NEAR(c.s1 - c.s0, spindle->GetUpperCut() - spindle->GetLowerCut(), 1e-12);
    }

    // An arc that starts on the spindle's tip has no radius to start from.
    qvPrimitiveVector vector(Tolerance(), true);
    // The centre is at radius 3 - 4 = -1, and at s = 0 the root is 0, so the start would have
    // radius -1. The add is refused before the vector changes.
    const misc::qvException error = CatchFrom([&]() { vector.AddArc(3.0, 4.0, 0.0, 0.0, 2.0); });
    EXPECT_EQ(7003u, error.GetErrorCode());
    EXPECT_EQ("torus majorRad == 0", error.GetErrorMessage());
    EXPECT_EQ(0u, vector.Count());
}

// Adds nine primitives in an order other tests rely on: the table of the type info test is read
// row by row against it. The values within a call are mostly different, so a copy that mixed up
// two parameters would show.
void AddOneOfEachKind(qvPrimitiveVector& vector)
{
    vector.AddCylinder(2, 3, 4, 6);
    vector.AddSphere(5, 1);
    vector.AddTorus(6, 2, 0.5);
    vector.AddCone(1, 3, 4, 2, 3);
    vector.AddBarrel(4, 5, 6, 7, 8);
    vector.AddLens(10, 8, 0, 5, 1);
    vector.AddTruncatedSphere(4, 2, 1, 3);
    vector.AddArc(3, 4, 1, 1, 3); // a spindle: truncated barrel
    // The centre lies at radius 8, off the axis, and the arc ends below its centre height, so this
    // becomes a truncated torus.
    vector.AddArc(12, 4, 0, 0, 3);
}

TEST(CcPrimitiveVector, JoinCopiesEveryKindWithAllItsParameters)
{
    qvPrimitiveVector first(Tolerance(0.01), true);
    AddOneOfEachKind(first);
    // A primitive of no known kind, put last so that pop_back can take it off the expected list
    // below.
    first.PushBack(new qvvPlainPrimitive(Tolerance()));
    // Differs from the first tolerance by 1e-13, which the join must still take as equal. The
    // result carries the first vector's 0.01 exactly.
    qvPrimitiveVector second(Tolerance(0.01 + 1e-13), true);
    second.AddCylinder(9, 9, 9, 2);

    const std::unique_ptr<qvPrimitiveVector> joined = cc::JoinPrimitiveVectors(first, second);
    EXPECT_TRUE(joined->IsEnabled());
    EXPECT_EQ(0.01, joined->GetTolerance());
    std::vector<Described> expected = DescribeAll(first);
    expected.pop_back(); // the primitive of no kind is not copied
    expected.push_back({"cylinder", {9, 9, 9}, 2});
    // Copying involves no arithmetic that could round, so the values must be identical doubles.
    ExpectPrimitives(*joined, expected, 0.0);
    // Copies, not shared objects.
    for (size_t i = 0; i < joined->Count(); ++i)
        for (size_t k = 0; k < first.Count(); ++k)
            EXPECT_NE(first.At(k), joined->At(i));
}

TEST(CcPrimitiveVector, JoinTakesOnlyEnabledVectorsAndTheFirstsFlag)
{
    struct Case
    {
        bool firstEnabled, secondEnabled;
        size_t count;
    };
    // The vectors hold two and three primitives, so a count of 2, 3, 5 or 0 tells which of them
    // contributed. With the first one disabled the second is still copied, but the result is
    // disabled like the first.
    for (const Case c :
         {Case{true, false, 2}, Case{false, true, 3}, Case{true, true, 5}, Case{false, false, 0}})
    {
        SCOPED_TRACE(std::to_string(c.firstEnabled) + std::to_string(c.secondEnabled));
        qvPrimitiveVector first(Tolerance(), c.firstEnabled);
        first.AddSphere(1, 0);
        first.AddSphere(2, 0);
        qvPrimitiveVector second(Tolerance(), c.secondEnabled);
        for (int i = 0; i < 3; ++i)
            second.AddCylinder(3, 1, i, 1);
        const std::unique_ptr<qvPrimitiveVector> joined = cc::JoinPrimitiveVectors(first, second);
        EXPECT_EQ(c.count, joined->Count());
        EXPECT_EQ(c.firstEnabled, joined->IsEnabled());
    }

    // A difference of 0.001 is a real one, unlike the 1e-13 of the previous test, so the join is
    // refused with code 0 and a message.
    qvPrimitiveVector a(Tolerance(0.01), true);
    qvPrimitiveVector b(Tolerance(0.011), true);
    const misc::qvException error = CatchFrom([&]() { cc::JoinPrimitiveVectors(a, b); });
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ("The two primitive vectors to be added have different tolerances",
              error.GetErrorMessage());
}

TEST(CcPrimitiveVector, ClearAndPushBackOwnThePrimitives)
{
    qvPrimitiveVector vector(Tolerance(), true);
    AddOneOfEachKind(vector);
    EXPECT_EQ(9u, vector.Count());
    vector.Clear();
    EXPECT_EQ(0u, vector.Count());
    // The vector takes over the raw pointer. The constructor takes the offset before the radius,
    // the reverse of AddSphere, so (1.0, 2.0) is described as radius 2 and offset 1.
    vector.PushBack(new cc::qvCollSphere(1.0, 2.0, Tolerance()));
    ExpectPrimitives(vector, {{"sphere", {2.0, 1.0}, 0}});
    // With one primitive in the vector, index 1 is the first one past the end; access is
    // range-checked.
    EXPECT_THROW(vector.At(1), std::out_of_range);
}

TEST(CcPrimitiveTypeInfo, AnswersForTheFourKindsWithIntersectorsOnly)
{
    qvPrimitiveVector vector(Tolerance(), true);
    // The table rows follow the order in which the helper adds: cylinder, sphere, torus, cone,
    // then barrel, lens and the truncated kinds. A truncated sphere or torus answers false even to
    // the question for its uncut form.
    AddOneOfEachKind(vector);
    // cone, cylinder, sphere, torus
    const bool expected[9][4] = {
        {false, true, false, false},  {false, false, true, false},  {false, false, false, true},
        {true, false, false, false},  {false, false, false, false}, {false, false, false, false},
        {false, false, false, false}, {false, false, false, false}, {false, false, false, false}};
    ASSERT_EQ(9u, vector.Count());
    for (size_t i = 0; i < vector.Count(); ++i)
    {
        SCOPED_TRACE(Describe(*vector.At(i)).kind);
        const cc::qvPrimitiveTypeInfo info(*vector.At(i));
        EXPECT_EQ(expected[i][0], info.IsCone());
        EXPECT_EQ(expected[i][1], info.IsCylinder());
        EXPECT_EQ(expected[i][2], info.IsSphere());
        EXPECT_EQ(expected[i][3], info.IsTorus());
    }
    qvvPlainPrimitive abstract(Tolerance());
    // The refusal comes from the constructor, so no info object exists for a primitive of unknown
    // kind.
    const misc::qvException error = CatchFrom([&]() { cc::qvPrimitiveTypeInfo info(abstract); });
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ("Unknown Primitive", error.GetErrorMessage());
}

// ===========================================================================
// Profiles and contours.

TEST(CcContourConversion, HolderProfileWalkSkipsHorizontalSegments)
{
    qvPrimitiveVector vector(Tolerance(), true);
    cadcam::qv2dPolyLine<double> profile;
    for (const auto& p : {std::make_pair(0.0, 0.0), std::make_pair(20.0, 0.0),
                          std::make_pair(20.0, 30.0), std::make_pair(35.0, 50.0)})
        profile.AppendPoint(Point(p.first, p.second));
    cc::qvShapesProfileCreator creator(&vector, 0);
    // The offset of 100 is added to the profile's heights, so the vertical part starts at 100 and
    // the slanted one at 130. The primitives are longer than their segments by 1e-12 and so
    // overlap slightly, while the second offset stays exactly 130.
    creator.Run(profile, 100.0);
    ExpectPrimitives(
        vector, {{"cylinder", {20, 30 + 1e-12, 100}, 0}, {"cone", {20, 35, 20 + 1e-12, 130}, 0}},
        0.0);
}

TEST(CcContourConversion, NearlyVerticalSegmentIsACylinderOnEveryPath)
{
    // The radii differ by 5e-7, the same small difference that makes AddCone produce a cylinder.
    // The expected radius is the lower point's.
    const double x0 = 7.0, x1 = 7.0 + 5e-7;
    cadcam::qv2dPolyLine<double> profile;
    profile.AppendPoint(Point(x0, 0.0));
    profile.AppendPoint(Point(x1, 12.0));
    const Described cylinder{"cylinder", {x0, 12.0 + 1e-12, 3.0}, 0};

    qvPrimitiveVector walked(Tolerance(), true);
    cc::qvShapesProfileCreator(&walked, 0).Run(profile, 3.0);
    ExpectPrimitives(walked, {cylinder});

    // The same segment as a profile to be fitted. The looser 1e-6, scaled by the radius of 7,
    // leaves room for a radius between the two ends.
    qvPrimitiveVector fitted(Tolerance(), true);
    cc::ConvertPolylineProfile(profile, 3.0, 0, fitted);
    ExpectPrimitives(fitted, {cylinder}, 1e-6);

    // The same segment once more, this time as a line of a contour, must give what the walk gave.
    qvPrimitiveVector lines(Tolerance(), true);
    cadcam::qv2dContour<double> contour;
    contour.PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new cadcam::qv2dLine<double>(Point(x0, 0.0), Point(x1, 12.0))));
    cc::ConvertContourGeometry(contour, 3.0, 0, lines);
    ExpectPrimitives(lines, {cylinder});
}

// Angles are in degrees, counted anticlockwise from the direction of growing radius; a negative
// sweep runs clockwise. Centre (10, 5), radius 5, start 270 and sweep 90 lead from (10, 0) to (15,
// 5).
misc::qvAutoPointer<cadcam::qv2dGeometry<double>> Arc(double cx, double cy, double r, double start,
                                                      double sweep)
{
    return misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new cadcam::qv2dArc<double>(Point(cx, cy), r, start, sweep));
}

misc::qvAutoPointer<cadcam::qv2dGeometry<double>> Line(double x0, double y0, double x1, double y1)
{
    return misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(
        new cadcam::qv2dLine<double>(Point(x0, y0), Point(x1, y1)));
}

TEST(CcContourConversion, ConvexQuarterArcBecomesATruncatedTorus)
{
    cadcam::qv2dContour<double> contour;
    contour.PushBack(Arc(10, 5, 5, 270, 90)); // (10, 0) to (15, 5)
    qvPrimitiveVector vector(Tolerance(), true);
    cc::ConvertContourGeometry(contour, 0.0, 0, vector);
    // Outer radius 10 + 5 = 15. The arc starts at the lowest point of its circle and ends at the
    // centre height, hence the cuts 0 and 5.
    ExpectPrimitives(vector, {{"truncated torus", {15, 5, 0, 0, 5}, 0}}, 1e-12);
}

TEST(CcContourConversion, ConcaveArcIsSplitOrReported)
{
    // From (5, 0) to (10, 5) about (10, 0): the start lies on the axis side
    // of the centre, so no revolved arc kind holds it.
    cadcam::qv2dContour<double> contour;
    contour.PushBack(Arc(10, 0, 5, 180, -90));
    contour.PushBack(Line(10, 5, 10, 9));

    // Split: the arc is polygonised and follows its profile within the chord
    // tolerance; the line after it is converted too.
    qvPrimitiveVector split(Tolerance(), true);
    cc::ConvertContourGeometry(contour, 0.0, 0, split);
    // The line accounts for one primitive, so more than two means that the arc was cut into
    // several pieces.
    EXPECT_GT(split.Count(), 2u);
    // Chord 0.01 of the split, then half the vector's tolerance of the fit.
    ExpectUnionFollowsProfile({&split}, Polygonize(contour), 0.0, 9.0, 0.0155);

    // Not split: the visit stops at the arc and reports where it starts.
    qvPrimitiveVector stopped(Tolerance(), true);
    // The last argument forbids splitting. The conversion then remembers a failure instead of
    // throwing, so it must be asked afterwards.
    cc::qvContour2PrimitiveConversion conversion(&stopped, 0, 0.0, false);
    EXPECT_TRUE(conversion.GetFailurePoint().IsNull());
    contour.AcceptVisitor(conversion);
    EXPECT_TRUE(conversion.IsFailed());
    // The point is null until a failure happens, so this has to hold before it is dereferenced.
    ASSERT_FALSE(conversion.GetFailurePoint().IsNull());
    EXPECT_NEAR(5.0, conversion.GetFailurePoint()->GetX(), 1e-12);
    EXPECT_NEAR(0.0, conversion.GetFailurePoint()->GetY(), 1e-12);
    // Neither the arc nor the line behind it was added, so the visit did not go on past the
    // failure.
    EXPECT_EQ(0u, stopped.Count());
}

TEST(CcContourConversion, SweepBeyondAHalfTurnIsRefused)
{
    // The second sweep is a half turn with the excess that angle arithmetic can leave, and it must
    // pass like the exact one. From (1, 0) up to (1, 10) about a centre at radius 1, the arc
    // becomes one primitive.
    for (const double sweep : {180.0, 180.0000000000001})
    {
        cadcam::qv2dContour<double> contour;
        contour.PushBack(Arc(1, 5, 5, 270, sweep));
        qvPrimitiveVector vector(Tolerance(), true);
        cc::ConvertContourGeometry(contour, 0.0, 0, vector);
        EXPECT_EQ(1u, vector.Count()) << sweep;
    }
    cadcam::qv2dContour<double> contour;
    // An excess of 1e-5 degrees is beyond rounding and is refused, although it would hardly show
    // in the shape.
    contour.PushBack(Arc(1, 5, 5, 270, 180.00001));
    qvPrimitiveVector vector(Tolerance(), true);
    const misc::qvException error =
        CatchFrom([&]() { cc::ConvertContourGeometry(contour, 0.0, 0, vector); });
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ("Sweep angle more than 180 degrees is not supported in conversion",
              error.GetErrorMessage());
}

TEST(CcContourConversion, KindsWithoutConversionAreRefused)
{
    qvPrimitiveVector vector(Tolerance(), true);
    cc::qvContour2PrimitiveConversion conversion(&vector, 0, 0.0, true);
    const qv2dPoint<double> point(1, 2);
    EXPECT_EQ("Not implemented",
              CatchFrom([&]() { point.AcceptVisitor(conversion); }).GetErrorMessage());
    // The overload is chosen by the static type. Through this reference the call reaches the
    // general geometry overload, which has its own message; with the point itself it would reach
    // the one tested above.
    const cadcam::qv2dGeometry<double>& asGeometry = point;
    EXPECT_EQ("Can't init 2dgeometry",
              CatchFrom([&]() { conversion.Visit(asGeometry); }).GetErrorMessage());
}

TEST(CcContourConversion, PolylineProfileWithArcsIsFittedAndFollowed)
{
    // A tool-like profile: flat bottom, convex corner, concave neck, taper.
    cadcam::qv2dContour<double> contour;
    contour.PushBack(Line(0, 0, 4, 0));
    contour.PushBack(Arc(4, 2, 2, 270, 90)); // (4, 0) to (6, 2): convex corner
    contour.PushBack(Line(6, 2, 6, 6));
    contour.PushBack(Arc(9, 6, 3, 180, -90)); // (6, 6) to (9, 9): concave, cannot be placed
    contour.PushBack(Line(9, 9, 11, 15));
    const cadcam::qv2dPolyLine<double> polyline = Polygonize(contour, 0.001);

    // A non-zero offset shows whether it is added once to every primitive: left out or added
    // twice, the union would be 40 away from the shifted profile.
    for (const double offset : {0.0, 40.0})
    {
        SCOPED_TRACE(offset);
        qvPrimitiveVector vector(Tolerance(), true);
        cc::ConvertPolylineProfile(polyline, offset, 0, vector);
        cadcam::qv2dPolyLine<double> shifted;
        for (const auto& p : polyline.GetPoints())
            shifted.AppendPoint(Point(p->GetX(), p->GetY() + offset));
        // The reference is the polyline that was passed in, so its chord error of 0.001 does not
        // enter. What remains is half the vector's tolerance, 0.005, plus a small margin.
        ExpectUnionFollowsProfile({&vector}, shifted, offset, offset + 15.0, 0.0051);
        // Fitting may lengthen pieces, but nothing may stick out below the profile's start, where
        // the sampling would not see it.
        for (size_t i = 0; i < vector.Count(); ++i)
            EXPECT_GE(vector.At(i)->GetBottom(), offset - 1e-9);
    }

    // A polyline without points must add nothing and must not throw.
    qvPrimitiveVector empty(Tolerance(), true);
    cc::ConvertPolylineProfile(cadcam::qv2dPolyLine<double>(), 0.0, 0, empty);
    EXPECT_EQ(0u, empty.Count());
}

// ===========================================================================
// Tools.

class PlainRevolvedTool : public cadcam::qvRevolvedTool
{
public:
    // A concrete tool that belongs to none of the specific kinds, so its visit ends in the general
    // overload. The dimensions below just have to exist, as the refusal comes before they matter.
    PlainRevolvedTool() : cadcam::qvRevolvedTool(Holder(), Arbor(), kMetric) {}
    double GetShoulderLength() const override { return 30; }
    double GetShoulderAndArborHeight() const override { return 40; }
    double GetFluteLength() const override { return 20; }
    double GetDiameter() const override { return 10; }

protected:
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override
    {
        cadcam::qvRevolvedTool::Scale(units, factor);
    }
};

TEST(CcToolConversion, ToolsWithoutClosedFormAreRefusedBeforeAnythingIsAdded)
{
    struct Case
    {
        std::function<std::unique_ptr<cadcam::qvTool>()> make;
        // Compared letter by letter, so the exact spelling of a message is part of what is tested.
        const char* text;
    };
    const Case cases[] = {
        {[] { return std::make_unique<cadcam::qvWireTool>(); }, "qvWireTool Not Implemented"},
        {[] { return std::make_unique<cadcam::qvLatheTool>(); }, "qvLatheTool Not Implemented"},
        {[] { return std::make_unique<cadcam::qvTapRH>(); }, "qvTapRH Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvTapLH>(); }, "qvTapLH Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvSpotDrill>(); }, "qvSpotDrill Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvReamer>(); }, "qvReamer Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvRadMill>(); }, "qvRadMill Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvCtrDrill>(); }, "qvCtrDrill Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvCSink>(); }, "qvCSink Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvCntrBore>(); }, "qvCntrBore Not Implemneted"},
        {[] { return std::make_unique<cadcam::qvBoreBar>(); }, "qvBoreBar Not Implemneted"},
        {[] { return std::make_unique<PlainRevolvedTool>(); }, "qvTool Not Implemneted"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<cadcam::qvTool> tool = c.make();
        Decomposition d;
        const misc::qvException error = CatchFrom([&]() { d.Convert(*tool); });
        EXPECT_EQ(0u, error.GetErrorCode());
        EXPECT_EQ(c.text, error.GetErrorMessage());
        // Holder and arbor must be missing too. Degenerate tools of a supported kind behave
        // differently: there both are converted before the refusal.
        EXPECT_EQ(0u, d.Total());
    }
}

TEST(CcToolConversion, TipWithoutSideIsAGap)
{
    // The side is disabled while the tip is enabled. The constructor rejects this combination, so
    // no tool is needed to provoke the error.
    qvPrimitiveVector holder(Tolerance(), true), arbor(Tolerance(), true), tip(Tolerance(), true),
        side(Tolerance(), false), shank(Tolerance(), true), spare(Tolerance(), true);
    const misc::qvException error = CatchFrom(
        [&]() {
            cc::qvTool2PrimitiveConversionFactory(&holder, &arbor, &tip, &side, &shank, &spare,
                                                  true);
        });
    EXPECT_EQ(7005u, error.GetErrorCode());
    EXPECT_EQ("Internal Error: The tool can not have gaps!!! ", error.GetErrorMessage());
    // With the tip disabled as well nothing would hang without a side below the shank, and the
    // same disabled side is accepted.
    qvPrimitiveVector disabledTip(Tolerance(), false);
    EXPECT_NO_THROW(cc::qvTool2PrimitiveConversionFactory(&holder, &arbor, &disabledTip, &side,
                                                          &shank, &spare, true));
}

struct ToolCase
{
    std::string name;
    // Building the tool is deferred, so an exception from its constructor is reported under the
    // name of its case and not while the table is set up.
    std::function<std::unique_ptr<cadcam::qvTypedRevolvedTool>()> make;
    // Expected primitives per vector, in the order they are added. An empty list demands an empty
    // vector.
    std::vector<Described> tip, side, shank;
};

std::vector<ToolCase> TypedToolCases()
{
    using namespace cadcam;
    // Half of the drill's 118 degree point angle, with the factor turning degrees into radians. A
    // point of radius 5 is then 5 / tan(59), about 3.004, high.
    const double t59 = std::tan(59.0 * 0.017453292519943295);
    const double s45 = std::sin(45.0 * 0.017453292519943295);
    // Parts too low for the tolerance get no primitive: flutes of 0.005 are below 0.01, and a slot
    // mill 4 high with corner 2 has 4 - 2 * 2 = 0 left for its side. The shank still starts where
    // the flutes end, at 0.005 in the first of these.
    return {
        {"ball mill 10 / 20",
         [] {
             // The sphere takes the lowest 5, so the side is 20 - 5 = 15 high from 5 upwards, and
             // the shank fills 20 to 40.
             return std::make_unique<qvSpherMill>(10, Holder(), 40, 20, Arbor(), Shoulder(10, 20),
                                                  kMetric);
         },
         {{"sphere", {5, 0}, 0}},
         {{"cylinder", {5, 15, 5}, 1}},
         {{"cylinder", {5, 20, 20}, 1}}},
        {"bull mill with full corner",
         []
         {
             // A corner of half the diameter leaves the torus no hole, so by the rule of AddTorus
             // the result equals the ball mill's.
             return std::make_unique<qvBullMill>(10, Holder(), 40, 20, Arbor(), 5, Shoulder(10, 20),
                                                 kMetric);
         },
         {{"sphere", {5, 0}, 0}},
         {{"cylinder", {5, 15, 5}, 1}},
         {{"cylinder", {5, 20, 20}, 1}}},
        {"bull mill without corner",
         []
         {
             // Without a corner there is no tip, and the side starts at height 0 with the full 20.
             return std::make_unique<qvBullMill>(10, Holder(), 40, 20, Arbor(), 0, Shoulder(10, 20),
                                                 kMetric);
         },
         {},
         {{"cylinder", {5, 20, 0}, 1}},
         {{"cylinder", {5, 20, 20}, 1}}},
        {"bull mill with shoulder",
         []
         {
             // The corner of 2 shortens the side to 18. The shoulder of radius 4 starts at 25, so
             // a cone bridges radius 5 to 4 between 20 and 25, and a cylinder fills the remaining
             // 15 up to 40.
             return std::make_unique<qvBullMill>(10, Holder(), 40, 20, Arbor(), 2, Shoulder(8, 25),
                                                 kMetric);
         },
         {{"torus", {5, 2, 0}, 0}},
         {{"cylinder", {5, 18, 2}, 1}},
         {{"cone", {5, 4, 5, 20}, 1}, {"cylinder", {4, 15, 25}, 1}}},
        {"end mill with flutes within the tolerance",
         [] { return std::make_unique<qvEndMill>(10, Holder(), 40, 0.005, Arbor(), kMetric); },
         {},
         {},
         {{"cylinder", {5, 40 - 0.005, 0.005}, 1}}},
        {"slot mill with L = 2c",
         [] { return std::make_unique<qvSlotMill>(50, Holder(), 4, Arbor(), 2, 1, kMetric); },
         {{"torus", {25, 2, 0}, 0}},
         {},
         {}},
        {"slot mill",
         [] { return std::make_unique<qvSlotMill>(50, Holder(), 6, Arbor(), 1, 1, kMetric); },
         {{"torus", {25, 1, 0}, 0}},
         {{"cylinder", {25, 4, 1}, 1}, {"torus", {25, 1, 4}, 0}},
         {}},
        {"taper mill without corner",
         []
         { return std::make_unique<qvTaperMill>(6, Holder(), 30, 28, Arbor(), 0, 8, 0, kMetric); },
         {},
         {{"cone", {3, 3 + 28 * std::tan(8 * 0.017453292519943295), 28, 0}, 3}},
         // The taper's own shoulder continues the taper up to the shoulder length.
         {{"cone",
           {3 + 28 * std::tan(8 * 0.017453292519943295),
            3 + 30 * std::tan(8 * 0.017453292519943295), 2, 28},
           1}}},
        {"drill 118 deg",
         []
         {
             // The point goes into the side vector, not the tip. Its cone is about 3.004 high and
             // starts at the tiny radius that stands for zero; the cylinder above takes the
             // remaining 16.996 up to the flute length of 20.
             return std::make_unique<qvDrill>(10, Holder(), 40, 20, Arbor(), 118, Shoulder(10, 20),
                                              kMetric);
         },
         {},
         {{"cone", {9.999999747378752e-06, 5, 5 / t59, 0}, 1},
          {"cylinder", {5, 20 - 5 / t59, 5 / t59}, 0}},
         {{"cylinder", {5, 20, 20}, 1}}},
        {"face mill 1 / 40 / 50 / 45 deg",
         []
         {
             // The corner circle is centred at radius 20 and height 1. At 45 degrees it ends at
             // radius 20.707 and height 0.293, where the cone starts. The cone rises 4.293 to
             // radius 25, and a cylinder covers 4.586 to 20. All three belong to the tip.
             return std::make_unique<qvFaceMill>(40, Holder(), 30, 20, Arbor(), 1, 50, 45, 1,
                                                 Shoulder(50, 20), kMetric);
         },
         {{"torus", {21, 1, 0}, 0},
          {"cone", {20 + s45, 25, (25 - 20 - s45), (1 - s45)}, 1},
          {"cylinder", {25, 20 - (25 - 20 - s45) - (1 - s45), (25 - 20 - s45) + (1 - s45)}, 1}},
         {},
         {{"cylinder", {25, 10, 20}, 1}}},
    };
}

TEST(CcToolConversion, TypedToolsDecomposeAsTheirClosedForms)
{
    for (const ToolCase& c : TypedToolCases())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cadcam::qvTypedRevolvedTool> tool;
        ASSERT_NO_THROW(tool = c.make());
        Decomposition d;
        ASSERT_NO_THROW(d.Convert(*tool));
        {
            // The inner braces end the trace label with its part, so a failure in the side is not
            // reported as one in the tip.
            SCOPED_TRACE("tip");
            ExpectPrimitives(d.tip, c.tip, 1e-9);
        }
        {
            SCOPED_TRACE("side");
            ExpectPrimitives(d.side, c.side, 1e-9);
        }
        {
            SCOPED_TRACE("shank");
            ExpectPrimitives(d.shank, c.shank, 1e-9);
        }
        // None of these tools puts anything into the sixth vector.
        EXPECT_EQ(0u, d.spare.Count());
    }
}

TEST(CcToolConversion, HolderAndArborSitAboveTheShoulder)
{
    const cadcam::qvEndMill tool(10, Holder(), 40, 20, Arbor(), kMetric);
    Decomposition d;
    d.Convert(tool);
    // Arbor (5, 0) -> (6, 10) from the shoulder length; holder from the arbor's top.
    ExpectPrimitives(d.arbor, {{"cone", {5, 6, 10 + 1e-12, 40}, 0}}, 1e-9);
    // The holder's base sits at 40 + 10 = 50, so its point heights 0, 2 and 30 become 50, 52 and
    // 80.
    ExpectPrimitives(d.holder,
                     {{"cone", {23, 25, 2 + 1e-12, 50}, 0}, {"cylinder", {25, 28 + 1e-12, 52}, 0}},
                     1e-9); // the reduction may move points by far less than this
}

TEST(CcToolConversion, RadialHullFillsUndercutsOfHolders)
{
    // A holder that narrows again above a collar.
    const cadcam::qvTPoint2d<double> points[] = {{10, 0}, {20, 5}, {12, 10}, {12, 30}, {30, 40}};
    const cadcam::qvEndMill tool(10, cadcam::qvHolderDefinition<double>(points, 5, kMetric), 40, 20,
                                 Arbor(), kMetric);
    Decomposition d;
    d.Convert(tool);
    // The collar's radius holds up to where the profile widens past it again.
    for (const double z : {51.0, 54.0, 56.0, 60.0, 70.0, 79.0, 84.0, 89.0})
    {
        SCOPED_TRACE(z);
        // The point (12, 80) is raised to the collar's radius of 20, and the last cone then runs
        // from 20 to 30 between 80 and 90. At 84 this gives 24, while the unraised line from 12 to
        // 30 would give 19.2. Between 50 and 55 the profile itself is expected, with a slope of 2.
        const double expected = z <= 55.0   ? 10.0 + (z - 50.0) * 2.0
                                : z <= 80.0 ? 20.0
                                            : 20.0 + (z - 80.0);
        EXPECT_NEAR(expected, UnionRadius({&d.holder}, z), 1e-6);
    }
}

TEST(CcToolConversion, DegenerateToolsAreRefusedAsDefinedWrong)
{
    using namespace cadcam;
    struct Case
    {
        std::string name;
        std::function<std::unique_ptr<qvTypedRevolvedTool>()> make;
    };
    // Set stores the values before it checks them: a failed Set leaves the
    // tool degenerate, as a tool read from an old file may be.
    const auto drillWithAngle = [](double angle)
    {
        // Starts as a valid drill, so the constructor succeeds and the angle is the one thing that
        // is wrong afterwards.
        auto drill = std::make_unique<qvDrill>(10, Holder(), 40, 20, Arbor(), 118, Shoulder(10, 20),
                                               kMetric);
        try
        {
            drill->Set(10, 40, angle);
        }
        catch (const misc::qvException&)
        {
        }
        return drill;
    };
    const std::vector<Case> cases = {
        {"drill with flutes inside the point",
         [] {
             // Flutes of 2 end below the top of the point, which needs about 3.004 at 118 degrees,
             // so no height is left for a cylinder. The constructor accepts this, so no detour
             // through Set is needed.
             return std::make_unique<qvDrill>(10, Holder(), 40, 2, Arbor(), 118, Shoulder(10, 2),
                                              kMetric);
         }},
        {"drill with a flat point", [=] { return drillWithAngle(180); }},
        {"drill with a zero point", [=] { return drillWithAngle(0); }},
        {"drill with an inverted point", [=] { return drillWithAngle(-20); }},
        {"slot mill with flutes below twice the corner",
         []
         {
             auto mill = std::make_unique<qvSlotMill>(50, Holder(), 6, Arbor(), 1, 1, kMetric);
             try
             {
                 // Two corners of 3.5 need a height of 7, but the mill is 6 high.
                 mill->Set(50, 6, Arbor(), 3.5, 1);
             }
             catch (const misc::qvException&)
             {
             }
             return mill;
         }},
        {"barrel mill whose fillet misses the profile arc",
         []
         {
             auto mill = std::make_unique<qvBarrelMill>(10, 20, Holder(), 30, 18, Arbor(), 0.1, 12,
                                                        Shoulder(10, 18), kMetric);
             try
             {
                 // Raises the corner from 0.1 to 11 and leaves the other dimensions as they were.
                 mill->Set(10, 20, 30, 18, 11, 12, Arbor());
             }
             catch (const misc::qvException&)
             {
             }
             return mill;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<qvTypedRevolvedTool> tool;
        // Building the tool must succeed; the error under test has to come from the conversion.
        ASSERT_NO_THROW(tool = c.make());
        Decomposition d;
        const misc::qvException error = CatchFrom([&]() { d.Convert(*tool); });
        EXPECT_EQ(7003u, error.GetErrorCode());
        EXPECT_EQ("tool is defined wrong", error.GetErrorMessage());
        // Holder and arbor come first; nothing of the tool's own.
        EXPECT_GT(d.holder.Count(), 0u);
        // The refusal must come before the first primitive of the tool itself, so that no
        // half-converted tool is left in these vectors.
        EXPECT_EQ(0u, d.tip.Count() + d.side.Count() + d.shank.Count());
    }
}

TEST(CcToolConversion, ConvexTipWithoutCornerIgnoresItsFlatness)
{
    using namespace cadcam;
    Decomposition plain, flat;
    // The tool is a temporary that ends with this statement. The primitives belong to the vectors
    // and can still be compared below.
    plain.Convert(
        qvConvexTipMill(10, Holder(), 40, 20, Arbor(), 0, 10, 0, Shoulder(10, 20), kMetric));
    flat.Convert(
        qvConvexTipMill(10, Holder(), 40, 20, Arbor(), 0, 10, 2, Shoulder(10, 20), kMetric));
    // Height at which the arc of radius 10 reaches the tool's radius of 5, about 1.34. The side
    // starts there and is 20 - q high, while the lens itself goes on to 2q inside the cylinder.
    const double q = 10 - std::sqrt(100.0 - 25.0);
    ExpectPrimitives(plain.tip, {{"lens", {10, 10, 0, 0}, 7}});
    ExpectPrimitives(plain.side, {{"cylinder", {5, 20 - q, q}, 6}});
    // Exact equality, as a flatness of 2 must not enter the arithmetic at all when the corner is
    // 0.
    ExpectPrimitives(flat.tip, DescribeAll(plain.tip), 0.0);
    ExpectPrimitives(flat.side, DescribeAll(plain.side), 0.0);
}

// Tools whose primitives, taken together, must reproduce the tool's own
// profile as the tool subsystem draws it.
std::vector<std::pair<std::string, std::function<std::unique_ptr<cadcam::qvTypedRevolvedTool>()>>>
ProfileCases()
{
    using namespace cadcam;
    // No primitives are spelled out here, because the reference is the drawn profile. That allows
    // shapes whose closed form would be long to write. Some tools also appear in the closed-form
    // table, which checks them in both ways.
    return {
        {"ball mill",
         []
         {
             return std::make_unique<qvSpherMill>(10, Holder(), 40, 20, Arbor(), Shoulder(10, 20),
                                                  kMetric);
         }},
        {"bull mill",
         []
         {
             // The shoulder of radius 4.5 starts at 26, above the flutes at 20, so the piece
             // between them from radius 6 to 4.5 is tested too.
             return std::make_unique<qvBullMill>(12, Holder(), 40, 20, Arbor(), 2, Shoulder(9, 26),
                                                 kMetric);
         }},
        {"end mill",
         [] { return std::make_unique<qvEndMill>(10, Holder(), 40, 20, Arbor(), kMetric); }},
        {"slot mill",
         [] { return std::make_unique<qvSlotMill>(50, Holder(), 6, Arbor(), 1.5, 1, kMetric); }},
        {"taper mill", []
         { return std::make_unique<qvTaperMill>(6, Holder(), 30, 28, Arbor(), 0, 8, 0, kMetric); }},
        {"taper mill with corner", []
         { return std::make_unique<qvTaperMill>(6, Holder(), 30, 28, Arbor(), 1, 8, 1, kMetric); }},
        {"dovetail mill", []
         { return std::make_unique<qvDoveMill>(20, Holder(), 40, 6, Arbor(), 0, 45, 0, kMetric); }},
        {"dovetail mill with corner", []
         { return std::make_unique<qvDoveMill>(20, Holder(), 40, 6, Arbor(), 1, 45, 1, kMetric); }},
        {"chamfer mill",
         [] {
             return std::make_unique<qvChamferMill>(2, Holder(), 25, 20, Arbor(), 0, 45, 20, 0,
                                                    kMetric);
         }},
        {"chamfer mill with corner",
         [] {
             return std::make_unique<qvChamferMill>(2, Holder(), 25, 20, Arbor(), 0.5, 30, 20, 1,
                                                    kMetric);
         }},
        {"barrel mill",
         []
         {
             return std::make_unique<qvBarrelMill>(10, 20, Holder(), 30, 18, Arbor(), 0, 12,
                                                   Shoulder(10, 18), kMetric);
         }},
        {"barrel mill with corner",
         []
         {
             return std::make_unique<qvBarrelMill>(10, 20, Holder(), 30, 18, Arbor(), 1, 12,
                                                   Shoulder(10, 18), kMetric);
         }},
        {"convex-tip mill",
         []
         {
             return std::make_unique<qvConvexTipMill>(10, Holder(), 40, 20, Arbor(), 0, 10, 0,
                                                      Shoulder(10, 20), kMetric);
         }},
        {"convex-tip mill with corner",
         []
         {
             return std::make_unique<qvConvexTipMill>(10, Holder(), 40, 20, Arbor(), 1, 10, 1,
                                                      Shoulder(10, 20), kMetric);
         }},
        {"drill",
         []
         {
             return std::make_unique<qvDrill>(10, Holder(), 40, 20, Arbor(), 118, Shoulder(10, 20),
                                              kMetric);
         }},
        {"face mill",
         []
         {
             return std::make_unique<qvFaceMill>(40, Holder(), 30, 20, Arbor(), 1, 50, 45, 1,
                                                 Shoulder(50, 20), kMetric);
         }},
        {"face mill without corner",
         []
         {
             return std::make_unique<qvFaceMill>(40, Holder(), 30, 20, Arbor(), 0, 50, 30, 0,
                                                 Shoulder(50, 20), kMetric);
         }},
        {"lollipop mill",
         [] { return std::make_unique<qvLolMill>(10, Holder(), 40, 20, Arbor(), 6, kMetric); }},
        {"lollipop mill, neck widening",
         []
         {
             return std::make_unique<qvLolMill>(10, Holder(), 40, 20, Arbor(), 6, Shoulder(8, 30),
                                                kMetric);
         }},
        {"lollipop mill, neck narrowing",
         []
         {
             // The tool refuses a neck wider than its shoulder; Set stores
             // the neck before it checks.
             auto mill = std::make_unique<qvLolMill>(10, Holder(), 40, 20, Arbor(), 4,
                                                     Shoulder(5, 30), kMetric);
             try
             {
                 // Makes the neck 6 wide against a shoulder of 5. The exception is expected and
                 // dropped, and the returned mill keeps the new neck.
                 mill->Set(10, 6);
             }
             catch (const misc::qvException&)
             {
             }
             return mill;
         }},
        {"lollipop mill, short flutes",
         [] {
             // The flute length of 6 is less than the ball's diameter of 10, so the cutting part
             // ends within the ball.
             return std::make_unique<qvLolMill>(10, Holder(), 40, 6, Arbor(), 6, Shoulder(8, 30),
                                                kMetric);
         }},
    };
}

TEST(CcToolConversion, PrimitivesReproduceTheToolsOwnProfile)
{
    for (const auto& c : ProfileCases())
    {
        SCOPED_TRACE(c.first);
        std::unique_ptr<cadcam::qvTypedRevolvedTool> tool;
        ASSERT_NO_THROW(tool = c.second());
        Decomposition d;
        ASSERT_NO_THROW(d.Convert(*tool));
        const cadcam::qv2dPolyLine<double> profile = ToolProfile(*tool);
        // Stops at the shoulder length, since holder and arbor are left out of the profile as well
        // as of the vectors. The tolerance of 1e-5 has room for the small radius that replaces a
        // drill's sharp point.
        ExpectUnionFollowsProfile({&d.tip, &d.side, &d.shank}, profile, 0.0,
                                  tool->GetShoulderLength(), 1e-5);
    }
}

TEST(CcToolConversion, GenericToolPartsFollowTheirContours)
{
    using namespace cadcam;
    // Cutting part: flat bottom, convex corner arc, straight side.
    qv2dContour<double> cutting;
    // The contour starts and ends on the axis, with flat lines at 0 and 15. These have no height
    // and give no primitive; the arc and the vertical line carry the outline.
    cutting.PushBack(Line(0, 0, 3, 0));
    cutting.PushBack(Arc(3, 2, 2, 270, 90));
    cutting.PushBack(Line(5, 2, 5, 15));
    cutting.PushBack(Line(5, 15, 0, 15));
    qvRevolvedSolidDefinition<double> cuttingSolid(kMetric);
    cuttingSolid.SetContour(cutting);
    // Non-cutting part: a neck of lines only.
    qv2dPolyLine<double> neck;
    // Given in heights of its own from 0 to 14. The tool decides where the neck goes, so these are
    // shifted before the comparison.
    for (const auto& p :
         {std::make_pair(0.0, 0.0), std::make_pair(4.0, 0.0), std::make_pair(4.0, 10.0),
          std::make_pair(6.0, 14.0), std::make_pair(0.0, 14.0)})
        neck.AppendPoint(Point(p.first, p.second));
    const qvRevolvedSolidDefinition<double> neckSolid(neck, kMetric);

    std::unique_ptr<qvGenericRevolvedTool> tool;
    ASSERT_NO_THROW(tool = std::make_unique<qvGenericRevolvedTool>(
                        Holder(), Arbor(), qvNonCuttingPartDefinition<double>(neckSolid),
                        qvCuttingPartDefinition<double>(cuttingSolid), kMetric));
    Decomposition d;
    // Caught by hand so that the failure shows the complete error message. FAIL also leaves the
    // test, since the counts below would mean nothing.
    try
    {
        d.Convert(*tool);
    }
    catch (const misc::qvException& error)
    {
        FAIL() << error.GetCompleteErrorMessage();
    }
    // Without a primitive the sampling would report a long row of gaps; stopping here names the
    // cause.
    ASSERT_GT(d.side.Count(), 0u);
    ASSERT_GT(d.shank.Count(), 0u);
    // The whole cutting part goes to the side vector, even the corner at its bottom.
    EXPECT_EQ(0u, d.tip.Count());
    // Read from the tool instead of assuming the cutting part's height of 15, so the test follows
    // the tool's own placing of the neck.
    const double neckBase = tool->GetNonCuttingParts().front().m_baseHeight;
    ExpectUnionFollowsProfile({&d.side}, Polygonize(cutting), 0.0, 15.0, 1e-6);
    cadcam::qv2dPolyLine<double> shiftedNeck;
    for (const auto& p : neck.GetPoints())
        shiftedNeck.AppendPoint(Point(p->GetX(), p->GetY() + neckBase));
    // The neck may deviate by 0.006, still less than the decomposition's tolerance of 0.01,
    // whereas the cutting part with its arc has to match within 1e-6.
    ExpectUnionFollowsProfile({&d.shank}, shiftedNeck, neckBase, neckBase + 14.0, 0.006);
}

} // namespace

} // namespace test_cc_decomposition
