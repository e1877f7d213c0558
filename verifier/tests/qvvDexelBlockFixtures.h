#pragma once

// Box and pocket solids for the three-view dexel block and the oracles that
// judge a triangulation of them: exact-position closedness, box volumes.

#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include "foundation/misc/qvAutoPointer.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvvtest
{

struct DexelFixture
{
    const char* name;
    Solid solid;
    float size[3];
};

inline std::vector<DexelFixture> DexelFixtures()
{
    DexelFixture box{"box", {{{1.3f, 1.2f, 0.7f}, {4.6f, 3.7f, 3.4f}}}, {6.0f, 5.0f, 4.0f}};
    // A stock with a rectangular pocket, as disjoint boxes: a floor slab and
    // four walls around the pocket.
    DexelFixture pocket{"pocket",
                        {{{0.6f, 0.6f, 0.5f}, {6.4f, 5.4f, 2.1f}},
                         {{0.6f, 0.6f, 2.1f}, {2.2f, 5.4f, 4.4f}},
                         {{4.7f, 0.6f, 2.1f}, {6.4f, 5.4f, 4.4f}},
                         {{2.2f, 0.6f, 2.1f}, {4.7f, 1.8f, 4.4f}},
                         {{2.2f, 3.6f, 2.1f}, {4.7f, 5.4f, 4.4f}}},
                        {7.0f, 6.0f, 5.0f}};
    // Material touching the outermost nails: the open cells outside the grid
    // close it.
    DexelFixture full{
        "stock filling the grid", {{{-1.0f, -1.0f, 0.4f}, {5.0f, 4.0f, 2.6f}}}, {4.0f, 3.0f, 3.0f}};
    // Columns ending at different layers, more than one apart where the
    // tallest step stands: a lower corner of a cell waits untouched while
    // its neighbours are walked down to it.
    DexelFixture steps{"steps ending at different layers",
                       {{{0.6f, 0.7f, 0.5f}, {2.4f, 4.3f, 1.4f}},
                        {{2.4f, 0.7f, 0.5f}, {4.3f, 2.6f, 2.6f}},
                        {{2.4f, 2.6f, 0.5f}, {4.3f, 4.3f, 4.7f}},
                        {{4.3f, 0.7f, 0.5f}, {6.4f, 4.3f, 3.4f}}},
                       {7.0f, 5.0f, 6.0f}};
    return {box, pocket, full, steps};
}

// A block over n x n cells, height tall, with a square pocket in its middle
// from 0.4 of its height up, as disjoint boxes: the floor slab and four walls.
inline Solid CentredPocketSolid(float n, float height)
{
    const float lo = 0.3f, hi = n - 0.3f;
    const float a = n * 0.25f + 0.4f, b = n * 0.75f + 0.4f;
    const float floor = height * 0.4f + 0.3f;
    return {
        {{lo, lo, 0.3f}, {hi, hi, floor}},  {{lo, lo, floor}, {a, hi, height}},
        {{b, lo, floor}, {hi, hi, height}}, {{a, lo, floor}, {b, a, height}},
        {{a, b, floor}, {b, hi, height}},
    };
}

// Gives a three-view stock its geometry and a solid colour scheme of a mesh
// and a second (edge) colour; returns the scheme set the workpiece holds.
inline misc::qvAutoPointer<Verifier::qvvEngineColorSchemes>
SetUpThreeViewStock(Verifier::qvvExtFieldWorkpiece& workpiece,
                    const Verifier::qvvGeometry& geometry, float precision,
                    const Verifier::qvvColor& meshColour, const Verifier::qvvColor& secondColour)
{
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
    misc::qvAutoPointer<Verifier::qvvEngineColorSchemes> schemes(
        new Verifier::qvvEngineColorSchemes());
    schemes->SetMeshColor(meshColour);
    schemes->SetSecondColor(secondColour);
    workpiece.SetColorSchemes(schemes);
    return schemes;
}

// The nail scaling along world axis a: the first grid axis of the view XYZ,
// YZX or ZXY.
inline const qvVeskanVerifier::FieldCoordinateScaling&
WorldAxisScaling(const Verifier::qvvExtFieldWorkpiece& workpiece, int a)
{
    static const Verifier::qvvExtFieldWorkpiece::ViewIndex views[3] = {
        Verifier::qvvExtFieldWorkpiece::VIEW_XYZ, Verifier::qvvExtFieldWorkpiece::VIEW_YZX,
        Verifier::qvvExtFieldWorkpiece::VIEW_ZXY};
    return workpiece.GetView(views[a]).GetXScaling();
}

// Disjoint boxes only.
inline long double SolidVolume(const Solid& boxes)
{
    long double v = 0.0L;
    for (const SolidBox& b : boxes)
        v +=
            static_cast<long double>(b.hi[0] - b.lo[0]) * (b.hi[1] - b.lo[1]) * (b.hi[2] - b.lo[2]);
    return v;
}

// An upper bound of the surface: the faces of all boxes.
inline long double SolidArea(const Solid& boxes)
{
    long double a = 0.0L;
    for (const SolidBox& b : boxes)
    {
        const long double dx = b.hi[0] - b.lo[0], dy = b.hi[1] - b.lo[1], dz = b.hi[2] - b.lo[2];
        a += 2.0L * (dx * dy + dy * dz + dz * dx);
    }
    return a;
}

typedef std::array<float, 3> PositionKey;
typedef std::array<PositionKey, 3> PositionTriangle;

inline bool StrictlyOnSegment(const PositionKey& p, const PositionKey& a, const PositionKey& b)
{
    // Strictly inside and collinear, in long double.
    long double ab[3], ap[3];
    for (int k = 0; k < 3; ++k)
    {
        ab[k] = static_cast<long double>(b[k]) - a[k];
        ap[k] = static_cast<long double>(p[k]) - a[k];
    }
    const long double cross[3] = {ab[1] * ap[2] - ab[2] * ap[1], ab[2] * ap[0] - ab[0] * ap[2],
                                  ab[0] * ap[1] - ab[1] * ap[0]};
    const long double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const long double c2 = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
    if (c2 > 1e-12L * len2 * len2)
        return false;
    const long double t = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
    return t > 1e-9L && t < 1.0L - 1e-9L;
}

// Empty when every directed edge has exactly one opposite partner, else a
// description of the first that has not. With splitting, edges are first
// cut at every vertex lying inside them, so that the T-junctions of merged
// squares count as closed.
inline std::string ClosednessDefect(const std::vector<PositionTriangle>& triangles,
                                    bool splitAtVertices)
{
    std::set<PositionKey> vertices;
    for (const PositionTriangle& t : triangles)
        for (const PositionKey& v : t)
            vertices.insert(v);
    std::map<std::pair<PositionKey, PositionKey>, int> directed;
    for (const PositionTriangle& t : triangles)
    {
        for (int e = 0; e < 3; ++e)
        {
            const PositionKey a = t[e];
            const PositionKey b = t[(e + 1) % 3];
            if (a == b)
                return "a degenerate edge";
            std::vector<std::pair<long double, PositionKey>> chain;
            if (splitAtVertices)
            {
                for (const PositionKey& p : vertices)
                {
                    if (!StrictlyOnSegment(p, a, b))
                        continue;
                    long double t2 = 0.0L;
                    for (int k = 0; k < 3; ++k)
                        t2 += (static_cast<long double>(p[k]) - a[k]) *
                              (static_cast<long double>(b[k]) - a[k]);
                    chain.push_back(std::make_pair(t2, p));
                }
                std::sort(chain.begin(), chain.end());
            }
            PositionKey from = a;
            for (const auto& stop : chain)
            {
                ++directed[std::make_pair(from, stop.second)];
                from = stop.second;
            }
            ++directed[std::make_pair(from, b)];
        }
    }
    for (const auto& entry : directed)
    {
        const auto opposite = directed.find(std::make_pair(entry.first.second, entry.first.first));
        const int back = opposite == directed.end() ? 0 : opposite->second;
        if (entry.second != 1 || back != 1)
        {
            const PositionKey& a = entry.first.first;
            const PositionKey& b = entry.first.second;
            return "edge (" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ", " +
                   std::to_string(a[2]) + ") -> (" + std::to_string(b[0]) + ", " +
                   std::to_string(b[1]) + ", " + std::to_string(b[2]) + ") used " +
                   std::to_string(entry.second) + " times, back " + std::to_string(back);
        }
    }
    return std::string();
}

} // namespace qvvtest
