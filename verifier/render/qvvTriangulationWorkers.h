#pragma once

#include "verifier/render/qvvCubeTopologyMesher.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Verifier
{

class RenderInstance;

// A cell whose triangulation still fails after the local heal: the long heal
// and the last attempt follow after the batch.
struct CellHealRecord
{
    // Batch position of the worker, -1 when nothing is pending.
    int32_t m_worker = -1;
    // Nail origin of the cell.
    int32_t m_x = -1;
    int32_t m_y = -1;
    int32_t m_z = -1;
    uint8_t m_alpha = 255;
};

// What the cells of one batch position added: kept per worker and summed
// after the batch, so that parallel workers never write a shared counter.
struct qvvCellTriangulationCounts
{
    int32_t m_cellsTriangulated = 0;
    int32_t m_localHeals = 0;
    int32_t m_longHeals = 0;
    int32_t m_failedHeals = 0;
    int32_t m_triangles = 0;
};

// The render manager's workers: one cube-topology mesher per batch position,
// each triangulating the cell at its position, on an OpenMP team unless the
// sequential flag or "ParallelTriangulation" says otherwise. A failing cell
// is healed and meshed again: a local heal, then a long heal with one more
// attempt.
//
// The sequential order is the reference. In parallel no heal runs inside
// the loop (a heal writes nails a neighbouring worker may be reading): the
// heals and retries run after the join in batch order, and a cell whose
// nails an earlier heal of the batch may have changed is triangulated again
// from the start, so both orders give the same triangles and counts.
class qvvTriangulationWorkers
{
public:
    static constexpr int kBatchSize = 20;

    // The manager's values for one batch.
    struct Settings
    {
        int32_t m_subVolumeSize = 32;
        // Handed to each worker: the mesher's no-refinement test and the
        // collector's skip-merge byte.
        uint8_t m_noRefinement = 0;
        // 1 forces sequential triangulation.
        uint8_t m_sequential = 0;
        // Its low 16 bits become the meshers' minimum cube size.
        int32_t m_minimumCubeSize = 1;
        bool m_buffersInUse = false;
    };

    qvvTriangulationWorkers();
    ~qvvTriangulationWorkers();
    qvvTriangulationWorkers(const qvvTriangulationWorkers&) = delete;
    qvvTriangulationWorkers& operator=(const qvvTriangulationWorkers&) = delete;

    qvvCubeTopologyMesher& GetWorker(int position) { return *m_workers.at(position); }
    const qvvCubeTopologyMesher& GetWorker(int position) const { return *m_workers.at(position); }

    // Triangulates the cells of one batch (-1 = empty position; an empty
    // position keeps its worker's previous triangles), adds the triangles
    // the workers produced to runningCount and the counts to the instance's
    // counters. Returns the number of cells that failed both heals. The
    // first exception of a worker is thrown again after the join.
    int32_t TriangulateBatch(RenderInstance& instance, const Settings& settings,
                             const int32_t cells[kBatchSize], int32_t& runningCount, bool report);
    // One cell on one worker. With defer, a failing cell gets no heal here:
    // the record asks for it (m_worker = position) and the caller heals.
    void TriangulateCell(RenderInstance& instance, const Settings& settings, int worker,
                         int32_t cell, CellHealRecord& record, bool report,
                         qvvCellTriangulationCounts& counts, bool defer);
    // Long heal of a recorded cell (m_worker -1: nothing) and one more
    // attempt; a failure is counted and logged. The caller counts the
    // worker's triangles.
    void RenderAfterHeal(RenderInstance& instance, const Settings& settings, int worker,
                         const CellHealRecord& record, qvvCellTriangulationCounts& counts);

private:
    // The local heal and retry of a cell whose first attempt failed.
    bool HealLocallyAndRetry(RenderInstance& instance, const Settings& settings, int worker,
                             const CellHealRecord& record, qvvCellTriangulationCounts& counts);
    // Whether TriangulateCell meshes the cell (untouched cells are drawn
    // from the stock box unless buffers or a report need their triangles).
    static bool IsMeshed(RenderInstance& instance, const Settings& settings, int32_t cell,
                         bool report);
    // SetupCell and MeshCell of the recorded cell on the worker.
    bool Mesh(RenderInstance& instance, const Settings& settings, int worker,
              const CellHealRecord& record);
    int32_t FlushedTriangleCount(int worker);

    std::array<std::unique_ptr<qvvCubeTopologyMesher>, kBatchSize> m_workers;
};

// "Healed Subvolumes: local: a, long: b, failed: c from d" when
// "ShowHealStats" and "ShowDebugMessages" are on.
void LogHealStats(const RenderInstance& instance);

} // namespace Verifier
