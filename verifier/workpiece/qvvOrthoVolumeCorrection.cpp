#include "verifier/workpiece/qvvOrthoVolumeCorrection.h"

#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvVolumeComputation.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

const float kNoOrthoChangeMinimum = 3e38f;
const float kNoOrthoChangeMaximum = -3e38f;
// Crossings of neighbouring parallel edges this close (in edge lengths) lie
// on one flat face.
const double kFlatFaceTolerance = 1e-3;

// A node index of a world coordinate, clamped far enough out to be safe to
// add to; NaN gives the fallback.
int32_t OrthoNodeIndex(double value, int32_t fallback)
{
    const double limit = 1073741824.0;
    if (std::isnan(value))
        return fallback;
    return static_cast<int32_t>(std::max(-limit, std::min(limit, value)));
}

// The first node strictly inside (lo, hi) and the end (exclusive) of those
// inside, as the volume computation shares the cells up to the bounds.
void NodesInside(const qvVeskanVerifier::FieldCoordinateScaling& scaling, double lo, double hi,
                 int32_t& first, int32_t& end)
{
    first = 0;
    end = 0;
    const double step = scaling.m_step;
    if (!(step > 0.0) || !(hi > lo))
        return;
    const double a = std::max(0.0, std::floor((lo - scaling.m_origin) / step) + 1.0);
    const double b =
        std::min(static_cast<double>(scaling.m_count), std::ceil((hi - scaling.m_origin) / step));
    if (a < b)
    {
        first = static_cast<int32_t>(a);
        end = static_cast<int32_t>(b);
    }
}

// The share of [lo, hi] (nail coordinates) that the nail's material covers;
// a trailing unpaired entry covers nothing, as in the volume sums.
double MaterialShare(const qvvSurfaceElementList* nail, double lo, double hi)
{
    if (nail == nullptr)
        return 0.0;
    double covered = 0.0;
    for (size_t e = 0; e + 1 < nail->size(); e += 2)
    {
        const double a = std::max(lo, static_cast<double>((*nail)[e].m_height));
        const double b = std::min(hi, static_cast<double>((*nail)[e + 1].m_height));
        if (b > a)
            covered += b - a;
    }
    return covered / (hi - lo);
}

bool InMaterial(const qvvSurfaceElementList* nail, double h)
{
    if (nail == nullptr)
        return false;
    for (size_t e = 0; e + 1 < nail->size(); e += 2)
        if ((*nail)[e].m_height < h && h < (*nail)[e + 1].m_height)
            return true;
    return false;
}

bool SameMaterial(const qvvSurfaceElementList* a, const qvvSurfaceElementList* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->size() != b->size())
        return false;
    for (size_t e = 0; e < a->size(); ++e)
        if ((*a)[e].m_height != (*b)[e].m_height)
            return false;
    return true;
}

struct CubeShare
{
    double share = 0.0;
    double spread = 0.0;
};

// The mean share of four parallel edges and how far they disagree.
CubeShare EdgeShares(const qvvSurfaceElementList* const nails[4], double lo, double hi)
{
    double least = 1.0;
    double most = 0.0;
    CubeShare result;
    for (int n = 0; n < 4; ++n)
    {
        const double s = MaterialShare(nails[n], lo, hi);
        result.share += s / 4.0;
        least = std::min(least, s);
        most = std::max(most, s);
    }
    result.spread = most - least;
    return result;
}

// Where the nail's one boundary strictly inside (lo, hi) lies, as a share of
// the edge from lo; -1 with none or more than one.
double Crossing(const qvvSurfaceElementList* nail, double lo, double hi)
{
    if (nail == nullptr)
        return -1.0;
    double crossing = -1.0;
    for (size_t e = 0; e < nail->size(); ++e)
    {
        const double h = (*nail)[e].m_height;
        if (h > lo && h < hi)
        {
            if (crossing >= 0.0)
                return -1.0;
            crossing = (h - lo) / (hi - lo);
        }
    }
    return crossing;
}

