/*
 * Builds the OpenGL function tables and picks the one in force for a thread. Api() gives the table
 * installed by a ScopedApi, or else SystemApi(): the linked core calls until a context is current,
 * then a full table with the extension members resolved, built once and shared by all threads. A
 * GLRecorder fills its own table with generated functions, which find the newest recorder of the
 * thread, log the call, and pass it to the system table or return zero.
 */
#include "platform/qvGL.h"

#include <EGL/egl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

// GLU names keep their prefix in the table; these let one pasting rule bind
// GL and GLU alike.
#define glgluProject gluProject
#define glgluUnProject gluUnProject
#define glgluPickMatrix gluPickMatrix
#define glgluPerspective gluPerspective
#define glgluOrtho2D gluOrtho2D
#define glgluLookAt gluLookAt

namespace platform
{
namespace gl
{

namespace
{

thread_local const GLApi* t_api = nullptr;
thread_local GLRecorder* t_recorder = nullptr;

const char kBufferExtension[] = "GL_ARB_vertex_buffer_object";
const char kRangeExtension[] = "GL_EXT_draw_range_elements";

// For Begin the macro yields &glBegin; for gluProject it yields glgluProject, which the defines
// above turn into gluProject. The extension members keep the null they are initialised with.
GLApi MakeCoreTable()
{
    GLApi table;
#define QV_GL_BIND(ret, name, params, args) table.name = &gl##name;
    QV_GL_FUNCTIONS(QV_GL_BIND)
#undef QV_GL_BIND
    return table;
}

// eglGetProcAddress can return a non-null pointer even for a function the driver does not support,
// so TryFullTable checks the extension string or the version before it comes here.
template <class F> void Resolve(F*& member, const char* name)
{
    member = reinterpret_cast<F*>(GetGLProc(name));
}

// GL 1.2 or later from a version string "major.minor...".
bool VersionAtLeast12(const char* version)
{
    int major = 0;
    int minor = 0;
    // Both numbers must be read: "1.4.0" gives 1 and 4 and passes, while a text that does not
    // begin with a number is refused.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 1 || (major == 1 && minor >= 2);
}

std::mutex s_resolveMutex;
std::atomic<const GLApi*> s_fullTable{nullptr};

const GLApi& CoreTable()
{
    static const GLApi table = MakeCoreTable();
    return table;
}

// The extension members can only be judged with a context current (without
// one the extension string is null); the full table is built once, the first
// time one is.
const GLApi* TryFullTable()
{
    // Pairs with the release store at the end: a thread that sees the pointer also sees the
    // finished table, without taking the lock.
    const GLApi* full = s_fullTable.load(std::memory_order_acquire);
    if (full != nullptr)
        return full;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_resolveMutex);
    // Another thread may have built the table while this one waited for the lock. Filling it a
    // second time would change members that others are already reading.
    full = s_fullTable.load(std::memory_order_acquire);
    if (full != nullptr)
        return full;
    static GLApi table;
    table = CoreTable();
    if (HasExtension(extensions, kBufferExtension))
    {
        Resolve(table.GenBuffersARB, "glGenBuffersARB");
        Resolve(table.BindBufferARB, "glBindBufferARB");
        Resolve(table.BufferDataARB, "glBufferDataARB");
        Resolve(table.DeleteBuffersARB, "glDeleteBuffersARB");
        // All or nothing: a half set would send callers down a path they
        // cannot finish.
        if (!table.GenBuffersARB || !table.BindBufferARB || !table.BufferDataARB ||
            !table.DeleteBuffersARB)
        {
            table.GenBuffersARB = nullptr;
            table.BindBufferARB = nullptr;
            table.BufferDataARB = nullptr;
            table.DeleteBuffersARB = nullptr;
        }
    }
    if (VersionAtLeast12(reinterpret_cast<const char*>(glGetString(GL_VERSION))) ||
        HasExtension(extensions, kRangeExtension))
        Resolve(table.DrawRangeElements, "glDrawRangeElements");
    s_fullTable.store(&table, std::memory_order_release);
    return &table;
}

// Recording: one text per argument.
template <class T> std::string FormatArg(T value)
{
    // An address would differ from run to run, so a fixed word keeps the lines comparable.
    if constexpr (std::is_pointer_v<T>)
        return "ptr";
    else if constexpr (std::is_floating_point_v<T>)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    else if constexpr (std::is_signed_v<T>)
        return std::to_string(static_cast<long long>(value));
    else
        return std::to_string(static_cast<unsigned long long>(value));
}

std::string FormatArgs()
{
    return std::string();
}

// The fold puts a comma and a blank before each argument but the first: (4, 0, 4) becomes "4, 0,
// 4".
template <class T, class... Rest> std::string FormatArgs(T first, Rest... rest)
{
    std::string text = FormatArg(first);
    ((text += ", ", text += FormatArg(rest)), ...);
    return text;
}

// T() is valid for void too, so one recording macro serves calls with and without a result.
template <class T> T Zero()
{
    return T();
}

// A null recorder counts as forwarding, so a caller that gets false holds a real recorder and may
// use it unchecked.
bool Forwarding(const GLRecorder* recorder)
{
    return recorder == nullptr || recorder->Forwards();
}

// Forwards to SystemApi(), not Api(): with the recorder's table installed, Api() would lead back
// here without end. The null test matters for extension members, which then give zero. Parameters
// in the lists must not be named recorder or function, as these are locals here.
#define QV_GL_RECORD(ret, name, params, args)                                                      \
    ret Record##name params                                                                        \
    {                                                                                              \
        GLRecorder* recorder = t_recorder;                                                         \
        if (recorder != nullptr)                                                                   \
            recorder->Record(std::string(#name "(") + FormatArgs args + ")");                      \
        if (Forwarding(recorder))                                                                  \
        {                                                                                          \
            if (auto function = SystemApi().name)                                                  \
                return function args;                                                              \
        }                                                                                          \
        return Zero<ret>();                                                                        \
    }
QV_GL_FUNCTIONS(QV_GL_RECORD)
QV_GL_EXTENSIONS(QV_GL_RECORD)
#undef QV_GL_RECORD

// Without forwarding the generators still hand out distinct names, so code
// under test can tell its objects apart.
GLuint RecordFakeGenLists(GLsizei range)
{
    GLRecorder* recorder = t_recorder;
    if (Forwarding(recorder))
        return RecordGenLists(range);
    recorder->Record("GenLists(" + FormatArgs(range) + ")");
    if (range <= 0)
        return 0;
    // With the counter at 1, a range of 3 returns 1 and uses up 2 and 3, so the next name is 4 and
    // the block stays contiguous. A range of 0 or less is recorded but takes no name.
    GLuint first = recorder->NextName();
    for (GLsizei i = 1; i < range; ++i)
        recorder->NextName();
    return first;
}

template <void (*Recorded)(GLsizei, GLuint*)>
void FakeGenNames(const char* name, GLsizei n, GLuint* names)
{
    GLRecorder* recorder = t_recorder;
    // Recorded writes the line itself, so the one below is written only when nothing is forwarded.
    if (Forwarding(recorder))
        return Recorded(n, names);
    recorder->Record(std::string(name) + "(" + FormatArgs(n, names) + ")");
    for (GLsizei i = 0; i < n; ++i)
        names[i] = recorder->NextName();
}

void RecordFakeGenBuffers(GLsizei n, GLuint* names)
{
    FakeGenNames<RecordGenBuffersARB>("GenBuffersARB", n, names);
}

void RecordFakeGenTextures(GLsizei n, GLuint* names)
{
    FakeGenNames<RecordGenTextures>("GenTextures", n, names);
}

} // namespace

const GLApi& Api()
{
    return t_api != nullptr ? *t_api : SystemApi();
}

const GLApi& SystemApi()
{
    const GLApi* full = TryFullTable();
    return full != nullptr ? *full : CoreTable();
}

void* GetGLProc(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool HasExtension(const char* extensionString, const char* name)
{
    if (extensionString == nullptr || name == nullptr || *name == '\0' ||
        std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    const char* from = extensionString;
    while (const char* hit = std::strstr(from, name))
    {
        // Looking for GL_EXT_foo in "GL_EXT_foo_bar GL_EXT_foo", the hit at 0 is followed by '_'
        // and rejected; the one at 15 follows a blank and ends the string, so it counts.
        const bool startsWord = hit == extensionString || hit[-1] == ' ';
        const char after = hit[length];
        if (startsWord && (after == ' ' || after == '\0'))
            return true;
        // Skipping the whole hit loses nothing: name contains no blank, so no word can start
        // inside it.
        from = hit + length;
    }
    return false;
}

ScopedApi::ScopedApi(const GLApi& api) : m_previous(t_api)
{
    t_api = &api;
}

ScopedApi::~ScopedApi()
{
    t_api = m_previous;
}

GLRecorder::GLRecorder(bool forward) : m_forward(forward), m_previous(t_recorder)
{
#define QV_GL_RECORD_BIND(ret, name, params, args) m_table.name = &Record##name;
    QV_GL_FUNCTIONS(QV_GL_RECORD_BIND)
    QV_GL_EXTENSIONS(QV_GL_RECORD_BIND)
#undef QV_GL_RECORD_BIND
    m_table.GenLists = &RecordFakeGenLists;
    // These replace functions bound by the macros above and must come after them, or a recorder
    // without forwarding would hand out no names.
    m_table.GenBuffersARB = &RecordFakeGenBuffers;
    m_table.GenTextures = &RecordFakeGenTextures;
    if (forward)
    {
        // A forwarding recorder offers the extensions the driver offers.
        const GLApi& system = SystemApi();
#define QV_GL_RECORD_PRESENT(ret, name, params, args)                                              \
    if (system.name == nullptr)                                                                    \
        m_table.name = nullptr;
        QV_GL_EXTENSIONS(QV_GL_RECORD_PRESENT)
#undef QV_GL_RECORD_PRESENT
    }
    t_recorder = this;
}

GLRecorder::~GLRecorder()
{
    if (t_recorder == this)
        t_recorder = m_previous;
}

size_t GLRecorder::Count(const char* name) const
{
    const bool wholeLine = std::strchr(name, '(') != nullptr;
    const size_t length = std::strlen(name);
    size_t count = 0;
    for (const std::string& line : m_calls)
    {
        if (wholeLine
                ? line == name
                : line.compare(0, length, name) == 0 && line.size() > length && line[length] == '(')
            ++count;
    }
    return count;
}

} // namespace gl
} // namespace platform
