#pragma once

// Feeds arbitrary bytes to the CAD/CAM record readers. Shared by the fuzz
// targets and by the test that replays the inputs they once crashed on. A
// reader may refuse the input with an error of the system; anything else
// (a crash, a foreign exception, a large allocation) is a fault.

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBITools.h"
#include "testing/qvMemoryStreams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvfuzz
{

// The first three bytes: options, then the version as 16 bits folded into
// the accepted range.
struct Header
{
    bool compact;
    bool sizes64;
    uint32_t version;
};

inline bool TakeHeader(const uint8_t*& data, size_t& size, Header& header)
{
    if (size < 3)
        return false;
    header.compact = (data[0] & 1) != 0;
    header.sizes64 = (data[0] & 2) != 0;
    const uint32_t raw = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8);
    header.version = cadcam::kMinBinaryVersion +
                     raw % (cadcam::kMaxBinaryVersion - cadcam::kMinBinaryVersion + 1);
    data += 3;
    size -= 3;
    return true;
}

// A sequence of records, each chosen by one selector byte.
inline void ReadCadcamRecords(const uint8_t* data, size_t size)
{
    Header header{};
    if (!TakeHeader(data, size, header))
        return;
    qvtest::MemoryInput in(std::string(reinterpret_cast<const char*>(data), size));
    cadcam::LostDataList notes;
    try
    {
        cadcam::qvBICadcamTypes2 reader(in, header.version, header.compact, notes, false,
                                        header.sizes64);
        cadcam::qvBIHelper helper(in, header.version, header.compact, false, header.sizes64);
        cadcam::qvBI2dGeometry<double> geometry(in, header.sizes64, header.version);
        misc::qvBIBasicTypes basic(in, false, false, false);
        for (int record = 0; record < 64 && in.Left() > 0; ++record)
        {
            unsigned char selector = 0;
            basic >> selector;
            switch (selector % 9)
            {
            case 0:
            {
                misc::qvAutoPointer<cadcam::qvCNCMove> move;
                reader.ReadMove(move);
                break;
            }
            case 1:
            {
                cadcam::qvTMesh<double> mesh(measures::qvUnitsFactory::METRIC);
                reader.ReadMesh(mesh);
                break;
            }
            case 2:
            {
                cadcam::qvMatrixOfDoubles matrix;
                reader.ReadDoubleMatrix(matrix);
                break;
            }
            case 3:
            {
                cadcam::qvMatrixOfPoints4d matrix;
                reader.ReadFourComponentMatrix(matrix);
                break;
            }
            case 4:
            {
                cadcam::qvKnotVectorsUV knots;
                reader.ReadKnotVectors(knots);
                break;
            }
            case 5:
            {
                misc::qvAutoPointer<cadcam::qv2dGeometry<double>> element;
                geometry.ReadElement(element);
                break;
            }
            case 6:
            {
                cadcam::qv2dContour<double> contour;
                helper >> contour;
                break;
            }
            case 7:
            {
                cadcam::qv2dPolyLine<double> polyline;
                helper >> polyline;
                break;
            }
            default:
            {
                cadcam::qvMatrixOfPoints3d matrix;
                reader.ReadPointMatrix(matrix);
                break;
            }
            }
        }
    }
    catch (const misc::qvException&)
    {
    }
}

// One tool record with the default units taken from the header.
inline void ReadToolRecord(const uint8_t* data, size_t size)
{
    Header header{};
    if (!TakeHeader(data, size, header))
        return;
    qvtest::MemoryInput in(std::string(reinterpret_cast<const char*>(data), size));
    cadcam::LostDataList notes;
    try
    {
        cadcam::qvBITools reader(in, header.version, header.compact, notes, false, header.sizes64);
        misc::qvAutoPointer<cadcam::qvTool> tool;
        reader.ReadTool(tool, 1);
    }
    catch (const misc::qvException&)
    {
    }
    catch (const qvcadcamException::errorIDD&)
    {
        // Some tool checks throw the bare id.
    }
}

} // namespace qvfuzz
