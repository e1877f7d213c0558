// The facade adds nothing: each operation gives what the engine gives, result
// or exception.
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/engine/OribelInterFace.h"
#include "verifier/engine/qvvEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test_engine_facade
{

namespace
{

typedef qvVeskanVerifier V;

// The result of a call as text, or the exception's text.
std::string Outcome(V& verifier, const std::function<std::string(V&)>& call)
{
    // The two prefixes keep a returned text from matching an exception with the same wording. Only
    // misc::qvException becomes text here; an exception of another type leaves the function and
    // fails the test that called it.
    try
    {
        return "returned " + call(verifier);
    }
    catch (const misc::qvException& e)
    {
        return "threw " + std::to_string(e.GetErrorCode()) + " " + e.GetErrorMessage();
    }
}

template <class T> std::string Text(const T& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

struct FacadeCase
{
    const char* m_name;
    std::function<std::string(V&)> m_call;
};

} // namespace

TEST(EngineFacade, EveryCallGivesTheEnginesOutcome)
{
    const std::vector<FacadeCase> cases = {
        {"GetPrecision", [](V& v) { return Text(v.GetPrecision()); }},
        {"SetPrecision then GetPrecision",
         [](V& v)
         {
             v.SetPrecision(0.25f);
             return Text(v.GetPrecision());
         }},
        {"GetDataModel", [](V& v) { return Text(static_cast<int>(v.GetDataModel())); }},
        {"IsAvailable", [](V& v) { return Text(v.IsAvailable()); }},
        {"GetCollisionTolerance", [](V& v) { return Text(v.GetCollisionTolerance()); }},
        {"GetTurningSpindleMode", [](V& v) { return Text(v.GetTurningSpindleMode()); }},
        {"IsReplaying", [](V& v) { return Text(v.IsReplaying()); }},
        {"NextStep without a player", [](V& v) { return v.NextStep(); }},
        {"DeserializeCurrentStock from a stream",
         [](V& v)
         {
             // The stream is made inside the call, so the engine and the facade each read their
             // own 16 zero bytes from the start.
             qvtest::MemoryInput input(std::string(16, '\0'));
             v.DeserializeCurrentStock(input);
             return std::string();
         }},
        {"SetPrecision without a logger",
         [](V& v)
         {
             // An empty pointer replaces the logger first, so the setter has to run without one.
             v.SetLogger(misc::qvAutoPointer<ApiTraceStream>());
             v.SetPrecision(0.5f);
             return Text(v.GetPrecision());
         }},
    };
    for (const FacadeCase& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Both objects are new for each case, so a changed precision or a removed logger does not
        // reach the next case.
        OribelInterFace facade;
        Verifier::qvvEngine engine;
        const std::string expected = Outcome(engine, c.m_call);
        EXPECT_EQ(expected, Outcome(facade, c.m_call));
        // Two equal exceptions would satisfy the comparison above, so an operation that only
        // reports that it is not built yet has to be caught separately.
        EXPECT_EQ(std::string::npos, expected.find("is not built yet")) << expected;
    }
}

} // namespace test_engine_facade
