// The settings file: the controller's own keys, the record and the core's
// tool-path and user-interface state, and the simulation modes.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvIniFileService.h"
#include "foundation/misc/qvmiscException.h"
#include "gui/core/qvIVeskGuiSheets.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiSettingsSections.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "platform/qvPrivateProfile.h"

namespace
{

// The helpers below read and write in this section. Under another name the values already saved
// would no longer be found.
const char* const kSection = "startup";
const unsigned kIniBuffer = 255;
// The UI's speed levels 1..23 are the core's speeds -11..11 plus 12.
const int kMinCoreSpeed = -11;
const int kMaxCoreSpeed = 11;

std::string ReadString(const char* key, const char* defaultValue, const std::string& file)
{
    return misc::qvIniFileService::GetIniString(kSection, key, defaultValue, file, kIniBuffer);
}

// The text is compared, not read as a number: only exactly "0" is off, so "00" or "no" turns the
// flag on.
bool ReadFlagNotZeroText(const char* key, const std::string& file)
{
    return ReadString(key, "0", file) != "0";
}

// Number keys: only a missing key takes the default; a value that is not
// wholly a decimal number is refused with its file, line and word.
template <class T> T ReadNumber(const char* key, T defaultValue, const std::string& file)
{
    return misc::qvIniFileService::GetIniNumber(kSection, key, defaultValue, file);
}

// A number of the file that does not read marks the settings refused, so
// that they are not saved over, and goes on to the caller.
template <class Read> void ReadSettings(bool& refused, Read read)
{
    try
    {
        // Values assigned before the number that fails stay assigned, and those after it keep what
        // they had.
        read();
    }
    catch (const qvmiscException&)
    {
        // Nothing here clears the mark again, so one refused read outlasts later reads that
        // succeed.
        refused = true;
        throw;
    }
}

void Write(const char* key, const std::string& value, const std::string& file)
{
    misc::qvIniFileService::WriteIniString(kSection, key, value, file);
}

// The words must match those LoadIni compares with, or a saved mode would come back as
// DefaultMode().
const char* ModeWord(qvVeskGuiController::SimModes mode)
{
    switch (mode)
    {
    case qvVeskGuiController::Kinematic:
        return "kinematic";
    case qvVeskGuiController::Backplot:
        return "toolpath";
    case qvVeskGuiController::Verification:
        return "material";
    }
    // A value outside the enumeration has no word, and SaveIni then leaves the stored mode alone.
    return nullptr;
}

// Shown, hidden or transparent as the core's start-up state counts them.
int ObjectState(bool shown, bool transparent)
{
    // Hidden wins over transparent: a hidden object gives 0 even if its transparent flag is set.
    if (!shown)
        return 0;
    return transparent ? 2 : 1;
}

} // namespace

// Takes the settings kept in qvVeskGuiFlags, apart from the controller's own fields that LoadIni
// fills. The exit toolbar flag accepts any text, while the other keys must be numbers: "yes" turns
// the first on but is refused for the others.
void qvVeskGuiController::PreLoadIni(std::string iniFile)
{
    ReadSettings(
        m_settingsRefused,
        [&]
        {
            qvVeskGuiFlags::SetAllowExitToolbar(ReadFlagNotZeroText("allowexittoolbar", iniFile));
            qvVeskGuiFlags::SetTabsAlwaysOnTop(ReadNumber("tabsalwaysontop", 0, iniFile) != 0);
            qvVeskGuiFlags::SetLargeIcons(ReadNumber("largeicons", 1, iniFile) != 0);
            qvVeskGuiFlags::SetStatisticsType(ReadNumber("StatisticsType", 1, iniFile));
            qvVeskGuiFlags::SetMoveListType(ReadNumber("MoveListType", 1, iniFile));
        });
}

