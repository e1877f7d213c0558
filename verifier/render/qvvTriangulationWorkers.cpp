/*
 * Triangulates the cells of a render instance in batches, on several threads when that pays, and
 * repairs cells whose meshing fails. TriangulateBatch gives each batch slot its own mesher and
 * collector and runs TriangulateCell on it. A failed cell goes through HealLocallyAndRetry and, if
 * that is not enough, RenderAfterHeal. Heals change the workpiece that the other cells read, so
 * the parallel path only notes failures and heals after the threads have joined, in batch order.
 * The counts are kept per slot and added to the instance at the end.
 */
#include "verifier/render/qvvTriangulationWorkers.h"

#include "foundation/misc/qvOpenMPParams.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Verifier
{
namespace
{

// Whole cells are meshed with the refinement test on.
constexpr uint8_t kRefineMode = 1;

// Whether a heal of the cell at heal (its node box widened by one node for
// what the healer may touch at the border) can change nails that the cell at
// read reads: its node box [x S, x S + S] on every axis, through the
// mesher's view grids and the colour lookup.
bool HealReaches(const CellHealRecord& heal, const CellHealRecord& read, int32_t s)
{
    const int32_t h[3] = {heal.m_x, heal.m_y, heal.m_z};
    const int32_t r[3] = {read.m_x, read.m_y, read.m_z};
    // The boxes must overlap on all three axes, and touching counts. With s = 8, a heal at 0 spans
    // -1 to 9: a cell at 8 (8 to 16) is reached, one at 16 (16 to 24) is not. The 64-bit sums
    // cannot overflow near the int32_t limits.
    for (int a = 0; a < 3; ++a)
    {
        const int64_t h0 = int64_t(h[a]) - 1;
        const int64_t h1 = int64_t(h[a]) + s + 1;
        const int64_t r0 = r[a];
        const int64_t r1 = int64_t(r[a]) + s;
        if (h1 < r0 || r1 < h0)
            return false;
    }
    return true;
}

// Keeps the low 16 bits, so 65537 becomes 1 and 65536 becomes 0.
uint16_t MinimumCubeSize(const qvvTriangulationWorkers::Settings& settings)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(settings.m_minimumCubeSize) & 0xFFFFu);
}

} // namespace

// One mesher per batch slot: the slot index doubles as the worker index, so threads working on
// different cells never share a mesher or its collector.
qvvTriangulationWorkers::qvvTriangulationWorkers()
{
    for (std::unique_ptr<qvvCubeTopologyMesher>& worker : m_workers)
        worker.reset(new qvvCubeTopologyMesher());
}

qvvTriangulationWorkers::~qvvTriangulationWorkers() = default;

