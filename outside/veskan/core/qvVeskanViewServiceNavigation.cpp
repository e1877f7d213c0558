// The view's navigation: the mouse and the keys pan, turn and zoom its
// camera by the bindings in use at each event.
#include "outside/veskan/core/qvVeskanViewService.h"

#include <algorithm>
#include <cmath>

#include "platform/qvGL.h"
#include "platform/qvWindowSurface.h"

namespace
{

typedef cadcam::qvTPoint3d<double> Vector;

constexpr uint32_t kLeftButton = 256;
constexpr uint32_t kRightButton = 512;
// The sum of the two single codes, 256 + 512, so the held bits of both buttons together read as
// this code.
constexpr uint32_t kLeftRightButton = 768;
constexpr uint32_t kWheel = 2048;
constexpr uint32_t kLeftDoubleClick = 4096;
// The keys never tell an extended key apart; bindings made elsewhere may.
constexpr uint16_t kModifierMask = misc::qvActionKeyBinding::kShift |
                                   misc::qvActionKeyBinding::kCtrl | misc::qvActionKeyBinding::kAlt;
constexpr double kNavigationPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kNavigationPi / 180.0;
// Beyond these a float camera loses its picture.
constexpr float kMinZoom = 1e-4f;
constexpr float kMaxZoom = 1e5f;
// Half the trackball's radius squared: beyond it (of the window's smaller
// half side) the ball goes over into a hyperbolic sheet, so that a drag
// outside the ball still turns the scene smoothly.
constexpr double kSphereSheet = 0.5;

// An unbound action has key 0 and matches nothing, not even code 0. The modifiers must agree
// exactly within the mask: a Ctrl binding does not answer to Ctrl+Shift, while bits outside the
// mask are ignored on both sides.
bool Matches(const misc::qvActionKeyBinding& binding, uint32_t code, uint16_t modifiers)
{
    return binding.GetBoundKey() != 0 && binding.GetBoundKey() == code &&
           (binding.GetKeyModifier() & kModifierMask) == (modifiers & kModifierMask);
}

// Row r of the camera's turn: the screen's right, up and towards the eye.
Vector ScreenAxis(const qvVeskanViewService::Camera& camera, int r)
{
    const std::array<double, 16>& m = camera.m_modelview;
    // The matrix is stored by columns, so a row's elements lie four apart: r = 1 reads m[1], m[5]
    // and m[9].
    return Vector(m[0 + r], m[4 + r], m[8 + r]);
}

// The point's place in eye coordinates.
Vector ToEye(const qvVeskanViewService::Camera& camera, const Vector& p)
{
    const std::array<double, 16>& m = camera.m_modelview;
    return Vector(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                  m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Undoes ToEye: takes the translation off first, then multiplies by the transposed turn. The
// transpose is the inverse only while the three axes are unit and perpendicular, so a scale put
// into the modelview would break this.
Vector FromEye(const qvVeskanViewService::Camera& camera, const Vector& eye)
{
    const std::array<double, 16>& m = camera.m_modelview;
    const Vector local(eye.x - m[12], eye.y - m[13], eye.z - m[14]);
    return ScreenAxis(camera, 0) * local.x + ScreenAxis(camera, 1) * local.y +
           ScreenAxis(camera, 2) * local.z;
}

// v turned by the angle about the unit axis (right-handed).
Vector Rotated(const Vector& v, const Vector& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rodrigues' formula, which needs the unit axis. Turning (1, 0, 0) about (0, 0, 1) by 90
    // degrees has c = 0 and s = 1, which leaves the cross product (0, 1, 0).
    return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1.0 - c));
}

cadcam::qvTPoint3d<float> ToFloat(const Vector& v)
{
    return cadcam::qvTPoint3d<float>(static_cast<float>(v.x), static_cast<float>(v.y),
                                     static_cast<float>(v.z));
}

Vector ToDouble(const cadcam::qvTPoint3d<float>& v)
{
    return Vector(v.x, v.y, v.z);
}

float ClampZoom(double zoom)
{
    // The lower limit keeps the zoom above zero; ZoomAt divides by the result.
    return static_cast<float>(std::min<double>(std::max<double>(zoom, kMinZoom), kMaxZoom));
}

// The pixel on the trackball, in screen axes.
Vector OnSphere(int x, int y, int width, int height)
{
    const double radius = std::max(1.0, std::min(width, height) / 2.0);
    const double sx = (x + 0.5 - width / 2.0) / radius;
    const double sy = (height / 2.0 - (y + 0.5)) / radius;
    const double d2 = sx * sx + sy * sy;
    // The two surfaces meet without a jump: at d2 = 0.5 both give 0.7071. Further out the height
    // only sinks towards zero, 0.25 at two radii, where the ball's own formula would take the root
    // of a negative number.
    const double sz = d2 <= kSphereSheet ? std::sqrt(1.0 - d2) : kSphereSheet / std::sqrt(d2);
    const Vector v(sx, sy, sz);
    return v * (1.0 / std::sqrt(v.Dot(v)));
}

} // namespace

