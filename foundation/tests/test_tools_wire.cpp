/*
 * Checks a wire tool, which holds two float values and their units. The tests cover reading the
 * values through the general tool queries, errors for queries and units it does not support,
 * conversion when the units change, and double dispatch to a visitor. RecordingVisitor turns each
 * Visit overload into a word in a list, so the dispatch test can tell the wire visit from a
 * fallback to a more general type.
 */
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolVisitor.h"
#include "foundation/tools/qvWireTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_wire
{

using namespace cadcam;
using measures::qvUnitsFactory;

namespace
{

// Records which visit a tool called.
class RecordingVisitor : public qvToolVisitor, public qvToolBranchVisitor
{
public:
    std::vector<std::string> m_calls;

    void Visit(const qvWireTool&) override { m_calls.push_back("wire"); }
    void Visit(const qvLatheTool&) override { m_calls.push_back("lathe"); }
    void Visit(const qvGenericRevolvedTool&) override { m_calls.push_back("generic"); }
    // Tool types that the tests here need not tell apart share the word "other". The wire, lathe,
    // generic, revolved and plain tool visits keep their own words, so a wrong dispatch shows
    // where it went.
    void Visit(const qvConvexTipMill&) override { m_calls.push_back("other"); }
    void Visit(const qvBarrelMill&) override { m_calls.push_back("other"); }
    void Visit(const qvTapRH&) override { m_calls.push_back("other"); }
    void Visit(const qvTapLH&) override { m_calls.push_back("other"); }
    void Visit(const qvTaperMill&) override { m_calls.push_back("other"); }
    void Visit(const qvSpotDrill&) override { m_calls.push_back("other"); }
    void Visit(const qvSpherMill&) override { m_calls.push_back("other"); }
    void Visit(const qvSlotMill&) override { m_calls.push_back("other"); }
    void Visit(const qvReamer&) override { m_calls.push_back("other"); }
    void Visit(const qvRadMill&) override { m_calls.push_back("other"); }
    void Visit(const qvLolMill&) override { m_calls.push_back("other"); }
    void Visit(const qvFaceMill&) override { m_calls.push_back("other"); }
    void Visit(const qvEndMill&) override { m_calls.push_back("other"); }
    void Visit(const qvDrill&) override { m_calls.push_back("other"); }
    void Visit(const qvDoveMill&) override { m_calls.push_back("other"); }
    void Visit(const qvCtrDrill&) override { m_calls.push_back("other"); }
    void Visit(const qvCSink&) override { m_calls.push_back("other"); }
    void Visit(const qvCntrBore&) override { m_calls.push_back("other"); }
    void Visit(const qvChamferMill&) override { m_calls.push_back("other"); }
    void Visit(const qvBullMill&) override { m_calls.push_back("other"); }
    void Visit(const qvBoreBar&) override { m_calls.push_back("other"); }
    void Visit(const qvRevolvedTool&) override { m_calls.push_back("revolved"); }
    void Visit(const qvTool&) override { m_calls.push_back("tool"); }
};

} // namespace

TEST(WireTool, LengthQueriesAnswerTheSecondValue)
{
    // 0.25 and 42.5 are exact in binary, so widening the stored float to double loses nothing and
    // the strict double comparisons hold.
    const qvWireTool tool(0.25f, 42.5f, qvUnitsFactory::INCH);
    EXPECT_EQ(qvUnitsFactory::INCH, tool.GetUnits());
    EXPECT_FLOAT_EQ(0.25f, tool.GetFirstValue());
    EXPECT_DOUBLE_EQ(42.5, tool.GetShoulderLength());
    EXPECT_DOUBLE_EQ(42.5, tool.GetShoulderAndArborHeight());
    EXPECT_DOUBLE_EQ(42.5, tool.GetFluteLength());
}

// A default-constructed tool has units but waits for its values, which the two setters supply
// afterwards. The second one is again what the flute length query returns.
TEST(WireTool, DefaultIsMetricAndTakesTheReadersValues)
{
    qvWireTool tool;
    EXPECT_EQ(qvUnitsFactory::METRIC, tool.GetUnits());
    tool.SetFirstValue(0.3f);
    tool.SetSecondValue(80.0f);
    // 0.3 has no exact float form, so it is compared as a float; a double comparison with 0.3
    // would fail.
    EXPECT_FLOAT_EQ(0.3f, tool.GetFirstValue());
    EXPECT_DOUBLE_EQ(80.0, tool.GetFluteLength());
}

TEST(WireTool, HolderAndArborQueriesThrow)
{
    const qvWireTool tool(0.25f, 40.0f, qvUnitsFactory::METRIC);
    struct Case
    {
        const char* m_name;
        // The lambdas hold the tool by reference, which works because it is declared before the
        // table and outlives it.
        std::function<void()> m_query;
        const char* m_message;
    };
    const std::vector<Case> cases = {
        {"holder", [&] { tool.GetHolder(); }, "WireTool has no holder!"},
        {"arbor", [&] { tool.GetArbor(); }, "WireTool has no arbor!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        try
        {
            c.m_query();
            ADD_FAILURE() << "nothing was thrown";
        }
        catch (const misc::qvException& error)
        {
            // These errors carry code 0, so the message is what tells the two queries apart.
            EXPECT_EQ(0u, error.GetErrorCode());
            EXPECT_EQ(c.m_message, error.GetErrorMessage());
        }
    }
}

TEST(WireTool, UnknownUnitsAreRejected)
{
    try
    {
        // 3 is neither METRIC nor INCH. The constructor itself has to throw, so the unnamed object
        // never comes into being.
        qvWireTool(1.0f, 2.0f, static_cast<qvUnitsFactory::Units>(3));
        ADD_FAILURE() << "nothing was thrown";
    }
    catch (const misc::qvException& error)
    {
        // The same code that test_units.cpp pairs with "Unknown Units".
        EXPECT_EQ(2141u, error.GetErrorCode());
    }
}

TEST(WireTool, UnitsChangeConvertsBothValues)
{
    // Dividing by 25.4 turns 2.54 into 0.1 and 254 into 10. The tolerances leave room for float
    // rounding.
    qvWireTool tool(2.54f, 254.0f, qvUnitsFactory::METRIC);
    tool.SetUnits(qvUnitsFactory::INCH);
    EXPECT_EQ(qvUnitsFactory::INCH, tool.GetUnits());
    EXPECT_NEAR(0.1, tool.GetFirstValue(), 1e-6);
    EXPECT_NEAR(10.0, tool.GetFluteLength(), 1e-5);

    // With true as the second argument just the label changes: 10 inches become 10 millimetres,
    // where a conversion would give 254.
    tool.SetUnits(qvUnitsFactory::METRIC, true);
    EXPECT_EQ(qvUnitsFactory::METRIC, tool.GetUnits());
    EXPECT_NEAR(10.0, tool.GetFluteLength(), 1e-5);
}

TEST(WireTool, BothVisitorsReachTheWireVisit)
{
    const qvWireTool wire(0.25f, 40.0f, qvUnitsFactory::METRIC);
    // Calling through the base reference makes the virtual AcceptVisitor choose the visit, as
    // happens for callers that do not know the concrete type.
    const qvTool& tool = wire;
    RecordingVisitor visitor;
    // The casts pick the overload. The visitor converts equally well to both of its bases, so a
    // plain call would be ambiguous.
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(visitor));
    tool.AcceptVisitor(static_cast<qvToolBranchVisitor&>(visitor));
    EXPECT_EQ((std::vector<std::string>{"wire", "wire"}), visitor.m_calls);
}

} // namespace test_tools_wire
