// The view's navigation as its pictures show it: a box of a housing with a
// workpiece on top, drawn from above into an offscreen window, moved by the
// mouse and the keys of the default bindings. Each expected picture is
// worked out here from the scene's corners turned, scaled and moved by the
// action's own terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/view_fixtures.h"
#include "platform/qvOffscreenGL.h"

namespace test_view_navigation
{
namespace
{

using platform::gl::OffscreenContext;

HWND const kWindow = reinterpret_cast<HWND>(0x7b);
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr double kPi = 3.14159265358979323846;
// Pixels a drawn edge may lie off the worked-out one.
constexpr double kEdgeTolerance = 1.5;

constexpr uint32_t kLeft = 256;
constexpr uint32_t kRight = 512;
constexpr uint32_t kMiddle = 1024;
constexpr uint16_t kShift = 1;
constexpr uint16_t kCtrl = 2;
// Virtual keys.
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkNumPlus = 0x6B;
constexpr uint32_t kVkNumMinus = 0x6D;
constexpr uint32_t kVkNum7 = 0x67;
constexpr uint32_t kVkF = 0x46;
constexpr uint32_t kVkX = 0x58;

typedef cadcam::qvTPoint3d<float> Point;

// The housing and the workpiece on it, told apart by their red (k/255 comes
// back exactly); the tool's own colour has the full red.
const Point kHousingLow(0, 0, 0), kHousingHigh(100, 60, 20);
const Point kWorkLow(40, 20, 20), kWorkHigh(60, 40, 30);
const unsigned char kHousingRed = 153;
const unsigned char kWorkRed = 204;
const unsigned char kToolRed = 255;
// The tool stands on the workpiece's middle.
const Point kToolTip(50, 30, 30);
constexpr float kToolDiameter = 10.0f;
constexpr float kToolLength = 20.0f;

misc::qvAutoPointer<cadcam::qvTMesh<float>> Box(const Point& low, const Point& high)
{
    misc::qvAutoPointer<std::vector<Point>> points(new std::vector<Point>);
    for (int i = 0; i < 8; ++i)
        points->push_back(
            Point((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z));
    // Two triangles a side: the sides at x, y and z low and high.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    misc::qvAutoPointer<std::vector<cadcam::qvMeshTriangle<Point>>> triangles(
        new std::vector<cadcam::qvMeshTriangle<Point>>);
    for (const auto& f : faces)
    {
        triangles->push_back(cadcam::qvMeshTriangle<Point>(f[0], f[1], f[2], Point()));
        triangles->push_back(cadcam::qvMeshTriangle<Point>(f[0], f[2], f[3], Point()));
    }
    return misc::qvAutoPointer<cadcam::qvTMesh<float>>(
        new cadcam::qvTMesh<float>(points, triangles, measures::qvUnitsFactory::METRIC));
}

// Drawn extents in the window's continuous coordinates: x from the left, y
// from the top; a pixel covers one unit.
struct Extent
{
    bool drawn = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

// The scene's corners as the test sees them.
std::vector<std::array<double, 3>> Corners(const Point& low, const Point& high)
{
    std::vector<std::array<double, 3>> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
    return corners;
}

// The camera from above that the view fits to the scene: the box of both
// bodies in the middle, its half height or half width over the aspect times
// the margin to the window's edge.
struct TopOracle
{
    double centre[3] = {(kHousingLow.x + kHousingHigh.x) / 2, (kHousingLow.y + kHousingHigh.y) / 2,
                        (kHousingLow.z + kWorkHigh.z) / 2};
    double zoom = 1.0;
    double PixelsPerUnit() const
    {
        const double aspect = double(kWidth) / kHeight;
        const double half = std::max<double>((kHousingHigh.y - kHousingLow.y) / 2.0,
                                             (kHousingHigh.x - kHousingLow.x) / 2.0 / aspect);
        return zoom * kHeight / 2.0 / (half * qvVeskanViewService::kFitMargin);
    }
    // Where a point of machine x and y shows, x right and y down.
    double ScreenX(double x) const { return kWidth / 2.0 + (x - centre[0]) * PixelsPerUnit(); }
    double ScreenY(double y) const { return kHeight / 2.0 - (y - centre[1]) * PixelsPerUnit(); }
    double MachineX(double screenX) const
    {
        return centre[0] + (screenX - kWidth / 2.0) / PixelsPerUnit();
    }
    double MachineY(double screenY) const
    {
        return centre[1] - (screenY - kHeight / 2.0) / PixelsPerUnit();
    }
    // The extent of the bodies' corners turned by the angle about the
    // screen's up (machine y, across) or its right (machine x, along),
    // through the pivot; the scale of the screen stays.
    Extent Turned(bool aboutUp, double angle, const double pivot[3]) const
    {
        Extent e;
        e.left = e.top = 1e9;
        e.right = e.bottom = -1e9;
        for (const auto& body : {Corners(kHousingLow, kHousingHigh), Corners(kWorkLow, kWorkHigh)})
            for (const auto& c : body)
            {
                double x = c[0], y = c[1];
                // The near side (high z, towards the eye) goes right, or down.
                if (aboutUp)
                    x = pivot[0] + (c[0] - pivot[0]) * std::cos(angle) +
                        (c[2] - pivot[2]) * std::sin(angle);
                else
                    y = pivot[1] + (c[1] - pivot[1]) * std::cos(angle) -
                        (c[2] - pivot[2]) * std::sin(angle);
                e.left = std::min(e.left, ScreenX(x));
                e.right = std::max(e.right, ScreenX(x));
                e.top = std::min(e.top, ScreenY(y));
                e.bottom = std::max(e.bottom, ScreenY(y));
            }
        e.drawn = true;
        return e;
    }
};

// Each edge of after is the edge of before scaled about the fixed point.
void ExpectScaledAbout(const Extent& before, const Extent& after, double scale, double fixedX,
                       double fixedY)
{
    ASSERT_TRUE(before.drawn);
    ASSERT_TRUE(after.drawn);
    EXPECT_NEAR(fixedX + scale * (before.left - fixedX), after.left, kEdgeTolerance);
    EXPECT_NEAR(fixedX + scale * (before.right - fixedX), after.right, kEdgeTolerance);
    EXPECT_NEAR(fixedY + scale * (before.top - fixedY), after.top, kEdgeTolerance);
    EXPECT_NEAR(fixedY + scale * (before.bottom - fixedY), after.bottom, kEdgeTolerance);
}

void ExpectSame(const Extent& expected, const Extent& actual)
{
    ASSERT_TRUE(actual.drawn);
    EXPECT_NEAR(expected.left, actual.left, kEdgeTolerance);
    EXPECT_NEAR(expected.right, actual.right, kEdgeTolerance);
    EXPECT_NEAR(expected.top, actual.top, kEdgeTolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, kEdgeTolerance);
}

class ViewNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OffscreenContext::DisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        m_offscreen = std::make_unique<view_fixtures::OffscreenWindow>(kWindow, kWidth, kHeight);
        m_view = std::make_unique<qvVeskanViewService>(kWindow);
        qvVeskanViewScene scene;
        qvVeskanViewScene::Part housing;
        housing.m_kind = 3;
        housing.m_mesh = Box(kHousingLow, kHousingHigh);
        housing.m_color = mmedia::qvColor(kHousingRed / 255.0f, 0.0f, 0.0f);
        qvVeskanViewScene::Part work = housing;
        work.m_kind = 6;
        work.m_mesh = Box(kWorkLow, kWorkHigh);
        work.m_color = mmedia::qvColor(kWorkRed / 255.0f, 0.0f, 0.0f);
        scene.m_parts = {housing, work};
        // New kinematics: the camera fits the parts.
        scene.m_partsVersion = 1;
        scene.m_hasTool = true;
        scene.m_toolTip = kToolTip;
        scene.m_toolDiameter = kToolDiameter;
        scene.m_toolLength = kToolLength;
        m_view->SetScene(scene);
        m_view->SetBgGradientEnabled(false);
        m_view->SetBGColor(mmedia::qvColor(0.0f, 0.0f, 0.0f));
        m_view->ShowRuler(false);
        m_view->ShowCompass(false);
        m_view->ShowMachineCenterPoint(false);
        m_view->EnableTools(false, false);
        m_view->SetSceneSize(kWidth, kHeight);
        m_view->SetCurrentView(qvVeskanView().CreateTop());
    }
    void TearDown() override
    {
        m_view.reset();
        m_offscreen.reset();
    }