// Takes the stored size when both sides are positive, otherwise both sides from the window's
// surface. Neither result is below 1, because the callers divide by them.
void qvVeskanViewService::DrawingSize(int& width, int& height) const
{
    width = m_width;
    height = m_height;
    if (width > 0 && height > 0)
        return;
    const platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    width = surface != nullptr ? surface->Width() : 0;
    height = surface != nullptr ? surface->Height() : 0;
    // A window not yet sized still has a scale.
    width = std::max(width, 1);
    height = std::max(height, 1);
}

// Leaves m_pan alone, so the zoom is about the window's centre, unlike ZoomAt.
void qvVeskanViewService::ZoomIn()
{
    Record("ZoomIn");
    m_zoom = ClampZoom(double(m_zoom) * kKeyZoomStep);
}

void qvVeskanViewService::ZoomOut()
{
    Record("ZoomOut");
    m_zoom = ClampZoom(double(m_zoom) / kKeyZoomStep);
}

// Turns the scene about the pivot by changing m_view, then corrects the zoom and the pan so that
// the scale and the pivot's pixel stay as they were. Both corrections compare the camera before
// the change with the one after it, so the order of the steps matters.
void qvVeskanViewService::Turn(const Vector& axis, double angle, const Vector& pivot)
{
    const double length = std::sqrt(axis.Dot(axis));
    // Written as a negation so that a NaN length is turned away together with zero.
    if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(angle))
        return;
    const Vector unit = axis * (1.0 / length);
    int width = 0, height = 0;
    DrawingSize(width, height);
    const Camera before = GetCamera(width, height);
    // The camera turns the other way round the scene.
    m_view = qvVeskanView(ToFloat(Rotated(ToDouble(m_view.GetDirection()), unit, -angle)),
                          ToFloat(Rotated(ToDouble(m_view.GetUp()), unit, -angle)));
    // Taken while m_zoom is still the old one, so the ratio below holds just the change in
    // fitting. If the vertical scale falls from 0.02 to 0.01, the zoom doubles.
    const Camera after = GetCamera(width, height);
    // Fitting depends on the direction; the scale on the screen must not.
    m_zoom = ClampZoom(double(m_zoom) * before.m_projection[5] / after.m_projection[5]);
    // The pan is in eye units. Only x and y are put back, since depth does not move a point on an
    // orthographic screen.
    const Vector was = ToEye(before, pivot);
    const Vector is = ToEye(after, pivot);
    m_pan.x += static_cast<float>(was.x - is.x);
    m_pan.y += static_cast<float>(was.y - is.y);
}

// The axis is 0 for the screen's right, 1 for up and 2 for towards the eye. It is read from the
// camera at the call, so a second turn in a row uses the axes the first one left.
void qvVeskanViewService::TurnOnScreen(int screenAxis, double angle, const Vector& pivot)
{
    int width = 0, height = 0;
    DrawingSize(width, height);
    Turn(ScreenAxis(GetCamera(width, height), screenAxis), angle, pivot);
}

void qvVeskanViewService::ZoomAt(double factor, int x, int y)
{
    int width = 0, height = 0;
    DrawingSize(width, height);
    const Camera camera = GetCamera(width, height);
    // Orthographic: every point along the pixel's ray stays on the pixel, so
    // its depth does not matter.
    const double eyeX = (2.0 * (x + 0.5) / width - 1.0) / camera.m_projection[0];
    const double eyeY = (1.0 - 2.0 * (y + 0.5) / height) / camera.m_projection[5];
    const float zoom = ClampZoom(double(m_zoom) * factor);
    // Taken from the clamped zoom, so at a limit the ratio is 1 and the picture does not drift.
    // With eyeX = 10 and a doubled zoom the ratio is 0.5 and the pan moves by -5: the point lands
    // at 5, which at twice the scale is the same pixel.
    const double ratio = double(m_zoom) / zoom;
    m_pan.x += static_cast<float>(eyeX * (ratio - 1.0));
    m_pan.y += static_cast<float>(eyeY * (ratio - 1.0));
    m_zoom = zoom;
}

