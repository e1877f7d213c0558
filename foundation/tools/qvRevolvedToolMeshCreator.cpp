/*
 * Builds the triangle mesh of a revolved cutting tool from its half profile. Construction does the
 * profile work: the tool is visited, the matching Visit overload hands it to TakeProfile, and
 * there the tool is approximated, polygonized, checked and stored as a line in the XZ plane.
 * GetMesh later revolves that stored line into meridians and has them stitched into triangles, so
 * it can be called again with either orientation. A crossing profile or an unsupported tool type
 * raises an exception out of the constructor.
 */
#include "foundation/tools/qvRevolvedToolMeshCreator.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMeshFactory.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvWireTool.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cadcam
{

// Maps radius to X and height to Z with Y at 0. An open profile (5,0), (5,20) becomes (0,0,0),
// (5,0,0), (5,0,20), (0,0,20), while an empty one gives an empty line.
misc::qvAutoPointer<qv3dPolyLine<float>> ConvertProfileTo3d(const qv2dPolyLine<double>& profile)
{
    misc::qvAutoPointer<qv3dPolyLine<float>> result(new qv3dPolyLine<float>());
    const qv2dPolyLine<double>::PointList& points = profile.GetPoints();
    if (points.empty())
        return result;
    const qv2dPoint<double>& first = *points.front();
    const qv2dPoint<double>& last = *points.back();
    // Equality is exact, as in RevolvedOutline; a loosened test in one of the two would make the
    // checked outline differ from the meshed one.
    const bool closed = first.GetX() == last.GetX() && first.GetY() == last.GetY();
    // An end within the tolerance of the axis counts as lying on it and gets no extra point, which
    // would add a sliver edge.
    if (!closed && first.GetX() > kMeshProfileAxisTolerance)
        result->AddPoint(qv3dPoint<float>(0, 0, static_cast<float>(first.GetY())));
    for (const misc::qvAutoPointer<qv2dPoint<double>>& p : points)
        result->AddPoint(
            qv3dPoint<float>(static_cast<float>(p->GetX()), 0, static_cast<float>(p->GetY())));
    if (!closed && last.GetX() > kMeshProfileAxisTolerance)
        result->AddPoint(qv3dPoint<float>(0, 0, static_cast<float>(last.GetY())));
    return result;
}

namespace
{

typedef qvTPoint2d<double> Vec;

bool SamePoint(const Vec& a, const Vec& b)
{
    return std::hypot(a.x - b.x, a.y - b.y) <= kMeshProfileCrossingTolerance;
}

// The outline as the mesh will see it: the profile, closed along the axis
// where ConvertProfileTo3d adds axis points, without repeated points.
std::vector<Vec> RevolvedOutline(const qv2dPolyLine<double>& profile)
{
    const qv2dPolyLine<double>::PointList& points = profile.GetPoints();
    const Vec first = points.front()->GetCoordinates();
    const Vec last = points.back()->GetCoordinates();
    const bool closed = first.x == last.x && first.y == last.y;
    std::vector<Vec> outline;
    if (!closed && first.x > kMeshProfileAxisTolerance)
        outline.push_back(Vec(0.0, first.y));
    // The comparison is with the last point kept, not the previous input point, so a run of tiny
    // steps still yields a point once it has drifted beyond the tolerance.
    for (const misc::qvAutoPointer<qv2dPoint<double>>& p : points)
        if (outline.empty() || !SamePoint(outline.back(), p->GetCoordinates()))
            outline.push_back(p->GetCoordinates());
    if (!closed && last.x > kMeshProfileAxisTolerance)
        outline.push_back(Vec(0.0, last.y));
    return outline;
}

void ThrowSelfCrossing()
{
    throw qvcadcamException(qvcadcamException::CONTOUR_SELF_INTERSECTS);
}

// Where a segment cuts a band: at its bottom, its middle and its top.
struct Crossing
{
    // m_x orders the crossings, m_bottom and m_top reveal a change of order inside the band, and
    // m_direction is 1 for a rising segment and -1 for a falling one.
    double m_bottom;
    double m_x;
    double m_top;
    int m_direction;
};

// Linear interpolation at height y. The ends must differ in height, which holds for the segments
// swept below because near-horizontal ones are left out.
double XAt(const Vec& a, const Vec& b, double y)
{
    return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
}

} // namespace

// Sweeps upward band by band and sums segment directions from left to right. For the outline
// (0,0), (5,0), (5,20), (0,20) the one band is cut at x 0 by a falling edge and at x 5 by a rising
// one, so the sum goes to -1 and back to 0: one interval, inside once.
void CheckRevolvableProfile(const qv2dPolyLine<double>& profile)
{
    if (profile.GetPoints().size() < 2)
        return;
    const std::vector<Vec> v = RevolvedOutline(profile);
    for (const Vec& p : v)
        if (p.x < -kMeshProfileAxisTolerance)
            ThrowSelfCrossing();
    const std::size_t n = v.size();
    // Every horizontal band between two corner heights is cut by the outline
    // into intervals. The revolution is sound when each interval lies inside
    // once or not at all, on the same side of the outline everywhere: folds
    // that go out and back along one line enclose nothing and are accepted.
    std::vector<double> heights;
    for (const Vec& p : v)
        heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    std::vector<std::size_t> order;
    // The modulo adds the edge from the last point to the first, which runs along the axis for an
    // open profile. Near-horizontal edges are dropped since they would make XAt divide by almost
    // zero.
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(v[i].y - v[(i + 1) % n].y) > kMeshProfileCrossingTolerance)
            order.push_back(i);
    auto low = [&](std::size_t i) { return std::min(v[i].y, v[(i + 1) % n].y); };
    auto high = [&](std::size_t i) { return std::max(v[i].y, v[(i + 1) % n].y); };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return low(a) < low(b); });
    std::vector<std::size_t> active;
    std::vector<Crossing> crossings;
    std::size_t next = 0;
    int inside = 0;
    for (std::size_t k = 0; k + 1 < heights.size(); ++k)
    {
        const double bottom = heights[k];
        const double top = heights[k + 1];
        if (top - bottom <= kMeshProfileCrossingTolerance)
            continue;
        // The middle height lies strictly between neighbouring corner heights, so no segment ends
        // there and those kept in active span the whole band.
        const double y = 0.5 * (bottom + top);
        while (next < order.size() && low(order[next]) < y)
            active.push_back(order[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](std::size_t i) { return high(i) <= y; }),
                     active.end());
        crossings.clear();
        for (std::size_t i : active)
        {
            const Vec& a = v[i];
            const Vec& b = v[(i + 1) % n];
            crossings.push_back(
                Crossing{XAt(a, b, bottom), XAt(a, b, y), XAt(a, b, top), b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.m_x < b.m_x; });
        // Two segments that change places within the band cross there.
        for (std::size_t c = 0; c + 1 < crossings.size(); ++c)
            if (crossings[c].m_bottom > crossings[c + 1].m_bottom + kMeshProfileCrossingTolerance ||
                crossings[c].m_top > crossings[c + 1].m_top + kMeshProfileCrossingTolerance)
                ThrowSelfCrossing();
        int winding = 0;
        for (std::size_t c = 0; c < crossings.size();)
        {
            // Crossings at one place act together.
            const double x = crossings[c].m_x;
            // A fold out and back puts a 1 and a -1 here, which cancel before the winding is
            // judged. Judged one at a time, they could pass for a double enclosure.
            for (; c < crossings.size() && crossings[c].m_x - x <= kMeshProfileCrossingTolerance;
                 ++c)
                winding += crossings[c].m_direction;
            if (winding == 0)
                continue;
            if (winding != 1 && winding != -1)
                ThrowSelfCrossing();
            // The first enclosed interval fixes the sign for the later bands too. Two loops of
            // opposite sense, such as a figure eight pinched at a corner, fail here although no
            // segments change places within a band.
            if (inside == 0)
                inside = winding;
            else if (winding != inside)
                ThrowSelfCrossing();
        }
    }
}

