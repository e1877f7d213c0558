/*
 * Writes one tool or tool path as a binary record, either into a caller's stream or into a new
 * file. Both kinds share a header step that must come before the body, differing only in the
 * marker. The file versions wrap the stream versions in a common helper that turns open, write and
 * close failures into a false result.
 */
#include "testing/qvBinaryToolRecordWriters.h"

#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvBOCadcamTypes.h"

#include <fstream>

namespace qvtest
{
namespace
{

constexpr uint32_t kRecordVersion = 380;

void WriteHeader(misc::qvBinOutputStream& stream, int32_t marker)
{
    misc::qvBOBasicTypes basic(stream, false);
    basic << marker;
    basic << kRecordVersion;
    // Wide strings and 64-bit sizes: neither.
    const unsigned char flags[2] = {0, 0};
    uint64_t count = sizeof flags;
    stream.Write(flags, count);
}

// Truncates an existing file on opening, so a false result can leave it empty or partly written.
// Exceptions other than qvException pass through to the caller.
template <class Write> bool WriteFile(const char* file, const Write& write)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    try
    {
        misc::qvStdOutputStream stream(&out);
        write(stream);
    }
    catch (const misc::qvException&)
    {
        return false;
    }
    // Closing flushes what is still buffered, so a late write failure shows up in the state tested
    // next.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

void WriteBinaryToolRecord(misc::qvBinOutputStream& stream, const cadcam::qvTool& tool)
{
    WriteHeader(stream, kBinaryToolRecordMarker);
    cadcam::qvBOCadcamTypes(stream, false).WriteTool(tool);
}

void WriteBinaryToolPathRecord(misc::qvBinOutputStream& stream, const cadcam::qvToolPath& path)
{
    WriteHeader(stream, kBinaryToolPathRecordMarker);
    cadcam::qvBOCadcamTypes(stream, false).WriteToolPath(path);
}

bool WriteBinaryToolRecordFile(const char* file, const cadcam::qvTool& tool)
{
    return WriteFile(file, [&](misc::qvBinOutputStream& s) { WriteBinaryToolRecord(s, tool); });
}

bool WriteBinaryToolPathRecordFile(const char* file, const cadcam::qvToolPath& path)
{
    return WriteFile(file, [&](misc::qvBinOutputStream& s) { WriteBinaryToolPathRecord(s, path); });
}

} // namespace qvtest
