// The comparisons with the target mesh itself: true distances through the
// distance proxy for the dexel block and the height field.
#include "verifier/engine/qvvDistToolComparer.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvFieldWorkpieceComparer.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/util/ProgressCounter.h"
#include "verifier/util/ProgressThrottle.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvParallelLoopErrors.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// Lies below real deviations, so the test deviation < threshold fails and a calculation without a
// report picks out no voxels.
constexpr float kNoThreshold = -3e38f;
// The height field's distance without a target mesh.
constexpr float kFarAway = 3e38f;
// 1 - |normal z| above this makes a target triangle steep.
constexpr float kSteepTriangle = 0.1f;
// What a block border shows with "3xGEShowDebug".
constexpr float kBorderMarker = -5000.0f;
// The height field is cut into this many blocks along each axis.
constexpr int32_t kBlocksPerSide = 10;
// Matches the 10 x 10 blocks, which are counted once each; change it together with kBlocksPerSide.
constexpr uint32_t kHeightFieldReports = 100;

// World axis of the k-th local axis (first grid axis, second grid axis, nail
// axis) of the views XYZ, YZX and ZXY.
constexpr int32_t kWorldAxis[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};

// The 26 neighbours of a voxel in flood order: the same z layer (edges first),
// then the layer below, then the one above.
constexpr int32_t kLayerOffsets[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                         {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

std::string Text(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// The voxel layer of a height along a nail; a view without extent has one.
int32_t VoxelIndex(float height, float spacing)
{
    // Rounds down, not towards zero, so layers keep the same thickness across zero: with spacing
    // 0.5 a height of 1.2 is in layer 2 and -0.2 in layer -1. Converting a float outside the
    // int32_t range is undefined, hence the two limits; 2147483520 is the largest float below
    // 2^31. The negated comparison also catches NaN.
    const float layer = spacing > 0.0f ? std::floor(height / spacing) : 0.0f;
    if (!(layer > -2147483520.0f))
        return std::numeric_limits<int32_t>::min();
    if (layer > 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(layer);
}

Point Difference(const Point& a, const Point& b)
{
    return Point(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Length(const Point& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// ---- three views ---------------------------------------------------------------

struct qvvDistToolComparer::Calculation
{
    // Shared by the views of one calculation, so progress runs on from view to view. The throttle
    // exists just for a report; progress keeps a plain pointer to it and must not outlive it.
    std::unique_ptr<ProgressThrottle> throttle;
    ProgressCounter progress;
    int32_t mode = 5;
};

qvvDistToolComparer::qvvDistToolComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                                         const misc::qvAutoPointer<qvvWorkpiece>& target,
                                         qvvToolMoveSimulationList* simulationList)
    : qvvWorkpieceComparer(stock, simulationList),
      m_extStock(misc::DynamicPointerCast<qvvExtFieldWorkpiece>(stock)),
      m_extTarget(misc::DynamicPointerCast<qvvExtFieldWorkpiece>(target))
{
    // The casts give null for a workpiece of another kind. This has to be checked before the
    // target's geometry is used below.
    if (m_extStock.IsNull() || m_extTarget.IsNull())
        misc::ThrowNullPointerAccess();
    SetTargetMesh(m_extTarget->GetGeometry().GetMesh());
}

qvvDistToolComparer::~qvvDistToolComparer() = default;

float qvvDistToolComparer::CalcDistance(const Point& point, const Point& normal, float moveIndex)
{
    // Reads the mode anew for a single query, whereas CalculateDeviations reads it once and uses
    // it for its whole run.
    return Distance(point, normal, moveIndex, qvvEngineDebug::GetInstance()->UseGECalculationMode);
}

// The size of the result comes from BaseDistance; the mode decides whether it is negated. Modes 1,
// 2 and 3 compare the direction from the nearest target point to the given point with a reference:
// the target normal, the caller's normal or the tool axis of the move. Mode 4 returns the distance
// as it is, and mode 5 negates it for points inside the target mesh.
float qvvDistToolComparer::Distance(const Point& point, const Point& normal, float moveIndex,
                                    int32_t mode) const
{
    // An element measured without a proxy keeps the unset marker, and the voxel collection and the
    // gouge test both pass over it.
    if (m_distanceProxy.IsNull())
        return kUnsetDeviation;
    Point nearest;
    Point targetNormal;
    const float d = BaseDistance(point, nearest, targetNormal);
    Point reference = targetNormal;
    switch (mode)
    {
    case 1:
        break;
    case 2:
        reference = normal;
        break;
    case 3:
        // Without a valid move there is no tool axis, and the target normal set above remains the
        // reference.
        if (IsValidMoveIndex(moveIndex))
        {
            const qvvToolMoveSimulationList& list = *m_simulationList;
            const qvvToolMove* move = list.GetMove(list.GetMoveIndex(moveIndex));
            if (move == nullptr || move->GetTrace() == nullptr)
                misc::ThrowNullPointerAccess();
            reference =
                move->GetTrace()->GetStartFrame().m_orientation.Rotate(Point(0.0f, 0.0f, 1.0f));
        }
        break;
    case 4:
        return d;
    case 5:
        // The mesh the tester was built over is the target's.
        if (!m_targetMesh.IsNull() && GetVolumeTester().IsInside(point))
            return -d;
        return d;
    case 0:
        reference = Point();
        QVV_DEBUG_LOG("Mode should not use DistToolComparer");
        break;
    default:
        break;
    }
    Point v = Difference(point, nearest);
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The point lies on the target, so there is no direction to compare and the division below
    // would be by zero.
    if (squared == 0.0f)
        return d;
    const float length = std::sqrt(squared);
    v.Set(v.x / length, v.y / length, v.z / length);
    // Example: nearest point (0, 0, 10), point (0, 0, 9) and reference (0, 0, 1) give v = (0, 0,
    // -1) and a product of -1, so a distance of 1 is returned as -1. A product of exactly 0 keeps
    // the sign.
    return v.x * reference.x + v.y * reference.y + v.z * reference.z < 0.0f ? -d : d;
}

void qvvDistToolComparer::Invalidate()
{
    qvvWorkpieceComparer::Invalidate();
    // The voxels were derived from the old deviations; left in place, they would join the clusters
    // of the next report.
    m_gougeVoxels.clear();
}

// Grid step along a world axis, which is also the voxel size on that axis. VoxelIndex,
// VoxelElement and VoxelPosition have to use the same value, or a voxel would no longer lead back
// to its element.
float qvvDistToolComparer::Spacing(int32_t axis) const
{
    const qvvExtFieldWorkpiece& stock = *m_extStock;
    if (!stock.HasThreeViews())
    {
        // One view: its grid gives x and y, the precision stands for z.
        if (axis == 2)
            return m_extStock->GetPrecision();
        return axis == 0 ? stock.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling().m_step
                         : stock.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetYScaling().m_step;
    }
    // In these views the first grid axis is x, y and z in turn, so the x scaling of the matching
    // view gives the step for each axis.
    static const qvvExtFieldWorkpiece::ViewIndex views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                             qvvExtFieldWorkpiece::VIEW_YZX,
                                                             qvvExtFieldWorkpiece::VIEW_ZXY};
    return stock.GetView(views[axis]).GetXScaling().m_step;
}

// Measures the elements of one or three views and stores the results in their markers. In a report
// it also collects the voxels below m_threshold. A cancellation or error leaves by exception
// before m_calculated is set, so a later call does the work again.
void qvvDistToolComparer::CalculateDeviations(qvVeskanVerifierProgressHandler* handler)
{
    if (m_calculated)
        return;
    ResetDeviations();
    qvvExtFieldWorkpiece& stock = *m_extStock;
    const bool threeViews = stock.HasThreeViews();
    const int32_t views = threeViews ? 3 : 1;
    uint64_t nails = 0;
    for (int32_t view = 0; view < views; ++view)
    {
        const qvvListSurface& surface =
            stock.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        // The nail total is the progress range, since a nail is counted once, at the level just
        // past its last element. A negative count is taken as 0, as it would turn into a huge
        // number when made unsigned.
        nails += static_cast<uint64_t>(std::max(surface.GetXScaling().m_count, 0)) *
                 static_cast<uint64_t>(std::max(surface.GetYScaling().m_count, 0));
    }
    QVV_DEBUG_LOG(threeViews ? "3+2-axis (prismatic) CalculateDeviations"
                             : "5-axis CalculateDeviations");

    // Every way out ends with the threshold of a plain calculation.
    struct ThresholdReset
    {
        float& threshold;
        ~ThresholdReset() { threshold = kNoThreshold; }
    } reset{m_threshold};

    Calculation calculation;
    calculation.mode = qvvEngineDebug::GetInstance()->UseGECalculationMode;
    if (m_collect)
    {
        calculation.throttle.reset(new ProgressThrottle());
        calculation.throttle->Start(handler, static_cast<uint32_t>(nails), false);
        calculation.progress.handler = handler;
        calculation.progress.throttle = calculation.throttle.get();
    }

    static const char* const doneLines[3] = {" CalculateDeviations Surface Z - Done",
                                             " CalculateDeviations Surface X - Done",
                                             " CalculateDeviations Surface Y - Done"};
    // Z view, X view (nails along x), Y view (nails along y).
    static const int32_t order[3] = {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
                                     qvvExtFieldWorkpiece::VIEW_ZXY};
    // With a single view the loop ends after the Z view, the same one that Spacing reads in that
    // case.
    for (int32_t k = 0; k < views; ++k)
    {
        CalculateDeviationsOnSurface(order[k], calculation);
        QVV_DEBUG_LOG(doneLines[k]);
    }
    m_calculated = true;
}

// Works through the view level by level: first element 0 of the nails, then element 1, and so on,
// until a level finds no nail long enough. Within a level the rows run in parallel. A row belongs
// to one thread, which writes just the nails and the voxel list of that row, so these need no
// lock.
void qvvDistToolComparer::CalculateDeviationsOnSurface(int32_t view, Calculation& calculation)
{
    qvvExtFieldWorkpiece& stock = *m_extStock;
    qvvListSurface& surface = stock.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
    const int32_t countA = surface.GetXScaling().m_count;
    const int32_t countB = surface.GetYScaling().m_count;
    if (countA <= 0 || countB <= 0)
        return;
    // The nails stand on both ends of the extent, so n nails have n - 1 gaps: 11 nails over 10
    // units are 1 apart. A single nail sits at 0 and avoids dividing by zero.
    const float spacingA =
        countA > 1 ? surface.GetExtent()[0] / static_cast<float>(countA - 1) : 0.0f;
    const float spacingB =
        countB > 1 ? surface.GetExtent()[1] / static_cast<float>(countB - 1) : 0.0f;
    const int32_t* axes = kWorldAxis[view];
    const float nailSpacing = Spacing(axes[2]);
    const float* origin = stock.GetOrigin();
    const bool collect = m_collect;
    const float threshold = m_threshold;
    ProgressCounter& progress = calculation.progress;
    qvvParallelLoopErrors failure;
    std::vector<std::vector<Voxel>> rowVoxels(collect ? static_cast<size_t>(countB) : 0);

    for (size_t level = 0;; ++level)
    {
        // Set by a row that still has an element at this level. For nails with 2, 0 and 3
        // elements, levels 0 to 2 set it; level 3 does not and ends the loop.
        std::atomic<bool> found{false};
#pragma omp parallel for schedule(dynamic, 1)
        for (int32_t b = 0; b < countB; ++b)
        {
            // An OpenMP loop cannot be left with break, so the remaining rows are skipped one by
            // one.
            if (progress.cancelled || failure.HasFailed())
                continue;
            // An exception must not leave an OpenMP loop body. It is held in failure and thrown
            // again after the loop, on the calling thread.
            failure.Run(
                [&]()
                {
                    bool rowFound = false;
                    for (int32_t a = 0; a < countA && !progress.cancelled; ++a)
                    {
                        const qvvSurfaceElementList* nail = surface.GetNail(a, b);
                        const size_t count = nail != nullptr ? nail->size() : 0;
                        if (count > level)
                        {
                            rowFound = true;
                            float deviation = (*nail)[level].m_data.m_marker;
                            // A marker that is already set is used again, which lets a report
                            // reuse an earlier calculation and still collect its voxels.
                            if (deviation == kUnsetDeviation)
                            {
                                qvvSurfaceElement& element =
                                    (*surface.GetNailForWrite(a, b))[level];
                                const float local[3] = {static_cast<float>(a) * spacingA,
                                                        static_cast<float>(b) * spacingB,
                                                        element.m_height};
                                const float normal[3] = {element.m_data.m_normalX,
                                                         element.m_data.m_normalY,
                                                         element.m_data.m_normalZ};
                                Point world;
                                Point worldNormal;
                                for (int k = 0; k < 3; ++k)
                                {
                                    // Turns the view's own axes into world axes. In view YZX the
                                    // axes are 1, 2, 0, so a gives world y, b gives world z and
                                    // the height gives world x.
                                    world[axes[k]] = local[k] + origin[axes[k]];
                                    worldNormal[axes[k]] = normal[k];
                                }
                                deviation = Distance(world, worldNormal, element.m_data.m_value,
                                                     calculation.mode);
                                element.m_data.m_marker = deviation;
                            }
                            // A first, coarse choice by the raw threshold; IsReportableGouge
                            // applies the actual limit later.
                            if (collect && deviation != kUnsetDeviation && deviation < threshold)
                            {
                                // Uses grid indices with the same axis mapping: a = 4, b = 5 and
                                // layer 6 in view YZX become voxel {6, 4, 5}. The three views thus
                                // share one voxel grid, and a place seen by several of them is a
                                // single voxel.
                                const int32_t local[3] = {
                                    a, b, VoxelIndex((*nail)[level].m_height, nailSpacing)};
                                Voxel voxel;
                                for (int k = 0; k < 3; ++k)
                                    voxel[axes[k]] = local[k];
                                rowVoxels[b].push_back(voxel);
                            }
                        }
                        // True once per nail, at the level equal to its element count; an empty
                        // nail is counted at level 0. The last level, which finds no elements, is
                        // therefore needed to count the longest nails.
                        if (collect && count == level)
                            progress.Count();
                    }
                    if (rowFound)
                        found = true;
                });
        }
        // Comes before the cancellation check, so an error is reported as such even if the user
        // cancelled as well.
        failure.Rethrow();
        progress.Drain();
        if (progress.cancelled || !found)
            break;
    }
    if (progress.cancelled)
        qvvWorkpieceComparer::ThrowCancelled();
    // Merged on one thread after the loops, because the map is shared by the rows. A cancelled
    // view has thrown above and adds nothing.
    for (const std::vector<Voxel>& row : rowVoxels)
        for (const Voxel& voxel : row)
            m_gougeVoxels[voxel[0]][voxel[1]][voxel[2]] = 1;
}

// Looks through the nails of the available views that pass through the voxel and returns the
// element with the lowest marker in its layer, or null if there is none. The pointer leads into
// the nail itself, so it holds only while the nails stay unchanged.
const qvvSurfaceElement* qvvDistToolComparer::VoxelElement(const Voxel& voxel) const
{
    const qvvExtFieldWorkpiece& stock = *m_extStock;
    const int32_t i = voxel[0];
    const int32_t j = voxel[1];
    const int32_t k = voxel[2];
    const qvvSurfaceElement* best = nullptr;
    const auto search =
        [&best](const qvvListSurface& surface, int32_t a, int32_t b, int32_t c, float spacing)
    {
        const qvvSurfaceElementList* nail = surface.GetNail(a, b);
        if (nail == nullptr)
            return;
        const float from = static_cast<float>(c) * spacing;
        const float to = static_cast<float>(c + 1) * spacing;
        const std::pair<size_t, size_t> range = nail->FindRange(from, to);
        for (size_t p = range.first; p < range.second; ++p)
        {
            const qvvSurfaceElement& element = (*nail)[p];
            if (best == nullptr || element.m_data.m_marker < best->m_data.m_marker)
                best = &element;
        }
    };
    // The arguments are first grid axis, second grid axis and nail axis of the view, the reverse
    // of the mapping used when collecting. For ZXY that is k, i, j.
    search(stock.GetView(qvvExtFieldWorkpiece::VIEW_XYZ), i, j, k, Spacing(2));
    if (stock.HasThreeViews())
    {
        search(stock.GetView(qvvExtFieldWorkpiece::VIEW_ZXY), k, i, j, Spacing(1));
        search(stock.GetView(qvvExtFieldWorkpiece::VIEW_YZX), j, k, i, Spacing(0));
    }
    return best;
}

bool qvvDistToolComparer::IsReportableGouge(const qvvSurfaceElement* element,
                                            float maxIgnoredGouge) const
{
    if (element == nullptr)
        return false;
    // Without a valid move no tool has touched the element; with this setting on, such material
    // does not count as a gouge, however low its deviation.
    if (!IsValidMoveIndex(element->m_data.m_value) &&
        qvvEngineDebug::GetInstance()->GEUntouchedAreasAllwaysExcess)
        return false;
    const float deviation = element->m_data.m_marker;
    return deviation != kUnsetDeviation &&
           deviation <= GougeLimit(m_extStock->GetPrecision(), maxIgnoredGouge);
}

// Gives the voxel's lower corner, not the exact place of the element: origin 10, index 3 and
// spacing 0.5 give 11.5.
qvvWorkpieceComparer::Point qvvDistToolComparer::VoxelPosition(const Voxel& voxel) const
{
    const float* origin = m_extStock->GetOrigin();
    Point position;
    for (int axis = 0; axis < 3; ++axis)
        position[axis] = origin[axis] + static_cast<float>(voxel[axis]) * Spacing(axis);
    return position;
}

bool qvvDistToolComparer::ContainsVoxel(const Voxel& voxel) const
{
    // Uses find because operator[] would add empty entries, and GetGougeReport relies on there
    // being none.
    const auto x = m_gougeVoxels.find(voxel[0]);
    if (x == m_gougeVoxels.end())
        return false;
    const auto y = x->second.find(voxel[1]);
    return y != x->second.end() && y->second.count(voxel[2]) != 0;
}

void qvvDistToolComparer::EraseVoxel(const Voxel& voxel)
{
    const auto x = m_gougeVoxels.find(voxel[0]);
    if (x == m_gougeVoxels.end())
        return;
    const auto y = x->second.find(voxel[1]);
    if (y == x->second.end())
        return;
    y->second.erase(voxel[2]);
    // Empty inner maps go at once. GetGougeReport runs until the outer map is empty and takes the
    // first entry of the inner maps without a check.
    if (y->second.empty())
        x->second.erase(y);
    if (x->second.empty())
        m_gougeVoxels.erase(x);
}

// Collects the voxels below the threshold, then groups touching ones by flood fill; a cluster
// gives one record with the values of its deepest voxel. The fill uses up m_gougeVoxels as it
// goes, so the map is empty at the end.
void qvvDistToolComparer::GetGougeReport(float maxIgnoredGouge, GougeList& list,
                                         qvVeskanVerifierProgressHandler* handler)
{
    QVV_DEBUG_LOG("void qvvDistToolComparer::GetGougeReport(float maxIgnoredGouge=" +
                  Text(maxIgnoredGouge) + ",std::vector<qvVeskanVerifier::GougeReport>& list))");
    misc::qvPerformanceTimer stopwatch;
    stopwatch.Start();
    list.clear();
    // Must be set before CalculateDeviations, which reads the threshold and resets it on the way
    // out.
    m_threshold = maxIgnoredGouge;
    m_collect = true;
    // Deviations calculated without a report collected no voxels: walk the
    // elements again; only those still unset are computed.
    m_calculated = false;
    CalculateDeviations(handler);
    if (m_gougeVoxels.empty())
    {
        m_collect = false;
        QVV_DEBUG_LOG("void GetGougeReport() - done in  on emtpy list " +
                      Text(stopwatch.GetElapsedSeconds()) + "sec.");
        return;
    }

    const bool equalToolsOnly =
        qvvEngineDebug::GetInstance()->ClusterOnlyEqualOperationsInGougeList;
    std::deque<Voxel> queue;
    const auto enqueueNeighbours = [&queue](const Voxel& v)
    {
        // Gives 8 neighbours in the voxel's own layer and 9 in each of the layers below and above,
        // 26 in all. The voxel itself is left out at dz 0, as it has already been taken.
        for (const int32_t dz : {0, -1, 1})
        {
            if (dz != 0)
                queue.push_back(Voxel{v[0], v[1], v[2] + dz});
            for (const auto& offset : kLayerOffsets)
                queue.push_back(Voxel{v[0] + offset[0], v[1] + offset[1], v[2] + dz});
        }
    };

    while (!m_gougeVoxels.empty())
    {
        const auto x = m_gougeVoxels.begin();
        const auto y = x->second.begin();
        // Copied out of the map first, since EraseVoxel invalidates the iterators x and y.
        const Voxel first{x->first, y->first, y->second.begin()->first};
        // Erased before the test, so the map shrinks in each round even if the voxel is then
        // rejected, and the loop must end.
        EraseVoxel(first);
        const qvvSurfaceElement* element = VoxelElement(first);
        if (!IsReportableGouge(element, maxIgnoredGouge))
            continue;
        qvVeskanVerifier::GougeReport record;
        record.deviation = element->m_data.m_marker;
        record.moveId = MoveIdOf(element->m_data.m_value);
        record.toolId = GetToolId(element->m_data.m_value);
        record.position = VoxelPosition(first);
        uint64_t area = 1;

        queue.clear();
        enqueueNeighbours(first);
        while (!queue.empty())
        {
            const Voxel next = queue.front();
            queue.pop_front();
            // A voxel can be queued by several neighbours. Taking one removes it from the map, so
            // later copies end here and no separate list of visited voxels is needed.
            if (!ContainsVoxel(next))
                continue;
            const qvvSurfaceElement* candidate = VoxelElement(next);
            if (!IsReportableGouge(candidate, maxIgnoredGouge))
            {
                // Not a gouge, so it neither joins nor spreads the cluster; erasing it saves
                // testing it again as a start voxel.
                EraseVoxel(next);
                continue;
            }
            // With equalToolsOnly a voxel of another tool stays in the map and starts or joins a
            // later cluster. Without it the cluster takes any tool, and the record names the tool
            // at the deepest voxel.
            const int32_t toolId = GetToolId(candidate->m_data.m_value);
            // Kept back for a cluster of its own tool.
            if (equalToolsOnly && toolId != record.toolId)
                continue;
            EraseVoxel(next);
            ++area;
            // Voxels with -0.1, -0.4 and -0.2 give one record with -0.4 and an area of 3. On a tie
            // the voxel found first stays.
            if (candidate->m_data.m_marker < record.deviation)
            {
                record.deviation = candidate->m_data.m_marker;
                record.moveId = MoveIdOf(candidate->m_data.m_value);
                record.toolId = toolId;
                record.position = VoxelPosition(next);
            }
            enqueueNeighbours(next);
        }
        list.push_back(record);
        QVV_DEBUG_LOG("Gouge No: " + std::to_string(list.size()) +
                      " area : " + std::to_string(area));
    }
    QVV_DEBUG_LOG("void GetGougeReport() - done in " + Text(stopwatch.GetElapsedSeconds()) +
                  "sec.");
}

// ---- height field ----------------------------------------------------------------

// The top-level block a subdivision works in: it writes only the nails of
// its own range, [x0, x1) x [y0, y1), with the grid's last column and row
// going to the blocks that end there. Corners outside the range are measured
// without being stored, so that neighbouring blocks on other threads never
// share a nail.
struct qvvFieldWorkPieceComparerDistTool::Block
{
    int32_t x0, x1, y0, y1;
    bool lastX, lastY;

    bool Owns(int32_t x, int32_t y) const
    {
        // With 101 nails along x the first block owns 0 to 9 and the last one 90 to 100, so a nail
        // on a shared border has exactly one owner.
        return x >= x0 && (x < x1 || (lastX && x == x1)) && y >= y0 &&
               (y < y1 || (lastY && y == y1));
    }
};

struct qvvFieldWorkPieceComparerDistTool::Settings
{
    // These defaults are replaced by the debug settings, which are read once before the parallel
    // loop so that the blocks work with the same values.
    float steepFactor = 0.5f;
    float recursionFactor = 4.0f;
    bool showDebug = false;
};

qvvFieldWorkPieceComparerDistTool::qvvFieldWorkPieceComparerDistTool(
    const misc::qvAutoPointer<qvvWorkpiece>& stock, const misc::qvAutoPointer<qvvWorkpiece>& target,
    qvvToolMoveSimulationList* simulationList)
    : qvvWorkpieceComparer(stock, simulationList)
{
    QVV_DEBUG_LOG(
        "Begin - qvvFieldWorkPieceComparerDistTool::qvvFieldWorkPieceComparerDistTool( )");
    m_fieldStock = misc::DynamicPointerCast<qvvFieldWorkpiece>(stock);
    m_fieldTarget = misc::DynamicPointerCast<qvvFieldWorkpiece>(target);
    // The target itself is tested, not its cast: another kind of workpiece will do, because just
    // its mesh is used here.
    if (m_fieldStock.IsNull() || target.IsNull())
        misc::ThrowNullPointerAccess();
    SetTargetMesh(target->GetGeometry().GetMesh());
    QVV_DEBUG_LOG(
        "Begin - qvvFieldWorkPieceComparerDistTool::qvvFieldWorkPieceComparerDistTool( ) - done ");
}

qvvFieldWorkPieceComparerDistTool::~qvvFieldWorkPieceComparerDistTool() = default;

float qvvFieldWorkPieceComparerDistTool::CalcDistance(const Point& point, const Point&, float)
{
    return Distance(point, qvvEngineDebug::GetInstance()->_3xGESteepEdgesFactorShortDist);
}

// Tries the cheap vertical distance first and keeps it if it is short and the triangle below is
// nearly flat. Otherwise it takes the true distance, negated where the vertical one was negative.
// With precision 0.2 and factor 0.5 the limit is 0.1: t = 0.05 over a normal z of 0.95 is
// returned, but with a normal z of 0.8 the triangle is steep and BaseDistance decides.
float qvvFieldWorkPieceComparerDistTool::Distance(const Point& point, float steepFactor) const
{
    if (m_volumeTester.IsNull() || m_distanceProxy.IsNull())
        return kFarAway;
    float t = kFarAway;
    Point normal(0.0f, 0.0f, 1.0f);
    m_volumeTester->DistanceBelow(point, t, normal);
    if (t < 0.0f || t > steepFactor * m_fieldStock->GetPrecision() ||
        1.0f - std::fabs(normal.z) > kSteepTriangle)
    {
        Point nearest;
        Point targetNormal;
        const float d = BaseDistance(point, nearest, targetNormal);
        return t < 0.0f ? -d : d;
    }
    return t;
}

qvvWorkpieceComparer::Point qvvFieldWorkPieceComparerDistTool::NailPoint(int32_t x, int32_t y) const
{
    const qvvHeightFieldGrid& grid = m_fieldStock->GetGrid();
    const qvvSurfaceElement& nail = grid.GetElement(x, y);
    // Heights in the grid are relative to its base height, which has to be added to get a point
    // the target can be measured against.
    return Point(static_cast<float>(x) * grid.GetScalingX().m_step + grid.GetScalingX().m_origin,
                 static_cast<float>(y) * grid.GetScalingY().m_step + grid.GetScalingY().m_origin,
                 nail.m_height + grid.GetBaseHeight());
}

float qvvFieldWorkPieceComparerDistTool::CornerDeviation(int32_t x, int32_t y,
                                                         const Settings& settings,
                                                         const Block& block)
{
    qvvSurfaceElement& nail = m_fieldStock->GetGrid().GetElement(x, y);
    // A nail with a negative height is not measured and its marker stays as it is. The 0 returned
    // counts as close to the target, which favours a split around it.
    if (nail.m_height < 0.0f)
        return 0.0f;
    const bool owned = block.Owns(x, y);
    // The marker of a nail outside the block may be written by another thread at this moment, so
    // it is neither read nor stored; the distance is worked out afresh.
    if (!owned)
        return Distance(NailPoint(x, y), settings.steepFactor);
    // With showDebug the stored marker may be kBorderMarker instead of a distance, so it is
    // measured again.
    if (nail.m_data.m_marker == kUnsetDeviation || settings.showDebug)
        nail.m_data.m_marker = Distance(NailPoint(x, y), settings.steepFactor);
    return nail.m_data.m_marker;
}

// Measures the four corners of a rectangle. If one is near the target, the rectangle is split in
// four; if all are far away, the nails between are interpolated. The effort thus goes where the
// deviation matters.
void qvvFieldWorkPieceComparerDistTool::Subdivide(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                  const Settings& settings, const Block& block)
{
    const float d0 = CornerDeviation(x0, y0, settings, block);
    const float d1 = CornerDeviation(x1, y0, settings, block);
    const float d2 = CornerDeviation(x1, y1, settings, block);
    const float d3 = CornerDeviation(x0, y1, settings, block);
    if (x1 - x0 <= 1 && y1 - y0 <= 1)
        return;
    // The limit grows with the rectangle: an edge of 4 units and a factor of 4 give 16, so one
    // corner at 16 or less causes a split. The edge is measured between nail tips and includes
    // their height difference.
    const float reach =
        Length(Difference(NailPoint(x0, y0), NailPoint(x1, y0))) * settings.recursionFactor;
    if (d0 <= reach || d1 <= reach || d2 <= reach || d3 <= reach)
    {
        // Integer halves: a side of 3 splits into 1 and 2, a side of 1 into 0 and 1. Sides of 2 or
        // more get shorter each time, so the recursion ends at cells of at most 1 by 1.
        const int32_t cx = x0 + (x1 - x0) / 2;
        const int32_t cy = y0 + (y1 - y0) / 2;
        Subdivide(x0, y0, cx, cy, settings, block);
        Subdivide(cx, y0, x1, cy, settings, block);
        Subdivide(x0, cy, cx, y1, settings, block);
        Subdivide(cx, cy, x1, y1, settings, block);
        return;
    }

    const Block& owned = block;
    qvvHeightFieldGrid& grid = m_fieldStock->GetGrid();
    // The grid's last column and row belong to no block further on.
    const int32_t xEnd = owned.lastX && x1 == owned.x1 ? x1 + 1 : x1;
    // Rows and columns run up to but not including the far edge, which belongs to the next
    // rectangle; at the end of the grid there is none, so the edge is included.
    const int32_t yEnd = owned.lastY && y1 == owned.y1 ? y1 + 1 : y1;
    const float width = static_cast<float>(x1 - x0);
    const float height = static_cast<float>(y1 - y0);
    for (int32_t y = y0; y < yEnd; ++y)
    {
        const float w = height > 0.0f ? static_cast<float>(y - y0) / height : 0.0f;
        for (int32_t x = x0; x < xEnd; ++x)
        {
            const float u = width > 0.0f ? static_cast<float>(x - x0) / width : 0.0f;
            // Bilinear between the corners, where d0 to d3 go round the rectangle from (x0, y0) by
            // way of (x1, y0). With 20, 24, 28 and 24 the centre gets 0.5 * 22 + 0.5 * 26 = 24. A
            // side of length 0 uses weight 0 and avoids dividing by zero.
            grid.GetElement(x, y).m_data.m_marker =
                (1.0f - w) * (u * d1 + (1.0f - u) * d0) + w * (u * d2 + (1.0f - u) * d3);
        }
    }
    if (settings.showDebug)
    {
        // Drawn after the interpolation, which would otherwise overwrite it, and limited to the
        // block's own nails because other threads write the rest.
        for (int32_t x = x0; x <= x1; ++x)
            for (const int32_t y : {y0, y1})
                if (owned.Owns(x, y))
                    grid.GetElement(x, y).m_data.m_marker = kBorderMarker;
        for (int32_t y = y0; y <= y1; ++y)
            for (const int32_t x : {x0, x1})
                if (owned.Owns(x, y))
                    grid.GetElement(x, y).m_data.m_marker = kBorderMarker;
    }
}

void qvvFieldWorkPieceComparerDistTool::CalculateDeviations(
    qvVeskanVerifierProgressHandler* handler)
{
    if (m_calculated)
        return;
    ResetDeviations();
    qvvFieldWorkpiece& stock = *m_fieldStock;
    stock.FlushAllIntersectionStructures();

    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    Settings settings;
    settings.steepFactor = debug->_3xGESteepEdgesFactorShortDist;
    settings.recursionFactor = debug->_3xGEDistanceRecursionFactor;
    settings.showDebug = debug->_3xGEShowDebug;

    ProgressThrottle throttle;
    throttle.Start(handler, kHeightFieldReports, false);
    ProgressCounter progress;
    progress.handler = handler;
    progress.throttle = &throttle;
    qvvParallelLoopErrors failure;

    const int32_t nx = stock.GetGrid().GetScalingX().m_count;
    const int32_t ny = stock.GetGrid().GetScalingY().m_count;
    if (nx > 0 && ny > 0)
    {
        const auto bound = [](int32_t b, int32_t count)
        {
            // Returns the last index directly, so float rounding cannot leave out the final nails.
            // With 25 nails the bounds are 0, 2, 4, 7, 9, 12, 14, 16, 19, 21 and 24. On small
            // grids neighbouring bounds can be equal, which Subdivide allows for.
            if (b >= kBlocksPerSide)
                return count - 1;
            return static_cast<int32_t>(static_cast<float>(b) * static_cast<float>(count - 1) /
                                        static_cast<float>(kBlocksPerSide));
        };
#pragma omp parallel for schedule(dynamic, 1)
        for (int32_t by = 0; by < kBlocksPerSide; ++by)
        {
            for (int32_t bx = 0; bx < kBlocksPerSide; ++bx)
            {
                if (!progress.cancelled && !failure.HasFailed())
                    failure.Run(
                        [&]()
                        {
                            const Block block{bound(bx, nx),
                                              bound(bx + 1, nx),
                                              bound(by, ny),
                                              bound(by + 1, ny),
                                              bx == kBlocksPerSide - 1,
                                              by == kBlocksPerSide - 1};
                            Subdivide(block.x0, block.y0, block.x1, block.y1, settings, block);
                        });
                // Also counts blocks skipped after a cancellation or error, so the total still
                // comes to kHeightFieldReports.
                failure.Run([&]() { progress.Count(); });
            }
        }
    }
    failure.Rethrow();
    progress.Drain();
    if (progress.cancelled)
        qvvWorkpieceComparer::ThrowCancelled();
    // Reached for a grid without nails too, where there was nothing to measure.
    m_calculated = true;
}

void qvvFieldWorkPieceComparerDistTool::GetGougeReport(float maxIgnoredGouge, GougeList& list,
                                                       qvVeskanVerifierProgressHandler* handler)
{
    // The report is built by ReportGouges, which gets this comparer and the stock; the voxel
    // clusters above are not used for height fields.
    qvvFieldWorkpieceComparer::ReportGouges(*this, *m_fieldStock, maxIgnoredGouge, list, handler);
}

} // namespace Verifier
