#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvLostDataList.h"
#include "foundation/tools/qvTool.h"

#include <cstdint>

namespace cadcam
{
class qvToolPath;
} // namespace cadcam

// The markers of the two records, read as one little-endian integer.
constexpr int32_t kBinaryToolRecordMarker = 0x4C543557;     // "W5TL"
constexpr int32_t kBinaryToolPathRecordMarker = 0x5461532D; // "-SaT"

// One tool record: marker, version, the flags of its version, then a tool
// in the cadcam binary form. The target receives the tool only when the
// whole record was read. Returns what the body reader had to adjust.
cadcam::LostDataList ReadBinaryToolRecord(misc::qvBinInputStream& stream,
                                          misc::qvAutoPointer<cadcam::qvTool>& target);

// One tool-path record into the given tool path; a body that fails part
// way leaves what was read so far.
void ReadBinaryToolPathRecord(misc::qvBinInputStream& stream, cadcam::qvToolPath& path);