// Whether the material holds the edge just inside its low or its high end.
double EndState(const qvvSurfaceElementList* nail, double lo, double hi, bool low)
{
    if (nail == nullptr)
        return 0.0;
    for (size_t e = 0; e + 1 < nail->size(); e += 2)
    {
        const double a = (*nail)[e].m_height;
        const double b = (*nail)[e + 1].m_height;
        if (low ? (a <= lo && lo < b) : (a < hi && hi <= b))
            return 1.0;
    }
    return 0.0;
}

// A cross-section of a cube through a flat face across z (a floor, a top)
// and a wall across a horizontal direction h: its z-edges at h0 and h1, the
// z-edges one node beyond them, its h-edges at z0 and z1 and those one node
// beyond.
struct EdgeSlice
{
    const qvvSurfaceElementList* zEdges[2];
    const qvvSurfaceElementList* zBeyond[2];
    const qvvSurfaceElementList* hEdges[2];
    const qvvSurfaceElementList* hBeyond[2];
};

// Where a floor or a top meets a wall, both sampled views place the corner
// halfway across the cube; each crosses one of the faces exactly, which meet
// at a right angle when both faces go on flat beyond the cube. Then the
// section parts at the two crossings, each part holding its corner's
// material. Answers -1 for anything else.
double SharpEdgeShare(const EdgeSlice& slice, double zlo, double zhi, double hlo, double hhi)
{
    const double zCross[2] = {Crossing(slice.zEdges[0], zlo, zhi),
                              Crossing(slice.zEdges[1], zlo, zhi)};
    const double hCross[2] = {Crossing(slice.hEdges[0], hlo, hhi),
                              Crossing(slice.hEdges[1], hlo, hhi)};
    if ((zCross[0] >= 0.0) == (zCross[1] >= 0.0) || (hCross[0] >= 0.0) == (hCross[1] >= 0.0))
        return -1.0;
    const int zSide = zCross[0] >= 0.0 ? 0 : 1;
    const int hSide = hCross[0] >= 0.0 ? 0 : 1;
    const double tz = zCross[zSide];
    const double th = hCross[hSide];
    const double zNext = Crossing(slice.zBeyond[zSide], zlo, zhi);
    const double hNext = Crossing(slice.hBeyond[hSide], hlo, hhi);
    if (!(std::fabs(zNext - tz) <= kFlatFaceTolerance) ||
        !(std::fabs(hNext - th) <= kFlatFaceTolerance))
        return -1.0;
    // The corners' material, as both edges through each see it.
    const double s00 = 0.5 * (EndState(slice.zEdges[0], zlo, zhi, true) +
                              EndState(slice.hEdges[0], hlo, hhi, true));
    const double s10 = 0.5 * (EndState(slice.zEdges[1], zlo, zhi, true) +
                              EndState(slice.hEdges[0], hlo, hhi, false));
    const double s01 = 0.5 * (EndState(slice.zEdges[0], zlo, zhi, false) +
                              EndState(slice.hEdges[1], hlo, hhi, true));
    const double s11 = 0.5 * (EndState(slice.zEdges[1], zlo, zhi, false) +
                              EndState(slice.hEdges[1], hlo, hhi, false));
    return th * tz * s00 + (1.0 - th) * tz * s10 + th * (1.0 - tz) * s01 +
           (1.0 - th) * (1.0 - tz) * s11;
}

double NodeAt(const qvVeskanVerifier::FieldCoordinateScaling& scaling, int32_t i)
{
    return static_cast<double>(scaling.m_origin) +
           static_cast<double>(i) * static_cast<double>(scaling.m_step);
}

} // namespace

qvvOrthoVolumeCorrection::qvvOrthoVolumeCorrection()
{
    Reset();
}

void qvvOrthoVolumeCorrection::Reset()
{
    m_initialized = false;
    m_groups.clear();
    m_groupsX = 0;
    m_groupsY = 0;
    m_changedMin[0] = m_changedMin[1] = kNoOrthoChangeMinimum;
    m_changedMax[0] = m_changedMax[1] = kNoOrthoChangeMaximum;
}

