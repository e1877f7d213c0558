/*
 * Drives a qvvEngine through its display calls and checks the results: colouring modes, colours
 * and flags, section planes, measurement picks, gouge and chunk queries, contour distances and
 * OpenGL drawing. A derived engine exposes protected state, so a test makes a public call and then
 * reads the member it should have changed. Redraw requests are checked by resetting the state
 * first and reading it afterwards. Log texts are checked through a capture that must exist before
 * the engine, and two tests record calls to a file and replay them into a second engine. The
 * drawing tests need a GL context and judge pictures by depth values and attribute stack depth.
 */
#include "verifier/engine/qvvEngine.h"

#include "foundation/geometry/qv3dArc.h"
#include "foundation/geometry/qv3dContour.h"
#include "foundation/geometry/qv3dLine.h"
#include "foundation/geometry/qv3dPoint.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_engine_display
{

namespace
{

typedef MATH::Frame<float> Frame;
// Points and frames handed to the engine are single precision; the contour tests further down
// build their geometry in double.
typedef cadcam::qvTPoint3d<float> P3;
typedef MATH::Quaternion<float> Quat;
using qvvtest::ErrorOf;
using qvvtest::FrameAt;
using qvvtest::kNoError;
using qvvtest::Wire;
using Verifier::qvvEngine;
using Verifier::qvvVertexDataVisualizer;

// The engine with its display state in view.
class DisplayEngine : public qvvEngine
{
public:
    // The tests meet two values here: 1 at rest, which is also what reads back after a request of
    // 0, and 3 while a full redraw is waiting.
    int32_t RedrawState() const { return m_settings.GetRedrawState().GetState(); }
    // Tests pass 0 to get back to the resting state, so that a 3 read later must come from the
    // call under test.
    void SetRedrawState(int32_t request) { m_settings.GetRedrawState().Request(request); }
    int32_t StockScheme() const { return m_settings.GetWorkpieceColorSchemes()->GetScheme(); }
    const Verifier::qvvColor& MeshColor() const { return m_meshColor; }
    const Verifier::qvvColor& LabelBack() const { return m_labelBackColor; }
    const Verifier::qvvColor& LabelText() const { return m_labelTextColor; }
    float LabelTransparency() const { return m_labelTransparency; }
    bool WorkpieceVisible() const { return m_settings.m_showWorkpiece; }
    bool MeasurementVisible() const { return m_measurementVisible; }
    // The engine holds this switch as a number, so anything other than zero counts as visible.
    bool GougeVisible() const { return m_gougeMarkers != 0; }
    int MeshRenderMode() const { return m_meshRenderMode; }
    using qvvEngine::ApplySelection;
    using qvvEngine::MeasurementLabel;
    size_t PointCount() const { return m_measurementPoints.size(); }
    size_t DistanceCount() const { return m_measurementDistances.size(); }
    bool DistancePending() const { return m_distancePending; }
    // The index goes straight to the container, so a test has to assert PointCount() before it
    // reads an entry.
    const Verifier::qvvMeasurementPoint& Point(size_t i) const { return m_measurementPoints[i]; }
    const Verifier::qvvMeasurementDistance& Distance(size_t i) const
    {
        return m_measurementDistances[i];
    }
    bool HasOutput() const { return !m_output.IsNull(); }
    // Dereferences m_output, so HasOutput() must hold first. True means that the output works on
    // the engine's own section settings, which is how a plane set before the first drawing reaches
    // it.
    bool OutputSharesSections() const
    {
        return m_output->GetSectionSettings() == m_sectionSettings;
    }
    // Dereferences what GetMove returns, so the index must name a move already in the list.
    // Counting starts at 0: after two BufferedCut calls, Move(1) is the second.
    Verifier::qvvToolMove& Move(size_t index) { return *GetSimulationList().GetMove(index); }
    bool TargetListValid() const { return m_targetDisplayListValid != 0; }
};

// Counts captured lines whose message is exactly the text. The tab and blank in front and the line
// break behind anchor both ends, so "(1)" does not match "(12)", and a message ending in a blank
// must be searched with that blank. A line counts once.
size_t LinesWith(const qvvtest::DebugCapture& capture, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : capture.Lines())
        if (line.find(":\t " + text + "\n") != std::string::npos)
            ++count;
    return count;
}

// ---- draw mode -------------------------------------------------------------------

TEST(EngineDisplayDebug, DrawModeStoresTheModeAndItsColouringOnce)
{
    // The settings and the capture come before the engine because its constructor already writes a
    // message that is counted below. Destruction runs in reverse, so the engine also goes first.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    DisplayEngine engine;
    // The constructor's last step.
    EXPECT_EQ(qvVeskanVerifier::WDM_TOOL, engine.GetDrawMode());
    EXPECT_EQ(qvvVertexDataVisualizer::kToolScheme, engine.StockScheme());
    // Exactly one line shows that the constructor sets the mode through SetDrawMode and does so
    // once.
    EXPECT_EQ(1u, LinesWith(capture, "qvvEngine::SetDrawMode(WDM_TOOL)"));

    struct Case
    {
        // A plain integer, so that a value outside the enumeration, such as 12, can be tested as
        // well.
        int32_t mode;
        const char* line;
        // The stock's scheme number expected after the call; -1 stands in the rows for solid and
        // for the unknown mode.
        int32_t scheme;
    };
    // The order matters: a row must differ from the mode set before it, or the call does nothing
    // and the log line is absent. A new engine is in mode 2, so that row cannot be first and
    // stands last. The unknown mode 12 is still stored and returned by GetDrawMode.
    const Case cases[] = {
        {0, "qvvEngine::SetDrawMode(WDM_SOLID)", -1},
        {1, "qvvEngine::SetDrawMode(WDM_DEVIATION)", 2},
        {3, "qvvEngine::SetDrawMode(WDM_OPERATION)", 9},
        {4, "qvvEngine::SetDrawMode(WDM_TOOL_PATH_SEGMENT_LENGTH)", 3},
        {5, "qvvEngine::SetDrawMode(WDM_HEIGHT_CHANGE)", 7},
        {6, "qvvEngine::SetDrawMode(WDM_ORIENTATION_CHANGE)", 4},
        {7, "qvvEngine::SetDrawMode(WDM_CHUNKS)", 10},
        {12, "Draw mode unknown ! (12)", -1},
        {2, "qvvEngine::SetDrawMode(WDM_TOOL)", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        capture.Clear();
        // Without this reset the 3 expected below could be left over from the previous row.
        engine.SetRedrawState(0);
        engine.SetDrawMode(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(c.mode));
        EXPECT_EQ(c.mode, static_cast<int32_t>(engine.GetDrawMode()));
        EXPECT_EQ(c.scheme, engine.StockScheme());
        EXPECT_EQ(1u, LinesWith(capture, c.line));
        // A full redraw is pending.
        EXPECT_EQ(3, engine.RedrawState());

        // The same mode again changes nothing and writes nothing.
        capture.Clear();
        engine.SetRedrawState(0);
        engine.SetDrawMode(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(c.mode));
        EXPECT_EQ(0u, LinesWith(capture, c.line));
        // The resting value: setting the current mode again requested no redraw.
        EXPECT_EQ(1, engine.RedrawState());
    }
}

TEST(EngineDisplay, DrawModeIsRecordedEvenWhenItChangesNothing)
{
    qvtest::TempFolder folder;
    const std::string log = folder.File("draw.csb");
    DisplayEngine engine;
    engine.StartRecord(log);
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    // This call leaves the engine as it is, but it must still reach the log. If the check for an
    // unchanged mode came before the recording, the replay below would have one step instead of
    // two.
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    engine.StopRecord();

    DisplayEngine replay;
    // The player works on the engine it is given by address. NextStep performs one recorded call
    // and returns its number and text, or an empty string once the log is used up.
    Verifier::qvvBinPlayer player(log, &replay);
    EXPECT_EQ("1: SetDrawMode(1)", player.NextStep());
    EXPECT_EQ("2: SetDrawMode(1)", player.NextStep());
    EXPECT_EQ("", player.NextStep());
    EXPECT_EQ(qvVeskanVerifier::WDM_DEVIATION, replay.GetDrawMode());
}

// Deviations and chunk numbers share the same stored values. Switching to deviation colouring must
// therefore discard them if chunk colouring wrote them, but must keep real deviations when coming
// from another mode.
TEST(EngineDisplay, DeviationColouringClearsOnlyAPreviousChunkColouring)
{
    DisplayEngine engine;
    engine.ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    // A reference to the engine's own pointer, so it follows the active workpiece. The stock is
    // not replaced again in this test.
    const misc::qvAutoPointer<Verifier::qvvWorkpiece>& stock = engine.GetActiveWorkpiece();
    float low = 0;
    float high = 0;

    // From tool colouring the stored deviations stay.
    stock->SetAllNailValues(5.0f);
    // The engine starts in tool colouring, so this is a switch from a mode that leaves the values
    // alone: 5 goes in and 5 to 5 comes out.
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    engine.GetColorSchemeExtent(qvVeskanVerifier::WDM_DEVIATION, low, high);
    EXPECT_EQ(5.0f, low);
    EXPECT_EQ(5.0f, high);

    // Chunk colouring numbers the one chunk in the same values ...
    engine.SetDrawMode(qvVeskanVerifier::WDM_CHUNKS);
    engine.GetColorSchemeExtent(qvVeskanVerifier::WDM_DEVIATION, low, high);
    // The chunk's number itself is left open. It is enough that it replaced the 5 and that one
    // chunk gives one value, so low equals high.
    EXPECT_NE(5.0f, low);
    EXPECT_EQ(low, high);
    // ... so deviation colouring after it sets them all unset again.
    stock->SetAllNailValues(5.0f);
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    // Starting from 7 proves that the zeros below are written by the call.
    low = high = 7.0f;
    engine.GetColorSchemeExtent(qvVeskanVerifier::WDM_DEVIATION, low, high);
    // No value is set: the stock answers 0 to 0.
    EXPECT_EQ(0.0f, low);
    EXPECT_EQ(0.0f, high);
    // Only once: the marker is gone.
    stock->SetAllNailValues(5.0f);
    // The detour through tool colouring is needed because setting the mode that is already active
    // does nothing. The 5 then survives, which shows that the earlier chunk colouring no longer
    // counts.
    engine.SetDrawMode(qvVeskanVerifier::WDM_TOOL);
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
    engine.GetColorSchemeExtent(qvVeskanVerifier::WDM_DEVIATION, low, high);
    EXPECT_EQ(5.0f, low);
}

// ---- plain settings ------------------------------------------------------------

TEST(EngineDisplayDebug, MeshRenderModeAndColourRequestARedrawOnlyWhenTheyChange)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    DisplayEngine engine;

    engine.SetRedrawState(0);
    // The return value is the mode in force before the call. Starting from 1, the calls with 1, 0
    // and 0 return 1, 1 and 0, and just the middle one changes something.
    EXPECT_EQ(1, engine.SetMeshRenderMode(1));
    EXPECT_EQ(1, engine.RedrawState());
    EXPECT_EQ(0u, LinesWith(capture, "qvvEngine::SetMeshRenderMode()"));
    EXPECT_EQ(1, engine.SetMeshRenderMode(0));
    EXPECT_EQ(3, engine.RedrawState());
    EXPECT_EQ(0, engine.SetMeshRenderMode(0));
    // One line after three calls: the two that kept the mode wrote nothing.
    EXPECT_EQ(1u, LinesWith(capture, "qvvEngine::SetMeshRenderMode()"));

    engine.SetRedrawState(0);
    engine.SetMeshColor(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(3, engine.RedrawState());
    EXPECT_EQ(1u, LinesWith(capture, "qvvEngine::SetMeshColor(0.5/0.5/0.5/1)"));
    // Truncated to the same bytes: nothing happens.
    engine.SetRedrawState(0);
    capture.Clear();
    // 0.501 * 255 is 127.755 and 0.5 * 255 is 127.5; both are cut to 127. The comparison works on
    // the stored bytes, so a difference this small is no change.
    engine.SetMeshColor(0.501f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(1, engine.RedrawState());
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(127, engine.MeshColor().GetRedByte());
    EXPECT_EQ(255, engine.MeshColor().GetAlphaByte());
}

TEST(EngineDisplay, FlagsAndColoursRoundTrip)
{
    DisplayEngine engine;
    // Both variables start opposite to the expected defaults, so a getter that wrote nothing would
    // be noticed.
    bool mark = false;
    bool markOnly = true;
    engine.GetMarkCollidingElements(mark);
    engine.GetMarkCollidingElementsOnly(markOnly);
    EXPECT_TRUE(mark);
    EXPECT_FALSE(markOnly);
    engine.SetMarkCollidingElements(false);
    engine.SetMarkCollidingElementsOnly(true);
    engine.GetMarkCollidingElements(mark);
    engine.GetMarkCollidingElementsOnly(markOnly);
    EXPECT_FALSE(mark);
    EXPECT_TRUE(markOnly);

    EXPECT_EQ(0, engine.SetWorkpieceVisibility(false));
    EXPECT_FALSE(engine.WorkpieceVisible());
    EXPECT_EQ(0, engine.SetMeasurementVisibility(false));
    EXPECT_FALSE(engine.MeasurementVisible());
    engine.SetGougeVisibility(true);
    EXPECT_TRUE(engine.GougeVisible());

    // Components are stored as bytes, cut and not rounded: 0.5 gives 127, 0.25 gives 63 (from
    // 63.75) and 0.8 gives 204. The getter divides by 255, so what comes back can be slightly
    // below what was set.
    engine.SetSharpEdgeColor(1.0f, 0.5f, 0.25f, 0.8f);
    float r = 0, g = 0, b = 0, a = 0;
    engine.GetSharpEdgeColor(r, g, b, a);
    EXPECT_EQ(255 / 255.0f, r);
    EXPECT_EQ(127 / 255.0f, g);
    EXPECT_EQ(63 / 255.0f, b);
    EXPECT_EQ(204 / 255.0f, a);

    // Label colours take red, green and blue; their alpha stays.
    const uint8_t backAlpha = engine.LabelBack().GetAlphaByte();
    const uint8_t textAlpha = engine.LabelText().GetAlphaByte();
    engine.SetLabelBackColor(P3(1.0f, 0.5f, 0.0f));
    engine.SetLabelTextColor(P3(0.25f, 0.75f, 1.0f));
    // A separate float that is not squeezed into a byte, so 0.3 comes back exactly and the alpha
    // bytes above are untouched.
    engine.SetLabelTransparency(0.3f);
    EXPECT_EQ(255, engine.LabelBack().GetRedByte());
    EXPECT_EQ(127, engine.LabelBack().GetGreenByte());
    EXPECT_EQ(0, engine.LabelBack().GetBlueByte());
    EXPECT_EQ(backAlpha, engine.LabelBack().GetAlphaByte());
    EXPECT_EQ(63, engine.LabelText().GetRedByte());
    EXPECT_EQ(191, engine.LabelText().GetGreenByte());
    EXPECT_EQ(255, engine.LabelText().GetBlueByte());
    EXPECT_EQ(textAlpha, engine.LabelText().GetAlphaByte());
    EXPECT_EQ(0.3f, engine.LabelTransparency());

    EXPECT_EQ(0.0f, engine.GetDeviationOffset());
    engine.SetDeviationOffset(0.125f);
    EXPECT_EQ(0.125f, engine.GetDeviationOffset());
}

// Modes 1 to 7 have a scheme of their own. For other numbers, including 0 for solid, the engine
// answers with the tool scheme instead of a null pointer, so callers can use the result for these
// values too.
TEST(EngineDisplay, ColourSchemesOutsideTheColouringModesAreTheToolScheme)
{
    DisplayEngine engine;
    qvVeskanVerifierColorScheme* tool = engine.GetColorScheme(qvVeskanVerifier::WDM_TOOL);
    ASSERT_NE(nullptr, tool);
    for (int32_t mode : {0, -1, 8, 100})
    {
        SCOPED_TRACE(mode);
        EXPECT_EQ(tool,
                  engine.GetColorScheme(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(mode)));
    }
    // Collects the schemes seen so far and compares each new one with them, which proves that the
    // seven modes share no scheme object.
    std::vector<qvVeskanVerifierColorScheme*> seen;
    for (int32_t mode = 1; mode <= 7; ++mode)
    {
        qvVeskanVerifierColorScheme* scheme =
            engine.GetColorScheme(static_cast<qvVeskanVerifier::WorkpieceDrawModes>(mode));
        ASSERT_NE(nullptr, scheme);
        for (qvVeskanVerifierColorScheme* other : seen)
            EXPECT_NE(other, scheme);
        seen.push_back(scheme);
    }
}

TEST(EngineDisplay, SettingsSurviveARecordAndReplay)
{
    qvtest::TempFolder folder;
    const std::string log = folder.File("display.csb");
    DisplayEngine engine;
    engine.StartRecord(log);
    // The chosen values differ from the defaults where this document's tests show one. The render
    // mode starts at 1, for example, so finding 0 in the second engine means that the call was
    // replayed.
    engine.SetMeshRenderMode(0);
    engine.SetWorkpieceVisibility(false);
    engine.SetMeshColor(0.2f, 0.4f, 0.6f, 0.8f);
    engine.SetMarkCollidingElements(false);
    engine.SetMarkCollidingElementsOnly(true);
    engine.SetLabelBackColor(P3(1.0f, 0.0f, 0.5f));
    engine.SetLabelTextColor(P3(0.0f, 1.0f, 0.5f));
    engine.SetLabelTransparency(0.25f);
    engine.SetSectionPlane(P3(0, 0, 2), 5.0f, true);
    engine.SetSectionMode(qvVeskanVerifier::SM_DISTANCES_SELECTION);
    engine.SetDeviationOffset(0.5f);
    // A getter, yet it is recorded like the setters and counts as a step in the replay.
    engine.GetColorScheme(qvVeskanVerifier::WDM_HEIGHT_CHANGE);
    engine.StopRecord();

    DisplayEngine replay;
    // Eleven setters and the one GetColorScheme call make twelve steps. Recording another call
    // above changes this number.
    EXPECT_EQ(12, qvvtest::ReplayAll(log, replay));
    EXPECT_EQ(0, replay.MeshRenderMode());
    EXPECT_FALSE(replay.WorkpieceVisible());
    EXPECT_EQ(engine.MeshColor().GetRedByte(), replay.MeshColor().GetRedByte());
    EXPECT_EQ(engine.MeshColor().GetAlphaByte(), replay.MeshColor().GetAlphaByte());
    // Again preset to the opposite of what is expected, so that the getters have to write.
    bool mark = true;
    bool markOnly = false;
    replay.GetMarkCollidingElements(mark);
    replay.GetMarkCollidingElementsOnly(markOnly);
    EXPECT_FALSE(mark);
    EXPECT_TRUE(markOnly);
    EXPECT_EQ(255, replay.LabelBack().GetRedByte());
    EXPECT_EQ(127, replay.LabelBack().GetBlueByte());
    EXPECT_EQ(255, replay.LabelText().GetGreenByte());
    EXPECT_EQ(0.25f, replay.LabelTransparency());
    P3 normal;
    float offset = 0;
    bool enabled = false;
    replay.GetSectionPlane(normal, offset, enabled);
    // The plane was set with the normal (0, 0, 2); the engine returns it at length 1, while the
    // offset of 5 is not scaled along with it.
    EXPECT_EQ(1.0f, normal.z);
    EXPECT_EQ(5.0f, offset);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(qvVeskanVerifier::SM_DISTANCES_SELECTION, replay.GetSectionMode());
    EXPECT_EQ(0.5f, replay.GetDeviationOffset());
}

// ---- colour-scheme extents -----------------------------------------------------

class EngineExtent : public ::testing::Test
{
protected:
    void SetUp() override { m_engine.SetTool(Wire(), 3); }

    // Fills both outputs with marker values before asking, so a test can tell a mode that answers
    // from one that leaves its outputs alone.
    void Extent(qvVeskanVerifier::WorkpieceDrawModes mode, float& low, float& high)
    {
        low = 1234.0f;
        high = -1234.0f;
        m_engine.GetColorSchemeExtent(mode, low, high);
    }

    DisplayEngine m_engine;
};

TEST_F(EngineExtent, EmptyListGivesTheWorkingExtremesAndOtherModesLeaveTheOutputs)
{
    float low = 0;
    float high = 0;
    for (auto mode :
         {qvVeskanVerifier::WDM_TOOL_PATH_SEGMENT_LENGTH, qvVeskanVerifier::WDM_HEIGHT_CHANGE,
          qvVeskanVerifier::WDM_ORIENTATION_CHANGE})
    {
        SCOPED_TRACE(mode);
        Extent(mode, low, high);
        // The search starts with low at 3e38 and high at -3e38 and narrows them move by move. With
        // no moves the start values come back, so low lies above high and a caller must expect
        // that.
        EXPECT_EQ(3.0e38f, low);
        EXPECT_EQ(-3.0e38f, high);
    }
    // With a move in the list, untouched outputs below are due to the mode and not to an empty
    // list.
    m_engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    for (auto mode : {qvVeskanVerifier::WDM_SOLID, qvVeskanVerifier::WDM_TOOL,
                      qvVeskanVerifier::WDM_OPERATION, qvVeskanVerifier::WDM_CHUNKS})
    {
        SCOPED_TRACE(mode);
        Extent(mode, low, high);
        EXPECT_EQ(1234.0f, low);
        EXPECT_EQ(-1234.0f, high);
    }
    // Deviations are read from the workpiece, and this fixture has none, so the call throws
    // instead of leaving the outputs alone.
    EXPECT_EQ("Accessing QV_NULL pointer",
              ErrorOf([&] { Extent(qvVeskanVerifier::WDM_DEVIATION, low, high); }));
}

TEST_F(EngineExtent, MoveBasedModesMeasureEveryMove)
{
    // 45 degrees down, straight up, a zero-length turn of 0.1 rad about x,
    // and a horizontal move of length 2.
    const long double half = 0.05L;
    // A quaternion holds half the turning angle: cos 0.05 and sin 0.05 on the x axis describe a
    // turn by 0.1 rad.
    const Quat turned(static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)), 0, 0);
    m_engine.BufferedCut(FrameAt(0, 0, 10), FrameAt(3, 0, 7));
    m_engine.BufferedCut(FrameAt(3, 0, 7), FrameAt(3, 0, 9));
    m_engine.BufferedCut(FrameAt(3, 0, 9), Frame(P3(3, 0, 9), turned));
    m_engine.BufferedCut(Frame(P3(3, 0, 9), turned), Frame(P3(3, 2, 9), turned));

    float low = 0;
    float high = 0;
    // The four lengths are sqrt(18), about 4.243, then 2, 0 and 2. The pure turn counts here and
    // supplies the minimum of 0.
    Extent(qvVeskanVerifier::WDM_TOOL_PATH_SEGMENT_LENGTH, low, high);
    EXPECT_EQ(0.0f, low);
    EXPECT_NEAR(std::sqrt(18.0L), high, 1e-5L);

    // acos(cos^2 45) = 60 degrees, negated for a descent; the zero-length
    // move is skipped.
    Extent(qvVeskanVerifier::WDM_HEIGHT_CHANGE, low, high);
    EXPECT_NEAR(-60.0L, low, 1e-3L);
    // The straight upward move has no horizontal part, so its angle is acos(0), or 90 degrees, and
    // positive because it climbs.
    EXPECT_NEAR(90.0L, high, 1e-3L);

    // The turn by 0.1 rad over the replaced distance 0.0001.
    Extent(qvVeskanVerifier::WDM_ORIENTATION_CHANGE, low, high);
    EXPECT_NEAR(0.0L, low, 1e-3L);
    // 0.1 / 0.0001 is 1000. The small divisor also magnifies errors in the angle: the tolerance of
    // 5 corresponds to 0.0005 rad. The moves without a turn give the 0.
    EXPECT_NEAR(1000.0L, high, 5.0L);
}

// ---- section planes ------------------------------------------------------------

TEST(EngineSection, PlanesGiveBackTheUnitNormalAndTheOffset)
{
    struct Case
    {
        const char* name;
        P3 normal;
        float offset;
        bool enabled;
        // Kept apart from the offset passed in, because the two differ for a very small normal.
        long double expectedOffset;
    };
    // In the first row the normal has length 2 and the offset 5 still comes back as 5, so it is a
    // distance along the unit normal. In the last row the normal is tiny but not zero: it is
    // accepted and scaled to length 1, yet the offset 4 comes back as 1.
    const Case cases[] = {
        {"z", P3(0, 0, 2), 5.0f, true, 5.0L},
        {"x", P3(3, 0, 0), -2.0f, false, -2.0L},
        // No component above 0.00001: the shift rule answers 1.
        {"tiny", P3(0.000001f, 0.000001f, 0.000001f), 4.0f, true, 1.0L},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool secondary : {false, true})
        {
            SCOPED_TRACE(secondary);
            // A new engine for each pass, so neither plane can show a value left by an earlier
            // case.
            DisplayEngine engine;
            P3 normal;
            float offset = 0;
            // Starts as the opposite of the expected flag, so the getter must write it.
            bool enabled = !c.enabled;
            if (secondary)
            {
                engine.SetSecondarySectionPlane(c.normal, c.offset, c.enabled);
                engine.GetSecondarySectionPlane(normal, offset, enabled);
            }
            else
            {
                engine.SetSectionPlane(c.normal, c.offset, c.enabled);
                engine.GetSectionPlane(normal, offset, enabled);
            }
            // The expected normal is worked out in long double, apart from the engine's float
            // arithmetic, which is why the comparison allows 1e-6.
            const long double length = std::sqrt(static_cast<long double>(c.normal.x) * c.normal.x +
                                                 static_cast<long double>(c.normal.y) * c.normal.y +
                                                 static_cast<long double>(c.normal.z) * c.normal.z);
            EXPECT_NEAR(c.normal.x / length, normal.x, 1e-6L);
            EXPECT_NEAR(c.normal.y / length, normal.y, 1e-6L);
            EXPECT_NEAR(c.normal.z / length, normal.z, 1e-6L);
            EXPECT_NEAR(c.expectedOffset, offset, 1e-5L);
            EXPECT_EQ(c.enabled, enabled);
        }
    }
}

