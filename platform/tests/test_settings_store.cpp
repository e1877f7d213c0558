/*
 * Exercises the settings store through real folders and files: a key is a folder under the root,
 * and its values sit together in one .values file inside it. The fixture points the environment at
 * a temporary root before a test opens a key, and checks afterwards that nothing was left in the
 * decoy folder. Tests go through SettingsKey and then look at the bytes or folders on disk, or
 * plant a file by hand and see how the key reads it. Between them they pin the file layout, the
 * limits, the status of each kind of failure, and that refused calls leave the files as they were.
 */
#include "platform/qvSettingsStore.h"

#include "fuzz/fuzz_kept_files.h"
#include "fuzz/fuzz_settings_inputs.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_settings_store
{

namespace
{

using namespace platform;
namespace fs = std::filesystem;

// Sets or clears environment variables for the life of the object.
class EnvironmentGuard
{
public:
    // Undoes the changes newest first. When a name was set twice, its oldest saved value is
    // therefore written last, and that is the one from before the guard.
    ~EnvironmentGuard()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->wasSet)
                ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                ::unsetenv(it->name.c_str());
        }
    }

    // A null value clears the variable, while "" sets it to an empty string; the store's root
    // lookup is tested with both. The old value is copied before the change, because setenv and
    // unsetenv may invalidate the pointer getenv returned.
    void Set(const std::string& name, const char* value)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    struct Saved
    {
        std::string name;
        // Tells a variable that was unset from one that was set to an empty string; the value is
        // "" in both cases.
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// The store's root is a temporary folder; the user's own folders point to a
// second one that must stay empty.
class SettingsStore : public ::testing::Test
{
protected:
    // The variables must be set before a test creates its first key, or the store would work in
    // the user's real settings folder.
    void SetUp() override
    {
        m_environment.Set("QV_SETTINGS_HOME", m_root.Path().c_str());
        m_environment.Set("XDG_CONFIG_HOME", (m_decoy.Path() + "/config").c_str());
        m_environment.Set("HOME", m_decoy.Path().c_str());
    }

    // Runs while the members still exist, so a test that writes to the decoy on purpose has to
    // empty it before it ends.
    void TearDown() override { EXPECT_TRUE(fs::is_empty(m_decoy.Path())); }

    std::string ValuesFile(const std::string& keyFolder) const
    {
        return m_root.Path() + "/" + keyFolder + "/.values";
    }

    // The size is passed explicitly, so zero bytes inside a value are kept and an empty string
    // gives a value of length 0.
    uint32_t Set(SettingsKey& key, const std::string& name, const std::string& bytes,
                 uint32_t type = kSettingsTypeBinary)
    {
        return key.SetValue(name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // The value's bytes, or "<status N>" when it cannot be read.
    std::string Get(const SettingsKey& key, const std::string& name, uint32_t* type = nullptr)
    {
        // Asks twice: a null buffer yields only the length, then a buffer of that length is
        // filled. The result is cut to the size the second call reports.
        uint32_t size = 0;
        uint32_t status = key.QueryValue(name, type, nullptr, &size);
        if (status != kSettingsSuccess)
            return "<status " + std::to_string(status) + ">";
        std::string bytes(size, '\0');
        status = key.QueryValue(name, type, &bytes[0], &size);
        if (status != kSettingsSuccess)
            return "<status " + std::to_string(status) + ">";
        return bytes.substr(0, size);
    }

    qvtest::TempFolder m_root;
    qvtest::TempFolder m_decoy;
    // Declared last so that it is destroyed first: the environment is restored before the two
    // folder objects go away.
    EnvironmentGuard m_environment;
};

// Takes int so that values such as 0xFF can be listed without a narrowing error. Building the
// string byte by byte also keeps zeros, at which a plain literal would be cut.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Eight bytes: the four marker characters, then version 1 as a 32-bit number with its lowest byte
// first.
const std::string kHeader = "QVSK" + Bytes({1, 0, 0, 0});

TEST_F(SettingsStore, ValuesFileLayout)
{
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("Quorvin\\velmarix\\OpenmpParams"));
    ASSERT_EQ(kSettingsSuccess, Set(key, "A", Bytes({1})));
    ASSERT_EQ(kSettingsSuccess, Set(key, "Count", Bytes({4, 3, 2, 1}), kSettingsTypeDword));
    const std::string file = ValuesFile("Quorvin/velmarix/OpenmpParams");
    // A's record takes 4 + 1 + 4 + 4 + 1 = 14 bytes and Count's takes 21, so the file is 8 + 14 +
    // 21 = 43 bytes long. Numbers are stored lowest byte first, with no padding between fields.
    EXPECT_EQ(kHeader +
                  // name length, "A", type 3, data length, data
                  Bytes({1, 0, 0, 0}) + "A" + Bytes({3, 0, 0, 0, 1, 0, 0, 0, 1}) +
                  Bytes({5, 0, 0, 0}) + "Count" + Bytes({4, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1}),
              qvtest::ReadFileBytes(file));

    // A replaced value keeps its place; an empty one has no data bytes.
    ASSERT_EQ(kSettingsSuccess, Set(key, "A", ""));
    // Only A's record changes: its data length drops to 0 and it shrinks from 14 to 13 bytes.
    // Count's bytes follow at once, unchanged.
    EXPECT_EQ(kHeader + Bytes({1, 0, 0, 0}) + "A" + Bytes({3, 0, 0, 0, 0, 0, 0, 0}) +
                  Bytes({5, 0, 0, 0}) + "Count" + Bytes({4, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1}),
              qvtest::ReadFileBytes(file));

    // No temporary file is left behind.
    std::vector<std::string> entries;
    for (const auto& entry :
         fs::directory_iterator(m_root.Path() + "/Quorvin/velmarix/OpenmpParams"))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{".values"}, entries);
}

TEST_F(SettingsStore, ReadsAFileWrittenByHand)
{
    // The file is made without the store's own writer, so a mistake shared by writing and reading
    // cannot hide here.
    fs::create_directories(m_root.Path() + "/C/P");
    qvtest::WriteFileBytes(ValuesFile("C/P"), kHeader + Bytes({1, 0, 0, 0}) + "z" +
                                                  Bytes({3, 0, 0, 0, 2, 0, 0, 0, 0xAB, 0xCD}) +
                                                  // the default value: an empty name
                                                  Bytes({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) +
                                                  "s");
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C/P"));
    std::vector<std::string> names;
    ASSERT_EQ(kSettingsSuccess, key.ListValues(names));
    // Values are listed in file order, and the default value appears as an empty name.
    EXPECT_EQ((std::vector<std::string>{"z", ""}), names);
    uint32_t type = 0;
    EXPECT_EQ(Bytes({0xAB, 0xCD}), Get(key, "z", &type));
    EXPECT_EQ(kSettingsTypeBinary, type);
    EXPECT_EQ("s", Get(key, "", &type));
    EXPECT_EQ(kSettingsTypeString, type);
}

TEST_F(SettingsStore, QueryReportsLengthAndShortBuffers)
{
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    ASSERT_EQ(kSettingsSuccess, Set(key, "v", "abcd"));

    uint32_t type = 0;
    uint32_t size = 0;
    // A null buffer is a question about the length, so it succeeds even though the size passed in
    // is 0.
    EXPECT_EQ(kSettingsSuccess, key.QueryValue("v", &type, nullptr, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(kSettingsTypeBinary, type);

    // The filler shows which bytes a call writes.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    size = 3;
    // Three bytes cannot hold four: the call fails, but size still returns the length needed for a
    // retry.
    EXPECT_EQ(kSettingsMoreData, key.QueryValue("v", nullptr, buffer, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ('x', buffer[0]) << "a short buffer is left untouched";

    size = sizeof buffer;
    EXPECT_EQ(kSettingsSuccess, key.QueryValue("v", nullptr, buffer, &size));
    EXPECT_EQ(4u, size);
    // Exactly four bytes are written and no terminator is added, so the filler after them
    // survives.
    EXPECT_EQ("abcdxxxx", std::string(buffer, sizeof buffer));

    EXPECT_EQ(kSettingsNotFound, key.QueryValue("missing", &type, nullptr, &size));
    EXPECT_EQ(kSettingsNotFound, key.QueryValue("V", &type, nullptr, &size)) << "names are exact";
    EXPECT_EQ(kSettingsInvalidParameter, key.QueryValue("v", &type, buffer, nullptr));
}

TEST_F(SettingsStore, CorruptFilesAreRefused)
{
    // A complete, valid record. The last two cases put their damage after it, so a reader that
    // stopped at the first match would miss it.
    const std::string record = Bytes({1, 0, 0, 0}) + "a" + Bytes({3, 0, 0, 0, 1, 0, 0, 0, 7});
    // Each case breaks one rule. For the name limit, the length bytes 0x00 0x40 mean 16384 and
    // that many name bytes really follow, so the record is whole and only the limit can refuse it.
    // The lengths of 0xFFFFFFFF would wrap around if they were added to an offset in 32 bits.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"wrong marker", "QVSX" + Bytes({1, 0, 0, 0})},
        {"unknown version", "QVSK" + Bytes({2, 0, 0, 0})},
        {"short header", "QVSK" + Bytes({1, 0})},
        {"name longer than the file", kHeader + Bytes({9, 0, 0, 0}) + "ab"},
        {"huge name length", kHeader + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "ab"},
        {"name length above the limit", kHeader + Bytes({0x00, 0x40, 0, 0}) +
                                            std::string(16384, 'n') +
                                            Bytes({3, 0, 0, 0, 0, 0, 0, 0})},
        {"data longer than the file",
         kHeader + Bytes({1, 0, 0, 0}) + "a" + Bytes({3, 0, 0, 0, 5, 0, 0, 0, 1, 2})},
        {"huge data length",
         kHeader + Bytes({1, 0, 0, 0}) + "a" + Bytes({3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1})},
        {"record cut after the name", kHeader + Bytes({1, 0, 0, 0}) + "a" + Bytes({3, 0})},
        {"trailing bytes", kHeader + record + Bytes({1, 0})},
        {"same name twice", kHeader + record + record},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::create_directories(m_root.Path() + "/C/P");
        qvtest::WriteFileBytes(ValuesFile("C/P"), c.bytes);
        SettingsKey key;
        // Opening the key succeeds despite the damage; the calls that need the values report it.
        ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
        uint32_t size = 0;
        // The whole file has to be valid before any value is returned: with trailing bytes, "a"
        // itself is intact and is still refused.
        EXPECT_EQ(kSettingsCorrupt, key.QueryValue("a", nullptr, nullptr, &size));
        std::vector<std::string> names;
        EXPECT_EQ(kSettingsCorrupt, key.ListValues(names));
        // No partial list is handed out, even where the first record was readable.
        EXPECT_TRUE(names.empty());
        // A write does not replace what it cannot read.
        EXPECT_EQ(kSettingsCorrupt, Set(key, "b", "x"));
        EXPECT_EQ(kSettingsCorrupt, key.DeleteValue("a"));
        // The refused write and the refused delete must both leave the damaged file byte for byte
        // as it was.
        EXPECT_EQ(c.bytes, qvtest::ReadFileBytes(ValuesFile("C/P")));
    }
}

// A values file is read whole: one beyond the bound is refused before it is
// read, and no write makes one.
TEST_F(SettingsStore, ValuesFilesBeyondTheBoundAreRefused)
{
    fs::create_directories(m_root.Path() + "/C/P");
    const std::string file = ValuesFile("C/P");
    const std::string record = Bytes({1, 0, 0, 0}) + "a" + Bytes({3, 0, 0, 0, 1, 0, 0, 0, 7});
    qvtest::WriteFileBytes(file, kHeader + record);
    // Sparse: the bound is checked on the size, not by reading it all.
    fs::resize_file(file, kSettingsMaxValuesFileSize + 1);
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    uint32_t size = 0;
    // The size has a status of its own, distinct from kSettingsCorrupt, and it applies to reads
    // and writes alike.
    EXPECT_EQ(kSettingsFileTooLarge, key.QueryValue("a", nullptr, nullptr, &size));
    std::vector<std::string> names;
    EXPECT_EQ(kSettingsFileTooLarge, key.ListValues(names));
    EXPECT_EQ(kSettingsFileTooLarge, Set(key, "b", "x"));
    EXPECT_EQ(kSettingsMaxValuesFileSize + 1, fs::file_size(file));
    EXPECT_EQ("The values file of the settings key is larger than 64 MiB.",
              GetSettingsStatusText(kSettingsFileTooLarge));

    // At the bound the file still reads; one byte more is not written.
    qvtest::WriteFileBytes(file, kHeader + record);
    // Everything in the file except b's data: 8 bytes of header, 14 for a's record, and 13 for b's
    // name length, one-letter name, type and data length, 35 in all. Data of the bound less 35
    // bytes therefore fills the file exactly.
    const size_t fixed = kHeader.size() + record.size() + 4 + 1 + 4 + 4;
    const std::string fits(kSettingsMaxValuesFileSize - fixed, 'x');
    EXPECT_EQ(kSettingsSuccess, Set(key, "b", fits));
    // The bound is inclusive: a file of exactly this size is written and can be read again.
    EXPECT_EQ(kSettingsMaxValuesFileSize, fs::file_size(file));
    EXPECT_EQ(std::string(1, 7), Get(key, "a"));
    // b is replaced, not added, so the new file would be one byte over the bound. The write is
    // refused and the old value stays, as the length check below confirms.
    EXPECT_EQ(kSettingsFileTooLarge, Set(key, "b", fits + "x"));
    EXPECT_EQ(kSettingsMaxValuesFileSize, fs::file_size(file));
    EXPECT_EQ(fits.size(), Get(key, "b").size());
}

TEST_F(SettingsStore, Enumerations)
{
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    // Created out of order on purpose, since sub-keys are expected back sorted.
    for (const char* name : {"zeta", "Alpha", "beta"})
    {
        SettingsKey sub;
        ASSERT_EQ(kSettingsSuccess, sub.Create(std::string("C\\P\\") + name));
    }
    // Neither files nor folders that cannot be keys are listed.
    qvtest::WriteFileBytes(m_root.Path() + "/C/P/stray-file", "x");
    ASSERT_EQ(kSettingsSuccess, Set(key, "second", "2"));
    ASSERT_EQ(kSettingsSuccess, Set(key, "first", "1"));
    // Writing "second" again must neither add an entry nor move it behind "first".
    ASSERT_EQ(kSettingsSuccess, Set(key, "second", "22"));

    std::vector<std::string> names;
    ASSERT_EQ(kSettingsSuccess, key.ListSubKeys(names));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "zeta"}), names);
    // The same vector is passed again while it still holds three sub-keys; getting two names back
    // shows that the call replaces the content instead of appending.
    ASSERT_EQ(kSettingsSuccess, key.ListValues(names));
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), names);

    ASSERT_EQ(kSettingsSuccess, key.DeleteValue("second"));
    ASSERT_EQ(kSettingsSuccess, key.ListValues(names));
    EXPECT_EQ((std::vector<std::string>{"first"}), names);

    SettingsKey leaf;
    ASSERT_EQ(kSettingsSuccess, leaf.Create("C\\P\\beta"));
    // names still holds "first" here, so an empty result also shows that the list is cleared when
    // there is nothing to report.
    ASSERT_EQ(kSettingsSuccess, leaf.ListSubKeys(names));
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(kSettingsSuccess, leaf.ListValues(names));
    EXPECT_TRUE(names.empty());
}

