/*
 * Drives the view service through its setters and checks what its getters, its call log and its
 * render count report afterwards. A table of setter and read-back pairs covers the plain states,
 * each on a fresh view, and the later tests cover rules that tie states together: visibility with
 * transparency, the three focus modes, and zoom with pan. Every test builds its own view, so no
 * state passes between tests and their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "outside/veskan/core/qvVeskanViewService.h"

namespace test_view_service
{

// No window is created for this handle; it is just a recognisable value that GetViewHWND is
// expected to hand back.
HWND const kWindow = reinterpret_cast<HWND>(0x40);

// One state the GUI sets: the call, how to make it with a value unlike the
// default, and whether the view then reads that value back.
struct RoundTrip
{
    // Doubles as the trace label and the expected log entry, so it must match the recorded name
    // letter for letter.
    const char* call;
    std::function<void(qvIVeskinViewService&)> set;
    // Must be false on a fresh view and true after set. Where it joins two getters, one of them
    // differing from the default is enough.
    std::function<bool(const qvIVeskinViewService&)> readBack;
};

TEST(ViewService, EveryStateSetReadsBack)
{
    // The lambdas below capture these locals by reference, so they must be declared before the
    // table and outlive the loop that runs it.
    const mmedia::qvColor blue(0.0f, 0.0f, 0.6f);
    const mmedia::qvColorGradient falling(mmedia::qvColorGradient::DiagonalFalling,
                                          mmedia::qvColor(0.4f, 0.4f, 0.4f),
                                          mmedia::qvColor(1.0f, 1.0f, 1.0f));
    const qvVeskanView top(cadcam::qvTPoint3d<float>(0.0f, 0.0f, -1.0f),
                           cadcam::qvTPoint3d<float>(0.0f, 1.0f, 0.0f));
    typedef qvIVeskinViewService V;
    // A new row needs a value that differs from the default. That is why some rows switch on and
    // others switch off: ShowRuler passes false because a fresh view already shows the ruler. The
    // floats are compared with ==, which works because 2.5, 3 and -4 have exact binary forms.
    const std::vector<RoundTrip> cases = {
        {"SetSceneSize", [](V& v) { v.SetSceneSize(640, 480); },
         [](const V& v) { return v.GetSceneWidth() == 640 && v.GetSceneHeight() == 480; }},
        {"SetZoom", [](V& v) { v.SetZoom(2.5f); }, [](const V& v) { return v.GetZoom() == 2.5f; }},
        {"SetPan", [](V& v) { v.SetPan(cadcam::qvTPoint2d<float>(3.0f, -4.0f)); },
         [](const V& v) { return v.GetPan().x == 3.0f && v.GetPan().y == -4.0f; }},
        {"SetCurrentView", [&](V& v) { v.SetCurrentView(top); },
         [&](const V& v) { return v.GetCurrentView() == top; }},
        {"SetManualMode", [](V& v) { v.SetManualMode(true); },
         [](const V& v) { return v.IsInManualMode(); }},
        {"EnableMachineHousing", [](V& v) { v.EnableMachineHousing(true, true); },
         [](const V& v) { return v.IsMachineHousingEnabled() && v.IsMachineHousingTransparent(); }},
        {"EnableStock", [](V& v) { v.EnableStock(true, true); },
         [](const V& v) { return v.IsStockEnabled() && v.IsStockTransparent(); }},
        {"EnableInitialStock", [](V& v) { v.EnableInitialStock(true, false); },
         [](const V& v) { return v.IsInitialStockEnabled() && !v.IsInitialStockTransparent(); }},
        {"EnableWorkpiece", [](V& v) { v.EnableWorkpiece(false, false); },
         [](const V& v) { return !v.IsWorkpieceEnabled(); }},
        {"EnableTools", [](V& v) { v.EnableTools(true, true); },
         [](const V& v) { return v.IsToolsEnabled() && v.IsToolsTransparent(); }},
        {"EnableFixture", [](V& v) { v.EnableFixture(false, false); },
         [](const V& v) { return !v.IsFixtureEnabled(); }},
        {"EnableToolpath", [](V& v) { v.EnableToolpath(true, true); },
         [](const V& v) { return v.IsToolpathEnabled() && v.IsToolpathTransparent(); }},
        {"EnableToolFocus", [](V& v) { v.EnableToolFocus(true); },
         [](const V& v) { return v.IsToolFocusEnabled() && !v.IsMachineFocusEnabled(); }},
        {"EnableWorkAreaFocus", [](V& v) { v.EnableWorkAreaFocus(true); },
         [](const V& v) { return v.IsWorkAreaFocusEnabled() && !v.IsMachineFocusEnabled(); }},
        {"SetBgGradientEnabled", [](V& v) { v.SetBgGradientEnabled(false); },
         [](const V& v) { return !v.IsBgGradientEnabled(); }},
        {"SetBGColor", [&](V& v) { v.SetBGColor(blue); },
         [&](const V& v) { return v.GetBGColor() == blue; }},
        {"SetBgGradientColor", [&](V& v) { v.SetBgGradientColor(falling); },
         [&](const V& v) { return v.GetBgGradientColor() == falling; }},
        {"SetAnimationLength", [](V& v) { v.SetAnimationLength(250); },
         [](const V& v) { return v.GetAnimationLength() == 250u; }},
        {"ShowRuler", [](V& v) { v.ShowRuler(false); },
         [](const V& v) { return !v.IsRulerShown(); }},
        {"SetRulerPosition", [](V& v) { v.SetRulerPosition(4); },
         [](const V& v) { return v.GetRulerPosition() == 4; }},
        {"ShowCenterPoint", [](V& v) { v.ShowCenterPoint(true); },
         [](const V& v) { return v.IsCenterPointShown(); }},
        {"ShowMachineCenterPoint", [](V& v) { v.ShowMachineCenterPoint(false); },
         [](const V& v) { return !v.IsMachineCenterPointShown(); }},
        {"ShowCompass", [](V& v) { v.ShowCompass(false); },
         [](const V& v) { return !v.IsCompassShown(); }},
        {"SetCoordinateSystemPosition", [](V& v) { v.SetCoordinateSystemPosition(3); },
         [](const V& v) { return v.GetCoordinateSystemPosition() == 3; }},
        {"ShowMachineItemsInfo", [](V& v) { v.ShowMachineItemsInfo(true); },
         [](const V& v) { return v.IsMachineItemsInfoShown(); }},
    };
    for (const RoundTrip& c : cases)
    {
        SCOPED_TRACE(c.call);
        // A view shared between rows would carry over earlier log entries and focus changes, and
        // the checks below rely on defaults and an empty log.
        qvVeskanViewService view(kWindow);
        // The value set differs from the fresh view's, so the read-back proves the call.
        EXPECT_FALSE(c.readBack(view));
        c.set(view);
        EXPECT_TRUE(c.readBack(view));
        // The whole log is compared, so a setter that also recorded a second name would fail here,
        // as would a getter that recorded itself in either read-back.
        EXPECT_EQ(std::vector<std::string>{c.call}, view.GetCalls());
    }
}

// Transparency counts only while the object is shown, so asking for hidden and transparent must
// read back as neither.
TEST(ViewService, HiddenObjectsAreNeverTransparent)
{
    qvVeskanViewService view(kWindow);
    view.EnableStock(true, true);
    view.EnableStock(false, true);
    EXPECT_FALSE(view.IsStockEnabled());
    EXPECT_FALSE(view.IsStockTransparent());
    // Showing the stock again takes the transparency from this call, not from the earlier
    // transparent state.
    view.EnableStock(true, false);
    EXPECT_TRUE(view.IsStockEnabled());
    EXPECT_FALSE(view.IsStockTransparent());
}

// Machine, tool and work area focus exclude each other, and the machine has it in a fresh view.
// The steps run on a single view, so each expectation depends on the calls before it.
TEST(ViewService, CameraFollowsOneThing)
{
    qvVeskanViewService view(kWindow);
    EXPECT_TRUE(view.IsMachineFocusEnabled());
    view.EnableToolFocus(true);
    // The tool still has the focus here; enabling another target must take it over without the
    // tool being switched off first.
    view.EnableWorkAreaFocus(true);
    EXPECT_FALSE(view.IsToolFocusEnabled());
    EXPECT_TRUE(view.IsWorkAreaFocusEnabled());
    view.EnableToolFocus(true);
    EXPECT_FALSE(view.IsWorkAreaFocusEnabled());
    // Turning machine focus off leaves the camera on the tool.
    view.EnableMachineFocus(false);
    EXPECT_TRUE(view.IsToolFocusEnabled());
    view.EnableMachineFocus(true);
    EXPECT_FALSE(view.IsToolFocusEnabled());
    EXPECT_FALSE(view.IsWorkAreaFocusEnabled());
    EXPECT_TRUE(view.IsMachineFocusEnabled());
    view.EnableToolFocus(true);
    // Switching off the target that has the focus gives it back to the machine, so the camera is
    // never left without a target.
    view.EnableToolFocus(false);
    EXPECT_TRUE(view.IsMachineFocusEnabled());
}

TEST(ViewService, FitToScreenResetsZoomAndPan)
{
    qvVeskanViewService view(kWindow);
    // Zoom and pan are moved off their reset values first, otherwise the checks would pass even if
    // FitToScreen did nothing.
    view.SetZoom(3.0f);
    view.SetPan(cadcam::qvTPoint2d<float>(1.0f, 2.0f));
    view.FitToScreen();
    EXPECT_EQ(1.0f, view.GetZoom());
    EXPECT_EQ(0.0f, view.GetPan().x);
    EXPECT_EQ(0.0f, view.GetPan().y);
}

TEST(ViewService, RecordsCallsInOrderAndCountsRenders)
{
    qvVeskanViewService view(kWindow);
    EXPECT_EQ(kWindow, view.GetViewHWND());
    EXPECT_EQ(0, view.GetRenderCount());
    // The gradient and the ruler are already on in a fresh view, so this also shows that a call is
    // logged even when it changes no value.
    view.SetBgGradientEnabled(true);
    view.RenderScene();
    view.ShowRuler(true);
    view.RenderScene();
    // Reading changes nothing and is not recorded.
    (void)view.IsRulerShown();
    EXPECT_EQ(2, view.GetRenderCount());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"SetBgGradientEnabled", "RenderScene", "ShowRuler",
                                        "RenderScene"}),
              view.GetCalls());
    // Clearing empties the log alone; the render count stays at 2 because it is kept apart from
    // the logged names.
    view.ClearCalls();
    EXPECT_TRUE(view.GetCalls().empty());
    EXPECT_EQ(2, view.GetRenderCount());
}

} // namespace test_view_service
