/*
 * Lays out and runs a settings page for segment counts, tool axis length, tool tip size and two
 * colours. ReadValues copies the settings from the controller's record into members,
 * DoDataExchange moves them between members and controls, and the button handlers change members
 * only. OnOK writes the members back to the record and then notifies the handler, so typed values
 * must have passed the saving exchange by then. LoadDefaults takes the other direction: it fills
 * the record first and refreshes members and controls from it.
 */
#include "gui/analysis/qvBcgToolpathPropertyPage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "foundation/misc/qvConversions.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiSettingsSections.h"
#include "gui/shell/qvOwnerDrawButton.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

const int kTitleText = 1;
// Upper bound for each of the two segment counts, not for their sum.
const unsigned kMaxSegments = 100000;
const float kMinToolAxisLength = 1.0f;
const float kMaxToolAxisLength = 100.0f;
const float kMinToolTipSize = 1.0f;
const float kMaxToolTipSize = 5.0f;
// The framework's own refusals of a text that is not a number.

enum Control
{
    kSegmentLengthLabel = 2087,
    kFollowLabel = 2088,
    kSegmentsAfter = 2081,
    kTraceLabel = 2089,
    kSegmentsBefore = 2082,
    kAxisLengthLabel = 2090,
    kFixedLength = 2094,
    kToolRadius = 2095,
    kToolAxisLength = 2083,
    kToolAxisColor = 2085,
    kPointsLabel = 2091,
    kSizeLabel = 2093,
    kToolTipSize = 2084,
    kToolTipColor = 2086
};

// Template 507 in dialog units: (id, position, size).
struct TemplateControl
{
    int id;
    int x, y, width, height;
    const char* text;
};
const wxSize kTemplateSize(271, 230);
const TemplateControl kLabels[] = {{kSegmentLengthLabel, 6, 9, 73, 8, "Segment Length_____"},
                                   {kFollowLabel, 100, 9, 41, 8, "Follow_____"},
                                   {kTraceLabel, 100, 27, 39, 8, "Trace_____"},
                                   {kAxisLengthLabel, 6, 50, 69, 8, "Axis Vector Lenght__"},
                                   {kPointsLabel, 6, 82, 85, 8, "Tool Path Points___"},
                                   {kSizeLabel, 100, 82, 53, 8, "Size_____"}};
const TemplateControl kEdits[] = {{kSegmentsAfter, 159, 7, 40, 12, ""},
                                  {kSegmentsBefore, 159, 25, 40, 12, ""},
                                  {kToolAxisLength, 159, 47, 40, 12, ""},
                                  {kToolTipSize, 159, 78, 40, 12, ""}};
const TemplateControl kFixedLengthRadio = {kFixedLength, 100, 48, 41, 10, "Value__"};
const TemplateControl kToolRadiusRadio = {kToolRadius, 100, 63, 65, 10, "Tool Radius___"};
const TemplateControl kToolAxisSwatch = {kToolAxisColor, 207, 45, 25, 14, ""};
const TemplateControl kToolTipSwatch = {kToolTipColor, 207, 76, 25, 14, ""};

const struct
{
    int control;
    int text;
} kLabelTexts[] = {{kSegmentLengthLabel, 2}, {kFollowLabel, 3}, {kTraceLabel, 4},
                   {kAxisLengthLabel, 5},    {kFixedLength, 6}, {kToolRadius, 7},
                   {kPointsLabel, 8},        {kSizeLabel, 9}};

// Dialog units scale with the page's font, so positions and sizes are converted against the page
// itself rather than fixed in pixels.
wxPoint Position(wxWindow* page, const TemplateControl& control)
{
    return page->ConvertDialogToPixels(wxPoint(control.x, control.y));
}

wxSize Size(wxWindow* page, const TemplateControl& control)
{
    return page->ConvertDialogToPixels(wxSize(control.width, control.height));
}

// The toolkit's radio buttons need their own height for the indicator.
wxSize RadioSize(wxWindow* page, const TemplateControl& control)
{
    return wxSize(Size(page, control).GetWidth(), wxDefaultCoord);
}

