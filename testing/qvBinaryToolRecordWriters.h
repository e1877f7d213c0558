#pragma once

#include "foundation/misc/qvBinStream.h"

#include <cstdint>

namespace cadcam
{
class qvTool;
class qvToolPath;
} // namespace cadcam

namespace qvtest
{

// The records the binary operation stream carries, as its readers take them:
// marker, version 380, both flag bytes 0, then the cadcam body.
void WriteBinaryToolRecord(misc::qvBinOutputStream& stream, const cadcam::qvTool& tool);
void WriteBinaryToolPathRecord(misc::qvBinOutputStream& stream, const cadcam::qvToolPath& path);

// The same into a file; false when it cannot be written whole.
bool WriteBinaryToolRecordFile(const char* file, const cadcam::qvTool& tool);
bool WriteBinaryToolPathRecordFile(const char* file, const cadcam::qvToolPath& path);

} // namespace qvtest
