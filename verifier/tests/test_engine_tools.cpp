/*
 * Google tests that check how the engine stores tools and applies settings to them. ToolEngine
 * derives from qvvEngine and opens its tool list, current cut tool, colours and flags to the
 * tests, which call a public setter and then read what reached the stored tools. SetTool and
 * SetTools append to one growing list, and the active base index marks where the active set
 * starts. The current cut tool counts from that base, whereas Tool(i) counts from the start of the
 * list. Each test makes its own engine, so the tests share no state.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/util/qvvTool.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace test_engine_tools
{

namespace
{

using Verifier::qvvColor;
using Verifier::qvvEngine;
using Verifier::qvvTool;
using Verifier::qvvToolMoveSimulationList;
// Holds the four flags in the order of the engine's four-argument setters, so that one comparison
// covers them together. Index 1 is the non-cutting edge, the one that the three-argument
// SetMoveModes leaves out.
typedef std::array<bool, 4> Flags;
using qvvtest::CompleteErrorOf;
using qvvtest::EndMill;

const char* const kIndexTooBig = "The current-cut-tool-index is too big and can't be set! Not "
                                 "enough tools were defined by SetTools(...).";
const char* const kNullTool = "A pointer to a tool is 0. Could not set active tools!";
const char* const kNullPointer = "Accessing QV_NULL pointer";

// The engine with its tool state in reach of the tests.
class ToolEngine : public qvvEngine
{
public:
    const qvvToolMoveSimulationList::ToolContainer& Tools()
    {
        return GetSimulationList().GetTools();
    }
    // Position in Tools() where the active set begins. It equals the size of the list when no tool
    // is active, so check it before using it as an index.
    uint32_t ActiveBase() { return GetSimulationList().GetActiveToolBaseIndex(); }
    // Counts from ActiveBase(), not from the start of the list: after a set of two and one more
    // SetTool it is 0 while the tool itself is entry 2.
    int32_t CurrentCutTool() const { return m_currentCutTool; }
    const qvvColor& ToolColor(int part) const { return m_toolColors[part]; }
    qvvTool& Tool(size_t index) { return *GetSimulationList().GetTools().at(index).m_tool; }
    Flags MoveModes(size_t index)
    {
        const qvvTool::ElementFlags& f = Tool(index).GetMoveModeFlags();
        return {f[0], f[1], f[2], f[3]};
    }
    Flags CuttingParts(size_t index)
    {
        const qvvTool::ElementFlags& f = Tool(index).GetCuttingPartFlags();
        return {f[0], f[1], f[2], f[3]};
    }
    Flags EngineMoveModes()
    {
        // Left without values because GetMoveModes fills all four through its reference arguments.
        Flags f;
        GetMoveModes(f[0], f[1], f[2], f[3]);
        return f;
    }
    Flags EngineCuttingParts()
    {
        Flags f;
        GetCuttingPart(f[0], f[1], f[2], f[3]);
        return f;
    }
};

// ToolSet(3, 100) gives EndMill(10), EndMill(11) and EndMill(12) with ids 100, 101 and 102.
// Distinct first ids let a test see which set an entry came from.
qvvEngine::SetToolsParameters ToolSet(int count, int firstId)
{
    qvvEngine::SetToolsParameters tools;
    for (int i = 0; i < count; ++i)
    {
        qvvEngine::ToolParameters tool;
        tool.m_tool = EndMill(10.0 + i);
        tool.m_toolId = firstId + i;
        tools.push_back(tool);
    }
    return tools;
}

TEST(EngineTools, SetToolsAppendsASetWhoseIndexZeroIsItsFirstTool)
{
    ToolEngine engine;
    engine.SetTools(ToolSet(3, 100));
    ASSERT_EQ(3u, engine.Tools().size());
    EXPECT_EQ(0u, engine.ActiveBase());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(static_cast<int32_t>(i), engine.Tool(i).GetToolIndex());
        EXPECT_EQ(static_cast<int32_t>(100 + i), engine.Tool(i).GetToolId());
    }

    // The second set keeps the first set's entries for the moves that used them.
    engine.SetTools(ToolSet(2, 200));
    ASSERT_EQ(5u, engine.Tools().size());
    EXPECT_EQ(3u, engine.ActiveBase());
    EXPECT_EQ(200, engine.Tool(3).GetToolId());
    // The index stored in a tool runs on across the sets, so the second tool of the second set has
    // 3 + 1 = 4.
    EXPECT_EQ(4, engine.Tool(4).GetToolIndex());
    // One tool change per set, at the move count.
    EXPECT_EQ(2u, engine.GetSimulationList().GetEvents().size());
}

TEST(EngineTools, TheCurrentCutToolMustLieInTheActiveSet)
{
    ToolEngine engine;
    // Index 0 is accepted even without tools.
    EXPECT_NO_THROW(engine.SetCurrentCutTool(0));

    engine.SetTools(ToolSet(3, 1));
    engine.SetCurrentCutTool(2);
    EXPECT_EQ(2, engine.CurrentCutTool());
    EXPECT_EQ(kIndexTooBig, CompleteErrorOf([&] { engine.SetCurrentCutTool(3); }));
    // A negative index is refused with the same message as one that is too big.
    EXPECT_EQ(kIndexTooBig, CompleteErrorOf([&] { engine.SetCurrentCutTool(-1); }));
    EXPECT_EQ(2, engine.CurrentCutTool());

    // A later set of one: index 1 is beyond it although the list is longer.
    engine.SetTool(EndMill(6), 9);
    // SetTool puts the choice back to 0; the old value 2 would lie outside a set of one.
    EXPECT_EQ(0, engine.CurrentCutTool());
    EXPECT_EQ(kIndexTooBig, CompleteErrorOf([&] { engine.SetCurrentCutTool(1); }));
}

TEST(EngineTools, SetToolMakesItsToolTheOnlyActiveOneAndAnEmptyToolLeavesNone)
{
    ToolEngine engine;
    engine.SetTools(ToolSet(2, 1));
    engine.SetCurrentCutTool(1);
    engine.SetTool(EndMill(8), 42);
    ASSERT_EQ(3u, engine.Tools().size());
    EXPECT_EQ(2u, engine.ActiveBase());
    EXPECT_EQ(42, engine.Tool(2).GetToolId());
    EXPECT_EQ(0, engine.CurrentCutTool());

    // An empty pointer is accepted here, unlike in SetTools: nothing is appended, but the base
    // moves to 3, the end of the list.
    engine.SetTool(cadcam::qvConstToolPtr(), 7);
    EXPECT_EQ(3u, engine.Tools().size());
    EXPECT_EQ(3u, engine.ActiveBase()) << "no tool is active";
    // The current tool would be entry 3 + 0 of a list with three entries, so there is no tool to
    // take the flags.
    EXPECT_EQ(kNullPointer, CompleteErrorOf([&] { engine.SetCurrentToolMoveModes(1, 1, 1, 1); }));
}

TEST(EngineTools, SetToolsStopsAtAnEmptyToolAndKeepsTheActiveSet)
{
    ToolEngine engine;
    engine.SetTools(ToolSet(2, 1));
    engine.SetCurrentCutTool(1);

    qvvEngine::SetToolsParameters tools = ToolSet(3, 10);
    // Ids are 10, 11 and 12; emptying the middle one shows how far SetTools gets before it fails.
    tools[1].m_tool = cadcam::qvConstToolPtr();
    EXPECT_EQ(kNullTool, CompleteErrorOf([&] { engine.SetTools(tools); }));
    // The tool before the empty one is appended; the active set is the old one.
    ASSERT_EQ(3u, engine.Tools().size());
    EXPECT_EQ(10, engine.Tool(2).GetToolId());
    EXPECT_EQ(0u, engine.ActiveBase());
    // The choice made above, 1, is gone although the call failed, so a caller that catches the
    // error has to set the current cut tool again.
    EXPECT_EQ(0, engine.CurrentCutTool());
}

TEST(EngineTools, MoveModesReachOnlyTheActiveToolsAndTheThreeFlagFormKeepsTheNcEdge)
{
    ToolEngine engine;
    EXPECT_EQ((Flags{true, false, false, false}), engine.EngineMoveModes());
    engine.SetTool(EndMill(10), 1);
    engine.SetMoveModes(true, true, false, false);
    engine.SetTools(ToolSet(2, 2));
    // New tools take the engine's flags.
    EXPECT_EQ((Flags{true, true, false, false}), engine.MoveModes(1));

    // The three arguments go to indices 0, 2 and 3. Index 1 keeps its true from the four-argument
    // call, which gives {false, true, true, true}.
    EXPECT_EQ(0, engine.SetMoveModes(false, true, true));
    const Flags expected{false, true, true, true};
    EXPECT_EQ(expected, engine.EngineMoveModes());
    EXPECT_EQ(expected, engine.MoveModes(1));
    EXPECT_EQ(expected, engine.MoveModes(2));
    EXPECT_EQ((Flags{true, true, false, false}), engine.MoveModes(0)) << "an earlier set keeps its";
    // Cutting parts are a separate set of flags.
    EXPECT_EQ((Flags{true, false, false, false}), engine.CuttingParts(1));
}

TEST(EngineTools, CuttingPartsReachOnlyTheActiveToolsAndLeaveTheirMoveModes)
{
    ToolEngine engine;
    engine.SetTool(EndMill(10), 1);
    engine.SetTool(EndMill(12), 2);
    EXPECT_EQ(0, engine.SetCuttingPart(true, true, false, true));
    EXPECT_EQ((Flags{true, true, false, true}), engine.EngineCuttingParts());
    EXPECT_EQ((Flags{true, true, false, true}), engine.CuttingParts(1));
    EXPECT_EQ((Flags{true, false, false, false}), engine.CuttingParts(0));
    EXPECT_EQ((Flags{true, false, false, false}), engine.MoveModes(1));
}

TEST(EngineTools, TheCurrentToolFormsChangeOnlyTheCurrentCutTool)
{
    ToolEngine engine;
    engine.SetTools(ToolSet(3, 1));
    engine.SetCurrentCutTool(1);
    // Acts on entry 0 + 1, the base plus the current cut tool, and writes to that tool without
    // touching the engine's own flags. Tools set later therefore do not inherit these values.
    engine.SetCurrentToolMoveModes(false, true, true, false);
    engine.SetCurrentToolCuttingPart(false, false, true, true);
    EXPECT_EQ((Flags{false, true, true, false}), engine.MoveModes(1));
    EXPECT_EQ((Flags{false, false, true, true}), engine.CuttingParts(1));
    EXPECT_EQ((Flags{true, false, false, false}), engine.MoveModes(0));
    EXPECT_EQ((Flags{true, false, false, false}), engine.MoveModes(2));
    EXPECT_EQ((Flags{true, false, false, false}), engine.EngineMoveModes());
    EXPECT_EQ((Flags{true, false, false, false}), engine.EngineCuttingParts());
}

TEST(EngineTools, ToolColours)
{
    ToolEngine engine;
    // Defaults: cutting edge, non-cutting edge, arbor, holder.
    const uint8_t defaults[4][3] = {
        {227, 200, 127}, {111, 111, 111}, {227, 227, 227}, {0, 51, 153}};
    for (int part = 0; part < 4; ++part)
    {
        SCOPED_TRACE(part);
        EXPECT_EQ(qvvColor(defaults[part][0], defaults[part][1], defaults[part][2], uint8_t(127)),
                  engine.ToolColor(part));
    }

    engine.SetToolColor(cadcam::qvTPoint3d<float>(1.0f, 0.0f, 0.0f),
                        cadcam::qvTPoint3d<float>(0.0f, 1.0f, 0.0f),
                        cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f),
                        cadcam::qvTPoint3d<float>(0.5f, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(qvvColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)), engine.ToolColor(0));
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(255), uint8_t(0), uint8_t(255)), engine.ToolColor(1));
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(255)), engine.ToolColor(2));
    // 0.5 x 255 is 127.5 and the fraction is cut off, giving 127 rather than 128.
    EXPECT_EQ(qvvColor(uint8_t(127), uint8_t(127), uint8_t(127), uint8_t(255)),
              engine.ToolColor(3));

    // The single-colour form sets the cutting edge alone, always with alpha 127.
    engine.SetToolColor(0.0f, 1.0f, 1.0f, 1.0f);
    // The fourth argument, 1.0, would give alpha 255 in the other form, yet 127 is stored.
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(255), uint8_t(255), uint8_t(127)), engine.ToolColor(0));
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(255), uint8_t(0), uint8_t(255)), engine.ToolColor(1));
}

TEST(EngineTools, TheDisplayedToolIsApartFromTheToolList)
{
    ToolEngine engine;
    engine.SetDisplayTool(EndMill(16));
    ASSERT_FALSE(engine.GetSettings().m_tool.IsNull());
    // Kept to compare addresses: an unchanged pointer after the failed call shows that the check
    // runs before the old tool is replaced.
    qvvTool* shown = engine.GetSettings().m_tool.GetPointer();
    EXPECT_TRUE(engine.Tools().empty());

    EXPECT_EQ("Can't create qvvTool for null-tool!",
              CompleteErrorOf([&] { engine.SetDisplayTool(cadcam::qvConstToolPtr()); }));
    EXPECT_EQ(shown, engine.GetSettings().m_tool.GetPointer()) << "the previous one stays";

    MATH::Frame<float> frame;
    frame.m_position = cadcam::qvTPoint3d<float>(1.0f, 2.0f, 3.0f);
    engine.SetToolPosition(frame);
    engine.SetToolVisibility(true);
    engine.SetToolDrawOption(true);
    EXPECT_EQ(3.0f, engine.GetSettings().m_toolFrame.m_position.z);
    EXPECT_TRUE(engine.GetSettings().m_showTool);
    EXPECT_TRUE(engine.GetSettings().m_customToolDrawing);
}

TEST(EngineTools, WithoutALoggerTheTracedToolCallsChangeNothing)
{
    ToolEngine engine;
    engine.SetLogger(misc::qvAutoPointer<ApiTraceStream>());
    EXPECT_EQ("Logger is null in qvvEngine",
              CompleteErrorOf([&] { engine.SetTool(EndMill(10), 1); }));
    EXPECT_EQ("Logger is null in qvvEngine",
              CompleteErrorOf([&] { engine.SetTools(ToolSet(2, 1)); }));
    // Both calls failed before they reached the list, so no tool was appended on the way to the
    // error.
    EXPECT_TRUE(engine.Tools().empty());
}

} // namespace

} // namespace test_engine_tools