TEST_F(SettingsStore, ExistsCreatesNothing)
{
    // Nothing at all yet: not even the root is made by asking.
    EXPECT_FALSE(SettingsKey::Exists("C\\P"));
    EXPECT_TRUE(fs::is_empty(m_root.Path()));

    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    qvtest::WriteFileBytes(m_root.Path() + "/C/P/stray-file", "x");
    const std::set<std::string> before = qvtest::ListFolder(m_root.Path());

    // C exists because creating C\P makes the levels above it. A plain file is no key, and neither
    // is the values file. The path with ".." would lead to an existing folder if the file system
    // resolved it, so false shows that such a level is rejected.
    const std::pair<const char*, bool> cases[] = {
        {"C\\P", true},
        {"C/P", true},
        {"\\C\\P\\", true},
        {"C", true},
        {"C\\P\\Q", false},
        {"C\\Q\\P", false},
        {"C\\P\\stray-file", false},
        {"C\\P\\.values", false},
        {"C\\..\\C\\P", false},
    };
    for (const auto& [path, exists] : cases)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(exists, SettingsKey::Exists(path));
    }
    // Asking about missing levels such as C\Q\P must not have created them.
    EXPECT_EQ(before, qvtest::ListFolder(m_root.Path()));
}

TEST_F(SettingsStore, Deletion)
{
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    SettingsKey withValues;
    ASSERT_EQ(kSettingsSuccess, withValues.Create("C\\P\\S"));
    ASSERT_EQ(kSettingsSuccess, Set(withValues, "v", "1"));
    SettingsKey nested;
    // Creates T on the way to U, so T has a sub-key but no values of its own.
    ASSERT_EQ(kSettingsSuccess, nested.Create("C\\P\\T\\U"));

    EXPECT_EQ(kSettingsNotFound, key.DeleteValue("missing"));
    EXPECT_EQ(kSettingsNotFound, key.DeleteSubKey("missing"));
    // T\U exists, but only a direct child can be named here, so a path is an invalid argument and
    // not a missing key.
    EXPECT_EQ(kSettingsInvalidParameter, key.DeleteSubKey("T\\U"));
    // Like the registry, a key with sub-keys is not deleted with them.
    EXPECT_EQ(kSettingsAccessDenied, key.DeleteSubKey("T"));
    EXPECT_TRUE(fs::is_directory(m_root.Path() + "/C/P/T/U"));

    // Values do not block a deletion: S holds one and goes together with its file. Only sub-keys
    // do, as with T.
    EXPECT_EQ(kSettingsSuccess, key.DeleteSubKey("S"));
    EXPECT_FALSE(fs::exists(m_root.Path() + "/C/P/S"));
    std::vector<std::string> names;
    ASSERT_EQ(kSettingsSuccess, key.ListSubKeys(names));
    EXPECT_EQ(std::vector<std::string>{"T"}, names);

    // A key object still open on the deleted key does not bring it back.
    uint32_t size = 0;
    // withValues was opened before S was deleted. Its calls report the deletion with a separate
    // status, and the write must not create the folder again.
    EXPECT_EQ(kSettingsKeyDeleted, Set(withValues, "v", "2"));
    EXPECT_EQ(kSettingsKeyDeleted, withValues.QueryValue("v", nullptr, nullptr, &size));
    EXPECT_EQ(kSettingsKeyDeleted, withValues.ListSubKeys(names));
    EXPECT_FALSE(fs::exists(m_root.Path() + "/C/P/S"));
}

