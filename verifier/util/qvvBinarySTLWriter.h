#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Verifier
{

// Streams triangles one by one into a binary STL file. The facet count is
// only known at the end, so the header gets 0 and Close patches it: a
// workpiece of millions of triangles never has to sit in memory.
class qvvBinarySTLWriter
{
public:
    // Opens the file and writes the header and a zero count. Throws
    // misc::qvException (code 0) "Failed to open file" or "File write failed".
    explicit qvvBinarySTLWriter(const std::string& path);
    // Closes like Close, but never throws: the owner may be releasing the
    // last shared pointer while an exception is on its way.
    ~qvvBinarySTLWriter();

    qvvBinarySTLWriter(const qvvBinarySTLWriter&) = delete;
    qvvBinarySTLWriter& operator=(const qvvBinarySTLWriter&) = delete;

    // Appends one facet; degenerate triangles and triangles without any
    // height (all z below -9e5) are skipped. Throws "File write failed" on a
    // short write, and on a closed writer.
    void AddTriangle(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b,
                     const cadcam::qvTPoint3d<float>& c);

    // Appends one facet with the given normal (not transformed); corners
    // below -9e5 are written at z 0, and a facet of three such corners is
    // skipped. Errors as AddTriangle.
    void WriteFacet(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b,
                    const cadcam::qvTPoint3d<float>& c, const cadcam::qvTPoint3d<float>& normal);

    // Every later facet point becomes point * scale + offset per component.
    void SetScaleAndOffset(const float scale[3], const float offset[3]);
    uint32_t GetFacetCount() const { return m_facetCount; }

    // Patches the count and closes; returns the result of fclose, 0 when no
    // file is open. A failed seek or write throws and leaves the file open.
    int Close();

private:
    void WriteBytes(const void* bytes, std::size_t size);
    cadcam::qvTPoint3d<float> Transform(const cadcam::qvTPoint3d<float>& p, bool noHeight) const;

    std::FILE* m_file;
    uint32_t m_facetCount;
    float m_scaleX;
    float m_scaleY;
    float m_scaleZ;
    float m_offsetX;
    float m_offsetY;
    float m_offsetZ;
};

} // namespace Verifier
