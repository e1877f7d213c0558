/*
 * Runs the bar that picks a tool-path draw mode and edits the colour scheme belonging to it. The
 * scheme lives in three places: the visible list, the bar's copy m_schemes and the manager's
 * settings; edits start in the list and reach the settings and the drawing when OnRefresh applies
 * them. Two lists share one area, and the draw mode in the settings decides which is active, so a
 * page is switched before the new mode is stored. When a rebuild fails, the bar falls back to mode
 * 0, or to mode 2 if plain drawing is impossible.
 */
#include "gui/analysis/qvVeskBarToolpathAnalysis.h"

#include <functional>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvColorListControl.h"
#include "gui/analysis/qvColorListControl2.h"
#include "gui/analysis/qvColorSchemaAdjustRunner.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{

using tpgraphic::qvToolpathColorScheme;

const char* const kAnalysisTextSection = "Toolpath";
const int kTextComboTitle = 20;
const int kTextPrompt = 21;
const char* const kUndefinedSelection = "Undefined selection. Review the code.";
const char* const kUndefinedList = "Undefined color list control!";
const char* const kInvalidSelection = "Invalid selection in colorization mode - review the code!";
// Two thresholds closer than this count as one.
const double kThresholdTolerance = 1e-12;

// The template in dialog units: the lists' placeholder and the prompt.
const wxSize kTemplateSize(99, 36);
const wxPoint kPlaceholderPosition(0, 20);
const wxSize kPlaceholderSize(100, 16);
const wxPoint kPromptPosition(3, 24);
const wxSize kPromptSize(96, 8);

// The records of the axis edits: which row changed.
const int kModifyRowAdded = 1;
const int kModifyRowDeleted = 2;

// InitializeBar binds a menu handler and an update handler for each command in this table. A new
// command needs an entry here as well as its cases in OnCommand and IsCommandEnabled.
const int kCommands[] = {
    qvVeskBarToolpathAnalysis::kCommandSelectScheme, qvVeskBarToolpathAnalysis::kCommandRefresh,
    qvVeskBarToolpathAnalysis::kCommandAdd,          qvVeskBarToolpathAnalysis::kCommandDelete,
    qvVeskBarToolpathAnalysis::kCommandAdjust,       qvVeskBarToolpathAnalysis::kCommandAutoadjust};

bool IsOneOf(int mode, std::initializer_list<int> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

bool IsAngleScaleMode(int mode)
{
    return mode == 4 || mode == 5;
}

bool IsAngleChangeMode(int mode)
{
    return mode == 8 || mode == 9;
}

// The modes of real thresholds: the second list's, with the range dialogs.
bool IsRangeMode(int mode)
{
    return qvColorListControl2::IsIntervalMode(mode);
}

double KeyValue(const std::string& key)
{
    // Starts at zero, which is the result if the conversion writes nothing.
    double value = 0.0;
    misc::to_value(key, value);
    return value;
}

// The keys of the first and the last entry.
void ReadBounds(const qvToolpathColorScheme& scheme, double& lower, double& upper)
{
    // A bound whose entry cannot be fetched keeps the value the caller put in, so both variables
    // should be initialised before the call.
    std::string key;
    float red = 0, green = 0, blue = 0;
    if (scheme.GetRGB(0, key, red, green, blue))
        lower = KeyValue(key);
    if (scheme.GetRGB(static_cast<int>(scheme.Size()) - 1, key, red, green, blue))
        upper = KeyValue(key);
}

// Gives entry i the key lower + i (upper - lower) / (n - 1). The entries pass
// through keys no entry holds, so that a new key that another entry still
// carries is not refused on the way; a key refused in the end stays as it was.
void Redistribute(qvToolpathColorScheme& scheme, double lower, double upper)
{
    // The formula needs at least two entries, since one entry would divide by zero; AdjustRange
    // checks the size first. With lower 0, upper 1 and five entries the keys become 0, 0.25, 0.5,
    // 0.75 and 1.
    const size_t n = scheme.Size();
    std::vector<std::string> old(n);
    float red = 0, green = 0, blue = 0;
    for (size_t i = 0; i < n; ++i)
        scheme.GetRGB(static_cast<int>(i), old[i], red, green, blue);
    std::vector<std::string> passing(n);
    for (size_t i = 0; i < n; ++i)
    {
        passing[i] = "\x01" + std::to_string(i);
        // An entry that cannot take its passing key keeps the old one, and the second loop then
        // starts from that.
        if (!scheme.SetRGBProperty(old[i], passing[i]))
            passing[i] = old[i];
    }
    for (size_t i = 0; i < n; ++i)
    {
        const double key =
            lower + static_cast<double>(i) * (upper - lower) / static_cast<double>(n - 1);
        // A refused final key would leave the entry under its passing key, so the old key is put
        // back. Where the entry never left its old key there is nothing to restore.
        if (!scheme.SetRGBProperty(passing[i], misc::from_value(key)) && passing[i] != old[i])
            scheme.SetRGBProperty(passing[i], old[i]);
    }
}

// Shows what a step of the bar threw; call inside a catch block.
void ShowCurrentError()
{
    // The bare throw raises the exception in flight again so that the handlers below can sort it
    // by type. With none in flight it would end the program through std::terminate.
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        qvVeskanUtils::MessageBoxA(e.what());
    }
    catch (const misc::qvException& e)
    {
        qvVeskanUtils::MessageBoxA(e.GetErrorMessage());
    }
    catch (...)
    {
        qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kUnknownException));
    }
}

