/*
 * Tests how an appearance turns into OpenGL state, from its plain values to drawn pixels. Most
 * tests install a recording call table, run Prepare, Apply and Restore in that order, and compare
 * the recorded lines with lists put together by the fixture's helpers. Prepare reads images into a
 * texture cache keyed by file path, Apply uploads and binds from there, and Restore undoes the
 * texturing. The cache is shared by the whole process, so the fixtures empty it around each test.
 * Separate tests feed hand-built BMP bytes to the reader, and the last group draws into an
 * offscreen context and reads the pixels back.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvRangeException.h"
#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvAppearanceDefaultApplier.h"
#include "post/machine/qvGLReflectionTexture.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace test_appearance
{

namespace
{

using mmedia::qvAppearance;
using mmedia::qvAppearanceTexture;
using mmedia::qvColor;
using mmedia::qvGLReflectionTexture;
using platform::gl::GLRecorder;
using platform::gl::ScopedApi;

using Rgb = std::array<uint8_t, 3>;

// ---- expected call lines, written as the recorder writes them ----

template <class T> std::string Arg(T value)
{
    // Floating-point values go through %g, so 1.0f is written as "1" and 0.25f as "0.25". Text
    // must be caught before the last branch, because to_string does not take a character pointer.
    if constexpr (std::is_floating_point_v<T>)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    else if constexpr (std::is_same_v<T, const char*>)
        return value;
    else
        return std::to_string(value);
}

template <class... Args> std::string Call(const char* name, Args... args)
{
    std::string text = std::string(name) + "(";
    // The fold below runs over the arguments from left to right, and this flag keeps the separator
    // away from the first one: Call("Enable", 5) gives "Enable(5)", and two arguments are joined
    // by a comma and a space.
    bool first = true;
    ((text += (first ? "" : ", ") + Arg(args), first = false), ...);
    return text + ")";
}

// Stands in the expected lines wherever a pointer argument is recorded, since an address would
// differ from run to run.
const char* const kPtr = "ptr";
const GLenum kFaces = GL_FRONT_AND_BACK;

// The order is part of the expectation, as whole call lists are compared. The same five calls are
// expected when an appearance has no texture, when it is restored and when a texture is destroyed.
std::vector<std::string> DisableTexturingCalls()
{
    return {Call("Disable", GL_TEXTURE_GEN_S), Call("Disable", GL_TEXTURE_GEN_T),
            Call("Disable", GL_TEXTURE_GEN_R), Call("Disable", GL_TEXTURE_2D),
            Call("Disable", GL_TEXTURE_CUBE_MAP)};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& calls)
{
    to.insert(to.end(), calls.begin(), calls.end());
}

// ---- a recorder that also shows the values behind the vector calls ----

GLRecorder* g_recorder = nullptr;
// The replacement calls below are free functions without access to a fixture, so they find the
// recorder and the version text through these globals. Null stands for a context that reports no
// version.
const char* g_version = nullptr;

// Each value brings its own leading separator, so the result can be appended straight after a
// preceding argument.
std::string Floats(const GLfloat* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += ", " + Arg(values[i]);
    return text;
}

void RecordMaterialfv(GLenum face, GLenum name, const GLfloat* values)
{
    // Shininess is a single number behind the pointer, while the colours set by these tests have
    // four components. Reading four for shininess would run past the value.
    const int count = name == GL_SHININESS ? 1 : 4;
    g_recorder->Record("Materialfv(" + Arg(face) + ", " + Arg(name) + Floats(values, count) + ")");
}

void RecordTexEnvfv(GLenum target, GLenum name, const GLfloat* values)
{
    g_recorder->Record("TexEnvfv(" + Arg(target) + ", " + Arg(name) + Floats(values, 4) + ")");
}

const GLubyte* VersionString(GLenum name)
{
    g_recorder->Record(Call("GetString", name));
    // Passes null on when no version is set, which the version test uses as a case of its own.
    return reinterpret_cast<const GLubyte*>(g_version);
}

// ---- BMP bytes ----

void Put16(std::string& bytes, size_t at, uint32_t value)
{
    // Low byte first, as BMP fields are stored. The string must already reach past the field,
    // because indexing does not make it grow.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8 & 0xFF);
}

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    // The low half goes first, so 54 becomes the bytes 36 00 00 00 in hexadecimal.
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// A 24-bit uncompressed BMP: 14-byte file header, 40-byte info header, then
// the rows as stored (bottom-up for a positive height), BGR, each row padded
// to 4 bytes with 0xEE so that stray padding shows.
std::string BmpBytes(int32_t width, int32_t height, const std::vector<Rgb>& stored)
{
    // Widened to 64 bits before negating, because the most negative 32-bit height has no positive
    // 32-bit counterpart.
    const size_t rows = size_t(height < 0 ? -int64_t(height) : height);
    // Rounds a row up to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12, a width
    // of 2 needs 6 and takes 8, a width of 1 needs 3 and takes 4.
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(54 + rowBytes * rows)); // file size
    Put32(bytes, 10, 54);                            // pixel offset
    Put32(bytes, 14, 40);                            // info header size
    Put32(bytes, 18, uint32_t(width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE and
    // reads back as negative.
    Put32(bytes, 22, uint32_t(height));
    Put16(bytes, 26, 1);  // planes
    Put16(bytes, 28, 24); // bits per pixel
    Put32(bytes, 30, 0);  // BI_RGB
    for (size_t row = 0; row < rows; ++row)
    {
        std::string line(rowBytes, '\xEE');
        for (size_t x = 0; x < size_t(width); ++x)
        {
            // The caller passes the rows in file order, so for a positive height the first pixels
            // given are the bottom row of the picture.
            const Rgb& p = stored[row * size_t(width) + x];
            line[3 * x] = char(p[2]);
            line[3 * x + 1] = char(p[1]);
            line[3 * x + 2] = char(p[0]);
        }
        bytes += line;
    }
    return bytes;
}

// With one colour throughout, neither the row order nor the sign of the height matters to the
// tests that use it.
std::string UniformBmp(int32_t size, Rgb colour)
{
    return BmpBytes(size, size, std::vector<Rgb>(size_t(size) * size_t(size), colour));
}

// The form a read image is compared with: red, green, blue for each pixel, with no padding between
// rows.
std::vector<uint8_t> RgbBytes(const std::vector<Rgb>& pixels)
{
    std::vector<uint8_t> bytes;
    for (const Rgb& p : pixels)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

// Listed in the order of the OpenGL cube-map targets, positive before negative for x, y and z, so
// an index here is also the face index of the texture.
const char* const kFaceFiles[6] = {"posx.bmp", "negx.bmp", "posy.bmp",
                                   "negy.bmp", "posz.bmp", "negz.bmp"};
// Differs from all six face colours, so a single pixel tells whether a face came from its own file
// or from the image.
const Rgb kImageColour = {10, 20, 30};
const Rgb kFaceColours[6] = {{200, 0, 0},   {0, 200, 0},   {0, 0, 200},
                             {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};

Rgb FirstPixel(const qvGLReflectionTexture::FaceImage* image)
{
    // Black marks a missing image. None of the colours written by the tests is black, so a face
    // that was not loaded cannot match by accident.
    if (image == nullptr || image->bytes.size() < 3)
        return {0, 0, 0};
    return {image->bytes[0], image->bytes[1], image->bytes[2]};
}

// Every test starts and ends with an empty cache: it is process-wide.
class AppearanceTest : public ::testing::Test
{
protected:
    AppearanceTest() : m_api(m_recorder.Table())
    {
        g_recorder = &m_recorder;
        // One test changes this global, and it outlives the fixture, so it is set back for each
        // new one.
        g_version = nullptr;
        m_recorder.Table().Materialfv = &RecordMaterialfv;
        m_recorder.Table().TexEnvfv = &RecordTexEnvfv;
        m_recorder.Table().GetString = &VersionString;
    }

    void SetUp() override { mmedia::GetTextureCache().clear(); }
    // Runs before the members are destroyed. Destroying a texture makes GL calls, and here they
    // still land in this test's recorder.
    void TearDown() override { mmedia::GetTextureCache().clear(); }

    static misc::qvFileName Name(const std::string& path) { return misc::qvFileName(path, false); }

    // The returned path is also the key under which Prepare files the texture in the cache.
    std::string WriteImage(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_folder.File(name);
        qvtest::WriteFileBytes(path, bytes);
        return path;
    }

    // Also puts back a face file that a test has deleted, since all six are written again.
    void WriteFaces() const
    {
        for (int face = 0; face < 6; ++face)
            WriteImage(kFaceFiles[face], UniformBmp(2, kFaceColours[face]));
    }

    // An amount of 0 or an empty path gives an appearance whose reflection is off, which several
    // tests use on purpose.
    qvAppearance Reflecting(const std::string& path, float amount) const
    {
        qvAppearance appearance;
        appearance.SetReflectivity(amount);
        appearance.SetReflectionFileName(Name(path));
        return appearance;
    }

    // The material calls of ApplyMaterial for a colour and a GL alpha, with
    // no version string.
    static std::vector<std::string> MaterialCalls(const qvColor& colour, float glAlpha)
    {
        // The alpha here is already the one sent to GL, that is 1 minus the alpha of the
        // appearance. Below 1 the blend calls come first; at 1 blending is not mentioned at all.
        std::vector<std::string> calls;
        if (glAlpha < 1.0f)
        {
            calls.push_back(Call("BlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
            calls.push_back(Call("Enable", GL_BLEND));
        }
        // The version is asked for each time. As it is null by default, no light model calls
        // follow it in these lists.
        calls.push_back(Call("GetString", GL_VERSION));
        calls.push_back(Call("Materialfv", kFaces, GL_SHININESS, 128.0f));
        calls.push_back(Call("Materialfv", kFaces, GL_SPECULAR, 1.0f, 1.0f, 1.0f, 1.0f));
        calls.push_back(Call("ColorMaterial", kFaces, GL_AMBIENT_AND_DIFFUSE));
        calls.push_back(Call("Enable", GL_COLOR_MATERIAL));
        calls.push_back(
            Call("Color4f", colour.GetRed(), colour.GetGreen(), colour.GetBlue(), glAlpha));
        calls.push_back(Call("Disable", GL_COLOR_MATERIAL));
        return calls;
    }

    // Holds for the default sizes and stipple only; an appearance with other line settings would
    // need its own list.
    static std::vector<std::string> LineCalls()
    {
        return {Call("PointSize", 1.0f), Call("LineWidth", 1.0f), Call("LineStipple", 1, 65535)};
    }

    // Name 0 is used as well, for a texture without images. The decal mode set last is a starting
    // point that the combiner calls then replace.
    static std::vector<std::string> BindCalls(GLuint name)
    {
        return {Call("BindTexture", GL_TEXTURE_CUBE_MAP, name), Call("Enable", GL_TEXTURE_CUBE_MAP),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL)};
    }

    // A new name, then the six faces of a square image.
    static std::vector<std::string> UploadCalls(GLuint name, int size, GLint filter = GL_LINEAR)
    {
        std::vector<std::string> calls = {Call("GenTextures", 1, kPtr)};
        Append(calls, BindCalls(name));
        // Image rows are tight, so the unpack alignment has to be 1: with the usual 4, GL would
        // expect 4 bytes for the 3-byte row of a 1-pixel image. The push and the later pop keep
        // these settings from leaking to other uploads.
        Append(calls, {Call("PushClientAttrib", GL_CLIENT_PIXEL_STORE_BIT),
                       Call("PixelStorei", GL_UNPACK_ALIGNMENT, 1),
                       Call("PixelStorei", GL_UNPACK_ROW_LENGTH, 0),
                       Call("PixelStorei", GL_UNPACK_SKIP_ROWS, 0),
                       Call("PixelStorei", GL_UNPACK_SKIP_PIXELS, 0)});
        // The six face targets are consecutive numbers, which lets the loop count through them.
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
             ++face)
            calls.push_back(
                Call("TexImage2D", face, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, kPtr));
        // The filters are set explicitly because GL's default minifying filter needs mipmaps, and
        // just level 0 is uploaded.
        Append(calls, {Call("PopClientAttrib"),
                       Call("TexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, filter),
                       Call("TexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter)});
        return calls;
    }

    // Multiplies the colour from the previous stage by the texture colour.
    static std::vector<std::string> SurfaceCombinerCalls()
    {
        return {Call("TexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)};
    }

    // Mixes map and surface as texture * amount + previous * (1 - amount). The amount travels as
    // the alpha of the environment colour, which is why the third source is the constant and its
    // operand reads alpha.
    static std::vector<std::string> ReflectionCombinerCalls(float amount)
    {
        return {Call("TexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 0.0f, 0.0f, 0.0f, amount),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT),
                Call("TexEnvi", GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA),
                Call("TexGeni", GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP),
                Call("TexGeni", GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP),
                Call("TexGeni", GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP),
                Call("Enable", GL_TEXTURE_GEN_S),
                Call("Enable", GL_TEXTURE_GEN_T),
                Call("Enable", GL_TEXTURE_GEN_R)};
    }

    // Members are destroyed in reverse order, so the installed table is given back before the
    // recorder behind it goes, and the folder with the images goes last.
    qvtest::TempFolder m_folder;
    GLRecorder m_recorder;
    ScopedApi m_api;
};

// ---- values ----

TEST_F(AppearanceTest, DefaultsAreGreyOpaqueUntexturedSolid)
{
    const qvAppearance appearance;
    EXPECT_FLOAT_EQ(appearance.GetColor().GetRed(), 0.8f);
    EXPECT_FLOAT_EQ(appearance.GetColor().GetGreen(), 0.8f);
    EXPECT_FLOAT_EQ(appearance.GetColor().GetBlue(), 0.8f);
    // Alpha counts as transparency here: 0 is opaque, and Apply sends 1 minus this value to GL.
    EXPECT_EQ(appearance.GetAlpha(), 0.0f);
    EXPECT_EQ(appearance.GetReflectivity(), 0.0f);
    EXPECT_EQ(appearance.GetReflectionFileName().GetFilePath(), "");
    EXPECT_EQ(appearance.GetPointSize(), 1.0);
    EXPECT_EQ(appearance.GetLineWidth(), 1.0);
    EXPECT_EQ(appearance.GetLineStippleFactor(), 1.0);
    EXPECT_EQ(appearance.GetLineStipplePattern(), 65535.0);
    ASSERT_FALSE(appearance.GetApplier().IsNull());
    EXPECT_NE(
        dynamic_cast<mmedia::qvAppearanceDefaultApplier*>(appearance.GetApplier().GetPointer()),
        nullptr);
    // Each appearance gets an applier of its own; a copy shares it.
    const qvAppearance other;
    EXPECT_NE(other.GetApplier().GetPointer(), appearance.GetApplier().GetPointer());
    const qvAppearance copy(appearance);
    EXPECT_EQ(copy.GetApplier().GetPointer(), appearance.GetApplier().GetPointer());
}

TEST_F(AppearanceTest, RangeCheckedSettersThrowAndKeepTheValue)
{
    // NaN is neither below the minimum nor above the maximum, so it must be rejected by a check of
    // its own and has its own message.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* setter;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"alpha", 1.5f, "Given value (1.500000) is greater than allowed max value (1.000000)"},
        {"alpha", -0.5f, "Given value (-0.500000) is less than allowed min value (0.000000)"},
        {"alpha", nan, "Given value (nan) is out of range (0.000000 , 1.000000)"},
        {"reflectivity", 1.5f,
         "Given value (1.500000) is greater than allowed max value (1.000000)"},
        {"amount", -0.25f, "Given value (-0.250000) is less than allowed min value (0.000000)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setter) + " " + Arg(c.value));
        qvAppearance appearance;
        // The three starting values differ from each other and from the rejected ones, and they
        // are exact in binary, so the plain equality below shows any change.
        appearance.SetAlpha(0.25f);
        appearance.SetReflectivity(0.5f);
        qvAppearanceTexture texture;
        texture.SetAmount(0.75f);
        try
        {
            if (std::string(c.setter) == "alpha")
                appearance.SetAlpha(c.value);
            else if (std::string(c.setter) == "reflectivity")
                appearance.SetReflectivity(c.value);
            else
                texture.SetAmount(c.value);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvRangeException<float>& e)
        {
            // The error code is 0, so the message is what tells the three kinds of rejection
            // apart.
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), c.text);
        }
        EXPECT_EQ(appearance.GetAlpha(), 0.25f);
        EXPECT_EQ(appearance.GetReflectivity(), 0.5f);
        EXPECT_EQ(texture.GetAmount(), 0.75f);
    }
    // The bounds themselves are allowed.
    qvAppearance appearance;
    appearance.SetAlpha(1.0f);
    EXPECT_EQ(appearance.GetAlpha(), 1.0f);
    appearance.SetAlpha(0.0f);
    EXPECT_EQ(appearance.GetAlpha(), 0.0f);
}

// Neither image is written to disk and Prepare is not called, so the answers come from the
// settings alone.
TEST_F(AppearanceTest, ReflectionNeedsAmountAndFileAndTheOneTextureUnit)
{
    struct Case
    {
        const char* name;
        float reflectivity;
        const char* reflectionFile;
        float textureAmount;
        bool hasTexture;
        bool hasReflection;
    };
    const Case cases[] = {
        {"reflection", 0.5f, "chrome.bmp", 0.0f, false, true},
        {"reflectivity 0", 0.0f, "chrome.bmp", 0.0f, false, false},
        {"no reflection file", 0.5f, "", 0.0f, false, false},
        {"surface texture takes the unit", 0.5f, "chrome.bmp", 0.5f, true, false},
        {"surface texture alone", 0.0f, "", 0.5f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAppearance appearance = Reflecting(c.reflectionFile, c.reflectivity);
        qvAppearanceTexture texture;
        texture.SetAmount(c.textureAmount);
        // The texture has a file name in all the cases, so its amount alone decides whether it is
        // on. When it is, the reflection gives way even though its own amount and file are set.
        texture.SetFileName(Name("wood.bmp"));
        appearance.SetTexture(texture);
        const mmedia::qvAppearanceApplierIntf& applier = *appearance.GetApplier();
        EXPECT_EQ(applier.HasTexture(appearance), c.hasTexture);
        EXPECT_EQ(applier.HasReflection(appearance), c.hasReflection);
        EXPECT_EQ(applier.GetTextureUnit(), 0u);
        EXPECT_EQ(applier.GetReflectionUnit(), 1u);
    }
}

// ---- Apply and Restore as GL calls ----

TEST_F(AppearanceTest, ApplyWithoutTexturesSetsMaterialLinesAndUnbindsTheReflection)
{
    struct Case
    {
        float alpha;
        float glAlpha;
    };
    // Alpha 0 leaves blending alone; anything else turns it on (and never off).
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        qvAppearance appearance;
        appearance.SetColor(qvColor(0.25f, 0.5f, 1.0f));
        appearance.SetAlpha(c.alpha);
        // The recorder is emptied just before the call under test, so the list that follows
        // belongs to Apply alone.
        m_recorder.Clear();
        appearance.GetApplier()->Apply(appearance);
        std::vector<std::string> expected = MaterialCalls(appearance.GetColor(), c.glAlpha);
        Append(expected, LineCalls());
        Append(expected, DisableTexturingCalls());
        EXPECT_EQ(m_recorder.Calls(), expected);

        // Restore switches texturing off even though nothing was bound, and it leaves blending as
        // Apply set it.
        m_recorder.Clear();
        appearance.GetApplier()->Restore(appearance);
        EXPECT_EQ(m_recorder.Calls(), DisableTexturingCalls());
    }
}

TEST_F(AppearanceTest, TwoSidedLightingFromVersion12)
{
    struct Case
    {
        const char* version;
        bool lightModel;
    };
    // The number at the start of the text decides, and anything after it is ignored. Text without
    // a leading number and a null string count as older than 1.2.
    const Case cases[] = {{"2.1 Mesa 22.3.6", true},
                          {"1.2", true},
                          {"1.1", false},
                          {"4.5 (Compatibility Profile)", true},
                          {"OpenGL", false},
                          {nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version ? c.version : "null");
        g_version = c.version;
        m_recorder.Clear();
        qvAppearance appearance;
        appearance.GetApplier()->Apply(appearance);
        EXPECT_EQ(m_recorder.Count(Call("LightModeli", GL_LIGHT_MODEL_TWO_SIDE, 1)),
                  c.lightModel ? 1u : 0u);
        EXPECT_EQ(m_recorder.Count(Call("LightModeli", GL_LIGHT_MODEL_COLOR_CONTROL,
                                        GL_SEPARATE_SPECULAR_COLOR)),
                  c.lightModel ? 1u : 0u);
        // Counting by the bare name covers all arguments, so this rules out a third light model
        // call beside the two checked above.
        EXPECT_EQ(m_recorder.Count("LightModeli"), c.lightModel ? 2u : 0u);
    }
}

TEST_F(AppearanceTest, SurfaceTextureSetsTheTextureMatrixAndRestorePopsIt)
{
    const std::string image = WriteImage("wood.bmp", UniformBmp(1, kImageColour));
    struct Case
    {
        const char* name;
        float rotation;
        float offsetU, offsetV;
        float scaleU, scaleV;
        // Parts that leave the coordinates unchanged make no call, so the identity case has an
        // empty list.
        std::vector<std::string> matrixCalls;
    };
    const Case cases[] = {
        {"identity", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, {}},
        {"rotated", 30.0f, 0.0f, 0.0f, 1.0f, 1.0f, {Call("Rotatef", 30.0f, 0.0f, 0.0f, 1.0f)}},
        {"shifted in v", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, {Call("Translatef", 0.0f, 0.5f, 0.0f)}},
        {"scaled in u", 0.0f, 0.0f, 0.0f, 2.0f, 1.0f, {Call("Scalef", 2.0f, 1.0f, 0.0f)}},
        {"all three",
         -45.0f,
         0.25f,
         0.0f,
         1.0f,
         3.0f,
         {Call("Rotatef", -45.0f, 0.0f, 0.0f, 1.0f), Call("Translatef", 0.25f, 0.0f, 0.0f),
          Call("Scalef", 1.0f, 3.0f, 0.0f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAppearanceTexture texture;
        texture.SetAmount(0.5f);
        texture.SetFileName(Name(image));
        texture.SetRotation(c.rotation);
        texture.SetOffset(c.offsetU, c.offsetV);
        texture.SetScale(c.scaleU, c.scaleV);
        qvAppearance appearance;
        appearance.SetAlpha(0.25f);
        appearance.SetTexture(texture);
        // The same path is used in each case. Without this, a later case would find the texture
        // already uploaded and its list would lack the upload calls.
        mmedia::GetTextureCache().clear();
        appearance.GetApplier()->Prepare(appearance);
        // Prepare just reads the image into the cache. The GL upload waits for Apply, where it
        // shows up in the recorded calls.
        ASSERT_EQ(mmedia::GetTextureCache().count(image), 1u);

        m_recorder.Clear();
        const GLuint name = m_recorder.NextName() + 1; // takes a name: the upload gets the next
        appearance.GetApplier()->Apply(appearance);
        std::vector<std::string> expected = MaterialCalls(appearance.GetColor(), 0.75f);
        Append(expected, LineCalls());
        // The recorder knows no texture, so the cube map is uploaded first.
        expected.push_back(Call("IsTexture", 0));
        // Uploading binds the new name to fill it, and the normal bind then follows, so the bind
        // calls appear twice.
        Append(expected, UploadCalls(name, 1));
        Append(expected, BindCalls(name));
        Append(expected, SurfaceCombinerCalls());
        // This push stays open when Apply returns and is closed by the pop in Restore. The two
        // calls therefore have to come in pairs, or the texture matrix stack grows.
        Append(expected, {Call("GetIntegerv", GL_MATRIX_MODE, kPtr), Call("MatrixMode", GL_TEXTURE),
                          Call("PushMatrix"), Call("LoadIdentity")});
        // GL multiplies each new matrix on the right, so with rotate, translate, scale in this
        // order a coordinate is scaled first, then shifted and rotated last.
        Append(expected, c.matrixCalls);
        expected.push_back(Call("MatrixMode", GL_MODELVIEW));
        // White is neutral in the multiplying combiner, so the texture keeps its own colours. The
        // alpha of 0.75 is repeated because this call replaces the diffuse alpha as well.
        expected.push_back(Call("Materialfv", kFaces, GL_DIFFUSE, 1.0f, 1.0f, 1.0f, 0.75f));
        // No reflection: unit 1 is unbound.
        Append(expected, DisableTexturingCalls());
        EXPECT_EQ(m_recorder.Calls(), expected);

        m_recorder.Clear();
        appearance.GetApplier()->Restore(appearance);
        std::vector<std::string> restore = DisableTexturingCalls();
        Append(restore, DisableTexturingCalls()); // again: the texture is in the cache
        Append(restore, {Call("GetIntegerv", GL_MATRIX_MODE, kPtr), Call("MatrixMode", GL_TEXTURE),
                         Call("PopMatrix"), Call("MatrixMode", GL_MODELVIEW)});
        Append(restore, DisableTexturingCalls());
        EXPECT_EQ(m_recorder.Calls(), restore);
    }
}

// The reflection leaves the texture matrix alone, so unlike the surface texture its Apply pushes
// nothing and its Restore has nothing to pop.
TEST_F(AppearanceTest, ReflectionBindsUnitOneWithTheInterpolatingCombiner)
{
    const std::string image = WriteImage("chrome.bmp", UniformBmp(2, kImageColour));
    qvAppearance appearance = Reflecting(image, 0.5f);
    appearance.GetApplier()->Prepare(appearance);
    ASSERT_EQ(mmedia::GetTextureCache().count(image), 1u);

    m_recorder.Clear();
    const GLuint name = m_recorder.NextName() + 1; // takes a name: the upload gets the next
    appearance.GetApplier()->Apply(appearance);
    std::vector<std::string> expected = MaterialCalls(appearance.GetColor(), 1.0f);
    Append(expected, LineCalls());
    expected.push_back(Call("IsTexture", 0));
    Append(expected, UploadCalls(name, 2));
    Append(expected, BindCalls(name));
    Append(expected, ReflectionCombinerCalls(0.5f));
    EXPECT_EQ(m_recorder.Calls(), expected);

    m_recorder.Clear();
    appearance.GetApplier()->Restore(appearance);
    std::vector<std::string> restore = DisableTexturingCalls();
    // The second group belongs to the cached reflection texture, as in the surface texture test,
    // where the pop comes next.
    Append(restore, DisableTexturingCalls());
    EXPECT_EQ(m_recorder.Calls(), restore);
}

TEST_F(AppearanceTest, ACacheEntryWithoutTextureIsANullPointerAccess)
{
    const std::string image = m_folder.File("chrome.bmp");
    qvAppearance appearance = Reflecting(image, 0.5f);
    // The path has an entry, but the pointer in it is empty. Both steps look the entry up and use
    // it, so they end in the exception of the smart pointer instead of skipping the texture.
    mmedia::GetTextureCache()[image] = misc::qvAutoPointer<qvGLReflectionTexture>();
    for (const char* step : {"Apply", "Restore"})
    {
        SCOPED_TRACE(step);
        try
        {
            if (std::string(step) == "Apply")
                appearance.GetApplier()->Apply(appearance);
            else
                appearance.GetApplier()->Restore(appearance);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
        }
    }
}

// ---- the cube-map texture and its cache ----

TEST_F(AppearanceTest, SixFaceFilesBesideTheImageOrTheImageOnEveryFace)
{
    const std::string image = WriteImage("chrome.bmp", UniformBmp(2, kImageColour));
    WriteFaces();
    {
        SCOPED_TRACE("all six faces");
        // Built directly, without the cache, so each block here reads the files as they are at
        // that moment.
        const qvGLReflectionTexture texture(image.c_str(), 1);
        for (int face = 0; face < 6; ++face)
        {
            SCOPED_TRACE(kFaceFiles[face]);
            EXPECT_EQ(FirstPixel(texture.GetFaceImage(face)), kFaceColours[face]);
        }
    }
    for (int missing = 0; missing < 6; ++missing)
    {
        SCOPED_TRACE(std::string("without ") + kFaceFiles[missing]);
        // Restores the face removed in the previous round, so exactly one is missing each time.
        WriteFaces();
        ASSERT_EQ(std::remove(m_folder.File(kFaceFiles[missing]).c_str()), 0);
        const qvGLReflectionTexture texture(image.c_str(), 1);
        // One missing face makes the other five count for nothing: the image is used on all sides,
        // not just in the gap.
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(FirstPixel(texture.GetFaceImage(face)), kImageColour) << face;
    }
    {
        SCOPED_TRACE("neither faces nor image");
        // The last round above left five face files in the same folder. They are not enough for a
        // set, and with no image to fall back on all six faces stay empty.
        const qvGLReflectionTexture texture(m_folder.File("gone.bmp").c_str(), 1);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(texture.GetFaceImage(face), nullptr) << face;
        const qvGLReflectionTexture empty("", 1);
        EXPECT_EQ(empty.GetFaceImage(0), nullptr);
    }
}

TEST_F(AppearanceTest, FacesAreUploadedInCubeOrderWithTheChosenFilter)
{
    WriteFaces();
    // The path still matters although the file does not exist, because the face files are looked
    // for in its folder.
    const std::string image = m_folder.File("chrome.bmp"); // only the faces exist
    // The second constructor argument picks the filter: nonzero for linear, 0 for nearest.
    for (int linear : {1, 0})
    {
        SCOPED_TRACE(linear);
        qvGLReflectionTexture texture(image.c_str(), linear);
        m_recorder.Clear();
        const GLuint name = m_recorder.NextName() + 1; // takes a name: the upload gets the next
        texture.Upload();
        EXPECT_EQ(m_recorder.Calls(), UploadCalls(name, 2, linear ? GL_LINEAR : GL_NEAREST));
        EXPECT_EQ(texture.GetTextureName(), name);
    }
}

TEST_F(AppearanceTest, WithoutImagesApplyBindsTextureZeroAndAmountZeroDoesNothing)
{
    qvGLReflectionTexture texture(m_folder.File("gone.bmp").c_str(), 1);
    m_recorder.Clear();
    texture.Apply(0.0f, true);
    texture.Apply(0.0f, false);
    EXPECT_TRUE(m_recorder.Calls().empty());

    // The second argument chooses the combiner, false meaning the multiplying one of the surface
    // texture. With no face to upload the name stays 0, so there is a bind but no GenTextures
    // call.
    texture.Apply(0.5f, false);
    std::vector<std::string> expected = {Call("IsTexture", 0)};
    Append(expected, BindCalls(0));
    Append(expected, SurfaceCombinerCalls());
    EXPECT_EQ(m_recorder.Calls(), expected);
}

TEST_F(AppearanceTest, PrepareReplacesTheTextureOfAFileThatIsGone)
{
    const std::string image = WriteImage("chrome.bmp", UniformBmp(2, kImageColour));
    WriteFaces();
    qvAppearance appearance = Reflecting(image, 0.5f);
    mmedia::qvAppearanceApplierIntf& applier = *appearance.GetApplier();
    applier.Prepare(appearance);
    mmedia::qvTextureCache& cache = mmedia::GetTextureCache();
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(FirstPixel(cache.at(image)->GetFaceImage(0)), kFaceColours[0]);

    // While the image is there the cached texture stays, faces and all.
    const Rgb changed = {1, 2, 3};
    // Changes a face file behind the cache's back. If Prepare read the files again, the check
    // below would find this colour.
    WriteImage("posx.bmp", UniformBmp(2, changed));
    m_recorder.Clear();
    applier.Prepare(appearance);
    EXPECT_TRUE(m_recorder.Calls().empty());
    EXPECT_EQ(FirstPixel(cache.at(image)->GetFaceImage(0)), kFaceColours[0]);

    // The image is gone: the old texture is destroyed once (it switches
    // texturing off and asks GL about its name) and a new one is read from
    // the face files still there.
    ASSERT_EQ(std::remove(image.c_str()), 0);
    m_recorder.Clear();
    applier.Prepare(appearance);
    std::vector<std::string> destroyed = DisableTexturingCalls();
    destroyed.push_back(Call("IsTexture", 0));
    // No delete call is expected: the texture was never uploaded, so its name is 0 and GL does not
    // know it.
    EXPECT_EQ(m_recorder.Calls(), destroyed);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(FirstPixel(cache.at(image)->GetFaceImage(0)), changed);
    // The second face was not rewritten, so it shows that the new texture took the whole set from
    // the files.
    EXPECT_EQ(FirstPixel(cache.at(image)->GetFaceImage(1)), kFaceColours[1]);
}

TEST_F(AppearanceTest, PrepareSkipsRecordsThatAreOff)
{
    const std::string image = WriteImage("chrome.bmp", UniformBmp(1, kImageColour));
    // The first has a file but amount 0, the second an amount but no file. Neither may leave an
    // entry in the cache.
    for (const qvAppearance& appearance : {Reflecting(image, 0.0f), Reflecting("", 0.5f)})
    {
        appearance.GetApplier()->Prepare(appearance);
        EXPECT_TRUE(mmedia::GetTextureCache().empty());
    }
    // The surface texture and the reflection share one entry per path.
    qvAppearance both = Reflecting(image, 0.5f);
    qvAppearanceTexture texture;
    texture.SetAmount(1.0f);
    texture.SetFileName(Name(image));
    both.SetTexture(texture);
    both.GetApplier()->Prepare(both);
    EXPECT_EQ(mmedia::GetTextureCache().size(), 1u);
}

// ---- BMP reading ----

TEST(AppearanceBmpTest, TwentyFourBitRowsBecomeTightRgbBottomUp)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("image.bmp");
    // 3 x 2: 9 bytes a row, stored with 3 bytes of padding.
    const std::vector<Rgb> bottom = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // All 18 channel values differ, so swapped channels, mirrored rows or padding taken for pixels
    // would show in the comparison.
    const std::vector<Rgb> top = {{11, 12, 13}, {14, 15, 16}, {17, 18, 19}};
    std::vector<Rgb> bottomUp = bottom;
    bottomUp.insert(bottomUp.end(), top.begin(), top.end());
    std::vector<Rgb> topDown = top;
    topDown.insert(topDown.end(), bottom.begin(), bottom.end());

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string moved = BmpBytes(3, 2, bottomUp);
    // A larger info header (e.g. a version 5 header of 124 bytes) moves the
    // pixels; the offset field says where.
    Put32(moved, 10, 54 + 70);
    // The info header grows to 110 bytes. With the 14-byte file header that makes 124, the pixel
    // offset set above, so the two fields agree.
    Put32(moved, 14, 40 + 70);
    // The filler goes in after both fields were patched at their fixed places. A reader that
    // started at byte 54 would return 0x55 values.
    moved.insert(54, std::string(70, '\x55'));
    // All three files show the same picture. The top-down one stores its rows in reverse and has
    // to be flipped, and its height is reported as 2, not -2.
    const Case cases[] = {{"bottom-up", BmpBytes(3, 2, bottomUp)},
                          {"top-down (negative height)", BmpBytes(3, -2, topDown)},
                          {"pixels after a larger header", moved}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(path, c.bytes);
        const auto image = qvGLReflectionTexture::ReadBmpFile(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->bytes, RgbBytes(bottomUp));
    }
}

TEST(AppearanceBmpTest, AnythingButAWholeTwentyFourBitBmpGivesNoImage)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("image.bmp");
    // 78 bytes in all: 54 of headers and two rows of 12. The cases below each damage one thing in
    // a copy of it.
    const std::string good = BmpBytes(3, 2, std::vector<Rgb>(6, Rgb{1, 2, 3}));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Overwrites one field, 4 bytes if wide and 2 otherwise, so what is refused can be traced to
    // that field.
    auto with = [&](const char* name, size_t at, uint32_t value, bool wide)
    {
        std::string bytes = good;
        if (wide)
            Put32(bytes, at, value);
        else
            Put16(bytes, at, value);
        cases.push_back({name, bytes});
    };
    // The shift binds tighter than the or, so the low byte is B and the next one A.
    with("marker BA", 0, 'B' | 'A' << 8, false);
    with("32 bits a pixel", 28, 32, false);
    with("8 bits with a palette", 28, 8, false);
    with("RLE8 compressed", 30, 1, true);
    with("bit fields", 30, 3, true);
    with("width 0", 18, 0, true);
    with("height 0", 22, 0, true);
    with("negative width", 18, uint32_t(-3), true);
    // Three rows would take 36 bytes where 24 are stored.
    with("more rows than stored", 22, 3, true);
    // With this height or the width below, the size of the pixel data no longer fits in 32 bits,
    // so a check done in that width could wrap around and let the file through.
    with("huge height", 22, 0x7FFFFFFF, true);
    with("huge width", 18, 0x7FFFFFFF, true);
    // As a signed number this is the one height that cannot be negated in 32 bits.
    with("most negative height", 22, 0x80000000u, true);
    // Offset 79 in a file of 78 bytes.
    with("pixels beyond the end", 10, uint32_t(good.size() + 1), true);
    with("pixels inside the header", 10, 50, true);
    with("short info header", 14, 12, true);
    // Even the last padding byte counts: the file has to hold complete rows, although no pixel is
    // lost here.
    cases.push_back({"last row's padding missing", good.substr(0, good.size() - 1)});
    cases.push_back({"header only", good.substr(0, 54)});
    cases.push_back({"shorter than the header", good.substr(0, 53)});
    cases.push_back({"empty file", ""});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(qvGLReflectionTexture::ReadBmpFile(path.c_str()), nullptr);
    }
    EXPECT_EQ(qvGLReflectionTexture::ReadBmpFile(folder.File("missing.bmp").c_str()), nullptr);
    // A folder in place of a file, which has a path but no bytes to read.
    EXPECT_EQ(qvGLReflectionTexture::ReadBmpFile(folder.Path().c_str()), nullptr);
    EXPECT_EQ(qvGLReflectionTexture::ReadBmpFile(nullptr), nullptr);
    // The unchanged bytes are an image.
    qvtest::WriteFileBytes(path, good);
    // Without this check, a reader that refused all input would pass the loop above.
    EXPECT_NE(qvGLReflectionTexture::ReadBmpFile(path.c_str()), nullptr);
}

// ---- drawn offscreen ----

class AppearanceRenderTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 8;

    void SetUp() override
    {
        mmedia::GetTextureCache().clear();
        // Skipping here keeps the test body from running, but TearDown still runs, with the
        // context pointer left null.
        if (!platform::gl::OffscreenContext::DisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        m_context = std::make_unique<platform::gl::OffscreenContext>(kSize, kSize);
        ASSERT_TRUE(m_context->MakeCurrent());
        const platform::gl::GLApi& gl = platform::gl::SystemApi();
        // Both matrices are the identity, so the corners at -1 and 1 of the quad drawn later fall
        // exactly on the edges of the viewport.
        gl.Viewport(0, 0, kSize, kSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // Without lighting the quad takes the colour set by Apply directly, so the expected pixels
        // can be worked out by hand.
        gl.Disable(GL_LIGHTING);
        gl.Disable(GL_DEPTH_TEST);
        // Opaque black is the background that the blending test mixes with.
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }

    // The cached textures go while their context is still current.
    void TearDown() override
    {
        mmedia::GetTextureCache().clear();
        m_context.reset();
    }

    // A quad over the whole viewport, facing the viewer.
    void Draw(qvAppearance& appearance)
    {
        // Goes through the installed call table, so a recorder put in place by a test sees the
        // drawing too, while checks that should stay unrecorded use the system table.
        const platform::gl::GLApi& gl = platform::gl::Api();
        mmedia::qvAppearanceApplierIntf& applier = *appearance.GetApplier();
        applier.Prepare(appearance);
        applier.Apply(appearance);
        gl.Begin(GL_QUADS);
        // The reflection coordinates are generated from the normal, so it has to be set before the
        // vertices.
        gl.Normal3f(0, 0, 1);
        gl.Vertex3f(-1, -1, 0);
        gl.Vertex3f(1, -1, 0);
        gl.Vertex3f(1, 1, 0);
        gl.Vertex3f(-1, 1, 0);
        gl.End();
        applier.Restore(appearance);
        // Asked after Restore, so an error raised in any of the steps above is still pending and
        // shows here. It is also outside Begin and End, where asking is not allowed.
        EXPECT_EQ(platform::gl::SystemApi().GetError(), GLenum(GL_NO_ERROR));
    }

    void ExpectEveryPixel(int r, int g, int b)
    {
        const std::vector<uint8_t> rgba = m_context->ReadPixelsRGBA();
        // Guards the indexing below, which takes four bytes a pixel. The alpha byte is skipped in
        // the comparison.
        ASSERT_EQ(rgba.size(), size_t(kSize * kSize * 4));
        for (size_t p = 0; p < rgba.size(); p += 4)
        {
            SCOPED_TRACE(p / 4);
            // One step of tolerance allows for different rounding to 8 bits: half of 255 is 127.5
            // and may come out as 127 or 128.
            EXPECT_NEAR(rgba[p], r, 1);
            EXPECT_NEAR(rgba[p + 1], g, 1);
            EXPECT_NEAR(rgba[p + 2], b, 1);
        }
    }

    qvtest::TempFolder m_folder;
    std::unique_ptr<platform::gl::OffscreenContext> m_context;
};

TEST_F(AppearanceRenderTest, WhiteAtAlphaQuarterOverBlackIsThreeQuartersGrey)
{
    qvAppearance appearance;
    appearance.SetColor(qvColor(1, 1, 1));
    appearance.SetAlpha(0.25f);
    Draw(appearance);
    // The GL alpha is 1 - 0.25 = 0.75, and 0.75 * 255 over black is 191.25.
    ExpectEveryPixel(191, 191, 191);
    // Restore does not switch blending off again, so it stays on after the drawing.
    EXPECT_TRUE(platform::gl::SystemApi().IsEnabled(GL_BLEND));
}

TEST_F(AppearanceRenderTest, ReflectionBlendsTheCubeMapByItsAmount)
{
    // Red on every face: whatever direction is looked up, the map gives red.
    const std::string image = m_folder.File("chrome.bmp");
    // No face files lie in this folder, so the single image is used for all six faces.
    qvtest::WriteFileBytes(image, UniformBmp(1, {255, 0, 0}));
    qvAppearance appearance;
    appearance.SetColor(qvColor(1, 1, 1));
    appearance.SetReflectivity(0.5f);
    appearance.SetReflectionFileName(misc::qvFileName(image, false));
    Draw(appearance);
    // red * 0.5 + white * 0.5
    ExpectEveryPixel(255, 128, 128);
    // Restore switched the map off again.
    EXPECT_FALSE(platform::gl::SystemApi().IsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(platform::gl::SystemApi().IsEnabled(GL_TEXTURE_GEN_S));
}

TEST_F(AppearanceRenderTest, ATextureLostWithItsNameIsUploadedAgain)
{
    const std::string image = m_folder.File("chrome.bmp");
    qvtest::WriteFileBytes(image, UniformBmp(1, {0, 255, 0}));
    qvAppearance appearance;
    appearance.SetColor(qvColor(0, 0, 0));
    appearance.SetReflectivity(1.0f);
    appearance.SetReflectionFileName(misc::qvFileName(image, false));

    // With true the calls are also carried out, as the name and the pixels checked below come from
    // the real context.
    GLRecorder recorder(true);
    ScopedApi api(recorder.Table());
    Draw(appearance);
    Draw(appearance);
    // Six calls are one upload, one for each face. The second drawing finds the name still known
    // to GL and uploads nothing.
    EXPECT_EQ(recorder.Count("TexImage2D"), 6u); // uploaded once
    const GLuint first = mmedia::GetTextureCache().at(image)->GetTextureName();
    // GL ignores a delete of name 0, so the step below would prove nothing without a real name.
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(platform::gl::SystemApi().IsTexture(first));

    // As after a change of context: GL no longer knows the name.
    platform::gl::SystemApi().DeleteTextures(1, &first);
    Draw(appearance);
    EXPECT_EQ(recorder.Count("TexImage2D"), 12u);
    const GLuint second = mmedia::GetTextureCache().at(image)->GetTextureName();
    // GL may hand out a deleted name again, so the test asks whether the name is valid and does
    // not require it to differ from the first.
    EXPECT_TRUE(platform::gl::SystemApi().IsTexture(second));
    // With an amount of 1 the black surface colour has no share, so the green can come just from
    // the texture uploaded for the last drawing.
    ExpectEveryPixel(0, 255, 0);
}

} // namespace

} // namespace test_appearance
