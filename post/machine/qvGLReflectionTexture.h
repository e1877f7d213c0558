#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mmedia
{

// A cube-map texture built from BMP files: six faces beside the given image
// ("posx.bmp" ... "negz.bmp"), or the given image on every face. The images
// are read at construction; the GL texture is made on the first Apply in a
// current context and again whenever GL no longer knows its name.
class qvGLReflectionTexture
{
public:
    // One face: rows bottom-up, RGB, no row padding.
    struct FaceImage
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> bytes;
    };

    enum Face
    {
        POSITIVE_X = 0,
        NEGATIVE_X,
        POSITIVE_Y,
        NEGATIVE_Y,
        POSITIVE_Z,
        NEGATIVE_Z,
        FACE_COUNT
    };

    qvGLReflectionTexture(const char* path, int linear);
    virtual ~qvGLReflectionTexture();
    qvGLReflectionTexture(const qvGLReflectionTexture&) = delete;
    qvGLReflectionTexture& operator=(const qvGLReflectionTexture&) = delete;

    // Binds the cube map on the active unit and sets up its combiner: a
    // surface texture modulates the lit colour, a reflection blends into it
    // by amount. An amount of 0 does nothing.
    void Apply(float amount, bool reflection);
    // Makes the GL texture when all six faces are present.
    void Upload();

    // Null when the face could not be read.
    const FaceImage* GetFaceImage(int face) const;
    unsigned int GetTextureName() const { return m_textureName; }

    // A 24-bit uncompressed BMP that holds all its rows; anything else (or
    // a file that cannot be read) gives null.
    static std::unique_ptr<FaceImage> ReadBmpFile(const char* path);

protected:
    void LoadFaces(const char* path);
    static std::unique_ptr<FaceImage> LoadFaceImage(const char* path);

private:
    std::array<std::unique_ptr<FaceImage>, FACE_COUNT> m_faces;
    int m_linear;
    unsigned int m_textureName = 0;
};

// Process-wide, keyed by the full path of the image; unlocked, used on the
// thread that owns the GL context.
using qvTextureCache = std::map<std::string, misc::qvAutoPointer<qvGLReflectionTexture>>;
qvTextureCache& GetTextureCache();

// File test for image paths, which may carry Windows separators.
bool TextureFileExists(const std::string& path);

} // namespace mmedia
