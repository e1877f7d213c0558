/*
 * Checks how moves and whole paths are read from a binary stream whose layout depends on a version
 * number. MoveFixture writes the bytes of one move for a given version, Reading puts a reader over
 * them, and the test compares the result and the number of bytes left. Many tests read into the
 * record made by Occupied, so that stale fields show after a success and lost fields show after a
 * failure. The failure tests expect a move to keep its old contents, and a path to keep the moves
 * completed before the error. A last group covers overridden reader operations and large axis
 * counts.
 */
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tests/test_error_helpers.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_enriched_reading
{

using binary_test::Bytes;
using binary_test::ExpectError;
using binary_test::kEndOfStream;
using cadcam::qvEnrichedPostedMove;
using cadcam::qvEnrichedPostedTP;

namespace
{

const char* const kBadAxes = "Invalid number of axes";

// A reader over a fixture in the plain widths: 32-bit sizes and integers,
// narrow strings.
class Reading
{
public:
    // With sizes64 set, counts and lengths take eight bytes in the stream instead of four.
    explicit Reading(const std::string& bytes, uint32_t version, bool sizes64 = false)
        : m_in(bytes), m_reader(m_in, version, false, m_lost, false, sizes64)
    {
    }
    cadcam::qvBICadcamTypes2& Reader() { return m_reader; }
    // Bytes not yet consumed; 0 after a read shows that the record was taken to its exact end.
    size_t Left() const { return m_in.Left(); }

private:
    // Members are constructed in this order, and the reader is built from the input and the lost
    // data list, so both must stay declared before it.
    qvtest::MemoryInput m_in;
    cadcam::LostDataList m_lost;
    cadcam::qvBICadcamTypes2 m_reader;
};

// One enriched move as the given version writes it. Values are written as
// doubles below version 133; the kind exists from 204, the attributes (here
// thread attributes of that version, kind 1) from 366.
struct MoveFixture
{
    std::vector<double> values;
    std::string name;
    bool rapid = false;
    float feed = 0.0f;
    float speed = 0.0f;
    float time = 0.0f;
    int32_t kind = 0;
    std::vector<double> threadValues;

    // SampleMove(2) takes 47 bytes in version 132: 4 + 3 * 8 for the values, 4 + 2 for the name, 1
    // for rapid and 12 for the three floats. Version 370 gives 65: the values shrink to 4 + 12,
    // the kind adds 4 and the attribute list 4 + 22.
    std::string Bytes(uint32_t version) const
    {
        // Qualified because this method's own name hides the byte builder.
        binary_test::Bytes b;
        b.U32(static_cast<uint32_t>(values.size()));
        for (double v : values)
        {
            if (version < 133)
                b.F64(v);
            else
                b.F32(static_cast<float>(v));
        }
        // The length goes first and the characters follow without a terminator.
        b.U32(static_cast<uint32_t>(name.size())).Add(name);
        b.U8(rapid ? 1 : 0);
        b.F32(feed).F32(speed).F32(time);
        if (version >= 204)
            b.I32(kind);
        if (version >= 366)
        {
            b.U32(static_cast<uint32_t>(threadValues.size()));
            for (double v : threadValues)
            {
                // kind, first value, second value, first flag
                b.I32(1).F64(v).F64(-v).U8(1);
                // From version 370 on, each thread attribute is one byte longer.
                if (version >= 370)
                    b.U8(0);
            }
        }
        return b;
    }
};

// Seed 2 gives values 2, 2.5 and -2, name N2, feed 200, speed 2000 and time 0.5. The seeds used
// are small whole numbers, so these survive the change between double and float exactly.
MoveFixture SampleMove(float seed)
{
    MoveFixture m;
    m.values = {seed, seed + 0.5, -seed};
    m.name = "N" + std::to_string(static_cast<int>(seed));
    m.rapid = true;
    m.feed = seed * 100.0f;
    m.speed = seed * 1000.0f;
    m.time = seed / 4.0f;
    m.kind = 3;
    m.threadValues = {seed};
    return m;
}

// Copies the values out for comparison as a vector; a move without axes gives an empty one.
std::vector<float> Values(const qvEnrichedPostedMove& move)
{
    const float* data = move.GetAxisValues().GetData();
    return std::vector<float>(data, data + move.GetAxisCount());
}

// A record holding something in every field, to see what a read replaces.
qvEnrichedPostedMove Occupied()
{
    // The five axes, the second flag, kind 77 and the attribute type differ from what the fixtures
    // write, so a leftover cannot pass for a value that was read.
    qvEnrichedPostedMove move(5);
    move.SetAxisValue(4, 44.0f);
    move.SetOptionalString("old");
    move.SetRapid(false);
    move.SetSecondFlag(true);
    move.SetFeedRate(-1.0f);
    move.SetSpindleSpeed(-2.0f);
    move.SetTime(-3.0f);
    move.SetKind(77);
    move.GetAttributes().push_back(
        misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvAdditionalInfoAttribute()));
    return move;
}

// Used after a failed read to show that the record was not partly overwritten. The four zeros are
// the axes Occupied leaves unset.
void ExpectOccupied(const qvEnrichedPostedMove& move)
{
    EXPECT_EQ(Values(move), std::vector<float>({0.0f, 0.0f, 0.0f, 0.0f, 44.0f}));
    EXPECT_EQ(move.GetName(), "old");
    EXPECT_TRUE(move.GetSecondFlag());
    EXPECT_EQ(move.GetKind(), 77);
    EXPECT_EQ(move.GetAttributes().size(), 1u);
}

// Tells which optional parts a record of this version holds; the test takes its expectations from
// here and not from the version number.
struct VersionCase
{
    uint32_t version;
    bool kindStored;
    bool attributesStored;
};

class EnrichedMoveVersions : public ::testing::TestWithParam<VersionCase>
{
};

} // namespace

