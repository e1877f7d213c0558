/*
 * Small dialogs that let the user change the thresholds of a toolpath colour scheme or ask for its
 * default. A shared base lays out controls in dialog units, loads their texts when the dialog is
 * initialised and closes it through Finish. The range dialogs pick a RangeLayout by template and
 * share edits, a reset box and checks; the reversal and sequence dialogs build their own controls.
 * On OK, DoDataExchange runs first, then the checks use the members, so handlers must keep that
 * order. A check that fails leaves the dialog open, unless the user answers Yes where a question
 * is asked.
 */
#include "gui/analysis/qvColorSchemaAdjustDialogs.h"

#include <cmath>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitText.h"
#include "platform/qvMessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// Sections under which the text numbers are looked up: one for the dialogs' own texts and
// messages, one for button captions.
const char* const kAdjustSection = "Toolpath";
const char* const kAdjustButtonSection = "MessageBox";
const char* const kNoTexts = "Can't load txt resource!";

// Texts typed into an edit are read up to this many characters.
const size_t kEditLimit = 48;
// Thresholds this close to zero count as zero.
const double kZeroTolerance = 1e-12;
// The largest angle from the pole.
const double kPoleAngle = 90.0;

// The plain warning only informs. The two questions differ in the Cancel answer, which closes the
// message and returns to the dialog with nothing corrected.
const uint32_t kWarning = platform::MessageBoxOk | platform::MessageBoxIconExclamation;
const uint32_t kAskYesNoCancel =
    platform::MessageBoxYesNoCancel | platform::MessageBoxIconExclamation;
const uint32_t kAskYesNo = platform::MessageBoxYesNo | platform::MessageBoxIconExclamation;

std::string AdjustText(int id)
{
    // A missing text must not end the dialog: the box then names the text.
    return GetResourceTextOrLabel(id, kAdjustSection);
}

// Replaces one occurrence only; a text without the placeholder comes back unchanged, so a resource
// text may leave it out.
std::string ReplaceFirst(std::string text, const std::string& placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
    return text;
}

// A number the user may keep: NaN and infinities would pass every check and
// corrupt the scheme, so they count as text that does not convert.
bool ToNumber(const std::string& text, double& value)
{
    // The result is built in a local and copied out last. Callers rely on value staying untouched
    // after a failure: the reversal dialog passes its member directly.
    double result = 0;
    try
    {
        misc::to_value(text, result);
    }
    catch (const misc::qvException&)
    {
        return false;
    }
    if (!std::isfinite(result))
        return false;
    value = result;
    return true;
}

// Puts the line break before a line, not after it, so a single complaint has no stray break and
// several stand one below the other.
void AppendLine(std::string& message, const std::string& line)
{
    if (!message.empty())
        message += "\n";
    message += line;
}

} // namespace

// ---------------------------------------------------------------------------