// Runs a step and turns whatever it throws into a message box, so that nothing escapes into the
// event loop. False means the step threw. A step that merely returned early still gives true,
// which is why ApplyScheme and OnAutoadjust test a separate flag for the rebuild.
template <class Step> bool RunShown(Step&& step)
{
    try
    {
        step();
        return true;
    }
    catch (...)
    {
        ShowCurrentError();
        return false;
    }
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskBarToolpathAnalysis, qvVeskBar);

qvVeskBarToolpathAnalysis::qvVeskBarToolpathAnalysis()
    : m_adjustDialogs(new qvColorSchemaAdjustRunner)
{
}

qvVeskBarToolpathAnalysis::~qvVeskBarToolpathAnalysis() = default;

bool qvVeskBarToolpathAnalysis::InitializeBar()
{
    if (!qvVeskBar::InitializeBar())
        return false;
    SetSize(ConvertDialogToPixels(kTemplateSize));
    // The order matters: the lists are placed below the toolbar and need its height, and the combo
    // box bound further down is created along with the toolbar.
    CreateToolbar();
    CreateLists();
    Attach(this);
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskBarToolpathAnalysis::OnKitMessage, this);
    m_combo->Bind(wxEVT_CHOICE, &qvVeskBarToolpathAnalysis::OnChoice, this);
    for (int command : kCommands)
    {
        Bind(wxEVT_MENU, &qvVeskBarToolpathAnalysis::OnCommand, this, GetItemIdOfCommand(command));
        Bind(wxEVT_UPDATE_UI, &qvVeskBarToolpathAnalysis::OnUpdateCommand, this,
             GetItemIdOfCommand(command));
    }
    return true;
}

void qvVeskBarToolpathAnalysis::CreateToolbar()
{
    ::CreateToolbar(m_toolbar, this,
                    qvVeskGuiFlags::GetLargeIcons() ? kToolbarLarge : kToolbarSmall, kToolbarSmall);
    // A bar's toolbar neither moves nor shows a gripper.
    m_toolbar.SetWindowStyleFlag(m_toolbar.GetWindowStyleFlag() & ~wxAUI_TB_GRIPPER);
    m_combo = new wxChoice(&m_toolbar, wxID_ANY);
    m_combo->SetLabel(
        platform::kit::FromAnsi(GetResourceTextOrLabel(kTextComboTitle, kAnalysisTextSection)));
    // The combo box takes the place of the scheme command's button before the height is measured,
    // so that the best size counts it in.
    m_toolbar.ReplaceToolWithControl(GetItemIdOfCommand(kCommandSelectScheme), m_combo);
    const int height = m_toolbar.GetBestSize().y;
    m_toolbar.SetSize(0, 0, GetClientSize().x, height);
    AddControl(&m_toolbar, kWidth);
}

void qvVeskBarToolpathAnalysis::CreateLists()
{
    const wxPoint placeholder = ConvertDialogToPixels(kPlaceholderPosition);
    const wxSize placeholderSize = ConvertDialogToPixels(kPlaceholderSize);
    // The lists begin at the template position or at the toolbar's lower edge, whichever is
    // further down, so a tall toolbar does not cover them.
    const int top = std::max(placeholder.y, m_toolbar.GetSize().y);
    const wxPoint position(placeholder.x + m_listMargin, top);
    const wxSize size(GetClientSize().x - 2 * m_listMargin, placeholderSize.y);
    // Both lists get the same rectangle and the same control id and start hidden; ShowMode later
    // shows one of them at most.
    m_list1 = new qvColorListControl(this, this, kControlList);
    m_list1->SetSize(wxRect(position, size));
    m_list1->Hide();
    AddControl(m_list1, kWidthHeight);
    m_list2 = new qvColorListControl2(this, this, kControlList);
    m_list2->SetSize(wxRect(position, size));
    m_list2->Hide();
    AddControl(m_list2, kWidthHeight);
    m_prompt = new wxStaticText(
        this, kControlPrompt,
        platform::kit::FromAnsi(GetResourceTextOrLabel(kTextPrompt, kAnalysisTextSection)),
        ConvertDialogToPixels(kPromptPosition), ConvertDialogToPixels(kPromptSize),
        wxALIGN_CENTRE_HORIZONTAL);
    AddControl(m_prompt, kWidth);
}

HWND qvVeskBarToolpathAnalysis::GetHandle()
{
    return platform::kit::ToHandle(this);
}

