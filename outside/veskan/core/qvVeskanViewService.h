#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanViewScene.h"

namespace platform
{
namespace gl
{
class qvWindowSurface;
} // namespace gl
} // namespace platform

// The stand-in's view: it keeps every state it is given and records the
// calls that change it, by name and in order, for the client's tests.
// RenderScene draws the scene with GL into the surface registered for its
// window (platform/qvWindowSurface.h); without one it only records.
//
// The camera is orthographic. It looks along the current view's direction
// with the view's up on the screen's up; turning the scene turns that pair.
// At zoom 1 without pan it shows the framed box centred: after fitting, the
// box of the machine box and the tool path (not the tool, so that the
// picture stands still while the tool moves); after a focus, the box of its
// object. The box's projected half width and half height times kFitMargin
// just fit in the window. Zoom z shows 1/z of that; the pan moves the scene
// right and up on the screen, in workpiece units.
class qvVeskanViewService : public qvIVeskinViewService
{
public:
    // Room around the fitted bounds.
    static constexpr float kFitMargin = 1.1f;
    // The smallest half-size shown, in workpiece units: a scene of one point
    // still has a scale.
    static constexpr float kMinHalfSize = 1.0f;

    // Steps of the navigation: a notch of the wheel and a click zoom by
    // kWheelZoomStep, a zoom key by kKeyZoomStep; a pan key moves the scene
    // by kKeyPanFraction of the window's height; a rotation key turns it by
    // kKeyRotateDegrees (the 90 keys by 90). Dragging turns the scene by
    // kDragDegreesPerPixel and zooms by the factor exp(kDragZoomPerPixel)
    // for each pixel upwards.
    static constexpr float kWheelZoomStep = 1.2f;
    static constexpr float kKeyZoomStep = 1.25f;
    static constexpr float kKeyPanFraction = 0.1f;
    static constexpr double kKeyRotateDegrees = 15.0;
    static constexpr double kDragDegreesPerPixel = 0.4;
    static constexpr double kDragZoomPerPixel = 0.01;

    explicit qvVeskanViewService(HWND window);
    ~qvVeskanViewService() override;
    qvVeskanViewService(const qvVeskanViewService&) = delete;
    qvVeskanViewService& operator=(const qvVeskanViewService&) = delete;

    // The scene, from the facade: on loading and on each change of the
    // position. Not the client's calls, so not recorded. A tool path other
    // than the one held is drawn anew; the same one is not.
    void SetScene(const qvVeskanViewScene& scene);
    const qvVeskanViewScene& GetScene() const { return m_scene; }

    // Called at the start of each RenderScene, so that the scene holds what
    // the client changed since it was handed over.
    void SetBeforeRender(const std::function<void()>& call) { m_beforeRender = call; }

    // The camera a drawing of the given size uses: GL's modelview and
    // projection matrices, column by column, for machine coordinates.
    struct Camera
    {
        std::array<double, 16> m_modelview;
        std::array<double, 16> m_projection;
        // The point it looks at, in the window's middle without pan.
        cadcam::qvTPoint3d<double> m_centre;
    };
    Camera GetCamera(int width, int height) const;

    // The box of the stock's visible pixels as the verifier draws it, in
    // pixels from the view's top left; false when no stock shows (none, or
    // no drawable surface). It draws a picture of its own for the count and
    // then the scene again.
    struct PixelBox
    {
        int m_x = 0;
        int m_y = 0;
        int m_width = 0;
        int m_height = 0;
    };
    bool FindStockPixels(PixelBox& box);

    // Changing calls and RenderScene, in order.
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    int GetRenderCount() const { return m_renderCount; }

    HWND GetViewHWND() const override { return m_window; }
    void RenderScene() override;
    void SetSceneSize(int width, int height) override;
    int GetSceneWidth() const override { return m_width; }
    int GetSceneHeight() const override { return m_height; }

    // Fitting resets the zoom and the pan.
    void FitToScreen() override;
    void SetZoom(float zoom) override;
    float GetZoom() const override { return m_zoom; }
    void SetPan(cadcam::qvTPoint2d<float> pan) override;
    cadcam::qvTPoint2d<float> GetPan() const override { return m_pan; }
    void SetCurrentView(const qvVeskanView& view) override;
    qvVeskanView GetCurrentView() const override { return m_view; }
    void ZoomIn() override;
    void ZoomOut() override;

