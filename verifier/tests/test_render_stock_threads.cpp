// The height-field stock after a cut, exported and drawn by the engine with
// its triangulator and renderer on 1, 2, 3, 4 and 8 threads: the file and
// the picture are the same on every count. And the passes' errors: what
// fails on a thread is thrown on the caller's, as in order.
#include "foundation/tools/qvMills.h"
#include "platform/qvGL.h"
#include "testing/qvTempFolder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/render/qvvParallelFor.h"
#include "verifier/render/qvvROAMTriangulator.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_render_stock_threads
{

using namespace Verifier;

namespace
{

using qvvtest::FrameAt;

const int kThreadCounts[] = {1, 2, 3, 4, 8};

// 40 x 30 x 8 at 0.1: 401 x 301 nails, 24 x 18 render blocks, 13 x 10 ROAM
// patches.
constexpr float kSizeX = 40.0f;
constexpr float kSizeY = 30.0f;
constexpr float kSizeZ = 8.0f;
constexpr float kPrecision = 0.1f;
constexpr double kBallDiameter = 2.0;

cadcam::qvConstToolPtr BallMill()
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        kBallDiameter, cadcam::qvHolderDefinition<double>(30, 20, metric), 40, 15,
        cadcam::qvArborDefinition<double>(10, 10, metric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(kBallDiameter, 15, metric),
        metric)));
}

// The stock after a ball mill went over all of it in lines 1.5 apart along
// x, following a waved surface 1 to 3 below the top: every render block
// and every patch changed.
struct CutStock
{
    CutStock()
    {
        engine.ForceDataModel(qvVeskanVerifier::QVV_FM_FIELD);
        engine.SetPrecision(kPrecision);
        engine.SetStockCube(0, 0, 0, kSizeX, kSizeY, kSizeZ);
        engine.SetTool(BallMill(), 1);
        for (float y = 0.0f; y <= kSizeY; y += 1.5f)
            for (float x = 0.0f; x < kSizeX; x += 1.0f)
                engine.BufferedCut(FrameAt(x, y, Wave(x, y)),
                                   FrameAt(x + 1.0f, y, Wave(x + 1.0f, y)));
        Simulate();
    }

    static float Wave(float x, float y)
    {
        return kSizeZ - 2.0f + std::sin(x / 4.0f) * std::cos(y / 5.0f);
    }

    // A pocket 1 deeper in one corner.
    void CutAgain()
    {
        for (float y = 3.0f; y <= 9.0f; y += 0.5f)
            engine.BufferedCut(FrameAt(3.0f, y, 4.0f), FrameAt(11.0f, y, 4.0f));
        Simulate();
    }

    void Simulate()
    {
        qvVeskanVerifier::VerificationResultVector results;
        engine.SimulateBufferedCuts(results);
    }

    Verifier::qvvWorkpiece& Stock() { return *engine.GetActiveWorkpiece(); }

    qvvEngine engine;
};

// Items failing on any thread: the caller gets the exception the loop in
// order would have met first, after every item before it has run.
TEST(ParallelPasses, TheFirstFailureInOrderIsThrownAfterTheJoin)
{
    struct Case
    {
        const char* name;
        int32_t threads;
        std::vector<int64_t> failing;
        bool besideFails;
        const char* thrown;
    };
    const Case cases[] = {{"one thread", 1, {5}, false, "item 5"},
                          {"one failure", 4, {5}, false, "item 5"},
                          {"two failures", 4, {9, 2}, false, "item 2"},
                          {"the first item", 8, {0}, false, "item 0"},
                          {"the side work and an item", 4, {3}, true, "beside"},
                          {"none", 3, {}, false, ""}};
    constexpr int64_t kItems = 40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::atomic<int>> ran(kItems);
        for (std::atomic<int>& r : ran)
            r = 0;
        std::atomic<int> besides(0);
        std::string thrown;
        try
        {
            ParallelForBeside(
                kItems, c.threads,
                [&](int64_t i)
                {
                    ++ran[static_cast<size_t>(i)];
                    for (int64_t f : c.failing)
                        if (f == i)
                            throw std::runtime_error("item " + std::to_string(i));
                },
                [&]()
                {
                    ++besides;
                    if (c.besideFails)
                        throw std::runtime_error("beside");
                });
        }
        catch (const std::runtime_error& e)
        {
            thrown = e.what();
        }
        EXPECT_EQ(c.thrown, thrown);
        EXPECT_EQ(1, besides.load());
        int64_t first = kItems;
        for (int64_t f : c.failing)
            first = std::min(first, f);
        for (int64_t i = 0; i < kItems; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_LE(ran[static_cast<size_t>(i)].load(), 1);
            if (i <= first)
            {
                EXPECT_EQ(1, ran[static_cast<size_t>(i)].load());
            }
        }
    }
}

