/*
 * Builds a single file out of a launcher's bytes and an archive appended to them. The constructor
 * writes the launcher and a header with blank fields to a temporary file, AddEntry appends a
 * compressed stream and keeps its offset, sizes and checksums in a record, and Finish writes the
 * records as the directory, fills in the header and renames the file to its final name. Offsets
 * count from the archive's header, so m_archiveSize must move in step with the bytes written after
 * the launcher.
 */
#include "outside/presentation/qvPresentationWriter.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "launcher/qvSolidArchive.h"
#include "platform/qvFiles.h"

#include <zlib.h>

#include <filesystem>
#include <iterator>
#include <limits>

namespace pack
{
namespace
{

// Four letters, the entry count and the directory offset, four bytes each, so the first stream
// starts at 12.
const uint64_t kHeaderSize = 12;

[[noreturn]] void Refuse(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

void PutU32(std::string& bytes, uint32_t value)
{
    // Lowest byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutU16(std::string& bytes, uint16_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void PutUnits(std::string& bytes, const std::u16string& text)
{
    for (char16_t unit : text)
        PutU16(bytes, unit);
}

// The archive keeps offsets and sizes in 32 bits.
uint32_t Checked32(uint64_t value)
{
    if (value > std::numeric_limits<uint32_t>::max())
        Refuse("the presentation does not fit the archive's 32-bit sizes");
    return static_cast<uint32_t>(value);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !platform::IsExistingFile(path))
        Refuse("cannot read \"" + path + "\"");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        Refuse("cannot read \"" + path + "\"");
    return bytes;
}

std::string FolderOf(const std::string& path)
{
    const size_t separator = path.rfind('/');
    // The separator stays, so "/a/b" gives "/a/" and "/b" gives "/"; a bare name gives ".".
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

} // namespace

std::string WriteParameters(const qvPresentationParameters& parameters)
{
    // The signature, the mode in four bytes, the flag in one, then each string as a unit count and
    // its UTF-16 units. Ten empty strings make 4 + 4 + 1 + 10 * 4 = 49 bytes.
    std::string bytes = "0MRP";
    PutU32(bytes, static_cast<uint32_t>(parameters.m_mode));
    bytes.push_back(static_cast<char>(parameters.m_deleteFlag));
    for (const std::u16string& text : parameters.m_strings)
    {
        PutU32(bytes, Checked32(text.size()));
        PutUnits(bytes, text);
    }
    return bytes;
}

qvPresentationWriter::qvPresentationWriter(const std::string& launcherPath,
                                           const std::string& outputPath)
    : m_outputPath(outputPath), m_start(0), m_archiveSize(0), m_finished(false)
{
    // Read before the temporary file is named, so an unreadable launcher leaves nothing to remove.
    const std::string launcher = ReadWholeFile(launcherPath);
    // Beside the output, so that the rename at the end stays on one file system.
    m_tempPath = misc::qvFileSystem::CreateTempFileName(FolderOf(outputPath), ".qvpack");
    // The presentation runs as the launcher does.
    std::error_code ignored;
    std::filesystem::permissions(m_tempPath, std::filesystem::status(launcherPath).permissions(),
                                 ignored);
    try
    {
        m_out.open(m_tempPath, std::ios::binary | std::ios::trunc);
        if (!m_out)
            Refuse("cannot write \"" + m_tempPath + "\"");
        Write(launcher);
        m_start = launcher.size();
        std::string header = "PAKH";
        // Count and directory offset are filled in by Finish.
        PutU32(header, 0);
        PutU32(header, 0);
        Write(header);
    }
    catch (...)
    {
        // No destructor runs for a constructor that throws.
        m_out.close();
        platform::RemoveFile(m_tempPath);
        throw;
    }
    m_archiveSize = kHeaderSize;
}

qvPresentationWriter::~qvPresentationWriter()
{
    // Also true after a Finish that threw, since m_finished is set only once the rename has
    // succeeded.
    if (!m_finished)
    {
        m_out.close();
        platform::RemoveFile(m_tempPath);
    }
}

void qvPresentationWriter::Write(const std::string& bytes)
{
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!m_out)
        Refuse("cannot write \"" + m_tempPath + "\"");
}

void qvPresentationWriter::AddEntry(const std::u16string& name, const std::string& bytes)
{
    if (m_finished)
        Refuse("the presentation is finished");
    if (!qvSolidArchive::IsPlainEntryName(name))
        Refuse("\"" + misc::Utf16ToUtf8(name) + "\" cannot be the name of an extracted file");
    for (const Record& record : m_records)
        if (record.m_name == name)
            Refuse("two entries are named \"" + misc::Utf16ToUtf8(name) + "\"");
    if (bytes.size() > qvSolidArchive::kMaxEntrySize)
        Refuse("\"" + misc::Utf16ToUtf8(name) + "\" is larger than the launcher extracts");

    // compressBound is the most zlib can need for this length, so the buffer suffices. storedSize
    // goes in as the capacity and comes back as the bytes used, to which the buffer is cut below.
    uLongf storedSize = ::compressBound(static_cast<uLong>(bytes.size()));
    std::string stored(storedSize, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(&stored[0]), &storedSize,
                    reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                    Z_DEFAULT_COMPRESSION) != Z_OK)
        Refuse("cannot compress \"" + misc::Utf16ToUtf8(name) + "\"");
    stored.resize(storedSize);

