// The height field drawn at the nail stride of the picture's pixel size:
// pictures within a small tolerance of the full nail grid on a table of cut
// stocks, the stride chosen from the matrices, and the block buffers built
// only for blocks that changed or no longer fit the picture.
#include "foundation/tools/qvMills.h"
#include "platform/qvGL.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvMarchingSegmentsSweep.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_render_nail_stride
{

using namespace Verifier;

namespace
{

using qvvtest::FrameAt;

// 40 x 30 x 8 at 0.04: 1001 x 751 nails, a quarter of a pixel each in the
// 256-pixel view, so that the picture is drawn at stride 4.
constexpr float kSizeX = 40.0f;
constexpr float kSizeY = 30.0f;
constexpr float kSizeZ = 8.0f;
constexpr float kPrecision = 0.04f;
constexpr double kMargin = 1.0;
const uint8_t kBackground[4] = {20, 40, 230, 0};
// A channel further apart than this is a differing pixel. A pixel shows the
// surface at its centre, which on a one-nail cusp or wall rim falls between
// the sampled nails: up to this share of the pixels may differ, and of the
// boxes of 4 x 4 pixels whose means differ by more than a tolerance.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.06;
constexpr double kMeanTolerance = 7.0;
constexpr int kBox = 4;
constexpr double kBoxTolerance = 12.0;
constexpr double kDifferingBoxShare = 0.10;

cadcam::qvConstToolPtr Mill(bool ball, double diameter)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const cadcam::qvHolderDefinition<double> holder(30, 20, metric);
    const cadcam::qvArborDefinition<double> arbor(10, 10, metric);
    cadcam::qvTool* tool =
        ball ? static_cast<cadcam::qvTool*>(new cadcam::qvSpherMill(
                   diameter, holder, 40, 15, arbor,
                   cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, 15, metric),
                   metric))
             : new cadcam::qvEndMill(diameter, holder, 40, 15, arbor, metric);
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(tool));
}

struct Stock
{
    Stock(bool ball, double diameter,
          qvVeskanVerifier::WorkpieceRepresentation model = qvVeskanVerifier::QVV_FM_FIELD)
    {
        engine.ForceDataModel(model);
        engine.SetPrecision(kPrecision);
        engine.SetStockCube(0, 0, 0, kSizeX, kSizeY, kSizeZ);
        engine.SetTool(Mill(ball, diameter), 1);
    }
    void Cut(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        engine.BufferedCut(FrameAt(x0, y0, z0), FrameAt(x1, y1, z1));
    }
    void Simulate()
    {
        qvVeskanVerifier::VerificationResultVector results;
        engine.SimulateBufferedCuts(results);
    }
    qvvSimpleTriangulator& Renderer()
    {
        auto* renderer = dynamic_cast<qvvSimpleTriangulator*>(
            engine.GetActiveWorkpiece()->GetRenderer().GetPointer());
        EXPECT_NE(nullptr, renderer);
        return *renderer;
    }
    qvvExtWorkpieceRenderer* ExtRenderer()
    {
        return dynamic_cast<qvvExtWorkpieceRenderer*>(
            engine.GetActiveWorkpiece()->GetRenderer().GetPointer());
    }
    qvvEngine engine;
};

// A flat mill's pocket 3 deep with straight walls.
void FlatPocket(Stock& s)
{
    for (float y = 8.0f; y <= 22.0f; y += 1.0f)
        s.Cut(8.0f, y, kSizeZ - 3.0f, 32.0f, y, kSizeZ - 3.0f);
}

// A ball going over all of the stock along a wave, 1.2 apart.
void BallFinishing(Stock& s)
{
    const auto wave = [](float x, float y)
    { return kSizeZ - 2.0f + std::sin(x / 4.0f) * std::cos(y / 5.0f); };
    for (float y = 0.0f; y <= kSizeY; y += 1.2f)
        for (float x = 0.0f; x < kSizeX; x += 1.0f)
            s.Cut(x, y, wave(x, y), x + 1.0f, y, wave(x + 1.0f, y));
}

// Ball grooves slanting across the grid, each deeper at one end.
void TiltedGrooves(Stock& s)
{
    for (float k = 0.0f; k < 8.0f; k += 1.0f)
        s.Cut(2.0f + 4.0f * k, 2.0f, kSizeZ - 0.5f, 10.0f + 4.0f * k, 28.0f, kSizeZ - 2.5f);
}

struct StockCase
{
    const char* name;
    bool ball;
    double diameter;
    std::function<void(Stock&)> cut;
};

