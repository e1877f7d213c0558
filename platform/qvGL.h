/*
 * Describes an OpenGL 1.x and GLU interface as two macro lists, from which a struct of function
 * pointers, the bindings and the recording functions are all generated. Code asks Api() for the
 * table of its thread and calls through the members. ScopedApi swaps that table for a while, and
 * GLRecorder supplies a table whose functions log calls as text. The two are independent: a test
 * creates a recorder, then passes its Table() to a ScopedApi. Both keep per-thread state that has
 * to be unwound in reverse order of creation.
 */
#pragma once

// GL types and enums only; every call goes through the table below so that
// tests can record them and extension entry points stay run-time lookups.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <string>
#include <vector>

// X(return type, Name, (parameters), (arguments)). GL names drop the "gl"
// prefix, GLU names keep "glu".
#define QV_GL_FUNCTIONS(X)                                                                         \
    X(void, Begin, (GLenum mode), (mode))                                                          \
    X(void, End, (), ())                                                                           \
    X(void, NewList, (GLuint list, GLenum mode), (list, mode))                                     \
    X(void, EndList, (), ())                                                                       \
    X(GLuint, GenLists, (GLsizei range), (range))                                                  \
    X(void, DeleteLists, (GLuint list, GLsizei range), (list, range))                              \
    X(GLboolean, IsList, (GLuint list), (list))                                                    \
    X(void, CallList, (GLuint list), (list))                                                       \
    X(void, CallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))            \
    X(void, ListBase, (GLuint base), (base))                                                       \
    X(void, Enable, (GLenum cap), (cap))                                                           \
    X(void, Disable, (GLenum cap), (cap))                                                          \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                   \
    X(void, EnableClientState, (GLenum array), (array))                                            \
    X(void, DisableClientState, (GLenum array), (array))                                           \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const GLvoid* pointer),                   \
      (type, stride, pointer))                                                                     \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),        \
      (size, type, stride, pointer))                                                               \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),       \
      (size, type, stride, pointer))                                                               \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),     \
      (size, type, stride, pointer))                                                               \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))           \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),        \
      (mode, count, type, indices))                                                                \
    X(void, PushAttrib, (GLbitfield mask), (mask))                                                 \
    X(void, PopAttrib, (), ())                                                                     \
    X(void, PushClientAttrib, (GLbitfield mask), (mask))                                           \
    X(void, PopClientAttrib, (), ())                                                               \
    X(void, MatrixMode, (GLenum mode), (mode))                                                     \
    X(void, PushMatrix, (), ())                                                                    \
    X(void, PopMatrix, (), ())                                                                     \
    X(void, LoadIdentity, (), ())                                                                  \
    X(void, LoadMatrixd, (const GLdouble* m), (m))                                                 \
    X(void, LoadMatrixf, (const GLfloat* m), (m))                                                  \
    X(void, MultMatrixd, (const GLdouble* m), (m))                                                 \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                  \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                              \
    X(void, Translated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                           \
    X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))           \
    X(void, Rotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z))       \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                  \
    X(void, Scaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                               \
    X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                              \
    X(void, Vertex2d, (GLdouble x, GLdouble y), (x, y))                                            \
    X(void, Vertex2i, (GLint x, GLint y), (x, y))                                                  \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                \
    X(void, Vertex3fv, (const GLfloat* v), (v))                                                    \
    X(void, Vertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                             \
    X(void, Vertex3dv, (const GLdouble* v), (v))                                                   \
    X(void, Normal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                \
    X(void, Normal3fv, (const GLfloat* v), (v))                                                    \
    X(void, Normal3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                             \
    X(void, Normal3dv, (const GLdouble* v), (v))                                                   \
    X(void, TexCoord1f, (GLfloat s), (s))                                                          \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                            \
    X(void, Color3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                                 \
    X(void, Color3fv, (const GLfloat* v), (v))                                                     \
    X(void, Color3d, (GLdouble r, GLdouble g, GLdouble b), (r, g, b))                              \
    X(void, Color3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))                                \
    X(void, Color3ubv, (const GLubyte* v), (v))                                                    \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                   \
    X(void, Color4fv, (const GLfloat* v), (v))                                                     \
    X(void, Color4d, (GLdouble r, GLdouble g, GLdouble b, GLdouble a), (r, g, b, a))               \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                  \
    X(void, Color4ubv, (const GLubyte* v), (v))                                                    \
    X(void, PointSize, (GLfloat size), (size))                                                     \
    X(void, LineWidth, (GLfloat width), (width))                                                   \
    X(void, LineStipple, (GLint factor, GLushort pattern), (factor, pattern))                      \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                 \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                       \
    X(void, CullFace, (GLenum mode), (mode))                                                       \
    X(void, FrontFace, (GLenum mode), (mode))                                                      \
    X(void, ShadeModel, (GLenum mode), (mode))                                                     \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                               \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                       \
    X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                   \
    X(void, DepthFunc, (GLenum func), (func))                                                      \
    X(void, DepthMask, (GLboolean flag), (flag))                                                   \
    X(void, DepthRange, (GLclampd nearValue, GLclampd farValue), (nearValue, farValue))            \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))         \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                    \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))     \
    X(void, ClearStencil, (GLint s), (s))                                                          \
    X(void, ClearDepth, (GLclampd depth), (depth))                                                 \
    X(void, Clear, (GLbitfield mask), (mask))                                                      \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))            \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                 \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))            \
    X(void, StencilMask, (GLuint mask), (mask))                                                    \
    X(void, ClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation))                \
    X(void, GetDoublev, (GLenum pname, GLdouble * params), (pname, params))                        \
    X(void, GetIntegerv, (GLenum pname, GLint * params), (pname, params))                          \
    X(void, GetFloatv, (GLenum pname, GLfloat * params), (pname, params))                          \
    X(void, GetBooleanv, (GLenum pname, GLboolean * params), (pname, params))                      \
    X(const GLubyte*, GetString, (GLenum name), (name))                                            \
    X(GLenum, GetError, (), ())                                                                    \
    X(void, ReadPixels,                                                                            \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,                \
       GLvoid * pixels),                                                                           \
      (x, y, width, height, format, type, pixels))                                                 \
    X(void, DrawPixels,                                                                            \
      (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels),           \
      (width, height, format, type, pixels))                                                       \
    X(void, RasterPos2f, (GLfloat x, GLfloat y), (x, y))                                           \
    X(void, RasterPos2i, (GLint x, GLint y), (x, y))                                               \
    X(void, RasterPos3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                             \
    X(void, RasterPos3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                          \
    X(void, Bitmap,                                                                                \
      (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,  \
       const GLubyte* bitmap),                                                                     \
      (width, height, xorig, yorig, xmove, ymove, bitmap))                                         \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                              \
    X(void, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                            \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                    \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                       \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))     \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))           \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params),                        \
      (target, pname, params))                                                                     \
    X(void, TexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))             \
    X(GLboolean, IsTexture, (GLuint texture), (texture))                                           \
    X(void, TexImage1D,                                                                            \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,              \
       GLenum format, GLenum type, const GLvoid* pixels),                                          \
      (target, level, internalFormat, width, border, format, type, pixels))                        \
    X(void, TexImage2D,                                                                            \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,            \
       GLint border, GLenum format, GLenum type, const GLvoid* pixels),                            \
      (target, level, internalFormat, width, height, border, format, type, pixels))                \
    X(void, SelectBuffer, (GLsizei size, GLuint * buffer), (size, buffer))                         \
    X(GLint, RenderMode, (GLenum mode), (mode))                                                    \
    X(void, InitNames, (), ())                                                                     \
    X(void, PushName, (GLuint name), (name))                                                       \
    X(void, PopName, (), ())                                                                       \
    X(void, LoadName, (GLuint name), (name))                                                       \
    X(void, Finish, (), ())                                                                        \
    X(void, Flush, (), ())                                                                         \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))    \
    X(void, Ortho,                                                                                 \
      (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearValue,           \
       GLdouble farValue),                                                                         \
      (left, right, bottom, top, nearValue, farValue))                                             \
    X(void, Frustum,                                                                               \
      (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearValue,           \
       GLdouble farValue),                                                                         \
      (left, right, bottom, top, nearValue, farValue))                                             \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))            \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))  \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))           \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
    X(void, LightModeli, (GLenum pname, GLint param), (pname, param))                              \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                  \
    X(GLint, gluProject,                                                                           \
      (GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model, const GLdouble* proj,   \
       const GLint* view, GLdouble* winX, GLdouble* winY, GLdouble* winZ),                         \
      (objX, objY, objZ, model, proj, view, winX, winY, winZ))                                     \
    X(GLint, gluUnProject,                                                                         \
      (GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble* model, const GLdouble* proj,   \
       const GLint* view, GLdouble* objX, GLdouble* objY, GLdouble* objZ),                         \
      (winX, winY, winZ, model, proj, view, objX, objY, objZ))                                     \
    X(void, gluPickMatrix,                                                                         \
      (GLdouble x, GLdouble y, GLdouble delX, GLdouble delY, GLint * viewport),                    \
      (x, y, delX, delY, viewport))                                                                \
    X(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),       \
      (fovy, aspect, zNear, zFar))                                                                 \
    X(void, gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top),            \
      (left, right, bottom, top))                                                                  \
    X(void, gluLookAt,                                                                             \
      (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,            \
       GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ),                                \
      (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ))

