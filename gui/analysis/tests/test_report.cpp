/*
 * Feeds events into the report view of a test GUI and checks what comes out: the returned texts,
 * the grid's rows and groups, the lines and pixels on the screen, the saved state and the exported
 * file. The fixture builds the GUI, and Load puts operations into the core. Events then go in
 * through the view, with iterators into those operations, so a load has to come first. Grid tests
 * read the rows back as plain strings; screen tests also need ShowReport before they click or
 * type. The two caption tests at the end do without the fixture, take wx themselves and read
 * pixels from bitmaps.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskReportExport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace test_report
{
namespace
{

using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;
typedef qvVeskanPluginNotificationHandler::oorType OorType;

// Moves without names, one per block number given; the numbers are put on
// the moves after the load.
struct OperationShape
{
    // The operation's own number, which need not match its place in the list: number 12 in third
    // place gives the caption "Operation 3 : #12 - ...".
    long number;
    std::string comment;
    // Its length decides how many moves the operation gets.
    std::vector<unsigned> blocks;
    // May be shorter than blocks; the moves beyond its end keep an empty name, and their rows are
    // labelled with the block number.
    std::vector<std::string> names;
    // One end mill is made for each number. An empty list gives an operation without a tool.
    std::vector<long> tools;
};

// Builds the operation list for Load. The shapes' block numbers are not used here beyond their
// count, because Load sets them through the store once the operations are in the core.
core_fixtures::OperationList Operations(const std::vector<OperationShape>& shapes)
{
    core_fixtures::OperationList list;
    for (const OperationShape& shape : shapes)
    {
        std::vector<core_fixtures::Move> moves(shape.blocks.size());
        for (size_t i = 0; i < moves.size(); ++i)
        {
            // The first value counts up with the move, so neighbouring moves never share a
            // position.
            moves[i].values = {static_cast<float>(i), 0.0f, 0.0f};
            // Guards the shorter names list: with three blocks and two names, the third move is
            // left as it is.
            if (i < shape.names.size())
                moves[i].name = shape.names[i];
        }
        std::vector<cadcam::qvEnrichedTool> tools;
        for (const long tool : shape.tools)
            tools.push_back(core_fixtures::EndMill(tool, 8.0, ""));
        list.push_back(core_fixtures::Operation(shape.number, shape.comment, moves, tools));
    }
    return list;
}

// Gives count consecutive block numbers from first on: Blocks(0, 3) is 0, 1, 2, and a count of 0
// gives an empty list.
std::vector<unsigned> Blocks(unsigned first, unsigned count)
{
    std::vector<unsigned> blocks;
    for (unsigned i = 0; i < count; ++i)
        blocks.push_back(first + i);
    return blocks;
}

// Makes the inherited step after a load callable from the tests. They hand operations straight to
// the facade, so they have to run that step themselves.
class ReportController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// The report view of a test GUI over the operations a test loads.
class Report : public ::testing::Test
{
public:
    // A failed assertion here skips the test body, but TearDown still runs. wx has to be there
    // before the GUI is created, and the hooks are reset first so that nothing an earlier test set
    // reaches the new core.
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        // The view and the report are reached through the controller's frame and are not deleted
        // by the fixture, so tests use them only until TearDown shuts the controller down.
        m_view = m_controller.GetFrame()->GetViewReport();
        m_report = m_view->GetReport();
    }
    void TearDown() override
    {
        // The GUI goes first, then the resources it draws on. Events still pending after the
        // shutdown are handled while wx is held, so wx is released last.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Replaces the loaded operations and can be called again within a test. The assertion inside
    // leaves only this method, so after a failure the calling test runs on, already marked as
    // failed.
    void Load(const std::vector<OperationShape>& shapes)
    {
        core_fixtures::OperationList list = Operations(shapes);
        m_core->LoadOperations(list, 1, misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
        // The index in the store is the place in shapes, so both lists have to keep the same
        // order.
        for (size_t i = 0; i < shapes.size(); ++i)
            ASSERT_TRUE(m_core->GetOperations().GetStore()->SetBlockNumbers(i, shapes[i].blocks));
        m_controller.AfterLoadToolPathInitialization();
        // Forgets the navigation that came with loading, so that a test which expects no calls
        // counts from here.
        m_core->ClearNavigationCalls();
    }
    // The index counts from 0, while the report's own operation indexes count from 1: Operation(2)
    // is operation 3 in the grid.
    qvVeskanOperationIterator Operation(size_t index) const
    {
        return core_fixtures::OperationAt(*m_core, index);
    }
    // The move of an operation by its block number.
    qvVeskanComplexMoveIterator Block(size_t operation, unsigned block) const
    {
        const qvVeskanOperationIterator op = Operation(operation);
        // A linear search over the operation's moves; the first move with the number wins.
        for (qvVeskanComplexMoveIterator move = op.GetMovesBegin(); move != op.GetMovesEnd();
             ++move)
            if (move.GetNciNr() == block)
                return move;
        // An ASSERT cannot stand in a method that returns a value. This marks the test as failed
        // and goes on with the end iterator.
        ADD_FAILURE() << "no block " << block;
        return op.GetMovesEnd();
    }
    // Adds one collision and passes on what the view answers: the message when a range is new or
    // its text has changed, an empty string when the text stays as it was. With both margins 0 the
    // message names no depth. The block must belong to the given operation, which is the first one
    // by default.
    std::string Collide(const std::string& a, const std::string& b, unsigned block,
                        double left = 0.0, double right = 0.0, size_t operation = 0)
    {
        return m_view->AddCollision(qvVeskanCollisionInformation(a, b, left, right),
                                    Operation(operation), Block(operation, block));
    }
    // Label, type and message of every row, in the order they were added.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        // Reads the grid's full list of rows, which also holds rows not yet laid out while a
        // simulation runs. A row reads like "5 - 7|2|Kollision zwischen A und B".
        for (const qvVeskReportRow* row : m_report->GetGrid().GetRows())
            rows.push_back(row->label + "|" + std::to_string(row->type) + "|" + row->message);
        return rows;
    }
    // The labels the grid shows, group by group, in its order.
    std::vector<std::string> Shown() const
    {
        // Walks the grid's groups without asking whether they are open, so rows inside a closed
        // group are listed too. Lines() is the one that leaves them out.
        std::vector<std::string> labels;
        for (const qvVeskReportGroup* operation : m_report->GetGrid().GetOperationGroups())
            for (const qvVeskReportGroup* type : operation->groups)
                for (const qvVeskReportRow* row : type->rows)
                    labels.push_back(row->label);
        return labels;
    }

    // What the control shows, line by line: labels of rows, captions of
    // groups, read through the control's model.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        // The cast needs the control's model to be a virtual list model. That gives a count of
        // lines and an item for each line number, which is how the tree can be read from top to
        // bottom.
        wxDataViewModel* model = m_report->GetModel();
        const wxDataViewVirtualListModel& list =
            static_cast<const wxDataViewVirtualListModel&>(*model);
        for (unsigned int line = 0; line < list.GetCount(); ++line)
        {
            wxVariant value;
            model->GetValue(value, list.GetItem(line), qvVeskReportGrid::kBlockColumn);
            // The block column's value carries the node itself as a void pointer. isGroup then
            // tells which of the two derived types the node is, and so which cast and which text
            // apply.
            const qvVeskReportNode* node = static_cast<const qvVeskReportNode*>(value.GetVoidPtr());
            lines.push_back(node->isGroup ? static_cast<const qvVeskReportGroup*>(node)->caption
                                          : static_cast<const qvVeskReportRow*>(node)->label);
        }
        return lines;
    }
    // The report on the screen, at a size that shows some rows.
    void ShowReport()
    {
        // The frame and the report's parent both have to be visible, or simulated clicks have
        // nothing to hit. The focus is needed for simulated keys, which go to the focused window.
        m_controller.GetFrame()->Show();
        m_report->GetParent()->Show();
        m_report->SetSize(400, 300);
        m_report->SetFocus();
        Pump();
    }
    static void Pump()
    {
        // Native events arrive some time after the action that caused them, so one pass may find
        // nothing yet. Ten rounds with a pause of 10 ms each make a call last at least 100 ms.
        for (int i = 0; i < 10; ++i)
        {
            platform::kit::PumpPending();
            wxYield();
            wxMilliSleep(10);
        }
        platform::kit::PumpPending();
    }
    // Clicks (or double clicks) at a point of the report; waits past the
    // double-click time, so the next click counts on its own.
    void Click(const wxPoint& point, bool twice = false)
    {
        wxUIActionSimulator simulator;
        // The point is relative to the report, while the simulator wants screen coordinates. The
        // pointer's move is handled before the button is pressed.
        simulator.MouseMove(m_report->ClientToScreen(point));
        Pump();
        if (twice)
            simulator.MouseDblClick();
        else
            simulator.MouseClick();
        Pump();
        wxMilliSleep(600);
        Pump();
    }
    void Key(int code)
    {
        // Reaches whichever window has the focus, so the report has to be shown and focused
        // before.
        wxUIActionSimulator simulator;
        simulator.Char(code);
        Pump();
    }
    // The block cell of a node the control shows, once the control has
    // measured its lines.
    wxRect Cell(const qvVeskReportNode* node) const
    {
        // The rectangle is empty for a node that is not on the screen, because it is scrolled out
        // or inside a closed group. Callers that depend on it check its height.
        Pump();
        return m_report->GetItemRect(m_report->ItemOf(node),
                                     m_report->GetColumn(qvVeskReportGrid::kBlockColumn));
    }

    // Members are destroyed in reverse order, so the controller goes before the box recorder and
    // the settings folder declared ahead of it.
    qvtest::TempSettingsHome m_home;
    // Keeps the texts of the message boxes the GUI puts up, so that a test can check that there
    // was none, or what it said.
    qvguitest::BoxRecorder m_boxes;
    ReportController m_controller;
    // These three stay null when SetUp stops early.
    qvVeskanFacade* m_core = nullptr;
    qvVeskViewReport* m_view = nullptr;
    qvVeskReport* m_report = nullptr;
};

// The message of a collision without margins. With margins the depth is appended to it, as in ",
// Eindringtiefe 0.500 - 2.000".
const char* const kCollisionAB = "Kollision zwischen A und B";

// ---- The event map -----------------------------------------------------------

TEST_F(Report, EventsMergeIntoRangesPerTypeAndObjects)
{
    struct Case
    {
        const char* name;
        std::vector<OperationShape> operations;
        // Adds events; returns what the view gave back, joined by '/'.
        std::function<std::string(Report&)> add;
        // Holds one part for each call whose text the case keeps. An empty part means that the
        // call changed no message.
        std::string returned;
        std::vector<std::string> rows;
    };
    const std::vector<OperationShape> tenBlocks = {{1, "a", Blocks(0, 10), {}, {1}}};
    // The umlauts are single bytes written as hex escapes. A literal is split after the escape
    // where the next letter is b or c, because a hex escape takes in every hex digit that follows
    // it.
    const std::vector<Case> cases = {
        {"consecutive blocks make one range, a reported block nothing, a gap a new row",
         tenBlocks,
         [](Report& t)
         {
             // Block 5 opens the row and returns its message. Blocks 6 and 7 extend it to "5 - 7",
             // and the repeated 6 changes nothing, so these three return empty strings. Block 9
             // leaves out 8 and opens a second row, which returns the message again. Joined, that
             // makes four slashes between the two messages.
             std::string texts = t.Collide("A", "B", 5);
             texts += "/" + t.Collide("A", "B", 6);
             texts += "/" + t.Collide("A", "B", 7);
             const std::vector<std::string> before = t.Rows();
             texts += "/" + t.Collide("A", "B", 6);
             EXPECT_EQ(before, t.Rows());
             return texts + "/" + t.Collide("A", "B", 9);
         },
         std::string(kCollisionAB) + "///" + "/" + kCollisionAB,
         {std::string("5 - 7|2|") + kCollisionAB, std::string("9|2|") + kCollisionAB}},
        {"another pair has ranges of its own",
         tenBlocks,
         [](Report& t)
         {
             // The pairs take turns, so a range has to go on although an event of the other pair
             // came in between. The last call extends A-C from 5 to 6 and therefore returns an
             // empty string.
             t.Collide("A", "B", 5);
             t.Collide("A", "C", 5);
             t.Collide("A", "B", 6);
             return t.Collide("A", "C", 6);
         },
         "",
         {std::string("5 - 6|2|") + kCollisionAB, "5 - 6|2|Kollision zwischen A und C"}},
        {"out of range of two axes: no names, so one range with the first message",
         tenBlocks,
         [](Report& t)
         {
             // The axis is part of the message but does not keep ranges apart. Y at block 4
             // extends the range that X opened at block 3, so the row goes on naming X and the
             // second call returns an empty string.
             std::string texts = t.m_view->AddOutOfRange("X", OorType::oorBelowMinimum,
                                                         t.Operation(0), t.Block(0, 3));
             return texts + "/" +
                    t.m_view->AddOutOfRange("Y", OorType::oorBelowMinimum, t.Operation(0),
                                            t.Block(0, 4));
         },
         "Wertunterschreitung X/",
         {"3 - 4|4|Wertunterschreitung X"}},
        {"the kinds of out of range and one outside them",
         tenBlocks,
         [](Report& t)
         {
             // All three events are at block 1. Above the maximum gives type 3 and an invalid
             // value type 5, each with a row of its own. The value 3, which is none of the known
             // kinds, gives neither a text nor a row.
             std::string texts = t.m_view->AddOutOfRange("B", OorType::oorAboveMaximum,
                                                         t.Operation(0), t.Block(0, 1));
             texts += "/" + t.m_view->AddOutOfRange("C", OorType::oorInvalidValue, t.Operation(0),
                                                    t.Block(0, 1));
             return texts + "/" +
                    t.m_view->AddOutOfRange("D", static_cast<OorType>(3), t.Operation(0),
                                            t.Block(0, 1));
         },
         "Wert\xFC"
         "berschreitung B/Unzul\xE4ssiger Wert C/",
         {"1|3|Wert\xFC"
          "berschreitung B",
          "1|5|Unzul\xE4ssiger Wert C"}},
        {"later margins widen the range's message",
         tenBlocks,
         [](Report& t)
         {
             // The range keeps the smallest left and the largest right margin: 0.5 to 2 and 0.3 to
             // 3 become 0.300 - 3.000. Since the text has changed, the second call returns it
             // although block 3 merely extends the row.
             std::string texts = t.Collide("A", "B", 2, 0.5, 2);
             return texts + "/" + t.Collide("A", "B", 3, 0.3, 3);
         },
         std::string(kCollisionAB) + ", Eindringtiefe 0.500 - 2.000/" + kCollisionAB +
             ", Eindringtiefe 0.300 - 3.000",
         {std::string("2 - 3|2|") + kCollisionAB + ", Eindringtiefe 0.300 - 3.000"}},
        {"a left margin alone, and margins that do not widen",
         tenBlocks,
         [](Report& t)
         {
             // With no right margin the text says "ab 0.500". The second event extends the row to
             // 2 - 3, but 0.7 does not go below 0.5 and the 0.1 does not alter the text either, so
             // nothing is returned.
             std::string texts = t.Collide("A", "B", 2, 0.5, 0);
             return texts + "/" + t.Collide("A", "B", 3, 0.7, 0.1);
         },
         std::string(kCollisionAB) + ", Eindringtiefe ab 0.500/",
         {std::string("2 - 3|2|") + kCollisionAB + ", Eindringtiefe ab 0.500"}},
        {"check bits 0 and 2",
         tenBlocks,
         [](Report& t) {
             // 0x5 sets bits 0 and 2, and each set bit makes an event with a type of its own: bit
             // 0 type 6, bit 2 type 8. The returned text ends each message with a line break,
             // which the rows do not contain.
             return t.m_view->AddVerificationFailure(t.Operation(0), t.Block(0, 4), "T1", "WS",
                                                     0x5);
         },
         "Kollision zwischen Werkzeugschneide und Werkst\xFC"
         "ck im Eilgang. (T1 - WS)\n"
         "Kollision zwischen Werkzeugschaft und Werkst\xFC"
         "ck. (T1 - WS)\n",
         {"4|6|Kollision zwischen Werkzeugschneide und Werkst\xFC"
          "ck im Eilgang. (T1 - WS)",
          "4|8|Kollision zwischen Werkzeugschaft und Werkst\xFC"
          "ck. (T1 - WS)"}},
        {"no check bit",
         tenBlocks,
         [](Report& t)
         { return t.m_view->AddVerificationFailure(t.Operation(0), t.Block(0, 4), "a", "b", 0); },
         "",
         {}},
        {"gouges: labels from comments, a block no operation holds left out",
         {{1, "a", {0, 1, 2}, {"", "N10 X5", ""}, {1}}, {2, "b", {3, 4}, {"", "N50"}, {1}}},
         [](Report& t)
         {
             // An entry ends with its block number. Block 2 has an unnamed move, so its label is
             // "2"; block 1 is named "N10 X5", so its label is the first word, "N10". Block 4 is
             // found in the second operation. Block 99 is in neither and gives no row. The rows
             // keep the report's order, and the neighbouring blocks 1 and 2 do not merge.
             qvVeskanGougeReport report;
             report.AddEntry({0.25f, 1.5f, 2.0f, -3.0f, 2});
             report.AddEntry({1.0f, 0.0f, 0.0f, 0.0f, 99});
             report.AddEntry({0.125f, 0.0f, 20.0f, -5.0f, 1});
             report.AddEntry({2.0f, 0.0f, 20.0f, -5.0f, 4});
             t.m_view->AddGougeReport(report);
             return std::string();
         },
         "",
         {"2|10|0.25  Pos: 1.5/2/-3 Block: 2", "N10|10|0.125  Pos: 0/20/-5 Block: N10",
          "N50|10|2  Pos: 0/20/-5 Block: N50"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected rows are those of one case alone, so a load has to drop the rows of the
        // case before it.
        Load(c.operations);
        EXPECT_EQ(c.returned, c.add(*this));
        EXPECT_EQ(c.rows, Rows());
        // Not running: every row shows at once.
        EXPECT_EQ(c.rows.size(), m_report->GetGrid().GetShownRowCount());
    }
}

// GetEvents may be asked only for types that have events; HasEvents is the question to put first.
// Here type 2 has the collision and type 3 has nothing.
TEST_F(Report, AnAbsentTypeHasNoEvents)
{
    Load({{1, "a", Blocks(0, 3), {}, {1}}});
    Collide("A", "B", 1);
    EXPECT_TRUE(m_view->HasEvents(2));
    EXPECT_FALSE(m_view->HasEvents(3));
    // The error code and the message are checked as well as the throw. Should GetEvents return,
    // FAIL ends the test.
    try
    {
        m_view->GetEvents(3);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "There are no such events in the event map");
    }
}

TEST_F(Report, SelectingARowGoesToTheFirstMoveAtOrAfterItsBlock)
{
    Load({{1, "a", {100, 118, 121}, {}, {1}}});
    // A row at block 120 whose move is not loaded any more.
    qvVeskReportRow row;
    // A row made by hand with nothing but an operation and a block, which is what GoToRow needs to
    // find the move. Blocks 118 and 121 surround 120, so the search passes 118 and stops at 121.
    row.operationIterator = Operation(0);
    row.block = 120;
    EXPECT_TRUE(m_view->GoToRow(row));
    double completion = 0.0;
    EXPECT_EQ(121u, m_core->GetCurrentMove(completion).GetNciNr());

    // Past the operation's last block nothing happens.
    m_core->ClearNavigationCalls();
    // 121 is the last block, so no move lies at or after 122. The answer is false and the
    // simulation is not moved at all.
    row.block = 122;
    EXPECT_FALSE(m_view->GoToRow(row));
    EXPECT_TRUE(m_core->GetNavigationCalls().empty());

    // Selecting the row in the grid takes the same way.
    Collide("A", "B", 118);
    const qvVeskReportRow* shown = m_report->GetGrid().GetRows().front();
    m_report->Select(m_report->ItemOf(shown));
    // The selection event is made and sent by hand, so the check does not depend on whether Select
    // sends one.
    wxDataViewEvent selected(wxEVT_DATAVIEW_SELECTION_CHANGED, m_report, nullptr,
                             m_report->ItemOf(shown));
    m_report->ProcessWindowEvent(selected);
    EXPECT_EQ(118u, m_core->GetCurrentMove(completion).GetNciNr());
}

TEST_F(Report, ClearGougesTakesMarksAndGougeRowsOnly)
{
    Load({{1, "a", Blocks(0, 5), {}, {1}}});
    Collide("A", "B", 0);
    qvVeskanGougeReport report;
    report.AddEntry({0.5f, 0, 0, 0, 1});
    report.AddEntry({0.5f, 0, 0, 0, 3});
    m_view->AddGougeReport(report);
    // The mark is one bit among a move's additional information, so it is masked out before
    // comparing; other bits may be set.
    const uint32_t gouge = opCollection::qvVeskanComplexMove::kGougeBit;
    EXPECT_EQ(gouge, Block(0, 1).GetAdditionalInfo() & gouge);
    EXPECT_EQ(gouge, Block(0, 3).GetAdditionalInfo() & gouge);
    EXPECT_EQ(0u, Block(0, 0).GetAdditionalInfo() & gouge);
    // The collision's row and one row for each of the two gouge entries.
    EXPECT_EQ(3u, m_report->GetGrid().GetRowCount());

    // A new report replaces the old one's rows and marks.
    qvVeskanGougeReport next;
    next.AddEntry({0.5f, 0, 0, 0, 4});
    // The mark on block 1 has to go with the old report, or moves would stay marked that no row
    // speaks of.
    m_view->AddGougeReport(next);
    EXPECT_EQ(0u, Block(0, 1).GetAdditionalInfo() & gouge);
    EXPECT_EQ(gouge, Block(0, 4).GetAdditionalInfo() & gouge);

    // Takes back the moves' marks, the rows and the events of type 10 together. The collision
    // keeps its row, and the grid is laid out again at once.
    m_view->ClearGouges();
    EXPECT_EQ(0u, Block(0, 4).GetAdditionalInfo() & gouge);
    EXPECT_EQ(0u, m_view->GetGougeMoveCount());
    EXPECT_FALSE(m_view->HasEvents(10));
    EXPECT_EQ((std::vector<std::string>{std::string("0|2|") + kCollisionAB}), Rows());
    EXPECT_EQ(1u, m_report->GetGrid().GetShownRowCount());

    // Unlike ClearGouges this empties the event map for the collision too, so a later collision at
    // block 0 would start a new range.
    m_view->ClearReport();
    EXPECT_EQ(0u, m_report->GetGrid().GetRowCount());
    EXPECT_FALSE(m_view->HasEvents(2));
}

// In manual mode a collision is dropped, not held back: the call returns an empty string, and no
// row or event turns up once the mode is left.
TEST_F(Report, NoCollisionsAreAddedWhileTheAxesAreMovedByHand)
{
    Load({{1, "a", Blocks(0, 3), {}, {1}}});
    m_core->GetViewService()->SetManualMode(true);
    EXPECT_EQ("", Collide("A", "B", 1));
    m_core->GetViewService()->SetManualMode(false);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(m_view->HasEvents(2));
}

// ---- The report grid ---------------------------------------------------------

TEST_F(Report, LabelsComeFromTheCommentOrTheBlock)
{
    // Block 17 has no name and is labelled with its number. Block 18 is named "N120 X10", and the
    // label is the first word of that.
    Load({{1, "a", {17, 18}, {"", "N120 X10"}, {1}}});
    Collide("A", "B", 17);
    Collide("C", "D", 18);
    EXPECT_EQ((std::vector<std::string>{"17", "N120"}), Shown());
}

TEST_F(Report, RowsSortByBlockNumberNotByLabel)
{
    // As texts the labels would sort N10, N100, N9.
    Load({{1, "a", {9, 10, 100}, {"N9", "N10", "N100"}, {1}}});
    // Pairs of their own: consecutive blocks of one pair would merge.
    Collide("A", "B", 100);
    // The events come in the order 100, 9, 10, so the order shown cannot simply be that of their
    // arrival.
    Collide("C", "D", 9);
    Collide("E", "F", 10);
    EXPECT_EQ((std::vector<std::string>{"N9", "N10", "N100"}), Shown());
    // The control shows them in that order too: top to bottom.
    m_controller.GetFrame()->Show();
    m_report->GetParent()->Show();
    m_report->SetSize(400, 300);
    platform::kit::PumpPending();
    wxYield();
    // Keyed by the row's top edge, so walking the map goes down the screen. Two rows at the same
    // height would overwrite one another and fail the comparison below.
    std::map<int, uint32_t> byTop;
    for (const qvVeskReportRow* row : m_report->GetGrid().GetRows())
    {
        const wxRect rect = m_report->GetItemRect(m_report->ItemOf(row));
        // A row that is not on the screen has an empty rectangle and would be sorted in at a
        // meaningless height.
        ASSERT_GT(rect.height, 0) << row->block;
        byTop[rect.y] = row->block;
    }
    std::vector<uint32_t> blocks;
    for (const auto& top : byTop)
        blocks.push_back(top.second);
    EXPECT_EQ((std::vector<uint32_t>{9, 10, 100}), blocks);

    // The state text sets the sort order as column and direction: column 0 is the block, and the
    // second number is 1 for ascending and 0 for descending.
    ASSERT_TRUE(m_report->SetStateText("sort=0,0"));
    EXPECT_EQ((std::vector<std::string>{"N100", "N10", "N9"}), Shown());
}

TEST_F(Report, OperationGroupsAreCaptionedAndMarked)
{
    // The operations' numbers 4, 7 and 12 differ from their places 1, 2 and 3, so mixing up the
    // two shows in the checks.
    Load({{4, "x", {0}, {}, {1}}, {7, "y", {1}, {}, {1}}, {12, "Roughing", {2, 3}, {}, {2}}});
    // The third operation's event comes before the first one's, and the second operation has none.
    // An operation without events gets no group, which leaves two groups.
    Collide("A", "B", 2, 0, 0, 2);
    Collide("A", "B", 0, 0, 0, 0);
    const std::vector<qvVeskReportGroup*>& groups = m_report->GetGrid().GetOperationGroups();
    ASSERT_EQ(2u, groups.size());
    // Ordered by operation; the index comes from the rows, not the caption.
    EXPECT_EQ(1, groups[0]->operation);
    const qvVeskReportGroup& third = *groups[1];
    EXPECT_EQ("Operation 3 : #12 - Roughing", third.caption);
    EXPECT_EQ(3, third.operation);
    EXPECT_TRUE(third.knownOperation);
    ASSERT_EQ(1u, third.groups.size());
    EXPECT_EQ("Kollisionen", third.groups[0]->caption);

    // The simulation in the third operation marks its group.
    m_core->SetCurrentOperation(Operation(2));
    m_report->UpdateCurrentOperation();
    EXPECT_EQ(3, m_report->GetCurrentOperationIndex());
}

TEST_F(Report, EveryTypeHasItsImageAndCaption)
{
    // Each entry is a type with its image index and caption. Types without a caption of their own,
    // here 0 and 42, fall back to image 0 and the number as text. Types 6 and 7 share image 11.
    const std::vector<std::pair<uint32_t, std::pair<int, std::string>>> cases = {
        {0, {0, "0"}},
        {1, {1, "Ereignisse"}},
        {2, {3, "Kollisionen"}},
        {3,
         {5, "Wert\xFC"
             "berschreitungen"}},
        {4, {6, "Wertunterschreitungen"}},
        {5, {7, "Unzul\xE4ssige Werte"}},
        {6, {11, "Werkzeugschneide im Eilgang"}},
        {7, {11, "Rohteil und Schaft"}},
        {8, {9, "Werkzeugschaft"}},
        {9, {10, "Werkzeughalter"}},
        {10, {13, "Materialverletzungen"}},
        {42, {0, "42"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second.first, qvVeskReportGrid::TypeImage(c.first));
        EXPECT_EQ(c.second.second, qvVeskReportGrid::TypeCaption(c.first));
    }
    // The largest index above is 13, so the list must hold 14 images for every index to be valid.
    EXPECT_EQ(14, m_report->GetImages().GetImageCount());
}

TEST_F(Report, ToolIndexesRankFirstToolsAndPassOverOperationsWithout)
{
    // Tools are ranked by their first appearance as an operation's first tool: 5 is 1, 7 is 2 and
    // 8 is 3. The fourth operation starts with 5 again and gets 1 again. Tool 6 comes second in
    // its operation and does not count, or 7 would move to rank 3. The operation without a tool
    // gets -1 and takes no rank.
    Load({{1, "a", {0}, {}, {5, 6}},
          {2, "b", {1}, {}, {7}},
          {3, "c", {2}, {}, {}},
          {4, "d", {3}, {}, {5}},
          {5, "e", {4}, {}, {8}}});
    const std::vector<int32_t> expected = {1, 2, -1, 1, 3};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], m_report->GetToolIndex(Operation(i)));
        // The static form works on a range of operations and has to agree with the report's own
        // method.
        EXPECT_EQ(expected[i],
                  qvVeskReportGrid::GetToolIndex(m_core->GetOperationsBegin(),
                                                 m_core->GetOperationsEnd(), Operation(i)));
        EXPECT_EQ(static_cast<int32_t>(i + 1), m_report->GetOperationIndex(Operation(i)));
    }
    // Rows carry both.
    Collide("A", "B", 3, 0, 0, 3);
    EXPECT_EQ(1, m_report->GetGrid().GetRows().front()->tool);
    EXPECT_EQ(4, m_report->GetGrid().GetRows().front()->operation);
    // An operation of an earlier load is not among the operations.
    const qvVeskanOperationIterator old = Operation(4);
    Load({{1, "a", {0}, {}, {5}}});
    EXPECT_EQ(-1, m_report->GetOperationIndex(old));
    EXPECT_EQ(-1, m_report->GetToolIndex(old));
}

TEST_F(Report, RowsAddedWhileRunningShowWithTheNextOperationUpdate)
{
    Load({{1, "a", Blocks(0, 5), {}, {1}}});
    // From here on new rows are collected in the grid and marked as modified, but not laid out
    // until the operation is updated.
    m_controller.OnSimulationStartedNotification();
    ASSERT_TRUE(m_controller.IsSimulationRunning());
    Collide("A", "B", 1);
    Collide("A", "B", 3);
    // Both rows are in the grid, but none is shown before UpdateCurrentOperation.
    EXPECT_EQ(2u, m_report->GetGrid().GetRowCount());
    EXPECT_EQ(0u, m_report->GetGrid().GetShownRowCount());
    EXPECT_TRUE(m_report->IsModified());
    m_view->UpdateCurrentOperation();
    EXPECT_EQ(2u, m_report->GetGrid().GetShownRowCount());
    EXPECT_FALSE(m_report->IsModified());

    // An extended range changes its row in place.
    Collide("A", "B", 4);
    // Block 4 extends the row "3", which is already shown, so its new label can be read before the
    // next update. The report still counts as modified.
    EXPECT_TRUE(m_report->IsModified());
    EXPECT_EQ((std::vector<std::string>{"1", "3 - 4"}), Shown());
    // New rows go into their places among the rows shown, new groups too.
    Collide("C", "D", 0);
    m_view->AddOutOfRange("X", OorType::oorAboveMaximum, Operation(0), Block(0, 2));
    m_view->UpdateCurrentOperation();
    // The order within an operation is by type first and by block second: the collisions 0, 1 and
    // 3 - 4 come before the out-of-range event at block 2.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "3 - 4", "2"}), Shown());
    // Ends the running state before TearDown shuts the controller down.
    m_controller.OnSimulationPausedNotification();
}

TEST_F(Report, PendingGougeRowsOnlyWhileTheFlagIsSet)
{
    Load({{1, "a", {0, 1}, {}, {1}}, {2, "b", {2}, {}, {1}}, {3, "c", {3}, {}, {1}}});
    // Without the flag neither value of the argument may add a row.
    for (const bool remove : {false, true})
    {
        m_report->UpdatePendingGougeRows(remove);
        EXPECT_EQ(0u, m_report->GetGrid().GetRowCount());
    }

    m_report->SetPendingGougeRows(true);
    Collide("A", "B", 0);
    Collide("A", "B", 1);
    // Adds a placeholder to each of the three operations, also to the two without any event. The
    // collisions at blocks 0 and 1 are one row by then.
    m_view->UpdatePendingGougeRows(false);
    EXPECT_EQ(3u, m_report->GetGrid().GetPending().size());
    size_t placeholders = 0;
    for (const qvVeskReportGroup* operation : m_report->GetGrid().GetOperationGroups())
    {
        for (const qvVeskReportGroup* type : operation->groups)
        {
            // The first operation also has its collision group, which is not a placeholder.
            if (type->type != 10)
                continue;
            EXPECT_EQ("Materialverletzungen (nicht berechnet)", type->caption);
            EXPECT_TRUE(type->pendingGouges);
            ASSERT_EQ(1u, type->rows.size());
            EXPECT_EQ("Keine Kollisionen vorhanden", type->rows[0]->message);
            ++placeholders;
        }
    }
    EXPECT_EQ(3u, placeholders);

    // The gouge report replaces the placeholders and keeps the collision.
    qvVeskanGougeReport report;
    report.AddEntry({0.5f, 0, 0, 0, 2});
    // The report has an entry for the second operation alone. After both calls the placeholders of
    // the first and the third operation have to be gone as well, and the second operation's
    // caption no longer says that nothing was computed.
    m_view->AddGougeReport(report);
    m_view->UpdatePendingGougeRows(true);
    EXPECT_EQ((std::vector<std::string>{std::string("0 - 1|2|") + kCollisionAB,
                                        "2|10|0.5  Pos: 0/0/0 Block: 2"}),
              Rows());
    EXPECT_EQ("Materialverletzungen",
              m_report->GetGrid().GetOperationGroups()[1]->groups[0]->caption);
}

TEST_F(Report, RemovingATypeLeavesTheOthers)
{
    Load({{1, "a", Blocks(0, 10), {}, {1}}});
    Collide("A", "B", 1);
    Collide("A", "B", 5);
    // Blocks 2, 4 and 6 lie before, between and after the later collision's neighbours, so the
    // rows to remove are not in one piece by block.
    for (const uint32_t block : {2u, 4u, 6u})
        m_view->AddEvent(Block(0, block), Operation(0), 10, "g");
    m_report->RemoveRowsOfType(10, true);
    EXPECT_EQ((std::vector<std::string>{std::string("1|2|") + kCollisionAB,
                                        std::string("5|2|") + kCollisionAB}),
              Rows());
    EXPECT_EQ(2u, m_report->GetGrid().GetShownRowCount());

    // With no gouge row left the selection stays.
    m_report->Select(m_report->ItemOf(m_report->GetGrid().GetRows().front()));
    m_report->RemoveRowsOfType(10, true);
    EXPECT_NE(nullptr, m_report->GetSelectedRow());
}

TEST_F(Report, TheGridStateReadsBackAndABadOneChangesNothing)
{
    Load({{1, "a", Blocks(0, 3), {}, {1}}});
    m_report->SetAutoResize(false);
    // The text holds five column widths, the sort column with its direction, the automatic sizing
    // and the keys of closed groups. No event was added, so there is no group "o1" yet; its key is
    // kept all the same.
    ASSERT_TRUE(m_report->SetStateText("widths=120,20,20,50,300;sort=4,0;auto=0;closed=o1"));
    const std::string state = m_report->GetStateText();
    EXPECT_EQ("widths=120,20,20,50,300;sort=4,0;auto=0;closed=o1", state);
    // Each text breaks the format in its own way: too few widths, a column that does not exist, a
    // missing direction, a switch that is neither 0 nor 1, an unknown name, widths that are not
    // numbers and a name without a value. The state is read back after each one, so a text must
    // not be applied in part.
    for (const char* bad :
         {"widths=1,2", "sort=9,1", "sort=0", "auto=2", "what=1", "widths=a,b,c,d,e", "closed"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m_report->SetStateText(bad));
        EXPECT_EQ(state, m_report->GetStateText());
    }
    // Saved when the GUI lets go of the report and loaded with a layout.
    // Hidden, the report keeps the widths it was given.
    m_view->Hide();
    qvVeskGuiController* controller = m_report->GetGuiController();
    // Taking the controller away saves the state, and giving it back lets the report go on
    // working. The state is then changed in widths, order, sizing and closed groups, so what
    // LoadLayout brings back can only be the saved one.
    m_report->SetGuiController(nullptr);
    m_report->SetGuiController(controller);
    ASSERT_TRUE(m_report->SetStateText("widths=160,20,20,50,100;sort=0,1;auto=1;closed="));
    m_controller.LoadLayout(false);
    EXPECT_EQ(state, m_report->GetStateText());
}

TEST_F(Report, GroupsToggleByTheirGlyphActivationAndKeys)
{
    Load({{1, "a", Blocks(0, 6), {}, {1}}, {2, "b", {6, 7}, {}, {1}}});
    Collide("A", "B", 1);
    Collide("A", "B", 4);
    m_view->AddOutOfRange("X", OorType::oorAboveMaximum, Operation(0), Block(0, 2));
    Collide("A", "B", 7, 0, 0, 1);
    ShowReport();
    const std::vector<std::string> all = Lines();
    // Two operation groups; the first with a collision and an out-of-range
    // group.
    ASSERT_EQ(9u, all.size());
    const auto operationGroup = [this](size_t index)
    { return m_report->GetGrid().GetOperationGroups()[index]; };
    const auto typeGroup = [&](size_t index) { return operationGroup(0)->groups[index]; };
    struct Case
    {
        const char* name;
        // The group, found anew: toggling may lay the grid out again.
        std::function<const qvVeskReportGroup*()> group;
        std::function<void(Report&, const qvVeskReportGroup*)> toggle;
    };
    const auto glyph = [](Report& t, const qvVeskReportGroup* group)
    {
        // Hits the middle of the glyph, which is indented by one level for each step of the
        // group's depth.
        const wxRect cell = t.Cell(group);
        t.Click(wxPoint(cell.x + qvVeskReportGrid::Depth(*group) * qvVeskReport::kLevelIndent +
                            qvVeskReport::kLevelIndent / 2,
                        cell.y + cell.height / 2));
    };
    const auto doubleClick = [](Report& t, const qvVeskReportGroup* group)
    {
        // Three levels plus 10 pixels is to the right of the glyph at both depths, so the click
        // lands on the caption and does not toggle the group by its glyph.
        const wxRect cell = t.Cell(group);
        t.Click(wxPoint(cell.x + 3 * qvVeskReport::kLevelIndent + 10, cell.y + cell.height / 2),
                true);
    };
    const auto key = [](int code)
    {
        return [code](Report& t, const qvVeskReportGroup* group)
        {
            // The keys act on the control's current line: a click on the
            // caption makes it the group.
            const wxRect cell = t.Cell(group);
            t.Click(
                wxPoint(cell.x + 3 * qvVeskReport::kLevelIndent + 10, cell.y + cell.height / 2));
            t.Key(code);
        };
    };
    const std::vector<Case> cases = {
        {"a click on an operation group's glyph", [&] { return operationGroup(0); }, glyph},
        {"a click on a type group's glyph", [&] { return typeGroup(1); }, glyph},
        {"a double click on the caption", [&] { return operationGroup(1); }, doubleClick},
        {"Enter", [&] { return typeGroup(0); }, key(WXK_RETURN)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Copied as text because the group itself may be replaced by a new layout. The name hides
        // the lambda key inside this loop.
        const std::string key = c.group()->key;
        // What the group holds goes from the screen.
        size_t inside = c.group()->rows.size() + c.group()->groups.size();
        for (const qvVeskReportGroup* inner : c.group()->groups)
            inside += inner->rows.size();
        c.toggle(*this, c.group());
        EXPECT_FALSE(m_report->IsGroupOpen(*c.group()));
        EXPECT_EQ(all.size() - inside, Lines().size());
        const std::string state = m_report->GetStateText();
        // closed is the last entry of the state text, and 7 is the length of "closed=". Commas are
        // put around the list and around the key so that a key is not found as part of a longer
        // one.
        const std::string closed = "," + state.substr(state.find("closed=") + 7) + ",";
        EXPECT_NE(std::string::npos, closed.find("," + key + ","));
        // A new layout from the state text keeps it closed.
        ASSERT_TRUE(m_report->SetStateText(state));
        EXPECT_FALSE(m_report->IsGroupOpen(*c.group()));
        EXPECT_EQ(all.size() - inside, Lines().size());
        // The second toggle takes a group looked up anew, since SetStateText has laid the grid out
        // again.
        c.toggle(*this, c.group());
        EXPECT_TRUE(m_report->IsGroupOpen(*c.group()));
        EXPECT_EQ(all, Lines());
    }

    // Left closes an open group, Right opens a closed one; neither toggles
    // the other way.
    const std::string first = operationGroup(0)->key;
    key(WXK_LEFT)(*this, operationGroup(0));
    EXPECT_FALSE(m_report->IsGroupOpen(*operationGroup(0)));
    EXPECT_EQ(all.size() - 5, Lines().size());
    // The group is still the current line after closing, so the key reaches it without another
    // click.
    Key(WXK_LEFT);
    EXPECT_FALSE(m_report->IsGroupOpen(*operationGroup(0)));
    Key(WXK_RIGHT);
    EXPECT_TRUE(m_report->IsGroupOpen(*operationGroup(0)));
    Key(WXK_RIGHT);
    EXPECT_TRUE(m_report->IsGroupOpen(*operationGroup(0)));
    // Inner groups open as they were left.
    m_report->SetGroupOpen(*typeGroup(0), false);
    m_report->SetGroupOpen(*operationGroup(0), false);
    m_report->SetGroupOpen(*operationGroup(0), true);
    EXPECT_FALSE(m_report->IsGroupOpen(*typeGroup(0)));
    EXPECT_EQ(all.size() - 2, Lines().size());
    EXPECT_EQ(first, operationGroup(0)->key);
}

TEST_F(Report, TheSelectionStaysThroughLayouts)
{
    Load({{1, "a", Blocks(0, 10), {}, {1}}, {2, "b", {10, 11}, {}, {1}}});
    Collide("A", "B", 2);
    Collide("A", "B", 6);
    Collide("A", "B", 11, 0, 0, 1);
    ShowReport();
    struct Case
    {
        const char* name;
        // The node to select.
        std::function<const qvVeskReportNode*(Report&)> node;
        std::function<void(Report&)> change;
        // Lines shown after the change.
        size_t lines;
    };
    // Names a place and not a fixed row. Once the row at block 0 has come in, the second place
    // belongs to another row than before, so each case selects what is there at its start.
    const auto second = [](Report& t) -> const qvVeskReportNode*
    { return t.m_report->GetGrid().GetOperationGroups()[0]->groups[0]->rows[1]; };
    const auto operation = [](Report& t) -> const qvVeskReportNode*
    { return t.m_report->GetGrid().GetOperationGroups()[1]; };
    // The cases build on one another and have to run in this order. It starts with 7 lines; the
    // row at block 0 makes 8, the out-of-range row with its group makes 10, and removing type 4
    // leads back to 8.
    const std::vector<Case> cases = {
        {"a row, through a new sort order", second,
         [](Report& t) { ASSERT_TRUE(t.m_report->SetStateText("sort=4,0")); }, 7},
        {"a group, through a new sort order", operation,
         [](Report& t) { ASSERT_TRUE(t.m_report->SetStateText("sort=0,1")); }, 7},
        {"a row, while a row comes before it", second, [](Report& t) { t.Collide("C", "D", 0); },
         8},
        {"a row, while a group comes before it", second,
         [](Report& t) {
             t.m_view->AddOutOfRange("X", OorType::oorBelowMinimum, t.Operation(1), t.Block(1, 10));
         },
         10},
        {"a row, while another type goes", second,
         [](Report& t) { t.m_report->RemoveRowsOfType(4, false); }, 8},
        {"a group, while another one closes and opens", operation,
         [](Report& t)
         {
             const qvVeskReportGroup* first = t.m_report->GetGrid().GetOperationGroups()[0];
             t.m_report->SetGroupOpen(*first, false);
             t.m_report->SetGroupOpen(*first, true);
         },
         8},
    };
    // Rows by id, groups by key: a new layout makes new groups.
    const auto name = [](const qvVeskReportNode* node)
    {
        if (node == nullptr)
            return std::string("none");
        return node->isGroup ? static_cast<const qvVeskReportGroup*>(node)->key
                             : std::to_string(static_cast<const qvVeskReportRow*>(node)->id);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The identity is kept as text, because the node's pointer may not survive the change that
        // follows.
        const std::string chosen = name(c.node(*this));
        m_report->Select(m_report->ItemOf(c.node(*this)));
        ASSERT_EQ(chosen, name(m_report->NodeOf(m_report->GetSelection())));
        m_core->ClearNavigationCalls();
        c.change(*this);
        EXPECT_EQ(c.lines, Lines().size());
        EXPECT_EQ(chosen, name(m_report->NodeOf(m_report->GetSelection())));
        // Kept, not chosen anew: the simulation stays where it was.
        EXPECT_TRUE(m_core->GetNavigationCalls().empty());
    }
}

TEST_F(Report, AGroupOfTenThousandRowsShowsThemAllInOrder)
{
    const unsigned count = 10000;
    // Twice as many blocks as rows, so that the odd numbers 1 to 19999 all exist.
    Load({{1, "a", Blocks(0, 2 * count), {}, {1}}});
    // Every second block, so that no two merge, in a shuffled order.
    std::vector<unsigned> blocks;
    for (unsigned i = 0; i < count; ++i)
        blocks.push_back(2 * i + 1);
    // The fixed seed gives the same order on each run, so a failure can be repeated.
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    {
        // Holds layouts back while it lives. Outside a running simulation each new row would
        // otherwise be laid out at once, ten thousand times over. It has to be gone before the
        // layout is flushed.
        qvVeskReport::DeferredLayout deferred(*m_report);
        for (const unsigned block : blocks)
            m_view->AddEvent(Block(0, block), Operation(0), 2, "K", {"A", "B"}, {"0", "0"});
    }
    m_report->FlushLayout();
    ShowReport();
    std::vector<unsigned> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (const bool ascending : {true, false})
    {
        SCOPED_TRACE(ascending);
        ASSERT_TRUE(m_report->SetStateText(ascending ? "sort=0,1" : "sort=0,0"));
        const std::vector<std::string> lines = Lines();
        // The operation's caption and the type's caption come before the rows, hence the 2 added
        // here and skipped below.
        ASSERT_EQ(count + 2, lines.size());
        EXPECT_EQ("Kollisionen", lines[1]);
        std::vector<std::string> expected;
        for (const unsigned block : sorted)
            expected.push_back(std::to_string(block));
        if (!ascending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + 2, lines.end()));
        // The native control holds every line: scrolled to the end, its
        // last two lines are the last two rows.
        const std::vector<qvVeskReportRow*>& rows =
            m_report->GetGrid().GetOperationGroups()[0]->groups[0]->rows;
        // Only lines on the screen have a rectangle and can be hit, so the last row is scrolled
        // into view first.
        m_report->EnsureVisible(m_report->ItemOf(rows.back()));
        const wxRect last = Cell(rows.back());
        ASSERT_GT(last.height, 0);
        for (const size_t back : {1u, 2u})
        {
            wxDataViewItem item;
            wxDataViewColumn* column = nullptr;
            // For 1 the point is in the middle of the last line, for 2 exactly one line height
            // above it. The nodes found there have to be rows[9999] and rows[9998].
            m_report->HitTest(wxPoint(last.x + 5, last.y + last.height / 2 -
                                                      static_cast<int>(back - 1) * last.height),
                              item, column);
            EXPECT_EQ(rows[count - back], m_report->NodeOf(item));
        }
    }
}

TEST_F(Report, AHeaderClickSortsTheRows)
{
    Load({{1, "a", Blocks(0, 10), {}, {1}}});
    // The messages c, a, b at blocks 1, 4, 7 are in neither order, so the blocks read 4, 7, 1 when
    // sorted up by message and 1, 7, 4 when sorted down.
    m_view->AddEvent(Block(0, 1), Operation(0), 2, "c", {"A", "B"}, {"0", "0"});
    m_view->AddEvent(Block(0, 4), Operation(0), 2, "a", {"A", "C"}, {"0", "0"});
    m_view->AddEvent(Block(0, 7), Operation(0), 2, "b", {"A", "D"}, {"0", "0"});
    ShowReport();
    const wxRect first = Cell(m_report->GetGrid().GetOperationGroups().front());
    // The message column's header: right of the block column, above the
    // first line.
    const wxPoint header(first.x + first.width + 20, first.y / 2);
    Click(header);
    EXPECT_EQ(qvVeskReportGrid::kMessageColumn, m_report->GetGrid().GetSortColumn());
    // Which direction the first click gives is left open. What counts is that the rows agree with
    // it and that the second click turns it round.
    const bool ascending = m_report->GetGrid().IsSortAscending();
    const std::vector<std::string> up = {"4", "7", "1"};
    const std::vector<std::string> down = {"1", "7", "4"};
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(ascending ? up : down, std::vector<std::string>(lines.begin() + 2, lines.end()));
    Click(header);
    EXPECT_NE(ascending, m_report->GetGrid().IsSortAscending());
    const std::vector<std::string> again = Lines();
    EXPECT_EQ(ascending ? down : up, std::vector<std::string>(again.begin() + 2, again.end()));
    // After the second click the direction is the opposite of the one remembered, so ascending at
    // first means "sort=4,0" now.
    EXPECT_NE(std::string::npos,
              m_report->GetStateText().find(ascending ? "sort=4,0" : "sort=4,1"));
}

TEST_F(Report, TheContextCommandsOpenCloseAndSize)
{
    Load({{1, "a", Blocks(0, 3), {}, {1}}, {2, "b", {3}, {}, {1}}});
    Collide("A", "B", 0);
    Collide("A", "B", 3, 0, 0, 1);
    const auto command = [this](int id)
    {
        // The event goes straight to the report's handlers, so no menu has to be opened.
        wxCommandEvent event(wxEVT_MENU, id);
        m_report->ProcessWindowEvent(event);
    };
    command(qvVeskReport::kCommandCollapseAll);
    EXPECT_EQ((std::set<std::string>{"o1", "o2"}), m_report->GetGrid().GetCollapsed());
    // The control shows the closed groups and nothing inside them.
    for (const qvVeskReportGroup* group : m_report->GetGrid().GetOperationGroups())
    {
        EXPECT_FALSE(m_report->IsGroupOpen(*group));
        EXPECT_TRUE(m_report->ItemOf(group).IsOk());
        // An invalid item means that the control does not show the node, although the group is
        // still in the grid.
        EXPECT_FALSE(m_report->ItemOf(group->groups.front()).IsOk());
    }
    EXPECT_EQ(2u, m_report->GetShownNodes().size());
    // Closed groups stay closed when rows come.
    Collide("C", "D", 1);
    // Fetched anew, since the added row may have led to new groups. The row exists in the grid,
    // but has no item while its group is closed.
    const qvVeskReportGroup* first = m_report->GetGrid().GetOperationGroups().front();
    EXPECT_FALSE(m_report->IsGroupOpen(*first));
    EXPECT_FALSE(m_report->ItemOf(first->groups.front()->rows.back()).IsOk());
    EXPECT_EQ(2u, m_report->GetShownNodes().size());

    command(qvVeskReport::kCommandExpandAll);
    EXPECT_TRUE(m_report->GetGrid().GetCollapsed().empty());
    for (const qvVeskReportGroup* group : m_report->GetGrid().GetOperationGroups())
    {
        EXPECT_TRUE(m_report->IsGroupOpen(*group));
        EXPECT_TRUE(m_report->IsGroupOpen(*group->groups.front()));
        for (const qvVeskReportRow* row : group->groups.front()->rows)
            EXPECT_TRUE(m_report->ItemOf(row).IsOk());
    }
    // Two operation groups, a type group each, three rows.
    EXPECT_EQ(7u, m_report->GetShownNodes().size());

    // The command switches back and forth, so the starting value has to be known; the second call
    // restores it.
    ASSERT_TRUE(m_report->IsAutoResize());
    command(qvVeskReport::kCommandAutoResize);
    EXPECT_FALSE(m_report->IsAutoResize());
    command(qvVeskReport::kCommandAutoResize);
    EXPECT_TRUE(m_report->IsAutoResize());
}

TEST_F(Report, TheOperationColourComesFromTheSchemeEntryItsRecordNames)
{
    // A return value of false tells the caller that there is no colour to use.
    wxColour colour;
    EXPECT_FALSE(m_report->GetOperationColour(0, colour)) << "no records: black";

    tpgraphic::qvToolpathColorScheme scheme(tpgraphic::qvToolpathColorScheme::kByOperation);
    ASSERT_TRUE(scheme.AddRGB("1", 1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scheme.AddRGB("2", 0.0f, 0.5f, 1.0f));
    std::vector<tpgraphic::qvToolpathColorScheme::OpInfoStruct> records(3);
    // A record names its scheme entry by index, counted from 0. The first operation takes the
    // second entry and the second operation the first, so using the operation's own place as the
    // index would give the wrong colours.
    records[0].m_toolIndex = 1;
    records[1].m_toolIndex = 0;
    records[2].m_toolIndex = 7; // names no entry
    scheme.SetOpInfoList(records);
    m_core->SetOperationColorScheme(scheme);

    struct Case
    {
        int operation;
        bool found;
        wxColour colour;
    };
    // The operation counts from 0 here. 0.5 becomes 127, since 0.5 * 255 = 127.5 is cut off and
    // not rounded. 3 and -1 lie outside the three records and have to be refused, just like the
    // record without an entry.
    for (const Case& c :
         {Case{0, true, wxColour(0, 127, 255)}, Case{1, true, wxColour(255, 0, 0)},
          Case{2, false, wxColour()}, Case{3, false, wxColour()}, Case{-1, false, wxColour()}})
    {
        SCOPED_TRACE(c.operation);
        wxColour got;
        ASSERT_EQ(c.found, m_report->GetOperationColour(c.operation, got));
        if (c.found)
        {
            EXPECT_EQ(c.colour, got);
        }
    }
}

// ---- Operation captions, by their pixels ----------------------------------

// ---- The exported report -------------------------------------------------------

// A job on the 3-axis machine whose playback tells a collision and a limit
// violation, with a gouge report after it: the file lists the bar's rows
// and the statistics' figures, as XML for an .xml name and as text else.
TEST_F(Report, TheExportedReportListsTheBarsRowsAndTheStatistics)
{
    m_core->LoadMachineDefinition(std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml", nullptr);
    // Built directly, because the test needs positions and times of its own, which Operations()
    // does not offer.
    core_fixtures::OperationList list;
    // X 600 lies beyond the machine's 500; every move takes 1 s.
    list.push_back(core_fixtures::Operation(7, "rough & <deep>",
                                            {{{10, 10, -10}, true, 1.0f, "N1"},
                                             {{600, 10, -10}, false, 1.0f, "N2"},
                                             {{20, 10, -10}, false, 1.0f, "N3"}},
                                            {core_fixtures::EndMill(1, 8.0, "")}));
    list.push_back(core_fixtures::Operation(9, "finish", {{{20, 20, -10}, false, 1.0f, "N4"}},
                                            {core_fixtures::EndMill(2, 6.0, "")}));
    m_core->LoadOperations(list, 1, misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
    m_controller.AfterLoadToolPathInitialization();
    // Planted before the simulation runs, so that the playback itself reports it.
    m_core->InjectCollisionForTests(3, qvVeskanCollisionInformation("Spindle", "Table", 0, 1));
    m_core->SetSimulationSpeed(11);
    m_core->RunSimulation();
    m_core->Advance(50);
    Pump();
    qvVeskanGougeReport gouges;
    gouges.AddEntry({0.5f, 0, 0, 0, 2});
    m_view->AddGougeReport(gouges);

    // The bar's rows: what the file must list.
    std::vector<std::string> bar;
    // Taken before the export. The list in the file has to match it exactly, in the same order, so
    // exporting must neither add rows nor drop any.
    for (const qvVeskReportRow* row : m_report->GetGrid().GetRows())
        bar.push_back(std::to_string(row->type) + "|" + row->label + "|" + row->message);
    std::set<std::string> kinds;
    for (const qvVeskReportRow* row : m_report->GetGrid().GetRows())
        kinds.insert(qvVeskReportExport::KindOf(row->type));
    // Makes sure that the comparison below covers all three kinds; without this an empty report
    // would pass against an empty file.
    ASSERT_EQ((std::set<std::string>{"collision", "limit violation", "gouge"}), kinds);

    const std::string xml = m_home.File("report.xml");
    m_controller.SimulateAllAndWriteReport(xml);
    EXPECT_TRUE(m_boxes.Texts().empty());
    // A second parser checks that the file is well formed, independently of the one that reads it
    // below. The program xmllint has to be installed where the test runs.
    EXPECT_EQ(0, qvtest::RunProgram({"xmllint", "--noout", xml}));
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(xml.c_str())) << document.ErrorDesc();
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("simulation_report", root->Value());
    const TiXmlElement* events = root->FirstChildElement("events");
    ASSERT_NE(nullptr, events);
    std::vector<std::string> listed;
    for (const TiXmlElement* event = events->FirstChildElement("event"); event != nullptr;
         event = event->NextSiblingElement("event"))
    {
        listed.push_back(std::string(event->Attribute("type")) + "|" + event->Attribute("block") +
                         "|" + event->Attribute("message"));
        // The operation's own number, not its place.
        const std::string operation = event->Attribute("operation");
        EXPECT_TRUE(operation == "7" || operation == "9") << operation;
    }
    EXPECT_EQ(bar, listed);
    // Stays -1 when the attribute is missing, which no number of rows can equal.
    int count = -1;
    events->QueryIntAttribute("count", &count);
    EXPECT_EQ(int(bar.size()), count);

    // The statistics as the statistics bar sums them: 4 moves of 1 s, the
    // first from nowhere; 590 + 580 mm at feed, 0 in rapid, then 10 mm on
    // into the second operation.
    const TiXmlElement* statistics = root->FirstChildElement("statistics");
    ASSERT_NE(nullptr, statistics);
    const auto number = [](const TiXmlElement* element, const char* name)
    {
        // Stays not-a-number when the attribute is missing, and that compares unequal to
        // everything, so a missing figure cannot pass as 0.
        double value = std::nan("");
        element->QueryDoubleAttribute(name, &value);
        return value;
    };
    EXPECT_DOUBLE_EQ(4.0, number(statistics, "time"));
    EXPECT_DOUBLE_EQ(4.0, number(statistics, "feed_time") + number(statistics, "rapid_time"));
    // From X 10 to 600 is 590, back to 20 is 580, and from Y 10 to 20 is 10. The first move has no
    // starting point, so it counts with its second but without a length.
    EXPECT_DOUBLE_EQ(590.0 + 580.0 + 10.0, number(statistics, "feed_distance"));
    EXPECT_DOUBLE_EQ(0.0, number(statistics, "rapid_distance"));
    EXPECT_DOUBLE_EQ(4.0, number(statistics, "moves"));
    EXPECT_DOUBLE_EQ(2.0, number(statistics, "tools"));
    const TiXmlElement* first = statistics->FirstChildElement("operation");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("rough & <deep>", first->Attribute("comment"));
    // Three of the four moves belong to the first operation; the fourth second is the other one's.
    EXPECT_DOUBLE_EQ(3.0, number(first, "time"));

    // Any other name: the same rows as text lines.
    const std::string text = m_home.File("report.txt");
    m_controller.SimulateAllAndWriteReport(text);
    const std::string written = qvtest::ReadFileBytes(text);
    EXPECT_EQ(std::string::npos, written.find("<?xml"));
    EXPECT_NE(std::string::npos, written.find("time: 4.000 s")) << written;
    // The line break belongs to the search, so that a count of 3 does not match a line with 30.
    EXPECT_NE(std::string::npos, written.find("events: " + std::to_string(bar.size()) + "\n"))
        << written;
    for (const qvVeskReportRow* row : m_report->GetGrid().GetRows())
        EXPECT_NE(std::string::npos, written.find(", block " + row->label + ": " + row->message))
            << row->message;

    // A file that cannot be written is said so, and nothing else happens.
    m_controller.SimulateAllAndWriteReport(m_home.File("no/such/folder/report.xml"));
    // Exactly one box in the whole test, so the text export before it has not put one up either.
    ASSERT_EQ(1u, m_boxes.Texts().size());
    EXPECT_NE(std::string::npos, m_boxes.Texts()[0].find("cannot be written"))
        << m_boxes.Texts()[0];
}

TEST(ReportCaption, TheSquareShowsTheOperationColour)
{
    // There is no fixture here, so wx has to be taken at the start and released at the end.
    ASSERT_TRUE(platform::kit::AcquireWx());
    struct Case
    {
        const char* name;
        wxColour square;
        bool selected;
    };
    const wxColour background(255, 255, 255);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    for (const Case& c : {Case{"a scheme colour", wxColour(0, 128, 255), false},
                          Case{"no colour: black", *wxBLACK, false},
                          Case{"the current operation", wxColour(200, 30, 40), true}})
    {
        SCOPED_TRACE(c.name);
        wxBitmap bitmap(120, 24, 24);
        {
            // The drawing context has to be gone before the bitmap is read, since it holds the
            // bitmap while it lives. The inner block ends it in time.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(background));
            dc.Clear();
            // An empty caption keeps text pixels away from the points that are checked.
            qvVeskReport::DrawOperationCaption(dc, wxRect(0, 0, 120, 24), "", c.square, c.selected);
        }
        const wxImage image = bitmap.ConvertToImage();
        const auto colour = [&image](int x, int y)
        { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
        // The square spans x 2..13 and y 6..17 (centre 12 - 6); outline black.
        EXPECT_EQ(c.square, colour(8, 12));
        EXPECT_EQ(*wxBLACK, colour(2, 12));
        EXPECT_EQ(*wxBLACK, colour(8, 6));
        // For the current operation the call has to fill the ground around the square with the
        // highlight colour; otherwise it leaves the background as it was.
        const wxColour outside = c.selected ? highlight : background;
        EXPECT_EQ(outside, colour(0, 12));
        EXPECT_EQ(outside, colour(8, 2));
        EXPECT_EQ(outside, colour(15, 12));
    }
    // The caption starts 16 pixels in, past the inset.
    wxBitmap bitmap(200, 24, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        qvVeskReport::DrawOperationCaption(dc, wxRect(0, 0, 200, 24), "MMMM", *wxRED, false);
    }
    const wxImage image = bitmap.ConvertToImage();
    int firstInk = -1;
    // Starts just right of the square, which ends at x 13, and goes column by column, so the first
    // dark pixel found is the leftmost one of the text. Without any text the result stays -1 and
    // fails the check below.
    for (int x = 14; x < 200 && firstInk < 0; ++x)
        for (int y = 0; y < 24; ++y)
            if (image.GetRed(x, y) < 128)
            {
                firstInk = x;
                break;
            }
    // The text starts at 16 and is inset by 3 pixels, so ink may begin at 19. The upper limit
    // leaves room for the blank edge of the first letter in different fonts.
    EXPECT_GE(firstInk, 16 + 3);
    EXPECT_LT(firstInk, 30);
    platform::kit::ReleaseWx();
}

TEST(ReportCaption, TheExpanderPointsRightWhileClosedAndDownWhileOpen)
{
    ASSERT_TRUE(platform::kit::AcquireWx());
    struct Case
    {
        bool open;
        // Inside the triangle, and outside it but inside its box.
        wxPoint ink;
        wxPoint blank;
    };
    // The glyph is 8 pixels wide, centred at (8, 12).
    for (const Case& c :
         {Case{false, wxPoint(7, 12), wxPoint(9, 9)}, Case{false, wxPoint(8, 12), wxPoint(5, 7)},
          Case{true, wxPoint(8, 10), wxPoint(5, 14)}, Case{true, wxPoint(8, 12), wxPoint(11, 14)}})
    {
        SCOPED_TRACE(testing::Message() << c.open << " " << c.ink.x << "," << c.ink.y);
        wxBitmap bitmap(16, 24, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            qvVeskReport::DrawExpander(dc, wxRect(0, 0, 16, 24), c.open, *wxBLUE);
        }
        const wxImage image = bitmap.ConvertToImage();
        EXPECT_EQ(*wxBLUE,
                  wxColour(image.GetRed(c.ink.x, c.ink.y), image.GetGreen(c.ink.x, c.ink.y),
                           image.GetBlue(c.ink.x, c.ink.y)));
        EXPECT_EQ(*wxWHITE,
                  wxColour(image.GetRed(c.blank.x, c.blank.y), image.GetGreen(c.blank.x, c.blank.y),
                           image.GetBlue(c.blank.x, c.blank.y)));
    }
    platform::kit::ReleaseWx();
}

} // namespace
} // namespace test_report
