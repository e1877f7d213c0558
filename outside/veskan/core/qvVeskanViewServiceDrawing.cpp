// Drawing the view's scene with GL 1.x into its window's surface.
#include "outside/veskan/core/qvVeskanViewService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "platform/qvWindowSurface.h"
#include "verifier/api/qvVeskanVerifier.h"

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvTPoint3d<double> Vector;

static_assert(sizeof(Point) == 3 * sizeof(float), "the tool path is handed to GL as it is");

const mmedia::qvColor kMachineBoxColor(0.55f, 0.55f, 0.6f);
const mmedia::qvColor kToolpathColor(0.0f, 0.45f, 1.0f);
const mmedia::qvColor kToolColor(1.0f, 0.55f, 0.0f);
// Of a pixel's width in normalised coordinates (two per window).
constexpr float kGradientInset = 0.98f;
// What a transparent object lets through when its own look has none.
constexpr float kSeeThrough = 0.5f;
// The compass and the ruler, in pixels.
constexpr double kCompassLength = 40.0;
constexpr double kDecorationMargin = 12.0;
constexpr double kRulerPixels = 100.0;
constexpr double kRulerTickPixels = 6.0;
const mmedia::qvColor kRulerColor(0.0f, 0.0f, 0.0f);
const mmedia::qvColor kCenterPointColor(0.0f, 0.0f, 0.0f);
// x, y and z.
const mmedia::qvColor kAxisColors[3] = {mmedia::qvColor(1.0f, 0.0f, 0.0f),
                                        mmedia::qvColor(0.0f, 0.7f, 0.0f),
                                        mmedia::qvColor(0.0f, 0.0f, 1.0f)};
// The centre points' arms, in pixels.
constexpr double kMarkerPixels = 10.0;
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

void DrawGradient(const platform::gl::GLApi& gl, const mmedia::qvColorGradient& gradient, int width,
                  int height)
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
    // The corners a hundredth of a pixel beyond the corner pixels' centres:
    // those pixels get the corner colours themselves and are still covered.
    const float outX = 1.0f - kGradientInset / static_cast<float>(std::max(width, 1));
    const float outY = 1.0f - kGradientInset / static_cast<float>(std::max(height, 1));
    const float x[4] = {-outX, outX, outX, -outX};
    const float y[4] = {-outY, -outY, outY, outY};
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

// A closed cylinder of the tool's axis from along it by start to start + length.
void DrawCylinder(const platform::gl::GLApi& gl, const qvVeskanViewScene& scene, double start,
                  double length, double diameter)
{
    const Vector axis = Normalized(ToVector(scene.m_toolAxis), Vector(0, 0, 1));
    const Vector u = Across(axis);
    const Vector v = axis.Cross(u);
    const double radius = diameter / 2.0;
    const Vector tip = ToVector(scene.m_toolTip) + axis * start;
    const Vector top = tip + axis * length;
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

void SetColor(const platform::gl::GLApi& gl, const mmedia::qvColor& color, float transparency)
{
    gl.Color4f(color.GetRed(), color.GetGreen(), color.GetBlue(), 1.0f - transparency);
}

// Transparent things are drawn last, blended, leaving the depth as it is.
void BeginTransparent(const platform::gl::GLApi& gl, bool transparent)
{
    if (transparent)
    {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
    }
    else
    {
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);
    }
}

void DrawTool(const platform::gl::GLApi& gl, const qvVeskanViewScene& scene, bool transparentPass,
              bool transparent)
{
    if (!scene.m_hasToolLook)
    {
        if (transparent != transparentPass)
            return;
        SetColor(gl, kToolColor, transparent ? kSeeThrough : 0.0f);
        DrawCylinder(gl, scene, 0.0, scene.m_toolLength, scene.m_toolDiameter);
        return;
    }
    // The cutting part from the tip, then the shank and the holder.
    double start = 0.0;
    for (size_t k = 0; k < scene.m_toolParts.size(); ++k)
    {
        const qvVeskanViewScene::ToolPart& part = scene.m_toolParts[k];
        const double length = k == 0 ? scene.m_toolLength : part.m_length;
        const double diameter = k == 0 ? scene.m_toolDiameter : part.m_diameter;
        float clear = part.m_transparency;
        if (transparent && clear <= 0.0f)
            clear = kSeeThrough;
        if (part.m_shown && length > 0.0 && diameter > 0.0 && (clear > 0.0f) == transparentPass)
        {
            SetColor(gl, part.m_color, clear);
            DrawCylinder(gl, scene, start, length, diameter);
        }
        start += std::max(length, 0.0);
    }
}

