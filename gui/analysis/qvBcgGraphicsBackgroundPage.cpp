/*
 * Runs a property page for the graphics background, the coordinate cross, the ruler, the centre
 * points and the animation length. The settings live in m_params: DoDataExchange(false) copies
 * them into the controls and DoDataExchange(true) reads the controls back. The radio buttons and
 * colour swatches write to m_params as soon as they are used, while the check boxes, lists and
 * slider wait for the save. CreateControls has to run before anything that touches a control,
 * because controls are found by id or through the button pointers it sets.
 */
#include "gui/analysis/qvBcgGraphicsBackgroundPage.h"

#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiSettingsSections.h"
#include "gui/shell/qvOwnerDrawButton.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace
{

const int kTitleText = 28;
// Looked up in the exceptions section, so it does not share a numbering with the title and label
// texts, which come from the texts section.
const int kSamePositionText = 4;

// Ids must stay unique within the page, since texts, check marks and enable states are set by id.
// Captions have ids of their own for the same reason.
enum Control
{
    kSolid = 1203,
    kGradient = 1204,
    kSolidColor = 1217,
    kStartColor = 1215,
    kEndColor = 1216,
    kStartLabel = 1207,
    kEndLabel = 1208,
    kOrientation = 1205,
    kOrientationLabel = 1209,
    kCoordinateSystem = 1222,
    kCrossPosition = 1213,
    kCrossPositionLabel = 2276,
    kRuler = 1219,
    kRulerPosition = 1214,
    kRulerPositionLabel = 2277,
    kCenterPoint = 2249,
    kMachineCenterPoint = 2250,
    kAnimation = 1220,
    // These three are captions under the slider, not choices that can be selected.
    kAnimationDisabled = 2239,
    kAnimationMedium = 2240,
    kAnimationSlow = 2241,
    kBackgroundGroup = 1206,
    kScreenObjectsGroup = 2237,
    kAnimationGroup = 2238
};

// Pairs a control with the number of its resource text. The colour buttons, the lists and the
// slider have no caption and so no entry; a new caption without an entry keeps the English text
// given in CreateControls.
const struct
{
    int control;
    int text;
} kLabelTexts[] = {{kBackgroundGroup, 10},
                   {kSolid, 11},
                   {kGradient, 12},
                   {kStartLabel, 17},
                   {kEndLabel, 18},
                   {kScreenObjectsGroup, 48},
                   {kAnimationGroup, 49},
                   {kAnimationDisabled, 50},
                   {kAnimationMedium, 51},
                   {kAnimationSlow, 52},
                   {kOrientationLabel, 53},
                   {kCoordinateSystem, 54},
                   {kRuler, 55},
                   {kCenterPoint, 57},
                   {kCrossPositionLabel, 60},
                   {kRulerPositionLabel, 61},
                   {kMachineCenterPoint, 62}};

// The gradient types 1..4 by their list texts.
const int kOrientationTexts[] = {13, 14, 15, 16};
// The list's items in order, for the positions 0..4.
const int kPositionTexts[] = {21, 22, 25, 23, 24};
// A list's text is compared in at most this many characters.
const size_t kListTextLength = 99;

// One slider notch adds this much length, so the slider covers lengths from 0 to 1200.
const unsigned kAnimationStep = 120;
const int kAnimationSteps = 10;

// Fixed by the defaults, whatever the file holds: a dark blue background
// under a grey-to-white horizontal gradient.
const mmedia::qvColor kDefaultSolid(0.0f, 0.0f, 0.6f);
// All three channels are equal in both colours (0x64 is 100 of 255), so the channel order does not
// matter here.
const uint32_t kDefaultGradientStart = 0x646464;
const uint32_t kDefaultGradientEnd = 0xFFFFFF;

// Used both to fill the lists and to recognise the chosen item later, so both sides of that
// comparison come from the same lookup.
std::string PagesText(int id)
{
    return GetResourceText(static_cast<uint32_t>(id), kSettingsTextsSection);
}

} // namespace

// Rounds down to a whole notch: 600 gives 5, while 250 gives 2 and would be stored back as 240.
// Lengths below 120, and those from 1320 up, which would need an eleventh notch, give 0 rather
// than the nearest end.
int qvBcgGraphicsBackgroundPage::AnimationPosition(unsigned length)
{
    if (length >= kAnimationStep && length / kAnimationStep <= unsigned(kAnimationSteps))
        return static_cast<int>(length / kAnimationStep);
    return 0;
}