TEST(EngineSection, ZeroNormalIsRefusedAndTheStoredPlaneStays)
{
    DisplayEngine engine;
    engine.SetSectionPlane(P3(0, 1, 0), 2.0f, true);
    // The refused call also carries a new offset and flag. The check must come before anything is
    // stored, or the old plane would be left half replaced.
    EXPECT_EQ("SetSectionPlane called with zero length normal direction vector.",
              ErrorOf([&] { engine.SetSectionPlane(P3(0, 0, 0), 1.0f, false); }));
    EXPECT_EQ("SetSecondarySectionPlane called with zero length normal direction vector.",
              ErrorOf([&] { engine.SetSecondarySectionPlane(P3(0, 0, 0), 1.0f, false); }));
    P3 normal;
    float offset = 0;
    bool enabled = false;
    engine.GetSectionPlane(normal, offset, enabled);
    EXPECT_EQ(1.0f, normal.y);
    EXPECT_EQ(2.0f, offset);
    EXPECT_TRUE(enabled);
}

TEST(EngineSection, PlanesSetBeforeAnyDrawingAreKept)
{
    // A new engine has the default planes, not the (1, 1, 1) of a missing output.
    DisplayEngine engine;
    // These start values differ from the defaults in the normal, the offset and the flag, so the
    // expected results can come only from the getter.
    P3 normal(5, 5, 5);
    float offset = 7;
    bool enabled = true;
    engine.GetSectionPlane(normal, offset, enabled);
    EXPECT_EQ(0.0f, normal.x);
    EXPECT_EQ(-1.0f, normal.y);
    EXPECT_EQ(0.0f, normal.z);
    EXPECT_EQ(0.0f, offset);
    EXPECT_FALSE(enabled);
    // The secondary plane starts as the primary one, not as the drawing's own record.
    normal = P3(5, 5, 5);
    offset = 7;
    enabled = true;
    engine.GetSecondarySectionPlane(normal, offset, enabled);
    EXPECT_EQ(0.0f, normal.x);
    EXPECT_EQ(-1.0f, normal.y);
    EXPECT_EQ(0.0f, normal.z);
    EXPECT_EQ(0.0f, offset);
    EXPECT_FALSE(enabled);
}

