/*
 * Opens the playback dialogs with a callback in the user's place and checks what they show and
 * what they leave in the controller, its UI state or their own getters. DriverScope installs the
 * callback for modal dialogs and FileAnswer the one for file dialogs, which run through a separate
 * hook; both put the former one back when they go out of scope. The callbacks mostly copy what
 * they see into locals, which are compared once DoModal has returned. A scope has to be declared
 * after the dialog and the locals its callback captures, so that the callback is gone before they
 * are.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskDialogAbout.h"
#include "gui/analysis/qvVeskDialogAxisValues.h"
#include "gui/analysis/qvVeskDialogChangePosition.h"
#include "gui/analysis/qvVeskDialogMoveListSettings.h"
#include "gui/analysis/qvVeskDialogSavePresentation.h"
#include "gui/analysis/qvVeskDialogSpeed.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace test_playback_dialogs
{
namespace
{

// Runs a dialog with the driver in place of the user.
class DriverScope
{
public:
    // SetDriver hands back the driver it replaces. Keeping that one lets scopes nest, and the
    // destructor restores it even when a failed ASSERT leaves the test early.
    explicit DriverScope(qvVeskModalDialog::Driver driver)
        : m_previous(qvVeskModalDialog::SetDriver(std::move(driver)))
    {
    }
    ~DriverScope() { qvVeskModalDialog::SetDriver(m_previous); }
    // A copy would put the former driver back a second time, possibly over one installed since.
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;

private:
    qvVeskModalDialog::Driver m_previous;
};

// Gives null when the dialog has no window with this id or when it is not a text control. The axis
// test uses this to find the end of the rows.
wxTextCtrl* Edit(wxWindow& dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

// The id must belong to an existing text control, since the result of Edit is used unchecked. The
// text comes back as UTF-8.
std::string Value(wxWindow& dialog, int id)
{
    return Edit(dialog, id)->GetValue().utf8_string();
}

// A controller without core: speeds and the UI state live in it alone.
class PlaybackDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        // Parent for the dialogs. It is created on the heap because wx deletes a top-level window
        // itself after Destroy.
        m_frame = new wxFrame(nullptr, wxID_ANY, "dialogs");
    }
    void TearDown() override
    {
        // Destroy just marks the frame for deletion. The pump carries it out, which has to happen
        // before wx is released.
        m_frame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    qvVeskGuiController m_controller;
    wxFrame* m_frame = nullptr;
};

TEST_F(PlaybackDialogs, TheSpeedSliderShowsTheLevelAndSetsTheSpeedAsItMoves)
{
    struct Case
    {
        int level;
        short speed;
        int position;
    };
    // The controller keeps level - 12; the slider shows the level again.
    const Case cases[] = {{1, -11, 1}, {23, 11, 23}, {12, 0, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // The setter takes the slider's level and the getter returns the stored speed: 23 goes in
        // and 11 comes out, since 23 - 12 = 11.
        m_controller.SetSimulationSpeed(static_cast<short>(c.level));
        ASSERT_EQ(c.speed, m_controller.GetSimulationSpeed());
        qvVeskDialogSpeed dialog(m_frame);
        dialog.SetGuiController(&m_controller);
        // Neither start value can be a correct result: positions begin at 1 and speeds end at 11.
        // A driver that did not run therefore fails the checks below.
        int shown = 0;
        short whileOpen = 99;
        DriverScope driver(
            [&](qvVeskModalDialog&)
            {
                qvVeskSliderSpeed* slider = dialog.GetSlider();
                shown = slider->GetPos();
                EXPECT_EQ(1, slider->GetRangeMin());
                EXPECT_EQ(23, slider->GetRangeMax());
                slider->SetPos(5);
                // Setting the position from code sends no scroll event, so the one that dragging
                // the thumb would cause is sent by hand.
                wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 5, wxHORIZONTAL);
                track.SetEventObject(slider);
                slider->GetEventHandler()->ProcessEvent(track);
                // Read before the dialog closes, to show that the speed follows the slider at
                // once. Position 5 gives 5 - 12 = -7.
                whileOpen = m_controller.GetSimulationSpeed();
            });
        dialog.DoModal();
        EXPECT_EQ(c.position, shown);
        EXPECT_EQ(-7, whileOpen);
    }
}

TEST_F(PlaybackDialogs, AChangedPositionMustLieWithinTheLimits)
{
    qvguitest::BoxRecorder boxes;
    qvVeskDialogChangePosition dialog(0, 100, 40, "Move slider", "Position", m_frame);
    struct Step
    {
        const char* text;
        bool closes;
        size_t boxes;
    };
    // 150 lies above the maximum, -1 below the minimum and abc is no number; each adds one message
    // box and leaves the dialog open. 100 is the maximum itself and is accepted, so the count
    // stays at 3.
    const Step steps[] = {{"150", false, 1}, {"-1", false, 2}, {"abc", false, 3}, {"100", true, 3}};
    std::string caption;
    std::string initial;
    std::vector<bool> stillOpen;
    DriverScope driver(
        [&](qvVeskModalDialog&)
        {
            caption = dialog.GetTitle().utf8_string();
            initial = Value(dialog, qvVeskDialogChangePosition::kIdEdit);
            for (const Step& step : steps)
            {
                dialog.GetEdit()->SetValue(step.text);
                dialog.PressOk();
                // IsModal turns false as soon as OK has been accepted, even though DoModal returns
                // later, after the driver.
                stillOpen.push_back(dialog.IsModal());
                EXPECT_EQ(step.boxes, boxes.Texts().size()) << step.text;
            }
        });
    EXPECT_EQ(wxID_OK, dialog.DoModal());
    EXPECT_EQ("Move slider", caption);
    EXPECT_EQ("40", initial);
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), stillOpen);
    ASSERT_EQ(3u, boxes.Texts().size());
    EXPECT_EQ("The value you entered isn't between min and max limit of slider", boxes.Texts()[0]);
    // Both limits give the same message. For abc it is just the number of boxes that is checked,
    // not the wording.
    EXPECT_EQ(boxes.Texts()[0], boxes.Texts()[1]);
    EXPECT_EQ(100, dialog.GetValue());
}

TEST_F(PlaybackDialogs, DigitsLeftBeyondTheLimitsAreBroughtBack)
{
    struct Case
    {
        const char* typed;
        const char* shown;
        unsigned precision;
    };
    // Within the limits the text stays and the precision waits for OK.
    const Case cases[] = {{"15", "12", 12}, {"-3", "0", 0}, {"7", "7", 4}, {"x", "x", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        qvVeskDialogMoveListSettings dialog(m_frame);
        dialog.SetPrecision(4);
        std::string shown;
        // 99 lies outside the range of 0 to 12, so it cannot be mistaken for a result.
        unsigned precision = 99;
        DriverScope driver(
            [&](qvVeskModalDialog&)
            {
                EXPECT_EQ("4", Value(dialog, qvVeskDialogMoveListSettings::kIdEdit));
                dialog.GetEdit()->SetValue(c.typed);
                // Called directly because no focus moves during the test. 15 becomes 12 in the
                // text and in the precision at once; 7 stays in the text while the precision keeps
                // the 4 set at the start.
                dialog.OnEditKillFocus();
                shown = Value(dialog, qvVeskDialogMoveListSettings::kIdEdit);
                precision = dialog.GetPrecision();
            });
        dialog.DoModal();
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.precision, precision);
    }
}

TEST_F(PlaybackDialogs, AxisValuesHaveARowPerShownAxis)
{
    qvVeskGuiState& state = m_controller.GetUIUpdateData();
    const auto add = [&state](const char* name, double value, bool visible)
    {
        qvVeskGuiAxisRepresentation axis;
        axis.name = name;
        axis.value = value;
        axis.minimum = -100;
        axis.maximum = 100;
        axis.visible = visible;
        state.AddAxis(axis);
    };
    // The labels are those expected in the dialog, one for each axis flagged visible and in the
    // same order.
    struct Case
    {
        const char* name;
        std::vector<bool> visible;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"one shown", {true}, {"X"}},
        {"two of three shown", {true, false, true}, {"X", "Z"}},
    };
    const char* const names[] = {"X", "Y", "Z"};
    int templateHeight = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The state belongs to the controller and lasts through the loop, so the axes of the
        // previous case must go first.
        state.ClearAxes();
        // The values are 1.5, 3.0 and 4.5 for X, Y and Z.
        for (size_t i = 0; i < c.visible.size(); ++i)
            add(names[i], 1.5 * static_cast<double>(i + 1), c.visible[i]);
        qvVeskDialogAxisValues dialog(m_frame);
        dialog.SetGuiController(&m_controller);
        // Height before the dialog opens, when it has room for one row. Further rows are expected
        // to add to it.
        const int before = dialog.GetSize().y;
        std::vector<std::string> labels;
        std::vector<std::string> values;
        int step = 0;
        int height = 0;
        DriverScope driver(
            [&](qvVeskModalDialog&)
            {
                const int rows = static_cast<int>(c.labels.size());
                // Runs one step past the expected rows to show that no further edit exists. Label
                // and edit ids alternate, hence the factor 2.
                for (int k = 0; k < rows + 1; ++k)
                {
                    wxWindow* label =
                        dialog.FindWindow(qvVeskDialogAxisValues::kIdFirstLabel + 2 * k);
                    wxTextCtrl* edit = Edit(dialog, qvVeskDialogAxisValues::kIdFirstEdit + 2 * k);
                    if (k == rows)
                    {
                        EXPECT_EQ(nullptr, edit);
                        break;
                    }
                    ASSERT_NE(nullptr, edit);
                    labels.push_back(label->GetLabel().utf8_string());
                    values.push_back(edit->GetValue().utf8_string());
                    // Row k gets 10 * (k + 1), so the first edit holds 10 and the second 20.
                    edit->SetValue(wxString::Format("%d", 10 * (k + 1)));
                }
                // The distance between two rows is the height of an edit plus 3.
                step = Edit(dialog, qvVeskDialogAxisValues::kIdFirstEdit)->GetSize().y + 3;
                height = dialog.GetSize().y;
                dialog.PressOk();
            });
        EXPECT_EQ(wxID_OK, dialog.DoModal());
        EXPECT_EQ(c.labels, labels);
        // Inch precision without a core: four decimals.
        EXPECT_EQ("1.5000", values.front());
        if (c.labels.size() == 1)
            templateHeight = before;
        // One row leaves the height as it was; two rows add one step.
        EXPECT_EQ(before + static_cast<int>(c.labels.size() - 1) * step, height);
        // The shown axes took the edits, the hidden one kept its value.
        std::vector<double> stored;
        // Walks over all axes, hidden ones included. With Y hidden the second row belongs to Z, so
        // the result is 10, 3.0, 20: rows count the shown axes and not the positions in the state.
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            stored.push_back(axis->value);
        if (c.visible.size() == 1)
            EXPECT_EQ((std::vector<double>{10}), stored);
        else
            EXPECT_EQ((std::vector<double>{10, 3.0, 20}), stored);
    }
    EXPECT_GT(templateHeight, 0);
}

TEST_F(PlaybackDialogs, SetAllZeroWritesTheStateEvenWhenCancelled)
{
    qvVeskGuiState& state = m_controller.GetUIUpdateData();
    qvVeskGuiAxisRepresentation axis;
    axis.name = "X";
    axis.value = 7;
    state.AddAxis(axis);
    // The same object is added again under another name, so the hidden axis starts with the value
    // 7 as well.
    axis.name = "B";
    axis.visible = false;
    state.AddAxis(axis);
    qvVeskDialogAxisValues dialog(m_frame);
    dialog.SetGuiController(&m_controller);
    std::string shown;
    DriverScope driver(
        [&](qvVeskModalDialog&)
        {
            // Nothing presses OK afterwards, so DoModal gives wxID_CANCEL. The zero is in the
            // state regardless, because SetAllZero writes it at once.
            dialog.SetAllZero();
            shown = Value(dialog, qvVeskDialogAxisValues::kIdFirstEdit);
        });
    EXPECT_EQ(wxID_CANCEL, dialog.DoModal());
    EXPECT_EQ("0.0000", shown);
    EXPECT_EQ(0.0, state.GetAxesBegin()->value);
    // The hidden axis has no row and keeps its 7.
    EXPECT_EQ(7.0, std::next(state.GetAxesBegin())->value);
}

// Answers the file dialogs with a path, or cancels them, while alive.
class FileAnswer
{
public:
    // Installs a runner that first calls user, which acts on the dialog as a person would, and
    // then answers. An empty path means cancel; an empty function for user is skipped.
    FileAnswer(std::function<void()> user, const std::string& path)
        : m_previous(platform::kit::SetFileDialogRunner(
              [this, user, path](bool open, const std::string& extension, const std::string& name,
                                 const std::string& filter, std::string& chosen)
              {
                  m_open = open;
                  m_extension = extension;
                  m_name = name;
                  m_filter = filter;
                  if (user)
                      user();
                  if (path.empty())
                      return platform::kit::kKitFileCancel;
                  chosen = path;
                  return platform::kit::kKitFileOk;
              }))
    {
    }
    ~FileAnswer() { platform::kit::SetFileDialogRunner(m_previous); }
    // The runner holds a pointer to this object, so a copy would not be the one that records.
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;

    // Starts as true, so a test that expects a save dialog also proves that the runner was called.
    bool m_open = true;
    std::string m_extension;
    std::string m_name;
    std::string m_filter;

private:
    // Declared after the recorded fields, so these are constructed before its initialiser installs
    // the runner that writes to them.
    platform::kit::qvKitFileDialogRunner m_previous;
};

TEST_F(PlaybackDialogs, TheSavePresentationDialogReturnsPathCaptionAndPlatform)
{
    typedef qvVeskDialogSavePresentation Dialog;
    qvguitest::ShippedTexts texts;
    struct Case
    {
        const char* name;
        bool platformOffered;
        // Clicks on check boxes in order, then the caption typed.
        std::vector<int> clicks;
        const char* typed;
        bool captionEnabled;
        bool platform;
        std::string caption;
    };
    // In the third case two clicks on the caption box switch it on and off again, so the typed
    // text is dropped and the caption comes back empty. Typed texts are UTF-8 and results are in
    // the one-byte Windows encoding, where \xE4 is the a umlaut.
    const Case cases[] = {
        {"as it opens", true, {}, "", false, true, ""},
        {"platform off, caption set",
         true,
         {Dialog::kIdPlatform, Dialog::kIdSetCaption},
         "Fräse 1",
         true,
         false,
         "Fr\xE4se 1"},
        {"caption typed, then not set",
         true,
         {Dialog::kIdSetCaption, Dialog::kIdSetCaption},
         "unused",
         false,
         true,
         ""},
        {"no platform offered", false, {Dialog::kIdSetCaption}, "Show", true, false, "Show"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dialog dialog(false, "exe", "", Dialog::kOverwritePrompt, "x|*.x||", nullptr,
                      c.platformOffered);
        bool hasPlatform = false;
        std::string platformLabel;
        bool enabled = false;
        FileAnswer answer(
            [&]
            {
                // Find gives null for a control that the dialog's template lacks, which is how the
                // variant without the platform box is recognised.
                const Dialog::Control* platform = dialog.Find(Dialog::kIdPlatform);
                hasPlatform = platform != nullptr;
                if (hasPlatform)
                {
                    EXPECT_TRUE(platform->checked);
                    platformLabel = platform->label;
                }
                EXPECT_FALSE(dialog.Find(Dialog::kIdCaption)->enabled);
                for (int id : c.clicks)
                {
                    // A real click changes the check mark before the dialog is told, so the mark
                    // is flipped first and OnClicked follows.
                    dialog.Find(id)->checked = !dialog.Find(id)->checked;
                    dialog.OnClicked(id);
                }
                // The text is set even when the caption field is disabled, to show that the dialog
                // ignores it in that case.
                dialog.Find(Dialog::kIdCaption)->text =
                    platform::kit::ToAnsi(wxString::FromUTF8(c.typed));
                enabled = dialog.Find(Dialog::kIdCaption)->enabled;
            },
            "/tmp/show.exe");
        EXPECT_EQ(Dialog::kOk, dialog.DoModal());
        // Two templates exist: 169 with the platform box and 408 without it.
        EXPECT_EQ(c.platformOffered ? 169 : 408, dialog.GetTemplateId());
        EXPECT_EQ(c.platformOffered, hasPlatform);
        if (hasPlatform)
        {
            EXPECT_EQ("Unterst\xFCtzung f\xFCr alle Windows-Plattformen sicherstellen",
                      platformLabel);
        }
        EXPECT_EQ(c.captionEnabled, enabled);
        EXPECT_EQ(c.platform, dialog.GetPlatformOption());
        EXPECT_EQ(c.caption, dialog.GetCaption());
        EXPECT_EQ("/tmp/show.exe", dialog.GetPathName());
    }

    // The frame's entry: a save dialog of the launcher program under the texts' filter.
    struct Entry
    {
        bool platformOffered;
        std::string path;
        bool chosen;
        bool platform;
    };
    // The last entry has an empty path, so FileAnswer cancels and Ask must return false.
    const Entry entries[] = {{true, "/tmp/a.exe", true, true},
                             {false, "/tmp/b.exe", true, false},
                             {true, "", false, false}};
    for (const Entry& e : entries)
    {
        SCOPED_TRACE(e.path);
        FileAnswer answer(nullptr, e.path);
        qvVeskPresentationTarget target;
        // A leftover value: after a successful Ask it must have been replaced by the empty caption
        // of the untouched dialog.
        target.caption = "old";
        EXPECT_EQ(e.chosen, Dialog::Ask(nullptr, e.platformOffered, target));
        EXPECT_FALSE(answer.m_open);
        EXPECT_EQ("", answer.m_extension);
        EXPECT_EQ("", answer.m_name);
        EXPECT_EQ(" Pr\xE4sentationen (Pandrel)|*||", answer.m_filter);
        if (!e.chosen)
            continue;
        EXPECT_EQ(e.path, target.path);
        EXPECT_EQ("", target.caption);
        EXPECT_EQ(e.platform, target.platformOption);
    }
}

TEST_F(PlaybackDialogs, TheAboutBoxShowsVersionDateAndTheTextsItFinds)
{
    qvguitest::ShippedTexts texts;
    qvVeskDialogAbout dialog(m_frame);
    struct Label
    {
        int id;
        const char* text;
    };
    const Label labels[] = {{qvVeskDialogAbout::kIdVersionLabel, "Veskan Version:"},
                            {qvVeskDialogAbout::kIdBuildLabel, "Erstellt am:"},
                            {qvVeskDialogAbout::kIdWebLabel, "Besuchen Sie uns:"},
                            {qvVeskDialogAbout::kIdMailLabel, "E-Mail:"}};
    std::vector<std::string> shown;
    std::string title;
    std::string version;
    std::string date;
    bool links = false;
    DriverScope driver(
        [&](qvVeskModalDialog&)
        {
            for (const Label& label : labels)
                shown.push_back(dialog.FindWindow(label.id)->GetLabel().utf8_string());
            title = dialog.GetTitle().utf8_string();
            version = dialog.FindWindow(qvVeskDialogAbout::kIdVersion)->GetLabel().utf8_string();
            date = dialog.FindWindow(qvVeskDialogAbout::kIdBuildDate)->GetLabel().utf8_string();
            // The cast gives null both for a missing window and for one that is no hyperlink, so
            // links is true just when both are real links.
            links =
                dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow(qvVeskDialogAbout::kIdWebLink)) !=
                    nullptr &&
                dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow(qvVeskDialogAbout::kIdMailLink)) !=
                    nullptr;
        });
    dialog.DoModal();
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(labels[i].text, shown[i]);
    // The title is compared as UTF-8, where the capital U umlaut takes two bytes. The literal is
    // split because the b that follows is a hex digit.
    EXPECT_EQ("\xC3\x9C"
              "ber Veskan",
              title);
    EXPECT_TRUE(links);
    // "Mmm dd yyyy hh:mm:ss" and "yyyy.m - revision - x86".
    EXPECT_EQ(20u, date.size()) << date;
    EXPECT_EQ(dialog.GetBuildDateText(), date);
    EXPECT_EQ(dialog.GetVersionText(), version);
    // The ending " - x86" has six characters. The check must stop the test on a shorter text,
    // because size() - 6 would wrap around and substr would throw.
    ASSERT_GT(version.size(), 6u);
    EXPECT_EQ(" - x86", version.substr(version.size() - 6));
    EXPECT_NE(std::string::npos, version.find('.'));
    EXPECT_NE(std::string::npos, version.find(" - "));

    // Without the texts the labels show where their text was looked for.
    GetGuiResourceDll().Unload();
    qvVeskDialogAbout bare(m_frame);
    // This dialog is not opened, so no driver is needed; the call fills the labels directly. Each
    // then shows a section name and the number of its text, 1 for the version label and 5 for the
    // title.
    bare.TransferDataToWindow();
    EXPECT_EQ("veskAboutDlg # 1",
              bare.FindWindow(qvVeskDialogAbout::kIdVersionLabel)->GetLabel().utf8_string());
    EXPECT_EQ("veskAboutDlg # 5", bare.GetTitle().utf8_string());
}

} // namespace
} // namespace test_playback_dialogs
