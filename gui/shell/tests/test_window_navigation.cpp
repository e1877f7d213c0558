// The 3d view moved as its user moves it: the real input of the display's
// test extension over the GUI's window with the core, a machine and its
// tool path, and the pictures read back from the screen. The tool path (a
// 100 by 100 square) is all that is drawn, seen from above, so that its
// drawn extent on the screen tells where the camera went.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

namespace test_window_navigation
{
namespace
{

const wxSize kFrameSize(1024, 768);

const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
const std::string kSquares = std::string(QV_QVSIM_DATA_DIR) + "/square5x.cl";
const int kTop = 35912;
const int kFitToScreen = 35916;
const int kZoomIn = 35919;
const int kZoomOut = 35920;
const int kWorkpieceFocus = 35985;
// Drawn pixels have a channel above this over the black background.
const int kDrawnLevel = 40;
// Of the window's height, the square's at the start.
const double kStartSize = 0.35;
// Pixels a measured edge or point may lie off the expected one.
const double kTolerance = 2.0;
// X buttons.
const unsigned kLeftButton = 1;
const unsigned kMiddleButton = 2;
const unsigned kRightButton = 3;
const unsigned kWheelAway = 4;
constexpr double kPi = 3.14159265358979323846;

// Drawn extent in the view's pixels, x from the left and y from the top.
struct Extent
{
    bool drawn = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    double CentreX() const { return (left + right) / 2; }
    double CentreY() const { return (top + bottom) / 2; }
};

class WindowNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.IsOpen());
        if (!m_display.HasTestInput())
            GTEST_SKIP() << "the display has no test extension";
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui_settings.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        m_core->LoadMachineDefinition(kMachine, nullptr);
        m_controller.LoadToolPath(kSquares);
        ASSERT_TRUE(m_controller.IsToolPathInitialized());
        // The view's own drawing: material mode would show the stock in
        // place of the workpiece.
        m_controller.ApplySimMode(qvVeskGuiController::Backplot);
        m_frame = m_controller.GetFrame();
        // The turns and the trackball are measured on a view of this
        // window's size, whatever the screen gives a first start.
        m_frame->SetSize(kFrameSize);
        m_frame->Show();
        m_frame->Raise();
        m_graphics = m_frame->GetGraphicsView();
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_graphics->IsShownOnScreen(); }));
        m_view = static_cast<qvVeskanViewService*>(m_core->GetViewService());
        m_view->EnableMachineHousing(false, false);
        m_view->EnableWorkpiece(false, false);
        m_view->EnableFixture(false, false);
        m_view->EnableStock(false, false);
        m_view->EnableInitialStock(false, false);
        m_view->EnableTools(false, false);
        m_view->EnableToolpath(true, false);
        m_view->SetBgGradientEnabled(false);
        m_view->SetBGColor(mmedia::qvColor(0.0f, 0.0f, 0.0f));
        m_view->ShowRuler(false);
        m_view->ShowCompass(false);
        m_view->ShowCenterPoint(false);
        m_view->ShowMachineCenterPoint(false);
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kTop));
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kFitToScreen));
        // The square a third of the window high, in the middle.
        const Extent fitted = Shown();
        ASSERT_TRUE(fitted.drawn);
        m_startZoom = static_cast<float>(kStartSize * Size().y / fitted.Height());
        m_view->SetZoom(m_startZoom);
        m_start = Shown();
        ASSERT_TRUE(m_start.drawn);
        // Well inside the window, whatever the lines' own width adds.
        ASSERT_GT(m_start.Height(), kStartSize / 2 * Size().y);
        ASSERT_LT(m_start.Height(), kStartSize * 2 * Size().y);
    }

    void TearDown() override
    {
        for (unsigned button : {kLeftButton, kMiddleButton, kRightButton})
            m_display.PressButton(button, false);
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    HWND Frame() const { return platform::kit::ToHandle(m_frame); }
    wxSize Size() const { return m_graphics->GetClientSize(); }

    // Lets the window take what the display sent it, and draw.
    void Settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < end)
        {
            platform::kit::PumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // What the screen shows of the view now, drawn anew.
    Extent Shown()
    {
        m_controller.ForceGLSceneRedraw();
        Settle();
        const wxPoint at = m_graphics->GetScreenPosition();
        const wxSize size = Size();
        const std::vector<unsigned char> rgb = m_display.ReadScreen(at.x, at.y, size.x, size.y);
        Extent e;
        if (rgb.size() != static_cast<size_t>(size.x) * size.y * 3)
            return e;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * size.x + x) * 3];
                if (std::max({p[0], p[1], p[2]}) <= kDrawnLevel)
                    continue;
                if (!e.drawn)
                {
                    e.left = e.right = x;
                    e.top = e.bottom = y;
                    e.drawn = true;
                }
                e.left = std::min<double>(e.left, x);
                e.right = std::max<double>(e.right, x + 1);
                e.top = std::min<double>(e.top, y);
                e.bottom = std::max<double>(e.bottom, y + 1);
            }
        return e;
    }

    // The pointer to the view's pixel.
    void MoveTo(int x, int y)
    {
        const wxPoint at = m_graphics->GetScreenPosition();
        ASSERT_TRUE(m_display.MovePointer(at.x + x, at.y + y));
        Settle();
    }
    void Click(unsigned button)
    {
        ASSERT_TRUE(m_display.PressButton(button, true));
        ASSERT_TRUE(m_display.PressButton(button, false));
        Settle();
    }
    // A drag by (dx, dy) in steps, the modifier key held throughout.
    void Drag(unsigned button, int x, int y, int dx, int dy, unsigned long modifier = 0)
    {
        MoveTo(x, y);
        if (modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(modifier, true));
        }
        ASSERT_TRUE(m_display.PressButton(button, true));
        Settle();
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            MoveTo(x + dx * i / steps, y + dy * i / steps);
        ASSERT_TRUE(m_display.PressButton(button, false));
        if (modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(modifier, false));
        }
        Settle();
    }
    void Key(unsigned long keysym, unsigned long modifier = 0)
    {
        if (modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(modifier, true));
        }
        ASSERT_TRUE(m_display.PressKey(keysym, true));
        ASSERT_TRUE(m_display.PressKey(keysym, false));
        if (modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(modifier, false));
        }
        Settle();
    }

    // After is before scaled by the factor, and the point, carried along
    // with the drawn extent, lands where it was.
    void ExpectScaled(const Extent& before, const Extent& after, double scale, double x, double y)
    {
        ASSERT_TRUE(after.drawn);
        const double sx = after.Width() / before.Width();
        const double sy = after.Height() / before.Height();
        EXPECT_NEAR(scale, sx, 0.03);
        EXPECT_NEAR(scale, sy, 0.03);
        EXPECT_NEAR(x, after.left + (x - before.left) * sx, kTolerance);
        EXPECT_NEAR(y, after.top + (y - before.top) * sy, kTolerance);
    }
    // The camera of the start again.
    void Restart()
    {
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kTop));
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kFitToScreen));
        m_view->SetZoom(m_startZoom);
    }
    void ExpectMoved(const Extent& before, const Extent& after, double dx, double dy)
    {
        ASSERT_TRUE(after.drawn);
        EXPECT_NEAR(before.left + dx, after.left, kTolerance);
        EXPECT_NEAR(before.right + dx, after.right, kTolerance);
        EXPECT_NEAR(before.top + dy, after.top, kTolerance);
        EXPECT_NEAR(before.bottom + dy, after.bottom, kTolerance);
    }
    qvtest::XDisplay m_display;
    qvtest::TempSettingsHome m_home;
    qvguitest::BoxRecorder m_boxes;
    qvVeskGuiController m_controller;
    qvVeskanFacade* m_core = nullptr;
    qvVeskFrame* m_frame = nullptr;
    qvVeskViewGraphics* m_graphics = nullptr;
    qvVeskanViewService* m_view = nullptr;
    Extent m_start;
    float m_startZoom = 1.0f;
};

