/*
 * Checks how ApiTraceStream passes inserted values to its text sink: each value as one separate
 * write, a failure on every insertion when the sink pointer is null, and silence with the
 * null-object sink. WriteLog stands in as the sink and keeps the writes apart, so the tests can
 * compare the boundaries between writes and not just the joined text.
 */
#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvTxtOutputStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_api_trace_stream
{

namespace
{

// Keeps every write on its own, to see that each value is one text.
class WriteLog : public misc::qvTxtOutputStream
{
public:
    void Write(const std::string& text) override { writes.push_back(text); }
    std::vector<std::string> writes;
};

TEST(ApiTraceStream, EachValueIsOneTextInTheOrderWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(ApiTraceStream&)> write;
        std::vector<std::string> writes;
    };
    // Each row pairs some insertions with the exact writes expected. The small float shows that
    // 1e-7 is rounded to six decimals and does not switch to an exponent, and the last row that
    // three insertions stay three writes.
    const Case cases[] = {
        {"text", [](ApiTraceStream& s) { s << "qvvEngine::SetReset"; }, {"qvvEngine::SetReset"}},
        {"string", [](ApiTraceStream& s) { s << std::string("a b"); }, {"a b"}},
        {"int", [](ApiTraceStream& s) { s << -42; }, {"-42"}},
        {"float with six decimals", [](ApiTraceStream& s) { s << 0.5f; }, {"0.500000"}},
        {"small float", [](ApiTraceStream& s) { s << 1e-7f; }, {"0.000000"}},
        {"bools", [](ApiTraceStream& s) { s << true << false; }, {"true", "false"}},
        {"a whole trace line",
         [](ApiTraceStream& s) { s << "qvvEngine::SetPrecision fPrecision=" << 2.25f << "\n"; },
         {"qvvEngine::SetPrecision fPrecision=", "2.250000", "\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        misc::qvAutoPointer<WriteLog> log(new WriteLog());
        // The stream gets a base-class pointer to the same object, so log still sees what was
        // written through the stream.
        ApiTraceStream stream{misc::qvAutoPointer<misc::qvTxtOutputStream>(log)};
        c.write(stream);
        EXPECT_EQ(c.writes, log->writes);
        EXPECT_EQ(log.GetPointer(), stream.GetSink().GetPointer());
    }
}

TEST(ApiTraceStream, AnEmptySinkFailsEveryWrite)
{
    // Building a stream on a null pointer succeeds; the failure comes with the first write.
    ApiTraceStream stream{misc::qvAutoPointer<misc::qvTxtOutputStream>()};
    // One entry for each value type, since each insertion operator has to fail on its own.
    const std::vector<std::function<void()>> writes = {
        [&] { stream << "text"; }, [&] { stream << std::string("text"); }, [&] { stream << 1; },
        [&] { stream << 1.0f; }, [&] { stream << true; }};
    for (size_t i = 0; i < writes.size(); ++i)
    {
        SCOPED_TRACE(i);
        try
        {
            writes[i]();
            // Reached only if the write did not throw. It records the failure without leaving the
            // loop, so the other value types are still tried.
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
        }
    }
}

TEST(ApiTraceStream, TheNullSinkTakesEverything)
{
    ApiTraceStream stream{
        misc::qvAutoPointer<misc::qvTxtOutputStream>(new misc::qvNullTxtOutputStream())};
    // The chain also needs each insertion to return the stream.
    EXPECT_NO_THROW(stream << "text" << 1 << 2.0f << true << std::string("x"));
}

} // namespace

} // namespace test_api_trace_stream