// Strips spaces and tabs at both ends only; a text of nothing else gives an empty string. For "
// 12 " the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters remain.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Decimal digits only, within 32 bits.
bool ReadUnsigned(const std::string& text, unsigned& value)
{
    const std::string digits = Trimmed(text);
    // This check has to come before strtoull, which would accept a leading minus sign and wrap the
    // result round to a huge number. It also refuses "1.5", "+3" and "1 2".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull reports overflow through errno but never resets it, so an old error would otherwise
    // refuse a good number. The second test covers values that fit 64 bits but not 32: 4294967295
    // passes and 4294967296 does not.
    errno = 0;
    const unsigned long long read = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno != 0 || read > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned>(read);
    return true;
}

// A whole number text of the "C" locale, blanks around it allowed.
bool ReadFloat(const std::string& text, float& value)
{
    const std::string number = Trimmed(text);
    if (number.empty())
        return false;
    char* end = nullptr;
    const double read = misc::StrtodClassic(number.c_str(), &end);
    // Parsing must stop exactly at the end of the text, so "2.5" is read but "2.5mm" is refused.
    // The caller's value is untouched on failure.
    if (end == nullptr || *end != '\0')
        return false;
    value = static_cast<float>(read);
    return true;
}

} // namespace

qvBcgToolpathPropertyPage::qvBcgToolpathPropertyPage(qvVeskGuiNotificationHandler* handler,
                                                     qvVeskGuiControllerParams& params,
                                                     const std::string& iniFileName)
    : qvBcgPropertyPage(GetResourceText(kTitleText, kSettingsTextsSection)), m_params(&params),
      m_iniFileName(iniFileName), m_maxSegments(kMaxSegments), m_handler(handler)
{
    // Fills the members before any control exists, so the first loading exchange already has the
    // record's values to show.
    ReadValues();
}

// Overwrites all edits held in the members. Colours are converted to the packed form that the
// swatch buttons and the colour dialog work with; OnOK converts them back.
void qvBcgToolpathPropertyPage::ReadValues()
{
    m_segmentsBeforeTool = m_params->GetSegmentsBeforeTool();
    m_segmentsAfterTool = m_params->GetSegmentsAfterTool();
    m_toolAxisLength = m_params->GetToolAxisLength();
    m_toolAxisByRadius = m_params->GetToolAxisByRadius() ? 1 : 0;
    m_toolAxisColor = qvVeskGuiControllerParams::ToColorRef(m_params->GetToolAxisColor());
    m_toolTipColor = qvVeskGuiControllerParams::ToColorRef(m_params->GetToolTipColor());
    m_toolTipSize = m_params->GetToolTipSize();
}

void qvBcgToolpathPropertyPage::CreateControls(HWND pageHandle)
{
    wxWindow* page = platform::kit::ToWindow(pageHandle);
    page->SetMinSize(page->ConvertDialogToPixels(kTemplateSize));
    for (const TemplateControl& label : kLabels)
        new wxStaticText(page, label.id, label.text, Position(page, label), Size(page, label));
    for (const TemplateControl& edit : kEdits)
        new wxTextCtrl(page, edit.id, "", Position(page, edit), Size(page, edit));
    // wxRB_GROUP starts a new group, and the next radio button, created without it, joins that
    // group. Keep the two together and in this order, or choosing one would no longer clear the
    // other.
    new wxRadioButton(page, kFixedLengthRadio.id, kFixedLengthRadio.text,
                      Position(page, kFixedLengthRadio), RadioSize(page, kFixedLengthRadio),
                      wxRB_GROUP);
    new wxRadioButton(page, kToolRadiusRadio.id, kToolRadiusRadio.text,
                      Position(page, kToolRadiusRadio), RadioSize(page, kToolRadiusRadio));
    m_toolAxisButton = new qvOwnerDrawButton(
        page, kToolAxisSwatch.id, Position(page, kToolAxisSwatch), Size(page, kToolAxisSwatch));
    m_toolTipButton = new qvOwnerDrawButton(page, kToolTipSwatch.id, Position(page, kToolTipSwatch),
                                            Size(page, kToolTipSwatch));
}

