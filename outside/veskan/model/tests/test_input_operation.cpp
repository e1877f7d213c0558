/*
 * Tests the records that carry an operation: the enriched tool, the input operation and the
 * simulation that holds the list. They check that defaults are empty, that values come back as
 * given and that copies are independent. The exceptions are the tool, the posted tool path and the
 * graphic, which are shared; pointer identity and reference counts show this. Helpers build small
 * tools, matrices and tool paths, so that each test owns its data.
 */
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvMills.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"
#include "outside/veskan/model/qvVeskanSimulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace test_input_operation
{

using cadcam::qvEnrichedTool;
typedef misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> PostedTP;
typedef misc::qvAutoPointer<cadcam::qvTool> ToolPointer;
typedef qvVeskanCADCAMInputOperation Operation;
typedef qvVeskanOperationDefines::ToolJob ToolJob;

ToolPointer MakeTool()
{
    return ToolPointer(new cadcam::qvEndMill());
}

// Identity with x in row 0 of the last column, so two different arguments give matrices that
// differ in one element.
cadcam::qvMatrix<double, 4, 4> Translation(double x)
{
    cadcam::qvMatrix<double, 4, 4> matrix;
    matrix.SetIdentity();
    matrix(0, 3) = x;
    return matrix;
}

// Move i has the value i on its first axis, so the moves can be told apart. With 0 moves the
// result is an empty tool path, not a null pointer.
PostedTP MakePostedTP(uint32_t moves)
{
    PostedTP path(new cadcam::qvEnrichedPostedTP());
    for (uint32_t i = 0; i < moves; ++i)
    {
        cadcam::qvEnrichedPostedMove move(3);
        move.SetAxisValue(0, static_cast<float>(i));
        path->AddMove(move);
    }
    return path;
}

// Compares exactly, without a tolerance: the matrices are only stored and copied, so even the last
// bit has to agree.
void ExpectSameMatrix(const cadcam::qvMatrix<double, 4, 4>& expected,
                      const cadcam::qvMatrix<double, 4, 4>& actual)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected.m_values[i], actual.m_values[i]) << "element " << i;
}

TEST(EnrichedTool, DefaultIsEmpty)
{
    const qvEnrichedTool tool;
    EXPECT_TRUE(tool.GetTool().IsNull());
    EXPECT_EQ("", tool.GetName());
    EXPECT_EQ("", tool.GetComment());
    EXPECT_EQ(0, tool.GetNumber());
    EXPECT_EQ(0.0, tool.GetProfileTolerance());
}

// A tool record is copied by value except for its tool, which all copies point to.
TEST(EnrichedTool, CopiesAndAssignmentsShareTheTool)
{
    const ToolPointer shared = MakeTool();
    const qvEnrichedTool tool(shared, "tool12", "end mill", 12, 0.005);
    EXPECT_EQ("tool12", tool.GetName());
    EXPECT_EQ("end mill", tool.GetComment());
    EXPECT_EQ(12, tool.GetNumber());
    EXPECT_EQ(0.005, tool.GetProfileTolerance());
    EXPECT_EQ(shared.GetPointer(), tool.GetTool().GetPointer());

    const qvEnrichedTool copy(tool);
    qvEnrichedTool assigned;
    assigned = tool;
    // Runs the same checks on the copy constructed and the copy assigned record, as the two go
    // through different functions.
    for (const qvEnrichedTool* t : std::vector<const qvEnrichedTool*>{&copy, &assigned})
    {
        EXPECT_EQ(shared.GetPointer(), t->GetTool().GetPointer());
        EXPECT_EQ("tool12", t->GetName());
        EXPECT_EQ("end mill", t->GetComment());
        EXPECT_EQ(12, t->GetNumber());
        EXPECT_EQ(0.005, t->GetProfileTolerance());
    }
    // Four handles: shared itself and those in tool, copy and assigned. A deep copy of the tool
    // would leave the count lower.
    EXPECT_EQ(4, shared.GetCount());
    // A record without a tool keeps its texts.
    const qvEnrichedTool textsOnly(ToolPointer(), "tool", "", 0, 0.01);
    EXPECT_TRUE(textsOnly.GetTool().IsNull());
    EXPECT_EQ("tool", textsOnly.GetName());
}

