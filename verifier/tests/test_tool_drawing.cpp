/*
 * Tests how the parts of a milling tool are drawn through OpenGL display lists. ToolDrawingCalls
 * puts a recorder in place of the GL function table and asserts on the names, arguments and order
 * of the recorded calls. ToolDrawingPixels draws in a real context and compares the pixels read
 * back with the rectangles of the expected side view. Both take their tool from EndMill() and draw
 * through DrawToolElement or DrawTool. The list id kept in an element carries over from one draw
 * to the next, so the order of draws, recorder clears and owner changes inside a test matters.
 */
#include "verifier/render/qvvToolElementDrawing.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvOpenGLOutput.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/util/qvvTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_tool_drawing
{

namespace
{

using Verifier::qvv3DOutput;
using Verifier::qvvColor;
using Verifier::qvvOpenGLOutput;
using Verifier::qvvTool;
using Verifier::qvvToolDrawRequest;
using Verifier::qvvToolElement;
typedef MATH::Quaternion<float> Quaternion;
typedef cadcam::qvTPoint3d<float> Point;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// A run that throws nothing yields a fixed text that matches none of the expected messages, so a
// missing exception shows up as a failed comparison. Exceptions of unrelated types pass through to
// the test framework.
std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        return error.GetErrorMessage();
    }
    return "no qvException";
}

// End mill of diameter 40: flutes 0..80, shank to 100, arbor 100..120 of
// diameter 60, holder 120..140 of diameter 100.
misc::qvAutoPointer<cadcam::qvTool> EndMill()
{
    // The holder is passed before the arbor although the arbor sits below it on the tool. Both
    // definitions take the diameter first, then the height.
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(40, cadcam::qvHolderDefinition<double>(100, 20, kMetric), 100, 80,
                              cadcam::qvArborDefinition<double>(60, 20, kMetric), kMetric));
}

qvvColor Opaque(uint8_t r, uint8_t g, uint8_t b)
{
    return qvvColor(r, g, b, static_cast<uint8_t>(255));
}

// The colour schemes are required: an output without them makes DrawToolElement throw, as
// FailuresLeaveNoMatrixAndNoListBehind checks.
misc::qvAutoPointer<qvv3DOutput> OutputWithSchemes()
{
    misc::qvAutoPointer<qvv3DOutput> output(new qvvOpenGLOutput);
    output->SetColorSchemes(
        misc::qvAutoPointer<Verifier::qvvEngineColorSchemes>(new Verifier::qvvEngineColorSchemes));
    return output;
}

// Returns calls.size() when nothing matches, so a missing call compares as later than any recorded
// one. An EXPECT_LT on two results therefore fails if the first call is missing, but says nothing
// about a missing second one; check that by its count.
size_t IndexOf(const std::vector<std::string>& calls, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return calls.size();
}

// Calls recorded through a table that goes nowhere; no context needed.
class ToolDrawingCalls : public ::testing::Test
{
protected:
    ToolDrawingCalls() : m_scoped(m_recorder.Table()) {}

    // Must stay declared before m_scoped, which is built from this recorder's table. Members are
    // destroyed in reverse order, so the table also outlives the scope that uses it.
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_scoped;
};

