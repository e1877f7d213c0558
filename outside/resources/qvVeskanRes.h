#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvVeskanRes
{

// One block of the string table: string k lies in block (k >> 4) + 1 at entry
// k & 15; the units are the 16 entries, each a 16-bit length n followed by n
// UTF-16 units.
struct StringBlock
{
    uint16_t name;
    uint16_t language;
    std::u16string units;
};

// Which string holds the message of a number in a section.
struct MessageEntry
{
    uint32_t number;
    const char* section;
    uint32_t stringNumber;
};

// The blocks that hold a string, in the order of their names.
const std::vector<StringBlock>& GetStringBlocks();
const std::vector<MessageEntry>& GetMessageMap();
// The name under which the library is known in errors.
const char* GetModuleFileName();

} // namespace qvVeskanRes