void qvVeskBarToolpathAnalysis::SetAdjustDialogs(std::unique_ptr<qvColorSchemaAdjustRunner> dialogs)
{
    // The bar owns the runner it is given and drops the former one. AdjustRange, AdjustSequence
    // and AdjustReversal call it without a test, so it must not be null.
    m_adjustDialogs = std::move(dialogs);
}

tpgraphic::qvToolpathGraphicIniParams& qvVeskBarToolpathAnalysis::Settings() const
{
    // Goes straight through m_manager, so callers test the manager for null before coming here.
    return m_manager->GetGraphicIniParams();
}

qvColorListControlBase* qvVeskBarToolpathAnalysis::ListOfMode(int mode) const
{
    if (IsRangeMode(mode))
        return m_list2;
    return m_list1;
}

qvColorListControlBase* qvVeskBarToolpathAnalysis::ActiveList() const
{
    // Null means the lists have not been created yet; a draw mode outside 0 to 18 throws instead.
    // The answer follows the mode in the settings, not the selection in the combo box, and during
    // a mode change it is therefore still the list of the mode being left.
    if (m_list1 == nullptr || m_list2 == nullptr)
        return nullptr;
    const int mode = Settings().GetDrawMode();
    if (mode < 0 || mode > 18)
        throw misc::qvException(0, kUndefinedList, nullptr);
    return ListOfMode(mode);
}

void qvVeskBarToolpathAnalysis::SetToolpathManager(
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager)
{
    m_manager = manager;
    // A null manager is stored too, but the combo box and the lists then keep what they showed;
    // the handlers return early as long as it is null.
    if (!m_manager.IsNull())
        UpdateDrawModeCombo();
}

// Rebuilds the combo box from the modes the manager offers, makes sure the settings name one of
// them, then reloads the schemes and the lists. Pending edits are dropped, because m_schemes is
// read afresh from the settings and m_modified is cleared. Returns false without touching anything
// when the manager or the combo box is missing.
bool qvVeskBarToolpathAnalysis::UpdateDrawModeCombo()
{
    if (m_manager.IsNull() || m_combo == nullptr)
        return false;
    m_combo->Clear();
    m_entries.clear();
    m_unavailable.clear();
    m_modified = false;
    tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
    int mode = settings.GetDrawMode();
    const qvVeskanFacade* core = GetColorListCore();
    // Without a core the tool-path display counts as switched on.
    const bool displayOff = core != nullptr && !core->IsToolpathEnabled();
    int selection = 0;
    for (int m = 0; m <= kLastDrawMode; ++m)
    {
        const std::string name = m_manager->GetDrawModeName(m);
        bool offered = !name.empty();
        // Mode 0 needs more than a name: the manager offers it always, or it is the current mode
        // and either the display is off or the manager keeps it while plain. With mode 3 current
        // and no permanent offer, for instance, it is left out.
        if (m == 0 && offered)
            offered = m_manager->OffersPlainAlways() ||
                      (mode == 0 && (displayOff || m_manager->OffersPlainWhenPlain()));
        if (!offered)
        {
            m_unavailable.push_back(m);
            continue;
        }
        m_entries.emplace_back(name, m);
        m_combo->Append(platform::kit::FromAnsi(name));
        // Entries are numbered without the skipped modes. If modes 1 and 3 are missing and the
        // current mode is 5, two modes were skipped before it and the index is 5 - 2 = 3.
        if (m == mode)
            selection = m - static_cast<int>(m_unavailable.size());
    }
    // Index 0 may be a real match or just the starting value, so the list of unavailable modes
    // decides whether the current mode is missing. The replacement is mode 2 when offered,
    // otherwise the first entry.
    if (selection == 0 &&
        std::find(m_unavailable.begin(), m_unavailable.end(), mode) != m_unavailable.end())
    {
        const int byOperation = FindEntry(m_manager->GetDrawModeName(2), 2);
        if (byOperation >= 0)
        {
            mode = 2;
            selection = byOperation;
        }
        else
        {
            // The first entry: the uncoloured mode where it is offered. Where
            // it is not, the settings must not name a mode the box lacks.
            mode = m_entries.empty() ? 0 : m_entries.front().second;
            selection = 0;
        }
        settings.SetDrawMode(mode);
    }
    if (!m_entries.empty())
        m_combo->SetSelection(selection);
    // Taken after the mode has been settled, so that the copy and the page loaded next belong to
    // the same settings.
    m_schemes = settings.GetColorSchemeList();
    LoadMode();
    TransferDataToWindow();
    m_toolbar.UpdateButtons();
    return true;
}

void qvVeskBarToolpathAnalysis::LoadMode()
{
    if (m_list1 == nullptr || m_list2 == nullptr)
        return;
    m_list1->Initialize(m_manager);
    m_list2->Initialize(m_manager);
    ShowMode(Settings().GetDrawMode());
}

int qvVeskBarToolpathAnalysis::FindEntry(const std::string& name, int mode) const
{
    // Name and mode must both match; -1 tells the caller that the mode is not on offer.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].first == name && m_entries[i].second == mode)
            return static_cast<int>(i);
    }
    return -1;
}

