#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/tests/qvvStlFacets.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qvvtest
{

// A one-view nail field of exactly nx x ny nails one unit apart from the
// origin, every nail empty until set. Field space and world then agree in
// x and y.
class NailField : public Verifier::qvvExtFieldWorkpiece
{
public:
    typedef std::vector<std::pair<float, float>> Segments;

    NailField(int nx, int ny, float height = 10.0f)
        : m_schemes(new Verifier::qvvEngineColorSchemes())
    {
        SetThreeViews(false);
        const float extent[3] = {static_cast<float>(nx - 1), static_cast<float>(ny - 1), height};
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        Verifier::qvvListSurface& view = GetView(VIEW_XYZ);
        view.Initialize(extent, origin, 1.0f, 1.0f);
        m_nailCountX = view.GetCountX();
        m_nailCountY = view.GetCountY();
        m_xScaling = view.GetXScaling();
        m_yScaling = view.GetYScaling();
        for (int a = 0; a < 3; ++a)
        {
            m_size[a] = extent[a];
            m_origin[a] = origin[a];
        }
        SetColorSchemes(m_schemes);
    }

    Verifier::qvvEngineColorSchemes& Schemes() { return *m_schemes; }
    void DropColorSchemes()
    {
        SetColorSchemes(misc::qvAutoPointer<Verifier::qvvEngineColorSchemes>());
    }

    // Material segments (low, high), from the bottom up; entries face down,
    // exits up. value and marker go to every element.
    void SetNail(int i, int j, const Segments& segments, float value = -1.0f,
                 float marker = -2147483648.0f)
    {
        Verifier::qvvSurfaceElementList* nail = GetView(VIEW_XYZ).GetNailForWrite(i, j);
        nail->clear();
        for (const std::pair<float, float>& s : segments)
        {
            nail->push_back(Element(s.first, -1.0f, value, marker));
            nail->push_back(Element(s.second, 1.0f, value, marker));
        }
        if (!nail->empty())
            nail->SetTopHeight(nail->back().m_height);
    }
    void SetAll(const Segments& segments, float value = -1.0f)
    {
        for (int j = 0; j < static_cast<int>(m_nailCountY); ++j)
            for (int i = 0; i < static_cast<int>(m_nailCountX); ++i)
                SetNail(i, j, segments, value);
    }
    Verifier::qvvSurfaceElementList& Nail(int i, int j)
    {
        return *GetView(VIEW_XYZ).GetNailForWrite(i, j);
    }

    static Verifier::qvvSurfaceElement Element(float height, float normalZ, float value,
                                               float marker)
    {
        Verifier::qvvSurfaceElement e(height, 0.0f, 0.0f, normalZ, 0);
        e.m_data.m_value = value;
        e.m_data.m_marker = marker;
        return e;
    }

private:
    misc::qvAutoPointer<Verifier::qvvEngineColorSchemes> m_schemes;
};

// Independent checks of a triangle soup, in long double.
typedef std::array<long double, 3> LPoint;
typedef std::array<LPoint, 3> LTriangle;

inline LPoint LSub(const LPoint& a, const LPoint& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline LPoint LCross(const LPoint& a, const LPoint& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline long double LDot(const LPoint& a, const LPoint& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// (p1 - p0) x (p2 - p0), twice the area vector.
// The triangles of a mesh in long double.
template <class TMesh> std::vector<LTriangle> TrianglesOf(const TMesh& mesh)
{
    std::vector<LTriangle> triangles;
    for (unsigned t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        LTriangle triangle;
        for (unsigned c = 0; c < 3; ++c)
        {
            const auto& p = mesh.GetTrianglePoint(t, c);
            triangle[c] = {p.x, p.y, p.z};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// The facets of a binary STL file.
inline std::vector<LTriangle> ReadStlTriangles(const std::string& path)
{
    std::vector<LTriangle> triangles;
    for (const StlFacet& facet : ReadStlFacets(path))
    {
        LTriangle triangle;
        for (int c = 0; c < 3; ++c)
            triangle[c] = {facet.corner[c].x, facet.corner[c].y, facet.corner[c].z};
        triangles.push_back(triangle);
    }
    return triangles;
}

inline LPoint LFaceVector(const LTriangle& t)
{
    return LCross(LSub(t[1], t[0]), LSub(t[2], t[0]));
}

inline bool IsDegenerate(const LTriangle& t)
{
    const LPoint n = LFaceVector(t);
    return LDot(n, n) == 0.0L;
}

// Sum of the area vectors: zero for a closed surface, T-junctions allowed.
inline LPoint AreaVectorSum(const std::vector<LTriangle>& triangles)
{
    LPoint sum = {0.0L, 0.0L, 0.0L};
    for (const LTriangle& t : triangles)
    {
        const LPoint n = LFaceVector(t);
        for (int a = 0; a < 3; ++a)
            sum[a] += n[a] / 2.0L;
    }
    return sum;
}

// Divergence volume seen from a reference point; for a closed surface it
// does not depend on the point.
inline long double VolumeFrom(const std::vector<LTriangle>& triangles, const LPoint& reference)
{
    long double volume = 0.0L;
    for (const LTriangle& t : triangles)
    {
        const LPoint a = LSub(t[0], reference);
        const LPoint b = LSub(t[1], reference);
        const LPoint c = LSub(t[2], reference);
        volume += LDot(a, LCross(b, c)) / 6.0L;
    }
    return volume;
}

// Every undirected edge of the non-degenerate triangles, welded at exact
// positions, used once in each direction: a closed, consistently wound
// manifold without T-junctions. Answers the number of bad edges.
inline int CountUnpairedEdges(const std::vector<LTriangle>& triangles)
{
    typedef std::pair<LPoint, LPoint> Edge;
    std::map<Edge, int> uses;
    for (const LTriangle& t : triangles)
    {
        if (IsDegenerate(t))
            continue;
        for (int k = 0; k < 3; ++k)
            ++uses[Edge(t[k], t[(k + 1) % 3])];
    }
    int bad = 0;
    for (const auto& use : uses)
    {
        const auto reverse = uses.find(Edge(use.first.second, use.first.first));
        if (use.second != 1 || reverse == uses.end() || reverse->second != 1)
            ++bad;
    }
    return bad;
}

} // namespace qvvtest