void qvvOrthoVolumeCorrection::Initialize(const qvvListSurface& xyz, const qvvListSurface& yzx,
                                          const qvvListSurface& zxy, const qvvFloatBox* material,
                                          int32_t groupSize)
{
    Reset();
    const qvVeskanVerifier::FieldCoordinateScaling& x = xyz.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& y = xyz.GetYScaling();
    // The three views must share one lattice; without it nothing is added.
    if (groupSize < 1 || x.m_count < 2 || y.m_count < 2 || yzx.GetXScaling().m_count != y.m_count ||
        zxy.GetYScaling().m_count != x.m_count ||
        yzx.GetYScaling().m_count != zxy.GetXScaling().m_count || yzx.GetYScaling().m_count < 2)
        return;
    m_groupSize = groupSize;
    m_counts[0] = x.m_count;
    m_counts[1] = y.m_count;
    m_counts[2] = yzx.GetYScaling().m_count;
    if (!SameLattice(xyz, yzx, zxy))
        return;
    if (material != nullptr)
    {
        int32_t end = 0;
        NodesInside(x, material->m_min.x, material->m_max.x, m_cells[0], end);
        m_cells[1] = std::max(m_cells[0], end - 1);
        NodesInside(y, material->m_min.y, material->m_max.y, m_cells[2], end);
        m_cells[3] = std::max(m_cells[2], end - 1);
    }
    else
    {
        m_cells[0] = 0;
        m_cells[1] = x.m_count - 1;
        m_cells[2] = 0;
        m_cells[3] = y.m_count - 1;
    }
    m_groupsX = (x.m_count - 1 + groupSize - 1) / groupSize;
    m_groupsY = (y.m_count - 1 + groupSize - 1) / groupSize;
    m_groups.assign(static_cast<size_t>(m_groupsX) * static_cast<size_t>(m_groupsY), 0.0);
    ComputeGroups(xyz, yzx, zxy, 0, m_groupsX, 0, m_groupsY);
    m_initialized = true;
}

void qvvOrthoVolumeCorrection::ExtendChangedRegion(const qvvFloatBox& box)
{
    m_changedMin[0] = std::min(m_changedMin[0], box.m_min.x);
    m_changedMin[1] = std::min(m_changedMin[1], box.m_min.y);
    m_changedMax[0] = std::max(m_changedMax[0], box.m_max.x);
    m_changedMax[1] = std::max(m_changedMax[1], box.m_max.y);
}

void qvvOrthoVolumeCorrection::Update(const qvvListSurface& xyz, const qvvListSurface& yzx,
                                      const qvvListSurface& zxy)
{
    const bool changed = m_changedMin[0] <= m_changedMax[0] && m_changedMin[1] <= m_changedMax[1];
    // A grid rebuilt with other counts is not the one the groups describe;
    // its cells would be read beyond its nails.
    if (m_initialized && !SameLattice(xyz, yzx, zxy))
        throw qvvVolumeComputation::InitializationException();
    if (m_initialized && changed)
    {
        const qvVeskanVerifier::FieldCoordinateScaling& x = xyz.GetXScaling();
        const qvVeskanVerifier::FieldCoordinateScaling& y = xyz.GetYScaling();
        // A nail changed at a node reaches the cells on both sides of it, a
        // side view's nail every cell it runs through; one cell more for
        // the rounding.
        const int32_t i0 =
            OrthoNodeIndex(std::floor((m_changedMin[0] - x.m_origin) / x.m_step), 0) - 2;
        const int32_t i1 =
            OrthoNodeIndex(std::ceil((m_changedMax[0] - x.m_origin) / x.m_step), x.m_count) + 1;
        const int32_t j0 =
            OrthoNodeIndex(std::floor((m_changedMin[1] - y.m_origin) / y.m_step), 0) - 2;
        const int32_t j1 =
            OrthoNodeIndex(std::ceil((m_changedMax[1] - y.m_origin) / y.m_step), y.m_count) + 1;
        const int32_t gx0 = std::max(0, i0 / m_groupSize);
        const int32_t gx1 = std::min(m_groupsX, i1 / m_groupSize + 1);
        const int32_t gy0 = std::max(0, j0 / m_groupSize);
        const int32_t gy1 = std::min(m_groupsY, j1 / m_groupSize + 1);
        ComputeGroups(xyz, yzx, zxy, gx0, gx1, gy0, gy1);
    }
    m_changedMin[0] = m_changedMin[1] = kNoOrthoChangeMinimum;
    m_changedMax[0] = m_changedMax[1] = kNoOrthoChangeMaximum;
}

