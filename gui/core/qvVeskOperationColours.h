#pragma once

#include <cstdint>

namespace tpgraphic
{
class qvToolpathColorScheme;
} // namespace tpgraphic

// The colour the per-operation scheme gives an operation, as 0x00BBGGRR:
// the operation's record names the scheme entry that colours it. False when
// the scheme has no record for the operation or the record names no entry.
bool GetOperationColorRef(const tpgraphic::qvToolpathColorScheme& scheme, int operationIndex,
                          uint32_t& colorRef);