    // The drawn extent of pixels whose red is the given one (any when 0).
    Extent Shown(unsigned char red = 0)
    {
        m_view->RenderScene();
        const std::vector<uint8_t> rgba = m_offscreen->m_context.ReadPixelsRGBA();
        Extent e;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = &rgba[(static_cast<size_t>(row) * kWidth + x) * 4];
                const bool drawn = red == 0 ? (p[0] | p[1] | p[2]) != 0 : p[0] == red;
                if (!drawn)
                    continue;
                // GL's rows run from the bottom.
                const int y = kHeight - 1 - row;
                if (!e.drawn)
                {
                    e.left = x;
                    e.right = x + 1;
                    e.top = y;
                    e.bottom = y + 1;
                    e.drawn = true;
                }
                e.left = std::min<double>(e.left, x);
                e.right = std::max<double>(e.right, x + 1);
                e.top = std::min<double>(e.top, y);
                e.bottom = std::max<double>(e.bottom, y + 1);
            }
        return e;
    }

    // A drag in steps with the button held from (x, y) by (dx, dy).
    bool Drag(uint32_t button, uint16_t modifiers, int x, int y, int dx, int dy)
    {
        bool moved = m_view->OnMouseButtonDown(button, modifiers, x, y);
        const int steps = 3;
        for (int i = 1; i <= steps; ++i)
            moved = m_view->OnMouseMove(x + dx * i / steps, y + dy * i / steps) || moved;
        m_view->OnMouseButtonUp(button, x + dx, y + dy);
        return moved;
    }

