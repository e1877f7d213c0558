#pragma once

// Feeds arbitrary bytes to the settings store, as the values file of a key,
// and to the private-profile reader, as an ini file. The first byte chooses
// which. Shared by the fuzz target and by the test that replays the inputs
// it once failed on. A corrupt values file must be refused with
// kSettingsCorrupt; anything else (a crash, an exception, a large
// allocation, a value that does not read back as written) is a fault.

#include "platform/qvPrivateProfile.h"
#include "platform/qvSettingsStore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace qvfuzz
{

const char* const kSettingsFuzzKey = "QvSettingsFuzz";

inline void WriteBytes(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void Expect(bool condition, const char* what)
{
    if (!condition)
        throw std::logic_error(what);
}

inline void ReadValuesFile(const uint8_t* data, size_t size)
{
    const std::filesystem::path folder =
        std::filesystem::path(platform::GetSettingsRoot()) / kSettingsFuzzKey;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    platform::SettingsKey key;
    if (key.Create(kSettingsFuzzKey) != platform::kSettingsSuccess)
        return;
    WriteBytes(folder / ".values", data, size);

    std::vector<std::string> names;
    const uint32_t listed = key.ListValues(names);
    Expect(listed == platform::kSettingsSuccess || listed == platform::kSettingsCorrupt,
           "a values file gave neither its values nor corrupt");
    for (const std::string& name : names)
    {
        uint32_t type = 0;
        uint32_t length = 0;
        Expect(key.QueryValue(name, &type, nullptr, &length) == platform::kSettingsSuccess,
               "a listed value does not read");
        std::string bytes(length, '\0');
        uint32_t got = length;
        Expect(key.QueryValue(name, &type, &bytes[0], &got) == platform::kSettingsSuccess &&
                   got == length,
               "a listed value does not read at its length");
    }
    // A write keeps the values the file held and adds its own after them.
    const std::string added = "fuzz value";
    const uint32_t set =
        key.SetValue("\x01qv", platform::kSettingsTypeString, added.data(), added.size());
    if (listed == platform::kSettingsSuccess)
    {
        Expect(set == platform::kSettingsSuccess, "a value cannot be set on a sound file");
        std::vector<std::string> after;
        Expect(key.ListValues(after) == platform::kSettingsSuccess, "a written file is corrupt");
        std::vector<std::string> expected = names;
        if (std::find(expected.begin(), expected.end(), "\x01qv") == expected.end())
            expected.push_back("\x01qv");
        Expect(after == expected, "a write lost or reordered values");
        std::string back(added.size(), '\0');
        uint32_t length = static_cast<uint32_t>(back.size());
        uint32_t type = 0;
        Expect(key.QueryValue("\x01qv", &type, &back[0], &length) == platform::kSettingsSuccess &&
                   back == added && type == platform::kSettingsTypeString,
               "a written value does not read back");
    }
    else
        Expect(set == platform::kSettingsCorrupt, "a corrupt file was written over");
    std::filesystem::remove_all(folder, error);
}

// Names come from the input's own lines, so that the reader is asked for
// sections and keys the file holds.
inline void ReadIniFile(const uint8_t* data, size_t size)
{
    const std::filesystem::path path =
        std::filesystem::path(platform::GetSettingsRoot()) / "qv_settings_fuzz.ini";
    WriteBytes(path, data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words{"", "a", "Section"};
    for (size_t start = 0; start < text.size() && words.size() < 16;)
    {
        size_t end = text.find_first_of("[]=\n", start);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i < words.size(); ++i)
    {
        const std::string& section = words[i];
        const std::string& name = words[(i + 1) % words.size()];
        const std::string value = platform::GetPrivateProfileString(section, name, "-", 64, path);
        Expect(value.size() < 64, "a value is longer than its buffer");
        platform::GetPrivateProfileInt(section, name, 7, path.string());
        // The value found with its line is the one the string reader gives.
        std::string found;
        size_t line = 0;
        if (platform::FindPrivateProfileValue(section, name, path.string(), found, line))
            Expect(found.substr(0, 63) == value && line >= 1 &&
                       line <= static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                   "the value found with its line is not the one read");
        else
            Expect(value == "-", "a value read is not found with its line");
    }
    // A key written reads back as written, inside a batch and out of it.
    {
        platform::PrivateProfileBatch batch(path.string());
        if (platform::WritePrivateProfileString(words.back(), "QvFuzzKey", "one", path.string()))
            Expect(platform::GetPrivateProfileString(words.back(), "QvFuzzKey", "", 64,
                                                     path.string()) == "one",
                   "a key written in a batch does not read back");
        batch.Commit();
    }
    if (platform::WritePrivateProfileString("QvFuzz", "Key", "two", path.string()))
        Expect(platform::GetPrivateProfileString("QvFuzz", "Key", "", 64, path.string()) == "two",
               "a key written does not read back");
    std::error_code error;
    std::filesystem::remove(path, error);
}

inline void ReadSettingsBytes(const uint8_t* data, size_t size)
{
    if (size == 0 || platform::GetSettingsRoot().empty())
        return;
    if ((data[0] & 1) == 0)
        ReadValuesFile(data + 1, size - 1);
    else
        ReadIniFile(data + 1, size - 1);
}

} // namespace qvfuzz
