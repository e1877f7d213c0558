/*
 * Implements tool solids of three kinds, revolved, extruded and mesh, with the visitors that tell
 * them apart. Revolved and extruded solids copy their geometry deeply on the way in, so callers
 * may go on editing what they passed. Code holding a plain solid reaches its kind by double
 * dispatch: AcceptVisitor hands the solid to the matching Visit overload, which copies it, lets it
 * pass or throws. CloneSolidDefinition and CastToRevolvedSolid are built on that dispatch. The
 * axes of the bounding rectangle differ from kind to kind, so a caller must know the kind before
 * reading one.
 */
#include "foundation/tools/qvSolidDefinition.h"

#include "foundation/cadcam/qv2dContourDeepCopyVisitor.h"
#include "foundation/cadcam/qv2dContourTransformationFactory.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvcadcamException.h"

#include <algorithm>

namespace cadcam
{

namespace
{

// Below every profile height; the single-precision value keeps old results.
constexpr double kNoHeightYet = static_cast<double>(-3.0e38f);

// Homogeneous 2D matrix: the last diagonal element stays 1, so x and y scale about the origin
// without a shift. Factor 25.4 takes the point (2, 3) to (50.8, 76.2).
template <class T> qvMatrix<T, 3, 3> ScalingMatrix(const double& factor)
{
    qvMatrix<T, 3, 3> matrix;
    matrix.SetIdentity();
    matrix(0, 0) = static_cast<T>(factor);
    matrix(1, 1) = static_cast<T>(factor);
    return matrix;
}

} // namespace

// ---- revolved ----

template <class T>
qvRevolvedSolidDefinition<T>::qvRevolvedSolidDefinition(Units units)
    : qvSolidDefinition<T>(units), m_contour(new qv2dContour<T>())
{
}

// The empty contour must exist before SetProfile, which clears and refills it. Although SetProfile
// is virtual, a call from a constructor runs this class's version, not an override in a derived
// class.
template <class T>
qvRevolvedSolidDefinition<T>::qvRevolvedSolidDefinition(const qv2dPolyLine<T>& profile, Units units)
    : qvSolidDefinition<T>(units), m_contour(new qv2dContour<T>())
{
    SetProfile(profile);
}

template <class T>
qvRevolvedSolidDefinition<T>::qvRevolvedSolidDefinition(const qv2dContour<T>& profile, Units units)
    : qvSolidDefinition<T>(units), m_contour(new qv2dContour<T>(DeepCopyContour(profile)))
{
}

// Copying the pointer alone would leave both solids on one contour, and SetProfile on either would
// then change the other.
template <class T>
qvRevolvedSolidDefinition<T>::qvRevolvedSolidDefinition(const qvRevolvedSolidDefinition& other)
    : qvSolidDefinition<T>(other), m_contour(new qv2dContour<T>(DeepCopyContour(*other.m_contour)))
{
}

template <class T>
qvRevolvedSolidDefinition<T>&
qvRevolvedSolidDefinition<T>::operator=(const qvRevolvedSolidDefinition& other)
{
    if (this != &other)
    {
        // Built before anything is changed: if copying throws, this solid still has its old units
        // and profile.
        misc::qvAutoPointer<qv2dContour<T>> copy(
            new qv2dContour<T>(DeepCopyContour(*other.m_contour)));
        qvSolidDefinition<T>::operator=(other);
        m_contour = copy;
    }
    return *this;
}

template <class T> qvRevolvedSolidDefinition<T>::~qvRevolvedSolidDefinition() = default;

template <class T> void qvRevolvedSolidDefinition<T>::SetProfile(const qv2dPolyLine<T>& profile)
{
    // Refills the existing contour object instead of replacing it. Arcs set earlier through
    // SetContour are lost, and an open polyline of four points becomes three lines.
    m_contour->Clear();
    for (auto segment = profile.SegmentsBegin(); segment != profile.SegmentsEnd(); segment++)
    {
        const qv2dLine<T>& line = **segment;
        m_contour->PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(line)));
    }
}

