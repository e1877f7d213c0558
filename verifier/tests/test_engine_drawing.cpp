#include "verifier/engine/qvvEngine.h"

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "testing/qvTempFolder.h"
#include "verifier/simulation/qvvTurningIntersector.h"
#include "verifier/util/qvvToolTrace.h"

#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_engine_drawing
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef std::array<int, 4> Rgba;
using qvvtest::EndMill;
using qvvtest::FrameAt;
using Model = qvVeskanVerifier::WorkpieceRepresentation;

const Model kModels[] = {qvVeskanVerifier::QVV_FM_FIELD, qvVeskanVerifier::QVV_FM_EXTFIELD,
                         qvVeskanVerifier::QVV_FM_DEXELBLOCK};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The camera's depth range: window depth (1 - z / kDepthRange) / 2.
constexpr double kDepthRange = 100.0;
// A 24-bit depth buffer read back as a float.
constexpr float kDepthTolerance = 1e-4f;

// The engine with its drawing and selection state in view.
class DrawingEngine : public Verifier::qvvEngine
{
public:
    int32_t RedrawState() const { return m_settings.GetRedrawState().GetState(); }
    size_t PointCount() const { return m_measurementPoints.size(); }
    size_t DistanceCount() const { return m_measurementDistances.size(); }
    bool DistancePending() const { return m_distancePending; }
    const Verifier::qvvMeasurementPoint& Point(size_t i) const { return m_measurementPoints[i]; }
    const Verifier::qvvMeasurementDistance& Distance(size_t i) const
    {
        return m_measurementDistances[i];
    }
    const Verifier::qvvMeasurementDistance& Pending() const { return m_pendingDistance; }
    Verifier::qvvWorkpieceComparer* Comparer() const { return m_comparer.GetPointer(); }
    const Verifier::qvvZooming& Zooming() const { return *m_zooming; }
    std::string PointLabel(size_t i)
    {
        return MeasurementLabel(m_measurementPoints[i].m_position,
                                m_measurementPoints[i].m_vertexData);
    }
};

size_t LinesWith(const qvvtest::DebugCapture& capture, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : capture.Lines())
        if (line.find(":\t " + text + "\n") != std::string::npos)
            ++count;
    return count;
}

class EngineDrawing : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Gl().Viewport(0, 0, kSize, kSize);
        LookDown(-1.0, 11.0);
        ClearTo(0, 0, 0, 0);
        // Lit with a white ambient and no lamp, a surface shows its colour
        // bytes unchanged.
        const GLfloat white[4] = {1, 1, 1, 1};
        Gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; ++light)
            Gl().Disable(light);
    }

    // Looking down z onto the square [lo, hi]^2, depth tested.
    void LookDown(double lo, double hi)
    {
        Gl().MatrixMode(GL_PROJECTION);
        Gl().LoadIdentity();
        Gl().Ortho(lo, hi, lo, hi, -kDepthRange, kDepthRange);
        Gl().MatrixMode(GL_MODELVIEW);
        Gl().LoadIdentity();
        Gl().Enable(GL_DEPTH_TEST);
        Gl().DepthFunc(GL_LEQUAL);
    }
    // Looking up z from below onto the same square.
    void LookUp(double lo, double hi)
    {
        LookDown(lo, hi);
        Gl().Rotated(180.0, 1.0, 0.0, 0.0);
    }

    Rgba PixelAt(GLint x, GLint y)
    {
        uint8_t rgba[4] = {0, 0, 0, 0};
        Gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    float DepthAt(GLint x, GLint y)
    {
        float depth = -1.0f;
        Gl().ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }
    static float DepthOf(double z) { return static_cast<float>((1.0 - z / kDepthRange) / 2.0); }
    static Rgba Bytes(float r, float g, float b, float a)
    {
        const Verifier::qvvColor colour(r, g, b, a);
        return {colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                colour.GetAlphaByte()};
    }
    static Rgba Rgb(const Rgba& rgba) { return {rgba[0], rgba[1], rgba[2], 0}; }

    // A pick at GL window pixel (x, row); Select counts rows from the top.
    static bool Pick(DrawingEngine& engine, int x, int row, P3& vertex, float& deviation,
                     float& moveId)
    {
        return engine.Select(x, kSize - row, vertex, deviation, moveId, kIdentity);
    }
    static bool Pick(DrawingEngine& engine, int x, int row)
    {
        P3 vertex;
        float deviation = 0.0f;
        float moveId = 0.0f;
        return Pick(engine, x, row, vertex, deviation, moveId);
    }
};

std::string ModelName(Model model)
{
    return "model " + std::to_string(static_cast<int>(model));
}

