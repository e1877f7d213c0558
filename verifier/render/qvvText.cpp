/*
 * Draws printf-style text in OpenGL from one process-wide set of display lists, one glyph bitmap
 * per character code. A build finds a monospace font file through fontconfig, renders each code
 * with FreeType and compiles the result into its list. Registered users are counted, and the lists
 * are erased when the count returns to zero. Drawing first checks that the lists belong to the
 * current context and rebuilds them if they don't. The shared state sits behind one mutex.
 */
#include "verifier/render/qvvText.h"

#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvGLGuards.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace Verifier
{

namespace
{

const char kFontPattern[] = "DejaVu Sans Mono:spacing=mono";

// Process-wide font state; the lists belong to the context they were built in.
struct FontState
{
    // Recursive because RegisterTextUser, UnregisterTextUser and DrawText hold it while calling
    // BuildFont or EraseFont, which lock it again.
    std::recursive_mutex mutex;
    uint32_t listBase = 0;
    int32_t built = 0;
    int32_t users = 0;
    platform::gl::GLContextRef builtIn;
    // A failed build is not repeated in the same context until a new user
    // comes: it would only fail again, every frame.
    bool failed = false;
    // Compared with the current context in DrawText, so a failure in one context does not block a
    // build in another.
    platform::gl::GLContextRef failedIn;
};

FontState& State()
{
    static FontState state;
    return state;
}

// The file of the monospace face, or empty.
std::string FindFontFile()
{
    if (!FcInit())
        return std::string();
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontPattern));
    if (pattern == nullptr)
        return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    // The path belongs to the match pattern, so it is copied into the string before that pattern
    // is destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        path != nullptr)
        file = reinterpret_cast<const char*>(path);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

class FreeTypeLibrary
{
public:
    FreeTypeLibrary() { m_ok = FT_Init_FreeType(&m_library) == 0; }
    ~FreeTypeLibrary()
    {
        if (m_ok)
            FT_Done_FreeType(m_library);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    bool IsOk() const { return m_ok; }
    FT_Library Get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
    bool m_ok = false;
};

// Owns one face. An empty file name or a failed open leaves the pointer null, which BuildFont
// tests through Get().
class FreeTypeFace
{
public:
    FreeTypeFace(FT_Library library, const std::string& file)
    {
        if (!file.empty() && FT_New_Face(library, file.c_str(), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face Get() const { return m_face; }

private:
    FT_Face m_face = nullptr;
};

// A cell height (ascent + descent) in pixels, as the display font asks for.
bool SetCellHeight(FT_Face face, int pixels)
{
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    // FreeType takes sizes in 1/64 units, and with no resolution set these are pixels: 12 pixels
    // become 768.
    request.height = pixels * 64;
    return FT_Request_Size(face, &request) == 0;
}

// The glyph of one code as a list: a 1-bit bitmap with its origin on the
// base line, the raster position advanced by the glyph's width.
void CompileGlyph(FT_Face face, uint32_t code, GLuint list)
{
    // A glyph that can't be loaded still gets a list, with an empty bitmap and no advance. A blank
    // such as the space draws nothing but keeps its advance.
    const platform::gl::GLApi& gl = platform::gl::Api();
    std::vector<GLubyte> rows;
    GLsizei width = 0;
    GLsizei height = 0;
    GLfloat xorig = 0.0f;
    GLfloat yorig = 0.0f;
    GLfloat advance = 0.0f;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0)
    {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The advance is in 1/64 pixel: 448 gives 7 pixels.
        advance = static_cast<GLfloat>(slot->advance.x) / 64.0f;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.width > 0 && bitmap.rows > 0)
        {
            width = static_cast<GLsizei>(bitmap.width);
            height = static_cast<GLsizei>(bitmap.rows);
            // Eight pixels to a byte, rounded up: a width of 9 needs 2 bytes. FreeType's pitch may
            // be larger, so the source steps by pitch while the copy is packed.
            const size_t rowBytes = (bitmap.width + 7) / 8;
            rows.resize(rowBytes * bitmap.rows);
            // FreeType's rows run top-down, the GL bitmap's bottom-up.
            for (unsigned int r = 0; r < bitmap.rows; ++r)
            {
                const unsigned char* source =
                    bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
                std::copy(source, source + rowBytes,
                          rows.begin() + static_cast<ptrdiff_t>((bitmap.rows - 1 - r) * rowBytes));
            }
            xorig = static_cast<GLfloat>(-slot->bitmap_left);
            // GL places the bitmap's lower edge this far below the base line: 9 rows with the top
            // 7 above the line give 2, the depth of a descender.
            yorig = static_cast<GLfloat>(height - slot->bitmap_top);
        }
    }
    // GL reads the bitmap while the list is being compiled, so rows may go out of scope
    // afterwards.
    qvvDisplayListGuard guard(list, GL_COMPILE);
    gl.Bitmap(width, height, xorig, yorig, advance, 0.0f, rows.empty() ? nullptr : rows.data());
    guard.Commit();
}

class ClientPixelStoreGuard
{
public:
    ClientPixelStoreGuard() { platform::gl::Api().PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT); }
    ~ClientPixelStoreGuard() { platform::gl::Api().PopClientAttrib(); }
    ClientPixelStoreGuard(const ClientPixelStoreGuard&) = delete;
    ClientPixelStoreGuard& operator=(const ClientPixelStoreGuard&) = delete;
};

// Keeps only the codes the lists hold.
std::string DrawableCodes(const char* text)
{
    // A list is chosen by adding the code to the list base, so a code outside the range would call
    // a list that is not a glyph. "A\nB" becomes "AB".
    std::string codes;
    for (const char* c = text; *c != '\0'; ++c)
    {
        const int code = static_cast<unsigned char>(*c);
        if (code >= qvvText::kFirstCode && code < qvvText::kFirstCode + qvvText::kGlyphCount)
            codes.push_back(*c);
    }
    return codes;
}

} // namespace

void qvvText::RegisterTextUser()
{
    FontState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    ++state.users;
    // A new user permits another attempt even in the context where the last build failed.
    state.failed = false;
    if (state.built == 0)
        BuildFont();
}

void qvvText::UnregisterTextUser()
{
    FontState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    --state.users;
    if (state.users == 0)
    {
        // Forgetting the failure lets the next round of users start afresh.
        state.failed = false;
        if (state.built == 1)
            EraseFont();
    }
}

void qvvText::BuildFont()
{
    FontState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    QVV_DEBUG_LOG("Build font for Ogl text render.");
    const platform::gl::GLApi& gl = platform::gl::Api();
    const platform::gl::GLContextRef context = platform::gl::Current();
    state.built = 0;
    // Failure is recorded up front and cleared only at the end, so every early return leaves it
    // set. Without a context failedIn holds the null reference, and DrawText tries again once a
    // context is current.
    state.failed = true;
    state.failedIn = context;

    // Without a context GenLists gives 0 and no error.
    const GLuint base = context.IsNull() ? 0 : gl.GenLists(kGlyphCount);
    if (gl.GetError() != GL_NO_ERROR || base == 0)
    {
        QVV_DEBUG_LOG("glGenLists(96) failed - return silent ");
        if (base != 0)
            gl.DeleteLists(base, kGlyphCount);
        return;
    }
    FreeTypeLibrary library;
    if (!library.IsOk())
    {
        QVV_DEBUG_LOG("GetDC(QV_NULL) failed - return silent ");
        gl.DeleteLists(base, kGlyphCount);
        return;
    }
    // Declared after the library, so it is destroyed first: a face must be released before the
    // library that created it.
    FreeTypeFace face(library.Get(), FindFontFile());
    if (face.Get() == nullptr || !SetCellHeight(face.Get(), kFontHeight))
    {
        QVV_DEBUG_LOG("Create font failed - return silent ");
        gl.DeleteLists(base, kGlyphCount);
        return;
    }

    {
        // Glyph rows are packed to the byte; the host's unpack state comes back.
        ClientPixelStoreGuard pixelStore;
        // Unpack state is applied when a bitmap is compiled and is not stored in the list, so it
        // must be set around the loop. With GL's default alignment of 4, one-byte rows would be
        // read four bytes apart.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        for (int32_t i = 0; i < kGlyphCount; ++i)
            CompileGlyph(face.Get(), static_cast<uint32_t>(kFirstCode + i), base + i);
    }

    state.listBase = base;
    state.built = 1;
    state.builtIn = context;
    state.failed = false;
}

void qvvText::EraseFont()
{
    FontState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    QVV_DEBUG_LOG("Font erased for Ogl text render.");
    // The lists may belong to a context that is not current, so the deletion is queued together
    // with that context instead of being issued here.
    if (state.built == 1 && state.listBase != 0)
        platform::gl::DeleteListsLater(state.builtIn, state.listBase, kGlyphCount);
    state.listBase = 0;
    state.built = 0;
    state.builtIn = platform::gl::GLContextRef();
}

void qvvText::DrawText(void* /*context*/, float x, float y, float z, qvvColor colour,
                       const char* format, ...)
{
    FontState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const platform::gl::GLContextRef current = platform::gl::Current();
    // Lists of another context are unrelated lists here: build anew.
    if (state.built == 1 && state.builtIn != current)
        EraseFont();
    if (state.built == 0 && !(state.failed && state.failedIn == current))
        BuildFont();

    const platform::gl::GLApi& gl = platform::gl::Api();
    // The colour must come before the raster position: GL latches the current colour when the
    // position is set, and bitmaps use the latched one.
    gl.Color3f(colour.GetRed(), colour.GetGreen(), colour.GetBlue());
    gl.RasterPos3f(x, y, z);
    if (format == nullptr)
        return;

    char buffer[kTextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to fit: a result of 300 characters leaves the first 255 and the
    // terminator. A negative length means formatting failed, and the text is then treated as
    // empty.
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0)
        buffer[0] = '\0';

    const std::string codes = DrawableCodes(buffer);
    if (state.built == 1 && !codes.empty())
    {
        // Restores the host's own list base when the block ends.
        qvvAttribGuard listBit(GL_LIST_BIT);
        // Offsets the base so that raw character codes select lists. With a list base of 1, 'A'
        // (65) calls list 1 - 32 + 65 = 34, the one compiled for i = 33; the unsigned wrap on the
        // way cancels out.
        gl.ListBase(state.listBase - kFirstCode);
        gl.CallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
    }
    gl.RasterPos3f(0.0f, 0.0f, 0.0f);
}

bool qvvText::IsFontBuilt()
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    return State().built == 1;
}

uint32_t qvvText::GetListBase()
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    return State().listBase;
}

int32_t qvvText::GetUserCount()
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    return State().users;
}

} // namespace Verifier