void qvVeskanViewService::PanPixels(double dx, double dy)
{
    int width = 0, height = 0;
    DrawingSize(width, height);
    const Camera camera = GetCamera(width, height);
    // The window spans 2 units of clip space. With a projection scale of 0.01 and 200 pixels, one
    // pixel is 2 / (0.01 * 200) = 1 eye unit. The vertical pan is subtracted because window rows
    // count downwards.
    m_pan.x += static_cast<float>(dx * 2.0 / (camera.m_projection[0] * width));
    m_pan.y -= static_cast<float>(dy * 2.0 / (camera.m_projection[5] * height));
}

// Finds the scene point at the pixel, starting from the depth of the camera's centre and replacing
// it by the drawn depth where there is one. Without a surface, outside the window or over the
// background, the centre's depth stands.
Vector qvVeskanViewService::PointUnderCursor(int x, int y)
{
    int width = 0, height = 0;
    DrawingSize(width, height);
    const Camera camera = GetCamera(width, height);
    Vector eye(0.0, 0.0, ToEye(camera, camera.m_centre).z);
    eye.x = (2.0 * (x + 0.5) / width - 1.0) / camera.m_projection[0];
    eye.y = (1.0 - 2.0 * (y + 0.5) / height) / camera.m_projection[5];
    platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    if (surface != nullptr && x >= 0 && y >= 0 && x < width && y < height && surface->MakeCurrent())
    {
        // Drawn now without showing it: what the window shows may be older
        // than the camera, and a shown buffer's depth is not kept.
        Draw(*surface);
        GLfloat depth = 1.0f;
        const platform::gl::GLApi& gl = platform::gl::Api();
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL counts rows from the bottom: in a window 600 high, row 0 is read as 599.
        gl.ReadPixels(x, height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // A depth of 1 is the far end, taken as nothing drawn. Otherwise the projection is undone:
        // with projection[10] = -0.01 and projection[14] = 0, a depth of 0.25 becomes -0.5 and
        // then eye.z = 50.
        if (depth < 1.0f)
            eye.z = (2.0 * depth - 1.0 - camera.m_projection[14]) / camera.m_projection[10];
    }
    return FromEye(camera, eye);
}

// Returns true when the press itself zoomed. Starting a drag returns false, as the camera moves
// only with the OnMouseMove calls that follow.
bool qvVeskanViewService::OnMouseButtonDown(uint32_t button, uint16_t modifiers, int x, int y)
{
    const qvVeskanMouseBindings& mouse = m_mouse;
    if (button == kLeftDoubleClick)
    {
        const bool zoomIn = Matches(mouse.GetPositionZoomInBinding(), button, modifiers);
        if (zoomIn || Matches(mouse.GetPositionZoomOutBinding(), button, modifiers))
        {
            ZoomAt(zoomIn ? kWheelZoomStep : 1.0 / kWheelZoomStep, x, y);
            return true;
        }
        // No camera action of its own: the second press of the left button.
        button = kLeftButton;
    }
    m_heldButtons |= button;
    const uint32_t both = kLeftButton | kRightButton;
    // While both are held the pair's code replaces the single one: left, then right, gives 256 |
    // 512 = 768, and a binding on the right button alone no longer matches.
    const uint32_t code = (m_heldButtons & both) == both ? kLeftRightButton : button;
    if (Matches(mouse.GetPositionZoomInBinding(), code, modifiers))
    {
        m_drag = Drag();
        ZoomAt(kWheelZoomStep, x, y);
        return true;
    }
    if (Matches(mouse.GetPositionZoomOutBinding(), code, modifiers))
    {
        m_drag = Drag();
        ZoomAt(1.0 / kWheelZoomStep, x, y);
        return true;
    }
    const struct
    {
        // The first match wins, so of two actions bound alike the one listed earlier is taken.
        const misc::qvActionKeyBinding& binding;
        DragAction action;
    } drags[] = {
        {mouse.GetPaneBinding(), DragAction::Pan},
        {mouse.GetRotateBinding(), DragAction::Rotate},
        {mouse.GetRotateSphere(), DragAction::RotateSphere},
        {mouse.GetRotateAroundCursor(), DragAction::RotateAroundCursor},
        {mouse.GetZoomBinding(), DragAction::Zoom},
        {mouse.GetPositionZoomBinding(), DragAction::PositionZoom},
        {mouse.GetPositionZoomInvertBinding(), DragAction::PositionZoomInvert},
    };
    // Cleared before the search, so a press that matches nothing also ends a drag in progress.
    m_drag = Drag();
    for (const auto& drag : drags)
        if (Matches(drag.binding, code, modifiers))
        {
            m_drag.action = drag.action;
            break;
        }
    // x and y follow the cursor from move to move, while pressX and pressY stay where the button
    // went down, for the position zooms.
    m_drag.x = m_drag.pressX = x;
    m_drag.y = m_drag.pressY = y;
    // Found once, at the press: finding it draws the scene, and asking again during the drag could
    // slide the pivot to another point.
    if (m_drag.action == DragAction::RotateAroundCursor)
        m_drag.pivot = PointUnderCursor(x, y);
    return false;
}

// Clears just the released button's bit. With the left still held, pressing the right again gives
// the pair's code anew.
bool qvVeskanViewService::OnMouseButtonUp(uint32_t button, int, int)
{
    if (button == kLeftDoubleClick)
        button = kLeftButton;
    m_heldButtons &= ~button;
    // The button left held starts nothing until it is pressed again.
    m_drag = Drag();
    return false;
}

bool qvVeskanViewService::OnMouseMove(int x, int y)
{
    if (m_drag.action == DragAction::None)
        return false;
    const int dx = x - m_drag.x;
    const int dy = y - m_drag.y;
    if (dx == 0 && dy == 0)
        return false;
    const int fromX = m_drag.x;
    const int fromY = m_drag.y;
    int width = 0, height = 0;
    DrawingSize(width, height);
    const double perPixel = kDragDegreesPerPixel * kRadiansPerDegree;
    switch (m_drag.action)
    {
    case DragAction::Pan:
        PanPixels(dx, dy);
        break;
    case DragAction::Rotate:
    case DragAction::RotateAroundCursor:
    {
        const Vector pivot =
            m_drag.action == DragAction::Rotate ? GetCamera(width, height).m_centre : m_drag.pivot;
        // Across the screen about its up, along it about its right: the
        // scene's near side follows the cursor.
        if (dx != 0)
            TurnOnScreen(1, dx * perPixel, pivot);
        if (dy != 0)
            TurnOnScreen(0, dy * perPixel, pivot);
        break;
    }
    case DragAction::RotateSphere:
    {
        const Camera camera = GetCamera(width, height);
        const Vector from = OnSphere(fromX, fromY, width, height);
        const Vector to = OnSphere(x, y, width, height);
        // The axis is in screen axes and is carried into the scene below. From (0, 0, 1) to about
        // (0.1, 0, 0.995) it is (0, 0.1, 0), the screen's up, and the angle is about 0.1 radian.
        const Vector axis = from.Cross(to);
        const double angle = std::atan2(std::sqrt(axis.Dot(axis)), from.Dot(to));
        Turn(ScreenAxis(camera, 0) * axis.x + ScreenAxis(camera, 1) * axis.y +
                 ScreenAxis(camera, 2) * axis.z,
             angle, camera.m_centre);
        break;
    }
    // The exponential makes steps add up: 10 pixels up and 10 down give the old zoom back, unless
    // a limit was met.
    case DragAction::Zoom:
        // Upwards zooms in, about the window's centre.
        m_zoom = ClampZoom(double(m_zoom) * std::exp(-dy * kDragZoomPerPixel));
        break;
    case DragAction::PositionZoom:
    case DragAction::PositionZoomInvert:
    {
        // Upwards dy is negative, so -1 makes an upward drag zoom in and 1 makes it zoom out.
        const double sign = m_drag.action == DragAction::PositionZoom ? -1.0 : 1.0;
        ZoomAt(std::exp(sign * dy * kDragZoomPerPixel), m_drag.pressX, m_drag.pressY);
        break;
    }
    case DragAction::None:
        break;
    }
    // Each move applies just the step since the last one, so the position must be stored after it.
    m_drag.x = x;
    m_drag.y = y;
    return true;
}

bool qvVeskanViewService::OnMouseWheel(int notches, uint16_t modifiers, int x, int y)
{
    if (notches == 0)
        return false;
    const qvVeskanMouseBindings& mouse = m_mouse;
    // The first two bindings follow the wheel's direction, the last two ignore it: for -2 notches
    // PositionZoom gives -2 but PositionZoomIn gives 2.
    double exponent = 0.0;
    if (Matches(mouse.GetPositionZoomBinding(), kWheel, modifiers))
        exponent = notches;
    else if (Matches(mouse.GetPositionZoomInvertBinding(), kWheel, modifiers))
        exponent = -notches;
    else if (Matches(mouse.GetPositionZoomInBinding(), kWheel, modifiers))
        exponent = std::abs(notches);
    else if (Matches(mouse.GetPositionZoomOutBinding(), kWheel, modifiers))
        exponent = -std::abs(notches);
    else
        return false;
    ZoomAt(std::pow(double(kWheelZoomStep), exponent), x, y);
    return true;
}

// Tries the turns, then the standard views, then zooms and pans. The first match acts and returns
// true; a key bound to nothing here returns false and leaves the camera alone.
bool qvVeskanViewService::OnKeyDown(uint32_t key, uint16_t modifiers, int x, int y)
{
    const qvVeskanKeyboardBindings& keys = m_keyboard;
    const auto is = [&](const misc::qvActionKeyBinding& binding)
    { return Matches(binding, key, modifiers); };
    int width = 0, height = 0;
    DrawingSize(width, height);
    // Keys at the cursor act at the centre when it is outside the window.
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        x = width / 2;
        y = height / 2;
    }
    const Vector centre = GetCamera(width, height).m_centre;
    const double step = kKeyRotateDegrees * kRadiansPerDegree;
    const double quarter = kNavigationPi / 2.0;
    // Sideways pans use the height too, so all four directions move by the same number of pixels.
    const double pan = kKeyPanFraction * height;
    // Screen axis and angle of each turning key: the near side of the
    // scene moves the way the key says; clockwise as the screen shows it.
    const struct
    {
        const misc::qvActionKeyBinding& binding;
        int axis;
        // Right-handed about the screen axis: a positive angle moves the near side right about
        // axis 1 and down about axis 0, and turns counterclockwise about axis 2, which points at
        // the viewer.
        double angle;
    } turns[] = {
        {keys.GetCenterRotateLeftBinding(), 1, -step},
        {keys.GetCenterRotateRightBinding(), 1, step},
        {keys.GetCenterRotateUpBinding(), 0, -step},
        {keys.GetCenterRotateDownBinding(), 0, step},
        {keys.GetCenterRotateCWBinding(), 2, -step},
        {keys.GetCenterRotateCCWBinding(), 2, step},
        {keys.GetCenterRotateLeft90Binding(), 1, -quarter},
        {keys.GetCenterRotateRight90Binding(), 1, quarter},
        {keys.GetCenterRotateUp90Binding(), 0, -quarter},
        {keys.GetCenterRotateDown90Binding(), 0, quarter},
    };
    for (const auto& turn : turns)
        if (is(turn.binding))
        {
            TurnOnScreen(turn.axis, turn.angle, centre);
            return true;
        }
    const struct
    {
        const misc::qvActionKeyBinding& binding;
        qvVeskanView (qvVeskanView::*make)() const;
    } views[] = {
        {keys.GetViewFrontBinding(), &qvVeskanView::CreateFront},
        {keys.GetViewBackBinding(), &qvVeskanView::CreateBack},
        {keys.GetViewLeftBinding(), &qvVeskanView::CreateLeft},
        {keys.GetViewRightBinding(), &qvVeskanView::CreateRight},
        {keys.GetViewTopBinding(), &qvVeskanView::CreateTop},
        {keys.GetViewBottomBinding(), &qvVeskanView::CreateBottom},
        {keys.GetViewIsoBinding(), &qvVeskanView::CreateIso},
    };
    for (const auto& view : views)
        if (is(view.binding))
        {
            // The new view is made from the current one and goes in through SetCurrentView,
            // whereas Turn writes m_view itself.
            SetCurrentView((m_view.*view.make)());
            return true;
        }
    if (is(keys.GetZoomInBinding()))
        ZoomIn();
    else if (is(keys.GetZoomOutBinding()))
        ZoomOut();
    else if (is(keys.GetPositionZoomInBinding()))
        ZoomAt(kKeyZoomStep, x, y);
    else if (is(keys.GetPositionZoomOutBinding()))
        ZoomAt(1.0 / kKeyZoomStep, x, y);
    else if (is(keys.GetFitToScreenBinding()))
        FitToScreen();
    // The scene moves the way the arrow points.
    else if (is(keys.GetPaneUpBinding()))
        PanPixels(0.0, -pan);
    else if (is(keys.GetPaneDownBinding()))
        PanPixels(0.0, pan);
    else if (is(keys.GetPaneLeftBinding()))
        PanPixels(-pan, 0.0);
    else if (is(keys.GetPaneRightBinding()))
        PanPixels(pan, 0.0);
    else
        return false;
    return true;
}
