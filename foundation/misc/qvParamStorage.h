#pragma once

#include "foundation/misc/qvParamStorageException.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace misc
{

// Named, typed settings grouped under a company, a product and a section.
// The Windows integer types keep their sizes: long and unsigned long are the
// 32-bit int32_t and uint32_t (the int overloads), __int64 is int64_t.
class qvParamStorage
{
public:
    typedef std::list<std::pair<std::string, std::string>> NameList;

    qvParamStorage(const std::string& company, const std::string& product,
                   const std::string& section);
    virtual ~qvParamStorage();

    virtual void SetCompanyName(const std::string& name);
    virtual std::string GetCompanyName() const;
    virtual void SetProductName(const std::string& name);
    virtual std::string GetProductName() const;
    virtual void SetSectionName(const std::string& name);
    virtual std::string GetSectionName() const;

    // A read without a default names its type, Read<bool>("Flag"), and throws
    // on any failure; a read with a default returns it on any failure.
    template <class T> T Read(const std::string& name) const
    {
        T value{};
        ReadValue(name, value);
        return value;
    }

    virtual void Write(const std::string& name, bool value) = 0;
    virtual bool Read(const std::string& name, bool defaultValue) const = 0;
    virtual void Write(const std::string& name, float value) = 0;
    virtual float Read(const std::string& name, float defaultValue) const = 0;
    virtual void Write(const std::string& name, double value) = 0;
    virtual double Read(const std::string& name, double defaultValue) const = 0;
    virtual void Write(const std::string& name, const std::string& value) = 0;
    virtual std::string Read(const std::string& name, const std::string& defaultValue) const = 0;
    virtual void Write(const std::string& name, int32_t value) = 0;
    virtual int32_t Read(const std::string& name, int32_t defaultValue) const = 0;
    virtual void Write(const std::string& name, uint32_t value) = 0;
    virtual uint32_t Read(const std::string& name, uint32_t defaultValue) const = 0;
    virtual void Write(const std::string& name, int64_t value) = 0;
    virtual int64_t Read(const std::string& name, int64_t defaultValue) const = 0;
    virtual void Write(const std::string& name, uint64_t value) = 0;
    virtual uint64_t Read(const std::string& name, uint64_t defaultValue) const = 0;
    virtual void Write(const std::string& name, short value) = 0;
    virtual short Read(const std::string& name, short defaultValue) const = 0;
    virtual void Write(const std::string& name, unsigned short value) = 0;
    virtual unsigned short Read(const std::string& name, unsigned short defaultValue) const = 0;
    virtual void Write(const std::string& name, char value) = 0;
    virtual char Read(const std::string& name, char defaultValue) const = 0;
    virtual void Write(const std::string& name, unsigned char value) = 0;
    virtual unsigned char Read(const std::string& name, unsigned char defaultValue) const = 0;

    // A literal text would otherwise be taken for a bool.
    void Write(const std::string& name, const char* value) { Write(name, std::string(value)); }
    std::string Read(const std::string& name, const char* defaultValue) const
    {
        return Read(name, std::string(defaultValue));
    }

    virtual NameList ListSections() const = 0;
    virtual NameList ListParameters() const = 0;
    virtual void DeleteSection(const std::string& name) = 0;
    virtual void DeleteParameter(const std::string& name) = 0;

    // Returns the size in bytes; data receives the bytes.
    virtual uint32_t ReadBinary(const std::string& name,
                                std::unique_ptr<uint8_t[]>& data) const = 0;
    virtual void WriteBinary(const std::string& name, const uint8_t* data, uint32_t size) = 0;

    // True when the values do not outlive the process.
    virtual bool IsVolatile() const = 0;

protected:
    // The reads without a default, one per type.
    virtual void ReadValue(const std::string& name, bool& value) const = 0;
    virtual void ReadValue(const std::string& name, float& value) const = 0;
    virtual void ReadValue(const std::string& name, double& value) const = 0;
    virtual void ReadValue(const std::string& name, std::string& value) const = 0;
    virtual void ReadValue(const std::string& name, int32_t& value) const = 0;
    virtual void ReadValue(const std::string& name, uint32_t& value) const = 0;
    virtual void ReadValue(const std::string& name, int64_t& value) const = 0;
    virtual void ReadValue(const std::string& name, uint64_t& value) const = 0;
    virtual void ReadValue(const std::string& name, short& value) const = 0;
    virtual void ReadValue(const std::string& name, unsigned short& value) const = 0;
    virtual void ReadValue(const std::string& name, char& value) const = 0;
    virtual void ReadValue(const std::string& name, unsigned char& value) const = 0;

private:
    std::string m_companyName;
    std::string m_productName;
    std::string m_sectionName;
};

} // namespace misc
