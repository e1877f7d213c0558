// The adapter over a caller's std::istream: it reports how many bytes arrived
// and never throws, so the binary readers see a short input themselves.
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/opbuilder/qvMyStdInputStream.h"
#include "foundation/tests/test_binary_helpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace test_opbuilder_stream_adapter
{

TEST(StdInputStreamAdapter, ReportsTheBytesDeliveredAndLeavesTheRestOfTheBuffer)
{
    struct Case
    {
        const char* name;
        std::string data;
        uint64_t asked;
        uint64_t delivered;
    };
    const std::vector<Case> cases = {
        {"ShortInput", "ABCDE", 8, 5},       {"ExactInput", "ABCDEFGH", 8, 8},
        {"LongerInput", "ABCDEFGHIJ", 8, 8}, {"EmptyInput", "", 8, 0},
        {"NothingAsked", "ABC", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.data);
        misc::qvMyStdInputStream adapter(in);
        char buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), '*');
        uint64_t count = c.asked;
        EXPECT_NO_THROW(adapter.Read(buffer, count));
        EXPECT_EQ(c.delivered, count);
        EXPECT_EQ(c.data.substr(0, c.delivered), std::string(buffer, c.delivered));
        // Bytes beyond those delivered keep what the buffer held.
        EXPECT_EQ(std::string(8 - c.delivered, '*'),
                  std::string(buffer + c.delivered, 8 - c.delivered));
        EXPECT_EQ(c.delivered < c.asked, in.fail());
    }
}

TEST(StdInputStreamAdapter, AStreamThatThrowsStillGivesTheCountAndNoException)
{
    std::istringstream in("ABC");
    in.exceptions(std::ios::failbit | std::ios::eofbit);
    misc::qvMyStdInputStream adapter(in);
    char buffer[8] = {};
    uint64_t count = 8;
    EXPECT_NO_THROW(adapter.Read(buffer, count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ("ABC", std::string(buffer, 3));
}

TEST(StdInputStreamAdapter, AShortInputIsTheReadersEndOfStreamAndTheStreamStaysUsable)
{
    // One whole 4-byte integer, then only 1 of the 8 bytes of a double.
    std::istringstream in(std::string(binary_test::Bytes().I32(77)) + "x");
    {
        misc::qvMyStdInputStream adapter(in);
        misc::qvBIBasicTypes reader(adapter, false, false, false);
        int32_t value = 0;
        reader >> value;
        EXPECT_EQ(77, value);
        double tail = 0;
        binary_test::ExpectError<qvmiscException>([&] { reader >> tail; }, 2018,
                                                  binary_test::kEndOfStream);
    }
    // The adapter is gone; the stream is the caller's and still works.
    in.clear();
    in.str("more");
    std::string word;
    in >> word;
    EXPECT_EQ("more", word);
}

} // namespace test_opbuilder_stream_adapter
