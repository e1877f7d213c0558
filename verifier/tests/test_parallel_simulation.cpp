/*
 * Tests how a range of tool moves is split into packets, simulated by several threads at once and
 * merged back into one result per move. A scripted subclass replaces the cutting by made-up
 * results and faults, so that packet borders, thread numbers, merging and failure handling can be
 * checked exactly. Further tests cover the choice of the thread count and the point where a run of
 * moves has to end and the serial loop takes over. The last part builds milling jobs in code, cuts
 * each one serially and then in parallel through the engine, and demands equal stock bytes and
 * equal reports for each move.
 */
#include "verifier/simulation/qvvParallelMoveSimulator.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <cstring>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace test_parallel_simulation
{

namespace
{

using Verifier::MoveCuttingResult;
using Verifier::qvvParallelMoveSimulator;
using Verifier::qvvToolMoveSimulationList;
typedef cadcam::qvTPoint3d<float> P3;

const char* const kSizeText =
    "Error in parallel simulation: Threads returned results with different list-sizes!";

// Builds the text of the [DebugEngine] section. It ends with a line break and inside that section,
// so RunBatch can append further settings lines to it directly.
std::string SettingsText(int32_t threads, int32_t packet, bool debug = false)
{
    return "[DebugEngine]\nParallelSolidThreadCount=" + std::to_string(threads) +
           "\nParallelSolidMovePacketSize=" + std::to_string(packet) +
           "\nShowDebugMessages=" + (debug ? "1" : "0") + "\n";
}

// A list of `count` moves with one end mill.
void FillList(qvvToolMoveSimulationList& list, uint32_t count)
{
    // The list gets its tool first; the moves then refer to it by index 0.
    list.AppendTool(qvvtest::MakeTool());
    for (uint32_t i = 0; i < count; ++i)
        list.AppendMove(qvvtest::MakeMove(0));
}

// What thread `thread` reports for move `move`: its own element flags and a
// box that tells move and thread apart, so a merge can be checked exactly.
MoveCuttingResult ThreadResult(uint32_t move, uint32_t thread)
{
    MoveCuttingResult result;
    // The second flag depends on both numbers: with three threads, move 4 (4 % 3 = 1) sets it for
    // thread 1 alone. A result merged into the wrong move therefore shows in the flags as well as
    // in the box.
    const Verifier::ElementResultFlags flags(true, move % 3 == thread % 3, true);
    // Each of the threads 0 to 3 writes an element of its own. The merged box alone would not
    // betray a lost thread in the middle: threads 0 and 2 already span y 0 to 2, so thread 1 is
    // missed only through the flags of element 1.
    result.SetElementFlags(static_cast<int32_t>(thread % 4), flags,
                           MoveCuttingResult::Box(P3(float(move), float(thread), 0.0f),
                                                  P3(float(move), float(thread), 1.0f)));
    return result;
}

// The merge of all threads' results for one move, built independently.
MoveCuttingResult ExpectedMerge(uint32_t move, uint32_t threads)
{
    MoveCuttingResult expected;
    for (uint32_t t = 0; t < threads; ++t)
    {
        const MoveCuttingResult part = ThreadResult(move, t);
        for (int32_t element = 0; element < 4; ++element)
        {
            // The flags held so far are combined with the new ones before they are set, so a
            // thread that reports nothing for an element can't wipe out what an earlier thread
            // reported for it.
            const Verifier::ElementResultFlags both =
                expected.GetElementFlags(element) | part.GetElementFlags(element);
            expected.SetElementFlags(element, both, part.GetChangedBox());
        }
    }
    return expected;
}

void ExpectSameResult(const MoveCuttingResult& expected, const MoveCuttingResult& actual)
{
    // Flags and box corners are compared for exact equality, without a float tolerance. Serial and
    // parallel runs are meant to give the same numbers, so even a difference in the last bit
    // counts as a failure.
    EXPECT_EQ(expected.GetFlags(), actual.GetFlags());
    const MoveCuttingResult::Box& a = expected.GetChangedBox();
    const MoveCuttingResult::Box& b = actual.GetChangedBox();
    EXPECT_EQ(a.m_min.x, b.m_min.x);
    EXPECT_EQ(a.m_min.y, b.m_min.y);
    EXPECT_EQ(a.m_min.z, b.m_min.z);
    EXPECT_EQ(a.m_max.x, b.m_max.x);
    EXPECT_EQ(a.m_max.y, b.m_max.y);
    EXPECT_EQ(a.m_max.z, b.m_max.z);
}

// One call of a thread's part of a packet.
struct PacketCall
{
    int32_t m_division;
    int32_t m_divisions;
    uint32_t m_first;
    uint32_t m_stop;
    int m_ompThread;
    // Orders calls by packet start, then by sub-grid. The threads record their calls in whatever
    // order they happen to run, so sorting is what makes the record comparable with an expected
    // list.
    bool operator<(const PacketCall& o) const
    {
        return std::tie(m_first, m_division) < std::tie(o.m_first, o.m_division);
    }
};

// Replaces the move loop by scripted results and faults.
class ScriptedSimulator : public qvvParallelMoveSimulator
{
public:
    enum Fault
    {
        NONE,
        QV_EXCEPTION,
        STD_EXCEPTION,
        OTHER_EXCEPTION,
        SHORT_LIST
    };

    // The thread count is given here by the test, which is why most tests leave the count in their
    // settings at 0.
    explicit ScriptedSimulator(uint32_t threads) : qvvParallelMoveSimulator(threads) {}

    // Arms a fault for one sub-grid, in every packet that starts at `fromMove` or later. Division
    // numbers start at 0, so -1 matches no thread and disarms it. The fault fields are written
    // without the mutex: call this only while no range is being simulated.
    void FailOn(int32_t division, Fault fault, const std::string& text = std::string(),
                uint32_t fromMove = 0)
    {
        m_faultDivision = division;
        m_fault = fault;
        m_faultText = text;
        m_faultFromMove = fromMove;
    }

    // Returns a sorted copy of the calls recorded since construction. The record is not cleared
    // between ranges, so a second SimulateRange on the same simulator adds to it.
    std::vector<PacketCall> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<PacketCall> calls = m_calls;
        std::sort(calls.begin(), calls.end());
        return calls;
    }

protected:
    // Stands in for one thread's share of a packet: it notes the call, appends one result per move
    // in move order, and then raises the armed fault, if any. The move list and the scratch are
    // not touched.
    void SimulatePacket(qvvToolMoveSimulationList&, uint32_t first, uint32_t stop,
                        const Verifier::MoveSimulationContext&,
                        const FieldInterleaving& interleaving, Verifier::ElementSimulationScratch&,
                        std::vector<MoveCuttingResult>& results) override
    {
        {
            // The threads of a team run this at the same time and share m_calls. The call is noted
            // before any fault is raised, so calls that fail are counted too.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back({interleaving.GetDivisionNumber(), interleaving.GetDivisionCount(),
                               first, stop, omp_get_thread_num()});
        }
        const uint32_t thread = static_cast<uint32_t>(interleaving.GetDivisionNumber());
        for (uint32_t move = first; move < stop; ++move)
            results.push_back(ThreadResult(move, thread));
        // The fault comes after the full list has been filled. A thread that throws thus leaves a
        // list of the right size behind, and the failure can be noticed through the exception but
        // not through the size.
        if (interleaving.GetDivisionNumber() != m_faultDivision || first < m_faultFromMove)
            return;
        switch (m_fault)
        {
        case QV_EXCEPTION:
            // The error code 7 is a marker: the failure test expects code 0 from the exception
            // that reaches the caller, so the original must not simply be passed on with its code.
            throw misc::qvException(7, m_faultText, nullptr);
        case STD_EXCEPTION:
            throw std::runtime_error(m_faultText);
        case OTHER_EXCEPTION:
            throw 42;
        case SHORT_LIST:
            // Gives one result too few without throwing, for example 8 instead of 9, so the
            // simulator has to find the fault by comparing list sizes.
            results.pop_back();
            break;
        case NONE:
            break;
        }
    }