bool qvvOrthoVolumeCorrection::SameLattice(const qvvListSurface& xyz, const qvvListSurface& yzx,
                                           const qvvListSurface& zxy) const
{
    const uint64_t x = static_cast<uint64_t>(m_counts[0]);
    const uint64_t y = static_cast<uint64_t>(m_counts[1]);
    const uint64_t z = static_cast<uint64_t>(m_counts[2]);
    return xyz.GetXScaling().m_count == m_counts[0] && xyz.GetYScaling().m_count == m_counts[1] &&
           yzx.GetYScaling().m_count == m_counts[2] && xyz.size() >= x * y && yzx.size() >= y * z &&
           zxy.size() >= z * x;
}

double qvvOrthoVolumeCorrection::GetCorrection() const
{
    double sum = 0.0;
    for (const double v : m_groups)
        sum += v;
    return sum;
}

void qvvOrthoVolumeCorrection::ComputeGroups(const qvvListSurface& xyz, const qvvListSurface& yzx,
                                             const qvvListSurface& zxy, int32_t gx0, int32_t gx1,
                                             int32_t gy0, int32_t gy1)
{
    for (int32_t gy = gy0; gy < gy1; ++gy)
        for (int32_t gx = gx0; gx < gx1; ++gx)
        {
            const int32_t iEnd = std::min(m_cells[1], (gx + 1) * m_groupSize);
            const int32_t jEnd = std::min(m_cells[3], (gy + 1) * m_groupSize);
            double sum = 0.0;
            for (int32_t j = std::max(m_cells[2], gy * m_groupSize); j < jEnd; ++j)
                for (int32_t i = std::max(m_cells[0], gx * m_groupSize); i < iEnd; ++i)
                    sum += CellCorrection(xyz, yzx, zxy, i, j);
            m_groups[static_cast<size_t>(gx) + static_cast<size_t>(gy) * m_groupsX] = sum;
        }
}

