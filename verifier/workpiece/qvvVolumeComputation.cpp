/*
 * Keeps the volume of a node field as separate sums over rectangular groups of nodes, so that a
 * local change costs only the groups it touches. Initializing checks the counts, sets a weight for
 * each node along both axes and sums all groups. After that, boxes given to ExtendChangedRegion
 * grow one changed region, and Update turns it into a range of groups, sums those again and
 * empties the region. GetVolume adds the stored sums, so it shows the field as of the last
 * Initialize or Update. Height fields and list surfaces share this path and differ only in how
 * SumGroup measures a node.
 */
#include "verifier/workpiece/qvvVolumeComputation.h"

#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

// An empty region has its minimum above its maximum, so the first box with ordinary coordinates
// replaces all four bounds. CheckUpdate recognizes an empty region by exact equality with these
// two values, so they must not be changed in one place only.
const float kNoChangedMinimum = 3e38f;
const float kNoChangedMaximum = -3e38f;
// Node indices far outside any grid, yet safe to divide and add.
const double kIndexLimit = 1073741824.0;

// Truncates toward zero without the undefined conversion of huge values; NaN
// (a zero step) gives the given bound, so the whole field is summed again.
int32_t ToNodeIndex(double value, double nanValue)
{
    // This has to come before the clamp: both comparisons are false for NaN, and the clamp would
    // return the upper limit even where the lower one was asked for.
    if (std::isnan(value))
    {
        value = nanValue;
    }
    return static_cast<int32_t>(std::max(-kIndexLimit, std::min(kIndexLimit, value)));
}

// The trapezoidal rule: half weights on the field's border.
std::vector<double> BorderShares(int32_t count)
{
    std::vector<double> shares(static_cast<size_t>(count), 1.0);
    // An empty vector has no front or back. With a single node both assignments hit the same
    // element, which ends at 0.5.
    if (count > 0)
    {
        shares.front() = 0.5;
        shares.back() = 0.5;
    }
    return shares;
}

// The nodes strictly inside (lo, hi) count for their cell, the first and the
// last from the bound on; the nodes outside hold no material and count
// nothing. Inside and outside as the workpiece crops its nails to a box.
std::vector<double> CellShares(const qvVeskanVerifier::FieldCoordinateScaling& scaling, double lo,
                               double hi)
{
    std::vector<double> shares(static_cast<size_t>(scaling.m_count), 0.0);
    const double step = scaling.m_step;
    // Written as negated comparisons so that a NaN step or bound also ends here, with all shares
    // zero.
    if (!(step > 0.0) || !(hi > lo))
    {
        return shares;
    }
    const double origin = scaling.m_origin;
    // A node exactly on a bound counts as outside: floor plus one gives the first node above lo,
    // and ceil the first node at or above hi, used as an exclusive end. With origin 0, step 1 and
    // bounds 0.5 to 3.2, first is 1 and end is 4, so nodes 1 to 3 are inside.
    const double first = std::max(0.0, std::floor((lo - origin) / step) + 1.0);
    const double end =
        std::min(static_cast<double>(scaling.m_count), std::ceil((hi - origin) / step));
    // No node lies inside, as with bounds 1.2 to 1.8 at unit step, where first and end are both 2.
    // Past this point both values are within the grid and convert to integers without overflow.
    if (!(first < end))
    {
        return shares;
    }
    const int32_t i0 = static_cast<int32_t>(first);
    const int32_t i1 = static_cast<int32_t>(end) - 1;
    for (int32_t i = i0 + 1; i < i1; ++i)
    {
        shares[static_cast<size_t>(i)] = 1.0;
    }
    // A single inner node takes the whole width. The two assignments below would write the same
    // element, and the second would wipe out the first.
    if (i0 == i1)
    {
        shares[static_cast<size_t>(i0)] = (hi - lo) / step;
        return shares;
    }
    // Each end node reaches half a step inward and all the way to its bound outward, so the shares
    // add up to (hi - lo) / step. For bounds 0.5 to 3.2 at unit step the shares are 1.0, 1.0 and
    // 0.7, together 2.7.
    shares[static_cast<size_t>(i0)] = (origin + i0 * step - lo) / step + 0.5;
    shares[static_cast<size_t>(i1)] = (hi - origin - i1 * step) / step + 0.5;
    return shares;
}

} // namespace

