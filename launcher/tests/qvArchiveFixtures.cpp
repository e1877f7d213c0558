/*
 * Builds presentation files in memory and supplies the small helpers the archive tests share.
 * BuildArchive appends the parts in file order and notes where each begins; a test then overwrites
 * single fields at those places with PutU32 and PutU16. Checksums and streams come straight from
 * zlib, so the reader is checked against data it had no part in making.
 */
#include "launcher/tests/qvArchiveFixtures.h"

#include "foundation/misc/qvConversions.h"

#include <zlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace qvtest
{
namespace
{

void AppendU32(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendU16(std::string& bytes, uint16_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

} // namespace

// Overwrites in place and never resizes, so the noted positions stay valid.
void ArchiveFixture::PutU32(size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

void ArchiveFixture::PutU16(size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

ArchiveFixture BuildArchive(const std::vector<std::pair<std::u16string, std::string>>& entries)
{
    ArchiveFixture fixture;
    fixture.bytes = kLauncherImage;
    fixture.start = fixture.bytes.size();
    fixture.bytes += "PAKH";
    AppendU32(fixture.bytes, static_cast<uint32_t>(entries.size()));
    // Room for the directory's offset, filled in once the streams are written, because it depends
    // on their compressed sizes.
    AppendU32(fixture.bytes, 0);
    // Gathered apart, since the directory follows the last stream.
    std::string records;
    for (const auto& entry : entries)
    {
        // The worst case to begin with; compress2 replaces it with the length really used.
        uLongf size = compressBound(static_cast<uLong>(entry.second.size()));
        std::string stored(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&stored[0]), &size,
                      reinterpret_cast<const Bytef*>(entry.second.data()),
                      static_cast<uLong>(entry.second.size()), 6) != Z_OK)
            throw std::runtime_error("compress2 failed");
        stored.resize(size);
        fixture.data.push_back(fixture.bytes.size());
        // Records count from the archive's start, while fixture.data holds file offsets.
        AppendU32(records, static_cast<uint32_t>(fixture.bytes.size() - fixture.start));
        AppendU32(records, ZlibCrc32(stored));
        AppendU32(records, static_cast<uint32_t>(stored.size()));
        AppendU32(records, ZlibCrc32(entry.second));
        AppendU32(records, static_cast<uint32_t>(entry.second.size()));
        AppendU16(records, static_cast<uint16_t>(entry.first.size()));
        fixture.bytes += stored;
    }
    fixture.directory = fixture.bytes.size();
    fixture.PutU32(fixture.start + 8, static_cast<uint32_t>(fixture.directory - fixture.start));
    fixture.bytes += records;
    fixture.names = fixture.bytes.size();
    for (const auto& entry : entries)
        for (char16_t unit : entry.first)
            AppendU16(fixture.bytes, unit);
    fixture.bytes += "PAKF";
    // The length runs from "PAKH" through this field, hence the 4. An archive without entries
    // gives 12 + 4 + 4 = 20.
    AppendU32(fixture.bytes, static_cast<uint32_t>(fixture.bytes.size() + 4 - fixture.start));
    return fixture;
}

uint32_t ZlibCrc32(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string MakeContent(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {
        "G01 ",    "X",         "Y",  "Z", "F600 ", "solid ", "facet normal ",
        "vertex ", "endloop\n", "0.", "-", "12",    "345",    "\n"};
    // The standard fixes this generator's sequence, so a seed gives the same text on each run.
    std::mt19937 random(seed);
    std::string text;
    // The last round adds at most 14 characters, "facet normal " and a digit, before the cut to
    // size.
    text.reserve(size + 16);
    while (text.size() < size)
    {
        text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
        text += static_cast<char>('0' + random() % 10);
    }
    text.resize(size);
    return text;
}

size_t CountOpenFiles()
{
    // The iterator's own descriptor is counted too, so compare two counts instead of relying on
    // one.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        (void)entry;
        ++count;
    }
    return count;
}

std::string Utf8(const std::u16string& text)
{
    return misc::Utf16ToUtf8(text);
}

std::u16string Utf16(const std::string& text)
{
    std::u16string result;
    misc::Utf8ToUtf16(text, result);
    return result;
}

} // namespace qvtest