private:
    // Guards m_calls alone. The fault fields below are set between ranges and just read while
    // threads run.
    std::mutex m_mutex;
    std::vector<PacketCall> m_calls;
    // -1 matches no sub-grid, so a new simulator runs without faults.
    int32_t m_faultDivision = -1;
    Fault m_fault = NONE;
    std::string m_faultText;
    uint32_t m_faultFromMove = 0;
};

// Picks the captured debug lines that contain `part`, in the order of capture, so tests can count
// a message without depending on other output.
std::vector<std::string> LinesWith(const qvvtest::DebugCapture& capture, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : capture.Lines())
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

// # Packets, threads and the merge

TEST(ParallelMoveSimulator, EveryThreadSimulatesEveryPacketOnItsSubGridAndResultsMergeInOrder)
{
    // 20 moves are left from move 3 on. Packets of 7 give [3, 10), [10, 17) and a short last one,
    // [17, 23); packets of 1 give 20 of them, and 50000 puts the whole range into one.
    const uint32_t kMoves = 23;
    const uint32_t kFirst = 3;
    for (uint32_t threads : {1u, 2u, 3u, 4u})
    {
        for (int32_t packet : {1, 7, 50000})
        {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", packet " +
                         std::to_string(packet));
            qvvtest::ScopedDebugSettings settings(SettingsText(0, packet));
            qvvToolMoveSimulationList list;
            FillList(list, kMoves);
            list.SetNextMoveToSimulate(kFirst);
            ScriptedSimulator simulator(threads);
            EXPECT_EQ(threads, simulator.GetThreadCount());

            // Results already held stay in front of the new ones.
            std::vector<MoveCuttingResult> results(2);
            simulator.SimulateRange(list, kMoves, Verifier::MoveSimulationContext(), results);

            // 2 results held before plus 20 new ones make 22. Move 3 lands at index 2 and move 22
            // at index 21.
            ASSERT_EQ(2u + kMoves - kFirst, results.size());
            // The two results held before must still be in their default state, so a merge that
            // forgets the offset of the new results is caught here.
            EXPECT_FALSE(results[0].GetCombinedFlags().m_cut);
            EXPECT_TRUE(results[1].GetChangedBox().IsEmpty());
            for (uint32_t move = kFirst; move < kMoves; ++move)
            {
                SCOPED_TRACE("move " + std::to_string(move));
                ExpectSameResult(ExpectedMerge(move, threads), results[2 + move - kFirst]);
            }
            // The simulator does not advance the list.
            EXPECT_EQ(kFirst, list.GetNextMoveToSimulate());

            // Packets [3, 3 + packet), ...; each one on every sub-grid, on
            // the OpenMP thread of that number.
            std::vector<PacketCall> expected;
            // Lists the calls by packet start and then by sub-grid, the order in which Calls()
            // sorts them, so both lists can be compared index by index. With 3 threads and packets
            // of 7 that makes 3 x 3 = 9 calls.
            for (uint32_t start = kFirst; start < kMoves;)
            {
                const uint32_t end = std::min<uint32_t>(start + uint32_t(packet), kMoves);
                for (uint32_t t = 0; t < threads; ++t)
                    expected.push_back({int32_t(t), int32_t(threads), start, end, int(t)});
                start = end;
            }
            // Comparing the number of calls first also rules out a packet that is simulated twice,
            // which the merged results alone need not show.
            const std::vector<PacketCall> calls = simulator.Calls();
            ASSERT_EQ(expected.size(), calls.size());
            for (size_t i = 0; i < calls.size(); ++i)
            {
                EXPECT_EQ(expected[i].m_division, calls[i].m_division);
                EXPECT_EQ(expected[i].m_divisions, calls[i].m_divisions);
                EXPECT_EQ(expected[i].m_first, calls[i].m_first);
                EXPECT_EQ(expected[i].m_stop, calls[i].m_stop);
                EXPECT_EQ(expected[i].m_ompThread, calls[i].m_ompThread);
            }
        }
    }
}

TEST(ParallelMoveSimulator, ThreadsMergeTheMoveOffsetsOfTheirOwnStride)
{
    // 3 threads, a packet of 7 moves: thread t merges offsets t, t + 3, ...
    const std::vector<std::set<size_t>> owned = {{0, 3, 6}, {1, 4}, {2, 5}};
    std::vector<std::vector<MoveCuttingResult>> threadResults(3);
    // Every thread has a result for all 7 moves, since each of them simulated the whole packet on
    // its own sub-grid. What is divided among the threads is the merging: each one writes its own
    // slots of the global list, so no two write the same slot.
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t g = 0; g < 7; ++g)
            threadResults[t].push_back(ThreadResult(g, t));
    const std::vector<const std::vector<MoveCuttingResult>*> lists = {
        &threadResults[0], &threadResults[1], &threadResults[2]};

    for (uint32_t thread = 0; thread < 3; ++thread)
    {
        SCOPED_TRACE("thread " + std::to_string(thread));
        // A fresh list for each thread shows what that thread wrote by itself. The packet starts
        // at index 1 here, so slot 0 has to stay untouched.
        std::vector<MoveCuttingResult> global(1 + 7);
        ASSERT_TRUE(qvvParallelMoveSimulator::MergeThreadResults(lists, thread, 3, 1, 7, global));
        EXPECT_TRUE(global[0].GetChangedBox().IsEmpty());
        for (size_t g = 0; g < 7; ++g)
        {
            SCOPED_TRACE("offset " + std::to_string(g));
            // An owned slot must hold the merge of all three lists, not just the thread's own
            // part; every other slot must still be a default result.
            if (owned[thread].count(g) != 0)
                ExpectSameResult(ExpectedMerge(uint32_t(g), 3), global[1 + g]);
            else
                ExpectSameResult(MoveCuttingResult(), global[1 + g]);
        }
    }

    // A list of another size, or a global list too short: nothing merged.
    std::vector<MoveCuttingResult> global(7);
    // `lists` holds pointers to these vectors, so the shortened list is seen by the next call. The
    // merge is asked for as thread 0 while list 1 is the short one: a thread must check the lists
    // of the others and not just its own.
    threadResults[1].pop_back();
    EXPECT_FALSE(qvvParallelMoveSimulator::MergeThreadResults(lists, 0, 3, 0, 7, global));
    threadResults[1].push_back(ThreadResult(6, 1));
    // All lists fit again, but 7 results from index 1 on need a global list of 8 and this one has
    // 7.
    EXPECT_FALSE(qvvParallelMoveSimulator::MergeThreadResults(lists, 0, 3, 1, 7, global));
    for (const MoveCuttingResult& result : global)
        ExpectSameResult(MoveCuttingResult(), result);
}

