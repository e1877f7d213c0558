/*
 * Compiles triangle meshes into display lists, draws and deletes those lists, and answers picking
 * and projection queries against the last picture. Drawing works in the context the caller has
 * made current. The queries depend on CaptureMatrices: it stores the model-view and projection
 * matrices together with their context, and until it has run they report failure or return no
 * points. Afterwards a query makes the stored context current, reads the viewport and, where it
 * needs a surface position, the depth buffer, and maps through the stored matrices. SelectVertex
 * combines both sides, finding a triangle in GL selection mode and then the surface point under
 * the pixel.
 */
#include "verifier/render/qvvOpenGLOutput.h"

#include "foundation/geometry/qv3dPoint.h"
#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvText.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/workpiece/qvvRenderTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace Verifier
{
namespace
{

const GLbitfield kAllAttributes = 0xFFFFF;
// DeleteDisplayList ignores this id just as it ignores 0.
const uint32_t kNoList = 0xFFFFFFFFu;
// Names the pick gives no triangle.
const GLuint kNoName = 0xFFFFFFFFu;
// Counted in GLuint entries, not bytes. A hit record with one name takes four entries, so 16384
// entries hold 4096 hits before SelectVertex has to retry with a larger buffer.
const GLsizei kSelectBufferSize = 0x4000;
// The pick window around the pixel, in pixels.
const double kPickSize = 5.0;
const GLsizei kVertexStride = sizeof(qvvTriangulationVertex);
const float kCentroidFactor = 0.3333333f;
const float kNormalPointSize = 4.0f;
// Nothing was drawn where the depth buffer still holds the cleared value.
const float kClearedDepth = 1.0f;
// Selection depths are unsigned 32-bit integers; dividing by 2^32 brings them into the range from
// 0 to just below 1.
const double kHitDepthScale = 1.0 / 4294967296.0;

// An alpha of 0 means opaque here, so that callers can pass 0.0f for "no transparency". Any value
// away from 0 takes the blended path, and that includes 1.0.
bool IsTransparent(float alpha)
{
    return std::fabs(alpha - 0.0f) > kOpaqueAlphaTolerance;
}

// The pointer refers to the vector's own storage, so the vector must not be resized or destroyed
// until GL has read the vertices.
const GLvoid* AtByte(const std::vector<qvvTriangulationVertex>& vertices, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(vertices.data()) + offset;
}

// The byte offsets fix the vertex layout: three position floats at 0, three normal floats at 12
// and four colour bytes at 24. A change to qvvTriangulationVertex has to be repeated here, while
// the stride follows by itself through sizeof.
void SetPointers(const std::vector<qvvTriangulationVertex>& vertices)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.NormalPointer(GL_FLOAT, kVertexStride, AtByte(vertices, 12));
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, kVertexStride, AtByte(vertices, 24));
    gl.VertexPointer(3, GL_FLOAT, kVertexStride, AtByte(vertices, 0));
}

// Throws qvcadcamException 2189 for a zero vector.
cadcam::qvTPoint3d<float> Normalized(const cadcam::qvTPoint3d<float>& v)
{
    const cadcam::qv3dPoint<float> unit = cadcam::qv3dPoint<float>(v).GetNormalized();
    return cadcam::qvTPoint3d<float>(unit.GetX(), unit.GetY(), unit.GetZ());
}

cadcam::qvTPoint3d<float> PositionOf(const qvvVertexDataPoint& point)
{
    return cadcam::qvTPoint3d<float>(point.x, point.y, point.z);
}

// The selection buffer's hit records: name count, minimum and maximum depth,
// the names. The name of the record nearest to the eye, or kNoName.
GLuint NearestHit(const std::vector<GLuint>& buffer, GLint hits)
{
    GLuint nearest = kNoName;
    double nearestDepth = std::numeric_limits<float>::max();
    size_t at = 0;
    for (GLint hit = 0; hit < hits && at + 3 <= buffer.size(); ++hit)
    {
        const GLuint names = buffer[at];
        const double depth = buffer[at + 1] * kHitDepthScale;
        // A record is three header entries followed by its names: one that starts at 0 with one
        // name ends at 4, and its name is entry 3. A record that would run past the buffer ends
        // the search.
        const size_t end = at + 3 + names;
        if (end > buffer.size())
            break;
        // The last name of a record is the top of the name stack, which SelectVertex sets to the
        // triangle index.
        const GLuint name = names > 0 ? buffer[end - 1] : kNoName;
        // The strict comparison keeps the earlier record when two have the same depth.
        if (name != kNoName && depth < nearestDepth)
        {
            nearestDepth = depth;
            nearest = name;
        }
        at = end;
    }
    return nearest;
}

