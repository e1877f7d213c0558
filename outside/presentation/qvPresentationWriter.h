#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pack
{

// What "parameters.bin" holds: the mode, the delete flag and the ten strings
// in their stored order (folder, title, folder label, entry label, overall
// label, OK, Cancel, saved path, program, arguments or verb).
struct qvPresentationParameters
{
    static const size_t kStringCount = 10;

    int32_t m_mode = 3;
    uint8_t m_deleteFlag = 1;
    std::array<std::u16string, kStringCount> m_strings;
};

// The bytes of the entry "parameters.bin".
std::string WriteParameters(const qvPresentationParameters& parameters);

// Writes a presentation: the launcher program's bytes, then the archive the
// launcher reads from its own file (header, the entries' zlib streams in the
// order added, directory, names, trailer). The output appears under its name
// only when Finish has written all of it. Failures throw misc::qvException
// (code 0).
class qvPresentationWriter
{
public:
    qvPresentationWriter(const std::string& launcherPath, const std::string& outputPath);
    // Without Finish, nothing is left behind.
    ~qvPresentationWriter();
    qvPresentationWriter(const qvPresentationWriter&) = delete;
    qvPresentationWriter& operator=(const qvPresentationWriter&) = delete;

    // Adds an entry of these bytes; the name must be one the launcher can
    // write as a file and not taken yet.
    void AddEntry(const std::u16string& name, const std::string& bytes);
    // Adds the file's bytes under the file's own name.
    void AddFile(const std::string& path);
    void Finish();

private:
    struct Record
    {
        std::u16string m_name;
        uint32_t m_offset;
        uint32_t m_storedCrc;
        uint32_t m_storedSize;
        uint32_t m_crc;
        uint32_t m_size;
    };

    void Write(const std::string& bytes);

    std::string m_outputPath;
    std::string m_tempPath;
    std::ofstream m_out;
    // file offset of the archive's header
    uint64_t m_start;
    // bytes of the archive written so far
    uint64_t m_archiveSize;
    std::vector<Record> m_records;
    bool m_finished;
};

} // namespace pack
