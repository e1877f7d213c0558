/*
 * Exercises the allocation layers from the bottom up: a pool of equal nodes cut from arenas, a
 * heap for blocks of varying size, float arrays and linked lists that draw on them, a registry
 * that gives each thread its own heap and pools, and an array split into blocks. Lists and arrays
 * hold counted pointers to their pool or heap, so several tests read reference counts to see who
 * keeps an allocator alive. Refusals go through ExpectError, which compares the whole message, and
 * most concurrent tests start their threads through RunTogether.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/misc/qvPooledFloatArray.h"
#include "foundation/misc/qvPrivateHeap.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/post/qvRealArrayLarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_memory_pools
{

namespace
{

constexpr uint32_t ArenaSize = 262144;
const char* const ForeignNode = "qvMemoryPool::Free: Node not allocated by one of our arenas";
const char* const NodeSizeRefused =
    "qvMemoryPool: Node size must be at least the size of a pointer";

// The message must match in full, so rewording one in the library means changing it here too. An
// exception of another type is not caught and fails the test through gtest.
void ExpectError(const std::function<void()>& action, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Runs the bodies on threads of their own, all started before any runs, and
// rethrows nothing: failures are recorded by gtest on each thread.
void RunTogether(int threads, const std::function<void(int)>& body)
{
    // The workers use these locals by reference, which is sound only because the function joins
    // them before it returns.
    std::mutex lock;
    std::condition_variable start;
    int waiting = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        // The index is captured by value, since the loop goes on changing t while earlier threads
        // are already running.
        workers.emplace_back(
            [&, t]
            {
                {
                    // The inner scope ends before the body runs. Holding the lock any longer would
                    // make the bodies run one after another and hide the races they are meant to
                    // provoke.
                    std::unique_lock<std::mutex> guard(lock);
                    // The last thread to arrive wakes the others. They wait on the count and not
                    // on the signal alone, so a spurious wake-up does not let one through early.
                    if (++waiting == threads)
                        start.notify_all();
                    else
                        start.wait(guard, [&] { return waiting == threads; });
                }
                body(t);
            });
    }
    for (std::thread& worker : workers)
        worker.join();
}

// ---------------------------------------------------------------- node pools

TEST(MemoryPool, NodesPerArenaAreArenaSizeOverNodeSize)
{
    // The division rounds down: 262144 / 60 = 4369 with 4 bytes left over, 100 / 24 = 4, and 99 /
    // 100 = 0. The last row has one node filling its arena exactly.
    const struct
    {
        uint32_t nodeSize;
        uint32_t arenaSize;
        uint32_t nodesPerArena;
    } cases[] = {
        {60, ArenaSize, 4369}, {8, ArenaSize, 32768}, {4096, ArenaSize, 64},
        {24, 100, 4},          {100, 99, 0},          {262144, ArenaSize, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nodeSize);
        misc::qvMemoryPool pool(c.nodeSize, c.arenaSize);
        EXPECT_EQ(pool.GetNodeSize(), c.nodeSize);
        EXPECT_EQ(pool.GetNodesPerArena(), c.nodesPerArena);
        // Construction takes no arena; the first one is made when a node is asked for.
        EXPECT_EQ(pool.GetArenaCount(), 0u);
    }
}

TEST(MemoryPool, ArenaFillsInAddressOrderAndTheNextNodeOpensASecond)
{
    misc::qvMemoryPool pool(60, ArenaSize);
    std::vector<void*> nodes;
    for (int i = 0; i < 4369; ++i)
        nodes.push_back(pool.Alloc(60));
    EXPECT_EQ(pool.GetArenaCount(), 1u);
    // The stride is exactly the node size, so nothing lies between nodes. It is an ASSERT so that
    // a wrong layout does not report thousands of failures.
    for (size_t i = 1; i < nodes.size(); ++i)
        ASSERT_EQ(Address(nodes[i]), Address(nodes[0]) + 60 * i) << i;
    // Every node is usable in full, the last one included.
    for (void* node : nodes)
        std::memset(node, 0x7F, 60);

    void* next = pool.Alloc(60);
    EXPECT_EQ(pool.GetArenaCount(), 2u);
    const uintptr_t firstStart = Address(nodes[0]);
    // 4369 * 60 = 262140 is the end of the last whole node, 4 bytes short of the arena's size.
    const uintptr_t firstEnd = firstStart + 4369 * 60;
    // The two arenas may come in either address order, so the new node may lie wholly below or
    // wholly above the first one.
    EXPECT_TRUE(Address(next) + 60 <= firstStart || Address(next) >= firstEnd);

    for (void* node : nodes)
        pool.Free(node);
    pool.Free(next);
    EXPECT_EQ(pool.GetArenaCount(), 2u); // arenas only grow
}

TEST(MemoryPool, RequestSizesUpToTheNodeSize)
{
    misc::qvMemoryPool pool(60, ArenaSize);
    EXPECT_NE(pool.Alloc(60), nullptr);
    // A request of zero bytes still takes a node; the request size is only checked against the
    // upper limit.
    EXPECT_NE(pool.Alloc(0), nullptr);
    ExpectError([&] { pool.Alloc(61); }, "Allocation request size too big");
}

TEST(MemoryPool, LastFreedIsFirstReused)
{
    misc::qvMemoryPool pool(32, ArenaSize);
    void* a = pool.Alloc(32);
    void* b = pool.Alloc(32);
    void* c = pool.Alloc(32);
    // Freed nodes form a stack: b goes back first and a second, so a comes out first. The third
    // request must not return c, which is still in use.
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(32), a);
    EXPECT_EQ(pool.Alloc(32), b);
    EXPECT_NE(pool.Alloc(32), c);
}

TEST(MemoryPool, FreeMakesTheOwningArenaCurrent)
{
    // Two nodes per arena: three allocations open a second arena.
    misc::qvMemoryPool pool(64, 128);
    void* first = pool.Alloc(64);
    void* second = pool.Alloc(64);
    void* third = pool.Alloc(64);
    ASSERT_EQ(pool.GetArenaCount(), 2u);
    // The second arena still has a node, but the first became current.
    pool.Free(first);
    EXPECT_EQ(pool.Alloc(64), first);
    // Both full: the search finds the second arena's last node.
    void* fourth = pool.Alloc(64);
    EXPECT_EQ(Address(fourth), Address(third) + 64);
    EXPECT_EQ(pool.GetArenaCount(), 2u);
    // Both arenas are full again at this point, so the next request can be met only from the node
    // just freed, and no third arena is needed.
    pool.Free(second);
    EXPECT_EQ(pool.Alloc(64), second);
}

TEST(MemoryPool, PointersNoArenaOwnsAreRefused)
{
    misc::qvMemoryPool pool(64, ArenaSize);
    // The first node of a fresh pool sits at the start of its arena, so the offsets below can be
    // reckoned from it.
    unsigned char* node = static_cast<unsigned char*>(pool.Alloc(64));
    int onStack = 0;
    std::unique_ptr<char[]> onHeap(new char[64]);
    misc::qvMemoryPool other(64, ArenaSize);
    void* otherNode = other.Alloc(64);

    // The last three pointers test the edges of the ownership check. An address must fall on a
    // node boundary, must already have been handed out and must lie before the arena's end: 262144
    // / 64 = 4096 nodes, so the final one is just past the last node.
    const struct
    {
        const char* name;
        void* pointer;
    } cases[] = {
        {"stack", &onStack},
        {"heap", onHeap.get()},
        {"another pool's node", otherNode},
        {"inside a node", node + 8},
        {"a node not handed out yet", node + 64},
        {"after the arena's last node", node + (ArenaSize / 64) * 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectError([&] { pool.Free(c.pointer); }, ForeignNode);
    }
    // Null is accepted and ignored, unlike the pointers above.
    pool.Free(nullptr);
    // Nothing above disturbed the free list.
    pool.Free(node);
    EXPECT_EQ(pool.Alloc(64), node);
}

TEST(MemoryPool, FreeingMoreThanWasTakenIsRefused)
{
    misc::qvMemoryPool pool(64, ArenaSize);
    // Only one node is taken, so after the first free the arena has none out and the second free
    // is refused. Were the node linked into the free list twice, both requests below would return
    // the same address.
    void* node = pool.Alloc(64);
    pool.Free(node);
    ExpectError([&] { pool.Free(node); }, ForeignNode);
    // The free list still hands the node out once.
    EXPECT_EQ(pool.Alloc(64), node);
    EXPECT_NE(pool.Alloc(64), node);
}

TEST(MemoryPool, NodeSizesThatCannotHoldTheLinkAreRefused)
{
    // A free node stores the link to the next one in its own memory, so it must have room for a
    // pointer. With 8-byte pointers the last size tried is 7.
    for (uint32_t size : {0u, 1u, 4u, uint32_t(sizeof(void*) - 1)})
    {
        SCOPED_TRACE(size);
        ExpectError([&] { misc::qvMemoryPool pool(size, ArenaSize); }, NodeSizeRefused);
    }
    misc::qvMemoryPool smallest(sizeof(void*), ArenaSize);
    void* a = smallest.Alloc(sizeof(void*));
    void* b = smallest.Alloc(sizeof(void*));
    EXPECT_EQ(Address(b), Address(a) + sizeof(void*));
    smallest.Free(a);
    EXPECT_EQ(smallest.Alloc(sizeof(void*)), a);
}

TEST(MemoryPool, ArenaSmallerThanANodeGivesNoNode)
{
    // Such a pool can be built, but an arena of 99 bytes holds no node of 100. The request fails
    // and no empty arena is left in the count.
    misc::qvMemoryPool pool(100, 99);
    ExpectError([&] { pool.Alloc(100); }, "qvMemoryPool::Alloc: Node allocation failed");
    EXPECT_EQ(pool.GetArenaCount(), 0u);
}

TEST(MemoryPool, ReleaseAllForgetsTheArenasAndThePoolStaysUsable)
{
    misc::qvMemoryPool pool(64, 128);
    void* old = nullptr;
    // The arenas hold 2, 2 and 4 nodes, so the fifth request opens the third one.
    for (int i = 0; i < 5; ++i)
        old = pool.Alloc(64);
    ASSERT_EQ(pool.GetArenaCount(), 3u);
    // Nodes still in use go with their arenas, so the caller must have stopped using them. The old
    // address is then only compared, not read.
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetArenaCount(), 0u);
    ExpectError([&] { pool.Free(old); }, ForeignNode);
    void* fresh = pool.Alloc(64);
    std::memset(fresh, 1, 64);
    EXPECT_EQ(pool.GetArenaCount(), 1u);
}

// Capacity + 1 nodes open a second arena; freeing its only node gives it back
// when the pool releases empty arenas, the first arena stays even when empty,
// and a grow-only pool keeps both.
TEST(MemoryPool, EmptyArenasGoBackOnlyWhenThePoolReleasesThemAndNeverTheLast)
{
    const struct
    {
        bool release;
        size_t arenasAfterSecondFreed;
    } cases[] = {{true, 1}, {false, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.release ? "releasing" : "grow only");
        misc::qvMemoryPool pool(60, ArenaSize, c.release);
        EXPECT_EQ(pool.ReleasesEmptyArenas(), c.release);
        const uint32_t capacity = pool.GetNodesPerArena();
        std::vector<void*> nodes;
        // The bound is inclusive, which takes one node more than the first arena holds.
        for (uint32_t i = 0; i <= capacity; ++i)
            nodes.push_back(pool.Alloc(60));
        ASSERT_EQ(pool.GetArenaCount(), 2u);

        // The last node taken is the only one in the second arena, so this free empties it.
        pool.Free(nodes.back());
        nodes.pop_back();
        EXPECT_EQ(pool.GetArenaCount(), c.arenasAfterSecondFreed);
        // Freeing in order makes the last entry of the list the top of the free list, which is the
        // node expected again below.
        for (void* node : nodes)
            pool.Free(node);
        EXPECT_EQ(pool.GetArenaCount(), c.arenasAfterSecondFreed);

        // The first arena, empty now, serves again, last freed first.
        EXPECT_EQ(pool.Alloc(60), nodes.back());
    }
}

TEST(MemoryPool, AReleasingPoolGivesBackAnEmptiedArenaInTheMiddle)
{
    // Two nodes per arena.
    misc::qvMemoryPool pool(64, 128, true);
    std::vector<void*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(pool.Alloc(64));
    ASSERT_EQ(pool.GetArenaCount(), 3u);
    // Nodes 2 and 3 make up the second arena. It stays while one of them is out and goes with the
    // other.
    pool.Free(nodes[2]);
    EXPECT_EQ(pool.GetArenaCount(), 3u);
    pool.Free(nodes[3]);
    EXPECT_EQ(pool.GetArenaCount(), 2u);
    // The nodes of the arena given back are no longer the pool's.
    ExpectError([&] { pool.Free(nodes[3]); }, ForeignNode);
    for (int i : {0, 1, 4, 5})
        pool.Free(nodes[i]);
    // Both remaining arenas have been emptied, but one is kept, so that the next request does not
    // have to start from nothing.
    EXPECT_EQ(pool.GetArenaCount(), 1u);
}

TEST(MemoryPool, AForeignPointerChangesNothingInAReleasingPool)
{
    misc::qvMemoryPool pool(64, 128, true);
    void* a = pool.Alloc(64);
    void* b = pool.Alloc(64);
    // a and b fill the first arena and c starts the second. Freeing a below makes the first arena
    // current again.
    void* c = pool.Alloc(64);
    ASSERT_EQ(pool.GetArenaCount(), 2u);
    pool.Free(a);
    int onStack = 0;
    ExpectError([&] { pool.Free(&onStack); }, ForeignNode);
    // This address lies inside an arena of the pool but not at the start of a node. The refusal
    // must come before any state changes, or the arena count and the choice of current arena could
    // be off.
    ExpectError([&] { pool.Free(static_cast<char*>(c) + 8); }, ForeignNode);
    EXPECT_EQ(pool.GetArenaCount(), 2u);
    // The arena made current by the last good free still serves first.
    EXPECT_EQ(pool.Alloc(64), a);
    // c was the second arena's only node, so that arena is given back. The first one then empties
    // as well but stays, being the last.
    pool.Free(c);
    EXPECT_EQ(pool.GetArenaCount(), 1u);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.GetArenaCount(), 1u);
}

TEST(MemoryPool, SharedByThreadsNoNodeIsHandedOutTwice)
{
    // Small arenas, so that threads also race for new arenas.
    misc::qvMemoryPool pool(16, 4096);
    constexpr int Threads = 8;
    constexpr int PerThread = 20000;
    // Each thread writes only to its own entry, so the outer vector needs no lock.
    std::vector<std::vector<void*>> kept(Threads);
    RunTogether(Threads,
                [&](int t)
                {
                    std::vector<void*> live;
                    for (int i = 0; i < PerThread; ++i)
                    {
                        // The tag of thread and index fills all 16 bytes. If two threads got the
                        // same node, one tag would overwrite the other.
                        uint64_t* node = static_cast<uint64_t*>(pool.Alloc(16));
                        node[0] = uint64_t(t);
                        node[1] = uint64_t(i);
                        live.push_back(node);
                        // Give back every third node, so frees and allocations interleave.
                        if (i % 3 == 2)
                        {
                            // The last but one goes back and the newest stays. A thread makes
                            // 20000 requests and 6666 frees, so it ends with 13334 nodes.
                            pool.Free(live[live.size() - 2]);
                            live.erase(live.end() - 2);
                        }
                    }
                    kept[t] = live;
                });
    // A thread's nodes must still carry its number, and an address appearing a second time makes
    // the insertion fail, so the same thread getting a node twice is caught too.
    std::set<void*> all;
    for (int t = 0; t < Threads; ++t)
    {
        for (void* p : kept[t])
        {
            EXPECT_EQ(static_cast<uint64_t*>(p)[0], uint64_t(t));
            EXPECT_TRUE(all.insert(p).second);
        }
    }
    for (void* p : all)
        pool.Free(p);
}

// The node counts of the pool's first arenas, each seen by filling it and
// taking one node more; every arena fills front to back.
std::vector<size_t> ArenaCapacities(misc::qvMemoryPool& pool, size_t arenas)
{
    std::vector<size_t> capacities;
    const uint32_t size = pool.GetNodeSize();
    // The pool must have no free node when this starts, or the first count would cover only the
    // rest of an arena. None of the nodes taken here is given back.
    uintptr_t previous = Address(pool.Alloc(size));
    size_t taken = 1;
    while (capacities.size() < arenas)
    {
        const size_t before = pool.GetArenaCount();
        const uintptr_t node = Address(pool.Alloc(size));
        ++taken;
        // A higher arena count means this node already belongs to the next arena. With two nodes
        // per arena the third request triggers it: taken is 3, so 2 is recorded and counting
        // restarts at 1.
        if (pool.GetArenaCount() != before)
        {
            capacities.push_back(taken - 1);
            taken = 1;
        }
        else if (node != previous + size)
        {
            ADD_FAILURE() << "arena " << capacities.size() << " node " << taken
                          << " is not behind the one before";
            // Leaving early returns a shorter list, so the caller's comparison fails as well.
            break;
        }
        previous = node;
    }
    return capacities;
}

// A new arena is as large as all the pool holds, from the size it was made
// with up to the cap; a grown arena of 2 MiB or more is whole 2 MiB pages;
// arenas made at the cap or above keep their size.
TEST(MemoryPool, ArenasGrowToWhatThePoolHoldsUpToTheCap)
{
    constexpr size_t MiB = size_t(1) << 20;
    // In the second row the pool holds 1, 2, 4 and then 8 MiB. The new arenas match this at 1, 2
    // and 4 MiB, and the last is held at the 4 MiB cap. In the third, 32000 nodes of 100 bytes are
    // held before the size is cut to 2 MiB, which gives 20971 nodes, and then 41943 at the cap.
    const struct
    {
        uint32_t nodeSize;
        uint32_t arenaSize;
        std::vector<size_t> capacities;
    } cases[] = {
        {64, 128, {2, 2, 4, 8, 16, 32}},
        {64, 1 << 20, {16384, 16384, 32768, 65536, 65536}},
        // 3.2 MB held: 2 MiB of large pages; then the cap.
        {100, 100000, {1000, 1000, 2000, 4000, 8000, 16000, 2 * MiB / 100, 4 * MiB / 100}},
        {64, 4 << 20, {65536, 65536}},
        {64, 8 << 20, {131072, 131072}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nodeSize << " of " << c.arenaSize);
        misc::qvMemoryPool pool(c.nodeSize, c.arenaSize);
        EXPECT_EQ(ArenaCapacities(pool, c.capacities.size()), c.capacities);
        // The pool goes on reporting the capacity it was built with, even after larger arenas have
        // been made.
        EXPECT_EQ(pool.GetNodesPerArena(), c.capacities.front());
    }
}

// Grown arenas count what the pool holds now: an arena given back no longer
// makes the next one larger.
TEST(MemoryPool, AReleasingPoolGrowsFromWhatItStillHolds)
{
    misc::qvMemoryPool pool(64, 128, true);
    std::vector<void*> nodes;
    // Arenas of 2, 2, 4 and 8 nodes.
    for (int i = 0; i < 16; ++i)
        nodes.push_back(pool.Alloc(64));
    ASSERT_EQ(pool.GetArenaCount(), 4u);
    // Nodes 2 and 3 are the whole second arena, so it is given back and 14 nodes remain. They are
    // all in use, as ArenaCapacities requires.
    pool.Free(nodes[2]);
    pool.Free(nodes[3]);
    ASSERT_EQ(pool.GetArenaCount(), 3u);
    // 896 bytes held: the next arena has 14 nodes.
    EXPECT_EQ(ArenaCapacities(pool, 1), std::vector<size_t>{14});
}

// The nodes of a grown arena of large pages are usable in full and go back
// like any other; the arena starts on a large-page boundary.
TEST(MemoryPool, LargeArenasServeAndGoBack)
{
    constexpr uintptr_t LargePage = uintptr_t(2) << 20;
    misc::qvMemoryPool pool(64, ArenaSize, true);
    std::vector<void*> nodes;
    // 256 KiB, 256 KiB, 512 KiB and 1 MiB, then the first large arena.
    constexpr size_t SmallArenaNodes = 8 * ArenaSize / 64 + 1;
    // The four small arenas add up to 2 MiB, or 32768 nodes. One node more opens the fifth arena,
    // and that node is its first.
    for (size_t i = 0; i < SmallArenaNodes; ++i)
        nodes.push_back(pool.Alloc(64));
    ASSERT_EQ(pool.GetArenaCount(), 5u);
    EXPECT_EQ(Address(nodes.back()) % LargePage, 0u);
    const size_t largeNodes = LargePage / 64;
    // Counting starts at 1 because the large arena's first node is already taken. The arena must
    // then be full, with no sixth one opened.
    for (size_t i = 1; i < largeNodes; ++i)
        nodes.push_back(pool.Alloc(64));
    EXPECT_EQ(pool.GetArenaCount(), 5u);
    // The whole range is written before anything is read back, so nodes that overlapped would
    // spoil each other's pattern. The last byte of a sample of nodes is then checked.
    for (size_t i = 0; i < nodes.size(); ++i)
        std::memset(nodes[i], int(i % 251), 64);
    for (size_t i = 0; i < nodes.size(); i += 4099)
        EXPECT_EQ(static_cast<unsigned char*>(nodes[i])[63], i % 251) << i;
    // The large arena empties first and goes back.
    for (size_t i = nodes.size(); i-- > SmallArenaNodes - 1;)
        pool.Free(nodes[i]);
    // The loop above ended with index 32768, the large arena's first node, so only the four small
    // arenas are left.
    EXPECT_EQ(pool.GetArenaCount(), 4u);
    ExpectError([&] { pool.Free(nodes.back()); }, ForeignNode);
    // The addresses of the returned arena are dropped from the list, because freeing them again
    // would be refused.
    nodes.resize(SmallArenaNodes - 1);
    for (void* node : nodes)
        pool.Free(node);
    EXPECT_EQ(pool.GetArenaCount(), 1u);
}

// ------------------------------------------------------------- private heaps

TEST(PrivateHeap, BlocksAreAlignedDistinctAndKeepTheirContents)
{
    misc::qvPrivateHeap heap(131072);
    // The sizes sit on both sides of multiples of 16, include an empty block, and end with one
    // larger than the 131072 given to the heap.
    const size_t sizes[] = {0, 1, 8, 15, 16, 17, 24, 100, 4079, 4080, 4081, 5000, 300000};
    struct Block
    {
        unsigned char* data;
        size_t size;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    // Several rounds, so that blocks come from more than the first chunk.
    for (int round = 0; round < 200; ++round)
    {
        for (size_t size : sizes)
        {
            unsigned char* data = static_cast<unsigned char*>(heap.Alloc(size));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Address(data) % 16, 0u) << size;
            // Neighbouring blocks differ by 7 in their fill byte, so a block that runs into the
            // next one changes bytes that are checked later.
            const unsigned char fill = static_cast<unsigned char>(blocks.size() * 7 + 1);
            std::memset(data, fill, size);
            blocks.push_back({data, size, fill});
        }
    }
    // The check waits until the last block has been written, so damage done by a later allocation
    // is seen as well.
    for (const Block& b : blocks)
    {
        for (size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(b.data[i], b.fill) << "size " << b.size << " byte " << i;
    }
    for (const Block& b : blocks)
        heap.Free(b.data);
}

TEST(PrivateHeap, FreedBlocksAreReused)
{
    misc::qvPrivateHeap heap(4096);
    void* a = heap.Alloc(40);
    heap.Free(a);
    EXPECT_EQ(heap.Alloc(40), a);
}

TEST(PrivateHeap, BlocksItDoesNotOwnAreRefused)
{
    misc::qvPrivateHeap heap(4096);
    misc::qvPrivateHeap other(4096);
    // One block fits within the 4096 given to the heap and one does not, so ownership is tested
    // for both sizes, each against the wrong heap.
    void* small = heap.Alloc(24);
    void* large = heap.Alloc(10000);
    void* otherSmall = other.Alloc(24);
    void* otherLarge = other.Alloc(10000);

    ExpectError([&] { heap.Free(otherSmall); }, "Failed to free memory");
    ExpectError([&] { heap.Free(otherLarge); }, "Failed to free memory");
    heap.Free(small);
    // The second free of the same block is refused as if it were foreign. The block must still be
    // handed out normally at the end of the test.
    ExpectError([&] { heap.Free(small); }, "Failed to free memory");
    heap.Free(nullptr);
    heap.Free(large);
    // The refusals left both heaps intact.
    other.Free(otherSmall);
    other.Free(otherLarge);
    EXPECT_EQ(heap.Alloc(24), small);
}

TEST(PrivateHeap, DestroyFreesEveryBlockAndTheHeapStaysUsable)
{
    misc::qvPrivateHeap heap(4096);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Blocks never freed one by one: small ones over several chunks, and large ones.
        std::vector<unsigned char*> blocks;
        // Every tenth block has 50000 bytes and the others 200, so a round leaves 100 large and
        // 900 small blocks to Destroy.
        for (int i = 0; i < 1000; ++i)
            blocks.push_back(static_cast<unsigned char*>(heap.Alloc(i % 10 == 0 ? 50000 : 200)));
        for (size_t i = 0; i < blocks.size(); ++i)
            std::memset(blocks[i], int(i), i % 10 == 0 ? 50000 : 200);
        // Byte 199 exists in both sizes and is the last one of a small block. The fill keeps only
        // the low eight bits of the index, hence the cast.
        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i][199], static_cast<unsigned char>(i));
        // Pointers from this round are dead from here on. The next round allocates from the same
        // heap to show that it still works.
        heap.Destroy();
    }
}

TEST(PrivateHeap, ImpossibleRequestsFail)
{
    misc::qvPrivateHeap heap(4096);
    // These sizes are at the very top of size_t. For the second, adding more than 20 bytes would
    // wrap round to a small number, and the request would seem to fit.
    ExpectError([&] { heap.Alloc(SIZE_MAX); }, "Failed to allocate memory");
    ExpectError([&] { heap.Alloc(SIZE_MAX - 20); }, "Failed to allocate memory");
}

TEST(PrivateHeap, SharedByThreadsBlocksStayIntact)
{
    misc::qvPrivateHeap heap(131072);
    constexpr int Threads = 8;
    RunTogether(Threads,
                [&](int t)
                {
                    std::vector<std::pair<unsigned char*, size_t>> live;
                    for (int i = 0; i < 5000; ++i)
                    {
                        // Sizes run from 1 to 300. As 37 and 300 share no factor, 300 steps in a
                        // row go through each size once, and t shifts the threads against each
                        // other.
                        const size_t size = size_t(1 + (i * 37 + t) % 300);
                        unsigned char* data = static_cast<unsigned char*>(heap.Alloc(size));
                        std::memset(data, t + 1, size);
                        live.emplace_back(data, size);
                        // Every second step frees the oldest block, so blocks go back in a
                        // different order from a stack and about 2500 are live at the end.
                        if (i % 2 == 1)
                        {
                            heap.Free(live.front().first);
                            live.erase(live.begin());
                        }
                    }
                    // The fill is the thread's number plus one, so a block that another thread
                    // also wrote to shows a wrong byte.
                    for (const auto& block : live)
                    {
                        for (size_t i = 0; i < block.second; ++i)
                            ASSERT_EQ(block.first[i], t + 1);
                        heap.Free(block.first);
                    }
                });
}

// ------------------------------------------------------ pooled float arrays

TEST(PooledFloatArray, CountIsLimitedTo16Bits)
{
    misc::qvPooledFloatArray array;
    array.SetCount(65535);
    EXPECT_EQ(array.GetCount(), 65535u);
    EXPECT_EQ(array[65534], 0.0f);
    // A mark in the largest allowed array. It is read again after the refusals to show that the
    // limit is checked before the storage is touched.
    array[0] = 4.0f;

    const char* const text = "qvPooledFloatArray: Element count above 65535";
    ExpectError([&] { array.SetCount(65536); }, text);
    ExpectError([&] { array.Assign(70000, nullptr); }, text);
    // Not silently cut to the low 16 bits (65536 would be 0, 65537 would be 1).
    ExpectError([&] { array.Assign(65537, nullptr); }, text);
    EXPECT_EQ(array.GetCount(), 65535u);
    EXPECT_EQ(array[0], 4.0f);
}

// The parameter chooses where the array gets its storage: true for a private heap, false for none,
// so the same tests cover both ways.
class PooledFloatArrayStorage : public ::testing::TestWithParam<bool>
{
protected:
    // With no heap an empty pointer is returned, and the array must accept it. With one, a
    // temporary is handed over, so the test keeps no reference of its own.
    misc::qvAutoPointer<misc::qvPrivateHeap> MakeHeap() const
    {
        return GetParam() ? misc::qvAutoPointer<misc::qvPrivateHeap>(new misc::qvPrivateHeap(4096))
                          : misc::qvAutoPointer<misc::qvPrivateHeap>();
    }
};

TEST_P(PooledFloatArrayStorage, AssignReplacesStorageOnlyWhenTheCountChanges)
{
    misc::qvPooledFloatArray array(MakeHeap());
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);

    const float values[] = {1.5f, -2.0f, 3.25f, 4.0f, 5.0f};
    array.Assign(3, values);
    ASSERT_EQ(array.GetCount(), 3u);
    // The address is kept to tell reuse from reallocation: the same count must write into the same
    // storage.
    const float* storage = array.GetData();
    EXPECT_EQ(array[0], 1.5f);
    EXPECT_EQ(array[2], 3.25f);

    array.Assign(3, values + 2);
    EXPECT_EQ(array.GetData(), storage);
    EXPECT_EQ(array[0], 3.25f);
    EXPECT_EQ(array[2], 5.0f);

    array.Assign(5, values);
    EXPECT_EQ(array.GetCount(), 5u);
    EXPECT_EQ(array[4], 5.0f);

    // Assigning zero values releases the storage even though a source pointer is given.
    array.Assign(0, values);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST_P(PooledFloatArrayStorage, SetCountZeroesAndZeroChangesNothing)
{
    misc::qvPooledFloatArray array(MakeHeap());
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    array.Assign(3, values);
    // Unlike Assign, SetCount with zero leaves both the count and the values as they are.
    array.SetCount(0);
    ASSERT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array[2], 3.0f);

    const float* storage = array.GetData();
    array.SetCount(3);
    EXPECT_EQ(array.GetData(), storage);
    // The counts cover the same size, growth and shrinking. The first SetCount(3) above only shows
    // that the storage stays; the zeroing is checked in this loop.
    for (int count : {3, 7, 2})
    {
        // The current count is 3, 3 and then 7, so the seven source values are enough each time.
        array.Assign(array.GetCount(), values); // dirty whatever is there
        array.SetCount(count);
        ASSERT_EQ(array.GetCount(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(array[i], 0.0f) << count << " " << i;
    }
}

TEST_P(PooledFloatArrayStorage, ValuesFromItsOwnStorageSurviveTheReplacement)
{
    misc::qvPooledFloatArray array(MakeHeap());
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    array.Assign(4, values);
    // The source lies in the storage being replaced, and the count drops from 4 to 2. The values
    // must be copied before the old block is released; elements 1 and 2 then become 0 and 1.
    array.Assign(2, array.GetData() + 1);
    ASSERT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array[0], 2.0f);
    EXPECT_EQ(array[1], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(HeapOrArrayNew, PooledFloatArrayStorage, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? std::string("Heap") : std::string("ArrayNew"); });

TEST(PooledFloatArray, HeapStorageReadsZeroAfterGrowing)
{
    misc::qvAutoPointer<misc::qvPrivateHeap> heap(new misc::qvPrivateHeap(4096));
    // A dirty block left in the heap's free list for the array to pick up.
    float* dirty = static_cast<float*>(heap->Alloc(sizeof(float) * 6));
    // The nines may stay in the freed block, so zeros read later must have been written by the
    // array and not be left there by chance.
    std::fill(dirty, dirty + 6, 9.0f);
    heap->Free(dirty);

    misc::qvPooledFloatArray array(heap);
    const float one = 1.0f;
    array.Assign(1, &one);
    // A null source asks for zeros. The 24 bytes needed match the block freed above, while the
    // single value before it needed only 4.
    array.Assign(6, nullptr);
    ASSERT_EQ(array.GetCount(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(array[i], 0.0f) << i;
}

TEST(PooledFloatArray, StorageGoesBackToItsHeap)
{
    misc::qvAutoPointer<misc::qvPrivateHeap> heap(new misc::qvPrivateHeap(4096));
    float* data = nullptr;
    {
        misc::qvPooledFloatArray array(heap);
        array.SetCount(6);
        data = array.GetData();
        // The two owners are this test and the array. When the array goes, its reference to the
        // heap goes too.
        EXPECT_EQ(heap.GetCount(), 2);
    }
    EXPECT_EQ(heap.GetCount(), 1);
    // Already given back: a second free is refused.
    ExpectError([&] { heap->Free(data); }, "Failed to free memory");
}

TEST(PooledFloatArray, CopyWithAHeapTakesThatHeapAndTheValues)
{
    misc::qvAutoPointer<misc::qvPrivateHeap> sourceHeap(new misc::qvPrivateHeap(4096));
    misc::qvAutoPointer<misc::qvPrivateHeap> targetHeap(new misc::qvPrivateHeap(4096));
    misc::qvPooledFloatArray source(sourceHeap);
    const float values[] = {7.0f, 8.0f, 9.0f};
    source.Assign(3, values);

    // The copy takes the heap it is given and not the source's. An empty pointer therefore means
    // no heap, although the source has one.
    const struct
    {
        const char* name;
        misc::qvAutoPointer<misc::qvPrivateHeap> heap;
    } cases[] = {{"heap", targetHeap}, {"no heap", {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        misc::qvPooledFloatArray copy(source, c.heap);
        EXPECT_EQ(copy.GetHeap().GetPointer(), c.heap.GetPointer());
        ASSERT_EQ(copy.GetCount(), 3u);
        // The storage must be separate, otherwise both arrays would release the same block.
        EXPECT_NE(copy.GetData(), source.GetData());
        EXPECT_EQ(copy[0], 7.0f);
        EXPECT_EQ(copy[2], 9.0f);
    }
    misc::qvPooledFloatArray emptySource;
    misc::qvPooledFloatArray emptyCopy(emptySource, targetHeap);
    // Copying an empty array allocates nothing, even with a heap at hand.
    EXPECT_EQ(emptyCopy.GetCount(), 0u);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

// ------------------------------------------------------------ pooled lists

// Counts live values, so that construction and destruction are observable.
struct Tracked
{
    Tracked(int id, int* live) : m_id(id), m_live(live) { ++*m_live; }
    // Declaring the copy constructor leaves the type without an implicit move, so a copy made by
    // the list is counted like any other object.
    Tracked(const Tracked& other) : m_id(other.m_id), m_live(other.m_live) { ++*m_live; }
    ~Tracked() { --*m_live; }
    int m_id;
    int* m_live;
};

// Fails inside the constructor, after the list has already taken a node for the value. This tests
// whether the list gives the node back.
struct ThrowsOnNegative
{
    explicit ThrowsOnNegative(int value) : m_value(value)
    {
        if (value < 0)
            throw misc::qvException(0, "negative", nullptr);
    }
    int m_value;
};

// A node holds the links as well as the value, so the size has to come from the list type. A pool
// built for sizeof(T) would refuse the list's requests.
template <class T> misc::qvAutoPointer<misc::qvMemoryPool> MakeListPool(uint32_t arenaSize)
{
    return misc::qvAutoPointer<misc::qvMemoryPool>(
        new misc::qvMemoryPool(misc::qvMemoryPoolList<T>::GetNodeSize(), arenaSize));
}

TEST(MemoryPoolList, AppendIterateAndClear)
{
    int live = 0;
    misc::qvMemoryPoolList<Tracked> list(MakeListPool<Tracked>(ArenaSize));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.begin(), list.end());

    constexpr int Count = 10000;
    // The prototype counts as one live value itself, hence Count + 1 when the list is full and 1
    // after it is cleared.
    const Tracked prototype(-1, &live);
    for (int i = 0; i < Count; ++i)
    {
        // Even entries are built in place from arguments and odd ones copied. The copies start
        // with -1 and are corrected through the returned reference, which must therefore refer to
        // the element in the list.
        Tracked& placed = i % 2 == 0 ? list.Append(i, &live) : list.Append(prototype);
        if (i % 2 == 1)
            placed.m_id = i;
    }
    EXPECT_EQ(list.GetCount(), uint32_t(Count));
    EXPECT_EQ(live, Count + 1);

    int expected = 0;
    for (const Tracked& value : list)
        ASSERT_EQ(value.m_id, expected++);
    EXPECT_EQ(expected, Count);
    const misc::qvMemoryPoolList<Tracked>& constList = list;
    // Going backwards starts with a step from end(), which must lead to the last element.
    auto it = constList.end();
    for (int i = Count - 1; i >= 0; --i)
        ASSERT_EQ((--it)->m_id, i);
    EXPECT_EQ(it, constList.begin());

    // Taken while the list is full, to compare with the count after the second filling.
    const size_t arenas = list.GetPool()->GetArenaCount();
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(live, 1);
    // The nodes went back to the pool: refilling needs no new arena.
    for (int i = 0; i < Count; ++i)
        list.Append(i, &live);
    EXPECT_EQ(list.GetPool()->GetArenaCount(), arenas);
    EXPECT_EQ(list.begin()->m_id, 0);
}

TEST(MemoryPoolList, NodesPerArenaFollowTheNodeSize)
{
    // Two pointer-sized links precede the value.
    struct ThreeFloats
    {
        float m_value[3];
    };
    constexpr uint32_t NodeSize = misc::qvMemoryPoolList<ThreeFloats>::GetNodeSize();
    // The value has 12 bytes, padded to 16 by the alignment of the links. With 8-byte pointers a
    // node has 32 bytes and an arena 8192 of them.
    EXPECT_EQ(NodeSize, 2 * sizeof(void*) + 16);

    misc::qvMemoryPoolList<ThreeFloats> list(MakeListPool<ThreeFloats>(ArenaSize));
    const uint32_t perArena = ArenaSize / NodeSize;
    for (uint32_t i = 0; i < perArena; ++i)
        list.Append(ThreeFloats{{float(i), 0.0f, 0.0f}});
    EXPECT_EQ(list.GetPool()->GetArenaCount(), 1u);
    list.Append(ThreeFloats{{-1.0f, 0.0f, 0.0f}});
    EXPECT_EQ(list.GetPool()->GetArenaCount(), 2u);
    uint32_t index = 0;
    for (const ThreeFloats& value : list)
    {
        // The last value lies in the second arena, so the walk has to follow the links and cannot
        // rely on neighbouring addresses.
        ASSERT_EQ(value.m_value[0], index < perArena ? float(index) : -1.0f);
        ++index;
    }
    EXPECT_EQ(index, perArena + 1);
}

TEST(MemoryPoolList, AppendingWithoutAPoolOrToATooSmallOneFails)
{
    int live = 0;
    misc::qvMemoryPoolList<Tracked> noPool;
    // The message comes from using the empty pool pointer. It is raised before a value is built,
    // so neither count changes.
    ExpectError([&] { noPool.Append(1, &live); }, "Accessing QV_NULL pointer");
    EXPECT_EQ(noPool.GetCount(), 0u);
    EXPECT_EQ(live, 0);

    // One byte too small is enough for the pool to refuse the node.
    misc::qvAutoPointer<misc::qvMemoryPool> small(
        new misc::qvMemoryPool(misc::qvMemoryPoolList<Tracked>::GetNodeSize() - 1, ArenaSize));
    misc::qvMemoryPoolList<Tracked> tooSmall(small);
    ExpectError([&] { tooSmall.Append(1, &live); }, "Allocation request size too big");
    EXPECT_EQ(tooSmall.GetCount(), 0u);
    EXPECT_EQ(live, 0);
}

TEST(MemoryPoolList, AThrowingValueLeavesTheListAsItWas)
{
    constexpr uint32_t NodeSize = misc::qvMemoryPoolList<ThrowsOnNegative>::GetNodeSize();
    misc::qvMemoryPoolList<ThrowsOnNegative> list(MakeListPool<ThrowsOnNegative>(ArenaSize));
    // The address of the first value is kept. Nodes are handed out in address order, so the next
    // successful append should land exactly one node further on.
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&list.Append(1));
    ExpectError([&] { list.Append(-1); }, "negative");
    EXPECT_EQ(list.GetCount(), 1u);
    // The failed value's node went back and serves the next one.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&list.Append(3)), first + NodeSize);
    std::vector<int> values;
    for (const ThrowsOnNegative& v : list)
        values.push_back(v.m_value);
    EXPECT_EQ(values, (std::vector<int>{1, 3}));
}

TEST(MemoryPoolList, InsertLinksInFrontOfAPositionAndKeepsHeldPositions)
{
    misc::qvMemoryPoolList<ThrowsOnNegative> list(MakeListPool<ThrowsOnNegative>(ArenaSize));
    // Walks the list in both directions and compares the results, because a wrong back link would
    // not show in a forward walk. It also checks the stored count.
    auto values = [&]
    {
        std::vector<int> forward, backward;
        for (const ThrowsOnNegative& v : list)
            forward.push_back(v.m_value);
        // The iterator is moved before it is read, since end() refers to no value.
        for (auto it = list.end(); it != list.begin();)
            backward.insert(backward.begin(), (--it)->m_value);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(list.GetCount(), forward.size());
        return forward;
    };
    // Insert returns the position of the new value. The list grows as 3, then 1 3, then 1 2 3,
    // then 1 2 3 4, and the positions held must still refer to their values.
    auto atEnd = list.Insert(list.end(), 3); // into the empty list
    auto first = list.Insert(list.begin(), 1);
    auto middle = list.Insert(atEnd, 2);
    list.Insert(list.end(), 4);
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(first->m_value, 1);
    EXPECT_EQ(middle->m_value, 2);
    EXPECT_EQ(atEnd->m_value, 3);

    // The constructor throws in the middle of the list, so the new node must not be linked to its
    // neighbours before the value exists.
    ExpectError([&] { list.Insert(middle, -1); }, "negative");
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4}));
    misc::qvMemoryPoolList<ThrowsOnNegative> other(MakeListPool<ThrowsOnNegative>(ArenaSize));
    // Even the end of an empty list belongs to that list only.
    ExpectError([&] { list.Insert(other.end(), 5); }, "The position does not belong to this list");
}

TEST(MemoryPoolList, EraseUnlinksFirstMiddleAndLastAndFreesTheValue)
{
    int live = 0;
    misc::qvMemoryPoolList<Tracked> list(MakeListPool<Tracked>(ArenaSize));
    auto ids = [&]
    {
        std::vector<int> forward, backward;
        for (const Tracked& v : list)
            forward.push_back(v.m_id);
        for (auto it = list.end(); it != list.begin();)
            backward.insert(backward.begin(), (--it)->m_id);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(list.GetCount(), forward.size());
        return forward;
    };
    for (int i = 0; i < 5; ++i)
        list.Append(i, &live);
    // Erase returns the position after the one removed, so a caller can go on from there; the
    // erased iterator must not be used again.
    auto next = list.Erase(std::next(list.begin(), 2));
    EXPECT_EQ(next->m_id, 3);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 3, 4}));
    next = list.Erase(list.begin());
    EXPECT_EQ(next, list.begin());
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4}));
    // Nothing follows the last value, so the returned position is the end.
    next = list.Erase(std::prev(list.end()));
    EXPECT_EQ(next, list.end());
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(live, 2);
    // The links of the survivors still reach the ends: both sides append.
    list.Append(7, &live);
    list.Insert(list.begin(), 8, &live);
    EXPECT_EQ(ids(), (std::vector<int>{8, 1, 3, 7}));
    while (!list.IsEmpty())
        list.Erase(list.begin());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(live, 0);

    // The end holds no value and is refused with the same message as a position from another list.
    ExpectError([&] { list.Erase(list.end()); }, "The position does not belong to this list");
    misc::qvMemoryPoolList<Tracked> other(MakeListPool<Tracked>(ArenaSize));
    other.Append(1, &live);
    ExpectError([&] { list.Erase(other.begin()); }, "The position does not belong to this list");
    EXPECT_EQ(other.GetCount(), 1u);
}

TEST(MemoryPoolList, ThePoolLivesWhileTheListHoldsIt)
{
    int live = 0;
    misc::qvAutoPointer<misc::qvMemoryPool> pool = MakeListPool<Tracked>(ArenaSize);
    {
        misc::qvMemoryPoolList<Tracked> list(pool);
        list.Append(5, &live);
        // The two references are the local pointer and the list.
        EXPECT_EQ(pool.GetCount(), 2);
        // The test gives up its reference, so the list alone keeps the pool alive. The next append
        // still needs it, and so does the list's destructor.
        pool = misc::qvAutoPointer<misc::qvMemoryPool>();
        list.Append(6, &live);
        EXPECT_EQ(list.GetPool().GetCount(), 1);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

// ---------------------------------------------------- per-thread registries

TEST(ThreadPools, OneThreadGetsTheSameHeapAndOnePoolPerNodeSize)
{
    misc::qvThreadPools pools;
    // The heap is made on the thread's first request and kept in its record, so later calls return
    // the same object.
    misc::qvAutoPointer<misc::qvPrivateHeap> heap = pools.GetThreadHeap();
    EXPECT_FALSE(heap.IsNull());
    EXPECT_EQ(pools.GetThreadHeap(), heap);
    EXPECT_EQ(&pools.GetThreadRecord(), &pools.GetThreadRecord());

    misc::qvAutoPointer<misc::qvMemoryPool> pool60 = pools.GetThreadPool(60);
    EXPECT_EQ(pool60->GetNodeSize(), 60u);
    // 4369 nodes of 60 bytes is what an arena of 262144 bytes holds.
    EXPECT_EQ(pool60->GetNodesPerArena(), 4369u);
    EXPECT_EQ(pools.GetThreadPool(60), pool60);
    misc::qvAutoPointer<misc::qvMemoryPool> pool64 = pools.GetThreadPool(64);
    EXPECT_NE(pool64, pool60);
    EXPECT_EQ(pools.GetThreadRecord().m_pools.size(), 2u);

    // A pool that cannot be made must not leave an entry behind in the record, so the number of
    // pools stays at two.
    ExpectError([&] { pools.GetThreadPool(0); }, NodeSizeRefused);
    EXPECT_EQ(pools.GetThreadRecord().m_pools.size(), 2u);

    // A second registry gives the same thread other objects.
    misc::qvThreadPools second;
    EXPECT_NE(second.GetThreadHeap(), heap);
    EXPECT_NE(second.GetThreadPool(60), pool60);
}

TEST(ThreadPools, EveryThreadGetsItsOwnHeapAndPools)
{
    misc::qvThreadPools pools;
    constexpr int Threads = 8;
    // Shared pointers, since a thread's objects go when the thread ends.
    std::vector<misc::qvAutoPointer<misc::qvPrivateHeap>> heaps(Threads);
    std::vector<misc::qvAutoPointer<misc::qvMemoryPool>> nodePools(Threads);
    RunTogether(Threads,
                [&](int t)
                {
                    // Each thread writes only its own entry, and the vectors already have their
                    // full size, so no lock is needed.
                    heaps[t] = pools.GetThreadHeap();
                    nodePools[t] = pools.GetThreadPool(48);
                    EXPECT_EQ(pools.GetThreadHeap(), heaps[t]);
                    EXPECT_EQ(pools.GetThreadPool(48), nodePools[t]);
                });
    // Comparing addresses means something only because the vectors still hold the objects.
    // Otherwise a new heap could take the address of one already freed.
    std::set<misc::qvPrivateHeap*> distinctHeaps;
    std::set<misc::qvMemoryPool*> distinctPools;
    for (int t = 0; t < Threads; ++t)
    {
        distinctHeaps.insert(heaps[t].GetPointer());
        distinctPools.insert(nodePools[t].GetPointer());
    }
    EXPECT_EQ(distinctHeaps.size(), size_t(Threads));
    EXPECT_EQ(distinctPools.size(), size_t(Threads));
}

TEST(ThreadPools, ThePoolsOfARegistryFollowItsArenaChoice)
{
    // The choice is made once for the registry and must reach the pools of worker threads and of
    // the calling thread alike.
    for (bool release : {false, true})
    {
        SCOPED_TRACE(release ? "releasing" : "grow only");
        misc::qvThreadPools pools(release);
        EXPECT_EQ(pools.ReleasesEmptyArenas(), release);
        constexpr int Threads = 2;
        std::vector<misc::qvAutoPointer<misc::qvMemoryPool>> nodePools(Threads);
        RunTogether(Threads, [&](int t) { nodePools[t] = pools.GetThreadPool(96); });
        EXPECT_NE(nodePools[0], nodePools[1]);
        for (const auto& pool : nodePools)
            EXPECT_EQ(pool->ReleasesEmptyArenas(), release);
        EXPECT_EQ(pools.GetThreadPool(96)->ReleasesEmptyArenas(), release);
    }
    // Existing users keep pools that only grow.
    misc::qvThreadPools defaults;
    EXPECT_FALSE(defaults.GetThreadPool(96)->ReleasesEmptyArenas());
}

// What a tool-path container keeps per move: a pooled node with the values
// in the appending thread's heap.
struct PooledRecord
{
    PooledRecord(int thread, int index, const misc::qvAutoPointer<misc::qvPrivateHeap>& heap)
        : m_thread(thread), m_index(index), m_values(heap)
    {
        const float values[] = {float(thread), float(index), float(thread + index)};
        // The number of values goes 1, 2, 3 and round again, so blocks of different sizes mix in
        // the heap.
        m_values.Assign(1 + index % 3, values);
    }
    int m_thread;
    int m_index;
    misc::qvPooledFloatArray m_values;
};

TEST(ThreadPools, ThreadsAppendingAtOnceNeverCorruptEachOther)
{
    constexpr int Threads = 8;
    constexpr int PerThread = 30000;
    misc::qvThreadPools pools;
    std::vector<std::unique_ptr<misc::qvMemoryPoolList<PooledRecord>>> lists(Threads);
    std::vector<misc::qvPrivateHeap*> heaps(Threads);
    RunTogether(Threads,
                [&](int t)
                {
                    // Each list is made on its own thread. Made on the main thread, the lists
                    // would share that thread's pool and the test would not cover separate pools.
                    lists[t] = std::make_unique<misc::qvMemoryPoolList<PooledRecord>>(
                        pools.GetThreadPool(misc::qvMemoryPoolList<PooledRecord>::GetNodeSize()));
                    // A bare pointer is enough for the later comparison, because the records in
                    // the list keep the heap alive.
                    heaps[t] = pools.GetThreadHeap().GetPointer();
                    for (int i = 0; i < PerThread; ++i)
                        lists[t]->Append(t, i, pools.GetThreadHeap());
                });
    EXPECT_EQ(std::set<misc::qvPrivateHeap*>(heaps.begin(), heaps.end()).size(), size_t(Threads));
    for (int t = 0; t < Threads; ++t)
    {
        ASSERT_EQ(lists[t]->GetCount(), uint32_t(PerThread));
        int i = 0;
        for (const PooledRecord& record : *lists[t])
        {
            ASSERT_EQ(record.m_thread, t);
            ASSERT_EQ(record.m_index, i);
            ASSERT_EQ(record.m_values.GetCount(), 1 + i % 3);
            ASSERT_EQ(record.m_values.GetHeap().GetPointer(), heaps[t]);
            // The largest sum is 7 + 29999 = 30006, which a float holds exactly, so equality can
            // be used.
            const float expected[] = {float(t), float(i), float(t + i)};
            for (int k = 0; k < record.m_values.GetCount(); ++k)
                ASSERT_EQ(record.m_values[k], expected[k]);
            ++i;
        }
    }
    // The records outlive the threads: their heaps are kept by the arrays.
    lists.clear();
}

TEST(ThreadPools, AnEndingThreadReleasesItsRecord)
{
    misc::qvThreadPools pools;
    misc::qvAutoPointer<misc::qvPrivateHeap> kept;
    misc::qvAutoPointer<misc::qvMemoryPool> keptPool;
    std::thread worker(
        [&]
        {
            kept = pools.GetThreadHeap();
            keptPool = pools.GetThreadPool(32);
            // The thread's record and the copy in this test are the two owners.
            EXPECT_EQ(kept.GetCount(), 2);
        });
    // The record goes as the thread ends, so the counts may be read only after the join.
    worker.join();
    // Only our copies are left, and they still work.
    EXPECT_EQ(kept.GetCount(), 1);
    EXPECT_EQ(keptPool.GetCount(), 1);
    kept->Free(kept->Alloc(100));
    keptPool->Free(keptPool->Alloc(32));
}

TEST(ThreadPools, ReleasingTheCallingThreadGivesItNewObjectsNextTime)
{
    misc::qvThreadPools pools;
    misc::qvAutoPointer<misc::qvPrivateHeap> before = pools.GetThreadHeap();
    EXPECT_EQ(before.GetCount(), 2);
    // Drops the calling thread's references before the thread ends. The copy held here keeps the
    // old heap alive, so the new one cannot reuse its address and the comparison below is sound.
    pools.ReleaseThreadRecord();
    EXPECT_EQ(before.GetCount(), 1);
    pools.ReleaseThreadRecord(); // nothing left to release
    misc::qvAutoPointer<misc::qvPrivateHeap> after = pools.GetThreadHeap();
    EXPECT_NE(after, before);
}

// The calling thread remembers the last record it found; a registry made
// where a dead one stood must not be handed the dead one's record.
TEST(ThreadPools, ARegistryAtADeadOnesAddressStartsAfresh)
{
    // Raw storage with the right size and alignment, so that two registries can be built one after
    // the other at the very same address.
    alignas(misc::qvThreadPools) unsigned char place[sizeof(misc::qvThreadPools)];
    // Both ways into the registry are tried as the first call on the new one, since either could
    // pick up a remembered record.
    for (bool viaPool : {false, true})
    {
        SCOPED_TRACE(viaPool ? "pool first" : "heap first");
        auto* first = new (place) misc::qvThreadPools;
        const misc::qvAutoPointer<misc::qvPrivateHeap> dead = first->GetThreadHeap();
        const misc::qvAutoPointer<misc::qvMemoryPool> deadPool = first->GetThreadPool(40);
        // An object built with placement new has no matching delete, so its destructor is called
        // by hand. The storage can then be used again.
        first->~qvThreadPools();

        auto* second = new (place) misc::qvThreadPools;
        ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
        if (viaPool) {
            EXPECT_NE(second->GetThreadPool(40), deadPool);
        }
        const misc::qvAutoPointer<misc::qvPrivateHeap> fresh = second->GetThreadHeap();
        EXPECT_NE(fresh, dead);
        // The dead registry's record had a pool, so a count of 0 when the heap is asked for first
        // shows that the new record began empty.
        EXPECT_EQ(second->GetThreadRecord().m_pools.size(), viaPool ? 1u : 0u);
        // Only ours and the new record's: nothing of the dead record is shared.
        EXPECT_EQ(dead.GetCount(), 1);
        EXPECT_EQ(fresh.GetCount(), 2);
        second->~qvThreadPools();
    }
}

TEST(ThreadPools, ARegistryDiesBeforeTheThreadsThatUsedIt)
{
    std::mutex lock;
    std::condition_variable changed;
    // Goes from 0 to 1 when the worker has its heap and to 2 when the registry has been destroyed.
    // The mutex guards it.
    int stage = 0;
    auto waitFor = [&](int wanted)
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waiting for at least the wanted stage means that a signal sent before the wait began is
        // not lost.
        changed.wait(guard, [&] { return stage >= wanted; });
    };
    auto advance = [&]
    {
        std::lock_guard<std::mutex> guard(lock);
        ++stage;
        changed.notify_all();
    };

    // Held by pointer so that the registry can be destroyed in the middle of the test, while the
    // worker is still running.
    auto registry = std::make_unique<misc::qvThreadPools>();
    misc::qvAutoPointer<misc::qvPrivateHeap> fromWorker;
    std::thread worker(
        [&]
        {
            fromWorker = registry->GetThreadHeap();
            advance();  // stage 1: the worker holds a record
            waitFor(2); // the registry is gone
            // Registries made afterwards (perhaps at the same address) start afresh.
            for (int i = 0; i < 3; ++i)
            {
                misc::qvThreadPools next;
                EXPECT_NE(next.GetThreadHeap(), fromWorker);
            }
        });
    waitFor(1);
    // The worker has a record but has not ended. Destroying the registry must release that
    // record's reference, so only fromWorker is left.
    registry.reset();
    EXPECT_EQ(fromWorker.GetCount(), 1);
    advance();
    worker.join();
    fromWorker->Free(fromWorker->Alloc(10));
}

TEST(ThreadPools, RegistriesReusingAnAddressShareNothing)
{
    std::vector<misc::qvAutoPointer<misc::qvPrivateHeap>> heaps;
    std::set<const void*> addresses;
    // Each registry is local to the loop body and dies at the end of a pass, so the next one is
    // likely to stand at the same address.
    for (int i = 0; i < 20; ++i)
    {
        misc::qvThreadPools pools;
        addresses.insert(&pools);
        // The heaps are kept to the end, so equal addresses in the set below could only mean that
        // a heap was handed out twice.
        heaps.push_back(pools.GetThreadHeap());
        pools.GetThreadPool(64);
    }
    std::set<misc::qvPrivateHeap*> distinct;
    for (const auto& heap : heaps)
    {
        EXPECT_EQ(heap.GetCount(), 1);
        distinct.insert(heap.GetPointer());
    }
    EXPECT_EQ(distinct.size(), heaps.size());
    // The case that matters happened at least once.
    EXPECT_LT(addresses.size(), heaps.size());
}

TEST(ThreadPools, ThreadsEndingWhileRegistriesDieStayConsistent)
{
    // Threads end, and registries die, in every order.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<std::unique_ptr<misc::qvThreadPools>> registries;
        for (int r = 0; r < 4; ++r)
            registries.push_back(std::make_unique<misc::qvThreadPools>());
        // Counts the workers that have finished with the registries. A registry must not be
        // destroyed while a thread is still calling it.
        std::atomic<int> done{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
        {
            workers.emplace_back(
                [&]
                {
                    for (auto& registry : registries)
                        registry->GetThreadHeap()->Alloc(16);
                    ++done;
                });
        }
        // Past this point the workers make no more calls, but their clean-up at thread end may
        // still be running. That is the overlap this test wants; it has no checks of its own and
        // passes if nothing crashes or hangs.
        while (done.load() < 4)
            std::this_thread::yield();
        // Half die while the threads are still ending, half afterwards.
        registries[round % 4].reset();
        // The pair moves on with each round, for example 3 and 0 in round 3, so registries are
        // destroyed in different orders.
        registries[(round + 1) % 4].reset();
        for (std::thread& worker : workers)
            worker.join();
        registries.clear();
    }
}

// ------------------------------------------------------------ chunked arrays

TEST(RealArrayLarge, ResizeMakesOneBlockBeyondTheWholeBlocks)
{
    // The number of blocks is count / 4 + 1, except that no elements means no blocks. The flag
    // decides whether the last block is full length or only holds the remainder: 7 gives 4 and 4,
    // or 4 and 3.
    const struct
    {
        uint64_t count;
        bool partial;
        std::vector<uint64_t> blocks;
    } cases[] = {
        {0, false, {}},
        {0, true, {}},
        {7, false, {4, 4}},
        {7, true, {4, 3}},
        // An exact multiple still gets the extra block, empty with the flag.
        {8, false, {4, 4, 4}},
        {8, true, {4, 4, 0}},
        {3, true, {3}},
        {4, true, {4, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + (c.partial ? " partial" : " whole"));
        misc::qvRealArrayLarge<double> array(4, c.partial);
        array.Resize(c.count);
        // The size is the count asked for, even where whole blocks have room for more.
        EXPECT_EQ(array.GetSize(), c.count);
        ASSERT_EQ(array.GetBlockCount(), c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); ++b)
            EXPECT_EQ(array.GetBlockLength(b), c.blocks[b]) << b;
        // Writing everything first and reading it in a second pass shows up two indices that lead
        // to the same element.
        for (uint64_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(array[i], 0.0);
            array[i] = double(i);
        }
        for (uint64_t i = 0; i < c.count; ++i)
            EXPECT_EQ(array[i], double(i));
    }
}

TEST(RealArrayLarge, ResizeReplacesTheContentsAndZeroEmptiesIt)
{
    misc::qvRealArrayLarge<int> array(3, true);
    array.Resize(5);
    array[4] = 9;
    // 10 / 3 + 1 = 4 blocks. The 9 stored before is not carried over; a caller that needs old
    // values has to save them first.
    array.Resize(10);
    EXPECT_EQ(array.GetBlockCount(), 4u);
    EXPECT_EQ(array[4], 0);
    array.Resize(0);
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetBlockCount(), 0u);
    ExpectError([] { misc::qvRealArrayLarge<int> none(0, false); },
                "qvRealArrayLarge: Block size must not be zero");
}

// Throws on the element that would make the live count reach the limit.
struct LimitedElement
{
    static int s_live;
    static int s_limit;
    // The check comes before the count. An object whose constructor throws is never destroyed, so
    // counting it first would leave the total one too high.
    LimitedElement()
    {
        if (s_live == s_limit)
            throw misc::qvException(0, "element refused", nullptr);
        ++s_live;
    }
    ~LimitedElement() { --s_live; }
};
int LimitedElement::s_live = 0;
// At zero no element can be built, so a test has to set the limit first.
int LimitedElement::s_limit = 0;

TEST(RealArrayLarge, AFailedResizeFreesWhatItMadeAndKeepsTheOldContents)
{
    LimitedElement::s_limit = 100;
    {
        misc::qvRealArrayLarge<LimitedElement> array(4, true);
        array.Resize(6);
        // Six elements make blocks of 4 and 2, with no spare elements because the flag is set.
        EXPECT_EQ(LimitedElement::s_live, 6);
        // The third block of the new contents fails.
        LimitedElement::s_limit = 6 + 9;
        // Blocks of 4, 4 and 3 are needed while the old 6 elements still live. After two blocks 14
        // are live; the third block builds one more, reaches the limit of 15 and fails on its
        // second element. Those nine must be destroyed again, leaving the old six.
        ExpectError([&] { array.Resize(11); }, "element refused");
        EXPECT_EQ(LimitedElement::s_live, 6);
        EXPECT_EQ(array.GetSize(), 6u);
        EXPECT_EQ(array.GetBlockCount(), 2u);
    }
    // Read after the inner scope, so the array's destructor has already run.
    EXPECT_EQ(LimitedElement::s_live, 0);
}

} // namespace

} // namespace test_memory_pools