qvColorSchemaAdjustDialog::qvColorSchemaAdjustDialog(wxWindow* parent, const char* caption,
                                                     int width, int height)
    : wxDialog(parent, wxID_ANY, platform::kit::FromAnsi(caption))
{
    // Dialog units are converted with the window's font, so the size can be set only here, once
    // the wxDialog base has created the window.
    SetClientSize(Sized(width, height));
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Neither handler skips its event, so the default wxDialog handling of OK does not run and the
    // dialog closes only when OnOK reaches Finish. Cancel has no handler here and keeps the
    // default behaviour.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

qvColorSchemaAdjustDialog::~qvColorSchemaAdjustDialog() = default;

// Reduces the outcome to two codes: whatever is not wxID_OK counts as a cancel, so callers need to
// test for one value only.
int qvColorSchemaAdjustDialog::ShowModal()
{
    return wxDialog::ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

// Fills the fields first, then replaces the built-in captions by resource texts. A text that fails
// to load leaves its built-in caption in place and the loop goes on; however many fail, one
// warning follows at the end.
void qvColorSchemaAdjustDialog::OnInitDialog()
{
    DoDataExchange(false);
    bool missing = false;
    for (const TextSlot& slot : m_texts)
    {
        std::string text;
        try
        {
            text = GetResourceText(static_cast<uint32_t>(slot.textId), slot.section);
        }
        catch (...)
        {
            missing = true;
            continue;
        }
        // Window id 0 stands for the dialog's own title. An id that no child window has is passed
        // over.
        if (slot.windowId == 0)
            SetTitle(platform::kit::FromAnsi(text));
        else if (wxWindow* window = FindWindow(slot.windowId))
        {
            window->SetLabel(platform::kit::FromAnsi(text));
            // A check box drawn narrower than its text upsets the kit.
            if (dynamic_cast<wxCheckBox*>(window) != nullptr)
                GrowToFit(*window);
        }
    }
    if (missing)
        qvVeskanUtils::MessageBoxA(kNoTexts, kWarning);
}

// The cached best size must be dropped first, or the size of the old label could be used. The
// dialog then widens when the control plus a margin of 4 dialog units passes its right edge; it
// does not shrink, and its height stays.
void qvColorSchemaAdjustDialog::GrowToFit(wxWindow& window)
{
    window.InvalidateBestSize();
    window.SetSize(window.GetBestSize());
    const int right = window.GetPosition().x + window.GetSize().GetWidth() + At(4, 0).x;
    if (right > GetClientSize().GetWidth())
        SetClientSize(right, GetClientSize().GetHeight());
}

// EndModal is valid only while a modal loop runs. A dialog shown without one stores the code and
// hides, so GetReturnCode gives the result either way.
void qvColorSchemaAdjustDialog::Finish(int code)
{
    if (IsModal())
    {
        EndModal(code);
        return;
    }
    SetReturnCode(code);
    Hide();
}

wxPoint qvColorSchemaAdjustDialog::At(int x, int y)
{
    return ConvertDialogToPixels(wxPoint(x, y));
}

wxSize qvColorSchemaAdjustDialog::Sized(int width, int height)
{
    return ConvertDialogToPixels(wxSize(width, height));
}

// The window tree owns the control: wxWidgets deletes children with their parent, so the returned
// pointer is for use only and must not be deleted. The same holds for the labels, check boxes and
// buttons below.
wxTextCtrl* qvColorSchemaAdjustDialog::AddEdit(int id, int x, int y)
{
    return new wxTextCtrl(this, id, "", At(x, y), Sized(50, 12));
}

void qvColorSchemaAdjustDialog::AddLabel(int id, const char* text, int x, int y, int width,
                                         int height)
{
    new wxStaticText(this, id, platform::kit::FromAnsi(text), At(x, y), Sized(width, height));
}

wxCheckBox* qvColorSchemaAdjustDialog::AddCheck(int id, const char* text, int x, int y)
{
    return new wxCheckBox(this, id, platform::kit::FromAnsi(text), At(x, y), wxDefaultSize);
}

// Creation order is also the default tab order, so OK comes before Cancel even where cancelX
// places Cancel to the left. OK is the default button and reacts to Enter.
void qvColorSchemaAdjustDialog::AddButtons(int okX, int cancelX, int y, int width, int height)
{
    wxButton* ok = new wxButton(this, wxID_OK, "OK", At(okX, y), Sized(width, height));
    new wxButton(this, wxID_CANCEL, "Cancel", At(cancelX, y), Sized(width, height));
    ok->SetDefault();
}

// Longer text is cut, not refused: of 60 characters the first 48 go on to the conversion.
std::string qvColorSchemaAdjustDialog::ReadEdit(const wxTextCtrl* edit)
{
    return platform::kit::ToAnsi(edit->GetValue()).substr(0, kEditLimit);
}

// ---------------------------------------------------------------------------

namespace
{

// Positions and sizes in dialog units for one range dialog. The captions are only what shows until
// OnInitDialog loads the resource texts, or for good when a text fails to load. Row heights are
// not part of it; the constructor fixes them for all layouts.
struct RangeLayout
{
    const char* caption;
    int width;
    int height;
    const char* minimumLabel;
    int labelX;
    int minimumLabelWidth;
    const char* maximumLabel;
    int maximumLabelX;
    int maximumLabelWidth;
    int editX;
    const char* resetLabel;
    int resetX;
    int okX;
    int cancelX;
    int buttonY;
    int buttonWidth;
    int buttonHeight;
};

// The layouts are function statics, so the returned reference stays valid while dialogs use it. An
// id without a case of its own gets the angle scale layout, so a new template needs a case here to
// look different.
const RangeLayout& LayoutOf(int templateId)
{
    // clang-format off
    static const RangeLayout angleScale = {
        "Adjust Angle Scale__", 159, 95,
        "Minim angle", 25, 54, "Maxim angle", 24, 50, 83,
        "Reset to default color scheme", 24,
        24, 83, 69, 50, 14};
    static const RangeLayout segmentLength = {
        "Adjust Segment Length", 188, 95,
        "Minim length___", 25, 69, "Maxim length___", 25, 69, 101,
        "Reset to default color scheme", 24,
        88, 132, 72, 41, 13};
    static const RangeLayout axisPole = {
        "Adjust aXIS pOLE", 188, 95,
        "Minim angle___", 25, 69, "Maxim angle___", 25, 69, 101,
        "Reset to __deFAULt color scheme_____", 24,
        88, 132, 72, 41, 13};
    static const RangeLayout toolAxis = {
        "Adjust Tool Axis__", 169, 92,
        "Minim angle__", 11, 70, "Maxim angle__", 11, 69, 98,
        "Reset to default color scheme", 11,
        30, 89, 69, 50, 14};
    // clang-format on
    switch (templateId)
    {
    case 603:
        return segmentLength;
    case 625:
        return axisPole;
    case 649:
        return toolAxis;
    default:
        return angleScale;
    }
}

} // namespace

// The layout is looked up through a free function because the base class needs caption and size
// before any member exists. The reference values are what a correction falls back to: separate
// limits for the angle scale, the starting thresholds for the other range dialogs.
qvColorSchemaAdjustRange::qvColorSchemaAdjustRange(Template layout, double minimum, double maximum,
                                                   double referenceMinimum, double referenceMaximum,
                                                   const std::string& label, wxWindow* parent)
    : qvColorSchemaAdjustDialog(parent, LayoutOf(static_cast<int>(layout)).caption,
                                LayoutOf(static_cast<int>(layout)).width,
                                LayoutOf(static_cast<int>(layout)).height),
      m_minimum(minimum), m_maximum(maximum), m_referenceMinimum(referenceMinimum),
      m_referenceMaximum(referenceMaximum), m_label(label)
{
    const RangeLayout& at = LayoutOf(static_cast<int>(layout));
    AddLabel(kIdMinimumLabel, at.minimumLabel, at.labelX, 15, at.minimumLabelWidth, 8);
    m_minimumEdit = AddEdit(kIdMinimum, at.editX, 13);
    AddLabel(kIdMaximumLabel, at.maximumLabel, at.maximumLabelX, 32, at.maximumLabelWidth, 8);
    m_maximumEdit = AddEdit(kIdMaximum, at.editX, 30);
    m_resetBox = AddCheck(kIdReset, at.resetLabel, at.resetX, 50);
    AddButtons(at.okX, at.cancelX, at.buttonY, at.buttonWidth, at.buttonHeight);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnResetClicked(); }, kIdReset);
}