    Record record;
    record.m_name = name;
    // Where the stream is about to begin: 12 for the first entry, 12 plus its stored size for the
    // second.
    record.m_offset = Checked32(m_archiveSize);
    record.m_storedCrc = qvSolidArchive::Crc32(stored.data(), stored.size());
    record.m_storedSize = Checked32(stored.size());
    record.m_crc = qvSolidArchive::Crc32(bytes.data(), bytes.size());
    record.m_size = Checked32(bytes.size());
    Write(stored);
    m_archiveSize += stored.size();
    m_records.push_back(record);
}

void qvPresentationWriter::AddFile(const std::string& path)
{
    const misc::qvFileName split(path, false);
    std::u16string name;
    if (!misc::Utf8ToUtf16(split.GetFileName(), name))
        Refuse("the name of \"" + path + "\" is not UTF-8");
    AddEntry(name, ReadWholeFile(path));
}

void qvPresentationWriter::Finish()
{
    if (m_finished)
        Refuse("the presentation is finished");
    const uint32_t directory = Checked32(m_archiveSize);
    std::string tail;
    for (const Record& record : m_records)
    {
        // A record takes 5 * 4 + 2 = 22 bytes; the names follow all records in the same order, cut
        // by these lengths.
        PutU32(tail, record.m_offset);
        PutU32(tail, record.m_storedCrc);
        PutU32(tail, record.m_storedSize);
        PutU32(tail, record.m_crc);
        PutU32(tail, record.m_size);
        PutU16(tail, static_cast<uint16_t>(record.m_name.size()));
    }
    for (const Record& record : m_records)
        PutUnits(tail, record.m_name);
    tail += "PAKF";
    // The size counts its own four bytes too, hence the 4. An archive without entries gives 12 + 4
    // + 4 = 20.
    PutU32(tail, Checked32(m_archiveSize + tail.size() + 4));
    Write(tail);

    // The header's count and directory offset, now that they are known.
    std::string fields;
    PutU32(fields, Checked32(m_records.size()));
    PutU32(fields, directory);
    m_out.seekp(static_cast<std::streamoff>(m_start + 4));
    Write(fields);
    m_out.close();
    // Closing flushes the buffer and may fail, so the state is checked before the file gets its
    // final name.
    if (!m_out)
        Refuse("cannot write \"" + m_tempPath + "\"");
    if (!platform::RenameFile(m_tempPath, m_outputPath))
        Refuse("cannot write \"" + m_outputPath + "\"");
    m_finished = true;
}

} // namespace pack
