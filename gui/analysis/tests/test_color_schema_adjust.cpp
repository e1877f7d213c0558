/*
 * Runs the color schema adjustment dialogs without user input and checks which message boxes they
 * raise, whether they close and what values they hand back. A test builds a dialog through a
 * factory, shows it modelessly on a frame owned by the fixture, types into its fields and sends
 * button or checkbox events straight to its handlers. A recorder stands in for the message box
 * function, answers from a prepared list and keeps what was asked. It must exist before the dialog
 * is opened, since boxes can appear while the dialog is being built. Expected texts come from the
 * same GUI resource the dialogs use, so that resource must be loaded, or deliberately unloaded,
 * before expectations are formed.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvColorSchemaAdjustDialogs.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "platform/qvMessageBox.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_color_schema_adjust
{
namespace
{

typedef qvColorSchemaAdjustDialog Dialog;
typedef std::function<Dialog*(wxWindow* parent)> Factory;

const int kYes = platform::MessageBoxAnswerYes;
const int kNo = platform::MessageBoxAnswerNo;
const int kCancel = platform::MessageBoxAnswerCancel;
// The first two styles contain the 0x30 bits of the warning style and differ from it in the low
// bits (3 and 4). Box compares the whole number, so a change of icon or of the offered buttons
// alone fails a test.
const uint32_t kYesNoCancelBox = 0x33;
const uint32_t kYesNoBox = 0x34;
const uint32_t kWarningBox = 0x30;
const uint32_t kPlainBox = 0;

// One recorded message box. The caption passed to the handler is not kept, so no test depends on
// it.
struct Box
{
    std::string text;
    uint32_t style;
    bool operator==(const Box& other) const { return text == other.text && style == other.style; }
};

// Lets gtest print a readable text and style when two box lists differ. It has to stay in the
// namespace of Box, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "[" << box.text << "] style " << box.style;
}

// Takes the message boxes while alive and answers them in order, then OK.
class Boxes
{
public:
    explicit Boxes(std::vector<int> answers = {}) : m_answers(std::move(answers))
    {
        // The lambda holds this, so the object must stay at one address while the handler is
        // installed; that is why copying is deleted. The previous handler is kept so that the
        // destructor can put it back, which means nested recorders have to end in reverse order of
        // creation.
        m_previous = platform::SetMessageBoxHandler(
            [this](const std::string&, const std::string& text, uint32_t style)
            {
                m_seen.push_back({text, style});
                // The box was just appended, so its index also selects its answer: the first box
                // takes m_answers[0]. Boxes beyond the list get OK instead of stopping the run,
                // and they still show up in Seen() as a mismatch.
                const size_t index = m_seen.size() - 1;
                return index < m_answers.size() ? m_answers[index] : platform::MessageBoxAnswerOk;
            });
    }
    ~Boxes() { platform::SetMessageBoxHandler(m_previous); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    const std::vector<Box>& Seen() const { return m_seen; }

private:
    std::vector<int> m_answers;
    std::vector<Box> m_seen;
    platform::MessageBoxHandler m_previous;
};

// Reads the resource at the moment of the call, so the result depends on which texts are loaded
// then. Most ids used here belong to the default section; the OK and Cancel labels need
// "MessageBox".
std::string Text(int id, const char* section = "Toolpath")
{
    return GetResourceText(static_cast<uint32_t>(id), section);
}

// Builds the expected form of a text that names the adjusted quantity, replacing the first %X%
// (three characters) by the label. If the placeholder is missing, the expectation reports the text
// id first, and then replace throws out_of_range because the position is npos.
std::string WithLabel(int id, const std::string& label)
{
    std::string text = Text(id);
    const size_t at = text.find("%X%");
    EXPECT_NE(std::string::npos, at) << "text " << id;
    return text.replace(at, 3, label);
}

std::string Shown(wxWindow& dialog, int id)
{
    return platform::kit::ToAnsi(dialog.FindWindow(id)->GetLabel());
}

// Returns the field content as UTF-8. The id must belong to a child of the dialog, and the
// reference cast throws bad_cast if that child is not a text control, so a wrong id cannot pass as
// an empty field.
std::string Edit(wxWindow& dialog, int id)
{
    return dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(id)).GetValue().utf8_string();
}

void Type(wxWindow& dialog, int id, const std::string& text)
{
    dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(id)).SetValue(wxString::FromUTF8(text));
}

// Delivers a command event synchronously, so its effects can be checked as soon as this returns.
// The control is set as the event object, as in a real click. For a checkbox the event also
// carries the state, which is read from the control here, so the control must be set before the
// call.
void Send(wxWindow& dialog, wxEventType type, int id)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(dialog.FindWindow(id));
    if (type == wxEVT_CHECKBOX)
        event.SetInt(dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id)).GetValue() ? 1 : 0);
    dialog.GetEventHandler()->ProcessEvent(event);
}

void PressOk(wxWindow& dialog)
{
    Send(dialog, wxEVT_BUTTON, wxID_OK);
}

// Setting a wxCheckBox from code raises no event, so the click is completed by sending one. The
// order matters: Send copies the state from the control into the event.
void ClickReset(wxWindow& dialog, int id, bool checked)
{
    dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id)).SetValue(checked);
    Send(dialog, wxEVT_CHECKBOX, id);
}

// Both conditions are needed: the return code alone does not show that the dialog was closed, and
// a hidden dialog could have ended with another code.
bool EndedWithOk(const Dialog& dialog)
{
    return !dialog.IsShown() && dialog.GetReturnCode() == wxID_OK;
}

// What the caller reads back: minimum and maximum, or the one value.
std::vector<double> Results(const Dialog& dialog)
{
    // The casts pick the accessor by dialog family, so the case tables can compare every dialog
    // through one list: two numbers for a range, one for a reversal. A dialog of neither kind
    // gives an empty list.
    if (const auto* range = dynamic_cast<const qvColorSchemaAdjustRange*>(&dialog))
        return {range->GetMinimum(), range->GetMaximum()};
    if (const auto* reversal = dynamic_cast<const qvColorSchemaAdjustReversal*>(&dialog))
        return {reversal->GetValue()};
    return {};
}

const char* const kLabel = "Neigung";

// Packs the constructor arguments into a factory so that a table row can describe a dialog before
// a parent frame exists. The capture is by value because the factory is called after this function
// has returned. The tool path's own range is fixed at -5 to 5 here, so a row with -10 and 10 lies
// outside it on both sides.
Factory AngleScale(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustAngleScale(minimum, maximum, -5, 5, kLabel, parent); };
}

Factory AngleChange(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustAngleChange(minimum, maximum, kLabel, parent); };
}

Factory OrientationChange(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustOrientationChange(minimum, maximum, kLabel, parent); };
}

Factory ToolAxisChange(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustToolAxisChange(minimum, maximum, kLabel, parent); };
}

Factory AxisPole(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustAxisPole(minimum, maximum, parent); };
}

Factory SegmentLength(double minimum, double maximum)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustSegmentLength(minimum, maximum, parent); };
}

// The permitted range is fixed at 90 to 180, and the start value is not restricted to it: the
// LinearText case starts at 200 to have a refusal without any valid typing.
Factory LiniarReversal(double value)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustLiniarReversal(value, 90, 180, parent); };
}

Factory RotaryReversal(double value)
{
    return [=](wxWindow* parent)
    { return new qvColorSchemaAdjustRotaryReversal(value, 0, 1, parent); };
}

Factory ToolpathSequence()
{
    return [](wxWindow* parent) { return new qvColorSchemaAdjustToolpathSequence(parent); };
}

// Holds wx and a parent frame for the length of one test. The settings home is a member, so it is
// set up before SetUp runs and lasts until after TearDown.
class ColorSchemaAdjust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        m_frame = new wxFrame(nullptr, wxID_ANY, "adjust");
    }
    void TearDown() override
    {
        // Destroying a top-level wx window is deferred, so pending work is pumped before wx is
        // released; the other order would leave the frame's deletion outstanding.
        m_frame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Shown without a modal loop; the buttons are pressed through events.
    std::unique_ptr<Dialog> Open(const Factory& make)
    {
        // The caller owns the dialog although it also has a wx parent. It must be deleted while
        // the frame still lives, which holds for a local in a test body because TearDown runs
        // afterwards; otherwise the frame would delete its child first and the pointer would
        // delete it again.
        std::unique_ptr<Dialog> dialog(make(m_frame));
        dialog->Show();
        return dialog;
    }

    qvtest::TempSettingsHome m_home;
    wxFrame* m_frame = nullptr;
};

// Adds the texts as a fixture member, so they are in place before the test body builds its
// expected strings. The test for missing texts uses the base fixture instead.
class ColorSchemaAdjustTexts : public ColorSchemaAdjust
{
protected:
    qvguitest::ShippedTexts m_texts;
};

const int kMin = qvColorSchemaAdjustDialog::kIdMinimum;
const int kMax = qvColorSchemaAdjustDialog::kIdMaximum;
const int kValue = qvColorSchemaAdjustDialog::kIdValue;

// Each row describes a dialog, what is typed, the answers to its boxes and the state expected
// after the last press of OK. A new rule for a dialog normally means a new row here.
TEST_F(ColorSchemaAdjustTexts, OkChecksTheValuesAsEachDialogRules)
{
    struct Case
    {
        const char* name;
        Factory make;
        std::vector<std::pair<int, std::string>> typed;
        std::vector<int> answers;
        // More than one press shows whether a refusal repeats. ChangeZeroAsksAgain starts with
        // maximum 0, and answering No leaves it at 0, so the second press raises the same box
        // again.
        int presses;
        std::vector<Box> boxes;
        bool closes;
        // Read after the last press even when the dialog stays open, so a row also fixes which
        // numbers are held after a refusal. PoleMaximum90.1, for example, keeps 90.1 and not the
        // earlier 90.
        std::vector<double> results;
        std::vector<std::pair<int, std::string>> shown; // the edits afterwards
    };
    // A question is made of one line for each broken rule, a blank line and the closing question.
    // Text 27 stands for the low side and 28 for the high side, so a row with only the minimum out
    // of range, such as -10 with 4, expects 27 without 28.
    const std::string scaleBoth =
        WithLabel(27, kLabel) + "\n" + WithLabel(28, kLabel) + "\n\n" + Text(29);
    const std::string scaleLow = WithLabel(27, kLabel) + "\n\n" + Text(29);
    const std::string negativeBoth = Text(38) + "\n" + Text(39) + "\n\n" + Text(40);
    const std::string noMaximum = Text(39) + "\n\n" + Text(40);
    const std::string negativeMinimum = Text(38) + "\n\n" + Text(40);
    const std::string linear = "Der Wert muss zwischen 90.00 und 180.00 liegen.";
    // The limit messages below are spelled out with their numbers, so the wording they rest on is
    // pinned first. If text 43 changes, the test stops here instead of failing in several rows
    // with a less obvious cause.
    ASSERT_EQ("Der Wert muss zwischen %X1% und %X2% liegen.", Text(43));
    // What No does differs by family. The angle scale clamps: -10 and 4 against -5 to 5 become -5
    // and 4. The change dialogs go back to the initial value unless that is negative too: typing
    // -3 over an initial 2 gives 2, while an initial -1 gives 0. Zero is accepted as a minimum but
    // questioned as a maximum. In each of these rows No leaves the dialog open, and Yes closes it
    // with the values as entered.
    const Case cases[] = {
        // Beyond the tool path's range on both sides: No brings the values in.
        {"ScaleNo",
         AngleScale(-10, 10),
         {},
         {kNo},
         1,
         {{scaleBoth, kYesNoCancelBox}},
         false,
         {-5, 5},
         {{kMin, "-5.000"}, {kMax, "5.000"}}},
        {"ScaleYes",
         AngleScale(-10, 10),
         {},
         {kYes},
         1,
         {{scaleBoth, kYesNoCancelBox}},
         true,
         {-10, 10},
         {}},
        {"ScaleCancel",
         AngleScale(-10, 10),
         {},
         {kCancel},
         1,
         {{scaleBoth, kYesNoCancelBox}},
         false,
         {-10, 10},
         {{kMin, "-10.000"}, {kMax, "10.000"}}},
        {"ScaleLowOnly",
         AngleScale(-10, 4),
         {},
         {kNo},
         1,
         {{scaleLow, kYesNoCancelBox}},
         false,
         {-5, 4},
         {{kMin, "-5.000"}, {kMax, "4.000"}}},
        {"ScaleWithin",
         AngleScale(-10, 10),
         {{kMin, "-5"}, {kMax, "5"}},
         {},
         1,
         {},
         true,
         {-5, 5},
         {}},
        // Text that does not convert, even as a number scanf takes, leaves
        // both previous values to be judged.
        {"ScaleText",
         AngleScale(-5, 5),
         {{kMin, "abc"}, {kMax, "20"}},
         {},
         1,
         {},
         true,
         {-5, 5},
         {}},
        {"ScaleNaN", AngleScale(-5, 5), {{kMin, "nan"}}, {}, 1, {}, true, {-5, 5}, {}},
        {"ScaleInfinite", AngleScale(-5, 5), {{kMax, "inf"}}, {}, 1, {}, true, {-5, 5}, {}},
        // No takes back negative values only: the initial one, else 0.
        {"ChangeNo",
         AngleChange(-1, 0),
         {},
         {kNo},
         1,
         {{negativeBoth, kYesNoBox}},
         false,
         {0, 0},
         {{kMin, "0.00000"}, {kMax, "0.00000"}}},
        {"ChangeNoToInitial",
         AngleChange(2, 5),
         {{kMin, "-3"}},
         {kNo},
         1,
         {{negativeMinimum, kYesNoBox}},
         false,
         {2, 5},
         {{kMin, "2.00000"}}},
        {"ChangeZeroAsksAgain",
         AngleChange(1, 0),
         {},
         {kNo, kNo},
         2,
         {{noMaximum, kYesNoBox}, {noMaximum, kYesNoBox}},
         false,
         {1, 0},
         {{kMax, "0.00000"}}},
        {"ChangeYes", AngleChange(1, 0), {}, {kYes}, 1, {{noMaximum, kYesNoBox}}, true, {1, 0}, {}},
        {"ChangeText", AngleChange(1, 3), {{kMax, "abc"}}, {}, 1, {}, true, {1, 3}, {}},
        {"OrientationNo",
         OrientationChange(0, 4),
         {{kMin, "-1"}, {kMax, "-2"}},
         {kNo},
         1,
         {{negativeBoth, kYesNoBox}},
         false,
         {0, 4},
         {{kMin, "0"}, {kMax, "4.00000"}}},
        {"ToolAxisYes",
         ToolAxisChange(0, 10),
         {{kMin, "-1"}},
         {kYes},
         1,
         {{negativeMinimum, kYesNoBox}},
         true,
         {-1, 10},
         {}},
        // The pole: minimum in [0, 90), maximum in (0, 90]; only the first
        // failing rule is told and the entered values stay.
        {"PoleBounds", AxisPole(10, 20), {{kMin, "0"}, {kMax, "90"}}, {}, 1, {}, true, {0, 90}, {}},
        {"PoleMinimum90",
         AxisPole(0, 90),
         {{kMin, "90"}},
         {},
         1,
         {{Text(59), kWarningBox}},
         false,
         {90, 90},
         {{kMin, "90"}}},
        {"PoleMaximum90.1",
         AxisPole(0, 90),
         {{kMax, "90.1"}},
         {},
         1,
         {{Text(60), kWarningBox}},
         false,
         {0, 90.1},
         {{kMax, "90.1"}}},
        {"PoleFirstRuleOnly",
         AxisPole(0, 90),
         {{kMin, "-1"}, {kMax, "100"}},
         {},
         1,
         {{Text(59), kWarningBox}},
         false,
         {-1, 100},
         {}},
        {"PoleText", AxisPole(0, 50), {{kMin, "abc"}, {kMax, "120"}}, {}, 1, {}, true, {0, 50}, {}},
        {"LengthNegative",
         SegmentLength(-1, 0),
         {},
         {},
         1,
         {{Text(38), kWarningBox}},
         false,
         {-1, 0},
         {}},
        {"LengthZero",
         SegmentLength(0, 0),
         {},
         {},
         1,
         {{Text(39), kWarningBox}},
         false,
         {0, 0},
         {}},
        {"LengthPasses", SegmentLength(0, 5), {}, {}, 1, {}, true, {0, 5}, {}},
        // The reversal limits hold inclusively; a refusal shows the value kept.
        {"Linear89.9",
         LiniarReversal(135),
         {{kValue, "89.9"}},
         {},
         1,
         {{linear, kPlainBox}},
         false,
         {89.9},
         {{kValue, "89.900"}}},
        {"Linear180.1",
         LiniarReversal(135),
         {{kValue, "180.1"}},
         {},
         1,
         {{linear, kPlainBox}},
         false,
         {180.1},
         {{kValue, "180.100"}}},
        {"Linear90", LiniarReversal(135), {{kValue, "90"}}, {}, 1, {}, true, {90}, {}},
        {"Linear180", LiniarReversal(135), {{kValue, "180"}}, {}, 1, {}, true, {180}, {}},
        {"LinearText",
         LiniarReversal(200),
         {{kValue, "abc"}},
         {},
         1,
         {{linear, kPlainBox}},
         false,
         {200},
         {{kValue, "200.000"}}},
        {"Rotary1.5",
         RotaryReversal(0.5),
         {{kValue, "1.5"}},
         {},
         1,
         {{"Der Wert muss zwischen 0.00 und 1.00 liegen.", kPlainBox}},
         false,
         {1.5},
         {}},
        {"Rotary1", RotaryReversal(0.5), {{kValue, "1"}}, {}, 1, {}, true, {1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created before the dialog, so that a box raised during construction is recorded as well,
        // and new for each row, so that answers and records do not carry over.
        Boxes boxes(c.answers);
        std::unique_ptr<Dialog> dialog = Open(c.make);
        for (const auto& [id, text] : c.typed)
            Type(*dialog, id, text);
        for (int press = 0; press < c.presses; ++press)
            PressOk(*dialog);
        // Compares number, order, text and style of the boxes at once, so an extra question fails
        // the row just as a missing one does.
        EXPECT_EQ(c.boxes, boxes.Seen());
        EXPECT_EQ(c.closes, EndedWithOk(*dialog));
        // Separates a dialog that stayed open from one that closed with a code other than OK; the
        // check above is false for both.
        EXPECT_EQ(!c.closes, dialog->IsShown());
        // The numbers are compared exactly. This works because the values are either passed
        // through unchanged or converted from the same decimal text as the literal in the row.
        EXPECT_EQ(c.results, Results(*dialog));
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(text, Edit(*dialog, id)) << "edit " << id;
    }
}

// Fixes the number format for each dialog: three decimals for the angle scale and the reversals,
// five for the others. The orientation minimum is special: 0 and even -1e-13 appear as a bare "0",
// whereas a maximum of 0 still appears as "0.00000".
TEST_F(ColorSchemaAdjustTexts, TheFieldsArePrintedWithTheirDecimals)
{
    struct Case
    {
        const char* name;
        Factory make;
        std::vector<std::pair<int, std::string>> shown;
    };
    const Case cases[] = {
        {"AngleScale", AngleScale(-10, 2.5), {{kMin, "-10.000"}, {kMax, "2.500"}}},
        {"AngleChange", AngleChange(0.25, 3), {{kMin, "0.25000"}, {kMax, "3.00000"}}},
        {"OrientationZero", OrientationChange(0, 0), {{kMin, "0"}, {kMax, "0.00000"}}},
        {"OrientationNearZero", OrientationChange(-1e-13, 1), {{kMin, "0"}, {kMax, "1.00000"}}},
        {"OrientationOther", OrientationChange(0.5, 1), {{kMin, "0.50000"}}},
        {"ToolAxis", ToolAxisChange(1, 2), {{kMin, "1.00000"}, {kMax, "2.00000"}}},
        {"AxisPole", AxisPole(0, 90), {{kMin, "0.00000"}, {kMax, "90.00000"}}},
        {"SegmentLength", SegmentLength(0.1, 8), {{kMin, "0.10000"}, {kMax, "8.00000"}}},
        {"Linear", LiniarReversal(135.25), {{kValue, "135.250"}}},
        {"Rotary", RotaryReversal(0.5), {{kValue, "0.500"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        std::unique_ptr<Dialog> dialog = Open(c.make);
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(text, Edit(*dialog, id)) << "edit " << id;
        EXPECT_TRUE(boxes.Seen().empty());
    }
}

// With the reset box checked, OK closes the dialog without judging the numbers. The range dialogs
// are therefore opened with values that would otherwise raise a box, and an empty record at the
// end proves that the check was skipped.
TEST_F(ColorSchemaAdjustTexts, AResetNeedsNoThresholds)
{
    // Values every range rule refuses.
    const Factory ranges[] = {AngleScale(-50, 500),       AngleChange(-50, -1),
                              OrientationChange(-50, -1), ToolAxisChange(-50, -1),
                              AxisPole(-50, 500),         SegmentLength(-50, -1)};
    const int edits[] = {kMin, kMax};
    for (const Factory& make : ranges)
    {
        Boxes boxes;
        std::unique_ptr<Dialog> dialog = Open(make);
        // The factories carry no name, so the class name from wx identifies the failing dialog in
        // the output.
        SCOPED_TRACE(dialog->GetClassInfo()->GetClassName());
        auto& range = dynamic_cast<qvColorSchemaAdjustRange&>(*dialog);
        for (int id : edits)
            EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled());
        ClickReset(*dialog, qvColorSchemaAdjustDialog::kIdReset, true);
        EXPECT_TRUE(range.GetReset());
        for (int id : edits)
            EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled());
        // Checking the box disables both edits; unchecking must undo this and clear the flag, so
        // that a user who changes their mind can enter thresholds again.
        ClickReset(*dialog, qvColorSchemaAdjustDialog::kIdReset, false);
        EXPECT_FALSE(range.GetReset());
        EXPECT_TRUE(dialog->FindWindow(kMin)->IsEnabled());
        // Checked once more, because OK with the box clear would judge the out-of-range values and
        // ask.
        ClickReset(*dialog, qvColorSchemaAdjustDialog::kIdReset, true);
        PressOk(*dialog);
        EXPECT_TRUE(EndedWithOk(*dialog));
        EXPECT_TRUE(range.GetReset());
        EXPECT_TRUE(boxes.Seen().empty());
    }

    struct Sequence
    {
        bool checked;
        bool reset;
    };
    // The sequence dialog has no thresholds, so its reset flag is its whole result. It must start
    // false and follow the box; the unchecked row shows that OK alone does not request a reset.
    for (const Sequence& s : {Sequence{false, false}, Sequence{true, true}})
    {
        SCOPED_TRACE(s.checked);
        std::unique_ptr<Dialog> dialog = Open(ToolpathSequence());
        auto& sequence = dynamic_cast<qvColorSchemaAdjustToolpathSequence&>(*dialog);
        EXPECT_FALSE(sequence.GetReset());
        ClickReset(*dialog, qvColorSchemaAdjustDialog::kIdSequenceReset, s.checked);
        PressOk(*dialog);
        EXPECT_TRUE(EndedWithOk(*dialog));
        EXPECT_EQ(s.reset, sequence.GetReset());
    }
}

// The one test that enters a real modal loop; the others call Show and never see the value
// returned by ShowModal.
TEST_F(ColorSchemaAdjustTexts, ShowModalEndsWithOkOrCancel)
{
    struct Case
    {
        int button;
        int result;
    };
    for (const Case& c : {Case{wxID_OK, wxID_OK}, Case{wxID_CANCEL, wxID_CANCEL}})
    {
        SCOPED_TRACE(c.button);
        qvColorSchemaAdjustAngleScale dialog(-5, 5, -5, 5, kLabel, m_frame);
        bool modal = false;
        // ShowModal blocks, so the click is queued beforehand and runs once the loop handles
        // pending events. Capturing by reference is valid because the dialog and the flag outlive
        // the call. The flag starts false, so a callback that never ran or ran outside the loop
        // fails the last check.
        dialog.CallAfter(
            [&]
            {
                modal = dialog.IsModal();
                Send(dialog, wxEVT_BUTTON, c.button);
                // A test that went wrong must not hang in the loop.
                if (dialog.IsModal())
                    dialog.EndModal(-1);
            });
        EXPECT_EQ(c.result, dialog.ShowModal());
        EXPECT_TRUE(modal);
    }
}

// Every dialog with its template texts and the interface texts that replace
// them: (window id, or 0 for the caption; text id; section).
struct TextCase
{
    const char* name;
    Factory make;
    // Expected when no resource text arrives. The odd spellings and trailing underscores are
    // compared literally, so they have to match the templates character for character. Not every
    // window is listed for each dialog.
    std::vector<std::pair<int, std::string>> templateTexts;
    std::vector<std::pair<int, std::pair<int, const char*>>> texts;
};

std::vector<TextCase> TextCases()
{
    const int lo = qvColorSchemaAdjustDialog::kIdMinimumLabel;
    const int hi = qvColorSchemaAdjustDialog::kIdMaximumLabel;
    const int box = qvColorSchemaAdjustDialog::kIdReset;
    const int label = qvColorSchemaAdjustDialog::kIdValueLabel;
    const int sequence = qvColorSchemaAdjustDialog::kIdSequenceReset;
    const char* const t = "Toolpath";
    // Expands three text ids into the four entries shared by the range dialogs. For example,
    // range(22, 24, 25) gives caption 22, minimum label 24, maximum label 25 and the reset box
    // with text 26, which is the same for all of them.
    const auto range = [&](int caption, int low, int high)
    {
        return std::vector<std::pair<int, std::pair<int, const char*>>>{
            {0, {caption, t}}, {lo, {low, t}}, {hi, {high, t}}, {box, {26, t}}};
    };
    return {
        {"AngleScale",
         AngleScale(0, 1),
         {{0, "Adjust Angle Scale__"}, {lo, "Minim angle"}, {box, "Reset to default color scheme"}},
         range(22, 24, 25)},
        {"AngleChange",
         AngleChange(0, 1),
         {{0, "Adjust Angle Scale__"}, {hi, "Maxim angle"}},
         range(35, 36, 37)},
        {"OrientationChange",
         OrientationChange(0, 1),
         {{0, "Adjust Angle Scale__"}},
         range(41, 36, 37)},
        {"ToolAxisChange",
         ToolAxisChange(0, 1),
         {{0, "Adjust Tool Axis__"}, {lo, "Minim angle__"}},
         range(35, 36, 37)},
        {"AxisPole",
         AxisPole(0, 1),
         {{0, "Adjust aXIS pOLE"}, {box, "Reset to __deFAULt color scheme_____"}},
         range(56, 57, 58)},
        {"SegmentLength",
         SegmentLength(0, 1),
         {{0, "Adjust Segment Length"}, {lo, "Minim length___"}, {hi, "Maxim length___"}},
         range(50, 48, 49)},
        {"LiniarReversal",
         LiniarReversal(90),
         {{0, "Liniar axis reversal treshold angle"},
          {label, "Liniar axis reversal treshold angle"}},
         {{0, {42, t}}, {label, {42, t}}}},
        {"RotaryReversal",
         RotaryReversal(0),
         {{0, "Liniar axis reversal treshold angle"}},
         {{0, {61, t}}, {label, {61, t}}}},
        {"ToolpathSequence",
         ToolpathSequence(),
         {{0, "Adjust Toolpath Sequence ___"},
          {sequence, "Reset to default___"},
          {wxID_OK, "OK"},
          {wxID_CANCEL, "Cancel"}},
         {{0, {46, t}},
          {sequence, {26, t}},
          {wxID_OK, {1, "MessageBox"}},
          {wxID_CANCEL, {2, "MessageBox"}}}},
    };
}

// Id 0 stands for the caption, which is the dialog's title and not the label of a child window, so
// it needs its own branch.
std::string ShownText(Dialog& dialog, int id)
{
    return id == 0 ? platform::kit::ToAnsi(dialog.GetTitle()) : Shown(dialog, id);
}

// Expected strings are looked up by id, not spelled out, so this checks which text goes to which
// window and stays valid when a wording changes.
TEST_F(ColorSchemaAdjustTexts, TheInterfaceTextsReplaceTheTemplates)
{
    for (const TextCase& c : TextCases())
    {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        std::unique_ptr<Dialog> dialog = Open(c.make);
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(Text(text.first, text.second), ShownText(*dialog, id)) << "window " << id;
        EXPECT_TRUE(boxes.Seen().empty());
    }
}

TEST_F(ColorSchemaAdjust, MissingTextsAreToldOnceAndTheTemplateStays)
{
    // Must come before any dialog is opened, because the texts are applied while the dialog is
    // being built.
    GetGuiResourceDll().Unload();
    const Box once = {"Can't load txt resource!", kWarningBox};
    for (const TextCase& c : TextCases())
    {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        std::unique_ptr<Dialog> dialog = Open(c.make);
        // Several texts are missing in each dialog, yet one box is expected. The recorder is new
        // in every pass, so the limit is one box per dialog, not one for the whole run.
        EXPECT_EQ(std::vector<Box>{once}, boxes.Seen());
        for (const auto& [id, text] : c.templateTexts)
            EXPECT_EQ(text, ShownText(*dialog, id)) << "window " << id;
    }

    // Where some texts arrive, they are used and the rest stays as it was.
    qvtest::TempFolder folder;
    const std::string file = folder.File("texts.txt");
    // Supplies the caption (22) and the maximum label (25) of the angle scale and leaves out 24
    // and 26. The dialog therefore mixes both sources: the minimum label keeps its template text,
    // and the gaps still cause the single box.
    qvtest::WriteFileBytes(file, "[Toolpath]\n22=Skala\n25=Obergrenze\n");
    GetGuiResourceDll().SetFile(file);
    Boxes boxes;
    std::unique_ptr<Dialog> dialog = Open(AngleScale(0, 1));
    EXPECT_EQ(std::vector<Box>{once}, boxes.Seen());
    EXPECT_EQ("Skala", ShownText(*dialog, 0));
    EXPECT_EQ("Minim angle", ShownText(*dialog, qvColorSchemaAdjustDialog::kIdMinimumLabel));
    EXPECT_EQ("Obergrenze", ShownText(*dialog, qvColorSchemaAdjustDialog::kIdMaximumLabel));
    // The resource object is reached through a global function and outlives this test, so the
    // two-entry file is dropped here and its texts do not reach later tests.
    GetGuiResourceDll().Unload();
}

} // namespace
} // namespace test_color_schema_adjust