qvColorSchemaAdjustRange::~qvColorSchemaAdjustRange() = default;

// While reset is ticked the edits are disabled, since the OK handlers then finish without checking
// the thresholds. Unticking enables them again with their text unchanged.
void qvColorSchemaAdjustRange::OnResetClicked()
{
    m_reset = m_resetBox->GetValue() ? 1 : 0;
    m_minimumEdit->Enable(m_reset == 0);
    m_maximumEdit->Enable(m_reset == 0);
}

void qvColorSchemaAdjustRange::ExchangeFields(bool save)
{
    // ChangeValue sets the text without sending a text event, unlike SetValue. The enabled state
    // is set here as well, because SetValue on the box sends no click and OnResetClicked would not
    // run.
    if (!save)
    {
        m_minimumEdit->ChangeValue(platform::kit::FromAnsi(FormatMinimum()));
        m_maximumEdit->ChangeValue(platform::kit::FromAnsi(FormatMaximum()));
        m_resetBox->SetValue(m_reset != 0);
        m_minimumEdit->Enable(m_reset == 0);
        m_maximumEdit->Enable(m_reset == 0);
        return;
    }
    // The edits are read even when reset is ticked, so the thresholds may change too. What is read
    // is the displayed text, so after OK a threshold carries no more decimals than its edit showed
    // or the user typed.
    m_reset = m_resetBox->GetValue() ? 1 : 0;
    double minimum = m_minimum;
    double maximum = m_maximum;
    // Either text bad: both thresholds stay, so the pair stays consistent.
    if (ToNumber(ReadEdit(m_minimumEdit), minimum) && ToNumber(ReadEdit(m_maximumEdit), maximum))
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
}