template <class T>
qvRevolvedToolMeshCreator<T>::qvRevolvedToolMeshCreator(const qvTool& tool, const T& chordTolerance,
                                                        const T& profileTolerance,
                                                        int partSelection)
    : m_profile(new qv3dPolyLine<T>()), m_profileTolerance(profileTolerance),
      m_chordTolerance(chordTolerance), m_revolveService(chordTolerance),
      m_partSelection(partSelection),
      m_withCuttingPart((partSelection & TOOL_MESH_CUTTING_PART) != 0),
      m_withNonCuttingPart((partSelection & TOOL_MESH_NON_CUTTING_PART) != 0),
      m_withArbor((partSelection & TOOL_MESH_ARBOR) != 0),
      m_withHolder((partSelection & TOOL_MESH_HOLDER) != 0), m_units(tool.GetUnits())
{
    // Comes last because the visit reads the part flags and tolerances and replaces m_profile.
    // Virtual calls during construction stop at this class, so a Visit override in a derived class
    // would not be reached.
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(*this));
}

// A second dispatch on the tool, now with the approximation creator as visitor, selects the
// approximation for its concrete type. m_profile is assigned after the check, so a profile that
// fails it is not stored.
template <class T> void qvRevolvedToolMeshCreator<T>::TakeProfile(const qvTool& tool)
{
    qvRevolvedToolApproximationCreator<double> creator(static_cast<double>(m_chordTolerance),
                                                       static_cast<double>(m_profileTolerance));
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const misc::qvAutoPointer<qvRevolvedToolApproximation<double>> approximation =
        creator.GetApproximation();
    const qvProfilePartFlags parts(m_withCuttingPart, m_withNonCuttingPart, m_withArbor,
                                   m_withHolder);
    const qv2dPolyLine<double> profile =
        approximation->GetPolygonizedProfile(parts, static_cast<double>(m_chordTolerance));
    CheckRevolvableProfile(profile);
    m_profile = ConvertProfileTo3d(profile);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvWireTool&)
{
    throw misc::qvException(0, "Not implemented for qvWireTool!", nullptr);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvLatheTool&)
{
    throw qvtoolapproximationException(2176, nullptr);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvRevolvedTool&)
{
    throw misc::qvException(0, "Abstract class passed in ToolMeshCreator", nullptr);
}