    std::unique_ptr<view_fixtures::OffscreenWindow> m_offscreen;
    std::unique_ptr<qvVeskanViewService> m_view;
};

TEST_F(ViewNavigation, TheWheelAndTheClicksZoomAboutThePointUnderTheCursor)
{
    const double step = qvVeskanViewService::kWheelZoomStep;
    const struct
    {
        const char* name;
        int notches;
        uint32_t button;
        uint16_t modifiers;
        double scale;
    } cases[] = {
        {"a notch away zooms in", 1, 0, 0, step},
        {"two notches zoom in twice", 2, 0, 0, step * step},
        {"a notch back zooms out", -1, 0, 0, 1 / step},
        {"with Shift the wheel is inverted", 1, 0, kShift, 1 / step},
        {"Ctrl and a left click zoom in", 0, kLeft, kCtrl, step},
        {"Shift and a left click zoom out", 0, kLeft, kShift, 1 / step},
    };
    // Off the middle, over the housing, so that the point must stay put.
    const int x = 60;
    const int y = 70;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_view->FitToScreen();
        m_view->SetZoom(0.5f);
        const Extent before = Shown();
        const bool moved = row.button != 0
                               ? m_view->OnMouseButtonDown(row.button, row.modifiers, x, y)
                               : m_view->OnMouseWheel(row.notches, row.modifiers, x, y);
        m_view->OnMouseButtonUp(row.button, x, y);
        EXPECT_TRUE(moved);
        ExpectScaledAbout(before, Shown(), row.scale, x + 0.5, y + 0.5);
    }
}

TEST_F(ViewNavigation, AMiddleDragMovesTheSceneByTheDragAndOtherButtonsAloneDoNothing)
{
    m_view->SetZoom(0.5f);
    const Extent before = Shown();
    EXPECT_TRUE(Drag(kMiddle, 0, 70, 60, 23, -17));
    Extent moved = before;
    moved.left += 23;
    moved.right += 23;
    moved.top -= 17;
    moved.bottom -= 17;
    ExpectSame(moved, Shown());
    // The left button alone and Ctrl with the middle one are bound to nothing.
    EXPECT_FALSE(Drag(kLeft, 0, 70, 60, 30, 30));
    EXPECT_FALSE(Drag(kMiddle, kCtrl, 70, 60, 30, 30));
    ExpectSame(moved, Shown());
}