// gluProject and gluUnProject have the same signature, so one member pointer type can select
// either of them.
typedef decltype(platform::gl::GLApi::gluProject) GluMapping;

// gluProject or gluUnProject with the given matrices and the viewport of
// the context, made current for the call; to is left alone on failure.
bool MapWithMatrices(GluMapping platform::gl::GLApi::*mapping,
                     const platform::gl::GLContextRef& wanted, const double* modelView,
                     const double* projection, float x, float y, float z,
                     cadcam::qvTPoint3d<float>& to)
{
    platform::gl::ContextGuard context(wanted);
    if (!context.IsCurrent())
        return false;
    const platform::gl::GLApi& gl = platform::gl::Api();
    GLint viewport[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    GLdouble mx = 0.0;
    GLdouble my = 0.0;
    GLdouble mz = 0.0;
    if ((gl.*mapping)(x, y, z, modelView, projection, viewport, &mx, &my, &mz) != GL_TRUE)
        return false;
    to.Set(static_cast<float>(mx), static_cast<float>(my), static_cast<float>(mz));
    return true;
}

} // namespace

qvvOpenGLOutput::qvvOpenGLOutput()
    : m_text(new qvvText), m_matricesInitialized(false), m_modelView(), m_projection()
{
    QVV_DEBUG_LOG("Init OpenGL renderer.");
    SetSectionSettings(misc::qvAutoPointer<SectionSettings>(new SectionSettings));
}

// Defined here rather than in the header because m_text is a unique_ptr to a class the header only
// declares; destroying it needs the full type.
qvvOpenGLOutput::~qvvOpenGLOutput()
{
    QVV_DEBUG_LOG("Release OpenGL renderer.");
}

// Returns 0 for an empty mesh or when GL supplies no list id. Otherwise the mesh is compiled into
// a new list, and the caller keeps the id to draw it again or pass it to DeleteDisplayList.
uint32_t qvvOpenGLOutput::CreateVertexArrayList(const qvvTriangulationResult& mesh)
{
    if (mesh.IsEmpty())
        return 0;
    const GLuint id = platform::gl::Api().GenLists(1);
    if (id == 0)
        return 0;
    {
        qvvDisplayListGuard list(id);
        DrawVertexArrays(mesh);
        list.Commit();
    }
    // Creating a list also shows it once. The alpha of 0 selects the opaque path, so the vertex
    // colours are drawn without blending.
    DrawDisplayList(id, 0.0f);
    return id;
}

uint32_t qvvOpenGLOutput::CreateMeshList(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                         float alpha)
{
    if (mesh.IsNull() || mesh->GetNumberOfTriangles() == 0)
        return 0;
    const GLuint id = platform::gl::Api().GenLists(1);
    if (id == 0)
        return 0;
    {
        // A failure while the list is compiled deletes the half list.
        qvvDisplayListGuard list(id);
        DrawMeshTriangles(*mesh, alpha);
        list.Commit();
    }
    DrawDisplayList(id, alpha);
    return id;
}

void qvvOpenGLOutput::DrawDisplayList(uint32_t id, float alpha)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // The calls below change lighting, blending, depth and polygon state; the guard brings the
    // caller's state back on return.
    qvvAttribGuard attributes(kAllAttributes);
    // Set before GL_COLOR_MATERIAL is enabled, since from that moment the current colour is
    // written into whichever material parameters are selected.
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_COLOR_MATERIAL);
    if (IsTransparent(alpha))
    {
        // Over everything, without writing depth.
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_BLEND);
        gl.DepthFunc(GL_ALWAYS);
        gl.DepthMask(GL_FALSE);
    }
    // Lighting goes off as well, so the lines show the plain vertex colours instead of shaded
    // ones.
    if (qvvEngineDebug::GetInstance()->WireFrameWholeMesh)
    {
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl.Disable(GL_LIGHTING);
    }
    gl.CallList(id);
}

void qvvOpenGLOutput::DeleteDisplayList(uint32_t id)
{
    if (id == 0 || id == kNoList)
        return;
    // Lists live in the context of the passes; in any other (or none) the
    // deletion waits for the next pass.
    if (!m_context.IsNull() && platform::gl::Current() != m_context)
    {
        platform::gl::DeleteListsLater(m_context, id, 1);
        return;
    }
    const platform::gl::GLApi& gl = platform::gl::Api();
    if (gl.IsList(id))
        gl.DeleteLists(id, 1);
}