TEST_F(WindowNavigation, TheWheelAndTheClicksZoomAboutThePointUnderTheCursor)
{
    const double step = qvVeskanViewService::kWheelZoomStep;
    // A corner's quarter of the square, off the window's middle.
    const int x = static_cast<int>(m_start.left + m_start.Width() / 4);
    const int y = static_cast<int>(m_start.top + m_start.Height() * 3 / 4);
    const struct
    {
        const char* name;
        unsigned button;
        unsigned long modifier;
        double scale;
    } cases[] = {
        {"a notch of the wheel away zooms in", kWheelAway, 0, step},
        {"with Shift the wheel zooms out", kWheelAway, XK_Shift_L, 1 / step},
        {"Ctrl and a left click zoom in", kLeftButton, XK_Control_L, step},
        {"Shift and a left click zoom out", kLeftButton, XK_Shift_L, 1 / step},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Extent before = Shown();
        MoveTo(x, y);
        if (row.modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(row.modifier, true));
        }
        Click(row.button);
        if (row.modifier != 0)
        {
            ASSERT_TRUE(m_display.PressKey(row.modifier, false));
        }
        ExpectScaled(before, Shown(), row.scale, x + 0.5, y + 0.5);
    }
}

TEST_F(WindowNavigation, AMiddleDragMovesTheSceneByTheDrag)
{
    Drag(kMiddleButton, Size().x / 2, Size().y / 2, 60, -40);
    ExpectMoved(m_start, Shown(), 60, -40);
}