TEST_F(ViewNavigation, RightDragsTurnTheSceneAboutItsCentreOrThePointUnderTheCursor)
{
    const double perPixel = qvVeskanViewService::kDragDegreesPerPixel * kPi / 180.0;
    TopOracle top;
    top.zoom = 0.5;
    // Over the workpiece's top, and over nothing, where the point lies at
    // the depth of the scene's centre.
    const int overWork = 85, overNothing = 20;
    const struct
    {
        const char* name;
        uint16_t modifiers;
        int x, y, dx, dy;
        double pivotZ;
    } cases[] = {
        {"across about the centre", 0, 70, 60, 50, 0, top.centre[2]},
        {"downwards about the centre", 0, 70, 60, 0, 40, top.centre[2]},
        {"with Shift about the workpiece under the cursor", kShift, overWork, 60, 50, 0,
         kWorkHigh.z},
        {"with Shift over nothing at the centre's depth", kShift, overNothing, 60, 50, 0,
         top.centre[2]},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_view->SetCurrentView(qvVeskanView().CreateTop());
        m_view->FitToScreen();
        m_view->SetZoom(0.5f);
        ExpectSame(top.Turned(true, 0.0, top.centre), Shown());
        double pivot[3] = {top.centre[0], top.centre[1], row.pivotZ};
        if (row.modifiers == kShift)
        {
            pivot[0] = top.MachineX(row.x + 0.5);
            pivot[1] = top.MachineY(row.y + 0.5);
        }
        EXPECT_TRUE(Drag(kRight, row.modifiers, row.x, row.y, row.dx, row.dy));
        const bool across = row.dx != 0;
        ExpectSame(top.Turned(across, (across ? row.dx : row.dy) * perPixel, pivot), Shown());
    }
    // The standard views stay what they were.
    m_view->SetCurrentView(qvVeskanView().CreateTop());
    m_view->FitToScreen();
    m_view->SetZoom(0.5f);
    ExpectSame(top.Turned(true, 0.0, top.centre), Shown());
}

TEST_F(ViewNavigation, ACtrlRightDragRollsTheSceneOnTheTrackballsRim)
{
    m_view->SetZoom(0.5f);
    // Round the window's middle along the rim: the scene turns in the
    // screen's plane, so the housing's top (100 by 60) shows turned, not
    // foreshortened: its extent is that of the turned rectangle.
    const int cx = kWidth / 2, cy = kHeight / 2;
    const int r = kHeight;
    const double angle = 20.0 * kPi / 180.0;
    m_view->OnMouseButtonDown(kRight, kCtrl, cx + r, cy);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i)
    {
        const double a = angle * i / steps;
        m_view->OnMouseMove(static_cast<int>(std::lround(cx + r * std::cos(a))),
                            static_cast<int>(std::lround(cy - r * std::sin(a))));
    }
    m_view->OnMouseButtonUp(kRight, cx, cy);
    TopOracle top;
    top.zoom = 0.5;
    const double ppu = top.PixelsPerUnit();
    const Extent shown = Shown(kHousingRed);
    const double w = kHousingHigh.x - kHousingLow.x, h = kHousingHigh.y - kHousingLow.y;
    // The drag's pixels round the angle; a degree either way.
    EXPECT_NEAR((w * std::cos(angle) + h * std::sin(angle)) * ppu, shown.Width(), 3.0);
    EXPECT_NEAR((w * std::sin(angle) + h * std::cos(angle)) * ppu, shown.Height(), 3.0);
}

TEST_F(ViewNavigation, ALeftAndRightDragZoomsAboutTheMiddle)
{
    m_view->SetZoom(0.5f);
    const Extent before = Shown();
    // Left first, then right: together they are the zoom's button.
    EXPECT_FALSE(m_view->OnMouseButtonDown(kLeft, 0, 40, 80));
    EXPECT_FALSE(m_view->OnMouseButtonDown(kRight, 0, 40, 80));
    EXPECT_TRUE(m_view->OnMouseMove(40, 50));
    m_view->OnMouseButtonUp(kRight, 40, 50);
    m_view->OnMouseButtonUp(kLeft, 40, 50);
    ExpectScaledAbout(before, Shown(), std::exp(30 * qvVeskanViewService::kDragZoomPerPixel),
                      kWidth / 2.0, kHeight / 2.0);
}

