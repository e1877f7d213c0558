/*
 * Reads an archive of zlib-compressed files: a header, a directory of fixed-size records followed
 * by the names, the data, and a trailer through which the start can be found from the end of the
 * file. The constructor checks the whole directory, so FindEntry and ExtractAll work with
 * positions and names already tested. Both go through ReadEntry, which checks the stored bytes,
 * inflates them and checks the result. A failed check throws misc::qvException through Fail. Reads
 * share the file position and the m_stored buffer, so one object must not serve two reads at once.
 */
#include "launcher/qvSolidArchive.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "launcher/qvSolidArchiveProgressHandler.h"
#include "platform/qvFolderHandle.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

namespace pack
{
namespace
{

const char kHeaderMagic[4] = {'P', 'A', 'K', 'H'};
const char kTrailerMagic[4] = {'P', 'A', 'K', 'F'};
// Magic, entry count and directory offset, four bytes each.
const uint64_t kHeaderSize = 12;
// Magic and the archive's length, four bytes each.
const uint64_t kTrailerSize = 8;
// Five 32-bit fields and the 16-bit name length: 5 * 4 + 2 = 22.
const uint64_t kRecordSize = 22;
const size_t kMaxNameBytes = 255;
const int kProgressEnd = 10000;
// Deflate's best ratio: no zlib stream inflates to more than this many bytes
// per stored byte.
const uint64_t kMaxInflateRatio = 1032;

[[noreturn]] void Fail(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

uint32_t U32At(const unsigned char* bytes)
{
    // Little-endian: the bytes 1, 2, 0, 0 give 513. The casts come before the shifts because a
    // high byte of 128 or more, shifted by 24, does not fit an int.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t U16At(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The path as the file system names it; a text that is not UTF-16 names
// nothing, rather than a look-alike with U+FFFD in it.
std::string SystemPath(const std::u16string& path)
{
    std::string name;
    return misc::Utf16ToUtf8(path, name) ? name : std::string();
}

// Within [begin, end] of the file, without overflowing.
bool Inside(uint64_t position, uint64_t size, uint64_t begin, uint64_t end)
{
    // The size is compared with the room left, not added to the position. With end 100 and
    // position 90, size 10 passes and 11 fails; an empty range exactly at the end passes.
    return position >= begin && position <= end && size <= end - position;
}

} // namespace

qvSolidArchive::qvSolidArchive(const std::u16string& path, int start)
    : m_file(SystemPath(path)), m_start(0)
{
    if (!m_file.IsOpen())
        Fail("Failed to open file");
    uint64_t fileSize = 0;
    if (!m_file.GetSize(fileSize))
        Fail("Failed to get file size");

    if (start == kFindStart)
    {
        if (fileSize < kTrailerSize)
            Fail("Invalid archive");
        SeekTo(fileSize - kTrailerSize);
        unsigned char trailer[kTrailerSize];
        ReadExactly(trailer, sizeof(trailer));
        if (std::memcmp(trailer, kTrailerMagic, 4) != 0)
            Fail("Invalid archive");
        const uint64_t length = U32At(trailer + 4);
        if (length < kHeaderSize + kTrailerSize || length > fileSize)
            Fail("Invalid archive");
        // The length counts everything from header to trailer, so a file of 1000 bytes with length
        // 300 has its archive at 700; whatever comes before is ignored.
        m_start = fileSize - length;
    }
    else
    {
        if (start < 0)
            Fail("Failed to seek file");
        m_start = static_cast<uint64_t>(start);
    }
    ReadDirectory(fileSize);
}

void qvSolidArchive::ReadDirectory(uint64_t fileSize)
{
    SeekTo(m_start);
    unsigned char header[kHeaderSize];
    ReadExactly(header, sizeof(header));
    if (std::memcmp(header, kHeaderMagic, 4) != 0)
        Fail("Invalid archive");
    // Everything the directory points at lies between the header and the
    // trailer.
    const uint64_t begin = m_start + kHeaderSize;
    // The first test keeps the subtraction in the second from wrapping.
    if (fileSize < kTrailerSize || fileSize - kTrailerSize < begin)
        Fail("Invalid archive");
    const uint64_t end = fileSize - kTrailerSize;

    const uint64_t count = U32At(header + 4);
    // An archive without entries is valid; its directory offset is not looked at.
    if (count == 0)
        return;
    const uint64_t directory = m_start + U32At(header + 8);
    // The count has 32 bits, so the product cannot overflow 64. Checking it here, before the
    // allocation, keeps the buffer within the size of the file.
    if (!Inside(directory, count * kRecordSize, begin, end))
        Fail("Invalid archive");

    SeekTo(directory);
    std::string records(static_cast<size_t>(count * kRecordSize), '\0');
    ReadExactly(&records[0], records.size());
    m_entries.resize(static_cast<size_t>(count));
    uint64_t nameUnits = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const unsigned char* record =
            reinterpret_cast<const unsigned char*>(records.data()) + i * kRecordSize;
        qvSolidArchiveEntry& entry = m_entries[i];
        entry.m_offset = U32At(record);
        entry.m_storedCrc = U32At(record + 4);
        entry.m_storedSize = U32At(record + 8);
        entry.m_crc = U32At(record + 12);
        entry.m_size = U32At(record + 16);
        entry.m_nameLength = U16At(record + 20);
        nameUnits += entry.m_nameLength;
        // Offsets count from the archive's start, not the file's, so data can be put in front of
        // the archive without changing the directory.
        if (!Inside(m_start + entry.m_offset, entry.m_storedSize, begin, end))
            Fail("Invalid archive");
    }

    // The names stand together after the last record, two bytes per unit. No seek is needed, as
    // reading the records left the file position here.
    const uint64_t namesAt = directory + count * kRecordSize;
    if (!Inside(namesAt, 2 * nameUnits, begin, end))
        Fail("Invalid archive");
    std::string names(static_cast<size_t>(2 * nameUnits), '\0');
    if (!names.empty())
        ReadExactly(&names[0], names.size());

    std::set<std::u16string> seen;
    const unsigned char* unit = reinterpret_cast<const unsigned char*>(names.data());
    // Nothing separates the names, so one cursor runs through them in record order, each taking
    // the length its record gave.
    for (qvSolidArchiveEntry& entry : m_entries)
    {
        entry.m_name.resize(entry.m_nameLength);
        for (char16_t& c : entry.m_name)
        {
            c = U16At(unit);
            unit += 2;
        }
        // Every name becomes a file in one folder: one that could land
        // elsewhere, or overwrite an earlier entry, refuses the archive.
        if (!IsPlainEntryName(entry.m_name) || !seen.insert(entry.m_name).second)
            Fail("Invalid archive");
    }
}

void qvSolidArchive::SeekTo(uint64_t position)
{
    if (!m_file.Seek(position))
        Fail("Failed to seek file");
}

void qvSolidArchive::ReadExactly(void* buffer, size_t size)
{
    if (m_file.Read(buffer, size) != size)
        Fail("Failed to read from file");
}

void qvSolidArchive::FindEntry(const std::u16string& name, std::string& bytes)
{
    for (const qvSolidArchiveEntry& entry : m_entries)
    {
        if (entry.m_name == name)
        {
            ReadEntry(entry, bytes);
            return;
        }
    }
    Fail("Archive entry not found");
}

void qvSolidArchive::ReadEntry(const qvSolidArchiveEntry& entry, std::string& bytes)
{
    SeekTo(m_start + entry.m_offset);
    // Kept between entries: sizing it again costs nothing once it is large.
    std::string& stored = m_stored;
    // ReadDirectory has checked this size against the file, so a damaged record cannot ask for
    // more than the file holds.
    stored.resize(entry.m_storedSize);
    if (!stored.empty())
        ReadExactly(&stored[0], stored.size());
    if (Crc32(stored.data(), stored.size()) != entry.m_storedCrc)
        Fail("Corrupt archive data");
    // The declared size is the directory's word: it is allocated only when
    // the stored bytes could inflate to it.
    if (entry.m_size > kMaxEntrySize ||
        entry.m_size > static_cast<uint64_t>(entry.m_storedSize) * kMaxInflateRatio)
        Fail("Failed to decompress data");

    bytes.resize(entry.m_size);
    // uncompress takes the buffer's capacity here and leaves the number of bytes written. An empty
    // file still needs a stored stream: with no stored bytes the call does not return Z_OK.
    uLongf inflated = entry.m_size;
    const int result = ::uncompress(reinterpret_cast<Bytef*>(&bytes[0]), &inflated,
                                    reinterpret_cast<const Bytef*>(stored.data()),
                                    static_cast<uLong>(stored.size()));
    // A stream that ends early would leave the rest of the file as zeros.
    if (result != Z_OK || inflated != entry.m_size)
        Fail("Failed to decompress data");
    if (Crc32(bytes.data(), bytes.size()) != entry.m_crc)
        Fail("Corrupt archive data");
}

void qvSolidArchive::ExtractAll(const std::u16string& folder,
                                qvSolidArchiveProgressHandler* handler)
{
    // Summed in 64 bits, as several 32-bit sizes together can exceed 32.
    uint64_t total = 0;
    for (const qvSolidArchiveEntry& entry : m_entries)
        total += entry.m_size;
    if (handler != nullptr)
        handler->SetRange(0, kProgressEnd);

    platform::FolderHandle target(SystemPath(folder));
    uint64_t done = 0;
    std::string bytes;
    for (const qvSolidArchiveEntry& entry : m_entries)
    {
        if (handler != nullptr)
        {
            // The position counts the entries already finished: with sizes 100 and 300 the second
            // is announced at 100 / 400 * 10000 = 2500. A total of 0, when all files are empty,
            // would divide by zero.
            const int position = total == 0
                                     ? 0
                                     : static_cast<int>(static_cast<double>(done) /
                                                        static_cast<double>(total) * kProgressEnd);
            handler->SetPosition(position, entry.m_name);
        }
        // The entry is checked completely before its file is written, so a corrupt one writes
        // nothing; files of earlier entries stay, and removing them is left to the caller.
        ReadEntry(entry, bytes);
        switch (target.WriteFile(misc::Utf16ToUtf8(entry.m_name), bytes.data(), bytes.size()))
        {
        case platform::FolderHandle::WRITTEN:
            break;
        // Fail does not return, so this case cannot run on into the next.
        case platform::FolderHandle::CREATE_FAILED:
            Fail("Failed to create file");
        case platform::FolderHandle::WRITE_FAILED:
            Fail("Failed to write to file");
        }
        done += entry.m_size;
    }
    // The loop reports before each entry and never after the last, so the end of the range is
    // reported here, with an empty name.
    if (handler != nullptr)
        handler->SetPosition(kProgressEnd, std::u16string());
}

uint32_t qvSolidArchive::Crc32(const void* data, size_t size)
{
    // zlib's own: the same polynomial and register, and many times faster
    // than a byte-wise table on entries of megabytes.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const Bytef* bytes = static_cast<const Bytef*>(data);
    // zlib takes the length as uInt, which can be narrower than size_t, so larger buffers go in
    // pieces with the checksum carried along. Empty data gives 0.
    while (size > 0)
    {
        const uInt chunk =
            static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

bool qvSolidArchive::IsPlainEntryName(const std::u16string& name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t unit : name)
    {
        if (unit < 0x20 || unit == u'/' || unit == u'\\' || unit == u':')
            return false;
    }
    std::string bytes;
    // The limit counts UTF-8 bytes, not units: 100 characters of three bytes each make 300 and are
    // refused. A name with an unpaired surrogate fails the conversion.
    return misc::Utf16ToUtf8(name, bytes) && bytes.size() <= kMaxNameBytes;
}

} // namespace pack
