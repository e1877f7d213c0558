#include "verifier/render/qvvOpenGLOutput.h"

#include "platform/qvGL.h"
#include "verifier/render/qvvText.h"
#include "verifier/tests/qvvGLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_annotations
{

namespace
{

using Verifier::qvvOpenGLOutput;
typedef cadcam::qvTPoint3d<float> Point;

const int kSize = qvvtest::GLTest::kSize;

// A pixel camera (window pixel (x, y) shows model (x, y), depth (10 - z) /
// 20) and an output whose label colours are pure: text red, background
// blue, transparency 1, so the additive label parts keep their channels.
class Annotations : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UsePixelCamera(10);
        ClearTo(0, 0, 0, 0);
        m_output.reset(new qvvOpenGLOutput);
        m_output->SetLabelTextColor(Verifier::qvvColor(1.0f, 0.0f, 0.0f, 1.0f));
        m_output->SetLabelBackgroundColor(Verifier::qvvColor(0.0f, 0.0f, 1.0f, 1.0f));
        m_output->SetLabelTransparency(1.0f);
        m_output->CaptureMatrices();
    }
    void TearDown() override
    {
        m_output.reset();
        qvvtest::GLTest::TearDown();
    }

    // First and last x of row y (or y of column x) whose blue channel is
    // lit: the extent of the label box's fill.
    std::pair<int, int> BlueSpanOfRow(const std::vector<uint8_t>& rgba, int y) const
    {
        std::pair<int, int> span(kSize, -1);
        for (int x = 0; x < kSize; ++x)
            if (PixelOf(rgba, x, y)[2] > 0)
                span = {std::min(span.first, x), std::max(span.second, x)};
        return span;
    }
    std::pair<int, int> BlueSpanOfColumn(const std::vector<uint8_t>& rgba, int x) const
    {
        std::pair<int, int> span(kSize, -1);
        for (int y = 0; y < kSize; ++y)
            if (PixelOf(rgba, x, y)[2] > 0)
                span = {std::min(span.first, y), std::max(span.second, y)};
        return span;
    }
    // Text pixels: red written over the fill, blue gone.
    int GlyphPixels(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (PixelOf(rgba, x, y)[0] > 128 && PixelOf(rgba, x, y)[2] == 0)
                    ++count;
        return count;
    }

    std::unique_ptr<qvvOpenGLOutput> m_output;
};