// Fills the controller's fields in the order of the lines below. The core facade must exist by
// now; without it the method throws after the menu, layout, speed and precision values have
// already been taken.
void qvVeskGuiController::LoadIni(std::string iniFile)
{
    ReadSettings(m_settingsRefused,
                 [&]
                 {
                     m_hideMenu = ReadFlagNotZeroText("hidemenu", iniFile);
                     m_enforcedLayoutFile = ReadString("enforcedlayoutfilename", "", iniFile);
                     m_layoutFile = ReadString("layoutfilename", "", iniFile);
                     m_verifierModeLayoutFile =
                         ReadString("verifiermodelayoutfilename", "", iniFile);
                     // Out-of-range speeds from a hand-edited file are held to the core's range.
                     long speed = ReadNumber("simspeed", 0L, iniFile);
                     // The range is applied while the value is still a long. A simspeed of 40
                     // becomes 11 and -20 becomes -11; cast to short first, 70000 would wrap to
                     // 4464 on the usual platforms before any test.
                     if (speed < kMinCoreSpeed)
                         speed = kMinCoreSpeed;
                     if (speed > kMaxCoreSpeed)
                         speed = kMaxCoreSpeed;
                     m_simulationSpeed = static_cast<short>(speed);
                     m_moveListPrecision = ReadNumber("movelistprec", 3, iniFile);
                     m_moveListInchPrecision = ReadNumber("movelistINCHprec", 4, iniFile);

                     if (m_coreFacade == nullptr)
                         throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
                     misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
                         m_coreFacade->GetToolpathManager();
                     if (manager.IsNull())
                         throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
                     manager->PrepareColorSchemes(4);
                     manager->PrepareColorSchemes(5);

                     // A missing key counts as 1, so the mode is restored unless the file says 0.
                     m_saveUIState = ReadNumber("saveuistate", 1, iniFile) != 0;
                     if (m_saveUIState)
                     {
                         // The default -1 keeps a missing key apart from a stored 0 or 1.
                         m_wasVerifierEnabled = ReadNumber("wasverifierenabled", -1, iniFile);
                         // The comparison is exact and case-sensitive. The word "none", which
                         // stands in for a missing key, and any unknown word such as "Material"
                         // lead to DefaultMode().
                         const std::string mode = ReadString("simmode", "none", iniFile);
                         if (mode == "toolpath")
                             m_simMode = Backplot;
                         else if (mode == "material")
                             m_simMode = Verification;
                         else if (mode == "kinematic")
                             m_simMode = Kinematic;
                         else
                             m_simMode = DefaultMode();
                     }
                     else
                     {
                         m_simMode = DefaultMode();
                     }
                 });
}