TEST(EngineDisplay, LabelsStartLightGreyOnBlackText)
{
    DisplayEngine engine;
    // The casts hand the components over as bytes. An alpha byte of 127 next to a transparency of
    // 1 shows again that the two are held separately.
    EXPECT_EQ(Verifier::qvvColor(uint8_t(191), uint8_t(191), uint8_t(191), uint8_t(127)),
              engine.LabelBack());
    EXPECT_EQ(Verifier::qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127)),
              engine.LabelText());
    EXPECT_EQ(1.0f, engine.LabelTransparency());
}

TEST(EngineSection, ParametersRoundTripThroughBytes)
{
    DisplayEngine engine;
    P3 colour;
    float alpha = 0;
    bool first = false;
    bool second = false;
    engine.GetSectionPlaneParameters(colour, alpha, first, second);
    EXPECT_EQ(229 / 255.0f, colour.x);
    EXPECT_EQ(51 / 255.0f, colour.y);
    EXPECT_EQ(127 / 255.0f, alpha);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);

    // The two flags differ, so a mix-up of their order would show. The alpha 0.5 is stored as 127
    // and returns as 127 / 255, about 0.498.
    engine.SetSectionPlaneParameters(P3(1, 1, 1), 0.5f, false, true);
    engine.GetSectionPlaneParameters(colour, alpha, first, second);
    EXPECT_EQ(1.0f, colour.x);
    EXPECT_EQ(1.0f, colour.z);
    EXPECT_EQ(127 / 255.0f, alpha);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST(EngineSectionDebug, SectionModeKeepsTheKnownModesOnly)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    DisplayEngine engine;
    EXPECT_EQ(qvVeskanVerifier::SM_POINTS_SELECTION, engine.GetSectionMode());
    // 6 is the upper limit: it is accepted, while 7 and -1 below are refused. A refusal does not
    // throw; it writes a message and keeps the mode.
    engine.SetSectionMode(6);
    EXPECT_EQ(6, engine.GetSectionMode());
    EXPECT_EQ(1u, LinesWith(capture, "Set selection mode to SM_ZOOM_DYN_SELECTION "));
    engine.SetSectionMode(7);
    EXPECT_EQ(6, engine.GetSectionMode());
    engine.SetSectionMode(-1);
    EXPECT_EQ(6, engine.GetSectionMode());
    // The two refused calls wrote one message each. The blank at the end belongs to the text,
    // since LinesWith compares up to the line break.
    EXPECT_EQ(2u, LinesWith(capture, "Unknown Selection mode. "));
}

