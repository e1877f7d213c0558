#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvTempFolder.h"
#include "verifier/api/qvVeskanVerifier.h"

// The core finds the verification library, cuts a stock with the moves as
// playback enters them and tells the collisions the verifier finds.
namespace test_verifier_plugin
{

using namespace core_fixtures;
typedef std::vector<std::string> Events;

HWND const kWindow = reinterpret_cast<HWND>(0x10);
const std::string kMachine = std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml";
const char* const kLibraryVariable = "QV_VERIFIER_LIBRARY";
constexpr double kPi = 3.14159265358979323846;

// The tool of every job, bottom up from its tip: the cutting edge (D10) up
// to 10, the non-cutting edge up to 20, the arbor (D16) up to 30 and the
// holder (D40) up to 60.
constexpr double kToolRadius = 5.0;
struct ToolPart
{
    double m_bottom;
    double m_radius;
};
const ToolPart kParts[4] = {{0.0, 5.0}, {10.0, 5.0}, {20.0, 8.0}, {30.0, 20.0}};
const char* const kToolLines = "QV_TOOL_NUMBER 7\n"
                               "QV_TOOL_COMMENT \"flat D10\"\n"
                               "QV_TOOL_HLD_DEF 40 0 40 30\n"
                               "QV_TOOL_ARB_DEF 16 0 16 10\n"
                               "QV_TOOL_DEF_APT 10 10 20 0 0 0 0\n"
                               "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                               "QV_TOOL_LEN_COMPENSATION 60\n";

// Machine coordinates of the job: the shallowest lanes run at kTopZ, every
// lane 50 long in X from kStartX, the lanes kLaneSpacing apart in Y, wider
// than the holder so that no lane meets the material another one cut.
constexpr double kStartX = 200.0;
constexpr double kLaneLength = 50.0;
constexpr double kFirstY = 50.0;
constexpr double kLaneSpacing = 60.0;
constexpr double kTopZ = -200.0;

// One operation of a job: its tool moves to the start of a lane (its first
// move, which does not travel) and then along the lane at a depth below the
// stock's top, or straight down to it.
struct Lane
{
    const char* m_name;
    double m_depth;
    bool m_rapid;
    bool m_plunge;
};

// The collision kinds of a lane, from the tool's parts and the stock: the
// stock is the box of the feed moves' tips widened by the tool radius, so
// its top stands kToolRadius above the shallowest feed move. Every lane
// meets fresh material. Along a lane every part whose bottom is below the
// top meets material; going down, only the parts wider than the hole the
// cutting edge makes. The cutting edge collides in rapid moves only.
unsigned ExpectedKinds(const Lane& lane)
{
    unsigned kinds = 0;
    for (unsigned part = 0; part < 4; ++part)
    {
        const bool below = kParts[part].m_bottom < lane.m_depth;
        const bool meets = lane.m_plunge ? kParts[part].m_radius > kParts[0].m_radius : true;
        const bool collides = part == 0 ? lane.m_rapid : true;
        if (below && meets && collides)
            kinds |= 1u << part;
    }
    return kinds;
}

// The stock's volume before any cut: the feed moves' tips span the lanes'
// length, their spread in Y and their depths; the box is the tool radius
// wider on every side.
double StockVolume(const std::vector<Lane>& lanes)
{
    double deepest = 0.0;
    for (const Lane& lane : lanes)
        if (!lane.m_rapid)
            deepest = std::max(deepest, lane.m_depth);
    const double across = kLaneSpacing * double(lanes.size() - 1);
    return (kLaneLength + 2 * kToolRadius) * (across + 2 * kToolRadius) *
           (deepest - kToolRadius + 2 * kToolRadius);
}

// What lanes along which only the cutting edge is in the material remove:
// the cutter's circle swept along the lane, down to the lane's depth.
double RemovedVolume(const std::vector<Lane>& lanes)
{
    double removed = 0.0;
    for (const Lane& lane : lanes)
        removed += (2 * kToolRadius * kLaneLength + kPi * kToolRadius * kToolRadius) * lane.m_depth;
    return removed;
}

// The walls of those cuts: the volume measured there is off by up to a cell.
double RemovedWallArea(const std::vector<Lane>& lanes)
{
    double area = 0.0;
    for (const Lane& lane : lanes)
        area += (2 * kLaneLength + 2 * kPi * kToolRadius) * lane.m_depth;
    return area;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string MoveLine(bool rapid, double x, double y, double z, unsigned block)
{
    return std::string("QV_MACHMOVE ") + (rapid ? "RAPID" : "FEED") + " X" + Number(x) + " Y" +
           Number(y) + " Z" + Number(z) + (rapid ? "" : " F600") + " BLK" + std::to_string(block) +
           "\n";
}

// The shallowest feed lanes set the top: their depth is the tool radius.
double LaneZ(double depth)
{
    return kTopZ - (depth - kToolRadius);
}

// One operation per lane, numbered from 1; its two moves are blocks 2k-1
// and 2k.
std::string JobText(const std::vector<Lane>& lanes)
{
    std::string text = "QV_UNITS_METRIC 1\n";
    unsigned block = 0;
    for (size_t k = 0; k < lanes.size(); ++k)
    {
        const Lane& lane = lanes[k];
        const double y = kFirstY + kLaneSpacing * double(k);
        text += "QV_OP_START\nQV_OP_NUMBER " + std::to_string(k + 1) + "\nQV_OP_COMMENT \"" +
                lane.m_name + "\"\n" + kToolLines;
        if (lane.m_plunge)
        {
            const double x = kStartX + kLaneLength / 2;
            text += MoveLine(true, x, y, kTopZ, ++block);
            text += MoveLine(lane.m_rapid, x, y, LaneZ(lane.m_depth), ++block);
        }
        else
        {
            text += MoveLine(true, kStartX, y, LaneZ(lane.m_depth), ++block);
            text += MoveLine(lane.m_rapid, kStartX + kLaneLength, y, LaneZ(lane.m_depth), ++block);
        }
        text += "QV_OP_END\n";
    }
    return text;
}

// The failures told, and what else verification tells.
class VerifierRecorder : public Recorder
{
public:
    using Recorder::Recorder;

    void OnVerificationStarted(qvVeskanVerifier* verifier, unsigned moves) override
    {
        m_verifier = verifier;
        Add("29:" + std::to_string(moves));
    }
    void OnSimulationError(misc::qvException e) override
    {
        Add("3:" + e.GetCompleteErrorMessage());
    }

    // Only the events of verification, in order.
    Events Verification() const
    {
        Events events;
        for (const std::string& event : m_events)
            if (event.compare(0, 3, "16:") == 0 || event.compare(0, 3, "29:") == 0 ||
                event.compare(0, 2, "3:") == 0)
                events.push_back(event);
        return events;
    }

    qvVeskanVerifier* m_verifier = nullptr;
};

class VerifierPlugin : public ::testing::Test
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

    // A facade that loads the library at the path, with a machine.
    void Create(const std::string& library)
    {
        const qvtest::ScopedEnvironment variable(kLibraryVariable, library);
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        // Ticks play a share of a move.
        m_facade->SetSimulationMetrics(1);
        m_recorder = misc::qvAutoPointer<VerifierRecorder>(new VerifierRecorder(m_facade));
        m_facade->RegisterNotificationHandler(m_recorder);
        m_facade->LoadMachineDefinition(kMachine, nullptr);
    }

    void Load(const std::vector<Lane>& lanes)
    {
        const std::string path = m_folder.File("job.cl");
        qvtest::WriteFileBytes(path, JobText(lanes));
        misc::qvAutoPointer<OperationList> list(new OperationList);
        measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::METRIC;
        qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, path, kMachine,
                                                        cadcam::qvTPoint3d<double>(0, 0, 0),
                                                        post::qvLTXParam::ALL_LIMITS, 0.01, "");
        m_facade->LoadOperations(*list, units, qvVeskanFacade::GraphicPointer());
    }

