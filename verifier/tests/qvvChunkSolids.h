#pragma once

// Solids made of axis-aligned boxes, written straight into the nails of a
// dexel model: every nail gets the exact union of the box intervals along
// its line, so the tests know, for every boundary, the box it lies on.

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace qvvtest
{

struct SolidBox
{
    float lo[3];
    float hi[3];
};

typedef std::vector<SolidBox> Solid;

// The material of the solid along the line through (p[u], p[v]) parallel to
// axis w, as merged intervals.
inline std::vector<std::pair<float, float>> SolidIntervals(const Solid& solid, int u, float pu,
                                                           int v, float pv, int w)
{
    std::vector<std::pair<float, float>> intervals;
    for (const SolidBox& box : solid)
        if (box.lo[u] < pu && pu < box.hi[u] && box.lo[v] < pv && pv < box.hi[v])
            intervals.push_back(std::make_pair(box.lo[w], box.hi[w]));
    std::sort(intervals.begin(), intervals.end());
    std::vector<std::pair<float, float>> merged;
    for (const auto& interval : intervals)
    {
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    return merged;
}

// The world axes (u, v, w) of the views XYZ, YZX and ZXY.
inline void ViewAxes(int view, int axes[3])
{
    static const int table[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int k = 0; k < 3; ++k)
        axes[k] = table[view][k];
}

// Writes the solid into every nail of the view; entries get normal -w,
// exits +w (in the view's frame: its third component).
inline void WriteSolidIntoView(Verifier::qvvListSurface& surface, int view, const Solid& solid)
{
    int axes[3];
    ViewAxes(view, axes);
    const Verifier::qvvListSurfaceView grid(surface);
    for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
    {
        for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
        {
            const float pu =
                static_cast<float>(i) * grid.GetXScaling().m_step + grid.GetXScaling().m_origin;
            const float pv =
                static_cast<float>(j) * grid.GetYScaling().m_step + grid.GetYScaling().m_origin;
            const auto intervals = SolidIntervals(solid, axes[0], pu, axes[1], pv, axes[2]);
            if (intervals.empty())
            {
                surface.ResetCell(i, j);
                continue;
            }
            Verifier::qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
            nail->clear();
            for (const auto& interval : intervals)
            {
                nail->push_back(Verifier::qvvSurfaceElement(interval.first - grid.GetZOffset(),
                                                            0.0f, 0.0f, -1.0f, 0));
                nail->push_back(Verifier::qvvSurfaceElement(interval.second - grid.GetZOffset(),
                                                            0.0f, 0.0f, 1.0f, 0));
            }
            nail->UpdateTopHeight();
        }
    }
}

// An ext-field workpiece on the grid of a box stock over [0, size] (cells of
// 1), its views then holding the solid instead of the box.
inline std::unique_ptr<Verifier::qvvExtFieldWorkpiece>
MakeSolidWorkpiece(const Solid& solid, bool threeViews, const float size[3])
{
    std::unique_ptr<Verifier::qvvExtFieldWorkpiece> workpiece(new Verifier::qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(threeViews);
    workpiece->SetPrecision(1.0f);
    Verifier::qvvGeometry geometry;
    geometry.SetBox(cadcam::qvTPoint3d<float>(0.0f, 0.0f, 0.0f),
                    cadcam::qvTPoint3d<float>(size[0], size[1], size[2]));
    workpiece->SetGeometry(geometry);
    for (int view = 0; view < workpiece->GetViewCount(); ++view)
        WriteSolidIntoView(
            workpiece->GetView(static_cast<Verifier::qvvExtFieldWorkpiece::ViewIndex>(view)), view,
            solid);
    return workpiece;
}

// A turned stock: the cylinder of the radius about the world X axis over
// [start, start + length], cells of precision.
inline std::unique_ptr<Verifier::qvvExtFieldWorkpiece>
MakeTurnedStock(float radius, float start, float length, float precision)
{
    std::unique_ptr<Verifier::qvvExtFieldWorkpiece> workpiece(new Verifier::qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(precision);
    Verifier::qvvGeometry geometry;
    geometry.SetCylinder(length, radius, cadcam::qvTPoint3d<float>(start, 0.0f, 0.0f),
                         cadcam::qvTPoint3d<float>(1.0f, 0.0f, 0.0f));
    workpiece->SetGeometry(geometry);
    return workpiece;
}

// Takes the material with world x in [lo, hi] out of every view.
inline void CutSliceAlongX(Verifier::qvvExtFieldWorkpiece& workpiece, float lo, float hi)
{
    for (int view = 0; view < 3; ++view)
    {
        int axes[3];
        ViewAxes(view, axes);
        Verifier::qvvListSurface& surface =
            workpiece.GetView(static_cast<Verifier::qvvExtFieldWorkpiece::ViewIndex>(view));
        const Verifier::qvvListSurfaceView grid(surface);
        for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
        {
            for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
            {
                const float coordinate[2] = {static_cast<float>(i) * grid.GetXScaling().m_step +
                                                 grid.GetXScaling().m_origin,
                                             static_cast<float>(j) * grid.GetYScaling().m_step +
                                                 grid.GetYScaling().m_origin};
                if (axes[2] != 0)
                {
                    const float x = coordinate[axes[0] == 0 ? 0 : 1];
                    if (lo <= x && x <= hi)
                        surface.ResetCell(i, j);
                    continue;
                }
                const Verifier::qvvSurfaceElementList* shared = grid.GetNail(i, j);
                if (shared == nullptr || shared->empty())
                    continue;
                Verifier::qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
                Verifier::qvvSurfaceElementList cut;
                const float offset = grid.GetZOffset();
                for (size_t k = 0; k + 1 < nail->size(); k += 2)
                {
                    const Verifier::qvvSurfaceElement entry = (*nail)[k];
                    const Verifier::qvvSurfaceElement exit = (*nail)[k + 1];
                    const float a = entry.m_height + offset;
                    const float b = exit.m_height + offset;
                    if (b <= lo || a >= hi)
                    {
                        cut.push_back(entry);
                        cut.push_back(exit);
                        continue;
                    }
                    if (a < lo)
                    {
                        cut.push_back(entry);
                        cut.push_back(
                            Verifier::qvvSurfaceElement(lo - offset, 0.0f, 0.0f, 1.0f, 0));
                    }
                    if (b > hi)
                    {
                        cut.push_back(
                            Verifier::qvvSurfaceElement(hi - offset, 0.0f, 0.0f, -1.0f, 0));
                        cut.push_back(exit);
                    }
                }
                static_cast<Verifier::qvvNailVector&>(*nail) = cut;
                nail->UpdateTopHeight();
            }
        }
    }
}

// The box of the solid whose surface holds the world point (within tol);
// -1 when none does.
inline int BoxOfPoint(const Solid& solid, const float p[3], float tol)
{
    for (size_t b = 0; b < solid.size(); ++b)
    {
        const SolidBox& box = solid[b];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && box.lo[k] - tol <= p[k] && p[k] <= box.hi[k] + tol;
        if (inside)
            return static_cast<int>(b);
    }
    return -1;
}

// Calls visit(world point, element) for every boundary of the view.
template <class TVisit>
void ForEachBoundary(Verifier::qvvListSurface& surface, int view, TVisit visit)
{
    int axes[3];
    ViewAxes(view, axes);
    const Verifier::qvvListSurfaceView grid(surface);
    for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
    {
        for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
        {
            const Verifier::qvvSurfaceElementList* nail = grid.GetNail(i, j);
            if (nail == nullptr)
                continue;
            for (const Verifier::qvvSurfaceElement& element : *nail)
            {
                float p[3];
                p[axes[0]] =
                    static_cast<float>(i) * grid.GetXScaling().m_step + grid.GetXScaling().m_origin;
                p[axes[1]] =
                    static_cast<float>(j) * grid.GetYScaling().m_step + grid.GetYScaling().m_origin;
                p[axes[2]] = element.m_height + grid.GetZOffset();
                visit(p, element);
            }
        }
    }
}

} // namespace qvvtest
