/*
 * Checks how machine records are merged into a path of relative moves and how large rotary steps
 * in a path are then divided. Inputs and expected results are small tables worked out by hand,
 * turned into paths by the helpers at the top. The merge tests compare names, feed, time, rapid
 * flag and values of the moves; the interpolation tests mostly compare values alone. Values carry
 * no axis names of their own, so their order has to match the name list given with the path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opbuilder/qvCLMachineMoveMerge.h"

namespace test_cl_machine_move_merge
{

using cadcam::qvEnrichedPostedMove;
using cadcam::qvEnrichedPostedTP;

// Plain form of a move, used both to build input paths and to state the expected ones.
struct Record
{
    // The length of this list sets the axis count of the move built from it.
    std::vector<float> values;
    std::string label;
    float feed;
    float time;
    bool rapid;
};

qvEnrichedPostedMove MakeMove(const Record& record)
{
    qvEnrichedPostedMove move(static_cast<uint32_t>(record.values.size()));
    for (std::size_t i = 0; i < record.values.size(); ++i)
        move.SetAxisValue(i, record.values[i]);
    move.SetOptionalString(record.label);
    move.SetFeedRate(record.feed);
    move.SetTime(record.time);
    move.SetRapid(record.rapid);
    return move;
}

void Fill(qvEnrichedPostedTP& path, const std::vector<Record>& records)
{
    for (const Record& record : records)
        path.AddMove(MakeMove(record));
}

void ExpectPath(const qvEnrichedPostedTP& path, const std::vector<Record>& expected)
{
    // Has to stop the test on a mismatch, since the loop below indexes the expected list by the
    // moves it finds.
    ASSERT_EQ(expected.size(), path.GetMoveCount());
    std::size_t k = 0;
    for (const qvEnrichedPostedMove& move : path)
    {
        // The index is raised here, before the trace text is made, so the trace counts moves from
        // 1.
        const Record& want = expected[k++];
        SCOPED_TRACE("move " + std::to_string(k) + " " + want.label);
        EXPECT_EQ(want.label, move.GetName());
        EXPECT_EQ(want.feed, move.GetFeedRate());
        EXPECT_EQ(want.time, move.GetTime());
        EXPECT_EQ(want.rapid, move.GetRapid());
        ASSERT_EQ(want.values.size(), move.GetAxisCount());
        // Exact comparison is right here because merging copies values and does no arithmetic on
        // them.
        for (std::size_t i = 0; i < want.values.size(); ++i)
            EXPECT_EQ(want.values[i], move.GetAxisValue(i)) << "value " << i;
    }
}

// Relative moves r1..r5 in X, Y, Z: (k, 10k, 100k), feed 100.
std::vector<Record> RelativeMoves()
{
    // The three axes differ by powers of ten, r3 being (3, 30, 300), so a value that lands on the
    // wrong axis is easy to tell.
    std::vector<Record> moves;
    for (int k = 1; k <= 5; ++k)
        moves.push_back(
            {{float(k), 10.0f * k, 100.0f * k}, "r" + std::to_string(k), 100, 0.5f, false});
    return moves;
}

// Machine records in X, Z, B.
const std::vector<Record> kRecords = {{{7, 8, 9}, "s1", 500, 2, true},
                                      {{70, 80, 90}, "s2", 600, 3, true}};

TEST(ClMachineMoveMerge, RecordsStandAtTheirPositions)
{
    // Worked out by hand: a record sets its own names on the relative move
    // before it; a relative move keeps X, Y, Z and takes B from the last record.
    const std::vector<Record> all = {
        {{1, 10, 100, 0}, "r1", 100, 0.5f, false}, {{2, 20, 200, 0}, "r2", 100, 0.5f, false},
        {{7, 20, 8, 9}, "s1", 500, 2, true},       {{3, 30, 300, 9}, "r3", 100, 0.5f, false},
        {{4, 40, 400, 9}, "r4", 100, 0.5f, false}, {{70, 40, 80, 90}, "s2", 600, 3, true},
        {{5, 50, 500, 90}, "r5", 100, 0.5f, false}};
    // r5 while only s1 was met.
    const Record r5AfterFirst = {{5, 50, 500, 9}, "r5", 100, 0.5f, false};
    struct Case
    {
        const char* name;
        std::vector<int> positions;
        std::vector<Record> expected;
    };
    // A position is the record's index in the merged path, counted from 0 with earlier records
    // included. With {2, 5}, s1 follows r1 and r2, and s2 follows r1, r2, s1, r3 and r4. With {2,
    // 9} the path ends after six moves, so s2 is left out.
    const std::vector<Case> cases = {
        {"both reached", {2, 5}, all},
        {"second never reached", {2, 9}, {all[0], all[1], all[2], all[3], all[4], r5AfterFirst}},
        {"a record after the last relative move",
         {2, 6},
         {all[0],
          all[1],
          all[2],
          all[3],
          all[4],
          r5AfterFirst,
          {{70, 50, 80, 90}, "s2", 600, 3, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvEnrichedPostedTP r, s;
        Fill(r, RelativeMoves());
        Fill(s, kRecords);
        // Both input and output: the merge appends the record axes that are missing, here B, so
        // the list must be built anew for each case.
        std::vector<std::string> names = {"X", "Y", "Z"};
        const auto merged = MergeMachineMoves(r, names, s, {"X", "Z", "B"}, c.positions, false);
        EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z", "B"}), names);
        ExpectPath(*merged, c.expected);
    }
}

TEST(ClMachineMoveMerge, LatheTakesTheSecondValueFromTheRecords)
{
    // Records in X, Y only: without lathe the relative moves keep their Y;
    // with it the second merged value is the last record's, 0 before one.
    struct Case
    {
        bool lathe;
        std::vector<Record> expected;
    };
    const std::vector<Case> cases = {
        {false,
         {{{1, 10, 100}, "r1", 100, 0.5f, false},
          {{7, 8, 100}, "s1", 500, 2, true},
          {{2, 20, 200}, "r2", 100, 0.5f, false}}},
        {true,
         {{{1, 0, 100}, "r1", 100, 0.5f, false},
          {{7, 8, 100}, "s1", 500, 2, true},
          {{2, 8, 200}, "r2", 100, 0.5f, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lathe ? "lathe" : "mill");
        std::vector<Record> relative = RelativeMoves();
        relative.resize(2);
        qvEnrichedPostedTP r, s;
        Fill(r, relative);
        // Placed at position 1, between r1 and r2. It has no Z, so the merged record keeps the 100
        // of r1 in both cases.
        Fill(s, {{{7, 8}, "s1", 500, 2, true}});
        std::vector<std::string> names = {"X", "Y", "Z"};
        const auto merged = MergeMachineMoves(r, names, s, {"X", "Y"}, {1}, c.lathe);
        EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), names);
        ExpectPath(*merged, c.expected);
    }
}

TEST(ClMachineMoveMerge, RecordBeforeAnyRelativeMoveStartsFromZeros)
{
    qvEnrichedPostedTP r, s;
    Fill(r, {RelativeMoves()[0]});
    Fill(s, {kRecords[0]});
    std::vector<std::string> names = {"X", "Y", "Z"};
    const auto merged = MergeMachineMoves(r, names, s, {"X", "Z", "B"}, {0}, false);
    // The record has no Y and no move stands before it, so Y is 0. The relative move after it
    // brings its own X, Y and Z but takes B = 9 from the record.
    ExpectPath(*merged,
               {{{7, 0, 8, 9}, "s1", 500, 2, true}, {{1, 10, 100, 9}, "r1", 100, 0.5f, false}});
}

TEST(ClMachineMoveMerge, AxisNamesByIndex)
{
    struct Case
    {
        std::map<std::string, unsigned int> map;
        std::vector<std::string> names;
    };
    // Names come out in index order, not alphabetically. Where two names share an index, the later
    // one in map order wins: A and B both have 1, so B stays and the list has two entries.
    const std::vector<Case> cases = {
        {{{"X", 0}, {"Y", 1}, {"Z", 2}, {"A", 3}}, {"X", "Y", "Z", "A"}},
        {{{"C", 0}, {"A", 1}, {"B", 1}}, {"C", "B"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, AxisNamesByIndex(c.map));
}

// For tests that look at axis values only; label, feed and time are left empty or zero.
qvEnrichedPostedMove Values(const std::vector<float>& values)
{
    return MakeMove({values, "", 0, 0, false});
}

// The values of every move of the path.
std::vector<std::vector<float>> AllValues(const qvEnrichedPostedTP& path)
{
    std::vector<std::vector<float>> all;
    for (const qvEnrichedPostedMove& move : path)
    {
        std::vector<float> values;
        for (std::size_t i = 0; i < move.GetAxisCount(); ++i)
            values.push_back(move.GetAxisValue(i));
        all.push_back(values);
    }
    return all;
}

TEST(ClMachineMoveInterpolation, RotaryStepsAboveTheThreshold)
{
    qvEnrichedPostedTP path;
    path.AddMove(Values({9, 2, 3, 0, 0}));
    qvEnrichedPostedMove b = MakeMove({{3, 2, 3, 10, 5}, "b", 300, 1.5f, true});
    // Speed and kind are not part of Record, so they are set here to show that inserted moves take
    // them over too.
    b.SetSpindleSpeed(1200);
    b.SetKind(4);
    path.AddMove(b);
    InterpolateMachineMoves(path, 3.0f);

    // 10 / 3 gives three steps: two copies of b at a third and two thirds.
    const std::vector<std::vector<long double>> expected = {{9, 2, 3, 0, 0},
                                                            {7, 2, 3, 10.0L / 3, 5.0L / 3},
                                                            {5, 2, 3, 20.0L / 3, 10.0L / 3},
                                                            {3, 2, 3, 10, 5}};
    const auto all = AllValues(path);
    ASSERT_EQ(expected.size(), all.size());
    // Thirds have no exact float form, hence the small tolerance. X takes part in the same three
    // steps although it is not rotary: 9, 7, 5, 3.
    for (std::size_t k = 0; k < all.size(); ++k)
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(static_cast<double>(expected[k][i]), all[k][i], 1e-5)
                << "move " << k << " value " << i;
    // Skips the first move, which has other settings; the two inserted moves and b itself remain.
    auto move = path.begin();
    for (++move; move != path.end(); ++move)
    {
        EXPECT_EQ("b", move->GetName());
        EXPECT_EQ(300.0f, move->GetFeedRate());
        // The time is copied whole and not divided among the steps, so all three moves carry 1.5.
        EXPECT_EQ(1.5f, move->GetTime());
        EXPECT_TRUE(move->GetRapid());
        EXPECT_EQ(1200.0f, move->GetSpindleSpeed());
        EXPECT_EQ(4, move->GetKind());
    }
}

TEST(ClMachineMoveInterpolation, NothingInserted)
{
    struct Case
    {
        const char* name;
        std::vector<float> a, b;
        float threshold;
    };
    // Only values from the fourth on count towards the threshold, so 100 on the first three
    // inserts nothing. The number of steps is the change divided by the threshold, rounded down:
    // 10 / 10 and 5 / 3 both give one step, which leaves no move to insert.
    const std::vector<Case> cases = {
        {"step equal to the threshold", {0, 0, 0, 0, 0}, {0, 0, 0, 10, 0}, 10.0f},
        {"linear axes only", {0, 0, 0, 0, 0}, {100, 100, 100, 0, 0}, 3.0f},
        {"three axes", {0, 0, 0}, {100, 100, 100}, 3.0f},
        {"one step", {0, 0, 0, 0, 0}, {0, 0, 0, 5, 0}, 3.0f},
        {"negative threshold", {0, 0, 0, 0, 0}, {0, 0, 0, 10, 0}, -3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvEnrichedPostedTP path;
        path.AddMove(Values(c.a));
        path.AddMove(Values(c.b));
        InterpolateMachineMoves(path, c.threshold);
        EXPECT_EQ((std::vector<std::vector<float>>{c.a, c.b}), AllValues(path));
    }
}

TEST(ClMachineMoveInterpolation, DifferentValueCountsInsertNothing)
{
    qvEnrichedPostedTP path;
    path.AddMove(Values({0, 0, 0, 0, 0}));
    path.AddMove(Values({0, 0, 0, 10, 0}));
    path.AddMove(Values({0, 0, 0, 20, 0}));
    // The middle move grows a sixth value in place: neither of its pairs is
    // interpolated.
    const float six[] = {0, 0, 0, 10, 0, 0};
    // The fourth value still changes by 10 in both pairs, well above the threshold of 3, so only
    // the differing value counts can hold back the inserts.
    std::next(path.begin())->GetAxisValues().Assign(6, six);
    InterpolateMachineMoves(path, 3.0f);
    EXPECT_EQ(3u, path.GetMoveCount());
}

TEST(ClMachineMoveInterpolation, InsertsPerPairAreCapped)
{
    // 1000 / 1e-4 asks for ten million steps, and a threshold of 0 has no finite step count; both
    // must end at the cap.
    for (const float threshold : {1e-4f, 0.0f})
    {
        SCOPED_TRACE(threshold);
        qvEnrichedPostedTP path;
        path.AddMove(Values({0, 0, 0, 0, 0}));
        path.AddMove(Values({0, 0, 0, 1000, 0}));
        // Equal to the move before it, so this pair must add nothing even with a threshold of 0.
        // The expected count therefore holds the cap once, not twice.
        path.AddMove(Values({0, 0, 0, 1000, 0}));
        InterpolateMachineMoves(path, threshold);
        ASSERT_EQ(3u + kMaxInterpolatedMovesPerPair, path.GetMoveCount());
        // Even steps of 1000 / (cap + 1), rising to the end.
        const auto all = AllValues(path);
        // As many inserted moves as the cap allows divide the change into one step more than that.
        const long double step = 1000.0L / (kMaxInterpolatedMovesPerPair + 1);
        for (std::size_t k = 1; k <= kMaxInterpolatedMovesPerPair; ++k)
            ASSERT_NEAR(static_cast<double>(step * k), all[k][3], 1e-3) << k;
        EXPECT_EQ(1000.0f, all.back()[3]);
    }
}

TEST(ClMachineMoveInterpolation, EveryPairOfALongerPath)
{
    qvEnrichedPostedTP path;
    path.AddMove(Values({0, 0, 0, 0, 0}));
    path.AddMove(Values({0, 0, 0, 10, 0}));
    path.AddMove(Values({0, 0, 0, 10, -8}));
    // The size of a change counts and not its sign, so -8 is divided just like 8. The halves 5 and
    // -4 are exact in float, which allows an exact comparison.
    InterpolateMachineMoves(path, 4.0f);
    // 10 / 4 gives 2 steps (one copy at 5); 8 / 4 two steps (one at -4).
    const std::vector<std::vector<float>> expected = {
        {0, 0, 0, 0, 0}, {0, 0, 0, 5, 0}, {0, 0, 0, 10, 0}, {0, 0, 0, 10, -4}, {0, 0, 0, 10, -8}};
    EXPECT_EQ(expected, AllValues(path));
}

} // namespace test_cl_machine_move_merge
