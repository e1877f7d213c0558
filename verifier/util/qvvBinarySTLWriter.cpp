#include "verifier/util/qvvBinarySTLWriter.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/misc/qvmiscException.h"

#include <cmath>
#include <cstring>
#include <ios>
#include <locale>
#include <sstream>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvContainerMesh<float, Point, Point> FloatMesh;

constexpr std::size_t kHeaderSize = 80;
constexpr std::size_t kFacetSize = 50;
constexpr long kCountOffset = 80;
const char kStockHeaderText[] = "QVOribel_actual_stock";
const char kMeshHeaderText[] = "STL File";

// Corners below this height carry no height of their own.
constexpr float kNoHeightZ = -900000.0f;

// Clamping of WriteMeshSTL: the single-precision values nearest to 3e38,
// and the magnitude below which a value is written as 0.
constexpr float kLargestValue = 3e38f;
constexpr double kSmallestMagnitude = 1e-37;

constexpr uint32_t kEndOfOutput = 2149;

const char kOpenFailedText[] = "Failed to open file";
const char kWriteFailedText[] = "File write failed";
const char kSeekFailedText[] = "File seek failed";
const char kClosedWriterText[] = "STL writer used after Close";

[[noreturn]] void ThrowWriterError(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

std::string MakeHeader(const char* text)
{
    std::string header(kHeaderSize, ' ');
    header.replace(0, std::strlen(text), text);
    return header;
}

// Files are little-endian whatever the host.
unsigned char* PutUint32(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>((value >> 24) & 0xFF);
    return out + 4;
}

unsigned char* PutFloat(unsigned char* out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return PutUint32(out, bits);
}

unsigned char* PutPoint(unsigned char* out, const Point& p)
{
    out = PutFloat(out, p.x);
    out = PutFloat(out, p.y);
    return PutFloat(out, p.z);
}

// Normal and corners of a facet; the attribute is always 0.
void EncodeFacet(unsigned char* out, const Point& normal, const Point& a, const Point& b,
                 const Point& c)
{
    out = PutPoint(out, normal);
    out = PutPoint(out, a);
    out = PutPoint(out, b);
    out = PutPoint(out, c);
    out[0] = 0;
    out[1] = 0;
}

float SquaredLength(const Point& p)
{
    return p.x * p.x + p.y * p.y + p.z * p.z;
}

// Tested on the value widened to double, in this order.
double ClampValue(float value)
{
    const double v = value;
    if (v < -static_cast<double>(kLargestValue))
        return -static_cast<double>(kLargestValue);
    if (v > static_cast<double>(kLargestValue))
        return kLargestValue;
    if (std::fabs(v) < kSmallestMagnitude)
        return 0.0;
    return v;
}

Point ClampPoint(const Point& p)
{
    return Point(static_cast<float>(ClampValue(p.x)), static_cast<float>(ClampValue(p.y)),
                 static_cast<float>(ClampValue(p.z)));
}

void PutClamped(std::ostream& out, const Point& p)
{
    out << ClampValue(p.x) << ' ' << ClampValue(p.y) << ' ' << ClampValue(p.z);
}

void WriteAscii(std::ostream& file, const FloatMesh& mesh)
{
    // Numbers are formatted apart, in the classic locale, so that a global
    // locale cannot turn the decimal point into a comma.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    file << "solid ascii\r\n";
    const unsigned int count = mesh.GetNumberOfTriangles();
    for (unsigned int t = 0; t < count; ++t)
    {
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
        if (!file.good())
            throw qvmiscException(kEndOfOutput);
    }
    file << "endsolid\r\n";
}

void WriteBinary(std::ostream& file, const FloatMesh& mesh)
{
    misc::qvStdOutputStream out(&file);
    const std::string header = MakeHeader(kMeshHeaderText);
    uint64_t size = header.size();
    out.Write(header.data(), size);

    const unsigned int count = mesh.GetNumberOfTriangles();
    unsigned char countBytes[4];
    PutUint32(countBytes, count);
    size = sizeof(countBytes);
    out.Write(countBytes, size);

    unsigned char facet[kFacetSize];
    for (unsigned int t = 0; t < count; ++t)
    {
        EncodeFacet(
            facet, ClampPoint(mesh.GetTriangleNormal(t)), ClampPoint(mesh.GetTrianglePoint(t, 0)),
            ClampPoint(mesh.GetTrianglePoint(t, 1)), ClampPoint(mesh.GetTrianglePoint(t, 2)));
        size = sizeof(facet);
        out.Write(facet, size);
    }
}

} // namespace

