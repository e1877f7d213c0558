/*
 * Reads BMP images into six in-memory cube faces and turns them into a GL cube map when it is
 * first needed. Construction touches only files; Apply uploads through Upload if GL does not know
 * the texture name, then sets the combiner of the active unit. The decoded faces stay in memory
 * after the upload, which is what lets a later Apply build the texture again. Upload, Apply and
 * the destructor make GL calls and so depend on the current context. The texture cache defined
 * here is shared by the whole process.
 */
#include "post/machine/qvGLReflectionTexture.h"

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "platform/qvGL.h"
#include "post/machine/qvAppearanceDefaultApplier.h"

#include <algorithm>
#include <fstream>

namespace mmedia
{
namespace
{

// Built when the library loads, destroyed when it unloads.
qvTextureCache g_textureCache;

// The order must match the Face enum and GL's cube-map targets, because the same index picks the
// file, the stored image and the upload target.
const char* const kFaceFiles[qvGLReflectionTexture::FACE_COUNT] = {
    "posx.bmp", "negx.bmp", "posy.bmp", "negy.bmp", "posz.bmp", "negz.bmp"};

// BITMAPFILEHEADER (14 bytes) followed by at least a BITMAPINFOHEADER (40).
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeaderSize = kFileHeaderSize + kInfoHeaderSize;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kInfoSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitCountAt = 28;
constexpr std::size_t kCompressionAt = 30;
constexpr uint32_t kBitsPerPixel = 24;
constexpr uint32_t kUncompressed = 0; // BI_RGB
constexpr uint64_t kBytesPerPixel = 3;
constexpr uint64_t kRowAlignment = 4;

// Assembled byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of the header buffer.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

uint32_t ReadLittleEndian16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

// Machine files may name images with Windows separators.
std::string OsPath(std::string path)
{
    // Both the existence test and the opening of a BMP convert the path this way, so they look at
    // the same file.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

qvTextureCache& GetTextureCache()
{
    return g_textureCache;
}

bool TextureFileExists(const std::string& path)
{
    return misc::qvFileSystem::FileExists(OsPath(path));
}

qvGLReflectionTexture::qvGLReflectionTexture(const char* path, int linear) : m_linear(linear)
{
    LoadFaces(path);
}

qvGLReflectionTexture::~qvGLReflectionTexture()
{
    qvAppearanceDefaultApplier::DisableTexturing();
    for (std::unique_ptr<FaceImage>& face : m_faces)
        face.reset();
    const platform::gl::GLApi& gl = platform::gl::Api();
    // GL reports name 0 as no texture, so an object that was never uploaded deletes nothing.
    if (gl.IsTexture(m_textureName))
        gl.DeleteTextures(1, &m_textureName);
}

void qvGLReflectionTexture::LoadFaces(const char* path)
{
    // Without a path all six faces stay null, and Upload then creates nothing.
    if (path == nullptr || *path == '\0')
        return;
    // The directory as the file name splits it; it is opened under its real
    // name, so it is not lower-cased here.
    const std::string directory = misc::qvFileName(path, false).GetFileDirectory();
    std::string facePaths[FACE_COUNT];
    bool allFaces = true;
    for (int face = 0; face < FACE_COUNT; ++face)
    {
        facePaths[face] = directory + kFaceFiles[face];
        allFaces = allFaces && TextureFileExists(facePaths[face]);
    }
    // The choice is made for the whole set: if only negy.bmp is missing, the other five are
    // ignored too and each face gets its own copy of the given image.
    for (int face = 0; face < FACE_COUNT; ++face)
        m_faces[face] = LoadFaceImage(allFaces ? facePaths[face].c_str() : path);
}

std::unique_ptr<qvGLReflectionTexture::FaceImage>
qvGLReflectionTexture::LoadFaceImage(const char* path)
{
    if (path == nullptr || !TextureFileExists(path))
        return nullptr;
    return ReadBmpFile(path);
}

std::unique_ptr<qvGLReflectionTexture::FaceImage>
qvGLReflectionTexture::ReadBmpFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::ifstream file(OsPath(path), std::ios::binary);
    if (!file)
        return nullptr;
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    file.seekg(0, std::ios::beg);
    uint8_t header[kHeaderSize];
    if (fileSize < std::streamoff(kHeaderSize) ||
        !file.read(reinterpret_cast<char*>(header), kHeaderSize))
        return nullptr;
    if (header[0] != 'B' || header[1] != 'M')
        return nullptr;
    // The header fields are widened to 64 bits, so that the sums, the negated height and the row
    // sizes below are not computed in 32 bits.
    const uint64_t pixelOffset = ReadLittleEndian32(header + kPixelOffsetAt);
    const uint64_t infoSize = ReadLittleEndian32(header + kInfoSizeAt);
    const int64_t width = int32_t(ReadLittleEndian32(header + kWidthAt));
    const int64_t storedHeight = int32_t(ReadLittleEndian32(header + kHeightAt));
    // With the smallest info header of 40 bytes the pixels can start at byte 54 at the earliest; a
    // smaller offset would overlap the headers.
    if (infoSize < kInfoHeaderSize || pixelOffset < kFileHeaderSize + infoSize ||
        ReadLittleEndian16(header + kBitCountAt) != kBitsPerPixel ||
        ReadLittleEndian32(header + kCompressionAt) != kUncompressed)
        return nullptr;
    // A negative height stores the rows top-down.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -storedHeight : storedHeight;
    if (width <= 0 || height <= 0)
        return nullptr;
    const uint64_t rowBytes = uint64_t(width) * kBytesPerPixel;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and (15
    // + 3) / 4 * 4 = 16 stored bytes.
    const uint64_t storedRowBytes = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // Every row must be there before anything is allocated.
    if (pixelOffset > uint64_t(fileSize) ||
        storedRowBytes > (uint64_t(fileSize) - pixelOffset) / uint64_t(height))
        return nullptr;

    // The check above divides instead of multiplying, so this product is already known to fit in
    // the bytes that follow the pixel offset.
    std::vector<uint8_t> stored(storedRowBytes * uint64_t(height));
    file.seekg(std::streamoff(pixelOffset), std::ios::beg);
    if (!file.read(reinterpret_cast<char*>(stored.data()), std::streamsize(stored.size())))
        return nullptr;

    auto image = std::make_unique<FaceImage>();
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->bytes.resize(rowBytes * uint64_t(height));
    for (int64_t row = 0; row < height; ++row)
    {
        const uint8_t* from = stored.data() + uint64_t(row) * storedRowBytes;
        // Flips top-down files into the bottom-up order of FaceImage: with 3 rows, file row 0
        // lands in row 2 and row 1 stays.
        const int64_t bottomUpRow = topDown ? height - 1 - row : row;
        uint8_t* to = image->bytes.data() + uint64_t(bottomUpRow) * rowBytes;
        for (uint64_t pixel = 0; pixel < rowBytes; pixel += kBytesPerPixel)
        {
            // BMP stores blue, green, red; swapping the outer two bytes gives the RGB order that
            // Upload passes to GL.
            to[pixel] = from[pixel + 2];
            to[pixel + 1] = from[pixel + 1];
            to[pixel + 2] = from[pixel];
        }
    }
    return image;
}

const qvGLReflectionTexture::FaceImage* qvGLReflectionTexture::GetFaceImage(int face) const
{
    if (face < 0 || face >= FACE_COUNT)
        return nullptr;
    return m_faces[face].get();
}

void qvGLReflectionTexture::Upload()
{
    // Checked before a name is generated, because the upload loop dereferences every face.
    for (const std::unique_ptr<FaceImage>& face : m_faces)
    {
        if (!face)
            return;
    }
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.GenTextures(1, &m_textureName);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    gl.Enable(GL_TEXTURE_CUBE_MAP);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    // The rows are tightly packed: GL must not read them with another
    // alignment or row length than their own.
    gl.PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // With an alignment of 4, GL would expect 16 bytes for a 15-byte row, and each further row
    // would be read from the wrong place.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    for (int face = 0; face < FACE_COUNT; ++face)
    {
        const FaceImage& image = *m_faces[face];
        // The six cube-map targets are consecutive values, so face 2 addresses the positive Y
        // side.
        gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, image.width, image.height,
                      0, GL_RGB, GL_UNSIGNED_BYTE, image.bytes.data());
    }
    gl.PopClientAttrib();
    // Only level 0 is uploaded, while GL's default minifying filter expects mipmaps; without a
    // plain filter here the texture would be incomplete and not be applied.
    const GLint filter = m_linear != 0 ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter);
}

void qvGLReflectionTexture::Apply(float amount, bool reflection)
{
    // Returns before any GL call, so nothing is uploaded and the state of the unit stays as the
    // caller left it.
    if (amount == 0.0f)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Covers both the first use and a context that does not know the name.
    if (!gl.IsTexture(m_textureName))
        Upload();
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, m_textureName);
    gl.Enable(GL_TEXTURE_CUBE_MAP);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    // For a surface texture the amount matters only in the zero test above; it does not scale the
    // result.
    if (!reflection)
    {
        // Lit colour times texture; coordinates come from the geometry.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        return;
    }
    // texture * amount + lit colour * (1 - amount), the amount carried in
    // the constant colour's alpha.
    const GLfloat constant[4] = {0.0f, 0.0f, 0.0f, amount};
    gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Interpolation weights source 0 by source 2 and source 1 by the remainder: an amount of 0.25
    // gives a quarter texture and three quarters lit colour.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    // A cube map is addressed by a direction, so S, T and R are all generated, from the eye-space
    // position and normal. Generation stays enabled after the return until DisableTexturing or
    // other code switches it off on this unit.
    gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    gl.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    gl.Enable(GL_TEXTURE_GEN_S);
    gl.Enable(GL_TEXTURE_GEN_T);
    gl.Enable(GL_TEXTURE_GEN_R);
}

} // namespace mmedia
