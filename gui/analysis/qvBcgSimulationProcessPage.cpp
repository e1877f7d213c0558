/*
 * Builds and runs a settings page on which five check boxes can be edited and four values are only
 * shown. CreateControls has to run first, because later methods write through the label pointers
 * it sets. DoDataExchange carries the check boxes between the page and the controller's record,
 * which the page holds by reference, while SetValueTexts fills the four labels from that record.
 * OnCommand and LoadDefaults change the record at once instead of waiting for an exchange, and
 * OnOK tells the handler to apply the settings.
 */
#include "gui/analysis/qvBcgSimulationProcessPage.h"

#include <exception>

#include "foundation/misc/qvConversions.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiSettingsSections.h"
#include "gui/shell/CFontStatic.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace
{

const char* const kMainSection = "qvVeskan";
const int kTitleText = 27;

enum Control
{
    kCCWhenVerifier = 2063,
    kNotifyCollision = 1020,
    kNotifyOutOfLimits = 1021,
    kNotifyMismatch = 1022,
    kNotifyVerification = 1136,
    kCollisionControlValue = 2263,
    kToleranceValue = 2264,
    kBetweenMovesValue = 2265,
    kUnitsValue = 2266,
    kNotificationsGroup = 2074,
    kMiscellaneousGroup = 2075,
    kSimulationGroup = 1197,
    kToleranceLabel = 1198,
    kCollisionControlLabel = 1199,
    kBetweenMovesLabel = 1200,
    kUnitsLabel = 1201
};

// Pairs each control id with a text number in kSettingsTextsSection. SetLabelTexts walks the whole
// table, so a new captioned control needs just another entry here.
const struct
{
    int control;
    int text;
} kLabelTexts[] = {
    {kCCWhenVerifier, 36},        {kMiscellaneousGroup, 37}, {kNotifyCollision, 38},
    {kNotifyOutOfLimits, 39},     {kNotifyMismatch, 40},     {kNotifyVerification, 41},
    {kNotificationsGroup, 42},    {kSimulationGroup, 43},    {kToleranceLabel, 44},
    {kCollisionControlLabel, 45}, {kBetweenMovesLabel, 46},  {kUnitsLabel, 47}};

// Texts of the main section that the page shows once it is initialised.
const qvVeskDialogText kInitTexts[] = {{kCCWhenVerifier, 111}, {kNotificationsGroup, 33},
                                       {kNotifyCollision, 34}, {kNotifyOutOfLimits, 35},
                                       {kNotifyMismatch, 36},  {kNotifyVerification, 72},
                                       {kSimulationGroup, 84}, {kMiscellaneousGroup, 120}};

const int kPageText = 83;
const int kOnText = 86;
const int kOffText = 87;
const int kMetricText = 64;
const int kInchText = 65;

// A value label one row high and wide enough for its longest text.
const wxSize kValueSize(90, 10);

std::string OnOff(bool on)
{
    return GetResourceText(on ? kOnText : kOffText, kMainSection);
}

} // namespace

// The page title is looked up before the page exists, while the base class is constructed. The
// class declares m_iniFileName as a reference, so the caller's string, like params, must live as
// long as the page; a temporary would leave LoadDefaults reading a dead object.
qvBcgSimulationProcessPage::qvBcgSimulationProcessPage(qvVeskGuiNotificationHandler* handler,
                                                       qvVeskGuiControllerParams& params,
                                                       bool collisionEngineAvailable,
                                                       bool verificationMode,
                                                       const std::string& iniFileName)
    : qvBcgPropertyPage(GetResourceText(kTitleText, kSettingsTextsSection)), m_handler(handler),
      m_params(params), m_collisionEngineAvailable(collisionEngineAvailable),
      m_verificationMode(verificationMode), m_iniFileName(iniFileName)
{
}

