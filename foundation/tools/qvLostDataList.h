#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cadcam
{

// A correction made while reading an old stream: the caller learns that the
// stored data was not taken as it stood.
struct LostDataNote
{
    std::string m_text;
    int32_t m_code;
};

// Owned by the caller; readers only append.
typedef std::vector<LostDataNote> LostDataList;

} // namespace cadcam
