#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvSurfaceElement.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Verifier
{

// A material boundary crossing one side of a cell of a plane cut through two
// crossing families of nails.
struct qvvCellBoundaryPoint
{
    // 1 when walking around the cell enters material here.
    uint32_t m_enters = 0;
    // 1 on a nail of field Y (bottom or top side), 0 on field X (left, right).
    uint32_t m_onHorizontalSide = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    // Unit normal in the plane.
    float m_nX = 0.0f;
    float m_nY = 0.0f;
    qvvSurfaceElementData m_data;
};

// The chunk labelling also needs the element itself and its nail. Copying
// the base part leaves the two pointers to the caller.
struct qvvLabellingCellBoundaryPoint : public qvvCellBoundaryPoint
{
    qvvSurfaceElement* m_element = nullptr;
    qvvSurfaceElementList* m_nail = nullptr;
};

inline void SetPointSource(qvvCellBoundaryPoint&, const qvvSurfaceElement&,
                           const qvvSurfaceElementList&)
{
}

inline void SetPointSource(qvvLabellingCellBoundaryPoint& point, qvvSurfaceElement& element,
                           qvvSurfaceElementList& nail)
{
    point.m_element = &element;
    point.m_nail = &nail;
}

// How the extraction reaches a field of nails. A specialisation gives
//   static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const F&);
//   static float GetOffset(const F&);            // added to element heights
//   static Nail* GetNail(F&, int32_t line);      // line in [0, count); null: no material
//   static float GetAcrossNormal(const F&, const qvvSurfaceElement&);
// where Nail is qvvSurfaceElementList or const qvvSurfaceElementList, and the
// across component is the normal component perpendicular to the nails within
// the plane (the component along the nails is always normal z, the view's
// nail direction). A const field type reads without making nails private.
template <class TField> struct qvvEdgeFieldAccess;

// Rows of a rotational 2d field: the field's own nails.
template <> struct qvvEdgeFieldAccess<qvvDexelField1d>
{
    typedef qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvDexelField1d& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvDexelField1d& f) { return f.GetOffset(); }
    static Nail* GetNail(qvvDexelField1d& f, int32_t line) { return f.GetNail(line); }
    static float GetAcrossNormal(const qvvDexelField1d&, const qvvSurfaceElement& e)
    {
        return e.m_data.m_normalX;
    }
};

template <> struct qvvEdgeFieldAccess<const qvvDexelField1d>
{
    typedef const qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvDexelField1d& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvDexelField1d& f) { return f.GetOffset(); }
    static Nail* GetNail(const qvvDexelField1d& f, int32_t line) { return f.GetNail(line); }
    static float GetAcrossNormal(const qvvDexelField1d&, const qvvSurfaceElement& e)
    {
        return e.m_data.m_normalX;
    }
};

// Rows run along the view's X axis and read normal x across them, columns
// normal y; a swapped view exchanges the two.
inline bool AcrossIsNormalX(const qvvListSurfaceLine& line)
{
    return (line.GetDirection() == qvvListSurfaceLine::ROW) != line.GetView().IsSwapped();
}

// A row of the first view or a column of the second view of a view pair;
// nails are made private for writing.
template <> struct qvvEdgeFieldAccess<qvvListSurfaceLine>
{
    typedef qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvListSurfaceLine& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvListSurfaceLine& f) { return f.GetOffset(); }
    static Nail* GetNail(qvvListSurfaceLine& f, int32_t line) { return f.GetNail(line); }
    static float GetAcrossNormal(const qvvListSurfaceLine& f, const qvvSurfaceElement& e)
    {
        return AcrossIsNormalX(f) ? e.m_data.m_normalX : e.m_data.m_normalY;
    }
};

// The same lines read only: shared nails stay shared; a cell outside the
// surface holds no material.
template <> struct qvvEdgeFieldAccess<const qvvListSurfaceLine>
{
    typedef const qvvSurfaceElementList Nail;
    static const qvVeskanVerifier::FieldCoordinateScaling& GetScaling(const qvvListSurfaceLine& f)
    {
        return f.GetScaling();
    }
    static float GetOffset(const qvvListSurfaceLine& f) { return f.GetOffset(); }
    static Nail* GetNail(const qvvListSurfaceLine& f, int32_t line)
    {
        return f.GetDirection() == qvvListSurfaceLine::ROW
                   ? f.GetView().GetNail(line, f.GetFixedIndex())
                   : f.GetView().GetNail(f.GetFixedIndex(), line);
    }
    static float GetAcrossNormal(const qvvListSurfaceLine& f, const qvvSurfaceElement& e)
    {
        return AcrossIsNormalX(f) ? e.m_data.m_normalX : e.m_data.m_normalY;
    }
};