const StockCase kStocks[] = {{"FlatPocket", false, 4.0, FlatPocket},
                             {"BallFinishing", true, 2.0, BallFinishing},
                             {"TiltedGrooves", true, 3.0, TiltedGrooves}};

// The coarse picture within the tolerance of the full one, which shows
// the stock on most of its pixels.
void ExpectAlike(const std::vector<uint8_t>& full, const std::vector<uint8_t>& coarse)
{
    ASSERT_EQ(full.size(), coarse.size());
    size_t differing = 0;
    size_t stockPixels = 0;
    double sum = 0.0;
    for (size_t p = 0; p < full.size(); p += 4)
    {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int d = std::abs(int(full[p + k]) - int(coarse[p + k]));
            worst = std::max(worst, d);
            sum += d;
        }
        differing += worst > kChannelTolerance ? 1 : 0;
        stockPixels += full[p] != kBackground[0] || full[p + 2] != kBackground[2] ? 1 : 0;
    }
    const double pixels = double(full.size() / 4);
    EXPECT_GT(stockPixels, size_t(0.6 * pixels));
    EXPECT_LE(differing, size_t(kDifferingShare * pixels));
    EXPECT_LE(sum / (3.0 * pixels), kMeanTolerance);
    // What a pixel's sample lands on may differ; whatever spans a few
    // pixels must look the same.
    size_t differingBoxes = 0;
    for (int by = 0; by < qvvtest::GLTest::kSize; by += kBox)
        for (int bx = 0; bx < qvvtest::GLTest::kSize; bx += kBox)
            for (int k = 0; k < 3; ++k)
            {
                double a = 0.0;
                double b = 0.0;
                for (int y = by; y < by + kBox; ++y)
                    for (int x = bx; x < bx + kBox; ++x)
                    {
                        a += full[(size_t(y) * qvvtest::GLTest::kSize + x) * 4 + k];
                        b += coarse[(size_t(y) * qvvtest::GLTest::kSize + x) * 4 + k];
                    }
                if (std::fabs(a - b) > kBoxTolerance * kBox * kBox)
                {
                    ++differingBoxes;
                    break;
                }
            }
    const double boxes = double(qvvtest::GLTest::kSize / kBox) * (qvvtest::GLTest::kSize / kBox);
    EXPECT_LE(differingBoxes, size_t(kDifferingBoxShare * boxes));
}

class NailStride : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        View(1.0);
        const platform::gl::GLApi& gl = Gl();
        gl.Enable(GL_DEPTH_TEST);
        const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
        gl.Enable(GL_LIGHT0);
        gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    }

    // The stock from above, its width filling the view but for a margin;
    // zoom 2 shows the lower left quarter of that at twice the size.
    void View(double zoom) const
    {
        const platform::gl::GLApi& gl = Gl();
        gl.Viewport(0, 0, kSize, kSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        const double width = (kSizeX + 2 * kMargin) / zoom;
        gl.Ortho(-kMargin, -kMargin + width, -kMargin, -kMargin + width, -50.0, 50.0);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
    }

    std::vector<uint8_t> Draw(Stock& stock)
    {
        ClearTo(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 0);
        stock.engine.SetWorkpieceVisibility(true);
        stock.engine.SetTargetVisibility(false);
        stock.engine.SetToolVisibility(false);
        stock.engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
        stock.engine.Draw();
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        return Context().ReadPixelsRGBA();
    }
};

TEST_F(NailStride, PicturesMatchTheFullNailGrid)
{
    for (const StockCase& c : kStocks)
    {
        SCOPED_TRACE(c.name);
        Stock stock(c.ball, c.diameter);
        stock.engine.SetMeshColor(0.6f, 0.6f, 0.5f, 1.0f);
        c.cut(stock);
        stock.Simulate();
        qvvSimpleTriangulator& renderer = stock.Renderer();
        renderer.SetNailStrideLimit(1);
        const std::vector<uint8_t> full = Draw(stock);
        ASSERT_EQ(1, renderer.GetNailStride());
        renderer.SetNailStrideLimit(qvvSimpleTriangulator::kMaxNailStride);
        const std::vector<uint8_t> coarse = Draw(stock);
        EXPECT_EQ(4, renderer.GetNailStride());
        ExpectAlike(full, coarse);
    }
}