    // Navigation (qvVeskanViewServiceNavigation.cpp).
    bool OnMouseButtonDown(uint32_t button, uint16_t modifiers, int x, int y) override;
    bool OnMouseButtonUp(uint32_t button, int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseWheel(int notches, uint16_t modifiers, int x, int y) override;
    bool OnKeyDown(uint32_t virtualKey, uint16_t modifiers, int x, int y) override;

    void SetManualMode(bool on) override;
    bool IsInManualMode() const override { return m_manualMode; }

    void EnableMachineHousing(bool show, bool transparent) override;
    bool IsMachineHousingEnabled() const override { return m_housing.shown; }
    bool IsMachineHousingTransparent() const override { return m_housing.transparent; }
    void EnableStock(bool show, bool transparent) override;
    bool IsStockEnabled() const override { return m_stock.shown; }
    bool IsStockTransparent() const override { return m_stock.transparent; }
    void EnableInitialStock(bool show, bool transparent) override;
    bool IsInitialStockEnabled() const override { return m_initialStock.shown; }
    bool IsInitialStockTransparent() const override { return m_initialStock.transparent; }
    void EnableWorkpiece(bool show, bool transparent) override;
    bool IsWorkpieceEnabled() const override { return m_workpiece.shown; }
    bool IsWorkpieceTransparent() const override { return m_workpiece.transparent; }
    void EnableTools(bool show, bool transparent) override;
    bool IsToolsEnabled() const override { return m_tools.shown; }
    bool IsToolsTransparent() const override { return m_tools.transparent; }
    void EnableFixture(bool show, bool transparent) override;
    bool IsFixtureEnabled() const override { return m_fixture.shown; }
    bool IsFixtureTransparent() const override { return m_fixture.transparent; }
    void EnableToolpath(bool show, bool transparent) override;
    bool IsToolpathEnabled() const override { return m_toolpath.shown; }
    bool IsToolpathTransparent() const override { return m_toolpath.transparent; }

    void EnableToolFocus(bool on) override;
    bool IsToolFocusEnabled() const override { return m_toolFocus; }
    void EnableWorkAreaFocus(bool on) override;
    bool IsWorkAreaFocusEnabled() const override { return m_workAreaFocus; }
    void EnableMachineFocus(bool on) override;
    bool IsMachineFocusEnabled() const override { return !m_toolFocus && !m_workAreaFocus; }

    void SetBgGradientEnabled(bool on) override;
    bool IsBgGradientEnabled() const override { return m_gradientEnabled; }
    void SetBGColor(const mmedia::qvColor& color) override;
    mmedia::qvColor GetBGColor() const override { return m_background; }
    void SetBgGradientColor(const mmedia::qvColorGradient& gradient) override;
    mmedia::qvColorGradient GetBgGradientColor() const override { return m_gradient; }
    void SetAnimationLength(unsigned length) override;
    unsigned GetAnimationLength() const override { return m_animationLength; }
    void ShowRuler(bool show) override;
    bool IsRulerShown() const override { return m_ruler; }
    void SetRulerPosition(int position) override;
    int GetRulerPosition() const override { return m_rulerPosition; }
    void ShowCenterPoint(bool show) override;
    bool IsCenterPointShown() const override { return m_centerPoint; }
    void ShowMachineCenterPoint(bool show) override;
    bool IsMachineCenterPointShown() const override { return m_machineCenterPoint; }
    void ShowCompass(bool show) override;
    bool IsCompassShown() const override { return m_compass; }
    void SetCoordinateSystemPosition(int position) override;
    int GetCoordinateSystemPosition() const override { return m_compassPosition; }
    void ShowMachineItemsInfo(bool show) override;
    bool IsMachineItemsInfoShown() const override { return m_machineItemsInfo; }
    void ShowGouges(bool show) override;
    bool IsShowGouges() const override { return m_gouges; }

private:
    struct Visibility
    {
        bool shown;
        bool transparent;
    };

    // The tool path's display list and the context it lives in.
    struct ToolpathList;

    void Record(const char* call) { m_calls.emplace_back(call); }
    void SetVisibility(const char* call, Visibility& object, bool show, bool transparent);
    void Draw(platform::gl::qvWindowSurface& surface);
    void DrawParts(bool transparent);
    void DrawToolpath(platform::gl::qvWindowSurface& surface);
    void DrawDecorations(int width, int height);
    // The centre point and the machine's centre point.
    void DrawMarkers(const Camera& camera, int height);
    // How an object of the kind shows; false when it is hidden.
    bool ShowsKind(int kind, Visibility& visibility) const;
    void ReleaseToolpathList();

    // What a mouse drag does, from the binding its buttons were pressed with.
    enum class DragAction
    {
        None,
        Pan,
        Rotate,
        RotateSphere,
        RotateAroundCursor,
        Zoom,
        PositionZoom,
        PositionZoomInvert
    };
    struct Drag
    {
        DragAction action = DragAction::None;
        // The last position and the one pressed at.
        int x = 0;
        int y = 0;
        int pressX = 0;
        int pressY = 0;
        // The point the scene turns about, in machine coordinates.
        cadcam::qvTPoint3d<double> pivot;
    };
    // The size the camera draws at.
    void DrawingSize(int& width, int& height) const;
    // The scene turned by the angle (radians) about the axis through the
    // pivot; the pivot stays where it is on the screen.
    void Turn(const cadcam::qvTPoint3d<double>& axis, double angle,
              const cadcam::qvTPoint3d<double>& pivot);
    // Turned about an axis of the screen (0 right, 1 up, 2 towards the eye).
    void TurnOnScreen(int screenAxis, double angle, const cadcam::qvTPoint3d<double>& pivot);
    // Zoomed by the factor about the window's pixel, which stays where it is.
    void ZoomAt(double factor, int x, int y);
    // The scene moved on the screen by pixels (y downwards).
    void PanPixels(double dx, double dy);
    // The point under the pixel: the nearest drawn depth there, else the
    // depth of the camera's centre.
    cadcam::qvTPoint3d<double> PointUnderCursor(int x, int y);
    // The framed box becomes the given one (or the fitted bounds without
    // one), zoom 1 and no pan.
    void FrameBox(bool hasBox, const cadcam::qvTPoint3d<float>& low,
                  const cadcam::qvTPoint3d<float>& high);
    // Boxes of the focus objects in machine coordinates; false without one.
    bool WorkpieceBox(cadcam::qvTPoint3d<float>& low, cadcam::qvTPoint3d<float>& high) const;
    bool ToolBox(cadcam::qvTPoint3d<float>& low, cadcam::qvTPoint3d<float>& high) const;
    // Frames what the focus shows now.
    void FrameFocus();

    HWND m_window;
    qvVeskanViewScene m_scene;
    // Counts the tool paths handed over.
    unsigned m_toolpathVersion = 0;
    // The box of what the camera fits; empty without a box or a path.
    bool m_hasFitBounds = false;
    cadcam::qvTPoint3d<float> m_fitMin;
    cadcam::qvTPoint3d<float> m_fitMax;
    // What the camera frames when not the fitted bounds.
    bool m_hasFrameBox = false;
    cadcam::qvTPoint3d<float> m_frameMin;
    cadcam::qvTPoint3d<float> m_frameMax;
    // The mouse buttons held (binding codes) and the drag they make.
    uint32_t m_heldButtons = 0;
    Drag m_drag;
    std::unique_ptr<ToolpathList> m_list;
    std::function<void()> m_beforeRender;
    std::vector<std::string> m_calls;
    int m_renderCount = 0;
    int m_width = 0;
    int m_height = 0;
    float m_zoom = 1.0f;
    cadcam::qvTPoint2d<float> m_pan;
    qvVeskanView m_view;
    bool m_manualMode = false;
    Visibility m_housing = {true, false};
    Visibility m_stock = {false, false};
    Visibility m_initialStock = {false, false};
    Visibility m_workpiece = {true, false};
    Visibility m_tools = {true, false};
    Visibility m_fixture = {true, false};
    Visibility m_toolpath = {true, false};
    bool m_toolFocus = false;
    bool m_workAreaFocus = false;
    bool m_gradientEnabled = true;
    mmedia::qvColor m_background = mmedia::qvColor(1.0f, 1.0f, 1.0f);
    mmedia::qvColorGradient m_gradient;
    unsigned m_animationLength = 600;
    bool m_ruler = true;
    int m_rulerPosition = 1;
    bool m_centerPoint = false;
    bool m_machineCenterPoint = true;
    bool m_compass = true;
    int m_compassPosition = 0;
    bool m_machineItemsInfo = false;
    bool m_gouges = false;

public:
    // Key and mouse bindings (qvVeskanViewServiceBindings.cpp).
    qvVeskanKeyboardBindings GetKeyboardBindings() const override { return m_keyboard; }
    void SetKeyboardBindings(const qvVeskanKeyboardBindings& bindings) override;
    qvVeskanMouseBindings GetMouseBindings() const override { return m_mouse; }
    void SetMouseBindings(const qvVeskanMouseBindings& bindings) override;
    qvVeskanKeyboardBindings GetDefaultKeyboardBindings() const override
    {
        return m_defaultKeyboard;
    }
    qvVeskanMouseBindings GetDefaultMouseBindings() const override { return m_defaultMouse; }
    bool SetGraphPluginDefaultKeyBindingsFromStdFile(const std::string& path) override;
    bool SetGraphPluginCurrentKeyBindingsFromStdFile(const std::string& path) override;

private:
    // The view's own defaults, in use until told otherwise.
    static qvVeskanKeyboardBindings HardcodedKeyboard();
    static qvVeskanMouseBindings HardcodedMouse();

    qvVeskanKeyboardBindings m_keyboard = HardcodedKeyboard();
    qvVeskanMouseBindings m_mouse = HardcodedMouse();
    qvVeskanKeyboardBindings m_defaultKeyboard = HardcodedKeyboard();
    qvVeskanMouseBindings m_defaultMouse = HardcodedMouse();
};
