#pragma once

#include "foundation/cadcam/qvPoint3dOctree.h"
#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvOffsetMesh.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvListSurfaceView;

// The point in the frame of view 0 (x, y, z), 1 (y, z, x) or 2 (z, x, y):
// the nails of the view run along the third coordinate.
cadcam::qvTPoint3d<float> PermuteToPlane(const cadcam::qvTPoint3d<float>& point, int32_t view);

// The exact solid within each triangle's offset of an offset mesh, seen along
// the nails of one view: every triangle becomes two offset faces, three
// vertex spheres and three edge cylinders, kept in a uniform grid, and a nail
// query unites the intervals of the triangles of its cell.
template <class T> class qvvSolidRasterizationOffsettedMesh
{
public:
    typedef cadcam::qvTPoint2d<T> Point2;
    typedef cadcam::qvTPoint3d<T> Point3;
    typedef cadcam::qv2dBoundingBox<T> Box2;

    // The interval of one nail through the solid of one triangle: top end
    // first, bottom end second.
    class NailClass
    {
    public:
        class NailVertexClass
        {
        public:
            virtual ~NailVertexClass() = default;

            T m_height = T(0);
            // Not normalised: its length is the offset for every kind of hit.
            T m_normal[3] = {T(0), T(0), T(0)};
            uint8_t m_hit = 0;
            int32_t m_colorId = 0;
            // |cos| between the hit normal and the triangle's normal.
            T m_weight = T(0);
        };

        NailClass();
        virtual ~NailClass() = default;

        NailVertexClass m_top;
        NailVertexClass m_bottom;
    };

    // The intervals of one nail, in the order they were added.
    class NailIntervalClass
    {
    public:
        virtual ~NailIntervalClass() = default;

        // Unites the interval with the stored ones; with a nonzero tolerance,
        // ends closer than it first take the end of the larger weight.
        void AddInterval(const NailClass& interval, T tolerance);

        const std::vector<NailClass>& GetIntervals() const { return m_intervals; }

    private:
        std::vector<NailClass> m_intervals;
    };

    // A triangle moved along its offset vector, answering the height of the
    // plane over its projection.
    class TriangleFaceClass
    {
    public:
        TriangleFaceClass(const Point3& p0, const Point3& p1, const Point3& p2);
        virtual ~TriangleFaceClass() = default;

        // False for a degenerate face and off the face; the edges count as on.
        bool GetHeightAt(const Point2& p, T& height) const;
        bool IsDegenerate() const { return m_degenerate; }

    private:
        Point3 m_vertex0;
        Point2 m_xy[3];
        Box2 m_box;
        bool m_degenerate;
        T m_dzdx;
        T m_dzdy;
    };

    class SphereClass
    {
    public:
        SphereClass(const Point3& centre, T radius);
        virtual ~SphereClass() = default;

        // Widens the nail to the sphere's chord; false when the nail misses.
        bool IntersectNail(const Point2& p, NailClass& nail) const;

    private:
        Point3 m_centre;
        T m_r;
        T m_r2;
        Box2 m_box;
    };

    class CylinderClass
    {
    public:
        CylinderClass(const Point3& first, const Point3& second, T radius);
        virtual ~CylinderClass() = default;

        // Widens the nail to its crossing of the capped cylinder; false when
        // the nail misses it.
        bool IntersectNail(const Point2& p, NailClass& nail) const;

    private:
        // The lower end.
        Point3 m_a;
        Point2 m_aXY;
        Point3 m_d;
        Point2 m_dXY;
        T m_lengthXY;
        T m_length;
        Point3 m_u;
        Point2 m_direction;
        bool m_zeroAxis;
        bool m_vertical;
        T m_r;
        T m_r2;
        T m_k;
        T m_uxByUz;
        T m_uyByUz;
        Box2 m_box;
    };

    class TriagnleOffsetedClass
    {
    public:
        // Throws for a negative colour.
        TriagnleOffsetedClass(const Point3& p0, const Point3& p1, const Point3& p2, T r,
                              int32_t color);
        virtual ~TriagnleOffsetedClass() = default;

        // Fills the nail with the triangle's interval at p. skipExtras keeps
        // the plain colour at both ends and computes no weights.
        bool IntersectNail(const Point2& p, NailClass& nail, bool skipExtras) const;
        // The outside id on the normal's side of the plane, else the inside id.
        int32_t GetSideColor(const Point3& q) const;

        int32_t GetColor() const { return m_color; }
        int32_t GetOutsideColorId() const { return m_outsideId; }
        int32_t GetInsideColorId() const { return m_insideId; }
        bool IsVertical() const { return m_vertical; }
        // The projected triangle grown by the offset.
        const Box2& GetBox2d() const { return m_box; }

    private:
        Point3 m_vertex0;
        Point2 m_xy0;
        T m_r;
        Point3 m_offset;
        Point3 m_unitNormal;
        int32_t m_color;
        int32_t m_outsideId;
        int32_t m_insideId;
        TriangleFaceClass m_upper;
        TriangleFaceClass m_lower;
        bool m_vertical;
        Box2 m_box;
        SphereClass m_spheres[3];
        CylinderClass m_cylinders[3];
    };

    typedef cadcam::qvPoint3dOctree<T, TriagnleOffsetedClass> Octree;

    // Throws for an empty mesh pointer, a view outside 0..2, a negative
    // triangle colour and a grid the cell size cannot give.
    qvvSolidRasterizationOffsettedMesh(const misc::qvAutoPointer<qvvOffsetMesh>& mesh,
                                       int32_t view);
    qvvSolidRasterizationOffsettedMesh(const qvvSolidRasterizationOffsettedMesh&) = delete;
    qvvSolidRasterizationOffsettedMesh&
    operator=(const qvvSolidRasterizationOffsettedMesh&) = delete;

    // The united intervals of the nail at p (view coordinates).
    misc::qvAutoPointer<NailIntervalClass> GetNailIntervals(const Point2& p) const;

    // Grid levels that bring cells of the extent near the cell size: 1..6.
    static uint32_t ComputeOctreeDepth(T extent, T cellSize);

    int32_t GetView() const { return m_view; }
    // The mesh's vertex box in the view.
    const Box2& GetBox2d() const { return m_box2d; }
    // Where any triangle's solid can reach: the union of their grown boxes.
    const Box2& GetReachBox() const { return m_reach; }
    uint32_t GetOctreeDepth() const { return m_depth; }
    const Octree& GetOctree() const { return m_octree; }

private:
    static Box2 ComputeViewBox(const qvvOffsetMesh& mesh, int32_t view);
    static uint32_t ComputeDepth(const Box2& box, T cellSize);
    static cadcam::qv3dBoundingBox<T> ComputeOctreeBox(const Box2& box, T cellSize, uint32_t depth);
    // The cell of a point moved onto the grid: the border cells also answer
    // for everything beyond them.
    qvOctreeCellIndex GetClampedCell(const Point2& p) const;
    void FillGrid();

    misc::qvAutoPointer<qvvOffsetMesh> m_mesh;
    int32_t m_view;
    Box2 m_box2d;
    uint32_t m_depth;
    Octree m_octree;
    Box2 m_reach;
    T m_mergeTolerance;
};

// Fills the nails of the view's list surface that the mesh's solid reaches
// with its material; heights are stored from the view's height origin.
void RasterizeOffsettedMeshIntoListSurface(const qvvListSurfaceView& view,
                                           const misc::qvAutoPointer<qvvOffsetMesh>& mesh,
                                           int32_t viewNumber);

extern template class qvvSolidRasterizationOffsettedMesh<float>;

} // namespace Verifier