// # Failures

TEST(ParallelMoveSimulator, AWorkerFailureInThreadTwoOfFourIsThrownOnceAndTheSimulatorRecovers)
{
    struct Case
    {
        const char* name;
        ScriptedSimulator::Fault fault;
        std::string text;
        std::string thrown;
        std::string line;
    };
    // Longer than the 3000 characters that reach the caller in the exception. The debug line, in
    // contrast, is expected to hold all 3100.
    const std::string longText(3100, 'n');
    const std::vector<Case> cases = {
        {"qv", ScriptedSimulator::QV_EXCEPTION, "Nail out of range", "Nail out of range",
         "QV-Exception in a worker-thread: Nail out of range"},
        {"std", ScriptedSimulator::STD_EXCEPTION, "bad alloc here", "bad alloc here",
         "Std-Exception in a worker-thread: bad alloc here"},
        {"other", ScriptedSimulator::OTHER_EXCEPTION, "", "",
         "Unknown exception in a worker-thread!"},
        {"long", ScriptedSimulator::QV_EXCEPTION, longText, longText.substr(0, 3000),
         "QV-Exception in a worker-thread: " + longText},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Debug messages are switched on because the test reads the failure from the captured log
        // as well as from the exception.
        qvvtest::ScopedDebugSettings settings(SettingsText(0, 7, true));
        qvvtest::DebugCapture capture;
        qvvToolMoveSimulationList list;
        // 20 moves in packets of 7 give [0, 7), [7, 14) and [14, 20).
        FillList(list, 20);
        ScriptedSimulator simulator(4);
        // The first packet [0, 7) passes, the second fails in thread 2.
        simulator.FailOn(2, c.fault, c.text, 7);
        std::vector<MoveCuttingResult> results;
        // Counts the exceptions that arrive, so that a range which ends without any is noticed
        // too. An exception of another type is not caught here and fails the test.
        int thrown = 0;
        try
        {
            simulator.SimulateRange(list, 20, Verifier::MoveSimulationContext(), results);
        }
        catch (const misc::qvException& error)
        {
            ++thrown;
            // The scripted exception carries code 7. What arrives is a new exception raised on the
            // calling thread, with the text kept and the code 0.
            EXPECT_EQ(0u, error.GetErrorCode());
            EXPECT_EQ(c.thrown, error.GetErrorMessage());
        }
        EXPECT_EQ(1, thrown);
        // The finished packet keeps its results; the failed one gets none
        // and the packets after it are not started.
        EXPECT_EQ(7u, results.size());
        // Packet 7 must show four calls, as the other three threads run their part although thread
        // 2 fails. An entry for 14 would mean that a packet was started after the failure.
        std::map<uint32_t, int> callsPerPacket;
        for (const PacketCall& call : simulator.Calls())
            ++callsPerPacket[call.m_first];
        EXPECT_EQ((std::map<uint32_t, int>{{0, 4}, {7, 4}}), callsPerPacket);
        const std::vector<std::string> lines = LinesWith(capture, "worker-thread");
        // One failure gives one line in the log, however many threads are in the team.
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(c.line));

        // The same simulator runs the next range normally.
        simulator.FailOn(-1, ScriptedSimulator::NONE);
        // The range starts again at the packet that failed, so 20 - 7 = 13 results are expected
        // and move 7 lands at index 0.
        list.SetNextMoveToSimulate(7);
        results.clear();
        simulator.SimulateRange(list, 20, Verifier::MoveSimulationContext(), results);
        ASSERT_EQ(13u, results.size());
        for (uint32_t move = 7; move < 20; ++move)
            ExpectSameResult(ExpectedMerge(move, 4), results[move - 7]);
    }
}

TEST(ParallelMoveSimulator, ThreadsWithResultListsOfDifferentSizesFailThePacket)
{
    qvvtest::ScopedDebugSettings settings(SettingsText(0, 50000));
    qvvToolMoveSimulationList list;
    FillList(list, 9);
    // Repeated: the failure is found inside the region, where a thread that
    // misjudges it would leave the others waiting at a barrier.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        ScriptedSimulator simulator(3);
        simulator.FailOn(1, ScriptedSimulator::SHORT_LIST);
        // One result is held beforehand. After the failure the size must still be 1, which shows
        // that nothing of the failed packet, nor space reserved for it, stays behind.
        std::vector<MoveCuttingResult> results(1);
        qvvtest::ExpectQvError(
            [&] { simulator.SimulateRange(list, 9, Verifier::MoveSimulationContext(), results); },
            kSizeText);
        EXPECT_EQ(1u, results.size());

        simulator.FailOn(-1, ScriptedSimulator::NONE);
        // The failed call did not advance the list, so the same range from move 0 runs again and
        // adds its 9 results to the one held.
        simulator.SimulateRange(list, 9, Verifier::MoveSimulationContext(), results);
        EXPECT_EQ(10u, results.size());
    }
}