TEST_F(SettingsStore, InvalidNamesAndArguments)
{
    // The last path is built with its length, 5, because a literal alone would end at the zero
    // byte and leave the valid path C\a.
    const std::string badPaths[] = {"C\\..\\P", "C\\.", "C\\.values",
                                    "C\\" + std::string(kSettingsMaxKeyName + 1, 'k'),
                                    std::string("C\\a\0b", 5)};
    for (const std::string& path : badPaths)
    {
        SCOPED_TRACE(path);
        SettingsKey key;
        EXPECT_EQ(kSettingsInvalidParameter, key.Create(path));
        EXPECT_FALSE(key.IsOpen());
    }
    // The first level, C, is valid in each of these paths. That it is missing shows the whole path
    // is checked before any folder is made.
    EXPECT_FALSE(fs::exists(m_root.Path() + "/C"));

    SettingsKey key;
    // Empty levels are skipped and both separators are accepted.
    ASSERT_EQ(kSettingsSuccess, key.Create("\\C//P\\\\"));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_TRUE(fs::is_directory(m_root.Path() + "/C/P"));
    // A name of exactly the maximum length is accepted; one character more was refused above.
    // Create is called here on a key that is already open, and the calls below use the new one.
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\" + std::string(kSettingsMaxKeyName, 'k')));

    EXPECT_EQ(kSettingsInvalidParameter,
              Set(key, std::string(kSettingsMaxValueName + 1, 'n'), "x"));
    EXPECT_EQ(kSettingsSuccess, Set(key, std::string(kSettingsMaxValueName, 'n'), "x"));
    // Null data is accepted only together with size 0, which stores an empty value.
    EXPECT_EQ(kSettingsInvalidParameter, key.SetValue("v", kSettingsTypeBinary, nullptr, 1));
    EXPECT_EQ(kSettingsSuccess, key.SetValue("v", kSettingsTypeBinary, nullptr, 0));
    EXPECT_EQ("", Get(key, "v"));
    // As folder names these would mean the key's own folder and its parent, so they must be
    // refused before anything is removed.
    EXPECT_EQ(kSettingsInvalidParameter, key.DeleteSubKey(""));
    EXPECT_EQ(kSettingsInvalidParameter, key.DeleteSubKey(".."));
}

