// The height-field comparison: a ring search per nail against the target
// rasterised on the same grid, and the 4-connected gouge clustering that the
// distance-tool comparer of the height field shares.
#include "verifier/engine/qvvFieldWorkpieceComparer.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/util/ProgressCounter.h"
#include "verifier/util/ProgressThrottle.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvParallelLoopErrors.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Verifier
{

namespace
{

// The cells of the clustering's mark array.
const uint8_t kMarkUnvisited = 254;
const uint8_t kMarkOutside = 255;
// Marks a nail already taken into a cluster. kMarkOutside covers both the frame and the nails
// found not to gouge, so neither kind of cell is looked at again.
const uint8_t kMarkClustered = 1;

// The ring search directions, in the order they are walked.
const int32_t kDirectionCount = 8;
// The four axis directions come before the diagonals. One ring along a diagonal moves one cell in
// both x and y, so its step is about 1.41 times as long as an axis step.
const int32_t kDirections[kDirectionCount][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                                 {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Streams print up to six significant digits without trailing zeros, so 0.1 reads "0.1", where
// std::to_string would give "0.100000".
std::string Text(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Squared distance of p to the segment a-b: projected onto the segment and
// clamped to its ends.
float DistanceToSegmentSquared(const float p[3], const float a[3], const float b[3])
{
    // For p = (0,0,2), a = (0,0,0) and b = (1,0,1), the projection gives t = 2 / 2 = 1, the offset
    // to b is (-1,0,1) and the result is 2. That is less than the 4 measured straight down to a.
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float length2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    float t = 0.0f;
    // A segment of zero length keeps t = 0, which avoids the division and measures to a.
    if (length2 > 0.0f)
        t = std::min(1.0f,
                     std::max(0.0f, (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / length2));
    const float d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Gouges carry negative deviations, so a deeper one is smaller and passes `deviation <= limit`.
// The two sentinel values are ruled out by exact comparison, and a move value of -1 keeps nails
// out that no move has cut.
bool IsGougeElement(const qvvSurfaceElement& element, float limit)
{
    const float deviation = element.m_data.m_marker;
    return deviation != qvvWorkpieceComparer::kUnsetDeviation && element.m_data.m_value != -1.0f &&
           deviation <= limit && deviation != qvvWorkpieceComparer::kNoDeviation;
}

} // namespace

// What every nail of one calculation reads.
struct qvvFieldWorkpieceComparer::NailContext
{
    // Not const, because each deviation is written back into its stock nail. The target is only
    // read.
    qvvNailVector* stock;
    const qvvNailVector* target;
    int32_t stockX;
    int32_t stockY;
    int32_t targetX;
    int32_t targetY;
    // The target's precision serves as the cell size in both x and y, for stock and target points
    // alike.
    float spacing;
    float steepEdgeThreshold;
    bool untouchedIsExcess;

    // A neighbour the search can read in both grids.
    bool IsInside(int32_t column, int32_t row) const
    {
        // Stock() and TargetHeight() index without a check of their own, so neighbours have to
        // pass this test first. The two grids may differ in size; only their common part counts.
        return column >= 0 && row >= 0 && column < targetX && row < targetY && column < stockX &&
               row < stockY;
    }
    qvvSurfaceElement& Stock(int32_t column, int32_t row) const
    {
        return (*stock)[static_cast<size_t>(column) + static_cast<size_t>(row) * stockX];
    }
    float StockHeight(int32_t column, int32_t row) const { return Stock(column, row).m_height; }
    float TargetHeight(int32_t column, int32_t row) const
    {
        return (*target)[static_cast<size_t>(column) + static_cast<size_t>(row) * targetX].m_height;
    }
};

// The base class gets only the stock. Both workpieces have to be height fields, since
// CalculateDeviations dereferences the two cast pointers.
qvvFieldWorkpieceComparer::qvvFieldWorkpieceComparer(
    const misc::qvAutoPointer<qvvWorkpiece>& stock, const misc::qvAutoPointer<qvvWorkpiece>& target,
    qvvToolMoveSimulationList* simulationList)
    : qvvWorkpieceComparer(stock, simulationList),
      m_fieldStock(misc::DynamicPointerCast<qvvFieldWorkpiece>(stock)),
      m_fieldTarget(misc::DynamicPointerCast<qvvFieldWorkpiece>(target))
{
}

qvvFieldWorkpieceComparer::~qvvFieldWorkpieceComparer() = default;

void qvvFieldWorkpieceComparer::CalculateDeviations(qvVeskanVerifierProgressHandler* handler)
{
    if (m_calculated)
        return;
    qvvFieldWorkpiece& stock = *m_fieldStock;
    qvvFieldWorkpiece& target = *m_fieldTarget;
    // Has to come before the loop: NailDeviation skips a nail whose marker is no longer
    // kUnsetDeviation, so old results would otherwise survive.
    ResetDeviations();
    stock.FlushAllIntersectionStructures();
    const float stockPrecision = stock.GetPrecision();
    qvvVertexDataVisualizer::SetComparerStockPrecision(stockPrecision);

    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    NailContext context;
    context.stock = &stock.GetGrid().GetElements();
    context.target = &target.GetGrid().GetElements();
    context.stockX = stock.GetXScaling().m_count;
    context.stockY = stock.GetYScaling().m_count;
    context.targetX = target.GetXScaling().m_count;
    context.targetY = target.GetYScaling().m_count;
    // A grid whose element count does not match its axes is read as empty.
    if (context.stock->size() !=
        static_cast<size_t>(std::max(0, context.stockX)) * std::max(0, context.stockY))
        context.stockX = context.stockY = 0;
    // With an empty target IsInside fails everywhere, and each stock nail ends up with
    // kNoDeviation.
    if (context.target->size() !=
        static_cast<size_t>(std::max(0, context.targetX)) * std::max(0, context.targetY))
        context.targetX = context.targetY = 0;
    context.spacing = target.GetPrecision();
    // Written as a negation so that NaN is caught along with zero and negative values. The spacing
    // is a divisor in the search.
    if (!(context.spacing > 0.0f))
        context.targetX = context.targetY = 0;
    context.steepEdgeThreshold = settings->GESteepEdgeThresholdGouge;
    context.untouchedIsExcess = settings->GEUntouchedAreasAllwaysExcess;

    // The product is taken in 64 bits and capped for the throttle, which is given a 32-bit total.
    const uint64_t nails = static_cast<uint64_t>(context.stockX) * context.stockY;
    ProgressThrottle throttle;
    throttle.Start(handler, static_cast<uint32_t>(std::min<uint64_t>(nails, UINT32_MAX)), false);

    ProgressCounter progress;
    progress.handler = handler;
    progress.throttle = &throttle;
    qvvParallelLoopErrors failure;
    const int32_t rows = context.stockY;
    const int32_t columns = context.stockX;

#pragma omp parallel for schedule(dynamic, 1)
    for (int32_t row = 0; row < rows; ++row)
    {
        // Nothing may leave an OpenMP thread: the first failure is thrown
        // again after the loop, and the rows after it are skipped.
        failure.Run(
            [&]()
            {
                for (int32_t column = 0; column < columns; ++column)
                {
                    // After a cancel the remaining nails are skipped but still counted. Rows can
                    // run in parallel without a lock because a call writes only its own nail's
                    // marker, and reads nothing but heights from other nails.
                    if (!progress.cancelled.load(std::memory_order_relaxed))
                        NailDeviation(context, column, row);
                    if (handler != nullptr)
                        progress.Count();
                }
            });
    }

    // A failure in a row is reported ahead of a cancel. Drain comes next because it can still
    // bring in a cancel, which the test below then sees.
    failure.Rethrow();
    // The master thread may have had no row, or finished before the others
    // counted their last nails: the handler hears of them and is asked here.
    progress.Drain();
    if (progress.cancelled.load())
    {
        qvvWorkpieceComparer::ThrowCancelled();
    }
    // Set last, so a failed or cancelled run leaves it false and the next call resets the nails
    // and starts over.
    m_calculated = true;
}

// Starts from the vertical distance and walks the target outwards in eight directions, ring by
// ring, keeping the shortest 3D distance to the line between two successive target points. The
// sign is settled at the start: positive for excess, negative for a gouge. With spacing 1, stock
// height 5 and a flat target at 2, no segment comes closer than the vertical 3, so the nail gets
// +3.
void qvvFieldWorkpieceComparer::NailDeviation(const NailContext& context, int32_t column,
                                              int32_t row) const
{
    qvvSurfaceElement& nail = context.Stock(column, row);
    if (nail.m_data.m_marker != kUnsetDeviation)
        return;
    // A stock nail without a target nail beneath it has nothing to compare
    // with.
    if (!context.IsInside(column, row))
    {
        nail.m_data.m_marker = kNoDeviation;
        return;
    }
    const float s = nail.m_height;
    const float t = context.TargetHeight(column, row);
    const float diff = s - t;
    // Equal heights count as excess, giving a deviation of zero.
    bool excess = diff >= 0.0f;
    // With this setting, stock below the target that no valid move has touched is treated as
    // excess. That turns the sign positive and also switches the search to the excess rules for
    // stopping and for the border.
    if (!excess && context.untouchedIsExcess && !IsValidMoveIndex(nail.m_data.m_value))
        excess = true;
    if (s < 0.0f)
    {
        nail.m_data.m_marker = kNoDeviation;
        return;
    }

    const float h = context.spacing;
    float best = diff * diff;
    // A segment in ring k starts k - 1 cells away, so the present best distance bounds how far out
    // it pays to look. A difference of 3 at spacing 1 gives a reach of 4 and rings 1 to 3. The
    // minimum of 2 makes sure ring 1 is walked even for tiny differences, which the steep edge
    // test depends on.
    float reach = std::max(std::fabs(diff) / h + 1.0f, 2.0f);
    bool stopped[kDirectionCount] = {false, false, false, false, false, false, false, false};
    // Relative to the grid's corner. The origin can be left out because the target points below
    // are formed the same way and only differences matter.
    const float point[3] = {static_cast<float>(column) * h, static_cast<float>(row) * h, s};

    int32_t open = kDirectionCount;
    // The reach is tested between rings, so when it shrinks the current ring is still finished in
    // the directions left open.
    for (int32_t ring = 1; open > 0 && static_cast<float>(ring) < std::floor(reach); ++ring)
    {
        for (int32_t d = 0; d < kDirectionCount; ++d)
        {
            if (stopped[d])
                continue;
            const int32_t dx = kDirections[d][0];
            const int32_t dy = kDirections[d][1];
            const int32_t nx = column + ring * dx;
            const int32_t ny = row + ring * dy;
            if (!context.IsInside(nx, ny))
            {
                // The direction ends here for good. For excess nothing else follows; for a gouge
                // the border itself may be the nearest surface.
                stopped[d] = true;
                --open;
                if (excess)
                    continue;
                // A gouge nail with a missing neighbour in ring 1 lies on the border itself and
                // gets no deviation, whichever direction finds this.
                if (ring == 1)
                {
                    nail.m_data.m_marker = kNoDeviation;
                    return;
                }
                // The gouge reaches the border: half a cell beyond the last
                // target point.
                const float ex = (static_cast<float>(ring) - 0.5f) * static_cast<float>(dx) * h;
                // With spacing 1, leaving the grid in ring 3 gives 2.5 along an axis, so 6.25
                // squared, and 12.5 along a diagonal. Heights play no part in this distance.
                const float ey = (static_cast<float>(ring) - 0.5f) * static_cast<float>(dy) * h;
                best = std::min(best, ex * ex + ey * ey);
                continue;
            }
            // The previous point on the same direction, which is the nail's own position in ring
            // 1. It needs no bounds test, because a direction that had left the grid would already
            // be stopped.
            const int32_t px = column + (ring - 1) * dx;
            const int32_t py = row + (ring - 1) * dy;
            const float targetN = context.TargetHeight(nx, ny);
            const float targetP = context.TargetHeight(px, py);
            const float stockN = context.StockHeight(nx, ny);
            // Looks at the stock along the way: excess ends where the stock is down to the target
            // height under the nail, a gouge where it is back up to it. With t = 2, an excess
            // direction stops at a stock height of 2. The segment reaching that point is still
            // measured below.
            if (excess ? t >= stockN : t <= stockN)
            {
                stopped[d] = true;
                --open;
            }
            // The nail lies at a steep target wall and its height falls between the wall's two
            // ends, so a distance would mean little. With spacing 0.5 and target heights 0 and 10
            // the slope is 20; a nail at height 4 is then dropped if the threshold is below 20.
            // Diagonals are divided by the same spacing.
            if (ring == 1 && std::fabs(targetN - targetP) / h > context.steepEdgeThreshold &&
                (targetN > s) != (targetP > s))
            {
                nail.m_data.m_marker = kNoDeviation;
                return;
            }
            const float from[3] = {static_cast<float>(px) * h, static_cast<float>(py) * h, targetP};
            const float to[3] = {static_cast<float>(nx) * h, static_cast<float>(ny) * h, targetN};
            const float d2 = DistanceToSegmentSquared(point, from, to);
            if (d2 < best)
            {
                // A closer segment also pulls in the search: a squared distance of 4 at spacing 1
                // sets the reach to 3, so no ring beyond 2 is started.
                best = d2;
                reach = std::sqrt(d2) / h + 1.0f;
            }
        }
    }
    const float distance = std::sqrt(best);
    nail.m_data.m_marker = excess ? distance : -distance;
}

float qvvFieldWorkpieceComparer::CalcDistance(const Point&, const Point&, float)
{
    // No distance of a single point to a rasterised target: the caller keeps
    // the deviation the nail holds.
    return kUnsetDeviation;
}

void qvvFieldWorkpieceComparer::GetGougeReport(float maxIgnoredGouge, GougeList& list,
                                               qvVeskanVerifierProgressHandler* handler)
{
    ReportGouges(*this, *m_fieldStock, maxIgnoredGouge, list, handler);
}

void qvvFieldWorkpieceComparer::ReportGouges(qvvWorkpieceComparer& comparer,
                                             qvvFieldWorkpiece& stock, float maxIgnoredGouge,
                                             GougeList& list,
                                             qvVeskanVerifierProgressHandler* handler)
{
    QVV_DEBUG_LOG("void GetGougeReport(float maxIgnoredGouge=" + Text(maxIgnoredGouge) +
                  ",std::vector<qvVeskanVerifier::GougeReport>& list))");
    misc::qvPerformanceTimer stopwatch;
    stopwatch.Start();
    // The clustering reads the markers this call fills in. If it throws, the list keeps its former
    // content, since it is emptied only afterwards.
    comparer.CalculateDeviations(handler);
    list.clear();
    ClusterGouges(stock, comparer, maxIgnoredGouge, list);
    QVV_DEBUG_LOG("void GetGougeReport() - done in " + Text(stopwatch.GetElapsedSeconds()) +
                  "sec.");
}

bool qvvFieldWorkpieceComparer::IsGougeNail(qvvFieldWorkpiece& stock, int32_t column, int32_t row,
                                            float maxIgnoredGouge)
{
    const float limit = GougeLimit(stock.GetPrecision(), maxIgnoredGouge);
    return IsGougeElement(stock.GetGrid().GetElement(column, row), limit);
}

// Scans the nails row by row and lets each unvisited gouging nail seed a flood fill over its four
// neighbours. A cluster yields one record, describing its deepest nail, and the records follow the
// order of the seeds.
void qvvFieldWorkpieceComparer::ClusterGouges(qvvFieldWorkpiece& stock,
                                              const qvvWorkpieceComparer& comparer,
                                              float maxIgnoredGouge, GougeList& list)
{
    list.clear();
    const int32_t countX = stock.GetXScaling().m_count;
    const int32_t countY = stock.GetYScaling().m_count;
    const qvvNailVector& nails = stock.GetGrid().GetElements();
    if (countX <= 0 || countY <= 0 ||
        nails.size() != static_cast<size_t>(countX) * static_cast<size_t>(countY))
        return;
    const bool equalToolsOnly =
        qvvEngineDebug::GetInstance()->ClusterOnlyEqualOperationsInGougeList;
    const float limit = GougeLimit(stock.GetPrecision(), maxIgnoredGouge);
    const float stepX = stock.GetXScaling().m_step;
    const float stepY = stock.GetYScaling().m_step;
    const float originX = stock.GetXScaling().m_origin;
    const float originY = stock.GetYScaling().m_origin;
    const float originZ = stock.GetGrid().GetBaseHeight();

    // Mark cell (x, y) stands for nail (x - 1, y - 1); the frame is outside.
    const size_t width = static_cast<size_t>(countX) + 2;
    const size_t height = static_cast<size_t>(countY) + 2;
    // The frame lets neighbours be addressed by adding or subtracting 1 or the width without
    // bounds tests. A grid of 3 by 2 nails gets 5 by 4 cells, with nail (0, 0) at cell 6.
    std::vector<uint8_t> marks(width * height, kMarkUnvisited);
    for (size_t x = 0; x < width; ++x)
        marks[x] = marks[x + (height - 1) * width] = kMarkOutside;
    for (size_t y = 0; y < height; ++y)
        marks[y * width] = marks[y * width + width - 1] = kMarkOutside;

    // Valid for inner cells only, as the unsigned subtraction would wrap on the frame. In the 5 by
    // 4 example, cell 13 gives x = 2, y = 1 and so nail 5, the last one.
    const auto nailOf = [&](size_t cell) -> const qvvSurfaceElement&
    {
        const size_t x = cell % width - 1;
        const size_t y = cell / width - 1;
        return nails[x + y * static_cast<size_t>(countX)];
    };
    const auto takeOver = [&](size_t cell, int32_t toolId, qvVeskanVerifier::GougeReport& record)
    {
        const qvvSurfaceElement& nail = nailOf(cell);
        const float column = static_cast<float>(cell % width - 1);
        const float row = static_cast<float>(cell / width - 1);
        record.deviation = nail.m_data.m_marker;
        record.moveId = MoveIdOf(nail.m_data.m_value);
        record.position =
            Point(column * stepX + originX, row * stepY + originY, nail.m_height + originZ);
        record.toolId = toolId;
    };

    // A cell can be queued more than once, by several neighbours. The mark is therefore tested
    // again when it is taken out.
    std::deque<size_t> queue;
    const auto enqueueNeighbours = [&](size_t cell)
    {
        const size_t neighbours[4] = {cell - width, cell - 1, cell + width, cell + 1};
        for (size_t next : neighbours)
            if (marks[next] == kMarkUnvisited)
                queue.push_back(next);
    };

    // Each cell the scan has passed is marked, so a nail that a fill leaves unvisited lies ahead
    // and can still seed or join a later cluster.
    for (size_t cell = width; cell < width * (height - 1); ++cell)
    {
        if (marks[cell] != kMarkUnvisited)
            continue;
        if (!IsGougeElement(nailOf(cell), limit))
        {
            marks[cell] = kMarkOutside;
            continue;
        }
        marks[cell] = kMarkClustered;
        qvVeskanVerifier::GougeReport record;
        takeOver(cell, comparer.GetToolId(nailOf(cell).m_data.m_value), record);
        queue.clear();
        enqueueNeighbours(cell);
        while (!queue.empty())
        {
            const size_t next = queue.front();
            queue.pop_front();
            if (marks[next] != kMarkUnvisited)
                continue;
            const qvvSurfaceElement& nail = nailOf(next);
            if (!IsGougeElement(nail, limit))
            {
                marks[next] = kMarkOutside;
                continue;
            }
            const int32_t toolId = comparer.GetToolId(nail.m_data.m_value);
            // Kept back for a cluster of its own tool.
            if (equalToolsOnly && toolId != record.toolId)
                continue;
            marks[next] = kMarkClustered;
            // Smaller means deeper: -0.5 replaces -0.2, while a tie keeps the nail found first.
            // When tools may mix, the record also changes to the tool of the deeper nail.
            if (nail.m_data.m_marker < record.deviation)
                takeOver(next, toolId, record);
            enqueueNeighbours(next);
        }
        list.push_back(record);
    }
}

} // namespace Verifier
