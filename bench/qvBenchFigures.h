#pragma once

#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSectionFit.h"

#include "bench/qvBenchMemory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

namespace qvbench
{

// What a posting run reports: that every move was posted, the moves per
// second and the peak resident memory, of the process and of the run.
inline void ReportPostingRun(benchmark::State& state, uint32_t posted, int64_t count,
                             int64_t residentBefore)
{
    if (posted != static_cast<uint32_t>(count))
        state.SkipWithError("not every move was posted");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_rss_mb"] = static_cast<double>(StatusKilobytes("VmHWM")) / 1024.0;
    state.counters["run_peak_mb"] =
        static_cast<double>(StatusKilobytes("VmHWM") - residentBefore) / 1024.0;
}

// A metric tool path of one contour whose moves fill(fit, count) adds to its
// fit, built once per count and call site (each lambda is its own type).
template <class Fill> const cadcam::qvToolPath& OneContourPath(int64_t count, Fill fill)
{
    static std::map<int64_t, misc::qvAutoPointer<cadcam::qvToolPath>> paths;
    misc::qvAutoPointer<cadcam::qvToolPath>& path = paths[count];
    if (path.IsNull())
    {
        path = misc::qvAutoPointer<cadcam::qvToolPath>(
            new cadcam::qvToolPath(measures::qvUnitsFactory::METRIC));
        cadcam::qvTPSectionFitPointer fit(new cadcam::qvTPPolyLineFit());
        fill(fit, count);
        cadcam::qvTPSectionPointer contour(new cadcam::qvTPContour(cadcam::qvTPAttributes()));
        contour->GetContainers().push_back(fit);
        cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
        slice->GetContainers().push_back(contour);
        cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
        pass->GetContainers().push_back(slice);
        path->GetContainers().push_back(pass);
    }
    return *path;
}

} // namespace qvbench