void qvVeskBarToolpathAnalysis::SelectEntryOfMode(int mode)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].second == mode)
        {
            m_combo->SetSelection(static_cast<int>(i));
            return;
        }
    }
    // A mode that is not in the box selects the first entry, so the box does not keep showing the
    // former choice.
    if (!m_entries.empty())
        m_combo->SetSelection(0);
}

void qvVeskBarToolpathAnalysis::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    // Other kit messages are skipped so that further handlers still get them. For this one, LParam
    // carries the draw mode.
    if (event.GetNumber() != platform::kit::kMsgDrawMode)
    {
        event.Skip();
        return;
    }
    RunShown([&] { SelectDrawMode(static_cast<int>(event.GetLParam())); });
}

void qvVeskBarToolpathAnalysis::OnChoice(wxCommandEvent&)
{
    RunShown([this] { OnDrawModeSelected(); });
}

void qvVeskBarToolpathAnalysis::SelectDrawMode(int mode)
{
    if (m_manager.IsNull() || m_combo == nullptr)
        return;
    // A mode that is not offered is replaced by mode 2, and if that is missing too by the first
    // entry. Setting the selection from code raises no choice event in wxWidgets, so the handler
    // is called directly afterwards.
    int entry = FindEntry(m_manager->GetDrawModeName(mode), mode);
    if (entry < 0)
        entry = FindEntry(m_manager->GetDrawModeName(2), 2);
    if (entry < 0)
        entry = 0;
    if (!m_entries.empty())
        m_combo->SetSelection(entry);
    OnDrawModeSelected();
}

void qvVeskBarToolpathAnalysis::OnDrawModeSelected()
{
    if (m_manager.IsNull() || m_combo == nullptr)
        return;
    wxBusyCursor wait;
    const int index = m_combo->GetSelection();
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
    {
        qvVeskanUtils::MessageBoxA(kInvalidSelection);
        return;
    }
    const int mode = m_entries[static_cast<size_t>(index)].second;
    // Choosing the current mode again does nothing; in particular it neither rebuilds the drawing
    // nor discards pending edits.
    if (mode == Settings().GetDrawMode())
        return;
    // The page must change before the settings do. ActivatePage finds the list being left through
    // the old draw mode, saves its scheme and checks whether mode 0 is being left. Stored first,
    // the new mode would make it pick the wrong list whenever the two modes use different ones.
    ActivatePage(mode);
    Settings().SetDrawMode(mode);
    m_modified = false;
    // Applies the scheme of the new page and rebuilds the drawing, so a mode change needs no press
    // of the refresh button. If that fails, the bar may end in another mode than the one chosen.
    OnRefresh();
    if (m_frame != nullptr && m_frame->GetToolpathToolbar() != nullptr)
        m_frame->GetToolpathToolbar()->UpdateButtons();
    m_toolbar.UpdateButtons();
}

// Moves the lists from the mode in the settings to the given one without storing the new mode,
// which is left to the caller. Throws for a mode out of range and does nothing before the lists
// exist.
void qvVeskBarToolpathAnalysis::ActivatePage(int mode)
{
    if (mode < 0 || mode > kLastDrawMode)
        throw misc::qvException(0, kUndefinedSelection, nullptr);
    qvColorListControlBase* shown = ActiveList();
    if (shown == nullptr)
        return;
    tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
    if (mode == 0)
    {
        if (shown->GetMode() == 0)
            return;
        m_list1->SetMode(0);
        m_schemes.SetToolpathColorScheme(shown->GetColorScheme());
        m_list1->SetColorScheme(m_schemes.GetToolpathColorScheme(0));
        m_list1->SetValueKind(qvColorListControlBase::Integer);
        ShowMode(0);
        m_manager->SetModeOption(false);
        // Going plain also puts the display options back to those of freshly constructed settings,
        // overriding what the user had set for them.
        const tpgraphic::qvToolpathGraphicIniParams defaults;
        settings.SetRenderingMode(defaults.GetRenderingMode());
        settings.SetComplRenderingMode(defaults.GetComplRenderingMode());
        settings.SetToolpathPosition(defaults.GetToolpathPosition());
        settings.SetCurrentMoveDisplay(defaults.GetCurrentMoveDisplay());
        settings.SetToolAxisDisplay(defaults.GetToolAxisDisplay());
        settings.SetToolTipPoints(defaults.GetToolTipPoints());
        settings.SetThickPoints(defaults.GetThickPoints());
        settings.SetThickLines(defaults.GetThickLines());
        settings.SetLeads(defaults.GetLeads());
        settings.SetLinks(defaults.GetLinks());
        m_list1->UpdateColumns();
        m_list1->FillList();
        m_list1->Refresh();
        return;
    }
    // The edits of the mode left are kept in the bar's copy.
    m_schemes.SetToolpathColorScheme(shown->GetColorScheme());
    // For modes other than 4 and 5 the reference lands on the flag of mode 5, but the test below
    // keeps those modes from using it.
    bool& firstActivation = mode == 4 ? m_firstActivation4 : m_firstActivation5;
    if (IsAngleScaleMode(mode) && firstActivation)
    {
        // The first time, the scheme the manager makes for the tool path.
        qvToolpathColorScheme scheme = m_manager->GetModeScheme(mode);
        scheme.SetDrawMode(mode);
        m_schemes.SetToolpathColorScheme(scheme);
        settings.GetColorSchemeList().SetToolpathColorScheme(scheme);
        // Cleared after the scheme has been stored, so if the manager throws while making it, the
        // next activation tries again.
        firstActivation = false;
    }
    const qvColorListControlBase::ValueKind kind = qvColorListGrid::KindOfMode(mode);
    auto load = [&](auto& list)
    {
        list.SetMode(mode);
        list.SetColorScheme(m_schemes.GetToolpathColorScheme(mode));
        list.SetValueKind(kind);
    };
    if (IsRangeMode(mode))
        load(*m_list2);
    else
        load(*m_list1);
    ShowMode(mode);
    // The settings still hold the mode being left here, so this is true just when coming from
    // plain drawing.
    if (settings.GetDrawMode() == 0)
        m_manager->LeavePlain();
    if (mode == 13 || mode == 14)
        m_manager->SetModeOption(true);
    auto refill = [](auto& list)
    {
        list.UpdateColumns();
        list.FillList();
        list.Refresh();
    };
    if (IsRangeMode(mode))
        refill(*m_list2);
    else
        refill(*m_list1);
}