// Triangulates one batch and returns how many of its cells still failed after both heals. A
// negative entry in cells marks an unused slot. runningCount is added to, not reset, and the
// triangles stay in the slots' collectors.
int32_t qvvTriangulationWorkers::TriangulateBatch(RenderInstance& instance,
                                                  const Settings& settings,
                                                  const int32_t cells[kBatchSize],
                                                  int32_t& runningCount, bool report)
{
    CellHealRecord records[kBatchSize];
    qvvCellTriangulationCounts counts[kBatchSize];
    bool sequential =
        settings.m_sequential != 0 || !qvvEngineDebug::GetInstance()->ParallelTriangulation;
    // A team costs a fork and a join (and, on a busy machine, a wait for the
    // slowest thread to be scheduled): batches of untouched cells, which are
    // not meshed, would pay it for nothing. Both orders give the same result.
    int meshed = 0;
    if (!sequential)
    {
        for (int i = 0; i < kBatchSize; ++i)
            if (IsMeshed(instance, settings, cells[i], report))
                ++meshed;
        // A single cell to mesh gains nothing from a second thread.
        sequential = meshed < 2;
    }
    if (sequential)
    {
        for (int i = 0; i < kBatchSize; ++i)
            TriangulateCell(instance, settings, i, cells[i], records[i], report, counts[i], false);
    }
    else
    {
        // An exception must not leave an OpenMP parallel region, so each iteration parks its own
        // here. Every slot is written by one iteration only and needs no lock.
        std::exception_ptr errors[kBatchSize];
        // No more threads than cells to mesh: every thread of the team must
        // be scheduled before the join, and idle ones wait spinning.
        const int threads = std::min(static_cast<int>(qvOpenMPParams::GetThreadCount()), meshed);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int i = 0; i < kBatchSize; ++i)
        {
            try
            {
                TriangulateCell(instance, settings, i, cells[i], records[i], report, counts[i],
                                true);
            }
            catch (...)
            {
                errors[i] = std::current_exception();
            }
        }
        // Rethrows the error of the lowest slot; others are dropped. This leaves before the totals
        // are added, so a batch that throws adds nothing to the instance's counters.
        for (const std::exception_ptr& error : errors)
        {
            if (error)
                std::rethrow_exception(error);
        }

        // Heals in batch order, as the sequential loop runs them. A cell that
        // an earlier heal may have changed is triangulated again from the
        // start: sequentially it would have been meshed after that heal.
        const bool heal = qvvEngineDebug::GetInstance()->Heal;
        const int32_t s = settings.m_subVolumeSize;
        CellHealRecord healed[kBatchSize];
        int healedCount = 0;
        for (int i = 0; i < kBatchSize; ++i)
        {
            // From here on a single thread runs, so healing may write to the workpiece.
            if (cells[i] < 0)
                continue;
            CellHealRecord origin;
            int32_t bx = 0;
            int32_t by = 0;
            int32_t bz = 0;
            instance.GetGrid().Coordinates(static_cast<size_t>(cells[i]), bx, by, bz);
            // Coordinates gives the cell's place in the grid; times the cell size it becomes the
            // node origin that HealReaches compares.
            origin.m_x = bx * s;
            origin.m_y = by * s;
            origin.m_z = bz * s;
            bool reached = false;
            for (int k = 0; k < healedCount && !reached; ++k)
                reached = HealReaches(healed[k], origin, s);
            if (reached)
            {
                // The first result is thrown away together with its counts; otherwise the cell
                // would count as triangulated twice. TriangulateCell clears the collector itself.
                counts[i] = qvvCellTriangulationCounts();
                records[i] = CellHealRecord();
                TriangulateCell(instance, settings, i, cells[i], records[i], report, counts[i],
                                false);
            }
            else if (records[i].m_worker >= 0)
            {
                // A worker index of 0 or more marks a cell whose meshing failed in the parallel
                // loop. It was already counted as triangulated there, but its triangles were not,
                // so they are added after the heal.
                const CellHealRecord failed = records[i];
                records[i] = CellHealRecord();
                if (!HealLocallyAndRetry(instance, settings, i, failed, counts[i]))
                    RenderAfterHeal(instance, settings, i, failed, counts[i]);
                counts[i].m_triangles += FlushedTriangleCount(i);
            }
            else
            {
                // Meshed without failure and out of reach of every earlier heal: the parallel
                // result stands.
                continue;
            }
            // A cell that was redone and healed on the way is listed too, so its heal is checked
            // against the later slots as well. Example with s = 8: the cell at 0 heals, the one at
            // 8 is redone, and if that heals, the one at 16 is redone too.
            if (heal && (counts[i].m_localHeals > 0 || counts[i].m_longHeals > 0))
                healed[healedCount++] = origin;
        }
    }

    // One thread adds up all slots, so the instance's counters need no atomic access.
    int32_t failures = 0;
    for (int i = 0; i < kBatchSize; ++i)
    {
        instance.m_cellsTriangulated += counts[i].m_cellsTriangulated;
        instance.m_localHeals += counts[i].m_localHeals;
        instance.m_longHeals += counts[i].m_longHeals;
        instance.m_failedHeals += counts[i].m_failedHeals;
        runningCount += counts[i].m_triangles;
        failures += counts[i].m_failedHeals;
    }
    return failures;
}

// Tells whether a cell goes through the mesher. An untouched cell does so only when buffers are in
// use or a report is asked for. TriangulateBatch counts with the same test that TriangulateCell
// obeys, so the thread count fits the real work.
bool qvvTriangulationWorkers::IsMeshed(RenderInstance& instance, const Settings& settings,
                                       int32_t cell, bool report)
{
    if (cell < 0)
        return false;
    const qvvRenderCell& state = instance.GetGrid().GetCells().at(static_cast<size_t>(cell));
    return state.m_untouched == 0 || settings.m_buffersInUse || report;
}

// Meshes one cell into the slot's collector. With defer set a failure is only written to record
// and the workpiece is left alone; without it the cell is healed and retried on the spot.
void qvvTriangulationWorkers::TriangulateCell(RenderInstance& instance, const Settings& settings,
                                              int worker, int32_t cell, CellHealRecord& record,
                                              bool report, qvvCellTriangulationCounts& counts,
                                              bool defer)
{
    if (cell < 0)
        return;
    qvvCubeTopologyMesher& mesher = *m_workers.at(worker);
    // Cleared before the IsMeshed test, so a cell that is not meshed leaves its slot empty instead
    // of showing the slot's previous cell.
    mesher.GetCollector().Clear();
    mesher.SetNoRefinementTest(settings.m_noRefinement != 0);
    // The one setting switches off both the mesher's refinement test and the merging of cycles in
    // Flush.
    mesher.GetCollector().SetSkipMerge(settings.m_noRefinement);

    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    instance.GetGrid().Coordinates(static_cast<size_t>(cell), x, y, z);
    const int32_t s = settings.m_subVolumeSize;
    qvvExtFieldWorkpiece* workpiece = instance.GetWorkpiece();
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    // A cell drawn from the stock box needs no colour here: the box looks
    // its colour up itself.
    if (!IsMeshed(instance, settings, cell, report))
        return;
    qvvColor colour;
    // Only the alpha of the colour found is used here, as the alpha of the cell's mesh.
    FindFirstMaterialColor(*workpiece, x * s, (x + 1) * s, y * s, (y + 1) * s, z * s, (z + 1) * s,
                           colour);

    ++counts.m_cellsTriangulated;
    // Holds all that a later attempt needs, so the retries work from the record without looking up
    // the cell or its colour again.
    CellHealRecord attempt;
    attempt.m_worker = worker;
    attempt.m_x = x * s;
    attempt.m_y = y * s;
    attempt.m_z = z * s;
    attempt.m_alpha = colour.GetAlphaByte();
    if (!Mesh(instance, settings, worker, attempt))
    {
        if (defer)
        {
            // Healing waits until the team has joined.
            record = attempt;
            return;
        }
        if (!HealLocallyAndRetry(instance, settings, worker, attempt, counts))
            RenderAfterHeal(instance, settings, worker, attempt, counts);
    }
    counts.m_triangles += FlushedTriangleCount(worker);
}

