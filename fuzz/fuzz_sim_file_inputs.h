#pragma once

// Feeds arbitrary bytes to the simulation text reader, as a stream. The
// reader may refuse the input with an error of the system; anything else (a
// crash, a foreign exception, a hang) is a fault. Shared by the fuzz target
// and by the test that replays its kept inputs.

#include "foundation/misc/qvException.h"
#include "opbuilder/qvVeskOperationBuilder.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace qvfuzz
{

// Reads the bytes as simulation text; false when the reader refused them.
inline bool ParseSimText(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
    }
    catch (const misc::qvException&)
    {
        return false;
    }
    return true;
}

} // namespace qvfuzz
