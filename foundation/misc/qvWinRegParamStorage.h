/*
 * Keeps named parameters of the basic types, strings and raw bytes in one open key of the settings
 * store, behind the qvParamStorage interface. The names of company, product and section form the
 * key's path, and m_key is the sole state this class adds to its base. Callers use Write, and Read
 * with a default; the protected ReadValue overloads hand the same twelve types back through a
 * reference. Changing a name opens another key, so later calls work on another set of parameters.
 */
#pragma once

#include "foundation/misc/qvParamStorage.h"
#include "platform/qvSettingsStore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace misc
{

// Parameters in the user's settings store under Software\<company>\<product>\<section>,
// every value binary data of its type's exact size. A string is two values:
// name + "wrps_string_length" holds its length (4 bytes), name its characters.
class qvWinRegParamStorage : public qvParamStorage
{
public:
    // Opens the key, creating it when missing.
    qvWinRegParamStorage(const std::string& company, const std::string& product,
                         const std::string& section);
    ~qvWinRegParamStorage() override;

    // Each setter opens the key of the new path.
    void SetCompanyName(const std::string& name) override;
    // Changing several names passes through mixed paths: from A\P\S, setting company B and then
    // product Q opens B\P\S before B\Q\S.
    void SetProductName(const std::string& name) override;
    void SetSectionName(const std::string& name) override;

    using qvParamStorage::Read;
    using qvParamStorage::Write;

    // Among the overloads listed here, a string literal as the value picks this one over
    // std::string, because pointer to bool is a built-in conversion; wrap text in std::string.
    void Write(const std::string& name, bool value) override;
    bool Read(const std::string& name, bool defaultValue) const override;
    void Write(const std::string& name, float value) override;
    float Read(const std::string& name, float defaultValue) const override;
    void Write(const std::string& name, double value) override;
    double Read(const std::string& name, double defaultValue) const override;
    // A string called title also occupies the name titlewrps_string_length, so no other parameter
    // may use that name.
    void Write(const std::string& name, const std::string& value) override;
    std::string Read(const std::string& name, const std::string& defaultValue) const override;
    void Write(const std::string& name, int32_t value) override;
    int32_t Read(const std::string& name, int32_t defaultValue) const override;
    void Write(const std::string& name, uint32_t value) override;
    uint32_t Read(const std::string& name, uint32_t defaultValue) const override;
    void Write(const std::string& name, int64_t value) override;
    int64_t Read(const std::string& name, int64_t defaultValue) const override;
    void Write(const std::string& name, uint64_t value) override;
    uint64_t Read(const std::string& name, uint64_t defaultValue) const override;
    // Sizes differ by type: a short takes 2 bytes where an int32_t takes 4, so read a value back
    // as the type it was written with.
    void Write(const std::string& name, short value) override;
    short Read(const std::string& name, short defaultValue) const override;
    void Write(const std::string& name, unsigned short value) override;
    unsigned short Read(const std::string& name, unsigned short defaultValue) const override;
    void Write(const std::string& name, char value) override;
    char Read(const std::string& name, char defaultValue) const override;
    void Write(const std::string& name, unsigned char value) override;
    unsigned char Read(const std::string& name, unsigned char defaultValue) const override;

    NameList ListSections() const override;
    NameList ListParameters() const override;
    void DeleteSection(const std::string& name) override;
    void DeleteParameter(const std::string& name) override;

    uint32_t ReadBinary(const std::string& name, std::unique_ptr<uint8_t[]>& data) const override;
    void WriteBinary(const std::string& name, const uint8_t* data, uint32_t size) override;

    // The values sit in the settings store and outlive this object.
    bool IsVolatile() const override { return false; }

protected:
    void ReadValue(const std::string& name, bool& value) const override;
    void ReadValue(const std::string& name, float& value) const override;
    void ReadValue(const std::string& name, double& value) const override;
    void ReadValue(const std::string& name, std::string& value) const override;
    void ReadValue(const std::string& name, int32_t& value) const override;
    void ReadValue(const std::string& name, uint32_t& value) const override;
    void ReadValue(const std::string& name, int64_t& value) const override;
    void ReadValue(const std::string& name, uint64_t& value) const override;
    void ReadValue(const std::string& name, short& value) const override;
    void ReadValue(const std::string& name, unsigned short& value) const override;
    void ReadValue(const std::string& name, char& value) const override;
    void ReadValue(const std::string& name, unsigned char& value) const override;

private:
    // Takes no path, and the class has no name members of its own, so the base must hold the new
    // names before this call.
    void OpenKey();
    template <class T> void WriteNumber(const std::string& name, T value);
    template <class T> void ReadNumber(const std::string& name, T& value) const;
    template <class T> T ReadOrDefault(const std::string& name, const T& defaultValue) const;

    platform::SettingsKey m_key;
};

} // namespace misc