TEST_F(ToolDrawingCalls, PlacementIsTranslationThenTheQuaternionsAngleAndAxis)
{
    // A quaternion holds the cosine and sine of half the angle. For 60 degrees about x, w is cos
    // 30 and x is sin 30 = 0.5; w = 0 in the case before gives 180 degrees. The identity has no
    // axis of its own, and z is expected for it.
    const float cos30 = std::cos(std::acos(-1.0f) / 6);
    const struct
    {
        Quaternion orientation;
        const char* rotation;
    } cases[] = {
        {Quaternion(1, 0, 0, 0), "Rotated(0, 0, 0, 1)"},
        {Quaternion(0, 0, 0, 1), "Rotated(180, 0, 0, 1)"},
        {Quaternion(cos30, 0.5f, 0, 0), "Rotated(60, 1, 0, 0)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        qvvTool tool(EndMill());
        const misc::qvAutoPointer<qvv3DOutput> output = OutputWithSchemes();
        // Drops whatever was recorded during setup, so that index 0 below is the first call of the
        // draw itself.
        m_recorder.Clear();
        Verifier::DrawToolElement(output, MATH::Frame<float>(Point(1, 2, 3), c.orientation),
                                  *tool.GetElement(Verifier::CuttingEdge), Opaque(255, 0, 0));
        const std::vector<std::string>& calls = m_recorder.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("PushMatrix()", calls[0]);
        EXPECT_EQ("Translated(1, 2, 3)", calls[1]);
        EXPECT_EQ(c.rotation, calls[2]);
        EXPECT_EQ("PopMatrix()", calls.back());
        EXPECT_EQ(1u, m_recorder.Count("PushMatrix"));
        EXPECT_EQ(1u, m_recorder.Count("PopMatrix"));
    }
}

TEST_F(ToolDrawingCalls, TheListIsBuiltOnceAndCalledAfterwards)
{
    qvvTool tool(EndMill());
    qvvToolElement& element = *tool.GetElement(Verifier::CuttingEdge);
    const misc::qvAutoPointer<qvv3DOutput> output = OutputWithSchemes();
    const MATH::Frame<float> frame;

    Verifier::DrawToolElement(output, frame, element, Opaque(255, 0, 0));
    EXPECT_EQ(1u, m_recorder.Count("NewList"));
    EXPECT_EQ(1u, m_recorder.Count("CallList"));
    ASSERT_NE(qvvToolElement::kNoDisplayList, element.GetDisplayList());
    EXPECT_EQ(output.GetPointer(), element.GetMeshVisualizer().GetPointer());
    // The list was compiled with the colour of that moment.
    EXPECT_EQ(Opaque(255, 0, 0), output->GetColorSchemes()->GetMeshColor());
    // The id is read back from the element, so the test does not depend on which number the
    // recorder hands out.
    const std::string call = "CallList(" + std::to_string(element.GetDisplayList()) + ")";

    m_recorder.Clear();
    Verifier::DrawToolElement(output, frame, element, Opaque(0, 0, 255));
    EXPECT_EQ(0u, m_recorder.Count("NewList"));
    // No Begin means that no geometry is sent again; blue is asked for, but the stored list is
    // simply replayed.
    EXPECT_EQ(0u, m_recorder.Count("Begin"));
    EXPECT_EQ(1u, m_recorder.Count(call.c_str()));
    const std::vector<std::string>& calls = m_recorder.Calls();
    // The placement has to be on the matrix stack before the list runs, or the part would be drawn
    // at the wrong place.
    EXPECT_LT(IndexOf(calls, "Rotated"), IndexOf(calls, "CallList"));
    EXPECT_EQ("PopMatrix()", calls.back());

    // Another output: the old list goes back, the next draw builds anew.
    const misc::qvAutoPointer<qvv3DOutput> other = OutputWithSchemes();
    // The id is reset as soon as the owner changes, before anything is drawn. A list id means
    // something only to the GL context that made it, so keeping it for another output would call a
    // wrong list.
    element.SetDisplayListOwner(other);
    EXPECT_EQ(qvvToolElement::kNoDisplayList, element.GetDisplayList());
    m_recorder.Clear();
    Verifier::DrawToolElement(other, frame, element, Opaque(0, 0, 255));
    EXPECT_EQ(1u, m_recorder.Count("NewList"));
}

TEST_F(ToolDrawingCalls, HiddenPartsAreNeitherBuiltNorDrawn)
{
    qvvTool tool(EndMill());
    qvvToolDrawRequest request;
    request.m_output = OutputWithSchemes();
    request.m_tool = &tool;
    request.m_visible = {false, true, false, true};
    Verifier::DrawTool(request);
    // Two of the four flags are set, hence two lists and two matrix pushes. A hidden part must not
    // even have its mesh computed, which the loop below checks through IsMeshReady.
    EXPECT_EQ(2u, m_recorder.Count("NewList"));
    EXPECT_EQ(2u, m_recorder.Count("PushMatrix"));
    for (int type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        const bool shown = request.m_visible[type];
        EXPECT_EQ(shown, tool.GetElement(type)->IsMeshReady());
        EXPECT_EQ(shown, tool.GetElement(type)->GetDisplayList() != qvvToolElement::kNoDisplayList);
    }
}

TEST_F(ToolDrawingCalls, FailuresLeaveNoMatrixAndNoListBehind)
{
    qvvTool tool(EndMill());
    qvvToolElement& element = *tool.GetElement(Verifier::Arbor);
    const MATH::Frame<float> frame;

    // An output without colour schemes.
    const misc::qvAutoPointer<qvv3DOutput> bare(new qvvOpenGLOutput);
    EXPECT_EQ("No visualizer to draw tool-element available!",
              MessageOf([&] { Verifier::DrawToolElement(bare, frame, element, qvvColor()); }));
    EXPECT_EQ(qvvToolElement::kNoDisplayList, element.GetDisplayList());
    EXPECT_EQ(0u, m_recorder.Count("NewList"));

    // A stored list and no output to draw it with.
    element.SetDisplayList(3);
    // With an id already stored, no list has to be built, so the failure is the null output and
    // not the missing visualizer seen above.
    EXPECT_EQ("Accessing QV_NULL pointer",
              MessageOf(
                  [&] {
                      Verifier::DrawToolElement(misc::qvAutoPointer<qvv3DOutput>(), frame, element,
                                                qvvColor());
                  }));
    EXPECT_EQ(m_recorder.Count("PushMatrix"), m_recorder.Count("PopMatrix"));
    // The recorder was not cleared in between: one pop comes from the draw on the bare output and
    // one from the draw without an output. Both threw after their push and still restored the
    // matrix.
    EXPECT_EQ(2u, m_recorder.Count("PopMatrix"));

    // The tool is left unset while the first part is visible, so DrawTool has to report the null
    // pointer.
    qvvToolDrawRequest request;
    request.m_output = OutputWithSchemes();
    request.m_visible = {true, false, false, false};
    EXPECT_EQ("Accessing QV_NULL pointer", MessageOf([&] { Verifier::DrawTool(request); }));
}

// Window pixel (x, y) shows model (x, y); lit by a white ambient only, so a
// pixel has its vertex colour.
class ToolDrawingPixels : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the GL calls below would run with no usable context.
        if (IsSkipped() || HasFatalFailure())
            return;
        UsePixelCamera(200);
        const GLfloat white[4] = {1, 1, 1, 1};
        Gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        ClearTo(0, 0, 0, 0);
        Gl().Enable(GL_DEPTH_TEST);
    }
};

