// The parameters file of a saved presentation: "QVPP", a 32-bit version,
// then the interface-text file name as a 32-bit length and its bytes, all
// little-endian.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/qvAtomicFile.h"

namespace
{

const char kMagic[4] = {'Q', 'V', 'P', 'P'};
const uint32_t kVersion = 1;
// Far more than a file name needs; a larger count is a damaged file.
const uint32_t kMaxNameLength = 4096;
const size_t kHeaderSize = 12;

uint32_t ReadU32(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void AppendU32(std::string& bytes, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

bool qvVeskanFacade::ReadPresentationParamsBinFile(const std::string& path,
                                                   qvVeskanStartUpParams& params)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kHeaderSize + kMaxNameLength)
            return false;
    }
    if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, bytes.begin()) ||
        ReadU32(bytes, 4) != kVersion)
        return false;
    const uint32_t length = ReadU32(bytes, 8);
    if (length > kMaxNameLength || bytes.size() != kHeaderSize + length)
        return false;
    params.SetResourceFileName(std::string(bytes.begin() + kHeaderSize, bytes.end()));
    return true;
}

bool qvVeskanFacade::WritePresentationParamsBinFile(const std::string& path,
                                                    const qvVeskanStartUpParams& params)
{
    const std::string& name = params.GetResourceFileName();
    if (name.size() > kMaxNameLength)
        return false;
    std::string bytes(kMagic, kMagic + 4);
    AppendU32(bytes, kVersion);
    AppendU32(bytes, static_cast<uint32_t>(name.size()));
    bytes += name;
    return platform::ReplaceFileContent(path, bytes, 0666) == 0;
}
