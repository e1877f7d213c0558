#pragma once

#include <string>

namespace pack
{

// Where extraction reports how far it is.
class qvSolidArchiveProgressHandler
{
public:
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPosition(int position, const std::u16string& name) = 0;

protected:
    ~qvSolidArchiveProgressHandler() = default;
};

} // namespace pack
