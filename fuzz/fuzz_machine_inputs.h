#pragma once

// Feeds arbitrary bytes to the machine-file readers: the machine-simulation
// XML reader (with and without its geometry), the binary and the ASCII STL
// readers and the STL file read by its content. Shared by the fuzz target and
// by the test that replays the inputs it once crashed on. A reader may refuse
// the input with an error of the system; anything else (a crash, a foreign
// exception, a large allocation, a hang) is a fault.

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "platform/qvMessageBox.h"
#include "post/machine/qvGeometryMeshLoader.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvParserSTL.h"
#include "post/machine/qvV2XMLReader.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace qvfuzz
{

// The reader the first byte's low bits choose.
enum MachineReader
{
    kXMLWithoutGeometry = 0,
    kXMLWithGeometry = 1,
    kBinarySTL = 2,
    kAsciiSTL = 3,
    kSTLFile = 4,
    kMachineReaders = 5
};

// The first byte: the reader (its value modulo kMachineReaders), then from
// bit 3 up whether the default units are given, whether the machine is
// observed and whether the binary reader knows the data's size.
struct MachineHeader
{
    MachineReader reader;
    bool defaultUnits;
    bool observe;
    bool sizeKnown;
};

inline MachineHeader MakeMachineHeader(uint8_t byte)
{
    MachineHeader header{};
    header.reader = static_cast<MachineReader>((byte & 7) % kMachineReaders);
    header.defaultUnits = (byte & 8) == 0;
    header.observe = (byte & 16) != 0;
    header.sizeKnown = (byte & 32) == 0;
    return header;
}

inline void PutLittleEndian32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A binary STL of one tetrahedron, the part every "geo" of a machine may name.
inline std::string TetrahedronSTL()
{
    static const float kCorners[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    static const int kFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::string bytes = "binary part";
    bytes.resize(80, ' ');
    PutLittleEndian32(bytes, 4);
    for (const int* face : kFaces)
    {
        // The normals are not checked by the reader.
        for (int i = 0; i < 3; ++i)
            PutLittleEndian32(bytes, 0);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
            {
                uint32_t bits = 0;
                std::memcpy(&bits, &kCorners[face[c]][i], sizeof(bits));
                PutLittleEndian32(bytes, bits);
            }
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// The folder of this process's machine: "part.stl" is written once, the
// machine's XML for each input.
inline const qvtest::TempFolder& MachineFolder()
{
    static const qvtest::TempFolder folder;
    static const bool written =
        (qvtest::WriteFileBytes(folder.File("part.stl"), TetrahedronSTL()), true);
    (void)written;
    return folder;
}

// Warnings of the reader go nowhere while an input is read.
class QuietMessageBoxes
{
public:
    QuietMessageBoxes()
        : m_previous(
              platform::SetMessageBoxHandler([](const std::string&, const std::string&, uint32_t)
                                             { return platform::MessageBoxAnswerOk; }))
    {
    }
    ~QuietMessageBoxes() { platform::SetMessageBoxHandler(m_previous); }
    QuietMessageBoxes(const QuietMessageBoxes&) = delete;
    QuietMessageBoxes& operator=(const QuietMessageBoxes&) = delete;

private:
    platform::MessageBoxHandler m_previous;
};

inline void ReadMachineXML(const std::string& bytes, const MachineHeader& header)
{
    const qvtest::TempFolder& folder = MachineFolder();
    qvtest::WriteFileBytes(folder.File("machine.xml"), bytes);
    qvIMachineStream stream(folder.File("machine.mdf"));
    veskan::qvV2XMLReader reader(&stream, nullptr);
    misc::qvAutoPointer<measures::qvUnitsFactory::Units> units;
    if (header.defaultUnits)
        units = misc::qvAutoPointer<measures::qvUnitsFactory::Units>(
            new measures::qvUnitsFactory::Units(measures::qvUnitsFactory::METRIC));
    reader.Read(units, header.reader == kXMLWithGeometry, header.observe);
}

// One input: the header byte, then the file's bytes.
inline void ReadMachineFiles(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const MachineHeader header = MakeMachineHeader(data[0]);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    QuietMessageBoxes quiet;
    try
    {
        switch (header.reader)
        {
        case kXMLWithoutGeometry:
        case kXMLWithGeometry:
            ReadMachineXML(bytes, header);
            break;
        case kBinarySTL:
        {
            qvtest::MemoryInput in(bytes);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            veskan::qvGeometryMeshLoader::ReadBinarySTL(
                in, mesh,
                header.sizeKnown ? bytes.size() : veskan::qvGeometryMeshLoader::kUnknownSize);
            break;
        }
        case kAsciiSTL:
        {
            std::istringstream in(bytes);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            cadcam::ReadASCIISTL(in, mesh);
            break;
        }
        default:
        {
            // Removed again, so that no later input finds it.
            const std::string path = MachineFolder().File("input.stl");
            qvtest::WriteFileBytes(path, bytes);
            cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
            try
            {
                veskan::qvGeometryMeshLoader::ReadSTLFile(path, mesh);
            }
            catch (...)
            {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
                throw;
            }
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            break;
        }
        }
    }
    catch (const misc::qvException&)
    {
    }
}

} // namespace qvfuzz
