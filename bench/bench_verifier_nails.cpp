// Cost of taking material out of a nail: the cutters call SubtractInterval
// once per cell under a tool move, and the first cut of an untouched cell
// copies the shared nail first.

#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_verifier_nails
{

using Verifier::qvvCuttingResultContext;
using Verifier::qvvExtFieldRenderUpdateProxy;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;

namespace
{

// Segments [4k, 4k + 2] for k = 0 .. records / 2 - 1.
qvvSurfaceElementList MakeNail(int records)
{
    qvvSurfaceElementList nail;
    for (int k = 0; k < records / 2; ++k)
    {
        nail.push_back(qvvSurfaceElement(4.0f * k, 0.0f, 0.0f, -1.0f, 0));
        nail.push_back(qvvSurfaceElement(4.0f * k + 2.0f, 0.0f, 0.0f, 1.0f, 0));
    }
    nail.UpdateTopHeight();
    return nail;
}

qvvVertexData Boundary(float normalZ)
{
    qvvVertexData data;
    data.m_normalZ = normalZ;
    data.m_value = 1.0f;
    return data;
}

enum CutKind
{
    // The exit of the middle segment moves down: no record added or removed.
    kMoveExit = 0,
    // A hole inside the middle segment: two records inserted.
    kOpenHole = 1,
    // Everything from inside the middle segment up: half the records erased.
    kRemoveAbove = 2
};

void Cut(qvvSurfaceElementList& nail, int records, int kind)
{
    const float middle = 4.0f * static_cast<float>(records / 4);
    float from = middle + 1.0f;
    float to = middle + 3.0f;
    if (kind == kOpenHole)
        to = middle + 1.5f;
    else if (kind == kRemoveAbove)
        to = 4.0f * static_cast<float>(records) + 10.0f;
    benchmark::DoNotOptimize(nail.SubtractInterval(from, to, Boundary(1.0f), Boundary(-1.0f),
                                                   qvvCuttingResultContext(),
                                                   qvvExtFieldRenderUpdateProxy(), 1e-4f));
}

// Many copies cut one after the other; they are refilled outside the timing.
void BM_SubtractInterval(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const qvvSurfaceElementList pristine = MakeNail(records);
    std::vector<qvvSurfaceElementList> nails(4096, pristine);
    size_t next = 0;
    for (auto _ : state)
    {
        if (next == nails.size())
        {
            state.PauseTiming();
            for (qvvSurfaceElementList& nail : nails)
                nail = pristine;
            next = 0;
            state.ResumeTiming();
        }
        Cut(nails[next++], records, kind);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubtractInterval)
    ->ArgNames({"records", "kind"})
    ->ArgsProduct({{2, 10, 100}, {kMoveExit, kOpenHole, kRemoveAbove}});

// The first cut of an untouched cell: a private copy of the shared one-segment
// nail, then the cut. Counts the heap blocks a cell costs afterwards.
void BM_FirstCutOfSharedNail(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    qvvSurfaceElementList shared;
    shared.push_back(qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 0));
    shared.push_back(qvvSurfaceElement(50.0f, 0.0f, 0.0f, 1.0f, 0));
    const float from = kind == kOpenHole ? 20.0f : 40.0f;
    const float to = kind == kOpenHole ? 30.0f : 60.0f;

    std::vector<std::unique_ptr<qvvSurfaceElementList>> cells(4096);
    size_t next = 0;
    int64_t blocks = 0;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        if (next == cells.size())
        {
            state.PauseTiming();
            for (auto& cell : cells)
                cell.reset();
            next = 0;
            state.ResumeTiming();
        }
        auto& cell = cells[next++];
        cell.reset(new qvvSurfaceElementList(shared));
        const qvvSurfaceElement* before = cell->data();
        benchmark::DoNotOptimize(cell->SubtractInterval(from, to, Boundary(1.0f), Boundary(-1.0f),
                                                        qvvCuttingResultContext(),
                                                        qvvExtFieldRenderUpdateProxy(), 1e-4f));
        // The nail object and its records; one more when the cut had to grow them.
        blocks += 2 + (cell->data() != before ? 1 : 0);
        bytes += static_cast<int64_t>(sizeof(qvvSurfaceElementList) +
                                      cell->capacity() * sizeof(qvvSurfaceElement));
    }
    state.counters["allocs/cell"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
    state.counters["bytes/cell"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstCutOfSharedNail)->ArgName("kind")->Arg(kMoveExit)->Arg(kOpenHole);

} // namespace

} // namespace bench_verifier_nails
