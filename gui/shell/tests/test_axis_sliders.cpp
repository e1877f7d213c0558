/*
 * Tests the axis slider bar at three levels. One fixture feeds hand-made GUI states to a bar in a
 * bare frame through UpdateAxes and reads the resulting rows back, one test checks the band
 * arithmetic without any window, and the last fixture runs the whole GUI over a core, so that a
 * drag has to reach the core's axis value. In the UpdateAxes calls the second argument asks for
 * the rows to be made anew and the third forces a refresh of the existing ones.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskDialogAxisSliders.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

#include <climits>
#include <string>
#include <vector>

namespace test_axis_sliders
{
namespace
{

typedef qvVeskDialogAxisSliders::Row Row;

// The tests give type 0 to linear axes and type 1 to rotary ones; the order of the columns depends
// on it.
qvVeskGuiAxisRepresentation Axis(const char* name, int type, double value, double minimum,
                                 double maximum, bool visible = true)
{
    qvVeskGuiAxisRepresentation axis;
    axis.name = name;
    axis.type = type;
    axis.value = value;
    axis.minimum = minimum;
    axis.maximum = maximum;
    axis.visible = visible;
    return axis;
}

std::string Text(const wxStaticText* label)
{
    return label->GetLabel().utf8_string();
}

// A bar in a hidden frame; the controller has no core, so it gives the
// precision of inch display (4) unless a test sets another.
class AxisSliders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "axes", wxDefaultPosition, wxSize(400, 400));
        // The frame owns the bar, as wxWidgets parents do, so the fixture never deletes it itself.
        m_bar = new qvVeskBarAxisSliders(m_frame);
        m_bar->SetSize(300, 300);
        m_bar->SetGuiController(&m_controller);
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion; pumping afterwards lets it
        // happen before the controller member goes.
        m_frame->Destroy();
        platform::kit::PumpPending();
    }

    const std::vector<std::unique_ptr<Row>>& Rows() const { return m_bar->GetDialog()->GetRows(); }

    qvVeskGuiController m_controller;
    wxFrame* m_frame = nullptr;
    qvVeskBarAxisSliders* m_bar = nullptr;
};

TEST_F(AxisSliders, SliderRangesScaleTheLimitsByThePrecision)
{
    struct Case
    {
        const char* name;
        int precision;
        double minimum;
        double maximum;
        double value;
        // The scale is 10 to the power of the precision, held between 0 and 2. Precision 3 thus
        // gives 500 * 100 = 50000 and precision -2 leaves 500 as it is. With limits of 3e7 the
        // product 3e9 does not fit an int, so the range stops at INT_MIN and INT_MAX.
        int rangeMinimum;
        int rangeMaximum;
        // Positions run against the values: range minimum plus range maximum minus the scaled
        // value. For 250 at precision 1 that is -5000 + 5000 - 2500 = -2500, and for 50 in 0..200
        // it is 200 - 50 = 150.
        int position;
    };
    // Ten slider steps a decimal, at most two decimals; the maximum on top
    // (the range minimum).
    const Case cases[] = {
        {"top at precision 3", 3, -500, 500, 500, -50000, 50000, -50000},
        {"bottom at precision 3", 3, -500, 500, -500, -50000, 50000, 50000},
        {"a quarter down at precision 1", 1, -500, 500, 250, -5000, 5000, -2500},
        {"precision 0", 0, 0, 200, 50, 0, 200, 150},
        {"negative precision: whole units", -2, -500, 500, 0, -500, 500, 0},
        {"limits beyond an int", 2, -3e7, 3e7, 3e7, INT_MIN, INT_MAX, INT_MIN},
        {"equal limits", 3, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_controller.SetPrecision(c.precision, false);
        qvVeskGuiState state;
        state.AddAxis(Axis("X", 0, c.value, c.minimum, c.maximum));
        // The rows must be made anew for each case, because a slider keeps the resolution it was
        // created with.
        m_bar->UpdateAxes(state, true, false);
        ASSERT_EQ(1u, Rows().size());
        const Row& row = *Rows()[0];
        EXPECT_EQ(c.rangeMinimum, row.slider->GetRangeMin());
        EXPECT_EQ(c.rangeMaximum, row.slider->GetRangeMax());
        EXPECT_EQ(c.position, row.slider->GetPos());
    }
}

TEST_F(AxisSliders, LabelsShowTheLimitsWithOneDecimalAndTheValueWithThePrecision)
{
    m_controller.SetPrecision(3, false);
    qvVeskGuiState state;
    state.AddAxis(Axis("X", 0, 12.5, -500, 500));
    m_bar->UpdateAxes(state, true, false);
    const Row& row = *Rows()[0];
    EXPECT_EQ("X", Text(row.nameLabel));
    EXPECT_EQ("12.500", Text(row.valueLabel));
    EXPECT_EQ("500.0", Text(row.maximumLabel));
    EXPECT_EQ("-500.0", Text(row.minimumLabel));

    // A new precision reaches the labels on a forced update, but the slider
    // keeps the resolution it was made with.
    m_controller.SetPrecision(1, false);
    m_bar->UpdateAxes(state, false, true);
    EXPECT_EQ("12.5", Text(row.valueLabel));
    // Still 500 * 100 from precision 3; a slider made at precision 1 would end at 5000.
    EXPECT_EQ(-50000, row.slider->GetRangeMin());
    EXPECT_EQ(50000, row.slider->GetRangeMax());
}

// Doubles near 500 lie about 5.7e-14 apart, so 500 + 1e-13 really is greater than 500. The exact
// comparison of the row's value shows that it was brought back to the limit and not merely rounded
// in the label.
TEST_F(AxisSliders, AValueJustOverTheMaximumIsTheMaximum)
{
    m_controller.SetPrecision(3, false);
    qvVeskGuiState state;
    state.AddAxis(Axis("X", 0, 500 + 1e-13, -500, 500));
    EXPECT_NO_THROW(m_bar->UpdateAxes(state, true, false));
    const Row& row = *Rows()[0];
    EXPECT_EQ(500.0, row.value);
    EXPECT_EQ("500.000", Text(row.valueLabel));
    EXPECT_EQ(row.slider->GetRangeMin(), row.slider->GetPos());
}

// The state lists A, X, B, Y, C, and the columns come out as X, Y, A, C: linear axes first, the
// state's order kept within each type, and no column for the hidden B. Control IDs go in blocks of
// five per row, with the slider at offset 3, so row 2 has its slider at the first ID plus 13.
TEST_F(AxisSliders, ShownAxesMakeColumnsLinearFirst)
{
    qvVeskGuiState state;
    state.AddAxis(Axis("A", 1, 0, -360, 360));
    state.AddAxis(Axis("X", 0, 0, 0, 500));
    state.AddAxis(Axis("B", 1, 0, -90, 90, false));
    state.AddAxis(Axis("Y", 0, 0, 0, 400));
    state.AddAxis(Axis("C", 1, 0, -360, 360));
    m_bar->UpdateAxes(state, true, false);
    std::vector<std::string> names;
    for (const auto& row : Rows())
        names.push_back(row->name);
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "A", "C"}), names);
    // Columns left to right in that order, each slider inside its column.
    int left = -1;
    for (const auto& row : Rows())
    {
        SCOPED_TRACE(row->name);
        const wxRect column = row->nameLabel->GetRect();
        EXPECT_GT(column.x, left);
        EXPECT_GE(row->slider->GetPosition().x, column.x);
        EXPECT_LE(row->slider->GetRect().GetRight(), column.GetRight());
        left = column.x;
    }
    // The controls' ids follow the row they were made for.
    EXPECT_EQ(qvVeskDialogAxisSliders::kFirstControlId + 5 * 2 + 3, Rows()[2]->slider->GetId());

    // The hidden axis shown later takes its place without a rebuild.
    std::next(state.GetAxesBegin(), 2)->visible = false;
    state.GetAxesBegin()->visible = false;
    m_bar->UpdateAxes(state, false, false);
    names.clear();
    for (const auto& row : Rows())
        names.push_back(row->name);
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "C"}), names);
}

TEST_F(AxisSliders, ColumnsFillAWideBarAndANarrowBarScrolls)
{
    qvVeskGuiState state;
    state.AddAxis(Axis("X", 0, 0, 0, 5));
    state.AddAxis(Axis("Y", 0, 0, 0, 5));
    state.AddAxis(Axis("Z", 0, 0, 0, 5));
    struct Case
    {
        const char* name;
        int width;
    };
    const Case cases[] = {{"wide", 400}, {"narrow", 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_bar->SetSize(c.width, 300);
        m_bar->UpdateAxes(state, true, false);
        // Laid out again as a resize of the bar does it.
        wxSizeEvent size(m_bar->GetSize(), m_bar->GetId());
        // ProcessEvent runs the handlers at once, so the new layout can be read right after it
        // without pumping.
        size.SetEventObject(m_bar);
        m_bar->GetEventHandler()->ProcessEvent(size);
        int total = 0;
        // Each column is followed by a gap of 3 pixels, the last one too, which is why the gap
        // counts once per row.
        for (const auto& row : Rows())
            total += row->columnWidth + 3;
        const qvVeskDialogAxisSliders* dialog = m_bar->GetDialog();
        EXPECT_EQ(total, dialog->GetTotalWidth());
        if (c.width == 400)
        {
            // Equal labels: equal shares of the whole width.
            EXPECT_EQ(c.width, total);
            // The three gaps take 9 of the 400 pixels and leave 391, which three columns cannot
            // share evenly: 130 each and one over. Hence the allowed difference of one pixel.
            EXPECT_LE(Rows()[0]->columnWidth - Rows()[2]->columnWidth, 1);
            EXPECT_EQ(nullptr, m_bar->GetScrollContainer().GetHorizontalBar());
        }
        else
        {
            // The columns do not shrink to fit 40 pixels. The dialog stays at least as wide as
            // their total, and the container scrolls it.
            EXPECT_GT(total, c.width);
            EXPECT_GE(dialog->GetSize().x, total);
            EXPECT_NE(nullptr, m_bar->GetScrollContainer().GetHorizontalBar());
        }
    }
}

// Each label band is b + 2 = 15 high, with gaps of 2 between bands. Name, value and maximum are
// stacked from the top; the minimum is set from the bottom, 300 - 15 = 285; the slider takes what
// is left between them, 51 to 283.
TEST(AxisSliderBands, FollowTheDialogHeightAndTheFont)
{
    const qvVeskDialogAxisSliders::Bands bands = qvVeskDialogAxisSliders::ComputeBands(300, -13);
    // b = 13: name 0..15, value 17..32, maximum 34..49, slider 51..283, minimum 285..300.
    const int expected[5][2] = {{0, 15}, {17, 32}, {34, 49}, {51, 283}, {285, 300}};
    // Listed in the order of the expected pairs, because the loop matches both by index.
    const qvVeskDialogAxisSliders::Band* actual[5] = {&bands.name, &bands.value, &bands.maximum,
                                                      &bands.slider, &bands.minimum};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], actual[i]->top);
        EXPECT_EQ(expected[i][1], actual[i]->bottom);
    }
}

// The GUI over the core stand-in with a machine of three linear axes and
// the rotary axis A (-360..360).
class AxisSlidersWithCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        m_core->LoadMachineDefinition(std::string(QV_MACHINES_DIR) + "/mill4x.xml", nullptr);
        platform::kit::PumpPending();
    }
    void TearDown() override
    {
        // The controller shuts down while the toolkit is still held, and ReleaseWx comes last
        // because PumpPending needs it too.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Must stay above the controller: members are destroyed in reverse order, so the folder with
    // the settings file goes last.
    qvtest::TempFolder m_home;
    qvVeskGuiController m_controller;
    qvVeskanFacade* m_core = nullptr;
};

TEST_F(AxisSlidersWithCore, DraggingToTheMiddleAppliesZero)
{
    qvVeskBarAxisSliders* bar = m_controller.GetFrame()->GetBarAxisSliders();
    const std::vector<std::unique_ptr<Row>>& rows = bar->GetDialog()->GetRows();
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("A", rows[3]->name);
    m_core->SetAxisValue(90, "A");
    m_controller.UpdateUI(false);
    // Starting from 90 makes the later zero a real change and not the value the axis had anyway.
    ASSERT_EQ(90.0, rows[3]->value);
    qvVeskSliderAxis* slider = rows[3]->slider;
    // The limits -360 and 360 scale to a symmetric range, so the middle position stands for the
    // value 0.
    const int middle = (slider->GetRangeMin() + slider->GetRangeMax()) / 2;
    slider->SetPos(middle);
    // The thumb event is built by hand, with the position already set on the slider, and sent
    // straight to its handlers. The core's value, the row's value and the label must all have
    // followed when ProcessEvent returns.
    wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), middle, wxVERTICAL);
    track.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(track);
    EXPECT_EQ(0.0, m_core->GetAxisValue("A"));
    EXPECT_EQ(0.0, rows[3]->value);
    EXPECT_EQ("0.000", Text(rows[3]->valueLabel));
}

TEST_F(AxisSlidersWithCore, SlidersFollowThePlayState)
{
    qvVeskBarAxisSliders* bar = m_controller.GetFrame()->GetBarAxisSliders();
    // Disabled directly first, so that the refresh has something to change and the second loop
    // cannot pass on the initial state.
    bar->EnableSliders(false);
    for (const auto& row : bar->GetDialog()->GetRows())
        EXPECT_FALSE(row->slider->IsEnabled()) << row->name;
    // Not playing: the controller's refresh enables them.
    m_controller.UpdateUI(false);
    for (const auto& row : bar->GetDialog()->GetRows())
        EXPECT_TRUE(row->slider->IsEnabled()) << row->name;
}

} // namespace
} // namespace test_axis_sliders
