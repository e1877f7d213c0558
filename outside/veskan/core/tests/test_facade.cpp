#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_facade
{

// Window handles are opaque to the core: any distinct values do.
HWND const kGraphics = reinterpret_cast<HWND>(0x10);
HWND const kMachineBar = reinterpret_cast<HWND>(0x20);
HWND const kFrame = reinterpret_cast<HWND>(0x30);

class FacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
    }
    void TearDown() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
    }

    static qvVeskanFacade* CreateDefault()
    {
        return qvVeskanFacade::Create(kGraphics, kMachineBar, qvVeskanStartUpParams("texts.dat"),
                                      kFrame);
    }
};

TEST_F(FacadeTest, OneFacadePerProcessFromCreateToDestroy)
{
    ASSERT_EQ(nullptr, qvVeskanFacade::GetFacade());
    qvVeskanFacade* facade = CreateDefault();
    ASSERT_NE(nullptr, facade);
    EXPECT_EQ(facade, qvVeskanFacade::GetFacade());
    EXPECT_EQ(kGraphics, facade->GetViewService()->GetViewHWND());
    EXPECT_EQ(kMachineBar, facade->GetMachineBarHWND());
    EXPECT_EQ(kFrame, facade->GetFrameHWND());
    EXPECT_EQ("texts.dat", facade->GetStartUpParams().GetResourceFileName());

    // A second Create leaves the first facade in place.
    qvtest::ExpectError<misc::qvException>([] { CreateDefault(); }, 0,
                                           "The core facade exists already.");
    EXPECT_EQ(facade, qvVeskanFacade::GetFacade());

    qvVeskanFacade::Destroy();
    EXPECT_EQ(nullptr, qvVeskanFacade::GetFacade());
    // The GUI may end the core twice on its way out.
    qvVeskanFacade::Destroy();
    EXPECT_EQ(nullptr, qvVeskanFacade::GetFacade());

    facade = CreateDefault();
    EXPECT_EQ(facade, qvVeskanFacade::GetFacade());
}

TEST_F(FacadeTest, PresentationFacadeNeedsAnExistingFile)
{
    qvtest::TempFolder folder;
    const std::string missing = folder.File("missing.bin");
    qvtest::ExpectError<misc::qvException>(
        [&] { qvVeskanFacade::CreatePresentationFacade(kGraphics, kMachineBar, missing, kFrame); },
        0, "The presentation file does not exist: " + missing);
    // A folder is no presentation.
    qvtest::ExpectError<misc::qvException>(
        [&] {
            qvVeskanFacade::CreatePresentationFacade(kGraphics, kMachineBar, folder.Path(), kFrame);
        },
        0, "The presentation file does not exist: " + folder.Path());
    EXPECT_EQ(nullptr, qvVeskanFacade::GetFacade());

    const std::string file = folder.File("show.bin");
    qvtest::WriteFileBytes(file, "x");
    qvVeskanFacade* facade =
        qvVeskanFacade::CreatePresentationFacade(kGraphics, kMachineBar, file, kFrame);
    ASSERT_NE(nullptr, facade);
    EXPECT_EQ(facade, qvVeskanFacade::GetFacade());
    EXPECT_EQ(kGraphics, facade->GetViewService()->GetViewHWND());
    qvtest::ExpectError<misc::qvException>(
        [&] { qvVeskanFacade::CreatePresentationFacade(kGraphics, kMachineBar, file, kFrame); }, 0,
        "The core facade exists already.");
}

struct HookCase
{
    const char* name;
    bool plugin;
    bool verifier;
    bool engine;
    int units;
    // What the facade then shows.
    bool verificationAfterEnable;
    bool collisionAfterCreate;
    bool collisionAfterEnable;
    double tolerance;
};