TEST_F(SettingsStore, ClosedKey)
{
    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C"));
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    std::vector<std::string> names;
    uint32_t size = 0;
    // "v" was never stored, so a call that looked for it first would answer kSettingsNotFound. The
    // closed key has to be noticed before that.
    EXPECT_EQ(kSettingsInvalidHandle, Set(key, "v", "1"));
    EXPECT_EQ(kSettingsInvalidHandle, key.QueryValue("v", nullptr, nullptr, &size));
    EXPECT_EQ(kSettingsInvalidHandle, key.DeleteValue("v"));
    EXPECT_EQ(kSettingsInvalidHandle, key.DeleteSubKey("v"));
    EXPECT_EQ(kSettingsInvalidHandle, key.ListSubKeys(names));
    EXPECT_EQ(kSettingsInvalidHandle, key.ListValues(names));
}

TEST_F(SettingsStore, RootThatIsAFileCannotHoldKeys)
{
    const std::string file = m_root.File("not-a-folder");
    qvtest::WriteFileBytes(file, "x");
    // Sets a variable SetUp has already set; the guard then holds two entries for it and restores
    // the older one last.
    m_environment.Set("QV_SETTINGS_HOME", file.c_str());
    SettingsKey key;
    // No folder can be made beneath a plain file, so the key is reported as not found and the file
    // keeps its content.
    EXPECT_EQ(kSettingsNotFound, key.Create("C\\P"));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ("x", qvtest::ReadFileBytes(file));
}

