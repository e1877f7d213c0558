#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace misc
{
class qvFileName;
} // namespace misc

namespace cadcam
{

// Bytes of a binary STL header and of one facet record.
constexpr std::size_t kSTLHeaderSize = 80;
constexpr std::size_t kSTLFacetSize = 50;

// Values below -3e38 give -3e38, above 3e38 give 3e38, magnitudes below
// 1e-37 give 0; everything else is rounded to float.
float ClampToFloat(double value);

// An 80-byte header: the text, padded with blanks.
std::string MakeSTLHeader(const char* text);

// The 32-bit little-endian triangle count that follows the header.
void EncodeSTLCount(unsigned char* out, uint32_t count);

// One little-endian facet record: normal, three corners, attribute 0.
void EncodeSTLFacet(unsigned char* out, const qvTPoint3d<float>& normal, const qvTPoint3d<float>& a,
                    const qvTPoint3d<float>& b, const qvTPoint3d<float>& c);

// Writes the whole mesh as ASCII STL (CR LF line ends) or, with binary set,
// as binary STL (header "STL File"), using the stored triangle normals. Every
// value passes through ClampToFloat. An open or write failure throws
// misc::qvmiscException 2149.
void WriteMeshSTL(const misc::qvFileName& fileName, const qvContainerMesh<float>& mesh,
                  bool binary);

} // namespace cadcam
