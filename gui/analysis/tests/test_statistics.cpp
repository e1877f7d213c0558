/*
 * Checks the statistics of a loaded program in three layers: the text form of a duration, the
 * totals worked out from the core's operations, and the property list that shows them in the GUI.
 * Test moves are built with Move or At, turned into operations and loaded into the core through
 * its facade. The totals tests then compare the result with sums worked out independently here.
 * The view tests move the core's current position, ask the view to update and read rows back by
 * name. The facade is set up and torn down around each fixture test, and the view reads the core
 * through the controller, so a load has to come before the view is built.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskGuiExtendedAttributeVisitor.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/analysis/qvVeskViewStatsList.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace test_statistics
{
namespace
{

using Record = qvVeskStatsOperationRecord;

// A move with what the statistics read of it.
struct Move
{
    float x = 0.0f;
    bool rapid = false;
    // A time of 0 or less means the move has none of its own; Expected then derives it from travel
    // and feed.
    float time = 1.0f;
    // The sign does not count for a duration: Expected takes the absolute value. It does count for
    // the extent shown in the MinMax group.
    float feed = 600.0f;
    cadcam::qvEnrichedPostedMove::AttributeList attributes;
};

// Builds one operation from the test's moves and tool numbers. The comment is derived from the
// number: 10 gives "op0" and 30 gives 30 / 10 - 1, so "op2". Numbers are therefore expected to be
// multiples of 10, starting at 10.
qvVeskanCADCAMInputOperation Operation(long number, const std::vector<Move>& moves,
                                       const std::vector<long>& tools)
{
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> posted(new cadcam::qvEnrichedPostedTP);
    for (const Move& m : moves)
    {
        // Three axes, to match the names X, Y and Z set below. Only axis 0 gets a value, so all
        // travel in these tests is along X and the extent of Z is expected to be 0 to 0.
        cadcam::qvEnrichedPostedMove move(3);
        move.SetAxisValue(0, m.x);
        move.SetRapid(m.rapid);
        move.SetTime(m.time);
        move.SetFeedRate(m.feed);
        move.SetAttributes(m.attributes);
        posted->AddMove(move);
    }
    std::vector<cadcam::qvEnrichedTool> enriched;
    for (long tool : tools)
        enriched.push_back(core_fixtures::EndMill(tool, 8.0, ""));
    qvVeskanCADCAMInputOperation operation;
    operation.SetNumber(number);
    operation.SetComment("op" + std::to_string(number / 10 - 1));
    operation.SetAxisNames({"X", "Y", "Z"});
    operation.SetTools(enriched);
    operation.SetEnrichedPostedTP(posted);
    return operation;
}

// Operations numbered 10, 20, ... with comments "op0", "op1", ...
core_fixtures::OperationList Operations(const std::vector<std::vector<Move>>& operations,
                                        const std::vector<std::vector<long>>& tools)
{
    core_fixtures::OperationList list;
    // The tool lists may be shorter than the operations: an operation past their end gets no
    // tools. This lets the totals tests load moves without naming tools at all.
    for (size_t i = 0; i < operations.size(); ++i)
        list.push_back(Operation(long(10 * (i + 1)), operations[i],
                                 i < tools.size() ? tools[i] : std::vector<long>()));
    return list;
}

// Compared as a whole with the exception's message and searched for inside the message box text,
// so it must match the view's wording letter for letter.
const char* const kTwoCellText =
    "qvAdditionalInfoAttribute can only contain lines having 2 cells each, for Name and Value!";

// --- the time format ------------------------------------------------------------

TEST(StatisticsTime, FormatsHoursMinutesSecondsAndTenths)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded. 3723.46 is 3600 + 2 * 60 + 3.46 and shows 03,4; 59.99
    // shows 59,9, so rounding never has to carry into the minutes, and 0.05 shows no tenth at all.
    const Case cases[] = {
        {3723.46, "1h:02m:03,4s"},
        {0.0, "0h:00m:00,0s"},
        {0.05, "0h:00m:00,0s"},
        {59.99, "0h:00m:59,9s"},
        {60.0, "0h:01m:00,0s"},
        {3599.95, "0h:59m:59,9s"},
        {3600.0, "1h:00m:00,0s"},
        // Not 2,2: the tenths are counted, not taken from 2.3 - 2.
        {2.3, "0h:00m:02,3s"},
        // Hours are not wrapped.
        {360000.0, "100h:00m:00,0s"},
        // No duration is negative, and no number shows as none.
        {-5.0, "0h:00m:00,0s"},
        {std::numeric_limits<double>::quiet_NaN(), "0h:00m:00,0s"},
        {std::numeric_limits<double>::infinity(), "0h:00m:00,0s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.text, qvVeskViewStats::TimeFormat::Format(c.seconds));
    }
}

// --- the totals, without a window -----------------------------------------------

// A move of that time and feed; its x is its time.
Move At(float time, bool rapid, float feed)
{
    // Because x equals the time, the distances follow from the times passed in: At(2, ...)
    // followed by At(0.5, ...) travels 1.5. Clearing the time afterwards leaves x, and so the
    // travel, as it was.
    Move move;
    move.x = time;
    move.rapid = rapid;
    move.time = time;
    move.feed = feed;
    return move;
}

// A core of its own with the operations given.
class StatisticsTotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops a core that an earlier test may have left behind, so that Create starts from an
        // empty one.
        qvVeskanFacade::Destroy();
        m_core = qvVeskanFacade::Create(nullptr, nullptr, qvVeskanStartUpParams(""), nullptr);
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    void Load(const std::vector<std::vector<Move>>& operations,
              const std::vector<std::vector<long>>& tools = {})
    {
        core_fixtures::OperationList list = Operations(operations, tools);
        // Kept so that a test can work out its expected values from the very moves that were
        // loaded. Expected's pointer to the move before also points into this copy.
        m_operations = operations;
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    qvVeskViewStats::Totals Compute() const
    {
        // Hands over the core's flag for unusable times together with the operation range; with
        // the flag set, the times and distances come out as zeros.
        qvVeskViewStats::Totals totals;
        totals.Compute(m_core->GetOperationsBegin(), m_core->GetOperationsEnd(),
                       m_core->GetIsInvalidTimeBasedInfo());
        return totals;
    }
    // The record of the moves as the test reads them: every move travels
    // its difference of x from the move before it, of its operation or an
    // earlier one (the first of all travels nothing), and takes its own time,
    // or without one its travel at its feed per minute (rapids at 10000).
    static Record Expected(const std::vector<Move>& moves, unsigned firstBlock, const Move*& before)
    {
        // The caller passes the same pointer for one operation after the other, which carries the
        // last position across operation borders: 1.5 at the end of the first operation and 7 at
        // the start of the last give a travel of 5.5. It points into the moves passed in, so these
        // must outlive the whole run of calls.
        Record record;
        if (moves.empty())
            return record;
        record.firstNciNr = firstBlock;
        record.lastNciNr = firstBlock + unsigned(moves.size()) - 1;
        for (const Move& move : moves)
        {
            const double distance =
                before == nullptr ? 0.0 : std::fabs(double(move.x) - double(before->x));
            const double rate = move.rapid ? 10000.0 : std::fabs(double(move.feed));
            // The feed is per minute, hence the factor 60: a travel of 1 at feed 600 takes 0.1 s,
            // and a rapid over 1.5 takes 1.5 / 10000 * 60 = 0.009 s, whatever feed it carries.
            const double time = move.time > 0.0f ? double(move.time) : distance / rate * 60.0;
            (move.rapid ? record.rapidTime : record.feedTime) += time;
            (move.rapid ? record.rapidDistance : record.feedDistance) += distance;
            // Rapids and feed moves alike become the starting point of the next move. An empty
            // operation never gets here, so the next one runs on from the last real move.
            before = &move;
        }
        record.totalTime = record.feedTime + record.rapidTime;
        record.totalDistance = record.feedDistance + record.rapidDistance;
        return record;
    }
    static void ExpectRecord(const Record& expected, const Record& actual)
    {
        EXPECT_EQ(expected.firstNciNr, actual.firstNciNr);
        EXPECT_EQ(expected.lastNciNr, actual.lastNciNr);
        // The core keeps the moves' values and times as floats.
        const double tolerance = 1e-5 * (1.0 + expected.totalTime + expected.totalDistance);
        // The tolerance grows with the size of the sums. For the mixed operations with given times
        // the totals are 15.25 s and 15.75 of travel, which allows 1e-5 * 32 = 0.00032. An
        // expected record of zeros allows 0.00001.
        EXPECT_NEAR(expected.totalTime, actual.totalTime, tolerance);
        EXPECT_NEAR(expected.feedTime, actual.feedTime, tolerance);
        EXPECT_NEAR(expected.rapidTime, actual.rapidTime, tolerance);
        EXPECT_NEAR(expected.totalDistance, actual.totalDistance, tolerance);
        EXPECT_NEAR(expected.feedDistance, actual.feedDistance, tolerance);
        EXPECT_NEAR(expected.rapidDistance, actual.rapidDistance, tolerance);
    }

    qvVeskanFacade* m_core = nullptr;
    std::vector<std::vector<Move>> m_operations;
};

// Three operations: a first move that would count much, negative feeds of a
// rapid and a feed move, an operation without moves between.
std::vector<std::vector<Move>> MixedOperations(float firstTime, float secondTime = 2.0f)
{
    // The empty operation in the middle checks that line numbers and positions pass over it. The
    // rapids' feeds of 30000, -6000 and 12000 lie outside the range of the feed moves, so they
    // would show up if they were counted into the feed extent.
    return {{At(firstTime, true, 30000.0f), At(secondTime, false, 600.0f), At(0.5f, true, -6000.0f),
             At(1.5f, false, -300.0f)},
            {},
            {At(7.0f, false, 900.0f), At(3.0f, false, 1200.0f), At(0.25f, true, 12000.0f)}};
}

TEST_F(StatisticsTotals, SumEveryMoveFromTheMoveBeforeIt)
{
    // Given times, then moves without one: a feed move in the first
    // operation, a rapid, and the first move of the last operation, which
    // runs on from the first operation's last.
    std::vector<std::vector<Move>> untimed = MixedOperations(1.0f);
    // Derived times then are 1 / 600 * 60 = 0.1 s here, 0.009 s for the rapid after it, and 5.5 /
    // 900 * 60, about 0.367 s, for the first move of the last operation.
    untimed[0][1].time = 0.0f;
    untimed[0][2].time = 0.0f;
    untimed[2][0].time = 0.0f;
    for (const auto& operations : {MixedOperations(1.0f), untimed})
    {
        Load(operations);
        // Moves without a time of their own must still count as valid as long as travel and feed
        // yield one; otherwise the totals would be zeros and the comparison below would be
        // meaningless.
        ASSERT_FALSE(m_core->GetIsInvalidTimeBasedInfo());
        const qvVeskViewStats::Totals totals = Compute();

        ASSERT_EQ(3u, totals.GetRecords().size());
        Record sum;
        unsigned block = 0;
        // Starts anew for each set of moves, since Load has replaced m_operations and an old
        // pointer into it would dangle.
        const Move* before = nullptr;
        for (size_t i = 0; i < m_operations.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Record expected = Expected(m_operations[i], block, before);
            ExpectRecord(expected, totals.GetRecords()[i]);
            EXPECT_EQ(!m_operations[i].empty(), totals.HasMoves(i));
            block += unsigned(m_operations[i].size());
            sum.totalTime += expected.totalTime;
            sum.feedTime += expected.feedTime;
            sum.rapidTime += expected.rapidTime;
            sum.totalDistance += expected.totalDistance;
            sum.feedDistance += expected.feedDistance;
            sum.rapidDistance += expected.rapidDistance;
        }
        // The totals' last line is the last operation's; the first stays 0.
        sum.lastNciNr = block - 1;
        ExpectRecord(sum, totals.GetTotal());
        EXPECT_EQ(3, totals.GetOperationCount());
        EXPECT_EQ(7u, totals.GetMoveCount());
        // A rapid travels whatever its feed: the distance is not time x feed.
        EXPECT_GT(totals.GetRecords()[0].rapidDistance, 0.0);
    }
}

TEST_F(StatisticsTotals, InvalidTimesGiveZerosButKeepTheLines)
{
    // A move whose time cannot be had (its axis is no number) makes the
    // core's times unusable.
    std::vector<std::vector<Move>> operations = MixedOperations(1.0f);
    operations[2][1].x = std::numeric_limits<float>::quiet_NaN();
    // With a time given, the position would not be needed to get one. At 0 the time depends on the
    // travel, and that is no number here.
    operations[2][1].time = 0.0f;
    Load(operations);
    ASSERT_TRUE(m_core->GetIsInvalidTimeBasedInfo());
    const qvVeskViewStats::Totals totals = Compute();
    ASSERT_EQ(3u, totals.GetRecords().size());
    Record lines;
    // The lines come from the number of moves alone, so they stay right when the times cannot be
    // used: four moves lie before this operation and it has three.
    lines.firstNciNr = 4;
    lines.lastNciNr = 6;
    ExpectRecord(lines, totals.GetRecords()[2]);
    lines.firstNciNr = 0;
    ExpectRecord(lines, totals.GetTotal());
    EXPECT_EQ(7u, totals.GetMoveCount());
}

TEST_F(StatisticsTotals, CountToolsAndChangesToToolsTheOperationBeforeLacked)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<long>> tools;
        int count;
        int changes;
    };
    // Traced for "1 and 2; 3; 1": 3 was not in the first operation, which makes one change; 1 was
    // not in the operation just before, which makes the second, although 1 had been in use
    // earlier. The first tools of a program are no change, as "always 1" shows.
    const Case cases[] = {
        {"1; 1 and 2; 2", {{1}, {1, 2}, {2}}, 2, 1},
        {"always 1", {{1}, {1}, {1}}, 1, 0},
        {"1 and 2; 3; 1", {{1, 2}, {3}, {1}}, 3, 2},
        // An operation without tools changes none: the tools stay.
        {"1; none; 1 and 2", {{1}, {}, {1, 2}}, 2, 1},
        {"none; 1; none; 1", {{}, {1}, {}, {1}}, 1, 0},
    };
    const std::vector<Move> moves = {At(1.0f, false, 600.0f), At(1.0f, false, 600.0f)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One operation for each tool list, all with the same moves, so that only the tools differ
        // between the cases.
        Load(std::vector<std::vector<Move>>(c.tools.size(), moves), c.tools);
        const qvVeskViewStats::Totals totals = Compute();
        EXPECT_EQ(c.count, totals.GetToolCount());
        EXPECT_EQ(c.changes, totals.GetToolChangeCount());
        EXPECT_EQ(int(c.tools.size()), totals.GetOperationCount());
    }
}

TEST_F(StatisticsTotals, NoOperationsGiveNoRecords)
{
    Load({});
    const qvVeskViewStats::Totals totals = Compute();
    EXPECT_TRUE(totals.GetRecords().empty());
    // The total must equal an untouched record: with no moves there is no last line to derive, and
    // 0 - 1 would wrap in an unsigned number.
    ExpectRecord(Record(), totals.GetTotal());
    EXPECT_EQ(0, totals.GetOperationCount());
}

// --- the additional-information visitor -------------------------------------------

misc::qvAutoPointer<qvExtendedMoveAttribute>
Info(const std::vector<std::vector<std::string>>& lines)
{
    qvAdditionalInfoAttribute* info = new qvAdditionalInfoAttribute;
    for (const auto& line : lines)
        info->AddLine(line);
    return misc::qvAutoPointer<qvExtendedMoveAttribute>(info);
}

TEST(StatisticsAttributeVisitor, CopiesTheFirstAdditionalInformation)
{
    // The two other kinds of attribute stand in front to show that they are passed over, and the
    // second information to show that the first one found is kept.
    const qvVeskGuiExtendedAttributeVisitor::AttributeList attributes = {
        misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(1.0, 2.0)),
        misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvKeepPartsAttribute({})),
        Info({{"S", "1000"}}), Info({{"T", "2"}})};
    const qvVeskGuiExtendedAttributeVisitor visitor(attributes);
    ASSERT_FALSE(visitor.GetAdditionalInfo().IsNull());
    EXPECT_NE(static_cast<const void*>(visitor.GetAdditionalInfo().GetPointer()),
              static_cast<const void*>(attributes.back().GetPointer()));
    const std::vector<std::vector<std::string>> table(visitor.GetAdditionalInfo()->GetTableBegin(),
                                                      visitor.GetAdditionalInfo()->GetTableEnd());
    // The extra parentheses keep the commas between the braces from being read as separators of
    // the macro's arguments.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"S", "1000"}}), table);

    const qvVeskGuiExtendedAttributeVisitor none(
        {misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(1.0, 2.0))});
    EXPECT_TRUE(none.GetAdditionalInfo().IsNull());
}

TEST(StatisticsAttributeVisitor, RefusesAnEmptyPointerAndTheAbstractClass)
{
    // Caught by hand rather than with EXPECT_THROW, because the message is checked as well. FAIL
    // leaves the test if nothing is thrown.
    try
    {
        qvVeskGuiExtendedAttributeVisitor visitor({misc::qvAutoPointer<qvExtendedMoveAttribute>()});
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    // After the first information, what follows is not visited.
    EXPECT_NO_THROW(qvVeskGuiExtendedAttributeVisitor(
        {Info({{"a", "b"}}), misc::qvAutoPointer<qvExtendedMoveAttribute>()}));

    qvVeskGuiExtendedAttributeVisitor visitor({});
    // The reference's static type selects the Visit overload for the base class, although the
    // object is a thread attribute. Binding the temporary to a const reference keeps it alive to
    // the end of the test.
    const qvExtendedMoveAttribute& base = qvThreadAttribute(1.0, 2.0);
    try
    {
        visitor.Visit(base);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Cannot visit abstract class", e.GetErrorMessage());
    }
}

// --- the view over the GUI ----------------------------------------------------------

class StatsController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// Keeps the statistics type and puts it back.
class StatisticsType
{
public:
    // The old value is read in the initializer list, before the body overwrites the setting.
    explicit StatisticsType(int type) : m_saved(qvVeskGuiFlags::GetStatisticsType())
    {
        qvVeskGuiFlags::SetStatisticsType(type);
    }
    // Runs on an early return by an ASSERT too, so the changed setting does not leak into later
    // tests.
    ~StatisticsType() { qvVeskGuiFlags::SetStatisticsType(m_saved); }

private:
    int m_saved;
};

// A GUI over the core stand-in with the mixed operations (blocks 0-3, none,
// 4-6; tools 1, none, 1 and 2) and a statistics view of its own.
class StatisticsView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        // A window on the heap that wxWidgets deletes itself: TearDown calls Destroy on it. The
        // holder below is its child and goes with it, as do views that are still inside the
        // holder.
        m_frame = new wxFrame(nullptr, wxID_ANY, "statistics");
        m_holder = new wxWindow(m_frame, wxID_ANY);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // wxWidgets puts off the deletion of a destroyed top-level window until pending work is
        // handled, so the queue has to run before wx is released.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    void Load(const std::vector<std::vector<Move>>& operations,
              const std::vector<std::vector<long>>& tools)
    {
        core_fixtures::OperationList list = Operations(operations, tools);
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    void LoadMixed() { Load(MixedOperations(1.0f), {{1}, {}, {1, 2}}); }
    // The new view belongs to the holder window, so a test need not delete it but may do so
    // earlier. Its rows come with BuildProperties; the expansion flags can be read before that.
    qvVeskViewStats* MakeView()
    {
        qvVeskViewStats* view = new qvVeskViewStats(m_holder);
        view->SetGuiController(&m_controller);
        return view;
    }
    static wxPGProperty* Row(const qvVeskViewStats* view, const char* name)
    {
        wxPGProperty* row = view->GetList()->GetPropertyByName(name);
        EXPECT_NE(nullptr, row) << name;
        return row;
    }
    static std::string Value(const qvVeskViewStats* view, const char* name)
    {
        wxPGProperty* row = Row(view, name);
        return row != nullptr ? row->GetValueAsString().utf8_string() : "<none>";
    }
    static std::string Label(const qvVeskViewStats* view, const char* name)
    {
        wxPGProperty* row = Row(view, name);
        return row != nullptr ? row->GetLabel().utf8_string() : "<none>";
    }
    static size_t TopRows(const qvVeskViewStats* view)
    {
        return view->GetList()->GetRoot()->GetChildCount();
    }
    // Moves the core's position only. The tests then call UpdateMoveGroup or Refresh on the view
    // to bring the rows up to date.
    void GoTo(size_t operation, size_t move)
    {
        m_core->SetCurrentMove(core_fixtures::OperationAt(*m_core, operation),
                               core_fixtures::MoveAt(*m_core, operation, move));
    }
    // Two numbers, each right-aligned to 15 places with five decimals. The values used here make
    // 15 + 1 + 15 characters, well within the buffer.
    static std::string Pair(double a, double b)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%15.5f %15.5f", a, b);
        return text;
    }

    // Declared before the controller and so destroyed after it: the folder with gui.ini lasts as
    // long as the controller that uses it.
    qvtest::TempSettingsHome m_home;
    // Collects the texts of message boxes, so that a test can count the reports and check their
    // wording.
    qvguitest::BoxRecorder m_boxes;
    StatsController m_controller;
    qvVeskanFacade* m_core = nullptr;
    wxFrame* m_frame = nullptr;
    wxWindow* m_holder = nullptr;
};

TEST_F(StatisticsView, LoadingBuildsTheGroupsAndShowsTheTotals)
{
    LoadMixed();
    m_controller.AfterLoadToolPathInitialization();
    // The frame's own view, not one from MakeView: this test checks that the load step alone
    // builds and fills it.
    const qvVeskViewStats* view = m_controller.GetFrame()->GetViewStats();
    ASSERT_EQ(3u, TopRows(view));
    const wxPGProperty* root = view->GetList()->GetRoot();
    EXPECT_EQ("Satz", root->Item(0)->GetLabel().utf8_string());
    EXPECT_EQ("Operation", root->Item(1)->GetLabel().utf8_string());
    EXPECT_EQ("Gesamt", root->Item(2)->GetLabel().utf8_string());
    EXPECT_EQ("Werkzeugspitze", Label(view, "ToolTip"));
    EXPECT_EQ("Z", Label(view, "ToolCenter.Z"));
    EXPECT_EQ("Vorschub", Label(view, "MinMax.Feed"));
    EXPECT_EQ("Eilgangweg", Label(view, "Total.RapidDistance"));

    // Summed here, every move with its own time; the moves' x are 1, 2,
    // 0.5, 1.5 | 7, 3, 0.25, so they travel 0 (the first), 1, 1.5, 1 | 5.5
    // (from the first operation's last), 4, 2.75; the rapids are the first,
    // the third and the last.
    const double feedTime = 2.0 + 1.5 + 7.0 + 3.0;
    const double rapidTime = 1.0 + 0.5 + 0.25;
    // The distances are 11.5 for feed and 4.25 for rapids, 15.75 together. Printed without
    // decimals they show as 12, 4 and 16, each rounded from its own exact sum.
    const double feedDistance = 1.0 + 1.0 + 5.5 + 4.0;
    const double rapidDistance = 1.5 + 2.75;
    EXPECT_EQ("3", Value(view, "Total.Operations"));
    EXPECT_EQ("2", Value(view, "Total.Tools"));
    // Tool 2 in the last operation; the one between has no tools.
    EXPECT_EQ("1", Value(view, "Total.ToolChanges"));
    // 13.5 s of feed and 1.75 s of rapids make 15.25 s, cut to tenths.
    EXPECT_EQ("0h:00m:15,2s", Value(view, "Total.Time"));
    EXPECT_EQ(qvVeskViewStats::TimeFormat::Format(feedTime), Value(view, "Total.FeedTime"));
    EXPECT_EQ(qvVeskViewStats::TimeFormat::Format(rapidTime), Value(view, "Total.RapidTime"));
    char text[64];
    std::snprintf(text, sizeof text, "%.0f mm", feedDistance + rapidDistance);
    EXPECT_EQ(text, Value(view, "Total.Distance"));
    std::snprintf(text, sizeof text, "%.0f mm", feedDistance);
    EXPECT_EQ(text, Value(view, "Total.FeedDistance"));
    std::snprintf(text, sizeof text, "%.0f mm", rapidDistance);
    EXPECT_EQ(text, Value(view, "Total.RapidDistance"));

    // At the first move: its place among all seven, its feed and time.
    EXPECT_EQ("1 von 7", Value(view, "MoveNumber"));
    // A rapid shows the feed it carries, not the rate at which its time would be derived.
    EXPECT_EQ("30000 mm/min", Value(view, "FeedRate"));
    EXPECT_EQ("0h:00m:01,0s", Value(view, "MoveTime"));
    EXPECT_EQ("10 - op0", Value(view, "Operation.Number"));
    // Compared with the controller's own text for the first operation, so the row and that
    // function must agree whatever the wording is.
    EXPECT_EQ(
        platform::kit::FromAnsi(qvVeskGuiController::GetToolText(m_core->GetOperationsBegin()))
            .utf8_string(),
        Value(view, "Operation.Tool"));
    // The times of the first operation's four moves: 1 + 2 + 0.5 + 1.5.
    EXPECT_EQ("0h:00m:05,0s", Value(view, "Operation.Time"));
    // Extent of the values: x runs over the move times 0.25 to 7.
    EXPECT_EQ(Pair(0.25, 7.0), Value(view, "MinMax.X"));
    EXPECT_EQ(Pair(0.0, 0.0), Value(view, "MinMax.Z"));
    // Taken from the feed moves alone, with their sign: 600, -300, 900 and 1200. The rapids' 30000
    // and -6000 would otherwise set both ends.
    EXPECT_EQ(Pair(-300.0, 1200.0), Value(view, "MinMax.Feed"));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(StatisticsView, TheMoveGroupFollowsTheMoveAndWalksTheOperations)
{
    LoadMixed();
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();

    GoTo(2, 2);
    // The move number counts over all operations: 4 + 0 moves lie before this operation and its
    // third move is shown, which gives 7. The operation's time is 7 + 3 + 0.25 = 10.25 s, cut to
    // 10,2.
    view->UpdateMoveGroup(true);
    EXPECT_EQ(2u, view->GetCurrentOperationIndex());
    EXPECT_EQ("7 von 7", Value(view, "MoveNumber"));
    EXPECT_EQ("12000 mm/min", Value(view, "FeedRate"));
    EXPECT_EQ("0h:00m:00,2s", Value(view, "MoveTime"));
    EXPECT_EQ("30 - op2", Value(view, "Operation.Number"));
    EXPECT_EQ("0h:00m:10,2s", Value(view, "Operation.Time"));
    const cadcam::qvTPoint3d<float> tip = m_core->GetToolTipInWorkpieceCoordinates();
    EXPECT_EQ(misc::from_value(tip.x), Value(view, "ToolTip.X"));
    // The operation's first tool is 8 across: the centre is 4 above the tip.
    EXPECT_EQ(misc::from_value(tip.z + 4.0f), Value(view, "ToolCenter.Z"));

    // Back to the first move: past the operation without moves to 0.
    GoTo(0, 0);
    view->UpdateMoveGroup(true);
    EXPECT_EQ(0u, view->GetCurrentOperationIndex());
    EXPECT_EQ("10 - op0", Value(view, "Operation.Number"));
    EXPECT_EQ("0h:00m:05,0s", Value(view, "Operation.Time"));
    EXPECT_EQ("1 von 7", Value(view, "MoveNumber"));

    // An operation without moves has no move to show: nothing changes.
    m_core->SetCurrentOperation(core_fixtures::OperationAt(*m_core, 1));
    EXPECT_NO_THROW(view->UpdateMoveGroup(true));
    EXPECT_EQ(0u, view->GetCurrentOperationIndex());
    EXPECT_EQ("1 von 7", Value(view, "MoveNumber"));

    // Inch display: the units' texts of inch.
    m_core->SetDisplayUnitSystem(qvVeskanFacade::kInch);
    GoTo(2, 1);
    // Only the unit's text changes with the display system: the feed of 1200 is not converted, and
    // the travel of 12.25 shows as 12.
    view->Refresh();
    EXPECT_EQ("1200 Zoll/min", Value(view, "FeedRate"));
    // The last operation travels 5.5 + 4 + 2.75.
    EXPECT_EQ("12 Zoll", Value(view, "Operation.Distance"));
}

TEST_F(StatisticsView, WithoutOperationsTheMoveGroupStaysEmpty)
{
    Load({}, {});
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();
    ASSERT_EQ(3u, TopRows(view));
    EXPECT_TRUE(view->GetTotals().GetRecords().empty());
    view->UpdateMoveGroup(true);
    // The rows exist but hold no text, unlike the totals, which show a count of 0.
    EXPECT_EQ("", Value(view, "MoveNumber"));
    EXPECT_EQ("", Value(view, "MinMax.X"));
    EXPECT_EQ("0", Value(view, "Total.Operations"));

    view->ClearProperties();
    EXPECT_EQ(0u, TopRows(view));
    // Refreshing a view whose rows have been cleared must be harmless, since there is no row left
    // to fill.
    EXPECT_NO_THROW(view->Refresh());
}

TEST_F(StatisticsView, TheAxesGroupListsTheAxesOfTypeOne)
{
    LoadMixed();
    qvVeskGuiState& state = m_controller.GetUIUpdateData();
    // Starts from an empty list, so that the group's row count depends on nothing but the three
    // axes added below.
    state.ClearAxes();
    const qvVeskGuiAxisRepresentation axes[] = {{"X", 1, 1.5, 0.0, 0.0, true},
                                                {"S", 0, 7.0, 0.0, 0.0, true},
                                                {"B", 1, -90.0, 0.0, 0.0, true}};
    for (const qvVeskGuiAxisRepresentation& axis : axes)
        state.AddAxis(axis);
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();
    const wxPGProperty* group = Row(view, "Axes");
    // Row does not stop the test when the group is missing, so this must, before the pointer is
    // used.
    ASSERT_NE(nullptr, group);
    // S has type 0 and is left out; X and B have type 1 and keep the order in which they were
    // added.
    ASSERT_EQ(2u, group->GetChildCount());
    EXPECT_EQ("X", group->Item(0)->GetLabel().utf8_string());
    EXPECT_EQ("B", group->Item(1)->GetLabel().utf8_string());
    EXPECT_EQ("1.500000", group->Item(0)->GetValueAsString().utf8_string());
    EXPECT_EQ("-90.000000", group->Item(1)->GetValueAsString().utf8_string());
}

TEST_F(StatisticsView, AdditionalInformationRowsAreNamedByTheFirstMove)
{
    std::vector<std::vector<Move>> operations = MixedOperations(1.0f);
    operations[0][0].attributes = {
        misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(1.0, 2.0)),
        Info({{"Spindle", "S1000"}, {"Coolant", "on"}})};
    // This table has no Coolant line, so that row must become empty instead of keeping "on" from
    // the move before.
    operations[0][1].attributes = {Info({{"Spindle", "S2000"}})};
    // Only the first move's table is checked: a short line shows nothing.
    operations[0][2].attributes = {Info({{"Spindle"}, {"Coolant", "off", "extra"}})};
    Load(operations, {{1}, {}, {1}});
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();
    EXPECT_EQ("Spindle", Label(view, "Info.0"));
    EXPECT_EQ("Coolant", Label(view, "Info.1"));
    // The prefix in their names does not make a group: these rows hang in the move group.
    EXPECT_EQ(Row(view, "Move"), Row(view, "Info.1")->GetParent());

    struct Case
    {
        size_t move;
        const char* spindle;
        const char* coolant;
    };
    // Move 2 has a Spindle line with no value, which shows nothing, and a Coolant line whose third
    // cell is ignored. Move 3 has no attributes, so both rows are emptied.
    const Case cases[] = {{0, "S1000", "on"}, {1, "S2000", ""}, {2, "", "off"}, {3, "", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.move);
        GoTo(0, c.move);
        view->UpdateMoveGroup(false);
        EXPECT_EQ(c.spindle, Value(view, "Info.0"));
        EXPECT_EQ(c.coolant, Value(view, "Info.1"));
    }
}

TEST_F(StatisticsView, AFirstMoveLineWithoutTwoCellsLeavesTheListEmpty)
{
    std::vector<std::vector<Move>> operations = MixedOperations(1.0f);
    // The moves share the attribute: lines added later reach the core's move.
    qvAdditionalInfoAttribute* info = new qvAdditionalInfoAttribute;
    info->AddLine({"Spindle", "S1000"});
    // The raw pointer is used again below to add a line. The attribute stays alive for that
    // because operations holds it to the end of the test.
    operations[0][0].attributes = {misc::qvAutoPointer<qvExtendedMoveAttribute>(info)};
    Load(operations, {{1}, {}, {1}});
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();
    ASSERT_EQ(3u, TopRows(view));
    info->AddLine({"a", "b", "c"});
    try
    {
        // The rebuild meets the three-cell line in the first move's table. The rows and totals of
        // the earlier, successful build must not survive the exception, which the checks after it
        // confirm.
        view->BuildProperties();
        FAIL() << "no exception";
    }
    catch (const qvVeskException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(kTwoCellText, e.GetErrorMessage());
    }
    EXPECT_EQ(0u, TopRows(view));
    EXPECT_TRUE(view->GetTotals().GetRecords().empty());
    EXPECT_NO_THROW(view->UpdateMoveGroup(true));
    EXPECT_EQ(0u, TopRows(view));

    // Through the controller a load reports it once, and the frame's view
    // shows no rows.
    const size_t boxes = m_boxes.Texts().size();
    m_controller.AfterLoadToolPathInitialization();
    // Must stop the test if no box appeared, since back() on an empty list is undefined.
    ASSERT_EQ(boxes + 1, m_boxes.Texts().size());
    EXPECT_NE(std::string::npos, m_boxes.Texts().back().find(kTwoCellText));
    EXPECT_EQ(0u, TopRows(m_controller.GetFrame()->GetViewStats()));
}

TEST_F(StatisticsView, ValueRowsShowTheirIconsOnlyForStatisticsTypeTwo)
{
    LoadMixed();
    for (int type : {1, 2, 3})
    {
        SCOPED_TRACE(type);
        // Lives for one pass of the loop: the view is made and built under this type, and the
        // saved type is back before the next pass.
        StatisticsType statisticsType(type);
        qvVeskViewStats* view = MakeView();
        view->BuildProperties();
        const int rowHeight = view->GetList()->GetRowHeight();
        for (const char* name : {"Operation.Time", "Operation.RapidDistance", "Total.FeedTime"})
        {
            SCOPED_TRACE(name);
            const auto* row = dynamic_cast<const qvVeskIconedProperty*>(Row(view, name));
            // Catches both a missing row and one of another class, because dynamic_cast gives null
            // for either.
            ASSERT_NE(nullptr, row);
            EXPECT_EQ(type, row->GetDisplayKind());
            ASSERT_EQ(type == 2, row->ShowsIcon());
            if (row->ShowsIcon())
            {
                // 20 x 20, never enlarged, within the row below its top line.
                EXPECT_LE(row->GetShownIcon().GetHeight(), std::min(20, rowHeight - 1));
                EXPECT_EQ(row->GetShownIcon().GetWidth(), row->GetShownIcon().GetHeight());
            }
        }
        // Removes the view before the next type is set, so that each pass checks a list built
        // afresh.
        view->Destroy();
    }
}

TEST_F(StatisticsView, ExpansionFlagsGoThroughTheRegistry)
{
    LoadMixed();
    const char* const* names = qvVeskViewStats::kExpansionValueNames;
    EXPECT_STREQ("m_expMoveGroup", names[0]);
    // These names are the registry keys, indexed by group. The spelling counts: with another one,
    // the states already stored would no longer be found.
    EXPECT_STREQ("m_expAxises", names[qvVeskViewStats::kAxesGroup]);
    EXPECT_STREQ("m_expMinMax", names[qvVeskViewStats::kMinMaxGroup]);
    qvVeskViewStats* view = MakeView();
    view->BuildProperties();
    // Collapsed in the list, taken into the flags only by ClearProperties.
    view->GetList()->Collapse(Row(view, "ToolTip"));
    view->GetList()->Collapse(Row(view, "Total"));
    EXPECT_TRUE(view->IsExpanded(qvVeskViewStats::kToolTipGroup));
    view->ClearProperties();
    EXPECT_FALSE(view->IsExpanded(qvVeskViewStats::kToolTipGroup));
    EXPECT_FALSE(view->IsExpanded(qvVeskViewStats::kTotalGroup));
    // The axes group has no rows here: it keeps its flag all the same.
    EXPECT_TRUE(view->IsExpanded(qvVeskViewStats::kAxesGroup));
    // Once the view is gone, the registry must hold its flags. The loop below reads them with a
    // default of -1, so a value that was never written differs from both 0 and 1.
    delete view;
    for (int group = 0; group < qvVeskViewStats::kGroupCount; ++group)
    {
        SCOPED_TRACE(names[group]);
        const bool collapsed =
            group == qvVeskViewStats::kToolTipGroup || group == qvVeskViewStats::kTotalGroup;
        EXPECT_EQ(collapsed ? 0 : 1, qvVeskGuiController::ReadRegistry(names[group], -1));
    }

    // A new view reads them and builds its groups so; any value but 1 is
    // collapsed.
    qvVeskGuiController::WriteRegistry(names[qvVeskViewStats::kToolCenterGroup], 7);
    view = MakeView();
    EXPECT_FALSE(view->IsExpanded(qvVeskViewStats::kToolCenterGroup));
    view->BuildProperties();
    EXPECT_FALSE(Row(view, "ToolTip")->IsExpanded());
    EXPECT_FALSE(Row(view, "ToolCenter")->IsExpanded());
    EXPECT_FALSE(Row(view, "Total")->IsExpanded());
    // These groups were stored as 1 and so open expanded, which shows that the collapsed ones
    // above follow their own flags and not a common default.
    EXPECT_TRUE(Row(view, "MinMax")->IsExpanded());
    EXPECT_TRUE(Row(view, "Move")->IsExpanded());
}

} // namespace
} // namespace test_statistics
