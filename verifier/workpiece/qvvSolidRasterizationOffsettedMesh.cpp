/*
 * Turns a triangle mesh whose triangles carry offsets into height intervals on the nails of a list
 * surface. Each triangle becomes the solid of all points within its offset, made of two shifted
 * faces, three edge cylinders and three vertex spheres. The rasterizer permutes the mesh into the
 * view's plane, lists these solids in a grid of cells, and for a nail intersects the solids of one
 * cell and unites their intervals. The driver at the end walks the nails within reach and adds the
 * united intervals to the surface. Queries only read the grid that the constructor filled.
 */
#include "verifier/workpiece/qvvSolidRasterizationOffsettedMesh.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

// The grid of the rasterizer has at most 2^6 cells per axis.
constexpr uint32_t kMinOctreeDepth = 1;
constexpr uint32_t kMaxOctreeDepth = 6;

template <class T> T ZeroIfTiny(T value)
{
    return std::fabs(value) < T(kOffsetAxisComponentZero) ? T(0) : value;
}

template <class T> cadcam::qvTPoint2d<T> XY(const cadcam::qvTPoint3d<T>& p)
{
    return cadcam::qvTPoint2d<T>(p.x, p.y);
}

template <class T>
cadcam::qv2dBoundingBox<T> GrownBox(const cadcam::qvTPoint2d<T>& a, const cadcam::qvTPoint2d<T>& b,
                                    T r)
{
    cadcam::qv2dBoundingBox<T> box;
    cadcam::SetBox2dFromCorners(box, a, b);
    box.m_min.x -= r;
    box.m_min.y -= r;
    box.m_max.x += r;
    box.m_max.y += r;
    return box;
}

} // namespace

// The coordinates are rotated cyclically, not swapped, so the sign of a triangle's normal
// survives. The third result is the height along the nails: (1, 2, 3) becomes (2, 3, 1) for view 1
// and (3, 1, 2) for view 2.
cadcam::qvTPoint3d<float> PermuteToPlane(const cadcam::qvTPoint3d<float>& point, int32_t view)
{
    switch (view)
    {
    case 0:
        return point;
    case 1:
        return cadcam::qvTPoint3d<float>(point.y, point.z, point.x);
    case 2:
        return cadcam::qvTPoint3d<float>(point.z, point.x, point.y);
    default:
        throw misc::qvException(0, "Uncorrect plane number. Out of range 0..2", nullptr);
    }
}

// ---------------------------------------------------------------- nail records

template <class T> qvvSolidRasterizationOffsettedMesh<T>::NailClass::NailClass()
{
    // An empty nail has its top far below its bottom, so the first primitive hit replaces both
    // ends in the widening comparisons.
    m_top.m_height = -T(kMissingHeight);
    m_bottom.m_height = T(kMissingHeight);
}