// Triangles exist only after the pending cycles are flushed. The result is the collector's total
// since its last Clear, so it may be added just once per cell.
int32_t qvvTriangulationWorkers::FlushedTriangleCount(int worker)
{
    qvvTriangleCollector& collector = m_workers.at(worker)->GetCollector();
    collector.Flush();
    return static_cast<int32_t>(collector.GetTriangleCount());
}

// First repair stage: heals the cell's own box and meshes it again. Returns true only if the
// second meshing worked; otherwise the collector is left empty. With healing switched off it does
// nothing else and returns false.
bool qvvTriangulationWorkers::HealLocallyAndRetry(RenderInstance& instance,
                                                  const Settings& settings, int worker,
                                                  const CellHealRecord& record,
                                                  qvvCellTriangulationCounts& counts)
{
    qvvCubeTopologyMesher& mesher = *m_workers.at(worker);
    bool ok = false;
    if (qvvEngineDebug::GetInstance()->Heal)
    {
        const int32_t s = settings.m_subVolumeSize;
        // The upper bounds go one past the cell's last node: with s = 8, a cell at 16 passes 16
        // and 25.
        const bool healed = instance.GetWorkpiece()->HealCellsLocal(record.m_x, record.m_x + s + 1,
                                                                    record.m_y, record.m_y + s + 1,
                                                                    record.m_z, record.m_z + s + 1);
        // Counts attempts, including those where the heal reports no success.
        ++counts.m_localHeals;
        if (healed)
        {
            // Drops what the failed attempt left behind, which would otherwise be drawn along with
            // the new mesh.
            mesher.GetCollector().Clear();
            ok = Mesh(instance, settings, worker, record);
        }
    }
    if (!ok)
        mesher.GetCollector().Clear();
    return ok;
}

// Second and last repair stage, for cells that the local heal did not mend. It meshes again
// whatever the long heal did, and a failure here is counted and logged but not thrown, so the
// batch goes on.
void qvvTriangulationWorkers::RenderAfterHeal(RenderInstance& instance, const Settings& settings,
                                              int worker, const CellHealRecord& record,
                                              qvvCellTriangulationCounts& counts)
{
    if (record.m_worker == -1)
        return;
    const int32_t s = settings.m_subVolumeSize;
    instance.GetWorkpiece()->HealCellsLong(record.m_x, record.m_x + s + 1, record.m_y,
                                           record.m_y + s + 1, record.m_z, record.m_z + s + 1);
    ++counts.m_longHeals;
    qvvCubeTopologyMesher& mesher = *m_workers.at(worker);
    mesher.GetCollector().Clear();
    if (!Mesh(instance, settings, worker, record))
    {
        ++counts.m_failedHeals;
        QVV_DEBUG_LOG("Warning: Render after heal failed! (" + std::to_string(record.m_x) + "," +
                      std::to_string(record.m_y) + "," + std::to_string(record.m_z) +
                      ", size:" + std::to_string(s) + ")");
    }
}

// One meshing attempt from a record; false means that it failed. It does not clear the collector,
// so a caller that retries must do so first. The coordinates are cast to unsigned and therefore
// must not be negative.
bool qvvTriangulationWorkers::Mesh(RenderInstance& instance, const Settings& settings, int worker,
                                   const CellHealRecord& record)
{
    qvvCubeTopologyMesher& mesher = *m_workers.at(worker);
    mesher.SetMinimumCubeSize(MinimumCubeSize(settings));
    mesher.SetupCell(static_cast<uint32_t>(record.m_x), static_cast<uint32_t>(record.m_y),
                     static_cast<uint32_t>(record.m_z),
                     static_cast<uint32_t>(settings.m_subVolumeSize), instance.GetWorkpiece(),
                     record.m_alpha);
    return mesher.MeshCell(kRefineMode);
}

void LogHealStats(const RenderInstance& instance)
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // Both switches must be on: the statistics are debug messages as well.
    if (!settings->ShowHealStats || !settings->ShowDebugMessages)
        return;
    QVV_DEBUG_LOG("Healed Subvolumes: local: " +
                  std::to_string(static_cast<uint32_t>(instance.m_localHeals)) +
                  ", long: " + std::to_string(static_cast<uint32_t>(instance.m_longHeals)) +
                  ", failed: " + std::to_string(static_cast<uint32_t>(instance.m_failedHeals)) +
                  " from " + std::to_string(static_cast<uint32_t>(instance.m_cellsTriangulated)));
}

} // namespace Verifier