TEST(InputOperation, DefaultIsEmpty)
{
    const Operation operation;
    EXPECT_EQ("", operation.GetHeaderAxisNames());
    EXPECT_TRUE(operation.GetAxisNames().empty());
    EXPECT_TRUE(operation.GetTools().empty());
    EXPECT_TRUE(operation.GetToolParams().empty());
    EXPECT_TRUE(operation.GetTransforms().empty());
    EXPECT_TRUE(operation.GetEnrichedPostedTP().IsNull());
    EXPECT_EQ("", operation.GetComment());
    EXPECT_EQ(0, operation.GetNumber());
    EXPECT_TRUE(operation.GetMountings().empty());
    EXPECT_TRUE(operation.GetToolJobs().empty());
    EXPECT_TRUE(operation.GetStopPositions().empty());
}

// Each argument has a distinct value, so two members swapped in the constructor would show. Tool
// jobs and stop positions are no arguments and have to stay empty.
TEST(InputOperation, ConstructorStoresEveryValue)
{
    const ToolPointer tool = MakeTool();
    const PostedTP path = MakePostedTP(2);
    const Operation operation("X Y Z", {"X", "Y", "Z"}, {qvEnrichedTool(tool, "t1", "c", 1, 0.1)},
                              {}, {{"holder_transform", Translation(5.0)}}, path, "roughing", 7,
                              {{"part", "table"}});
    EXPECT_EQ("X Y Z", operation.GetHeaderAxisNames());
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), operation.GetAxisNames());
    // An ASSERT, because the lines below index the list and must not run on an empty one.
    ASSERT_EQ(1u, operation.GetTools().size());
    EXPECT_EQ(tool.GetPointer(), operation.GetTools()[0].GetTool().GetPointer());
    EXPECT_EQ("t1", operation.GetTools()[0].GetName());
    EXPECT_TRUE(operation.GetToolParams().empty());
    ASSERT_EQ(1u, operation.GetTransforms().size());
    EXPECT_EQ("holder_transform", operation.GetTransforms()[0].first);
    ExpectSameMatrix(Translation(5.0), operation.GetTransforms()[0].second);
    EXPECT_EQ(path.GetPointer(), operation.GetEnrichedPostedTP().GetPointer());
    EXPECT_EQ("roughing", operation.GetComment());
    EXPECT_EQ(7, operation.GetNumber());
    EXPECT_EQ((Operation::MountingList{{"part", "table"}}), operation.GetMountings());
    EXPECT_TRUE(operation.GetToolJobs().empty());
    EXPECT_TRUE(operation.GetStopPositions().empty());
}

// One setter with the check that belongs to it. The test combines every set with the check of
// every other case, so a check may look only at its own value.
struct SetterCase
{
    const char* name;
    std::function<void(Operation&)> set;
    std::function<void(const Operation&)> check;
};

