#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskDialogChangePosition.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvTInterval.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBar.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskSliderEventLines.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "gui/shell/qvVeskSliderMoveList.h"
#include "gui/shell/qvVeskSliderScale.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/textctrl.h>

namespace test_move_slider
{
namespace
{

typedef platform::kit::qvBcgSlider Kit;
typedef mathdef::qvTInterval<uint64_t> Interval;
typedef std::vector<std::pair<uint64_t, uint64_t>> Ranges;

// ---------------------------------------------------------------- the scale

struct ScaleCase
{
    const char* name;
    std::vector<uint64_t> counts;
    int pixelLength;
    int64_t rangeMaximum;
    bool compressed;
    bool mapsPositions;
    // Relative to the offset; empty when no segments are laid.
    std::vector<int> boundaries;
    // Positions and the values they show.
    std::vector<std::pair<uint64_t, uint64_t>> positions;
};

const int kOffset = 9;

TEST(MoveSliderScale, LaysTheOperationsOverThePixels)
{
    // Boundaries by hand: start * pixels / (total - 1), rounded.
    const ScaleCase cases[] = {
        // 30 * 400 / 99 = 121.2, 31 * 400 / 99 = 125.3.
        {"100 moves in 3 operations",
         {30, 1, 69},
         400,
         99,
         false,
         false,
         {0, 121, 125, 400},
         {{0, 0}, {57, 57}, {99, 99}}},
        // 50000 * 400 / 99999 = 200.002 for both later starts: the middle
        // operation takes a pixel from the first, the widest on the tie.
        {"100000 moves, a 1-move operation between",
         {50000, 1, 49999},
         400,
         400,
         true,
         true,
         {0, 199, 200, 400},
         {{0, 0}, {198, 49999}, {199, 50000}, {200, 50001}, {400, 99999}}},
        // The last operation's start falls on the last pixel.
        {"a 1-move last operation",
         {99999, 1},
         400,
         400,
         true,
         true,
         {0, 399, 400},
         {{398, 99998}, {399, 99999}, {400, 99999}}},
        // 500 operations of 10 moves on 400 pixels: one pixel each, every
        // position shows its operation's first move.
        {"more operations than pixels",
         std::vector<uint64_t>(500, 10),
         400,
         400,
         false,
         true,
         {},
         {{0, 0}, {1, 10}, {399, 3990}, {400, 4000}}},
        {"no pixels", {10, 10}, 0, 0, false, false, {}, {}},
        {"negative pixels", {10, 10}, -5, 0, false, false, {}, {}},
        {"no moves", {0, 0}, 400, 0, false, false, {}, {}},
        {"no operations", {}, 400, 0, false, false, {}, {}},
        // A single move: range 0..0 and no division by a total of 1 - 1.
        {"one move", {1}, 400, 0, false, false, {0, 400}, {{0, 0}}},
    };
    for (const ScaleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint64_t total = 0;
        std::vector<qvVeskSliderScale::Segment> segments =
            qvVeskSliderScale::SegmentsOfCounts(c.counts, total);
        qvVeskSliderScale scale;
        scale.Rebuild(segments, total, false, kOffset, c.pixelLength);
        EXPECT_EQ(c.rangeMaximum, scale.GetRangeMaximum());
        EXPECT_EQ(c.compressed, scale.IsCompressed());
        EXPECT_EQ(c.mapsPositions, scale.MapsPositions());
        if (!c.boundaries.empty())
        {
            std::vector<int> relative;
            for (int boundary : scale.GetBoundaries())
                relative.push_back(boundary - kOffset);
            EXPECT_EQ(c.boundaries, relative);
        }
        for (const auto& position : c.positions)
            EXPECT_EQ(position.second, scale.PositionToValue(position.first))
                << "position " << position.first;
        if (c.rangeMaximum == 0)
            continue;
        // Every operation keeps at least one pixel.
        const std::vector<int>& b = scale.GetBoundaries();
        for (size_t i = 0; i + 1 < b.size(); ++i)
            EXPECT_LT(b[i], b[i + 1]) << "segment " << i;
    }
}

TEST(MoveSliderScale, ValuesGoToThePixelsOfTheirOperations)
{
    // 100000 moves as above: 0..49999 over pixels 0..198, 50000 on 199,
    // 50001..99999 over 200..400.
    uint64_t total = 0;
    qvVeskSliderScale scale;
    std::vector<qvVeskSliderScale::Segment> segments =
        qvVeskSliderScale::SegmentsOfCounts({50000, 1, 49999}, total);
    scale.Rebuild(segments, total, false, kOffset, 400);
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 0}, {49999, 198}, {50000, 199}, {50001, 200}, {99999, 400}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, scale.ValueToPosition(c.first)) << "value " << c.first;

    // Not compressed: 100 moves on 400 pixels, 0..29 over 0..120, the next
    // operation from pixel 121; 29 * 120 / 29 = 120.
    segments = qvVeskSliderScale::SegmentsOfCounts({30, 1, 69}, total);
    scale.Rebuild(segments, total, false, kOffset, 400);
    EXPECT_EQ(0u, scale.ValueToPosition(0));
    EXPECT_EQ(120u, scale.ValueToPosition(29));
    EXPECT_EQ(121u, scale.ValueToPosition(30));
    EXPECT_EQ(400u, scale.ValueToPosition(99));
}