// Raised for a computation that was not initialized, and also by CheckUpdate when the field has
// other node counts than the stored ones or too few nodes.
qvvVolumeComputation::InitializationException::InitializationException()
    : misc::qvException(0, "Uninitialized object", nullptr)
{
}

qvvVolumeComputation::InitializationException::InitializationException(
    const misc::qvException& other)
    : misc::qvException(other)
{
}

QV_EXCEPTION_CLONE_IMPL(qvvVolumeComputation::InitializationException)

qvvVolumeComputation::BBException::BBException()
    : misc::qvException(0, "Uninitialized bounding box", nullptr)
{
}

qvvVolumeComputation::BBException::BBException(const misc::qvException& other)
    : misc::qvException(other)
{
}

QV_EXCEPTION_CLONE_IMPL(qvvVolumeComputation::BBException)

qvvVolumeComputation::qvvVolumeComputation()
{
    // The four bounds of the region have no default in the class, so they must get their empty
    // values here.
    ResetChangedRegion();
}

qvvVolumeComputation::~qvvVolumeComputation() = default;

void qvvVolumeComputation::ResetChangedRegion()
{
    m_changedMaxX = kNoChangedMaximum;
    m_changedMaxY = kNoChangedMaximum;
    m_changedMinX = kNoChangedMinimum;
    m_changedMinY = kNoChangedMinimum;
}

// Lays out the groups and marks all of them for summing, but sums nothing: the volumes stay zero
// until the caller runs ComputeRange. The border weights set here are a default that
// InitializeList can replace before that.
int qvvVolumeComputation::Prepare(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                  const qvVeskanVerifier::FieldCoordinateScaling& y,
                                  int32_t groupSizeX, int32_t groupSizeY, size_t available)
{
    if (groupSizeX < 1 || groupSizeY < 1)
    {
        return -1;
    }
    // Checked before anything is stored, so a refused call leaves a working
    // computation as it was; a field with fewer nodes than its counts would be
    // read beyond its end.
    if (x.m_count < 0 || y.m_count < 0 ||
        static_cast<uint64_t>(x.m_count) * static_cast<uint64_t>(y.m_count) > available)
    {
        return -2;
    }
    m_stepX = x.m_step;
    m_stepY = y.m_step;
    m_groupSizeX = groupSizeX;
    m_groupSizeY = groupSizeY;
    m_nodeCountX = x.m_count;
    m_nodeCountY = y.m_count;
    // The added group takes the nodes left over by the division: 10 nodes in groups of 4 give 10 /
    // 4 + 1 = 3 groups, of 4, 4 and 2 nodes. If the size divides the count evenly, the last group
    // is empty and sums to zero.
    m_groupsX = m_nodeCountX / m_groupSizeX + 1;
    m_groupsY = m_nodeCountY / m_groupSizeY + 1;
    m_groupVolumes.assign(static_cast<size_t>(m_groupsX) * static_cast<size_t>(m_groupsY), 0.0f);
    m_sharesX = BorderShares(m_nodeCountX);
    m_sharesY = BorderShares(m_nodeCountY);
    m_updateRange[0] = m_groupsX;
    m_updateRange[1] = 0;
    m_updateRange[2] = m_groupsY;
    m_updateRange[3] = 0;
    return 0;
}

int qvvVolumeComputation::Initialize(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                     const qvVeskanVerifier::FieldCoordinateScaling& y,
                                     const qvvNailVector& nodes, int32_t groupSizeX,
                                     int32_t groupSizeY)
{
    const int result = Prepare(x, y, groupSizeX, groupSizeY, nodes.size());
    if (result != 0)
    {
        return result;
    }
    ComputeRange(nodes);
    m_visitCount = 0;
    // Set only once the sums exist, because GetVolume and CheckUpdate take this flag as proof of
    // them.
    m_initialized = 1;
    return 0;
}

int qvvVolumeComputation::Initialize(const qvvListSurface& surface, int32_t groupSizeX,
                                     int32_t groupSizeY)
{
    return InitializeList(surface, groupSizeX, groupSizeY, nullptr);
}

int qvvVolumeComputation::Initialize(const qvvListSurface& surface, int32_t groupSizeX,
                                     int32_t groupSizeY, const qvvFloatBox& material)
{
    return InitializeList(surface, groupSizeX, groupSizeY, &material);
}

