#include "post/machine/qvGeometryMeshLoader.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/post/qvSTLParserException.h"
#include "platform/qvFiles.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvParserSTL.h"
#include "post/machine/qvVeskinMachDef.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace veskan
{

namespace
{

constexpr uint64_t kHeaderSize = 80;
constexpr uint64_t kCountedHeaderSize = kHeaderSize + 4;
constexpr uint64_t kFacetSize = 50;
// Facets read with one call to the stream.
constexpr uint32_t kFacetsPerRead = 4096;
// Without the stream's size the count is not trusted beyond this much room.
constexpr uint32_t kUntrustedReserve = 1u << 16;

uint32_t Uint32At(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

float FloatAt(const unsigned char* bytes)
{
    const uint32_t bits = Uint32At(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

cadcam::qvTPoint3d<float> PointAt(const unsigned char* bytes)
{
    return cadcam::qvTPoint3d<float>(FloatAt(bytes), FloatAt(bytes + 4), FloatAt(bytes + 8));
}

// A stream may deliver fewer bytes than asked for: that is the end of data.
void ReadBytes(misc::qvBinInputStream& stream, void* buffer, uint64_t count)
{
    uint64_t delivered = count;
    stream.Read(buffer, delivered);
    if (delivered != count)
        throw cadcam::qvSTLParserException(cadcam::qvSTLParserException::UnexpectedEnd);
}

} // namespace

qvGeometryMeshLoader::qvGeometryMeshLoader(qvIMachineStream* stream, qvMeshLoadObserver* observer)
    : m_stream(stream), m_observer(observer)
{
}

qvGeometryMeshLoader::~qvGeometryMeshLoader() = default;

bool qvGeometryMeshLoader::GeometryFileExists(const std::string& path)
{
    if (m_stream == nullptr)
        misc::ThrowNullPointerAccess();
    return m_stream->FileExists(path);
}

void qvGeometryMeshLoader::LoadGeometryMesh(qvIMachineStream* stream, const std::string&,
                                            const std::string&, const std::string& path,
                                            Units units, cadcam::qvTMesh<float>& mesh)
{
    ReadMeshFromStream(stream, path, units, mesh);
    if (m_observer != nullptr)
        m_observer->OnMeshesLoaded(1);
}

qvGeometryMeshLoader::MeshPointer
qvGeometryMeshLoader::GetCachedMesh(bool load, const std::string& elementName,
                                    const std::string& objectName, const std::string& path,
                                    const qvVeskinMachDef& machine)
{
    MeshPointer mesh(new cadcam::qvTMesh<float>(machine.GetUnits()));
    if (!load || !GeometryFileExists(path))
        return mesh;
    // A mesh converted to other units since (its machine was scaled) no
    // longer holds the file's numbers: it is read again and replaced.
    const MeshCache::const_iterator cached = m_meshCache.find(path);
    if (cached != m_meshCache.end() && cached->second->GetUnits() == machine.GetUnits())
        return cached->second;
    LoadGeometryMesh(m_stream, elementName, objectName, path, machine.GetUnits(), *mesh);
    m_meshCache[path] = mesh;
    return mesh;
}

void qvGeometryMeshLoader::ReadMeshFromStream(qvIMachineStream* stream, const std::string& path,
                                              Units units, cadcam::qvTMesh<float>& mesh)
{
    if (stream == nullptr)
        misc::ThrowNullPointerAccess();
    mesh.SetUnits(units, true);
    const misc::qvAutoPointer<misc::qvBinInputStream> binary = stream->OpenSTLStream(path);
    if (binary.IsNull())
    {
        ReadSTLFile(path, mesh);
        return;
    }
    // The count is checked against the file the stream was opened on.
    uint64_t size = kUnknownSize;
    if (!platform::GetFileSize(platform::ResolvePathCase(path), size))
        size = kUnknownSize;
    ReadBinarySTL(*binary, mesh, size);
    if (stream->ReadSTLToEnd())
    {
        // Only the end of the data is probed; what follows never matters.
        try
        {
            unsigned char extra = 0;
            ReadBytes(*binary, &extra, 1);
        }
        catch (const misc::qvException&)
        {
        }
    }
}

void qvGeometryMeshLoader::ReadSTLFile(const std::string& path, cadcam::qvTMesh<float>& mesh)
{
    const std::string real = platform::ResolvePathCase(path);
    if (!misc::qvFileSystem::FileExists(real))
        throw cadcam::qvSTLParserException(cadcam::qvSTLParserException::FileNotFound);
    const misc::qvFileName file(real, false);
    if (cadcam::IsBinarySTLFile(file))
    {
        std::ifstream bytes;
        cadcam::OpenSTLFile(file, true, bytes);
        uint64_t size = kUnknownSize;
        if (!platform::GetFileSize(real, size))
            size = kUnknownSize;
        misc::qvStdInputStream stream(bytes);
        ReadBinarySTL(stream, mesh, size);
        return;
    }
    std::ifstream text;
    cadcam::OpenSTLFile(file, false, text);
    cadcam::ReadASCIISTL(text, mesh);
}

void qvGeometryMeshLoader::ReadBinarySTL(misc::qvBinInputStream& stream,
                                         cadcam::qvTMesh<float>& mesh, uint64_t size)
{
    try
    {
        unsigned char header[kCountedHeaderSize];
        ReadBytes(stream, header, kCountedHeaderSize);
        const uint32_t count = Uint32At(header + kHeaderSize);
        if (count == 0)
            throw cadcam::qvSTLParserException(cadcam::qvSTLParserException::InvalidTriangleCount);
        // A count beyond the data would have the lists reserve what the file
        // cannot fill: refused before anything is allocated.
        if (size != kUnknownSize && kCountedHeaderSize + kFacetSize * count > size)
            throw cadcam::qvSTLParserException(cadcam::qvSTLParserException::UnexpectedEnd);

        // Corners are welded as they are read: three points per facet are
        // never held.
        cadcam::qvMeshWelder<float> welder(
            size != kUnknownSize ? count : std::min(count, kUntrustedReserve));
        std::vector<unsigned char> buffer(kFacetSize * std::min(count, kFacetsPerRead));
        uint32_t left = count;
        while (left > 0)
        {
            const uint32_t facets = std::min(left, kFacetsPerRead);
            ReadBytes(stream, buffer.data(), kFacetSize * facets);
            for (uint32_t i = 0; i < facets; ++i)
            {
                const unsigned char* facet = buffer.data() + kFacetSize * i;
                // Degenerate triangles are dropped by the welder.
                welder.AddTriangle(PointAt(facet + 12), PointAt(facet + 24), PointAt(facet + 36),
                                   PointAt(facet));
            }
            left -= facets;
        }
        welder.FillMesh(mesh);
    }
    catch (const misc::qvException& cause)
    {
        throw cadcam::qvSTLParserException(cadcam::qvSTLParserException::InvalidFormat, &cause);
    }
}

} // namespace veskan