TEST_F(WindowNavigation, ARightDragTurnsTheScene)
{
    // Across the screen the square turns about the screen's up: its width
    // shrinks with the cosine, its height stays.
    const int dx = 100;
    Drag(kRightButton, Size().x / 2, Size().y / 2, dx, 0);
    const double angle = dx * qvVeskanViewService::kDragDegreesPerPixel * kPi / 180.0;
    const Extent turned = Shown();
    ASSERT_TRUE(turned.drawn);
    EXPECT_NEAR(m_start.Width() * std::cos(angle), turned.Width(), kTolerance);
    EXPECT_NEAR(m_start.Height(), turned.Height(), kTolerance);
}

TEST_F(WindowNavigation, TheOtherDragsTurnAboutTheCursorOnTheTrackballAndZoom)
{
    const int cx = Size().x / 2, cy = Size().y / 2;
    const int dx = 100;
    const double degree = kPi / 180.0;
    {
        SCOPED_TRACE("with Shift the scene turns about the point under the cursor");
        // Over nothing the point lies at the depth of the scene's centre, as
        // the middle's does: the square ends up off the plain turn's place
        // by the cursor's offset times one less the cosine (to the right,
        // where the square stays in the window).
        Drag(kRightButton, cx, cy, dx, 0);
        const Extent plain = Shown();
        Restart();
        const int offset = cx / 2;
        Drag(kRightButton, cx + offset, cy, dx, 0, XK_Shift_L);
        const Extent around = Shown();
        ASSERT_TRUE(plain.drawn);
        ASSERT_TRUE(around.drawn);
        const double angle = dx * qvVeskanViewService::kDragDegreesPerPixel * degree;
        EXPECT_NEAR(plain.Width(), around.Width(), kTolerance);
        EXPECT_NEAR(plain.CentreX() + offset * (1 - std::cos(angle)), around.CentreX(), kTolerance);
    }
    {
        SCOPED_TRACE("with Ctrl the scene turns on a ball");
        // From the ball's top across: the turn is the arc from the top to the
        // point over the cursor, a ball of half the window's height.
        Restart();
        Drag(kRightButton, cx, cy, dx, 0, XK_Control_L);
        const double across = (dx + 0.5) / (Size().y / 2.0);
        const Extent turned = Shown();
        ASSERT_TRUE(turned.drawn);
        EXPECT_NEAR(m_start.Width() * std::sqrt(1 - across * across), turned.Width(), kTolerance);
        EXPECT_NEAR(m_start.Height(), turned.Height(), kTolerance);
    }
    {
        SCOPED_TRACE("left and right together zoom about the middle");
        Restart();
        const int up = 30;
        MoveTo(cx - 100, cy + 50);
        ASSERT_TRUE(m_display.PressButton(kLeftButton, true));
        ASSERT_TRUE(m_display.PressButton(kRightButton, true));
        Settle();
        for (int i = 1; i <= 3; ++i)
            MoveTo(cx - 100, cy + 50 - up * i / 3);
        ASSERT_TRUE(m_display.PressButton(kRightButton, false));
        ASSERT_TRUE(m_display.PressButton(kLeftButton, false));
        ExpectScaled(m_start, Shown(), std::exp(up * qvVeskanViewService::kDragZoomPerPixel), cx,
                     cy);
    }
}