// Writes the controller's fields, the record, the graphic settings and, if the file asks for it,
// the state of the view. It does not look at m_settingsRefused itself, so a caller that wants to
// keep a refused file must test that before calling.
void qvVeskGuiController::SaveIni(std::string iniFile)
{
    // Every key of one save reaches the file in one rewrite, or none does.
    platform::PrivateProfileBatch batch(iniFile);
    Write("hidemenu", m_hideMenu ? "1" : "0", iniFile);
    Write("layoutfilename", m_layoutFile, iniFile);
    Write("verifiermodelayoutfilename", m_verifierModeLayoutFile, iniFile);
    // Stored on the core's scale, not as the level of the UI: level 12 is written as 0 and level 1
    // as -11.
    Write("simspeed", misc::from_value(static_cast<int>(m_simulationSpeed)), iniFile);
    Write("movelistprec", misc::from_value(m_moveListPrecision), iniFile);
    Write("movelistINCHprec", misc::from_value(m_moveListInchPrecision), iniFile);
    Write("allowexittoolbar", qvVeskGuiFlags::GetAllowExitToolbar() ? "1" : "0", iniFile);
    // Calls SaveParamsTo and not SaveParams, so that these keys belong to the batch opened above
    // instead of one of their own.
    SaveParamsTo(m_params, iniFile);
    if (m_coreFacade != nullptr)
    {
        misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
            m_coreFacade->GetToolpathManager();
        // A missing manager only skips the graphic settings here, whereas LoadIni treats it as an
        // error. The remaining keys are still written.
        if (!manager.IsNull())
            manager->WriteGraphicSettings(kSection, iniFile);
    }
    // Written only when it is missing or empty, so a 0 set by hand survives the save.
    if (ReadString("saveuistate", "", iniFile).empty())
        Write("saveuistate", "1", iniFile);
    // The file decides here and not m_saveUIState, so a value changed since LoadIni ran is
    // respected.
    if (ReadNumber("saveuistate", 0, iniFile) != 0)
    {
        // With no word for the mode nothing is written, and the key keeps its old text.
        if (const char* word = ModeWord(m_simMode))
            Write("simmode", word, iniFile);
        Write("wasverifierenabled", misc::from_value(m_wasVerifierEnabled), iniFile);
        if (m_coreFacade != nullptr)
        {
            qvIVeskinViewService* view = m_coreFacade->GetViewService();
            qvVeskanIniParams ui(iniFile, 1);
            // Two flags become one number: a visible solid tool is stored as 1, a visible
            // transparent one as 2, a hidden one as 0.
            ui.SetShowTool(ObjectState(view->IsToolsEnabled(), view->IsToolsTransparent()));
            ui.SetShowWorkpiece(
                ObjectState(view->IsWorkpieceEnabled(), view->IsWorkpieceTransparent()));
            ui.SetShowHousing(
                ObjectState(view->IsMachineHousingEnabled(), view->IsMachineHousingTransparent()));
            ui.SetShowStock(ObjectState(view->IsStockEnabled(), view->IsStockTransparent()));
            ui.SetShowToolpath(m_coreFacade->IsToolpathEnabled());
            ui.SetShowInitialStock(view->IsInitialStockEnabled());
            ui.SetCoordinateSystemDisplayEnable(view->IsCompassShown());
            ui.SetReferenceRulerDisplayEnabled(view->IsRulerShown());
            ui.SetShowCenterPoint(view->IsCenterPointShown());
            ui.SetShowMachineItemsInfo(view->IsMachineItemsInfoShown());
            ui.SetFocusTool(view->IsToolFocusEnabled());
            ui.SetFocusWorkpiece(view->IsWorkAreaFocusEnabled());
            ui.SetSimulationMetrics(m_coreFacade->GetSimulationMetrics());
            ui.WriteVeskanIniParams(true);
        }
    }
    Write("largeicons", qvVeskGuiFlags::GetLargeIcons() ? "1" : "0", iniFile);
    Write("tabsalwaysontop", qvVeskGuiFlags::GetTabsAlwaysOnTop() ? "1" : "0", iniFile);
    if (qvVeskGuiFlags::GetStatisticsType() != 1)
        platform::WritePrivateProfileString(kSection, "StatisticsType",
                                            misc::from_value(qvVeskGuiFlags::GetStatisticsType()),
                                            iniFile);
    if (qvVeskGuiFlags::GetMoveListType() != 1)
        platform::WritePrivateProfileString(
            kSection, "MoveListType", misc::from_value(qvVeskGuiFlags::GetMoveListType()), iniFile);
    // A new key has to be written above this line to be part of the save.
    batch.Commit();
}

// Fills the caller's record from m_iniFileName section by section. A number that does not read
// stops it there, with the sections before it already taken.
void qvVeskGuiController::LoadParams(qvVeskGuiControllerParams& params)
{
    ReadSettings(m_settingsRefused,
                 [&]
                 {
                     LoadSimulationSection(m_iniFileName, kSection, params);
                     LoadBackgroundSection(m_iniFileName, kSection, params);
                     LoadToolpathGraphicSection(m_iniFileName, kSection, params);
                     // A fresh layout record is filled and then set as a whole, so layout values
                     // already in params are replaced and not merged.
                     qvVeskGuiLayoutParams layout;
                     LoadLayoutSection(m_iniFileName, kSection, layout);
                     params.SetLayoutParams(layout);
                     if (m_frame != nullptr)
                         ApplyFrameCustomizeFlags();
                 });
}

// Wraps SaveParamsTo in a batch of its own, for callers that save the record alone.
void qvVeskGuiController::SaveParams(qvVeskGuiControllerParams& params)
{
    platform::PrivateProfileBatch batch(m_iniFileName);
    SaveParamsTo(params, m_iniFileName);
    batch.Commit();
}

// Opens no batch and commits nothing, which is left to the caller. LoadParams reads more than is
// written here: the tool-path graphic settings are saved through the tool-path manager, and the
// layout through WriteLayoutFlags.
void qvVeskGuiController::SaveParamsTo(const qvVeskGuiControllerParams& params,
                                       const std::string& iniFile)
{
    SaveStopSection(iniFile, kSection, params);
    SaveNotificationSection(iniFile, kSection, params);
    SaveBackgroundSection(iniFile, kSection, params);
    SaveToolTraceSection(iniFile, kSection, params);
}

// The facade calls this without a controller object, so a number that does not read cannot mark
// m_settingsRefused; the exception goes straight to the caller.
void qvVeskGuiController::ReadLayoutFlags(const std::string& section, qvVeskGuiLayoutParams& layout,
                                          const std::string& iniFile)
{
    LoadLayoutSection(iniFile, section, layout);
}