TEST(ParallelMoveSimulator, FewerThreadsThanAskedSimulatesTheSubGridsInTurn)
{
    // Inside an active region with one active level allowed, the run time
    // gives the inner region a single thread.
    qvvtest::ScopedDebugSettings settings(SettingsText(0, 4));
    qvvToolMoveSimulationList list;
    FillList(list, 10);
    ScriptedSimulator simulator(3);
    std::vector<MoveCuttingResult> results;
    // The setting applies beyond this test, so the old value is kept and put back right after the
    // region, before the skip or an assertion can leave the function.
    const int levels = omp_get_max_active_levels();
    omp_set_max_active_levels(1);
    // An exception must not leave an OpenMP region, as that would end the program. Its text is
    // therefore carried out in this string and checked afterwards.
    std::string error;
    int team = 0;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            // Taken inside the region, where the size of the team is known. With a team of one the
            // outer region would not count as active and the inner one could still get its
            // threads, so the test then has nothing to show and is skipped.
            team = omp_get_num_threads();
            try
            {
                simulator.SimulateRange(list, 10, Verifier::MoveSimulationContext(), results);
            }
            catch (const misc::qvException& e)
            {
                error = e.GetErrorMessage();
            }
        }
    }
    omp_set_max_active_levels(levels);
    if (team < 2)
        GTEST_SKIP() << "the run time gave no second thread";

    EXPECT_EQ("", error);
    ASSERT_EQ(10u, results.size());
    for (uint32_t move = 0; move < 10; ++move)
        ExpectSameResult(ExpectedMerge(move, 3), results[move]);
    // Every sub-grid of every packet, none skipped.
    const std::vector<PacketCall> calls = simulator.Calls();
    // Packets [0, 4), [4, 8) and [8, 10) on 3 sub-grids each make 9 calls, although a single
    // thread does them all.
    ASSERT_EQ(9u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(int32_t(i % 3), calls[i].m_division);
        EXPECT_EQ(3, calls[i].m_divisions);
        // The integer division drops the sub-grid: calls 0 to 2 start at move 0, calls 3 to 5 at 4
        // and calls 6 to 8 at 8.
        EXPECT_EQ(uint32_t(i / 3 * 4), calls[i].m_first);
    }
}

TEST(ParallelMoveSimulator, PacketSizesBelowOneAreTakenAsOne)
{
    // A packet size of 0 taken as it stands would make no progress through the range, and a
    // negative one turned into an unsigned number would become huge.
    for (int32_t packet : {0, -5})
    {
        SCOPED_TRACE(packet);
        qvvtest::ScopedDebugSettings settings(SettingsText(0, packet));
        qvvToolMoveSimulationList list;
        FillList(list, 3);
        ScriptedSimulator simulator(2);
        std::vector<MoveCuttingResult> results;
        simulator.SimulateRange(list, 3, Verifier::MoveSimulationContext(), results);
        EXPECT_EQ(3u, results.size());
        const std::vector<PacketCall> calls = simulator.Calls();
        // 3 packets of one move on 2 sub-grids each.
        ASSERT_EQ(6u, calls.size());
        for (const PacketCall& call : calls)
            EXPECT_EQ(call.m_first + 1, call.m_stop);
    }
}

TEST(ParallelMoveSimulator, RangesOutsideTheListAreRefusedOrEmpty)
{
    qvvToolMoveSimulationList list;
    FillList(list, 5);
    list.SetNextMoveToSimulate(3);
    ScriptedSimulator simulator(2);
    std::vector<MoveCuttingResult> results;
    // The stopping index is exclusive, so 5 would be the highest valid value for this list and 6
    // is refused before any packet starts.
    qvvtest::ExpectQvError(
        [&] { simulator.SimulateRange(list, 6, Verifier::MoveSimulationContext(), results); },
        "Stopping index is out of range, can't simulate tool-moves!");
    // A stop at the next move, and one before it, both mean an empty range: no error and no calls.
    // The distance from 3 to 2 must not wrap around as an unsigned number.
    simulator.SimulateRange(list, 3, Verifier::MoveSimulationContext(), results);
    simulator.SimulateRange(list, 2, Verifier::MoveSimulationContext(), results);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(simulator.Calls().empty());
}

// # The engine's holder

TEST(ParallelMoveSimulator, TheHolderIsRefilledWhenTheWantedThreadCountChanges)
{
    misc::qvAutoPointer<qvvParallelMoveSimulator> holder;
    qvvParallelMoveSimulator* first = nullptr;
    {
        qvvtest::ScopedDebugSettings settings(SettingsText(3, 50000, true));
        qvvtest::DebugCapture capture;
        qvvParallelMoveSimulator& simulator = Verifier::GetParallelSimulator(holder);
        first = &simulator;
        EXPECT_EQ(3u, simulator.GetThreadCount());
        EXPECT_EQ(first, holder.GetPointer());
        // A second request with the same wanted count must give back the same object. The single
        // log line checked below confirms that no second simulator was started.
        EXPECT_EQ(first, &Verifier::GetParallelSimulator(holder));
        const std::vector<std::string> lines = LinesWith(capture, "Starting parallel-simulator");
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos,
                  lines[0].find("Starting parallel-simulator with 3 main threads."));
    }
    {
        qvvtest::ScopedDebugSettings settings(SettingsText(2, 50000));
        qvvParallelMoveSimulator& simulator = Verifier::GetParallelSimulator(holder);
        // The new count is the evidence that the simulator was replaced. Its address would be
        // none, since a new object may land where the old one was.
        EXPECT_EQ(2u, simulator.GetThreadCount());
        EXPECT_EQ(&simulator, holder.GetPointer());
    }
    // 0: the physical cores, at most 4 (also for a simulator made with 0).
    const int32_t cores = misc::GetPhysicalCoreCount();
    // For example, 16 cores give 4, 2 cores give 2, and a core count of 0 or below gives 1.
    const uint32_t automatic = uint32_t(std::min(std::max(cores, 1), 4));
    EXPECT_EQ(automatic, qvvParallelMoveSimulator::ResolveThreadCount(0));
    EXPECT_EQ(automatic, qvvParallelMoveSimulator(0).GetThreadCount());
    // The limit of 4 holds for the automatic choice; a count that is asked for explicitly is taken
    // as it is.
    EXPECT_EQ(6u, qvvParallelMoveSimulator::ResolveThreadCount(6));
    qvvtest::ScopedDebugSettings settings(SettingsText(0, 50000));
    EXPECT_EQ(automatic, Verifier::GetParallelSimulator(holder).GetThreadCount());
}

// # Run ends

class ParallelRunEnd : public ::testing::Test
{
protected:
    // The values double as tool indices: a move made with WIRE uses tool 1. SetUp has to append
    // the tools in this same order.
    enum Kind
    {
        MILL,
        WIRE,
        LATHE
    };

    // Fills the list with three tools and nine moves. It appends and does not clear, so a test
    // that calls it again must empty the list first.
    void SetUp() override
    {
        m_list.AppendTool(qvvtest::MakeTool());
        m_list.AppendTool(misc::qvAutoPointer<Verifier::qvvTool>(new Verifier::qvvTool(
            cadcam::qvConstToolPtr(new cadcam::qvWireTool(1.0f, 2.0f, kMetric)))));
        m_list.AppendTool(misc::qvAutoPointer<Verifier::qvvTool>(
            new Verifier::qvvTool(cadcam::qvConstToolPtr(new cadcam::qvLatheTool()))));
        for (Kind kind : {MILL, MILL, WIRE, MILL, LATHE, MILL, MILL, MILL, MILL})
            m_list.AppendMove(qvvtest::MakeMove(kind));
    }

    // Returns the exclusive end of the run that starts at `next`. A result equal to `next` means
    // that no move can go to the threads.
    uint32_t EndFrom(uint32_t next, uint32_t stop)
    {
        m_list.SetNextMoveToSimulate(next);
        return Verifier::FindParallelRunEnd(m_list, stop);
    }