TEST_P(EnrichedMoveVersions, EveryFieldComesFromItsPlace)
{
    const VersionCase& c = GetParam();
    MoveFixture fixture;
    // 0.1 is not a float: a reader taking the value as a float of the
    // double's bytes gives nonsense, one taking it as a double then rounding
    // gives the nearest float.
    fixture.values = {0.1, -2.25, 1.0e6};
    fixture.name = "G1 X0.1";
    fixture.rapid = true;
    fixture.feed = 250.5f;
    fixture.speed = 12000.0f;
    fixture.time = 0.75f;
    fixture.kind = 5;
    fixture.threadValues = {1.5, 2.5};
    Reading reading(fixture.Bytes(c.version), c.version);

    qvEnrichedPostedMove move = Occupied();
    reading.Reader() >> move;
    EXPECT_EQ(reading.Left(), 0u);
    EXPECT_EQ(Values(move), std::vector<float>({0.1f, -2.25f, 1.0e6f}));
    EXPECT_EQ(move.GetName(), "G1 X0.1");
    EXPECT_TRUE(move.GetRapid());
    // The stream holds no second flag, so the read itself has to reset the one set by Occupied.
    EXPECT_FALSE(move.GetSecondFlag());
    EXPECT_EQ(move.GetFeedRate(), 250.5f);
    EXPECT_EQ(move.GetSpindleSpeed(), 12000.0f);
    EXPECT_EQ(move.GetTime(), 0.75f);
    // A record too old to store a kind gets 8, neither the 5 of the fixture nor the old 77.
    EXPECT_EQ(move.GetKind(), c.kindStored ? 5 : 8);
    // Before version 366 there is no list to read, but the old attribute must still be dropped.
    if (!c.attributesStored)
    {
        EXPECT_TRUE(move.GetAttributes().empty());
        return;
    }
    ASSERT_EQ(move.GetAttributes().size(), 2u);
    std::vector<double> firstValues;
    for (const auto& attribute : move.GetAttributes())
    {
        const auto* thread = dynamic_cast<const qvThreadAttribute*>(attribute.GetPointer());
        ASSERT_NE(thread, nullptr);
        firstValues.push_back(thread->GetFirstValue());
        // The fixture writes the second value as the negated first, so swapped or shifted values
        // are caught.
        EXPECT_EQ(thread->GetSecondValue(), -thread->GetFirstValue());
        EXPECT_TRUE(thread->GetFirstFlag());
    }
    EXPECT_EQ(firstValues, std::vector<double>({1.5, 2.5}));
}