// Flattens the contour anew on each call, replacing arcs by chords within the profile tolerance
// and the segment limit. The result is built for the caller, so adding points to it does not alter
// the solid.
template <class T> qv2dPolyLine<T> qvRevolvedSolidDefinition<T>::GetPolyLine() const
{
    qv2dPolyLine<T> polyline;
    qv2dGeometryPolygonizer<T> polygonizer(polyline, static_cast<T>(kRevolvedProfileTolerance),
                                           kMaxRevolvedProfileSegments);
    // The const reference makes the traversal use the contour's const AcceptVisitor. The
    // polygonizer holds a reference to the polyline and fills it during that call.
    const qv2dContour<T>& contour = *m_contour;
    contour.AcceptVisitor(polygonizer);
    return polyline;
}

// The deep copy is complete before the old contour is let go, so passing this solid's own
// GetContour() works.
template <class T> void qvRevolvedSolidDefinition<T>::SetContour(const qv2dContour<T>& contour)
{
    m_contour = misc::qvAutoPointer<qv2dContour<T>>(new qv2dContour<T>(DeepCopyContour(contour)));
}

// Do not keep this reference across SetContour, Scale or an assignment: they put a new contour
// object in place. SetProfile keeps the object but changes its contents.
template <class T> const qv2dContour<T>& qvRevolvedSolidDefinition<T>::GetContour() const
{
    return *m_contour;
}

// Measured on the flattened profile, so an arc's bulge counts up to the polygonizer's tolerance.
// The search starts at 0, which is also the answer for an empty profile.
template <class T> T qvRevolvedSolidDefinition<T>::GetMaxRadius() const
{
    const qv2dPolyLine<T> polyline = GetPolyLine();
    T radius = 0;
    for (const auto& point : polyline.GetPoints())
        radius = std::max(radius, point->GetX());
    return radius;
}

// The highest y, not the extent: a profile from y = 5 to y = 20 has height 20.
template <class T> T qvRevolvedSolidDefinition<T>::GetHeight() const
{
    const qv2dPolyLine<T> polyline = GetPolyLine();
    if (polyline.GetPointCount() == 0)
        return 0;
    // Starting from 0 would be wrong for a profile wholly below the axis origin: with y from -30
    // to -10 the result must be -10.
    T height = static_cast<T>(kNoHeightYet);
    for (const auto& point : polyline.GetPoints())
        height = std::max(height, point->GetY());
    return height;
}

// Height 40 and radius 6 give the rectangle (0, 0) to (40, 12). The profile is flattened twice
// here, once for each measure, so keep the result when it is needed repeatedly.
template <class T> qv2dBoundingBox<T> qvRevolvedSolidDefinition<T>::GetBoundingRectangle() const
{
    return qv2dBoundingBox<T>(qvTPoint2d<T>(0, 0), qvTPoint2d<T>(GetHeight(), 2 * GetMaxRadius()));
}

// A revolved solid answers with an empty pointer; its profile is available through GetContour or
// GetPolyLine.
template <class T>
misc::qvAutoPointer<qv2dGeometry<T>> qvRevolvedSolidDefinition<T>::GetProfileGeometry() const
{
    return misc::qvAutoPointer<qv2dGeometry<T>>();
}

// Each kind needs its own override: the static type of *this picks the Visit overload. Inherited
// from a base class, the call would arrive as that base and be treated as the wrong kind.
template <class T>
void qvRevolvedSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T>
void qvRevolvedSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor)
{
    visitor.Visit(static_cast<const qvRevolvedSolidDefinition&>(*this));
}

// The factor alone determines the result; the units argument is not used. The contour is
// transformed into a new object, which then replaces the old one.
template <class T> void qvRevolvedSolidDefinition<T>::Scale(Units, const double& factor)
{
    misc::qvAutoPointer<qv2dContour<T>> scaled =
        TransformContour(*m_contour, ScalingMatrix<T>(factor));
    // An empty result would leave the solid without a profile.
    static_cast<void>(*scaled);
    m_contour = scaled;
}

// ---- extruded ----