TEST_F(SettingsStore, RootFollowsTheEnvironment)
{
    const std::string own = m_root.Path() + "/own";
    const std::string config = m_decoy.Path() + "/xdg";
    const std::string home = m_decoy.Path() + "/home";
    // QV_SETTINGS_HOME comes first, then XDG_CONFIG_HOME, then .config under HOME. An empty first
    // variable counts as unset, and a relative XDG_CONFIG_HOME is passed over.
    const struct
    {
        const char* settingsHome;
        const char* configHome;
        std::string expected;
    } cases[] = {
        {own.c_str(), config.c_str(), own},    {"", config.c_str(), config},
        {nullptr, config.c_str(), config},     {nullptr, "relative/xdg", home + "/.config"},
        {nullptr, nullptr, home + "/.config"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Lives for one round, so each case starts again from the fixture's environment.
        EnvironmentGuard environment;
        environment.Set("QV_SETTINGS_HOME", c.settingsHome);
        environment.Set("XDG_CONFIG_HOME", c.configHome);
        environment.Set("HOME", home.c_str());
        EXPECT_EQ(c.expected, GetSettingsRoot());
        SettingsKey key;
        // The root is looked up anew in each round of the same process; a root remembered from the
        // first case would send the later ones to the wrong folder.
        ASSERT_EQ(kSettingsSuccess, key.Create("Quorvin\\velmarix"));
        EXPECT_EQ(kSettingsSuccess, Set(key, "v", "1"));
        // The data starts after 8 bytes of header, 4 of name length, 1 for "v", 4 of type and 4 of
        // data length, which makes 21. What remains is the value alone.
        EXPECT_EQ("1", qvtest::ReadFileBytes(c.expected + "/Quorvin/velmarix/.values").substr(21));
    }
    // The decoy folder had to be written here; empty it for the fixture's check.
    fs::remove_all(config);
    fs::remove_all(home);
}

TEST_F(SettingsStore, ConcurrentWritersLoseNothing)
{
    // 4 threads with 25 values each give 100 different names. They all share one values file, so a
    // writer working from an outdated copy would drop another's value and the count would fall
    // short.
    const int kThreads = 4;
    const int kValuesPerThread = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, this]
            {
                // Each writer has its own key object, as separate processes would.
                SettingsKey key;
                // A writer that cannot open the key just ends; its 25 missing names then fail the
                // count after the join.
                if (key.Create("C\\P") != kSettingsSuccess)
                    return;
                for (int i = 0; i < kValuesPerThread; ++i)
                    Set(key, std::to_string(t) + "-" + std::to_string(i), std::to_string(i));
            });
    }
    for (auto& thread : threads)
        thread.join();

    SettingsKey key;
    ASSERT_EQ(kSettingsSuccess, key.Create("C\\P"));
    std::vector<std::string> names;
    ASSERT_EQ(kSettingsSuccess, key.ListValues(names));
    EXPECT_EQ(static_cast<size_t>(kThreads * kValuesPerThread), names.size());
    EXPECT_EQ("24", Get(key, "3-24"));
    // The values file must be the folder's only entry, with no temporary file left over from the
    // 100 writes.
    EXPECT_EQ(
        1, std::distance(fs::directory_iterator(m_root.Path() + "/C/P"), fs::directory_iterator()));
}