TEST_F(NailStride, UnchangedRedrawsUploadNothingAndACutRebuildsOnlyItsBlocks)
{
    Stock stock(true, 2.0);
    BallFinishing(stock);
    stock.Simulate();
    qvvSimpleTriangulator& renderer = stock.Renderer();
    const qvvBlockBuffers& buffers = renderer.GetBlockBuffers();
    Draw(stock);
    if (!buffers.AreBuffersSupported())
        GTEST_SKIP() << "no vertex buffers";
    const int32_t blocks = buffers.GetBlockCount();
    const int64_t first = buffers.GetUploadCount();
    // Every block was cut: each one uploaded once.
    EXPECT_EQ(int64_t(blocks), first);
    Draw(stock);
    Draw(stock);
    EXPECT_EQ(first, buffers.GetUploadCount());

    // A short groove in one corner: only the blocks under it.
    stock.Cut(1.0f, 1.0f, kSizeZ - 4.0f, 2.0f, 1.0f, kSizeZ - 4.0f);
    stock.Simulate();
    Draw(stock);
    const int64_t rebuilt = buffers.GetUploadCount() - first;
    EXPECT_GE(rebuilt, 1);
    EXPECT_LT(rebuilt, int64_t(blocks) / 20);
}

TEST_F(NailStride, ZoomingInRebuildsEveryBlockAtTheFinerStride)
{
    Stock stock(true, 2.0);
    BallFinishing(stock);
    stock.Simulate();
    qvvSimpleTriangulator& renderer = stock.Renderer();
    const qvvBlockBuffers& buffers = renderer.GetBlockBuffers();
    Draw(stock);
    if (!buffers.AreBuffersSupported())
        GTEST_SKIP() << "no vertex buffers";
    ASSERT_EQ(4, renderer.GetNailStride());
    const int32_t blocks = buffers.GetBlockCount();
    const int64_t before = buffers.GetUploadCount();
    View(2.0);
    Draw(stock);
    EXPECT_EQ(2, renderer.GetNailStride());
    EXPECT_EQ(before + blocks, buffers.GetUploadCount());
    for (int32_t b = 0; b < blocks; ++b)
        EXPECT_EQ(2, renderer.GetBlockStride(b)) << "block " << b;
    // And the same picture again builds nothing.
    Draw(stock);
    EXPECT_EQ(before + blocks, buffers.GetUploadCount());
}

// The extended field draws through its own renderer into display lists:
// the same cuts at its stride against its full grid, lists compiled again
// only for a new stride.
TEST_F(NailStride, ExtendedFieldPicturesMatchItsFullNailGrid)
{
    for (const StockCase& c : kStocks)
    {
        SCOPED_TRACE(c.name);
        Stock stock(c.ball, c.diameter, qvVeskanVerifier::QVV_FM_EXTFIELD);
        stock.engine.SetMeshColor(0.6f, 0.6f, 0.5f, 1.0f);
        c.cut(stock);
        stock.Simulate();
        qvvExtWorkpieceRenderer* renderer = stock.ExtRenderer();
        ASSERT_NE(nullptr, renderer);
        renderer->SetNailStrideLimit(1);
        const std::vector<uint8_t> full = Draw(stock);
        ASSERT_EQ(1, renderer->GetNailStride());
        renderer->SetNailStrideLimit(qvvExtWorkpieceRenderer::kMaxNailStride);
        const std::vector<uint8_t> coarse = Draw(stock);
        EXPECT_EQ(4, renderer->GetNailStride());
        ExpectAlike(full, coarse);
    }
}

TEST_F(NailStride, ExtendedFieldRedrawsReuseTheirListsUntilTheStrideChanges)
{
    Stock stock(true, 2.0, qvVeskanVerifier::QVV_FM_EXTFIELD);
    BallFinishing(stock);
    stock.Simulate();
    qvvExtWorkpieceRenderer* renderer = stock.ExtRenderer();
    ASSERT_NE(nullptr, renderer);
    const size_t blocks = stock.engine.GetActiveWorkpiece()->GetSubVolumeList()->size();
    const auto lists = [&]()
    {
        platform::gl::GLRecorder recorder(true);
        platform::gl::ScopedApi scoped(recorder.Table());
        Draw(stock);
        return recorder.Count("NewList");
    };
    // The first frame also builds the lists of the text font.
    Draw(stock);
    EXPECT_EQ(4, renderer->GetNailStride());
    for (size_t b = 0; b < blocks; ++b)
        EXPECT_EQ(4, renderer->GetBlockStride(int32_t(b))) << "block " << b;
    EXPECT_EQ(0u, lists());
    View(2.0);
    EXPECT_EQ(blocks, lists());
    EXPECT_EQ(2, renderer->GetNailStride());
    for (size_t b = 0; b < blocks; ++b)
        EXPECT_EQ(2, renderer->GetBlockStride(int32_t(b))) << "block " << b;
    EXPECT_EQ(0u, lists());
}