// ---- selection, volumes, gouges, chunks, engagement ----------------------------

TEST(EngineSelectionDebug, PickWithoutStockOrOutputFindsNothing)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    DisplayEngine engine;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Recognisable start values: a pick that finds nothing must leave its outputs as they were,
    // which is checked after the calls.
    P3 vertex(1, 2, 3);
    float deviation = 4;
    float moveId = 5;
    EXPECT_FALSE(engine.Select(10, 10, vertex, deviation, moveId, identity));
    EXPECT_EQ(1u, LinesWith(capture, "qvvEngine::Select(10/10)"));

    // From here on there is a stock, so the next pick gets as far as the check for a negative x
    // coordinate.
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_FALSE(engine.Select(-5, 3, vertex, deviation, moveId, identity));
    EXPECT_EQ(1u, LinesWith(capture, "Negative x Value - stop call "));
    // Nothing has drawn the stock yet, so no pixel shows it.
    EXPECT_FALSE(engine.Select(3, 3, vertex, deviation, moveId, identity));
    P3 position;
    // Null for the last two arguments must do no harm when the pick fails.
    EXPECT_FALSE(engine.SelectSurfaceInfo(3, 3, identity, &position, nullptr, nullptr));
    EXPECT_EQ(1.0f, vertex.x);
    EXPECT_EQ(4.0f, deviation);
    EXPECT_EQ(5.0f, moveId);

    // Deleting from empty measurement lists is harmless for every index.
    for (int index : {-2, -1, 0, 5})
    {
        engine.DeleteMeasurementPoint(index);
        engine.DeleteMeasurementDistance(index);
    }
}