TEST(SettingsStatusText, EveryStatusHasItsOwnText)
{
    // A new status has to be added here by hand, or its text goes unchecked.
    const uint32_t statuses[] = {
        kSettingsSuccess,    kSettingsNotFound,  kSettingsAccessDenied,     kSettingsInvalidHandle,
        kSettingsWriteFault, kSettingsReadFault, kSettingsInvalidParameter, kSettingsDiskFull,
        kSettingsMoreData,   kSettingsCorrupt,   kSettingsKeyDeleted,       kSettingsFileTooLarge};
    std::vector<std::string> texts;
    for (uint32_t status : statuses)
    {
        const std::string text = GetSettingsStatusText(status);
        // Compares with the texts collected so far, so two statuses that share a text fail at the
        // second one.
        EXPECT_EQ(texts.end(), std::find(texts.begin(), texts.end(), text)) << text;
        EXPECT_EQ(std::string::npos, text.find("Unknown")) << status;
        texts.push_back(text);
    }
    // A number without a text of its own gets the fallback, which includes the number.
    EXPECT_EQ("Unknown settings store status 77.", GetSettingsStatusText(77));
}

// The inputs the settings fuzz target keeps, values files and ini files: a
// values file is read or refused as corrupt, and what is written reads back.
TEST_F(SettingsStore, FuzzInputsAreReadOrRefused)
{
    const auto files = qvfuzz::KeptFiles(QV_FUZZ_DIR, "fuzz_settings");
    // Without a minimum, a wrong or empty folder would let the loop below pass without checking
    // anything.
    EXPECT_GE(files.size(), 4u) << "no inputs under " << QV_FUZZ_DIR;
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        // An exception counts as a failure of this one input, named by the trace, and the loop
        // goes on with the next.
        EXPECT_NO_THROW(qvfuzz::ReadSettingsBytes(
            reinterpret_cast<const uint8_t*>(file.second.data()), file.second.size()));
    }
}

} // namespace

} // namespace test_settings_store
