/*
 * Produces the mesh of a single part solid, chosen by the solid's kind. A mesh solid is copied, an
 * extruded solid goes through CreateExtrudedMesh, and the remaining visits throw. The extrusion
 * handles each contour on its own: offset it, turn it into a polyline, fix its direction, derive
 * the top outline, then build walls and two end faces and merge them into the result. Offset and
 * tolerance are used as they come, so they must be in the solid's units.
 */
#include "foundation/tools/qvToolPartMeshCreator.h"

#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/cadcam/qvWMAdapter.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qvMeshBuild.h"

namespace cadcam
{

namespace
{

typedef qvTPoint3d<double> PartMeshPoint;

PartMeshPoint Cross(const PartMeshPoint& a, const PartMeshPoint& b)
{
    return PartMeshPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The normal follows the corner order a, b, c. Its length here is twice the triangle's area, and
// it is zero when the corners lie on one line.
void AddWallTriangle(const MeshBuildLists<double>& lists, const PartMeshPoint& a,
                     const PartMeshPoint& b, const PartMeshPoint& c)
{
    const PartMeshPoint ab(b.x - a.x, b.y - a.y, b.z - a.z);
    const PartMeshPoint ac(c.x - a.x, c.y - a.y, c.z - a.z);
    AddMeshTriangle(lists, a, b, c, Cross(ab, ac));
}

} // namespace

template <class T>
qvToolPartMeshCreator<T>::qvToolPartMeshCreator(T offset, T polygonizingTolerance)
    : m_mesh(measures::qvUnitsFactory::METRIC), m_offset(offset),
      m_polygonizingTolerance(polygonizingTolerance)
{
}

// The offset and the polygonizing tolerance have no effect on a solid that is already a mesh.
template <class T> void qvToolPartMeshCreator<T>::Visit(const qvMeshSolidDefinition<T>& solid)
{
    m_mesh = solid.GetMesh();
}

template <class T> void qvToolPartMeshCreator<T>::Visit(const qvExtrudedSolidDefinition<T>& solid)
{
    AssignMeshContents(*CreateExtrudedMesh(solid, m_offset, m_polygonizingTolerance), m_mesh);
}

template <class T> void qvToolPartMeshCreator<T>::Visit(const qvRevolvedSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::REVOLVED_SOLID_UNHANDLED);
}

template <class T> void qvToolPartMeshCreator<T>::Visit(const qvSolidDefinition<T>&)
{
    throw qvcadcamException(qvcadcamException::SOLID_UNHANDLED);
}

misc::qvAutoPointer<qvTMesh<double>>
CreateExtrudedMesh(const qvExtrudedSolidDefinition<double>& solid, double offset,
                   double polygonizingTolerance)
{
    const measures::qvUnitsFactory::Units units = solid.GetUnits();
    misc::qvAutoPointer<qvTMesh<double>> result(new qvTMesh<double>(units));
    const qvExtrudedContourSet<double>& contourSet = solid.GetContourSet();
    const qv3dPoint<double>& extrusion = solid.GetExtrusionVector();
    // With base level 0 and an extrusion z of 20, offset 1 gives levels 1 and 19, and offset -1
    // gives -1 and 21.
    const double h0 = contourSet.m_baseLevel + offset;
    const double h1 = contourSet.m_baseLevel + extrusion.GetZ() - offset;
    for (const qv2dPolyLine<double>& contour : contourSet.m_contours)
    {
        const double area = GetSignedArea(contour);
        // The side depends on both signs, so that a contour's winding does not change where the
        // offset takes it. With positive area, offset 2 picks side 0 and offset -2 picks side 1;
        // with negative area the sides swap. The distance itself is passed unsigned, and for
        // offset 0 it is zero.
        const bool inwardIsLeft = (offset > 0 && area >= 0) || (offset < 0 && area < 0);
        const qv2dPolygonOffseter<double> offsetter(1, 1, inwardIsLeft ? 0 : 1);
        const misc::qvAutoPointer<qv2dContour<double>> moved =
            offsetter.Offset(contour, std::fabs(offset));
        if (moved.IsNull())
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        qv2dPolyLine<double> bottom;
        PolygonizeGeometry<double>(*moved, bottom, polygonizingTolerance);
        // A contour with nothing left after the offset adds no geometry, while the other contours
        // are still meshed.
        if (bottom.GetPoints().empty())
            continue;
        // The polygonized offset is usually closed already: close it once, so
        // that no doubled point reaches the walls or the face triangulation.
        bottom.Close();
        // The wall corner order faces outwards only if the outline's direction suits the
        // extrusion's. Levels 1 and 19 need a positive area, so an outline with area -50 is
        // reversed; falling levels need a negative one.
        if ((GetSignedArea(bottom) >= 0) != (h0 < h1))
            bottom.Reverse();
        // Built after closing and reversing, so top and bottom have equal counts and matching
        // points at each position.
        qv2dPolyLine<double> top;
        for (const misc::qvAutoPointer<qv2dPoint<double>>& p : bottom.GetPoints())
            top.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(
                new qv2dPoint<double>(p->GetX() + extrusion.GetX(), p->GetY() + extrusion.GetY())));

        const MeshBuildLists<double> lists = CreateMeshBuildLists<double>();
        // Each edge gives two triangles with six corners. A closed outline has one edge fewer than
        // points, so this reserves slightly too much.
        ReserveMeshBuildPoints(lists, 6 * bottom.GetPointCount());
        lists.first->reserve(2 * bottom.GetPointCount());
        qv2dPolyLine<double>::PointList::const_iterator b = bottom.GetPoints().begin();
        qv2dPolyLine<double>::PointList::const_iterator t = top.GetPoints().begin();
        for (size_t k = 0; k + 1 < bottom.GetPointCount(); ++k)
        {
            // The current points are read before the iterators advance. The references stay valid
            // because they refer to the points, not to the iterators.
            const qv2dPoint<double>& bk = **b;
            const qv2dPoint<double>& tk = **t;
            const qv2dPoint<double>& bn = **++b;
            const qv2dPoint<double>& tn = **++t;
            const PartMeshPoint v(bk.GetX(), h0, bk.GetY());
            const PartMeshPoint w(tk.GetX(), h1, tk.GetY());
            const PartMeshPoint d(tn.GetX(), h1, tn.GetY());
            const PartMeshPoint c(bn.GetX(), h0, bn.GetY());
            // For the edge (0, 0) to (1, 0) between levels 0 and 1, the corners (0, 0, 0), (0, 1,
            // 0), (1, 1, 0) give the normal (0, 0, -1), away from an interior at positive v.
            AddWallTriangle(lists, v, w, d);
            AddWallTriangle(lists, v, d, c);
        }
        qvTMesh<double> wall(units);
        FillMeshFromBuildLists(wall, lists);
        MergeMesh<double>(*result, wall);
        // The end faces use the same outlines and levels as the walls, so their borders meet. Each
        // contour gets its own faces; one contour is not cut out of another as a hole.
        MergeMesh<double>(*result, *TriangulatePolyLine(bottom, h0, units, false));
        MergeMesh<double>(*result, *TriangulatePolyLine(top, h1, units, true));
    }
    return result;
}

template class qvToolPartMeshCreator<double>;

} // namespace cadcam