// The debug line of a cell with an odd number of crossings.
void LogOddCellCrossings(size_t count, int32_t a, int32_t b, float x, float y);

namespace detail
{

// Plane normals this close to zero have no direction in the plane.
constexpr float kZeroPlaneNormal = 1e-6f;
// Larger than any dot product of two unit normals.
constexpr float kNoDotProduct = 3e38f;

inline float LineCoordinate(const qvVeskanVerifier::FieldCoordinateScaling& s, int32_t line)
{
    return static_cast<float>(line) * s.m_step + s.m_origin;
}

inline float Dot(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q)
{
    return p.m_nX * q.m_nX + p.m_nY * q.m_nY;
}

// Appends the crossings of one side: the elements of the nail on line `line`
// whose coordinate (offset + height) lies in [lower, upper).
template <class TField, class TPoint>
void CollectSide(TField& field, int32_t line, float lower, float upper, bool horizontal,
                 bool descending, std::deque<TPoint>& points)
{
    typedef qvvEdgeFieldAccess<TField> Access;
    const qvVeskanVerifier::FieldCoordinateScaling& scaling = Access::GetScaling(field);
    if (line < 0 || line >= scaling.m_count)
        return;
    typename Access::Nail* nail = Access::GetNail(field, line);
    if (nail == nullptr || nail->empty())
        return;
    const float offset = Access::GetOffset(field);
    const float lineCoordinate = LineCoordinate(scaling, line);
    const auto begin =
        std::lower_bound(nail->begin(), nail->end(),
                         qvvSurfaceElement(lower - offset, 0.0f, 0.0f, 1.0f, 1), LessByHeight);
    const auto end = std::lower_bound(
        begin, nail->end(), qvvSurfaceElement(upper - offset, 0.0f, 0.0f, 1.0f, 1), LessByHeight);
    const ptrdiff_t first = begin - nail->begin();
    const ptrdiff_t last = end - nail->begin();
    const ptrdiff_t size = static_cast<ptrdiff_t>(nail->size());
    for (ptrdiff_t k = 0; k < last - first; ++k)
    {
        const ptrdiff_t index = descending ? last - 1 - k : first + k;
        auto& element = (*nail)[static_cast<size_t>(index)];
        const ptrdiff_t walked = descending ? size - 1 - index : index;
        const float across = Access::GetAcrossNormal(field, element);
        const float along = element.m_data.m_normalZ;
        TPoint point;
        point.m_enters = walked % 2 == 0 ? 1u : 0u;
        point.m_onHorizontalSide = horizontal ? 1u : 0u;
        const float coordinate = offset + element.m_height;
        if (horizontal)
        {
            point.m_x = coordinate;
            point.m_y = lineCoordinate;
            point.m_nX = along;
            point.m_nY = across;
        }
        else
        {
            point.m_x = lineCoordinate;
            point.m_y = coordinate;
            point.m_nX = across;
            point.m_nY = along;
        }
        if (std::fabs(point.m_nX) <= kZeroPlaneNormal && std::fabs(point.m_nY) <= kZeroPlaneNormal)
            continue;
        const float length = std::sqrt(point.m_nX * point.m_nX + point.m_nY * point.m_nY);
        point.m_nX /= length;
        point.m_nY /= length;
        point.m_data = element.m_data;
        SetPointSource(point, element, *nail);
        points.push_back(point);
    }
}

} // namespace detail

// Appends the crossings of cell (a, b) in counter-clockwise walking order:
// bottom (nail b of field Y), right (nail a + 1 of X), top (nail b + 1 of Y,
// descending), left (nail a of X, descending). A crossing on a corner belongs
// to the cell that has the corner as its lower bound.
template <class TFieldX, class TFieldY, class TPoint>
void CollectCellBoundary(TFieldX& fieldX, TFieldY& fieldY, int32_t a, int32_t b,
                         std::deque<TPoint>& points)
{
    const qvVeskanVerifier::FieldCoordinateScaling& sx =
        qvvEdgeFieldAccess<TFieldX>::GetScaling(fieldX);
    const qvVeskanVerifier::FieldCoordinateScaling& sy =
        qvvEdgeFieldAccess<TFieldY>::GetScaling(fieldY);
    const float x0 = detail::LineCoordinate(sx, a);
    const float x1 = detail::LineCoordinate(sx, a + 1);
    const float y0 = detail::LineCoordinate(sy, b);
    const float y1 = detail::LineCoordinate(sy, b + 1);
    detail::CollectSide(fieldY, b, x0, x1, true, false, points);
    detail::CollectSide(fieldX, a + 1, y0, y1, false, false, points);
    detail::CollectSide(fieldY, b + 1, x0, x1, true, true, points);
    detail::CollectSide(fieldX, a, y0, y1, false, true, points);
}

