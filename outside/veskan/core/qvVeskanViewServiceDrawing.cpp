// Drawing the view's scene with GL 1.x into its window's surface.
#include "outside/veskan/core/qvVeskanViewService.h"

#include <algorithm>
#include <cmath>

#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "platform/qvWindowSurface.h"

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvTPoint3d<double> Vector;

static_assert(sizeof(Point) == 3 * sizeof(float), "the tool path is handed to GL as it is");

const mmedia::qvColor kMachineBoxColor(0.55f, 0.55f, 0.6f);
const mmedia::qvColor kToolpathColor(0.0f, 0.45f, 1.0f);
const mmedia::qvColor kToolColor(1.0f, 0.55f, 0.0f);
// Sides of the tool's cylinder.
constexpr int kToolSegments = 32;
constexpr double kPi = 3.14159265358979323846;

void SetColor(const platform::gl::GLApi& gl, const mmedia::qvColor& color)
{
    gl.Color3f(color.GetRed(), color.GetGreen(), color.GetBlue());
}

Vector ToVector(const Point& p)
{
    return Vector(p.x, p.y, p.z);
}

double Length(const Vector& v)
{
    return std::sqrt(v.Dot(v));
}

// The unit vector, or fallback for a vector without direction.
Vector Normalized(const Vector& v, const Vector& fallback)
{
    const double length = Length(v);
    if (!(length > 0.0) || !std::isfinite(length))
        return fallback;
    return v * (1.0 / length);
}

// A unit vector across direction.
Vector Across(const Vector& direction)
{
    const Vector axes[] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
    const Vector* least = &axes[0];
    for (const Vector& axis : axes)
        if (std::fabs(axis.Dot(direction)) < std::fabs(least->Dot(direction)))
            least = &axis;
    return Normalized(direction.Cross(*least), Vector(1, 0, 0));
}

// The camera's frame: it looks along forward, right and up span the screen.
struct Frame
{
    Vector forward;
    Vector right;
    Vector up;
};

Frame CameraFrame(const qvVeskanView& view)
{
    Frame frame;
    frame.forward =
        Normalized(ToVector(view.GetDirection()), Vector(-1, -1, -1) * (1 / std::sqrt(3.0)));
    Vector right = frame.forward.Cross(ToVector(view.GetUp()));
    // An up along the direction says nothing about the screen's up.
    frame.right = Normalized(right, Across(frame.forward));
    frame.up = frame.right.Cross(frame.forward);
    return frame;
}