// Entry points that are not linked: looked up at run time, null when the
// driver lacks them (callers then take the immediate-mode / client-array path).
#define QV_GL_EXTENSIONS(X)                                                                        \
    X(void, GenBuffersARB, (GLsizei n, GLuint * buffers), (n, buffers))                            \
    X(void, BindBufferARB, (GLenum target, GLuint buffer), (target, buffer))                       \
    X(void, BufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage),    \
      (target, size, data, usage))                                                                 \
    X(void, DeleteBuffersARB, (GLsizei n, const GLuint* buffers), (n, buffers))                    \
    X(void, DrawRangeElements,                                                                     \
      (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices),    \
      (mode, start, end, count, type, indices))

namespace platform
{
namespace gl
{

// Turns one list entry into a struct member: X(void, Begin, (GLenum mode), (mode)) becomes
// void(*Begin)(GLenum mode) = nullptr, and the argument list goes unused. The semicolon belongs to
// the macro because the lists put nothing between their entries. The null matters: MakeCoreTable
// fills in only the entries of QV_GL_FUNCTIONS, so an extension member reads as null until
// TryFullTable resolves it.
#define QV_GL_DECLARE_MEMBER(ret, name, params, args) ret(*name) params = nullptr;

// One pointer per call. Core members of the system table are never null.
struct GLApi
{
    // A new entry in this list reaches the struct, MakeCoreTable and the recording functions
    // without further edits, but the name with gl in front must exist at link time; a GLU call
    // needs a glglu define in the source file for that. A new entry in the extension list also
    // needs its own Resolve call in TryFullTable, otherwise it stays null in the system table. A
    // name can be in one list only, since both feed the same struct.
    QV_GL_FUNCTIONS(QV_GL_DECLARE_MEMBER)
    QV_GL_EXTENSIONS(QV_GL_DECLARE_MEMBER)
};

#undef QV_GL_DECLARE_MEMBER

// The table in force on the calling thread: the system table unless a
// ScopedApi installed another one.
const GLApi& Api();

// Core calls bound to the linked GL/GLU. The extension members are resolved
// with GetGLProc once a context is current that reports them (vertex buffer
// objects need "GL_ARB_vertex_buffer_object", DrawRangeElements GL 1.2 or
// "GL_EXT_draw_range_elements"); before that they are null.
const GLApi& SystemApi();

// Run-time lookup of an entry point; null when unavailable.
void* GetGLProc(const char* name);

// Whole-word search of name in a blank-separated extension string. False
// for a null string, an empty name or a name containing a blank.
bool HasExtension(const char* extensionString, const char* name);

// Installs a table for the calling thread; the previous one comes back when
// the object goes. The table must outlive the object.
class ScopedApi
{
public:
    // Keeps the address of api, not a copy: later changes to the table show through Api() at once,
    // and a temporary must not be passed. With a recorder, declare the recorder first and the
    // scope after it, so that the scope is destroyed while the table still exists. SystemApi() is
    // not affected, which is why a forwarding recorder can still reach the driver.
    explicit ScopedApi(const GLApi& api);
    // Puts back the earlier table without checking that its own is still in force, so scopes must
    // end in reverse order and on the thread that created them. Ending an inner scope brings back
    // the outer table, and ending the outer one brings back what was there before. In the wrong
    // order, the outer table would remain installed after both are gone.
    ~ScopedApi();
    // A copy would hold the same m_previous and write it back a second time, possibly over a table
    // installed since. Deleting the copy constructor also means that no move constructor is
    // generated, so a scope stays where it was created.
    ScopedApi(const ScopedApi&) = delete;
    // Assigning would overwrite m_previous in the target, and the table it was to bring back would
    // be lost.
    ScopedApi& operator=(const ScopedApi&) = delete;

private:
    // The value t_api had before this scope. Null means that no scope was in force, and Api() then
    // goes back to asking SystemApi(). Storing the result of Api() instead would not do: a scope
    // opened before a context is current would afterwards leave the thread with the core table,
    // whose extension members are null.
    const GLApi* m_previous;
};

// A table that writes every call made through it as one text line, e.g.
// "DrawArrays(4, 0, 4)"; pointers show as "ptr", floats with %g. With
// forward the calls then go on to the system table. Without it, calls that
// return a value give 0 except GenLists, GenBuffersARB and GenTextures,
// which hand out fresh names counting up from 1, and every extension member
// is present. The recorder must be used on the thread that created it, and
// the newest live recorder of a thread is the one that records.
class GLRecorder
{
public:
    // Fills m_table and registers the recorder as the newest of its thread. It does not install
    // the table, so calls made through Api() are recorded only once a ScopedApi points at Table().
    // With forward, create it while a context is current: extension members that the system table
    // lacks at that moment are set to null and not looked up again.
    explicit GLRecorder(bool forward = false);
    // Hands recording back to the recorder that was newest before, but only if this one is still
    // the newest. Recorders therefore have to go in reverse order of creation, as local variables
    // do. The table and the recorded lines go with the object, so a ScopedApi that uses the table
    // must end earlier.
    ~GLRecorder();
    // t_recorder holds the address of one object, so a copy would not be registered: calls through
    // the copied table would leave their lines in the original. Moving is ruled out along with
    // copying.
    GLRecorder(const GLRecorder&) = delete;
    // Assignment would also replace m_previous, which the destructor needs to reinstate the right
    // recorder.
    GLRecorder& operator=(const GLRecorder&) = delete;