void DrawMesh(const platform::gl::GLApi& gl, const cadcam::qvTMesh<float>& mesh)
{
    const auto& points = *mesh.GetPointList();
    const auto& triangles = *mesh.GetTriangleList();
    gl.Begin(GL_TRIANGLES);
    for (const auto& triangle : triangles)
        for (unsigned corner = 0; corner < 3; ++corner)
        {
            const uint32_t index = triangle.GetTriangleVertexIndex(corner);
            if (index < points.size())
                gl.Vertex3fv(&points[index].x);
        }
    gl.End();
}

// The product a x b of column-major matrices.
std::array<double, 16> Multiply(const std::array<double, 16>& a, const std::array<double, 16>& b)
{
    std::array<double, 16> product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                product[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return product;
}

// The verifier lights what it draws with the host's lights: one from
// slightly above and behind the eye, fixed to the eye (set at an identity
// modelview), with enough ambient light that faces turned away stay in
// their colour. Its normals are not all of unit length and its faces are
// seen from both sides.
void SetUpStockLight(const platform::gl::GLApi& gl)
{
    const GLfloat position[4] = {0.25f, 0.35f, 1.0f, 0.0f};
    const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    gl.Lightfv(GL_LIGHT0, GL_POSITION, position);
    gl.PopMatrix();
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, none);
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // The colour of each vertex is its material's.
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_COLOR_MATERIAL);
    gl.Enable(GL_NORMALIZE);
    gl.Enable(GL_LIGHT0);
    gl.ShadeModel(GL_SMOOTH);
}

void DrawStock(const platform::gl::GLApi& gl, qvVeskanVerifier& verifier)
{
    gl.PushAttrib(GL_ALL_ATTRIB_BITS);
    SetUpStockLight(gl);
    verifier.Draw();
    gl.PopAttrib();
    // What the verifier leaves beyond the attributes.
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_CULL_FACE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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
    if (m_beforeRender)
        m_beforeRender();
    platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    if (surface == nullptr || !surface->MakeCurrent())
        return;
    platform::gl::FlushDeferredDeletes();
    Draw(*surface);
    surface->SwapBuffers();
}

qvVeskanViewService::Camera qvVeskanViewService::GetCamera(int width, int height) const
{
    const Frame frame = CameraFrame(m_view);
    Point low(-kMinHalfSize, -kMinHalfSize, -kMinHalfSize);
    Point high(kMinHalfSize, kMinHalfSize, kMinHalfSize);
    if (m_hasFrameBox)
    {
        low = m_frameMin;
        high = m_frameMax;
    }
    else if (m_hasFitBounds)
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
    // A framed object's surroundings stay within the depth range.
    if (m_hasFrameBox && m_hasFitBounds)
    {
        Corners(m_fitMin, m_fitMax, corners);
        for (const Vector& corner : corners)
            reach = std::max(reach, Length(corner - centre));
    }
    const double aspect = height > 0 ? double(width) / height : 1.0;
    double halfSize = std::max(halfHeight, halfWidth / aspect);
    if (halfSize < kMinHalfSize)
        halfSize = kMinHalfSize;
    const double zoom = m_zoom > 0.0f && std::isfinite(m_zoom) ? m_zoom : 1.0;
    halfSize *= kFitMargin / zoom;
    // The depth range holds the bounds and the tool wherever it stands, and
    // parts that moved away from where they were fitted.
    if (m_scene.m_hasTool)
    {
        const Vector tip = ToVector(m_scene.m_toolTip);
        const Vector axis = Normalized(ToVector(m_scene.m_toolAxis), Vector(0, 0, 1));
        const double extra = m_scene.m_toolDiameter / 2.0;
        reach = std::max(reach, Length(tip - centre) + extra);
        reach = std::max(reach, Length(tip + axis * double(m_scene.m_toolLength) - centre) + extra);
    }
    reach += kMinHalfSize;
    const Vector eye = centre - frame.forward * (3.0 * reach);
    const double nearPlane = reach;
    const double farPlane = 5.0 * reach;

    Camera camera;
    camera.m_centre = centre;
    // Ortho(left, right, bottom, top, near, far).
    const double right = halfSize * aspect;
    const double top = halfSize;
    camera.m_projection = {1.0 / right,
                           0,
                           0,
                           0,
                           0,
                           1.0 / top,
                           0,
                           0,
                           0,
                           0,
                           -2.0 / (farPlane - nearPlane),
                           0,
                           0,
                           0,
                           -(farPlane + nearPlane) / (farPlane - nearPlane),
                           1};
    // Screen right, up and backwards as the rows; the eye at the origin; the
    // pan after.
    const Vector rows[3] = {frame.right, frame.up, frame.forward * -1.0};
    std::array<double, 16> view{};
    for (int r = 0; r < 3; ++r)
    {
        view[0 * 4 + r] = rows[r].x;
        view[1 * 4 + r] = rows[r].y;
        view[2 * 4 + r] = rows[r].z;
        view[3 * 4 + r] = -rows[r].Dot(eye);
    }
    view[15] = 1.0;
    std::array<double, 16> pan = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, m_pan.x, m_pan.y, 0, 1};
    camera.m_modelview = Multiply(pan, view);
    return camera;
}