TEST_F(Annotations, OffsetOnScreenMovesByPixelsTowardsThePoint)
{
    const struct
    {
        const char* name;
        Point q;
        Point expected;
    } cases[] = {
        {"straight up", Point(100, 150, 0), Point(100, 120, 0)},
        {"3-4-5 diagonal", Point(160, 180, 0), Point(112, 116, 0)},
        {"same window point", Point(100, 100, 0), Point(100, 100, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Point q = c.q;
        m_output->OffsetOnScreen(Point(100, 100, 0), 20, q);
        EXPECT_NEAR(c.expected.x, q.x, 1e-3f);
        EXPECT_NEAR(c.expected.y, q.y, 1e-3f);
        EXPECT_NEAR(c.expected.z, q.z, 1e-3f);
    }
}

TEST_F(Annotations, PointLabelBoxFitsItsLinesAndShowsThemTopDown)
{
    ASSERT_TRUE(Verifier::qvvText::IsFontBuilt());
    // The anchor lies 20 pixels from the point towards the direction:
    // window (120, 100).
    m_output->DrawPointLabel(Point(100, 100, 0), Point(1, 0, 0), 20, "a;bb;");
    Gl().Finish();
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();

    // Two lines of at most two characters: 8 * 2 + 8 = 24 pixels wide from
    // x - 4, and from y - 4 up to y + 13 * 2.
    EXPECT_EQ(std::make_pair(116, 139), BlueSpanOfRow(rgba, 110));
    EXPECT_EQ(std::make_pair(96, 125), BlueSpanOfColumn(rgba, 138));

    // "a" on the upper line, "bb" on the lower: glyph pixels only where the
    // characters are.
    const int upperA = GlyphPixels(rgba, 118, 113, 128, 125);
    const int upperRest = GlyphPixels(rgba, 128, 113, 138, 125);
    const int lowerB = GlyphPixels(rgba, 118, 98, 138, 112);
    EXPECT_GT(upperA, 5);
    EXPECT_EQ(0, upperRest);
    EXPECT_GT(lowerB, 2 * 5);
    EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
}

TEST_F(Annotations, DistanceLabelIsDrawnOverTheWorkpiece)
{
    // A green quad in front of everything the label draws (green, so the
    // label's blue and red stay apart).
    const platform::gl::GLApi& gl = Gl();
    gl.Enable(GL_DEPTH_TEST);
    gl.Color3f(0.0f, 0.5f, 0.0f);
    gl.Begin(GL_QUADS);
    gl.Vertex3f(0, 0, 9);
    gl.Vertex3f(256, 0, 9);
    gl.Vertex3f(256, 256, 9);
    gl.Vertex3f(0, 256, 9);
    gl.End();

    // The dimension line runs at y = 60 + 20 from x 50 to 150; the label
    // of 3 characters is 32 pixels wide, centred at x = 100.
    m_output->DrawDistanceLabel(Point(50, 60, -5), Point(150, 60, -5), Point(0, 1, 0), 20, "1.5");
    gl.Finish();
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    EXPECT_EQ(std::make_pair(84, 115), BlueSpanOfRow(rgba, 90));
    // Red of the thick text-coloured line over the quad.
    EXPECT_GT(PixelOf(rgba, 70, 80)[0], 200);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
}

TEST_F(Annotations, LabelTextIsDataNotAFormat)
{
    platform::gl::GLRecorder recorder(true);
    platform::gl::ScopedApi scoped(recorder.Table());
    const std::string text = "5%s%n%d";
    m_output->DrawDistanceLabel(Point(50, 60, 0), Point(150, 60, 0), Point(0, 1, 0), 20, text);
    EXPECT_EQ(1u, recorder.Count("CallLists(7, 5121, ptr)"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
}

TEST_F(Annotations, BoxLabelWithoutTextDrawsPointsAndEdgesOnly)
{
    const struct
    {
        const char* text;
        size_t quads;
        size_t texts;
    } cases[] = {{"", 0, 0}, {"box", 2, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        platform::gl::GLRecorder recorder(true);
        platform::gl::ScopedApi scoped(recorder.Table());
        m_output->DrawBoxLabel(Point(50, 50, 0), Point(100, 80, 5), Point(0, 1, 0), 20, c.text);
        EXPECT_EQ(c.quads, recorder.Count("Begin(7)"));
        EXPECT_EQ(c.texts, recorder.Count("CallLists"));
        // Points twice, edges in three batches three times.
        EXPECT_EQ(2u, recorder.Count("Begin(0)"));
        EXPECT_EQ(9u, recorder.Count("Begin(1)"));
        // Only the second edge batch is depth tested.
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        const std::vector<std::string>& calls = recorder.Calls();
        EXPECT_EQ("PushAttrib(1048575)", calls.front());
        EXPECT_EQ("PopAttrib()", calls.back());
    }
}

TEST_F(Annotations, NothingIsDrawnBeforeThePassCapturedTheMatrices)
{
    qvvOpenGLOutput fresh;
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    fresh.DrawPointLabel(Point(1, 1, 1), Point(0, 0, 1), 20, "x");
    fresh.DrawDistanceLabel(Point(1, 1, 1), Point(2, 2, 2), Point(0, 1, 0), 20, "x");
    fresh.DrawBoxLabel(Point(1, 1, 1), Point(2, 2, 2), Point(0, 1, 0), 20, "x");
    EXPECT_TRUE(recorder.Calls().empty());
}

} // namespace

} // namespace test_annotations