    // Members may be changed (e.g. an extension set to null) before use.
    GLApi& Table() { return m_table; }
    // The same table, read-only, which is enough for ScopedApi. The functions in it are not tied
    // to this object: they write to the newest recorder of the thread, so with two live recorders
    // a call through the older one's table shows up in the Calls() of the newer one.
    const GLApi& Table() const { return m_table; }

    // The live list in call order, not a snapshot: it grows with further calls and Clear() empties
    // it, so copy it to compare two stages of a test. Begin(GL_LINES), Vertex2i(3, 4) and End()
    // leave the lines "Begin(1)", "Vertex2i(3, 4)" and "End()".
    const std::vector<std::string>& Calls() const { return m_calls; }
    // Lines whose call name is name; a name with "(" matches whole lines.
    size_t Count(const char* name) const;
    // Same rules as the other overload, for names built at run time. After Color3f(1, 0, 0) and
    // one call of Color3fv, Count("Color3f") is 1, because a bracket must follow the name
    // directly; Count("Color3f(1, 0, 0)") is 1 as an exact match.
    size_t Count(const std::string& name) const { return Count(name.c_str()); }
    // Drops the recorded lines and nothing else. The name counter goes on, so objects generated
    // before and after still have different names, and changes made through Table() stay in place.
    void Clear() { m_calls.clear(); }