TEST(MoveSliderScale, AnEmptyOperationInTimeStaysAtItsPlace)
{
    // Times 0..100, nothing, 100..200: a value of the third operation must
    // not land on the empty one.
    std::vector<qvVeskSliderScale::OperationValues> operations(3);
    operations[0] = {true, 0, 100};
    operations[2] = {true, 101, 200};
    uint64_t total = 0;
    const std::vector<qvVeskSliderScale::Segment> segments =
        qvVeskSliderScale::SegmentsOfValues(operations, total);
    EXPECT_EQ(200u, total);
    EXPECT_EQ(100u, segments[1].start);
    EXPECT_EQ(0u, segments[1].count);
    qvVeskSliderScale scale;
    scale.Rebuild(segments, total, true, kOffset, 1000);
    EXPECT_TRUE(scale.MapsPositions());
    const uint64_t late = scale.ValueToPosition(150);
    EXPECT_GT(late, scale.ValueToPosition(101));
    EXPECT_LT(late, scale.ValueToPosition(200));
}

// ------------------------------------------------------ intervals and lines

TEST(MoveSliderEventLines, IntervalsCompareByTheirCodes)
{
    const Interval e(10, 20);
    const struct
    {
        uint64_t start, end;
        int code;
    } cases[] = {
        {10, 20, 0},
        {2, 9, 1},
        {5, 10, 2},
        {5, 15, 2},
        {21, 30, 3},
        {20, 30, 4},
        {15, 20, 4},
        {5, 20, 5},
        {5, 25, 5},
        {10, 25, 5},
        {12, 18, 6},
        // Sharing the start, the head overlap is tested before containment.
        {10, 15, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_EQ(c.code, e.Compare(Interval(c.start, c.end)));
    }
    EXPECT_EQ(0, e.Compare(e));

    // Bounds reversed behind the interval's back fit no code.
    Interval reversed(10, 20);
    reversed.Start() = 30;
    try
    {
        e.Compare(reversed);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(0u, error.GetErrorCode());
        EXPECT_EQ("Interval compare failed", error.GetErrorMessage());
    }

    // Setting a bound past the other swaps them.
    Interval swapped(10, 20);
    swapped.SetStart(25);
    EXPECT_EQ(20u, swapped.Start());
    EXPECT_EQ(25u, swapped.End());
    swapped.SetEnd(5);
    EXPECT_EQ(5u, swapped.Start());
    EXPECT_EQ(20u, swapped.End());
}

Ranges RangesOf(const qvVeskSliderEventLines& lines, int key)
{
    Ranges ranges;
    for (const auto& interval : lines.GetLine(key)->intervals)
        ranges.emplace_back(interval.second.Start(), interval.second.End());
    return ranges;
}

TEST(MoveSliderEventLines, MarksMergeWhenTheyTouch)
{
    const struct
    {
        const char* name;
        Ranges added;
        Ranges line;
    } cases[] = {
        {"touching", {{5, 10}, {10, 20}}, {{5, 20}}},
        {"one apart", {{5, 10}, {11, 20}}, {{5, 10}, {11, 20}}},
        {"before, one apart", {{11, 20}, {5, 10}}, {{5, 10}, {11, 20}}},
        {"a mark inside", {{5, 10}, {7, 7}}, {{5, 10}}},
        {"covering two", {{5, 10}, {20, 30}, {0, 40}}, {{0, 40}}},
        {"bridging two", {{5, 10}, {20, 30}, {10, 20}}, {{5, 30}}},
        {"reversed bounds", {{10, 5}}, {{5, 10}}},
        {"playback order", {{1, 1}, {2, 2}, {2, 3}, {5, 5}}, {{1, 1}, {2, 3}, {5, 5}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskSliderEventLines lines;
        for (const auto& range : c.added)
            lines.Add(qvVeskSliderEventLines::kCollision, range.first, range.second);
        EXPECT_EQ(c.line, RangesOf(lines, qvVeskSliderEventLines::kCollision));
        EXPECT_TRUE(RangesOf(lines, qvVeskSliderEventLines::kOutOfRange).empty());
    }

    qvVeskSliderEventLines lines;
    EXPECT_FALSE(lines.Add(7, 1, 2));
    lines.Add(0, 1, 2);
    lines.Clear();
    const uint32_t colours[] = {0x808000, 0xFF0000, 0xFFFF00};
    for (int key = 0; key < qvVeskSliderEventLines::kLineCount; ++key)
    {
        EXPECT_TRUE(lines.GetLine(key)->intervals.empty());
        EXPECT_EQ(colours[key], lines.GetLine(key)->colour);
    }
}

// The line as a plain list walked code by code: every interval compared with
// the mark in turn.
bool AddByWalk(std::list<Interval>& line, uint64_t a, uint64_t b)
{
    Interval added(a, b);
    for (auto at = line.begin(); at != line.end();)
    {
        switch (at->Compare(added))
        {
        case Interval::kEqual:
        case Interval::kInside:
            return false;
        case Interval::kBefore:
            line.insert(at, added);
            return true;
        case Interval::kAfter:
            ++at;
            break;
        default:
            added =
                Interval(std::min(added.Start(), at->Start()), std::max(added.End(), at->End()));
            at = line.erase(at);
            break;
        }
    }
    line.push_back(added);
    return true;
}

Ranges RangesOfWalk(const std::list<Interval>& line)
{
    Ranges ranges;
    for (const Interval& interval : line)
        ranges.emplace_back(interval.Start(), interval.End());
    return ranges;
}

// Value v at cell 2v: touching intervals share a cell, intervals one apart
// leave the odd cell between them empty. The test reads every cell after
// every mark: bytes found by memchr, not bits through calls.
Ranges RangesOfCells(const std::vector<char>& cells)
{
    Ranges ranges;
    const char* const begin = cells.data();
    const size_t count = cells.size();
    for (size_t i = 0; i < count; ++i)
    {
        const void* set = std::memchr(begin + i, 1, count - i);
        if (set == nullptr)
            break;
        i = static_cast<size_t>(static_cast<const char*>(set) - begin);
        const size_t first = i;
        while (i + 1 < count && begin[i + 1] != 0)
            ++i;
        ranges.emplace_back(first / 2, i / 2);
    }
    return ranges;
}

TEST(MoveSliderEventLines, MarksAgreeWithAWalkAndWithCoveredCells)
{
    const size_t block = qvVeskSliderEventLines::Intervals::kBlockSize;
    enum Order
    {
        kScattered,
        kRising,
        kFalling
    };
    const struct
    {
        const char* name;
        unsigned seed;
        Order order;
        uint64_t maxWidth;
        // Every so many marks one anywhere spans up to half the range; 0 never.
        size_t wideEvery;
    } cases[] = {
        {"scattered single values", 1, kScattered, 0, 0},
        {"scattered short", 2, kScattered, 3, 0},
        {"scattered, wide now and then", 3, kScattered, 1, 400},
        {"playback order", 4, kRising, 1, 0},
        {"playback order, wide now and then", 5, kRising, 0, 400},
        {"backwards", 6, kFalling, 0, 0},
        {"backwards, wide now and then", 7, kFalling, 2, 400},
    };
    const uint64_t range = 16 * block;
    const size_t marks = 12 * block;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        qvVeskSliderEventLines lines;
        std::list<Interval> walked[qvVeskSliderEventLines::kLineCount];
        std::vector<char> cells[qvVeskSliderEventLines::kLineCount];
        for (auto& line : cells)
            line.assign(2 * range, 0);
        size_t most = 0;
        size_t swallowed = 0;
        const auto mark = [&](int key, uint64_t a, uint64_t b)
        {
            const size_t before = lines.GetLine(key)->intervals.size();
            const bool added = lines.Add(key, a, b);
            ASSERT_EQ(AddByWalk(walked[key], a, b), added);
            for (uint64_t v = std::min(a, b); v <= std::max(a, b); ++v)
            {
                cells[key][2 * v] = 1;
                if (v != std::max(a, b))
                    cells[key][2 * v + 1] = 1;
            }
            const Ranges line = RangesOf(lines, key);
            ASSERT_EQ(RangesOfWalk(walked[key]), line);
            ASSERT_EQ(RangesOfCells(cells[key]), line);
            ASSERT_EQ(line.size(), lines.GetLine(key)->intervals.size());
            most = std::max(most, line.size());
            if (line.size() < before)
                swallowed = std::max(swallowed, before - line.size());
        };

        uint64_t rising = 0;
        for (size_t i = 0; i < marks; ++i)
        {
            SCOPED_TRACE("mark " + std::to_string(i));
            const int key = static_cast<int>(random() % qvVeskSliderEventLines::kLineCount);
            uint64_t a = 0;
            uint64_t width = random() % (c.maxWidth + 1);
            if (c.wideEvery != 0 && i % c.wideEvery == c.wideEvery - 1)
            {
                a = random() % range;
                width = random() % (range / 2);
            }
            else if (c.order == kScattered)
                a = random() % range;
            else
            {
                rising = std::min<uint64_t>(rising + random() % 3, range - 1);
                a = c.order == kRising ? rising : range - 1 - rising;
            }
            uint64_t b = std::min(a + width, range - 1);
            // Either order of the bounds.
            if (random() % 2 == 0)
                std::swap(a, b);
            mark(key, a, b);
            if (HasFatalFailure())
                return;
        }
        // Last, one mark over the middle of each line.
        for (int key = 0; key < qvVeskSliderEventLines::kLineCount; ++key)
        {
            SCOPED_TRACE("covering mark on line " + std::to_string(key));
            mark(key, range / 8, range - range / 8);
            if (HasFatalFailure())
                return;
        }
        // The marks reached past single blocks.
        EXPECT_GT(most, 2 * block);
        EXPECT_GT(swallowed, block);

        lines.Clear();
        for (int key = 0; key < qvVeskSliderEventLines::kLineCount; ++key)
            EXPECT_TRUE(lines.GetLine(key)->intervals.empty());
        EXPECT_TRUE(lines.Add(0, 3, 4));
        EXPECT_EQ((Ranges{{3, 4}}), RangesOf(lines, 0));
    }
}

TEST(MoveSliderEventLines, AFullBlockTakesAMarkAtEveryPlace)
{
    const uint64_t block = qvVeskSliderEventLines::Intervals::kBlockSize;
    // Two full blocks of single values ten apart, then a mark before each
    // of them in turn, and marks on and around it after.
    for (uint64_t place = 0; place < 2 * block; ++place)
    {
        SCOPED_TRACE("before interval " + std::to_string(place));
        qvVeskSliderEventLines lines;
        std::list<Interval> walked;
        for (uint64_t i = 0; i < 2 * block; ++i)
        {
            lines.Add(0, 10 + 10 * i, 10 + 10 * i);
            AddByWalk(walked, 10 + 10 * i, 10 + 10 * i);
        }
        const uint64_t value = 5 + 10 * place;
        const Ranges after = {{value, value},
                              {value, value},
                              {value - 1, value},
                              {value, value + 5},
                              {value - 6, value - 4}};
        for (const auto& range : after)
        {
            SCOPED_TRACE(std::to_string(range.first) + ".." + std::to_string(range.second));
            ASSERT_EQ(AddByWalk(walked, range.first, range.second),
                      lines.Add(0, range.first, range.second));
            ASSERT_EQ(RangesOfWalk(walked), RangesOf(lines, 0));
        }
    }
}

// --------------------------------------------------------- the live slider

bool HasColour(const wxImage& image, int x, int y, unsigned char r, unsigned char g,
               unsigned char b)
{
    return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
}

// Exposes what the tests drive directly.
class SliderController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// The GUI over the core stand-in with the fixtures' three operations
// (3 moves, none, 2 moves; 1, 2, 3 then 1.5 and 0.5 seconds) and the move
// slider sized to a 400-pixel channel.
class MoveSlider : public ::testing::Test
{
protected:
    // 400 + the thumb (11) + the channel margins (2 * 4).
    static constexpr int kWidth = 419;
    static constexpr int kHeight = 56;

    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvVeskanFacade::SetVerifierAvailableForTests(true);
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        // The slider counts moves unless a case asks for time.
        m_core->SetSimulationMetrics(1);
        core_fixtures::OperationList operations = core_fixtures::ThreeOperations();
        m_core->LoadOperations(operations, 1,
                               misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
        m_controller.AfterLoadToolPathInitialization();
        // What the load posted (the analysis bar's draw mode) is done first.
        platform::kit::PumpPending();
        m_bar = m_controller.GetFrame()->GetBarMoveSlider();
        m_slider = m_bar->GetSlider();
        m_slider->SetTrackbarStyle(0);
        m_slider->SetSize(kWidth, kHeight);
        m_slider->Rebuild();
        m_core->ClearNavigationCalls();
    }

    void TearDown() override
    {
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    void LoadNothing()
    {
        core_fixtures::OperationList none;
        m_core->LoadOperations(none, 1, misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
    }

    opCollection::qvVeskanComplexMoveIterator Move(size_t operation, size_t index) const
    {
        return core_fixtures::MoveAt(*m_core, operation, index);
    }

    // The trackbar moved to the position, then its code.
    void Scroll(int code, int position)
    {
        m_slider->SetPos(position);
        m_slider->OnSliderScroll(code, position);
    }

    wxImage Render() { return qvshelltest::RenderPaint(*m_slider); }

    qvtest::TempSettingsHome m_home;
    qvguitest::BoxRecorder m_boxes;
    SliderController m_controller;
    qvVeskanFacade* m_core = nullptr;
    qvVeskBarMoveSlider* m_bar = nullptr;
    qvVeskSliderMove* m_slider = nullptr;
};

// Answers the change-position dialog: each text in turn, OK after each;
// the dialog ends with Cancel when none is taken.
class PositionAnswers
{
public:
    explicit PositionAnswers(std::vector<std::string> texts)
        : m_previous(qvVeskModalDialog::SetDriver(
              [this, texts](qvVeskModalDialog& dialog)
              {
                  auto& change = dynamic_cast<qvVeskDialogChangePosition&>(dialog);
                  ++m_opened;
                  m_title = change.GetTitle();
                  m_label = change.FindWindow(qvVeskDialogChangePosition::kIdLabel)->GetLabel();
                  m_shown = change.GetEdit()->GetValue().utf8_string();
                  for (const std::string& text : texts)
                  {
                      change.GetEdit()->SetValue(text);
                      change.PressOk();
                  }
              }))
    {
    }
    ~PositionAnswers() { qvVeskModalDialog::SetDriver(m_previous); }
    PositionAnswers(const PositionAnswers&) = delete;
    PositionAnswers& operator=(const PositionAnswers&) = delete;

    int m_opened = 0;
    wxString m_title;
    wxString m_label;
    std::string m_shown;

private:
    qvVeskModalDialog::Driver m_previous;
};

TEST_F(MoveSlider, TheRightButtonStepsToTheBlockOrTimeEntered)
{
    struct Case
    {
        const char* name;
        int metrics;
        std::vector<std::string> answers;
        // What the dialog showed first, and the core's steps.
        std::string shown;
        std::vector<std::string> calls;
        size_t boxes;
    };
    // The core stands on block 1 (ends at 3 s); blocks 0 to 4 end at 1, 3,
    // 6, 7.5 and 8 s.
    const Case cases[] = {
        {"a later block", 1, {"4"}, "1", {"GoNStepsFw(3)"}, 0},
        {"an earlier block", 1, {"0"}, "1", {"GoNStepsBk(1)"}, 0},
        {"the same block", 1, {"1"}, "1", {}, 0},
        {"beyond the last block", 1, {"5"}, "1", {}, 1},
        {"cancelled", 1, {}, "1", {}, 0},
        // 7 s lies in block 3.
        {"a later time", 2, {"7"}, "3", {"GoNStepsFw(2)"}, 0},
        {"the start", 2, {"0"}, "3", {"GoNStepsBk(1)"}, 0},
        {"beyond the end", 2, {"9"}, "3", {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_core->SetSimulationMetrics(c.metrics);
        m_slider->Rebuild();
        m_controller.SetCurrentMove(core_fixtures::OperationAt(*m_core, 0), Move(0, 1));
        m_core->ClearNavigationCalls();
        qvguitest::BoxRecorder boxes;
        PositionAnswers answers(c.answers);
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        click.SetEventObject(m_slider);
        m_slider->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(1, answers.m_opened);
        EXPECT_EQ(c.shown, answers.m_shown);
        EXPECT_EQ(wxString::FromUTF8("Gehe zu ") + (c.metrics == 1 ? "Satz" : "Zeit"),
                  answers.m_title);
        EXPECT_EQ("Wert eingeben", answers.m_label.utf8_string());
        EXPECT_EQ(c.calls, m_core->GetNavigationCalls());
        EXPECT_EQ(c.boxes, boxes.Texts().size());
    }

    // While playing, and without moves, no dialog opens.
    m_core->SetSimulationMetrics(1);
    m_slider->Rebuild();
    PositionAnswers answers({"4"});
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetEventObject(m_slider);
    m_controller.RunSimulation();
    m_slider->GetEventHandler()->ProcessEvent(click);
    m_controller.PauseSimulation();
    LoadNothing();
    m_slider->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(0, answers.m_opened);
}

TEST_F(MoveSlider, TheBarIsAShellBar)
{
    EXPECT_NE(nullptr, dynamic_cast<qvVeskBar*>(m_bar));
    EXPECT_TRUE(m_bar->IsKindOf(wxCLASSINFO(qvVeskBar)));
    // Made by name like the other bars.
    wxObject* made = wxCreateDynamicObject("qvVeskBarMoveSlider");
    ASSERT_NE(nullptr, made);
    EXPECT_NE(nullptr, dynamic_cast<qvVeskBarMoveSlider*>(made));
    delete made;
    EXPECT_EQ(&m_controller, m_bar->GetGuiController());
    EXPECT_EQ(&m_controller, m_slider->GetGuiController());
}

TEST_F(MoveSlider, EachOperationIsASegmentInMovesOrInTime)
{
    const struct
    {
        int metrics;
        uint64_t total;
        int64_t maximum;
        std::vector<uint64_t> starts, counts;
    } cases[] = {
        {1, 5, 4, {0, 3, 3}, {3, 0, 2}},
        // A 32768th of the 8 seconds per value: the first move ends at 1 s,
        // the first operation at 6 s, the second move of the last at 7.5 s.
        {2, 32768, 400, {4096, 24576, 30720}, {24576, 0, 8192}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.metrics);
        m_core->SetSimulationMetrics(c.metrics);
        m_slider->Rebuild();
        EXPECT_EQ(c.total, m_slider->GetScale().GetTotal());
        EXPECT_EQ(c.maximum, m_slider->GetRangeMax());
        EXPECT_EQ(0, m_slider->GetRangeMin());
        std::vector<uint64_t> starts, counts;
        for (const qvVeskSliderScale::Segment& segment : m_slider->GetScale().GetSegments())
        {
            starts.push_back(segment.start);
            counts.push_back(segment.count);
        }
        EXPECT_EQ(c.starts, starts);
        EXPECT_EQ(c.counts, counts);
    }
    EXPECT_EQ(8.0 / 32768, m_slider->GetTimeStep());
    EXPECT_TRUE(m_slider->GetScale().IsCompressed());

    // Move-based: a move's value is its place among all moves.
    m_core->SetSimulationMetrics(1);
    m_slider->Rebuild();
    m_bar->SetSliderPosition(Move(2, 1));
    EXPECT_EQ(4, m_slider->GetPos());
    m_bar->SetSliderPosition(*Move(0, 1));
    EXPECT_EQ(1, m_slider->GetPos());

    // Without moves: range 0..0 and no segments.
    LoadNothing();
    m_slider->Rebuild();
    EXPECT_EQ(0, m_slider->GetRangeMax());
    EXPECT_TRUE(m_slider->GetScale().IsEmpty());
    m_bar->UpdatePositionFromCore();
    EXPECT_EQ(0, m_slider->GetPos());
}

TEST_F(MoveSlider, TheSixtyFourBitScalerDividesWideRanges)
{
    // 4 * 2147483647 scales by exactly 4.
    m_slider->SetRange64(0, INT64_C(8589934588), false);
    EXPECT_TRUE(m_slider->IsRangeScaled());
    EXPECT_EQ(4.0, m_slider->GetRangeFactor());
    EXPECT_EQ(2147483647, m_slider->GetRangeMax());
    m_slider->SetPosition64(UINT64_C(4000000001));
    EXPECT_EQ(1000000000, m_slider->GetPos());
    EXPECT_EQ(UINT64_C(4000000000), m_slider->GetPosition64());
    m_slider->SetPageSize64(400);
    EXPECT_EQ(100, m_slider->GetPageSize());

    // Up to 32 bits nothing is scaled.
    for (const int64_t maximum : {INT64_C(1000), INT64_C(2147483647)})
    {
        m_slider->SetRange64(0, maximum, false);
        EXPECT_FALSE(m_slider->IsRangeScaled()) << maximum;
        EXPECT_EQ(maximum, m_slider->GetRangeMax());
    }
    m_slider->SetRange64(0, INT64_C(8589934588), false);
    m_slider->SetMaximum(77);
    EXPECT_FALSE(m_slider->IsRangeScaled());
    EXPECT_EQ(77, m_slider->GetRangeMax());
    EXPECT_EQ(0, m_slider->GetPos());
}

TEST_F(MoveSlider, ADragPausesAndSwitchesVerificationOffUntilItEnds)
{
    m_core->EnableVerification(true, true);
    m_controller.RunSimulation();
    ASSERT_TRUE(m_controller.GetPlayStatus());
    m_core->ClearNavigationCalls();

    Scroll(Kit::TB_THUMBTRACK, 2);
    EXPECT_FALSE(m_controller.GetPlayStatus());
    EXPECT_TRUE(m_slider->IsDragging());
    EXPECT_FALSE(m_core->IsVerifierEnabled());
    Scroll(Kit::TB_THUMBTRACK, 4);
    // The program does not move the thumb under the user's hand.
    m_bar->SetSliderPosition(Move(0, 0));
    EXPECT_EQ(4, m_slider->GetPos());
    Scroll(Kit::TB_THUMBPOSITION, 4);
    Scroll(Kit::TB_ENDTRACK, 4);
    EXPECT_FALSE(m_slider->IsDragging());
    platform::kit::PumpPending();

    // Moves 0 -> 2 -> 4, the slider's end: the core goes to its last move,
    // which the steps from its place before the first move fall one short
    // of. Then verification on again and one placing of the core where it
    // stands.
    std::vector<std::string> calls = m_core->GetNavigationCalls();
    const std::vector<std::string> expected = {
        "EnableVerification(0, 1)", "GoNStepsFw(2)",       "GoNStepsFw(2)", "SetCurrentMove(2, 1)",
        "EnableVerification(1, 1)", "SetCurrentMove(2, 1)"};
    EXPECT_EQ(expected, calls);
    EXPECT_TRUE(m_core->IsVerifierEnabled());
    double completion = 0.0;
    EXPECT_EQ(4u, m_core->GetCurrentMove(completion).GetNciNr() - Move(0, 0).GetNciNr());
    EXPECT_EQ(1.0, completion);

    // Without verification before the drag nothing is switched back on. The
    // core stands at the last operation's last move, value 4.
    m_core->EnableVerification(false, true);
    m_core->ClearNavigationCalls();
    Scroll(Kit::TB_THUMBTRACK, 1);
    Scroll(Kit::TB_ENDTRACK, 1);
    platform::kit::PumpPending();
    EXPECT_EQ((std::vector<std::string>{"EnableVerification(0, 1)", "GoNStepsBk(3)"}),
              m_core->GetNavigationCalls());
}

TEST_F(MoveSlider, ScrollCodesStepTheCore)
{
    const struct
    {
        const char* name;
        // The stored position first, then the code at the position.
        int from;
        int code;
        int position;
        std::vector<std::string> calls;
    } cases[] = {
        {"line down", 1, Kit::TB_LINEDOWN, 2, {"GoNStepsFw(1)"}},
        {"page up", 4, Kit::TB_PAGEUP, 0, {"GoNStepsBk(4)"}},
        // Released at the very end with nothing left between: still a step,
        // and the core at the end of its last move, which the steps from
        // its place before the first move fall one short of.
        {"release at the end",
         4,
         Kit::TB_THUMBPOSITION,
         4,
         {"GoNStepsFw(1)", "SetCurrentMove(2, 1)"}},
        {"release at the start", 0, Kit::TB_THUMBPOSITION, 0, {"GoNStepsBk(1)"}},
        {"release in place", 2, Kit::TB_THUMBPOSITION, 2, {}},
        {"unknown code", 1, 9, 3, {}},
        {"end without drag", 1, Kit::TB_ENDTRACK, 3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_slider->SetValue(static_cast<uint64_t>(c.from));
        m_core->ClearNavigationCalls();
        Scroll(c.code, c.position);
        platform::kit::PumpPending();
        EXPECT_EQ(c.calls, m_core->GetNavigationCalls());
    }

    // Nothing while the controller shows a message.
    m_slider->SetValue(1);
    m_core->ClearNavigationCalls();
    m_controller.LockUpdate(true);
    Scroll(Kit::TB_LINEDOWN, 2);
    platform::kit::PumpPending();
    m_controller.LockUpdate(false);
    EXPECT_TRUE(m_core->GetNavigationCalls().empty());

    // A page while playing: the pause refreshes the slider at the core's
    // first move, the step still goes to where the user paged.
    m_core->StopSimulation(true);
    m_controller.RunSimulation();
    m_core->ClearNavigationCalls();
    Scroll(Kit::TB_PAGEDOWN, 3);
    platform::kit::PumpPending();
    EXPECT_FALSE(m_controller.GetPlayStatus());
    EXPECT_EQ(std::vector<std::string>{"GoNStepsFw(3)"}, m_core->GetNavigationCalls());
}

TEST_F(MoveSlider, UnsupportedCallsSayWhereTheyArrived)
{
    const std::string base = "qvVeskSliderMoveBase::SetSliderPosition - Should not arrive here.";
    const std::string list = "qvVeskSliderMoveList::SetSliderPosition - Should not arrive here.";
    const std::string time =
        "qvVeskSliderMove::GetComplexMoveFromScaledInt - Should not arrive here unless is "
        "TimeBased";
    qvVeskSliderMoveList moveList;
    const opCollection::qvVeskanComplexMove move = *Move(0, 0);
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"base move", [&] { m_slider->qvVeskSliderMoveBase::SetSliderPosition(move); }, base},
        {"second overload", [&] { m_slider->SetSliderPosition(move, 0.5); }, base},
        {"move list", [&] { moveList.SetSliderPosition(move, 0.5); }, list},
        {"time by moves", [&] { m_slider->GetComplexMoveFromScaledInt(3); }, time},
        {"block by moves in time",
         [&]
         {
             LoadNothing();
             m_core->SetSimulationMetrics(2);
             m_slider->Rebuild();
             m_slider->BlockOfValue(3);
         },
         time},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call();
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& error)
        {
            EXPECT_EQ(0u, error.GetErrorCode());
            EXPECT_EQ(c.text, error.GetErrorMessage());
        }
    }
}

TEST_F(MoveSlider, EventsAreRedOnTheirStripes)
{
    // 5 moves on 400 pixels from x = 9: the first operation's moves 0..2
    // over pixels 0..299 (2 / 299 moves a pixel), the last one's 3..4 over
    // 300..400. Move 1 is at 299 / 2 = 149.5 -> 150, move 4 at 400.
    m_bar->AddCollisionEvent(Move(0, 1), 1.0);
    m_bar->AddCollisionEvent(Move(2, 1), 0.5);
    m_bar->AddVerificationEvent(Move(0, 1), 1.0);
    m_bar->AddVerificationEvent(Move(0, 2), 1.0);
    EXPECT_EQ((Ranges{{1, 1}, {4, 4}}), RangesOf(m_slider->GetEventLines(), 1));
    EXPECT_EQ((Ranges{{1, 1}, {2, 2}}), RangesOf(m_slider->GetEventLines(), 2));

    const wxImage image = Render();
    // The thumb spans y 5..18; stripes start 4 below it, 11 apart, 7 high.
    const int stripes[] = {23, 34, 45};
    const unsigned char colours[][3] = {{0, 128, 128}, {0, 0, 255}, {0, 255, 255}};
    const int x0 = 9;
    for (int key = 0; key < 3; ++key)
    {
        SCOPED_TRACE(key);
        for (const int y : {stripes[key], stripes[key] + 6})
        {
            const unsigned char* c = colours[key];
            EXPECT_TRUE(HasColour(image, x0 + 50, y, c[0], c[1], c[2]));
            EXPECT_FALSE(
                HasColour(image, x0 + 50, y + (y == stripes[key] ? -1 : 1), c[0], c[1], c[2]));
        }
    }
    const int collision = stripes[1] + 3;
    EXPECT_TRUE(HasColour(image, x0 + 150, collision, 255, 0, 0));
    EXPECT_TRUE(HasColour(image, x0 + 149, collision, 0, 0, 255));
    EXPECT_TRUE(HasColour(image, x0 + 151, collision, 0, 0, 255));
    EXPECT_TRUE(HasColour(image, x0 + 400, collision, 255, 0, 0));
    // Moves 1 and 2, one apart: 150 and 2 * 299 / 2 = 299.
    const int verification = stripes[2] + 3;
    EXPECT_TRUE(HasColour(image, x0 + 150, verification, 255, 0, 0));
    EXPECT_TRUE(HasColour(image, x0 + 151, verification, 0, 255, 255));
    EXPECT_TRUE(HasColour(image, x0 + 298, verification, 0, 255, 255));
    EXPECT_TRUE(HasColour(image, x0 + 299, verification, 255, 0, 0));
    EXPECT_TRUE(HasColour(image, x0 + 300, verification, 0, 255, 255));
    // Ticks above the thumb at the boundaries, bands between them.
    EXPECT_TRUE(HasColour(image, x0, 0, 0, 0, 0));
    EXPECT_TRUE(HasColour(image, x0 + 300, 4, 0, 0, 0));
    EXPECT_TRUE(HasColour(image, x0 + 100, 3, 128, 128, 128));
    EXPECT_FALSE(HasColour(image, x0 + 100, 1, 0, 0, 0));

    // Cleared lines show their colours only.
    m_bar->ClearEvents();
    const wxImage cleared = Render();
    EXPECT_TRUE(HasColour(cleared, x0 + 150, collision, 0, 0, 255));
}

TEST_F(MoveSlider, BandsTakeTheOperationColoursOfTheScheme)
{
    tpgraphic::qvToolpathColorScheme scheme(tpgraphic::qvToolpathColorScheme::kByOperation);
    ASSERT_TRUE(scheme.AddRGB("1", 1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(scheme.AddRGB("2", 0.0f, 0.5f, 1.0f));
    std::vector<tpgraphic::qvToolpathColorScheme::OpInfoStruct> records(2);
    records[0].m_toolIndex = 1;
    records[1].m_toolIndex = 9; // names no entry: the band keeps its grey
    scheme.SetOpInfoList(records);
    m_core->SetOperationColorScheme(scheme);

    const wxImage image = Render();
    const std::vector<int>& boundaries = m_slider->GetScale().GetBoundaries();
    ASSERT_GE(boundaries.size(), 3u);
    const int x0 = 9;
    const int first = x0 + (boundaries[0] + boundaries[1]) / 2;
    const int second = x0 + (boundaries[1] + boundaries[2]) / 2;
    EXPECT_TRUE(HasColour(image, first, 3, 0, 127, 255));
    EXPECT_TRUE(HasColour(image, second, 3, 128, 128, 128));
}

TEST_F(MoveSlider, ATallBarTurnsTheSliderUpright)
{
    const auto resize = [this](const wxSize& size)
    {
        m_bar->SetSize(size);
        wxSizeEvent event(size, m_bar->GetId());
        event.SetEventObject(m_bar);
        m_bar->GetEventHandler()->ProcessEvent(event);
    };
    resize(wxSize(70, 300));
    EXPECT_TRUE(m_slider->IsVertical());
    // Rebuilt on the new size: the channel now runs down the slider.
    EXPECT_EQ(m_slider->GetClientSize().y - 8 - Kit::kThumbLength,
              m_slider->GetScale().GetPixelLength());
    m_bar->AddCollisionEvent(Move(0, 0), 1.0);
    const wxImage image = Render();
    // Bands left of the thumb (x 5..18), stripes right of it.
    const int y = m_slider->GetScale().GetPixelOffset() + 1;
    EXPECT_TRUE(HasColour(image, 3, y + 1, 128, 128, 128));
    EXPECT_TRUE(HasColour(image, 34 + 3, y + 20, 0, 0, 255));
    EXPECT_TRUE(HasColour(image, 34 + 3, y - 1, 255, 0, 0));

    resize(wxSize(300, 300));
    EXPECT_TRUE(m_slider->IsVertical());
    resize(wxSize(400, 70));
    EXPECT_FALSE(m_slider->IsVertical());
}

TEST_F(MoveSlider, TheReportsEventsComeBackOnTheirLines)
{
    // An axis out of range at block 3 and two failed checks at block 1.
    qvVeskViewReport* report = m_controller.GetFrame()->GetViewReport();
    report->AddOutOfRange("X", qvVeskanPluginNotificationHandler::oorBelowMinimum,
                          core_fixtures::OperationAt(*m_core, 2), Move(2, 0));
    report->AddVerificationFailure(core_fixtures::OperationAt(*m_core, 0), Move(0, 1), "tool",
                                   "stock", 3);
    m_bar->AddCollisionEvent(Move(0, 2), 1.0);
    m_slider->RebuildEvents();
    EXPECT_EQ((Ranges{{3, 3}}), RangesOf(m_slider->GetEventLines(), 0));
    // Not cleared first.
    EXPECT_EQ((Ranges{{2, 2}}), RangesOf(m_slider->GetEventLines(), 1));
    EXPECT_EQ((Ranges{{1, 1}}), RangesOf(m_slider->GetEventLines(), 2));

    m_bar->EnableSlider(false);
    EXPECT_FALSE(m_slider->IsEnabled());
    m_bar->EnableSlider(true);
    EXPECT_TRUE(m_slider->IsEnabled());
}

} // namespace
} // namespace test_move_slider