// The nodes of a field's whole width: at stride 8 the multiples of 8, the
// ends, the first and last nails, and the outermost nails that hold
// material (the stock's faces, inside the grid's margin) with their outer
// neighbours.
TEST(NailStrideChoice, ExtendedFieldNodesKeepWallsAndFaces)
{
    qvvExtFieldWorkpiece field;
    field.SetPrecision(0.1f);
    qvvGeometry geometry;
    geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f(3.3f, 3.3f, 1));
    field.SetGeometry(geometry);
    const float count = field.GetNailCountX();
    const float margin = field.GetGridMargin();
    SCOPED_TRACE(count);
    SCOPED_TRACE(margin);
    // Stride 1: every node from the first to one past the last origin.
    const std::vector<float> all = qvvMarchingSegmentsSweep::StrideNodes(field, 0, -1, count, 1);
    ASSERT_EQ(size_t(count) + 2, all.size());
    for (size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(float(k) - 1.0f, all[k]);
    const std::vector<float> coarse = qvvMarchingSegmentsSweep::StrideNodes(field, 0, -1, count, 8);
    const float step = field.GetSize()[0] / (count - 1.0f);
    const float lowNode = std::floor(margin / step) + 1.0f;
    const float highNode = std::ceil((field.GetSize()[0] - margin) / step) - 1.0f;
    std::vector<float> expected;
    for (float node = -1.0f; node <= count; node += 1.0f)
    {
        const bool keep = node == -1.0f || node == 0.0f || node == count - 1.0f || node == count ||
                          std::fmod(node, 8.0f) == 0.0f ||
                          (margin > 0.0f && (node == lowNode - 1.0f || node == lowNode ||
                                             node == highNode || node == highNode + 1.0f));
        if (keep)
            expected.push_back(node);
    }
    EXPECT_EQ(expected, coarse);
    EXPECT_LT(coarse.size(), all.size() / 2);
    // A block inside: its ends, the nail before its end, the multiples.
    EXPECT_EQ((std::vector<float>{8, 16, 19, 20}),
              qvvMarchingSegmentsSweep::StrideNodes(field, 1, 8, 20, 8));
    EXPECT_TRUE(qvvMarchingSegmentsSweep::StrideNodes(field, 1, 5, 5, 8).empty());
}

TEST(NailStrideChoice, PowerOfTwoWithinAPixel)
{
    struct Case
    {
        const char* name;
        double pixelsPerUnit;
        float nail;
        bool perspective;
        int stride;
    };
    // Nail pixels: 0.04 * 10 = 0.4 (stride 2: 0.8), 0.1 (8: 0.8), 0.01
    // (capped), 1.5 (1), a point behind the eye (1).
    const Case cases[] = {{"under half a pixel", 10.0, 0.04f, false, 2},
                          {"a tenth", 10.0, 0.01f, false, 8},
                          {"a hundredth", 1.0, 0.01f, false, 16},
                          {"larger than a pixel", 30.0, 0.05f, false, 1},
                          {"behind the eye", 10.0, 0.05f, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Window x = (ndc + 1) * 50 on a 100-pixel view: ndc = 2 k x / 100.
        const double k = c.pixelsPerUnit;
        const double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        double projection[16] = {2 * k / 100, 0, 0, 0, 0, 2 * k / 100, 0, 0,
                                 0,           0, 1, 0, 0, 0,           0, 1};
        if (c.perspective)
        {
            // w = -z: the box's corners at z 0 .. 1 lie on or behind the eye.
            projection[11] = -1.0;
            projection[15] = 0.0;
        }
        const int viewport[4] = {0, 0, 100, 100};
        const float origin[3] = {0, 0, 0};
        const float scale[3] = {c.nail, c.nail, 1};
        const float low[3] = {0, 0, 0};
        const float high[3] = {100, 100, 1};
        EXPECT_EQ(c.stride, qvvSimpleTriangulator::ChooseNailStride(modelView, projection, viewport,
                                                                    origin, scale, low, high));
    }
}

TEST(NailStrideChoice, StrideNailsKeepTheEnds)
{
    EXPECT_EQ((std::vector<int>{0, 4, 8, 10}), qvvSimpleTriangulator::StrideNails(0, 10, 4));
    EXPECT_EQ((std::vector<int>{3, 5, 7}), qvvSimpleTriangulator::StrideNails(3, 7, 2));
    EXPECT_EQ((std::vector<int>{5}), qvvSimpleTriangulator::StrideNails(5, 5, 8));
    EXPECT_EQ((std::vector<int>{2, 3, 4}), qvvSimpleTriangulator::StrideNails(2, 4, 0));
    EXPECT_TRUE(qvvSimpleTriangulator::StrideNails(5, 4, 2).empty());
}

} // namespace

} // namespace test_render_nail_stride