void qvVeskBarToolpathAnalysis::ShowMode(int mode)
{
    if (mode < 0 || mode > kLastDrawMode)
        throw misc::qvException(0, kUndefinedSelection, nullptr);
    // Mode 0 shows the prompt and neither list. Otherwise one list is shown, and it alone is
    // editable.
    const bool second = IsRangeMode(mode);
    m_prompt->Show(mode == 0);
    m_list1->Show(mode != 0 && !second);
    m_list2->Show(second);
    m_list1->SetEditable(mode != 0 && !second);
    m_list2->SetEditable(second);
}

void qvVeskBarToolpathAnalysis::SetModified(bool value)
{
    if (m_manager.IsNull())
        return;
    const qvColorListControlBase* list = ActiveList();
    // Mode 0 has no scheme to edit, so the flag is left unchanged there.
    if (list != nullptr && list->GetMode() != 0)
        m_modified = value;
}

bool qvVeskBarToolpathAnalysis::IsCommandEnabled(int command) const
{
    if (command == kCommandSelectScheme)
        return true;
    // Refresh depends on pending edits alone and is answered before the manager is looked at.
    if (command == kCommandRefresh)
        return m_modified;
    if (m_manager.IsNull())
        return false;
    const qvColorListControlBase* list = ActiveList();
    if (list == nullptr)
        return false;
    const int mode = list->GetMode();
    switch (command)
    {
    case kCommandAdd:
    case kCommandDelete:
        // Rows can be added and deleted in mode 3 and in the range modes listed. Modes 6, 7 and 10
        // have one threshold angle and can be adjusted but not extended; mode 16 has adjusting by
        // hand but no automatic one.
        return IsOneOf(mode, {3, 4, 5, 8, 9, 11, 12, 16, 17});
    case kCommandAdjust:
        return IsOneOf(mode, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17});
    case kCommandAutoadjust:
        return IsOneOf(mode, {4, 5, 8, 9, 11, 12, 17});
    default:
        return false;
    }
}

void qvVeskBarToolpathAnalysis::UpdateToolbarButtons()
{
    m_toolbar.UpdateButtons();
}

qvVeskanFacade* qvVeskBarToolpathAnalysis::GetColorListCore() const
{
    return m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
}

void qvVeskBarToolpathAnalysis::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // Asked at every idle time: a mode without a list disables, silently.
    bool enabled = false;
    try
    {
        enabled = IsCommandEnabled(GetCommandOfItemId(event.GetId()));
    }
    catch (...)
    {
    }
    event.Enable(enabled);
}

void qvVeskBarToolpathAnalysis::OnCommand(wxCommandEvent& event)
{
    const int command = GetCommandOfItemId(event.GetId());
    switch (command)
    {
    case kCommandSelectScheme:
        RunShown([this] { OnDrawModeSelected(); });
        break;
    case kCommandRefresh:
        // Refresh, adjust and autoadjust use RunShown inside, because after a failure they have
        // more to do or more to decide; the other commands are wrapped here.
        OnRefresh();
        break;
    case kCommandAdd:
        RunShown([this] { OnAdd(); });
        break;
    case kCommandDelete:
        RunShown([this] { OnDelete(); });
        break;
    case kCommandAdjust:
        OnAdjust();
        break;
    case kCommandAutoadjust:
        OnAutoadjust();
        break;
    default:
        event.Skip();
        break;
    }
}

// --- applying --------------------------------------------------------------