// A new setter needs one more entry in the table; the loops then test it against all the others.
TEST(InputOperation, EverySetterRoundTripsAndTouchesOnlyItsValue)
{
    // Tool and path are declared before the table because some of its lambdas capture them by
    // reference.
    const ToolPointer tool = MakeTool();
    const PostedTP path = MakePostedTP(3);
    const std::vector<SetterCase> cases = {
        {"number", [](Operation& o) { o.SetNumber(-1); },
         [](const Operation& o) { EXPECT_EQ(-1, o.GetNumber()); }},
        {"comment", [](Operation& o) { o.SetComment("finishing \"pass\""); },
         [](const Operation& o) { EXPECT_EQ("finishing \"pass\"", o.GetComment()); }},
        {"axis names",
         [](Operation& o) {
             o.SetAxisNames({"X", "Y", "Z", "A", "B"});
         },
         [](const Operation& o) {
             EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z", "A", "B"}), o.GetAxisNames());
         }},
        {"tools",
         [&](Operation& o) {
             // The second record is a default one, to show that an entry without a tool is kept
             // and not dropped.
             o.SetTools({qvEnrichedTool(tool, "tool3", "", 3, 0.01), qvEnrichedTool()});
         },
         [&](const Operation& o)
         {
             // A failed ASSERT leaves only this lambda; the loop over the cases goes on.
             ASSERT_EQ(2u, o.GetTools().size());
             EXPECT_EQ(tool.GetPointer(), o.GetTools()[0].GetTool().GetPointer());
             EXPECT_EQ(3, o.GetTools()[0].GetNumber());
             EXPECT_TRUE(o.GetTools()[1].GetTool().IsNull());
         }},
        {"posted tool path", [&](Operation& o) { o.SetEnrichedPostedTP(path); },
         [&](const Operation& o)
         {
             EXPECT_EQ(path.GetPointer(), o.GetEnrichedPostedTP().GetPointer());
             EXPECT_EQ(3u, o.GetEnrichedPostedTP()->GetMoveCount());
         }},
        {"mountings",
         [](Operation& o) {
             o.SetMountings({{"a", "b"}, {"c", "d"}});
         },
         [](const Operation& o) {
             EXPECT_EQ((Operation::MountingList{{"a", "b"}, {"c", "d"}}), o.GetMountings());
         }},
        {"transforms",
         [](Operation& o) {
             // Two different translations show that each matrix stays with its name and that the
             // order is kept.
             o.SetTransforms({{"workpiece_transform", Translation(1.0)}, {"t", Translation(2.0)}});
         },
         [](const Operation& o)
         {
             ASSERT_EQ(2u, o.GetTransforms().size());
             EXPECT_EQ("workpiece_transform", o.GetTransforms()[0].first);
             ExpectSameMatrix(Translation(1.0), o.GetTransforms()[0].second);
             EXPECT_EQ("t", o.GetTransforms()[1].first);
             ExpectSameMatrix(Translation(2.0), o.GetTransforms()[1].second);
         }},
        {"tool jobs",
         [](Operation& o) {
             o.SetToolJobs({ToolJob("tool1", "drill"), ToolJob()});
         },
         [](const Operation& o)
         {
             ASSERT_EQ(2u, o.GetToolJobs().size());
             EXPECT_EQ("tool1", o.GetToolJobs()[0].m_first);
             EXPECT_EQ("drill", o.GetToolJobs()[0].m_second);
             EXPECT_EQ("", o.GetToolJobs()[1].m_first);
             EXPECT_EQ("", o.GetToolJobs()[1].m_second);
         }},
        {"stop positions",
         [](Operation& o) {
             // Covers both ends of the range: 0 and 4294967295, the largest 32-bit unsigned value.
             o.SetStopPositions({0u, 4u, 4294967295u});
         },
         [](const Operation& o) {
             EXPECT_EQ((std::vector<unsigned int>{0u, 4u, 4294967295u}), o.GetStopPositions());
         }},
    };
    for (const SetterCase& c : cases)
    {
        // Adds the name of the case to each failure message, as the failing line alone does not
        // tell which setter was at work.
        SCOPED_TRACE(c.name);
        // A fresh operation for each case, so that no value from an earlier case can make a check
        // pass.
        Operation operation;
        c.set(operation);
        c.check(operation);
        // Setting any other value leaves this one.
        for (const SetterCase& other : cases)
        {
            // The case's own setter is left out, since it would only set the same value again.
            if (&other == &c)
                continue;
            // Works on a copy, so each of the other setters is tried alone. With nine cases this
            // makes 9 * 8 = 72 pairs.
            Operation changed = operation;
            other.set(changed);
            c.check(changed);
        }
        // These two members have no setter, so they must still have their defaults.
        EXPECT_EQ("", operation.GetHeaderAxisNames());
        EXPECT_TRUE(operation.GetToolParams().empty());
    }
    // A later call replaces the value.
    Operation operation;
    operation.SetAxisNames({"X"});
    operation.SetAxisNames({"Y", "Z"});
    EXPECT_EQ((std::vector<std::string>{"Y", "Z"}), operation.GetAxisNames());
    // A null pointer takes the place of the tool path, which is how an operation gives it up.
    operation.SetEnrichedPostedTP(PostedTP());
    EXPECT_TRUE(operation.GetEnrichedPostedTP().IsNull());
}