// ---- colours of the stock ----------------------------------------------------

TEST_F(EngineDrawing, SolidStockShowsExactlyTheMeshColourBytes)
{
    for (Model model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        DrawingEngine engine;
        engine.ForceDataModel(model);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
        engine.SetMeshColor(0.2f, 0.6f, 0.4f, 1.0f);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        EXPECT_EQ(Rgb(Bytes(0.2f, 0.6f, 0.4f, 1.0f)), Rgb(PixelAt(kSize / 2, kSize / 2)));
        EXPECT_EQ(Rgb(Bytes(0.2f, 0.6f, 0.4f, 1.0f)), Rgb(PixelAt(kSize / 3, 2 * kSize / 3)));
        EXPECT_EQ((Rgba{0, 0, 0, 0}), PixelAt(3, 3));
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

// A scale of four steps: 0.2 lies in (0.1, 0.3], the step of green.
void UseStepScale(DrawingEngine& engine)
{
    qvVeskanVerifierColorScheme* scheme = engine.GetColorScheme(qvVeskanVerifier::WDM_DEVIATION);
    scheme->Clear();
    scheme->Add(-1000.0f, 0.0f, 0.0f, 1.0f);
    scheme->Add(0.1f, 1.0f, 0.0f, 0.0f);
    scheme->Add(0.3f, 0.0f, 1.0f, 0.0f);
    scheme->Add(1000.0f, 1.0f, 1.0f, 0.0f);
}

Rgba SchemeBytes(DrawingEngine& engine, uint32_t index)
{
    float value = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    engine.GetColorScheme(qvVeskanVerifier::WDM_DEVIATION)
        ->GetItemData(index, value, red, green, blue);
    const Verifier::qvvColor colour(red, green, blue, 1.0f);
    return {colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(), 0};
}

// A 10 x 10 x 10 stock at precision 0.5 whose top lies 0.2 above a target
// over [2, 8] in x and y, in deviation colours.
void StockOverTarget(DrawingEngine& engine, Model model)
{
    engine.ForceDataModel(model);
    engine.SetPrecision(0.5f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(2, 2, 0), P3(8, 8, 9.8f)), false, false));
    engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
}

// The top of the stock lies 0.2 above the target: the pixels over the
// target carry the scheme's colour of 0.2, byte for byte.
TEST_F(EngineDrawing, DeviationModeColoursTheStockByTheDistanceToTheTarget)
{
    for (Model model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        DrawingEngine engine;
        ASSERT_NO_FATAL_FAILURE(StockOverTarget(engine, model));
        engine.SetMeshColor(0.5f, 0.5f, 0.5f, 1.0f);
        UseStepScale(engine);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        ASSERT_NE(nullptr, engine.Comparer());
        EXPECT_TRUE(engine.Comparer()->IsCalculated());
        EXPECT_EQ(SchemeBytes(engine, 2), Rgb(PixelAt(kSize / 2, kSize / 2)));
        EXPECT_EQ(SchemeBytes(engine, 2), Rgb(PixelAt(kSize / 2 + 20, kSize / 2 - 30)));
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());

        // Chunk colouring writes chunk numbers into the deviations; going
        // back invalidates the comparer, and the next frame recomputes.
        engine.SetDrawMode(qvVeskanVerifier::WDM_CHUNKS);
        engine.SetDrawMode(qvVeskanVerifier::WDM_DEVIATION);
        EXPECT_FALSE(engine.Comparer()->IsCalculated());
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        EXPECT_TRUE(engine.Comparer()->IsCalculated());
        EXPECT_EQ(SchemeBytes(engine, 2), Rgb(PixelAt(kSize / 2, kSize / 2)));
    }
}