// The overloads differ in parameter type alone, but overload dispatch needs one for each. A new
// tool type that meshes from its profile needs a line in the list below.
#define QV_MESH_PROFILE_VISIT(Tool)                                                                \
    template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const Tool& tool)                  \
    {                                                                                              \
        TakeProfile(tool);                                                                         \
    }

QV_MESH_PROFILE_VISIT(qvGenericRevolvedTool)
QV_MESH_PROFILE_VISIT(qvConvexTipMill)
QV_MESH_PROFILE_VISIT(qvBarrelMill)
QV_MESH_PROFILE_VISIT(qvTapRH)
QV_MESH_PROFILE_VISIT(qvTapLH)
QV_MESH_PROFILE_VISIT(qvTaperMill)
QV_MESH_PROFILE_VISIT(qvSpotDrill)
QV_MESH_PROFILE_VISIT(qvSpherMill)
QV_MESH_PROFILE_VISIT(qvSlotMill)
QV_MESH_PROFILE_VISIT(qvReamer)
QV_MESH_PROFILE_VISIT(qvRadMill)
QV_MESH_PROFILE_VISIT(qvLolMill)
QV_MESH_PROFILE_VISIT(qvFaceMill)
QV_MESH_PROFILE_VISIT(qvEndMill)
QV_MESH_PROFILE_VISIT(qvDrill)
QV_MESH_PROFILE_VISIT(qvDoveMill)
QV_MESH_PROFILE_VISIT(qvCtrDrill)
QV_MESH_PROFILE_VISIT(qvCSink)
QV_MESH_PROFILE_VISIT(qvCntrBore)
QV_MESH_PROFILE_VISIT(qvChamferMill)
QV_MESH_PROFILE_VISIT(qvBullMill)
QV_MESH_PROFILE_VISIT(qvBoreBar)

#undef QV_MESH_PROFILE_VISIT

template <class T>
misc::qvAutoPointer<qvTMesh<T>> qvRevolvedToolMeshCreator<T>::GetMesh(bool flipOrientation)
{
    // Each call starts from no meridians, so that a second call does not
    // stitch the first call's copies again.
    m_profiles.clear();
    if (m_profile->GetPoints().size() < 2)
        return misc::qvAutoPointer<qvTMesh<T>>(new qvTMesh<T>(m_units));
    m_revolveService.Revolve(m_profile, m_profiles, true, 2, true);
    const qv3dPoint<T>& first = *m_profile->GetPoints().front();
    const qv3dPoint<T>& last = *m_profile->GetPoints().back();
    const bool closed =
        first.GetX() == last.GetX() && first.GetY() == last.GetY() && first.GetZ() == last.GetZ();
    // A closed profile bounds the solid by itself; an open one leaves its two ends to be capped.
    const int caps = closed ? 0 : (qvMeshFactory::CAP_START | qvMeshFactory::CAP_END);
    const misc::qvAutoPointer<qvContainerMesh<T>> mesh = qvMeshFactory::CreateMeshFromProfiles(
        m_units, m_profiles, flipOrientation, caps, 2, 0.0f, 0.0f);
    return misc::qvAutoPointer<qvTMesh<T>>(
        new qvTMesh<T>(mesh->GetPointList(), mesh->GetTriangleList(), m_units));
}

// float is the type that fits, since TakeProfile assigns the float line from ConvertProfileTo3d to
// m_profile.
template class qvRevolvedToolMeshCreator<float>;

} // namespace cadcam