TEST_F(ViewNavigation, TheKeysActByTheKeyMap)
{
    const double keyStep = qvVeskanViewService::kKeyZoomStep;
    const double pan = qvVeskanViewService::kKeyPanFraction * kHeight;
    const double turn = qvVeskanViewService::kKeyRotateDegrees * kPi / 180.0;
    TopOracle top;
    top.zoom = 0.5;
    const Extent start = top.Turned(true, 0.0, top.centre);
    const auto shifted = [&](double dx, double dy)
    {
        Extent e = start;
        e.left += dx;
        e.right += dx;
        e.top += dy;
        e.bottom += dy;
        return e;
    };
    const auto scaled = [&](double s, double fx, double fy)
    {
        Extent e = start;
        e.left = fx + s * (e.left - fx);
        e.right = fx + s * (e.right - fx);
        e.top = fy + s * (e.top - fy);
        e.bottom = fy + s * (e.bottom - fy);
        return e;
    };
    // The cursor for the keys that act at it.
    const int x = 50, y = 40;
    TopOracle fitted;
    const struct
    {
        const char* name;
        uint32_t key;
        uint16_t modifiers;
        Extent expected;
    } cases[] = {
        {"NumPlus zooms in about the middle", kVkNumPlus, 0,
         scaled(keyStep, kWidth / 2.0, kHeight / 2.0)},
        {"NumMinus zooms out about the middle", kVkNumMinus, 0,
         scaled(1 / keyStep, kWidth / 2.0, kHeight / 2.0)},
        {"Ctrl+NumPlus zooms in at the cursor", kVkNumPlus, kCtrl,
         scaled(keyStep, x + 0.5, y + 0.5)},
        {"Up moves the scene up", kVkUp, 0, shifted(0, -pan)},
        {"Down moves it down", kVkDown, 0, shifted(0, pan)},
        {"Left moves it left", kVkLeft, 0, shifted(-pan, 0)},
        {"Right moves it right", kVkRight, 0, shifted(pan, 0)},
        {"Ctrl+Right turns its near side right", kVkRight, kCtrl,
         top.Turned(true, turn, top.centre)},
        {"Ctrl+Up turns its near side up", kVkUp, kCtrl, top.Turned(false, -turn, top.centre)},
        {"F fits", kVkF, 0, fitted.Turned(true, 0.0, fitted.centre)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        m_view->SetCurrentView(qvVeskanView().CreateTop());
        m_view->FitToScreen();
        m_view->SetZoom(0.5f);
        EXPECT_TRUE(m_view->OnKeyDown(row.key, row.modifiers, x, y));
        ExpectSame(row.expected, Shown());
    }
    // Num7 is the view from above again, whatever the camera did.
    m_view->SetCurrentView(qvVeskanView().CreateIso());
    EXPECT_TRUE(m_view->OnKeyDown(kVkNum7, 0, x, y));
    EXPECT_EQ(qvVeskanView().CreateTop(), m_view->GetCurrentView());
    // A key bound to nothing leaves the camera.
    EXPECT_FALSE(m_view->OnKeyDown(kVkX, 0, x, y));
}

TEST_F(ViewNavigation, MouseBindingsSetWhileRunningTakeEffectOnTheNextEvent)
{
    m_view->SetZoom(0.5f);
    const Extent before = Shown();
    qvVeskanMouseBindings bindings = m_view->GetMouseBindings();
    bindings.SetPaneBinding(misc::qvActionKeyBinding(kLeft, 0));
    m_view->SetMouseBindings(bindings);
    EXPECT_FALSE(Drag(kMiddle, 0, 70, 60, 20, 0));
    EXPECT_TRUE(Drag(kLeft, 0, 70, 60, 20, 0));
    Extent moved = before;
    moved.left += 20;
    moved.right += 20;
    ExpectSame(moved, Shown());
    // Unbound, the wheel does nothing.
    bindings.SetPositionZoomBinding(misc::qvActionKeyBinding());
    m_view->SetMouseBindings(bindings);
    EXPECT_FALSE(m_view->OnMouseWheel(1, 0, 70, 60));
    ExpectSame(moved, Shown());
}

TEST_F(ViewNavigation, AFocusFramesItsObjectAndFittingTheWholeScene)
{
    m_view->EnableTools(true, false);
    const double fill = kHeight / qvVeskanViewService::kFitMargin;
    // The workpiece's 20 by 20 from above, its height the window's over the margin.
    m_view->EnableWorkAreaFocus(true);
    const Extent work = Shown(kWorkRed);
    EXPECT_NEAR(fill, work.Height(), kEdgeTolerance);
    EXPECT_NEAR(fill, work.Width(), kEdgeTolerance);
    EXPECT_NEAR(kWidth / 2.0, (work.left + work.right) / 2, kEdgeTolerance);
    // The tool, 10 across, fills it the same where it stands.
    m_view->EnableToolFocus(true);
    const Extent tool = Shown(kToolRed);
    EXPECT_NEAR(fill, tool.Height(), kEdgeTolerance);
    // The machine focus and fitting show the whole scene.
    for (const bool fit : {false, true})
    {
        SCOPED_TRACE(fit ? "fit" : "machine focus");
        m_view->EnableToolFocus(true);
        if (fit)
            m_view->FitToScreen();
        else
            m_view->EnableMachineFocus(true);
        TopOracle whole;
        ExpectSame(whole.Turned(true, 0.0, whole.centre), Shown());
    }
}

} // namespace
} // namespace test_view_navigation