// A rotational stock that turns is drawn through its rotational field, after
// which the next frame is asked to redraw the changed blocks (state 2); one
// that does not turn is drawn from its views (state 1).
TEST_F(EngineDrawing, TurningStockIsDrawnAsItsRotationalField)
{
    struct Case
    {
        int spindleMode;
        bool flagged;
        int32_t stateAfter;
    } cases[] = {{1, false, 2}, {0, true, 1}, {2, false, 1}, {2, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.spindleMode) + (c.flagged ? " flagged" : ""));
        DrawingEngine engine;
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        engine.SetPrecision(0.25f);
        engine.SetStockCylinder(10.0f, 4.0f, P3(0, 5, 5), P3(1, 0, 0));
        engine.SetTurningRotaryAxis(qvVeskanVerifier::TRA_X);
        engine.SetTurningSpindleMode(c.spindleMode);
        auto* stock =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(engine.GetActiveWorkpiece().GetPointer());
        ASSERT_NE(nullptr, stock);
        // As a turning cut leaves it.
        stock->SetRotational(true);
        stock->GetTurningSpindleState().m_initialised = c.flagged;
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        EXPECT_EQ(c.stateAfter, engine.RedrawState());
        // Either way the cylinder covers the middle and not the corner.
        EXPECT_LT(DepthAt(kSize / 2, kSize / 2), 1.0f);
        EXPECT_EQ(1.0f, DepthAt(3, 3));
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

// The square insert's polygons of a turning pass, drawn by the frame only
// while "DrawTracePolygon" is on; the stock itself is hidden.
TEST_F(EngineDrawing, TurningIntersectorsDrawTheirPolygonsOnlyWhenAsked)
{
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on" : "off");
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nDrawTracePolygon=") +
                                              (on ? "1" : "0") + "\n");
        DrawingEngine engine;
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_DEXELBLOCK);
        engine.SetPrecision(0.1f);
        engine.SetStockCylinder(4.0f, 1.5f, P3(-2, 0, 0), P3(1, 0, 0));
        engine.SetWorkpieceVisibility(false);
        auto* stock =
            dynamic_cast<Verifier::qvvExtFieldWorkpiece*>(engine.GetActiveWorkpiece().GetPointer());
        ASSERT_NE(nullptr, stock);
        Verifier::qvvTurningIntersectorMap* map = stock->GetExtIntersectorMaps().GetSingleCore();
        ASSERT_NE(nullptr, map);

        cadcam::qv2dPolyLine<double> contour;
        for (const auto& p :
             {std::make_pair(0.0, 0.0), std::make_pair(0.5, 0.0), std::make_pair(0.5, 1.0),
              std::make_pair(0.0, 1.0), std::make_pair(0.0, 0.0)})
            contour.AddPoint(cadcam::qv2dPoint<double>(p.first, p.second));
        cadcam::qvExtrudedContourSet<double> set;
        set.m_contours.push_back(contour);
        auto* insert =
            new cadcam::qvExtrudedSolidDefinition<double>(measures::qvUnitsFactory::METRIC);
        insert->SetContourSet(set);
        Verifier::qvvTurningIntersectorParameters parameters;
        parameters.m_definition = misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(insert);
        parameters.m_workpiece = stock;
        parameters.m_interleaving = FieldInterleaving(1, 0);
        parameters.m_chordTolerance = 0.01f;
        Verifier::qvvTurningIntersector* intersector = map->GetTurningIntersector(1, parameters);
        ASSERT_NE(nullptr, intersector);
        Verifier::qvvCutMarker marker;
        intersector->Intersect(
            Verifier::qvvGeneralLinearToolTrace(FrameAt(-3, 0, 1), FrameAt(0, 0, 1)), marker, {});

        LookDown(-4.0, 4.0);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
        Gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const uint8_t clear[4] = {0, 0, 0, 0};
        const int drawn = CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize, 0);
        if (on)
            EXPECT_GT(drawn, 20);
        else
            EXPECT_EQ(0, drawn);
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

// ---- transparency passes -----------------------------------------------------

