#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The per-user settings store that stands in for the registry under the
// current user's software key. Keys are folders under the settings root
// ($QV_SETTINGS_HOME, else $XDG_CONFIG_HOME, else ~/.config); each key keeps
// its values, typed binary data, in one file that is replaced atomically.
// Names are compared byte for byte.

// Status codes, numbered as the registry numbers the same conditions.
const uint32_t kSettingsSuccess = 0;
const uint32_t kSettingsNotFound = 2;
const uint32_t kSettingsAccessDenied = 5;
const uint32_t kSettingsInvalidHandle = 6;
const uint32_t kSettingsWriteFault = 29;
const uint32_t kSettingsReadFault = 30;
const uint32_t kSettingsInvalidParameter = 87;
const uint32_t kSettingsDiskFull = 112;
const uint32_t kSettingsFileTooLarge = 223;
const uint32_t kSettingsMoreData = 234;
const uint32_t kSettingsCorrupt = 1009;
const uint32_t kSettingsKeyDeleted = 1018;

// Value types; the store keeps any tag with the bytes.
const uint32_t kSettingsTypeNone = 0;
const uint32_t kSettingsTypeString = 1;
const uint32_t kSettingsTypeBinary = 3;
const uint32_t kSettingsTypeDword = 4;

// Longest names the store accepts.
const size_t kSettingsMaxKeyName = 255;
const size_t kSettingsMaxValueName = 16383;
// Largest values file of a key the store reads or writes; a larger one is
// refused with kSettingsFileTooLarge.
const uint64_t kSettingsMaxValuesFileSize = 64ull * 1024 * 1024;

// Whether the name can be one level of a key path: not empty, at most
// kSettingsMaxKeyName bytes, no separator or zero, and none of ".", ".." and
// the name of the file that holds a key's values.
bool IsSettingsKeyName(const std::string& name);

// The text of a status code.
std::string GetSettingsStatusText(uint32_t status);

// The folder that holds the user's software key; empty when there is none.
std::string GetSettingsRoot();

// An open key. Operations on a key that is not open give kSettingsInvalidHandle.
class SettingsKey
{
public:
    SettingsKey() = default;
    SettingsKey(SettingsKey&&) = default;
    SettingsKey& operator=(SettingsKey&&) = default;
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;
    ~SettingsKey() = default;

    // Opens the key at path (levels separated by '\' or '/', relative to the
    // user's software key), creating every missing level.
    uint32_t Create(const std::string& path);
    // Whether the key at path exists; creates nothing. A path with an invalid
    // level names no key.
    static bool Exists(const std::string& path);
    void Close();
    bool IsOpen() const { return !m_folder.empty(); }

    // Sets a value to size bytes of data; a value that exists is replaced in place.
    uint32_t SetValue(const std::string& name, uint32_t type, const void* data, uint32_t size);

    // Reads a value. type, when given, receives its type. *size holds the
    // buffer's size on entry and the value's length on return; data may be
    // null to ask for the length only. A buffer too small gives kSettingsMoreData.
    uint32_t QueryValue(const std::string& name, uint32_t* type, void* data, uint32_t* size) const;

    uint32_t DeleteValue(const std::string& name);
    // Deletes a sub-key and its values; a sub-key with sub-keys of its own is
    // refused (kSettingsAccessDenied), as the registry does.
    uint32_t DeleteSubKey(const std::string& name);

    // Sub-keys sorted by name; values in the order they were first set.
    uint32_t ListSubKeys(std::vector<std::string>& names) const;
    uint32_t ListValues(std::vector<std::string>& names) const;

private:
    std::string m_folder;
};

} // namespace platform