int qvvVolumeComputation::InitializeList(const qvvListSurface& surface, int32_t groupSizeX,
                                         int32_t groupSizeY, const qvvFloatBox* material)
{
    const int result = Prepare(surface.GetXScaling(), surface.GetYScaling(), groupSizeX, groupSizeY,
                               surface.size());
    if (result != 0)
    {
        return result;
    }
    // The shares must be replaced before ComputeRange multiplies them into the sums. Later updates
    // keep using them, so the bounds are given only once.
    if (material != nullptr)
    {
        m_sharesX = CellShares(surface.GetXScaling(), material->m_min.x, material->m_max.x);
        m_sharesY = CellShares(surface.GetYScaling(), material->m_min.y, material->m_max.y);
    }
    ComputeRange(surface);
    m_visitCount = 0;
    m_initialized = 1;
    return 0;
}

// Turns the changed region into m_updateRange, and throws before a group volume or the region is
// touched.
void qvvVolumeComputation::CheckUpdate(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                       const qvVeskanVerifier::FieldCoordinateScaling& y,
                                       size_t available)
{
    // A field rebuilt with other counts is not the one the groups describe;
    // summing it with the old counts would read beyond its nodes.
    if (m_initialized == 0 || x.m_count != m_nodeCountX || y.m_count != m_nodeCountY ||
        static_cast<uint64_t>(m_nodeCountX) * static_cast<uint64_t>(m_nodeCountY) > available)
    {
        throw InitializationException();
    }
    if ((m_changedMinX == kNoChangedMinimum && m_changedMinY == kNoChangedMinimum) ||
        (m_changedMaxX == kNoChangedMaximum && m_changedMaxY == kNoChangedMaximum))
    {
        throw BBException();
    }
    // Rounding inward keeps just the nodes within the region. With origin 0, step 0.5 and a region
    // from 6.2 to 7.9, the quotients 12.4 and 15.8 give nodes 13 to 15. In groups of 4 the range
    // then starts at 13 / 4 - 1 = 2 and ends before 15 / 4 + 1 = 4.
    const int32_t n0x =
        ToNodeIndex(std::ceil((m_changedMinX - x.m_origin) / x.m_step), -kIndexLimit);
    const int32_t n1x =
        ToNodeIndex(std::floor((m_changedMaxX - x.m_origin) / x.m_step), kIndexLimit);
    const int32_t n0y =
        ToNodeIndex(std::ceil((m_changedMinY - y.m_origin) / y.m_step), -kIndexLimit);
    const int32_t n1y =
        ToNodeIndex(std::floor((m_changedMaxY - y.m_origin) / y.m_step), kIndexLimit);
    // One group of margin below the region.
    m_updateRange[0] = std::min(m_groupsX, n1x / m_groupSizeX + 1);
    // A region below the grid leaves nothing to do: a last node of -10 in groups of 4 gives the
    // end -2 + 1 = -1, which is below the start of 0.
    m_updateRange[1] = std::max(0, n0x / m_groupSizeX - 1);
    m_updateRange[2] = std::min(m_groupsY, n1y / m_groupSizeY + 1);
    m_updateRange[3] = std::max(0, n0y / m_groupSizeY - 1);
}

void qvvVolumeComputation::Update(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                  const qvVeskanVerifier::FieldCoordinateScaling& y,
                                  const qvvNailVector& nodes)
{
    CheckUpdate(x, y, nodes.size());
    ComputeRange(nodes);
    // Emptied only after the sums are stored. If CheckUpdate throws, the region stays pending for
    // a later call.
    ResetChangedRegion();
    m_visitCount = 0;
}

void qvvVolumeComputation::Update(const qvvListSurface& surface)
{
    CheckUpdate(surface.GetXScaling(), surface.GetYScaling(), surface.size());
    ComputeRange(surface);
    ResetChangedRegion();
    m_visitCount = 0;
}

// Adds all groups afresh on each call instead of adjusting a running total, so rounding errors do
// not pile up over many updates.
float qvvVolumeComputation::GetVolume()
{
    if (m_initialized == 0)
    {
        throw InitializationException();
    }
    // Up to a million groups: a float sum would lose about 1e-4 of the total.
    double sum = 0.0;
    for (const float v : m_groupVolumes)
    {
        sum += v;
    }
    m_volume = static_cast<float>(sum);
    return m_volume;
}