TEST(EngineSelection, NewStockDropsTheMeasurements)
{
    DisplayEngine engine;
    Verifier::qvvVertexData data;
    // The engine starts in point selection, so this pick becomes a measured point. In distance
    // mode the next three picks start a distance, complete it and start another, which leaves one
    // entry of each kind and one pending.
    engine.ApplySelection(P3(0, 0, 0), data, 0.0f);
    engine.SetSectionMode(qvVeskanVerifier::SM_DISTANCES_SELECTION);
    engine.ApplySelection(P3(1, 0, 0), data, 0.0f);
    engine.ApplySelection(P3(2, 0, 0), data, 0.0f);
    engine.ApplySelection(P3(3, 0, 0), data, 0.0f);
    // These must hold first; otherwise the zero counts after the new stock would prove nothing.
    ASSERT_EQ(1u, engine.PointCount());
    ASSERT_EQ(1u, engine.DistanceCount());
    ASSERT_TRUE(engine.DistancePending());

    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_EQ(0u, engine.PointCount());
    EXPECT_EQ(0u, engine.DistanceCount());
    EXPECT_FALSE(engine.DistancePending());
}

TEST(EngineSelection, PicksAddAndRemoveMeasurementsByTheSectionMode)
{
    DisplayEngine engine;
    // A precision of 1 makes the catch radius for picks 0.1, the bound that the distances below
    // are chosen around.
    engine.SetPrecision(1.0f);
    Verifier::qvvVertexData data;
    data.m_normalX = 1.0f;
    data.m_normalZ = 0.0f;

    // Points: strictly closer than precision / 10 removes, else adds.
    engine.ApplySelection(P3(0, 0, 0), data, 0.5f);
    ASSERT_EQ(1u, engine.PointCount());
    EXPECT_EQ(20.0f, engine.Point(0).m_size);
    EXPECT_EQ(1.0f, engine.Point(0).m_direction.x);
    EXPECT_EQ(0.5f, engine.Point(0).m_deviation);
    // Exactly 0.1 away from the first point. The comparison is strict, so the pick adds a second
    // point.
    engine.ApplySelection(P3(0.1f, 0, 0), data, 0.0f);
    EXPECT_EQ(2u, engine.PointCount());
    // This lies 0.09 from the point at 0 and 0.01 from the one at 0.1. Both are in reach, but the
    // one at 0 goes: the first match in the list is taken, not the nearest, and a single pick
    // removes a single point.
    engine.ApplySelection(P3(0.09f, 0, 0), data, 0.0f);
    EXPECT_EQ(1u, engine.PointCount());
    EXPECT_EQ(0.1f, engine.Point(0).m_position.x);
    // Indices outside the list are ignored and do not remove a neighbouring entry.
    engine.DeleteMeasurementPoint(5);
    engine.DeleteMeasurementPoint(-2);
    EXPECT_EQ(1u, engine.PointCount());
    engine.DeleteMeasurementPoint(0);
    EXPECT_EQ(0u, engine.PointCount());

    // Distances: pending, completed, a new pending pick, then a pick near an
    // end of the completed one removes it and the pending pick waits on.
    engine.SetSectionMode(qvVeskanVerifier::SM_DISTANCES_SELECTION);
    // Left at its default normal, which points along z. That gives the distance two ends with
    // different directions.
    Verifier::qvvVertexData up;
    engine.ApplySelection(P3(0, 0, 0), data, 0.0f);
    EXPECT_TRUE(engine.DistancePending());
    engine.ApplySelection(P3(5, 0, 0), up, 0.0f);
    EXPECT_FALSE(engine.DistancePending());
    ASSERT_EQ(1u, engine.DistanceCount());
    EXPECT_EQ(25.0f, engine.Distance(0).m_size);
    // The direction is the plain average of the normals at both ends: (1, 0, 0) and (0, 0, 1) give
    // (0.5, 0, 0.5). It is not brought to length 1.
    EXPECT_EQ(0.5f, engine.Distance(0).m_direction.x);
    EXPECT_EQ(0.5f, engine.Distance(0).m_direction.z);
    EXPECT_EQ(5.0f, engine.Distance(0).m_second.x);
    // Far from both ends of the completed distance, so it opens a new one.
    engine.ApplySelection(P3(9, 9, 9), data, 0.0f);
    EXPECT_TRUE(engine.DistancePending());
    // 0.05 from the end at x = 5 and so within reach. The test for a nearby end comes before
    // completing the pending distance; the other way round this pick would have produced a second
    // entry.
    engine.ApplySelection(P3(5.05f, 0, 0), data, 0.0f);
    EXPECT_EQ(0u, engine.DistanceCount());
    EXPECT_TRUE(engine.DistancePending());

    // Chunk picks queue a deletion with the one point.
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetSectionMode(qvVeskanVerifier::SM_CHUNK_DEL_SELECTION);
    engine.ApplySelection(P3(20, 20, 20), data, 0.0f);
    ASSERT_EQ(1u, engine.GetSimulationList().GetEvents().size());
    // The list holds events through a common base, so the cast both checks the kind and opens the
    // members of this one. On another kind it would give null and end the test at the assertion.
    auto* event = dynamic_cast<Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent*>(
        engine.GetSimulationList().GetEvents().begin()->m_event.GetPointer());
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(0.1f, event->GetDistance());
    EXPECT_EQ(1u, event->GetPoints().size());
    EXPECT_FALSE(event->GetKeep());

    engine.SetSectionMode(qvVeskanVerifier::SM_NO_SELECTION);
    // With selection switched off the pick is dropped: neither a point nor a distance comes of it.
    engine.ApplySelection(P3(0, 0, 0), data, 0.0f);
    EXPECT_EQ(0u, engine.PointCount());
}