TEST_F(FacadeTest, HooksSetBeforeCreateDecideAvailability)
{
    const HookCase cases[] = {
        {"defaults", false, false, false, 1, false, false, false, 0.01},
        {"plug-in without verifier", true, false, false, 1, false, false, false, 0.01},
        {"verifier", true, true, false, 1, true, false, false, 0.01},
        {"collision engine", false, false, true, 1, false, true, true, 0.01},
        {"inch", false, false, true, 2, false, true, true, 0.01 / 25.4},
    };
    for (const HookCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskanFacade::ResetTestHooks();
        qvVeskanFacade::SetVerifierPluginAvailableForTests(c.plugin);
        qvVeskanFacade::SetVerifierAvailableForTests(c.verifier);
        qvVeskanFacade::SetCollisionControlEngineEnabledForTests(c.engine);
        qvVeskanFacade::SetDisplayUnitSystemForTests(c.units);
        qvVeskanFacade* facade = CreateDefault();
        // Hooks changed later do not reach the facade made.
        qvVeskanFacade::ResetTestHooks();

        EXPECT_EQ(c.plugin, facade->IsVerifierPluginAvailable());
        EXPECT_EQ(c.verifier, facade->IsVerifierAvailable());
        EXPECT_EQ(c.engine, facade->IsCollisionControlEngineEnabled());
        EXPECT_EQ(c.units, facade->GetDisplayUnitSystem());
        EXPECT_DOUBLE_EQ(c.tolerance, facade->ComputeCollDetTolerance());

        EXPECT_FALSE(facade->IsVerifierEnabled());
        EXPECT_FALSE(facade->EnableVerification(true, true));
        EXPECT_EQ(c.verificationAfterEnable, facade->IsVerifierEnabled());
        EXPECT_EQ(c.verificationAfterEnable, facade->EnableVerification(false, true));
        EXPECT_FALSE(facade->IsVerifierEnabled());

        EXPECT_EQ(c.collisionAfterCreate, facade->IsCollisionControlEnabled());
        EXPECT_EQ(c.collisionAfterCreate, facade->IsBetweenMovesCollCtrlEnabled());
        facade->SetCollisionControlEnabled(false);
        EXPECT_FALSE(facade->IsCollisionControlEnabled());
        EXPECT_FALSE(facade->IsBetweenMovesCollCtrlEnabled());
        facade->SetCollisionControlEnabled(true);
        EXPECT_EQ(c.collisionAfterEnable, facade->IsCollisionControlEnabled());
        qvVeskanFacade::Destroy();
    }
}

TEST_F(FacadeTest, SimulationSpeedIsClampedToItsRange)
{
    qvVeskanFacade* facade = CreateDefault();
    EXPECT_EQ(0, facade->GetSimulationSpeed());
    const struct
    {
        short given;
        short kept;
    } cases[] = {{-10, -10}, {-11, -11},  {-12, -11}, {-32768, -11}, {11, 11},
                 {12, 11},   {32767, 11}, {0, 0},     {5, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        facade->SetSimulationSpeed(c.given);
        EXPECT_EQ(c.kept, facade->GetSimulationSpeed());
    }
}

TEST_F(FacadeTest, KeepsWhatTheGuiSets)
{
    qvVeskanFacade* facade = CreateDefault();
    // Playback by time.
    EXPECT_EQ(2, facade->GetSimulationMetrics());
    EXPECT_EQ("", facade->GetMachineFileName());
    EXPECT_FALSE(facade->IsMachineInEditMode());

    facade->SetMoveListTextPrecision(4);
    EXPECT_EQ(4u, facade->GetMoveListTextPrecision());
    facade->SetCaption("Fräsen 5-Achs");
    EXPECT_EQ("Fräsen 5-Achs", facade->GetCaption());
    facade->SetDisplayUnitSystem(qvVeskanFacade::kInch);
    EXPECT_EQ(2, facade->GetDisplayUnitSystem());

    EXPECT_FALSE(facade->IsRenderLocked());
    facade->SetRenderLock(true);
    EXPECT_TRUE(facade->IsRenderLocked());

    // Each switch answers the setting it replaced.
    EXPECT_TRUE(facade->SetAutomaticRenderingScene(false));
    EXPECT_FALSE(facade->SetAutomaticRenderingScene(false));
    EXPECT_FALSE(facade->SetAutomaticRenderingScene(true));
    EXPECT_TRUE(facade->IsAutomaticRenderingScene());

    // The tool path's visibility is the view's.
    EXPECT_TRUE(facade->IsToolpathEnabled());
    facade->EnableToolpath(false);
    EXPECT_FALSE(facade->IsToolpathEnabled());
    EXPECT_FALSE(facade->GetViewService()->IsToolpathEnabled());
    facade->GetViewService()->EnableToolpath(true, false);
    EXPECT_TRUE(facade->IsToolpathEnabled());
}

class NoProgress : public qvIProgressProcessRunner
{
public:
    int Run(qvIProgressProcess*, qvIProgressHandler*) override { return 0; }
};

// Counts its own end, so that a test sees who deletes it.
class RestartRecorder : public qvVeskanPluginNotificationHandler
{
public:
    explicit RestartRecorder(std::vector<std::string>& calls) : m_calls(calls) {}
    ~RestartRecorder() override { m_calls.push_back("deleted"); }
    void OnBeginRestart() override { m_calls.push_back("OnBeginRestart"); }
    void OnRestart() override { m_calls.push_back("OnRestart"); }

private:
    std::vector<std::string>& m_calls;
};

TEST_F(FacadeTest, KeepsTheHandlerWithoutOwningIt)
{
    std::vector<std::string> calls;
    RestartRecorder* handler = new RestartRecorder(calls);
    {
        misc::qvAutoPointer<qvVeskanPluginNotificationHandler> pointer(handler);
        pointer.GiveUpOwnership();
        qvVeskanFacade* facade = CreateDefault();
        NoProgress runner;
        facade->SetProcessRunner(&runner);
        EXPECT_EQ(&runner, facade->GetProcessRunner());

        // Restarting without a handler only counts.
        facade->RestartSimulation();
        EXPECT_EQ(1, facade->GetRestartCount());

        facade->RegisterNotificationHandler(pointer);
        EXPECT_EQ(handler, facade->GetNotificationHandler().GetPointer());
        facade->RestartSimulation();
        EXPECT_EQ(2, facade->GetRestartCount());
        EXPECT_EQ((std::vector<std::string>{"OnBeginRestart", "OnRestart"}), calls);
        qvVeskanFacade::Destroy();
    }
    // Neither the facade nor the last pointer deleted it.
    EXPECT_EQ(2u, calls.size());
    delete handler;
    EXPECT_EQ("deleted", calls.back());
}

TEST_F(FacadeTest, ToolpathManagerIsSharedAndOutlivesTheFacade)
{
    qvVeskanFacade* facade = CreateDefault();
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager = facade->GetToolpathManager();
    ASSERT_FALSE(manager.IsNull());
    EXPECT_EQ(manager, facade->GetToolpathManager());
    manager->PrepareColorSchemes(4);
    qvVeskanFacade::Destroy();
    // The GUI's copy stays usable after the core ends.
    EXPECT_EQ(1, manager.GetCount());
    EXPECT_EQ(std::vector<int>{4}, manager->GetPreparedColorSchemes());
}

} // namespace test_facade

