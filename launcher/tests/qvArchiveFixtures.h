#pragma once

#include "launcher/qvSolidArchiveProgressHandler.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest
{

// The bytes every fixture puts in front of its archive, standing in for the
// launcher program's image.
inline constexpr char kLauncherImage[] = "\x7F"
                                         "ELF launcher image\n";

// A presentation file built byte by byte, with the places of its parts, so
// that a test can break one field.
struct ArchiveFixture
{
    std::string bytes;
    size_t start = 0;
    size_t directory = 0;
    size_t names = 0;
    std::vector<size_t> data;

    // File offset of field (0 offset, 4 stored CRC, 8 stored size, 12 CRC,
    // 16 size, 20 name length) of record i.
    size_t Record(size_t i, size_t field) const { return directory + 22 * i + field; }
    size_t Trailer() const { return bytes.size() - 8; }
    void PutU32(size_t at, uint32_t value);
    void PutU16(size_t at, uint16_t value);
};

// The launcher image, then header, zlib streams, directory, names, trailer.
ArchiveFixture BuildArchive(const std::vector<std::pair<std::u16string, std::string>>& entries);

// zlib's CRC-32, computed apart from the reader's.
uint32_t ZlibCrc32(const std::string& bytes);

// Text that compresses as machine files do, neither all alike nor noise.
std::string MakeContent(size_t size, uint32_t seed);

// Every progress call, in order.
class RecordingProgress : public pack::qvSolidArchiveProgressHandler
{
public:
    void SetRange(int low, int high) override { ranges.emplace_back(low, high); }
    void SetPosition(int position, const std::u16string& name) override
    {
        positions.emplace_back(position, name);
    }

    std::vector<std::pair<int, int>> ranges;
    std::vector<std::pair<int, std::u16string>> positions;
};

// The number of files this process has open.
size_t CountOpenFiles();

// UTF-8 of a 16-bit text, for messages and paths.
std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& text);

} // namespace qvtest
