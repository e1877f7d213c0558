#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/qvMessageBox.h"
#include "testing/qvTempFolder.h"

namespace test_core_callbacks
{

TEST(ToolpathManager, RecordsSchemesAndAppliesSettingsOnRequest)
{
    tpgraphic::qvToolpathBaseManager manager;
    // What the GUI does when it reads its settings.
    manager.PrepareColorSchemes(4);
    manager.PrepareColorSchemes(5);
    EXPECT_EQ((std::vector<int>{4, 5}), manager.GetPreparedColorSchemes());

    tpgraphic::qvToolpathGraphicIniParams& params = manager.GetGraphicIniParams();
    const unsigned before = params.GetSegmentsBeforeTool();
    params.SetSegmentsBeforeTool(before + 7);
    params.SetToolTipColor(mmedia::qvColor(0.25f, 0.5f, 0.75f));
    // Edited settings wait for the apply.
    EXPECT_EQ(before, manager.GetAppliedGraphicIniParams().GetSegmentsBeforeTool());
    EXPECT_EQ(0, manager.GetApplyGraphicSettingsCount());
    manager.ApplyGraphicSettings();
    EXPECT_EQ(1, manager.GetApplyGraphicSettingsCount());
    EXPECT_EQ(before + 7, manager.GetAppliedGraphicIniParams().GetSegmentsBeforeTool());
    EXPECT_EQ(mmedia::qvColor(0.25f, 0.5f, 0.75f),
              manager.GetAppliedGraphicIniParams().GetToolTipColor());
}

TEST(ToolpathManager, WritesItsSettingsIntoTheSection)
{
    qvtest::TempFolder folder;
    const std::string file = folder.File("gui_settings.ini");
    tpgraphic::qvToolpathBaseManager manager;
    tpgraphic::qvToolpathGraphicIniParams& params = manager.GetGraphicIniParams();
    params.SetSegmentsBeforeTool(12);
    params.SetSegmentsAfterTool(34);
    params.SetToolAxisLength(15.5f);
    params.SetToolAxisByRadius(true);
    params.SetToolTipSize(2.25f);
    params.SetToolAxisColor(mmedia::qvColor(0.5f, 0.25f, 1.0f));
    manager.WriteGraphicSettings("startup", file);

    tpgraphic::qvToolpathGraphicIniParams read;
    read.ReadIni("startup", file);
    EXPECT_EQ(12u, read.GetSegmentsBeforeTool());
    EXPECT_EQ(34u, read.GetSegmentsAfterTool());
    EXPECT_FLOAT_EQ(15.5f, read.GetToolAxisLength());
    EXPECT_TRUE(read.GetToolAxisByRadius());
    EXPECT_FLOAT_EQ(2.25f, read.GetToolTipSize());
    EXPECT_EQ(mmedia::qvColor(0.5f, 0.25f, 1.0f), read.GetToolAxisColor());
    // Another section keeps the defaults.
    tpgraphic::qvToolpathGraphicIniParams other;
    other.ReadIni("defaults", file);
    EXPECT_EQ(tpgraphic::qvToolpathGraphicIniParams().GetSegmentsBeforeTool(),
              other.GetSegmentsBeforeTool());
}

TEST(ToolpathManager, OffersEveryDrawModeAndRebuildsFromTheSettings)
{
    tpgraphic::qvToolpathBaseManager manager;
    for (int mode = 0; mode <= 17; ++mode)
        EXPECT_FALSE(manager.GetDrawModeName(mode).empty()) << mode;
    EXPECT_EQ("", manager.GetDrawModeName(18));
    EXPECT_EQ("", manager.GetDrawModeName(-1));
    EXPECT_TRUE(manager.CanDrawPlain());
    EXPECT_TRUE(manager.OffersPlainAlways());

    // A mode's scheme is its default, carrying the mode.
    const tpgraphic::qvToolpathColorScheme scheme = manager.GetModeScheme(12);
    EXPECT_EQ(12, scheme.GetDrawMode());
    EXPECT_EQ(tpgraphic::qvToolpathGraphicIniParams::GetDefaultColorScheme(12).Size(),
              scheme.Size());

    manager.GetGraphicIniParams().SetDrawMode(4);
    manager.SetAutoAdjust(true);
    EXPECT_TRUE(manager.Rebuild());
    EXPECT_EQ(1, manager.GetRebuildCount());
    EXPECT_EQ(4, manager.GetAppliedGraphicIniParams().GetDrawMode());
    EXPECT_TRUE(manager.GetAutoAdjust());

    double lowest = 0.0;
    double highest = 0.0;
    manager.GetAngleRange(2, lowest, highest);
    EXPECT_LT(lowest, highest);
    EXPECT_NE(manager.GetAxisCaption(1), manager.GetAxisCaption(2));
}

// Overrides nothing: every slot runs its default.
class SilentHandler : public qvVeskanPluginNotificationHandler
{
};

TEST(NotificationHandler, DefaultSlotsDoNothing)
{
    SilentHandler silent;
    qvVeskanPluginNotificationHandler& h = silent;
    std::vector<qvVeskanDependence> files;
    qvVeskanGougeReport report;
    EXPECT_NO_THROW({
        h.OnCollisionEvent(qvVeskanCollisionInformation("Spindle", "Table", 0.5, 1.5));
        h.OnOutOfRangeEvent("X", qvVeskanPluginNotificationHandler::oorAboveMaximum);
        h.OnSimulationError(misc::qvException(7, "failed", nullptr));
        qvVeskanSimulationStatus running(qvVeskanSimulationStatus::Running);
        h.OnChangedSimulationState(running);
        h.OnLastSimulationStepCompleted();
        h.OnChangedToolPathPosition();
        h.OnChangedOperation();
        h.OnChangedTools();
        h.OnChangedHeads();
        h.OnToolPathInvalidated();
        h.OnNewToolPathLoaded();
        h.OnChangedMachineDefinitionAxes();
        h.OnMachineDefinitionInvalidated();
        h.OnNewMachineDefinitionLoaded();
        h.OnCreatePresentation(files);
        h.OnVerificationFailed(opCollection::qvVeskanOperationIterator(),
                               opCollection::qvVeskanComplexMoveIterator(), "Tool", "Fixture", 0.5,
                               3);
        h.OnGougeReport(report);
        h.OnGougeReportInvalidate();
        h.OnToolColorSchemeChanged();
        h.OnOperationColorSchemeChanged();
        h.OnChangedToolpathGraphic();
        h.OnBeginRestart();
        h.OnRestart();
        h.OnPickStockPoint(cadcam::qvTPoint2d<double>(1.0, 2.0));
        h.OnPickToolpathPoint(cadcam::qvTPoint3d<float>(1.0f, 2.0f, 3.0f));
        h.OnVisibilityChanged();
        h.OnVerificationStarted(nullptr, 0);
        h.OnChangedVerifierSettings();
        h.OnReserved29();
        h.OnReserved30();
        h.OnSimulationMetricsChanged();
        h.OnLog("line");
    });
    // A presentation request left alone adds no files.
    EXPECT_TRUE(files.empty());
}

TEST(NotificationRecords, DependenceIsFlaggedByDefault)
{
    EXPECT_TRUE(qvVeskanDependence().GetFlag());
    const qvVeskanDependence layout(true, "/tmp/qv1", "default.layout");
    EXPECT_EQ("/tmp/qv1", layout.GetFilePath());
    EXPECT_EQ("default.layout", layout.GetStoredName());
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, qvVeskanSimulationStatus().GetState());
}

