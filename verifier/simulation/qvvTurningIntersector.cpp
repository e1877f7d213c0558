/*
 * Cuts workpiece material with a lathe tool whose profile turns about one rotary axis.
 * Construction wraps the workpiece views in adapters, splits the tool contour into convex polygons
 * and derives the angle steps from them. Intersect moves a trace into a system whose x axis is the
 * turning axis, divides it into steps, and each Step places and sweeps the polygons in the (axial,
 * radial) plane before cutting. With all three views present the cut goes to the rotational field
 * and, if that changed, to a buffer that reaches the views only on Flush; otherwise the nails of
 * the existing views are cut directly.
 */
#include "verifier/simulation/qvvTurningIntersector.h"

#include "foundation/cadcam/SimplifyPolyline.h"
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/cadcam/qvConvexHull2d.h"
#include "foundation/geometry/PolygonizeToClosedPolyLine.h"
#include "foundation/geometry/RemoveClosePoints.h"
#include "foundation/geometry/qv2dConvexDecomposition.h"
#include "foundation/geometry/qv2dSelfintersectionResolver.h"
#include "foundation/geometry/qvPolyLineSelfIntersection.h"
#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/simulation/qvvTurningIntersectionBuffer.h"
#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

typedef Korbel::Vector<double, 2> V2;
typedef Korbel::Vector<double, 3> V3;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qv2dPolyLine<double> PolyLine;
typedef std::vector<misc::qvAutoPointer<cadcam::qv2dGeometry<double>>> ContourList;

const char* const kSource = "qvVerifierCore/src/qvvTurningIntersector";
const char* const kLegacyModel =
    "Cannot handle 5x-legacy-model in qvvTurningIntersector::InitializeIntersectionBuffer";
const double kPolygoniserTolerance = 1.0;
const double kRadiansToDegrees = 57.29577951308232;
const float kPlaneTolerance = 1e-6f;

// Copies of the lathe part's 2d contours.
class ContourExtractor : public cadcam::qvSolidDefinitionVisitorGetter<double>
{
public:
    explicit ContourExtractor(ContourList& contours) : m_contours(contours) {}

    void Visit(const cadcam::qvMeshSolidDefinition<double>& solid) override
    {
        // A mesh without a profile adds nothing; if no contour is found at all,
        // InitializeToolContour logs it and leaves the part list empty.
        const misc::qvAutoPointer<cadcam::qv2dGeometry<double>> profile =
            solid.GetProfileGeometry();
        if (!profile.IsNull())
            m_contours.push_back(profile);
    }
    void Visit(const cadcam::qvExtrudedSolidDefinition<double>& solid) override
    {
        for (const PolyLine& contour : solid.GetContourSet().m_contours)
            m_contours.push_back(
                misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new PolyLine(contour)));
    }
    // A revolved solid is accepted but contributes no contour, whereas a solid of an unhandled
    // kind ends in the throwing overload below.
    void Visit(const cadcam::qvRevolvedSolidDefinition<double>&) override {}
    void Visit(const cadcam::qvSolidDefinition<double>&) override
    {
        throw misc::qvException(0,
                                "Unknown solid-definition in ContourExtractor::Visit( const "
                                "qvSolidDefinition<double>& visitor )!",
                                nullptr);
    }

private:
    // Belongs to the caller and must outlive the extractor; contours are appended, so several
    // visits add up in one list.
    ContourList& m_contours;
};