void qvBcgToolpathPropertyPage::SetLabelTexts()
{
    for (const auto& label : kLabelTexts)
        SetControlText(label.control, GetResourceText(label.text, kSettingsTextsSection));
    // A radio button is never narrower than its text and indicator.
    for (const TemplateControl* radio : {&kFixedLengthRadio, &kToolRadiusRadio})
        if (wxWindow* control = GetControl(radio->id))
        {
            // The text has just changed, so a cached best size could still belong to the old one.
            // The template width is the lower limit: a best width of 90 pixels against a template
            // width of 80 gives 90, while 60 gives 80.
            control->InvalidateBestSize();
            const wxSize best = control->GetBestSize();
            control->SetSize(std::max(best.x, Size(GetPageWindow(), *radio).x), best.y);
        }
}

void qvBcgToolpathPropertyPage::ShowValues()
{
    SetControlValue(kSegmentsAfter, misc::from_value(m_segmentsAfterTool, 0));
    SetControlValue(kSegmentsBefore, misc::from_value(m_segmentsBeforeTool, 0));
    SetControlValue(kToolAxisLength, misc::from_value(m_toolAxisLength, 1));
    SetControlValue(kToolTipSize, misc::from_value(m_toolTipSize, 1));
    // Only the chosen button is set; the radio group clears its partner.
    SetCheck(m_toolAxisByRadius == 1 ? kToolRadius : kFixedLength, true);
}

bool qvBcgToolpathPropertyPage::DoDataExchange(bool save)
{
    if (!save)
    {
        SetLabelTexts();
        ShowValues();
        // The length can be typed only while it is a fixed value, not taken from the tool radius.
        EnableControl(kToolAxisLength, m_toolAxisByRadius == 0);
        m_toolAxisButton->SetBackgroundColor(m_toolAxisColor);
        m_toolTipButton->SetBackgroundColor(m_toolTipColor);
        return true;
    }
    // Each edit is read in turn; the first that is no number stops the
    // exchange with the framework's message and keeps its text for the user.
    const struct
    {
        int id;
        unsigned* count;
        float* number;
    } fields[] = {{kSegmentsAfter, &m_segmentsAfterTool, nullptr},
                  {kSegmentsBefore, &m_segmentsBeforeTool, nullptr},
                  {kToolAxisLength, nullptr, &m_toolAxisLength},
                  {kToolTipSize, nullptr, &m_toolTipSize}};
    // Exactly one of the two pointers is set per field, and it selects both the parser and the
    // message. Values go straight into the members, so if the axis length reads "abc", both
    // segment counts have already been replaced when the exchange stops. The record is still
    // unchanged, as only OnOK writes to it. The axis length is read even when its edit is
    // disabled, so it must be a number in either radio mode.
    for (const auto& field : fields)
    {
        const std::string text = GetControlValue(field.id);
        const bool read = field.count != nullptr ? ReadUnsigned(text, *field.count)
                                                 : ReadFloat(text, *field.number);
        if (!read)
        {
            qvVeskanUtils::MessageBoxA(
                GetResourceText(field.count != nullptr ? qvVeskGuiMessages::kEnterPositiveInteger
                                                       : qvVeskGuiMessages::kEnterNumber));
            if (wxWindow* edit = GetControl(field.id))
                edit->SetFocus();
            return false;
        }
    }
    m_toolAxisByRadius = IsChecked(kToolRadius) ? 1 : 0;
    return ValidateValues();
}

// Reports only the first broken rule, and its number doubles as the text number in the exceptions
// section. Limits are inclusive: 100000 segments pass and 100001 give text 1, an axis length of
// 0.5 gives text 2, and a tip size of 5.5 gives text 3. Refused values stay in the members, but
// returning false fails the exchange.
bool qvBcgToolpathPropertyPage::ValidateValues()
{
    int refused = 0;
    if (m_segmentsBeforeTool > m_maxSegments || m_segmentsAfterTool > m_maxSegments)
        refused = 1;
    else if (m_toolAxisLength < kMinToolAxisLength || m_toolAxisLength > kMaxToolAxisLength)
        refused = 2;
    else if (m_toolTipSize < kMinToolTipSize || m_toolTipSize > kMaxToolTipSize)
        refused = 3;
    if (refused == 0)
        return true;
    qvVeskanUtils::MessageBoxA(
        GetResourceText(static_cast<uint32_t>(refused), kSettingsExceptionsSection));
    return false;
}

