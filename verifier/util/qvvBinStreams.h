#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvLostDataList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace misc
{
class qvOFStream;
} // namespace misc

namespace VerifierUtil
{

// The marker "QVOR" as the one little-endian 32-bit value the header holds.
constexpr uint32_t kBinFileMarker = 0x524F5651u;
// The version every verifier file is written with.
constexpr uint32_t kBinFileVersion = 380;
// Marker, version and the two flag bytes.
constexpr uint32_t kBinFileHeaderSize = 10;

// A verifier binary file being written: the header, then whatever the caller
// writes through the basic-type and CAD/CAM writers.
class qvvBinOutputStream
{
public:
    // Creates the file, zlib-packed when compressed, and writes the header.
    // A compressed file reaches the disk only when the stream is closed.
    qvvBinOutputStream(const std::string& path, bool compressed);
    // Writes the header at the stream's position; the caller keeps the stream.
    explicit qvvBinOutputStream(misc::qvBinOutputStream& stream);
    // Closes a file of its own without throwing; use Close to learn of a
    // failed last write.
    ~qvvBinOutputStream();

    qvvBinOutputStream(const qvvBinOutputStream&) = delete;
    qvvBinOutputStream& operator=(const qvvBinOutputStream&) = delete;

    misc::qvBinOutputStream& GetBinStream() { return *m_stream; }
    misc::qvBOBasicTypes& GetBasicWriter() { return *m_basicWriter; }
    cadcam::qvBOCadcamTypes& GetCadcamWriter() { return *m_cadcamWriter; }

    // Puts a file of its own on the disk and reports every failure (2149 for a
    // plain file, the packer's text for a compressed one). Nothing may be
    // written afterwards; a second call does nothing. A caller's stream is
    // left as it is.
    void Close();

private:
    void WriteHeader();

    bool m_ownsStream;
    // The plain file under the owned stream, kept to flush it at Close.
    std::unique_ptr<misc::qvOFStream> m_plainFile;
    std::unique_ptr<misc::qvBinOutputStream> m_ownedStream;
    misc::qvBinOutputStream* m_stream;
    std::unique_ptr<misc::qvBOBasicTypes> m_basicWriter;
    std::unique_ptr<cadcam::qvBOCadcamTypes> m_cadcamWriter;
    bool m_closed;
};

// A verifier binary file being read: the header is checked at construction,
// the readers are set up with the file's version and flags.
class qvvBinInputStream
{
public:
    // Opens the file, zlib-packed when compressed, and reads the header.
    // Throws misc::qvException (code 0) on a wrong marker or a version outside
    // GetMinVersion..GetMaxVersion, and the stream's error on a short file.
    qvvBinInputStream(const std::string& path, bool compressed);
    // Reads from the given stream, which it then owns; the name is for
    // messages only.
    qvvBinInputStream(std::unique_ptr<misc::qvBinInputStream> stream, const std::string& name);
    virtual ~qvvBinInputStream();

    qvvBinInputStream(const qvvBinInputStream&) = delete;
    qvvBinInputStream& operator=(const qvvBinInputStream&) = delete;

    virtual uint32_t GetMinVersion() const;
    virtual uint32_t GetMaxVersion() const;

    uint32_t GetVersion() const { return m_version; }
    bool IsUnicode() const { return m_unicode; }
    bool Is64Bit() const { return m_sizes64; }
    const std::string& GetFileName() const { return m_fileName; }
    const cadcam::LostDataList& GetLostDataList() const { return m_lostData; }
    // At most this many bytes are in the stream, header included: the file's
    // size, or what a zlib-packed file unpacks to; unbounded for a caller's
    // stream and a bzip2-packed file. Readers size what they allocate by it.
    uint64_t GetReadableBytes() const { return m_readableBytes; }

    misc::qvBinInputStream& GetBinStream() { return *m_stream; }
    misc::qvBIBasicTypes& GetBasicReader() { return *m_basicReader; }
    cadcam::qvBICadcamTypes2& GetCadcamReader() { return *m_cadcamReader; }

private:
    void Init();

    uint32_t m_version;
    bool m_unicode;
    bool m_sizes64;
    uint64_t m_readableBytes;
    cadcam::LostDataList m_lostData;
    std::unique_ptr<misc::qvBinInputStream> m_stream;
    std::unique_ptr<misc::qvBIBasicTypes> m_basicReader;
    std::unique_ptr<cadcam::qvBICadcamTypes2> m_cadcamReader;
    std::string m_fileName;
};

} // namespace VerifierUtil

namespace Verifier
{

// The units, then the mesh in double precision.
void WriteMesh(VerifierUtil::qvvBinOutputStream& stream, const cadcam::qvTMesh<float>& mesh);
// Reads what WriteMesh wrote into a new float mesh.
void ReadMesh(VerifierUtil::qvvBinInputStream& stream,
              misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh);

// A new mesh of the other precision with the same units, points and
// triangles.
misc::qvAutoPointer<cadcam::qvTMesh<double>> MeshToDouble(const cadcam::qvTMesh<float>& mesh);
misc::qvAutoPointer<cadcam::qvTMesh<float>> MeshToFloat(const cadcam::qvTMesh<double>& mesh);

namespace BinIO
{

// The box stored behind the header text of a saved field or ext-field
// workpiece; nothing else of the file is read.
cadcam::qv3dBoundingBox<float> ReadWorkpieceBox(const std::string& path, bool compressed);
// The same, with the bytes the file holds at most (GetReadableBytes).
cadcam::qv3dBoundingBox<float> ReadWorkpieceBox(const std::string& path, bool compressed,
                                                uint64_t& readableBytes);

} // namespace BinIO

} // namespace Verifier
