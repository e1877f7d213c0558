/*
 * These tests check how a parameter storage lays typed values out in a registry-style settings
 * store, and which exceptions it raises when a key or value is unusable. The fixture opens one
 * section twice, once through the storage under test and once as a raw key, so a value written on
 * one side can be inspected or corrupted from the other. Numeric types share a table of cases that
 * several tests loop over, while strings, binary data, deletion, listing and renaming have tests
 * of their own. Failures pass through a pair of helpers that catch the exception and compare its
 * kind, detail and full message.
 */
#include "foundation/misc/qvWinRegParamStorage.h"
#include "platform/qvSettingsStore.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_param_storage
{

namespace
{

using misc::qvParamStorage;
using misc::qvParamStorageException;
using misc::qvWinRegParamStorage;

const char* const kCompany = "TestCompany";
const char* const kProduct = "TestProduct";
const char* const kSection = "Section";
// Has to spell the three names above joined by backslashes, because the raw key is opened by this
// path and the storage by the separate names. If they differed, the two would look at different
// sections.
const char* const kSectionPath = "TestCompany\\TestProduct\\Section";

// Appears in expected errors where the store call itself succeeded but the type or length found
// was rejected, so the reported status is still success.
const std::string kSuccessText = platform::GetSettingsStatusText(platform::kSettingsSuccess);
const std::string kNotFoundText = platform::GetSettingsStatusText(platform::kSettingsNotFound);

// Builds the string byte by byte, so zero bytes are kept; a C string literal passed to std::string
// would end at the first one. Bytes({3, 0}) has size 2.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Every test keeps the store in its own temporary folder.
class ParamStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opened through the storage first and the raw key second. A fatal failure here makes
        // gtest skip the test body.
        m_storage = std::make_unique<qvWinRegParamStorage>(kCompany, kProduct, kSection);
        ASSERT_EQ(platform::kSettingsSuccess, m_raw.Create(kSectionPath));
    }

    void TearDown() override { m_storage.reset(); }

    // Plants a value behind the storage's back, with whatever type and length the test wants. A
    // failed assertion leaves only this helper, not the calling test.
    void SetRaw(const std::string& name, const std::string& bytes,
                uint32_t type = platform::kSettingsTypeBinary)
    {
        ASSERT_EQ(platform::kSettingsSuccess,
                  m_raw.SetValue(name, type, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // The stored bytes of a value, "<missing>" when it is not binary or absent.
    std::string GetRaw(const std::string& name)
    {
        uint32_t type = 0;
        uint32_t size = 0;
        // The first query passes no buffer and only learns type and size; the second fills a
        // string of exactly that size. A value of another type, such as a DWORD, also comes back
        // as "<missing>".
        if (m_raw.QueryValue(name, &type, nullptr, &size) != platform::kSettingsSuccess ||
            type != platform::kSettingsTypeBinary)
            return "<missing>";
        std::string bytes(size, '\0');
        m_raw.QueryValue(name, &type, &bytes[0], &size);
        return bytes;
    }

    // Declared before both key holders, so it is constructed before them and destroyed after them.
    // SetUp opens its keys only once this member exists.
    qvtest::TempSettingsHome m_root;
    std::unique_ptr<qvWinRegParamStorage> m_storage;
    platform::SettingsKey m_raw;
};

// Runs an operation that must throw the storage's exception and returns it.
qvParamStorageException Failure(const std::function<void()>& operation)
{
    try
    {
        operation();
    }
    catch (const qvParamStorageException& e)
    {
        return e;
    }
    // Records a non-fatal failure and returns a placeholder of kind -1, so the caller's
    // comparisons still run and fail as well.
    ADD_FAILURE() << "no qvParamStorageException";
    return qvParamStorageException(-1, "none");
}

// Checks the message as a whole: fixed text for the kind, then the detail, then a closing bracket.
// Kind 1 with detail "d" gives "Couldn't read parameter value: (d)".
void ExpectFailure(const qvParamStorageException& e, int32_t kind, const std::string& detail)
{
    // Indexed by the expected kind, not by the one in the exception, so the -1 placeholder never
    // reaches the array. Callers must pass a kind from 0 to 3.
    static const char* const texts[] = {
        "Couldn't open parameter storage: (", "Couldn't read parameter value: (",
        "Couldn't write parameter value: (",
        "Couldn't delete parameter/section from the parameter storage: ("};
    EXPECT_EQ(kind, e.GetKind());
    EXPECT_EQ(detail, e.GetDetail());
    EXPECT_EQ(0u, e.GetErrorCode());
    EXPECT_EQ(std::string(texts[kind]) + detail + ")", e.GetErrorMessage());
}

// One row per numeric type: a value, its stored bytes, and the calls that
// write it, read it without and with a default, and give its read and write prefixes.
struct NumericCase
{
    const char* type;
    // Least significant byte first, at the exact width of the type.
    std::string bytes;
    std::function<void(qvParamStorage&, const std::string&)> write;
    // True when Read (name) gives the value written.
    std::function<bool(const qvParamStorage&, const std::string&)> readsBack;
    // True when Read (name, default) gives the default.
    std::function<bool(const qvParamStorage&, const std::string&)> givesDefault;
    // Drops the result; it is used where the read is expected to throw.
    std::function<void(const qvParamStorage&, const std::string&)> readWithoutDefault;
    const char* readPrefix;
    const char* writePrefix;
};

// Erases the type T behind std::function so that cases of different types fit in one vector. The
// lambdas capture by value because they outlive this call.
template <class T>
NumericCase MakeCase(const char* type, T value, T defaultValue, std::string bytes,
                     const char* readPrefix, const char* writePrefix)
{
    NumericCase c;
    c.type = type;
    c.bytes = std::move(bytes);
    // The captured value keeps the type T, so overload resolution picks the Write for that type. A
    // bare literal such as -2 would be an int even in the short case.
    c.write = [value](qvParamStorage& s, const std::string& name) { s.Write(name, value); };
    c.readsBack = [value](const qvParamStorage& s, const std::string& name)
    { return s.Read<T>(name) == value; };
    // Only conclusive because value and default differ in each case: a true result then means the
    // stored value was not used.
    c.givesDefault = [defaultValue](const qvParamStorage& s, const std::string& name)
    { return s.Read(name, defaultValue) == defaultValue; };
    c.readWithoutDefault = [](const qvParamStorage& s, const std::string& name)
    { s.Read<T>(name); };
    c.readPrefix = readPrefix;
    c.writePrefix = writePrefix;
    return c;
}

// The bytes can be checked by hand. The float 1.5 is 0x3FC00000, stored as 00 00 C0 3F. For the
// negative __int64, inverting 0x0102030405060708 gives 0xFEFDFCFBFAF9F8F7, and adding one gives a
// lowest byte of F8, hence the two F8 bytes at the start. Both floating-point values are exactly
// representable, so comparing with == is reliable.
std::vector<NumericCase> NumericCases()
{
    return {
        MakeCase<bool>("bool", true, false, Bytes({0x01}),
                       "Couldn't read boolean parameter:", "Couldn't write boolean parameter:"),
        MakeCase<float>("float", 1.5f, -2.0f, Bytes({0x00, 0x00, 0xC0, 0x3F}),
                        "Couldn't read float parameter:", "Couldn't write float parameter:"),
        MakeCase<double>("double", 1.5, -2.0, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
                         "Couldn't read double parameter:", "Couldn't write double parameter:"),
        MakeCase<int32_t>("int", -2, 7, Bytes({0xFE, 0xFF, 0xFF, 0xFF}),
                          "Couldn't read int parameter:", "Couldn't write int parameter:"),
        MakeCase<uint32_t>(
            "unsigned int", 0x01020304u, 7u, Bytes({0x04, 0x03, 0x02, 0x01}),
            "Couldn't read unsigned int parameter:", "Couldn't write unsigned int parameter:"),
        MakeCase<int64_t>("__int64", -0x0102030405060708LL, 7,
                          Bytes({0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}),
                          "Couldn't read __int64 parameter:", "Couldn't write __int64 parameter:"),
        MakeCase<uint64_t>("unsigned __int64", 0x0102030405060708ULL, 7,
                           Bytes({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
                           "Couldn't read unsigned __int64 parameter:",
                           "Couldn't write unsigned __int64 parameter:"),
        MakeCase<short>("short", -2, 7, Bytes({0xFE, 0xFF}),
                        "Couldn't read short parameter:", "Couldn't write short parameter:"),
        MakeCase<unsigned short>(
            "unsigned short", 0x0102, 7, Bytes({0x02, 0x01}),
            "Couldn't read unsigned shrot parameter:", "Couldn't unsigned short parameter:"),
        MakeCase<char>("char", 'a', 'z', Bytes({0x61}),
                       "Couldn't read char parameter:", "Couldn't write char parameter:"),
        MakeCase<unsigned char>(
            "unsigned char", 0xFE, 7, Bytes({0xFE}),
            "Couldn't read unsigned char parameter:", "Couldn't write unsigned char parameter:"),
    };
}

TEST_F(ParamStorage, NumbersAreStoredAtTheirExactSizes)
{
    for (const NumericCase& c : NumericCases())
    {
        SCOPED_TRACE(c.type);
        const std::string name = std::string("v ") + c.type;
        c.write(*m_storage, name);
        EXPECT_EQ(c.bytes, GetRaw(name));
        EXPECT_TRUE(c.readsBack(*m_storage, name));
        EXPECT_FALSE(c.givesDefault(*m_storage, name));
    }
    // The table only writes true, so false is checked separately. Reading without a default throws
    // for an absent name, which means the false below comes from the stored byte.
    m_storage->Write("off", false);
    EXPECT_EQ(Bytes({0x00}), GetRaw("off"));
    EXPECT_FALSE(m_storage->Read<bool>("off"));
    EXPECT_EQ(0xFFFFFFFFu, m_storage->Read("absent", 0xFFFFFFFFu));
}

// A numeric read requires both the binary type and the exact width. When either is wrong, the
// plain read throws a general mismatch text without the type's own prefix, and the read with a
// default returns the default.
TEST_F(ParamStorage, TypeAndLengthMismatches)
{
    for (const NumericCase& c : NumericCases())
    {
        const std::string name = "m";
        const struct
        {
            const char* what;
            std::string bytes;
            uint32_t type;
        } stored[] = {
            {"one byte longer", c.bytes + "x", platform::kSettingsTypeBinary},
            {"one byte shorter", c.bytes.substr(1), platform::kSettingsTypeBinary},
            {"four bytes", "abcd", platform::kSettingsTypeBinary},
            {"right size, other type", c.bytes, platform::kSettingsTypeDword},
        };
        for (const auto& s : stored)
        {
            // Skips a binary row that happens to have the right width, since it would be a valid
            // value. This concerns "abcd" for the four-byte types float, int and unsigned int; for
            // short it stays in as a two-byte mismatch.
            if (s.type == platform::kSettingsTypeBinary && s.bytes.size() == c.bytes.size())
                continue;
            SCOPED_TRACE(std::string(c.type) + ": " + s.what);
            // Reuses one name, so each row replaces the type and bytes left by the row before.
            SetRaw(name, s.bytes, s.type);
            ExpectFailure(Failure([&] { c.readWithoutDefault(*m_storage, name); }),
                          qvParamStorageException::READ_ERROR,
                          "Parameter type/length mismatch: m [" + kSuccessText + "].");
            EXPECT_TRUE(c.givesDefault(*m_storage, name));
        }
    }
}

TEST_F(ParamStorage, ReadFailuresCarryTheTypesPrefix)
{
    for (const NumericCase& c : NumericCases())
    {
        SCOPED_TRACE(c.type);
        ExpectFailure(Failure([&] { c.readWithoutDefault(*m_storage, "absent"); }),
                      qvParamStorageException::READ_ERROR,
                      std::string(c.readPrefix) + " absent [" + kNotFoundText + "].");
        EXPECT_TRUE(c.givesDefault(*m_storage, "absent"));
    }
    ExpectFailure(Failure([&] { m_storage->Read<std::string>("absent"); }),
                  qvParamStorageException::READ_ERROR,
                  "Couldn't read string parameter: absent [" + kNotFoundText + "].");
    std::unique_ptr<uint8_t[]> data;
    ExpectFailure(Failure([&] { m_storage->ReadBinary("absent", data); }),
                  qvParamStorageException::READ_ERROR,
                  "Couldn't read binary parameter: absent [" + kNotFoundText + "].");
}

TEST_F(ParamStorage, WriteFailuresCarryTheTypesPrefix)
{
    // The section's key vanishes under the open storage.
    platform::SettingsKey product;
    // Create also opens a key that already exists, which gives a handle on the parent from which
    // the section can be deleted. This has to happen before the writes, as they are expected to
    // report the deleted key.
    ASSERT_EQ(platform::kSettingsSuccess, product.Create("TestCompany\\TestProduct"));
    ASSERT_EQ(platform::kSettingsSuccess, product.DeleteSubKey(kSection));
    const std::string deleted =
        " [" + platform::GetSettingsStatusText(platform::kSettingsKeyDeleted) + "].";

    for (const NumericCase& c : NumericCases())
    {
        SCOPED_TRACE(c.type);
        ExpectFailure(Failure([&] { c.write(*m_storage, "v"); }),
                      qvParamStorageException::WRITE_ERROR,
                      std::string(c.writePrefix) + " v" + deleted);
    }
    ExpectFailure(Failure([&] { m_storage->Write("v", std::string("text")); }),
                  qvParamStorageException::WRITE_ERROR,
                  "Couldn't write string parameter: v" + deleted);
    const uint8_t byte = 1;
    ExpectFailure(Failure([&] { m_storage->WriteBinary("v", &byte, 1); }),
                  qvParamStorageException::WRITE_ERROR,
                  "Couldn't write binary parameter: v" + deleted);
}

// A string is kept as its bytes under the given name plus a four-byte length under that name with
// "wrps_string_length" appended. Writing "abc" to N stores 61 62 63 and a length of 3, with no
// terminating zero.
TEST_F(ParamStorage, StringsAreTwoValues)
{
    m_storage->Write("N", std::string("abc"));
    EXPECT_EQ("abc", GetRaw("N"));
    EXPECT_EQ(Bytes({0x03, 0x00, 0x00, 0x00}), GetRaw("Nwrps_string_length"));
    EXPECT_EQ("abc", m_storage->Read<std::string>("N"));
    EXPECT_EQ("abc", m_storage->Read("N", "default"));

    // An empty string is a stored value, not an absent one, so the read with a default returns ""
    // and not the default.
    m_storage->Write("E", std::string());
    EXPECT_EQ("", GetRaw("E"));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), GetRaw("Ewrps_string_length"));
    EXPECT_EQ("", m_storage->Read<std::string>("E"));
    EXPECT_EQ("", m_storage->Read("E", "default"));

    // The text ends at the first zero byte.
    m_storage->Write("Z", std::string("ab\0cd", 5));
    // The length counts all five characters given, including the zero byte, although reading
    // returns only the first two.
    EXPECT_EQ(Bytes({5, 0, 0, 0}), GetRaw("Zwrps_string_length"));
    EXPECT_EQ("ab", m_storage->Read<std::string>("Z"));

    // A literal is a string, not a bool.
    m_storage->Write("L", "literal");
    // Converting a pointer to bool is a standard conversion and ranks above the user-defined one
    // to std::string. If the literal were taken that way, a single byte 01 would be stored here.
    EXPECT_EQ("literal", GetRaw("L"));
    EXPECT_EQ("fallback", m_storage->Read("absent", "fallback"));
}

// The text under S is three bytes long, and only a binary four-byte length of exactly 3 fits it.
// Each row breaks one of those conditions, and the error carries the success status because both
// values could be fetched.
TEST_F(ParamStorage, StoredStringLengthMustMatchItsData)
{
    const struct
    {
        const char* what;
        std::string length;
        uint32_t lengthType;
    } cases[] = {
        // Would wrap to a zero-byte buffer if the length were trusted.
        {"length 0xFFFFFFFF", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), platform::kSettingsTypeBinary},
        {"length 0x7FFFFFFF", Bytes({0xFF, 0xFF, 0xFF, 0x7F}), platform::kSettingsTypeBinary},
        {"length longer than the data", Bytes({4, 0, 0, 0}), platform::kSettingsTypeBinary},
        {"length shorter than the data", Bytes({2, 0, 0, 0}), platform::kSettingsTypeBinary},
        {"two-byte length", Bytes({3, 0}), platform::kSettingsTypeBinary},
        {"eight-byte length", Bytes({3, 0, 0, 0, 0, 0, 0, 0}), platform::kSettingsTypeBinary},
        {"length of another type", Bytes({3, 0, 0, 0}), platform::kSettingsTypeDword},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both values are rewritten for each row, so no row depends on what the previous one left.
        SetRaw("S", "abc");
        SetRaw("Swrps_string_length", c.length, c.lengthType);
        ExpectFailure(Failure([&] { m_storage->Read<std::string>("S"); }),
                      qvParamStorageException::READ_ERROR,
                      "Couldn't read string parameter: S [" + kSuccessText + "].");
        EXPECT_EQ("default", m_storage->Read("S", "default"));
    }

    // Now the length is right and the text has the wrong type, which must be rejected too.
    SetRaw("S", "abc", platform::kSettingsTypeString);
    SetRaw("Swrps_string_length", Bytes({3, 0, 0, 0}));
    ExpectFailure(Failure([&] { m_storage->Read<std::string>("S"); }),
                  qvParamStorageException::READ_ERROR,
                  "Couldn't read string parameter: S [" + kSuccessText + "].");

    // Without its length value the string is missing.
    ASSERT_EQ(platform::kSettingsSuccess, m_raw.DeleteValue("Swrps_string_length"));
    ExpectFailure(Failure([&] { m_storage->Read<std::string>("S"); }),
                  qvParamStorageException::READ_ERROR,
                  "Couldn't read string parameter: S [" + kNotFoundText + "].");
}

// Binary data has no companion length value: the count returned by ReadBinary is the stored size.
// The leading 00 in the sample shows that zero bytes do not cut it short.
TEST_F(ParamStorage, BinaryValues)
{
    const uint8_t bytes[] = {0x00, 0xFF, 0x10, 0x20};
    m_storage->WriteBinary("B", bytes, sizeof bytes);
    EXPECT_EQ(Bytes({0x00, 0xFF, 0x10, 0x20}), GetRaw("B"));
    std::unique_ptr<uint8_t[]> data;
    ASSERT_EQ(4u, m_storage->ReadBinary("B", data));
    EXPECT_EQ(0, std::memcmp(bytes, data.get(), sizeof bytes));

    // A null pointer is accepted together with size 0 and still creates a value, since reading it
    // returns 0 where an absent name would throw.
    m_storage->WriteBinary("Empty", nullptr, 0);
    EXPECT_EQ(0u, m_storage->ReadBinary("Empty", data));

    SetRaw("Text", "abc", platform::kSettingsTypeString);
    // A value of another type gives the general mismatch text, while an absent one gives the
    // binary prefix.
    ExpectFailure(Failure([&] { m_storage->ReadBinary("Text", data); }),
                  qvParamStorageException::READ_ERROR,
                  "Parameter type/length mismatch: Text [" + kSuccessText + "].");
}

TEST_F(ParamStorage, Deletion)
{
    m_storage->Write("P", 5);
    platform::SettingsKey sub;
    ASSERT_EQ(platform::kSettingsSuccess, sub.Create(std::string(kSectionPath) + "\\Sub"));

    m_storage->DeleteParameter("P");
    EXPECT_EQ("<missing>", GetRaw("P"));
    m_storage->DeleteSection("Sub");
    EXPECT_TRUE(m_storage->ListSections().empty());

    // Delete errors carry only the status text as their detail, without the name of the parameter
    // or section.
    const std::string notFound =
        "Couldn't delete parameter/section from the parameter storage: (" + kNotFoundText + ")";
    // Repeats the two deletions that succeeded above, so both targets are already gone and each
    // call must throw.
    for (const auto& operation :
         std::vector<std::function<void()>>{[&] { m_storage->DeleteParameter("P"); },
                                            [&] { m_storage->DeleteSection("Sub"); }})
    {
        const qvParamStorageException e = Failure(operation);
        ExpectFailure(e, qvParamStorageException::DELETE_ERROR, kNotFoundText);
        EXPECT_EQ(notFound, e.GetErrorMessage());
    }
}

TEST_F(ParamStorage, Enumerations)
{
    EXPECT_TRUE(m_storage->ListSections().empty());
    EXPECT_TRUE(m_storage->ListParameters().empty());

    m_storage->Write("N", std::string("abc"));
    m_storage->Write("Count", 3);
    // The order matters in this comparison and is not alphabetical: the length entry precedes its
    // text, and Count, written later, comes last. A string shows up as two entries, and the second
    // half of each pair is empty.
    const qvParamStorage::NameList expected = {
        {"Nwrps_string_length", ""}, {"N", ""}, {"Count", ""}};
    EXPECT_EQ(expected, m_storage->ListParameters());

    // Created in reverse order on purpose of the check below: sections come back as a, b, sorted
    // by name, unlike the parameters.
    for (const char* name : {"b", "a"})
    {
        platform::SettingsKey sub;
        ASSERT_EQ(platform::kSettingsSuccess, sub.Create(std::string(kSectionPath) + "\\" + name));
    }
    EXPECT_EQ((qvParamStorage::NameList{{"a", ""}, {"b", ""}}), m_storage->ListSections());
}

// Each setter takes effect at once, so the next write goes to the newly named section. Values
// already stored stay where they were and are not carried over.
TEST_F(ParamStorage, ChangingANameReopensTheStorage)
{
    m_storage->Write("V", 1);
    m_storage->SetSectionName("Other");
    EXPECT_EQ("Other", m_storage->GetSectionName());
    m_storage->Write("V", 2);
    // The raw key still refers to the first section, where V must keep its 1 although 2 has just
    // been written through the storage.
    EXPECT_EQ(Bytes({1, 0, 0, 0}), GetRaw("V"));
    platform::SettingsKey other;
    ASSERT_EQ(platform::kSettingsSuccess, other.Create("TestCompany\\TestProduct\\Other"));
    uint32_t size = 0;
    // Asks only for the size; success is enough to show that the value exists under the new path.
    EXPECT_EQ(platform::kSettingsSuccess, other.QueryValue("V", nullptr, nullptr, &size));
    EXPECT_EQ(2, m_storage->Read<int32_t>("V"));

    // The two names change one after the other, so the storage passes through
    // Else\TestProduct\Other before it settles on Else\Thing\Other.
    m_storage->SetCompanyName("Else");
    m_storage->SetProductName("Thing");
    EXPECT_EQ("Else", m_storage->GetCompanyName());
    EXPECT_EQ("Thing", m_storage->GetProductName());
    m_storage->Write("W", true);
    platform::SettingsKey moved;
    ASSERT_EQ(platform::kSettingsSuccess, moved.Create("Else\\Thing\\Other"));
    EXPECT_EQ(platform::kSettingsSuccess, moved.QueryValue("W", nullptr, nullptr, &size));
    EXPECT_FALSE(m_storage->IsVolatile());
}

TEST_F(ParamStorage, KeyThatCannotBeOpened)
{
    // Points the settings home at a regular file, under which no key can be created. The fixture
    // opened its keys before this change, so only later opens, by the constructor or a setter, run
    // into it.
    const std::string file = m_root.File("plain-file");
    qvtest::WriteFileBytes(file, "x");
    ::setenv("QV_SETTINGS_HOME", file.c_str(), 1);
    // The message shows the key with its root and a "Software\" prefix, neither of which is part
    // of the paths given to the raw keys.
    const std::string detail = "Couldn't open registry for the key: HKEY_CURRENT_USER\\ "
                               "Software\\TestCompany\\TestProduct\\Section [" +
                               kNotFoundText + "].";
    ExpectFailure(Failure([] { qvWinRegParamStorage storage(kCompany, kProduct, kSection); }),
                  qvParamStorageException::OPEN_ERROR, detail);

    // A failed reopen leaves no key open: nothing lands in the old section.
    ExpectFailure(Failure([&] { m_storage->SetSectionName("Other"); }),
                  qvParamStorageException::OPEN_ERROR,
                  "Couldn't open registry for the key: HKEY_CURRENT_USER\\ "
                  "Software\\TestCompany\\TestProduct\\Other [" +
                      kNotFoundText + "].");
    // The status is now invalid handle and not key not found, because the storage holds no key at
    // all after the failed reopen.
    ExpectFailure(Failure([&] { m_storage->Write("V", 1); }), qvParamStorageException::WRITE_ERROR,
                  "Couldn't write int parameter: V [" +
                      platform::GetSettingsStatusText(platform::kSettingsInvalidHandle) + "].");
    // Reading with a default does not throw even when no key is open.
    EXPECT_EQ(7, m_storage->Read("V", 7));
    EXPECT_EQ("<missing>", GetRaw("V"));
}

// Kinds 0 to 3 have texts of their own; other numbers, here 4 and -1, share the unhandled text. An
// exception built from kind and detail alone reports error code 0.
TEST(ParamStorageException, TextsByKind)
{
    const struct
    {
        int32_t kind;
        const char* text;
    } cases[] = {
        {0, "Couldn't open parameter storage: (d)"},
        {1, "Couldn't read parameter value: (d)"},
        {2, "Couldn't write parameter value: (d)"},
        {3, "Couldn't delete parameter/section from the parameter storage: (d)"},
        {4, "Unhandled parameter storage exception: (d)"},
        {-1, "Unhandled parameter storage exception: (d)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const qvParamStorageException e(c.kind, "d");
        EXPECT_EQ(c.text, e.GetErrorMessage());
        EXPECT_EQ(0u, e.GetErrorCode());

        // Copies and rethrows keep the class with its kind and detail.
        const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
        // The copy is held through the base class, so the cast succeeds only if GetCopy built an
        // object of the derived class.
        const auto* typed = dynamic_cast<const qvParamStorageException*>(copy.GetPointer());
        ASSERT_NE(nullptr, typed);
        EXPECT_EQ(c.kind, typed->GetKind());
        EXPECT_EQ("d", typed->GetDetail());
        const misc::qvException& base = e;
        try
        {
            // A plain throw of the base reference would copy just the base part. Throw has to
            // raise the object's real class, or the handler below would not match and the
            // exception would leave the test.
            base.Throw();
        }
        catch (const qvParamStorageException& thrown)
        {
            EXPECT_EQ(c.text, thrown.GetErrorMessage());
            EXPECT_EQ(c.kind, thrown.GetKind());
        }
    }
}

} // namespace

} // namespace test_param_storage
