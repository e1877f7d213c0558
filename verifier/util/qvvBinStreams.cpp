/*
 * Writes and reads the verifier's binary files, and converts meshes and the workpiece box to and
 * from them. Both stream classes deal with a short header in their constructors, so a stream that
 * was constructed is ready for payload through its basic and cadcam accessors. The reader takes
 * the version and two format flags from that header and builds its payload readers from them.
 * Meshes are held in float but stored in double, so the mesh functions convert on the way.
 */
#include "verifier/util/qvvBinStreams.h"

#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvFiles.h"
#include "verifier/util/qvvDebugLog.h"

#include <exception>
#include <ios>
#include <limits>
#include <sstream>

namespace VerifierUtil
{
namespace
{

constexpr uint32_t kMinReadVersion = 222;
constexpr uint32_t kMaxReadVersion = kBinFileVersion;
constexpr uint32_t kEndOfOutput = 2149;

// Raised when the first 32-bit value of the input differs from kBinFileMarker, before the version
// is looked at.
const char* const kMarkerNotFound =
    "Binary marker not found while deserializing verifier binary file";

std::string VersionMismatchText(uint32_t version, uint32_t minVersion, uint32_t maxVersion)
{
    std::ostringstream text;
    text << "QVORIBEL binary log file version doesn't match logger supported versions.\n"
         << "Version read: " << version << ", version known: " << minVersion << " to " << maxVersion
         << ". Cannot process this file.";
    return text.str();
}

} // namespace

// Owns what it opens. A compressed file needs one stream object, a plain one needs two: the file
// stream and the adapter that wraps it.
qvvBinOutputStream::qvvBinOutputStream(const std::string& path, bool compressed)
    : m_ownsStream(true), m_stream(nullptr), m_closed(false)
{
    if (compressed)
    {
        m_ownedStream.reset(new pack::qvCompressedOutputFileStream(path, false));
    }
    else
    {
        // The file stream stays ours so that Close can flush it and see the result.
        m_plainFile.reset(new misc::qvOFStream(path.c_str(),
                                               std::ios::out | std::ios::trunc | std::ios::binary,
                                               misc::qvOFStream::ENCODING_ASCII));
        m_ownedStream.reset(new misc::qvStdOutputStream(m_plainFile.get()));
    }
    // WriteHeader builds its writers on m_stream, so the pointer has to be set before the call.
    m_stream = m_ownedStream.get();
    WriteHeader();
}

// Borrows the caller's stream, which must outlive this object. The header is still written, but
// Close does nothing here.
qvvBinOutputStream::qvvBinOutputStream(misc::qvBinOutputStream& stream)
    : m_ownsStream(false), m_stream(&stream), m_closed(false)
{
    WriteHeader();
}

qvvBinOutputStream::~qvvBinOutputStream()
{
    // Teardown runs from the users down to what they use: the writers refer to the stream, and the
    // adapter in m_ownedStream refers to m_plainFile.
    m_cadcamWriter.reset();
    m_basicWriter.reset();
    // The owned streams finish their files in their destructors and only log
    // what fails there.
    m_ownedStream.reset();
    m_plainFile.reset();
}

// Lays down marker, version, unicode flag and 64-bit sizes flag, in the order that
// qvvBinInputStream::Init reads them. Both flags are written as 0, so Init builds its readers for
// such a file with both options off.
void qvvBinOutputStream::WriteHeader()
{
    m_basicWriter.reset(new misc::qvBOBasicTypes(*m_stream, false));
    m_cadcamWriter.reset(new cadcam::qvBOCadcamTypes(*m_stream, false));
    const unsigned char unicode = 0;
    const unsigned char sizes64 = 0;
    *m_basicWriter << kBinFileMarker;
    *m_basicWriter << kBinFileVersion;
    // The count is passed as a variable and set again before the second write, so that write
    // doesn't depend on what the first left in it.
    uint64_t count = 1;
    m_stream->Write(&unicode, count);
    count = 1;
    m_stream->Write(&sizes64, count);
}

// Finishes an owned file and reports failure by exception, which the destructor doesn't do. A
// caller who must know that the data was written has to call this first.
void qvvBinOutputStream::Close()
{
    if (!m_ownsStream || m_closed)
        return;
    // Set before the work, so a second call returns at once even if the first one threw.
    m_closed = true;
    if (m_plainFile)
    {
        misc::qvOFStream* file = m_plainFile.get();
        file->flush();
        // The state is taken after the flush and again after the close, so a failure in either one
        // raises kEndOfOutput.
        const bool written = file->good();
        file->close();
        if (!written || file->fail())
            throw misc::qvmiscException(kEndOfOutput);
        return;
    }
    // The cast holds because an owned stream without m_plainFile comes only from the compressed
    // branch of the constructor.
    static_cast<pack::qvCompressedOutputFileStream*>(m_ownedStream.get())->Close();
}

// m_readableBytes keeps the largest 64-bit value when the size can't be found, so that value means
// unknown, not a real length. For a plain file it is the whole file size, header included.
qvvBinInputStream::qvvBinInputStream(const std::string& path, bool compressed)
    : m_version(0), m_unicode(false), m_sizes64(false),
      m_readableBytes(std::numeric_limits<uint64_t>::max()), m_fileName(path)
{
    if (compressed)
    {
        // Kept under its concrete type until the unpacked size has been asked for, then handed to
        // m_stream.
        std::unique_ptr<pack::qvCompressedInputFileStream> packed(
            new pack::qvCompressedInputFileStream(path));
        uint64_t size = 0;
        if (packed->GetUnpackedSize(size))
            m_readableBytes = size;
        m_stream = std::move(packed);
    }
    else
    {
        m_stream.reset(new misc::qvStdInputStream(path));
        uint64_t size = 0;
        if (platform::GetFileSize(path, size))
            m_readableBytes = size;
    }
    Init();
}

// Takes over the stream and throws if it is null. No size is asked for, so m_readableBytes stays
// at its maximum; the name serves as the file name.
qvvBinInputStream::qvvBinInputStream(std::unique_ptr<misc::qvBinInputStream> stream,
                                     const std::string& name)
    : m_version(0), m_unicode(false), m_sizes64(false),
      m_readableBytes(std::numeric_limits<uint64_t>::max()), m_stream(std::move(stream)),
      m_fileName(name)
{
    if (!m_stream)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    Init();
}

qvvBinInputStream::~qvvBinInputStream()
{
    // The readers refer to the stream, so they go first.
    m_cadcamReader.reset();
    m_basicReader.reset();
    m_stream.reset();
}

uint32_t qvvBinInputStream::GetMinVersion() const
{
    return kMinReadVersion;
}

uint32_t qvvBinInputStream::GetMaxVersion() const
{
    return kMaxReadVersion;
}

// Checks the header and then builds the readers for the payload. It throws on a wrong marker or
// version, so no constructor returns an object with an unsupported file.
void qvvBinInputStream::Init()
{
    // The flags aren't known yet, so the header is read with both options off.
    m_basicReader.reset(new misc::qvBIBasicTypes(*m_stream, false, false, false));
    uint32_t marker = 0;
    *m_basicReader >> marker;
    if (marker != kBinFileMarker)
        throw misc::qvException(0, kMarkerNotFound, nullptr);
    *m_basicReader >> m_version;
    // Called from the constructor: these are this class's own bounds.
    const uint32_t minVersion = qvvBinInputStream::GetMinVersion();
    const uint32_t maxVersion = qvvBinInputStream::GetMaxVersion();
    // Both bounds are inclusive: 222 is accepted and 221 refused, as is a version above the one
    // this code writes.
    if (m_version < minVersion || m_version > maxVersion)
        throw misc::qvException(0, VersionMismatchText(m_version, minVersion, maxVersion), nullptr);
    unsigned char unicode = 0;
    unsigned char sizes64 = 0;
    *m_basicReader >> unicode;
    *m_basicReader >> sizes64;
    m_unicode = unicode != 0;
    m_sizes64 = sizes64 != 0;

    // The reader's options are fixed at construction, so it is made again
    // with the file's flags.
    m_basicReader.reset(new misc::qvBIBasicTypes(*m_stream, false, m_unicode, m_sizes64));
    m_cadcamReader.reset(new cadcam::qvBICadcamTypes2(*m_stream, m_version, false, m_lostData,
                                                      m_unicode, m_sizes64));

    std::ostringstream line;
    line << "qvvBinInputStream::Init() : m_binVersion=" << m_version
         << " isUnicode=" << (m_unicode ? 1 : 0) << " is64bBin=" << (m_sizes64 ? 1 : 0);
    qvvDebugLogAlways(__FILE__, __LINE__, line.str(), kUtilDebugLinePrefix);
}

} // namespace VerifierUtil