// Only one rectangle is kept, so two small boxes in opposite corners make the next Update sum
// nearly the whole field.
void qvvVolumeComputation::ExtendChangedRegion(const qvvFloatBox& box)
{
    m_changedMinX = std::min(m_changedMinX, box.m_min.x);
    m_changedMaxX = std::max(m_changedMaxX, box.m_max.x);
    m_changedMinY = std::min(m_changedMinY, box.m_min.y);
    m_changedMaxY = std::max(m_changedMaxY, box.m_max.y);
}

void qvvVolumeComputation::SelectGroup(int32_t gx, int32_t gy)
{
    // In 64 bits: a huge group size must not wrap the products.
    const int64_t x0 = static_cast<int64_t>(gx) * m_groupSizeX;
    const int64_t y0 = static_cast<int64_t>(gy) * m_groupSizeY;
    // Clamping cuts the last group short: with 10 nodes in groups of 4, group 2 runs from node 8
    // to min(12, 10) = 10, exclusive. A group that starts at the node count gets an empty range.
    m_groupNodeRange[0] = static_cast<int32_t>(std::min<int64_t>(x0 + m_groupSizeX, m_nodeCountX));
    m_groupNodeRange[1] = static_cast<int32_t>(std::min<int64_t>(x0, m_nodeCountX));
    m_groupNodeRange[2] = static_cast<int32_t>(std::min<int64_t>(y0 + m_groupSizeY, m_nodeCountY));
    m_groupNodeRange[3] = static_cast<int32_t>(std::min<int64_t>(y0, m_nodeCountY));
}

// With the border weights an inner node counts 1, one on an edge 0.5 and one in a corner 0.25. A 2
// by 2 field of height 3 at unit steps thus gives 4 * 0.25 * 3 = 3.
double qvvVolumeComputation::NodeWeight(int32_t x, int32_t y) const
{
    return m_sharesX[static_cast<size_t>(x)] * m_sharesY[static_cast<size_t>(y)];
}

float qvvVolumeComputation::SumGroup(const qvvNailVector& nodes)
{
    double sum = 0.0;
    for (int32_t y = m_groupNodeRange[3]; y < m_groupNodeRange[2]; ++y)
    {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(m_nodeCountX);
        for (int32_t x = m_groupNodeRange[1]; x < m_groupNodeRange[0]; ++x)
        {
            const double v = NodeWeight(x, y) * nodes[row + static_cast<size_t>(x)].m_height;
            // No material and the never-set default height add nothing (a NaN
            // height neither).
            if (v > 0.0)
            {
                sum += v;
            }
            ++m_visitCount;
        }
    }
    return static_cast<float>(sum * m_stepX * m_stepY);
}

float qvvVolumeComputation::SumGroup(const qvvListSurface& surface)
{
    double sum = 0.0;
    for (int32_t y = m_groupNodeRange[3]; y < m_groupNodeRange[2]; ++y)
    {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(m_nodeCountX);
        for (int32_t x = m_groupNodeRange[1]; x < m_groupNodeRange[0]; ++x)
        {
            ++m_visitCount;
            const qvvSurfaceElementList* nail = surface[row + static_cast<size_t>(x)];
            if (nail == nullptr)
            {
                continue;
            }
            // Boundaries come in pairs of start and end, so heights 1, 4, 6 and 7 give a length of
            // 3 + 1 = 4.
            double length = 0.0;
            // A trailing unpaired entry adds nothing.
            for (size_t i = 0; i + 1 < nail->size(); i += 2)
            {
                length += static_cast<double>((*nail)[i + 1].m_height) - (*nail)[i].m_height;
            }
            sum += NodeWeight(x, y) * length;
        }
    }
    return static_cast<float>(sum * m_stepX * m_stepY);
}

// Overwrites each group's volume rather than adding to it, so summing an unchanged group again
// does no harm. The field type selects the SumGroup overload.
template <class TField> void qvvVolumeComputation::ComputeRange(const TField& field)
{
    for (int32_t gy = m_updateRange[3]; gy < m_updateRange[2]; ++gy)
    {
        for (int32_t gx = m_updateRange[1]; gx < m_updateRange[0]; ++gx)
        {
            SelectGroup(gx, gy);
            m_groupVolumes[static_cast<size_t>(gx) + static_cast<size_t>(gy) * m_groupsX] =
                SumGroup(field);
        }
    }
}

} // namespace Verifier
