#include "outside/resources/qvVeskanRes.h"

#include <cstddef>

namespace qvVeskanRes
{

// Generated at build time from qvVeskanRes.txt (EmbedTexts.cmake).
extern const unsigned char kTexts[];
extern const size_t kTextsSize;

std::string_view GetTexts()
{
    return std::string_view(reinterpret_cast<const char*>(kTexts), kTextsSize);
}

const char* GetModuleFileName()
{
    return "qvVeskan_res";
}

} // namespace qvVeskanRes