double BoxDiagonal(const PolyLine& polyline)
{
    // The first point has to seed the box, or the origin would count as a corner: points (10, 10)
    // and (13, 14) give a diagonal of 5, while starting from zero would give about 19.1.
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool first = true;
    for (const auto& point : polyline.GetPoints())
    {
        const double x = point->GetX();
        const double y = point->GetY();
        if (first)
        {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return std::hypot(maxX - minX, maxY - minY);
}

// One contour into convex parts, appended.
void DecomposeContour(const cadcam::qv2dGeometry<double>& contour, std::vector<PolyLine>& parts)
{
    const PolyLine closed = cadcam::PolygonizeToClosedPolyLine(contour, kPolygoniserTolerance);
    if (closed.GetPointCount() == 0)
        return;
    // Tolerances scale with the contour's size, so small and large tools are thinned alike: a
    // diagonal of 20 gives 0.0002. The lower bounds of 1e-8 here and 1e-12 further down keep the
    // tolerance above zero for a contour that shrinks to a point.
    const double d = BoxDiagonal(closed);
    const PolyLine thinned = cadcam::RemoveClosePoints(closed, std::max(1e-8, d * 1e-5));
    std::vector<PolyLine> simple;
    // A contour that crosses itself is first resolved into separate polylines, each of which is
    // then decomposed on its own; a contour without crossings goes through unchanged as a single
    // entry.
    if (cadcam::HasSelfIntersections(thinned))
    {
        cadcam::qv2dSelfintersectionResolver resolver;
        resolver.Resolve(thinned, simple, d * 1e-5, false);
    }
    else
        simple.push_back(thinned);
    for (const PolyLine& polyline : simple)
    {
        const PolyLine simplified = cadcam::SimplifyPolyline(polyline, std::max(1e-12, d * 1e-5));
        cadcam::qv2dConvexDecomposition(simplified, parts);
    }
}

// Fallback for contours that cannot be decomposed: one hull per contour, in the same order. A hull
// is convex as the later steps expect, but it fills the contour's hollows, so the tool then cuts
// more than its true shape would.
std::vector<PolyLine> ConvexHulls(const ContourList& contours)
{
    std::vector<PolyLine> hulls;
    for (const auto& contour : contours)
    {
        const PolyLine closed = cadcam::PolygonizeToClosedPolyLine(*contour, kPolygoniserTolerance);
        std::vector<cadcam::qvTPoint2d<double>> points;
        for (const auto& point : closed.GetPoints())
            points.emplace_back(point->GetX(), point->GetY());
        PolyLine hull;
        cadcam::ComputeConvexHull2d(points, hull, 1e-5);
        hulls.push_back(hull);
    }
    return hulls;
}

void LogDecompositionFailure(int line, const std::string& text)
{
    qvvDebugLog(kSource, line, "Could not decompose lathe-tool-contour: " + text);
}

// Axial range, and the range of |radial| over the polygon.
void RotationalBox(const Korbel::ProfilePolygon& polygon, float& axialMin, float& axialMax,
                   float& radialMin, float& radialMax)
{
    const Korbel::AABoundingBox<double, 2>& box = polygon.GetBox();
    axialMin = static_cast<float>(box.GetMin()[0]);
    axialMax = static_cast<float>(box.GetMax()[0]);
    const double low = box.GetMin()[1];
    const double high = box.GetMax()[1];
    // A polygon that touches or crosses the axis reaches radius zero: radial values -3 to 5 give 0
    // to 5. One wholly below the axis is folded over, so -7 to -2 gives 2 to 7.
    if (low <= 0.0 && high >= 0.0)
    {
        radialMin = 0.0f;
        radialMax = static_cast<float>(std::max(-low, high));
    }
    else
    {
        radialMin = static_cast<float>(std::min(std::fabs(low), std::fabs(high)));
        radialMax = static_cast<float>(std::max(std::fabs(low), std::fabs(high)));
    }
}

// The turning-system box of the polygon revolved about x.
void RevolvedBox(const Korbel::ProfilePolygon& polygon, float minimum[3], float maximum[3])
{
    // The inner radius is computed but not used, since a box about the axis cannot express the
    // hole: a polygon at radius 2 to 7 gives -7 to 7 in both y and z.
    float radialMin = 0.0f;
    RotationalBox(polygon, minimum[0], maximum[0], radialMin, maximum[1]);
    maximum[2] = maximum[1];
    minimum[1] = minimum[2] = -maximum[1];
}

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 / 4 is 0, but
// FloorDiv(-1, 4) is -1. CutNails needs this when the box starts below the first row of its
// interleaving division.
int32_t FloorDiv(int32_t a, int32_t b)
{
    const int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

float Component(const P3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Compares exactly, without tolerance. Two quaternions of opposite sign describe the same rotation
// but count as different here; Intersect then takes the turning path with angles of zero, which
// still comes down to one substep.
bool SameOrientation(const MATH::Quaternion<float>& a, const MATH::Quaternion<float>& b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

// Steps needed to turn by the angle with the given step; a step that is not
// positive (no extent or no tolerance) cannot subdivide.
int32_t StepsFor(float angle, float step)
{
    // Written as a negated comparison so that a NaN step also lands here. Otherwise the result is
    // at least 1 and each part is smaller than the step: an angle of 10 with a step of 3 gives 4
    // parts of 2.5, and an exact multiple such as 9 also gives 4.
    if (!(step > 0.0f))
        return 1;
    return static_cast<int32_t>(std::floor(angle / step)) + 1;
}

} // namespace

// Joins the changed flags and grows the box to enclose both, so the box covers the swept region
// even where no material was removed.
void qvvTurningIntersectionResult::Merge(const qvvTurningIntersectionResult& other)
{
    m_changed = m_changed || other.m_changed;
    for (int k = 0; k < 3; ++k)
    {
        m_minimum[k] = std::min(m_minimum[k], other.m_minimum[k]);
        m_maximum[k] = std::max(m_maximum[k], other.m_maximum[k]);
    }
}

qvvTurningIntersector::qvvTurningIntersector(const Parameters& parameters)
    : m_parameters(parameters)
{
    if (parameters.m_workpiece == nullptr || parameters.m_definition.IsNull())
        misc::ThrowNullPointerAccess();
    qvvExtFieldWorkpiece& workpiece = *parameters.m_workpiece;
    for (int32_t v = 0; v < workpiece.GetViewCount(); ++v)
    {
        qvvListSurface& surface =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
        qvvListSurfaceGridXY grid;
        grid.m_x = surface.GetXScaling();
        // Rows are limited to those of this intersector's interleaving division, while the x
        // scaling stays that of the full surface. The nail groups come from the intersection
        // structure of the same division, so grid and groups have to be chosen with the same
        // interleaving.
        grid.m_y =
            qvvListSurfaceInterleavedScaling(surface.GetYScaling(), parameters.m_interleaving);
        qvvNailGroupField* groups =
            &surface.GetIntersectionStructures().Get(parameters.m_interleaving).GetNailGroupField();
        m_viewAdapters[v] =
            AdapterPointer(new qvvListSurfaceNailSetAdapter(surface, groups, grid, 0.0f));
    }
    // Sorts the adapters by their role relative to the turning axis. Afterwards the cutting code
    // reads only the turning order, in which view i has grid axes i and i + 1 and nails along i +
    // 2, counted modulo 3 with x as the turning axis.
    AssignViewsByTurningAxis(m_viewAdapters[0], m_viewAdapters[1], m_viewAdapters[2],
                             m_turningAdapters[0], m_turningAdapters[1], m_turningAdapters[2],
                             parameters.m_turningAxis);
    // The order matters: the step angles are derived from the boxes of the contour parts that this
    // call creates.
    InitializeToolContour(*parameters.m_definition, parameters.m_contourOffset);
    InitializeStepAngles();
}

qvvTurningIntersector::~qvvTurningIntersector()
{
    // An exception that leaves a destructor ends the program, and building the statistics text
    // allocates memory, so a failure there is swallowed.
    try
    {
        PrintStatistics();
    }
    catch (...)
    {
    }
}

void qvvTurningIntersector::InitializeToolContour(
    const cadcam::qvSolidDefinition<double>& definition, float contourOffset)
{
    ContourList contours;
    ContourExtractor extractor(contours);
    // Runs ahead of the try block, so the exception for an unknown solid reaches the creator of
    // the intersector and does not trigger the hull fallback.
    definition.AcceptVisitor(extractor);
    if (contours.empty())
    {
        qvvDebugLog(kSource, 324,
                    "qvvLatheToolIntersector::InitializeToolContour: qvLatheTool has no contour!");
        return;
    }

    std::vector<PolyLine> parts;
    try
    {
        for (const auto& contour : contours)
            DecomposeContour(*contour, parts);
    }
    catch (const misc::qvException& error)
    {
        LogDecompositionFailure(369, error.GetErrorMessage());
        if (!qvvEngineDebug::GetInstance()->ConvexHullFallback)
            throw;
        // Replaces the whole list, including parts of contours that had already been decomposed
        // before the failure; keeping those would place the same contour in the list twice.
        parts = ConvexHulls(contours);
    }
    catch (const std::exception& error)
    {
        LogDecompositionFailure(378, error.what());
        if (!qvvEngineDebug::GetInstance()->ConvexHullFallback)
            throw;
        parts = ConvexHulls(contours);
    }

    // The offset's sign selects the side through the third constructor argument and its size is
    // passed as a positive distance.
    const double offset = std::fabs(static_cast<double>(contourOffset));
    const cadcam::qv2dPolygonOffseter<double> offsetter(1, 1, contourOffset >= 0.0f ? 1 : 0);
    for (PolyLine& part : parts)
    {
        // Gives each part a positive signed area before offsetting, so that the chosen side means
        // the same for all parts whatever direction the decomposition returned them in.
        if (part.GetPointCount() > 2 && cadcam::GetSignedArea(part) < 0.0)
            part.Reverse();
        if (part.GetPointCount() > 2)
        {
            const misc::qvAutoPointer<cadcam::qv2dContour<double>> result =
                offsetter.Offset(part, offset);
            if (!result.IsNull() && !result->IsEmpty())
                part = cadcam::PolygonizeToClosedPolyLine(*result, kPolygoniserTolerance);
            else
                part.Clear();
        }

        // An offset that leaves nothing clears the part, which is then logged and dropped here.
        // Parts of two points are not offset but are kept, giving a polygon of two opposite edges.
        if (part.GetPointCount() <= 1)
        {
            std::ostringstream text;
            text << "Encountered convex contour with only " << part.GetPointCount()
                 << " points in qvvTurningIntersector::InitializeToolContour!";
            qvvDebugLog(kSource, 442, text.str());
            continue;
        }
        qvvTurningContourPart contourPart;
        std::vector<V2> points;
        for (const auto& point : part.GetPoints())
            points.emplace_back(point->GetX(), point->GetY());
        // The modulo closes the ring: four points give the edges 0-1, 1-2, 2-3 and 3-0 with ids 0
        // to 3. PlaceParts carries these ids over to the placed polygon.
        for (size_t k = 0; k < points.size(); ++k)
            contourPart.m_basePolygon.AddEdge(points[k], points[(k + 1) % points.size()],
                                              static_cast<int32_t>(k));
        contourPart.m_basePolygon.Update();
        m_contourParts.push_back(contourPart);
    }
}

void qvvTurningIntersector::InitializeStepAngles()
{
    double maxX = 0.0;
    double maxY = 0.0;
    for (const qvvTurningContourPart& part : m_contourParts)
    {
        const Korbel::AABoundingBox<double, 2>& box = part.m_basePolygon.GetBox();
        maxX = std::max({maxX, std::fabs(box.GetMin()[0]), std::fabs(box.GetMax()[0])});
        maxY = std::max({maxY, std::fabs(box.GetMin()[1]), std::fabs(box.GetMax()[1])});
    }
    const double t = m_parameters.m_chordTolerance;
    // The angle at which a point at the largest distance from the tool origin departs by the chord
    // tolerance, from r * (1 - cos(angle)) = t. With t = 0.01 and r = 50 the cosine is 0.9998, an
    // angle of about 1.15 degrees. A larger tool therefore gets finer steps.
    m_xAngleStep = static_cast<float>(MATH::SafeAcos(1.0 - t / maxX) * kRadiansToDegrees);
    m_zAngleStep = static_cast<float>(MATH::SafeAcos(1.0 - t / maxY) * kRadiansToDegrees);
}

void qvvTurningIntersector::InitializeIntersectionBuffer()
{
    // The buffer needs all three views. Step calls CutRotational only when they exist, so that
    // path does not reach this exception.
    if (m_turningAdapters[0].IsNull() || m_turningAdapters[1].IsNull() ||
        m_turningAdapters[2].IsNull())
        throw misc::qvException(0, kLegacyModel, nullptr);
    m_buffer = misc::qvAutoPointer<qvvTurningIntersectionBuffer>(new qvvTurningIntersectionBuffer(
        *m_turningAdapters[0], *m_turningAdapters[1], *m_turningAdapters[2]));
}

qvvTurningIntersectionResult
qvvTurningIntersector::Intersect(const qvvGeneralLinearToolTrace& trace, const qvvCutMarker& marker,
                                 const qvvSolidIntersectorSubtractionOptions& options)
{
    // The marker carries what new boundaries receive; the options add nothing here.
    (void)options;
    qvvGeneralLinearToolTrace local(trace);
    const auto axis = static_cast<qvVeskanVerifier::TurningRotaryAxis>(m_parameters.m_turningAxis);
    // Works on a copy, leaving the caller's trace as it was. Everything from here to the box
    // conversion at the end is in the system where the turning axis is x.
    qvvTurningTransformations::Transform_To_TurningAxisIsX_System(local, axis);
    const MATH::Frame<float> start = local.GetStartFrame();
    const MATH::Frame<float> end = local.GetEndFrame();

    qvvTurningIntersectionResult result;
    if (SameOrientation(start.m_orientation, end.m_orientation))
        result = Step(start, end, marker);
    else
    {
        const P3 unitZ(0.0f, 0.0f, 1.0f);
        const P3 unitX(1.0f, 0.0f, 0.0f);
        // Measures how far the tool's z and x axes turn between the two frames. Each angle is
        // divided by its own step and the larger count wins, so the stricter of the two limits
        // holds.
        const float thetaZ = static_cast<float>(
            MATH::SafeAcos(static_cast<double>(
                start.m_orientation.Rotate(unitZ).Dot(end.m_orientation.Rotate(unitZ)))) *
            kRadiansToDegrees);
        const float thetaX = static_cast<float>(
            MATH::SafeAcos(static_cast<double>(
                start.m_orientation.Rotate(unitX).Dot(end.m_orientation.Rotate(unitX)))) *
            kRadiansToDegrees);
        const int32_t n = std::max(StepsFor(thetaZ, m_zAngleStep), StepsFor(thetaX, m_xAngleStep));
        MATH::Frame<float> previous = start;
        for (int32_t k = 1; k <= n; ++k)
        {
            // The last substep takes the end frame itself, so interpolation rounding cannot shift
            // the final position. Earlier ones use the fraction k / n, for example 0.25 for the
            // first of four.
            MATH::Frame<float> current = end;
            if (k < n)
            {
                const float s = static_cast<float>(k) / static_cast<float>(n);
                current.m_position = start.m_position + (end.m_position - start.m_position) * s;
                current.m_orientation =
                    MATH::Quaternion<float>::Nlerp(start.m_orientation, end.m_orientation, s);
            }
            // A step sweeps the polygon with the orientation of its first frame only. Running it
            // again in the opposite direction adds the sweep with the other orientation, so both
            // ends of the substep are cut.
            result.Merge(Step(previous, current, marker));
            result.Merge(Step(current, previous, marker));
            previous = current;
        }
    }

    if (!result.IsEmpty())
    {
        const P3 low = qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
            P3(result.m_minimum[0], result.m_minimum[1], result.m_minimum[2]), axis);
        const P3 high = qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
            P3(result.m_maximum[0], result.m_maximum[1], result.m_maximum[2]), axis);
        for (int k = 0; k < 3; ++k)
        {
            result.m_minimum[k] = Component(low, k);
            result.m_maximum[k] = Component(high, k);
        }
    }
    return result;
}

void qvvTurningIntersector::PlaceParts(const MATH::Frame<float>& from, const MATH::Frame<float>& to)
{
    // The profile lies in the tool's x-z plane, so this is that plane's normal after rotation. The
    // plane contains the turning axis when the normal has no x component and both positions lie in
    // the plane.
    const P3 normal = from.m_orientation.Rotate(P3(0.0f, -1.0f, 0.0f));
    const bool containsAxis = std::fabs(normal.Dot(from.m_position)) <= kPlaneTolerance &&
                              std::fabs(normal.Dot(to.m_position)) <= kPlaneTolerance &&
                              std::fabs(normal.x) <= kPlaneTolerance;
    // The direction inside the tool plane that is perpendicular to the axis. For an unrotated tool
    // the normal is (0, -1, 0) and the direction becomes (0, 0, 1), so the radial value is simply
    // z.
    V3 radialDirection(0.0, static_cast<double>(normal.z), -static_cast<double>(normal.y));
    const double length = std::hypot(radialDirection[1], radialDirection[2]);
    if (length > 0.0)
    {
        radialDirection[1] /= length;
        radialDirection[2] /= length;
    }
    auto rotational = [&](const P3& p)
    {
        // In a plane through the axis the radial value keeps its sign, so a profile crossing the
        // axis stays undistorted. In any other plane it is the distance from the axis, which is
        // never negative: y = 3 and z = 4 give 5.
        const double radial =
            containsAxis
                ? radialDirection[1] * p.y + radialDirection[2] * p.z
                : std::sqrt(static_cast<double>(p.y) * p.y + static_cast<double>(p.z) * p.z);
        return V2(static_cast<double>(p.x), radial);
    };
    const V2 startPoint = rotational(from.m_position);
    const V2 endPoint = rotational(to.m_position);

    for (qvvTurningContourPart& part : m_contourParts)
    {
        // Rebuilt from the base polygon for each step, so rounding does not accumulate from one
        // placement to the next.
        part.m_placedPolygon = Korbel::ProfilePolygon();
        for (const Korbel::ProfilePolygon::ProfileEdge& edge : part.m_basePolygon.GetEdges())
        {
            const P3 a = from.m_orientation.Rotate(P3(static_cast<float>((*edge.m_from)[0]), 0.0f,
                                                      static_cast<float>((*edge.m_from)[1]))) +
                         from.m_position;
            const P3 b = from.m_orientation.Rotate(P3(static_cast<float>((*edge.m_to)[0]), 0.0f,
                                                      static_cast<float>((*edge.m_to)[1]))) +
                         from.m_position;
            part.m_placedPolygon.AddEdge(rotational(a), rotational(b), edge.m_id);
        }
        part.m_placedPolygon.Update();
        for (int k = 0; k < 2; ++k)
        {
            // Kept for Draw, which shows the path of the tool origin as a line.
            part.m_startPoint[k] = static_cast<float>(startPoint[k]);
            part.m_endPoint[k] = static_cast<float>(endPoint[k]);
        }
        part.m_sweptPolygon = Korbel::ProfilePolygon();
        // The sweep translates from the first point to the second.
        part.m_placedPolygon.Sweep(V2(0.0, 0.0), endPoint - startPoint, part.m_sweptPolygon);
    }
}

qvvTurningIntersectionResult qvvTurningIntersector::Step(const MATH::Frame<float>& from,
                                                         const MATH::Frame<float>& to,
                                                         const qvvCutMarker& marker)
{
    PlaceParts(from, to);
    const bool threeViews = !m_turningAdapters[0].IsNull() && !m_turningAdapters[1].IsNull() &&
                            !m_turningAdapters[2].IsNull();
    const bool oldTurning = qvvEngineDebug::GetInstance()->UseOldXTurning;

    qvvTurningIntersectionResult result;
    // Direct nail cutting serves workpieces that lack a view. With UseOldXTurning it runs in
    // addition to the rotational cut below, not in place of it.
    if (!threeViews || oldTurning)
    {
        for (AdapterPointer& adapter : m_turningAdapters)
            if (!adapter.IsNull())
            {
                // CutNails reads value and flag from the adapters, so they must be set before the
                // first part is cut.
                adapter->m_elementValue = marker.m_value;
                adapter->m_elementFlag = marker.m_flag1;
            }
        // The cut stands on the left of the "or" so that it runs for each part; the other way
        // round, the first change would skip the remaining parts.
        for (qvvTurningContourPart& part : m_contourParts)
            result.m_changed = CutNails(part.m_sweptPolygon) || result.m_changed;
    }
    if (threeViews)
        for (qvvTurningContourPart& part : m_contourParts)
            result.m_changed = CutRotational(part.m_sweptPolygon, marker) || result.m_changed;

    for (qvvTurningContourPart& part : m_contourParts)
    {
        qvvTurningIntersectionResult box;
        RevolvedBox(part.m_sweptPolygon, box.m_minimum, box.m_maximum);
        result.Merge(box);
    }
    return result;
}

bool qvvTurningIntersector::CutRotational(const Korbel::ProfilePolygon& polygon,
                                          const qvvCutMarker& marker)
{
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        m_parameters.m_workpiece->GetRotationalFieldInstance();
    const int32_t axis = m_parameters.m_turningAxis;
    bool changed = SubtractPolygonFromRotationalField(instance.GetField(axis), polygon, marker);
    // A dirty instance has a second, updated field that must receive the same cut. Its answer then
    // replaces the first one and decides whether the buffer gets the polygon.
    if (changed && instance.IsDirty())
        changed = SubtractPolygonFromRotationalField(
            instance.GetUpdatedRotationalFieldInstance(axis, true), polygon, marker);
    float axialMin = 0.0f, axialMax = 0.0f, radialMin = 0.0f, radialMax = 0.0f;
    RotationalBox(polygon, axialMin, axialMax, radialMin, radialMax);
    instance.MarkRendererChangedRegion(axialMin, radialMin, axialMax, radialMax);
    if (changed)
    {
        // Created on the first cut that changes something, so an intersector that never removes
        // material does not allocate a buffer field.
        if (m_buffer.IsNull())
            InitializeIntersectionBuffer();
        m_buffer->AddPolygon(polygon, marker);
    }
    return changed;
}

bool qvvTurningIntersector::CutNails(const Korbel::ProfilePolygon& polygon)
{
    if (m_contourParts.empty())
        return false;
    float boxMin[3];
    float boxMax[3];
    RevolvedBox(polygon, boxMin, boxMax);
    // The crossing queries cache per line.
    Korbel::ProfilePolygon work(polygon);
    const int32_t divisions = m_parameters.m_interleaving.GetDivisionCount();
    const int32_t number = m_parameters.m_interleaving.GetDivisionNumber();
    std::vector<Korbel::RayCrossing> crossings;
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        if (m_turningAdapters[i].IsNull())
            continue;
        qvvListSurfaceNailSetAdapter& adapter = *m_turningAdapters[i];
        adapter.ResetChanged();
        // View i spans the grid axes a and b, and its nails run along c: view 0 has nails along z,
        // view 1 along x and view 2 along y. The statistics are indexed by c, the nail direction.
        const int a = i;
        const int b = (i + 1) % 3;
        const int c = (i + 2) % 3;
        const qvVeskanVerifier::FieldCoordinateScaling& first = adapter.GetContainer().m_x;
        const qvVeskanVerifier::FieldCoordinateScaling& second =
            adapter.GetContainer().m_y.m_baseScaling;
        const int32_t rows = adapter.GetContainer().m_y.m_count;
        const int32_t i0 = std::max(
            0, static_cast<int32_t>(std::floor((boxMin[a] - first.m_origin) / first.m_step)));
        const int32_t i1 =
            std::min(first.m_count - 1,
                     static_cast<int32_t>(std::ceil((boxMax[a] - first.m_origin) / first.m_step)));
        // Row r lies at base index r * divisions + number. With 4 divisions and number 1 the rows
        // sit at 1, 5, 9 and 13; a box from 6.3 to 10.2 gives rows 1 to 3 before clamping.
        // Rounding outwards may test a row beside the box but does not miss one inside it.
        const int32_t j0 =
            std::max(0, FloorDiv(static_cast<int32_t>(
                                     std::floor((boxMin[b] - second.m_origin) / second.m_step)) -
                                     number,
                                 divisions));
        const int32_t j1 =
            std::min(rows - 1, FloorDiv(static_cast<int32_t>(std::ceil(
                                            (boxMax[b] - second.m_origin) / second.m_step)) -
                                            number + divisions - 1,
                                        divisions));
        const qvvNailElementData data{adapter.m_elementValue, adapter.m_elementFlag};
        for (int32_t row = j0; row <= j1; ++row)
            for (int32_t column = i0; column <= i1; ++column)
            {
                ++m_nailTests[c];
                V3 start;
                start[a] =
                    static_cast<double>(static_cast<float>(column) * first.m_step + first.m_origin);
                start[b] = static_cast<double>(
                    static_cast<float>(row * divisions + number) * second.m_step + second.m_origin);
                // The ray starts at the lower face of the box, so crossing distances count from
                // there. They become nail coordinates by adding the base below: a box minimum of
                // -20, a nail origin of -50 and a distance of 5 give 35.
                start[c] = static_cast<double>(boxMin[c]);
                crossings.clear();
                if (c == 0)
                    work.RevolvedCrossingsAlongX(start, crossings);
                else if (c == 1)
                    work.RevolvedCrossingsAlongY(start, crossings);
                else
                    work.RevolvedCrossingsAlongZ(start, crossings);
                if (crossings.empty())
                    continue;
                ++m_nailHits[c];
                // Crossings are used in pairs of entry and exit, so a ring-shaped cut gives two
                // intervals on a nail through its hole. A last crossing without a partner is
                // ignored.
                for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                {
                    const Korbel::RayCrossing& entry = crossings[k];
                    const Korbel::RayCrossing& exit = crossings[k + 1];
                    const float base = boxMin[c] - adapter.GetNailOrigin();
                    const float from = base + static_cast<float>(entry.m_t);
                    const float to = base + static_cast<float>(exit.m_t);
                    // Reversed because the new surface belongs to the material that remains, and
                    // reordered to (a, b, c) so that z runs along the nail. The material below the
                    // cut must face up the nail and the material above it down, which the two sign
                    // tests enforce.
                    P3 normalFrom(static_cast<float>(-entry.m_normal[a]),
                                  static_cast<float>(-entry.m_normal[b]),
                                  static_cast<float>(-entry.m_normal[c]));
                    P3 normalTo(static_cast<float>(-exit.m_normal[a]),
                                static_cast<float>(-exit.m_normal[b]),
                                static_cast<float>(-exit.m_normal[c]));
                    if (normalFrom.z < 0.0f)
                        normalFrom = normalFrom * -1.0f;
                    if (normalTo.z > 0.0f)
                        normalTo = normalTo * -1.0f;
                    adapter.SubtractInterval(column, row, from, to, normalFrom, normalTo, data,
                                             data);
                }
            }
        changed = adapter.HasChanged() || changed;
    }
    return changed;
}

bool qvvTurningIntersector::Flush()
{
    // Counts calls, including those that find no buffer because nothing has been cut rotationally
    // yet.
    ++m_flushCount;
    if (m_buffer.IsNull())
        return false;
    return m_buffer->Flush();
}

void qvvTurningIntersector::Draw()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    glPushMatrix();
    qvvTurningTransformations::ApplyGlTurningAxisRotation(m_parameters.m_turningAxis);
    glDisable(GL_LIGHTING);
    if (debug->DrawTracePolygon)
    {
        for (const qvvTurningContourPart& part : m_contourParts)
        {
            for (const Korbel::ProfilePolygon* polygon :
                 {&part.m_sweptPolygon, &part.m_placedPolygon})
            {
                // Mirrors a copy, so drawing leaves the stored polygons untouched. Only a polygon
                // entirely on or below the axis is flipped to the positive side.
                Korbel::ProfilePolygon shown(*polygon);
                if (!shown.GetEdges().empty() && shown.GetBox().GetMax()[1] <= 0.0)
                    shown.Mirror();
                if (polygon == &part.m_sweptPolygon)
                    glColor3f(1.0f, 1.0f, 0.0f);
                else
                    glColor3f(1.0f, 0.0f, 0.0f);
                shown.DrawEdges();
            }
            // The start point's sign is applied to both ends, which preserves the line's shape:
            // radial values -4 and 1 are drawn as 4 and -1.
            const float sign = part.m_startPoint[1] < 0.0f ? -1.0f : 1.0f;
            glColor3f(0.0f, 1.0f, 0.0f);
            glBegin(GL_LINES);
            glVertex3f(part.m_startPoint[0], sign * part.m_startPoint[1], 0.0f);
            glVertex3f(part.m_endPoint[0], sign * part.m_endPoint[1], 0.0f);
            glEnd();
        }
    }
    if (debug->DrawTurningBuffer && !m_buffer.IsNull())
        m_buffer->Draw();
    glPopMatrix();
}

void qvvTurningIntersector::PrintStatistics() const
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    // Both debug switches are needed. Only CutNails raises the hit and test counters, so cuts made
    // purely through the rotational field do not appear in them; the letters name the nail
    // direction.
    if (!debug->PrintSolidNailCuts || !debug->ShowDebugMessages)
        return;
    std::ostringstream cuts;
    cuts << "Lathe tool nailcuts for " << static_cast<const void*>(this) << ": "
         << (m_nailHits[0] + m_nailHits[1] + m_nailHits[2]) << " / "
         << (m_nailTests[0] + m_nailTests[1] + m_nailTests[2]) << " (X: " << m_nailHits[0] << " / "
         << m_nailTests[0] << ") (Y: " << m_nailHits[1] << " / " << m_nailTests[1]
         << ") (Z: " << m_nailHits[2] << " / " << m_nailTests[2] << ")";
    qvvDebugLog(kSource, 641, cuts.str());
    std::ostringstream flushes;
    flushes << "Lathe tool flushs for " << static_cast<const void*>(this) << ": " << m_flushCount;
    qvvDebugLog(kSource, 642, flushes.str());
}

} // namespace Verifier