// The versions sit on both sides of each change: 132 and 133 for the value width, 203 and 204 for
// the kind, 365 and 366 for the attributes. 380 adds the longer thread attribute. The lambda names
// the cases, for example Version132.
INSTANTIATE_TEST_SUITE_P(
    Gates, EnrichedMoveVersions,
    ::testing::Values(VersionCase{3, false, false}, VersionCase{132, false, false},
                      VersionCase{133, false, false}, VersionCase{203, false, false},
                      VersionCase{204, true, false}, VersionCase{365, true, false},
                      VersionCase{366, true, true}, VersionCase{380, true, true}),
    [](const ::testing::TestParamInfo<VersionCase>& info)
    { return "Version" + std::to_string(info.param.version); });

TEST(EnrichedReading, EmptyRecordHasNoNameNoValuesAndNoAttributes)
{
    // size 0, empty name, not rapid, three zero floats, kind 0, 0 attributes
    const std::string bytes =
        Bytes().U32(0).U32(0).U8(0).F32(0.0f).F32(0.0f).F32(0.0f).I32(0).U32(0);
    Reading reading(bytes, 380);
    qvEnrichedPostedMove move = Occupied();
    reading.Reader() >> move;
    EXPECT_EQ(reading.Left(), 0u);
    // The five old axes must go too, even though no value follows the count.
    EXPECT_EQ(move.GetAxisCount(), 0);
    EXPECT_EQ(move.GetName(), "");
    EXPECT_FALSE(move.GetRapid());
    // A stored 0 is kept as it is; the 8 used for older versions applies only where the kind is
    // absent.
    EXPECT_EQ(move.GetKind(), 0);
    EXPECT_TRUE(move.GetAttributes().empty());
}

TEST(EnrichedReading, EveryShortRecordEndsTheStreamAndKeepsTheRecord)
{
    // One version with doubles, one with floats and no kind, one with attributes, and one with the
    // extra attribute byte, so the cuts fall in each form of the record.
    for (uint32_t version : {132u, 203u, 366u, 370u})
    {
        const std::string whole = SampleMove(2.0f).Bytes(version);
        // Tries each proper prefix, from no bytes to one short of the whole. Even when the last
        // byte is the one missing, the move must be unchanged, so a reader may not store fields in
        // it as it goes.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(length) +
                         " bytes");
            Reading reading(whole.substr(0, length), version);
            qvEnrichedPostedMove move = Occupied();
            ExpectError<misc::qvmiscException>([&] { reading.Reader() >> move; }, 2018,
                                               kEndOfStream);
            ExpectOccupied(move);
        }
    }
}