namespace test_facade
{

// Writes down the scheme notices in order: 1 by tool, 2 by operation.
class SchemeNotices : public qvVeskanPluginNotificationHandler
{
public:
    void OnToolColorSchemeChanged() override { m_told.push_back(1); }
    void OnOperationColorSchemeChanged() override { m_told.push_back(2); }

    std::vector<int> m_told;
};

TEST_F(FacadeTest, SchemesByToolAndOperationGoToTheManagerAndAreTold)
{
    qvVeskanFacade* facade = CreateDefault();
    SchemeNotices* notices = new SchemeNotices;
    facade->RegisterNotificationHandler(
        misc::qvAutoPointer<qvVeskanPluginNotificationHandler>(notices));
    const tpgraphic::qvToolpathColorSchemeList& schemes =
        facade->GetToolpathManager()->GetGraphicIniParams().GetColorSchemeList();

    // Stored under their own modes, whatever mode the scheme carries.
    tpgraphic::qvToolpathColorScheme byTool(0);
    byTool.AddRGB("3", 1, 0, 0);
    facade->SetToolColorScheme(byTool);
    EXPECT_EQ(std::vector<int>{1}, notices->m_told);
    const tpgraphic::qvToolpathColorScheme stored = schemes.GetToolpathColorScheme(1);
    EXPECT_EQ(1, stored.GetDrawMode());
    ASSERT_EQ(1u, stored.Size());
    EXPECT_EQ("3", stored.GetListBegin()->first);
    EXPECT_TRUE(schemes.GetToolpathColorScheme(0).Empty());

    tpgraphic::qvToolpathColorScheme byOperation(2);
    byOperation.AddRGB("1", 0, 1, 0);
    byOperation.AddRGB("2", 0, 0, 1);
    facade->SetOperationColorScheme(byOperation);
    EXPECT_EQ((std::vector<int>{1, 2}), notices->m_told);
    EXPECT_EQ(2u, schemes.GetToolpathColorScheme(2).Size());
    EXPECT_EQ(1u, schemes.GetToolpathColorScheme(1).Size());
}

} // namespace test_facade
