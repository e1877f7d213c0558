/*
 * Turns the bytes of one archive entry into the launcher's settings. Load opens the archive,
 * inflates the entry and passes its bytes to Read, which takes them front to back: magic, mode,
 * flag byte, then ten counted strings. ExtractAll opens the archive again and writes into the
 * folder held by then, so Load, Read or SetFolder has to come before it.
 */
#include "launcher/qvSolidArchiveParameters.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvInputBuffer.h"
#include "launcher/qvSolidArchive.h"

#include <cstring>

namespace pack
{
namespace
{

const char kMagic[4] = {'0', 'M', 'R', 'P'};
const char16_t kEntryName[] = u"parameters.bin";

// Little-endian on any host: 04 00 00 00 gives 4, and FF FF FF FF gives -1, which ReadString
// refuses as a length.
int32_t ReadInt32(qvInputBuffer& input)
{
    unsigned char bytes[4];
    input.Read(bytes, sizeof(bytes));
    return static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void ReadString(qvInputBuffer& input, std::u16string& text)
{
    // Counts UTF-16 units, not bytes: 3 announces 6 bytes.
    const int32_t length = ReadInt32(input);
    // Checked before the string is sized, so a damaged length costs nothing.
    if (length < 0 || 2 * static_cast<uint64_t>(length) > input.GetRemaining())
        throw misc::qvException(0, "Not enough data in stream left", nullptr);
    std::string bytes(2 * static_cast<size_t>(length), '\0');
    input.Read(&bytes[0], bytes.size());
    std::u16string result(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    // Assigned last, so a failed read leaves the caller's string as it was.
    text = result;
}

} // namespace

qvSolidArchiveParameters::qvSolidArchiveParameters(const std::u16string& archivePath,
                                                   qvSolidArchiveProgressHandler* handler)
    : m_archivePath(archivePath), m_mode(0), m_deleteFlag(0), m_handler(handler)
{
}

void qvSolidArchiveParameters::Load()
{
    std::string bytes;
    {
        // The inner block closes the file before the parse begins.
        qvSolidArchive archive(m_archivePath, qvSolidArchive::kFindStart);
        archive.FindEntry(kEntryName, bytes);
    }
    Read(bytes);
}

void qvSolidArchiveParameters::Read(const std::string& bytes)
{
    qvInputBuffer input(bytes);
    char magic[4];
    input.Read(magic, sizeof(magic));
    if (std::memcmp(magic, kMagic, sizeof(magic)) != 0)
        throw misc::qvException(0, "Corrupt archive parameters", nullptr);
    m_mode = ReadInt32(input);
    input.Read(&m_deleteFlag, 1);

    // The path the presentation was saved under says nothing about this run.
    std::u16string savedPath;
    // The order is the entry's layout; moving one pointer shifts the strings after it.
    std::u16string* const strings[] = {&m_folder,       &m_title,    &m_folderLabel, &m_entryLabel,
                                       &m_overallLabel, &m_okText,   &m_cancelText,  &savedPath,
                                       &m_program,      &m_arguments};
    for (std::u16string* text : strings)
        ReadString(input, *text);
}

void qvSolidArchiveParameters::ExtractAll()
{
    qvSolidArchive archive(m_archivePath, qvSolidArchive::kFindStart);
    archive.ExtractAll(m_folder, m_handler);
}

} // namespace pack