// Pairs the crossings of one cell into edges of the material boundary. Serves
// one thread; parallel callers give each thread its own deque.
template <class TFieldX, class TFieldY, class TPoint = qvvCellBoundaryPoint>
class qvvDexelFieldEdgeExtractor2d
{
public:
    typedef TPoint Point;
    typedef std::deque<TPoint> PointDeque;

    // data and value are kept for the owner's consumers.
    qvvDexelFieldEdgeExtractor2d(TFieldX* fieldX, TFieldY* fieldY, void* data, float value)
        : m_fieldX(fieldX), m_fieldY(fieldY), m_data(data), m_value(value),
          m_cellDiagonal(CellDiagonal(qvvEdgeFieldAccess<TFieldX>::GetScaling(*fieldX).m_step,
                                      qvvEdgeFieldAccess<TFieldY>::GetScaling(*fieldY).m_step))
    {
    }

    // Empties the deque, collects the crossings of cell (a, b) and rotates
    // them so that PopEdge pairs them: the front is the first point of the
    // cyclic neighbour pair with the least similar normals. A cell with one
    // crossing yields none.
    void ExtractCellEdges(TFieldX& fieldX, TFieldY& fieldY, int32_t a, int32_t b,
                          PointDeque& points) const
    {
        points.clear();
        CollectCellBoundary(fieldX, fieldY, a, b, points);
        const size_t n = points.size();
        if (n % 2 == 1)
        {
            const qvVeskanVerifier::FieldCoordinateScaling& sx =
                qvvEdgeFieldAccess<TFieldX>::GetScaling(fieldX);
            const qvVeskanVerifier::FieldCoordinateScaling& sy =
                qvvEdgeFieldAccess<TFieldY>::GetScaling(fieldY);
            LogOddCellCrossings(n, a, b, detail::LineCoordinate(sx, a),
                                detail::LineCoordinate(sy, b));
        }
        if (n <= 1)
        {
            points.clear();
            return;
        }
        float best = detail::kNoDotProduct;
        size_t front = 0;
        for (size_t k = 0; k < n; ++k)
        {
            const float dot = detail::Dot(points[k], points[(k + 1) % n]);
            if (dot < best)
            {
                best = dot;
                front = k;
            }
        }
        std::rotate(points.begin(), points.begin() + static_cast<ptrdiff_t>(front), points.end());
    }

    // The front point and whichever cyclic neighbour has the more similar
    // normal (the back one on a tie); false when fewer than two are left.
    static bool PopEdge(PointDeque& points, TPoint& first, TPoint& second)
    {
        if (points.size() < 2)
            return false;
        const TPoint& f = points.front();
        if (detail::Dot(f, points.back()) < detail::Dot(f, points[1]))
        {
            first = points[0];
            second = points[1];
            points.pop_front();
            points.pop_front();
        }
        else
        {
            first = points.front();
            second = points.back();
            points.pop_back();
            points.pop_front();
        }
        return true;
    }

    // sqrt(stepX^2 + stepY^2) without overflow; 0 when both steps are 0.
    static float CellDiagonal(float stepX, float stepY)
    {
        const float ax = std::fabs(stepX);
        const float ay = std::fabs(stepY);
        const float larger = std::max(ax, ay);
        const float smaller = std::min(ax, ay);
        if (larger == 0.0f)
            return 0.0f;
        const float ratio = smaller / larger;
        return larger * std::sqrt(1.0f + ratio * ratio);
    }

    TFieldX* GetFieldX() const { return m_fieldX; }
    TFieldY* GetFieldY() const { return m_fieldY; }
    void* GetData() const { return m_data; }
    float GetValue() const { return m_value; }
    float GetCellDiagonal() const { return m_cellDiagonal; }
    PointDeque& GetPoints() { return m_points; }

private:
    TFieldX* m_fieldX;
    TFieldY* m_fieldY;
    void* m_data;
    float m_value;
    float m_cellDiagonal;
    PointDeque m_points;
};

} // namespace Verifier