TEST(EngineVolume, StockVolumeNeedsAStockAndMatchesTheBox)
{
    DisplayEngine engine;
    // Both volume queries throw without a stock; they do not answer zero.
    EXPECT_EQ("Oribel: Active workpiece is not initialized!",
              ErrorOf([&] { engine.GetStockVolume(); }));
    EXPECT_EQ("Oribel: Active workpiece is not initialized!",
              ErrorOf([&] { engine.ComputeStockVolume(); }));
    engine.SetStockCube(0, 0, 0, 10, 20, 5);
    // The closed-form volume of the box, within the grid's resolution.
    EXPECT_NEAR(1000.0, engine.GetStockVolume(), 1000.0 * 0.02);
    EXPECT_NEAR(1000.0, engine.ComputeStockVolume(), 1000.0 * 0.02);
}

TEST(EngineGouge, GougeListAnswersStockAndTargetInOrder)
{
    DisplayEngine engine;
    std::vector<qvVeskanVerifier::GougeReport> list(2);
    // The missing stock is reported by an exception, in contrast to the chunk calls, which do
    // nothing in that case.
    EXPECT_EQ("No Workpiece.", ErrorOf([&] { engine.GetGougeList(0.1f, list); }));
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    EXPECT_EQ(3, engine.GetGougeList(0.1f, list));
    EXPECT_EQ(2u, list.size());
    // The maximum is kept in the deviation scheme, with the offset.
    engine.SetDeviationOffset(0.25f);
    EXPECT_EQ(3, engine.GetGougeList(0.5f, list));
    qvVeskanVerifierColorScheme* deviation = engine.GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
    EXPECT_EQ(0.5f, deviation->GetLimit());
    EXPECT_EQ(0.25f, deviation->GetOffset());
    // Without a target there is nothing to compare.
    engine.CalculateGougeExcess();
}

TEST(EngineGougeDebug, DisabledGougeReportLeavesTheListAndWarnsOnce)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nDisableGougeReport=1\n");
    DisplayEngine engine;
    // Four entries, so a list that was cleared or refilled with another number of entries would be
    // noticed.
    std::vector<qvVeskanVerifier::GougeReport> list(4);
    int first = -1;
    int second = -1;
    const std::string out = qvvtest::OutputOf(
        [&]
        {
            // There is no stock, which normally makes this call throw. Returning 0 shows that the
            // setting is looked at before the workpiece.
            first = engine.GetGougeList(0.1f, list);
            second = engine.GetGougeList(0.1f, list);
        });
    EXPECT_EQ(0, first);
    EXPECT_EQ(0, second);
    EXPECT_EQ(4u, list.size());
    // Equal first and last positions mean at most one warning. They are also equal when there is
    // none, since both searches then give npos, so the next check makes sure that something was
    // printed.
    EXPECT_EQ(out.find("WARNING: "), out.rfind("WARNING: ")) << out;
    EXPECT_NE(std::string::npos, out.find("DisableGougeReport")) << out;
}

TEST(EngineChunks, WithoutStockNothingHappensAndADeletionByPointsIsQueued)
{
    DisplayEngine engine;
    // Without a stock the two calls with results answer 0, and the two that would queue an event
    // leave the list empty.
    EXPECT_EQ(0, engine.MarkChunks());
    EXPECT_EQ(0, engine.DeleteChunk(0));
    engine.DeleteChunksTouching({P3(1, 1, 1)}, 0.1f);
    engine.DeleteChunksNotTouching({P3(1, 1, 1)}, 0.1f);
    EXPECT_TRUE(engine.GetSimulationList().GetEvents().empty());

    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    // Taken before the deletion as the reference for the comparison below.
    const float volume = engine.ComputeStockVolume();
    engine.SetRedrawState(0);
    // No point touches anything: an applied event and no material removed.
    engine.DeleteChunksTouching({}, 0.1f);
    ASSERT_EQ(1u, engine.GetSimulationList().GetEvents().size());
    // A reference into the event list, so no event may be added while it is in use.
    const auto& indexed = *engine.GetSimulationList().GetEvents().begin();
    EXPECT_EQ(0, indexed.m_moveIndex);
    // The event stays in the list after it has been carried out and is marked as applied. Index 0
    // goes with an empty move list.
    EXPECT_TRUE(indexed.m_event->IsApplied());
    auto* event = dynamic_cast<Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent*>(
        indexed.m_event.GetPointer());
    ASSERT_NE(nullptr, event);
    EXPECT_FALSE(event->GetKeep());
    EXPECT_EQ(2, event->GetSpindleState().m_mode);
    // An exact comparison of floats is fine here: the same computation on unchanged material must
    // give the same result.
    EXPECT_EQ(volume, engine.ComputeStockVolume());
    // One solid block is one chunk.
    EXPECT_EQ(1, engine.MarkChunks());
}