// With blending on, opaque objects are drawn first with depth writes and the
// transparent ones after them without: the depth buffer tells which object
// went into which pass. Without blending everything is drawn as the host set
// the state. The stock's top is at 10, the target's at 8.
TEST_F(EngineDrawing, BlendingDrawsOpaqueObjectsFirstAndTransparentOnesWithoutDepth)
{
    struct Case
    {
        const char* name;
        bool blending;
        float stockAlpha;
        float targetAlpha;
        float depth;
    } cases[] = {
        {"transparent stock over an opaque target", true, 0.5f, 1.0f, DepthOf(8.0)},
        {"opaque stock, transparent target", true, 1.0f, 0.5f, DepthOf(10.0)},
        {"both transparent", true, 0.5f, 0.5f, 1.0f},
        {"both opaque", true, 1.0f, 1.0f, DepthOf(10.0)},
        {"no blending", false, 0.5f, 0.5f, DepthOf(10.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawingEngine engine;
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        ASSERT_EQ(0,
                  engine.SetTarget(qvvtest::MakeBoxMesh(P3(2, 2, 2), P3(8, 8, 8)), false, false));
        engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
        engine.SetTargetVisibility(true);
        engine.SetMeshColor(0.2f, 0.6f, 0.4f, c.stockAlpha);
        engine.SetTargetColor(0.8f, 0.2f, 0.2f, c.targetAlpha);
        ClearTo(0, 0, 0, 0);
        if (c.blending)
        {
            Gl().Enable(GL_BLEND);
            Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        else
        {
            Gl().Disable(GL_BLEND);
        }
        engine.Draw();
        EXPECT_NEAR(c.depth, DepthAt(kSize / 2, kSize / 2), kDepthTolerance);
        // Outside the target only the stock is seen.
        const float outside = DepthAt(kSize / 12, kSize / 12);
        EXPECT_NEAR(c.blending && c.stockAlpha != 1.0f ? 1.0f : DepthOf(10.0), outside,
                    kDepthTolerance);
        if (c.blending && c.stockAlpha == 1.0f && c.targetAlpha != 1.0f)
        {
            // The target behind the opaque stock fails the depth test.
            EXPECT_EQ(Rgb(Bytes(0.2f, 0.6f, 0.4f, 1.0f)), Rgb(PixelAt(kSize / 2, kSize / 2)));
        }
        // The host's state comes back.
        GLboolean blend = GL_FALSE;
        Gl().GetBooleanv(GL_BLEND, &blend);
        EXPECT_EQ(c.blending ? GL_TRUE : GL_FALSE, blend);
        GLboolean depthMask = GL_FALSE;
        Gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(GL_TRUE, depthMask);
        Gl().Disable(GL_BLEND);
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

// ---- tools ---------------------------------------------------------------------

// The tool stands at the origin pointing up: from below its cutting edge is
// seen, from the side all four parts, each in its own colour byte for byte.
// The custom drawing shows the displayed tool at the displayed position, the
// other drawing every tool of the list where its last move ended.
TEST_F(EngineDrawing, ToolsAreDrawnInTheirPartColoursWhereTheyStand)
{
    const P3 colours[4] = {P3(1.0f, 0.2f, 0.2f), P3(0.2f, 1.0f, 0.2f), P3(0.2f, 0.2f, 1.0f),
                           P3(1.0f, 1.0f, 0.2f)};
    std::set<Rgba> partBytes;
    for (const P3& colour : colours)
        partBytes.insert(Rgb(Bytes(colour.x, colour.y, colour.z, 1.0f)));
    for (bool custom : {true, false})
    {
        SCOPED_TRACE(custom ? "custom" : "list");
        DrawingEngine engine;
        // A stock far away that is not drawn.
        engine.SetStockCube(500, 500, 500, 510, 510, 510);
        engine.SetWorkpieceVisibility(false);
        if (custom)
        {
            engine.SetToolDrawOption(true);
            engine.SetDisplayTool(EndMill(10.0));
            engine.SetToolPosition(FrameAt(0, 0, 0));
        }
        else
        {
            engine.SetTool(EndMill(10.0), 1);
            engine.Cut(FrameAt(-50, -50, -300), FrameAt(0, 0, 0));
        }
        engine.SetToolVisibility(true);
        engine.SetToolColor(colours[0], colours[1], colours[2], colours[3], 1.0f);

        LookUp(-120.0, 120.0);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        EXPECT_EQ(Rgb(Bytes(colours[0].x, colours[0].y, colours[0].z, 1.0f)),
                  Rgb(PixelAt(kSize / 2, kSize / 2)));
        EXPECT_EQ((Rgba{0, 0, 0, 0}), PixelAt(2, 2));

        // From the side (looking along y): the column over the tool axis
        // shows the four parts stacked and nothing else.
        LookDown(-150.0, 150.0);
        Gl().Rotated(-90.0, 1.0, 0.0, 0.0);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        std::set<Rgba> seen;
        for (GLint row = 0; row < kSize; ++row)
        {
            const Rgba pixel = PixelAt(kSize / 2, row);
            if (pixel != Rgba{0, 0, 0, 0})
                seen.insert(Rgb(pixel));
        }
        EXPECT_EQ(partBytes, seen);
        // Below the tip nothing is drawn.
        EXPECT_EQ((Rgba{0, 0, 0, 0}), PixelAt(kSize / 2, kSize / 2 - 5));
        EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
    }
}

TEST_F(EngineDrawing, CustomToolDrawingWithoutADisplayedToolDrawsNoTool)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    DrawingEngine engine;
    engine.SetTool(EndMill(10.0), 1);
    engine.SetToolDrawOption(true);
    engine.SetToolVisibility(true);
    LookDown(-120.0, 120.0);
    ClearTo(0, 0, 0, 0);
    engine.Draw();
    EXPECT_EQ(1u, LinesWith(capture, "No tool avail for custom draw! Aborting draw"));
    EXPECT_EQ(1.0f, DepthAt(kSize / 2, kSize / 2));
}

// ---- picks ---------------------------------------------------------------------

// The top of a drawn stock is found under the pixel on every model; the
// background is not.
TEST_F(EngineDrawing, PickFindsTheStockTopAndNotTheBackground)
{
    for (Model model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        DrawingEngine engine;
        engine.ForceDataModel(model);
        engine.SetStockCube(0, 0, 0, 10, 10, 10);
        engine.Draw();
        P3 vertex(-7, -7, -7);
        float deviation = 9.0f;
        float moveId = 9.0f;
        ASSERT_TRUE(Pick(engine, kSize / 2, kSize / 2, vertex, deviation, moveId));
        // One pixel is 12 / 256 model units.
        EXPECT_NEAR(5.0f, vertex.x, 0.05f);
        EXPECT_NEAR(5.0f, vertex.y, 0.05f);
        EXPECT_NEAR(10.0f, vertex.z, 1e-3f);
        // An uncut surface has no deviation and no move.
        EXPECT_EQ(0.0f, deviation);
        EXPECT_EQ(9.0f, moveId);
        ASSERT_EQ(1u, engine.PointCount());
        EXPECT_EQ(vertex.x, engine.Point(0).m_position.x);

        P3 position;
        P3 normal;
        float move = 4.0f;
        ASSERT_TRUE(
            engine.SelectSurfaceInfo(kSize / 2, kSize / 2, kIdentity, &position, &normal, &move));
        EXPECT_EQ(vertex.z, position.z);
        EXPECT_NEAR(0.0f, normal.x, 1e-6f);
        EXPECT_NEAR(0.0f, normal.y, 1e-6f);
        EXPECT_NEAR(1.0f, normal.z, 1e-6f);
        EXPECT_EQ(4.0f, move);

        EXPECT_FALSE(Pick(engine, 3, 3, vertex, deviation, moveId));
        EXPECT_FALSE(
            engine.SelectSurfaceInfo(3, kSize - 3, kIdentity, &position, nullptr, nullptr));
        EXPECT_EQ(1u, engine.PointCount());
    }
}

// With precision 1 a pick closer than 0.1 to a point removes it: two pixels
// (0.094) are closer, three (0.141) are not.
TEST_F(EngineDrawing, PicksAddAndRemoveMeasurementPointsAtATenthOfThePrecision)
{
    DrawingEngine engine;
    engine.SetPrecision(1.0f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.Draw();
    const int row = kSize / 2;
    struct Step
    {
        int x;
        size_t points;
        float firstX; // the pixel of the first point left
    } steps[] = {
        {128, 1, 128}, {131, 2, 128}, {130, 1, 131}, {131, 0, 0}, {140, 1, 140},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.x);
        ASSERT_TRUE(Pick(engine, step.x, row));
        ASSERT_EQ(step.points, engine.PointCount());
        if (step.points > 0)
        {
            EXPECT_NEAR(-1.0f + (step.firstX + 0.5f) * 12.0f / kSize, engine.Point(0).m_position.x,
                        0.03f);
        }
    }
}

// A picked point is drawn with its label in the engine's label colours
// (added onto the scene), and only while the measurements are visible.
TEST_F(EngineDrawing, MeasurementLabelsAreDrawnInTheLabelColoursWhileVisible)
{
    DrawingEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
    engine.SetMeshColor(0.2f, 0.6f, 0.4f, 1.0f);
    engine.SetLabelBackColor(P3(0.9f, 0.1f, 0.5f));
    engine.Draw();
    ASSERT_TRUE(Pick(engine, kSize / 3, kSize / 3));
    ASSERT_EQ(1u, engine.PointCount());
    // Labels are added onto what lies below them: the stock here.
    const Rgba stock = Rgb(Bytes(0.2f, 0.6f, 0.4f, 1.0f));
    const Rgba label = Rgb(Bytes(0.9f, 0.1f, 0.5f, 1.0f));
    Rgba back{0, 0, 0, 0};
    for (int c = 0; c < 3; ++c)
        back[c] = std::min(255, stock[c] + label[c]);
    auto labelPixels = [&]()
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
        Gl().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (Rgba{rgba[i], rgba[i + 1], rgba[i + 2], 0} == back)
                ++count;
        return count;
    };
    for (bool visible : {true, false})
    {
        SCOPED_TRACE(visible);
        engine.SetMeasurementVisibility(visible);
        ClearTo(0, 0, 0, 0);
        engine.Draw();
        if (visible)
            EXPECT_GT(labelPixels(), 0);
        else
            EXPECT_EQ(0, labelPixels());
    }
    EXPECT_EQ(GL_NO_ERROR, Gl().GetError());
}

// First pick pending, second completes, a third far away is pending again,
// a fourth near an end of the completed distance removes it and the pending
// pick still waits.
TEST_F(EngineDrawing, DistancePicksFollowTheirStateMachine)
{
    DrawingEngine engine;
    engine.SetPrecision(1.0f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetSectionMode(qvVeskanVerifier::SM_DISTANCES_SELECTION);
    engine.Draw();
    const int row = kSize / 2;
    P3 first;
    P3 second;
    float deviation = 0.0f;
    float moveId = 0.0f;
    ASSERT_TRUE(Pick(engine, 60, row, first, deviation, moveId));
    EXPECT_TRUE(engine.DistancePending());
    EXPECT_EQ(0u, engine.DistanceCount());
    ASSERT_TRUE(Pick(engine, 200, row, second, deviation, moveId));
    EXPECT_FALSE(engine.DistancePending());
    ASSERT_EQ(1u, engine.DistanceCount());
    EXPECT_EQ(first.x, engine.Distance(0).m_first.x);
    EXPECT_EQ(second.x, engine.Distance(0).m_second.x);
    EXPECT_EQ(25.0f, engine.Distance(0).m_size);
    // Both normals point up, so does their mean.
    EXPECT_NEAR(1.0f, engine.Distance(0).m_direction.z, 1e-6f);

    ASSERT_TRUE(Pick(engine, 128, 40));
    EXPECT_TRUE(engine.DistancePending());
    ASSERT_TRUE(Pick(engine, 201, row));
    EXPECT_EQ(0u, engine.DistanceCount());
    EXPECT_TRUE(engine.DistancePending());
    EXPECT_EQ(0u, engine.PointCount());
}

// In deviation mode the pick's deviation is the distance to the target, and
// the point keeps it in its label.
TEST_F(EngineDrawing, DeviationPickGivesTheDistanceToTheTarget)
{
    for (Model model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        DrawingEngine engine;
        ASSERT_NO_FATAL_FAILURE(StockOverTarget(engine, model));
        engine.Draw();
        P3 vertex;
        float deviation = 0.0f;
        float moveId = 0.0f;
        ASSERT_TRUE(Pick(engine, kSize / 2, kSize / 2, vertex, deviation, moveId));
        EXPECT_NEAR(0.2f, deviation, 1e-3f);
        ASSERT_EQ(1u, engine.PointCount());
        EXPECT_EQ(deviation, engine.Point(0).m_deviation);
        EXPECT_EQ(deviation, engine.Point(0).m_vertexData.m_marker);
        EXPECT_NE(std::string::npos, engine.PointLabel(0).find(";dev (abs) : 0.2000 ;"))
            << engine.PointLabel(0);
    }
}

// "SelectClipDisplay" 2: a pick switches the clip box on around the cells of
// the point, the next pick switches it off; each requests a full redraw.
TEST_F(EngineDrawing, DebugClipPickTogglesTheClipBoxAroundThePoint)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nSelectClipDisplay=2\n");
    qvvtest::DebugCapture capture;
    Verifier::SetSelectedDebugDisplayBoxActive(false);
    DrawingEngine engine;
    engine.SetPrecision(1.0f);
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.Draw();
    ASSERT_EQ(1, engine.RedrawState());
    P3 vertex;
    float deviation = 0.0f;
    float moveId = 0.0f;
    // Model (5.5, 5.5): cell 5, so the box runs from 4 - 0.1 to 7 + 0.1.
    const int pixel = static_cast<int>((5.5 + 1.0) * kSize / 12.0);
    ASSERT_TRUE(Pick(engine, pixel, pixel, vertex, deviation, moveId));
    EXPECT_EQ(1u, LinesWith(capture, "ClipDisplay Selection On:"));
    EXPECT_TRUE(Verifier::IsSelectedDebugDisplayBoxActive());
    EXPECT_EQ(3, engine.RedrawState());
    const Verifier::qvvDebugDisplayBox box = Verifier::GetSelectedDebugDisplayBox();
    for (int axis = 0; axis < 2; ++axis)
    {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(3.9f, box.m_min[axis], 1e-5f);
        EXPECT_NEAR(7.1f, box.m_max[axis], 1e-5f);
    }
    // The selection itself went on.
    EXPECT_EQ(1u, engine.PointCount());

    engine.Draw();
    ASSERT_TRUE(Pick(engine, pixel, pixel, vertex, deviation, moveId));
    EXPECT_EQ(1u, LinesWith(capture, "ClipDisplay Selection off"));
    EXPECT_FALSE(Verifier::IsSelectedDebugDisplayBoxActive());
    EXPECT_EQ(3, engine.RedrawState());
    Verifier::SetSelectedDebugDisplayBoxActive(false);
}

// A zoom-box pick hands its point to the zooming as a corner.
TEST_F(EngineDrawing, ZoomBoxPickAddsACornerOfThePendingBox)
{
    DrawingEngine engine;
    engine.SetStockCube(0, 0, 0, 10, 10, 10);
    engine.SetSectionMode(qvVeskanVerifier::SM_ZOOMBOX_SELECTION);
    engine.Draw();
    P3 vertex;
    float deviation = 0.0f;
    float moveId = 0.0f;
    ASSERT_TRUE(Pick(engine, kSize / 2, kSize / 2, vertex, deviation, moveId));
    const Verifier::qvvZooming& zooming = engine.Zooming();
    ASSERT_LT(zooming.GetZoomLevel(), zooming.GetZoomBoxes().size());
    const Verifier::qvvMeasurementZoomBox& box = zooming.GetZoomBoxes()[zooming.GetZoomLevel()];
    EXPECT_TRUE(box.HasFirstCorner());
    EXPECT_EQ(vertex.x, box.m_firstCorner.x);
    EXPECT_EQ(0u, engine.PointCount());
}

// ---- reads between cuts ----------------------------------------------------------

// Everything a host reads of the stock, in the order it is asked.
struct StockAnswers
{
    double computedVolume = 0.0;
    double volume = 0.0;
    std::vector<qvVeskanVerifier::GougeReport> gouges;
    float deviationMin = 0.0f;
    float deviationMax = 0.0f;
    double meshVolume = 0.0;
    double stlVolume = 0.0;
    double exportedVolume = 0.0;
    // With a GL context: the depths of the drawn stock and a pick.
    std::vector<float> depths;
    bool picked = false;
    P3 pickedVertex;
    int chunks = 0;
};

// The volume the triangles enclose, by the divergence theorem.
double EnclosedVolume(const std::vector<qvvtest::LTriangle>& triangles)
{
    return static_cast<double>(qvvtest::VolumeFrom(triangles, {0.0L, 0.0L, 0.0L}));
}

// Stock 10 x 10 x 10 over a target 9 high. A: a groove along x, 2 wide,
// 1.5 deep (0.5 below the target). B: a cut through the stock along y at
// x 6, 2 wide, which parts it in two.
void SetUpBetweenCuts(qvVeskanVerifier& verifier, Model model)
{
    verifier.ForceDataModel(model);
    verifier.SetPrecision(0.25f);
    verifier.SetStockCube(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(0,
              verifier.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(10, 10, 9)), false, false));
    verifier.SetTargetVisibility(false);
    verifier.SetToolVisibility(false);
    verifier.SetTool(EndMill(2), 1);
}
void CutA(qvVeskanVerifier& verifier)
{
    verifier.SetMoveID(1);
    verifier.Cut(qvvtest::FrameAt(-3, 3, 8.5f), qvvtest::FrameAt(13, 3, 8.5f));
}
void CutB(qvVeskanVerifier& verifier)
{
    verifier.SetMoveID(2);
    verifier.Cut(qvvtest::FrameAt(6, -3, -1), qvvtest::FrameAt(6, 13, -1));
}

class EngineDrawingBetweenCuts : public EngineDrawing
{
protected:
    // Model point (x, y) under the camera of LookDown(-1, 11).
    static GLint PixelAtModel(float v) { return static_cast<GLint>((v + 1.0f) / 12.0f * kSize); }

    StockAnswers Ask(DrawingEngine& engine, Model model, bool withChunks = true)
    {
        qvVeskanVerifier& verifier = engine;
        StockAnswers a;
        a.computedVolume = verifier.ComputeStockVolume();
        a.volume = verifier.GetStockVolume();
        EXPECT_EQ(0, verifier.GetGougeList(-0.1f, a.gouges));
        verifier.CalculateGougeExcess();
        verifier.GetColorSchemeExtent(qvVeskanVerifier::WDM_DEVIATION, a.deviationMin,
                                      a.deviationMax);
        const misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = verifier.GetStockMesh(nullptr);
        EXPECT_FALSE(mesh.IsNull());
        if (!mesh.IsNull())
        {
            a.meshVolume = EnclosedVolume(qvvtest::TrianglesOf(*mesh));
        }
        const std::string stl = m_folder.File("stock.stl");
        verifier.GetStockMesh(&stl);
        a.stlVolume = EnclosedVolume(qvvtest::ReadStlTriangles(stl));
        const std::string file = m_folder.File("stock.wp");
        verifier.SerializeCurrentStock(file, false);
        DrawingEngine readBack;
        SetUpBetweenCuts(readBack, model);
        readBack.DeserializeCurrentStock(file, false);
        a.exportedVolume = readBack.ComputeStockVolume();

        ClearTo(0, 0, 0, 0);
        verifier.Draw();
        // Groove floor, the cut through, the untouched top.
        for (const std::pair<float, float>& at :
             {std::make_pair(1.5f, 3.0f), std::make_pair(6.0f, 8.0f), std::make_pair(8.5f, 8.0f)})
            a.depths.push_back(DepthAt(PixelAtModel(at.first), PixelAtModel(at.second)));
        float deviation = 0.0f;
        float moveId = 0.0f;
        a.picked =
            Pick(engine, PixelAtModel(1.5f), PixelAtModel(3.0f), a.pickedVertex, deviation, moveId);
        // Last: the labels take the markers that hold the deviations.
        if (withChunks)
            a.chunks = verifier.MarkChunks();
        return a;
    }

    static void ExpectSame(const StockAnswers& want, const StockAnswers& got)
    {
        EXPECT_NEAR(want.computedVolume, got.computedVolume, 1e-5 * want.computedVolume);
        EXPECT_NEAR(want.volume, got.volume, 1e-5 * want.volume);
        ASSERT_EQ(want.gouges.size(), got.gouges.size());
        for (size_t i = 0; i < want.gouges.size(); ++i)
        {
            EXPECT_NEAR(want.gouges[i].deviation, got.gouges[i].deviation, 1e-4f) << i;
            EXPECT_EQ(want.gouges[i].moveId, got.gouges[i].moveId) << i;
        }
        EXPECT_NEAR(want.deviationMin, got.deviationMin, 1e-4f);
        EXPECT_NEAR(want.deviationMax, got.deviationMax, 1e-4f);
        // The triangles may split where the deviations asked between the
        // cuts colour the nails; what they enclose may not differ.
        EXPECT_NEAR(want.meshVolume, got.meshVolume, 1e-5 * want.computedVolume);
        EXPECT_NEAR(want.stlVolume, got.stlVolume, 1e-5 * want.computedVolume);
        EXPECT_NEAR(want.exportedVolume, got.exportedVolume, 1e-5 * want.computedVolume);
        ASSERT_EQ(want.depths.size(), got.depths.size());
        for (size_t i = 0; i < want.depths.size(); ++i)
            EXPECT_NEAR(want.depths[i], got.depths[i], kDepthTolerance) << i;
        EXPECT_EQ(want.picked, got.picked);
        EXPECT_NEAR(want.pickedVertex.z, got.pickedVertex.z, 1e-3f);
        EXPECT_EQ(want.chunks, got.chunks);
    }

    qvtest::TempFolder m_folder;
};

TEST_F(EngineDrawingBetweenCuts, EveryQueryBetweenTwoCutsAnswersAsAfterThemWithoutQueries)
{
    // Groove A: 10 x 2 x 1.5; cut B: 10 x 2 x 10 less what A took of it.
    const double removedByA = 30.0;
    const double removedByB = 200.0 - 6.0;
    for (Model model : kModels)
    {
        SCOPED_TRACE(ModelName(model));
        DrawingEngine asked;
        SetUpBetweenCuts(asked, model);
        const double initial = asked.ComputeStockVolume();
        CutA(asked);
        // The chunk labels are asked at the end only: they take the
        // markers the deviations are kept in.
        const StockAnswers betweenA = Ask(asked, model, false);
        CutB(asked);
        const StockAnswers betweenB = Ask(asked, model);

        // The same cuts without a query between them, asked at the end.
        DrawingEngine onlyA;
        SetUpBetweenCuts(onlyA, model);
        CutA(onlyA);
        onlyA.OnSimulationEnded();
        DrawingEngine both;
        SetUpBetweenCuts(both, model);
        CutA(both);
        CutB(both);
        both.OnSimulationEnded();
        {
            SCOPED_TRACE("after A");
            ExpectSame(Ask(onlyA, model, false), betweenA);
        }
        {
            SCOPED_TRACE("after B");
            ExpectSame(Ask(both, model), betweenB);
        }

        // The closed forms, the groove and B's parting.
        EXPECT_NEAR(removedByA, initial - betweenA.computedVolume, 50 * 0.25 / 2 + 0.5);
        EXPECT_NEAR(removedByA + removedByB, initial - betweenB.computedVolume,
                    250 * 0.25 / 2 + 0.5);
        EXPECT_EQ(2, betweenB.chunks);
        EXPECT_FALSE(betweenA.gouges.empty());
        EXPECT_TRUE(betweenA.picked);
        EXPECT_NEAR(8.5f, betweenA.pickedVertex.z, 0.25f);
    }
}

} // namespace

} // namespace test_engine_drawing