TEST(InputOperation, CopiesAreIndependentButShareThePostedToolPath)
{
    const PostedTP path = MakePostedTP(2);
    Operation source("X Y Z", {"X", "Y", "Z"}, {qvEnrichedTool(MakeTool(), "t", "", 1, 0.0)}, {},
                     {}, path, "source", 1, {});
    // Set apart from the constructor, which has no parameter for it, so that the copies have a
    // value to inherit and then clear.
    source.SetStopPositions({1u});

    std::list<Operation> list;
    // The list makes its element with the copy constructor, while the next object is filled by
    // assignment, so both ways are covered.
    list.push_back(source);
    Operation assigned;
    assigned = source;
    // Every change goes to a copy. The checks after the loop then look at the source, which must
    // have kept its values.
    for (Operation* copy : {&list.back(), &assigned})
    {
        copy->SetComment("copy");
        copy->SetAxisNames({"U"});
        copy->SetStopPositions({});
        copy->SetNumber(2);
        EXPECT_EQ(path.GetPointer(), copy->GetEnrichedPostedTP().GetPointer());
    }
    EXPECT_EQ("source", source.GetComment());
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), source.GetAxisNames());
    EXPECT_EQ((std::vector<unsigned int>{1u}), source.GetStopPositions());
    EXPECT_EQ(1, source.GetNumber());

    // The posted tool path is one object: a move added through a copy is seen by all.
    cadcam::qvEnrichedPostedMove move(3);
    // The getter returns a const reference to the handle, yet the tool path behind it can be
    // changed.
    assigned.GetEnrichedPostedTP()->AddMove(move);
    // The path began with two moves, so the one added through assigned makes three, seen here from
    // the source.
    EXPECT_EQ(3u, source.GetEnrichedPostedTP()->GetMoveCount());
    EXPECT_EQ(3u, list.back().GetEnrichedPostedTP()->GetMoveCount());
    // Four handles: path and those of source, the list element and assigned.
    EXPECT_EQ(4, path.GetCount());
}

TEST(Simulation, HoldsACopyOfTheOperationsAndSharesTheGraphic)
{
    qvVeskanSimulation simulation;
    EXPECT_TRUE(simulation.GetOperations().empty());
    EXPECT_TRUE(simulation.GetToolpathGraphic().IsNull());

    qvVeskanSimulation::OperationList operations(2);
    operations.front().SetNumber(1);
    operations.back().SetNumber(2);
    simulation.SetOperations(operations);
    // Changes the caller's list after it was handed over. The simulation must still show two
    // operations with the numbers 1 and 2, not 10 and a third entry.
    operations.front().SetNumber(10);
    operations.push_back(Operation());

    ASSERT_EQ(2u, simulation.GetOperations().size());
    EXPECT_EQ(1, simulation.GetOperations().front().GetNumber());
    EXPECT_EQ(2, simulation.GetOperations().back().GetNumber());

    cadcam::qvToolPath path(measures::qvUnitsFactory::METRIC);
    const qvVeskanSimulation::GraphicPointer graphic(new veskan::qvToolPathGraphic<float>(path));
    simulation.SetToolpathGraphic(graphic);
    EXPECT_EQ(graphic.GetPointer(), simulation.GetToolpathGraphic().GetPointer());
    // One handle here and one in the simulation.
    EXPECT_EQ(2, graphic.GetCount());

    // A later list replaces the earlier one, an empty list included.
    simulation.SetOperations({});
    EXPECT_TRUE(simulation.GetOperations().empty());
    simulation.SetToolpathGraphic(qvVeskanSimulation::GraphicPointer());
    EXPECT_TRUE(simulation.GetToolpathGraphic().IsNull());
    // Replacing the graphic by a null pointer released the simulation's handle, so only the local
    // one is left.
    EXPECT_EQ(1, graphic.GetCount());
}

} // namespace test_input_operation
