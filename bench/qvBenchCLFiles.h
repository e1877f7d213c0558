#pragma once

// What the CL reader's benchmarks share: a file state on a machine of the
// test data with one end mill, and the peak-memory counters of a run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/qvBenchFigures.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"

namespace qvbench
{

// The GUI road's state on QV_MACHINES_DIR/<machine>, no graphic, no limits,
// tolerance 0.01; the current record an end mill D10 with length
// compensation 20.
inline misc::qvAutoPointer<qvCLFile> MakeBenchCLFile(const qvCLFile::OperationListPointer& list,
                                                     const std::string& machine)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    misc::qvAutoPointer<qvCLFile> file(new qvCLFile(
        list, std::string(QV_MACHINES_DIR) + "/" + machine, cadcam::qvTPoint3d<double>(0, 0, 0),
        true, post::qvLTXParam::NO_LIMITS, "", 1, 0.01));
    qvCLToolRecord& record = file->GetCurrentToolRecord();
    record.SetToolNumber(1);
    record.SetTool(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, metric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, metric), metric)));
    record.SetLengthCompensation(20.0);
    record.SetProfileChordalTolerance(0.01);
    return file;
}

// The process's peak and the run's part of it, from VmHWM read before.
inline void SetPeakMemoryCounters(benchmark::State& state, int64_t before)
{
    const int64_t peak = StatusKilobytes("VmHWM");
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
    state.counters["run_peak_mb"] = static_cast<double>(peak - before) / 1024.0;
}

} // namespace qvbench