std::string qvColorSchemaAdjustRange::FormatMinimum() const
{
    return Format(m_minimum, 5, "0.00000");
}

std::string qvColorSchemaAdjustRange::FormatMaximum() const
{
    return Format(m_maximum, 5, "0.00000");
}

// A value that cannot be converted shows as the fallback, so filling the fields does not fail.
// Callers pass a zero written the way their edit shows numbers.
std::string qvColorSchemaAdjustDialog::Format(double value, unsigned short decimals,
                                              const char* fallback)
{
    try
    {
        return misc::from_value(value, decimals);
    }
    catch (const misc::qvException&)
    {
        return fallback;
    }
}

// Shared OK check of the change dialogs: the minimum may be zero, the maximum must be above it.
// Complaints are gathered into one question. With a starting minimum of 5, typing -2 asks once:
// Yes finishes with -2, No puts 5 back and leaves the dialog open.
void qvColorSchemaAdjustRange::CheckNonNegative()
{
    DoDataExchange(true);
    if (m_reset != 0)
    {
        Finish(wxID_OK);
        return;
    }
    std::string message;
    if (m_minimum < -kZeroTolerance)
        AppendLine(message, AdjustText(38));
    if (m_maximum <= kZeroTolerance)
        AppendLine(message, AdjustText(39));
    if (message.empty())
    {
        Finish(wxID_OK);
        return;
    }
    message += "\n\n" + AdjustText(40);
    const int answer = qvVeskanUtils::MessageBoxA(message, kAskYesNo);
    if (answer == platform::MessageBoxAnswerYes)
    {
        Finish(wxID_OK);
        return;
    }
    // Any answer but Yes or No returns to the dialog with the edits as typed.
    if (answer != platform::MessageBoxAnswerNo)
        return;
    // A reference value may itself be negative, so it is raised to 0 first and the corrected
    // threshold cannot be negative again. The test is against plain 0, so a tiny negative that
    // passed the tolerance above is replaced too.
    if (m_minimum < 0)
        m_minimum = m_referenceMinimum < 0 ? 0 : m_referenceMinimum;
    if (m_maximum < 0)
        m_maximum = m_referenceMaximum < 0 ? 0 : m_referenceMaximum;
    // The corrected members must be written back to the edits, because the next OK reads the
    // thresholds from there again.
    DoDataExchange(false);
}

// Only informs. The caller does not call Finish afterwards, so the dialog stays open and the edits
// keep the typed text for the user to change.
void qvColorSchemaAdjustRange::ShowRefusal(int textId)
{
    qvVeskanUtils::MessageBoxA(AdjustText(textId), kWarning);
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustAngleScale, wxDialog);