void qvVeskBarToolpathAnalysis::OnRefresh()
{
    if (m_manager.IsNull())
        return;
    qvColorListControlBase* list = nullptr;
    // Two separate ends: ActiveList threw and the message has been shown, or there is no list yet
    // and nothing is said.
    if (!RunShown([&] { list = ActiveList(); }) || list == nullptr)
        return;
    wxBusyCursor wait;
    tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
    if (list->GetMode() == 0 && settings.GetDrawMode() == 0)
    {
        RunShown(
            [&]
            {
                settings.SetDrawMode(0);
                // In plain mode a redraw is enough if the manager can draw plain. Otherwise the
                // bar moves to mode 2, rebuilds, and refills the combo box to match.
                if (m_manager->CanDrawPlain())
                {
                    m_manager->Redraw();
                    return;
                }
                m_list1->SetMode(2);
                m_list1->SetValueKind(qvColorListControlBase::Integer);
                ShowMode(2);
                settings.SetDrawMode(2);
                m_manager->SetModeOption(false);
                m_manager->Rebuild();
                UpdateDrawModeCombo();
            });
        return;
    }
    if (list->IsEditable() || (list->GetMode() >= 1 && list->GetMode() <= kLastDrawMode))
        ApplyScheme(*list);
    m_modified = false;
    // An automatic adjustment holds for a single rebuild, so an ordinary refresh leaves the
    // request cleared.
    m_autoAdjust = false;
    m_toolbar.UpdateButtons();
}

void qvVeskBarToolpathAnalysis::SendSchemeToCore(int mode)
{
    qvVeskanFacade* core = GetColorListCore();
    // Modes 1 and 2 are the ones whose schemes the core holds too; without a core there is nobody
    // to tell.
    if (core == nullptr || (mode != 1 && mode != 2))
        return;
    // The core tells the change back; the bar holds the scheme already.
    m_applying = true;
    // Clears the flag even if the core throws. Were it left set, OnToolColorSchemeChanged and
    // OnOperationColorSchemeChanged would ignore later changes.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_applying};
    if (mode == 1)
        core->SetToolColorScheme(m_schemes.GetToolpathColorScheme(1));
    else
        core->SetOperationColorScheme(m_schemes.GetToolpathColorScheme(2));
}

// Carries the list's scheme to the bar's copy, the settings and, for modes 1 and 2, the core, then
// rebuilds the drawing. An exception and a refused rebuild are handled alike, by the fall-back.
void qvVeskBarToolpathAnalysis::ApplyScheme(qvColorListControlBase& list)
{
    bool built = false;
    const bool ran = RunShown(
        [&]
        {
            tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
            const qvToolpathColorScheme& scheme = list.GetColorScheme();
            m_schemes.SetToolpathColorScheme(scheme);
            settings.GetColorSchemeList().SetToolpathColorScheme(scheme);
            SendSchemeToCore(list.GetMode());
            settings.SetDrawMode(list.GetMode());
            m_manager->SetAutoAdjust(m_autoAdjust);
            built = m_manager->Rebuild();
            if (!built)
                return;
            // The scheme is read back from the settings, so the list shows what they hold after
            // the rebuild instead of what it sent.
            list.SetColorScheme(
                settings.GetColorSchemeList().GetToolpathColorScheme(list.GetMode()));
            list.FillList();
        });
    if (!ran || !built)
        FallBackToPlain();
}

void qvVeskBarToolpathAnalysis::FallBackToPlain()
{
    RunShown(
        [this]
        {
            tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
            // As in OnDrawModeSelected, the page is switched while the settings still name the old
            // mode; the list then supplies the mode to store.
            ActivatePage(0);
            settings.SetDrawMode(m_list1->GetMode());
            SelectEntryOfMode(settings.GetDrawMode());
            if (m_manager->CanDrawPlain())
                return;
            m_list1->SetMode(2);
            m_list1->SetValueKind(qvColorListControlBase::Integer);
            ShowMode(2);
            settings.SetDrawMode(2);
            // The box shows the mode the settings now hold, built or not.
            SelectEntryOfMode(2);
            m_manager->SetModeOption(false);
            // The box is refilled after a successful rebuild. If this one fails as well, there is
            // no further fall-back and mode 2 stays selected.
            if (m_manager->Rebuild())
                UpdateDrawModeCombo();
        });
}

void qvVeskBarToolpathAnalysis::OnAutoadjust()
{
    if (m_manager.IsNull())
        return;
    qvColorListControlBase* list = nullptr;
    if (!RunShown([&] { list = ActiveList(); }) || list == nullptr)
        return;
    wxBusyCursor wait;
    bool built = false;
    const bool ran = RunShown(
        [&]
        {
            tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
            m_autoAdjust = true;
            // The manager must know of the request before the rebuild, and the list's current
            // scheme goes in first as the starting point. The adjusted scheme then comes back
            // through the settings.
            m_manager->SetAutoAdjust(true);
            const qvToolpathColorScheme& scheme = list->GetColorScheme();
            m_schemes.SetToolpathColorScheme(scheme);
            settings.GetColorSchemeList().SetToolpathColorScheme(scheme);
            built = m_manager->Rebuild();
            if (!built)
                return;
            const qvToolpathColorScheme adjusted =
                settings.GetColorSchemeList().GetToolpathColorScheme(settings.GetDrawMode());
            m_autoAdjust = false;
            m_manager->SetAutoAdjust(false);
            m_schemes.SetToolpathColorScheme(adjusted);
            list->SetColorScheme(adjusted);
            list->FillList();
            m_toolbar.UpdateButtons();
        });
    if (ran && built)
        return;
    // The request ends with the failed rebuild: the fall-back's own rebuild
    // must not adjust.
    m_autoAdjust = false;
    // Wrapped on its own so that an exception here cannot prevent the fall-back.
    RunShown([this] { m_manager->SetAutoAdjust(false); });
    FallBackToPlain();
}