bool qvVeskanViewService::ShowsKind(int kind, Visibility& visibility) const
{
    switch (kind)
    {
    case 6:
        visibility = m_workpiece;
        break;
    case 7:
        visibility = m_stock;
        break;
    case 9:
        visibility = m_initialStock;
        break;
    case 13:
        visibility = m_fixture;
        break;
    default:
        visibility = m_housing;
        break;
    }
    return visibility.shown;
}

void qvVeskanViewService::DrawParts(bool transparentPass)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // In material mode the verifier draws the stock as cut.
    const bool material = m_scene.m_verifier != nullptr;
    for (const qvVeskanViewScene::Part& part : m_scene.m_parts)
    {
        Visibility visibility{};
        if (!part.m_visible || !ShowsKind(part.m_kind, visibility) ||
            (material && part.m_kind == 7))
            continue;
        float clear = part.m_transparency;
        if (visibility.transparent && clear <= 0.0f)
            clear = kSeeThrough;
        if ((clear > 0.0f) != transparentPass)
            continue;
        SetColor(gl, part.m_color, clear);
        gl.PushMatrix();
        gl.MultMatrixf(part.m_matrix.data());
        if (transparentPass)
        {
            // Its nearest surface alone is blended: the depth first.
            gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            gl.DepthMask(GL_TRUE);
            DrawMesh(gl, *part.m_mesh);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.DepthMask(GL_FALSE);
            gl.DepthFunc(GL_EQUAL);
        }
        DrawMesh(gl, *part.m_mesh);
        gl.DepthFunc(GL_LEQUAL);
        gl.PopMatrix();
    }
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
        DrawGradient(gl, m_gradient, width, height);

    const Camera camera = GetCamera(width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixd(camera.m_projection.data());
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixd(camera.m_modelview.data());
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);

    // A machine without bodies shows its travels.
    if (m_scene.m_hasMachineBox && m_housing.shown && m_scene.m_parts.empty())
    {
        SetColor(gl, kMachineBoxColor);
        DrawBoxEdges(gl, m_scene.m_machineMin, m_scene.m_machineMax);
    }
    DrawParts(false);
    gl.PushMatrix();
    gl.MultMatrixf(m_scene.m_workpieceFrame.data());
    if (m_scene.m_verifier != nullptr && m_stock.shown)
        DrawStock(gl, *m_scene.m_verifier);
    if (m_toolpath.shown)
        DrawToolpath(surface);
    if (m_scene.m_hasTool && m_tools.shown)
        DrawTool(gl, m_scene, false, m_tools.transparent);
    gl.PopMatrix();

    BeginTransparent(gl, true);
    DrawParts(true);
    if (m_scene.m_hasTool && m_tools.shown)
    {
        gl.PushMatrix();
        gl.MultMatrixf(m_scene.m_workpieceFrame.data());
        DrawTool(gl, m_scene, true, m_tools.transparent);
        gl.PopMatrix();
    }
    BeginTransparent(gl, false);
    DrawMarkers(camera, height);
    DrawDecorations(width, height);
    gl.Flush();
}

