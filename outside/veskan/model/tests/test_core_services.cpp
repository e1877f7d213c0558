/*
 * Tests the syntax exception, the message lookup of qvVeskanUtils and the progress interfaces. The
 * lookup tests work on the one shared qvResourceDll instance, so each puts it into the state it
 * needs and leaves it unloaded. Small classes defined here stand in for a resource module, a
 * progress handler and a process.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "foundation/post/qvResourceDll.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "outside/veskan/model/qvVeskanUtils.h"

namespace test_core_services
{

using exceptions::qvVeskanToolPathFormatSyntaxException;

TEST(ToolPathFormatSyntaxException, KeepsLineAndCodeAndShowsThem)
{
    const qvVeskanToolPathFormatSyntaxException e(
        17u, qvVeskanToolPathFormatSyntaxException::ToolParams, nullptr);
    EXPECT_EQ(17u, e.GetLine());
    EXPECT_EQ(625005u, e.GetErrorCode());
    EXPECT_EQ(qvVeskanToolPathFormatSyntaxException::ToolParams, e.GetCode());
    EXPECT_EQ("Simulation file, line 17: ToolParams (625005)", e.GetErrorMessage());
    // Copies made for another thread keep the class and the line.
    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    // Comparing the dynamic types shows that the copy was not sliced to the base class; the cast
    // below relies on that, hence ASSERT.
    ASSERT_EQ(typeid(qvVeskanToolPathFormatSyntaxException), typeid(*copy));
    EXPECT_EQ(17u, dynamic_cast<const qvVeskanToolPathFormatSyntaxException&>(*copy).GetLine());
}

TEST(VeskanUtils, DefaultTextWithoutLoadedTexts)
{
    // The post library loads its texts when it loads; this case needs none.
    misc::qvResourceDll::Instance().Unload();
    ASSERT_FALSE(misc::qvResourceDll::Instance().IsLoaded());
    const std::pair<int, std::string> bit =
        qvVeskanUtils::GetTranslatedErrorMessageBit(38, "Could not initialize tool (Nr. ");
    EXPECT_EQ(38, bit.first);
    EXPECT_EQ("Could not initialize tool (Nr. ", bit.second);
}

// One string block in a module held in memory.
class OneBlockModule : public misc::qvResourceModule
{
public:
    // Takes the raw units of the block: for each string its length, then its characters without a
    // terminator.
    explicit OneBlockModule(const std::u16string& units) : m_units(units) {}
    Resource FindStringBlock(uint16_t blockName, uint16_t) const override
    {
        // Blocks hold 16 strings and count from 1, so string 38 lies in block 38 / 16 + 1 = 3. The
        // module itself serves as the handle, as it only has to be non-null.
        return blockName == 3 ? this : nullptr;
    }
    Resource LoadBlock(Resource found) const override { return found; }
    const char16_t* LockBlock(Resource, size_t& unitCount) const override
    {
        unitCount = m_units.size();
        return m_units.data();
    }

private:
    std::u16string m_units;
};

TEST(VeskanUtils, LoadedTextReplacesTheDefault)
{
    // Strings 32 to 47; string 38 is the sixth entry.
    std::u16string units;
    // All 16 entries must be present, because a reader finds entry 6 by skipping the lengths
    // before it. An empty entry is a single zero unit, so the block has 16 + 14 = 30 units.
    for (int entry = 0; entry < 16; ++entry)
    {
        const std::u16string text = entry == 6 ? u"Werkzeug (Nr. " : u"";
        units += static_cast<char16_t>(text.size());
        units += text;
    }
    OneBlockModule module(units);
    misc::qvResourceDll& texts = misc::qvResourceDll::Instance();
    // Maps message 38 of section "ErrorMessages" to string 38. Message 5 is left out on purpose
    // for the second lookup.
    texts.Load(&module, "texts", {{{38u, "ErrorMessages"}, 38u}});
    const std::pair<int, std::string> loaded =
        qvVeskanUtils::GetTranslatedErrorMessageBit(38, "Could not initialize tool (Nr. ");
    // A message the texts lack keeps its default.
    const std::pair<int, std::string> missing =
        qvVeskanUtils::GetTranslatedErrorMessageBit(5, "default");
    // The module is a local object, so the shared instance is unloaded before the test ends. The
    // results are copies and can still be compared.
    texts.Unload();
    EXPECT_EQ("Werkzeug (Nr. ", loaded.second);
    EXPECT_EQ(38, loaded.first);
    EXPECT_EQ("default", missing.second);
}

// The interface is called through its base only.
class CountingHandler : public qvIProgressHandler
{
public:
    // Answers false on the first call and true from the second on, which lets one handler show
    // both outcomes of a run.
    bool IsCanceled() override { return ++calls > 1; }
    void SetRange(unsigned int value) override { range = value; }
    uint32_t SetPosition(unsigned int value) override
    {
        position = value;
        return 0;
    }
    uint32_t Step(int) override { return 0; }
    void SetStepText(const char*) override {}
    void SetCaption(const char*) override {}
    void Begin() override {}
    void End() override {}
    void SetOptions(int) override {}
    int calls = 0;
    unsigned int range = 0;
    unsigned int position = 0;
};

class OneStep : public qvIProgressProcess
{
public:
    int Run(qvIProgressHandler* handler) override
    {
        handler->SetRange(10);
        handler->SetPosition(4);
        return handler->IsCanceled() ? 1 : 0;
    }
};

TEST(ProgressInterfaces, ProcessReportsThroughTheHandler)
{
    CountingHandler handler;
    OneStep process;
    qvIProgressProcess& base = process;
    EXPECT_EQ(0, base.Run(&handler));
    EXPECT_EQ(10u, handler.range);
    EXPECT_EQ(4u, handler.position);
    // The same handler has now been asked twice, so the process sees a cancel and returns 1.
    EXPECT_EQ(1, base.Run(&handler));
}

} // namespace test_core_services
