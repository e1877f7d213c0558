/*
 * Drives the tabbed settings sheet with its three pages through its real modal loop and checks
 * what reaches the parameter record, the message boxes, the ini file and the core. A driver
 * installed with SetDriver is called with the sheet while DoModal runs; it presses buttons and
 * types into controls by id, then the record is checked. The first fixture builds the pages itself
 * on one record that lasts for the whole test, so what one showing stores is the start of the next
 * unless the test sets it again. The second fixture lets the controller build the sheet, which
 * adds the ini file, the core and the restoring of the record on Cancel. Drivers and colour dialog
 * runners are global hooks holding references to locals, so each is put back as soon as the sheet
 * has ended.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvBcgGraphicsBackgroundPage.h"
#include "gui/analysis/qvBcgPropertySheet.h"
#include "gui/analysis/qvBcgSimulationProcessPage.h"
#include "gui/analysis/qvBcgToolpathPropertyPage.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvOwnerDrawButton.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvPrivateProfile.h"
#include "testing/qvTempFolder.h"

namespace test_settings_sheet
{

typedef qvBcgPropertySheet Sheet;

// These names are the second argument of GetResourceText, and the same number names a different
// text in each of them, so an id has to be paired with the right one.
const char* const kPages = "VeskUI-PARAMPAGES";
const char* const kExceptions = "VeskUI-EXCEPTIONS";
const char* const kMain = "qvVeskan";

// Throws misc::qvException when the resource DLL is not loaded, which the last test relies on
// through GetResourceText itself.
std::string PagesText(int id)
{
    return GetResourceText(static_cast<uint32_t>(id), kPages);
}

// The simulation page's state fields are compared with these texts: 86 stands in a field whose
// setting is on, 87 in one whose setting is off.
std::string MainText(int id)
{
    return GetResourceText(static_cast<uint32_t>(id), kMain);
}

// Counts the pages' requests to apply the settings.
class RecordingHandler : public qvVeskGuiNotificationHandler
{
public:
    RecordingHandler() : qvVeskGuiNotificationHandler(nullptr) {}
    // Does not call the base class, so an apply request ends here as a count. The count is not
    // reset between showings, so it covers the whole test.
    void OnApplyFacadeSettings() override { ++applied; }
    int applied = 0;
};

// The three pages on a record of their own, shown by a driver.
class SettingsSheet : public ::testing::Test
{
protected:
    // The fatal assertion keeps the test body from running when the toolkit could not be acquired.
    void SetUp() override { ASSERT_TRUE(platform::kit::AcquireWx()); }
    void TearDown() override
    {
        // Events still queued are handled before the toolkit is released, while what they refer to
        // can still be used.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Holds references to locals of Run, so it is valid only while the steps run and must not be
    // kept by a test.
    struct Shown
    {
        Sheet& sheet;
        qvBcgSimulationProcessPage& simulation;
        qvBcgGraphicsBackgroundPage& graphics;
        qvBcgToolpathPropertyPage& toolpath;
    };
    typedef std::function<void(Shown&)> Steps;

    // Shows the sheet on the page and runs the steps; how it ended.
    int Run(int firstPage, const Steps& steps, bool engine = true, bool verification = true)
    {
        // The pages are declared before the sheet, which is given their addresses. Locals die in
        // reverse order, so the sheet goes first and does not outlive its pages. All three work on
        // the same record, and a change made by one page is seen by the others.
        qvBcgSimulationProcessPage simulation(&m_handler, m_params, engine, verification, m_ini);
        qvBcgGraphicsBackgroundPage graphics(&m_handler, m_params, m_ini);
        qvBcgToolpathPropertyPage toolpath(&m_handler, m_params, m_ini);
        // The first page is an index in the order of the AddPage calls below: 0 simulation, 1
        // graphics, 2 toolpath. The tests use the same numbers with SetActivePage.
        Sheet sheet("Einstellungen", nullptr, firstPage);
        sheet.AddPage(&simulation);
        sheet.AddPage(&graphics);
        sheet.AddPage(&toolpath);
        // Most expectations stand inside the steps. Without this flag a driver that was not called
        // would let such a test pass without having checked anything.
        bool ran = false;
        auto previous = Sheet::SetDriver(
            [&](Sheet& up)
            {
                ran = true;
                Shown shown{up, simulation, graphics, toolpath};
                steps(shown);
            });
        // Blocks until the sheet has ended and gives the id of the button that ended it. Steps
        // that return with the sheet still up, as after a refused OK, make it end with kIdCancel.
        const int result = sheet.DoModal();
        // The driver refers to locals of this call, so the previous one has to be back before Run
        // returns.
        Sheet::SetDriver(previous);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(sheet.IsShown());
        return result;
    }

    // Replaces the whole file. Binary mode keeps the line ends as written, and the temporary
    // stream closes at the end of the statement, so the text is on disk before a sheet is shown.
    void WriteIni(const std::string& text) { std::ofstream(m_ini, std::ios::binary) << text; }

    qvguitest::ShippedTexts m_texts;
    // Collects the texts of the message boxes over the whole test. Loops therefore note the count
    // before a showing and compare against that.
    qvguitest::BoxRecorder m_boxes;
    qvtest::TempFolder m_folder;
    // Needs m_folder declared above it, because members are initialised in the order of their
    // declaration.
    std::string m_ini = m_folder.File("gui_settings.ini");
    // Starts with its default values and is not reset between showings. A loop sets the values its
    // rows depend on before each Run.
    qvVeskGuiControllerParams m_params;
    RecordingHandler m_handler;
};

TEST_F(SettingsSheet, ButtonsCarryTheirTextsAndDefaultsSitsLeftInTheOkButtonsSize)
{
    Run(0,
        [&](Shown& shown)
        {
            Sheet& sheet = shown.sheet;
            EXPECT_EQ(sheet.GetButtonText(Sheet::kIdApply), PagesText(56));
            EXPECT_EQ(sheet.GetButtonText(Sheet::kIdCancel), PagesText(63));
            EXPECT_EQ(sheet.GetButtonText(Sheet::kIdDefaults), PagesText(58));
            const wxRect ok = sheet.GetButtonRect(Sheet::kIdOk);
            const wxRect defaults = sheet.GetButtonRect(Sheet::kIdDefaults);
            // Two empty rectangles would agree in the comparisons below. A fatal assertion in the
            // steps leaves only the lambda; Run then goes on and ends the sheet.
            ASSERT_FALSE(ok.IsEmpty());
            EXPECT_EQ(defaults.GetLeft(), sheet.GetTabControlRect().GetLeft());
            EXPECT_EQ(defaults.GetTop(), ok.GetTop());
            EXPECT_EQ(defaults.GetSize(), ok.GetSize());
            // The shown page marked itself modified; Apply applies and is spent.
            EXPECT_TRUE(sheet.IsButtonEnabled(Sheet::kIdApply));
            sheet.PressButton(Sheet::kIdApply);
            EXPECT_EQ(m_handler.applied, 1);
            EXPECT_FALSE(sheet.IsButtonEnabled(Sheet::kIdApply));
            EXPECT_TRUE(sheet.IsShown());
            sheet.PressButton(Sheet::kIdCancel);
        });
    // Still one: Cancel after Apply does not ask for the settings to be applied again.
    EXPECT_EQ(m_handler.applied, 1);
}

TEST_F(SettingsSheet, CollisionNotificationFollowsCollisionControlOnlyInVerificationWithTheEngine)
{
    const struct
    {
        bool engine;
        bool verification;
    } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << "engine " << row.engine << ", verification " << row.verification);
        // Both switches go off before each row, because the row before left at least one of them
        // on. The first press of box 2063 then always means switching on.
        m_params.SetCollisionControlEnabled(false);
        m_params.SetEnableCCWhenVerifierEnabled(false);
        // Collision control follows the box only for a row with both flags set, so one row in
        // four. The other three still store the box itself.
        const bool follows = row.engine && row.verification;
        Run(
            0,
            [&](Shown& shown)
            {
                qvBcgSimulationProcessPage& page = shown.simulation;
                EXPECT_FALSE(page.IsControlEnabled(1020));
                EXPECT_EQ(page.GetControlText(2263), MainText(87));
                // Acts at once on the page and the record, before OK: with both flags set, control
                // 1020 becomes enabled, field 2263 changes from text 87 to 86 and the record's
                // collision control goes on.
                page.PressButton(2063);
                EXPECT_TRUE(page.IsChecked(2063));
                EXPECT_EQ(page.IsControlEnabled(1020), follows);
                EXPECT_EQ(page.GetControlText(2263), MainText(follows ? 86 : 87));
                EXPECT_EQ(m_params.GetCollisionControlEnabled(), follows);
                // Shows the way back as well. The third press switches on again, so that the row
                // ends with the box checked like the others and the check after OK can be the same
                // for all four.
                if (follows)
                {
                    page.PressButton(2063);
                    EXPECT_FALSE(page.IsControlEnabled(1020));
                    EXPECT_EQ(page.GetControlText(2263), MainText(87));
                    page.PressButton(2063);
                }
                shown.sheet.PressButton(Sheet::kIdOk);
            },
            row.engine, row.verification);
        // The choice is stored in every row, even where it could not take effect; only collision
        // control itself depends on the row.
        EXPECT_TRUE(m_params.GetEnableCCWhenVerifierEnabled());
        EXPECT_EQ(m_params.GetCollisionControlEnabled(), follows);
    }
}

TEST_F(SettingsSheet, SimulationDefaultsChangeTheThreeCollisionValuesOnly)
{
    // The second row has values under [startup], which Defaults must not read: the tolerance 2
    // there still gives 0.000000. The third adds keys such as NotifyMismatch and MoveStopCount to
    // [defaults], which must not change their settings either.
    const struct
    {
        const char* name;
        const char* file; // null: no file
        bool control;
        const char* tolerance;
        bool between;
    } rows[] = {{"no file", nullptr, true, "0.000000", true},
                {"no defaults section", "[startup]\ncollcontrolenabled=0\ncolldettolerance=2\n",
                 true, "0.000000", true},
                {"defaults section",
                 "[defaults]\ncollcontrolenabled=0\ncolldettolerance=0.25\n"
                 "betweenmovescollcontrolenabled=0\nNotifyMismatch=1\nNotifyCol=0\n"
                 "EnableCCWhenVerifierEnabled=1\nMoveStopCount=9\n",
                 false, "0.250000", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The file of an earlier row must not serve a row that has none. The result is ignored
        // because there may be nothing to remove.
        std::remove(m_ini.c_str());
        if (row.file != nullptr)
            WriteIni(row.file);
        m_params.SetDefaults();
        // The three values start as something other than the row expects, so a Defaults button
        // that did nothing would fail. The settings after them are the ones that have to stay as
        // they are.
        m_params.SetCollisionControlEnabled(!row.control);
        m_params.SetCollisionTolerance(7.5);
        m_params.SetBetweenMovesCollisionControl(!row.between);
        m_params.SetMetricUnits(false);
        m_params.SetNotifyCollision(true);
        m_params.SetNotifyVerification(true);
        m_params.SetMoveStopCount(4);
        Run(0,
            [&](Shown& shown)
            {
                qvBcgSimulationProcessPage& page = shown.simulation;
                // The tolerance is shown with six decimals: 7.5 reads "7.500000".
                EXPECT_EQ(page.GetControlText(2264), "7.500000");
                // The user's own choice, not yet stored.
                page.PressButton(1136);
                shown.sheet.PressButton(Sheet::kIdDefaults);
                EXPECT_EQ(page.GetControlText(2263), MainText(row.control ? 86 : 87));
                EXPECT_EQ(page.GetControlText(2264), row.tolerance);
                EXPECT_EQ(page.GetControlText(2265), MainText(row.between ? 86 : 87));
                EXPECT_EQ(page.GetControlText(2266), MainText(65));
                EXPECT_EQ(page.IsControlEnabled(1020), row.control);
                // The order matters for the comparison below. The expected unchecked state of 1136
                // is the one the press left, so Defaults must not load that box from the record
                // again. Box 2063 stays unchecked even in the third row, whose file sets
                // EnableCCWhenVerifierEnabled to 1.
                const bool boxes[] = {page.IsChecked(2063), page.IsChecked(1020),
                                      page.IsChecked(1022), page.IsChecked(1021),
                                      page.IsChecked(1136)};
                EXPECT_EQ(std::vector<bool>(boxes, boxes + 5),
                          (std::vector<bool>{false, true, false, false, false}));
                shown.sheet.PressButton(Sheet::kIdCancel);
            });
        // The sheet was cancelled, yet the record has the new values: Defaults writes them at once
        // and the pages do not take them back.
        EXPECT_EQ(m_params.GetCollisionControlEnabled(), row.control);
        EXPECT_EQ(m_params.GetBetweenMovesCollisionControl(), row.between);
        EXPECT_FALSE(m_params.GetMetricUnits());
        EXPECT_TRUE(m_params.GetNotifyCollision());
        EXPECT_FALSE(m_params.GetNotifyMismatch());
        EXPECT_FALSE(m_params.GetEnableCCWhenVerifierEnabled());
        // Neither the showing nor the 9 in the third row's file replaces the 4 set above.
        EXPECT_EQ(m_params.GetMoveStopCount(), 4);
    }
    // Follows the last row, whose file has 0.25. A new row added at the end would change what is
    // expected here.
    EXPECT_DOUBLE_EQ(m_params.GetCollisionTolerance(), 0.25);
    // A missing file or section is not an error for the user: the built-in values are taken
    // without a message box.
    EXPECT_TRUE(m_boxes.Texts().empty());
}

const int kGraphicsControls[] = {1203, 1204, 1217, 1215, 1216, 1207, 1208, 1205,
                                 1209, 1222, 1213, 2276, 1219, 1214, 2277, 2249,
                                 2250, 1220, 2239, 2240, 2241, 1206, 2237, 2238};

TEST_F(SettingsSheet, WithoutTheLayoutFlagEveryGraphicsControlIsDisabled)
{
    qvVeskGuiLayoutParams layout;
    layout.SetEnableGraphicsAndBackground(false);
    m_params.SetLayoutParams(layout);
    // Each kind of background enables controls of its own, so both have to be tried to show that
    // the layout flag overrules them.
    for (bool solid : {true, false})
    {
        SCOPED_TRACE(solid ? "solid" : "gradient");
        m_params.SetSolidBackground(solid);
        Run(1,
            [&](Shown& shown)
            {
                for (int id : kGraphicsControls)
                {
                    // Makes sure that an id which is not on the page is not taken for a disabled
                    // control.
                    ASSERT_NE(shown.graphics.GetControl(id), nullptr) << id;
                    EXPECT_FALSE(shown.graphics.IsControlEnabled(id)) << id;
                }
                shown.sheet.PressButton(Sheet::kIdCancel);
            });
    }
}

TEST_F(SettingsSheet, SolidAndGradientEnableTheirOwnControls)
{
    m_params.SetGradientBackground(true);
    Run(1,
        [&](Shown& shown)
        {
            qvBcgGraphicsBackgroundPage& page = shown.graphics;
            // Gathers the states in the order of the ids, so that a whole group is compared in one
            // expectation.
            auto enabled = [&](std::vector<int> ids)
            {
                std::vector<bool> states;
                for (int id : ids)
                    states.push_back(page.IsControlEnabled(id));
                return states;
            };
            const std::vector<int> gradientOnes = {1215, 1207, 1216, 1208, 1205, 1209};
            EXPECT_FALSE(page.IsControlEnabled(1217));
            EXPECT_EQ(enabled(gradientOnes), std::vector<bool>(6, true));
            // Switching to solid changes the record immediately, without OK, and swaps which
            // controls are enabled.
            page.PressButton(1203);
            EXPECT_TRUE(m_params.GetSolidBackground());
            EXPECT_TRUE(page.IsControlEnabled(1217));
            EXPECT_EQ(enabled(gradientOnes), std::vector<bool>(6, false));
            // Unlike the choice of background, this one only disables list 1213 for now; the
            // record still has the compass displayed while the sheet is up.
            page.PressButton(1222);
            EXPECT_FALSE(page.IsControlEnabled(1213));
            EXPECT_TRUE(m_params.GetCompassDisplayed());
            shown.sheet.PressButton(Sheet::kIdCancel);
        });
}

TEST_F(SettingsSheet, ListsSelectTheStoredValueAndReadItBack)
{
    // The index is the stored position, and the text ids do not run in that order: position 2 is
    // text 25, position 3 is text 23 and position 4 is text 24.
    const std::vector<std::string> positions = {PagesText(21), PagesText(22), PagesText(25),
                                                PagesText(23), PagesText(24)};
    const struct
    {
        int kind;
        int position;
        // Holds a text id as a string, so that null can mark the kind the list does not offer.
        // Kind 1 gives "13", and the test looks up text 13.
        const char* orientation; // null: nothing selected
    } rows[] = {{1, 0, "13"}, {2, 1, "14"}, {3, 2, "15"}, {4, 3, "16"}, {9, 4, nullptr}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        mmedia::qvColorGradient gradient = m_params.GetBackgroundGradient();
        gradient.SetKind(row.kind);
        m_params.SetBackgroundGradient(gradient);
        m_params.SetGradientBackground(true);
        m_params.SetCoordinateCrossPosition(row.position);
        // Keeps the ruler away from the cross, since the page refuses OK when both are in one
        // place. The ruler takes position 4, or 0 when the cross is at 4.
        m_params.SetRulerPosition(row.position == 4 ? 0 : 4);
        Run(1,
            [&](Shown& shown)
            {
                qvBcgGraphicsBackgroundPage& page = shown.graphics;
                EXPECT_EQ(page.GetListItems(1213), positions);
                EXPECT_EQ(page.GetListItems(1214), positions);
                EXPECT_EQ(page.GetListItems(1205),
                          (std::vector<std::string>{PagesText(13), PagesText(14), PagesText(15),
                                                    PagesText(16)}));
                EXPECT_EQ(page.GetListText(1213), positions[size_t(row.position)]);
                // Kind 9 has no entry, so the list shows no selection instead of falling back to
                // the first one.
                EXPECT_EQ(page.GetListText(1205),
                          row.orientation ? PagesText(std::stoi(row.orientation)) : "");
                shown.sheet.PressButton(Sheet::kIdOk);
            });
        // A type the list does not know stays as it was.
        EXPECT_EQ(m_params.GetBackgroundGradient().GetKind(), row.kind);
        EXPECT_EQ(m_params.GetCoordinateCrossPosition(), row.position);
    }
}

TEST_F(SettingsSheet, AnimationLengthsShowAsSliderSteps)
{
    // A slider step is 120 units and the division drops the rest: 119 gives 0, 600 gives 5 and
    // 1319 still gives 10. From 1320 on the step would be 11, past the end, and the slider shows
    // 0.
    const struct
    {
        unsigned length;
        int position;
    } rows[] = {{600, 5}, {119, 0}, {120, 1}, {1200, 10}, {1319, 10}, {1320, 0}, {0, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.length);
        m_params.SetAnimationLength(row.length);
        Run(1,
            [&](Shown& shown)
            {
                EXPECT_EQ(shown.graphics.GetSliderPosition(1220), row.position);
                shown.sheet.PressButton(Sheet::kIdCancel);
            });
    }
    Run(1,
        [&](Shown& shown)
        {
            // The way back multiplies: step 10 is stored as 1200. The last row left the record at
            // 0, so the value can only come from the slider.
            shown.graphics.MoveSlider(1220, 10);
            shown.sheet.PressButton(Sheet::kIdOk);
        });
    EXPECT_EQ(m_params.GetAnimationLength(), 1200u);
}

TEST_F(SettingsSheet, CrossAndRulerInOnePlaceKeepThePageOpen)
{
    // The second row has two different numbers that are still refused: positions outside 0 to 4
    // are both taken as 0, which puts cross and ruler in the same place.
    const struct
    {
        const char* name;
        int cross;
        int ruler;
    } rows[] = {{"both bottom right", 1, 1}, {"both unknown", 7, 9}, {"both top left", 3, 3}};
    const std::string refused = GetResourceText(4, kExceptions);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_params.SetCoordinateCrossPosition(row.cross);
        m_params.SetRulerPosition(row.ruler);
        // The boxes of earlier rows are still in the recorder, so the two of this row are found at
        // this index and the next.
        const size_t boxes = m_boxes.Texts().size();
        const int result = Run(1,
                               [&](Shown& shown)
                               {
                                   shown.sheet.PressButton(Sheet::kIdOk);
                                   ASSERT_TRUE(shown.sheet.IsShown());
                                   // Leaving the page runs the same check as OK, so it is refused
                                   // too and brings the second box.
                                   EXPECT_FALSE(shown.sheet.SetActivePage(2));
                                   EXPECT_EQ(shown.sheet.GetActivePage(), 1);
                                   ASSERT_EQ(m_boxes.Texts().size(), boxes + 2);
                                   EXPECT_EQ(m_boxes.Texts()[boxes], refused);
                                   EXPECT_EQ(m_boxes.Texts()[boxes + 1], refused);
                                   // Moving the ruler lets the page go.
                                   shown.graphics.SelectListText(1214, PagesText(24));
                                   shown.sheet.PressButton(Sheet::kIdOk);
                               });
        EXPECT_EQ(result, Sheet::kIdOk);
        // Text 24 is position 4. The cross keeps its place, except that the unknown 7 was shown as
        // 0 and is stored that way.
        EXPECT_EQ(m_params.GetRulerPosition(), 4);
        EXPECT_EQ(m_params.GetCoordinateCrossPosition(), row.cross <= 4 ? row.cross : 0);
    }
}

TEST_F(SettingsSheet, GraphicsDefaultsReadTheFileThenSetTheFixedColours)
{
    // The third row's file asks for other colours, a vertical gradient and no gradient at all, but
    // the expectations on these are the same for every row. The positions, switches and animation
    // length do follow the file: 240 gives slider step 2.
    const struct
    {
        const char* name;
        const char* file;
        int cross, ruler;
        bool compass, rulerShown, center, machineCenter;
        unsigned animation;
        int slider;
    } rows[] = {
        {"no file", nullptr, 0, 1, true, true, false, true, 600, 5},
        {"no defaults section", "[startup]\nanimationeffectslength=240\n", 0, 1, true, true, false,
         true, 600, 5},
        {"defaults section",
         "[defaults]\nbgred=1\nbggreen=1\nbgblue=0\nbggradientenabled=0\n"
         "bggradienttype=vertical\nbggradientstartred=1\nbggradientendgreen=0\n"
         "coordinatecrossposition=top_left\nreferencerulerposition=top_right\n"
         "coordinatesystemdisplayenabled=0\nshowCenterPoint=1\nanimationeffectslength=240\n",
         3, 4, false, true, true, true, 240, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::remove(m_ini.c_str());
        if (row.file != nullptr)
            WriteIni(row.file);
        // The starting values differ from what every row expects, so each of them has to be
        // replaced by Defaults to pass.
        m_params.SetSolidBackground(true);
        m_params.SetBackgroundColorRef(0x0000FF);
        m_params.SetCoordinateCrossPosition(2);
        m_params.SetRulerPosition(3);
        m_params.SetAnimationLength(1200);
        Run(1,
            [&](Shown& shown)
            {
                qvBcgGraphicsBackgroundPage& page = shown.graphics;
                shown.sheet.PressButton(Sheet::kIdDefaults);
                // Checked while the sheet is still up: Defaults has already written the record,
                // before any OK or Apply.
                EXPECT_EQ(m_params.GetBackgroundColorRef(), 0x990000u);
                EXPECT_EQ(m_params.GetGradientStartColorRef(), 0x646464u);
                EXPECT_EQ(m_params.GetGradientEndColorRef(), 0xFFFFFFu);
                EXPECT_EQ(m_params.GetBackgroundGradient().GetKind(), 1);
                EXPECT_TRUE(m_params.GetGradientBackground());
                EXPECT_TRUE(page.IsChecked(1204));
                EXPECT_EQ(page.GetListText(1205), PagesText(13));
                // The cast is unchecked, so this may only be used with ids of owner-draw buttons.
                // It reads the colour the user sees, which is kept apart from the record.
                auto swatch = [&](int id)
                { return static_cast<qvOwnerDrawButton*>(page.GetControl(id))->GetBrushColor(); };
                EXPECT_EQ(swatch(1217), 0x990000u);
                EXPECT_EQ(swatch(1215), 0x646464u);
                EXPECT_EQ(swatch(1216), 0xFFFFFFu);
                EXPECT_EQ(m_params.GetCoordinateCrossPosition(), row.cross);
                EXPECT_EQ(m_params.GetRulerPosition(), row.ruler);
                EXPECT_EQ(page.IsChecked(1222), row.compass);
                EXPECT_EQ(page.IsChecked(1219), row.rulerShown);
                EXPECT_EQ(page.IsChecked(2249), row.center);
                EXPECT_EQ(page.IsChecked(2250), row.machineCenter);
                EXPECT_EQ(m_params.GetAnimationLength(), row.animation);
                EXPECT_EQ(page.GetSliderPosition(1220), row.slider);
                shown.sheet.PressButton(Sheet::kIdCancel);
            });
    }
}

TEST_F(SettingsSheet, AColourButtonTakesTheChosenColourAndKeepsItsOwnOnCancel)
{
    m_params.SetGradientBackground(true);
    m_params.SetGradientStartColorRef(0x102030);
    std::vector<uint32_t> offered;
    int answer = platform::kit::kKitColourOk;
    // The runner takes the place of the colour dialog. It reads the answer by reference, so the
    // steps can switch between OK and Cancel without installing it again, and it fills in a colour
    // whatever the answer is.
    auto previous = platform::kit::SetColourDialogRunner(
        [&](uint32_t initial, uint32_t& chosen)
        {
            offered.push_back(initial);
            chosen = 0x405060;
            return answer;
        });
    Run(1,
        [&](Shown& shown)
        {
            auto* button = static_cast<qvOwnerDrawButton*>(shown.graphics.GetControl(1215));
            shown.graphics.PressButton(1215);
            EXPECT_EQ(m_params.GetGradientStartColorRef(), 0x405060u);
            EXPECT_EQ(button->GetBrushColor(), 0x405060u);
            answer = platform::kit::kKitColourCancel;
            // This dialog opens on 0x405060, the colour just chosen, not on the one the sheet
            // started with.
            shown.graphics.PressButton(1215);
            EXPECT_EQ(button->GetBrushColor(), 0x405060u);
            answer = platform::kit::kKitColourOk;
            shown.sheet.SetActivePage(2);
            shown.toolpath.PressButton(2086);
            EXPECT_EQ(shown.toolpath.GetToolTipColor(), 0x405060u);
            shown.sheet.PressButton(Sheet::kIdOk);
        });
    platform::kit::SetColourDialogRunner(previous);
    // Pins three dialogs and the colours the first two opened on. The third entry is compared with
    // itself, so the colour the tool tip dialog starts from is left open.
    EXPECT_EQ(offered, (std::vector<uint32_t>{0x102030, 0x405060, offered.back()}));
    // The record keeps the tool tip colour in another form, so it is converted before the
    // comparison.
    EXPECT_EQ(qvVeskGuiControllerParams::ToColorRef(m_params.GetToolTipColor()), 0x405060u);
}

TEST_F(SettingsSheet, WhatAPageActionThrowsIsReportedAndTheSheetStaysUp)
{
    // Button 1217 is enabled only with a solid background.
    m_params.SetSolidBackground(true);
    auto previous = platform::kit::SetColourDialogRunner(
        [](uint32_t, uint32_t&) -> int { throw misc::qvException(0, "No colours here", nullptr); });
    Run(1,
        [&](Shown& shown)
        {
            // The runner's exception must be caught between the button and this call. It ends in a
            // message box, and the sheet can still be used and cancelled.
            shown.graphics.PressButton(1217);
            EXPECT_TRUE(shown.sheet.IsShown());
            shown.sheet.PressButton(Sheet::kIdCancel);
        });
    platform::kit::SetColourDialogRunner(previous);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Error occured in program: \nNo colours here"});
}

TEST_F(SettingsSheet, BackplotValuesAreHeldToTheirBounds)
{
    // The bounds are inclusive: up to 100000 for 2081 and 2082, 1 to 100 for 2083 and 1 to 5 for
    // 2084. The rows take a value on the bound and one just past it, then text that is no valid
    // number and is refused before any bound is looked at.
    const struct
    {
        int edit;
        const char* text;
        int refusal; // 0 passes, else the text of "VeskUI-EXCEPTIONS"
        const char* framework;
    } rows[] = {{2081, "100000", 0, nullptr},
                {2081, "100001", 1, nullptr},
                {2082, "100000", 0, nullptr},
                {2082, "100001", 1, nullptr},
                {2083, "1", 0, nullptr},
                {2083, "100", 0, nullptr},
                {2083, "0.5", 2, nullptr},
                {2083, "100.5", 2, nullptr},
                {2084, "5", 0, nullptr},
                {2084, "1", 0, nullptr},
                {2084, "5.01", 3, nullptr},
                {2084, "0.9", 3, nullptr},
                // The GUI's own refusals, in the words of its (German) texts.
                {2081, "12a", 0, "Bitte geben Sie eine positive ganze Zahl ein."},
                {2082, "-3", 0, "Bitte geben Sie eine positive ganze Zahl ein."},
                {2083, "x", 0, "Bitte geben Sie eine Zahl ein."}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.edit << " " << row.text);
        // Puts valid values in all four fields, so that a refusal can only come from the text
        // typed in this row.
        m_params.SetSegmentsBeforeTool(10);
        m_params.SetSegmentsAfterTool(20);
        m_params.SetToolAxisLength(10.0f);
        m_params.SetToolTipSize(2.0f);
        const size_t boxes = m_boxes.Texts().size();
        const bool passes = row.refusal == 0 && row.framework == nullptr;
        const int result = Run(2,
                               [&](Shown& shown)
                               {
                                   shown.toolpath.TypeText(row.edit, row.text);
                                   shown.sheet.PressButton(Sheet::kIdOk);
                                   EXPECT_EQ(shown.sheet.IsShown(), !passes);
                                   if (!passes)
                                   {
                                       // The refused text stays in the field for the user to
                                       // correct.
                                       EXPECT_EQ(shown.toolpath.GetControlText(row.edit), row.text);
                                   }
                               });
        EXPECT_EQ(result, passes ? Sheet::kIdOk : Sheet::kIdCancel);
        if (passes)
        {
            EXPECT_EQ(m_boxes.Texts().size(), boxes);
            // Ordered by control id, so that the id minus 2081 is the index: 2081 holds the
            // segments after the tool and 2082 those before it.
            const double stored[] = {double(m_params.GetSegmentsAfterTool()),
                                     double(m_params.GetSegmentsBeforeTool()),
                                     m_params.GetToolAxisLength(), m_params.GetToolTipSize()};
            EXPECT_DOUBLE_EQ(stored[row.edit - 2081], std::stod(row.text));
            continue;
        }
        ASSERT_EQ(m_boxes.Texts().size(), boxes + 1);
        EXPECT_EQ(m_boxes.Texts().back(), row.framework != nullptr
                                              ? row.framework
                                              : GetResourceText(row.refusal, kExceptions));
        // Nothing of a refused page is stored: the 20 set before the showing is still there.
        EXPECT_EQ(m_params.GetSegmentsAfterTool(), 20u);
    }
}

TEST_F(SettingsSheet, TheToolRadiusDisablesTheLengthWhichIsStillChecked)
{
    m_params.SetToolAxisByRadius(false);
    m_params.SetToolAxisLength(12.5f);
    Run(2,
        [&](Shown& shown)
        {
            qvBcgToolpathPropertyPage& page = shown.toolpath;
            EXPECT_EQ(page.GetControlText(2083), "12.5");
            EXPECT_TRUE(page.IsControlEnabled(2083));
            // Switching to the tool radius disables the length field but does not exempt it from
            // the check on OK. 0.5 is below the minimum of 1 and keeps the sheet open, while 30
            // passes and is stored.
            page.PressButton(2095);
            EXPECT_FALSE(page.IsControlEnabled(2083));
            page.TypeText(2083, "0.5");
            shown.sheet.PressButton(Sheet::kIdOk);
            ASSERT_TRUE(shown.sheet.IsShown());
            EXPECT_EQ(m_boxes.Texts().back(), GetResourceText(2, kExceptions));
            page.TypeText(2083, "30");
            shown.sheet.PressButton(Sheet::kIdOk);
        });
    EXPECT_TRUE(m_params.GetToolAxisByRadius());
    EXPECT_FLOAT_EQ(m_params.GetToolAxisLength(), 30.0f);
    // Only the accepted OK asked for the settings to be applied; the refused one did not.
    EXPECT_EQ(m_handler.applied, 1);
}

TEST_F(SettingsSheet, BackplotDefaultsReplaceTheRecordAndThePageAtOnce)
{
    WriteIni("[defaults]\ntpDrawMode=3\nsegmentsBeforeTool=250\nsegmentsAfterTool=75\n"
             "toolAxisLength=7.5\ntoolAxisByToolRadius=1\ntlTipSize=4\n");
    // Differs from the 250 in the file, so the check below shows that Defaults has written the
    // record.
    m_params.SetSegmentsBeforeTool(1);
    Run(2,
        [&](Shown& shown)
        {
            qvBcgToolpathPropertyPage& page = shown.toolpath;
            shown.sheet.PressButton(Sheet::kIdDefaults);
            EXPECT_EQ(m_params.GetSegmentsBeforeTool(), 250u);
            EXPECT_EQ(m_params.GetDrawMode(), 3);
            EXPECT_EQ(page.GetControlText(2082), "250");
            EXPECT_EQ(page.GetControlText(2081), "75");
            EXPECT_EQ(page.GetControlText(2083), "7.5");
            // Lengths and sizes appear with one decimal: the file's 4 reads "4.0" and its 7.5
            // stays "7.5".
            EXPECT_EQ(page.GetControlText(2084), "4.0");
            EXPECT_TRUE(page.IsChecked(2095));
            EXPECT_FALSE(page.IsControlEnabled(2083));
            shown.sheet.PressButton(Sheet::kIdCancel);
        });
    // The controller, not the page, puts the record back on Cancel.
    EXPECT_EQ(m_params.GetSegmentsBeforeTool(), 250u);
}

// The sheet as the controller shows it, against the core stand-in.
class ControllerSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_ini = m_folder.File("gui_settings.ini");
        qvguitest::CreateTestGui(m_controller, m_ini);
    }

    void TearDown() override
    {
        // The controller is shut down while the core, the toolkit and the texts still exist. The
        // core is destroyed next, pending events are handled before the toolkit goes, and the
        // texts are unloaded last.
        m_controller.ShutDown();
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
        GetGuiResourceDll().Unload();
    }

    std::string Key(const std::string& key)
    {
        return platform::GetPrivateProfileString("startup", key, "<none>", 256, m_ini);
    }

    // The controller makes the sheet and its pages itself, so the steps get only the sheet and
    // reach the pages through GetPages.
    void Show(const std::function<void(Sheet&)>& steps)
    {
        auto previous = Sheet::SetDriver(steps);
        m_controller.ShowPlayPropsDialog();
        Sheet::SetDriver(previous);
    }

    qvtest::TempSettingsHome m_folder;
    std::string m_ini;
    qvguitest::BoxRecorder m_boxes;
    // Declared last, so it is destroyed first, before the recorder and the folder with its ini
    // file.
    qvVeskGuiController m_controller;
};

TEST_F(ControllerSettings, OkWritesTheEditedKeysAndAppliesThemToTheCore)
{
    Show(
        [&](Sheet& sheet)
        {
            // The casts are unchecked and depend on the order in which the controller adds its
            // pages: simulation, graphics, toolpath.
            auto& simulation = *static_cast<qvBcgSimulationProcessPage*>(sheet.GetPages()[0]);
            auto& graphics = *static_cast<qvBcgGraphicsBackgroundPage*>(sheet.GetPages()[1]);
            auto& toolpath = *static_cast<qvBcgToolpathPropertyPage*>(sheet.GetPages()[2]);
            simulation.PressButton(1022);
            ASSERT_TRUE(sheet.SetActivePage(1));
            graphics.PressButton(1203);
            // Step 3 is 360 units, the value expected below both in the file and in the core's
            // view service.
            graphics.MoveSlider(1220, 3);
            // Text 23 is the top left position. The cross remains at the bottom left, so the page
            // may be left.
            graphics.SelectListText(1214, PagesText(23));
            ASSERT_TRUE(sheet.SetActivePage(2));
            toolpath.TypeText(2082, "500");
            toolpath.TypeText(2081, "700");
            toolpath.TypeText(2083, "12.5");
            toolpath.TypeText(2084, "3");
            sheet.PressButton(Sheet::kIdOk);
            EXPECT_FALSE(sheet.IsShown());
        });
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(Key("NotifyMismatch"), "1");
    EXPECT_EQ(Key("bggradientenabled"), "0");
    EXPECT_EQ(Key("animationeffectslength"), "360");
    EXPECT_EQ(Key("referencerulerposition"), "top_left");
    EXPECT_EQ(Key("coordinatecrossposition"), "bottom_left");
    EXPECT_EQ(Key("segmentsBeforeTool"), "500");
    EXPECT_EQ(Key("segmentsAfterTool"), "700");
    // Compared as numbers, because the file may hold more decimals than were typed.
    EXPECT_DOUBLE_EQ(std::stod(Key("toolAxisLength")), 12.5);
    EXPECT_DOUBLE_EQ(std::stod(Key("tlTipSize")), 3.0);
    EXPECT_EQ(m_controller.GetCoreFacade()->GetViewService()->GetAnimationLength(), 360u);
}

TEST_F(ControllerSettings, CancelPutsBackTheRecordTheSheetStartedFrom)
{
    // Loads a second copy of the settings before the sheet is shown, to compare with after Cancel.
    const qvVeskGuiControllerParams before = [&]
    {
        qvVeskGuiControllerParams params;
        m_controller.LoadParams(params);
        return params;
    }();
    Show(
        [&](Sheet& sheet)
        {
            ASSERT_TRUE(sheet.SetActivePage(1));
            sheet.PressButton(Sheet::kIdDefaults);
            // Proves that the live record really was changed, without which the comparison after
            // Cancel would show nothing.
            EXPECT_EQ(m_controller.GetParams().GetBackgroundColorRef(), 0x990000u);
            sheet.PressButton(Sheet::kIdCancel);
        });
    EXPECT_EQ(m_controller.GetParams().GetBackgroundColorRef(), before.GetBackgroundColorRef());
    EXPECT_EQ(m_controller.GetParams().GetGradientStartColorRef(),
              before.GetGradientStartColorRef());
    // The blue of the default colour has not reached the startup section either.
    EXPECT_EQ(Key("bgblue"), "0.000000");
}

TEST_F(ControllerSettings, WithoutItsTextsTheSheetIsNotShownAndTheErrorIsReported)
{
    // From here on every lookup of a text fails, including those needed to build the sheet.
    GetGuiResourceDll().Unload();
    std::string expected;
    try
    {
        // Provokes the failure directly to get its message, so the wording is not repeated here.
        // The comparison at the end holds only if the command fails with the same message as the
        // lookup of this text.
        GetResourceText(27, kPages);
    }
    catch (const misc::qvException& e)
    {
        expected = e.GetCompleteErrorMessage();
    }
    // An empty string means the lookup did not throw, and the rest of the test would have nothing
    // to compare with.
    ASSERT_FALSE(expected.empty());
    bool shown = false;
    auto previous = Sheet::SetDriver([&](Sheet&) { shown = true; });
    // The Settings menu's Properties command.
    wxCommandEvent command(wxEVT_MENU, platform::kit::GetWxCommandId(35804));
    command.SetEventObject(m_controller.GetFrame());
    // The command is handled before this call returns, so the box is already recorded. The
    // exception has to be caught on the way, since nothing here would catch it.
    m_controller.GetFrame()->ProcessWindowEvent(command);
    Sheet::SetDriver(previous);
    EXPECT_FALSE(shown);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Error occured in program: \n" + expected);
}

} // namespace test_settings_sheet