// --- editing ---------------------------------------------------------------

void qvVeskBarToolpathAnalysis::OnAdd()
{
    EditActiveList([](qvColorListControlBase& list) { list.AddRange(); }, kModifyRowAdded);
}

void qvVeskBarToolpathAnalysis::OnDelete()
{
    EditActiveList([](qvColorListControlBase& list) { list.DeleteSelected(); }, kModifyRowDeleted);
}

void qvVeskBarToolpathAnalysis::EditActiveList(
    const std::function<void(qvColorListControlBase&)>& edit, int modifyRow)
{
    if (m_manager.IsNull())
        return;
    qvColorListControlBase* list = ActiveList();
    if (list == nullptr)
        return;
    wxBusyCursor wait;
    // The edit comes first: if it throws, the bar is not marked as modified and the axis records
    // do not report a row change.
    edit(*list);
    SetModified(true);
    // The core's angle records learn which way their rows changed.
    const int mode = list->GetMode();
    if (IsAngleScaleMode(mode))
        Settings().GetTpIniAxisScale().SetModifyRow(modifyRow);
    else if (IsAngleChangeMode(mode))
        Settings().GetTpIniAxisChange().SetModifyRow(modifyRow);
    m_toolbar.UpdateButtons();
}

void qvVeskBarToolpathAnalysis::OnAdjust()
{
    if (m_manager.IsNull())
        return;
    RunShown(
        [this]
        {
            qvColorListControlBase* list = ActiveList();
            if (list == nullptr)
                return;
            const int mode = list->GetMode();
            if (IsRangeMode(mode))
                AdjustRange(*list, mode);
            else if (mode == 3)
                AdjustSequence(*list);
            else if (IsOneOf(mode, {6, 7, 10}))
                AdjustReversal(*list, mode);
            else
            {
                qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kOptionNotAvailable));
                return;
            }
            m_modified = true;
            m_toolbar.UpdateButtons();
        });
}

// Asks for new thresholds and spreads the scheme's keys evenly between them, or brings the default
// scheme back. The result goes to the list and the bar's copy; the drawing follows with the next
// refresh.
void qvVeskBarToolpathAnalysis::AdjustRange(qvColorListControlBase& list, int mode)
{
    qvColorSchemaAdjustRunner::Range range;
    const qvToolpathColorScheme& shown = list.GetColorScheme();
    if (shown.Empty())
    {
        // An empty scheme has no keys to read, so the dialog starts from fixed bounds: -1 to 1 for
        // modes 4 and 5, 0 to 5 for mode 16 and 0 to 0.005 for the others.
        range.minimum = IsAngleScaleMode(mode) ? -1.0 : 0.0;
        range.maximum = IsAngleScaleMode(mode) ? 1.0 : mode == 16 ? 5.0 : 0.005;
    }
    else
        ReadBounds(shown, range.minimum, range.maximum);
    if (IsAngleScaleMode(mode))
    {
        const int axis = mode == 4 ? 1 : 2;
        m_manager->GetAngleRange(axis, range.referenceMinimum, range.referenceMaximum);
        range.label = m_manager->GetAxisCaption(axis);
    }
    if (!m_adjustDialogs->RunRange(mode, range, this))
        return;

    tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
    double lower = range.minimum;
    double upper = range.maximum;
    qvToolpathColorScheme working;
    if (range.reset)
    {
        // Mode 12 takes its standard from the manager, the other modes from the defaults in the
        // settings. ReadBounds then replaces the thresholds from the dialog by those of that
        // scheme.
        qvToolpathColorScheme standard =
            mode == 12 ? m_manager->GetModeScheme(12) : settings.GetDefaultColorScheme(mode);
        standard.SetDrawMode(mode);
        settings.GetColorSchemeList().SetToolpathColorScheme(standard);
        m_schemes = settings.GetColorSchemeList();
        working = m_schemes.GetToolpathColorScheme(mode);
        ReadBounds(working, lower, upper);
        tpgraphic::qvTpIniAxisState* record = IsAngleScaleMode(mode) ? &settings.GetTpIniAxisScale()
                                              : IsAngleChangeMode(mode)
                                                  ? &settings.GetTpIniAxisChange()
                                                  : nullptr;
        if (record != nullptr)
        {
            record->SetModifyRow(0);
            record->SetModifyVal(0);
            record->SetRange(0);
            record->SetSchema(0);
        }
    }
    else
    {
        if (IsAngleScaleMode(mode))
        {
            // Modes 4 and 5 allow negative thresholds, so a reversed pair is swapped: 30 and 10
            // become 10 and 30.
            if (lower > upper + kThresholdTolerance)
                std::swap(lower, upper);
            settings.GetTpIniAxisScale().SetRange(1);
        }
        else
        {
            // The other modes start at zero or above and need a real interval. An entered -2 and
            // -1 become 0 and 1, and 3 and 2 become 3 and 4.
            if (lower < 0.0)
                lower = 0.0;
            if (upper <= lower + kThresholdTolerance)
                upper = lower + 1.0;
            if (IsAngleChangeMode(mode))
                settings.GetTpIniAxisChange().SetRange(1);
        }
        working = list.GetColorScheme();
    }

    if (working.Size() > 1)
    {
        // Modes 11, 12 and 16 are spread evenly even after a reset, between the standard scheme's
        // own ends. In the remaining modes a reset keeps the spacing of the standard scheme.
        if (IsOneOf(mode, {11, 12, 16}))
            Redistribute(working, lower, upper);
        else if (!range.reset)
        {
            Redistribute(working, lower, upper);
            working.Sort(true, true);
        }
    }
    else if (!range.reset)
        return;
    // A reset also reaches the list when there is nothing to spread: the
    // next refresh would otherwise bring the old scheme back.
    m_schemes.SetToolpathColorScheme(working);
    // After a reset the settings already hold the standard scheme from above. Keys spread since
    // then reach them when ApplyScheme next stores the list's scheme.
    if (!range.reset)
        settings.GetColorSchemeList().SetToolpathColorScheme(working);
    list.SetColorScheme(working);
    list.FillList();
}