qvvBinarySTLWriter::qvvBinarySTLWriter(const std::string& path)
    : m_file(nullptr), m_facetCount(0), m_scaleX(1.0f), m_scaleY(1.0f), m_scaleZ(1.0f),
      m_offsetX(0.0f), m_offsetY(0.0f), m_offsetZ(0.0f)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
        ThrowWriterError(kOpenFailedText);
    try
    {
        const std::string header = MakeHeader(kStockHeaderText);
        WriteBytes(header.data(), header.size());
        unsigned char countBytes[4];
        PutUint32(countBytes, 0);
        WriteBytes(countBytes, sizeof(countBytes));
    }
    catch (...)
    {
        // No destructor runs for a throwing constructor.
        std::fclose(m_file);
        m_file = nullptr;
        throw;
    }
}

qvvBinarySTLWriter::~qvvBinarySTLWriter()
{
    try
    {
        Close();
    }
    catch (...)
    {
        // A failed close leaves the file open; it must not leak.
    }
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void qvvBinarySTLWriter::WriteBytes(const void* bytes, std::size_t size)
{
    if (std::fwrite(bytes, 1, size, m_file) != size)
        ThrowWriterError(kWriteFailedText);
}

void qvvBinarySTLWriter::AddTriangle(const cadcam::qvTPoint3d<float>& a,
                                     const cadcam::qvTPoint3d<float>& b,
                                     const cadcam::qvTPoint3d<float>& c)
{
    if (m_file == nullptr)
        ThrowWriterError(kClosedWriterText);

    if (SquaredLength((c - b).Cross(a - b)) == 0.0f)
        return;

    const bool noHeightA = a.z < kNoHeightZ;
    const bool noHeightB = b.z < kNoHeightZ;
    const bool noHeightC = c.z < kNoHeightZ;
    if (noHeightA && noHeightB && noHeightC)
        return;

    const Point ta = Transform(a, noHeightA);
    const Point tb = Transform(b, noHeightB);
    const Point tc = Transform(c, noHeightC);

    Point normal = (tc - tb).Cross(ta - tb);
    const float squared = SquaredLength(normal);
    if (squared == 0.0f)
        return;
    const float length = std::sqrt(squared);
    normal = Point(normal.x / length, normal.y / length, normal.z / length);

    unsigned char facet[kFacetSize];
    EncodeFacet(facet, normal, ta, tb, tc);
    WriteBytes(facet, sizeof(facet));
    ++m_facetCount;
}

cadcam::qvTPoint3d<float> qvvBinarySTLWriter::Transform(const cadcam::qvTPoint3d<float>& p,
                                                        bool noHeight) const
{
    return Point(m_scaleX * p.x + m_offsetX, m_scaleY * p.y + m_offsetY,
                 m_scaleZ * (noHeight ? 0.0f : p.z) + m_offsetZ);
}

void qvvBinarySTLWriter::WriteFacet(const cadcam::qvTPoint3d<float>& a,
                                    const cadcam::qvTPoint3d<float>& b,
                                    const cadcam::qvTPoint3d<float>& c,
                                    const cadcam::qvTPoint3d<float>& normal)
{
    if (m_file == nullptr)
        ThrowWriterError(kClosedWriterText);

    const bool noHeightA = a.z < kNoHeightZ;
    const bool noHeightB = b.z < kNoHeightZ;
    const bool noHeightC = c.z < kNoHeightZ;
    if (noHeightA && noHeightB && noHeightC)
        return;

    unsigned char facet[kFacetSize];
    EncodeFacet(facet, normal, Transform(a, noHeightA), Transform(b, noHeightB),
                Transform(c, noHeightC));
    WriteBytes(facet, sizeof(facet));
    ++m_facetCount;
}

void qvvBinarySTLWriter::SetScaleAndOffset(const float scale[3], const float offset[3])
{
    m_scaleX = scale[0];
    m_scaleY = scale[1];
    m_scaleZ = scale[2];
    m_offsetX = offset[0];
    m_offsetY = offset[1];
    m_offsetZ = offset[2];
}

int qvvBinarySTLWriter::Close()
{
    if (m_file == nullptr)
        return 0;
    if (std::fseek(m_file, kCountOffset, SEEK_SET) != 0)
        ThrowWriterError(kSeekFailedText);
    unsigned char countBytes[4];
    PutUint32(countBytes, m_facetCount);
    WriteBytes(countBytes, sizeof(countBytes));
    const int result = std::fclose(m_file);
    m_file = nullptr;
    return result;
}

void WriteMeshSTL(const misc::qvFileName& fileName, const FloatMesh& mesh, bool binary)
{
    const std::string path = fileName.GetFilePath();
    int mode = std::ios::out | std::ios::trunc;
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

} // namespace Verifier