TEST(EngineEngagement, NeverStartedTrackingHasNoResults)
{
    DisplayEngine engine;
    float volume = 5.0f;
    // Both lists start with entries, so finding them empty shows that the call clears them and
    // does not merely skip filling them.
    qvVeskanVerifier::EngagementAngles height(2);
    qvVeskanVerifier::EngagementAngles radius(3);
    engine.GetEngagementAngles(volume, height, radius);
    EXPECT_EQ(0.0f, volume);
    EXPECT_TRUE(height.empty());
    EXPECT_TRUE(radius.empty());
    // Stopping without a start, and zooming without an output, must pass without an exception;
    // nothing else is checked for these calls.
    engine.StopEngagmentTracking();
    engine.IncreaseZoom();
    engine.DecreaseZoom();
}

// ---- contour distance ----------------------------------------------------------

typedef misc::qvAutoPointer<cadcam::qv3dPoint<double>> DPoint;
// A pointer to the common base lets one contour hold lines, arcs and even points side by side.
typedef misc::qvAutoPointer<cadcam::qv3dGeometry<double>> Element;

DPoint D(double x, double y, double z)
{
    return DPoint(new cadcam::qv3dPoint<double>(x, y, z));
}

// An axis-parallel rectangle of four lines in the plane z = 0.
misc::qvAutoPointer<cadcam::qv3dContour<double>> Square(double low, double high,
                                                        double shiftY = 0.0)
{
    misc::qvAutoPointer<cadcam::qv3dContour<double>> contour(new cadcam::qv3dContour<double>());
    // The shift moves just the y range: Square(20, 30, 25) covers x from 20 to 30 and y from 45 to
    // 55.
    const double a = low + shiftY;
    const double b = high + shiftY;
    // The first corner is repeated at the end, so that the fourth line, from entry 3 to entry 4,
    // closes the contour.
    const double corners[5][2] = {{low, a}, {high, a}, {high, b}, {low, b}, {low, a}};
    for (int i = 0; i < 4; ++i)
        contour->PushBack(Element(new cadcam::qv3dLine<double>(
            D(corners[i][0], corners[i][1], 0), D(corners[i + 1][0], corners[i + 1][1], 0))));
    return contour;
}

// Puts the contours into the owned list that GetContourDistance takes. Entries are not checked
// here, which lets a test pass a null contour.
misc::qvAutoPointer<qvVeskanVerifier::ContourList>
Contours(const std::vector<misc::qvAutoPointer<cadcam::qv3dContour<double>>>& contours)
{
    return misc::qvAutoPointer<qvVeskanVerifier::ContourList>(
        new qvVeskanVerifier::ContourList(contours));
}

TEST(EngineContour, LargestStockHeightAboveThePlaneInsideTheContours)
{
    {
        DisplayEngine engine;
        EXPECT_EQ("Oribel: Active workpiece is not initialized!",
                  ErrorOf(
                      [&] {
                          engine.GetContourDistance(P3(0, 0, 0), P3(0, 0, 1),
                                                    Contours({Square(2, 8)}));
                      }));
    }
    // A full circle about (5, 5) of radius 2, with a point element that is
    // not a contour segment and is skipped.
    misc::qvAutoPointer<cadcam::qv3dContour<double>> circle(new cadcam::qv3dContour<double>());
    // The start and end vectors from the centre are the same, (2, 0, 0), which describes a full
    // turn about the z axis and not an empty arc.
    circle->PushBack(
        Element(new cadcam::qv3dArc<double>(D(5, 5, 0), D(2, 0, 0), D(2, 0, 0), D(0, 0, 1))));
    circle->PushBack(Element(new cadcam::qv3dPoint<double>(1, 1, 1)));

    struct Case
    {
        const char* name;
        qvVeskanVerifier::WorkpieceRepresentation model;
        // The answer when no stock lies inside the contours. For the height field it is the start
        // value of the search for a maximum, for the extended field it is 0.
        double nothingInside;
        // The answer when the plane lies above the whole stock. It is a fixed value and not the
        // negative distance.
        double allBelow;
    };
    for (const Case& c : {Case{"height field", qvVeskanVerifier::QVV_FM_FIELD, -3.0e38, -1.0},
                          Case{"extended field", qvVeskanVerifier::QVV_FM_EXTFIELD, 0.0, 0.0}})
    {
        SCOPED_TRACE(c.name);
        DisplayEngine engine;
        // The data model is chosen before the stock is created, as in the other tests that use two
        // models.
        engine.ForceDataModel(c.model);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        // The top face lies 8 above the plane z = 2.
        EXPECT_NEAR(8.0,
                    engine.GetContourDistance(P3(0, 0, 2), P3(0, 0, 1), Contours({Square(2, 8)})),
                    0.05);
        EXPECT_NEAR(8.0, engine.GetContourDistance(P3(0, 0, 2), P3(0, 0, 1), Contours({circle})),
                    0.05);
        // This square lies at x 20 to 30 and y 45 to 55, far outside the block of 0 to 10.
        EXPECT_EQ(
            static_cast<float>(c.nothingInside),
            engine.GetContourDistance(P3(0, 0, 2), P3(0, 0, 1), Contours({Square(20, 30, 25)})));
        // The top at 10 is 10 below this plane, yet the answer is -1 or 0 depending on the model.
        // With the extended field it cannot be told from finding no stock at all.
        EXPECT_EQ(static_cast<float>(c.allBelow),
                  engine.GetContourDistance(P3(0, 0, 20), P3(0, 0, 1), Contours({Square(2, 8)})));
        // A missing list and, further down, a missing contour inside a valid list end in the same
        // exception.
        EXPECT_EQ("Accessing QV_NULL pointer",
                  ErrorOf(
                      [&]
                      {
                          engine.GetContourDistance(
                              P3(0, 0, 2), P3(0, 0, 1),
                              misc::qvAutoPointer<qvVeskanVerifier::ContourList>());
                      }));
        EXPECT_EQ("Accessing QV_NULL pointer",
                  ErrorOf(
                      [&]
                      {
                          engine.GetContourDistance(
                              P3(0, 0, 2), P3(0, 0, 1),
                              Contours({misc::qvAutoPointer<cadcam::qv3dContour<double>>()}));
                      }));
    }
}

// ---- drawing -------------------------------------------------------------------

