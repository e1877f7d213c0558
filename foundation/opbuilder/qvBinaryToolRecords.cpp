/*
 * Reads a tool or a tool path from a binary stream, where each record starts with a small header.
 * ReadHeader checks the marker, then takes the version and the flags that version stores; a reader
 * built from these values decodes the body from the same stream. The stream must stand at the
 * marker, because nothing here searches for it.
 */
#include "foundation/opbuilder/qvBinaryToolRecords.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvBICadcamTypes2.h"

namespace
{

// The header versions from which each flag is stored.
constexpr uint32_t kLastVersionWithoutWideFlag = 18;
constexpr uint32_t kLastVersionWithoutSizeFlag = 50;

struct RecordHeader
{
    uint32_t version = 0;
    bool wideStrings = false;
    bool sizes64 = false;
};

RecordHeader ReadHeader(misc::qvBinInputStream& stream, int32_t marker)
{
    misc::qvBIBasicTypes basic(stream, false, false, false);
    int32_t found = 0;
    basic >> found;
    if (found != marker)
        throw qvcadcamException(qvcadcamException::BINARY_MARKER_NOT_FOUND);
    RecordHeader header;
    basic >> header.version;
    // Version 18 has neither flag, 19 to 50 just this one, 51 both; reading an absent flag would
    // consume bytes of the body.
    if (header.version > kLastVersionWithoutWideFlag)
        basic >> header.wideStrings;
    if (header.version > kLastVersionWithoutSizeFlag)
        basic >> header.sizes64;
    return header;
}

} // namespace

cadcam::LostDataList ReadBinaryToolRecord(misc::qvBinInputStream& stream,
                                          misc::qvAutoPointer<cadcam::qvTool>& target)
{
    const RecordHeader header = ReadHeader(stream, kBinaryToolRecordMarker);
    cadcam::LostDataList lost;
    cadcam::qvBICadcamTypes2 reader(stream, header.version, false, lost, header.wideStrings,
                                    header.sizes64);
    misc::qvAutoPointer<cadcam::qvTool> tool;
    // Units of tools that predate stored units: metric.
    reader.ReadTool(tool, measures::qvUnitsFactory::METRIC);
    // Assigned last, so a throw above leaves the caller's pointer as it was.
    target = tool;
    return lost;
}

void ReadBinaryToolPathRecord(misc::qvBinInputStream& stream, cadcam::qvToolPath& path)
{
    const RecordHeader header = ReadHeader(stream, kBinaryToolPathRecordMarker);
    cadcam::LostDataList lost;
    cadcam::qvBICadcamTypes2 reader(stream, header.version, false, lost, header.wideStrings,
                                    header.sizes64);
    reader.ReadToolPath(path, path, path.GetMarkers());
}