    // Takes over the raw `event` and hands it to the list in an owning pointer, so the caller must
    // not delete or reuse it.
    void AddEvent(int32_t index, qvvToolMoveSimulationList::Event* event, bool applied = false)
    {
        event->SetApplied(applied);
        m_list.AddEvent(index, misc::qvAutoPointer<qvvToolMoveSimulationList::Event>(event));
    }

    // Returns a new event that belongs to the caller until it is given to AddEvent.
    static qvvToolMoveSimulationList::Event* ChunkEvent()
    {
        return new qvvToolMoveSimulationList::DeleteOrKeepChunksEvent(
            Verifier::qvvTurningSpindleState(), qvVeskanVerifier::TRA_X,
            std::vector<P3>{P3(1, 1, 1)}, 0.5f, false);
    }

    static constexpr measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
    qvvToolMoveSimulationList m_list;
};

TEST_F(ParallelRunEnd, ARunHoldsRevolvedAndWireMovesAndEndsBeforeAnyOther)
{
    // Tools by move: mill, mill, wire, mill, lathe, mill, mill, mill, mill.
    EXPECT_EQ(4u, EndFrom(0, 9));
    // Here the stop at 3 comes before the lathe move at 4 and limits the run; the wire move at 2
    // does not.
    EXPECT_EQ(3u, EndFrom(0, 3));
    // A lathe move at the start: an empty run, simulated serially alone.
    EXPECT_EQ(4u, EndFrom(4, 9));
    EXPECT_EQ(9u, EndFrom(5, 9));
    EXPECT_EQ(5u, EndFrom(5, 5));
}

TEST_F(ParallelRunEnd, ARunStopsShortOfChunkAndSpindleEventsNotYetApplied)
{
    struct Case
    {
        const char* name;
        int32_t index;
        int event; // 0 tool change, 1 chunk, 2 spindle reset
        bool applied;
        uint32_t next;
        uint32_t end;
    };
    // An event not yet applied at an index after `next` ends the run at index - 1: index 7 gives
    // 6, and index 9, one past the last move, gives 8. Index 6 gives 5, an empty run, and so does
    // an event on move 5 itself. Applied events, tool changes and events before `next` don't
    // shorten the run. In the last case the lathe move at 4 comes sooner than the event's limit of
    // 6.
    const std::vector<Case> cases = {
        // The move before the event is left to the serial loop, which
        // applies the event once, on the calling thread.
        {"chunk inside", 7, 1, false, 5, 6},
        {"spindle inside", 7, 2, false, 5, 6},
        {"chunk behind the last move", 9, 1, false, 5, 8},
        {"spindle right after the first", 6, 2, false, 5, 5},
        {"chunk on the first", 5, 1, false, 5, 5},
        {"applied chunk", 7, 1, true, 5, 9},
        {"applied spindle", 7, 2, true, 5, 9},
        {"tool change", 7, 0, false, 5, 9},
        {"chunk before the first", 4, 1, false, 5, 9},
        {"lathe move first", 7, 1, false, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one fixture object. Without emptying and refilling the list, the events
        // of earlier cases would still be there and shorten later runs.
        m_list.Clear();
        SetUp();
        if (c.event == 0)
            AddEvent(c.index, new qvvToolMoveSimulationList::ToolChangeEvent(), c.applied);
        else if (c.event == 1)
            AddEvent(c.index, ChunkEvent(), c.applied);
        else
            AddEvent(c.index, new qvvToolMoveSimulationList::ResetTurningSpindleModeEvent(),
                     c.applied);
        EXPECT_EQ(c.end, EndFrom(c.next, 9));
    }
}

TEST_F(ParallelRunEnd, AMoveWhoseToolEntryHoldsNoToolIsRefused)
{
    // Tool 0 is the mill used by moves 5 to 8, so the very first move of the run meets the empty
    // entry.
    m_list.GetTools()[0].m_tool = misc::qvAutoPointer<Verifier::qvvTool>();
    qvvtest::ExpectQvError([&] { EndFrom(5, 9); }, "Accessing QV_NULL pointer");
}

// # Batches through the engine: serial and parallel cut the same nails

// The engine with the per-move results of its last batch in view.
class BatchEngine : public Verifier::qvvEngine
{
public:
    // Refers to a member of the engine, so the caller has to copy the results while the engine is
    // alive, as RunBatch does.
    const std::vector<MoveCuttingResult>& CuttingResults() const { return m_cuttingResults; }
};

typedef MATH::Frame<float> Frame;
typedef MATH::Quaternion<float> Quat;

// One move with the tool's position and orientation at both ends. The job builders start each move
// where the one before ended.
struct JobMove
{
    Frame m_from;
    Frame m_to;
    bool m_rapid = false;
};

enum class JobTool
{
    Flat,
    Ball,
    BullNose
};

// The builders fill this struct by position, so the order of the members matters: a new member in
// the middle would shift the values after it. Lines put into m_settings must end with a line
// break, since they are appended to the settings text as they are.
struct Job
{
    const char* m_name;
    std::vector<JobMove> m_moves;
    float m_precision;
    double m_toolDiameter;
    // Packets of one move each cost a parallel region per move: long jobs
    // try short packets of a few moves instead.
    std::vector<int32_t> m_packets;
    JobTool m_tool = JobTool::Flat;
    // Further [DebugEngine] lines.
    std::string m_settings;
    // A short holder, and the shank, arbor and holder checked for collisions.
    bool m_lowHolder = false;
};

// The job's mill: the holder sits 80 mm above the tip unless `shortHolder`,
// which brings a holder of 16 mm diameter down to about 9 mm above the tip,
// so that deep moves drag the shank, the arbor and the holder through the
// stock.
cadcam::qvConstToolPtr MakeJobTool(const Job& job, bool shortHolder)
{
    // The plain flat mill comes ready from the test support. A ball, a bull nose or any tool with
    // a short holder is put together below.
    if (job.m_tool == JobTool::Flat && !shortHolder)
        return qvvtest::EndMill(job.m_toolDiameter);
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    // Diameter, then height.
    const cadcam::qvHolderDefinition<double> holder(shortHolder ? 16 : 20, shortHolder ? 20 : 100,
                                                    metric);
    const cadcam::qvArborDefinition<double> arbor(shortHolder ? 6 : 20, shortHolder ? 3 : 60,
                                                  metric);
    // With the short holder, a shoulder of 6 and an arbor of 3 add up to the 9 mm at which the
    // holder begins. At a tip height of 5 it thus starts at 14, well inside a stock 20 mm high.
    const double shoulder = shortHolder ? 6 : 100, flutes = shortHolder ? 4 : 80;
    const double d = job.m_toolDiameter;
    cadcam::qvTool* tool = nullptr;
    if (job.m_tool == JobTool::Ball)
        tool = new cadcam::qvSpherMill(d, holder, shoulder, flutes, arbor, metric);
    else if (job.m_tool == JobTool::BullNose)
        tool = new cadcam::qvBullMill(d, holder, shoulder, flutes, arbor, 0.3 * d, metric);
    else
        tool = new cadcam::qvEndMill(d, holder, shoulder, flutes, arbor, metric);
    // From here on the shared pointer owns the tool that was created with plain new above.
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(tool));
}