// Installs a box that records what it is shown and answers as told.
class CapturedBoxes
{
public:
    explicit CapturedBoxes(int answer)
        : m_previous(platform::SetMessageBoxHandler(
              [this, answer](const std::string& caption, const std::string& text, uint32_t style)
              {
                  m_shown.push_back({caption, text, style});
                  return answer;
              }))
    {
    }
    ~CapturedBoxes() { platform::SetMessageBoxHandler(m_previous); }

    struct Box
    {
        std::string caption;
        std::string text;
        uint32_t style;
    };
    std::vector<Box> m_shown;

private:
    platform::MessageBoxHandler m_previous;
};

TEST(VeskanUtils, MessageBoxShowsTheTextWithAnOkButton)
{
    CapturedBoxes boxes(platform::MessageBoxAnswerOk);
    EXPECT_EQ(platform::MessageBoxAnswerOk, qvVeskanUtils::MessageBoxA("Datei nicht gefunden"));
    ASSERT_EQ(1u, boxes.m_shown.size());
    EXPECT_EQ("Veskan", boxes.m_shown[0].caption);
    EXPECT_EQ("Datei nicht gefunden", boxes.m_shown[0].text);
    EXPECT_EQ(platform::MessageBoxOk, boxes.m_shown[0].style);
}

TEST(VeskanUtils, MessageBoxPassesTheAnswerOn)
{
    CapturedBoxes boxes(platform::MessageBoxAnswerCancel);
    EXPECT_EQ(platform::MessageBoxAnswerCancel, qvVeskanUtils::MessageBoxA("x"));
}

TEST(VeskanUtils, CustomIconsNameAndAutomationSwitch)
{
    EXPECT_EQ("qvVeskanCustomIcons", qvVeskanUtils::GetCustomIconsResourceDLLFileName());
    EXPECT_FALSE(qvVeskanUtilsForAutomation::IsAutomationEnabled());
    qvVeskanUtilsForAutomation::SetAutomationEnabled(true);
    EXPECT_TRUE(qvVeskanUtilsForAutomation::IsAutomationEnabled());
    qvVeskanUtilsForAutomation::SetAutomationEnabled(false);
    EXPECT_FALSE(qvVeskanUtilsForAutomation::IsAutomationEnabled());
}

} // namespace test_core_callbacks