TEST(EngineLabel, MeasurementLabelsAccumulateTheirParts)
{
    DisplayEngine engine;
    const P3 position(1.0f, 2.0f, -3.5f);
    Verifier::qvvVertexData data;
    // A surface no move cut: the point part alone.
    EXPECT_EQ("pnt : 1.000/2.000/-3.500 ;", engine.MeasurementLabel(position, data));
    // A marker value that is set adds the deviation part. As the offset is still 0, there is no
    // relative part yet.
    data.m_marker = 0.1234f;
    EXPECT_EQ("pnt : 1.000/2.000/-3.500 ;dev (abs) : 0.1234 ;",
              engine.MeasurementLabel(position, data));
    // With an offset other than zero the relative deviation follows: 0.1234 - 0.1 is 0.0234.
    engine.SetDeviationOffset(0.1f);
    EXPECT_EQ("pnt : 1.000/2.000/-3.500 ;dev (abs) : 0.1234 ;dev (rel) : 0.0234 ;",
              engine.MeasurementLabel(position, data));
    engine.SetDeviationOffset(0.0f);

    engine.SetTool(Wire(), 7);
    engine.SetMoveID(12.0f);
    engine.BufferedCut(FrameAt(0, 0, 0), FrameAt(1, 0, 0));
    // The description applies to the move buffered after it. The first move therefore shows its id
    // 12 as block, the second one the quoted part N 20.
    engine.SetMoveDescription("\"N 20\" X1");
    engine.BufferedCut(FrameAt(1, 0, 0), FrameAt(2, 0, 0));
    // This value stands for an unset marker: the deviation part disappears from the label.
    data.m_marker = -2147483648.0f;
    // The whole part of this value is the move's index, so 0.5 belongs to move 0 and 1.0 below to
    // move 1.
    data.m_value = 0.5f;
    EXPECT_EQ("pnt : 1.000/2.000/-3.500 ;tool: 7;blk : 12;",
              engine.MeasurementLabel(position, data));
    data.m_value = 1.0f;
    EXPECT_EQ("pnt : 1.000/2.000/-3.500 ;tool: 7;blk : N 20;",
              engine.MeasurementLabel(position, data));
    // A collided move and a collision element.
    engine.Move(1).SetCutState(1);
    data.m_flag = 1;
    // In chunk colouring the marker is shown as a chunk number, so 3.0 appears as "ch : 3" and not
    // as a deviation.
    engine.SetDrawMode(qvVeskanVerifier::WDM_CHUNKS);
    data.m_marker = 3.0f;
    EXPECT_EQ("Collision !;pnt : 1.000/2.000/-3.500 ;ch : 3 ;tool: 7;blk : N 20;",
              engine.MeasurementLabel(position, data));
}

// Adds to the GL context the view and the two readings by which the tests judge a drawing: the
// attribute stack and the depth buffer.
class EngineDraw : public qvvtest::GLTest
{
protected:
    // Compared before and after a Draw, this shows that each attribute push was matched by a pop.
    // An imbalance would in time overflow or empty the stack.
    GLint StackDepth()
    {
        GLint depth = -1;
        Gl().GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        return depth;
    }
    // Looking down z onto the square 0..10 with a margin of 1, depth tested.
    void LookDownZ()
    {
        Gl().MatrixMode(GL_PROJECTION);
        Gl().LoadIdentity();
        // The view is 12 units wide, from -1 to 11. The pixel at kSize / 2 therefore looks at 5,
        // the middle of the block, and the margin takes a twelfth of the picture on each side.
        Gl().Ortho(-1, 11, -1, 11, -100, 100);
        Gl().MatrixMode(GL_MODELVIEW);
        Gl().LoadIdentity();
        Gl().Enable(GL_DEPTH_TEST);
    }
    // The depth buffer at a pixel: 1 where nothing was drawn.
    float DepthAt(GLint x, GLint y)
    {
        // -1 is no valid depth, so a read that fails cannot pass for an empty pixel.
        float depth = -1.0f;
        Gl().ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }
};

TEST_F(EngineDraw, EmptyEngineCreatesTheOutputAndBalancesTheAttributes)
{
    DisplayEngine engine;
    // There is no output yet at this point; it is created by the first Draw.
    engine.SetSectionPlane(P3(0, 0, 1), 2.0f, true);
    const GLint depth = StackDepth();
    // Blending stays enabled once the second pass turns it on, so the stack has to balance with
    // both settings of the caller.
    for (bool blending : {false, true})
    {
        SCOPED_TRACE(blending);
        if (blending)
            Gl().Enable(GL_BLEND);
        engine.Draw();
        EXPECT_TRUE(engine.HasOutput());
        EXPECT_EQ(depth, StackDepth());
    }
    // The plane set before the first drawing is the one the output draws.
    EXPECT_TRUE(engine.OutputSharesSections());
    EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
}

TEST_F(EngineDraw, StockIsDrawnInFullOnceThenFromItsBlocks)
{
    for (auto model : {qvVeskanVerifier::QVV_FM_FIELD, qvVeskanVerifier::QVV_FM_EXTFIELD})
    {
        SCOPED_TRACE(model);
        DisplayEngine engine;
        engine.ForceDataModel(model);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        LookDownZ();
        // Clearing sets the depth to 1, the far end. Without it the second model would be judged
        // by the picture of the first.
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const GLint depth = StackDepth();
        engine.Draw();
        EXPECT_EQ(depth, StackDepth());
        // Drawn: the full redraw is done.
        EXPECT_EQ(1, engine.RedrawState());
        // The centre pixel must show the block, while pixel (2, 2) lies in the margin and stays at
        // the cleared depth.
        EXPECT_LT(DepthAt(kSize / 2, kSize / 2), 1.0f);
        EXPECT_EQ(1.0f, DepthAt(2, 2));
        // With no full redraw waiting, this call has to draw from what the first one left, and it
        // must not request another redraw.
        engine.Draw();
        EXPECT_EQ(1, engine.RedrawState());
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

TEST_F(EngineDraw, MeshTargetIsCompiledOnceAndDrawnFromItsList)
{
    DisplayEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(2, 2, 2), P3(8, 8, 8)), false, false));
    // The stock covers 0 to 10 and would hide the target and fill the pixel outside it, so it is
    // switched off.
    engine.SetWorkpieceVisibility(false);
    engine.SetTargetVisibility(true);
    LookDownZ();
    // The first pass finds no valid list and builds it; the second draws from the one already
    // there and must give the same picture.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        engine.Draw();
        EXPECT_TRUE(engine.TargetListValid());
        // The centre looks at 5, inside the target's 2 to 8. The pixel at kSize / 8 looks at about
        // 0.5, which the hidden stock would have covered but the target does not.
        EXPECT_LT(DepthAt(kSize / 2, kSize / 2), 1.0f);
        // Outside the target's square nothing is drawn.
        EXPECT_EQ(1.0f, DepthAt(kSize / 8, kSize / 8));
    }
    // A new target colour makes the list stale.
    engine.SetTargetColor(0.1f, 0.2f, 0.3f, 1.0f);
    EXPECT_FALSE(engine.TargetListValid());
    EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
}

TEST_F(EngineDraw, InvisibleStockIsNotDrawn)
{
    DisplayEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    const GLint depth = StackDepth();
    engine.SetWorkpieceVisibility(false);
    // Creates the output but leaves out the stock. The waiting redraw must not be used up here, or
    // the stock would be missing its full drawing once it is shown again.
    engine.Draw();
    EXPECT_EQ(depth, StackDepth());
    // Nothing was drawn, so the full redraw still waits.
    EXPECT_EQ(3, engine.RedrawState());
    // With an output but no stock drawn yet, a pick finds nothing.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    P3 vertex;
    float deviation = 0;
    float moveId = 0;
    // Unlike in the earlier pick test there is an output now, so finding nothing depends on the
    // stock not having been drawn.
    EXPECT_FALSE(engine.Select(10, 10, vertex, deviation, moveId, identity));
    EXPECT_FALSE(engine.SelectSurfaceInfo(10, 10, identity, &vertex, nullptr, nullptr));
}

} // namespace

} // namespace test_engine_display
