// The parameters file of a saved presentation: "QVPP", a 32-bit version,
// then four texts (interface texts, caption, machine, stored simulation),
// each a 32-bit length and its bytes, all little-endian.
#include "outside/veskan/core/qvVeskanPresentationParams.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/qvAtomicFile.h"

namespace
{

const char kMagic[4] = {'Q', 'V', 'P', 'P'};
const uint32_t kVersion = 1;
const size_t kTextCount = 4;
// Far more than a name or a caption needs; a larger count is a damaged file.
const uint32_t kMaxTextLength = 4096;
const size_t kHeaderSize = 8;
// 8 + 4 * (4 + 4096) = 16408 bytes, the longest file that Write can produce.
const size_t kMaxFileSize = kHeaderSize + kTextCount * (4 + kMaxTextLength);

uint32_t ReadU32(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    // The cast through unsigned char keeps a byte of 0x80 or above from being sign-extended over
    // the higher bytes. The caller must have checked that four bytes are left at this position.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void AppendU32(std::string& bytes, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool IsAbsolute(const std::string& name)
{
    return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

} // namespace

bool qvVeskanPresentationParams::Read(const std::string& path, qvVeskanPresentationParams& params)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes;
    char chunk[4096];
    // The last read usually comes up short and fails the stream, yet gcount still tells how many
    // bytes it got; without the second condition the tail of the file would be lost.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFileSize)
            return false;
    }
    // The size test comes first, since the mark and version tests read the first eight bytes
    // unchecked.
    if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, bytes.begin()) ||
        ReadU32(bytes, 4) != kVersion)
        return false;
    std::string texts[kTextCount];
    size_t at = kHeaderSize;
    for (std::string& text : texts)
    {
        // The position never passes the end, so this subtraction cannot wrap around.
        if (bytes.size() - at < 4)
            return false;
        const uint32_t length = ReadU32(bytes, at);
        at += 4;
        if (length > kMaxTextLength || bytes.size() - at < length)
            return false;
        text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    if (at != bytes.size())
        return false;
    // Assigned only after every check has passed, which is what keeps the caller's params
    // unchanged on failure.
    params.m_resourceFileName = texts[0];
    params.m_caption = texts[1];
    params.m_machineFileName = texts[2];
    params.m_simulationFileName = texts[3];
    return true;
}

bool qvVeskanPresentationParams::Write(const std::string& path,
                                       const qvVeskanPresentationParams& params)
{
    // This order must match the one in which Read hands out its texts.
    const std::string* texts[kTextCount] = {&params.m_resourceFileName, &params.m_caption,
                                            &params.m_machineFileName,
                                            &params.m_simulationFileName};
    std::string bytes(kMagic, kMagic + 4);
    AppendU32(bytes, kVersion);
    for (const std::string* text : texts)
    {
        // Refuses what Read would reject. Nothing has reached the disk yet, so an existing file
        // stays as it was.
        if (text->size() > kMaxTextLength)
            return false;
        AppendU32(bytes, static_cast<uint32_t>(text->size()));
        bytes += *text;
    }
    return platform::ReplaceFileContent(path, bytes, 0666) == 0;
}

std::string qvVeskanPresentationParams::Resolve(const std::string& path, const std::string& name)
{
    if (name.empty() || IsAbsolute(name))
        return name;
    // For "/a/b/p.bin" the name "m.xml" becomes "/a/b/m.xml"; a path without a separator leaves
    // the name as it is.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool qvVeskanFacade::ReadPresentationParamsBinFile(const std::string& path,
                                                   qvVeskanStartUpParams& params)
{
    qvVeskanPresentationParams presentation;
    if (!qvVeskanPresentationParams::Read(path, presentation))
        return false;
    params.SetResourceFileName(
        qvVeskanPresentationParams::Resolve(path, presentation.m_resourceFileName));
    return true;
}