void Corners(const Point& low, const Point& high, Vector corners[8])
{
    for (int i = 0; i < 8; ++i)
        corners[i] =
            Vector((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
}

void DrawGradient(const platform::gl::GLApi& gl, const mmedia::qvColorGradient& gradient)
{
    const mmedia::qvColor& start = gradient.GetStartColor();
    const mmedia::qvColor& end = gradient.GetEndColor();
    const mmedia::qvColor middle((start.GetRed() + end.GetRed()) / 2,
                                 (start.GetGreen() + end.GetGreen()) / 2,
                                 (start.GetBlue() + end.GetBlue()) / 2);
    // Colours of the corners bottom left, bottom right, top right, top left:
    // the start on the left, the top, the top left or the bottom left.
    const mmedia::qvColor* corners[4] = {&start, &end, &end, &start};
    switch (gradient.GetKind())
    {
    case mmedia::qvColorGradient::Vertical:
        corners[0] = corners[1] = &end;
        corners[2] = corners[3] = &start;
        break;
    case mmedia::qvColorGradient::DiagonalFalling:
        corners[0] = corners[2] = &middle;
        corners[1] = &end;
        corners[3] = &start;
        break;
    case mmedia::qvColorGradient::DiagonalAscending:
        corners[1] = corners[3] = &middle;
        corners[0] = &start;
        corners[2] = &end;
        break;
    default:
        break;
    }
    const float x[4] = {-1, 1, 1, -1};
    const float y[4] = {-1, -1, 1, 1};
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Disable(GL_DEPTH_TEST);
    gl.ShadeModel(GL_SMOOTH);
    gl.Begin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        SetColor(gl, *corners[i]);
        gl.Vertex2f(x[i], y[i]);
    }
    gl.End();
}

void DrawBoxEdges(const platform::gl::GLApi& gl, const Point& low, const Point& high)
{
    Vector corners[8];
    Corners(low, high, corners);
    gl.Begin(GL_LINES);
    // Corners one bit apart share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((i & bit) == 0)
            {
                gl.Vertex3d(corners[i].x, corners[i].y, corners[i].z);
                const Vector& other = corners[i | bit];
                gl.Vertex3d(other.x, other.y, other.z);
            }
    gl.End();
}

void DrawTool(const platform::gl::GLApi& gl, const qvVeskanViewScene& scene)
{
    const Vector axis = Normalized(ToVector(scene.m_toolAxis), Vector(0, 0, 1));
    const Vector u = Across(axis);
    const Vector v = axis.Cross(u);
    const double radius = scene.m_toolDiameter / 2.0;
    const Vector tip = ToVector(scene.m_toolTip);
    const Vector top = tip + axis * double(scene.m_toolLength);
    Vector rim[kToolSegments + 1];
    for (int i = 0; i <= kToolSegments; ++i)
    {
        const double angle = 2.0 * kPi * (i % kToolSegments) / kToolSegments;
        rim[i] = (u * std::cos(angle) + v * std::sin(angle)) * radius;
    }
    gl.Begin(GL_QUAD_STRIP);
    for (const Vector& r : rim)
    {
        const Vector low = tip + r;
        const Vector high = top + r;
        gl.Vertex3d(low.x, low.y, low.z);
        gl.Vertex3d(high.x, high.y, high.z);
    }
    gl.End();
    for (const Vector* centre : {&tip, &top})
    {
        gl.Begin(GL_TRIANGLE_FAN);
        gl.Vertex3d(centre->x, centre->y, centre->z);
        for (const Vector& r : rim)
        {
            const Vector p = *centre + r;
            gl.Vertex3d(p.x, p.y, p.z);
        }
        gl.End();
    }
}

} // namespace

struct qvVeskanViewService::ToolpathList
{
    GLuint m_name = 0;
    // The path it holds.
    unsigned m_version = 0;
    // The surface it was made on and its context (null when the context is
    // not one the platform knows, as a toolkit's window's may be).
    const platform::gl::qvWindowSurface* m_surface = nullptr;
    platform::gl::GLContextRef m_context;
};

qvVeskanViewService::qvVeskanViewService(HWND window) : m_window(window), m_list(new ToolpathList)
{
}

qvVeskanViewService::~qvVeskanViewService()
{
    if (m_list->m_name == 0)
        return;
    if (!m_list->m_context.IsNull())
    {
        platform::gl::DeleteListsLater(m_list->m_context, m_list->m_name, 1);
        return;
    }
    // A context the platform cannot name is reached through its window,
    // while the window has it; without the window it went with it.
    platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    if (surface != nullptr && surface == m_list->m_surface && surface->MakeCurrent())
        platform::gl::Api().DeleteLists(m_list->m_name, 1);
}

void qvVeskanViewService::ReleaseToolpathList()
{
    // Deleted at once when its context is current, else when it is next.
    platform::gl::DeleteListsLater(m_list->m_context, m_list->m_name, 1);
    *m_list = ToolpathList();
}

void qvVeskanViewService::RenderScene()
{
    Record("RenderScene");
    ++m_renderCount;
    platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    if (surface == nullptr || !surface->MakeCurrent())
        return;
    platform::gl::FlushDeferredDeletes();
    Draw(*surface);
    surface->SwapBuffers();
}