bool qvVeskanViewService::FindStockPixels(PixelBox& box)
{
    if (m_beforeRender)
        m_beforeRender();
    platform::gl::qvWindowSurface* surface = platform::gl::FindWindowSurface(m_window);
    if (m_scene.m_verifier == nullptr || !m_stock.shown || surface == nullptr ||
        !surface->MakeCurrent())
        return false;
    const platform::gl::GLApi& gl = platform::gl::Api();
    const bool sized = m_width > 0 && m_height > 0;
    const int width = sized ? m_width : surface->Width();
    const int height = sized ? m_height : surface->Height();
    if (width <= 0 || height <= 0)
        return false;
    // Black but for the stock: what stands before it hides it, drawn into
    // the depth alone.
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.ClearDepth(1.0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Camera camera = GetCamera(width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixd(camera.m_projection.data());
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixd(camera.m_modelview.data());
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    DrawParts(false);
    gl.PushMatrix();
    gl.MultMatrixf(m_scene.m_workpieceFrame.data());
    if (m_scene.m_hasTool && m_tools.shown)
        DrawTool(gl, m_scene, false, m_tools.transparent);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawStock(gl, *m_scene.m_verifier);
    gl.PopMatrix();
    gl.Finish();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int left = width, right = -1, bottom = height, top = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    // The picture the user sees again.
    Draw(*surface);
    surface->SwapBuffers();
    if (right < 0)
        return false;
    // GL counts rows from the bottom.
    box.m_x = left;
    box.m_y = height - 1 - top;
    box.m_width = right - left + 1;
    box.m_height = top - bottom + 1;
    return true;
}

void qvVeskanViewService::DrawMarkers(const Camera& camera, int height)
{
    if (!m_centerPoint && !m_machineCenterPoint)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Over everything, a fixed size on the screen.
    gl.Disable(GL_DEPTH_TEST);
    const double length = kMarkerPixels * 2.0 / (camera.m_projection[5] * height);
    const Vector axes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
    gl.Begin(GL_LINES);
    if (m_machineCenterPoint)
    {
        // The machine's origin with its axes in the compass's colours.
        for (int i = 0; i < 3; ++i)
        {
            SetColor(gl, kAxisColors[i]);
            gl.Vertex3d(0.0, 0.0, 0.0);
            gl.Vertex3d(axes[i].x * length, axes[i].y * length, axes[i].z * length);
        }
    }
    if (m_centerPoint)
    {
        // A cross on the screen through the point the camera looks at.
        const Frame frame = CameraFrame(m_view);
        SetColor(gl, kCenterPointColor);
        for (const Vector* along : {&frame.right, &frame.up})
        {
            const Vector a = camera.m_centre - *along * length;
            const Vector b = camera.m_centre + *along * length;
            gl.Vertex3d(a.x, a.y, a.z);
            gl.Vertex3d(b.x, b.y, b.z);
        }
    }
    gl.End();
    gl.Enable(GL_DEPTH_TEST);
}

void qvVeskanViewService::DrawDecorations(int width, int height)
{
    if (!m_compass && !m_ruler)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Pixels from the bottom left.
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0.0, width, 0.0, height, -kCompassLength * 2, kCompassLength * 2);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Disable(GL_DEPTH_TEST);
    const auto place = [&](int position, double extentX, double extentY, double& x, double& y)
    {
        // 0 bottom left, 1 bottom right, 2 bottom centre, 3 top left, 4 top right.
        const bool top = position == 3 || position == 4;
        x = position == 1 || position == 4 ? width - kDecorationMargin - extentX
            : position == 2                ? (width - extentX) / 2.0
                                           : kDecorationMargin;
        y = top ? height - kDecorationMargin - extentY : kDecorationMargin;
    };
    if (m_compass)
    {
        // The machine's axes as the camera turns them: x red, y green, z blue.
        const Frame frame = CameraFrame(m_view);
        double x = 0.0, y = 0.0;
        place(m_compassPosition, 2 * kCompassLength, 2 * kCompassLength, x, y);
        x += kCompassLength;
        y += kCompassLength;
        const Vector axes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
        gl.Begin(GL_LINES);
        for (int i = 0; i < 3; ++i)
        {
            SetColor(gl, kAxisColors[i]);
            gl.Vertex2d(x, y);
            gl.Vertex2d(x + axes[i].Dot(frame.right) * kCompassLength,
                        y + axes[i].Dot(frame.up) * kCompassLength);
        }
        gl.End();
    }
    if (m_ruler)
    {
        // A bar of a round length in machine units near kRulerPixels.
        const Camera camera = GetCamera(width, height);
        const double unitsPerPixel = 2.0 / (camera.m_projection[5] * height);
        const double wanted = kRulerPixels * unitsPerPixel;
        double length = std::pow(10.0, std::floor(std::log10(wanted)));
        for (double factor : {5.0, 2.0})
            if (length * factor <= wanted)
            {
                length *= factor;
                break;
            }
        const double pixels = length / unitsPerPixel;
        double x = 0.0, y = 0.0;
        place(m_rulerPosition, pixels, kRulerTickPixels, x, y);
        SetColor(gl, kRulerColor);
        gl.Begin(GL_LINES);
        gl.Vertex2d(x, y);
        gl.Vertex2d(x + pixels, y);
        for (double end : {x, x + pixels})
        {
            gl.Vertex2d(end, y);
            gl.Vertex2d(end, y + kRulerTickPixels);
        }
        gl.End();
    }
    gl.Enable(GL_DEPTH_TEST);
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
    // A segment takes the colour of the move it ends with.
    const qvVeskanViewScene::Points* colors = m_scene.m_toolpathColors.get();
    const bool colored = colors != nullptr && colors->size() == points->size();
    if (m_list->m_name != 0)
    {
        gl.CallList(m_list->m_name);
        return;
    }
    // Made once per path and context: a million moves are not sent each frame.
    const GLuint name = gl.GenLists(1);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, sizeof(Point), points->data());
    if (colored)
    {
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.ColorPointer(3, GL_FLOAT, sizeof(Point), colors->data());
        gl.ShadeModel(GL_FLAT);
    }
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
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.ShadeModel(GL_SMOOTH);
}
