#pragma once

#include "verifier/util/qvvColor.h"

#include <cstdint>

namespace Verifier
{

// The library's one bitmap font: 96 display lists for the character codes
// 32 .. 127, built on first need and erased when the last user goes. An
// object is a user handle (the output device holds one). All calls come
// from the thread that owns the GL context.
class qvvText
{
public:
    qvvText() { RegisterTextUser(); }
    ~qvvText() { UnregisterTextUser(); }
    qvvText(const qvvText&) = delete;
    qvvText& operator=(const qvvText&) = delete;

    static void RegisterTextUser();
    static void UnregisterTextUser();
    static void BuildFont();
    static void EraseFont();

    // Colour (alpha ignored) and raster position, then the printf-formatted
    // text (at most 255 characters; codes outside 32 .. 127 are skipped), then
    // the raster position back at the origin. A null format only sets colour
    // and position. Nothing is drawn while the font is not built; a build
    // that failed is tried again only in another context or by a new user.
    static void DrawText(void* context, float x, float y, float z, qvvColor colour,
                         const char* format, ...) __attribute__((format(printf, 6, 7)));

    static bool IsFontBuilt();
    static uint32_t GetListBase();
    static int32_t GetUserCount();

    static constexpr int32_t kGlyphCount = 96;
    static constexpr int32_t kFirstCode = 32;
    static constexpr int32_t kTextBufferSize = 256;
    static constexpr int32_t kFontHeight = 12;
};

} // namespace Verifier