// Inverse of AnimationPosition for whole notches: 5 gives 600. A negative position is raised to 0
// before the cast, which would otherwise turn it into a huge unsigned length.
unsigned qvBcgGraphicsBackgroundPage::AnimationLength(int position)
{
    return static_cast<unsigned>(position < 0 ? 0 : position) * kAnimationStep;
}

// The ini file is not read here; its name is kept for LoadDefaults.
qvBcgGraphicsBackgroundPage::qvBcgGraphicsBackgroundPage(qvVeskGuiNotificationHandler* handler,
                                                         qvVeskGuiControllerParams& params,
                                                         const std::string& iniFileName)
    : qvBcgPropertyPage(PagesText(kTitleText)), m_handler(handler), m_params(params),
      m_iniFileName(iniFileName)
{
}

// The English captions are placeholders that SetLabelTexts replaces, and the lists stay empty
// until ShowValues fills them. Nothing here is deleted by hand: wxWidgets lets the parent window
// own its child controls, and the page owns the sizers once SetSizer has run.
void qvBcgGraphicsBackgroundPage::CreateControls(HWND pageHandle)
{
    wxWindow* page = platform::kit::ToWindow(pageHandle);
    // The size is given in dialog units, so the swatches scale with the page's font.
    const wxSize swatch = page->ConvertDialogToPixels(wxSize(25, 14));
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* background = new wxStaticBoxSizer(
        new wxStaticBox(page, kBackgroundGroup, "Background color"), wxVERTICAL);
    auto* solidRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens a new group, which the Gradient button created below joins because it lacks
    // the flag. Without that, the two would not exclude each other.
    solidRow->Add(
        new wxRadioButton(page, kSolid, "Solid", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
        wxALIGN_CENTER_VERTICAL);
    solidRow->AddStretchSpacer();
    m_solidButton = new qvOwnerDrawButton(page, kSolidColor, wxDefaultPosition, swatch);
    solidRow->Add(m_solidButton, 0, wxALIGN_CENTER_VERTICAL);
    background->Add(solidRow, 0, wxEXPAND | wxALL, 3);
    auto* gradientRow = new wxBoxSizer(wxHORIZONTAL);
    gradientRow->Add(new wxRadioButton(page, kGradient, "Gradient"), 0, wxALIGN_CENTER_VERTICAL);
    gradientRow->AddStretchSpacer();
    gradientRow->Add(new wxStaticText(page, kStartLabel, "Start"), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_startButton = new qvOwnerDrawButton(page, kStartColor, wxDefaultPosition, swatch);
    gradientRow->Add(m_startButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    gradientRow->Add(new wxStaticText(page, kEndLabel, "End"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                     4);
    m_endButton = new qvOwnerDrawButton(page, kEndColor, wxDefaultPosition, swatch);
    gradientRow->Add(m_endButton, 0, wxALIGN_CENTER_VERTICAL);
    background->Add(gradientRow, 0, wxEXPAND | wxALL, 3);
    auto* orientationRow = new wxBoxSizer(wxHORIZONTAL);
    orientationRow->Add(new wxStaticText(page, kOrientationLabel, "Orientation"), 1,
                        wxALIGN_CENTER_VERTICAL);
    orientationRow->Add(new wxChoice(page, kOrientation), 1, wxALIGN_CENTER_VERTICAL);
    background->Add(orientationRow, 0, wxEXPAND | wxALL, 3);
    column->Add(background, 0, wxEXPAND | wxALL, 6);

    auto* objects = new wxStaticBoxSizer(
        new wxStaticBox(page, kScreenObjectsGroup, "Screen Objects"), wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 4));
    // Columns count from 0, so this is the third one: the position lists take up the spare width.
    grid->AddGrowableCol(2);
    // Adds one grid row. It must add exactly three items, as the grid has three columns and one
    // more or less would shift the rows that follow.
    auto positioned = [&](int check, const char* text, int label, int list)
    {
        grid->Add(new wxCheckBox(page, check, text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(page, label, "Position"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxChoice(page, list), 1, wxEXPAND);
    };
    positioned(kCoordinateSystem, "Coordinate System", kCrossPositionLabel, kCrossPosition);
    positioned(kRuler, "Ruler", kRulerPositionLabel, kRulerPosition);
    objects->Add(grid, 0, wxEXPAND | wxALL, 3);
    objects->Add(new wxCheckBox(page, kCenterPoint, "Show Workpiece Center Point"), 0, wxALL, 3);
    objects->Add(new wxCheckBox(page, kMachineCenterPoint, "Show Machine Center Point"), 0, wxALL,
                 3);
    column->Add(objects, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* animation =
        new wxStaticBoxSizer(new wxStaticBox(page, kAnimationGroup, "Animation Speed"), wxVERTICAL);
    // The slider counts notches, not lengths; AnimationPosition and AnimationLength convert
    // between the two.
    auto* slider = new wxSlider(page, kAnimation, 0, 0, kAnimationSteps, wxDefaultPosition,
                                wxDefaultSize, wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    slider->SetTickFreq(1);
    animation->Add(slider, 0, wxEXPAND | wxALL, 3);
    auto* speeds = new wxBoxSizer(wxHORIZONTAL);
    // The first two captions share the spare width and the last takes none, which pushes it to the
    // slider's right end.
    speeds->Add(new wxStaticText(page, kAnimationDisabled, "Disabled"), 1);
    speeds->Add(new wxStaticText(page, kAnimationMedium, "Medium"), 1, 0);
    speeds->Add(new wxStaticText(page, kAnimationSlow, "Slow"), 0);
    animation->Add(speeds, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
    column->Add(animation, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    page->SetSizer(column);
}

void qvBcgGraphicsBackgroundPage::SetLabelTexts()
{
    for (const auto& label : kLabelTexts)
        SetControlText(label.control, PagesText(label.text));
}

// Items are appended in the order of kPositionTexts, so an item's index is the stored position:
// position 2 shows text 25. A position outside 0 to 4 leaves the list without a selection.
void qvBcgGraphicsBackgroundPage::FillPositionList(int id, int position)
{
    auto* list = static_cast<wxChoice*>(GetControl(id));
    // The list is refilled each time values are shown, so the old items have to go or they would
    // appear twice.
    list->Clear();
    for (int text : kPositionTexts)
        list->Append(platform::kit::FromAnsi(PagesText(text)));
    list->SetSelection(position >= 0 && position < 5 ? position : wxNOT_FOUND);
}

// Works from the shown text rather than the list index. The first match wins, so text 25 gives
// position 2, and a text that matches none gives 0.
int qvBcgGraphicsBackgroundPage::ReadPosition(int id) const
{
    const std::string text = GetListText(id).substr(0, kListTextLength);
    for (int position = 0; position < 5; ++position)
        if (text == PagesText(kPositionTexts[position]))
            return position;
    return 0;
}

void qvBcgGraphicsBackgroundPage::ShowValues()
{
    auto* orientation = static_cast<wxChoice*>(GetControl(kOrientation));
    orientation->Clear();
    for (int text : kOrientationTexts)
        orientation->Append(platform::kit::FromAnsi(PagesText(text)));
    const int kind = m_params.GetBackgroundGradient().GetKind();
    // Gradient kinds count from 1 and list items from 0: kind 3 selects item 2, which shows text
    // 15. A kind outside 1 to 4 selects nothing.
    orientation->SetSelection(kind >= 1 && kind <= 4 ? kind - 1 : wxNOT_FOUND);
    static_cast<wxSlider*>(GetControl(kAnimation))
        ->SetValue(AnimationPosition(m_params.GetAnimationLength()));
    SetCheck(kCoordinateSystem, m_params.GetCompassDisplayed());
    SetCheck(kRuler, m_params.GetRulerDisplayed());
    SetCheck(kCenterPoint, m_params.GetShowCenterPoint());
    SetCheck(kMachineCenterPoint, m_params.GetShowMachineCenterPoint());
    FillPositionList(kCrossPosition, m_params.GetCoordinateCrossPosition());
    FillPositionList(kRulerPosition, m_params.GetRulerPosition());
}

// Takes solid or gradient from m_params, not from the radio buttons, so the caller must have
// stored that choice first. Colours are not read here, because ChooseColor has already stored
// them.
void qvBcgGraphicsBackgroundPage::StoreValues()
{
    if (m_params.GetSolidBackground())
    {
        m_params.SetGradientBackground(false);
    }
    else
    {
        m_params.SetGradientBackground(true);
        const std::string text = GetListText(kOrientation).substr(0, kListTextLength);
        // This is a local copy, so a new kind counts only once SetBackgroundGradient hands it
        // back. If the list text matches none of the four, the previous kind stays.
        mmedia::qvColorGradient gradient = m_params.GetBackgroundGradient();
        for (int kind = 1; kind <= 4; ++kind)
            if (text == PagesText(kOrientationTexts[kind - 1]))
                gradient.SetKind(kind);
        m_params.SetBackgroundGradient(gradient);
    }
    m_params.SetCompassDisplayed(IsChecked(kCoordinateSystem));
    m_params.SetCoordinateCrossPosition(ReadPosition(kCrossPosition));
    m_params.SetRulerDisplayed(IsChecked(kRuler));
    m_params.SetRulerPosition(ReadPosition(kRulerPosition));
    m_params.SetAnimationLength(AnimationLength(GetSliderPosition(kAnimation)));
    m_params.SetShowCenterPoint(IsChecked(kCenterPoint));
    m_params.SetShowMachineCenterPoint(IsChecked(kMachineCenterPoint));
}

// The colour controls follow the background choice in m_params, but the position lists follow the
// check boxes as they stand on screen. Both must therefore be up to date before this is called.
void qvBcgGraphicsBackgroundPage::UpdateEnableStates()
{
    const bool enabled = m_params.GetLayoutParams().GetEnableGraphicsAndBackground();
    const bool solid = m_params.GetSolidBackground();
    // A host that switches the page off means all of it, the animation too.
    EnableControl(kSolidColor, solid && enabled);
    // The gradient controls are the counterpart of the solid swatch: at most one of the two sets
    // is enabled, and neither when the host switches the page off.
    for (int id : {kStartColor, kStartLabel, kEndColor, kEndLabel, kOrientation, kOrientationLabel})
        EnableControl(id, !solid && enabled);
    for (int id :
         {kBackgroundGroup, kSolid, kGradient, kScreenObjectsGroup, kCoordinateSystem,
          kCrossPositionLabel, kRuler, kRulerPositionLabel, kCenterPoint, kMachineCenterPoint,
          kAnimationGroup, kAnimation, kAnimationDisabled, kAnimationMedium, kAnimationSlow})
        EnableControl(id, enabled);
    EnableControl(kCrossPosition, enabled && IsChecked(kCoordinateSystem));
    EnableControl(kRulerPosition, enabled && IsChecked(kRuler));
}

bool qvBcgGraphicsBackgroundPage::DoDataExchange(bool save)
{
    if (save)
    {
        // The radio choice goes into m_params first, because StoreValues branches on it.
        if (IsChecked(kSolid))
            m_params.SetSolidBackground(true);
        else
            m_params.SetGradientBackground(true);
        StoreValues();
        return true;
    }
    SetLabelTexts();
    // ShowValues sets the check boxes that UpdateEnableStates then reads, so the two cannot change
    // places.
    ShowValues();
    UpdateEnableStates();
    m_solidButton->SetBackgroundColor(m_params.GetBackgroundColorRef());
    m_startButton->SetBackgroundColor(m_params.GetGradientStartColorRef());
    m_endButton->SetBackgroundColor(m_params.GetGradientEndColorRef());
    SetCheck(m_params.GetSolidBackground() ? kSolid : kGradient, true);
    return true;
}

bool qvBcgGraphicsBackgroundPage::OnInitDialog()
{
    qvBcgPropertyPage::OnInitDialog();
    SetCheck(kCoordinateSystem, m_params.GetCompassDisplayed());
    SetCheck(kRuler, m_params.GetRulerDisplayed());
    SetCheck(kCenterPoint, m_params.GetShowCenterPoint());
    SetCheck(kMachineCenterPoint, m_params.GetShowMachineCenterPoint());
    UpdateData(false);
    // The resource texts can be wider or narrower than the placeholders, so the sizers are laid
    // out again once the values have been exchanged.
    GetPageWindow()->Layout();
    return true;
}

// A button that is neither the solid nor the start swatch is taken to be the end swatch, as in
// ChooseColor; a fourth swatch would need a branch in both.
uint32_t qvBcgGraphicsBackgroundPage::RecordColor(const qvOwnerDrawButton* button) const
{
    if (button == m_solidButton)
        return m_params.GetBackgroundColorRef();
    if (button == m_startButton)
        return m_params.GetGradientStartColorRef();
    return m_params.GetGradientEndColorRef();
}

void qvBcgGraphicsBackgroundPage::ChooseColor(qvOwnerDrawButton* button)
{
    uint32_t chosen = button->GetBrushColor();
    if (platform::kit::RunColourDialog(button->GetBrushColor(), chosen) ==
        platform::kit::kKitColourOk)
    {
        if (button == m_solidButton)
            m_params.SetBackgroundColorRef(chosen);
        else if (button == m_startButton)
            m_params.SetGradientStartColorRef(chosen);
        else
            m_params.SetGradientEndColorRef(chosen);
    }
    // The swatch is painted from m_params rather than from the dialog's result, so it shows the
    // stored colour whether or not the dialog was confirmed.
    button->SetBackgroundColor(RecordColor(button));
    button->Refresh();
    Invalidate();
}

void qvBcgGraphicsBackgroundPage::OnCommand(int id)
{
    switch (id)
    {
    case kSolid:
        // Stored before the enable states are updated, since those are derived from m_params.
        m_params.SetSolidBackground(true);
        UpdateEnableStates();
        break;
    case kGradient:
        m_params.SetGradientBackground(true);
        UpdateEnableStates();
        break;
    case kCoordinateSystem:
        // The host's switch need not be checked here: when it is off, UpdateEnableStates disables
        // this check box too, so it cannot be clicked.
        EnableControl(kCrossPosition, IsChecked(kCoordinateSystem));
        break;
    case kRuler:
        EnableControl(kRulerPosition, IsChecked(kRuler));
        break;
    case kSolidColor:
        ChooseColor(m_solidButton);
        break;
    case kStartColor:
        ChooseColor(m_startButton);
        break;
    case kEndColor:
        ChooseColor(m_endButton);
        break;
    default:
        break;
    }
}

intptr_t qvBcgGraphicsBackgroundPage::LoadDefaults()
{
    // Has to come first, because the calls below replace the colours and gradient kind that the
    // section may have supplied.
    LoadBackgroundSection(m_iniFileName, kSettingsDefaultsSection, m_params);
    m_params.SetBackgroundColor(kDefaultSolid);
    m_params.SetGradientBackground(true);
    m_params.SetGradientStartColorRef(kDefaultGradientStart);
    m_params.SetGradientEndColorRef(kDefaultGradientEnd);
    // Fetched after the colours are set, so that handing the copy back does not bring older
    // gradient values with it.
    mmedia::qvColorGradient gradient = m_params.GetBackgroundGradient();
    gradient.SetKind(mmedia::qvColorGradient::Horizontal);
    m_params.SetBackgroundGradient(gradient);
    // The defaults went straight into m_params, so the controls are refreshed from there; a save
    // at this point would overwrite them with the old control values.
    UpdateData(false);
    Invalidate();
    return 0;
}

// Refuses to leave the page while the cross and the ruler have the same position, and shows a
// message instead. The check boxes are not consulted, so the positions must differ even when one
// of the objects is switched off.
bool qvBcgGraphicsBackgroundPage::OnKillActive()
{
    if (ReadPosition(kCrossPosition) == ReadPosition(kRulerPosition))
    {
        qvVeskanUtils::MessageBoxA(GetResourceText(kSamePositionText, kSettingsExceptionsSection));
        return false;
    }
    return qvBcgPropertyPage::OnKillActive();
}

void qvBcgGraphicsBackgroundPage::OnOK()
{
    // The page can be used without a handler; the settings are then not announced to anyone. With
    // one, it is told before the base class finishes.
    if (m_handler != nullptr)
        m_handler->OnApplyFacadeSettings();
    qvBcgPropertyPage::OnOK();
}

bool qvBcgGraphicsBackgroundPage::OnSetActive()
{
    qvBcgPropertyPage::OnSetActive();
    // Marks the page as modified each time it is activated, whether or not a control has been
    // changed.
    SetModified(true);
    Invalidate();
    return true;
}