template <class T>
qvExtrudedSolidDefinition<T>::qvExtrudedSolidDefinition(Units units)
    : qvSolidDefinition<T>(units), m_extrusion(0, 0, 0)
{
}

template <class T>
qvExtrudedSolidDefinition<T>::qvExtrudedSolidDefinition(const qvExtrudedContourSet<T>& contourSet,
                                                        const qv3dPoint<T>& extrusion, Units units)
    : qvSolidDefinition<T>(units), m_extrusion(extrusion)
{
    SetContourSet(contourSet);
}

// Goes through SetContourSet because a memberwise copy would share polyline points between the two
// solids.
template <class T>
qvExtrudedSolidDefinition<T>::qvExtrudedSolidDefinition(const qvExtrudedSolidDefinition& other)
    : qvSolidDefinition<T>(other), m_extrusion(other.m_extrusion)
{
    SetContourSet(other.m_contourSet);
}

template <class T>
qvExtrudedSolidDefinition<T>&
qvExtrudedSolidDefinition<T>::operator=(const qvExtrudedSolidDefinition& other)
{
    if (this != &other)
    {
        qvSolidDefinition<T>::operator=(other);
        SetContourSet(other.m_contourSet);
        m_extrusion = other.m_extrusion;
    }
    return *this;
}

template <class T> qvExtrudedSolidDefinition<T>::~qvExtrudedSolidDefinition() = default;

template <class T>
void qvExtrudedSolidDefinition<T>::SetContourSet(const qvExtrudedContourSet<T>& contourSet)
{
    // Polylines share their points when copied; the solid keeps its own.
    qvExtrudedContourSet<T> copy;
    copy.m_baseLevel = contourSet.m_baseLevel;
    copy.m_contours.reserve(contourSet.m_contours.size());
    for (const qv2dPolyLine<T>& contour : contourSet.m_contours)
        copy.m_contours.push_back(DeepCopyPolyline(contour));
    // The members now share points with the local copy, which ends on return and leaves them to
    // this solid. Because the copy was finished first, a throw while copying changes nothing, and
    // a solid's own contour set may be passed in.
    m_contourSet = copy;
}

// The z part of the extrusion alone, without the base level: a slanted vector (3, 0, 20) gives 20,
// and a downward one gives a negative height.
template <class T> T qvExtrudedSolidDefinition<T>::GetHeight() const
{
    return m_extrusion.GetZ();
}

// Union of the contours' boxes in their own plane; the extrusion vector does not enter. Without
// contours the default box is returned.
template <class T> qv2dBoundingBox<T> qvExtrudedSolidDefinition<T>::GetBoundingRectangle() const
{
    qv2dBoundingBox<T> box;
    for (const qv2dPolyLine<T>& contour : m_contourSet.m_contours)
        box += contour.GetBoundingBox();
    return box;
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>> qvExtrudedSolidDefinition<T>::GetProfileGeometry() const
{
    return misc::qvAutoPointer<qv2dGeometry<T>>();
}

template <class T>
void qvExtrudedSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T>
void qvExtrudedSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor)
{
    visitor.Visit(static_cast<const qvExtrudedSolidDefinition&>(*this));
}

// Contours, base level and extrusion must scale together or the faces drift apart. With factor 2,
// base level 5 and extrusion (0, 0, 20) become 10 and (0, 0, 40), so the top moves from 25 to 50.
template <class T> void qvExtrudedSolidDefinition<T>::Scale(Units, const double& factor)
{
    const qvMatrix<T, 3, 3> matrix = ScalingMatrix<T>(factor);
    std::vector<qv2dPolyLine<T>> scaled;
    scaled.reserve(m_contourSet.m_contours.size());
    for (const qv2dPolyLine<T>& contour : m_contourSet.m_contours)
        scaled.push_back(*TransformPolyLine(contour, matrix));
    // Swapped in once all contours are transformed, so a throw in the loop leaves the solid
    // unscaled.
    m_contourSet.m_contours.swap(scaled);
    m_contourSet.m_baseLevel = static_cast<T>(m_contourSet.m_baseLevel * factor);
    m_extrusion = qv3dPoint<T>(static_cast<T>(m_extrusion.GetX() * factor),
                               static_cast<T>(m_extrusion.GetY() * factor),
                               static_cast<T>(m_extrusion.GetZ() * factor));
}