TEST(EnrichedReading, AxisCountsBeyondSixteenBitsAreRefusedBeforeReading)
{
    // 65536 is the first count above the 16-bit maximum, and its low 16 bits are 0; those of the
    // other two are 65535.
    for (uint32_t count : {65536u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        // Values follow so that a reader taking the count's low bits would
        // read them and succeed.
        Reading reading(Bytes().U32(count).F32(1.0f).F32(2.0f).Str(), 380);
        qvEnrichedPostedMove move = Occupied();
        // Code 2156 and not the end of stream error shows that the count is judged before the
        // values are read.
        ExpectError<cadcam::qvcadcamException>([&] { reading.Reader() >> move; }, 2156, kBadAxes);
        ExpectOccupied(move);
    }
}

TEST(EnrichedReading, LargeCountsWithoutTheirDataEndCleanly)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // A complete record of 25 bytes up to and including the kind, so the cases that use it fail in
    // the attribute list.
    const std::string header = Bytes().U32(0).U32(0).U8(0).F32(0).F32(0).F32(0).I32(0);
    // The announced sizes far exceed the data: 65535 floats would need 262140 bytes where 4
    // follow. The expected error is the end of the stream, not a failed allocation.
    const std::vector<Case> cases = {
        {"most axes, one value", Bytes().U32(65535).F32(1.0f)},
        {"most axes as doubles", Bytes().U32(65535).F64(1.0)},
        {"huge name", Bytes().U32(0).U32(0x7FFFFFFF).Add("ab")},
        {"huge attribute count", Bytes().Add(header).U32(0xFFFFFFFF)},
        {"huge keep-parts point count", Bytes().Add(header).U32(1).I32(0).U32(0x7FFFFFFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One case needs the double layout of version 132; it is picked out by its name, so
        // renaming it means changing this line too.
        const uint32_t version = std::string(c.name) == "most axes as doubles" ? 132 : 380;
        Reading reading(c.bytes, version);
        qvEnrichedPostedMove move(1);
        ExpectError<misc::qvmiscException>([&] { reading.Reader() >> move; }, 2018, kEndOfStream);
    }
}

TEST(EnrichedReading, SizesOfEightBytesAreReadAndBounded)
{
    // Only the three sizes grow to eight bytes; the kind remains a 32-bit integer.
    const std::string bytes = Bytes()
                                  .U64(1) // axes
                                  .F32(7.0f)
                                  .U64(2) // name size
                                  .Add("N7")
                                  .U8(0)
                                  .F32(1.0f)
                                  .F32(2.0f)
                                  .F32(3.0f)
                                  .I32(6)
                                  .U64(0); // attributes
    Reading reading(bytes, 380, true);
    qvEnrichedPostedMove move(0);
    reading.Reader() >> move;
    EXPECT_EQ(reading.Left(), 0u);
    EXPECT_EQ(Values(move), std::vector<float>({7.0f}));
    EXPECT_EQ(move.GetName(), "N7");
    EXPECT_EQ(move.GetKind(), 6);

    // 0x80000000 is one more than the largest signed 32-bit number. It fails in the size
    // conversion with 2157, before the axis count check that would give 2156.
    Reading tooLarge(Bytes().U64(0x80000000ull).Str(), 380, true);
    ExpectError<misc::qvmiscException>([&] { tooLarge.Reader() >> move; }, 2157,
                                       "Conversion from 64 bytes data to 32 bytes data failed.");
}

TEST(EnrichedReading, UnknownAttributeKindIsRefused)
{
    // One attribute is announced and the stream ends right after its kind, 3. The error must
    // therefore come from the kind itself, before any attribute data is asked for.
    const std::string bytes =
        Bytes().U32(0).U32(0).U8(0).F32(0).F32(0).F32(0).I32(0).U32(1).I32(3).Str();
    Reading reading(bytes, 380);
    qvEnrichedPostedMove move = Occupied();
    ExpectError<cadcam::qvcadcamException>([&] { reading.Reader() >> move; }, 2637,
                                           "Unknown move type.");
    ExpectOccupied(move);
}

TEST(EnrichedReading, PathAppendsTheRecordsInStreamOrder)
{
    for (uint32_t version : {132u, 204u, 366u})
    {
        SCOPED_TRACE(version);
        const std::string bytes = Bytes()
                                      .U32(3)
                                      .Add(SampleMove(1.0f).Bytes(version))
                                      .Add(SampleMove(2.0f).Bytes(version))
                                      .Add(SampleMove(3.0f).Bytes(version));
        // The four bytes of the tail must be left over, which shows that the path stops after the
        // announced three records.
        Reading reading(bytes + "tail", version);
        qvEnrichedPostedTP path;
        // The move already in the path has three axes like the samples, otherwise they would be
        // refused. Its empty name marks it as first in the list below.
        path.AddMove(qvEnrichedPostedMove(3));
        reading.Reader() >> path;
        EXPECT_EQ(reading.Left(), 4u);
        ASSERT_EQ(path.GetMoveCount(), 4u);
        std::vector<std::string> names;
        for (const qvEnrichedPostedMove& move : path)
            names.push_back(move.GetName());
        EXPECT_EQ(names, std::vector<std::string>({"", "N1", "N2", "N3"}));
        EXPECT_EQ(Values(path.GetLastMove()), std::vector<float>({3.0f, 3.5f, -3.0f}));
        EXPECT_EQ(path.GetLastMove().GetFeedRate(), 300.0f);
        EXPECT_EQ(path.GetLastMove().GetAttributes().size(), version >= 366 ? 1u : 0u);
    }
}

TEST(EnrichedReading, PathOfNoMovesReadsOnlyItsCount)
{
    // The 99 after the count must stay unread, hence four bytes left.
    Reading reading(Bytes().U32(0).U32(99).Str(), 380);
    qvEnrichedPostedTP path;
    reading.Reader() >> path;
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(reading.Left(), 4u);
}

TEST(EnrichedReading, PathFailuresKeepTheMovesReadBefore)
{
    // Well formed in itself, but with two axes where the first record has three, so it fails only
    // when it joins the path.
    MoveFixture twoAxes = SampleMove(2.0f);
    twoAxes.values = {1.0, 2.0};
    struct Case
    {
        const char* name;
        std::string bytes;
        bool cadcamError;
        uint32_t code;
        std::string text;
    };
    const std::string first = SampleMove(1.0f).Bytes(380);
    // The huge count is not refused at once: the first record is read and the second attempt meets
    // the end of the stream. In the last case nine bytes hold the axis count, one float and a
    // single byte of the next.
    const std::vector<Case> cases = {
        {"other axis count", Bytes().U32(2).Add(first).Add(twoAxes.Bytes(380)), true, 2156,
         kBadAxes},
        {"count beyond the stream", Bytes().U32(0xFFFFFFFF).Add(first), false, 2018, kEndOfStream},
        {"second record cut", Bytes().U32(2).Add(first).Add(first.substr(0, 9)), false, 2018,
         kEndOfStream},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reading reading(c.bytes, 380);
        qvEnrichedPostedTP path;
        // The cases expect different exception types, so the type is chosen at run time by the
        // flag.
        qvtest::ExpectError([&] { reading.Reader() >> path; }, c.cadcamError, c.code, c.text);
        // The record that failed must not be in the path, not even half filled.
        ASSERT_EQ(path.GetMoveCount(), 1u);
        EXPECT_EQ(path.GetFirstMove().GetName(), "N1");
    }
}

namespace
{

// Reads kinds with an offset and records each move it reads, to show that
// the record goes through the reader's own operations.
class OffsetKindReader : public cadcam::qvBICadcamTypes2
{
public:
    using qvBICadcamTypes2::qvBICadcamTypes2;
    using qvBICadcamTypes2::operator>>;

    misc::qvBinInputStream& ReadAxisValuesKind(int32_t& kind) override
    {
        // The qualified call runs the base version; an unqualified one would call this override
        // again without end.
        qvBICadcamTypes2::ReadAxisValuesKind(kind);
        kind += 100;
        return m_stream;
    }
    // Declaring this overload would hide the inherited ones, including the one for paths; the
    // using declaration above keeps them visible.
    misc::qvBinInputStream& operator>>(qvEnrichedPostedMove& move) override
    {
        ++m_movesRead;
        return qvBICadcamTypes2::operator>>(move);
    }
    int m_movesRead = 0;
};

} // namespace

TEST(EnrichedReading, KindAndMovesGoThroughTheReadersOverrides)
{
    const std::string bytes =
        Bytes().U32(2).Add(SampleMove(1.0f).Bytes(380)).Add(SampleMove(2.0f).Bytes(380));
    qvtest::MemoryInput in(bytes);
    cadcam::LostDataList lost;
    // Built directly, because Reading holds the plain reader type and could not run these
    // overrides.
    OffsetKindReader reader(in, 380, false, lost, false, false);
    qvEnrichedPostedTP path;
    reader >> path;
    EXPECT_EQ(reader.m_movesRead, 2);
    // SampleMove stores kind 3 and the override adds 100 once, so 103 shows that it ran exactly
    // one time for each move.
    for (const qvEnrichedPostedMove& move : path)
        EXPECT_EQ(move.GetKind(), 103);
}

TEST(EnrichedReading, ValuesOfAnyAxisCountArriveInOrder)
{
    // Runs from a single axis through the counts around 16 to 65535, the largest count that is
    // accepted.
    for (uint32_t axes : {1u, 15u, 16u, 17u, 300u, 65535u})
    {
        for (uint32_t version : {132u, 380u})
        {
            SCOPED_TRACE(std::to_string(axes) + " axes, version " + std::to_string(version));
            MoveFixture fixture;
            std::vector<float> expected;
            for (uint32_t i = 0; i < axes; ++i)
            {
                // Steps of one half starting at -3 are exact in both float and double, up to 32764
                // for the last of 65535 axes, so one expected list serves both widths.
                fixture.values.push_back(static_cast<double>(i) * 0.5 - 3.0);
                expected.push_back(static_cast<float>(i) * 0.5f - 3.0f);
            }
            Reading reading(fixture.Bytes(version), version);
            qvEnrichedPostedMove move = Occupied();
            reading.Reader() >> move;
            EXPECT_EQ(reading.Left(), 0u);
            EXPECT_EQ(Values(move), expected);
        }
    }
}

} // namespace test_enriched_reading
