/*
 * Keeps named parameters as binary values under one registry key of the current user, its path
 * made of the company, product and section names. Numbers pass through WriteNumber and ReadNumber,
 * which convert them to and from little-endian bytes; a string takes two values, its characters
 * and their length. ReadValue throws qvParamStorageException when a value is missing or does not
 * fit, while the Read overloads go through ReadOrDefault, which turns that exception into the
 * caller's default. Changing one of the three names reopens the key, so later calls work on the
 * new place.
 */
#include "foundation/misc/qvWinRegParamStorage.h"

#include <array>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace misc
{
namespace
{

// Added to a string parameter's name to name the value that holds its length: the length of
// "Title" is stored under "Titlewrps_string_length".
const char* const kStringLengthSuffix = "wrps_string_length";
const char* const kMismatchPrefix = "Parameter type/length mismatch:";
const char* const kOpenPrefix = "Couldn't open registry for the key: HKEY_CURRENT_USER\\";
const char* const kWriteBinaryPrefix = "Couldn't write binary parameter:";
const char* const kReadBinaryPrefix = "Couldn't read binary parameter:";

// The openings of the error messages for one value type, picked by PrefixesOf.
struct Prefixes
{
    const char* write;
    const char* read;
};

// Declared without a general body: a new type passed to WriteNumber or ReadNumber needs its own
// specialisation, or the program does not link.
template <class T> Prefixes PrefixesOf();
template <> Prefixes PrefixesOf<bool>()
{
    return {"Couldn't write boolean parameter:", "Couldn't read boolean parameter:"};
}
template <> Prefixes PrefixesOf<float>()
{
    return {"Couldn't write float parameter:", "Couldn't read float parameter:"};
}
template <> Prefixes PrefixesOf<double>()
{
    return {"Couldn't write double parameter:", "Couldn't read double parameter:"};
}
template <> Prefixes PrefixesOf<std::string>()
{
    return {"Couldn't write string parameter:", "Couldn't read string parameter:"};
}
template <> Prefixes PrefixesOf<int32_t>()
{
    return {"Couldn't write int parameter:", "Couldn't read int parameter:"};
}
template <> Prefixes PrefixesOf<uint32_t>()
{
    return {"Couldn't write unsigned int parameter:", "Couldn't read unsigned int parameter:"};
}
template <> Prefixes PrefixesOf<int64_t>()
{
    return {"Couldn't write __int64 parameter:", "Couldn't read __int64 parameter:"};
}
template <> Prefixes PrefixesOf<uint64_t>()
{
    return {"Couldn't write unsigned __int64 parameter:",
            "Couldn't read unsigned __int64 parameter:"};
}
template <> Prefixes PrefixesOf<short>()
{
    return {"Couldn't write short parameter:", "Couldn't read short parameter:"};
}
template <> Prefixes PrefixesOf<unsigned short>()
{
    return {"Couldn't unsigned short parameter:", "Couldn't read unsigned shrot parameter:"};
}
template <> Prefixes PrefixesOf<char>()
{
    return {"Couldn't write char parameter:", "Couldn't read char parameter:"};
}
template <> Prefixes PrefixesOf<unsigned char>()
{
    return {"Couldn't write unsigned char parameter:", "Couldn't read unsigned char parameter:"};
}

// Puts the parts together as prefix, name and bracketed status text, so a failed read of the block
// "Icon" starts "Couldn't read binary parameter: Icon [".
std::string Detail(const char* prefix, const std::string& name, uint32_t status)
{
    return std::string(prefix) + " " + name + " [" + platform::GetSettingsStatusText(status) + "].";
}

[[noreturn]] void ThrowRead(const char* prefix, const std::string& name, uint32_t status)
{
    throw qvParamStorageException(qvParamStorageException::READ_ERROR,
                                  Detail(prefix, name, status));
}

[[noreturn]] void ThrowWrite(const char* prefix, const std::string& name, uint32_t status)
{
    throw qvParamStorageException(qvParamStorageException::WRITE_ERROR,
                                  Detail(prefix, name, status));
}

// Carries the same READ_ERROR code as a failed query and the text of the success status, so only
// the prefix in the message tells a mismatch apart.
[[noreturn]] void ThrowMismatch(const std::string& name)
{
    ThrowRead(kMismatchPrefix, name, platform::kSettingsSuccess);
}

// The unsigned type of the same size that carries a value's bits.
template <class T, class Enable = void> struct Bits
{
    // Shifting is done on unsigned bits so that a negative value has no sign to spread.
    // std::make_unsigned does not accept bool, which is why ToBytes and FromBytes branch off bool
    // before they name this type.
    typedef std::make_unsigned_t<T> Type;
};
template <class T> struct Bits<T, std::enable_if_t<std::is_floating_point<T>::value>>
{
    // float gets uint32_t and double uint64_t; memcpy between value and bits needs the sizes to be
    // equal.
    typedef std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> Type;
};

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double expected");

// Values are stored little-endian, whatever the machine.
template <class T> std::array<uint8_t, sizeof(T)> ToBytes(T value)
{
    std::array<uint8_t, sizeof(T)> bytes{};
    if constexpr (std::is_same<T, bool>::value)
    {
        bytes[0] = value ? 1 : 0;
    }
    else
    {
        // The bits are copied, not converted: a cast would turn 1.5f into 1 and lose the fraction.
        typename Bits<T>::Type bits;
        static_assert(sizeof bits == sizeof value, "same size");
        std::memcpy(&bits, &value, sizeof bits);
        // The lowest byte goes first. The uint32_t 300 is 0x0000012C and gives 2C 01 00 00; the
        // float 1.0 is 0x3F800000 and gives 00 00 80 3F.
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

template <class T> T FromBytes(const std::array<uint8_t, sizeof(T)>& bytes)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        // ToBytes writes just 0 or 1, but any other non-zero byte found in the key also reads as
        // true.
        return bytes[0] != 0;
    }
    else
    {
        typename Bits<T>::Type bits = 0;
        // The cast must come before the shift: a bare byte would be promoted to int, too narrow
        // for the shifts of up to 56 that a 64-bit value needs. The bytes 2C 01 00 00 become 0x2C
        // | 0x01 << 8, which is 300 again.
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<typename Bits<T>::Type>(bytes[i]) << (8 * i);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
}

// ReadNumber demands exactly sizeof(T) bytes, so the size of bool is part of the stored form.
static_assert(sizeof(bool) == 1, "bool is stored in one byte");

} // namespace

// The base must hold the three names before OpenKey reads them. A key that cannot be opened makes
// the constructor throw OPEN_ERROR, so no object comes into being.
qvWinRegParamStorage::qvWinRegParamStorage(const std::string& company, const std::string& product,
                                           const std::string& section)
    : qvParamStorage(company, product, section)
{
    OpenKey();
}

qvWinRegParamStorage::~qvWinRegParamStorage() = default;

// Opens the new key in a local object and moves it into m_key only after success; on failure m_key
// is closed and OPEN_ERROR is thrown.
void qvWinRegParamStorage::OpenKey()
{
    // The names A, B and C give A\B\C. Create gets these three levels alone; "Software\" is put in
    // front for the message.
    const std::string levels = GetCompanyName() + "\\" + GetProductName() + "\\" + GetSectionName();
    platform::SettingsKey key;
    const uint32_t status = key.Create(levels);
    if (status != platform::kSettingsSuccess)
    {
        // Later operations must not land in the key of the old names.
        m_key.Close();
        throw qvParamStorageException(qvParamStorageException::OPEN_ERROR,
                                      Detail(kOpenPrefix, "Software\\" + levels, status));
    }
    m_key = std::move(key);
}

// The base takes the name first because OpenKey builds the path from the getters. If OpenKey
// throws, the name is not put back; a later setter call tries to open the key again.
void qvWinRegParamStorage::SetCompanyName(const std::string& name)
{
    qvParamStorage::SetCompanyName(name);
    OpenKey();
}

// Each setter reopens at once, so going from A\B\C to A\X\Y by product and then section also opens
// A\X\C on the way.
void qvWinRegParamStorage::SetProductName(const std::string& name)
{
    qvParamStorage::SetProductName(name);
    OpenKey();
}

void qvWinRegParamStorage::SetSectionName(const std::string& name)
{
    qvParamStorage::SetSectionName(name);
    OpenKey();
}

// Stores the bare bytes without noting which T they came from. A parameter must be read as the
// type it was written with: an int32_t read as a float has the right size and passes the checks,
// but gives another number.
template <class T> void qvWinRegParamStorage::WriteNumber(const std::string& name, T value)
{
    const auto bytes = ToBytes(value);
    const uint32_t status =
        m_key.SetValue(name, platform::kSettingsTypeBinary, bytes.data(), sizeof(T));
    if (status != platform::kSettingsSuccess)
        ThrowWrite(PrefixesOf<T>().write, name, status);
}

// A value of another type or length is a mismatch, a longer one included.
template <class T> void qvWinRegParamStorage::ReadNumber(const std::string& name, T& value) const
{
    std::array<uint8_t, sizeof(T)> bytes{};
    uint32_t type = platform::kSettingsTypeNone;
    // Goes in as the room in the buffer and comes back as the size of the stored value, which is
    // compared below.
    uint32_t size = sizeof(T);
    const uint32_t status = m_key.QueryValue(name, &type, bytes.data(), &size);
    // The value is longer than T, such as four bytes read as a short. The opposite case, two bytes
    // read as an int32_t, succeeds here and is caught by the size test further down.
    if (status == platform::kSettingsMoreData)
        ThrowMismatch(name);
    if (status != platform::kSettingsSuccess)
        ThrowRead(PrefixesOf<T>().read, name, status);
    if (type != platform::kSettingsTypeBinary || size != sizeof(T))
        ThrowMismatch(name);
    // Assigned last, so the caller's variable keeps its old content whenever this method throws.
    value = FromBytes<T>(bytes);
}

template <class T>
T qvWinRegParamStorage::ReadOrDefault(const std::string& name, const T& defaultValue) const
{
    // A missing value, a mismatch and a failed query all end in the default, and the caller cannot
    // tell them apart. Other exceptions, such as std::bad_alloc, pass through.
    try
    {
        T value{};
        // The type of value picks the overload: the two-value form for std::string, and for the
        // other types one that ends in ReadNumber.
        ReadValue(name, value);
        return value;
    }
    catch (const qvParamStorageException&)
    {
        return defaultValue;
    }
}

void qvWinRegParamStorage::Write(const std::string& name, const std::string& value)
{
    const char* prefix = PrefixesOf<std::string>().write;
    // The length is stored in four bytes, so a text beyond 4294967295 bytes is refused before the
    // casts below could cut its size short.
    if (value.size() > std::numeric_limits<uint32_t>::max())
        ThrowWrite(prefix, name, platform::kSettingsInvalidParameter);
    const auto length = ToBytes(static_cast<uint32_t>(value.size()));
    // "abc" is stored as the length 03 00 00 00 and then three characters without a terminator.
    // The characters are written only if the length was; should that second write fail, ReadValue
    // rejects the new length beside old characters of another size.
    uint32_t status = m_key.SetValue(name + kStringLengthSuffix, platform::kSettingsTypeBinary,
                                     length.data(), static_cast<uint32_t>(length.size()));
    if (status == platform::kSettingsSuccess)
        status = m_key.SetValue(name, platform::kSettingsTypeBinary, value.data(),
                                static_cast<uint32_t>(value.size()));
    if (status != platform::kSettingsSuccess)
        ThrowWrite(prefix, name, status);
}

// The stored length must match the stored characters before anything is
// allocated for them: the length value is outside data.
void qvWinRegParamStorage::ReadValue(const std::string& name, std::string& value) const
{
    const char* prefix = PrefixesOf<std::string>().read;
    // Judges each of the three queries below. The status comes first, as type and size mean
    // something only after a successful query. Failures here carry the string prefix, even for a
    // wrong type or size, where ReadNumber would use the mismatch prefix.
    const auto check = [&](uint32_t status, uint32_t type, bool sizeMatches)
    {
        if (status == platform::kSettingsMoreData)
            ThrowRead(prefix, name, platform::kSettingsSuccess);
        if (status != platform::kSettingsSuccess)
            ThrowRead(prefix, name, status);
        if (type != platform::kSettingsTypeBinary || !sizeMatches)
            ThrowRead(prefix, name, platform::kSettingsSuccess);
    };

    std::array<uint8_t, 4> lengthBytes{};
    uint32_t type = platform::kSettingsTypeNone;
    uint32_t size = static_cast<uint32_t>(lengthBytes.size());
    uint32_t status =
        m_key.QueryValue(name + kStringLengthSuffix, &type, lengthBytes.data(), &size);
    check(status, type, size == lengthBytes.size());
    const uint32_t length = FromBytes<uint32_t>(lengthBytes);

    // With no buffer given, the query yields just the type and size. A length of 3 beside three
    // stored characters passes; a length of 5 beside them throws before the buffer is made.
    uint32_t stored = 0;
    status = m_key.QueryValue(name, &type, nullptr, &stored);
    check(status, type, stored == length);

    // One zero byte more, so that the text ends at the first zero byte.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    // The room offered is length, not the buffer's length + 1, so the final zero byte cannot be
    // overwritten. The check after the query catches a value whose size has changed since the
    // previous one.
    size = length;
    status = m_key.QueryValue(name, &type, buffer.data(), &size);
    check(status, type, size == length);
    // Copies up to the first zero byte: five stored bytes 'a', 'b', 0, 'c', 'd' are read back as
    // "ab".
    value.assign(buffer.data());
}

// This and the numeric overloads after it exist to fix T, and with it the stored size: one byte
// for bool, four for int32_t and float, eight for double and int64_t. Changing a parameter type
// here changes what ReadNumber accepts.
void qvWinRegParamStorage::Write(const std::string& name, bool value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, float value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, double value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, int32_t value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, uint32_t value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, int64_t value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, uint64_t value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, short value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, unsigned short value)
{
    WriteNumber(name, value);
}
// Goes through unsigned char, so the bit pattern is kept whether or not the platform's char is
// signed.
void qvWinRegParamStorage::Write(const std::string& name, char value)
{
    WriteNumber(name, value);
}
void qvWinRegParamStorage::Write(const std::string& name, unsigned char value)
{
    WriteNumber(name, value);
}

// The strict readers: these numeric overloads throw on a missing or mismatched value and then
// leave the argument as it was.
void qvWinRegParamStorage::ReadValue(const std::string& name, bool& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, float& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, double& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, int32_t& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, uint32_t& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, int64_t& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, uint64_t& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, short& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, unsigned short& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, char& value) const
{
    ReadNumber(name, value);
}
void qvWinRegParamStorage::ReadValue(const std::string& name, unsigned char& value) const
{
    ReadNumber(name, value);
}

// The lenient readers: each gives the stored value, or defaultValue when the matching ReadValue
// throws a qvParamStorageException.
bool qvWinRegParamStorage::Read(const std::string& name, bool defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
float qvWinRegParamStorage::Read(const std::string& name, float defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
double qvWinRegParamStorage::Read(const std::string& name, double defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
// The default is also returned when the characters are there but their length value is missing or
// disagrees with them.
std::string qvWinRegParamStorage::Read(const std::string& name,
                                       const std::string& defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
int32_t qvWinRegParamStorage::Read(const std::string& name, int32_t defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
uint32_t qvWinRegParamStorage::Read(const std::string& name, uint32_t defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
int64_t qvWinRegParamStorage::Read(const std::string& name, int64_t defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
uint64_t qvWinRegParamStorage::Read(const std::string& name, uint64_t defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
short qvWinRegParamStorage::Read(const std::string& name, short defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
unsigned short qvWinRegParamStorage::Read(const std::string& name,
                                          unsigned short defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
char qvWinRegParamStorage::Read(const std::string& name, char defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}
unsigned char qvWinRegParamStorage::Read(const std::string& name, unsigned char defaultValue) const
{
    return ReadOrDefault(name, defaultValue);
}

// Pairs each sub-key name of the current section's key with an empty second string.
qvParamStorage::NameList qvWinRegParamStorage::ListSections() const
{
    NameList sections;
    std::vector<std::string> names;
    m_key.ListSubKeys(names);
    for (const std::string& name : names)
        sections.emplace_back(name, std::string());
    return sections;
}

// The second string of each pair stays empty. Values written by this class are all of the binary
// type, so the caller has to know which Read suits a name.
qvParamStorage::NameList qvWinRegParamStorage::ListParameters() const
{
    NameList parameters;
    std::vector<std::string> names;
    m_key.ListValues(names);
    for (const std::string& name : names)
        parameters.emplace_back(name, std::string());
    return parameters;
}

// The name is relative to the current section's key, like those ListSections returns. Any status
// other than success throws, with the status text alone as the message.
void qvWinRegParamStorage::DeleteSection(const std::string& name)
{
    const uint32_t status = m_key.DeleteSubKey(name);
    if (status != platform::kSettingsSuccess)
        throw qvParamStorageException(qvParamStorageException::DELETE_ERROR,
                                      platform::GetSettingsStatusText(status));
}

void qvWinRegParamStorage::DeleteParameter(const std::string& name)
{
    const uint32_t status = m_key.DeleteValue(name);
    if (status != platform::kSettingsSuccess)
        throw qvParamStorageException(qvParamStorageException::DELETE_ERROR,
                                      platform::GetSettingsStatusText(status));
}

// Asks for the size first and then fetches the bytes into a block of that size. The caller owns
// the block, and the returned size is the one reported by the second query.
uint32_t qvWinRegParamStorage::ReadBinary(const std::string& name,
                                          std::unique_ptr<uint8_t[]>& data) const
{
    uint32_t type = platform::kSettingsTypeNone;
    uint32_t size = 0;
    uint32_t status = m_key.QueryValue(name, &type, nullptr, &size);
    if (status != platform::kSettingsSuccess)
        ThrowRead(kReadBinaryPrefix, name, status);
    if (type != platform::kSettingsTypeBinary)
        ThrowMismatch(name);
    auto bytes = std::make_unique<uint8_t[]>(size);
    // The value may change between the two queries. If it has grown, it no longer fits and the
    // status makes this throw; if it has shrunk, size drops to the new length. The type is tested
    // again for the same reason.
    status = m_key.QueryValue(name, &type, bytes.get(), &size);
    if (status != platform::kSettingsSuccess)
        ThrowRead(kReadBinaryPrefix, name, status);
    if (type != platform::kSettingsTypeBinary)
        ThrowMismatch(name);
    // Handed over only now, so a throw above leaves the caller's earlier block in place.
    data = std::move(bytes);
    return size;
}

// Stores the bytes as they are, with no length value beside them. They have the same registry type
// as the numbers, so the block 2C 01 00 00 could also be read as the int32_t 300.
void qvWinRegParamStorage::WriteBinary(const std::string& name, const uint8_t* data, uint32_t size)
{
    const uint32_t status = m_key.SetValue(name, platform::kSettingsTypeBinary, data, size);
    if (status != platform::kSettingsSuccess)
        ThrowWrite(kWriteBinaryPrefix, name, status);
}

} // namespace misc