    // Plays every move from the start.
    void PlayAll()
    {
        m_facade->SetSimulationSpeed(qvVeskanFacade::kMaxSimulationSpeed);
        m_facade->RunSimulation();
        m_facade->Advance(1000);
    }

    // The failures the lanes give, in the recorder's form.
    static Events ExpectedFailures(const std::vector<Lane>& lanes)
    {
        Events events;
        for (size_t k = 0; k < lanes.size(); ++k)
        {
            const unsigned kinds = ExpectedKinds(lanes[k]);
            if (kinds != 0)
                events.push_back("16:" + std::to_string(k + 1) + "/" + std::to_string(2 * k + 1) +
                                 " T7-stock 100 " + std::to_string(kinds));
        }
        return events;
    }

    qvtest::TempFolder m_folder;
    qvVeskanFacade* m_facade = nullptr;
    misc::qvAutoPointer<VerifierRecorder> m_recorder;
};

const Lane kClean = {"shallow", 5.0, false, false};
const std::vector<Lane> kFailingJob = {
    kClean,
    {"non-cutting edge", 15.0, false, false},
    {"arbor", 25.0, false, false},
    {"holder", 35.0, false, false},
    {"rapid", 5.0, true, false},
    {"plunge with arbor and holder", 35.0, false, true},
};