void qvVeskBarToolpathAnalysis::AdjustSequence(qvColorListControlBase& list)
{
    bool reset = false;
    // OK without the reset box changes nothing in the scheme, just like a cancel.
    if (!m_adjustDialogs->RunSequence(reset, this) || !reset)
        return;
    qvToolpathColorScheme standard = Settings().GetDefaultColorScheme(3);
    standard.SetDrawMode(3);
    m_schemes.SetToolpathColorScheme(standard);
    Settings().GetColorSchemeList().SetToolpathColorScheme(standard);
    list.SetColorScheme(standard);
    list.FillList();
}

void qvVeskBarToolpathAnalysis::AdjustReversal(qvColorListControlBase& list, int mode)
{
    tpgraphic::qvToolpathGraphicIniParams& settings = Settings();
    const bool linear = mode == 10;
    const double old = linear ? settings.GetLiniarAxisReversalThresholdAngle()
                              : settings.GetRotaryAxisReversalThresholdAngle();
    double value = old;
    // The linear threshold of mode 10 lies between 90 and 180, the rotary one of modes 6 and 7
    // between 0 and 1.
    const bool ok = linear ? m_adjustDialogs->RunReversal(mode, value, 90.0, 180.0, this)
                           : m_adjustDialogs->RunReversal(mode, value, 0.0, 1.0, this);
    // A value within the tolerance of the old one is not written back, so confirming the dialog
    // unchanged leaves the settings alone.
    if (!ok || std::fabs(value - old) <= kThresholdTolerance)
        return;
    if (linear)
        settings.SetLiniarAxisReversalThresholdAngle(value);
    else
        settings.SetRotaryAxisReversalThresholdAngle(value);
    m_modified = true;
    m_toolbar.UpdateButtons();
    // The angle is kept in the settings and not in the scheme, so the list is refilled without
    // being given a new one.
    list.FillList();
}

// --- the core's notifications ----------------------------------------------

void qvVeskBarToolpathAnalysis::OnToolColorSchemeChanged()
{
    // While SendSchemeToCore is running, the change is the bar's own and m_schemes already holds
    // it.
    if (m_applying || m_manager.IsNull())
        return;
    const qvToolpathColorScheme scheme = Settings().GetColorSchemeList().GetToolpathColorScheme(1);
    m_schemes.SetToolpathColorScheme(scheme);
    // The bar's copy is renewed in any mode, so a later switch to mode 1 loads the new colours;
    // the list is touched just while it shows that mode.
    if (m_list1 != nullptr && Settings().GetDrawMode() == 1)
    {
        m_list1->SetColorScheme(scheme);
        m_list1->FillList();
        m_list1->Refresh();
    }
}

void qvVeskBarToolpathAnalysis::OnOperationColorSchemeChanged()
{
    if (m_applying || m_manager.IsNull())
        return;
    const qvToolpathColorScheme scheme = Settings().GetColorSchemeList().GetToolpathColorScheme(2);
    m_schemes.SetToolpathColorScheme(scheme);
    // The same split as for the tool colours, here for mode 2: the copy follows at once, the list
    // if it is on display.
    if (m_list1 != nullptr && Settings().GetDrawMode() == 2)
    {
        m_list1->SetColorScheme(scheme);
        m_list1->FillList();
        m_list1->Refresh();
    }
}