TEST_F(WindowNavigation, TheArrowKeysAndNumPlusActByTheKeyMap)
{
    // Keys go to the view the pointer is over.
    MoveTo(Size().x / 2, Size().y / 2);
    const double pan = qvVeskanViewService::kKeyPanFraction * Size().y;
    const double middleX = Size().x / 2.0, middleY = Size().y / 2.0;
    const struct
    {
        const char* name;
        unsigned long key;
        double dx, dy, scale;
    } cases[] = {
        {"Up moves the scene up", XK_Up, 0, -pan, 1},
        {"Down moves it down", XK_Down, 0, pan, 1},
        {"Left moves it left", XK_Left, -pan, 0, 1},
        {"Right moves it right", XK_Right, pan, 0, 1},
        {"NumPlus zooms in about the middle", XK_KP_Add, 0, 0, qvVeskanViewService::kKeyZoomStep},
        {"NumMinus zooms out about the middle", XK_KP_Subtract, 0, 0,
         1 / qvVeskanViewService::kKeyZoomStep},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Extent before = Shown();
        Key(row.key);
        const Extent after = Shown();
        if (row.scale == 1)
            ExpectMoved(before, after, row.dx, row.dy);
        else
            ExpectScaled(before, after, row.scale, middleX, middleY);
    }
}

TEST_F(WindowNavigation, TheZoomCommandsZoomAboutTheMiddle)
{
    // Off the middle first, so that the middle is no point of the square's.
    m_view->SetPan(cadcam::qvTPoint2d<float>(20.0f, 10.0f));
    for (const int command : {kZoomIn, kZoomOut})
    {
        SCOPED_TRACE(command);
        const Extent before = Shown();
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), command));
        const double step = qvVeskanViewService::kKeyZoomStep;
        ExpectScaled(before, Shown(), command == kZoomIn ? step : 1 / step, Size().x / 2.0,
                     Size().y / 2.0);
    }
}

TEST_F(WindowNavigation, TheWorkpieceFocusFramesTheWorkpiece)
{
    // The workpiece alone; fitted, the machine's travels make it small.
    m_view->EnableToolpath(false, false);
    m_view->EnableWorkpiece(true, false);
    ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kFitToScreen));
    const Extent fitted = Shown();
    ASSERT_TRUE(fitted.drawn);
    ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kWorkpieceFocus));
    const Extent framed = Shown();
    ASSERT_TRUE(framed.drawn);
    // Its projected box fills the window but for the margin on its longer
    // side, in the middle.
    const double fill = std::max(framed.Width() / Size().x, framed.Height() / Size().y);
    EXPECT_NEAR(1.0 / qvVeskanViewService::kFitMargin, fill, 0.02);
    EXPECT_NEAR(Size().x / 2.0, framed.CentreX(), kTolerance);
    EXPECT_NEAR(Size().y / 2.0, framed.CentreY(), kTolerance);
    EXPECT_GT(framed.Width(), 2 * fitted.Width());
}

TEST_F(WindowNavigation, AMouseBindingSetOnTheViewTakesEffectOnTheNextEvent)
{
    qvVeskanMouseBindings bindings = m_view->GetMouseBindings();
    // Panning on the right button; rotating on nothing.
    bindings.SetPaneBinding(misc::qvActionKeyBinding(512, 0));
    bindings.SetRotateBinding(misc::qvActionKeyBinding());
    m_view->SetMouseBindings(bindings);
    Drag(kMiddleButton, Size().x / 2, Size().y / 2, 50, 0);
    const Extent afterMiddle = Shown();
    ExpectMoved(m_start, afterMiddle, 0, 0);
    Drag(kRightButton, Size().x / 2, Size().y / 2, 50, 30);
    ExpectMoved(m_start, Shown(), 50, 30);
}

} // namespace
} // namespace test_window_navigation
