// The coarse material index that decides whether a move scans cells at all,
// and the volume update that runs after every move.
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvVolumeComputation.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace bench_verifier_groups
{

using Verifier::qvvFloatBox;
using Verifier::qvvListSurface;
using Verifier::qvvNailGroupField;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;
using Verifier::qvvVolumeComputation;

namespace
{

// Times box queries against the material index over a list surface and over a height-field node
// vector, then the volume bookkeeping over both. The Run functions hold the timed query loops. The
// short BM functions choose the height of the boxes, which decides whether a query meets air or
// material. Stock and Field keep their data in statics, since the benchmark library may call a
// function several times while it settles the iteration count. The benchmarks write no heights
// after setup, so they can share these fields.
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// A 100 x 100 mm stock at 0.2 mm: 501 x 501 cells, material from 0 to 10.
const float kExtent[3] = {100.0f, 100.0f, 20.0f};
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kPrecision = 0.2f;
const float kTop = 10.0f;

// Built on the first call and kept for the whole process, so callers get the same surface and must
// not cut into it: a changed height would alter the results of whichever benchmark runs next.
qvvListSurface& Stock()
{
    static std::unique_ptr<qvvListSurface> surface;
    if (!surface)
    {
        surface.reset(new qvvListSurface(2));
        surface->Initialize(kExtent, kOrigin, kPrecision, kPrecision);
        surface->FillWithDefaultNail(0.0f, kTop);
    }
    return *surface;
}

// The length spans the gaps between nodes, not the nodes: 501 nodes at 0.2 mm give 500 gaps and
// 100 mm, the same footprint as the list stock.
Scaling MakeScaling(int32_t count, float step)
{
    Scaling s;
    s.m_count = count;
    s.m_step = step;
    s.m_length = step * static_cast<float>(count - 1);
    s.m_origin = 0.0f;
    return s;
}

// Tool boxes of the given footprint at random places, their bottom at z0.
std::vector<qvvFloatBox> Boxes(float size, float z0, float z1)
{
    // The fixed seed gives the same boxes in each run, so timings for different thread counts
    // compare like with like.
    std::mt19937 rng(1);
    // The upper bound keeps the whole box on the stock: with a 40 mm box the lower corner falls
    // between 0 and 60, so the far edge ends at 100 at most.
    std::uniform_real_distribution<float> place(0.0f, kExtent[0] - size);
    std::vector<qvvFloatBox> boxes(1024);
    for (qvvFloatBox& b : boxes)
    {
        b.m_min.x = place(rng);
        b.m_min.y = place(rng);
        b.m_min.z = z0;
        b.m_max.x = b.m_min.x + size;
        b.m_max.y = b.m_min.y + size;
        b.m_max.z = z1;
    }
    return boxes;
}

// Arguments: box edge in mm, thread count n (the field of thread 0).
void RunIntervalQueries(benchmark::State& state, float z0, float z1, bool dirtyEachTime)
{
    const float size = static_cast<float>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    qvvListSurface& surface = Stock();
    const FieldInterleaving il(n, 0);
    // The layout takes two group sizes, one for a default interleaving and one for that of the n
    // threads. The field is built before the timed loop, so its construction is not measured.
    qvvNailGroupField field(Verifier::ComputeGroupLayout(surface,
                                                         Verifier::GroupSize(FieldInterleaving()),
                                                         Verifier::GroupSize(il), il),
                            surface, kOrigin[2]);
    const std::vector<qvvFloatBox> boxes = Boxes(size, z0, z1);
    size_t i = 0;
    int64_t touching = 0;
    for (auto _ : state)
    {
        if (dirtyEachTime)
        {
            field.MarkAllDirty();
        }
        // The index runs on and wraps over the 1024 boxes, so successive queries land in different
        // places. Summing the answers also keeps the call from being optimised away.
        touching += field.MayTouchMaterial(boxes[i++ % boxes.size()]) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    // The share of queries that reported possible material, from 0 to 1. It shows whether the air
    // and material cases really took different answers.
    state.counters["touching"] =
        benchmark::Counter(double(touching) / double(std::max<int64_t>(1, state.iterations())));
}

void BM_IntervalGroupsAir(benchmark::State& state)
{
    // The boxes start at 10.5, half a millimetre above the material top at 10, so they overlap
    // none of it.
    RunIntervalQueries(state, kTop + 0.5f, kTop + 30.0f, false);
}
void BM_IntervalGroupsMaterial(benchmark::State& state)
{
    // The boxes reach down to 8, two millimetres into the material.
    RunIntervalQueries(state, kTop - 2.0f, kTop + 30.0f, false);
}
// Every query rebuilds the groups it reaches: the cost of a dirty summary.
void BM_IntervalGroupsAirRebuilt(benchmark::State& state)
{
    RunIntervalQueries(state, kTop + 0.5f, kTop + 30.0f, true);
}

// The counterpart of RunIntervalQueries for a node vector with one height per node. It has no
// touching counter, so DoNotOptimize has to keep the answer alive.
void RunHeightQueries(benchmark::State& state, float z0)
{
    static qvvNailVector nodes;
    const Scaling axis = MakeScaling(501, kPrecision);
    // The static vector is filled on the first call alone; later calls reuse the 251,001 nodes.
    if (nodes.empty())
    {
        nodes.resize(501 * 501);
        for (qvvSurfaceElement& e : nodes)
        {
            e.m_height = kTop;
        }
    }
    const float size = static_cast<float>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const FieldInterleaving il(n, 0);
    qvvNailGroupField field(Verifier::ComputeGroupLayout(axis, axis,
                                                         Verifier::GroupSize(FieldInterleaving()),
                                                         Verifier::GroupSize(il), il),
                            nodes, 0.0f);
    const std::vector<qvvFloatBox> boxes = Boxes(size, z0, z0 + 30.0f);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(field.MayTouchMaterial(boxes[i++ % boxes.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HeightGroupsAir(benchmark::State& state)
{
    RunHeightQueries(state, kTop + 0.5f);
}
void BM_HeightGroupsMaterial(benchmark::State& state)
{
    RunHeightQueries(state, kTop - 2.0f);
}

// Registers nine pairs. The order matters: the Run functions read the box edge from range(0) and
// the thread count from range(1).
void QueryArgs(benchmark::internal::Benchmark* b)
{
    for (const int size : {2, 10, 40})
    {
        for (const int n : {1, 4, 16})
        {
            b->Args({size, n});
        }
    }
}

BENCHMARK(BM_IntervalGroupsAir)->Apply(QueryArgs);
BENCHMARK(BM_IntervalGroupsMaterial)->Apply(QueryArgs);
BENCHMARK(BM_IntervalGroupsAirRebuilt)->Args({10, 1})->Args({10, 4})->Args({40, 1});
BENCHMARK(BM_HeightGroupsAir)->Apply(QueryArgs);
BENCHMARK(BM_HeightGroupsMaterial)->Args({10, 1})->Args({10, 4});

// One height field per node count, built once.
struct HeightField
{
    Scaling m_x;
    qvvNailVector m_nodes;
    qvvVolumeComputation m_volume;
};

HeightField& Field(int count)
{
    static std::map<int, std::unique_ptr<HeightField>> fields;
    // Looking up a new count inserts a null pointer, which the test below takes as not built yet.
    // The reference stays valid because map entries do not move.
    std::unique_ptr<HeightField>& f = fields[count];
    if (!f)
    {
        f.reset(new HeightField);
        f->m_x = MakeScaling(count, 0.1f);
        f->m_nodes.resize(size_t(count) * size_t(count));
        for (qvvSurfaceElement& e : f->m_nodes)
        {
            e.m_height = 5.0f;
        }
        // The volume is initialised last, since it is computed from the scaling and the node
        // heights set above.
        f->m_volume.Initialize(f->m_x, f->m_x, f->m_nodes, 10, 10);
    }
    return *f;
}

// Arguments: node count per axis, changed region edge in nodes.
void BM_VolumeUpdateHeightField(benchmark::State& state)
{
    HeightField& f = Field(static_cast<int>(state.range(0)));
    // Nodes become millimetres here: 100 nodes at a step of 0.1 give a 10 mm edge. In the smallest
    // field, 49.9 mm long, the box then runs from 24.95 to 34.95.
    const float edge = static_cast<float>(state.range(1)) * f.m_x.m_step;
    // In the middle of the field, so no update is clipped at a border.
    const float c = 0.5f * f.m_x.m_length;
    qvvFloatBox box;
    box.m_min.x = c;
    box.m_min.y = c;
    box.m_min.z = 0.0f;
    box.m_max.x = c + edge;
    box.m_max.y = c + edge;
    box.m_max.z = 1.0f;
    for (auto _ : state)
    {
        // The region is marked again before each Update, so every pass is given the same box to
        // work on although no height has changed.
        f.m_volume.ExtendChangedRegion(box);
        f.m_volume.Update(f.m_x, f.m_x, f.m_nodes);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_VolumeUpdateHeightField)
    ->ArgsProduct({{500, 1000, 2000}, {1, 10, 100}})
    ->Unit(benchmark::kMicrosecond);

// The same over the default-filled list surface (501 x 501 cells).
void BM_VolumeUpdateListSurface(benchmark::State& state)
{
    qvvListSurface& surface = Stock();
    static qvvVolumeComputation volume;
    // The static volume outlives the call, so it is initialised once, over the equally long-lived
    // stock.
    if (!volume.IsInitialized())
    {
        volume.Initialize(surface, 10, 10);
    }
    // At 0.2 mm per cell the largest argument, 100, gives a 20 mm edge, so the box ends at 70 and
    // stays inside the 100 mm stock.
    const float edge = static_cast<float>(state.range(0)) * kPrecision;
    qvvFloatBox box;
    box.m_min.x = 50.0f;
    box.m_min.y = 50.0f;
    box.m_min.z = 0.0f;
    box.m_max.x = 50.0f + edge;
    box.m_max.y = 50.0f + edge;
    box.m_max.z = 1.0f;
    for (auto _ : state)
    {
        volume.ExtendChangedRegion(box);
        volume.Update(surface);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_VolumeUpdateListSurface)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Reads the volume without a pending change of its own; the fields for 500 and 2000 nodes are
// shared with the update benchmark.
void BM_VolumeGetVolume(benchmark::State& state)
{
    HeightField& f = Field(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.m_volume.GetVolume());
    }
}

BENCHMARK(BM_VolumeGetVolume)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_verifier_groups
