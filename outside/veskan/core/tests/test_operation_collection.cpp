/*
 * Checks how loaded operations are read back through the facade: walking operations, tools and
 * moves with iterators, finding moves by block number or time stamp, and turning a move into text
 * cells. The fixture loads three operations before each test, with 3, 0 and 2 moves, so block
 * numbers run from 0 to 4 across the operations and the middle one covers the empty case. Some
 * tests load again or unload midway and then ask the facade anew, while an iterator taken earlier
 * keeps showing the operations it came from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvExpectError.h"

namespace test_operation_collection
{

using namespace core_fixtures;
using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;

// A made-up handle that is not null, passed for all three window arguments of Create.
HWND const kWindow = reinterpret_cast<HWND>(0x10);

// The facade is made and ended through static calls, so the fixture holds a plain pointer that it
// must not delete. The pointer is good from SetUp until TearDown.
class CollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Destroying first keeps a facade left by an earlier test from carrying its state into
        // this one.
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        OperationList list = ThreeOperations();
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    qvVeskanFacade* m_facade = nullptr;
};

// Operation iterators clamp at both ends instead of running off, and only reading at the end is an
// error.
TEST_F(CollectionTest, OperationsWalkBothWaysAndStopAtTheirEnds)
{
    std::vector<long> numbers;
    std::vector<unsigned> moves;
    for (qvVeskanOperationIterator op = m_facade->GetOperationsBegin();
         op != m_facade->GetOperationsEnd(); ++op)
    {
        numbers.push_back(op.GetOperationNumber());
        moves.push_back(op.GetNumberOfMoves());
    }
    EXPECT_EQ((std::vector<long>{10, 20, 30}), numbers);
    EXPECT_EQ((std::vector<unsigned>{3, 0, 2}), moves);

    // A step forward from the end stays there, so a single step back afterwards lands on the last
    // operation, not on the end again.
    qvVeskanOperationIterator op = m_facade->GetOperationsEnd();
    ++op;
    EXPECT_EQ(m_facade->GetOperationsEnd(), op);
    --op;
    EXPECT_EQ("finish", op.GetComment());
    // From operation 30 these three steps go to 20, to 10, and then nowhere: the last one stays at
    // the first operation.
    --op;
    --op;
    --op;
    EXPECT_EQ(m_facade->GetOperationsBegin(), op);
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), op.GetAxisNames());
    // A copy walks on its own.
    qvVeskanOperationIterator copy = op;
    ++copy;
    EXPECT_NE(op, copy);
    EXPECT_EQ(20, copy.GetOperationNumber());
    // Operation 20 has no moves, so its begin, end and first move are one position and a loop over
    // its moves runs zero times.
    EXPECT_EQ(copy.GetMovesBegin(), copy.GetMovesEnd());
    EXPECT_EQ(copy.GetMovesBegin(), copy.GetTheFirstMove());

    // The end is a valid place to stand and compare, but asking it for an operation's data throws.
    qvtest::ExpectError<misc::qvException>(
        [this] { m_facade->GetOperationsEnd().GetOperationNumber(); }, 0,
        "The operation iterator stands at the end of the operations.");
}

TEST_F(CollectionTest, ToolsGiveNumberTypeDiameterAndCommentLines)
{
    const qvVeskanOperationIterator op = m_facade->GetOperationsBegin();
    ASSERT_EQ(2u, op.GetToolsCount());
    opCollection::qvVeskanToolIterator tool = op.GetToolsBegin();
    EXPECT_EQ(1, tool->GetNumber());
    EXPECT_EQ(10, tool->GetType());
    EXPECT_DOUBLE_EQ(8.0, tool->GetDiameter());
    // A tool's comment is a range of lines, here two; the second tool has no comment, and its
    // range is empty.
    EXPECT_EQ((std::vector<std::string>{"flat", "D8"}),
              std::vector<std::string>(tool->GetCommentBegin(), tool->GetCommentEnd()));
    ++tool;
    EXPECT_EQ(2, (*tool).GetNumber());
    EXPECT_EQ(3, tool->GetType());
    EXPECT_DOUBLE_EQ(5.0, tool->GetDiameter());
    EXPECT_EQ(tool->GetCommentBegin(), tool->GetCommentEnd());
    ++tool;
    EXPECT_EQ(op.GetToolsEnd(), tool);
    // Reaching the end by stepping is allowed; the arrow operator or the call behind it is what
    // throws.
    qvtest::ExpectError<misc::qvException>([&tool] { tool->GetNumber(); }, 0,
                                           "The tool iterator stands at the end of the tools.");
    // A tool entry without a tool object.
    EXPECT_EQ(opCollection::qvVeskanTool::kUserDefinedType,
              opCollection::qvVeskanTool(cadcam::qvEnrichedTool()).GetType());
}

TEST_F(CollectionTest, MovesCarryBlockNumbersTimesAndMarks)
{
    // One row for each move in load order, whichever operation the move belongs to. The times are
    // running totals: each row starts where the one before it ends, also from operation 10 to
    // operation 30.
    struct Expected
    {
        unsigned nci;
        double start, end;
        bool rapid;
        std::string comment;
        float y;
    };
    const std::vector<Expected> expected = {{0, 0.0, 1.0, true, "BLK1", 0},
                                            {1, 1.0, 3.0, false, "BLK2start", 0},
                                            {2, 3.0, 6.0, false, "", 20},
                                            {3, 6.0, 7.5, false, "N40", 20},
                                            {4, 7.5, 8.0, true, "N50", 20}};
    // The counter is not reset between operations, because block numbers carry on: operation 30
    // starts at block 3.
    size_t i = 0;
    for (qvVeskanOperationIterator op = m_facade->GetOperationsBegin();
         op != m_facade->GetOperationsEnd(); ++op)
        for (qvVeskanComplexMoveIterator move = op.GetMovesBegin(); move != op.GetMovesEnd();
             ++move, ++i)
        {
            SCOPED_TRACE(i);
            // An assertion that ends the test, since a surplus move would make the lines below
            // read past the table.
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(expected[i].nci, move.GetNciNr());
            EXPECT_EQ(expected[i].nci, move->GetNciNr());
            EXPECT_EQ(3u, move.GetAxisCount());
            EXPECT_DOUBLE_EQ(expected[i].y, move.GetAxisValue(1));
            EXPECT_DOUBLE_EQ(expected[i].start, move.GetStartTime());
            EXPECT_DOUBLE_EQ(expected[i].end, move.GetEndTime());
            EXPECT_EQ(expected[i].rapid, move.IsRapid());
            EXPECT_EQ(expected[i].comment, move.GetCommentWithoutSeparators("<EOC>"));
        }
    // Catches the opposite case, a walk that ends before the table does.
    EXPECT_EQ(expected.size(), i);

    // A mark set through one iterator is seen through every other.
    const qvVeskanComplexMoveIterator first = m_facade->GetOperations().GetTheFirstMove();
    qvVeskanComplexMoveIterator second = first;
    ++second;
    second.SetAdditionalInfo(opCollection::qvVeskanComplexMove::kGougeBit);
    // This iterator is obtained afresh rather than copied from the marked one, which shows that
    // the mark is kept with the move and not in the iterator.
    qvVeskanComplexMoveIterator again = m_facade->GetOperationsBegin().GetMovesBegin();
    ++again;
    EXPECT_EQ(second, again);
    EXPECT_EQ(0x10u, again.GetAdditionalInfo());
    EXPECT_EQ(0u, first.GetAdditionalInfo());
    --again;
    // The first step back reaches the first move and this one stays there, as with operations.
    --again;
    EXPECT_EQ(first, again);

    const qvVeskanComplexMoveIterator end = m_facade->GetOperationsBegin().GetMovesEnd();
    qvtest::ExpectError<misc::qvException>(
        [&end] { end.GetNciNr(); }, 0,
        "The move iterator stands at the end of the operation's moves.");
    // Axes count from 0, so with three axes the index 3 is the first one out of range.
    qvtest::ExpectError<misc::qvException>([&first] { first.GetAxisValue(3); }, 0,
                                           "The move has no axis 3.");
}

// An iterator keeps its operations usable after the facade has replaced or dropped them, but the
// facade no longer accepts it as a position.
TEST_F(CollectionTest, ANewLoadLeavesOldIteratorsOnTheOldOperations)
{
    const qvVeskanOperationIterator old = m_facade->GetOperationsBegin();
    OperationList list = ThreeOperations();
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    // The same data is loaded twice, so the iterators differ by the collection they belong to and
    // not by content.
    EXPECT_NE(old, m_facade->GetOperationsBegin());
    EXPECT_EQ(10, old.GetOperationNumber());
    qvtest::ExpectError<misc::qvException>([this, &old] { m_facade->SetCurrentOperation(old); }, 0,
                                           "The operation is not one of the loaded operations.");
    m_facade->UnloadToolpath();
    EXPECT_TRUE(m_facade->IsMoveListEmpty());
    EXPECT_EQ(m_facade->GetOperationsBegin(), m_facade->GetOperationsEnd());
    // With nothing loaded, the first move equals an iterator made without arguments.
    EXPECT_EQ(qvVeskanComplexMoveIterator(), m_facade->GetOperations().GetTheFirstMove());
    // Even after the unload, the old iterator still reaches the moves of the first load.
    EXPECT_EQ(3u, old.GetMovesBegin().GetAxisCount());
}

TEST_F(CollectionTest, TimeBasedServiceFindsMovesByBlockAndTime)
{
    // This reference is used only until the next load; after that the service is fetched from the
    // facade again.
    const qvVeskanTimeBasedService& service = *m_facade->GetTimeBasedService();
    EXPECT_FALSE(m_facade->GetIsInvalidTimeBasedInfo());
    EXPECT_DOUBLE_EQ(8.0, service.GetTotalTime());
    EXPECT_EQ(3u, service.GetComplexMoveFromNciNrCompletionFactor(3, 0.5)->GetNciNr());
    // The last block is 4, so block 5 gives a null iterator and no exception.
    EXPECT_TRUE(service.GetComplexMoveFromNciNrCompletionFactor(5, 0.0).IsNull());
    // A boundary belongs to the move that starts there: 1.0 gives block 1, although block 0 ends
    // at 1.0. Times before 0 give the first move, and times past the total of 8.0 give the last.
    const std::vector<std::pair<double, unsigned>> times = {
        {-1.0, 0}, {0.0, 0}, {0.99, 0}, {1.0, 1}, {5.9, 2}, {6.0, 3}, {7.9, 4}, {100.0, 4}};
    for (const auto& entry : times)
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second, service.GetComplexMoveFromTimeStamp(entry.first)->GetNciNr());
    }

    // A move without a time takes it from its axes: 1 mm at 600 mm/min is
    // 0.1 s. Only a move whose time cannot be had makes the times unusable.
    OperationList list;
    // The first move brings 1.0 s and the second gets 0.1 s from its travel, hence the total of
    // 1.1 below.
    list.push_back(Operation(1, "", {{{0, 0, 0}, false, 1.0f, ""}, {{1, 0, 0}, false, 0.0f, ""}}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    EXPECT_FALSE(m_facade->GetIsInvalidTimeBasedInfo());
    EXPECT_NEAR(1.1, m_facade->GetTimeBasedService()->GetTotalTime(), 1e-6);
    list.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A position that is not a number leaves no travel to compute, and the move has no time of its
    // own, so the whole load counts as unusable for times.
    list.push_back(
        Operation(1, "", {{{0, 0, 0}, false, 1.0f, ""}, {{nan, 0, 0}, false, 0.0f, ""}}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    EXPECT_TRUE(m_facade->GetIsInvalidTimeBasedInfo());
    // An operation's first move may take none: a posted CL file's does.
    list.clear();
    list.push_back(Operation(1, "", {{{0, 0, 0}, false, 0.0f, ""}, {{1, 0, 0}, false, 2.0f, ""}}));
    // The second operation begins with a move without a time as well, so the allowance holds for
    // each operation and not just for the load's first move. The total is 0 + 2 + 0 + 3 = 5.
    list.push_back(Operation(2, "", {{{1, 0, 0}, false, 0.0f, ""}, {{2, 0, 0}, false, 3.0f, ""}}));
    m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    EXPECT_FALSE(m_facade->GetIsInvalidTimeBasedInfo());
    EXPECT_DOUBLE_EQ(5.0, m_facade->GetTimeBasedService()->GetTotalTime());
    m_facade->UnloadToolpath();
    // Having nothing loaded also counts as having no valid times, and a search by time then gives
    // null.
    EXPECT_TRUE(m_facade->GetIsInvalidTimeBasedInfo());
    EXPECT_TRUE(m_facade->GetTimeBasedService()->GetComplexMoveFromTimeStamp(0.0).IsNull());
}

// The cells hold the axis values of the move, with three decimals until another precision is set.
TEST_F(CollectionTest, MoveListRowsFollowThePrecision)
{
    const qvVeskanOperationIterator op = m_facade->GetOperationsBegin();
    qvVeskanComplexMoveIterator move = op.GetMovesBegin();
    ++move;
    // The leftover cell proves that the row replaces what the vector held instead of adding to it.
    std::vector<std::string> cells = {"stale"};
    m_facade->GetMoveListTextRow(cells, op, move);
    EXPECT_EQ((std::vector<std::string>{"10.000", "0.000", "0.000"}), cells);
    // The new precision applies from the next row on, without a reload.
    m_facade->SetMoveListTextPrecision(1);
    ++move;
    m_facade->GetMoveListTextRow(cells, op, move);
    EXPECT_EQ((std::vector<std::string>{"10.0", "20.0", "0.0"}), cells);
}

} // namespace test_operation_collection
