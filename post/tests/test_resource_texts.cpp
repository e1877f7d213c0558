#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvResourceDll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_resource_texts
{

namespace
{

using misc::qvResourceDll;

const std::string kErrorMessages = "ErrorMessages";

// A module made of string blocks written out in the test, with switches for
// the failures of each step of a lookup.
class TestModule : public misc::qvResourceModule
{
public:
    struct Block
    {
        uint16_t name;
        uint16_t language;
        std::u16string units;
    };

    // The 16 entries as the block's units: a length, then the text.
    static std::u16string Entries(const std::vector<std::u16string>& texts)
    {
        std::u16string units;
        for (size_t i = 0; i < 16; ++i)
        {
            const std::u16string text = i < texts.size() ? texts[i] : std::u16string();
            units.push_back(static_cast<char16_t>(text.size()));
            units += text;
        }
        return units;
    }

    void Add(uint16_t name, uint16_t language, const std::u16string& units)
    {
        m_blocks.push_back(Block{name, language, units});
    }

    Resource FindStringBlock(uint16_t blockName, uint16_t language) const override
    {
        ++m_finds;
        for (const Block& block : m_blocks)
        {
            if (block.name == blockName && block.language == language)
                return &block;
        }
        return nullptr;
    }
    Resource LoadBlock(Resource found) const override { return m_failLoad ? nullptr : found; }
    const char16_t* LockBlock(Resource loaded, size_t& unitCount) const override
    {
        if (m_failLock)
            return nullptr;
        const Block* block = static_cast<const Block*>(loaded);
        unitCount = block->units.size();
        return block->units.data();
    }
    void FreeBlock(Resource) const override { ++m_freed; }
    bool Free() override
    {
        ++m_released;
        return !m_failFree;
    }

    bool m_failLoad = false;
    bool m_failLock = false;
    bool m_failFree = false;
    mutable int m_finds = 0;
    mutable int m_freed = 0;
    int m_released = 0;

private:
    std::vector<Block> m_blocks;
};

void ExpectMiscError(const std::function<void()>& f, uint32_t code, const std::string& text)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const qvmiscException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

const char* const kNoMessage = "The requested message doesn't exist!";
const char* const kNotLoaded = "Resource dll is not initialized!";

// Blocks 1 and 2 in language 0x0409: block 1 holds strings 0, 14 (empty) and
// 15; block 2 holds string 17.
class ResourceModule : public ::testing::Test
{
protected:
    static constexpr uint16_t kLanguage = 0x0409;

    void SetUp() override
    {
        std::vector<std::u16string> first(16);
        first[0] = u"zero";
        first[15] = u"fifteen";
        m_module.Add(1, kLanguage, TestModule::Entries(first));
        m_module.Add(2, kLanguage, TestModule::Entries({u"", u"seventeen"}));
    }

    std::string Read(uint32_t number) const
    {
        return qvResourceDll::LoadStringResource(m_module, number, kLanguage);
    }

    TestModule m_module;
};

TEST_F(ResourceModule, StringsAreFoundByBlockAndEntry)
{
    const struct
    {
        uint32_t number;
        const char* text;
    } cases[] = {
        {0, "zero"},       // entry 0 of block 1
        {15, "fifteen"},   // the last entry of block 1
        {17, "seventeen"}, // entry 1 of block 2
        {14, ""},          // a length-0 entry is an empty text
        {16, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        const int freed = m_module.m_freed;
        EXPECT_EQ(c.text, Read(c.number));
        EXPECT_EQ(freed + 1, m_module.m_freed);
    }
}

TEST_F(ResourceModule, FailuresOfTheLookupSteps)
{
    // No block 3, and no block in another language.
    ExpectMiscError([&] { Read(32); }, 3600, kNoMessage);
    ExpectMiscError([&] { qvResourceDll::LoadStringResource(m_module, 0, 0x0407); }, 3600,
                    kNoMessage);

    m_module.m_failLoad = true;
    ExpectMiscError([&] { Read(0); }, 3604, "Failed loading specified resource!");
    EXPECT_EQ(0, m_module.m_freed);

    m_module.m_failLoad = false;
    m_module.m_failLock = true;
    ExpectMiscError([&] { Read(0); }, 3603, "Failed locking specified resource!");
    // The loaded block is given back all the same.
    EXPECT_EQ(1, m_module.m_freed);
}

TEST_F(ResourceModule, ABlockCutShortIsNotReadPastItsEnd)
{
    // Block 3 (strings 32 to 47): entry 0 claims 9 units but has 3. Block 4
    // (strings 48 to 63): only two entries written.
    m_module.Add(3, kLanguage, std::u16string(1, char16_t(9)) + u"abc");
    m_module.Add(4, kLanguage, std::u16string(1, char16_t(2)) + u"ab" + char16_t(0));
    ExpectMiscError([&] { Read(32); }, 3604, "Failed loading specified resource!");
    ExpectMiscError([&] { Read(33); }, 3604, "Failed loading specified resource!");
    EXPECT_EQ("ab", Read(48));
    EXPECT_EQ("", Read(49));
    ExpectMiscError([&] { Read(50); }, 3604, "Failed loading specified resource!");
    EXPECT_EQ(5, m_module.m_freed);
}

TEST_F(ResourceModule, TextsAreNarrowedToTheAnsiCodePage)
{
    // The euro sign and e acute have bytes in Windows-1252; a CJK character
    // has none and becomes '?'.
    m_module.Add(5, kLanguage, TestModule::Entries({u"\u20AC \u00E9 \u4E00"}));
    EXPECT_EQ("\x80 \xE9 ?", Read(64));
}

TEST(ResourceDll, AnObjectWithoutAModuleAnswersNotInitialised)
{
    const qvResourceDll texts;
    EXPECT_FALSE(texts.IsLoaded());
    for (const uint32_t number : {0u, 10u, 70u, 4000000000u})
    {
        for (const std::string& section : {kErrorMessages, std::string()})
        {
            SCOPED_TRACE(std::to_string(number) + " " + section);
            ExpectMiscError([&] { texts.GetMsg(number, section); }, 3607, kNotLoaded);
        }
        ExpectMiscError([&] { texts.GetMsg(number); }, 3607, kNotLoaded);
    }
}

class LoadedResourceDll : public ResourceModule
{
protected:
    void SetUp() override
    {
        ResourceModule::SetUp();
        m_texts.Load(&m_module, "test.res", {{{7, kErrorMessages}, 17}, {{8, "Other"}, 0}});
    }

    qvResourceDll m_texts;
};

TEST_F(LoadedResourceDll, MessagesNameStringsOfTheModule)
{
    // The module's language is asked for as neutral: ours has none, so the
    // blocks of this test are added once more without a language.
    m_module.Add(1, 0, TestModule::Entries({u"neutral zero"}));
    m_module.Add(2, 0, TestModule::Entries({u"", u"neutral seventeen"}));
    ASSERT_TRUE(m_texts.IsLoaded());
    EXPECT_EQ("neutral seventeen", m_texts.GetMsg(7, kErrorMessages));
    EXPECT_EQ("neutral zero", m_texts.GetMsg(8, "Other"));

    // The key is the pair: neither part alone finds a message.
    ExpectMiscError([&] { m_texts.GetMsg(7, "Other"); }, 3600, kNoMessage);
    ExpectMiscError([&] { m_texts.GetMsg(8, kErrorMessages); }, 3600, kNoMessage);
    ExpectMiscError([&] { m_texts.GetMsg(9, kErrorMessages); }, 3600, kNoMessage);
    // The default section is empty.
    ExpectMiscError([&] { m_texts.GetMsg(7); }, 3600, kNoMessage);
}

TEST_F(LoadedResourceDll, NumberOnlyLookupOnAnEmptyMapDoesNotTouchTheModule)
{
    m_texts.Load(&m_module, "test.res", {});
    const int finds = m_module.m_finds;
    ExpectMiscError([&] { m_texts.GetMsg(7); }, 3600, kNoMessage);
    ExpectMiscError([&] { m_texts.GetMsg(7, kErrorMessages); }, 3600, kNoMessage);
    EXPECT_EQ(finds, m_module.m_finds);
    // Loading again released the module held before.
    EXPECT_EQ(1, m_module.m_released);
}

TEST_F(LoadedResourceDll, UnloadReleasesTheModuleOrReportsItsName)
{
    m_module.m_failFree = true;
    try
    {
        m_texts.Unload();
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(nullptr, dynamic_cast<const qvmiscException*>(&e));
        EXPECT_EQ(3602u, e.GetErrorCode());
        EXPECT_EQ("Failed to unload the resource file :test.res!", e.GetErrorMessage());
    }
    EXPECT_TRUE(m_texts.IsLoaded());

    m_module.m_failFree = false;
    m_texts.Unload();
    EXPECT_FALSE(m_texts.IsLoaded());
    ExpectMiscError([&] { m_texts.GetMsg(7, kErrorMessages); }, 3607, kNotLoaded);
    // Without a module there is nothing to release.
    m_texts.Unload();
    EXPECT_EQ(2, m_module.m_released);
}

TEST(ResourceDll, ADestructorThatCannotReleaseTheModuleDoesNotThrow)
{
    TestModule module;
    module.m_failFree = true;
    {
        qvResourceDll texts;
        texts.Load(&module, "test.res", {});
    }
    EXPECT_EQ(1, module.m_released);
}

TEST(ProcessTexts, TheLibraryLoadsItsInterfaceTexts)
{
    const qvResourceDll& texts = qvResourceDll::Instance();
    ASSERT_TRUE(texts.IsLoaded());
    const struct
    {
        uint32_t number;
        const char* text;
    } cases[] = {
        {10, "Unknown object name"},
        {11, "Unknown machine object"},
        {12, "The machine file could not be written"},
        {13, "The machine file could not be read"},
        {48, "An object of this name already exists"},
        {62, "The file "},
        {63, " cannot be opened for "},
        {64, "reading"},
        {65, "writing"},
        {66, "reading and writing"},
        {70, "Error in the machine file:"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.text, texts.GetMsg(c.number, kErrorMessages));
    }
    // Nothing else: not the numbers between, not another section, not the
    // empty default section.
    for (const uint32_t number : {0u, 9u, 14u, 47u, 67u, 71u})
        ExpectMiscError([&] { texts.GetMsg(number, kErrorMessages); }, 3600, kNoMessage);
    ExpectMiscError([&] { texts.GetMsg(10, "MessageBox"); }, 3600, kNoMessage);
    ExpectMiscError([&] { texts.GetMsg(10); }, 3600, kNoMessage);
}

} // namespace

} // namespace test_resource_texts
