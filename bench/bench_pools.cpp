#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/misc/qvPooledFloatArray.h"
#include "foundation/misc/qvThreadPools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace bench_pools
{

namespace
{

constexpr uint32_t kArenaSize = 262144;
constexpr int kBatch = 1024;
constexpr int kRecordsPerList = 10000;
constexpr int kAxes = 6;

// A batch of nodes taken and given back in reverse, as a list built and cleared.
void BM_PoolAllocFree(benchmark::State& state)
{
    const uint32_t nodeSize = static_cast<uint32_t>(state.range(0));
    misc::qvMemoryPool pool(nodeSize, kArenaSize);
    std::vector<void*> nodes(kBatch);
    for (auto _ : state)
    {
        for (void*& node : nodes)
            node = pool.Alloc(nodeSize);
        benchmark::DoNotOptimize(nodes.data());
        for (int i = kBatch - 1; i >= 0; --i)
            pool.Free(nodes[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PoolAllocFree)->Arg(32)->Arg(128);

void BM_NewDelete(benchmark::State& state)
{
    const size_t nodeSize = static_cast<size_t>(state.range(0));
    std::vector<void*> nodes(kBatch);
    for (auto _ : state)
    {
        for (void*& node : nodes)
            node = ::operator new(nodeSize);
        benchmark::DoNotOptimize(nodes.data());
        for (int i = kBatch - 1; i >= 0; --i)
            ::operator delete(nodes[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NewDelete)->Arg(32)->Arg(128);

// The same batch through std::allocator, for comparison.
template <std::size_t N> void BM_StdAllocatorAllocFree(benchmark::State& state)
{
    struct Node
    {
        unsigned char bytes[N];
    };
    std::allocator<Node> allocator;
    std::vector<Node*> nodes(kBatch);
    for (auto _ : state)
    {
        for (Node*& node : nodes)
            node = allocator.allocate(1);
        benchmark::DoNotOptimize(nodes.data());
        for (int i = kBatch - 1; i >= 0; --i)
            allocator.deallocate(nodes[i], 1);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK_TEMPLATE(BM_StdAllocatorAllocFree, 32);
BENCHMARK_TEMPLATE(BM_StdAllocatorAllocFree, 128);

// A full arena and one node more, that node taken and given back over and
// over: a pool that releases empty arenas maps and unmaps an arena each time,
// a grow-only pool keeps it (argument 1 releases).
void BM_PoolAlternateAcrossArenaBoundary(benchmark::State& state)
{
    const bool release = state.range(0) != 0;
    misc::qvMemoryPool pool(64, kArenaSize, release);
    std::vector<void*> full(pool.GetNodesPerArena());
    for (void*& node : full)
        node = pool.Alloc(64);
    for (auto _ : state)
    {
        void* node = pool.Alloc(64);
        benchmark::DoNotOptimize(node);
        pool.Free(node);
    }
    for (void* node : full)
        pool.Free(node);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAlternateAcrossArenaBoundary)->Arg(0)->Arg(1);

// Freeing in an order that changes arena at every step: each free searches
// the arena list from the front. Arenas grow, so the pool starts small to
// reach many of them, and learns which nodes each arena holds while filling.
// The last node freed is the first arena's, so a refill takes the arenas in
// order again.
void BM_PoolFreeAcrossArenas(benchmark::State& state)
{
    const size_t arenas = static_cast<size_t>(state.range(0));
    misc::qvMemoryPool pool(64, 4096);
    std::vector<std::vector<void*>> nodes(1);
    void* beyond = nullptr;
    for (;;)
    {
        const size_t before = pool.GetArenaCount();
        void* node = pool.Alloc(64);
        if (before != 0 && pool.GetArenaCount() != before)
        {
            if (nodes.size() == arenas)
            {
                beyond = node;
                break;
            }
            nodes.emplace_back();
        }
        nodes.back().push_back(node);
    }
    size_t total = 0;
    size_t largest = 0;
    for (const std::vector<void*>& arena : nodes)
    {
        total += arena.size();
        largest = std::max(largest, arena.size());
    }
    for (auto _ : state)
    {
        for (size_t i = largest; i-- > 0;)
            for (size_t a = arenas; a-- > 0;)
                if (i < nodes[a].size())
                    pool.Free(nodes[a][i]);
        for (std::vector<void*>& arena : nodes)
            for (void*& node : arena)
                node = pool.Alloc(64);
    }
    for (const std::vector<void*>& arena : nodes)
        for (void* node : arena)
            pool.Free(node);
    pool.Free(beyond);
    state.SetItemsProcessed(state.iterations() * int64_t(total));
}
BENCHMARK(BM_PoolFreeAcrossArenas)->Arg(1)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// A posted move as a tool path keeps it: pooled node, values in the
// appending thread's heap.
struct Record
{
    Record(const float* values, const misc::qvAutoPointer<misc::qvPrivateHeap>& heap)
        : m_kind(1), m_values(heap)
    {
        m_values.Assign(kAxes, values);
    }
    int32_t m_kind;
    misc::qvPooledFloatArray m_values;
};

misc::qvThreadPools& SharedRegistry()
{
    static misc::qvThreadPools s_registry;
    return s_registry;
}

// Each thread fills its own list from its own pool and heap.
void BM_PerThreadAppend(benchmark::State& state)
{
    misc::qvThreadPools& registry = SharedRegistry();
    const float values[kAxes] = {1, 2, 3, 4, 5, 6};
    for (auto _ : state)
    {
        misc::qvMemoryPoolList<Record> list(
            registry.GetThreadPool(misc::qvMemoryPoolList<Record>::GetNodeSize()));
        for (int i = 0; i < kRecordsPerList; ++i)
            list.Append(values, registry.GetThreadHeap());
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerList);
}
BENCHMARK(BM_PerThreadAppend)->ThreadRange(1, 8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same records from the general heap, for comparison.
void BM_PerThreadAppendGeneralHeap(benchmark::State& state)
{
    const float values[kAxes] = {1, 2, 3, 4, 5, 6};
    for (auto _ : state)
    {
        std::list<std::pair<int32_t, std::vector<float>>> list;
        for (int i = 0; i < kRecordsPerList; ++i)
            list.emplace_back(1, std::vector<float>(values, values + kAxes));
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * kRecordsPerList);
}
BENCHMARK(BM_PerThreadAppendGeneralHeap)
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_pools
