#pragma once

// The jobs of qvvBenchJobs.h cut through the engine as qvverify cuts them.

#include "bench/qvvBenchJobs.h"
#include "foundation/tools/qvMills.h"
#include "verifier/engine/qvvEngine.h"

#include <algorithm>
#include <vector>

namespace qvvbench
{

// The job's mill in a 30 x 20 holder and a 10 x 10 arbor.
template <class TJob> cadcam::qvConstToolPtr JobTool()
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const cadcam::qvHolderDefinition<double> holder(30, 20, metric);
    const cadcam::qvArborDefinition<double> arbor(10, 10, metric);
    cadcam::qvTool* tool = TJob::kBallEnd
                               ? static_cast<cadcam::qvTool*>(new cadcam::qvSpherMill(
                                     TJob::kToolDiameter, holder, 40, TJob::kFluteLength, arbor,
                                     cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(
                                         TJob::kToolDiameter, TJob::kFluteLength, metric),
                                     metric))
                               : new cadcam::qvEndMill(TJob::kToolDiameter, holder, 40,
                                                       TJob::kFluteLength, arbor, metric);
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(tool));
}

// Buffered moves between the points in batches as qvverify hands them: 4,096
// moves, or a sixteenth of a big job up to 65,536; each move keeps its rapid
// flag.
inline void CutJobPoints(Verifier::qvvEngine& engine, const std::vector<JobPoint>& points)
{
    typedef cadcam::qvTPoint3d<float> P3;
    typedef MATH::Frame<float> Frame;
    const size_t batch = std::clamp<size_t>(points.size() / 16, 4096, 65536);
    qvVeskanVerifier::VerificationResultVector results;
    size_t buffered = 0;
    int rapid = -1;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const JobPoint& a = points[i - 1];
        const JobPoint& b = points[i];
        if (int(b.rapid) != rapid)
        {
            engine.SetRapidMode(b.rapid);
            rapid = int(b.rapid);
        }
        engine.BufferedCut(
            Frame(P3(float(a.x), float(a.y), float(a.z)), MATH::Quaternion<float>()),
            Frame(P3(float(b.x), float(b.y), float(b.z)), MATH::Quaternion<float>()));
        if (++buffered == batch || i + 1 == points.size())
        {
            results.clear();
            engine.SimulateBufferedCuts(results);
            buffered = 0;
        }
    }
}

} // namespace qvvbench