// Suitable for use while a display list is being compiled: the array set-up then runs at once, and
// the draw calls copy the vertex data into the list. The list therefore does not refer to the mesh
// afterwards.
void qvvOpenGLOutput::DrawVertexArrays(const qvvTriangulationResult& mesh)
{
    if (mesh.IsEmpty())
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_VERTEX_ARRAY);

    const size_t freeCount = mesh.m_flatVertices.size();
    // Fewer than three vertices draw nothing. GL drops an incomplete last triangle, so 7 vertices
    // give two triangles.
    if (freeCount / 3 > 0)
    {
        SetPointers(mesh.m_flatVertices);
        gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(freeCount));
    }

    // An index past the shared vertices would make GL read beyond them: such
    // triples are not drawn.
    const size_t triples = mesh.m_indices.size() / 3;
    // The scan stops at the first bad index, and that one index suppresses the whole indexed draw,
    // not just its own triple. The flat triangles above have been issued by then and stay.
    bool indicesValid = true;
    for (size_t i = 0; i < triples * 3 && indicesValid; ++i)
        indicesValid = mesh.m_indices[i] < mesh.m_sharedVertices.size();
    if (triples > 0 && indicesValid)
    {
        SetPointers(mesh.m_sharedVertices);
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * triples), GL_UNSIGNED_INT,
                        mesh.m_indices.data());
    }

    // glPushAttrib does not cover client array state, so the arrays are switched off by hand; left
    // on, they would affect later array draws.
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_VERTEX_ARRAY);
}

// Works in two phases: colours, normals and positions are first computed into member buffers, then
// sent to GL in one block. With the ShowNormals debug setting, a red line and a point for each
// triangle follow.
void qvvOpenGLOutput::DrawMeshTriangles(const qvvVertexDataMesh& mesh, float alpha)
{
    const unsigned int n = mesh.GetNumberOfTriangles();
    if (n == 0)
        return;
    const size_t corners = 3 * static_cast<size_t>(n);
    // The three buffers grow together and are kept between calls to save allocations. After a
    // larger mesh they hold stale entries past the end, so the loops must run to corners and not
    // to size().
    if (m_positions.size() < corners)
    {
        m_positions.resize(corners);
        m_normals.resize(corners);
        m_colors.resize(corners);
    }
    if (m_colorSchemes.IsNull())
        misc::ThrowNullPointerAccess();
    const bool transparent = IsTransparent(alpha);
    const uint8_t alphaByte = qvvColor::ToByte(alpha);
    const cadcam::qvTPoint3d<float> unitScale(1.0f, 1.0f, 1.0f);
    const cadcam::qvTPoint3d<float> noOffset;

    // Everything that can throw runs before Begin.
    for (unsigned int t = 0; t < n; ++t)
    {
        // All three corners get the triangle's own normal, which gives flat shading. A triangle
        // with a zero normal throws here and ends the draw for the whole mesh.
        const cadcam::qvTPoint3d<float> normal = Normalized(mesh.GetTriangleNormal(t));
        for (unsigned int c = 0; c < 3; ++c)
        {
            const qvvVertexDataPoint& corner = mesh.GetTrianglePoint(t, c);
            const size_t i = 3 * static_cast<size_t>(t) + c;
            qvvColor colour;
            m_colorSchemes->ComputeColor(corner, unitScale, noOffset, colour);
            // A transparent draw replaces the alpha of the colour scheme for each corner; an
            // opaque one keeps it.
            if (transparent)
                colour = qvvColor(colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                                  alphaByte);
            m_positions[i] = PositionOf(corner);
            m_normals[i] = normal;
            m_colors[i] = colour;
        }
    }

    const platform::gl::GLApi& gl = platform::gl::Api();
    {
        // GL accepts little more than vertex attributes between Begin and End, so the block holds
        // nothing else, and the guard's scope ends it before any state call follows.
        qvvBeginEndGuard triangles(GL_TRIANGLES);
        for (size_t i = 0; i < corners; ++i)
        {
            const qvvColor& colour = m_colors[i];
            gl.Normal3fv(&m_normals[i].x);
            gl.Color4ub(colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                        colour.GetAlphaByte());
            gl.Vertex3fv(&m_positions[i].x);
        }
    }

    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (!debug->ShowNormals)
        return;
    // The debug normals are computed before lighting is switched off, so an exception from
    // Normalized cannot leave it disabled.
    std::vector<cadcam::qvTPoint3d<float>> shown(n);
    for (unsigned int t = 0; t < n; ++t)
    {
        const cadcam::qvTPoint3d<float> normal = mesh.GetTriangleNormal(t);
        shown[t] =
            debug->NormalizedNormals
                ? Normalized(normal) * static_cast<float>(debug->NormalizedNormalsCoefficient)
                : normal;
    }
    gl.Disable(GL_LIGHTING);
    gl.PointSize(kNormalPointSize);
    for (unsigned int t = 0; t < n; ++t)
    {
        const size_t i = 3 * static_cast<size_t>(t);
        // The mean of the corners: (0,0,0), (3,0,0) and (0,3,0) give about (1,1,0).
        const cadcam::qvTPoint3d<float> centroid =
            (m_positions[i] + m_positions[i + 1] + m_positions[i + 2]) * kCentroidFactor;
        const cadcam::qvTPoint3d<float> tip = centroid + shown[t];
        gl.Color3f(1.0f, 0.0f, 0.0f);
        {
            qvvBeginEndGuard line(GL_LINES);
            gl.Vertex3fv(&centroid.x);
            gl.Vertex3fv(&tip.x);
        }
        {
            qvvBeginEndGuard point(GL_POINTS);
            gl.Vertex3fv(&centroid.x);
        }
    }
    // Point size and lighting go to fixed values instead of saved ones. While a list is compiled,
    // a query would report the state of that moment, not the state in which the list later runs.
    gl.PointSize(1.0f);
    gl.Enable(GL_LIGHTING);
}