namespace Verifier
{

// The units go ahead of the mesh because ReadMesh needs them to construct its target. Widening
// float to double is exact, so the stored coordinates lose nothing.
void WriteMesh(VerifierUtil::qvvBinOutputStream& stream, const cadcam::qvTMesh<float>& mesh)
{
    misc::qvAutoPointer<cadcam::qvTMesh<double>> wide = MeshToDouble(mesh);
    stream.GetCadcamWriter() << mesh.GetUnits();
    stream.GetCadcamWriter().WriteMesh(*wide);
}

void ReadMesh(VerifierUtil::qvvBinInputStream& stream,
              misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh)
{
    int32_t units = 0;
    stream.GetCadcamReader().ReadUnits(units);
    cadcam::qvTMesh<double> wide(static_cast<measures::qvUnitsFactory::Units>(units));
    stream.GetCadcamReader().ReadMesh(wide);
    // Assigned last, so if reading throws, the caller's mesh stays as it was.
    mesh = MeshToFloat(wide);
}

namespace
{

// Carries over units, points, and the triangles' vertex indices and normals, and nothing else from
// the source. Going from double to float rounds to the target's precision.
template <class To, class From>
misc::qvAutoPointer<cadcam::qvTMesh<To>> ConvertPrecision(const cadcam::qvTMesh<From>& source)
{
    typedef typename cadcam::qvTMesh<To>::TriangleList::value_type Triangle;
    const auto& sourcePoints = *source.GetPointList();
    const auto& sourceTriangles = *source.GetTriangleList();
    misc::qvAutoPointer<cadcam::qvTMesh<To>> target(new cadcam::qvTMesh<To>(source.GetUnits()));
    auto& points = *target->GetPointList();
    auto& triangles = *target->GetTriangleList();
    // Both lists must start empty: the vertex indices are copied unchanged, so point n of the
    // source has to become point n of the target.
    points.clear();
    triangles.clear();
    points.reserve(sourcePoints.size());
    for (const auto& point : sourcePoints)
        points.push_back(cadcam::qvTPoint3d<To>(static_cast<To>(point.x), static_cast<To>(point.y),
                                                static_cast<To>(point.z)));
    triangles.reserve(sourceTriangles.size());
    for (const auto& triangle : sourceTriangles)
    {
        // The stored normal is converted, not computed anew from the corners.
        const auto& normal = triangle.m_normal;
        triangles.push_back(Triangle(
            triangle.m_vertexIndex[0], triangle.m_vertexIndex[1], triangle.m_vertexIndex[2],
            cadcam::qvTPoint3d<To>(static_cast<To>(normal.x), static_cast<To>(normal.y),
                                   static_cast<To>(normal.z))));
    }
    return target;
}

} // namespace

misc::qvAutoPointer<cadcam::qvTMesh<double>> MeshToDouble(const cadcam::qvTMesh<float>& mesh)
{
    return ConvertPrecision<double>(mesh);
}

misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshToFloat(const cadcam::qvTMesh<double>& mesh)
{
    return ConvertPrecision<float>(mesh);
}

namespace BinIO
{
namespace
{

// Compared as whole strings, so the trailing space is part of the match.
const char* const kFieldWorkpieceHeader = "Verifier field-workpiece ";
const char* const kExtFieldWorkpieceHeader = "Verifier ext-field-workpiece ";

} // namespace

cadcam::qv3dBoundingBox<float> ReadWorkpieceBox(const std::string& path, bool compressed)
{
    uint64_t readableBytes = 0;
    return ReadWorkpieceBox(path, compressed, readableBytes);
}

// Reads only the start of a workpiece file: the type header and the six floats after it. Both
// known types are treated alike, and another header throws with the file name in the text.
cadcam::qv3dBoundingBox<float> ReadWorkpieceBox(const std::string& path, bool compressed,
                                                uint64_t& readableBytes)
{
    VerifierUtil::qvvBinInputStream stream(path, compressed);
    // Set before the type check, so the caller has the size even when the header is then refused.
    readableBytes = stream.GetReadableBytes();
    std::string header;
    stream.GetBasicReader() >> header;
    if (header != kFieldWorkpieceHeader && header != kExtFieldWorkpieceHeader)
        throw misc::qvException(
            0, "Verifier::BinIO unknown workpiece type in file: " + stream.GetFileName(), nullptr);
    // Two opposite corners as x, y, z each: 0 0 0 10 20 5 gives the points (0, 0, 0) and (10, 20,
    // 5).
    float corner[6] = {};
    for (float& value : corner)
        stream.GetBasicReader() >> value;
    cadcam::qv3dBoundingBox<float> box;
    box.AddPoint(corner[0], corner[1], corner[2]);
    box.AddPoint(corner[3], corner[4], corner[5]);
    return box;
}

} // namespace BinIO

} // namespace Verifier