void qvVeskGuiController::WriteLayoutFlags(const std::string& section,
                                           const qvVeskGuiLayoutParams& layout,
                                           const std::string& iniFile)
{
    platform::PrivateProfileBatch batch(iniFile);
    SaveLayoutSection(iniFile, section, layout);
    batch.Commit();
}

// Pushes the record into the core: the view settings first, then the tool-path drawing values. It
// does nothing without a core, but throws without a tool-path manager, by which time the view
// settings are already set.
void qvVeskGuiController::ApplyFacadeSettings(const qvVeskGuiControllerParams& params)
{
    if (m_coreFacade == nullptr)
        return;
    qvIVeskinViewService* view = m_coreFacade->GetViewService();
    view->SetBgGradientEnabled(params.GetGradientBackground());
    view->SetBGColor(params.GetBackgroundColor());
    view->SetBgGradientColor(params.GetBackgroundGradient());
    view->SetAnimationLength(params.GetAnimationLength());
    view->ShowRuler(params.GetRulerDisplayed());
    view->SetRulerPosition(params.GetRulerPosition());
    view->ShowCenterPoint(params.GetShowCenterPoint());
    view->ShowMachineCenterPoint(params.GetShowMachineCenterPoint());
    view->ShowCompass(params.GetCompassDisplayed());
    view->SetCoordinateSystemPosition(params.GetCoordinateCrossPosition());
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
        m_coreFacade->GetToolpathManager();
    if (manager.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    // A reference to the manager's own parameters, so the setters below change them in place.
    tpgraphic::qvToolpathGraphicIniParams& graphic = manager->GetGraphicIniParams();
    graphic.SetSegmentsBeforeTool(params.GetSegmentsBeforeTool());
    graphic.SetSegmentsAfterTool(params.GetSegmentsAfterTool());
    graphic.SetToolAxisLength(params.GetToolAxisLength());
    graphic.SetToolAxisByRadius(params.GetToolAxisByRadius());
    graphic.SetToolAxisColor(params.GetToolAxisColor());
    graphic.SetToolTipColor(params.GetToolTipColor());
    graphic.SetToolTipSize(params.GetToolTipSize());
    manager->ApplyGraphicSettings();
    // Drawn once, after every setting is in place.
    view->RenderScene();
}

// Turns m_simMode into what is shown and which engines run. With forceVisibility false, only
// verification and collision control follow the mode, and objects the user has shown or hidden
// stay as they are.
void qvVeskGuiController::ApplySimMode(bool forceVisibility)
{
    struct Visibility
    {
        // The lists in the switch below fill these by position, so a field added or moved here
        // means changing each of them.
        bool tool, toolPath, workpiece, fixture, stock, housing, verification, collision;
    };
    // The housing is shown only when the view is focused on neither the tool nor the work area.
    // Without a core this is false.
    const bool machineFocus = m_coreFacade != nullptr &&
                              !m_coreFacade->GetViewService()->IsToolFocusEnabled() &&
                              !m_coreFacade->GetViewService()->IsWorkAreaFocusEnabled();
    // All hidden, which is also what a mode outside the three cases would get.
    Visibility shown = {false, false, false, false, false, false, false, false};
    switch (m_simMode)
    {
    case Kinematic:
        shown = {true, false, true, true, false, machineFocus, false, true};
        break;
    case Backplot:
        shown = {true, true, true, true, false, machineFocus, false, true};
        break;
    case Verification:
        // Material removal shows the stock in place of the workpiece and the tool path. Collision
        // control is on in the other two modes, but here it follows its own parameter.
        shown = {true, false,        false, true,
                 true, machineFocus, true,  m_params.GetEnableCCWhenVerifierEnabled()};
        break;
    }
    // Called before the null test below because it tests for the core itself.
    ApplyFacadeSettings(m_params);
    if (m_coreFacade == nullptr)
        return;
    qvIVeskinViewService* view = m_coreFacade->GetViewService();
    if (forceVisibility)
    {
        view->EnableTools(shown.tool, false);
        m_coreFacade->EnableToolpath(shown.toolPath);
        view->EnableWorkpiece(shown.workpiece, false);
        view->EnableFixture(shown.fixture, false);
        view->EnableStock(shown.stock, false);
        // The initial stock has no column in the table: a forced change of mode hides it in all
        // three modes.
        view->EnableInitialStock(false, false);
        view->EnableMachineHousing(shown.housing, false);
    }
    m_coreFacade->EnableVerification(shown.verification, true);
    // With the engine disabled the collision switch is not touched, whatever the mode asks for.
    if (m_coreFacade->IsCollisionControlEngineEnabled())
        m_coreFacade->SetCollisionControlEnabled(shown.collision);
}

// The new mode must be stored first, since ApplySimMode(bool) reads it from m_simMode. The
// simulation then restarts under the new settings, and the toolbars are refreshed last.
void qvVeskGuiController::ApplySimMode(SimModes mode)
{
    m_simMode = mode;
    ApplySimMode(true);
    Restart();
    RefreshModeToolbars();
}

// Gathers the current settings into m_params, lets the sheet edit them, then saves the result and
// applies it to the core.
void qvVeskGuiController::ShowPlayPropsDialog()
{
    if (m_coreFacade == nullptr)
        return;
    qvVeskGuiControllerParams restore;
    // Read again from the file, so values held only in memory are replaced before the sheet opens.
    // The core's own values are then laid over them.
    LoadParams(m_params);
    m_params.SetCollisionControlEnabled(m_coreFacade->IsCollisionControlEnabled());
    m_params.SetBetweenMovesCollisionControl(m_coreFacade->IsBetweenMovesCollCtrlEnabled());
    m_params.SetCollisionTolerance(m_coreFacade->ComputeCollDetTolerance());
    // Unit system 1 is the one passed on as metric.
    m_params.SetMetricUnits(m_coreFacade->GetDisplayUnitSystem() == 1);

    std::string title;
    try
    {
        title = GetResourceText(26, "VeskUI-PARAMPAGES");
    }
    catch (const misc::qvException&)
    {
        // Without the interface texts the sheet has no title.
    }
    qvIVeskGuiSheets* sheets = GetVeskGuiSheets();
    if (sheets == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
        m_coreFacade->GetToolpathManager();
    if (manager.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    tpgraphic::qvToolpathGraphicIniParams& graphic = manager->GetGraphicIniParams();
    // The manager's current drawing values replace those LoadParams took from the file, so the
    // sheet starts from what is in use.
    m_params.SetSegmentsBeforeTool(graphic.GetSegmentsBeforeTool());
    m_params.SetSegmentsAfterTool(graphic.GetSegmentsAfterTool());
    m_params.SetToolAxisLength(graphic.GetToolAxisLength());
    m_params.SetToolAxisByRadius(graphic.GetToolAxisByRadius());
    m_params.SetToolAxisColor(graphic.GetToolAxisColor());
    m_params.SetToolTipColor(graphic.GetToolTipColor());
    m_params.SetToolTipSize(graphic.GetToolTipSize());

    // The sheet works on m_params directly, and a true result replaces it with restore. The code
    // below then saves and applies whichever record m_params holds.
    if (sheets->RunSettings(title, GetFrameHandle(), m_notificationHandler.GetPointer(), m_params,
                            restore, m_coreFacade->IsCollisionControlEngineEnabled(),
                            m_simMode == Verification, m_iniFileName))
        m_params = restore;

    SaveParams(m_params);
    // WriteIni saves the manager's own parameters, so the values from the sheet have to be in them
    // before it runs.
    graphic.SetSegmentsBeforeTool(m_params.GetSegmentsBeforeTool());
    graphic.SetSegmentsAfterTool(m_params.GetSegmentsAfterTool());
    graphic.SetToolAxisLength(m_params.GetToolAxisLength());
    graphic.SetToolAxisByRadius(m_params.GetToolAxisByRadius());
    graphic.SetToolAxisColor(m_params.GetToolAxisColor());
    graphic.SetToolTipColor(m_params.GetToolTipColor());
    graphic.SetToolTipSize(m_params.GetToolTipSize());
    graphic.WriteIni(kSection, m_iniFileName);
    ApplyFacadeSettings(m_params);
    // Same rule as in ApplySimMode: during verification the collision switch follows its own
    // parameter. In the other modes it is left alone here.
    if (m_simMode == Verification && m_coreFacade->IsCollisionControlEngineEnabled())
        m_coreFacade->SetCollisionControlEnabled(m_params.GetEnableCCWhenVerifierEnabled());
}