// Call it with the pass's context current and its view matrices already loaded: every later pick
// and projection uses what is stored here until the next pass replaces it. Waiting deletions run
// first because they too need that context.
void qvvOpenGLOutput::CaptureMatrices()
{
    platform::gl::FlushDeferredDeletes();
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.GetDoublev(GL_MODELVIEW_MATRIX, m_modelView);
    gl.GetDoublev(GL_PROJECTION_MATRIX, m_projection);
    m_context = platform::gl::Current();
    m_matricesInitialized = true;
}

bool qvvOpenGLOutput::GetSurfacePoint(int x, int y, Point& point)
{
    if (!m_matricesInitialized)
    {
        QVV_DEBUG_LOG("not initialized matrices!");
        return false;
    }
    platform::gl::ContextGuard context(m_context);
    if (!context.IsCurrent())
        return false;
    const platform::gl::GLApi& gl = platform::gl::Api();
    GLint viewport[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    const float windowX = static_cast<float>(x);
    // Pixel y counts down from the top while GL counts up from the bottom: with a viewport height
    // of 600, y = 10 becomes 590.
    const float windowY = static_cast<float>(viewport[3] - y);
    // A pixel outside the surface leaves the value as it is: no point.
    GLfloat depth = kClearedDepth;
    gl.ReadPixels(static_cast<GLint>(windowX), static_cast<GLint>(windowY), 1, 1,
                  GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // An exact comparison is enough, because an untouched pixel reads back as exactly 1.0.
    if (depth == kClearedDepth)
        return false;
    GLdouble px = 0.0;
    GLdouble py = 0.0;
    GLdouble pz = 0.0;
    if (gl.gluUnProject(windowX, windowY, depth, m_modelView, m_projection, viewport, &px, &py,
                        &pz) != GL_TRUE)
        return false;
    point.Set(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    return true;
}

// Points are appended to what the vector already holds. Pixels without a surface are skipped
// without a placeholder, so the results keep the order of the pixels but not their indices.
void qvvOpenGLOutput::GetSurfacePoints(const std::vector<Pixel>& pixels, std::vector<Point>& points)
{
    if (pixels.empty())
        return;
    if (!m_matricesInitialized)
    {
        QVV_DEBUG_LOG("not initialized matrices!");
        return;
    }
    platform::gl::ContextGuard context(m_context);
    if (!context.IsCurrent())
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    GLint viewport[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    // The rectangle of the pixels in window coordinates, y from the bottom.
    int left = pixels.front().first;
    int right = left;
    int bottom = viewport[3] - pixels.front().second;
    int top = bottom;
    for (const Pixel& pixel : pixels)
    {
        const int windowY = viewport[3] - pixel.second;
        left = std::min(left, pixel.first);
        right = std::max(right, pixel.first);
        bottom = std::min(bottom, windowY);
        top = std::max(top, windowY);
    }
    // Both edges belong to the rectangle: left 10 and right 12 give a width of 3. The buffer grows
    // with the area spanned, so two pixels far apart cost as much as a full rectangle.
    const size_t width = static_cast<size_t>(right - left) + 1;
    const size_t height = static_cast<size_t>(top - bottom) + 1;
    // Pixels outside the surface keep the cleared value: no point, as for
    // one pixel.
    std::vector<GLfloat> depths(width * height, kClearedDepth);
    // ReadPixels lays out its rows by the context's pack settings, which the host may have
    // changed. They are saved here, set so that rows follow each other without gaps, and put back
    // after the read. With an alignment of 8, for instance, a row of 3 floats would take 16 bytes
    // instead of 12 and the read would run past the buffer.
    GLint alignment = 4;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gl.GetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    gl.GetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_PACK_SKIP_PIXELS, 0);
    gl.ReadPixels(left, bottom, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                  GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    gl.PixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    gl.PixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);

    for (const Pixel& pixel : pixels)
    {
        const int windowY = viewport[3] - pixel.second;
        // Rows are stored from the bottom up. With left 10 and width 3, a pixel at x = 11 two rows
        // above bottom is entry 2 * 3 + 1 = 7.
        const GLfloat depth = depths[static_cast<size_t>(windowY - bottom) * width +
                                     static_cast<size_t>(pixel.first - left)];
        if (depth == kClearedDepth)
            continue;
        GLdouble px = 0.0;
        GLdouble py = 0.0;
        GLdouble pz = 0.0;
        if (gl.gluUnProject(static_cast<float>(pixel.first), static_cast<float>(windowY), depth,
                            m_modelView, m_projection, viewport, &px, &py, &pz) != GL_TRUE)
            continue;
        points.push_back(
            Point(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)));
    }
}

// Finds the nearest triangle around the pixel, then the surface point at the pixel, then the
// corner of that triangle closest to the point. The outputs are written only as these steps
// succeed: point once the depth read works, vertexData at the very end.
bool qvvOpenGLOutput::SelectVertex(int x, int y, misc::qvAutoPointer<qvvVertexDataMesh> mesh,
                                   Point& point, qvvVertexData& vertexData)
{
    if (!m_matricesInitialized || mesh.IsNull())
        return false;
    // The corners are read before GL enters selection mode, so a damaged
    // mesh throws with GL state untouched.
    const unsigned int n = mesh->GetNumberOfTriangles();
    std::vector<cadcam::qvTPoint3d<float>> corners(3 * static_cast<size_t>(n));
    for (unsigned int t = 0; t < n; ++t)
        for (unsigned int c = 0; c < 3; ++c)
            corners[3 * static_cast<size_t>(t) + c] = PositionOf(mesh->GetTrianglePoint(t, c));

    platform::gl::ContextGuard context(m_context);
    if (!context.IsCurrent())
        return false;
    const platform::gl::GLApi& gl = platform::gl::Api();

    // One record per triangle hit at most (plus the leading no-name), so a
    // buffer of that size cannot overflow a second time.
    std::vector<GLuint> buffer(kSelectBufferSize);
    // RenderMode reports an overflowed selection buffer as -1, so the same value starts the loop
    // and asks for the second attempt.
    GLint hits = -1;
    for (int attempt = 0; attempt < 2 && hits < 0; ++attempt)
    {
        if (attempt > 0)
            buffer.assign(4 * (static_cast<size_t>(n) + 2), 0);
        qvvAttribGuard attributes(kAllAttributes);
        gl.DepthMask(GL_TRUE);
        gl.Enable(GL_DEPTH_TEST);
        GLint viewport[4] = {0, 0, 0, 0};
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        GLint matrixMode = GL_MODELVIEW;
        // The matrix mode is read before the stacks are touched, so that both pops can be followed
        // by a return to the mode the caller had.
        gl.GetIntegerv(GL_MATRIX_MODE, &matrixMode);

        gl.MatrixMode(GL_MODELVIEW);
        gl.PushMatrix();
        gl.LoadMatrixd(m_modelView);
        gl.MatrixMode(GL_PROJECTION);
        gl.PushMatrix();
        // The pick matrix has to act after the projection, so it is loaded first and the stored
        // projection is multiplied onto it. The result enlarges the 5 by 5 pixel window to the
        // whole view, and clipping removes everything outside it.
        gl.LoadIdentity();
        gl.gluPickMatrix(x, viewport[3] - y, kPickSize, kPickSize, viewport);
        gl.MultMatrixd(m_projection);

        // GL requires the buffer to be set before selection mode is entered.
        gl.SelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        gl.RenderMode(GL_SELECT);
        gl.InitNames();
        // LoadName replaces the top of the name stack and is an error on an empty one, so a
        // placeholder is pushed first.
        gl.PushName(kNoName);
        for (unsigned int t = 0; t < n; ++t)
        {
            gl.LoadName(t);
            // Names cannot change between Begin and End, so each triangle gets its own pair,
            // closed by the guard at the end of the iteration.
            qvvBeginEndGuard triangle(GL_TRIANGLES);
            for (unsigned int c = 0; c < 3; ++c)
                gl.Vertex3fv(&corners[3 * static_cast<size_t>(t) + c].x);
        }
        gl.Finish();

        gl.MatrixMode(GL_PROJECTION);
        gl.PopMatrix();
        gl.MatrixMode(GL_MODELVIEW);
        gl.PopMatrix();
        gl.MatrixMode(static_cast<GLenum>(matrixMode));
        // Leaving selection mode is what returns the hit count and completes the records; the
        // buffer must not be read earlier.
        hits = gl.RenderMode(GL_RENDER);
    }
    if (hits <= 0)
        return false;
    const GLuint picked = NearestHit(buffer, hits);
    if (picked == kNoName || picked >= n)
        return false;

    // Selection mode draws no pixels, so the depth buffer still holds the picture. The pick window
    // is wider than the pixel, so a triangle may be hit while the pixel itself shows no surface;
    // the selection then fails.
    if (!GetSurfacePoint(x, y, point))
        return false;
    const size_t first = 3 * static_cast<size_t>(picked);
    const float d0 = (point - corners[first]).Length();
    const float d1 = (point - corners[first + 1]).Length();
    const float d2 = (point - corners[first + 2]).Length();
    unsigned int corner = 2;
    // Picks the smallest of three distances. With d0 = 2, d1 = 1, d2 = 3 the first branch gives
    // corner 1; with d0 = 3, d1 = 2, d2 = 1 the second gives corner 2. Three equal distances also
    // give corner 2.
    if (d2 > d0)
        corner = d0 < d1 ? 0 : 1;
    else
        corner = d1 < d2 ? 1 : 2;
    vertexData = mesh->GetTrianglePoint(picked, corner).m_data;
    return true;
}

// Changes the current context's model-view matrix and leaves GL in model-view mode. The stored
// matrices used for picking do not follow until the next CaptureMatrices.
void qvvOpenGLOutput::Translate(float x, float y, float z)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.MatrixMode(GL_MODELVIEW);
    gl.Translatef(x, y, z);
}

void qvvOpenGLOutput::Rotate(float x, float y, float z, float angle)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.MatrixMode(GL_MODELVIEW);
    // glRotatef takes the angle first, in degrees, and then the axis.
    gl.Rotatef(angle, x, y, z);
}