bool qvBcgToolpathPropertyPage::OnInitDialog()
{
    qvBcgPropertyPage::OnInitDialog();
    // Shows the members through the loading half of DoDataExchange, which needs the swatch buttons
    // made by CreateControls.
    UpdateData(false);
    return true;
}

// The radio cases keep the member and the length edit in step with each click; a later save reads
// the button again. None of the cases touches the controller's record.
void qvBcgToolpathPropertyPage::OnCommand(int id)
{
    switch (id)
    {
    case kFixedLength:
        m_toolAxisByRadius = 0;
        EnableControl(kToolAxisLength, true);
        break;
    case kToolRadius:
        m_toolAxisByRadius = 1;
        EnableControl(kToolAxisLength, false);
        break;
    case kToolAxisColor:
        OnToolAxisColor();
        break;
    case kToolTipColor:
        OnToolTipColor();
        break;
    default:
        break;
    }
}

// The dialog opens on the button's current colour, and the referenced member changes only if the
// user confirms. After a cancel the button is simply painted again with the member's old colour.
// The parameter is a reference so that one routine serves both swatches.
void qvBcgToolpathPropertyPage::ChooseColor(qvOwnerDrawButton* button, uint32_t& color)
{
    uint32_t chosen = button->GetBrushColor();
    if (platform::kit::RunColourDialog(button->GetBrushColor(), chosen) ==
        platform::kit::kKitColourOk)
        color = chosen;
    button->SetBackgroundColor(color);
    button->Refresh();
    Invalidate();
}

void qvBcgToolpathPropertyPage::OnToolAxisColor()
{
    ChooseColor(m_toolAxisButton, m_toolAxisColor);
}

void qvBcgToolpathPropertyPage::OnToolTipColor()
{
    ChooseColor(m_toolTipButton, m_toolTipColor);
}

// Writes the members without checking them, relying on an earlier saving exchange for ranges. The
// record has to be complete before the handler is called, because the handler is told to apply
// these settings. Without a handler the record is still updated.
void qvBcgToolpathPropertyPage::OnOK()
{
    m_params->SetSegmentsBeforeTool(m_segmentsBeforeTool);
    m_params->SetSegmentsAfterTool(m_segmentsAfterTool);
    m_params->SetToolAxisByRadius(m_toolAxisByRadius == 1);
    m_params->SetToolAxisLength(m_toolAxisLength);
    m_params->SetToolAxisColor(qvVeskGuiControllerParams::FromColorRef(m_toolAxisColor));
    m_params->SetToolTipColor(qvVeskGuiControllerParams::FromColorRef(m_toolTipColor));
    m_params->SetToolTipSize(m_toolTipSize);
    if (m_handler != nullptr)
        m_handler->OnApplyFacadeSettings();
    qvBcgPropertyPage::OnOK();
}

bool qvBcgToolpathPropertyPage::OnSetActive()
{
    qvBcgPropertyPage::OnSetActive();
    // Counts the page as modified as soon as it is shown, with no edit needed.
    SetModified(true);
    Invalidate();
    return true;
}

bool qvBcgToolpathPropertyPage::OnKillActive()
{
    return qvBcgPropertyPage::OnKillActive();
}

// Order matters: the section is loaded into the record, ReadValues then copies it to the members,
// and UpdateData shows the members. Without the middle step the controls would show the old
// values, and the next OnOK would write those back over the defaults. Unsaved edits on the page
// are lost.
intptr_t qvBcgToolpathPropertyPage::LoadDefaults()
{
    LoadToolpathGraphicSection(m_iniFileName, kSettingsDefaultsSection, *m_params);
    ReadValues();
    UpdateData(false);
    Invalidate();
    return 0;
}