double qvvOrthoVolumeCorrection::CellCorrection(const qvvListSurface& xyz,
                                                const qvvListSurface& yzx,
                                                const qvvListSurface& zxy, int32_t i,
                                                int32_t j) const
{
    // The cell and its neighbours lie inside the grid: read the nails
    // directly.
    const size_t countX = static_cast<size_t>(xyz.GetXScaling().m_count);
    const size_t at = static_cast<size_t>(j) * countX + static_cast<size_t>(i);
    const qvvSurfaceElementList* const columns[4] = {xyz[at], xyz[at + 1], xyz[at + countX],
                                                     xyz[at + countX + 1]};
    if (SameMaterial(columns[0], columns[1]) && SameMaterial(columns[0], columns[2]) &&
        SameMaterial(columns[0], columns[3]))
        return 0.0;

    // The heights (nail coordinates) between which the four columns disagree.
    std::vector<double> heights;
    for (const qvvSurfaceElementList* nail : columns)
        if (nail != nullptr)
            for (size_t e = 0; e < nail->size(); ++e)
                heights.push_back((*nail)[e].m_height);
    std::sort(heights.begin(), heights.end());
    double lo = 0.0;
    double hi = -1.0;
    for (size_t h = 0; h + 1 < heights.size(); ++h)
    {
        if (!(heights[h] < heights[h + 1]))
            continue;
        const double middle = 0.5 * (heights[h] + heights[h + 1]);
        const bool first = InMaterial(columns[0], middle);
        if (first == InMaterial(columns[1], middle) && first == InMaterial(columns[2], middle) &&
            first == InMaterial(columns[3], middle))
            continue;
        if (hi < lo)
            lo = heights[h];
        hi = heights[h + 1];
    }
    if (hi < lo)
        return 0.0;

    const qvVeskanVerifier::FieldCoordinateScaling& z = yzx.GetYScaling();
    const double zOffset = xyz.GetOrigin()[2];
    const int32_t k0 =
        std::max(0, OrthoNodeIndex(std::floor((lo + zOffset - z.m_origin) / z.m_step), z.m_count));
    const int32_t k1 = std::min(
        z.m_count - 1, OrthoNodeIndex(std::ceil((hi + zOffset - z.m_origin) / z.m_step), 0));

    const qvVeskanVerifier::FieldCoordinateScaling& xs = xyz.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& ys = xyz.GetYScaling();
    const double x0 = NodeAt(xs, i) - yzx.GetOrigin()[2];
    const double x1 = NodeAt(xs, i + 1) - yzx.GetOrigin()[2];
    const double y0 = NodeAt(ys, j) - zxy.GetOrigin()[2];
    const double y1 = NodeAt(ys, j + 1) - zxy.GetOrigin()[2];
    const double cube = static_cast<double>(xs.m_step) * ys.m_step * z.m_step;

    const double z0 = NodeAt(z, 0) - zOffset;
    double correction = 0.0;
    for (int32_t k = k0; k < k1; ++k)
    {
        const double zlo = z0 + static_cast<double>(k) * z.m_step;
        const double zhi = zlo + z.m_step;
        const CubeShare alongZ = EdgeShares(columns, zlo, zhi);
        if (alongZ.spread <= 0.0)
            continue;
        const qvvSurfaceElementList* const rows[4] = {yzx.GetNail(j, k), yzx.GetNail(j + 1, k),
                                                      yzx.GetNail(j, k + 1),
                                                      yzx.GetNail(j + 1, k + 1)};
        const qvvSurfaceElementList* const lines[4] = {zxy.GetNail(k, i), zxy.GetNail(k, i + 1),
                                                       zxy.GetNail(k + 1, i),
                                                       zxy.GetNail(k + 1, i + 1)};
        const CubeShare alongX = EdgeShares(rows, x0, x1);
        const CubeShare alongY = EdgeShares(lines, y0, y1);
        const double across = std::min(alongX.spread, alongY.spread);
        double share = -1.0;
        // A floor or a top meeting a wall: both kinds of edges disagree.
        if (across > 0.0 && alongX.spread != alongY.spread)
        {
            double sum = 0.0;
            for (int side = 0; side < 2 && sum >= 0.0; ++side)
            {
                double part = -1.0;
                if (alongY.spread < alongX.spread)
                {
                    // The section at x_i or x_i+1 across y.
                    const EdgeSlice slice = {
                        {columns[side], columns[2 + side]},
                        {xyz.GetNail(i + side, j - 1), xyz.GetNail(i + side, j + 2)},
                        {lines[side], lines[2 + side]},
                        {zxy.GetNail(k - 1, i + side), zxy.GetNail(k + 2, i + side)}};
                    part = SharpEdgeShare(slice, zlo, zhi, y0, y1);
                }
                else
                {
                    // The section at y_j or y_j+1 across x.
                    const EdgeSlice slice = {
                        {columns[2 * side], columns[2 * side + 1]},
                        {xyz.GetNail(i - 1, j + side), xyz.GetNail(i + 2, j + side)},
                        {rows[side], rows[2 + side]},
                        {yzx.GetNail(j + side, k - 1), yzx.GetNail(j + side, k + 2)}};
                    part = SharpEdgeShare(slice, zlo, zhi, x0, x1);
                }
                sum = part < 0.0 ? -1.0 : sum + 0.5 * part;
            }
            share = sum;
        }
        if (share < 0.0)
        {
            // The XYZ view stays where its own nails agree best.
            if (alongZ.spread <= across)
                continue;
            share = 0.5 * (alongX.share + alongY.share);
            if (alongX.spread < alongY.spread)
                share = alongX.share;
            else if (alongY.spread < alongX.spread)
                share = alongY.share;
        }
        correction += (share - alongZ.share) * cube;
    }
    return correction;
}

} // namespace Verifier