void qvvOpenGLOutput::GetViewport(int viewport[4])
{
    GLint values[4] = {0, 0, 0, 0};
    platform::gl::Api().GetIntegerv(GL_VIEWPORT, values);
    for (int i = 0; i < 4; ++i)
        viewport[i] = values[i];
    if (qvvIsDebugLogOn())
    {
        std::ostringstream line;
        line << "GL_VIEWPORT  viewport x: " << viewport[0] << " viewport y: " << viewport[1]
             << " viewport x: " << viewport[2] << " viewport y: " << viewport[3];
        QVV_DEBUG_LOG(line.str());
    }
}

bool qvvOpenGLOutput::IsBlendingEnabled()
{
    GLboolean blend = GL_FALSE;
    platform::gl::Api().GetBooleanv(GL_BLEND, &blend);
    return blend == GL_TRUE;
}

// The output point keeps its value whenever the result is false: before the first pass, when the
// stored context cannot be made current, or when the mapping fails.
bool qvvOpenGLOutput::ProjectToWindow(float x, float y, float z, Point& window)
{
    return m_matricesInitialized && MapWithMatrices(&platform::gl::GLApi::gluProject, m_context,
                                                    m_modelView, m_projection, x, y, z, window);
}

bool qvvOpenGLOutput::UnprojectFromWindow(float wx, float wy, float wz, Point& model)
{
    return m_matricesInitialized && MapWithMatrices(&platform::gl::GLApi::gluUnProject, m_context,
                                                    m_modelView, m_projection, wx, wy, wz, model);
}

} // namespace Verifier