// A raster of slots at changing depths with steps between them; the 5-axis
// form tilts the tool differently at the two ends of each move.
Job RasterJob(int fiveAxis)
{
    // 10 lines of one step and 4 pieces make 50 moves, few enough to try packets of a single move.
    Job job{"a raster spread over the stock", {}, 0.5f, 6.0, {1, 7, 50000}, JobTool::Flat, ""};
    const auto at = [&](float x, float y, float z, int k)
    {
        Quat orientation;
        if (fiveAxis)
        {
            // `k` grows with each position, so the tool leans differently at the start and the end
            // of a move and turns while it cuts. With `fiveAxis` at 0 the orientation stays the
            // default one.
            const float tilt = 0.25f * std::sin(0.7f * float(k));
            P3 axis(tilt, 0.15f * std::cos(1.3f * float(k)), 1.0f);
            // The axis is built with z = 1 and is longer than 1 as soon as it leans, so it is
            // scaled to unit length before it is used as a direction.
            const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
            orientation =
                Quat::FromDirection(P3(axis.x / length, axis.y / length, axis.z / length), 0.0f);
        }
        return Frame(P3(x, y, z), orientation);
    };
    int k = 0;
    Frame last = at(2.0f, 3.0f, 25.0f, k++);
    for (int line = 0; line < 10; ++line)
    {
        const float y = 3.0f + 2.5f * float(line);
        const float z = 17.0f - float(line % 4);
        const bool forward = line % 2 == 0;
        const Frame plunge = at(forward ? 2.0f : 38.0f, y, z, k++);
        job.m_moves.push_back({last, plunge});
        last = plunge;
        for (int piece = 1; piece <= 4; ++piece)
        {
            const float x = forward ? 2.0f + 9.0f * float(piece) : 38.0f - 9.0f * float(piece);
            // A ramp inside the slot, so neighbouring moves differ in depth.
            const Frame next = at(x, y, z - 0.4f * float(piece % 2), k++);
            job.m_moves.push_back({last, next});
            last = next;
        }
    }
    return job;
}

// Roughing at levels in short moves with a rapid retract, move over and
// approach after every pass; `corner` crowds the passes into 6 x 5 mm of
// the stock, so that most threads' rows see no move at all.
Job RoughingJob(int corner)
{
    Job job{corner ? "roughing crowded into one corner" : "roughing spread over the stock",
            {},
            0.1f,
            2.5,
            {13, 50000},
            JobTool::Flat,
            ""};
    const float x0 = 2.0f, x1 = corner ? 8.0f : 38.0f;
    const float y0 = 2.0f, y1 = corner ? 7.0f : 28.0f;
    const float step = corner ? 0.33f : 1.3f;
    const float safe = 25.0f;
    Frame last(P3(x0, y0, safe), Quat());
    const auto to = [&](float x, float y, float z, bool rapid)
    {
        const Frame next(P3(x, y, z), Quat());
        job.m_moves.push_back({last, next, rapid});
        last = next;
    };
    // Gives two levels, z = 16 and z = 12.5; the next value, 9, no longer passes the test.
    for (float z = 16.0f; z > 9.0f; z -= 3.5f)
    {
        for (float y = y0; y <= y1; y += step)
        {
            // On the very first pass this is a move of no length, since the tool already stands
            // there. Zero-length moves are thus part of the comparison.
            to(x0, y, safe, true);
            // The approach ends 4 mm above the level: at 20, the top of the stock, on the first
            // level and at 16.5 on the second, half a millimetre above the floor already cut.
            to(x0, y, z + 4.0f, true);
            to(x0, y, z, false);
            // The bound lies one step past x1 so that the last move, shortened by std::min, ends
            // exactly there. In the corner form x goes 2.85 ... 7.95 and then 8.8, which is cut
            // back to 8: eight feed moves, the last of them just 0.05 mm long.
            for (float x = x0 + 0.85f; x < x1 + 0.85f; x += 0.85f)
                to(std::min(x, x1), y, z, false);
            to(x1, y, safe, true);
        }
    }
    return job;
}

// Zigzag finishing over a waved surface with a ball (variant 0) or a bull
// nose (variant 1) in moves of under a millimetre: every move cuts a little,
// and neighbouring lines overlap.
Job FinishingJob(int bullNose)
{
    Job job{bullNose != 0 ? "bull-nose finishing" : "ball finishing",
            {},
            0.1f,
            bullNose != 0 ? 2.5 : 2.0,
            {11, 50000},
            bullNose != 0 ? JobTool::BullNose : JobTool::Ball,
            ""};
    // The two waves add up to at most 2.1, so the height stays between 14.4 and 18.6 and the whole
    // surface lies below the stock's top at 20.
    const auto surface = [](float x, float y)
    {
        return 16.5f + 1.5f * std::sin(x / 4.0f) * std::cos(y / 5.0f) +
               0.6f * std::sin((x + y) / 2.0f);
    };
    Frame last(P3(0.0f, 0.0f, 25.0f), Quat());
    const int pieces = 42;
    for (int line = 0; line * 0.8f <= 30.0f; ++line)
    {
        const float y = 0.8f * float(line);
        for (int k = 0; k <= pieces; ++k)
        {
            // Odd lines count backwards, so their first point has the x at which the line before
            // ended. Steps along x are 40 / 42, about 0.95 mm.
            const float x = 40.0f * float(line % 2 == 0 ? k : pieces - k) / float(pieces);
            const Frame next(P3(x, y, surface(x, y)), Quat());
            job.m_moves.push_back({last, next});
            last = next;
        }
    }
    return job;
}

// Rapid runs of several short moves through the stock between feed moves.
// With a rapid acceleration allowance the first 2.5 mm of each run cut as
// feed moves and the rest collide; which moves do depends on the rapid
// travel of every move before, also of those far from a thread's nails.
// Variant 1 adds a short holder that deep moves drag through the stock and
// a collision tolerance: the check-only elements collide.
Job RapidRunsJob(int holder)
{
    Job job{holder != 0 ? "rapid runs with a low holder" : "rapid runs through the stock",
            {},
            0.1f,
            2.5,
            {5, 50000},
            JobTool::Flat,
            std::string("RapidAccelerationTolerance=2.5\n") +
                (holder != 0 ? "CollisionTolerance=0.05\nRapidCollisionTolerance=0.1\n" : "")};
    job.m_lowHolder = holder != 0;
    Frame last(P3(1.0f, 1.0f, 25.0f), Quat());
    int k = 0;
    for (int line = 0; line < 12; ++line)
    {
        const float y = 1.5f + 2.4f * float(line);
        // In the variant with the low holder every third line goes down to z = 5, where the holder
        // reaches into the stock. The other lines cut 2 to 3.5 mm deep.
        const float z = (holder != 0 && line % 3 == 2) ? 5.0f : 18.0f - 0.5f * float(line % 4);
        const bool forward = line % 2 == 0;
        for (int piece = 0; piece <= 30; ++piece, ++k)
        {
            // Moves along a line are 1.25 mm long, so two rapid ones use up the allowance of 2.5
            // mm and the third is beyond it.
            const float x = forward ? 1.0f + 1.25f * float(piece) : 38.5f - 1.25f * float(piece);
            // Runs of 2 to 6 rapid moves between 1 to 3 feed moves.
            const bool rapid = (k % 9) >= 3 - (line % 3) && (k % 9) < 9 - (k / 9) % 5;
            const Frame next(P3(x, y, z), Quat());
            job.m_moves.push_back({last, next, rapid});
            last = next;
        }
    }
    return job;
}