// The English captions given here are first texts, which SetLabelTexts later replaces by control
// id. The windows are children of the page, which destroys them, and SetSizer hands the page the
// whole sizer tree, so nothing is deleted here.
void qvBcgSimulationProcessPage::CreateControls(HWND pageHandle)
{
    wxWindow* page = platform::kit::ToWindow(pageHandle);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* simulation =
        new wxStaticBoxSizer(new wxStaticBox(page, kSimulationGroup, "Simulation"), wxVERTICAL);
    auto* values = new wxFlexGridSizer(2, wxSize(8, 4));
    const wxSize valueSize = page->ConvertDialogToPixels(kValueSize);
    // Adds one caption and one value label, which fill one row of the two-column grid, so the four
    // calls below make four rows. The order of the calls is the order on the page. The minimum
    // size keeps the sizer from shrinking a label to its current short text, leaving room when a
    // longer one is set.
    auto row = [&](int label, const char* text, int value) -> CFontStatic*
    {
        values->Add(new wxStaticText(page, label, text), 0, wxALIGN_CENTER_VERTICAL);
        auto* shown = new CFontStatic(page, value, "Static", wxDefaultPosition, valueSize);
        shown->SetMinSize(valueSize);
        values->Add(shown, 0, wxALIGN_CENTER_VERTICAL);
        return shown;
    };
    m_collisionControl = row(kCollisionControlLabel, "Collision control", kCollisionControlValue);
    m_tolerance = row(kToleranceLabel, "Collision tolerance", kToleranceValue);
    m_betweenMoves = row(kBetweenMovesLabel, "Between moves collision control", kBetweenMovesValue);
    m_units = row(kUnitsLabel, "Display unit system", kUnitsValue);
    simulation->Add(values, 0, wxALL, 4);
    column->Add(simulation, 0, wxEXPAND | wxALL, 6);

    auto* notifications = new wxStaticBoxSizer(
        new wxStaticBox(page, kNotificationsGroup, "Notifications"), wxVERTICAL);
    notifications->Add(new wxCheckBox(page, kNotifyCollision, "Geometrical Collision"), 0, wxALL,
                       3);
    notifications->Add(new wxCheckBox(page, kNotifyOutOfLimits, "Axis Limits Overrun"), 0, wxALL,
                       3);
    notifications->Add(new wxCheckBox(page, kNotifyMismatch, "Axis Value Mismatch"), 0, wxALL, 3);
    notifications->Add(new wxCheckBox(page, kNotifyVerification, "Material Collision"), 0, wxALL,
                       3);
    column->Add(notifications, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* miscellaneous = new wxStaticBoxSizer(
        new wxStaticBox(page, kMiscellaneousGroup, "Miscellaneous"), wxVERTICAL);
    miscellaneous->Add(new wxCheckBox(page, kCCWhenVerifier,
                                      "Enable geometry collision checking when Oribel is enabled"),
                       0, wxALL, 3);
    column->Add(miscellaneous, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    page->SetSizer(column);
}

void qvBcgSimulationProcessPage::SetLabelTexts()
{
    for (const auto& label : kLabelTexts)
        SetControlText(label.control, GetResourceText(label.text, kSettingsTextsSection));
}

// Rereads the record, so it must be called again after the record changes. An exception from a
// text lookup or conversion is shown in a message box and goes no further; labels after the
// failing one then keep their previous text.
void qvBcgSimulationProcessPage::SetValueTexts()
{
    try
    {
        GetPageWindow()->SetLabel(
            platform::kit::FromAnsi(GetResourceText(kPageText, kMainSection)));
        m_collisionControl->SetLabel(
            platform::kit::FromAnsi(OnOff(m_params.GetCollisionControlEnabled())));
        const double tolerance = m_params.GetCollisionTolerance();
        m_tolerance->SetLabel(platform::kit::FromAnsi(misc::from_value(tolerance, 0)));
        m_betweenMoves->SetLabel(
            platform::kit::FromAnsi(OnOff(m_params.GetBetweenMovesCollisionControl())));
        m_units->SetLabel(platform::kit::FromAnsi(
            GetResourceText(m_params.GetMetricUnits() ? kMetricText : kInchText, kMainSection)));
    }
    catch (const std::exception& e)
    {
        qvVeskanUtils::MessageBoxA(e.what());
    }
}

// Saving writes only the five check boxes to the record, because the collision control, tolerance,
// between moves and unit values are not edited here. Loading sets captions and value labels before
// the checks. There is no input to refuse, so both directions return true.
bool qvBcgSimulationProcessPage::DoDataExchange(bool save)
{
    if (save)
    {
        m_params.SetEnableCCWhenVerifierEnabled(IsChecked(kCCWhenVerifier));
        m_params.SetNotifyCollision(IsChecked(kNotifyCollision));
        m_params.SetNotifyMismatch(IsChecked(kNotifyMismatch));
        m_params.SetNotifyOutOfLimits(IsChecked(kNotifyOutOfLimits));
        m_params.SetNotifyVerification(IsChecked(kNotifyVerification));
        StoreValues();
    }
    else
    {
        SetLabelTexts();
        SetValueTexts();
        SetCheck(kCCWhenVerifier, m_params.GetEnableCCWhenVerifierEnabled());
        SetCheck(kNotifyCollision, m_params.GetNotifyCollision());
        SetCheck(kNotifyMismatch, m_params.GetNotifyMismatch());
        SetCheck(kNotifyOutOfLimits, m_params.GetNotifyOutOfLimits());
        SetCheck(kNotifyVerification, m_params.GetNotifyVerification());
        ShowValues();
    }
    Invalidate();
    return true;
}

bool qvBcgSimulationProcessPage::OnInitDialog()
{
    qvBcgPropertyPage::OnInitDialog();
    // These pointers stay null until CreateControls has run, so the controls must exist before
    // this point.
    for (CFontStatic* value : {m_collisionControl, m_tolerance, m_betweenMoves, m_units})
        value->SetFontStyle(1);
    // With collision control off there are no collisions to notify, so the box is disabled. Its
    // check is not cleared here, and the stored preference is left as it was.
    if (!m_params.GetCollisionControlEnabled())
        EnableControl(kNotifyCollision, false);
    // The table's size is passed in bytes, not as a number of entries.
    SetDialogTexts(*GetPageWindow(), kInitTexts, sizeof kInitTexts);
    GetPageWindow()->Layout();
    return true;
}

// Reacts only to the collision checking box, and only if the engine is available and verification
// mode is on; otherwise the click just changes the box until the next save. When it does react,
// the box drives collision control itself: clearing it sets the record's flag to false, disables
// the collision notification box and changes the value label to the off text, all before OK is
// pressed.
void qvBcgSimulationProcessPage::OnCommand(int id)
{
    if (id != kCCWhenVerifier || !m_collisionEngineAvailable || !m_verificationMode)
        return;
    const bool checked = IsChecked(kCCWhenVerifier);
    m_params.SetCollisionControlEnabled(checked);
    EnableControl(kNotifyCollision, checked);
    m_collisionControl->SetLabel(platform::kit::FromAnsi(OnOff(checked)));
    m_collisionControl->Refresh();
}

intptr_t qvBcgSimulationProcessPage::LoadDefaults()
{
    // The defaults are loaded into a copy, because the section may hold more than this page should
    // reset. Only the four values shown as labels are then copied back, so the notification
    // choices in the record survive.
    qvVeskGuiControllerParams defaults = m_params;
    LoadSimulationSection(m_iniFileName, kSettingsDefaultsSection, defaults);
    m_params.SetCollisionControlEnabled(defaults.GetCollisionControlEnabled());
    m_params.SetCollisionTolerance(defaults.GetCollisionTolerance());
    m_params.SetBetweenMovesCollisionControl(defaults.GetBetweenMovesCollisionControl());
    m_params.SetMetricUnits(defaults.GetMetricUnits());
    // The check boxes show what the user made of them, which the defaults
    // leave alone; only the texts and the values shown are loaded again.
    SetLabelTexts();
    // Must follow the four setters above, since it reads the labels' values from m_params and
    // would otherwise show the old ones.
    SetValueTexts();
    // Collision notifications can only be chosen while collision control is on.
    EnableControl(kNotifyCollision, m_params.GetCollisionControlEnabled());
    Invalidate();
    return 0;
}

// Does not read the check boxes itself, so a saving DoDataExchange has to come before it for the
// handler to see the user's choices. A null handler is allowed and skips only the notification.
void qvBcgSimulationProcessPage::OnOK()
{
    if (m_handler != nullptr)
        m_handler->OnApplyFacadeSettings();
    qvBcgPropertyPage::OnOK();
}

bool qvBcgSimulationProcessPage::OnKillActive()
{
    return qvBcgPropertyPage::OnKillActive();
}

bool qvBcgSimulationProcessPage::OnSetActive()
{
    qvBcgPropertyPage::OnSetActive();
    // Marks the page as modified on each activation, even if the user has changed nothing yet.
    SetModified(true);
    Invalidate();
    return true;
}