// Ends that nearly coincide with stored ones are first made equal, then the interval is united
// with the stored ones it overlaps or touches. It absorbs them and is appended last, so the list
// is not sorted by height.
template <class T>
void qvvSolidRasterizationOffsettedMesh<T>::NailIntervalClass::AddInterval(
    const NailClass& interval, T tolerance)
{
    NailClass added(interval);
    if (tolerance != T(0))
    {
        for (NailClass& stored : m_intervals)
        {
            // Of two ends within the tolerance, the one with the greater weight replaces the other
            // entirely; on a tie the stored one wins. With tolerance 0.1, a stored top at 5.00 of
            // weight 0.6 and a new one at 5.05 of weight 1 both end at 5.05.
            if (std::fabs(stored.m_top.m_height - added.m_top.m_height) < tolerance)
            {
                if (added.m_top.m_weight > stored.m_top.m_weight)
                    stored.m_top = added.m_top;
                else
                    added.m_top = stored.m_top;
            }
            if (std::fabs(stored.m_bottom.m_height - added.m_bottom.m_height) < tolerance)
            {
                if (added.m_bottom.m_weight > stored.m_bottom.m_weight)
                    stored.m_bottom = added.m_bottom;
                else
                    added.m_bottom = stored.m_bottom;
            }
        }
    }

    // The stored intervals are disjoint, so one walk unites the new one with
    // every interval it meets; the hit flags stay the new interval's.
    const T join = T(kOffsetIntervalJoin);
    for (size_t k = 0; k < m_intervals.size();)
    {
        NailClass& stored = m_intervals[k];
        // A stored interval inside the new one goes, normals and colours included. Equal ends
        // count as inside, so a repeated interval replaces the earlier one.
        if (added.m_top.m_height >= stored.m_top.m_height &&
            added.m_bottom.m_height <= stored.m_bottom.m_height)
        {
            m_intervals.erase(m_intervals.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        bool absorbed = false;
        // The new bottom lies inside the stored interval or at most the join distance above its
        // top, so the stored bottom is taken over: stored 1 to 3 and new 2 to 5 give 1 to 5.
        if (stored.m_bottom.m_height < added.m_bottom.m_height &&
            added.m_bottom.m_height <= stored.m_top.m_height + join)
        {
            const uint8_t hit = added.m_bottom.m_hit;
            added.m_bottom = stored.m_bottom;
            added.m_bottom.m_hit = hit;
            absorbed = true;
        }
        // If the stored interval encloses the new one, both branches run: stored 0 to 10 and new 3
        // to 4 become 0 to 4, then 0 to 10.
        if (stored.m_bottom.m_height <= added.m_top.m_height + join &&
            added.m_top.m_height < stored.m_top.m_height)
        {
            const uint8_t hit = added.m_top.m_hit;
            added.m_top = stored.m_top;
            added.m_top.m_hit = hit;
            absorbed = true;
        }
        if (absorbed)
            m_intervals.erase(m_intervals.begin() + static_cast<std::ptrdiff_t>(k));
        else
            ++k;
    }
    m_intervals.push_back(added);
}

// ---------------------------------------------------------------- primitives

template <class T>
qvvSolidRasterizationOffsettedMesh<T>::TriangleFaceClass::TriangleFaceClass(const Point3& p0,
                                                                            const Point3& p1,
                                                                            const Point3& p2)
    : m_vertex0(p0), m_xy{XY(p0), XY(p1), XY(p2)}, m_degenerate(true), m_dzdx(T(0)), m_dzdy(T(0))
{
    cadcam::SetBox2dFromCorners(m_box, m_xy[0], m_xy[1]);
    m_box.Extend(m_xy[2]);
    const Point3 n = (p1 - p0).Cross(p2 - p0);
    // An upright face has no single height over a point, and a tiny normal gives no reliable
    // slope; both stay degenerate and GetHeightAt reports no hit.
    if (n.z != T(0) && n.Dot(n) >= T(kOffsetFaceDegenerateNormal2))
    {
        m_degenerate = false;
        // By the plane equation the height changes by -n.x / n.z per unit of x. The vertices (0,
        // 0, 0), (1, 0, 1) and (0, 1, 0) give n = (-1, 0, 1), so a slope of 1 in x and 0 in y.
        m_dzdx = n.x / -n.z;
        m_dzdy = n.y / -n.z;
    }
}

template <class T>
bool qvvSolidRasterizationOffsettedMesh<T>::TriangleFaceClass::GetHeightAt(const Point2& p,
                                                                           T& height) const
{
    if (m_degenerate || !m_box.ContainsStrictly(p))
        return false;
    int side = 0;
    for (int i = 0; i < 3; ++i)
    {
        const Point2& a = m_xy[i];
        const Point2& b = m_xy[(i + 1) % 3];
        // Positive when p lies left of the edge from a to b. Only a change of sign rejects, so
        // both vertex orders work, and a point exactly on a shared edge can be accepted by both
        // triangles.
        const T s = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
        if (s > T(0))
        {
            if (side < 0)
                return false;
            side = 1;
        }
        else if (s < T(0))
        {
            if (side > 0)
                return false;
            side = -1;
        }
    }
    height = m_vertex0.z + (p.x - m_vertex0.x) * m_dzdx + (p.y - m_vertex0.y) * m_dzdy;
    return true;
}

template <class T>
qvvSolidRasterizationOffsettedMesh<T>::SphereClass::SphereClass(const Point3& centre, T radius)
    : m_centre(centre), m_r(radius), m_r2(radius * radius),
      m_box(GrownBox(XY(centre), XY(centre), radius))
{
}

// Widens the nail rather than overwriting it, so the primitives of one triangle can run in turn
// over the same record and the outermost ends remain. With radius 5, centre height 10 and a nail 3
// away, h is 4 and the ends are 14 and 6. A nail that only touches the sphere is a miss.
template <class T>
bool qvvSolidRasterizationOffsettedMesh<T>::SphereClass::IntersectNail(const Point2& p,
                                                                       NailClass& nail) const
{
    if (!m_box.ContainsStrictly(p))
        return false;
    const T dx = p.x - m_centre.x;
    const T dy = p.y - m_centre.y;
    const T d2 = dx * dx + dy * dy;
    if (m_r2 <= d2)
        return false;
    const T h = std::sqrt(m_r2 - d2);
    if (nail.m_top.m_height < m_centre.z + h)
    {
        nail.m_top.m_height = m_centre.z + h;
        nail.m_top.m_normal[0] = dx;
        nail.m_top.m_normal[1] = dy;
        nail.m_top.m_normal[2] = h;
        nail.m_top.m_hit = 1;
    }
    if (nail.m_bottom.m_height > m_centre.z - h)
    {
        nail.m_bottom.m_height = m_centre.z - h;
        nail.m_bottom.m_normal[0] = dx;
        nail.m_bottom.m_normal[1] = dy;
        nail.m_bottom.m_normal[2] = -h;
        nail.m_bottom.m_hit = 1;
    }
    return true;
}

template <class T>
qvvSolidRasterizationOffsettedMesh<T>::CylinderClass::CylinderClass(const Point3& first,
                                                                    const Point3& second, T radius)
    : m_a(second.z < first.z ? second : first), m_zeroAxis(false), m_vertical(false), m_r(radius),
      m_r2(radius * radius), m_k(T(0)), m_uxByUz(T(0)), m_uyByUz(T(0))
{
    // The ends are ordered by height, so m_a is the lower one and the axis never points down.
    // IntersectNail relies on this when it takes cap a for the entry and cap b for the exit.
    const Point3& b = second.z < first.z ? first : second;
    m_aXY = XY(m_a);
    m_d = b - m_a;
    m_dXY = XY(m_d);
    m_lengthXY = SafeHypot(m_d.x, m_d.y);
    m_length = m_d.Length();
    if (m_length != T(0))
        m_u = m_d * (T(1) / m_length);
    m_u.x = ZeroIfTiny(m_u.x);
    m_u.y = ZeroIfTiny(m_u.y);
    m_zeroAxis = m_length == T(0);
    m_vertical = m_u.x == T(0) && m_u.y == T(0);
    if (!m_vertical)
    {
        m_direction = Point2(m_d.x / m_lengthXY, m_d.y / m_lengthXY);
        const T sigma = m_u.x * m_u.x + m_u.y * m_u.y;
        const T rest = T(1) - m_u.z * m_u.z;
        // For a unit axis this equals one over (u.x squared plus u.y squared), the divisor of the
        // quadratic solved in IntersectNail. It would be infinite for a vertical axis, hence the
        // branch.
        m_k = T(1) / (m_u.z * m_u.z * sigma + rest * rest);
    }
    if (m_u.z != T(0))
    {
        m_uxByUz = ZeroIfTiny(m_u.x / m_u.z);
        m_uyByUz = ZeroIfTiny(m_u.y / m_u.z);
    }
    m_box = GrownBox(m_aXY, XY(b), radius);
}

// Finds where the nail enters and leaves the flat-capped cylinder. The caps are tried first, then
// the side wall for an end no cap supplied; unless both ends are found, the nail is left
// untouched. A vertical cylinder is met only through its caps, a horizontal one only through its
// wall.
template <class T>
bool qvvSolidRasterizationOffsettedMesh<T>::CylinderClass::IntersectNail(const Point2& p,
                                                                         NailClass& nail) const
{
    if (m_zeroAxis || !m_box.ContainsStrictly(p))
        return false;
    const T ex = p.x - m_aXY.x;
    const T ey = p.y - m_aXY.y;
    const Point3& u = m_u;
    const Point3& d = m_d;

    // Heights t are taken from a.z; m is the parameter along the axis.
    bool capA = false;
    bool capB = false;
    T ta = T(0);
    T tb = T(0);
    T ma = T(0);
    T mb = T(0);
    if (u.z != T(0))
    {
        const T bx = ex - d.x;
        const T by = ey - d.y;
        // Height at which the nail pierces the plane through the upper end perpendicular to the
        // axis; the cap is hit if that point lies within the radius of the end. The same follows
        // for the lower end with ta.
        tb = d.z - (bx * u.x + by * u.y) / u.z;
        const T bz = tb - d.z;
        capB = bx * bx + by * by + bz * bz <= m_r2;
        ta = -(ex * u.x + ey * u.y) / u.z;
        capA = ex * ex + ey * ey + ta * ta < m_r2;
        mb = ex * u.x + ey * u.y + tb * u.z;
        ma = ex * u.x + ey * u.y + ta * u.z;
    }

    if (!m_vertical)
    {
        // The distance along the projected axis, clamped to its ends, gives the nearest axis point
        // in plan; a nail further from it than the radius cannot meet the cylinder.
        const T w = ex * m_direction.x + ey * m_direction.y;
        T cx = T(0);
        T cy = T(0);
        if (w > m_lengthXY)
        {
            cx = m_dXY.x;
            cy = m_dXY.y;
        }
        else if (w > T(0))
        {
            cx = w * m_direction.x;
            cy = w * m_direction.y;
        }
        const T qx = ex - cx;
        const T qy = ey - cy;
        if (qx * qx + qy * qy > m_r2)
            return false;
        if (!(capA && capB))
        {
            const T h = ex * u.y - ey * u.x;
            // The wall condition is a quadratic in the height t, solved by (j + s) * m_k and (j -
            // s) * m_k. For axis (0.6, 0, 0.8), length 10, radius 1 and a nail through the lower
            // end, h and j are 0 and s is 0.6, so the upper root is 1.667; cap a has already
            // supplied the lower end at 0.
            const T discriminant = m_r2 * (u.x * u.x + u.y * u.y) - h * h;
            if (discriminant <= T(0))
                return false;
            const T s = std::sqrt(discriminant);
            const T j = (ex * u.x + ey * u.y) * u.z;
            if (!capB)
            {
                tb = (j + s) * m_k;
                mb = ex * u.x + ey * u.y + tb * u.z;
                // From here capB means that tb is valid, whether it came from the cap or the wall.
                // A root whose foot lies beyond either end of the axis belongs to the infinite
                // cylinder only.
                capB = T(0) <= mb && mb <= m_length;
            }
            if (!capA)
            {
                ta = (j - s) * m_k;
                ma = ex * u.x + ey * u.y + ta * u.z;
                if (ma < T(0) || ma > m_length)
                    return false;
            }
        }
    }
    else if (!capA)
        return false;
    if (!capB)
        return false;

    // The normal is the radial vector from the axis point, at a cap as well.
    if (nail.m_top.m_height < m_a.z + tb)
    {
        nail.m_top.m_height = m_a.z + tb;
        nail.m_top.m_normal[0] = ex - mb * u.x;
        nail.m_top.m_normal[1] = ey - mb * u.y;
        nail.m_top.m_normal[2] = tb - mb * u.z;
        nail.m_top.m_hit = 1;
    }
    if (nail.m_bottom.m_height > m_a.z + ta)
    {
        nail.m_bottom.m_height = m_a.z + ta;
        nail.m_bottom.m_normal[0] = ex - ma * u.x;
        nail.m_bottom.m_normal[1] = ey - ma * u.y;
        nail.m_bottom.m_normal[2] = ta - ma * u.z;
        nail.m_bottom.m_hit = 1;
    }
    return true;
}

// ---------------------------------------------------------------- offset triangle

namespace
{

// The face normal scaled to the offset, turned towards increasing height; a
// degenerate triangle gets the zero vector.
template <class T>
cadcam::qvTPoint3d<T> OffsetVector(const cadcam::qvTPoint3d<T>& p0, const cadcam::qvTPoint3d<T>& p1,
                                   const cadcam::qvTPoint3d<T>& p2, T r)
{
    const cadcam::qvTPoint3d<T> normal = (p1 - p0).Cross(p2 - p0);
    const T length = normal.Length();
    // A collapsed triangle gets offset zero, which the constructor reads as vertical; its
    // cylinders and spheres alone then make up the solid.
    if (length == T(0))
        return cadcam::qvTPoint3d<T>();
    const cadcam::qvTPoint3d<T> n = normal * (r / length);
    return normal.z < T(0) ? -n : n;
}

// The face normal as the vertex order gives it, of length 1 or 0.
template <class T>
cadcam::qvTPoint3d<T> UnitNormal(const cadcam::qvTPoint3d<T>& p0, const cadcam::qvTPoint3d<T>& p1,
                                 const cadcam::qvTPoint3d<T>& p2)
{
    const cadcam::qvTPoint3d<T> normal = (p1 - p0).Cross(p2 - p0);
    const T length = normal.Length();
    if (length == T(0))
        return cadcam::qvTPoint3d<T>();
    return normal * (T(1) / length);
}

// Absolute cosine between the normal at a hit and the face normal: 1 over the face, less where an
// edge rounds off. AddInterval prefers the larger weight, so flat parts win over rounded ones. A
// zero normal throws.
template <class T> T NormalWeight(const T normal[3], const cadcam::qvTPoint3d<T>& unitNormal)
{
    const cadcam::qvTPoint3d<T> n(normal[0], normal[1], normal[2]);
    const T length = n.Length();
    if (length == T(0))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return std::fabs(n.Dot(unitNormal) / length);
}

} // namespace

// Members built from m_offset, such as the shifted faces and the vertical flag, need it
// initialised first, which the order of declaration in the class decides, not this list.
template <class T>
qvvSolidRasterizationOffsettedMesh<T>::TriagnleOffsetedClass::TriagnleOffsetedClass(
    const Point3& p0, const Point3& p1, const Point3& p2, T r, int32_t color)
    : m_vertex0(p0), m_xy0(XY(p0)), m_r(r), m_offset(OffsetVector(p0, p1, p2, r)),
      m_unitNormal(UnitNormal(p0, p1, p2)), m_color(color), m_outsideId(0), m_insideId(0),
      m_upper(p0 + m_offset, p1 + m_offset, p2 + m_offset),
      m_lower(p0 - m_offset, p1 - m_offset, p2 - m_offset),
      m_vertical(m_offset.z == T(0)), m_spheres{SphereClass(p0, r), SphereClass(p1, r),
                                                SphereClass(p2, r)},
      m_cylinders{CylinderClass(p0, p1, r), CylinderClass(p1, p2, r), CylinderClass(p2, p0, r)}
{
    cadcam::SetBox2dFromCorners(m_box, XY(p0), XY(p1));
    m_box.Extend(XY(p2));
    m_box.m_min.x -= r;
    m_box.m_min.y -= r;
    m_box.m_max.x += r;
    m_box.m_max.y += r;
    if (color < 0)
        throw misc::qvException(0, "Don`t use mesh color outside range 0..0x7FFF FFFF", nullptr);
    // The ids are read as unsigned numbers: 2c does not fit a signed one for
    // the largest colours.
    const uint32_t outside = static_cast<uint32_t>(color) * 2u;
    // Each colour c owns two ids, 2c for the side the face normal points to and 2c + 1 for the
    // other: 3 gives 6 and 7, 0x7FFFFFFF gives 0xFFFFFFFE and 0xFFFFFFFF.
    m_outsideId = static_cast<int32_t>(outside);
    m_insideId = static_cast<int32_t>(outside + 1u);
}

// The sign follows the vertex order of the triangle. A point in the plane counts as outside, as
// does any point for a collapsed triangle, whose unit normal is zero.
template <class T>
int32_t
qvvSolidRasterizationOffsettedMesh<T>::TriagnleOffsetedClass::GetSideColor(const Point3& q) const
{
    return m_unitNormal.Dot(q - m_vertex0) >= T(0) ? m_outsideId : m_insideId;
}

// Fills the nail with the stretch that runs within m_r of the triangle. The offset faces are tried
// first, and the cylinders and spheres supply what they leave open. With skipExtras the ends keep
// the plain mesh colour instead of a side id, and rounded hits get no weight of their own.
template <class T>
bool qvvSolidRasterizationOffsettedMesh<T>::TriagnleOffsetedClass::IntersectNail(
    const Point2& p, NailClass& nail, bool skipExtras) const
{
    // No point lies within a negative (or NaN) distance of the triangle.
    if (!(m_r > T(0)))
        return false;
    if (!m_box.ContainsStrictly(p))
        return false;

    typename NailClass::NailVertexClass& top = nail.m_top;
    typename NailClass::NailVertexClass& bottom = nail.m_bottom;
    // Weights are reset as well, so that a query never shows those of an
    // earlier triangle.
    top.m_height = -T(kMissingHeight);
    top.m_hit = 0;
    top.m_weight = T(0);
    bottom.m_height = T(kMissingHeight);
    bottom.m_hit = 0;
    bottom.m_weight = T(0);
    top.m_colorId = m_color;
    bottom.m_colorId = m_color;

    if (!m_vertical)
    {
        T height = T(0);
        if (m_upper.GetHeightAt(p, height))
        {
            top.m_height = height;
            top.m_normal[0] = m_offset.x;
            top.m_normal[1] = m_offset.y;
            top.m_normal[2] = m_offset.z;
            top.m_hit = 1;
            top.m_weight = T(1);
        }
        if (m_lower.GetHeightAt(p, height))
        {
            bottom.m_height = height;
            bottom.m_normal[0] = -m_offset.x;
            bottom.m_normal[1] = -m_offset.y;
            bottom.m_normal[2] = -m_offset.z;
            bottom.m_hit = 1;
            bottom.m_weight = T(1);
        }
        // No point within the offset lies beyond the two shifted planes, so once both faces are
        // hit the rounded parts cannot widen the nail and are skipped.
        if (top.m_hit != 0 && bottom.m_hit != 0)
        {
            if (!skipExtras)
            {
                bottom.m_colorId = GetSideColor(Point3(p.x, p.y, bottom.m_height));
                top.m_colorId = GetSideColor(Point3(p.x, p.y, top.m_height));
            }
            return true;
        }
    }

    // The return values are not needed, as the hit flags tell the outcome. The spheres must run
    // before the weights are taken: they reach past the flat cylinder caps, whose radial normal
    // can be the zero vector that NormalWeight refuses.
    for (const CylinderClass& cylinder : m_cylinders)
        cylinder.IntersectNail(p, nail);
    for (const SphereClass& sphere : m_spheres)
        sphere.IntersectNail(p, nail);
    if (top.m_hit == 0 || bottom.m_hit == 0)
        return false;

    if (!skipExtras)
    {
        bottom.m_colorId = GetSideColor(Point3(p.x, p.y, bottom.m_height));
        top.m_colorId = GetSideColor(Point3(p.x, p.y, top.m_height));
        top.m_weight = NormalWeight(top.m_normal, m_unitNormal);
        bottom.m_weight = NormalWeight(bottom.m_normal, m_unitNormal);
    }
    return true;
}

// ---------------------------------------------------------------- rasterizer

template <class T>
qvvSolidRasterizationOffsettedMesh<T>::qvvSolidRasterizationOffsettedMesh(
    const misc::qvAutoPointer<qvvOffsetMesh>& mesh, int32_t view)
    : m_mesh(mesh), m_view(view), m_box2d(ComputeViewBox(*mesh, view)),
      m_depth(ComputeDepth(m_box2d, mesh->GetCellSize())),
      m_octree(ComputeOctreeBox(m_box2d, mesh->GetCellSize(), m_depth), m_depth),
      m_mergeTolerance(mesh->GetMergeTolerance())
{
    FillGrid();
}

template <class T>
typename qvvSolidRasterizationOffsettedMesh<T>::Box2
qvvSolidRasterizationOffsettedMesh<T>::ComputeViewBox(const qvvOffsetMesh& mesh, int32_t view)
{
    const cadcam::qv3dBoundingBox<float>& box = mesh.GetBoundingBox();
    const Point3 low = PermuteToPlane(box.m_min, view);
    const Point3 high = PermuteToPlane(box.m_max, view);
    Box2 result;
    cadcam::SetBox2dFromCorners(result, XY(low), XY(high));
    return result;
}

// Makes the number of cells per axis, 2^depth, about the square root of the extent measured in
// cell sizes. An extent of 1000 cell sizes gives 9.97 / 2 + 0.5 = 5.48, so depth 5 and 32 cells.
template <class T>
uint32_t qvvSolidRasterizationOffsettedMesh<T>::ComputeOctreeDepth(T extent, T cellSize)
{
    if (extent == T(0))
        return kMinOctreeDepth;
    const T ratio = extent / cellSize;
    const double t = std::log(static_cast<double>(ratio)) * 0.5 / std::log(2.0) + 0.5;
    // Also for NaN (a negative cell size); an infinite ratio gives the finest grid.
    if (!(t >= static_cast<double>(kMinOctreeDepth)))
        return kMinOctreeDepth;
    if (t >= static_cast<double>(kMaxOctreeDepth))
        return kMaxOctreeDepth;
    return static_cast<uint32_t>(t);
}

template <class T>
uint32_t qvvSolidRasterizationOffsettedMesh<T>::ComputeDepth(const Box2& box, T cellSize)
{
    return std::max(ComputeOctreeDepth(box.m_max.x - box.m_min.x, cellSize),
                    ComputeOctreeDepth(box.m_max.y - box.m_min.y, cellSize));
}

template <class T>
cadcam::qv3dBoundingBox<T>
qvvSolidRasterizationOffsettedMesh<T>::ComputeOctreeBox(const Box2& box, T cellSize, uint32_t depth)
{
    T low[2] = {box.m_min.x, box.m_min.y};
    T high[2] = {box.m_max.x, box.m_max.y};
    static const char* const kInverted[2] = {"Maximum x is less then minimum x!",
                                             "Maximum y is less then minimum y!"};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (high[axis] - low[axis] == T(0))
        {
            high[axis] = low[axis] + cellSize;
            if (high[axis] < low[axis])
                throw misc::qvException(0, kInverted[axis], nullptr);
        }
        // Grow until the axis alone asks for the common depth; an extent that
        // doubling cannot grow (0, or lost to rounding) is left as it is.
        while (ComputeOctreeDepth(high[axis] - low[axis], cellSize) < depth)
        {
            // Only the upper bound moves. With cell size 1 and depth 4, an extent of 10 grows to
            // 20, 40, 80 and 160, the first to give depth 4.
            const T extent = high[axis] - low[axis];
            const T grown = low[axis] + T(2) * extent;
            if (!(grown - low[axis] > extent))
                break;
            high[axis] = grown;
        }
    }
    return cadcam::qv3dBoundingBox<T>(Point3(low[0], low[1], T(0)), Point3(high[0], high[1], T(1)));
}

// Filling and querying both come through here, so they treat points beyond the grid alike.
// Clamping keeps the order of coordinates, so a point inside a triangle's box gets a cell between
// those of the box corners.
template <class T>
qvOctreeCellIndex qvvSolidRasterizationOffsettedMesh<T>::GetClampedCell(const Point2& p) const
{
    const Point3& low = m_octree.GetMinimum();
    const Point3& high = m_octree.GetMaximum();
    // NaN stays NaN and gives an outside index.
    const Point3 onGrid(std::min(std::max(p.x, low.x), high.x),
                        std::min(std::max(p.y, low.y), high.y), T(0));
    return m_octree.GetCellOfPoint(onGrid);
}

template <class T> void qvvSolidRasterizationOffsettedMesh<T>::FillGrid()
{
    typedef typename Octree::DataPointer Element;
    const uint32_t outside = Octree::kOutside;
    const std::vector<qvvOffsetMesh::Triangle>& triangles = m_mesh->GetTriangles();
    for (const qvvOffsetMesh::Triangle& source : triangles)
    {
        const Element triangle(new TriagnleOffsetedClass(
            PermuteToPlane(source.m_vertex[0], m_view), PermuteToPlane(source.m_vertex[1], m_view),
            PermuteToPlane(source.m_vertex[2], m_view), source.m_offset, source.m_color));
        const Box2& box = triangle->GetBox2d();
        // IntersectNail refuses an offset that is not positive, so such a triangle must not
        // enlarge the region the driver walks.
        if (source.m_offset > T(0))
        {
            m_reach.m_min.x = std::min(m_reach.m_min.x, box.m_min.x);
            m_reach.m_min.y = std::min(m_reach.m_min.y, box.m_min.y);
            m_reach.m_max.x = std::max(m_reach.m_max.x, box.m_max.x);
            m_reach.m_max.y = std::max(m_reach.m_max.y, box.m_max.y);
        }
        // The cells are found as a query finds them, so every nail that a
        // triangle's box holds reads a cell that lists the triangle; beyond
        // the grid the border cells stand in.
        const qvOctreeCellIndex first = GetClampedCell(box.m_min);
        const qvOctreeCellIndex last = GetClampedCell(box.m_max);
        if (first.i == outside || first.j == outside || last.i == outside || last.j == outside)
            continue;
        for (uint32_t i = first.i; i <= last.i; ++i)
            for (uint32_t j = first.j; j <= last.j; ++j)
                m_octree.AddToCell(i, j, 0, triangle);
    }
}

template <class T>
misc::qvAutoPointer<typename qvvSolidRasterizationOffsettedMesh<T>::NailIntervalClass>
qvvSolidRasterizationOffsettedMesh<T>::GetNailIntervals(const Point2& p) const
{
    misc::qvAutoPointer<NailIntervalClass> result(new NailIntervalClass());
    const qvOctreeCellIndex cell = GetClampedCell(p);
    const typename Octree::DataListPointer triangles = m_octree.GetCellData(cell.i, cell.j, 0);
    // Weights serve AddInterval only for merging nearby ends, which a zero tolerance switches off,
    // so their cost is saved then.
    const bool skipExtras = m_mergeTolerance == T(0);
    // One record serves all triangles: IntersectNail resets it, and a result is used only when
    // both ends, with their normals, were newly set.
    NailClass nail;
    for (const typename Octree::DataPointer& triangle : *triangles)
        if (triangle->IntersectNail(p, nail, skipExtras))
            result->AddInterval(nail, m_mergeTolerance);
    return result;
}

template class qvvSolidRasterizationOffsettedMesh<float>;

// ---------------------------------------------------------------- driver

namespace
{

// The nails [first, end) of one axis whose positions can lie in [low, high].
// Empty for NaN; never beyond the axis.
void NailRange(const qvVeskanVerifier::FieldCoordinateScaling& axis, float low, float high,
               int32_t& first, int32_t& end)
{
    first = 0;
    end = 0;
    const double count = static_cast<double>(std::max(axis.m_count, 0));
    // Rounds outwards: with origin 0, step 0.5 and a range of 0.6 to 2.1, floor(1.2) is 1 and
    // ceil(4.2) is 5, so nails 1 to 4 are visited.
    double from = std::floor(static_cast<double>((low - axis.m_origin) / axis.m_step));
    double to = std::ceil(static_cast<double>((high - axis.m_origin) / axis.m_step));
    if (std::isnan(from) || std::isnan(to))
        return;
    // Clamped while still double, because converting a value that does not fit an int32_t is
    // undefined. A range wholly beside the axis collapses to nothing.
    from = std::min(std::max(from, 0.0), count);
    to = std::min(std::max(to, 0.0), count);
    first = static_cast<int32_t>(from);
    end = static_cast<int32_t>(to);
}

// The normal is passed on as the primitives left it, not scaled to length 1. The id goes through
// uint32_t so that one above 0x7FFFFFFF does not become a negative marker.
qvvVertexData ElementData(const float normal[3], int32_t colorId)
{
    qvvVertexData data;
    data.m_normalX = normal[0];
    data.m_normalY = normal[1];
    data.m_normalZ = normal[2];
    data.m_value = -1.0f;
    // Ids are unsigned; above 2^24 the float keeps them only approximately.
    data.m_marker = static_cast<float>(static_cast<uint32_t>(colorId));
    data.m_flag = 0;
    return data;
}

} // namespace

// Writes nail by nail without a rollback: if an exception is thrown part way, the nails already
// visited keep the intervals added so far.
void RasterizeOffsettedMeshIntoListSurface(const qvvListSurfaceView& view,
                                           const misc::qvAutoPointer<qvvOffsetMesh>& mesh,
                                           int32_t viewNumber)
{
    typedef qvvSolidRasterizationOffsettedMesh<float> Rasterizer;
    const Rasterizer rasterizer(mesh, viewNumber);
    const qvVeskanVerifier::FieldCoordinateScaling& xAxis = view.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& yAxis = view.GetYScaling();
    // The solid reaches up to the offset beyond the vertices, so the nails are
    // taken from the triangles' grown boxes.
    const Rasterizer::Box2& reach = rasterizer.GetReachBox();
    int32_t i0 = 0;
    int32_t i1 = 0;
    int32_t j0 = 0;
    int32_t j1 = 0;
    NailRange(xAxis, reach.m_min.x, reach.m_max.x, i0, i1);
    NailRange(yAxis, reach.m_min.y, reach.m_max.y, j0, j1);
    // Nail heights are stored relative to this origin: with an origin of 10, an interval from 12
    // to 15 is added as 2 to 5.
    const float heightOrigin = view.GetZOffset();
    qvvListSurface* surface = view.GetSurface();
    for (int32_t i = i0; i < i1; ++i)
    {
        for (int32_t j = j0; j < j1; ++j)
        {
            const Rasterizer::Point2 position(static_cast<float>(i) * xAxis.m_step + xAxis.m_origin,
                                              static_cast<float>(j) * yAxis.m_step +
                                                  yAxis.m_origin);
            const misc::qvAutoPointer<Rasterizer::NailIntervalClass> intervals =
                rasterizer.GetNailIntervals(position);
            // Nails the solid misses are passed over before GetNailForWrite, so a null surface or
            // an unreachable nail throws only when there is something to add.
            if (intervals->GetIntervals().empty())
                continue;
            qvvSurfaceElementList* nail =
                surface == nullptr ? nullptr : surface->GetNailForWrite(i, j);
            if (nail == nullptr)
                throw misc::qvException(
                    0, "Could not get dexel from dexelfield! Coordinates out of range!", nullptr);
            for (const Rasterizer::NailClass& interval : intervals->GetIntervals())
                nail->AddInterval(
                    interval.m_bottom.m_height - heightOrigin,
                    interval.m_top.m_height - heightOrigin,
                    ElementData(interval.m_bottom.m_normal, interval.m_bottom.m_colorId),
                    ElementData(interval.m_top.m_normal, interval.m_top.m_colorId));
        }
    }
}

} // namespace Verifier
