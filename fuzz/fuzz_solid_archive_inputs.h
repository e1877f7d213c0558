#pragma once

// Feeds arbitrary bytes to the launcher's archive reader as a presentation
// file: the directory is read, every entry inflated and checked, and all of
// them extracted into a folder. Shared by the fuzz target and by the test
// that replays the inputs it once crashed on. The reader may refuse the
// input with its error; anything else (a crash, a foreign exception, a
// large allocation, a file outside the folder) is a fault.

#include "foundation/misc/qvException.h"
#include "launcher/qvSolidArchive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qvfuzz
{

// `folder` is the process's own; the input and what is extracted from it go
// there and are removed again.
inline void ReadSolidArchive(const uint8_t* data, size_t size, const std::string& folder)
{
    const std::filesystem::path root(folder);
    const std::filesystem::path file = root / "presentation";
    const std::filesystem::path out = root / "out";
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    std::filesystem::create_directories(out);
    {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try
    {
        const std::string path = file.string();
        pack::qvSolidArchive archive(std::u16string(path.begin(), path.end()),
                                     pack::qvSolidArchive::kFindStart);
        std::string bytes;
        for (const pack::qvSolidArchiveEntry& entry : archive.GetEntries())
        {
            try
            {
                archive.ReadEntry(entry, bytes);
            }
            catch (const misc::qvException&)
            {
            }
        }
        const std::string target = out.string();
        archive.ExtractAll(std::u16string(target.begin(), target.end()), nullptr);
    }
    catch (const misc::qvException&)
    {
    }
    std::filesystem::remove_all(out, ignored);
}

} // namespace qvfuzz