    // Asked on each call through a recording function, and it is the newest recorder that answers.
    // A recorder without forwarding, created while a forwarding one is alive, thus keeps calls
    // from reaching the driver until it goes, even calls made through the older table.
    bool Forwards() const { return m_forward; }
    // Used by the recording functions.
    void Record(std::string line) { m_calls.push_back(std::move(line)); }
    // Returns the current value, then steps on. One counter serves lists, buffers and textures: if
    // GenLists(2) returns 1 and uses up 2, the next GenTextures for one name yields 3. Objects of
    // different kinds then never share a number in one recording, and a line such as
    // "BindTexture(3553, 3)" points to a single object.
    GLuint NextName() { return m_nextName++; }

private:
    // Starts with null members, which the constructor points at the recording functions. These are
    // plain functions that get no pointer to this object, so they find their recorder through the
    // thread-local t_recorder. A change to a member affects this table alone; setting
    // BindBufferARB to null, for instance, shows a test how code behaves without vertex buffers.
    GLApi m_table;
    // A line is added before its call goes on to the system table. The list has no upper limit, so
    // a recorder that lives long needs a Clear() now and then.
    std::vector<std::string> m_calls;
    // Set by the constructor and not changed later. It also decides where generated names come
    // from: the driver when set, m_nextName when not.
    bool m_forward;
    // Starts at 1 because 0 has a meaning of its own in GL: glGenLists returns it on failure, and
    // binding buffer 0 means no buffer. A fake object named 0 would look like a failure to the
    // code under test. Each recorder has its own counter, so a second one starts at 1 again.
    GLuint m_nextName = 1;
    // The recorder that was newest on this thread at construction, or null. It is not owned and
    // must stay alive until this object is gone. Meanwhile it records nothing, and it takes up
    // recording again once the destructor has set t_recorder back.
    GLRecorder* m_previous;
};

} // namespace gl
} // namespace platform