// ---- mesh ----

template <class T>
qvMeshSolidDefinition<T>::qvMeshSolidDefinition(Units units)
    : qvSolidDefinition<T>(units), m_mesh(units)
{
}

// Units are taken from the mesh, so the solid and its mesh start out in agreement.
template <class T>
qvMeshSolidDefinition<T>::qvMeshSolidDefinition(const qvTMesh<T>& mesh)
    : qvSolidDefinition<T>(mesh.GetUnits()), m_mesh(mesh)
{
}

template <class T>
qvMeshSolidDefinition<T>::qvMeshSolidDefinition(const qvMeshSolidDefinition& other)
    : qvSolidDefinition<T>(other), m_mesh(other.m_mesh), m_profile(other.m_profile)
{
}

template <class T>
qvMeshSolidDefinition<T>& qvMeshSolidDefinition<T>::operator=(const qvMeshSolidDefinition& other)
{
    if (this != &other)
    {
        qvSolidDefinition<T>::operator=(other);
        m_mesh = other.m_mesh;
        m_profile = other.m_profile;
    }
    return *this;
}

template <class T> qvMeshSolidDefinition<T>::~qvMeshSolidDefinition() = default;

// The extent along y, unlike a revolved solid's highest y: a mesh from y = 5 to y = 20 has height
// 15.
template <class T> T qvMeshSolidDefinition<T>::GetHeight() const
{
    const qv3dBoundingBox<T>& box = m_mesh.GetBoundingBox();
    return box.m_max.y - box.m_min.y;
}

// Footprint seen along the height axis: the rectangle's y holds the mesh's z.
template <class T> qv2dBoundingBox<T> qvMeshSolidDefinition<T>::GetBoundingRectangle() const
{
    const qv3dBoundingBox<T>& box = m_mesh.GetBoundingBox();
    return qv2dBoundingBox<T>(qvTPoint2d<T>(box.m_min.x, box.m_min.z),
                              qvTPoint2d<T>(box.m_max.x, box.m_max.z));
}

template <class T>
misc::qvAutoPointer<qv2dGeometry<T>> qvMeshSolidDefinition<T>::GetProfileGeometry() const
{
    return m_profile;
}

template <class T>
void qvMeshSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T>
void qvMeshSolidDefinition<T>::AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor)
{
    visitor.Visit(static_cast<const qvMeshSolidDefinition&>(*this));
}

// The mesh carries units of its own and is given the new ones; the factor is not applied here.
template <class T> void qvMeshSolidDefinition<T>::Scale(Units units, const double&)
{
    m_mesh.SetUnits(units);
}

// ---- visitors ----

template <class T>
qvRevolvedSolidExtractor<T>::qvRevolvedSolidExtractor() : m_solid(measures::qvUnitsFactory::METRIC)
{
}

// Refusal is by exception, so m_solid keeps its earlier value. Before a revolved solid has been
// visited, that is an empty metric one.
template <class T> void qvRevolvedSolidExtractor<T>::Visit(const qvMeshSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::MESH_SOLID_UNHANDLED);
}

template <class T> void qvRevolvedSolidExtractor<T>::Visit(const qvExtrudedSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::EXTRUDED_SOLID_UNHANDLED);
}

// The assignment copies deeply, so the extracted solid does not depend on the visited one
// afterwards.
template <class T>
void qvRevolvedSolidExtractor<T>::Visit(const qvRevolvedSolidDefinition<T>& solid)
{
    m_solid = solid;
}

template <class T> void qvRevolvedSolidExtractor<T>::Visit(const qvSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::SOLID_UNHANDLED);
}

// The clone shares the profile geometry with its source, since the mesh copy constructor copies
// that pointer.
template <class T> void qvSolidDefinitionCloner<T>::Visit(const qvMeshSolidDefinition<T>& solid)
{
    *m_target = misc::qvAutoPointer<qvSolidDefinition<T>>(new qvMeshSolidDefinition<T>(solid));
}

