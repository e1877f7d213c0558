#pragma once

// Feeds arbitrary bytes to the layout file reader, which merges them into a
// key of the settings store under the current settings root. Shared by the
// fuzz target and by the test that replays the inputs it once failed on. The
// reader may refuse the input with a misc::qvException; anything else (a
// crash, a foreign exception, a large allocation) is a fault, and so is an
// import that does not read back as itself.

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiLayoutFile.h"
#include "platform/qvSettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace qvfuzz
{

// The keys the replay writes, removed before and after each input.
const char* const kLayoutFuzzKey = "QvLayoutFuzz";

inline void RemoveLayoutFuzzKey()
{
    const std::string root = platform::GetSettingsRoot();
    std::error_code error;
    if (!root.empty())
        std::filesystem::remove_all(std::filesystem::path(root) / kLayoutFuzzKey, error);
}

inline void ReadLayoutBytes(const uint8_t* data, size_t size)
{
    RemoveLayoutFuzzKey();
    const std::vector<uint8_t> bytes(data, data + size);
    const std::string first = std::string(kLayoutFuzzKey) + "\\First";
    const std::string second = std::string(kLayoutFuzzKey) + "/Second";
    bool read = false;
    try
    {
        qvVeskGuiLayout::ReadLayoutKey(bytes, first);
        read = true;
    }
    catch (const misc::qvException&)
    {
    }
    if (!read)
    {
        // A refused input changes nothing.
        const bool left = platform::SettingsKey::Exists(first);
        RemoveLayoutFuzzKey();
        if (left)
            throw std::logic_error("a refused layout left its target key behind");
        return;
    }
    // What was imported writes out as a layout that imports as the same.
    const std::vector<uint8_t> written = qvVeskGuiLayout::WriteLayoutKey(first);
    qvVeskGuiLayout::ReadLayoutKey(written, second);
    const std::vector<uint8_t> again = qvVeskGuiLayout::WriteLayoutKey(second);
    RemoveLayoutFuzzKey();
    if (written != again)
        throw std::logic_error("an imported layout does not read back as itself");
}

} // namespace qvfuzz