// The STL of the stock as the engine exports it.
std::string Export(CutStock& stock, const qvtest::TempFolder& folder)
{
    const std::string file = folder.File("stock.stl");
    stock.engine.GetStockMesh(&file);
    return qvtest::ReadFileBytes(file);
}

TEST(StockOnThreads, ExportsAreTheSameFileOnEveryThreadCount)
{
    const qvtest::TempFolder folder;
    std::string fresh[2];
    std::string again[2];
    for (int threads : kThreadCounts)
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        CutStock stock;
        // The first export tessellates a terrain of its own; the second
        // refines the same terrain after the pocket.
        qvvROAMTriangulator* triangulator = new qvvROAMTriangulator();
        triangulator->SetThreadCount(threads);
        stock.Stock().SetTriangulator(misc::qvAutoPointer<qvvTriangulator>(triangulator));
        const std::string first = Export(stock, folder);
        stock.CutAgain();
        const std::string second = Export(stock, folder);
        // 80 bytes of header, the count, 50 bytes a facet.
        ASSERT_GT(first.size(), 84u + 50u * 100000u);
        ASSERT_NE(first, second);
        if (threads == 1)
        {
            fresh[0] = first;
            again[0] = second;
            continue;
        }
        EXPECT_TRUE(first == fresh[0]);
        EXPECT_TRUE(second == again[0]);
    }
}

constexpr int kView = qvvtest::GLTest::kSize;
constexpr double kMargin = 2.0;
// Model units a pixel covers.
constexpr double kPerPixel = (kSizeX + 2 * kMargin) / kView;
const uint8_t kBackground[4] = {20, 40, 230, 0};

// The stock seen from straight above, its width filling the view but for a
// margin, on a blue background.
class StockPictures : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const platform::gl::GLApi& gl = Gl();
        gl.Viewport(0, 0, kView, kView);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.Ortho(-kMargin, kSizeX + kMargin, -kMargin, kSizeX + kMargin, -50.0, 50.0);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.Enable(GL_DEPTH_TEST);
        const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
        gl.Enable(GL_LIGHT0);
        gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    }

    std::vector<uint8_t> Draw(CutStock& stock)
    {
        ClearTo(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 0);
        stock.engine.SetWorkpieceVisibility(true);
        stock.engine.SetTargetVisibility(false);
        stock.engine.SetToolVisibility(false);
        stock.engine.SetDrawMode(qvVeskanVerifier::WDM_SOLID);
        stock.engine.SetMeshColor(0.6f, 0.6f, 0.5f, 1.0f);
        stock.engine.Draw();
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        return Context().ReadPixelsRGBA();
    }

    // Pixels whose centre lies more than a pixel inside the stock's outline
    // and are not background, and those more than a pixel outside of it
    // that are, against how many there are of each.
    static void ExpectFootprint(const std::vector<uint8_t>& picture)
    {
        int inside = 0;
        int covered = 0;
        int outside = 0;
        int background = 0;
        for (int y = 0; y < kView; ++y)
            for (int x = 0; x < kView; ++x)
            {
                const uint8_t* p = PixelOf(picture, x, y);
                const bool stock =
                    p[0] != kBackground[0] || p[1] != kBackground[1] || p[2] != kBackground[2];
                const double mx = (x + 0.5) * kPerPixel - kMargin;
                const double my = (y + 0.5) * kPerPixel - kMargin;
                if (mx > kPerPixel && mx < kSizeX - kPerPixel && my > kPerPixel &&
                    my < kSizeY - kPerPixel)
                {
                    ++inside;
                    covered += stock ? 1 : 0;
                }
                if (mx < -kPerPixel || mx > kSizeX + kPerPixel || my < -kPerPixel ||
                    my > kSizeY + kPerPixel)
                {
                    ++outside;
                    background += stock ? 0 : 1;
                }
            }
        EXPECT_EQ(inside, covered);
        EXPECT_EQ(outside, background);
    }
};

TEST_F(StockPictures, DrawingsAfterACutAreTheSameOnEveryThreadCount)
{
    std::vector<uint8_t> reference;
    for (int threads : kThreadCounts)
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        CutStock stock;
        qvvSimpleTriangulator* renderer =
            dynamic_cast<qvvSimpleTriangulator*>(stock.Stock().GetRenderer().GetPointer());
        ASSERT_NE(nullptr, renderer);
        renderer->SetThreadCount(threads);
        const std::vector<uint8_t> picture = Draw(stock);
        ExpectFootprint(picture);
        if (threads == 1)
        {
            reference = picture;
            continue;
        }
        EXPECT_TRUE(picture == reference);
    }
}

} // namespace

} // namespace test_render_stock_threads