template <class T> void qvSolidDefinitionCloner<T>::Visit(const qvExtrudedSolidDefinition<T>& solid)
{
    *m_target = misc::qvAutoPointer<qvSolidDefinition<T>>(new qvExtrudedSolidDefinition<T>(solid));
}

template <class T> void qvSolidDefinitionCloner<T>::Visit(const qvRevolvedSolidDefinition<T>& solid)
{
    *m_target = misc::qvAutoPointer<qvSolidDefinition<T>>(new qvRevolvedSolidDefinition<T>(solid));
}

// Reached by a solid that presents itself as the base type, which the three kinds above do not.
// Throwing avoids handing back an empty clone.
template <class T> void qvSolidDefinitionCloner<T>::Visit(const qvSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_SOLID_DEFINITION);
}

template <class T> void qvCasting2SolidDefinitionChecker<T>::Visit(const qvMeshSolidDefinition<T>&)
{
    throw misc::qvException(
        0, "Illegal conversion of qvMeshSolidDefinition& to qvRevolvedSolidDefinition& type object",
        nullptr);
}

template <class T>
void qvCasting2SolidDefinitionChecker<T>::Visit(const qvExtrudedSolidDefinition<T>&)
{
    throw misc::qvException(0,
                            "Illegal conversion of qvExtrudedSolidDefinition& to "
                            "qvRevolvedSolidDefinition& type object",
                            nullptr);
}

// Returning normally is the approval; CastToRevolvedSolid relies on the other overloads throwing.
template <class T>
void qvCasting2SolidDefinitionChecker<T>::Visit(const qvRevolvedSolidDefinition<T>&)
{
}

template <class T> void qvCasting2SolidDefinitionChecker<T>::Visit(const qvSolidDefinition<T>&)
{
    throw misc::qvException(
        0, "Illegal conversion of qvSolidDefinition& to qvRevolvedSolidDefinition& type object",
        nullptr);
}

// The cloner writes through a pointer to this local variable, so it must be declared before the
// cloner and be returned after the visit.
template <class T>
misc::qvAutoPointer<qvSolidDefinition<T>> CloneSolidDefinition(const qvSolidDefinition<T>& solid)
{
    misc::qvAutoPointer<qvSolidDefinition<T>> copy;
    qvSolidDefinitionCloner<T> cloner(copy);
    solid.AcceptVisitor(cloner);
    return copy;
}

// The check must come first: static_cast does no run-time test, and using another kind through the
// result would be undefined behaviour.
template <class T> qvRevolvedSolidDefinition<T>& CastToRevolvedSolid(qvSolidDefinition<T>& solid)
{
    qvCasting2SolidDefinitionChecker<T> checker;
    solid.AcceptVisitor(checker);
    return static_cast<qvRevolvedSolidDefinition<T>&>(solid);
}

template <class T>
const qvRevolvedSolidDefinition<T>& CastToRevolvedSolid(const qvSolidDefinition<T>& solid)
{
    qvCasting2SolidDefinitionChecker<T> checker;
    solid.AcceptVisitor(checker);
    return static_cast<const qvRevolvedSolidDefinition<T>&>(solid);
}

// The member bodies are in this source file, so other files can link only against the
// instantiations listed here. Another value type needs entries both here and in the header's
// extern list.
template class qvSolidDefinition<double>;
template class qvRevolvedSolidDefinition<double>;
template class qvExtrudedSolidDefinition<double>;
template class qvMeshSolidDefinition<double>;
template class qvRevolvedSolidExtractor<double>;
template class qvSolidDefinitionCloner<double>;
template class qvCasting2SolidDefinitionChecker<double>;
template misc::qvAutoPointer<qvSolidDefinition<double>>
CloneSolidDefinition<double>(const qvSolidDefinition<double>&);
template qvRevolvedSolidDefinition<double>& CastToRevolvedSolid<double>(qvSolidDefinition<double>&);
template const qvRevolvedSolidDefinition<double>&
CastToRevolvedSolid<double>(const qvSolidDefinition<double>&);

} // namespace cadcam