// Rasters across the whole stock with a leaning tool, cut in moves of 2 mm
// that cross the threads' column tiles: a flat end leaning by a fixed 15
// degrees (variant 0), a ball whose lean turns about the vertical along the
// lines, with a low holder, so that the shank, the arbor and the holder
// drag through the stock on the deeper level (variant 1), and a bull nose
// whose lean grows and shrinks (variant 2).
Job LeaningJob(int variant)
{
    // `variant` indexes both tables without a check, so it must be 0, 1 or 2.
    static const char* const names[] = {"a flat end at a fixed lean",
                                        "a ball with its shank in the stock, the lean turning",
                                        "a bull nose, the lean changing"};
    static const JobTool tools[] = {JobTool::Flat, JobTool::Ball, JobTool::BullNose};
    Job job{names[variant], {}, 0.25f, 5.0, {9, 50000}, tools[variant], ""};
    job.m_lowHolder = variant == 1;
    if (job.m_lowHolder)
        job.m_settings = "CollisionTolerance=0.05\n";
    const auto at = [variant](float x, float y, float z)
    {
        // The lean is the angle from the vertical and the azimuth its compass direction, both in
        // degrees. Variant 1 swings the azimuth between -40 and 40 at a lean of 15; variant 2
        // changes the lean between 10 and 25 at an azimuth of 0.
        double lean = 15.0, azimuth = 0.0;
        if (variant == 1)
            azimuth += 40.0 * std::sin(x / 5.0);
        else if (variant == 2)
            lean = 17.5 + 7.5 * std::sin(x / 4.0);
        const double t = lean * M_PI / 180.0, a = azimuth * M_PI / 180.0;
        // This is a unit vector by construction, so unlike in RasterJob no scaling is needed. A
        // lean of 15 degrees at azimuth 0 gives about (0.26, 0, 0.97).
        const P3 axis(float(std::sin(t) * std::cos(a)), float(std::sin(t) * std::sin(a)),
                      float(std::cos(t)));
        return Frame(P3(x, y, z), Quat::FromDirection(axis, 0.0f));
    };
    Frame last = at(1.0f, 3.0f, 25.0f);
    for (int line = 0; line < 8; ++line)
    {
        const float y = 3.0f + 3.4f * float(line);
        // The first four lines run at 17 and the last four deeper. With the low holder that is 10,
        // which puts the lower end of the holder, about 9 mm up the tool, just below the stock's
        // top at 20.
        const float z = line < 4 ? 17.0f : (job.m_lowHolder ? 10.0f : 14.0f);
        const bool forward = line % 2 == 0;
        for (int piece = 0; piece <= 19; ++piece)
        {
            const float x = forward ? 1.0f + 2.0f * float(piece) : 39.0f - 2.0f * float(piece);
            const Frame next = at(x, y, z + 0.5f * std::sin(0.9f * x));
            job.m_moves.push_back({last, next});
            last = next;
        }
    }
    return job;
}

// What one run leaves behind for comparison: the stock as serialized bytes, the engine's own
// result for each move, the results handed to the caller, and the log lines about started
// simulators.
struct BatchRun
{
    std::string m_stock;
    std::vector<MoveCuttingResult> m_results;
    qvVeskanVerifier::VerificationResultVector m_verification;
    std::vector<std::string> m_starts;
};

// Cuts the whole job with a new engine under its own settings, so nothing carries over from one
// run to the next. Serial and parallel runs take the same path here and differ just in the
// settings text.
BatchRun RunBatch(qvVeskanVerifier::WorkpieceRepresentation model, const Job& job, bool parallel,
                  int32_t threads, int32_t packet)
{
    qvvtest::ScopedDebugSettings settings(SettingsText(threads, packet, true) +
                                          "UseParallelSolidIntersection=" + (parallel ? "1" : "0") +
                                          "\n" + job.m_settings);
    qvvtest::DebugCapture capture;
    BatchRun run;
    {
        // The engine lives in a scope of its own inside the settings and the capture. It is gone
        // before the captured lines are read, and both outlast it.
        BatchEngine engine;
        engine.ForceDataModel(model);
        engine.SetPrecision(job.m_precision);
        // A block of 40 x 30 x 20 mm with a corner at the origin; the coordinates in the job
        // builders are chosen for this size.
        engine.SetStockCube(0, 0, 0, 40, 30, 20);
        if (job.m_lowHolder)
            engine.SetMoveModes(true, true, true, true);
        engine.SetTool(MakeJobTool(job, job.m_lowHolder), 1);
        // -1 equals neither mode, so the mode is set explicitly before the first move. After that
        // it is set only when it changes.
        int rapid = -1;
        for (const JobMove& move : job.m_moves)
        {
            if (int(move.m_rapid) != rapid)
            {
                engine.SetRapidMode(move.m_rapid);
                rapid = int(move.m_rapid);
            }
            engine.BufferedCut(move.m_from, move.m_to);
        }
        engine.SimulateBufferedCuts(run.m_verification);
        // Copied now, because the reference refers into the engine, which ends with this scope.
        run.m_results = engine.CuttingResults();
        qvtest::MemoryOutput sink;
        {
            // The writer gets its own scope so that it is finished and destroyed before the bytes
            // are taken from the sink.
            VerifierUtil::qvvBinOutputStream out(sink);
            engine.GetActiveWorkpiece()->Serialize(out);
        }
        run.m_stock = sink.Bytes();
    }
    run.m_starts = LinesWith(capture, "Starting parallel-simulator");
    return run;
}

// One line of the test table. The job is stored as a function and its argument, so it is built
// when the test runs and not when the tests are registered.
struct SimulationCase
{
    const char* m_name;
    qvVeskanVerifier::WorkpieceRepresentation m_model;
    Job (*m_job)(int);
    int m_variant;
};

// GoogleTest finds this function by its name and uses it to print the parameter. Without it the
// struct would be shown as raw bytes, with pointer values that change from run to run.
void PrintTo(const SimulationCase& c, std::ostream* out)
{
    *out << c.m_name;
}

