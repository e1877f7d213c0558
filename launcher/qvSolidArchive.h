#pragma once

#include "platform/qvReadOnlyFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pack
{

class qvSolidArchiveProgressHandler;

// One directory record with its name.
struct qvSolidArchiveEntry
{
    std::u16string m_name;
    // archive offset of the stored bytes
    uint32_t m_offset = 0;
    uint32_t m_storedCrc = 0;
    uint32_t m_storedSize = 0;
    uint32_t m_crc = 0;
    uint32_t m_size = 0;
    // in UTF-16 units
    uint16_t m_nameLength = 0;
};

// Reader of the archive appended to a program file: a header "PAKH", zlib
// streams, a directory, the names and a trailer "PAKF". Failures throw
// misc::qvException (code 0). The file stays open for the object's life.
class qvSolidArchive
{
public:
    // The start found through the trailer.
    static const int kFindStart = -1;
    // Inflated entries larger than this are refused, so that a damaged or
    // hostile directory cannot make us allocate gigabytes.
    static const uint32_t kMaxEntrySize = 1u << 30;

    // Opens the file and reads header and directory; any start other than
    // kFindStart is the archive's file offset and the trailer is not read.
    qvSolidArchive(const std::u16string& path, int start);
    qvSolidArchive(const qvSolidArchive&) = delete;
    qvSolidArchive& operator=(const qvSolidArchive&) = delete;

    const std::vector<qvSolidArchiveEntry>& GetEntries() const { return m_entries; }

    // The first entry of exactly that name, inflated into bytes.
    void FindEntry(const std::u16string& name, std::string& bytes);
    // Reads, checks and inflates the entry.
    void ReadEntry(const qvSolidArchiveEntry& entry, std::string& bytes);
    // Writes every entry into the folder; the handler may be null.
    void ExtractAll(const std::u16string& folder, qvSolidArchiveProgressHandler* handler);

    // The CRC-32 of zlib and PKZIP.
    static uint32_t Crc32(const void* data, size_t size);
    // Whether a name can be written into a folder as a file of its own:
    // not empty, ".", "..", no '/', '\\', ':' or unit below 0x20, valid
    // UTF-16, at most 255 bytes in UTF-8.
    static bool IsPlainEntryName(const std::u16string& name);

private:
    void ReadDirectory(uint64_t fileSize);
    void SeekTo(uint64_t position);
    void ReadExactly(void* buffer, size_t size);

    platform::ReadOnlyFile m_file;
    uint64_t m_start;
    std::vector<qvSolidArchiveEntry> m_entries;
    // the stored bytes of the entry being read
    std::string m_stored;
};

} // namespace pack