qvColorSchemaAdjustAngleScale::qvColorSchemaAdjustAngleScale(double minimum, double maximum,
                                                             double referenceMinimum,
                                                             double referenceMaximum,
                                                             const std::string& label,
                                                             wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::AngleScale, minimum, maximum, referenceMinimum,
                               referenceMaximum, label, parent)
{
    SetTexts({{0, 22, kAdjustSection},
              {kIdMinimumLabel, 24, kAdjustSection},
              {kIdMaximumLabel, 25, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

std::string qvColorSchemaAdjustAngleScale::FormatMinimum() const
{
    return Format(m_minimum, 3, "0.000");
}

std::string qvColorSchemaAdjustAngleScale::FormatMaximum() const
{
    return Format(m_maximum, 3, "0.000");
}

// The reference values are limits here, and the user may override them. With limits 0 and 90,
// typing -5 and 120 gives both complaints in one question: Yes finishes with -5 and 120, No sets 0
// and 90 in the edits and stays open, Cancel stays open with the typed text.
void qvColorSchemaAdjustAngleScale::OnOK()
{
    DoDataExchange(true);
    if (m_reset != 0)
    {
        Finish(wxID_OK);
        return;
    }
    std::string message;
    if (m_referenceMinimum > m_minimum)
        AppendLine(message, ReplaceFirst(AdjustText(27), "%X%", m_label));
    if (m_referenceMaximum < m_maximum)
        AppendLine(message, ReplaceFirst(AdjustText(28), "%X%", m_label));
    if (message.empty())
    {
        Finish(wxID_OK);
        return;
    }
    message += "\n\n" + AdjustText(29);
    const int answer = qvVeskanUtils::MessageBoxA(message, kAskYesNoCancel);
    if (answer == platform::MessageBoxAnswerYes)
    {
        Finish(wxID_OK);
        return;
    }
    if (answer != platform::MessageBoxAnswerNo)
        return;
    // Each threshold is clamped on its own, so one that was inside its limit keeps the typed
    // value.
    if (m_minimum < m_referenceMinimum)
        m_minimum = m_referenceMinimum;
    if (m_maximum > m_referenceMaximum)
        m_maximum = m_referenceMaximum;
    DoDataExchange(false);
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustAngleChange, wxDialog);

// The starting thresholds are passed a second time as reference values, so answering No in
// CheckNonNegative brings back what the dialog opened with, or 0 where that was negative.
qvColorSchemaAdjustAngleChange::qvColorSchemaAdjustAngleChange(double minimum, double maximum,
                                                               const std::string& label,
                                                               wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::AngleScale, minimum, maximum, minimum, maximum, label,
                               parent)
{
    SetTexts({{0, 35, kAdjustSection},
              {kIdMinimumLabel, 36, kAdjustSection},
              {kIdMaximumLabel, 37, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

void qvColorSchemaAdjustAngleChange::OnOK()
{
    CheckNonNegative();
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustOrientationChange, wxDialog);

qvColorSchemaAdjustOrientationChange::qvColorSchemaAdjustOrientationChange(double minimum,
                                                                           double maximum,
                                                                           const std::string& label,
                                                                           wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::AngleScale, minimum, maximum, minimum, maximum, label,
                               parent)
{
    SetTexts({{0, 41, kAdjustSection},
              {kIdMinimumLabel, 36, kAdjustSection},
              {kIdMaximumLabel, 37, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

void qvColorSchemaAdjustOrientationChange::OnOK()
{
    CheckNonNegative();
}

// A minimum within the tolerance of zero shows as a bare 0, so rounding noise such as -1e-13
// neither appears in the edit nor returns from it on OK.
std::string qvColorSchemaAdjustOrientationChange::FormatMinimum() const
{
    if (std::fabs(m_minimum) <= kZeroTolerance)
        return "0";
    return Format(m_minimum, 5, "0");
}

std::string qvColorSchemaAdjustOrientationChange::FormatMaximum() const
{
    return Format(m_maximum, 5, "0");
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustToolAxisChange, wxDialog);

// Uses the same texts and the same check as the angle change dialog; the layout is what differs.
qvColorSchemaAdjustToolAxisChange::qvColorSchemaAdjustToolAxisChange(double minimum, double maximum,
                                                                     const std::string& label,
                                                                     wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::ToolAxis, minimum, maximum, minimum, maximum, label,
                               parent)
{
    SetTexts({{0, 35, kAdjustSection},
              {kIdMinimumLabel, 36, kAdjustSection},
              {kIdMaximumLabel, 37, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

void qvColorSchemaAdjustToolAxisChange::OnOK()
{
    CheckNonNegative();
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustAxisPole, wxDialog);

// The label is empty because no message of this dialog has a place for one.
qvColorSchemaAdjustAxisPole::qvColorSchemaAdjustAxisPole(double minimum, double maximum,
                                                         wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::AxisPole, minimum, maximum, minimum, maximum,
                               std::string(), parent)
{
    SetTexts({{0, 56, kAdjustSection},
              {kIdMinimumLabel, 57, kAdjustSection},
              {kIdMaximumLabel, 58, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

// The minimum may run from 0 to just below 90, the maximum from just above 0 to 90 itself, so 90
// is refused as a minimum but accepted as a maximum. There is no way to override, and only the
// first failure is reported: -5 with 120 shows text 59 alone.
void qvColorSchemaAdjustAxisPole::OnOK()
{
    DoDataExchange(true);
    if (m_reset != 0)
        Finish(wxID_OK);
    else if (m_minimum < -kZeroTolerance || m_minimum >= kPoleAngle - kZeroTolerance)
        ShowRefusal(59);
    else if (m_maximum <= kZeroTolerance || m_maximum > kPoleAngle + kZeroTolerance)
        ShowRefusal(60);
    else
        Finish(wxID_OK);
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustSegmentLength, wxDialog);

qvColorSchemaAdjustSegmentLength::qvColorSchemaAdjustSegmentLength(double minimum, double maximum,
                                                                   wxWindow* parent)
    : qvColorSchemaAdjustRange(Template::SegmentLength, minimum, maximum, minimum, maximum,
                               std::string(), parent)
{
    SetTexts({{0, 50, kAdjustSection},
              {kIdMinimumLabel, 48, kAdjustSection},
              {kIdMaximumLabel, 49, kAdjustSection},
              {kIdReset, 26, kAdjustSection}});
}

// Same limits and texts as CheckNonNegative, but as a refusal instead of a question: a negative
// minimum or a maximum of zero cannot be kept. There is no upper bound on a length.
void qvColorSchemaAdjustSegmentLength::OnOK()
{
    DoDataExchange(true);
    if (m_reset != 0)
        Finish(wxID_OK);
    else if (m_minimum < -kZeroTolerance)
        ShowRefusal(38);
    else if (m_maximum <= kZeroTolerance)
        ShowRefusal(39);
    else
        Finish(wxID_OK);
}

// ---------------------------------------------------------------------------

namespace
{

const char* const kReversalCaption = "Liniar axis reversal treshold angle";

} // namespace

// One text serves as both title and label, so a derived dialog differs only by its textId. The
// starting value is not checked against the limits until OK.
qvColorSchemaAdjustReversal::qvColorSchemaAdjustReversal(double value, double lowerLimit,
                                                         double upperLimit, int textId,
                                                         wxWindow* parent)
    : qvColorSchemaAdjustDialog(parent, kReversalCaption, 223, 55), m_value(value),
      m_lowerLimit(lowerLimit), m_upperLimit(upperLimit)
{
    AddLabel(kIdValueLabel, kReversalCaption, 8, 12, 148, 8);
    m_valueEdit = AddEdit(kIdValue, 163, 10);
    AddButtons(122, 173, 35, 40, 13);
    SetTexts({{0, textId, kAdjustSection}, {kIdValueLabel, textId, kAdjustSection}});
}

qvColorSchemaAdjustReversal::~qvColorSchemaAdjustReversal() = default;

// The result of ToNumber is not needed: text that does not convert leaves m_value as it was, and
// OnOK then checks that value.
void qvColorSchemaAdjustReversal::ExchangeFields(bool save)
{
    if (save)
        ToNumber(ReadEdit(m_valueEdit), m_value);
    else
        m_valueEdit->ChangeValue(platform::kit::FromAnsi(Format(m_value, 3, "0.000")));
}

// Both limits are inclusive, with the tolerance on top. With limits 10 and 80, a value of 80
// finishes, while 80.5 shows the message naming 10 and 80 with two decimals. The value is not
// clamped; the edit is refilled with it and the dialog stays open.
void qvColorSchemaAdjustReversal::OnOK()
{
    DoDataExchange(true);
    if (m_value >= m_lowerLimit - kZeroTolerance && m_value <= m_upperLimit + kZeroTolerance)
    {
        Finish(wxID_OK);
        return;
    }
    std::string message = AdjustText(43);
    message = ReplaceFirst(message, "%X1%", Format(m_lowerLimit, 2, "0.00"));
    message = ReplaceFirst(message, "%X2%", Format(m_upperLimit, 2, "0.00"));
    qvVeskanUtils::MessageBoxA(message, platform::MessageBoxOk);
    DoDataExchange(false);
}

// Registers run-time class information with wxDialog as the base. Unlike the dynamic variant of
// the macro it needs no default constructor, which these dialogs do not have.
wxIMPLEMENT_CLASS(qvColorSchemaAdjustLiniarReversal, wxDialog);

qvColorSchemaAdjustLiniarReversal::qvColorSchemaAdjustLiniarReversal(double value,
                                                                     double lowerLimit,
                                                                     double upperLimit,
                                                                     wxWindow* parent)
    : qvColorSchemaAdjustReversal(value, lowerLimit, upperLimit, 42, parent)
{
}

wxIMPLEMENT_CLASS(qvColorSchemaAdjustRotaryReversal, wxDialog);

qvColorSchemaAdjustRotaryReversal::qvColorSchemaAdjustRotaryReversal(double value,
                                                                     double lowerLimit,
                                                                     double upperLimit,
                                                                     wxWindow* parent)
    : qvColorSchemaAdjustReversal(value, lowerLimit, upperLimit, 61, parent)
{
}

// ---------------------------------------------------------------------------

wxIMPLEMENT_CLASS(qvColorSchemaAdjustToolpathSequence, wxDialog);

qvColorSchemaAdjustToolpathSequence::qvColorSchemaAdjustToolpathSequence(wxWindow* parent)
    : qvColorSchemaAdjustDialog(parent, "Adjust Toolpath Sequence ___", 149, 73)
{
    AddButtons(77, 25, 46, 39, 13);
    m_resetBox = AddCheck(kIdSequenceReset, "Reset to default___", 25, 15);
    // The button captions are replaced through the same slots as the other texts: wxID_OK and
    // wxID_CANCEL are found like any child window, only their section differs.
    SetTexts({{0, 46, kAdjustSection},
              {kIdSequenceReset, 26, kAdjustSection},
              {wxID_OK, 1, kAdjustButtonSection},
              {wxID_CANCEL, 2, kAdjustButtonSection}});
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnResetClicked(); }, kIdSequenceReset);
}

qvColorSchemaAdjustToolpathSequence::~qvColorSchemaAdjustToolpathSequence() = default;

void qvColorSchemaAdjustToolpathSequence::ExchangeFields(bool save)
{
    if (save)
        m_reset = m_resetBox->GetValue() ? 1 : 0;
    else
        m_resetBox->SetValue(m_reset != 0);
}

// There is nothing to validate, so OK always finishes; the reset flag is the dialog's whole
// result.
void qvColorSchemaAdjustToolpathSequence::OnOK()
{
    DoDataExchange(true);
    Finish(wxID_OK);
}

// Keeps m_reset in step with the box between exchanges, so refilling the fields would not undo a
// click.
void qvColorSchemaAdjustToolpathSequence::OnResetClicked()
{
    m_reset = m_resetBox->GetValue() ? 1 : 0;
}