class ParallelMoveSimulation : public ::testing::TestWithParam<SimulationCase>
{
};

// Every thread count cuts every nail as the serial road does and reports
// every move alike, whatever the packets and wherever the moves crowd.
TEST_P(ParallelMoveSimulation, SerialAndParallelBatchesCutTheSameNailsAndReportTheSameMoves)
{
    const SimulationCase& parameter = GetParam();
    // The job is built once and used for the serial run and all parallel runs, so they are sure to
    // get the same moves.
    const struct
    {
        qvVeskanVerifier::WorkpieceRepresentation representation;
        Job job;
    } c = {parameter.m_model, parameter.m_job(parameter.m_variant)};
    {
        SCOPED_TRACE(c.job.m_name);
        const BatchRun serial = RunBatch(c.representation, c.job, false, 0, 50000);
        // No simulator may have been started here; otherwise the reference would itself come from
        // the parallel road and the comparison would prove nothing.
        EXPECT_TRUE(serial.m_starts.empty());
        const size_t moves = c.job.m_moves.size();
        // The engine shows the results of its last batch, so this also checks that all moves went
        // through in a single batch.
        ASSERT_EQ(moves, serial.m_results.size());
        ASSERT_EQ(moves, serial.m_verification.size());
        size_t cutting = 0;
        for (const MoveCuttingResult& result : serial.m_results)
            cutting += result.GetCombinedFlags().m_cut ? 1 : 0;
        // The job must cut for the comparison to mean anything.
        EXPECT_GT(cutting, moves / 3);
        // And a job with rapid runs must both collide and, within the rapid
        // allowance, not collide.
        size_t rapids = 0, collided = 0;
        for (size_t i = 0; i < moves; ++i)
        {
            rapids += c.job.m_moves[i].m_rapid ? 1 : 0;
            collided += serial.m_results[i].GetCombinedFlags().m_collided ? 1 : 0;
        }
        // Both conditions together pick out the rapid-run jobs. Roughing has rapid moves but no
        // extra settings, and the leaning ball has extra settings but no rapid moves. With 372
        // moves the number of collisions must lie between 38 and 334.
        if (rapids > 0 && !c.job.m_settings.empty())
        {
            EXPECT_GT(collided, moves / 10);
            EXPECT_LT(collided, moves - moves / 10);
        }
        // The low holder must touch the stock, apart from the cutter too.
        if (c.job.m_lowHolder)
        {
            size_t holder = 0;
            for (const MoveCuttingResult& result : serial.m_results)
                holder += result.GetElementFlags(Verifier::Holder).m_collided ? 1 : 0;
            EXPECT_GT(holder, moves / 20);
        }

        // Includes a single thread, which still goes through the packets and the merge, and 8 and
        // 16, which lie above the automatic limit of 4.
        for (int32_t threads : {1, 2, 3, 4, 8, 16})
        {
            for (int32_t packet : c.job.m_packets)
            {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", packet " +
                             std::to_string(packet));
                const BatchRun run = RunBatch(c.representation, c.job, true, threads, packet);
                // Shows that the batch really took the parallel road, and with one simulator for
                // all its packets. If it fell back to the serial one, the comparisons below would
                // pass without testing anything.
                ASSERT_EQ(1u, run.m_starts.size());
                EXPECT_NE(std::string::npos,
                          run.m_starts[0].find("with " + std::to_string(threads) + " main"));
                // Compared inside EXPECT_TRUE so that a failure prints the short message and not
                // two whole serialized stocks.
                EXPECT_TRUE(run.m_stock == serial.m_stock) << "the stocks differ";
                ASSERT_EQ(serial.m_results.size(), run.m_results.size());
                for (size_t i = 0; i < moves; ++i)
                {
                    SCOPED_TRACE("move " + std::to_string(i));
                    // Covers the flags of all elements and the exact box of the move, so a thread
                    // that loses its part of the changed area is found even if the stocks agree.
                    ExpectSameResult(serial.m_results[i], run.m_results[i]);
                    EXPECT_EQ(serial.m_verification[i].m_cut, run.m_verification[i].m_cut);
                    EXPECT_EQ(serial.m_verification[i].m_collisionMask,
                              run.m_verification[i].m_collisionMask);
                }
            }
        }
    }
}

// `true` and `false` in the table turn into the variants 1 and 0. The last argument makes each
// case's name part of the test name, so a new case needs a unique name made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Jobs, ParallelMoveSimulation,
    ::testing::Values(SimulationCase{"RasterOnTheHeightField", qvVeskanVerifier::QVV_FM_FIELD,
                                     RasterJob, false},
                      SimulationCase{"TiltedRasterOnTheHeightField", qvVeskanVerifier::QVV_FM_FIELD,
                                     RasterJob, true},
                      SimulationCase{"TiltedRasterOnThreeViews", qvVeskanVerifier::QVV_FM_EXTFIELD,
                                     RasterJob, true},
                      SimulationCase{"LeaningFlatEndOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, LeaningJob, 0},
                      SimulationCase{"TurningBallWithItsShankInTheStockOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, LeaningJob, 1},
                      SimulationCase{"TurningBullNoseOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, LeaningJob, 2},
                      SimulationCase{"TurningBallWithItsShankInTheStockOnThreeViews",
                                     qvVeskanVerifier::QVV_FM_EXTFIELD, LeaningJob, 1},
                      SimulationCase{"RoughingOnTheHeightField", qvVeskanVerifier::QVV_FM_FIELD,
                                     RoughingJob, false},
                      SimulationCase{"CornerRoughingOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, RoughingJob, true},
                      SimulationCase{"RoughingOnThreeViews", qvVeskanVerifier::QVV_FM_EXTFIELD,
                                     RoughingJob, false},
                      SimulationCase{"CornerRoughingOnThreeViews",
                                     qvVeskanVerifier::QVV_FM_EXTFIELD, RoughingJob, true},
                      SimulationCase{"BallFinishingOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, FinishingJob, 0},
                      SimulationCase{"BullNoseFinishingOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, FinishingJob, 1},
                      SimulationCase{"BallFinishingOnThreeViews", qvVeskanVerifier::QVV_FM_EXTFIELD,
                                     FinishingJob, 0},
                      SimulationCase{"RapidRunsOnTheHeightField", qvVeskanVerifier::QVV_FM_FIELD,
                                     RapidRunsJob, 0},
                      SimulationCase{"RapidRunsAndALowHolderOnTheHeightField",
                                     qvVeskanVerifier::QVV_FM_FIELD, RapidRunsJob, 1},
                      SimulationCase{"RapidRunsAndALowHolderOnThreeViews",
                                     qvVeskanVerifier::QVV_FM_EXTFIELD, RapidRunsJob, 1}),
    [](const ::testing::TestParamInfo<SimulationCase>& info) { return info.param.m_name; });

} // namespace

} // namespace test_parallel_simulation
