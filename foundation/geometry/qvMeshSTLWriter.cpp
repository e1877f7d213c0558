/*
 * Writes a triangle mesh to disk as STL, in text or binary form. WriteMeshSTL opens the file and
 * hands the stream to WriteAscii or WriteBinary, which walk the triangles in index order and pass
 * normals and corners through ClampToFloat. The binary path builds each facet in a fixed buffer
 * with the encoders, which store floats as given, so clamping has to come first.
 */
#include "foundation/geometry/qvMeshSTLWriter.h"

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/misc/qvmiscException.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <locale>
#include <sstream>

namespace cadcam
{
namespace
{

typedef qvTPoint3d<float> Point;

const char kMeshHeaderText[] = "STL File";

// The clamping bounds, and the magnitude below which a value is written as 0.
constexpr double kLargestValue = 3e38;
constexpr double kSmallestMagnitude = 1e-37;

constexpr uint32_t kEndOfOutput = 2149;

// Files are little-endian whatever the host.
unsigned char* PutUint32(unsigned char* out, uint32_t value)
{
    // Shifting makes the order independent of the host: 258 (0x0102) becomes the bytes 2, 1, 0, 0.
    // The returned pointer stands behind them, so that calls can be chained.
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>((value >> 24) & 0xFF);
    return out + 4;
}

unsigned char* PutFloat(unsigned char* out, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern; a plain cast to an integer would convert the value and lose the
    // fraction.
    std::memcpy(&bits, &value, sizeof(bits));
    return PutUint32(out, bits);
}

unsigned char* PutPoint(unsigned char* out, const Point& p)
{
    out = PutFloat(out, p.x);
    out = PutFloat(out, p.y);
    return PutFloat(out, p.z);
}

Point ClampPoint(const Point& p)
{
    return Point(ClampToFloat(p.x), ClampToFloat(p.y), ClampToFloat(p.z));
}

void PutClamped(std::ostream& out, const Point& p)
{
    out << ClampToFloat(p.x) << ' ' << ClampToFloat(p.y) << ' ' << ClampToFloat(p.z);
}

void WriteAscii(std::ostream& file, const qvContainerMesh<float>& mesh)
{
    // Numbers are formatted apart, in the classic locale, so that a global
    // locale cannot turn the decimal point into a comma.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    file << "solid ascii\r\n";
    const unsigned int count = mesh.GetNumberOfTriangles();
    for (unsigned int t = 0; t < count; ++t)
    {
        // Empties the text for the next facet; the locale set above stays in force.
        text.str(std::string());
        text << "  facet normal ";
        PutClamped(text, mesh.GetTriangleNormal(t));
        text << "\r\n    outer loop\r\n";
        for (unsigned int corner = 0; corner < 3; ++corner)
        {
            text << "      vertex ";
            PutClamped(text, mesh.GetTrianglePoint(t, corner));
            text << "\r\n";
        }
        text << "    endloop\r\n  endfacet\r\n";
        file << text.str();
        // Stops at the first facet that fails instead of formatting the rest of the mesh.
        if (!file.good())
            throw qvmiscException(kEndOfOutput);
    }
    file << "endsolid\r\n";
}

void WriteBinary(std::ostream& file, const qvContainerMesh<float>& mesh)
{
    misc::qvStdOutputStream out(&file);
    const std::string header = MakeSTLHeader(kMeshHeaderText);
    uint64_t size = header.size();
    out.Write(header.data(), size);

    // The same count goes into the file and bounds the loop, so the number of records matches what
    // the header announces.
    const unsigned int count = mesh.GetNumberOfTriangles();
    unsigned char countBytes[4];
    PutUint32(countBytes, count);
    size = sizeof(countBytes);
    out.Write(countBytes, size);

    unsigned char facet[kSTLFacetSize];
    for (unsigned int t = 0; t < count; ++t)
    {
        EncodeSTLFacet(
            facet, ClampPoint(mesh.GetTriangleNormal(t)), ClampPoint(mesh.GetTrianglePoint(t, 0)),
            ClampPoint(mesh.GetTrianglePoint(t, 1)), ClampPoint(mesh.GetTrianglePoint(t, 2)));
        size = sizeof(facet);
        out.Write(facet, size);
    }
}

} // namespace

float ClampToFloat(double value)
{
    // Infinities end at the bounds, which lie within float range. A NaN fails all three
    // comparisons and passes through unchanged.
    if (value < -kLargestValue)
        return static_cast<float>(-kLargestValue);
    if (value > kLargestValue)
        return static_cast<float>(kLargestValue);
    // Also turns -0 into +0, and keeps subnormal floats out of the file.
    if (std::fabs(value) < kSmallestMagnitude)
        return 0.0f;
    return static_cast<float>(value);
}

void EncodeSTLCount(unsigned char* out, uint32_t count)
{
    PutUint32(out, count);
}

std::string MakeSTLHeader(const char* text)
{
    // The text must fit into 80 characters, as a longer one would lengthen the header and shift
    // everything after it. "STL File" takes 8 and leaves 72 blanks; no terminating zero is stored.
    std::string header(kSTLHeaderSize, ' ');
    header.replace(0, std::strlen(text), text);
    return header;
}

void EncodeSTLFacet(unsigned char* out, const Point& normal, const Point& a, const Point& b,
                    const Point& c)
{
    // Four points of 12 bytes make 48, and the two attribute bytes bring the record to
    // kSTLFacetSize, which the caller's buffer must hold.
    out = PutPoint(out, normal);
    out = PutPoint(out, a);
    out = PutPoint(out, b);
    out = PutPoint(out, c);
    out[0] = 0;
    out[1] = 0;
}

void WriteMeshSTL(const misc::qvFileName& fileName, const qvContainerMesh<float>& mesh, bool binary)
{
    const std::string path = fileName.GetFilePath();
    int mode = std::ios::out | std::ios::trunc;
    // Without this flag, platforms that translate line ends would alter bytes inside the binary
    // data.
    if (binary)
        mode |= std::ios::binary;
    misc::qvOFStream file(path.c_str(), mode, misc::qvOFStream::ENCODING_ASCII);
    if (!file.good())
        throw qvmiscException(kEndOfOutput);

    if (binary)
        WriteBinary(file, mesh);
    else
        WriteAscii(file, mesh);

    // Buffered bytes that cannot be written only show when the file closes.
    file.close();
    if (!file.good())
        throw qvmiscException(kEndOfOutput);
}

} // namespace cadcam