// Window coordinates with x0 < x1 and y0 < y1; the inside test depends on that order.
struct Rectangle
{
    double x0, y0, x1, y1;
    uint8_t rgb[3];
};

TEST_F(ToolDrawingPixels, TheToolCoversItsSilhouetteAtTheFrame)
{
    qvvTool tool(EndMill());
    qvvToolDrawRequest request;
    request.m_output = OutputWithSchemes();
    request.m_tool = &tool;
    // A quarter turn about -x turns the tool's +z into +y; the turn is about
    // the frame position (100, 30).
    const float s = std::sqrt(0.5f);
    // s is the cosine and sine of 45 degrees, so this is a turn of -90 degrees about x. Tool
    // height z lands at y = 30 + z: the flutes 0..80 cover y 30..110 and the holder 120..140
    // covers 150..170. A diameter of 40 spans x 80..120.
    request.m_frame = MATH::Frame<float>(Point(100, 30, 0), Quaternion(s, -s, 0, 0));
    request.m_colors = {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255),
                        Opaque(255, 255, 0)};
    // Index 2 is the arbor, so the gap from y = 130 to 150 must show the background.
    request.m_visible = {true, true, false, true};

    // Side view of the parts drawn: flutes, shank, (arbor hidden), holder.
    const Rectangle parts[] = {{80, 30, 120, 110, {255, 0, 0}},
                               {80, 110, 120, 130, {0, 255, 0}},
                               {50, 150, 150, 170, {255, 255, 0}}};
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // Without a clear per pass, the second pass could succeed on pixels left over from the
        // first.
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The second pass asks for other colours: the lists keep theirs.
        if (pass == 1)
            request.m_colors = {Opaque(9, 9, 9), Opaque(9, 9, 9), Opaque(9, 9, 9), Opaque(9, 9, 9)};
        Verifier::DrawTool(request);
        ASSERT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();

        // Pixels whose centre is more than a pixel and a half from every edge
        // must show the part they lie in, or the background.
        const double margin = 1.5;
        int checked = 0;
        int wrong = 0;
        int covered = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const double cx = x + 0.5;
                const double cy = y + 0.5;
                const uint8_t background[3] = {0, 0, 0};
                const uint8_t* expected = background;
                bool nearEdge = false;
                for (const Rectangle& r : parts)
                {
                    const bool inside = cx > r.x0 && cx < r.x1 && cy > r.y0 && cy < r.y1;
                    const double dx = std::min(std::fabs(cx - r.x0), std::fabs(cx - r.x1));
                    const double dy = std::min(std::fabs(cy - r.y0), std::fabs(cy - r.y1));
                    const bool inXRange = cx > r.x0 - margin && cx < r.x1 + margin;
                    const bool inYRange = cy > r.y0 - margin && cy < r.y1 + margin;
                    // An edge counts only along its own length plus the margin. The centre (80.5,
                    // 160.5) is 0.5 from the line x = 80, but far above the flutes and well inside
                    // the holder, so it is still checked.
                    if ((dx < margin && inYRange) || (dy < margin && inXRange))
                        nearEdge = true;
                    if (inside)
                        expected = r.rgb;
                }
                // Coverage at an edge depends on rasterisation. The centre 80.5 is 0.5 from the
                // edge at 80 and skipped, while 81.5 is exactly 1.5 away and kept. Of the 6000
                // part pixels, 38 x 78 + 38 x 18 + 98 x 18 = 5412 remain.
                if (nearEdge)
                    continue;
                ++checked;
                const uint8_t* p = PixelOf(rgba, x, y);
                // Compares pointers, not colours: expected still points at background unless a
                // rectangle contained the centre.
                if (expected != background)
                    ++covered;
                // Two steps per channel are allowed for rounding; the break counts a pixel once
                // even if several channels differ.
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(p[c]) - int(expected[c])) > 2)
                    {
                        ++wrong;
                        break;
                    }
            }
        EXPECT_GT(checked, kSize * kSize * 9 / 10);
        // 40 x 80 + 40 x 20 + 100 x 20 less the skipped border bands.
        EXPECT_GT(covered, 5000);
        EXPECT_EQ(0, wrong);
    }
}

} // namespace

} // namespace test_tool_drawing