TEST_F(VerifierPlugin, TheLibraryIsFoundByTheVariableFirstAndOnlyByAbsolutePath)
{
    struct Case
    {
        const char* name;
        const char* value;
        std::string found;
    };
    const Case cases[] = {
        {"absolute", QV_VERIFIER_PATH, QV_VERIFIER_PATH},
        {"missing but absolute", "/nonexistent/libqvVerifier.so", "/nonexistent/libqvVerifier.so"},
        {"relative", "libqvVerifier.so", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvtest::ScopedEnvironment variable(kLibraryVariable, c.value);
        EXPECT_EQ(c.found, qvVeskanFacade::FindVerifierLibrary());
    }
}

TEST_F(VerifierPlugin, ALibraryThatDoesNotLoadLeavesVerificationUnavailable)
{
    const std::string text = m_folder.File("libqvVerifier.so");
    qvtest::WriteFileBytes(text, "not a library\n");
    const std::string missing = m_folder.File("missing/libqvVerifier.so");
    struct Case
    {
        const char* name;
        std::string library;
        // The reason given, up to the loader's own words.
        std::string reason;
    };
    const Case cases[] = {
        {"a text file", text, text + " does not load: " + text + ": "},
        {"no file", missing, missing + " does not load: " + missing + ": "},
        {"a relative path", "libqvVerifier.so",
         "QV_VERIFIER_LIBRARY is not an absolute path: libqvVerifier.so"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Create(c.library);
        const std::string reason = m_facade->GetVerifierUnavailableReason();
        if (c.reason.back() == ' ')
            EXPECT_EQ(0u, reason.rfind(c.reason, 0)) << reason;
        else
            EXPECT_EQ(c.reason, reason);
        EXPECT_EQ("", m_facade->GetVerifierLibrary());
        EXPECT_FALSE(m_facade->IsVerifierPluginAvailable());
        EXPECT_FALSE(m_facade->IsVerifierAvailable());
        EXPECT_FALSE(m_facade->EnableVerification(true, true));
        EXPECT_FALSE(m_facade->IsVerifierEnabled());
        Load(kFailingJob);
        PlayAll();
        EXPECT_EQ(Events(), m_recorder->Verification());
        qvVeskanFacade::Destroy();
    }
}

TEST_F(VerifierPlugin, TestHooksOverrideTheLoadedLibrary)
{
    qvVeskanFacade::SetVerifierPluginAvailableForTests(false);
    qvVeskanFacade::SetVerifierAvailableForTests(false);
    Create(QV_VERIFIER_PATH);
    EXPECT_FALSE(m_facade->IsVerifierPluginAvailable());
    EXPECT_FALSE(m_facade->IsVerifierAvailable());
    EXPECT_FALSE(m_facade->EnableVerification(true, true));
    EXPECT_FALSE(m_facade->IsVerifierEnabled());
}

// The stock the verifier starts from is the box the rule gives, and the
// failures are those the geometry gives, each at its lane's move; a clean
// job and a job played without verification tell none.
TEST_F(VerifierPlugin, PlaybackTellsTheCollisionsOfTheToolParts)
{
    struct Case
    {
        const char* name;
        std::vector<Lane> lanes;
        bool verify;
    };
    const Case cases[] = {
        {"collisions", kFailingJob, true},
        {"clean", {kClean, kClean, {"deeper", 8.0, false, false}}, true},
        {"not verified", kFailingJob, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Create(QV_VERIFIER_PATH);
        EXPECT_TRUE(m_facade->IsVerifierPluginAvailable());
        EXPECT_TRUE(m_facade->IsVerifierAvailable());
        EXPECT_EQ("", m_facade->GetVerifierUnavailableReason());
        EXPECT_EQ(QV_VERIFIER_PATH, m_facade->GetVerifierLibrary());
        Load(c.lanes);
        EXPECT_FALSE(m_facade->EnableVerification(c.verify, true));
        EXPECT_EQ(c.verify, m_facade->IsVerifierEnabled());
        PlayAll();
        Events expected;
        if (c.verify)
        {
            expected.push_back("29:" + std::to_string(2 * c.lanes.size()));
            const Events failures = ExpectedFailures(c.lanes);
            expected.insert(expected.end(), failures.begin(), failures.end());
        }
        EXPECT_EQ(expected, m_recorder->Verification());
        qvVeskanFacade::Destroy();
    }
}

TEST_F(VerifierPlugin, TheStockIsTheBoxOfTheFeedMovesAndTheCutsTakeTheirVolume)
{
    const std::vector<Lane> lanes = {kClean, {"deeper", 8.0, false, false}};
    Create(QV_VERIFIER_PATH);
    Load(lanes);
    m_facade->EnableVerification(true, true);
    // Into the first move, which does not travel: the stock is made.
    m_facade->RunSimulation();
    m_facade->Advance(1);
    qvVeskanVerifier* verifier = m_recorder->m_verifier;
    ASSERT_NE(nullptr, verifier);
    const double cell = verifier->GetPrecision();
    const double volume = StockVolume(lanes);
    // The box's faces lie on the cells.
    EXPECT_NEAR(volume, verifier->ComputeStockVolume(), 1e-3 * volume);
    m_facade->Advance(1000);
    const double removed = volume - verifier->ComputeStockVolume();
    EXPECT_NEAR(RemovedVolume(lanes), removed, RemovedWallArea(lanes) * cell);
}

// Restarting or loading the moves anew gives the stock back uncut; going
// back before a move the stock holds gives it as it is after the move gone
// to, as playback cut it. Every failure of the moves cut again is told
// again, those of a jump's moves as those of playback.
TEST_F(VerifierPlugin, GoingBackGivesTheStockAsItIsAtThePosition)
{
    struct Case
    {
        const char* name;
        std::function<void(qvVeskanFacade&)> back;
        // The moves the stock holds afterwards.
        unsigned held;
    };
    const unsigned all = 2 * static_cast<unsigned>(kFailingJob.size());
    const Case cases[] = {
        {"restart", [](qvVeskanFacade& core) { core.RestartSimulation(); }, 0},
        {"a step back", [](qvVeskanFacade& core) { core.GoToPrevMove(); }, all - 1},
        {"to the first move", [](qvVeskanFacade& core) { core.GoNStepsBk(100); }, 0},
        {"to the second operation",
         [](qvVeskanFacade& core)
         { core.SetCurrentMove(OperationAt(core, 1), MoveAt(core, 1, 1)); },
         4},
        {"the job loaded again", [this](qvVeskanFacade&) { Load(kFailingJob); }, 0},
    };
    Events once = {"29:12"};
    const Events failures = ExpectedFailures(kFailingJob);
    once.insert(once.end(), failures.begin(), failures.end());
    const double volume = StockVolume(kFailingJob);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stock as playback cuts it, move by move, up to the moves held.
        Create(QV_VERIFIER_PATH);
        Load(kFailingJob);
        m_facade->EnableVerification(true, true);
        m_facade->SetSimulationSpeed(qvVeskanFacade::kMinSimulationSpeed);
        m_facade->RunSimulation();
        double completion = 0.0;
        while (c.held > 0 &&
               m_facade->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Running &&
               (m_facade->GetCurrentMove(completion).GetNciNr() + 1 < c.held || completion < 1.0))
            m_facade->Advance(1);
        m_facade->PauseSimulation();
        ASSERT_NE(nullptr, m_recorder->m_verifier);
        const double played = m_recorder->m_verifier->ComputeStockVolume();
        qvVeskanFacade::Destroy();

        Create(QV_VERIFIER_PATH);
        Load(kFailingJob);
        m_facade->EnableVerification(true, true);
        PlayAll();
        ASSERT_EQ(once, m_recorder->Verification());
        qvVeskanVerifier* verifier = m_recorder->m_verifier;
        ASSERT_NE(nullptr, verifier);
        EXPECT_LT(verifier->ComputeStockVolume(), volume - 1000.0);

        c.back(*m_facade);
        if (c.held == 0)
            EXPECT_NEAR(volume, verifier->ComputeStockVolume(), 1e-3 * volume);
        else
            EXPECT_LT(played, volume - 1000.0);
        EXPECT_NEAR(played, verifier->ComputeStockVolume(), 1e-6 * volume);
        PlayAll();
        Events twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(twice, m_recorder->Verification());
        qvVeskanFacade::Destroy();
    }
}

// A jump forward cuts the moves it passes, all at once: the stock and the
// failures told are those of playback.
TEST_F(VerifierPlugin, AJumpForwardCutsThePassedMovesAsPlaybackDoes)
{
    Create(QV_VERIFIER_PATH);
    Load(kFailingJob);
    m_facade->EnableVerification(true, true);
    PlayAll();
    const double played = m_recorder->m_verifier->ComputeStockVolume();
    const Events told = m_recorder->Verification();
    qvVeskanFacade::Destroy();

    const std::function<void(qvVeskanFacade&)> jumps[] = {
        [](qvVeskanFacade& core) { core.GoNStepsFw(100); },
        [](qvVeskanFacade& core)
        {
            const size_t last = kFailingJob.size() - 1;
            core.SetCurrentMove(OperationAt(core, last), MoveAt(core, last, 1));
        },
    };
    for (const auto& jump : jumps)
    {
        Create(QV_VERIFIER_PATH);
        Load(kFailingJob);
        m_facade->EnableVerification(true, true);
        ASSERT_NE(nullptr, m_recorder->m_verifier);
        // The stock shows from the load on, uncut.
        const double volume = StockVolume(kFailingJob);
        EXPECT_NEAR(volume, m_recorder->m_verifier->ComputeStockVolume(), 1e-3 * volume);
        jump(*m_facade);
        EXPECT_NEAR(played, m_recorder->m_verifier->ComputeStockVolume(), 1e-6 * volume);
        EXPECT_EQ(told, m_recorder->Verification());
        double removed = 0.0;
        ASSERT_TRUE(m_facade->GetRemovedVolume(removed));
        EXPECT_NEAR(removed, volume - played, 1e-3 * volume);
        qvVeskanFacade::Destroy();
    }
}

// A height field holds no undercut: on a machine whose rotary axes tilt the
// tool, the stock is one that does. The demo job's pocket from above and
// four grooves in the sides, cut at a jump to its end, take their closed-form
// volume; a height field takes about half as much again.
TEST_F(VerifierPlugin, OnAMachineWithRotaryAxesTheStockHoldsTheSideGrooves)
{
    const std::string machine = std::string(QV_MACHINES_DIR) + "/mill5x_tt_demo.xml";
    const qvtest::ScopedEnvironment variable(kLibraryVariable, QV_VERIFIER_PATH);
    m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
    // Ticks play a share of a move.
    m_facade->SetSimulationMetrics(1);
    m_recorder = misc::qvAutoPointer<VerifierRecorder>(new VerifierRecorder(m_facade));
    m_facade->RegisterNotificationHandler(m_recorder);
    m_facade->LoadMachineDefinition(machine, nullptr);
    misc::qvAutoPointer<OperationList> list(new OperationList);
    measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::METRIC;
    qvVeskOperationBuilder::GetOperationsFromCLFile(
        list, units, std::string(QV_QVSIM_DATA_DIR) + "/demo5x.cl", machine,
        cadcam::qvTPoint3d<double>(0, 0, 0), post::qvLTXParam::ALL_LIMITS, 0.01, "");
    m_facade->LoadOperations(*list, units, qvVeskanFacade::GraphicPointer());
    m_facade->EnableVerification(true, true);
    qvVeskanVerifier* verifier = m_recorder->m_verifier;
    ASSERT_NE(nullptr, verifier);
    EXPECT_EQ(qvVeskanVerifier::QVV_FM_EXTFIELD, verifier->GetDataModel());
    m_facade->GoNStepsFw(100000);

    // A pocket of a 180-gon of radius 26 widened by the cutter's radius 4,
    // 9 deep; grooves 3 deep, 8 wide, 50 and 70 long between their ends.
    const double kPi = 3.14159265358979323846;
    const double n = 180, rho = 26, r = 4;
    const double edges = n * 2 * rho * std::sin(kPi / n);
    const double pocket = n / 2 * rho * rho * std::sin(2 * kPi / n) + edges * r + kPi * r * r;
    double volume = pocket * 9;
    double surface = 2 * pocket + (edges + 2 * kPi * r) * 9;
    for (const double length : {50.0, 70.0, 50.0, 70.0})
    {
        volume += (length * 2 * r + kPi * r * r) * 3;
        surface += 2 * (length * 2 * r + kPi * r * r) + (2 * length + 2 * kPi * r) * 3;
    }
    double removed = 0.0;
    ASSERT_TRUE(m_facade->GetRemovedVolume(removed));
    // Each cut face within half a cell of its place.
    EXPECT_NEAR(volume, removed, surface * verifier->GetPrecision() / 2);
}

// What the verifier throws is a simulation error; verification goes off and
// playback goes on.
TEST_F(VerifierPlugin, AVerifierThatThrowsEndsVerification)
{
    const std::pair<const char*, std::string> cases[] = {
        {"", "3:The cut failed."},
        {"std", "3:The verifier failed: no memory for the cut"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        const qvtest::ScopedEnvironment mode("QV_FAILING_VERIFIER", c.first);
        Create(QV_FAILING_VERIFIER_PATH);
        EXPECT_TRUE(m_facade->IsVerifierAvailable());
        Load(kFailingJob);
        m_facade->EnableVerification(true, true);
        PlayAll();
        EXPECT_EQ((Events{"29:12", c.second}), m_recorder->Verification());
        EXPECT_FALSE(m_facade->IsVerifierEnabled());
        EXPECT_EQ("5", m_recorder->m_events[m_recorder->m_events.size() - 2]);
        qvVeskanFacade::Destroy();
    }
}

} // namespace test_verifier_plugin
