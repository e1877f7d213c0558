#pragma once

// The corner positions of every batch worker's triangles, worker by worker,
// for comparing a parallel run with a sequential one.

#include "verifier/render/qvvTriangulationWorkers.h"

#include <vector>

namespace qvvtest
{

inline std::vector<std::vector<float>> WorkerTriangles(Verifier::qvvTriangulationWorkers& workers)
{
    std::vector<std::vector<float>> all;
    for (int w = 0; w < Verifier::qvvTriangulationWorkers::kBatchSize; ++w)
    {
        Verifier::qvvTriangleCollector& collector = workers.GetWorker(w).GetCollector();
        collector.Flush();
        all.emplace_back();
        for (const Verifier::qvvTriangleCollector::Triangle& t : collector.GetTriangles())
            for (const Korbel::EdgeVertex& v : t.m_corners)
                for (int c = 0; c < 3; ++c)
                    all.back().push_back(v.m_position[c]);
    }
    return all;
}

} // namespace qvvtest
