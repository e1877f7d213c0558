/*
 * Draws a view's scene into an offscreen window, reads the pixels back and compares them with
 * positions worked out here without the view's own camera code. The ViewDrawing fixture owns the
 * window and the facade; its tests set the view's state, render, wrap the pixels in Image and ask
 * TopCamera where things should lie. The background must keep one exact colour, since a pixel of
 * any other colour counts as drawn. Two tests go beyond pixels: one counts the GL calls made
 * through a recorder, and ViewScene compares the scene's data with the facade and needs no GL
 * display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/core/tests/view_fixtures.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowSurface.h"

namespace test_view_drawing
{

using namespace core_fixtures;
using platform::gl::OffscreenContext;
using view_fixtures::OffscreenSurface;

// A made-up number, not a real window: it is only the key under which the offscreen surface is
// registered and unregistered.
HWND const kWindow = reinterpret_cast<HWND>(0x7a);
const std::string kMachine = std::string(QV_QVSIM_DATA_DIR) + "/mill3x_small.xml";
const std::string kPocket = std::string(QV_QVSIM_DATA_DIR) + "/pocket3x.cl";
// The window is 4:3. Image indexes and loops with these two constants, so the pixels given to it
// must come from a window of exactly this size.
constexpr int kWidth = 128;
constexpr int kHeight = 96;

struct Rgb
{
    int r, g, b;
};

// Colours of k/255 come back exactly.
const mmedia::qvColor kBackground(0.2f, 0.4f, 0.6f);
// kBackground times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153. Change the two together,
// or every pixel counts as drawn.
const Rgb kBackgroundBytes = {51, 102, 153};
// Differs from the background too, so even a frame that only clears the window would show.
const Rgb kSentinel = {255, 0, 255};

// Pixels as GL gives them: x from the left, y from the bottom.
class Image
{
public:
    // Takes four bytes a pixel, row after row: 128 * 96 * 4 = 49152 bytes. At does not check its
    // range, so callers keep x and y inside the window.
    explicit Image(std::vector<uint8_t> rgba) : m_rgba(std::move(rgba)) {}

    Rgb At(int x, int y) const
    {
        // Pixel (1, 2) starts at byte (2 * 128 + 1) * 4 = 1028. The alpha byte that follows the
        // three colours is not compared.
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {m_rgba[i], m_rgba[i + 1], m_rgba[i + 2]};
    }
    bool Is(int x, int y, const Rgb& c, int tolerance = 0) const
    {
        const Rgb p = At(x, y);
        return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
               std::abs(p.b - c.b) <= tolerance;
    }
    // Exact, with no tolerance: a channel off by one already makes the pixel a drawn one. It
    // therefore holds only with the gradient off and kBackground set, as SetUp leaves them.
    bool IsBackground(int x, int y) const { return Is(x, y, kBackgroundBytes); }
    // Whether a pixel of the 3x3 block around (x, y) is drawn.
    bool DrawnNear(double x, double y) const
    {
        // Floor and not a plain cast, which would turn -0.4 into pixel 0 instead of -1. The block
        // allows a line to be rasterised one pixel off, and its pixels beyond the window are
        // skipped.
        const int cx = static_cast<int>(std::floor(x));
        const int cy = static_cast<int>(std::floor(y));
        for (int j = cy - 1; j <= cy + 1; ++j)
            for (int i = cx - 1; i <= cx + 1; ++i)
                if (i >= 0 && j >= 0 && i < kWidth && j < kHeight && !IsBackground(i, j))
                    return true;
        return false;
    }
    // The drawn pixels that the predicate does not allow.
    int DrawnOutside(const std::function<bool(double, double)>& allowed) const
    {
        int count = 0;
        // The predicate gets the pixel's centre, hence the added halves, in the same continuous
        // coordinates that TopCamera's X and Y return.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!IsBackground(x, y) && !allowed(x + 0.5, y + 0.5))
                    ++count;
        return count;
    }
    int Drawn() const
    {
        // Nothing is allowed, so each pixel that is not background counts.
        return DrawnOutside([](double, double) { return false; });
    }

private:
    std::vector<uint8_t> m_rgba;
};

// The camera of a top view, worked out from the view's definition: the
// fitted box's centre in the middle, its half width and half height times
// the margin just inside the window, x to the right and y up.
struct TopCamera
{
    // These four come first and in this order because the tests fill them by position, as in {10,
    // 10, 90, 70}; the rest then keep their defaults.
    double minX, minY, maxX, maxY;
    int width = kWidth;
    int height = kHeight;
    double zoom = 1.0;
    double panX = 0.0;
    double panY = 0.0;

    double HalfHeight() const
    {
        // The larger need decides. In a 4:3 window a 500 by 400 box needs max(200, 250 / 1.333 =
        // 187.5) = 200, so its height decides; a 100 by 60 box needs max(30, 37.5) = 37.5, so its
        // width does. Zoom 2 halves the visible height.
        const double aspect = double(width) / height;
        return std::max((maxY - minY) / 2, (maxX - minX) / 2 / aspect) *
               qvVeskanViewService::kFitMargin / zoom;
    }
    double PixelsPerUnit() const { return height / 2.0 / HalfHeight(); }
    double X(double x) const
    {
        // The pan is in scene units and is added before scaling, so the same pan moves the picture
        // twice as many pixels at zoom 2. One scale serves both axes.
        return width / 2.0 + (x - (minX + maxX) / 2 + panX) * PixelsPerUnit();
    }
    double Y(double y) const
    {
        return height / 2.0 + (y - (minY + maxY) / 2 + panY) * PixelsPerUnit();
    }
};

// Projects the point on the line and clamps to the ends, so a point beyond an end is measured from
// that end. The two ends must differ, because the squared length is the divisor.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Owns the offscreen window and drives the facade's view on it. m_context and m_surface point into
// m_offscreen and are valid only as long as it lives.
class ViewDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves the pointers null. GoogleTest still calls TearDown, which therefore has
        // to cope with a SetUp that stopped here.
        if (!OffscreenContext::DisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        m_offscreen = std::make_unique<view_fixtures::OffscreenWindow>(kWindow, kWidth, kHeight);
        m_context = &m_offscreen->m_context;
        m_surface = &m_offscreen->m_surface;
        // Drops a facade that an earlier test may have left, so that Create starts afresh on this
        // window.
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
        View().SetBgGradientEnabled(false);
        View().SetBGColor(kBackground);
        // The pictures here are of the scene alone.
        View().ShowRuler(false);
        View().ShowCompass(false);
        View().ShowMachineCenterPoint(false);
        // Looks down along -z with +y up, which puts +x to the right: the directions TopCamera
        // assumes.
        View().SetCurrentView(qvVeskanView(cadcam::qvTPoint3d<float>(0.0f, 0.0f, -1.0f),
                                           cadcam::qvTPoint3d<float>(0.0f, 1.0f, 0.0f)));
    }
    void TearDown() override
    {
        // The facade goes first: ending the view frees its GL list, which needs the context that
        // m_offscreen holds.
        qvVeskanFacade::Destroy();
        m_offscreen.reset();
    }

    qvVeskanViewService& View()
    {
        // The cast is unchecked, so the facade's service has to be a qvVeskanViewService. Not to
        // be called once the facade has been destroyed.
        return static_cast<qvVeskanViewService&>(*m_facade->GetViewService());
    }
    Image Render()
    {
        View().RenderScene();
        return Image(m_context->ReadPixelsRGBA());
    }
    // One operation through the points, with a tool of the diameter.
    void Load(const std::vector<std::vector<float>>& points, double diameter = 10.0)
    {
        // Each point becomes one move, so the drawn path has its corners at the points in the
        // order given.
        std::vector<Move> moves;
        for (const std::vector<float>& p : points)
            moves.push_back({p, false, 1.0f, ""});
        OperationList list;
        list.push_back(Operation(1, "", moves, {EndMill(1, diameter, "")}));
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    }
    void FillWithSentinel()
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(m_context->MakeCurrent());
        // Clears through the system's GL table and not through the view, so the fill works even
        // when the view has no surface to draw on.
        const platform::gl::GLApi& gl = platform::gl::SystemApi();
        gl.ClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<view_fixtures::OffscreenWindow> m_offscreen;
    OffscreenContext* m_context = nullptr;
    OffscreenSurface* m_surface = nullptr;
    qvVeskanFacade* m_facade = nullptr;
};

TEST_F(ViewDrawing, TheBackgroundIsTheColourOrTheGradient)
{
    const Rgb red = {255, 0, 0};
    const Rgb blue = {0, 0, 255};
    const Rgb middle = {128, 0, 128};
    struct Sample
    {
        int x, y;
        Rgb colour;
    };
    // Whole rows and columns are sampled, not just corners, so that a colour drifting along an
    // edge is noticed.
    std::vector<Sample> topAndBottomRows;
    std::vector<Sample> leftAndRightColumns;
    for (int x = 0; x < kWidth; ++x)
    {
        // Row kHeight - 1 is the top one, as GL counts from the bottom: a vertical gradient has
        // its first colour above.
        topAndBottomRows.push_back({x, kHeight - 1, red});
        topAndBottomRows.push_back({x, 0, blue});
    }
    for (int y = 0; y < kHeight; ++y)
    {
        leftAndRightColumns.push_back({0, y, red});
        leftAndRightColumns.push_back({kWidth - 1, y, blue});
    }
    const int right = kWidth - 1;
    const int top = kHeight - 1;
    struct Case
    {
        const char* name;
        bool gradient;
        int kind;
        std::vector<Sample> samples;
        // Pixel centres lie half a pixel inside the edges the colours are at.
        int tolerance;
    };
    // The first case also sets red and blue gradient colours but expects the plain background:
    // with the gradient off they must not show. The tolerance of 2 covers the vertical case, where
    // the outer row's centre lies half a row of 96 inside the edge: 255 * 0.5 / 96 is about 1.3.
    // On the diagonals the two corners off the axis get the even mix, 127.5 rounded to 128.
    const std::vector<Case> cases = {
        {"colour",
         false,
         mmedia::qvColorGradient::Vertical,
         {{0, 0, kBackgroundBytes},
          {right, 0, kBackgroundBytes},
          {0, top, kBackgroundBytes},
          {right, top, kBackgroundBytes},
          {kWidth / 2, kHeight / 2, kBackgroundBytes}},
         0},
        {"vertical", true, mmedia::qvColorGradient::Vertical, topAndBottomRows, 2},
        {"horizontal", true, mmedia::qvColorGradient::Horizontal, leftAndRightColumns, 2},
        {"diagonal falling",
         true,
         mmedia::qvColorGradient::DiagonalFalling,
         {{0, top, red}, {right, 0, blue}, {right, top, middle}, {0, 0, middle}},
         3},
        {"diagonal ascending",
         true,
         mmedia::qvColorGradient::DiagonalAscending,
         {{0, 0, red}, {right, top, blue}, {0, top, middle}, {right, 0, middle}},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().SetBgGradientEnabled(c.gradient);
        View().SetBgGradientColor(
            mmedia::qvColorGradient(c.kind, mmedia::qvColor(1, 0, 0), mmedia::qvColor(0, 0, 1)));
        const int swaps = m_surface->m_swaps;
        const Image image = Render();
        // One render must present the picture exactly once.
        EXPECT_EQ(swaps + 1, m_surface->m_swaps);
        for (const Sample& s : c.samples)
        {
            const Rgb p = image.At(s.x, s.y);
            EXPECT_TRUE(image.Is(s.x, s.y, s.colour, c.tolerance))
                << s.x << "," << s.y << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
}

TEST_F(ViewDrawing, TheToolpathCoversItsProjectedLineOnly)
{
    // The polyline through the moves' ends: one straight segment.
    Load({{10, 10, 0}, {90, 70, 0}});
    // With the tool hidden too, the path is all that can be drawn, so the hidden case can demand
    // not a single drawn pixel.
    View().EnableTools(false, false);
    struct Case
    {
        const char* name;
        bool shown;
        int width, height;
        float zoom;
        cadcam::qvTPoint2d<float> pan;
    };
    // A width and height of 0 stand for the whole window. The 64 by 48 scene is expected in the
    // window's lower left corner, with the rest left as background.
    const Case cases[] = {
        {"shown", true, 0, 0, 1.0f, {0.0f, 0.0f}},
        {"hidden", false, 0, 0, 1.0f, {0.0f, 0.0f}},
        {"in a smaller scene", true, 64, 48, 1.0f, {0.0f, 0.0f}},
        {"zoomed and panned", true, 0, 0, 2.0f, {10.0f, -5.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View().EnableToolpath(c.shown, false);
        View().SetSceneSize(c.width, c.height);
        View().SetZoom(c.zoom);
        View().SetPan(c.pan);
        const Image image = Render();
        if (!c.shown)
        {
            EXPECT_EQ(0, image.Drawn());
            continue;
        }
        TopCamera camera{10, 10, 90, 70};
        if (c.width > 0)
        {
            camera.width = c.width;
            camera.height = c.height;
        }
        camera.zoom = c.zoom;
        camera.panX = c.pan.x;
        camera.panY = c.pan.y;
        const double ax = camera.X(10), ay = camera.Y(10);
        const double bx = camera.X(90), by = camera.Y(70);
        int checked = 0;
        for (int i = 0; i <= 80; ++i)
        {
            const double x = ax + (bx - ax) * i / 80;
            const double y = ay + (by - ay) * i / 80;
            // Zoomed in, parts of the line run out of the scene; samples outside it or within a
            // pixel of its edge have nothing reliable to compare.
            if (x < 1 || y < 1 || x > camera.width - 1 || y > camera.height - 1)
                continue;
            ++checked;
            EXPECT_TRUE(image.DrawnNear(x, y)) << "at " << x << "," << y;
        }
        // Keeps the loop from passing merely because nearly all samples were skipped.
        EXPECT_GT(checked, 20);
        // The converse check: no pixel two or more from the segment may be drawn. As the distance
        // is clamped at the ends, a line that overshoots them fails as well.
        EXPECT_EQ(0, image.DrawnOutside([&](double x, double y)
                                        { return DistanceToSegment(x, y, ax, ay, bx, by) < 2.0; }));
    }
}

TEST_F(ViewDrawing, TheToolStandsAtTheCurrentTipAndMovesWithIt)
{
    const double diameter = 20.0;
    Load({{0, 0, 0}, {20, 15, 0}, {80, 45, 0}, {100, 60, 0}}, diameter);
    View().EnableToolpath(false, false);
    // The box is that of the path's points: the hidden path still sets the fit, and the tool's own
    // size does not widen it.
    const TopCamera camera{0, 0, 100, 60};
    const double radius = diameter / 2 * camera.PixelsPerUnit();
    double previousX = -1.0, previousY = -1.0;
    for (size_t move : {1u, 2u})
    {
        SCOPED_TRACE(move);
        m_facade->SetCurrentMove(OperationAt(*m_facade, 0), MoveAt(*m_facade, 0, move));
        const cadcam::qvTPoint3d<float> tip = m_facade->GetToolTipInWorkpieceCoordinates();
        const double x = camera.X(tip.x);
        const double y = camera.Y(tip.y);
        const Image image = Render();
        // Seen from above, the tool is a disc of its diameter.
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
            {
                // The grid's corners lie at hypot(0.7, 0.5) = 0.86 of the radius, inside the disc
                // even after truncation to a pixel.
                const int px = static_cast<int>(x + i * 0.7 * radius);
                const int py = static_cast<int>(y + j * 0.5 * radius);
                EXPECT_FALSE(image.IsBackground(px, py)) << px << "," << py;
            }
        EXPECT_EQ(0, image.DrawnOutside([&](double px, double py)
                                        { return std::hypot(px - x, py - y) < radius + 1.5; }));
        // Samples could miss a hole or a wrong outline; the pixel count must also match the disc's
        // area to a tenth, which leaves room for the jagged rim.
        const double area = 3.14159265 * radius * radius;
        EXPECT_NEAR(area, image.Drawn(), 0.1 * area);
        // Negative only on the first pass. Neighbouring points of the path are at least 25 units
        // apart and the radius is 10, so the new disc cannot cover the old centre, and a drawn
        // pixel there would be a leftover.
        if (previousX >= 0)
        {
            EXPECT_TRUE(
                image.IsBackground(static_cast<int>(previousX), static_cast<int>(previousY)));
        }
        previousX = x;
        previousY = y;
    }
    View().EnableTools(false, false);
    EXPECT_EQ(0, Render().Drawn());
}

TEST_F(ViewDrawing, TheMachineBoxEdgesRunThroughTheProjectedCorners)
{
    // X 0..500, Y 0..400, Z -400..0.
    m_facade->LoadMachineDefinition(kMachine, nullptr);
    // Height decides this fit: 400 / 2 = 200 against 250 / 1.333 = 187.5. Seen straight from
    // above, the upper and lower edges of the box fall on the same lines.
    const TopCamera camera{0, 0, 500, 400};
    for (bool shown : {true, false})
    {
        SCOPED_TRACE(shown);
        View().EnableMachineHousing(shown, false);
        const Image image = Render();
        if (!shown)
        {
            EXPECT_EQ(0, image.Drawn());
            continue;
        }
        const double x0 = camera.X(0), x1 = camera.X(500);
        const double y0 = camera.Y(0), y1 = camera.Y(400);
        // Nine points: four corners, four middles of sides and the centre. Only the centre is
        // expected to be empty, which tells an outline from a filled box.
        for (double x : {x0, (x0 + x1) / 2, x1})
            for (double y : {y0, (y0 + y1) / 2, y1})
            {
                // The edges are drawn, the inside of the box is not.
                const bool onEdge = x != (x0 + x1) / 2 || y != (y0 + y1) / 2;
                EXPECT_EQ(onEdge, image.DrawnNear(x, y)) << x << "," << y;
            }
        EXPECT_EQ(0, image.DrawnOutside(
                         [&](double x, double y)
                         {
                             const bool nearX = std::fabs(x - x0) < 2 || std::fabs(x - x1) < 2;
                             const bool nearY = std::fabs(y - y0) < 2 || std::fabs(y - y1) < 2;
                             return nearX || nearY;
                         }));
    }
}

TEST_F(ViewDrawing, WithoutADrawableSurfaceTheViewOnlyRecords)
{
    Load({{10, 10, 0}, {90, 70, 0}});
    struct Case
    {
        const char* name;
        bool registered;
        bool refuse;
    };
    const Case cases[] = {{"no surface", false, false}, {"the surface refuses", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The two cases reach the same result by different ways: here the lookup by window finds
        // no surface, in the other case a registered surface refuses.
        if (!c.registered)
            platform::gl::UnregisterWindowSurface(kWindow);
        m_surface->m_refuse = c.refuse;
        // Done after the surface is made unusable and before the render, so whatever the view
        // still drew would overwrite the sentinel.
        FillWithSentinel();
        // Drops the calls recorded by SetUp and Load, so that the list compared below can hold
        // RenderScene alone.
        View().ClearCalls();
        const int renders = View().GetRenderCount();
        const int swaps = m_surface->m_swaps;
        View().RenderScene();
        EXPECT_EQ(renders + 1, View().GetRenderCount());
        EXPECT_EQ(std::vector<std::string>{"RenderScene"}, View().GetCalls());
        // A frame that could not be drawn must not be presented either, though it is counted and
        // recorded above.
        EXPECT_EQ(swaps, m_surface->m_swaps);
        const Image image(m_context->ReadPixelsRGBA());
        for (int x : {0, kWidth / 2, kWidth - 1})
            for (int y : {0, kHeight / 2, kHeight - 1})
                EXPECT_TRUE(image.Is(x, y, kSentinel)) << x << "," << y;
        // Undoes both kinds of failure at the end of each pass, so that the next case starts from
        // a working surface.
        platform::gl::RegisterWindowSurface(kWindow, m_surface);
        m_surface->m_refuse = false;
    }
}

TEST_F(ViewDrawing, TheToolpathIsSentToGLOncePerLoad)
{
    Load({{10, 10, 0}, {90, 70, 0}, {50, 20, 0}});
    // Set up after Load, yet a NewList is still counted below: the list is built by the first
    // frame drawn, not by the load.
    platform::gl::GLRecorder recorder(true);
    platform::gl::ScopedApi scoped(recorder.Table());
    Render();
    Render();
    // Two frames, but one of each call: the path's vertices are sent while the list is built, and
    // the other frame only calls the list.
    EXPECT_EQ(1u, recorder.Count("NewList"));
    EXPECT_EQ(1u, recorder.Count("DrawArrays"));
    EXPECT_EQ(1u, recorder.Count("CallList"));
    EXPECT_EQ(0u, recorder.Count("DeleteLists"));

    // A new load replaces the list, in the same context.
    Load({{0, 0, 0}, {10, 10, 0}});
    // Cleared after the load, so the DeleteLists counted next belongs to the render: the old list
    // is freed there, when the new one is built.
    recorder.Clear();
    const Image image = Render();
    EXPECT_EQ(1u, recorder.Count("DeleteLists"));
    EXPECT_EQ(1u, recorder.Count("NewList"));
    EXPECT_GT(image.Drawn(), 0);

    // The view's end frees the list while its context is current.
    recorder.Clear();
    // Called while the scoped table is still in place, so the recorder sees the delete. From here
    // on m_facade is stale; TearDown only destroys again.
    qvVeskanFacade::Destroy();
    EXPECT_EQ(1u, recorder.Count("DeleteLists"));
}

// The scene holds what the facade says: the tips of the real moves of a CL
// file on a machine, the machine's box and the tool at the position.
TEST(ViewScene, HoldsTheFacadesMachineToolpathAndTool)
{
    // There is no fixture here, so the test clears the facade itself at both ends.
    qvVeskanFacade::Destroy();
    qvVeskanFacade* facade =
        qvVeskanFacade::Create(kWindow, nullptr, qvVeskanStartUpParams(""), nullptr);
    // Ticks play a share of a move.
    facade->SetSimulationMetrics(1);
    const qvVeskanViewService& view = static_cast<qvVeskanViewService&>(*facade->GetViewService());
    EXPECT_FALSE(view.GetScene().m_hasMachineBox);
    facade->LoadMachineDefinition(kMachine, nullptr);
    const qvVeskanViewScene& scene = view.GetScene();
    ASSERT_TRUE(scene.m_hasMachineBox);
    // The travel of the axes where it takes the spindle's tool point, 100
    // below the Z frame (the machine file's "spindle").
    EXPECT_EQ(0.0f, scene.m_machineMin.x);
    // X and Y are the plain travel; Z -400..0 moved down by 100 becomes -500..-100.
    EXPECT_EQ(500.0f, scene.m_machineMax.x);
    EXPECT_EQ(400.0f, scene.m_machineMax.y);
    EXPECT_EQ(-500.0f, scene.m_machineMin.z);
    EXPECT_EQ(-100.0f, scene.m_machineMax.z);
    EXPECT_EQ(nullptr, view.GetScene().m_toolpath);
    EXPECT_FALSE(view.GetScene().m_hasTool);

    misc::qvAutoPointer<OperationList> list(new OperationList);
    measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::INCH;
    qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, kPocket, kMachine,
                                                    cadcam::qvTPoint3d<double>(0, 0, 0),
                                                    post::qvLTXParam::ALL_LIMITS, 0.01, "");
    facade->LoadOperations(*list, units, qvVeskanFacade::GraphicPointer());
    // Keeps the pointer as well as the points: it is compared again after the position changes.
    const auto path = view.GetScene().m_toolpath;
    ASSERT_NE(nullptr, path);
    ASSERT_EQ(13u, path->size());
    // Runs on through both operations without a reset: the path is expected to hold their moves
    // joined end to end, the second operation's following the first's.
    size_t index = 0;
    for (size_t operation = 0; operation < 2; ++operation)
    {
        const opCollection::qvVeskanOperationIterator op = OperationAt(*facade, operation);
        for (size_t move = 0; move < op.GetNumberOfMoves(); ++move, ++index)
        {
            SCOPED_TRACE(index);
            facade->SetCurrentMove(op, MoveAt(*facade, operation, move));
            const cadcam::qvTPoint3d<float> tip = facade->GetToolTipInWorkpieceCoordinates();
            // Exact equality of floats is meant: the path must hold the very values the facade
            // reports, not ones computed a second way and merely close.
            EXPECT_EQ(tip.x, (*path)[index].x);
            EXPECT_EQ(tip.y, (*path)[index].y);
            EXPECT_EQ(tip.z, (*path)[index].z);
            ASSERT_TRUE(view.GetScene().m_hasTool);
            EXPECT_EQ(tip.x, view.GetScene().m_toolTip.x);
            EXPECT_EQ(tip.y, view.GetScene().m_toolTip.y);
            EXPECT_EQ(tip.z, view.GetScene().m_toolTip.z);
            // The tool changes with the operation: 10 across in the first, 6 in the second.
            EXPECT_FLOAT_EQ(operation == 0 ? 10.0f : 6.0f, view.GetScene().m_toolDiameter);
        }
    }
    // A position change hands over the tool, not another path.
    EXPECT_EQ(path, view.GetScene().m_toolpath);
    // Playing moves the tool.
    facade->StopSimulation(true);
    // A copy and not a reference, since the scene's tip changes while playing and the old one is
    // needed at the end.
    const cadcam::qvTPoint3d<float> before = view.GetScene().m_toolTip;
    facade->SetSimulationSpeed(qvVeskanFacade::kMaxSimulationSpeed);
    facade->RunSimulation();
    facade->Advance(1);
    const cadcam::qvTPoint3d<float> during = facade->GetToolTipInWorkpieceCoordinates();
    EXPECT_EQ(during.x, view.GetScene().m_toolTip.x);
    EXPECT_EQ(during.y, view.GetScene().m_toolTip.y);
    EXPECT_EQ(during.z, view.GetScene().m_toolTip.z);
    // Moving along one axis is enough; only a tip unchanged in all three fails. Without this the
    // checks above would also pass if nothing had played.
    EXPECT_FALSE(before.x == during.x && before.y == during.y && before.z == during.z);

    facade->UnloadToolpath();
    // Unloading must take away the tool along with the path.
    EXPECT_EQ(nullptr, view.GetScene().m_toolpath);
    EXPECT_FALSE(view.GetScene().m_hasTool);
    qvVeskanFacade::Destroy();
}

} // namespace test_view_drawing
