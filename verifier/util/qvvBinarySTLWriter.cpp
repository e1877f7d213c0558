/*
 * Writes a binary STL file facet by facet, keeping only a running facet count in memory. The
 * constructor puts down the header and a zero count, AddTriangle and WriteFacet append records
 * through Transform and WriteBytes, and Close seeks back to overwrite the count. A non-null m_file
 * marks the writer as usable: once it is null, both append methods throw and Close returns 0.
 * Scale and offset act at the moment a facet is written, so they must be set before the facets
 * they are meant for.
 */
#include "verifier/util/qvvBinarySTLWriter.h"

#include "foundation/geometry/qvMeshSTLWriter.h"
#include "foundation/misc/qvException.h"

#include <cmath>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// A binary STL has an 80-byte header with the 32-bit facet count right behind it. Close overwrites
// four bytes at this position, so the header text must fill exactly 80 bytes.
constexpr long kCountOffset = 80;
const char kStockHeaderText[] = "QVOribel_actual_stock";

// Corners below this height carry no height of their own.
constexpr float kNoHeightZ = -900000.0f;

const char kOpenFailedText[] = "Failed to open file";
const char kWriteFailedText[] = "File write failed";
const char kSeekFailedText[] = "File seek failed";
const char kClosedWriterText[] = "STL writer used after Close";

[[noreturn]] void ThrowWriterError(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

float SquaredLength(const Point& p)
{
    return p.x * p.x + p.y * p.y + p.z * p.z;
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
        const std::string header = cadcam::MakeSTLHeader(kStockHeaderText);
        WriteBytes(header.data(), header.size());
        unsigned char countBytes[4];
        cadcam::EncodeSTLCount(countBytes, 0);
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
        // The result of fclose is dropped here, so an owner that must learn of a failed last flush
        // has to call Close itself first.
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

// Needs an open file; callers test m_file beforehand.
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

    // The cross product of two edges vanishes for coincident or collinear corners: (0,0,0),
    // (1,0,0), (2,0,0) give the edges (1,0,0) and (-1,0,0), whose product is zero.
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

    // Taken from the transformed corners, so the normal stays perpendicular to the written facet
    // under uneven scales too. It follows the winding a, b, c: (0,0,0), (1,0,0), (0,1,0) give +z.
    Point normal = (tc - tb).Cross(ta - tb);
    const float squared = SquaredLength(normal);
    // A second test is needed because a zero scale, or low corners moved to one height, can
    // flatten a triangle that passed the first one; dividing by a zero length would put NaN into
    // the file.
    if (squared == 0.0f)
        return;
    const float length = std::sqrt(squared);
    normal = Point(normal.x / length, normal.y / length, normal.z / length);

    unsigned char facet[cadcam::kSTLFacetSize];
    cadcam::EncodeSTLFacet(facet, normal, ta, tb, tc);
    WriteBytes(facet, sizeof(facet));
    // Raised only after the whole record went out, so a short write throws without being counted.
    ++m_facetCount;
}

// The height is replaced before scaling, so a corner without height lands at m_offsetZ: with a z
// offset of 5 it is written at z 5, whatever the scale.
cadcam::qvTPoint3d<float> qvvBinarySTLWriter::Transform(const cadcam::qvTPoint3d<float>& p,
                                                        bool noHeight) const
{
    return Point(m_scaleX * p.x + m_offsetX, m_scaleY * p.y + m_offsetY,
                 m_scaleZ * (noHeight ? 0.0f : p.z) + m_offsetZ);
}

// Unlike AddTriangle, this makes no test for zero area: a degenerate triangle is written and
// counted, since no normal has to be derived from it.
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

    unsigned char facet[cadcam::kSTLFacetSize];
    cadcam::EncodeSTLFacet(facet, normal, Transform(a, noHeightA), Transform(b, noHeightB),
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
    cadcam::EncodeSTLCount(countBytes, m_facetCount);
    WriteBytes(countBytes, sizeof(countBytes));
    const int result = std::fclose(m_file);
    // Cleared whatever fclose returned, because the handle may not be used again even after a
    // failed close; the destructor would otherwise close it twice.
    m_file = nullptr;
    return result;
}

} // namespace Verifier
