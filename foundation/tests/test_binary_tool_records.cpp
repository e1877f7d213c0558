// The record readers of a tool and of a tool path: marker, version, the
// flags the version stores, then the body through the cadcam readers.
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tests/test_sectionio_helpers.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace test_binary_tool_records
{

namespace
{

using binary_test::Bytes;
using binary_test::ExpectError;
using sectionio_test::Record;
using sectionio_test::WalkX;

const std::string kMarkerNotFound = "QVGL binary marker not found. Cannot process this file";
const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

// "W5TL" and "-SaT" as they lie in the file.
const std::string kToolMarker = "W5TL";
const std::string kPathMarker = "-SaT";

// Marker, version and the flag bytes given (none, one or two).
std::string Header(const std::string& marker, uint32_t version, std::vector<uint8_t> flags)
{
    // The flags are written as given, without checking them against the version, so that cases can
    // also build headers that are cut short. Version 19 with one flag makes 4 + 4 + 1 = 9 bytes.
    Bytes b;
    b.Add(marker).U32(version);
    for (uint8_t flag : flags)
        b.U8(flag);
    return b;
}

// Only the diameter varies, which is how the tests tell a freshly read tool from the one already
// in the target.
cadcam::qvEndMill Mill(double diameter)
{
    return cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40, 20,
                             cadcam::qvArborDefinition<double>(16, 10, kMetric), kMetric);
}

std::string ToolBody(const cadcam::qvTool& tool)
{
    // The body comes from the writer and so has the current layout. It belongs behind a header of
    // version 380.
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes(out, false).WriteTool(tool);
    return out.Bytes();
}

// A taper mill in the form of version 32 whose diameter is below twice its
// corner radius: the reader widens it and notes code 4.
std::string OldTaperMillBody()
{
    // Written by hand because the writer produces only the current layout, and a writer given a
    // valid tool would not show the adjustment.
    Bytes b;
    b.U32(16).I32(1).F64(6).F64(10).I32(0);
    b.F64(10).F64(20).F64(40);
    // Arbor and holder: units, point count, points.
    b.I32(1).U32(2).P2(3, 0).P2(4, 10);
    b.I32(1).U32(3).P2(6, 0).P2(23, 0).P2(25, 30);
    return b;
}

struct PathCase
{
    const char* name;
    std::string bytes;
    // Expected x positions in the order the path is walked.
    std::vector<double> xs;
    measures::qvUnitsFactory::Units units;
};

class BinaryToolPathRecord : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(BinaryToolPathRecord, ReadsTheHeaderOfItsVersionThenTheBody)
{
    const PathCase& c = GetParam();
    qvtest::MemoryInput in(c.bytes);
    // The path starts metric, so cases that expect inches prove that the units were read from the
    // body.
    cadcam::qvToolPath path(kMetric);
    ReadBinaryToolPathRecord(in, path);
    EXPECT_EQ(c.xs, WalkX(path));
    EXPECT_EQ(c.units, path.GetUnits());
    // A flag read where there is none, or missed, shifts the body.
    EXPECT_EQ(0u, in.Left());
}

// One pass, slice, contour and polyline fit with moves at these x, in the
// form of versions 32 to 116.
std::string OldPasses(uint32_t version, const std::vector<double>& xs)
{
    // Three counts of 1 open the nesting, then an integer and the move count. With xs of 3 and 4
    // the last count is 2 and two moves follow.
    Record r(version);
    r.Count(1).Count(1).Count(1).Int(0).Count(static_cast<uint32_t>(xs.size()));
    for (double x : xs)
        r.Move3(x);
    // The record converts to the string of its bytes on return.
    return r;
}

std::string PathOf380(const std::vector<double>& xs, bool sizes64)
{
    // sizes64 must agree with the second flag byte in the header, or the body is read at the wrong
    // width.
    Record r(380, false, sizes64);
    // The leading 2 is the units word and gives the inches both cases of version 380 expect.
    r.Int(2).Count(1).Count(1).Count(1).Int(0).Count(1).Int(0).Count(uint32_t(xs.size()));
    for (double x : xs)
        r.Move3(x);
    return r.Size(0).Size(0);
}

// The header has no flags up to version 18, one from 19 and two from 51. Cases at 18, 19, 50 and
// 51 sit on both sides of each change. The last case sets the second flag and builds its body with
// wide sizes to match.
INSTANTIATE_TEST_SUITE_P(
    Versions, BinaryToolPathRecord,
    ::testing::Values(
        // Up to 18 the body follows the version.
        PathCase{"NoFlags18",
                 Header(kPathMarker, 18, {}) + std::string(Record(18).Count(2).Move3(1).Move3(2)),
                 {1, 2},
                 kMetric},
        PathCase{"WideFlag19",
                 Header(kPathMarker, 19, {0}) + std::string(Record(19).Count(1).Move3(5)),
                 {5},
                 kMetric},
        PathCase{
            "WideFlag50", Header(kPathMarker, 50, {0}) + OldPasses(50, {3, 4}), {3, 4}, kMetric},
        PathCase{"BothFlags51", Header(kPathMarker, 51, {0, 0}) + OldPasses(51, {6}), {6}, kMetric},
        PathCase{"Today",
                 Header(kPathMarker, 380, {0, 0}) + PathOf380({7, 8, 9}, false),
                 {7, 8, 9},
                 kInch},
        // The size flag widens the body's sizes.
        PathCase{"SixtyFourBitSizes",
                 Header(kPathMarker, 380, {0, 1}) + PathOf380({1}, true),
                 {1},
                 kInch}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

} // namespace

TEST(BinaryToolRecord, ReadsTheToolAndReplacesTheTarget)
{
    const std::string bytes = Header(kToolMarker, 380, {0, 0}) + ToolBody(Mill(8));
    qvtest::MemoryInput in(bytes);
    // The target already holds a mill of diameter 3, so the test covers replacement and not just
    // filling an empty pointer.
    misc::qvAutoPointer<cadcam::qvTool> target(new cadcam::qvEndMill(Mill(3)));
    const cadcam::LostDataList lost = ReadBinaryToolRecord(in, target);
    EXPECT_TRUE(lost.empty());
    EXPECT_EQ(0u, in.Left());
    ASSERT_FALSE(target.IsNull());
    // typeid compares the exact class, where a dynamic_cast would also accept a derived one.
    ASSERT_EQ(typeid(cadcam::qvEndMill), typeid(*target));
    EXPECT_EQ(8.0, dynamic_cast<const cadcam::qvEndMill&>(*target).GetDiameter());
}

TEST(BinaryToolRecord, TheFlagsPresentDependOnTheVersion)
{
    // A wire tool: tag 23, units from version 25 on, then its two values.
    const auto wire = [](uint32_t version, int32_t units)
    {
        Bytes b;
        b.U32(23);
        // Below version 25 the units argument is ignored, so the cases for 18 and 19 expect metric
        // without any units in their bytes.
        if (version >= 25)
            b.I32(units);
        return std::string(b.F32(2.5f).F32(-1.0f));
    };
    struct Case
    {
        const char* name;
        uint32_t version;
        std::vector<uint8_t> flags;
        measures::qvUnitsFactory::Units units;
    };
    // The last case sets the first flag at version 380. The wire tool's body has the same bytes
    // either way, so its values must come out unchanged.
    const std::vector<Case> cases = {
        {"NoFlags18", 18, {}, kMetric},          {"WideFlag19", 19, {0}, kMetric},
        {"WideFlag25WithUnits", 25, {0}, kInch}, {"WideFlag50", 50, {0}, kInch},
        {"BothFlags51", 51, {0, 0}, kInch},      {"WideStringsSet", 380, {1, 0}, kMetric},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            Header(kToolMarker, c.version, c.flags) + wire(c.version, c.units);
        qvtest::MemoryInput in(bytes);
        // The target starts null here, so the reader must also cope with having no tool to
        // replace.
        misc::qvAutoPointer<cadcam::qvTool> target;
        EXPECT_TRUE(ReadBinaryToolRecord(in, target).empty());
        // A flag read where there is none, or missed, shifts the body.
        EXPECT_EQ(0u, in.Left());
        // The pointer form of the cast gives null on a wrong type, which the assertion turns into
        // a clear failure before the values are used.
        const auto* tool = dynamic_cast<const cadcam::qvWireTool*>(target.GetPointer());
        ASSERT_NE(nullptr, tool);
        EXPECT_EQ(2.5f, tool->GetFirstValue());
        EXPECT_EQ(-1.0f, tool->GetSecondValue());
        EXPECT_EQ(c.units, tool->GetUnits());
    }
}

TEST(BinaryToolRecord, ReturnsWhatTheBodyReaderAdjusted)
{
    // Version 32: the wide-string flag only.
    const std::string bytes = Header(kToolMarker, 32, {0}) + OldTaperMillBody();
    qvtest::MemoryInput in(bytes);
    misc::qvAutoPointer<cadcam::qvTool> target;
    const cadcam::LostDataList lost = ReadBinaryToolRecord(in, target);
    EXPECT_EQ(0u, in.Left());
    // The record is still accepted: the adjustment is reported through the returned list and not
    // as an exception.
    ASSERT_EQ(1u, lost.size());
    EXPECT_EQ(4, lost[0].m_code);
    EXPECT_EQ("BinLostData", lost[0].m_text);
    // Twice the corner radius of 6 gives 12, the smallest diameter the reader accepts for this
    // tool.
    EXPECT_EQ(12.0, dynamic_cast<const cadcam::qvTypedRevolvedTool&>(*target).GetDiameter());
}

TEST(BinaryToolRecords, RefuseWhatTheyCannotRead)
{
    // Both records are complete and valid, so when they are swapped below only the marker can be
    // the reason for the refusal.
    const std::string tool = Header(kToolMarker, 380, {0, 0}) + ToolBody(Mill(8));
    const std::string path = Header(kPathMarker, 380, {0, 0}) + PathOf380({1}, false);
    struct Case
    {
        const char* name;
        bool readTool;
        std::string bytes;
        uint32_t code;
        std::string text;
        // Picks the exception type: true for the stream's qvmiscException, false for
        // qvcadcamException.
        bool misc;
    };
    // The 64 zero bytes are long enough for a marker, so that case fails on content and not on
    // length. The truncated headers stop at each stage in turn: inside the marker, before the
    // version, before the first flag at version 19 and before the second at version 51. Tag 24 is
    // one past the wire tool's 23.
    const std::vector<Case> cases = {
        {"PathRecordAsTool", true, path, 2019, kMarkerNotFound, false},
        {"ToolRecordAsPath", false, tool, 2019, kMarkerNotFound, false},
        {"Zeros", false, std::string(64, '\0'), 2019, kMarkerNotFound, false},
        {"Empty", true, "", 2018, binary_test::kEndOfStream, true},
        {"EndsInTheMarker", false, "-Sa", 2018, binary_test::kEndOfStream, true},
        {"EndsBeforeTheVersion", true, kToolMarker, 2018, binary_test::kEndOfStream, true},
        {"EndsBeforeTheFlag", false, Header(kPathMarker, 19, {}), 2018, binary_test::kEndOfStream,
         true},
        {"EndsBeforeTheSizeFlag", true, Header(kToolMarker, 51, {0}), 2018,
         binary_test::kEndOfStream, true},
        // The body reader's own refusals pass unchanged.
        {"VersionAboveTheReaders", true, Header(kToolMarker, 381, {0, 0}) + ToolBody(Mill(8)), 2027,
         "binary log file version doesn't match logger supported versions.\nVersion read: 381, "
         "version known: 3 to 380. Cannot process this file.",
         false},
        {"UnknownToolTag", true,
         Header(kToolMarker, 380, {0, 0}) + std::string(Bytes().U32(24).I32(1)), 2108,
         "Unknown tool type", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::MemoryInput in(c.bytes);
        misc::qvAutoPointer<cadcam::qvTool> target(new cadcam::qvEndMill(Mill(3)));
        // The address is kept, not the diameter, so even a replacement by an equal tool would be
        // noticed.
        const cadcam::qvTool* before = target.operator->();
        cadcam::qvToolPath toolPath(kMetric);
        const auto call = [&]
        {
            if (c.readTool)
                ReadBinaryToolRecord(in, target);
            else
                ReadBinaryToolPathRecord(in, toolPath);
        };
        if (c.misc)
            ExpectError<qvmiscException>(call, c.code, c.text);
        else
            ExpectError<qvcadcamException>(call, c.code, c.text);
        // The target keeps its tool.
        EXPECT_EQ(before, target.operator->());
    }
}

TEST(ToolPathRoot, UnitsAreCheckedAndConversionScalesPositionsOnly)
{
    // The cast forces a units value outside the enumeration, which the constructor must refuse.
    ExpectError<qvmeasuresException>(
        [] { cadcam::qvToolPath path(static_cast<measures::qvUnitsFactory::Units>(3)); }, 2141,
        "Unknown Units");

    cadcam::qvToolPath path(kInch);
    EXPECT_TRUE(path.GetContainers().empty());
    path.PushBack(sectionio_test::MakeMove(2.0));
    // The first insertion makes the first pass.
    ASSERT_EQ(1u, path.GetContainers().size());
    path.PushBack(sectionio_test::MakeMove(-1.0));
    path.SetUnits(kMetric);
    // Changing from inches to metric multiplies by 25.4: 2 becomes 50.8 and -1 becomes -25.4.
    EXPECT_EQ((std::vector<double>{50.8, -25.4}), WalkX(path));
    // The orientation is a direction, so scaling it with the positions would spoil its unit
    // length.
    for (auto it = path.Begin(); it != path.End(); ++it)
        EXPECT_EQ(1.0, (*it)->GetOrientation().z);
    // With true as second argument the positions stay as they are, even though the units change
    // back to inches.
    path.SetUnits(kInch, true);
    EXPECT_EQ((std::vector<double>{50.8, -25.4}), WalkX(path));
}

} // namespace test_binary_tool_records
