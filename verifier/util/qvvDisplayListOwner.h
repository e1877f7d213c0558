#pragma once

#include <cstdint>

namespace Verifier
{

// What holds the display lists a tool element was drawn into: the element
// hands its list back there when its mesh or its owner changes, or it goes.
class qvvDisplayListOwner
{
public:
    virtual ~qvvDisplayListOwner() = default;
    // Ids 0 and 0xFFFFFFFF are no list and are ignored.
    virtual void DeleteDisplayList(uint32_t id) = 0;
};

} // namespace Verifier