void qvVeskanViewService::Draw(platform::gl::qvWindowSurface& surface)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const bool sized = m_width > 0 && m_height > 0;
    const int width = sized ? m_width : surface.Width();
    const int height = sized ? m_height : surface.Height();
    if (width <= 0 || height <= 0)
        return;
    gl.Viewport(0, 0, width, height);
    // Whatever else used the context, the scene needs plain colours.
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_LINE_SMOOTH);
    gl.Disable(GL_SCISSOR_TEST);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.LineWidth(1.0f);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(m_background.GetRed(), m_background.GetGreen(), m_background.GetBlue(), 1.0f);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_gradientEnabled)
        DrawGradient(gl, m_gradient);

    // The camera.
    const Frame frame = CameraFrame(m_view);
    Point low(-kMinHalfSize, -kMinHalfSize, -kMinHalfSize);
    Point high(kMinHalfSize, kMinHalfSize, kMinHalfSize);
    if (m_hasFitBounds)
    {
        low = m_fitMin;
        high = m_fitMax;
    }
    else if (m_scene.m_hasTool)
    {
        low = high = m_scene.m_toolTip;
    }
    const Vector centre = (ToVector(low) + ToVector(high)) * 0.5;
    Vector corners[8];
    Corners(low, high, corners);
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    double reach = 0.0;
    for (const Vector& corner : corners)
    {
        const Vector offset = corner - centre;
        halfWidth = std::max(halfWidth, std::fabs(offset.Dot(frame.right)));
        halfHeight = std::max(halfHeight, std::fabs(offset.Dot(frame.up)));
        reach = std::max(reach, Length(offset));
    }
    const double aspect = double(width) / height;
    double halfSize = std::max(halfHeight, halfWidth / aspect);
    if (halfSize < kMinHalfSize)
        halfSize = kMinHalfSize;
    const double zoom = m_zoom > 0.0f && std::isfinite(m_zoom) ? m_zoom : 1.0;
    halfSize *= kFitMargin / zoom;
    // The depth range holds the bounds and the tool wherever it stands.
    if (m_scene.m_hasTool)
    {
        const Vector tip = ToVector(m_scene.m_toolTip);
        const Vector axis = Normalized(ToVector(m_scene.m_toolAxis), Vector(0, 0, 1));
        const double extra = m_scene.m_toolDiameter / 2.0;
        reach = std::max(reach, Length(tip - centre) + extra);
        reach = std::max(reach, Length(tip + axis * double(m_scene.m_toolLength) - centre) + extra);
    }
    reach += kMinHalfSize;
    const Vector eye = centre - frame.forward * (2.0 * reach);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(-halfSize * aspect, halfSize * aspect, -halfSize, halfSize, reach, 3.0 * reach);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Translated(m_pan.x, m_pan.y, 0.0);
    gl.gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, frame.up.x, frame.up.y,
                 frame.up.z);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);

    if (m_scene.m_hasMachineBox && m_housing.shown)
    {
        SetColor(gl, kMachineBoxColor);
        DrawBoxEdges(gl, m_scene.m_machineMin, m_scene.m_machineMax);
    }
    if (m_toolpath.shown)
        DrawToolpath(surface);
    if (m_scene.m_hasTool && m_tools.shown)
    {
        SetColor(gl, kToolColor);
        DrawTool(gl, m_scene);
    }
    gl.Flush();
}

void qvVeskanViewService::DrawToolpath(platform::gl::qvWindowSurface& surface)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const platform::gl::GLContextRef context = platform::gl::Current();
    if (m_list->m_name != 0)
    {
        const bool here =
            m_list->m_surface == &surface && m_list->m_context.Context() == context.Context() &&
            m_list->m_context.Display() == context.Display() && gl.IsList(m_list->m_name);
        if (!here)
            ReleaseToolpathList();
        else if (m_list->m_version != m_toolpathVersion)
        {
            // Its context is current: gone at once, whether the platform
            // knows the context or not.
            gl.DeleteLists(m_list->m_name, 1);
            *m_list = ToolpathList();
        }
    }
    const qvVeskanViewScene::Points* points = m_scene.m_toolpath.get();
    if (points == nullptr || points->size() < 2)
        return;
    SetColor(gl, kToolpathColor);
    if (m_list->m_name != 0)
    {
        gl.CallList(m_list->m_name);
        return;
    }
    // Made once per path and context: a million moves are not sent each frame.
    const GLuint name = gl.GenLists(1);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, sizeof(Point), points->data());
    if (name != 0)
    {
        gl.NewList(name, GL_COMPILE_AND_EXECUTE);
        gl.DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(points->size()));
        gl.EndList();
        m_list->m_name = name;
        m_list->m_version = m_toolpathVersion;
        m_list->m_surface = &surface;
        m_list->m_context = context;
    }
    else
        gl.DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(points->size()));
    gl.DisableClientState(GL_VERTEX_ARRAY);
}
